/*
 * Tests and changes the resource amounts, economy score and headroom counters held in a player's
 * record. The checks only read: affordability compares amounts with a type's build or production
 * cost, and headroom compares used counters with a limit. The changes do not repeat those checks,
 * so a caller has to ask first and spend or add afterwards. Spending and earning move the score
 * through the same resource weights, and earning can also feed the statistics and income trackers.
 * Headroom is kept as running sums, so each addition needs a matching removal with the same type,
 * or a full recount.
 */
#include "gameserver/players/PlayerResources.h"

#include <algorithm>

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/MoneyTycoon.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/players/PlayerStatistics.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/textmaps/StartUnits.h"

namespace {

// Earning raises the score by 1.5 times the weighted amount while spending lowers it by 1 times.
// Gaining 100 of resource 0 adds 1.5 * 100 * 0.11 = 16.5, spending it takes 11, and 5.5 stays.
constexpr float kResourcesScoreFactor = 1.5f;

bool IsPlayerResourceIndex(int index) { return index >= 0 && index < kPlayerResourceCount; }

DWORD HeadroomTypeUniqueId(const SEntityType* type) { return type != nullptr ? type->etiIndex.dwUniqueId : 0; }

// A record holds one signed byte per kind: positive provides headroom, negative uses it, zero does
// neither. Null stands for a null type or one without a base shell.
const signed char* HeadroomRecordOf(const SEntityType* type) {
  return type != nullptr && type->SquareBaseShell ? type->SquareBaseShell->HeadRoom : nullptr;
}

// Extra use of kind 1 that some types add to their record.
LONG HeadroomExtraKind1Use(const SEntityType* type) {
  const DWORD id = HeadroomTypeUniqueId(type);
  if (id == kHeadroomLimitedTypeId) return 1;
  for (DWORD doubled : kHeadroomDoubleTypeIds) {
    if (id == doubled) return 2;
  }
  return 0;
}

// With sign -1 this undoes exactly what sign 1 did. A byte of -2 raises the used counter by 2 when
// added and lowers it by 2 when removed; a positive byte moves the provided counter instead.
void ChangePlayerHeadroom(SPlayerRecord& player, const SEntityType* type, LONG sign) {
  const signed char* headroom = HeadroomRecordOf(type);
  // A type without a record leaves here, so it gets no extra kind 1 use either.
  if (headroom == nullptr) return;
  for (int kind = 0; kind < kHeadroomKindCount; ++kind) {
    const LONG value = headroom[kind];
    if (value > 0) player.aiHeadroomProvided[kind] += sign * value;
    if (value < 0) player.aiHeadroomUsed[kind] += sign * -value;
  }
  player.aiHeadroomUsed[1] += sign * HeadroomExtraKind1Use(type);
}

// The cost must not be null; a null extra counts as zero for each resource.
bool CanAffordCostSum(const SPlayerRecord& player, const float* cost, const float* extra, BYTE* index) {
  float total[kPlayerResourceCount];
  for (int i = 0; i < kPlayerResourceCount; ++i) total[i] = cost[i] + (extra != nullptr ? extra[i] : 0.0f);
  return CPlayerResources::CanAfford(player, total, index);
}

void AddMoneyNoteForPlayer(const SPlayerRecord& player, const float amounts[kPlayerResourceCount], const SEntity* entity,
                  bool negative) {
  // Only the local player's own changes show a note, and without an entity there is no place to
  // put it.
  if (entity == nullptr || player.ucSlot != g_ucLocalPlayerSlot) return;
  g_MoneyTycoon.AddNote(amounts, entity->pWorldPlace, entity->fpPos, negative);
}

}  // namespace

const float* GetEntityTypeCost(const SEntityType* type) {
  return type != nullptr && type->OnBuildShell ? type->OnBuildShell->resources.af : nullptr;
}

const float* GetEntityTypeAltCost(const SEntityType* type) {
  return type != nullptr && type->OnProduceShell ? type->OnProduceShell->resources.af : nullptr;
}

// An amount equal to its cost is enough. The index is written only on failure and may be null when
// the caller does not need it.
bool CPlayerResources::CanAfford(const SPlayerRecord& player, const float cost[kPlayerResourceCount], BYTE* index) {
  for (int i = 0; i < kPlayerResourceCount; ++i) {
    if (player.afResources[i] < cost[i]) {
      if (index != nullptr) *index = static_cast<BYTE>(i);
      return false;
    }
  }
  return true;
}

