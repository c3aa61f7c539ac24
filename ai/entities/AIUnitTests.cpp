/*
 * Answers questions about a single unit, which callers name through one of its AI elements. Each
 * test unwraps the element to its entity, record or type, and a null on the way mostly ends in
 * false, zero or the "no hostile" value. The questions about surroundings share one walk over the
 * whole entity table with a distance check, so their cost grows with the number of entities in the
 * world. CAIHostileList does that walk once and keeps the result, so that many units of one owner
 * can be asked cheaply. The power functions turn a type's cost and a weapon's targets into the
 * weights that the power grid sums.
 */
#include "ai/entities/AIUnitTests.h"

#include <algorithm>
#include <cstdlib>

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/FastMath.h"
#include "world/shapes/FootprintQuery.h"

namespace {

const SEntity* UnitEntityOf(const CAIE* element) { return element != nullptr ? element->GetEntity() : nullptr; }

const SEntityType* UnitTypeOf(const CAIE* element) {
  const SEntity* entity = UnitEntityOf(element);
  return entity != nullptr ? entity->pType : nullptr;
}

bool Has(const CAIE* element, int data) { return AIHasData(UnitEntityOf(element), data); }

// The unit's type is entry K of the race's fixed table (whatever the
// player's own race).
bool IsRaceEntry(const CAIE* element, int race, int entry) {
  // Types are compared by unique id and not by pointer. A null element still asks for the listed
  // type, but its own type is then null, so the answer is false.
  const SEntityType* type = UnitTypeOf(element);
  const SEntityType* listed = AIRaceType(element != nullptr ? element->GetAIPlayer() : nullptr, race, entry);
  return type != nullptr && listed != nullptr && type->etiIndex.dwUniqueId == listed->etiIndex.dwUniqueId;
}

// The cell distance of two positions, as MapPos::CellDistance: on the same
// map entity the grid's origin falls out of the difference, so the cells'
// difference alone gives it without looking the world and the grid up.
float NearCellDistance(const MapPos& centre, const MapPos& other) {
  // Kind and id must both match before the cheap path is taken, because the x and y of positions
  // on different map entities have no common origin.
  const EntityId& a = centre.eidMap;
  const EntityId& b = other.eidMap;
  if (a.kind == b.kind && a.SameEntity(b))
    return CellDistanceLookup(centre.sp.x - other.sp.x, centre.sp.y - other.sp.y);
  return MapPos::CellDistance(centre, other);
}

// The entities in a circle around the unit, in slot order: those the
// cheap test passes (always, without one) are measured.
template <typename F>
void ForEntitiesNear(const SEntity* centre, float range, F&& visit) {
  // The overload with the filter is declared further down. The call finds it when the template is
  // instantiated, because the lambda passed here belongs to this unnamed namespace.
  ForEntitiesNear(centre, range, [](const SEntity*) { return true; }, visit);
}

template <typename P, typename F>
void ForEntitiesNear(const SEntity* centre, float range, P&& pass, F&& visit) {
  // With a null centre nothing is visited, so callers' lambdas may use the centre unit without
  // testing it.
  if (centre == nullptr) return;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    // The centre never meets itself, and entities without a type are dropped before the filter
    // runs, so both the filter and the visitor may read pType. The filter comes before the
    // distance because it is the cheaper of the two.
    if (entity == centre || entity->pType == nullptr || !pass(entity)) continue;
    const float distance = NearCellDistance(centre->mpPos, entity->mpPos);
    // The range is inclusive: an entity at exactly the range is visited.
    if (distance <= range) visit(entity, distance);
  }
}

}  // namespace

bool IsWorker(const CAIE* element) { return Has(element, ED_HARVEST) || Has(element, ED_BUILD); }

// Harvesting or building data rules a unit out even when it can attack, so no unit passes both
// this test and IsWorker. A moving unit that can hold others is ruled out as well.
bool IsMobileFighter(const CAIE* element) {
  return Has(element, ED_ATTACK) && Has(element, ED_MOVE) && !Has(element, ED_ONGARRISON) && !Has(element, ED_HARVEST) &&
         !Has(element, ED_BUILD);
}

bool IsGarrisonHost(const CAIE* element) { return Has(element, ED_ONGARRISON); }

bool CanGarrison(const CAIE* element) { return Has(element, ED_GARRISON); }

bool IsFightingUnit(const CAIE* element) {
  // A weapon that hits neither ground nor air (a healer's, a tool's) does
  // not fight.
  if (!Has(element, ED_ATTACK)) return false;
  const WeaponShell* weapon = AITypePrimaryWeapon(UnitTypeOf(element));
  return weapon != nullptr && (weapon->cBreakMedia & (kAIHitsGround | kAIHitsAir)) != 0;
}

