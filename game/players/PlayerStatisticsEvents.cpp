// The statistics events of the players 0-14: productions, creations and
// destructions, and kills, counted per entity category and threat type,
// with the score.
#include <algorithm>

#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerResources.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/EntityTypes.h"

namespace {

// Per-category counter columns.
constexpr int kCatAlive = 0;
// Columns 0 to 2 are single counters; from 3 on blocks of five follow one another: lost 3 to 7,
// killed 8 to 12, then the same by type class up to column 32. A total therefore sits at its base
// plus 4, killed in all at 12.
constexpr int kCatInProduction = 1;
constexpr int kCatHighestAlive = 2;
constexpr int kCatLost = 3;
constexpr int kCatKilled = 8;
constexpr int kCatKilledClass1 = 13;
constexpr int kCatKilledClass0 = 18;
constexpr int kCatLostClass1 = 23;
constexpr int kCatLostClass0 = 28;
// Offsets inside a block of five: by relation index 0-2, own player, total.
constexpr int kOwn = 3;
constexpr int kTotal = 4;
constexpr int kTotalColumn = kStatisticsThreatTypes;

SPlayerRecord* RecordOf(int player) {
  return player >= 0 && player < kPlayerSlotCount ? &g_aPlayerRecords[player] : nullptr;
}

// Stops at 0, because a WORD lowered below it would wrap round to 65535.
void Lower(WORD& counter) {
  if (counter > 0) --counter;
}

// One kill by the rule of a block of five: the victim's loss, the killer's
// kill, and the own-player columns when both are the same player.
void CountBlock(WORD* victimRow, int victimBase, WORD* killerRow, int killerBase, int relation, bool self) {
  // relation is an index 0 to 2 into the block. Both rows may be the same one when a player kills
  // its own entity; the lost and killed bases keep the two counts apart.
  ++victimRow[victimBase + relation];
  ++victimRow[victimBase + kTotal];
  if (killerRow != nullptr) {
    ++killerRow[killerBase + relation];
    ++killerRow[killerBase + kTotal];
  }
  if (self) {
    ++victimRow[victimBase + kOwn];
    if (killerRow != nullptr) ++killerRow[killerBase + kOwn];
  }
}

void CountKillByCategory(WORD* victimRow, WORD* killerRow, int relation, int typeClass, bool self) {
  if (typeClass == 0) CountBlock(victimRow, kCatLostClass0, killerRow, kCatKilledClass0, relation, self);
  if (typeClass == 1) CountBlock(victimRow, kCatLostClass1, killerRow, kCatKilledClass1, relation, self);
  CountBlock(victimRow, kCatLost, killerRow, kCatKilled, relation, self);
}

void RaiseHighest(WORD* row) { row[kCatHighestAlive] = std::max(row[kCatHighestAlive], row[kCatAlive]); }

void ServerEntityEvent(int player, int typeIndex, int event) {
  const SEntityType* type = GetPlayerEntityType(typeIndex, player);
  if (type != nullptr) CPlayer::OnEntityEvent(player, CPlayer::GetStatisticsTypeFacts(type), event);
}

void ServerEntityKilled(int victim, int killer, int typeIndex, int threat) {
  const SEntityType* type = GetPlayerEntityType(typeIndex, victim);
  if (type != nullptr) CPlayer::OnEntityKilled(victim, killer, CPlayer::GetStatisticsTypeFacts(type), threat);
}

}  // namespace