bool CPlayerResources::CanAffordEntityType(const SPlayerRecord& player, const SEntityType* type, BYTE* index) {
  const float* cost = GetEntityTypeCost(type);
  // A null type also has no cost, so this return keeps the next line from reading through a null
  // pointer.
  if (cost == nullptr) return false;
  // With an own cost of 50 and a base cost of 150 in one resource, the player needs 200. A base
  // without a build cost adds nothing.
  const SEntityType* base = type->etiLevelUpFrom.IsNone() ? nullptr : GetEntityTypeByUniqueId(type->etiLevelUpFrom.dwUniqueId);
  return CanAffordCostSum(player, cost, GetEntityTypeCost(base), index);
}

bool CPlayerResources::CanAffordProduction(const SPlayerRecord& player, const SEntityType* type, BYTE* index) {
  const float* cost = GetEntityTypeAltCost(type);
  return cost != nullptr && CanAfford(player, cost, index);
}

// The limit is tested with the new use included. For a byte of -2 with 9 used, 10 provided and a
// maximum of 200, 9 + 2 = 11 passes the limit of 10 and fails; with 11 provided it fits.
bool CPlayerResources::HasHeadroom(const SPlayerRecord& player, const signed char headroom[kHeadroomKindCount]) {
  for (int kind = 0; kind < kHeadroomKindCount; ++kind) {
    // Kinds that the record provides or leaves alone cannot fail, even when the player is already
    // over the limit there.
    if (headroom[kind] >= 0) continue;
    const LONG limit = std::min(player.aiHeadroomProvided[kind], player.aiHeadroomMax[kind]);
    if (player.aiHeadroomUsed[kind] - headroom[kind] > limit) return false;
  }
  return true;
}

bool CPlayerResources::HasHeadroom(const SPlayerRecord& player, const SEntityType* type) {
  const signed char* headroom = HeadroomRecordOf(type);
  if (headroom == nullptr) return true;
  // This type's extra use of 1 is not in its record bytes, so the check of the record would miss
  // it. With 5 used and a maximum of 5 it is refused here.
  if (HeadroomTypeUniqueId(type) == kHeadroomLimitedTypeId && player.aiHeadroomUsed[1] >= player.aiHeadroomMax[1]) return false;
  return HasHeadroom(player, headroom);
}

bool CPlayerResources::HasHeadroom(const SPlayerRecord& player, const SEntity* entity) {
  return entity == nullptr || HasHeadroom(player, entity->pType);
}

void CPlayerResources::AddHeadroom(SPlayerRecord& player, const SEntityType* type) { ChangePlayerHeadroom(player, type, 1); }
void CPlayerResources::RemoveHeadroom(SPlayerRecord& player, const SEntityType* type) { ChangePlayerHeadroom(player, type, -1); }

void CPlayerResources::AddHeadroom(SPlayerRecord& player, const SEntity* entity) {
  if (entity != nullptr) ChangePlayerHeadroom(player, entity->pType, 1);
}

void CPlayerResources::RemoveHeadroom(SPlayerRecord& player, const SEntity* entity) {
  if (entity != nullptr) ChangePlayerHeadroom(player, entity->pType, -1);
}

// Takes plain unsigned amounts rather than a signed record, and adds them without testing the
// limit.
void CPlayerResources::AddUsedHeadroom(SPlayerRecord& player, const BYTE used[kHeadroomKindCount]) {
  for (int kind = 0; kind < kHeadroomKindCount; ++kind) player.aiHeadroomUsed[kind] += used[kind];
}

void CPlayerResources::SubtractUsedHeadroom(SPlayerRecord& player, const BYTE used[kHeadroomKindCount]) {
  for (int kind = 0; kind < kHeadroomKindCount; ++kind) player.aiHeadroomUsed[kind] -= used[kind];
}

bool CPlayerResources::HasHeadroomProvider(const SEntityType* type) {
  const signed char* headroom = HeadroomRecordOf(type);
  if (headroom == nullptr) return false;
  return std::any_of(headroom, headroom + kHeadroomKindCount, [](signed char value) { return value > 0; });
}

void CPlayerResources::RecountHeadroom(const CRaceTable* races) {
  // The records get their race's starting provision before the walk, because AddHeadroom only adds
  // to the counters it finds.
  for (SPlayerRecord& record : g_aPlayerRecords)
    if (record.IsActive()) InitPlayerHeadroom(record, races, false);
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    // Dead entities no longer count, and the owner is used as an index below, so values outside
    // the player slots have to be dropped first.
    if (e->DeadTime != 0 || e->Owner >= kPlayerSlotCount) continue;
    // An unfinished building neither provides nor uses headroom here; without the build controller
    // every entity counts as built.
    if (g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(e)) AddHeadroom(g_aPlayerRecords[e->Owner], e);
    const ProducePart* part = g_pCAProduce != nullptr ? g_pCAProduce->GetProducePart(e) : nullptr;
    // Running products are counted even for a building that is not finished. A null part ends the
    // loop before its first pass.
    for (int i = 0; part != nullptr && i < part->GetRunningCount(); ++i) {
      const ProduceItem* item = part->GetRunningItem(i);
      // The product is charged to the item's own owner, which is read separately from the
      // building's owner.
      if (item != nullptr && item->ucOwner < kPlayerSlotCount)
        AddHeadroom(g_aPlayerRecords[item->ucOwner], item->GetProductType());
    }
  }
}

