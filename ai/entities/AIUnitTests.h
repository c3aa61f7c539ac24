// The tests the armies, blocks and battle estimate ask of a unit through
// one of its elements: whether it counts for an army, its kind, its power
// weights and the small questions about its weapons, garrison and
// surroundings.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE;
struct SEntity;
struct SEntityType;

// The filter flags of IsArmyUnit.
inline constexpr DWORD kAIArmyAny = 0x01;
inline constexpr DWORD kAIArmyWorkers = 0x02;
inline constexpr DWORD kAIArmyWorkersToo = 0x04;
inline constexpr DWORD kAIArmyWorkersAvailable = 0x08;
inline constexpr DWORD kAIArmyStatic = 0x10;
inline constexpr DWORD kAIArmyNoSpecial = 0x20;
// The kind bits of the hidden tests.
inline constexpr DWORD kAIKindHiddenUndetected = 0x4;
inline constexpr DWORD kAIKindHiddenDetected = 0x8;
// What GetNearestHostileReach answers with no hostile near.
inline constexpr float kAINoHostileReach = 9999.0f;
inline constexpr float kAIHostileSearchRange = 20.0f;

// Whether the unit counts for an army, a block or a battle estimate.
bool IsArmyUnit(const CAIE* element, DWORD flags);
// The worker availability of the filter: an own worker is in an army; a
// worker of another player is not both harvesting and assigned to a
// harvest job, and its builder is not busy. False without Harvest and
// Build data or without a harvester element.
bool IsWorkerAvailable(const CAIE* element);
bool IsWorker(const CAIE* element);
bool IsMobileFighter(const CAIE* element);
bool IsGarrisonHost(const CAIE* element);
bool CanGarrison(const CAIE* element);
bool IsFightingUnit(const CAIE* element);
// Half the primary weapon's range; 0 without weapons.
float GetHalfRange(const CAIE* element);
bool IsCritter(const CAIE* element);
bool IsDead(const CAIE* element);
bool IsHiddenUndetected(const CAIE* element);
bool IsHiddenDetected(const CAIE* element);
// The entity is hidden from plain sight; the world has no hidden state
// yet, so nothing is.
bool AIIsEntityHidden(const SEntity* entity);
// The largest ground and air power of the AI's grid over the circle of
// radius / 2 power cells around the unit (air only when asked).
void GetThreatAtPosition(const CAIE* element, float radius, bool withAir, float* ground, float* air);
float GetNearestHostileReach(const CAIE* element);
// The living armed enemies of one owner, gathered by one walk of the
// entity table with their places, for asking the nearest hostile's reach
// of many of that owner's units in a row while no entity dies, moves or
// changes sides: each answer is GetNearestHostileReach's.
class CAIHostileList {
 public:
  explicit CAIHostileList(BYTE owner);
  BYTE GetOwner() const { return m_ucOwner; }
  // GetNearestHostileReach of a unit of the list's owner.
  float NearestReach(const CAIE* element) const;

 private:
  struct SHostile {
    const SEntity* pEntity;
    float fHalfRange;
    MapPos mpPos;
  };
  BYTE m_ucOwner;
  std::vector<SHostile> m_Hostiles;
};
float GetDistanceToUnit(const CAIE* element, const CAIE* other);
bool HasEnemyInRange(const CAIE* element);
LONG GetFreeGarrisonPlaces(const CAIE* element);

// A building near the unit.
struct SAINearbyBuilding {
  BYTE ucOwner;
  EntityId eid;
  MapPos mpPos;
  DWORD dwValue;
};
// Up to capacity buildings found around the unit's footprint; their count.
DWORD CollectNearbyBuildings(const CAIE* element, SAINearbyBuilding* out, DWORD capacity);

// The unit's power weights: (1 + 0.1 x weapons + 0.1 x start levels) x its
// type's cost, on ground and air by what its weapons hit; (0, 0) without
// Attack data or with a death time.
void GetPowerWeights(const CAIE* element, float* ground, float* air);
float AITypePowerValue(const SEntityType* type);
// The weights from the unit's primary weapon and its type's power value.
struct WeaponShell;
void AIPowerWeightsOf(const SEntity* entity, const WeaponShell* weapon, float value, float* ground, float* air);
