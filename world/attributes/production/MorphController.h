// The Morph controller and entity morphing: an entity turns into another
// entity type while it keeps its identity (its id, position, direction,
// proportional hit points and mana, experience, production queue, commands,
// entity triggers and every target aiming at it). A flier that becomes a
// ground form lands first. Requests that cannot be done at once wait in the
// controller's retry list, which the game server steps once per frame after
// the components.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "spells/forms/SpellActionLanding.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;

// The item type of the landing trigger a flier carries while it lands.
inline constexpr DWORD kLandingTriggerItemId = 167230011;
// Entity triggers with these flags do not go over to the morphed entity.
inline constexpr DWORD kMorphDroppedTriggerFlags = 0x80400;
// A type id whose entities keep their command part and mana rules apart.
inline constexpr DWORD kMorphSpecialTypeId = 0x485D652;
inline constexpr DWORD kMorphManaSourceTypeId = 74;
// Server messages: the owner changed, the entity morphed.
inline constexpr BYTE kMorphMsgOwnerChanged = 8;
inline constexpr BYTE kMorphMsgMorphed = 7;

// An action element that turns the entity into another type tells the type
// through this interface.
class IMorphToTypeElement {
 public:
  virtual ~IMorphToTypeElement() = default;
  virtual DWORD GetMorphTypeUniqueId() const = 0;
};

// One request of the lists.
struct SMorphRequest {
  EntityId id;
  DWORD dwTypeId = 0;
  DWORD dwWord = 0;
};

// A landing under way: the unit and its landing action.
struct SMorphLanding {
  EntityId id;
  std::unique_ptr<CSpellAction_Landing> action;
};

// Whether every footprint cell of the type at the cell lies on the map
// entity's grid (as the creation demands).
bool MorphTypeFitsAt(const SEntityType* type, SEntity* mapEntity, const CellPos& cell);

class CAMorph : public AttributeControl {
 public:
  explicit CAMorph(AttributeContainer* container);
  // Steps the lists once more.
  ~CAMorph() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // The controller has no per-entity parts; the landings advance here.
  void Think() override;
  const char* GetStateName(BYTE) const override { return "Morph:no action state names!"; }
  void* GetEntityData(const SEntity*) const override { return nullptr; }
  void SerializeEntityData(SEntity*, CWorldStream&) override {}
  // Behind the block's 8 zero bytes, only while a list holds anything: the
  // tag FF FF 4D 4F, the immediate and the retry requests (count, then per
  // request the entity's id, the type id and the third word) and the
  // landings (count, then per landing the entity's id and the landing's
  // state). Reading refuses (0x80048811) a count above 16,000, a landing
  // named twice or a bad landing state, (0x80048005) a count the bytes
  // left cannot hold, and keeps the lists as they were then; read whole,
  // the lists are replaced and the controller steps while it has work.
  void SerializeBlockTail(CWorldStream& stream) override;

  void QueueMorph(SEntity* entity, DWORD typeId, DWORD word);
  // At once, without a retry.
  SEntity* MorphNow(SEntity* entity, DWORD typeId, const BYTE* newOwner);
  // The retry list (kept while its entity lands), then the immediate list.
  void Step();
  bool IsLanding(const SEntity* entity) const;
  // Whether the player has room for count entities of the to-type in place
  // of the from-type's.
  static bool CanAffordMorph(const SEntityType* from, const SEntityType* to, BYTE player, int count);
  static void GetMorphSpace(const SEntityType* from, const SEntityType* to, BYTE player, int count, LONG out[3]);

  // The landing of the entity (null when it does not land), and its start
  // at the entity's own ground position; false when the entity cannot land.
  SMorphLanding* FindLanding(const SEntity* entity);
  bool StartLanding(SEntity* entity, const SEntityType* newType);
  void EndLanding(const SEntity* entity);
  // One state of a landing a frame.

  std::size_t GetRetryCount() const { return m_Retry.size(); }
  std::size_t GetImmediateCount() const { return m_Immediate.size(); }

 private:
  std::list<SMorphRequest> m_Immediate;
  std::list<SMorphRequest> m_Retry;
  std::vector<SMorphLanding> m_Landings;
};
extern CAMorph* g_pCAMorph;

// Turns the entity into the type with the unique id (from its owner's
// table). retry (when given) is set to 1 when the morph is postponed (the
// entity lands first); newOwner (when given) takes the entity over. Answers
// the morphed entity, or null when the morph is postponed or refused. A
// morph that cannot place the new type (the table is full, the footprint
// leaves the map) is refused before anything changes.
SEntity* MorphEntity(SEntity* entity, DWORD typeId, BYTE* retry, const BYTE* newOwner);
