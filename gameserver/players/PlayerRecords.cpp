/*
 * Keeps the table of the 15 player records and answers or updates what the game asks of it:
 * relations, vision, modifier lists, type counters, kills and square bases. Entity events enter
 * through CountPlayerEntityEvent or CountEntityDeath, change the record's awTypeCounters and then
 * go on to the hooks in g_PlayerStatisticsHooks when these are set. The type counters form one
 * flat array with a row of 15 per type, and a type or counter outside it is passed over.
 * ResetPlayerRecords brings the table and the game-wide values beside it back to their initial
 * state.
 */
#include "gameserver/players/PlayerRecords.h"

#include <functional>

#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"

SPlayerRecord g_aPlayerRecords[kPlayerSlotCount];
BYTE g_ucLocalPlayerSlot = kNoPlayerSlot;
LONG g_iGameModeValue = 0;
BYTE g_ucLocalVisionSlot = kNoPlayerSlot;
BYTE g_bSpecialScenario = 0;

void SPlayerRecord::CreateIncomeMeters() {
  // A meter that already exists is kept with its contents, so a second call adds nothing.
  for (CRateMeterPtr& meter : apIncome) {
    if (!meter) meter.reset(CRateMeter::Create(60, 30));
  }
}

void SPlayerRecord::ReleaseIncomeMeters() {
  for (CRateMeterPtr& meter : apIncome) meter.reset();
}

BYTE g_aucScenarioSlotMap[kPlayerSlotCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// The test keeps ids such as 27 (no player) from indexing the map; they come back unchanged.
BYTE TranslateScenarioSlot(BYTE slot) { return slot < kPlayerSlotCount ? g_aucScenarioSlotMap[slot] : slot; }

void ResetPlayerRecords() {
  for (int i = 0; i < kPlayerSlotCount; ++i) {
    // Assigning a fresh record frees the vectors and meters, but the raw pointers pAIHolder and
    // pEntityTypes are only set to null, so what they point to must be released beforehand.
    // Relation bytes become 0, which reads as ally until a start sets them.
    g_aPlayerRecords[i] = SPlayerRecord{};
    g_aPlayerRecords[i].ucSlot = static_cast<BYTE>(i);
    g_aucScenarioSlotMap[i] = static_cast<BYTE>(i);
  }
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  g_ucLocalVisionSlot = kNoPlayerSlot;
  g_bSpecialScenario = 0;
  g_iGameModeValue = 0;
}

BYTE GetPlayerRelation(int a, int b) {
  // The two limits differ: a needs a record (0 to 14), b only a column (0 to 26). So (3, 20) reads
  // row 3, while (20, 3) falls back to ally, and IsPlayerEnemyOf is false for it.
  if (a < 0 || a >= kPlayerSlotCount || b < 0 || b >= kRelationPlayerCount) return kRelationAlly;
  return g_aPlayerRecords[a].aucRelations[b];
}

bool IsPlayerEnemyOf(int a, int b) { return GetPlayerRelation(a, b) == kRelationEnemy; }

bool PlayerGivesVision(int owner, int player) {
  if (owner < 0 || owner >= kPlayerSlotCount || player < 0 || player >= kRelationPlayerCount) return false;
  return g_aPlayerRecords[owner].abVisionGives[player] != 0;
}

DWORD CountResearchGrants(const SPlayerRecord& record) {
  DWORD total = 0;
  for (const SResearchGrant& grant : record.aResearchGrants) total += grant.dwCount;
  return total;
}

// The noted room grows in steps of 40, so the 41st item raises dwAllocated from 40 to 80. The top
// is worked out again after each addition.
void STypeModifierList::Add(const STypeModifier& item) {
  items.push_back(item);
  while (dwAllocated < items.size()) dwAllocated += kGrowth;
  UpdateTopModifier();
}

void STypeModifierList::UpdateTopModifier() {
  iTop = -1;
  dwTopCount = 0;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    const STypeModifier& item = items[static_cast<std::size_t>(i)];
    if (iTop < 0) {
      iTop = i;
      dwTopCount = 1;
      continue;
    }
    const STypeModifier& top = items[static_cast<std::size_t>(iTop)];
    // Only a strictly larger value takes over, so among equals the item nearest the end stays on
    // top. With (id 5, 2.0), (id 7, 1.0), (id 5, 1.0) the walk starts at index 2, passes index 1,
    // and ends with index 0 on top and a count of 2.
    if (item.fValue > top.fValue) {
      if (item.wId != top.wId) dwTopCount = 0;
      iTop = i;
      ++dwTopCount;
    } else if (item.wId == top.wId) {
      ++dwTopCount;
    }
  }
}

