// The watch of one cast whose effect lasts: from the order until the
// effect is over it keeps the entities the effect reaches, with a watch
// link on each one's world-unit element, so that other casters see that a
// spell is already on its way there. It ends when the caster is gone
// before the effect was reported, when the effect's entity is removed,
// when the order is reported cancelled, or after 12 seconds.
#pragma once

#include <memory>
#include <vector>

#include "ai/objects/AIEventLink.h"
#include "ai/objects/AIThink.h"
#include "world/entities/EntityList.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class CAISpellType;
class CAISpellWatchLink;
class _TgActElement;

// The identifier an effect report names: kind byte, slot and unique
// number.
struct SAIEffectId {
  BYTE ucKind = 0;
  WORD wSlot = 0;
  DWORD dwUnique = 0;
};

class CAIThink_Spell : public CAIThink {
 public:
  static constexpr DWORD kTimeout = 12000;
  // The modes: a spell of the caster's own, a spell carried by a holder.
  static constexpr DWORD kModeOwn = 1;
  static constexpr DWORD kModeHolder = 2;

  // The think of a cast: registered with the player, subscribed to event
  // lists 2, 3 and 5 (4 too in the holder mode), the affected entities
  // gathered and watched.
  CAIThink_Spell(CAIPlayer* player, CAISpellType* spellType, SEntity* caster, const Complexid& target,
                 _TgActElement* spell, DWORD thinkValue, DWORD order, DWORD mode, const DWORD orderWords[2],
                 const MapPos* positionObject, const Vec3* castPoint, DWORD interval);
  CAIThink_Spell(const CAIThink_Spell&) = delete;
  CAIThink_Spell& operator=(const CAIThink_Spell&) = delete;
  // Lets every watched entity go, then the event links and the list.
  ~CAIThink_Spell() override;

  static const char* AIClassName() { return "CAIThink_Spell"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIThink_Spell)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Over (the caster gone unconfirmed, or the timeout passed): the think
  // deletes itself. Otherwise the watched entities are gathered anew.
  void Think() override;
  void OnAIMessage6(DWORD a, DWORD b, DWORD c) override;
  void OnAIMessage7(DWORD a, DWORD b, DWORD c) override;
  void OnAIMessage8(DWORD a, DWORD b, DWORD c) override;
  void OnAIMessage9(DWORD a, DWORD b, DWORD c) override;
  // A watch lasts at most 12 s and is not part of a saved game: a loaded
  // game starts without watches.
  bool IsSavedWithGame() const override { return false; }

  bool IsConfirmed() const { return m_bConfirmed != 0; }
  bool IsOver() const;
  const CEntityList& GetAffected() const { return m_Affected; }
  CAISpellType* GetSpellType() const { return m_pSpellType; }
  DWORD GetOrderNumber() const { return m_dwOrder; }
  // The think watches the entity (a link of its on the entity's element).
  bool Watches(const SEntity* entity) const;

  EntityId m_Target;
  EntityId m_Caster;
  MapPos m_TargetPos;
  CEntityList m_Affected;
  DWORD m_dwTimeout = kTimeout;
  DWORD m_dwOrder = 0;
  CAISpellType* m_pSpellType = nullptr;
  _TgActElement* m_pSpell = nullptr;
  DWORD m_dwThinkValue = 0;
  BYTE m_bConfirmed = 0;
  BYTE m_bHasPositionObject = 0;
  MapPos m_PositionObject;
  Vec3 m_CastPoint{0.0f, 0.0f, 0.0f};
  BYTE m_bHasCastPoint = 0;
  DWORD m_dwMode = kModeOwn;
  DWORD m_adwOrderWords[2] = {0, 0};
  SAIEffectId m_FirstEffect;
  SAIEffectId m_SecondEffect;
  CAIEventLink m_aLinks[4];

  // The affected entities gathered anew; every live one with a record
  // gets a watch link (its world-unit element made when missing); and
  // every link taken back.
  void Gather();
  void Register();
  void Unregister();

 private:
  // Deletes the think (it leaves the think chain first).
  void End();

  std::vector<std::unique_ptr<CAISpellWatchLink>> m_WatchLinks;
};

// The spell-cast think among the watches of the entity's world-unit
// element that holds this spell type; null.
CAIThink_Spell* AIFindSpellWatch(const CAIPlayer* player, const SEntity* entity, const CAISpellType* spellType);
// The number of watch links on the entity's world-unit element.
int AICountSpellWatches(const CAIPlayer* player, const SEntity* entity);