float GetHalfRange(const CAIE* element) { return 0.5f * GetWeaponRange(element); }

// A null element or entity answers false, so "not dead" does not prove that a unit exists.
// IsArmyUnit therefore tests the entity first.
bool IsDead(const CAIE* element) {
  const SEntity* entity = UnitEntityOf(element);
  return entity != nullptr && entity->DeadTime != 0;
}

bool AIIsEntityHidden(const SEntity* entity) { return false; }

// This test and IsHiddenDetected split the hidden entities between them by whether the element's
// own player detects them. An entity that is not hidden fails both, so one is not the negation of
// the other.
bool IsHiddenUndetected(const CAIE* element) {
  SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
  if (entity == nullptr || !AIIsEntityHidden(entity)) return false;
  return !IsEntityDetectedByPlayer(entity, element->GetOwnIndex());
}

bool IsHiddenDetected(const CAIE* element) {
  SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
  if (entity == nullptr || !AIIsEntityHidden(entity)) return false;
  return IsEntityDetectedByPlayer(entity, element->GetOwnIndex());
}

bool IsWorkerAvailable(const CAIE* element) {
  const SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
  // The harvester element is required even of a worker that qualifies through its Build data
  // alone.
  if (record == nullptr || !IsWorker(element) || record->apElements[eAIElementHarvester] == nullptr) return false;
  // For an own worker, membership of an army decides alone; its harvest and builder state are not
  // looked at.
  if (element->IsOwn()) return record->GetUnitArmy() != nullptr;
  const SEntity* entity = UnitEntityOf(element);
  const SAIEntityActivity& activity = AIGetEntityActivity();
  const bool harvesting = activity.pfnHasHarvestTarget(entity) || AIHasReferenceOfKind(*record, 10);
  const bool assigned = activity.pfnIsHarvestWork(entity) || AIHasReferenceOfKind(*record, 11);
  // Both conditions must hold to make the worker unavailable. One that has a harvest target but is
  // not at harvest work, such as one still walking to a tree, goes on to the builder test.
  if (harvesting && assigned) return false;
  const auto* builder = AICachedCast<const CAIE_Builder>(record->apElements[eAIElementBuilder]);
  // A worker without a builder element counts as not busy.
  return builder == nullptr || !builder->IsBusy();
}

// The tests run from the strictest to the most permissive, and their order matters. With
// kAIArmyStatic | kAIArmyWorkersAvailable (0x18) an available worker counts, while with
// kAIArmyStatic alone (0x10) no worker does, since the static flag is read only for units that are
// not workers.
bool IsArmyUnit(const CAIE* element, DWORD flags) {
  if (UnitEntityOf(element) == nullptr) return false;
  // These two exclusions stand before the kAIArmyAny shortcut, so even that flag does not let in a
  // dead unit or this Horde entry.
  if (IsRaceEntry(element, kAIRaceHorde, 27) || IsDead(element)) return false;
  if ((flags & kAIArmyAny) != 0) return true;
  // The hold test of the unit's army's order comes with the armies: no
  // unit is held.
  if (IsRaceEntry(element, kAIRaceDaravezaz, 15)) return false;
  // The square base's three counts are not kept by this world: none is
  // above 0.
  if ((flags & kAIArmyNoSpecial) != 0 && IsRaceEntry(element, kAIRaceHorde, 23)) return false;
  if (Has(element, ED_ONGARRISON) && Has(element, ED_MOVE)) return false;
  if (!IsWorker(element)) return Has(element, ED_MOVE) || (flags & kAIArmyStatic) != 0;
  // Either worker flag only opens the door: the worker must still pass IsWorkerAvailable.
  return (flags & (kAIArmyWorkers | kAIArmyWorkersAvailable)) != 0 && IsWorkerAvailable(element);
}

void GetThreatAtPosition(const CAIE* element, float radius, bool withAir, float* ground, float* air) {
  // Both results are cleared first, so the return without a world element leaves zeros and not the
  // caller's old values.
  if (ground != nullptr) *ground = 0.0f;
  if (air != nullptr) *air = 0.0f;
  const SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
  const CAIE_World* world = GetWorldElement(record);
  if (world == nullptr) return;
  const CellPos cell = GetCell(record);
  // The air power goes into a local first, so that *air stays 0 when the caller did not ask for
  // it.
  float maxAir = 0.0f;
  // The cell is scaled down to power cells, and the halved radius is truncated: a radius of 5
  // searches 2 power cells.
  world->GetMaxPower(static_cast<SHORT>(cell.x / kAIPowerCellCells), static_cast<SHORT>(cell.y / kAIPowerCellCells),
                     static_cast<LONG>(radius * 0.5f), ground, &maxAir);
  if (withAir && air != nullptr) *air = maxAir;
}