namespace {

// The counter of the type, or null outside the array.
WORD* TypeCounter(SPlayerRecord& record, int typeIndex, int counter) {
  if (typeIndex < 0 || counter < 0 || counter >= kTypeCounterCount) return nullptr;
  // Type 2, counter 4 lies at 2 * 15 + 4 = 34. A record whose table was not made has an empty
  // array, so the lookup gives null and counting does nothing.
  const std::size_t at = static_cast<std::size_t>(typeIndex) * kTypeCounterCount + static_cast<std::size_t>(counter);
  return at < record.awTypeCounters.size() ? &record.awTypeCounters[at] : nullptr;
}

void RaiseCounter(SPlayerRecord& record, int typeIndex, int counter) {
  if (WORD* value = TypeCounter(record, typeIndex, counter)) ++*value;
}

// A count never goes below zero: an entity that was never counted (placed
// uncounted, or lost after a load) must not turn the count into 65,535.
void LowerCounter(SPlayerRecord& record, int typeIndex, int counter) {
  if (WORD* value = TypeCounter(record, typeIndex, counter))
    if (*value > 0) --*value;
}

// One more of the type stands: alive, total, and the highest alive so far.
void CountArrival(SPlayerRecord& record, int typeIndex) {
  RaiseCounter(record, typeIndex, kTypeCounterAlive);
  RaiseCounter(record, typeIndex, kTypeCounterTotal);
  WORD* alive = TypeCounter(record, typeIndex, kTypeCounterAlive);
  WORD* highest = TypeCounter(record, typeIndex, kTypeCounterHighestAlive);
  // Compared after the alive count was raised: with 4 alive and a highest of 4, an arrival makes
  // both 5. After a loss and another arrival alive is 5 again and the highest stays 5.
  if (alive != nullptr && highest != nullptr && *highest < *alive) *highest = *alive;
}

}  // namespace

void CountEntityType(SPlayerRecord& record, int typeIndex, int event) {
  switch (event) {
    case kTypeEventQueued:
      RaiseCounter(record, typeIndex, kTypeCounterInProduction);
      break;
    case kTypeEventUnqueued:
    case kTypeEventCancelled:
      // Nothing arrives here: a cancelled product never stands, and an unqueued one is counted by
      // its own created event, so counting it here would count it twice.
      LowerCounter(record, typeIndex, kTypeCounterInProduction);
      break;
    case kTypeEventProduced:
      // Lowering stops at zero, so a product that was never queued still counts as an arrival.
      LowerCounter(record, typeIndex, kTypeCounterInProduction);
      CountArrival(record, typeIndex);
      break;
    case kTypeEventCreated:
      CountArrival(record, typeIndex);
      break;
    case kTypeEventDestroyed:
      // The total and the highest count keep their values when an entity goes.
      LowerCounter(record, typeIndex, kTypeCounterAlive);
      break;
    default:
      break;
  }
}

PFN_ISHEROTYPE g_pfnIsHeroType = nullptr;

bool IsHeroType(const SEntityType* type) { return type != nullptr && g_pfnIsHeroType != nullptr && g_pfnIsHeroType(type); }

void CountKillByRelation(WORD* victimRow, WORD* killerRow, int relationIndex, bool self) {
  // An index of 3 would reach 5 + 3 = 8, the own-loss counter. For an enemy (2) the victim's
  // counters 7 and 9 rise, and the killer's 12 and 14.
  if (relationIndex < 0 || relationIndex > 2) return;
  if (victimRow != nullptr) {
    ++victimRow[kTypeCounterLostByRelation + relationIndex];
    ++victimRow[kTypeCounterLost];
    if (self) ++victimRow[kTypeCounterLostOwn];
  }
  if (killerRow != nullptr) {
    ++killerRow[kTypeCounterKilledByRelation + relationIndex];
    ++killerRow[kTypeCounterKilled];
    if (self) ++killerRow[kTypeCounterKilledOwn];
  }
}

SPlayerStatisticsHooks g_PlayerStatisticsHooks;

namespace {
// A depth rather than a flag, so that the end of an inner scope does not switch the hooks back on
// while an outer one still lives.
int s_iTypeRowsOnly = 0;
}  // namespace

CTypeRowsOnlyScope::CTypeRowsOnlyScope() { ++s_iTypeRowsOnly; }
CTypeRowsOnlyScope::~CTypeRowsOnlyScope() { --s_iTypeRowsOnly; }