// Amounts of 100, 0, 50 and 0 give 100 * 0.11 + 50 * 0.09 = 15.5.
float CPlayerResources::GetWeightedValue(const float amounts[kPlayerResourceCount]) {
  float sum = 0.0f;
  for (int i = 0; i < kPlayerResourceCount; ++i) sum += amounts[i] * kResourceWeights[i];
  return sum;
}

// Nothing stops an amount from going below zero, so affordability has to be settled before the
// call. The note gets the positive cost, and its last argument marks it as a loss.
void CPlayerResources::Spend(SPlayerRecord& player, const float cost[kPlayerResourceCount], const SEntity* entity) {
  for (int i = 0; i < kPlayerResourceCount; ++i) player.afResources[i] -= cost[i];
  player.fPoint -= GetWeightedValue(cost);
  AddMoneyNoteForPlayer(player, cost, entity, true);
}

void CPlayerResources::SubtractResource(SPlayerRecord& player, int index, float amount) {
  if (!IsPlayerResourceIndex(index)) return;
  player.afResources[index] -= amount;
  player.fPoint -= amount * kResourceWeights[index];
}

// The amount and score change whatever the flags say; the flags only choose which statistics
// follow. An index out of range changes nothing.
void CPlayerResources::AddResource(SPlayerRecord& player, int index, float amount, DWORD flags, const SEntity*) {
  if (!IsPlayerResourceIndex(index)) return;
  player.afResources[index] += amount;
  player.fPoint += kResourcesScoreFactor * amount * kResourceWeights[index];
  PlayerStatistics* statistics = GetPlayerStatisticsTarget(player.ucSlot);
  if ((flags & kResourceFlagHarvested) != 0) {
    if (statistics != nullptr) statistics->m_afTotals[index] += amount;
    // The record's gathered sum stops once the player has won or lost, while the statistics total
    // above goes on counting.
    if ((player.dwFlags & (kPlayerFlagVictorious | kPlayerFlagDefeated)) == 0) player.afResourceGathered[index] += amount;
    if (player.apIncome[index]) player.apIncome[index]->Add(static_cast<DWORD>(GetServerFrame()), amount);
  }
  if ((flags & kResourceFlagReceived) != 0 && statistics != nullptr) statistics->m_afReceived[index] += amount;
}

void CPlayerResources::Add(SPlayerRecord& player, const float amounts[kPlayerResourceCount], DWORD flags,
                           const SEntity* entity) {
  for (int i = 0; i < kPlayerResourceCount; ++i) {
    // Zero amounts are skipped, so they add no empty entries to the income trackers. The note
    // after the loop is made once for the whole set.
    if (amounts[i] != 0.0f) AddResource(player, i, amounts[i], flags, entity);
  }
  AddMoneyNoteForPlayer(player, amounts, entity, false);
}

void CPlayerResources::SetResource(SPlayerRecord& player, int index, float value) {
  if (!IsPlayerResourceIndex(index)) return;
  // The difference has to be taken before the amount is overwritten. Going from 300 to 500 raises
  // the gathered sum by 200, while the statistics total becomes 500 itself.
  const float difference = value - player.afResources[index];
  player.afResources[index] = value;
  player.fPoint += kResourcesScoreFactor * difference;
  player.afResourceGathered[index] += difference;
  if (PlayerStatistics* statistics = GetPlayerStatisticsTarget(player.ucSlot)) statistics->m_afTotals[index] = value;
}

// Resource 2 keeps its amount, and neither the score nor the gathered sums move, unlike in
// SetResource.
void CPlayerResources::SetResources(SPlayerRecord& player, float value0, float value1, float value3) {
  player.afResources[0] = value0;
  player.afResources[1] = value1;
  player.afResources[3] = value3;
  if (PlayerStatistics* statistics = GetPlayerStatisticsTarget(player.ucSlot)) {
    statistics->m_afTotals[0] = value0;
    statistics->m_afTotals[1] = value1;
    statistics->m_afTotals[3] = value3;
  }
}

// The build cost wins when a type has both costs. A type with neither, or a null type, weighs 1
// and not 0.
float CPlayerResources::GetWeightedCost(const SEntityType* type) {
  if (const float* cost = GetEntityTypeCost(type)) return GetWeightedValue(cost);
  if (const float* cost = GetEntityTypeAltCost(type)) return GetWeightedValue(cost);
  return 1.0f;
}