float GetNearestHostileReach(const CAIE* element) {
  const SEntity* unit = UnitEntityOf(element);
  float best = kAINoHostileReach;
  // Every worker of a base asks at each think: the living armed enemies
  // are picked out before any distance is taken.
  ForEntitiesNear(
      unit, kAIHostileSearchRange,
      [&](const SEntity* other) {
        return other->DeadTime == 0 && GetPlayerRelation(other->Owner, unit->Owner) == kRelationEnemy &&
               AITypePrimaryWeapon(other->pType) != nullptr;
      },
      [&](SEntity* other, float distance) {
        const WeaponShell* weapon = AITypePrimaryWeapon(other->pType);
        // The reach is how far the unit stands outside half the enemy's weapon range, and the
        // smallest one wins. At distance 12 a weapon of range 10 gives 12 - 5 = 7; at distance 3
        // it gives 0, never a negative number.
        best = std::min(best, std::max(distance - 0.5f * weapon->fRange, 0.0f));
      });
  return best;
}

namespace {
// This comes to 40 cells: a hostile 41 cells away along one axis is skipped, while one at 40 still
// gets its distance looked up.
constexpr int kHostileAxisReach = 2 * static_cast<int>(kAIHostileSearchRange);
}  // namespace

// The list is a snapshot. Half ranges and positions are copied here and not read again from the
// entities, so it has to be rebuilt once anything moves, dies or changes sides.
CAIHostileList::CAIHostileList(BYTE owner) : m_ucOwner(owner) {
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    // This filter has to stay the same as the one in GetNearestHostileReach, or the two would give
    // different answers for the same unit.
    if (entity->pType == nullptr || entity->DeadTime != 0 || GetPlayerRelation(entity->Owner, owner) != kRelationEnemy)
      continue;
    if (const WeaponShell* weapon = AITypePrimaryWeapon(entity->pType))
      m_Hostiles.push_back({entity, 0.5f * weapon->fRange, entity->mpPos});
  }
}

float CAIHostileList::NearestReach(const CAIE* element) const {
  const SEntity* unit = UnitEntityOf(element);
  if (unit == nullptr) return kAINoHostileReach;
  // The stored hostiles are enemies of the list's owner only, so a unit of another owner takes the
  // full walk.
  if (unit->Owner != m_ucOwner) return GetNearestHostileReach(element);
  float best = kAINoHostileReach;
  const MapPos& at = unit->mpPos;
  for (const SHostile& hostile : m_Hostiles) {
    // The stored pointer serves only to tell the unit from itself; it is not dereferenced.
    if (hostile.pEntity == unit) continue;
    // On the same map a hostile more than twice the search range away
    // along either axis lies beyond it whatever the distance table's
    // rounding: its distance is not looked up.
    if (at.eidMap.kind == hostile.mpPos.eidMap.kind && at.eidMap.SameEntity(hostile.mpPos.eidMap) &&
        std::max(std::abs(at.sp.x - hostile.mpPos.sp.x), std::abs(at.sp.y - hostile.mpPos.sp.y)) >
            kHostileAxisReach)
      continue;
    const float distance = NearCellDistance(at, hostile.mpPos);
    if (distance <= kAIHostileSearchRange) best = std::min(best, std::max(distance - hostile.fHalfRange, 0.0f));
  }
  return best;
}

float GetDistanceToUnit(const CAIE* element, const CAIE* other) {
  const SAIEntity* a = element != nullptr ? element->GetRecord() : nullptr;
  const SAIEntity* b = other != nullptr ? other->GetRecord() : nullptr;
  // A missing record gives 0, which a caller cannot tell from a real distance of 0.
  if (a == nullptr || b == nullptr) return 0.0f;
  const float distance = GridShapeCellDistance(GetCell(a), GetFootprintShape(a), GetCell(b), GetFootprintShape(b), 0);
  // Only the other unit's range is taken off, so swapping the arguments can change the result, and
  // the result is negative when the element stands well inside that range.
  return distance - GetHalfRangeCapped(other);
}

bool HasEnemyInRange(const CAIE* element) {
  const SEntity* unit = UnitEntityOf(element);
  // A unit without a primary weapon still notices enemies within 1 cell.
  const float range = AIPrimaryWeapon(element) != nullptr ? GetWeaponRange(element) : 1.0f;
  bool found = false;
  ForEntitiesNear(unit, range, [&](SEntity* other, float) {
    // The walk cannot be stopped early, so once an enemy is found the remaining visits just
    // return. Unlike the reach functions, this one also counts enemies without a weapon.
    if (found || other->DeadTime != 0 || (other->Id.kind != 1 && other->Id.kind != 2)) return;
    found = GetPlayerRelation(unit->Owner, other->Owner) == kRelationEnemy;
  });
  return found;
}

