// The AOnDamage controller: every entity gets a small damage record made
// from its type's armour. Its "points" are the type's resistance triples,
// one per damage kind (an unused value, the flat reduction and the factor);
// effects and spells add offsets to them while they act on the entity. The
// controller has no thinkers and no states, and its records are not saved:
// they are made again from the types.
#pragma once

#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/math/Vectors.h"

struct SEntityType;

// The damage record of one entity.
struct SOnDamageRecord {
  // The type's armour; its resistances are the point list (shared).
  const OnDamage* pOnDamage = nullptr;
  // The offsets, one per damage kind of the game data, made on first use.
  std::vector<Vec3> Offsets;
  LONG iOffsetsInUse = 0;
  DWORD dwValue = 0;

  int GetPointCount() const {
    return pOnDamage != nullptr ? static_cast<int>(pOnDamage->resistances.size()) : 0;
  }
};

// The unique ids of the item types whose triggers the damage operations
// give.
inline constexpr DWORD kDamageTriggerTypeUniqueId = 312450979;
inline constexpr DWORD kKindTriggerTypeUniqueId = 260800113;

// Gives an entity the entity trigger of an item type, with the entity's own
// id: the OnTrigger controller's AddItemTrigger unless a test stands in for
// it (null: nothing is given).
using PFN_OnDamageAddItemTrigger = void (*)(SEntity* entity, SEntityType& itemType);
extern PFN_OnDamageAddItemTrigger g_pfnOnDamageAddItemTrigger;

// The number of damage kinds (points) of the game data.
int GetDamagePointCount();

class AOnDamage : public AttributeControl {
 public:
  // Idle from the start: the container never runs it.
  explicit AOnDamage(AttributeContainer* container);
  ~AOnDamage() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "AOnDamage: no action state name!"; }
  // A record for every entity, whatever its type.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void OnEntityEvent(SEntity*, const SEntityType*) override {}
  void ReleaseEntityData(SEntity* entity) override;
  void SerializeEntityData(SEntity*, CWorldStream&) override {}
  // Never the record: the container's saving, dumps and target queries do
  // not see it.
  void* GetEntityData(const SEntity*) const override { return nullptr; }

  static SOnDamageRecord* GetRecord(const SEntity* entity);

  // Point i of the record, offset i, and their sum. An index past the
  // point list (past the offsets for GetOffset) is a kind that does not
  // exist: false and a zero vector.
  static bool GetPoint(Vec3* out, const SOnDamageRecord* record, int index);
  static bool GetOffset(Vec3* out, const SOnDamageRecord* record, int index);
  static bool GetDamagePoint(Vec3* out, const SOnDamageRecord* record, int index);
  // The damage point's third value is above 0 (false without a record).
  static bool IsPointRaised(const SEntity* entity, int index);
  static bool IsFirstPointRaised(const SEntity* entity) { return IsPointRaised(entity, 0); }
  // The index names a damage kind of the game data.
  static bool IsValidIndex(int index);
  // Makes the offsets on first use (one zero entry per damage kind), counts
  // one more in use and adds the vector to offset i. A kind that does not
  // exist changes nothing.
  static void AddOffset(SOnDamageRecord* record, int index, const Vec3& vector);
  // Subtracts the vector from offset i and counts one less in use; nothing
  // without offsets or for a kind that does not exist.
  static void RemoveOffset(SOnDamageRecord* record, int index, const Vec3& vector);
  static DWORD GetValue(const SEntity* entity);
  // The armour's own 32-bit value of the entity's type.
  static DWORD GetTypeValue(const SEntity* entity);
  // The entity trigger of the item type 312450979.
  static void AddDamageTrigger(SEntity* entity);
  // The same with the item type 260800113, for entities of kind 1 or 2.
  static void AddKindTrigger(SEntity* entity);
  // The entity takes no damage: its type's damage factor is not above 0.
  static bool IsInvulnerable(const SEntity* entity);
  // The entity takes no damage: its damage factor is not above 0.
  static bool IsImmune(const SEntity* entity) { return IsInvulnerable(entity); }
};
extern AOnDamage* g_pAOnDamage;

// Component-wise vector arithmetic of the damage points.
inline void Vec3AddTo(Vec3& a, const Vec3& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
}
inline void Vec3SubtractFrom(Vec3& a, const Vec3& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
}
inline Vec3 Vec3Sum(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
