#include "gameserver/players/PlayerStatistics.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatRounding.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/entities/EntityManager.h"

PFN_STATISTICSENTITYDIE g_pfnStatisticsEntityDie = nullptr;
PlayerStatistics* g_pSharedPlayerStatistics = nullptr;

namespace {

// A value of the statistics record as a sample holds it: its whole part.
LONG StatisticsWholeValue(float value) { return XxxCheckedFloatToInt(value, EXxxFloatConversion::kTruncate); }

// One counter sample of a category of the player's statistics record: the
// entities produced or created, killed and lost, each count followed by
// its value; the kills and losses over every threat type.
SCounterSample StatisticsCategorySample(const SPlayerStatisticsRecord& s, int c) {
  constexpr int all = kStatisticsThreatTypes;
  return {static_cast<LONG>(s.adwNumTotalEntityProduced[c]),     StatisticsWholeValue(s.afProducedValue[c]),
          static_cast<LONG>(s.adwNumEntityKilledByThreat[c][all]), StatisticsWholeValue(s.afKilledValue[c][all]),
          static_cast<LONG>(s.adwNumEntityLostByThreat[c][all]),   StatisticsWholeValue(s.afLostValue[c][all])};
}

template <class T>
void StatisticsWriteValue(CXxxMemStream& stream, const T& value) {
  stream.Write(&value, sizeof(T));
}

template <class T>
void StatisticsReadValue(CXxxMemStream& stream, T& value) {
  stream.Read(&value, sizeof(T));
}

template <class T>
void StatisticsWriteSeries(CXxxMemStream& stream, const CStatisticsSeries<T>& series, DWORD sampleSize) {
  const LONG count = static_cast<LONG>(series.GetCount());
  StatisticsWriteValue(stream, count);
  for (const T& item : series.Items()) {
    BYTE bytes[28] = {};
    std::memcpy(bytes, &item, sampleSize);
    stream.Write(bytes, sampleSize);
  }
}

template <class T>
void StatisticsReadSeries(CXxxMemStream& stream, CStatisticsSeries<T>& series, DWORD sampleSize) {
  LONG count = 0;
  StatisticsReadValue(stream, count);
  if (count < 0 || static_cast<unsigned long long>(count) * sampleSize > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  series.Clear();
  // Room for the whole series at once: growing by the in-game step would
  // copy a long series over and over.
  series.Items().reserve(static_cast<std::size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    T item{};
    stream.Read(&item, sampleSize);
    series.Add(item);
  }
}

// The fields in stored order; the same routine for both directions, on a
// copy when reading.
template <class Stats, class V, class S>
void StatisticsTransfer(CXxxMemStream& stream, Stats& s, V value, S series) {
  value(stream, s.m_fFurtherA);
  value(stream, s.m_iCountA);
  value(stream, s.m_iCountB);
  value(stream, s.m_fFurtherB);
  value(stream, s.m_bClosed);
  for (int r = 0; r < 4; ++r) {
    value(stream, s.m_afReceived[r]);
    value(stream, s.m_afTradeBalance[r]);
    value(stream, s.m_afTotals[r]);
  }
  for (auto& resource : s.m_aResourceSeries) series(stream, resource, 12);
  for (auto& counters : s.m_aCounterSeries) series(stream, counters, 24);
  series(stream, s.m_Army, 28);
  value(stream, s.m_iResearchCount);
}

}  // namespace

static_assert(sizeof(SResourceSample) == 12 && sizeof(SCounterSample) == 24 && sizeof(SArmySample) == 28);

const SPlayerRecord* PlayerStatistics::Record() const { return m_pOwner != nullptr ? m_pOwner->m_pRecord : nullptr; }

void PlayerStatistics::Sample() {
  const SPlayerRecord* record = Record();
  if (m_bClosed != 0 || record == nullptr) return;
  SResourceSample current{};
  SResourceSample trade{};
  SResourceSample received{};
  SResourceSample totals{};
  SResourceSample spent{};
  for (int i = 0; i < 3; ++i) {
    const int r = kStatisticsResources[i];
    current[i] = record->afResources[r];
    trade[i] = m_afTradeBalance[r];
    received[i] = m_afReceived[r];
    totals[i] = m_afTotals[r];
    spent[i] = m_afTotals[r] + m_afTradeBalance[r] - record->afResources[r];
  }
  m_aResourceSeries[0].Add(current);
  m_aResourceSeries[1].Add(trade);
  m_aResourceSeries[2].Add(received);
  m_aResourceSeries[3].Add(totals);
  m_aResourceSeries[4].Add(spent);
  for (int n = 0; n < kCounterSeriesCount; ++n)
    m_aCounterSeries[n].Add(StatisticsCategorySample(record->statistics, kCounterSeriesCategories[n]));
}

void PlayerStatistics::Close(int removeUnits) {
  if (m_bClosed != 0) {
    if (g_pSharedPlayerStatistics != nullptr && g_pSharedPlayerStatistics != this) g_pSharedPlayerStatistics->Sample();
  } else {
    Sample();
  }
  m_bClosed = 1;
  const SPlayerRecord* record = Record();
  if (removeUnits != 1 || record == nullptr || g_pfnStatisticsEntityDie == nullptr || g_pEntityManager == nullptr)
    return;
  SEntityOwnerIterator entities(record->ucSlot);
  while (SEntity* entity = entities.Next()) g_pfnStatisticsEntityDie(entity, kDeathKindClosed);
}

void PlayerStatistics::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // Written as it stands: a save takes no sample, so that saving leaves
    // the game as it was and a loaded game saved again writes the same
    // history (the uninterrupted game samples on at its own frames).
    StatisticsTransfer(stream, *this, [](CXxxMemStream& s, auto& v) { StatisticsWriteValue(s, v); },
                       [](CXxxMemStream& s, auto& series, DWORD size) { StatisticsWriteSeries(s, series, size); });
    return;
  }
  // Read into a copy: a cut or bad record leaves this object as it was.
  PlayerStatistics read(m_pOwner);
  StatisticsTransfer(stream, read, [](CXxxMemStream& s, auto& v) { StatisticsReadValue(s, v); },
                     [](CXxxMemStream& s, auto& series, DWORD size) { StatisticsReadSeries(s, series, size); });
  read.m_bClosed = read.m_bClosed != 0 ? 1 : 0;
  read.m_BuildOrder.Clear();
  *this = read;
}

