/*
 * Tests the per-player statistics histories: how samples are taken from the player records, how a
 * closed history hands later changes to the shared one, how often the player control samples, and
 * how the record is saved and loaded. Most tests run on a started game server, whose player
 * control owns the histories; the army sample test works on bare entities. The save tests compare
 * against a record assembled by hand. Failed reads must leave the object as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/players/tests/PlayersTestSupport.h"
#include "world/entities/Entity.h"
#include "world/tests/TestWorld.h"

namespace {

// Little-endian bytes by the record's layout.
struct SStatisticsBytes {
  // Values are appended without padding and the argument's type decides the width, which is why
  // callers spell out LONG and BYTE. Put returns the object so that calls can be chained.
  std::vector<BYTE> bytes;
  template <class T>
  SStatisticsBytes& Put(T value) {
    BYTE raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
    return *this;
  }
};

std::vector<BYTE> WriteStatistics(PlayerStatistics& statistics) {
  SByteStream saved;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
  statistics.Serialize(writer);
  return saved.Bytes();
}

// Turns a thrown CXxxException into its code and gives 0 when the read succeeds; left receives the
// unread byte count in both cases.
DWORD ReadStatistics(PlayerStatistics& statistics, const std::vector<BYTE>& bytes, DWORD* left = nullptr) {
  DWORD code = 0;
  ReadBytes(bytes, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
    try {
      statistics.Serialize(reader);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    if (left != nullptr) *left = reader.GetRemaining();
  });
  return code;
}

// The hand-made record: the further values, closed, the three blocks, one
// sample in series 1, none in series 2 to 5, one in the first counter
// series, one army sample and the research count.
std::vector<BYTE> HandMadeStatistics() {
  SStatisticsBytes b;
  // Four 4-byte values and one closed byte make 17 bytes, so what follows is not aligned to 4.
  b.Put(1.5f).Put<LONG>(2).Put<LONG>(3).Put(4.0f).Put<BYTE>(1);
  // The three blocks are interleaved by resource: received, trade balance, total. Resource 3 is
  // stored as 13, 23, 33.
  for (int r = 0; r < 4; ++r) b.Put(10.0f + r).Put(20.0f + r).Put(30.0f + r);
  // A resource sample holds three amounts, for resources 0, 1 and 3, hence 103 after 101.
  b.Put<LONG>(1).Put(100.0f).Put(101.0f).Put(103.0f);
  for (int s = 1; s < 5; ++s) b.Put<LONG>(0);
  b.Put<LONG>(1);
  for (LONG v : {1, 2, 3, 4, 5, 6}) b.Put(v);
  b.Put<LONG>(0).Put<LONG>(0);
  b.Put<LONG>(1).Put<LONG>(7).Put<LONG>(8).Put(90.0f).Put(100.0f).Put(5.0f).Put(6.0f).Put(7.0f);
  b.Put<LONG>(11);
  return b.bytes;
}

class Statistics : public PlayersServerTest {};

TEST_F(Statistics, ASampleTakesAmountsBlocksSpentAndTheCategoryCounters) {
  SPlayerRecord& record = g_aPlayerRecords[1];
  PlayerStatistics& s = *Player(1)->m_pStatistics;
  const float amounts[4] = {10, 20, 30, 40};
  std::memcpy(record.afResources, amounts, sizeof amounts);
  for (int r = 0; r < 4; ++r) {
    s.m_afTradeBalance[r] = 1.0f + r;
    s.m_afReceived[r] = 100.0f + r;
    s.m_afTotals[r] = 50.0f + r;
  }
  // Per category of the statistics record: produced, killed and lost,
  // each count with its value; threat column 4 holds every threat type.
  SPlayerStatisticsRecord& r = record.statistics;
  // Each number encodes its category and column so that a mix-up is visible. For category 1 the
  // threat column 4 gives 114 killed worth 124.5 and 134 lost worth 144.9. The fractions show that
  // the value is cut and not rounded: 144.9 is expected as 144.
  for (int c : {1, 2, 8}) {
    r.adwNumTotalEntityProduced[c] = 100 * c + 1;
    r.afProducedValue[c] = 100.0f * c + 2.75f;
    for (int k = 0; k < kStatisticsThreatColumns; ++k) {
      r.adwNumEntityKilledByThreat[c][k] = 100 * c + 10 + k;
      r.afKilledValue[c][k] = 100.0f * c + 20.5f + k;
      r.adwNumEntityLostByThreat[c][k] = 100 * c + 30 + k;
      r.afLostValue[c][k] = 100.0f * c + 40.9f + k;
    }
  }
  // Other categories and the kind counters stay out of the samples.
  r.adwNumTotalEntityProduced[3] = 7;
  // Counters of the other table for category 1; a sample that read them would show 55.
  record.aawCategoryCounters[1][0] = 55;
  s.Sample();
  ASSERT_EQ(s.m_aResourceSeries[0].GetCount(), 1u);
  // Resource 2, here 30, is left out of every resource series.
  EXPECT_EQ(s.m_aResourceSeries[0][0], (SResourceSample{10, 20, 40}));
  EXPECT_EQ(s.m_aResourceSeries[1][0], (SResourceSample{1, 2, 4}));
  EXPECT_EQ(s.m_aResourceSeries[2][0], (SResourceSample{100, 101, 103}));
  EXPECT_EQ(s.m_aResourceSeries[3][0], (SResourceSample{50, 51, 53}));
  // The last series is derived: total plus trade balance minus the amount held, so resource 0
  // gives 50 + 1 - 10 = 41.
  EXPECT_EQ(s.m_aResourceSeries[4][0], (SResourceSample{50 + 1 - 10, 51 + 2 - 20, 53 + 4 - 40}));
  // Produced, killed and lost, counts and the whole parts of the values,
  // the kills and losses over all threat types; units, buildings and the
  // category 8.
  EXPECT_EQ(s.m_aCounterSeries[0][0], (SCounterSample{101, 102, 114, 124, 134, 144}));
  EXPECT_EQ(s.m_aCounterSeries[1][0], (SCounterSample{201, 202, 214, 224, 234, 244}));
  EXPECT_EQ(s.m_aCounterSeries[2][0], (SCounterSample{801, 802, 814, 824, 834, 844}));
  EXPECT_EQ(s.m_Army.GetCount(), 0u);
  // The shared history has no player and takes no samples.
  g_pSharedPlayerStatistics->Sample();
  EXPECT_EQ(g_pSharedPlayerStatistics->m_aResourceSeries[0].GetCount(), 0u);
}

TEST_F(Statistics, AClosedPlayerKeepsItsSamplesPlusOneAndLaterChangesReachTheSharedObject) {
  PlayerStatistics& s = *Player(4)->m_pStatistics;
  s.Sample();
  s.Sample();
  // Closing takes one last sample, so two samples become three. After that neither Sample nor a
  // second Close adds another.
  s.Close(0);
  EXPECT_EQ(s.m_bClosed, 1);
  EXPECT_EQ(s.m_aResourceSeries[0].GetCount(), 3u);
  s.Sample();
  s.Close(0);
  EXPECT_EQ(s.m_aResourceSeries[0].GetCount(), 3u);
  // A closed slot is redirected to the shared history, an open one keeps its own, and slots
  // without a history give null.
  EXPECT_EQ(GetPlayerStatisticsTarget(4), g_pSharedPlayerStatistics);
  EXPECT_EQ(GetPlayerStatisticsTarget(3), Player(3)->m_pStatistics);
  EXPECT_EQ(GetPlayerStatisticsTarget(15), nullptr);
  EXPECT_EQ(GetPlayerStatisticsTarget(-1), nullptr);
  // The harvested amount must be credited through the redirect: slot 4's own total stays 0 and the
  // shared one becomes 9.
  CPlayerResources::AddResource(g_aPlayerRecords[4], 0, 9, kResourceFlagHarvested, nullptr);
  EXPECT_EQ(s.m_afTotals[0], 0.0f);
  EXPECT_EQ(g_pSharedPlayerStatistics->m_afTotals[0], 9.0f);
  SampleArmyStatistics();
  EXPECT_EQ(s.m_Army.GetCount(), 0u);
  EXPECT_EQ(g_pSharedPlayerStatistics->m_Army.GetCount(), 1u);
  EXPECT_EQ(Player(3)->m_pStatistics->m_Army.GetCount(), 1u);
}

TEST_F(Statistics, AnHourOfPlayerControlRunsGivesThreeHundredSixtySamplesPerSeries) {
  GSPlayerControl* control = m_pServer->m_pPlayerControl;
  // The control runs every 30th frame: 3,600 runs in an hour.
  for (int run = 0; run < 3600; ++run) {
    // The offset 7 keeps the frame off the exact multiples of 30, so sampling cannot depend on an
    // exact frame number. 3,600 runs giving 360 samples means one sample every tenth run, or every
    // 300 frames.
    m_pServer->m_iServerFrame = 30 * run + 7;
    control->Think();
  }
  const PlayerStatistics& s = *Player(0)->m_pStatistics;
  for (const auto& series : s.m_aResourceSeries) EXPECT_EQ(series.GetCount(), 360u);
  for (const auto& series : s.m_aCounterSeries) EXPECT_EQ(series.GetCount(), 360u);
  EXPECT_EQ(s.m_Army.GetCount(), 360u);
  EXPECT_EQ(Player(14)->m_pStatistics->m_Army.GetCount(), 360u);
}

TEST_F(Statistics, TheArmySampleIsTakenOnceInFramesThreeHundredToThreeHundredTwentyNine) {
  const PlayerStatistics& s = *Player(0)->m_pStatistics;
  while (m_pServer->m_iServerFrame < 300) m_pServer->Think();
  // Only the difference from here on is checked, so samples taken in earlier frames do not matter.
  const size_t before = s.m_Army.GetCount();
  while (m_pServer->m_iServerFrame < 330) m_pServer->Think();
  EXPECT_EQ(s.m_Army.GetCount(), before + 1);
  while (m_pServer->m_iServerFrame < 600) m_pServer->Think();
  EXPECT_EQ(s.m_Army.GetCount(), before + 1);
}

// The death hook is a plain function pointer without a context argument, so what it receives is
// collected in a global.
std::vector<std::pair<SEntity*, int>> g_ClosedDeaths;
void RecordClosedDeath(SEntity* entity, int kind) { g_ClosedDeaths.push_back({entity, kind}); }

TEST_F(Statistics, ClosingWithRemoveUnitsOneLetsEveryEntityOfThePlayerDieWithKindTwelve) {
  CTestWorld world({0, 1, 2});
  SEntity* a = world.Spawn(TT_SOLDIER, 1, 5, 5);
  SEntity* b = world.Spawn(TT_WORKER, 1, 7, 5);
  SEntity* other = world.Spawn(TT_SOLDIER, 2, 9, 5);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(other, nullptr);
  // The list outlives a test, so it is emptied before the hook is set.
  g_ClosedDeaths.clear();
  g_pfnStatisticsEntityDie = &RecordClosedDeath;
  // With 0 the history closes but the player's entities live on; slot 2 owns a soldier that would
  // otherwise be recorded.
  Player(2)->m_pStatistics->Close(0);
  EXPECT_TRUE(g_ClosedDeaths.empty());
  Player(1)->m_pStatistics->Close(1);
  // The hook is removed before the next ASSERT, which returns from the test on failure and would
  // leave it set for later tests.
  g_pfnStatisticsEntityDie = nullptr;
  ASSERT_EQ(g_ClosedDeaths.size(), 2u);
  // The order of the deaths is left open; only the two entities of slot 1 may appear.
  for (const auto& death : g_ClosedDeaths) {
    EXPECT_TRUE(death.first == a || death.first == b);
    EXPECT_EQ(death.second, 12);
  }
  EXPECT_EQ(Player(1)->m_pStatistics->m_bClosed, 1);
}

TEST(ArmySample, PeasantsSoldiersTheirHitPointsAndProductionCosts) {
  SEntityType soldierType;
  soldierType.OnProduceShell = std::make_unique<OnProduceShell>();
  soldierType.OnProduceShell->resources.af[0] = 10;
  soldierType.OnProduceShell->resources.af[1] = 20;
  // Resource 2 costs 99 but has no place in the sample; afCost[2] comes from resource 3, so two
  // soldiers give 2 * 30 = 60.
  soldierType.OnProduceShell->resources.af[2] = 99;
  soldierType.OnProduceShell->resources.af[3] = 30;
  // The address of one int fills every data pointer, so the function under test may only look at
  // whether a part is present.
  int data = 0;
  // A peasant has harvest data, and attacks and walks too.
  SEntity peasant{};
  peasant.Owner = 2;
  peasant.apData[ED_HARVEST] = &data;
  peasant.apData[ED_ATTACK] = &data;
  peasant.apData[ED_MOVE] = &data;
  // What is harvested (a mine) is neither.
  SEntity mine{};
  mine.Owner = 2;
  mine.apData[ED_ONGATHER] = &data;
  SEntity soldier{};
  soldier.Owner = 2;
  soldier.pType = &soldierType;
  soldier.fHp = 40;
  soldier.fMaxHp = 50;
  soldier.apData[ED_ATTACK] = &data;
  soldier.apData[ED_MOVE] = &data;
  // A tower attacks but cannot move, so it is no soldier.
  SEntity tower{};
  tower.Owner = 2;
  tower.apData[ED_ATTACK] = &data;
  SEntity dying{};
  dying.Owner = 2;
  // A nonzero DeadTime takes the entity out of the count although it has harvest data.
  dying.DeadTime = 5;
  dying.apData[ED_HARVEST] = &data;
  SEntity stranger{};
  // This owner lies outside the rows; it has to be skipped before it is used as an index.
  stranger.Owner = 200;
  stranger.apData[ED_HARVEST] = &data;
  SArmySample rows[kPlayerSlotCount];
  // The soldier is passed twice to show that values add up: hit points 2 * 40 = 80 and maximum 2 *
  // 50 = 100.
  for (const SEntity* e : {&peasant, &soldier, &soldier, &tower, &mine, &dying, &stranger})
    AddEntityToArmySample(e, rows);
  EXPECT_EQ(rows[2].iPeasants, 1);
  EXPECT_EQ(rows[2].iSoldiers, 2);
  EXPECT_EQ(rows[2].fHp, 80.0f);
  EXPECT_EQ(rows[2].fMaxHp, 100.0f);
  EXPECT_EQ(rows[2].afCost[0], 20.0f);
  EXPECT_EQ(rows[2].afCost[1], 40.0f);
  EXPECT_EQ(rows[2].afCost[2], 60.0f);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    if (slot != 2) {
      EXPECT_EQ(rows[slot], SArmySample{}) << slot;
    }
  }
}

TEST_F(Statistics, TheHandMadeRecordIsReadFieldByFieldAndWrittenBackAlike) {
  PlayerStatistics& s = *Player(5)->m_pStatistics;
  const std::vector<BYTE> bytes = HandMadeStatistics();
  DWORD left = 99;
  ASSERT_EQ(ReadStatistics(s, bytes, &left), 0u);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(s.m_fFurtherA, 1.5f);
  EXPECT_EQ(s.m_iCountA, 2);
  EXPECT_EQ(s.m_iCountB, 3);
  EXPECT_EQ(s.m_fFurtherB, 4.0f);
  EXPECT_EQ(s.m_bClosed, 1);
  EXPECT_EQ(s.m_afReceived[3], 13.0f);
  EXPECT_EQ(s.m_afTradeBalance[2], 22.0f);
  EXPECT_EQ(s.m_afTotals[1], 31.0f);
  ASSERT_EQ(s.m_aResourceSeries[0].GetCount(), 1u);
  EXPECT_EQ(s.m_aResourceSeries[0][0], (SResourceSample{100, 101, 103}));
  EXPECT_EQ(s.m_aResourceSeries[4].GetCount(), 0u);
  ASSERT_EQ(s.m_aCounterSeries[0].GetCount(), 1u);
  EXPECT_EQ(s.m_aCounterSeries[0][0], (SCounterSample{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(s.m_Army.GetCount(), 1u);
  EXPECT_EQ(s.m_Army[0].iPeasants, 7);
  EXPECT_EQ(s.m_Army[0].iSoldiers, 8);
  EXPECT_EQ(s.m_Army[0].fHp, 90.0f);
  EXPECT_EQ(s.m_Army[0].afCost[2], 7.0f);
  EXPECT_EQ(s.m_iResearchCount, 11);
  // Writing the loaded object back must give the same bytes, which also covers the fields not
  // checked one by one above.
  EXPECT_EQ(WriteStatistics(s), bytes);
}

TEST_F(Statistics, SavingAndLoadingKeepsTheSeriesAndEmptiesTheBuildOrder) {
  PlayerStatistics& s = *Player(6)->m_pStatistics;
  g_aPlayerRecords[6].afResources[0] = 5;
  for (int i = 0; i < 61; ++i) s.Sample();
  SArmySample army;
  army.iSoldiers = 4;
  s.AddArmySample(army);
  // The build order is not part of the saved record, so it does not appear in the loaded object.
  s.AddBuildOrder(1268, 3300);
  s.m_iResearchCount = 2;
  const std::vector<BYTE> bytes = WriteStatistics(s);
  // Saving takes no sample: the object is as it was, and a second save
  // writes the same bytes.
  ASSERT_EQ(s.m_aResourceSeries[0].GetCount(), 61u);
  EXPECT_EQ(s.m_aCounterSeries[0].GetCount(), 61u);
  EXPECT_EQ(s.m_Army.GetCount(), 1u);
  EXPECT_EQ(WriteStatistics(s), bytes);
  PlayerStatistics loaded(Player(6));
  // This entry is there to be removed: loading must empty the build order and not merely leave it
  // alone.
  loaded.AddBuildOrder(7, 8);
  ASSERT_EQ(ReadStatistics(loaded, bytes), 0u);
  for (int n = 0; n < PlayerStatistics::kResourceSeriesCount; ++n)
    EXPECT_EQ(loaded.m_aResourceSeries[n], s.m_aResourceSeries[n]) << n;
  for (int n = 0; n < PlayerStatistics::kCounterSeriesCount; ++n)
    EXPECT_EQ(loaded.m_aCounterSeries[n], s.m_aCounterSeries[n]) << n;
  EXPECT_EQ(loaded.m_Army, s.m_Army);
  EXPECT_EQ(loaded.m_iResearchCount, 2);
  EXPECT_EQ(loaded.m_BuildOrder.GetCount(), 0u);
  EXPECT_EQ(loaded.m_pOwner, Player(6));
  // Saved again, the loaded object writes the bytes it was read from.
  EXPECT_EQ(WriteStatistics(loaded), bytes);
}

TEST_F(Statistics, EveryCutAndEveryOversizedSeriesCountGivesTheReadCodeAndLeavesTheObject) {
  PlayerStatistics& s = *Player(7)->m_pStatistics;
  s.Sample();
  s.AddBuildOrder(3, 4);
  const std::vector<BYTE> bytes = HandMadeStatistics();
  // Every proper prefix is tried, from no bytes at all to one byte short of the end.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(ReadStatistics(s, std::vector<BYTE>(bytes.begin(), bytes.begin() + n)), XXX_E_STREAMREAD) << n;
  }
  // The first resource series' count (offset 65): negative, past the
  // bytes left, and far past them.
  constexpr size_t kFirstSeriesCount = 4 * 4 + 1 + 48;
  // The smallest count that cannot fit: the record has 169 bytes, so 169 - 65 - 4 = 100 are left
  // after the count. At 12 bytes a sample 8 fit, and 9 is the first too many.
  const LONG pastLeft = static_cast<LONG>((bytes.size() - kFirstSeriesCount - 4) / 12 + 1);
  // The last two counts times 12 no longer fit in 32 bits, so the size check must not be made with
  // a product of that width.
  for (LONG count : {LONG(-1), pastLeft, LONG(1 << 29), LONG(0x7FFFFFFF)}) {
    std::vector<BYTE> bad = bytes;
    std::memcpy(bad.data() + kFirstSeriesCount, &count, 4);
    EXPECT_EQ(ReadStatistics(s, bad), XXX_E_STREAMREAD) << count;
  }
  // The object is as it was before the failed reads.
  EXPECT_EQ(s.m_aResourceSeries[0].GetCount(), 1u);
  EXPECT_EQ(s.m_BuildOrder.GetCount(), 1u);
  // The bytes before the bad count are readable and say closed = 1, so a 0 here shows that no
  // field is taken before the whole record has been read.
  EXPECT_EQ(s.m_bClosed, 0);
  EXPECT_EQ(s.m_iResearchCount, 0);
}

}  // namespace
