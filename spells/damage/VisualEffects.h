// The visual-effect services that the spells share: an effect shown on an
// entity (the effect item's trigger holding the visual), an effect entity
// standing on its own at a place, and the spell that settles a visual on its
// target.
//
// A failure inside a service (a full entity table, no memory) is swallowed:
// the service answers its empty result and its failure flag is set and stays
// set until it is cleared.
//
// Saved: CSpell_SettleEffect writes its class id and then its visual set in
// the set's own saved form; a set the reader refuses fails the load with the
// reader's code.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/context/SpellBases.h"
#include "world/math/WorldIds.h"

class _EntityTriggerElement;
struct SEntity;
struct Vec3;

// The built-in types of the services: the effect item whose trigger holds a
// visual, the effect entity type and the player that owns effect entities.
inline constexpr DWORD kEffectItemUniqueId = 312450145;
inline constexpr DWORD kEffectEntityUniqueId = 32440024;
inline constexpr BYTE kEffectEntityOwner = 12;
// A duration of this value lasts as long as the visual's first animation.
inline constexpr LONG kEffectAnimationLength = -1;
// The creation kind of an effect entity.
inline constexpr BYTE kEffectEntityCreateKind = 4;
// The state flag an effect entity's trigger carries.
inline constexpr DWORD kEffectEntityTriggerFlag = 0x02;

// What names an attached effect: the trigger's object id and the slot of
// the entity that carries it; both 0 when nothing was attached.
struct SVisualEffectPair {
  DWORD dwTriggerId = 0;
  DWORD dwCarrierSlot = 0;
  bool IsEmpty() const { return dwTriggerId == 0 && dwCarrierSlot == 0; }
};

// The length of the set's first animation for kEffectAnimationLength, else
// the duration itself (0 for a missing or empty set).
DWORD VisualEffectDuration(const SVisualSet* visual, LONG durationMs);

// Gives the entity the trigger of the effect item (its owner's copy; the
// global one for owner 255) with the entity as its source; a new trigger
// takes a copy of the visual. The trigger lasts durationMs. (0, 0) for a
// missing or empty set, a missing entity or item type.
SVisualEffectPair AttachVisualEffect(SEntity* entity, const SVisualSet* visual, LONG durationMs);
// The live trigger an attach answered; null once it ended or its carrier
// is gone.
_EntityTriggerElement* FindVisualEffectTrigger(const SVisualEffectPair& pair);

// An effect entity of player 12 at the float position on the map entity's
// level (its cell from the position); its effect trigger holds the visual,
// carries the state flag and lasts durationMs, after which a timed life of
// the same length ends the entity. Null for a missing or empty set or when
// no entity could be made.
SEntity* CreateVisualEffectEntity(const EntityId& mapEntity, const Vec3& position, const SVisualSet* visual,
                                  LONG durationMs);
// CreateVisualEffectEntity on the entity's map level at its float position.
SEntity* CreateVisualEffectAt(const SEntity* entity, const SVisualSet* visual, LONG durationMs);

// The services' failure flag.
bool VisualEffectServicesFailed();
void ClearVisualEffectFailure();

class CSpell_SettleEffect : public CSpell {
 public:
  CSpell_SettleEffect() = default;
  CSpell_SettleEffect(const CSpell_SettleEffect& other) = default;
  CSpell_SettleEffect& operator=(const CSpell_SettleEffect&) = delete;
  ~CSpell_SettleEffect() override = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_SettleEffect, "CSpell_SettleEffect")
  const char* GetClassName() const override { return "CSpell_SettleEffect"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Nothing without a target entity; a carrying-out run shows the visual on
  // it for its animation's length, an estimate counts.
  void Apply(SActionContext* pContext) override;

  SVisualSet m_Visual;
};

// Sets the creator of the element id 10114.
void XxxRegisterVisualEffectBuilders();