void CountPlayerEntityEvent(SPlayerRecord& record, int typeIndex, int event) {
  CountEntityType(record, typeIndex, event);
  if (g_PlayerStatisticsHooks.pfnEntityEvent == nullptr || s_iTypeRowsOnly > 0) return;
  // Records outside the slot table (a test's, a copy) are no player's.
  const std::less<const SPlayerRecord*> before;
  // std::less orders pointers even when they belong to different arrays, which a plain < does not
  // promise. The subtraction below is valid only inside the table.
  if (before(&record, g_aPlayerRecords) || !before(&record, g_aPlayerRecords + kPlayerSlotCount)) return;
  g_PlayerStatisticsHooks.pfnEntityEvent(static_cast<int>(&record - g_aPlayerRecords), typeIndex, event);
}

void CountEntityDeath(int owner, int killerPlayer, int typeIndex, bool heroType, int threat, bool killCounted) {
  const bool ownerSlot = owner >= 0 && owner < kPlayerSlotCount;
  if (ownerSlot) {
    CountPlayerEntityEvent(g_aPlayerRecords[owner], typeIndex, kTypeEventDestroyed);
    // The hook is told of the death before the killer is checked, so it also receives killer ids
    // outside 0 to 14.
    if (g_PlayerStatisticsHooks.pfnEntityKilled != nullptr)
      g_PlayerStatisticsHooks.pfnEntityKilled(owner, killerPlayer, typeIndex, threat);
  }
  if (killerPlayer < 0 || killerPlayer >= kPlayerSlotCount) return;
  SPlayerRecord& killer = g_aPlayerRecords[killerPlayer];
  // Kills of the player's own entities count here as well; only the hero count leaves them out.
  ++killer.dwKills;
  if (heroType && owner != killerPlayer) ++killer.dwHeroKills;
  if (!killCounted) return;
  const int relation = PlayerRelationIndex(GetPlayerRelation(owner, killerPlayer));
  const bool self = owner == killerPlayer;
  // The type's rows, then the rows of type 0 with the totals of every type.
  const int rows[] = {typeIndex, 0};
  // Type 0 is its own totals row and is counted once. For type 7 killed by an enemy, the owner's
  // row starts at 105, so 112 and 114 rise, then 7 and 9 in row 0.
  for (int i = 0; i < (typeIndex == 0 ? 1 : 2); ++i) {
    const int row = rows[i];
    WORD* victimRow = ownerSlot ? TypeCounter(g_aPlayerRecords[owner], row, 0) : nullptr;
    WORD* killerRow = TypeCounter(killer, row, 0);
    CountKillByRelation(victimRow, killerRow, relation, self);
  }
}

// CountEntityDeath does not ask this itself; it relies on the killCounted value its caller passes.
bool KillCountsInStatistics(const SEntityType* type) {
  return type != nullptr && (type->dwTypeFlags & kTypeFlagNotCounted) == 0 && type->cType >= 1 && type->cType <= 3;
}

WORD GetEntityTypeCount(const SPlayerRecord& record, int typeIndex, int counter) {
  if (typeIndex < 0 || counter < 0 || counter >= kTypeCounterCount) return 0;
  const std::size_t at = static_cast<std::size_t>(typeIndex) * kTypeCounterCount + static_cast<std::size_t>(counter);
  return at < record.awTypeCounters.size() ? record.awTypeCounters[at] : 0;
}

// Square bases registered with a player.
void RegisterPlayerSquareBase(SPlayerRecord& record, WORD slot, DWORD uniqueId) {
  if (!HasPlayerSquareBase(record, slot, uniqueId)) record.aSquareBases.push_back({slot, uniqueId});
}

bool DropPlayerSquareBase(SPlayerRecord& record, WORD slot, DWORD uniqueId) {
  for (auto it = record.aSquareBases.begin(); it != record.aSquareBases.end(); ++it)
    if (it->wSlot == slot && it->dwUniqueId == uniqueId) {
      // Erasing makes the iterator invalid, so the loop has to end here. One removal is enough
      // because registering refuses duplicates, and the remaining bases keep their order.
      record.aSquareBases.erase(it);
      return true;
    }
  return false;
}

bool HasPlayerSquareBase(const SPlayerRecord& record, WORD slot, DWORD uniqueId) {
  for (const SPlayerSquareBase& base : record.aSquareBases)
    if (base.wSlot == slot && base.dwUniqueId == uniqueId) return true;
  return false;
}

DWORD PlayerColourOfIndex(LONG index) {
  if (g_GameData.m_pColorItems == nullptr || index < 0 || index >= g_GameData.GetPlayerColorCount()) return 0;
  return g_GameData.m_pColorItems[index].dwColor;
}