LONG GetFreeGarrisonPlaces(const CAIE* element) {
  const SEntity* host = UnitEntityOf(element);
  if (host == nullptr || !IsGarrisonHost(element) || g_pCAOnGarrison == nullptr) return 0;
  LONG free = g_pCAOnGarrison->GetFreePlaces(host);
  // The units this player has already sent towards the host.
  if (const CAIPlayer* player = element->GetAIPlayer()) {
    const CAIOrderPool& events = player->GetEvents();
    for (size_t i = 0; i < events.GetCount(); ++i) {
      const CAIOrder* event = events.GetAt(i);
      // Each garrison order not yet executed that names this host reserves one place. Orders of
      // other players are not seen here.
      if (event->ucKind == eAIOrderGarrison && !event->IsExecuted() && event->eidSecond.SameEntity(host->Id)) --free;
    }
  }
  // More units may be on their way than there is room for: 2 free places and 3 pending orders give
  // -1, reported as 0.
  return std::max<LONG>(free, 0);
}

DWORD CollectNearbyBuildings(const CAIE* element, SAINearbyBuilding* out, DWORD capacity) {
  const SEntity* unit = UnitEntityOf(element);
  const SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
  if (unit == nullptr || out == nullptr || capacity == 0) return 0;
  // The search circle grows with the unit: a radius of 1.5 gives a reach of 4.
  const float reach = 2.0f * GetRadius(record) + 1.0f;
  DWORD count = 0;
  ForEntitiesNear(unit, reach, [&](SEntity* other, float) {
    // Entities arrive in slot order and not by distance, so when the array is full it is the later
    // slots that are dropped, not the farthest buildings.
    if (count >= capacity || other->Id.kind != 2) return;
    const SResourceValues* cost = CAIP_TypeInfo::GetTypeCostRecord(other->pType);
    float sum = 0.0f;
    if (cost != nullptr)
      for (float amount : cost->af) sum += amount;
    // The summed cost loses its fraction. The test for a positive sum matters because converting a
    // negative float to an unsigned type is undefined.
    out[count++] = {other->Owner, other->Id, other->mpPos, sum > 0.0f ? static_cast<DWORD>(sum) : 0};
  });
  return count;
}

// A type without a cost record is worth 0 however well armed it is. With 2 weapons, 1 level-up and
// costs that sum to 100, the value is (1 + 0.2 + 0.1) x 100 = 130.
float AITypePowerValue(const SEntityType* type) {
  if (type == nullptr || type->AttackShell == nullptr) return 0.0f;
  const SResourceValues* cost = CAIP_TypeInfo::GetTypeCostRecord(type);
  float sum = 0.0f;
  if (cost != nullptr)
    for (float amount : cost->af) sum += amount;
  const float weapons = static_cast<float>(type->AttackShell->weapons.size());
  const float levels = static_cast<float>(type->AttackShell->levelUps.size());
  return (1.0f + 0.1f * weapons + 0.1f * levels) * sum;
}

// The value is not split: a weapon that hits both ground and air gives the full value to each, so
// 130 becomes (130, 130). Either output pointer may be null.
void AIPowerWeightsOf(const SEntity* entity, const WeaponShell* weapon, float value, float* ground, float* air) {
  float g = 0.0f;
  float a = 0.0f;
  if (entity != nullptr && entity->DeadTime == 0 && AIHasData(entity, ED_ATTACK) && weapon != nullptr) {
    if ((weapon->cBreakMedia & kAIHitsGround) != 0) g += value;
    if ((weapon->cBreakMedia & kAIHitsAir) != 0) a += value;
  }
  if (ground != nullptr) *ground = g;
  if (air != nullptr) *air = a;
}

void GetPowerWeights(const CAIE* element, float* ground, float* air) {
  const SEntity* entity = UnitEntityOf(element);
  // This repeats the conditions of AIPowerWeightsOf so that the weapon and the type's value are
  // looked up only for a unit that can have weights, and so that the entity is not dereferenced
  // when null.
  const bool live = entity != nullptr && entity->DeadTime == 0 && Has(element, ED_ATTACK);
  const WeaponShell* weapon = live ? AIPrimaryWeapon(element) : nullptr;
  AIPowerWeightsOf(entity, weapon, live ? AITypePowerValue(entity->pType) : 0.0f, ground, air);
}