namespace {

PlayerStatistics* OwnPlayerStatistics(int slot) {
  if (slot < 0 || slot >= kPlayerSlotCount || g_ppGSPlayers == nullptr || g_ppGSPlayers[slot] == nullptr) return nullptr;
  return g_ppGSPlayers[slot]->m_pStatistics;
}

}  // namespace

PlayerStatistics* GetPlayerStatisticsTarget(int slot) {
  PlayerStatistics* own = OwnPlayerStatistics(slot);
  if (own == nullptr) return nullptr;
  return own->m_bClosed != 0 ? g_pSharedPlayerStatistics : own;
}

PlayerStatistics* GetPlayerStatisticsHistory(int slot) {
  if (slot < 0 || slot >= kPlayerSlotCount || g_ppGSPlayers == nullptr || g_ppGSPlayers[slot] == nullptr) return nullptr;
  PlayerStatistics* own = OwnPlayerStatistics(slot);
  return own != nullptr ? own : g_pSharedPlayerStatistics;
}

void AddEntityToArmySample(const SEntity* entity, SArmySample rows[kPlayerSlotCount]) {
  if (entity == nullptr || entity->DeadTime != 0 || entity->Owner >= kPlayerSlotCount) return;
  SArmySample& row = rows[entity->Owner];
  // A worker (harvest data) is a peasant, not a soldier.
  if (entity->apData[ED_HARVEST] != nullptr) {
    ++row.iPeasants;
    return;
  }
  if (entity->apData[ED_ATTACK] == nullptr || entity->apData[ED_MOVE] == nullptr) return;
  ++row.iSoldiers;
  row.fHp += entity->fHp;
  row.fMaxHp += entity->fMaxHp;
  if (const float* cost = GetEntityTypeAltCost(entity->pType)) {
    for (int i = 0; i < 3; ++i) row.afCost[i] += cost[kStatisticsResources[i]];
  }
}

void SampleArmyStatistics() {
  SArmySample rows[kPlayerSlotCount];
  if (g_pEntityManager != nullptr && g_pEntityManager->GetTable() != nullptr) {
    SEntitySlotIterator entities(nullptr);
    while (SEntity* entity = entities.Next()) AddEntityToArmySample(entity, rows);
  }
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    if (PlayerStatistics* target = GetPlayerStatisticsTarget(slot)) target->AddArmySample(rows[slot]);
  }
}