// Events 0, 1 and 5 move the production count, 2 and 3 bring an entity to life, 4 takes one away.
// Numbers outside 0 to 5, types not counted and players outside 0 to 14 are dropped.
void CPlayer::OnEntityEvent(int player, const SStatisticsTypeFacts& type, int event) {
  SPlayerRecord* record = RecordOf(player);
  if (record == nullptr || type.bNotCounted || event < 0 || event > 5) return;
  const int c = type.iCategory;
  if (c < 0 || c >= kPlayerCategoryCount) return;
  WORD* row = record->aawCategoryCounters[c];
  SPlayerStatisticsRecord& s = record->statistics;
  const float hpValue = type.fHitPoints * kStatisticsHitPointFactor;
  switch (event) {
    case 0: ++row[kCatInProduction]; break;
    case 1:
    case 5: Lower(row[kCatInProduction]); break;
    case 2:
    case 3:
      // Event 2 ends a production and so takes its entry off first; event 3 has none to take off.
      if (event == 2) Lower(row[kCatInProduction]);
      // A produced morph is not a further entity, so it raises neither the living nor the produced
      // counts, though its score still counts below.
      if (event == 3 || !type.bMorph) {
        ++row[kCatAlive];
        RaiseHighest(row);
        ++s.adwNumTotalEntityProduced[c];
        s.afProducedValue[c] += hpValue;
        s.afTotalHitpointValueOnEntity[c] += type.fHitPoints;
      }
      record->fPoint += kStatisticsScoreFactor * type.fValue;
      break;
    case 4:
      Lower(row[kCatAlive]);
      record->fPoint -= type.fValue;
      break;
    default: break;
  }
}

void CPlayer::OnEntityKilled(int victim, int killer, const SStatisticsTypeFacts& type, int threat) {
  SPlayerRecord* victimRecord = RecordOf(victim);
  SPlayerRecord* killerRecord = RecordOf(killer);
  // Read as the victim sees the killer, which may differ from the other way round. A killer id
  // outside 0 to 26 reads as ally.
  const BYTE relation = GetRelation(victim, killer);
  const int c = type.iCategory;
  // Only the categories 1 to 3 take part. That also keeps c from being 0, so the loop over c and 0
  // below never counts one row twice.
  if (victimRecord == nullptr || type.bNotCounted || c < 1 || c > 3) return;
  if (threat < 0 || threat >= kStatisticsThreatTypes) return;
  const float hpValue = type.fHitPoints * kStatisticsHitPointFactor;
  SPlayerStatisticsRecord& v = victimRecord->statistics;
  ++v.adwNumEntityLostByThreat[c][threat];
  ++v.adwNumEntityLostByThreat[c][kTotalColumn];
  v.afLostValue[c][threat] += hpValue;
  v.afLostValue[c][kTotalColumn] += hpValue;
  const bool self = victim == killer;
  // A player's kill of its own entity is a loss but no kill by threat; the category counters do
  // hold it, in the own-player column.
  if (!self && killerRecord != nullptr) {
    SPlayerStatisticsRecord& k = killerRecord->statistics;
    ++k.adwNumEntityKilledByThreat[c][threat];
    ++k.adwNumEntityKilledByThreat[c][kTotalColumn];
    k.afKilledValue[c][threat] += hpValue;
    k.afKilledValue[c][kTotalColumn] += hpValue;
  }
  const int index = PlayerRelationIndex(relation);
  // For kills, row 0 gathers the sum over the categories 1 to 3 beside the row of the category
  // itself.
  for (int row : {c, 0}) {
    CountKillByCategory(victimRecord->aawCategoryCounters[row],
                        killerRecord != nullptr ? killerRecord->aawCategoryCounters[row] : nullptr, index,
                        type.iTypeClass, self);
  }
  if (killerRecord == nullptr) return;
  if (relation == kRelationAlly) killerRecord->fPoint -= kStatisticsScoreFactor * type.fValue;
  if (relation == kRelationEnemy) killerRecord->fPoint += kStatisticsScoreFactor * type.fValue;
}

SStatisticsTypeFacts CPlayer::GetStatisticsTypeFacts(const SEntityType* type) {
  SStatisticsTypeFacts facts;
  // Without a type the facts are marked not counted, which OnEntityEvent and OnEntityKilled both
  // drop.
  if (type == nullptr) {
    facts.bNotCounted = true;
    return facts;
  }
  facts.bNotCounted = (type->dwTypeFlags & kTypeFlagNotCounted) != 0;
  facts.iCategory = type->cType;
  facts.iTypeClass = type->cSizeType;
  facts.fHitPoints = type->fP.Hp;
  facts.fValue = CPlayerResources::GetWeightedCost(type);
  facts.bMorph = ProductChainHolds(type, kMorphToTypeElement);
  return facts;
}

void InstallPlayerStatisticsHooks() {
  g_PlayerStatisticsHooks.pfnEntityEvent = &ServerEntityEvent;
  g_PlayerStatisticsHooks.pfnEntityKilled = &ServerEntityKilled;
}
