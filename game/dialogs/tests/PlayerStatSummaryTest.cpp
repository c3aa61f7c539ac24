// The 24 figures of a player's game from his statistics history: scores,
// counts, the rounding of the resource figures, a player without samples,
// and the one army sample a pass over the players takes.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/dialogs/PlayerStatSummary.h"
#include "game/dialogs/tests/StatisticsTestSupport.h"

namespace {

using statistics_test::StatisticsFixture;

class PlayerStatSummaryTest : public StatisticsFixture {};

TEST_F(PlayerStatSummaryTest, ResourceFiguresRoundAndTheScoreWeighsThem) {
  struct Case {
    float gold[3];  // harvested, balance, spent
    float wood[3];
    float gem[3];
    LONG goldShown[3];
    LONG woodShown[3];
    LONG gemShown[3];
    LONG score;
  };
  const Case cases[] = {
      // 100 + 101 / 2 + 2 x 10.
      {{100, 0, 0}, {101, 0, 0}, {10, 0, 0}, {100, 0, 0}, {101, 0, 0}, {10, 0, 0}, 170},
      // Just below the next unit rounds up; well below it does not.
      {{99.9995f, 0, 0}, {99.4990f, 0, 0}, {0, 0, 0}, {100, 0, 0}, {99, 0, 0}, {0, 0, 0}, 149},
      // Negative harvested and spent show 0; a negative balance stays.
      {{500, -40.2f, -30}, {-5, 40, 12}, {0, 0, 0}, {500, -40, 0}, {0, 40, 12}, {0, 0, 0}, 500},
  };
  for (const Case& c : cases) {
    SetResource(1, 0, c.gold[0], c.gold[1], c.gold[2]);
    SetResource(1, 1, c.wood[0], c.wood[1], c.wood[2]);
    SetResource(1, 2, c.gem[0], c.gem[1], c.gem[2]);
    const SPlayerStatSummary s(1);
    EXPECT_EQ((std::vector<LONG>{s.GoldHarvested, s.GoldBalance, s.GoldSpent}),
              (std::vector<LONG>{c.goldShown[0], c.goldShown[1], c.goldShown[2]}))
        << c.gold[0];
    EXPECT_EQ((std::vector<LONG>{s.WoodHarvested, s.WoodBalance, s.WoodSpent}),
              (std::vector<LONG>{c.woodShown[0], c.woodShown[1], c.woodShown[2]}))
        << c.wood[0];
    EXPECT_EQ((std::vector<LONG>{s.GemHarvested, s.GemBalance, s.GemSpent}),
              (std::vector<LONG>{c.gemShown[0], c.gemShown[1], c.gemShown[2]}))
        << c.gem[0];
    EXPECT_EQ(s.ResourceScore, c.score) << c.gold[0];
    EXPECT_EQ(s.TotalScore, s.UnitScore + s.BuildingScore + s.ResourceScore);
  }
}

// Figures whose integer lies outside 32 bits, and NaN, become 0x80000000:
// a balance shows it, harvested and spent show 0 for it.
TEST_F(PlayerStatSummaryTest, FiguresPastThirtyTwoBitsOrNotANumberGiveTheMarker) {
  const LONG marker = static_cast<LONG>(0x80000000u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float gold[3];  // harvested, balance, spent
    LONG shown[3];
  };
  const Case cases[] = {
      {{nan, 0, 0}, {0, 0, 0}},
      {{0, nan, 0}, {0, marker, 0}},
      {{0, -inf, 0}, {0, marker, 0}},
      {{inf, 0, 0}, {0, 0, 0}},
      {{0, 3e9f, 0}, {0, marker, 0}},
      {{4.5e9f, 0, 0}, {0, 0, 0}},
      {{0, 0, 3e9f}, {0, 0, 0}},
      // The largest floats inside the range, and the first outside.
      {{2147483520.0f, -2147483520.0f, 0}, {2147483520, -2147483520, 0}},
      {{2147483648.0f, 0, 0}, {0, 0, 0}},
      {{0, 2147483648.0f, 0}, {0, marker, 0}},
      {{0, -2147483904.0f, 0}, {0, marker, 0}},
  };
  for (const Case& c : cases) {
    SetResource(1, 0, c.gold[0], c.gold[1], c.gold[2]);
    const SPlayerStatSummary s(1);
    EXPECT_EQ((std::vector<LONG>{s.GoldHarvested, s.GoldBalance, s.GoldSpent}),
              (std::vector<LONG>{c.shown[0], c.shown[1], c.shown[2]}))
        << c.gold[0] << " " << c.gold[1] << " " << c.gold[2];
    EXPECT_EQ(s.ResourceScore, c.shown[0]) << c.gold[0];
  }
  // A score past 2^31 wraps in 32 bits.
  SetResource(1, 0, 2147483520.0f, 0, 0);
  SetCounters(1, 1, 0, 1000, 0, 0, 0);
  EXPECT_EQ(SPlayerStatSummary(1).TotalScore, static_cast<LONG>(2147483520u + 1000u));

  struct Experience {
    float gained;
    LONG shown;
  };
  const Experience experiences[] = {{12.9f, 12},          {-12.9f, -12},         {2147483520.0f, 2147483520},
                                    {2147483648.0f, marker}, {-2147483904.0f, marker}, {3e9f, marker},
                                    {inf, marker},        {-inf, marker},        {nan, marker}};
  for (const Experience& e : experiences) {
    Stats(1).m_fFurtherA = e.gained;
    EXPECT_EQ(SPlayerStatSummary(1).ExperienceGained, e.shown) << e.gained;
  }
}

TEST_F(PlayerStatSummaryTest, CountsAndScoresComeFromTheLatestSamples) {
  SetCounters(2, 1, 12, 40, 7, 30, 5);
  SetCounters(2, 2, 3, 20, 2, 9, 1);
  SetCounters(2, 8, 0, 6, 0, 0, 0);
  Stats(2).m_fFurtherA = 12.9f;
  Stats(2).m_iCountA = 4;
  Stats(2).m_iCountB = 2;
  Stats(2).m_iResearchCount = 6;
  for (LONG soldiers : {3, 9, 5}) Stats(2).AddArmySample(SArmySample{1, soldiers});
  const SPlayerStatSummary s(2);
  EXPECT_EQ(s.UnitScore, 40 + 2 * 30);
  EXPECT_EQ(s.BuildingScore, 20 + 2 * 9 + 6);
  EXPECT_EQ((std::vector<LONG>{s.UnitsProduced, s.UnitsKilled, s.UnitsLost}), (std::vector<LONG>{12, 7, 5}));
  EXPECT_EQ((std::vector<LONG>{s.BuildingsProduced, s.BuildingsDestroyed, s.BuildingsLost}),
            (std::vector<LONG>{3, 2, 1}));
  EXPECT_EQ(s.LargestArmy, 9);
  EXPECT_EQ(s.ExperienceGained, 12);
  EXPECT_EQ(s.MercenariesHired, 4);
  EXPECT_EQ(s.NPCBuildingsCaptured, 2);
  EXPECT_EQ(s.ResearchesCompleted, 6);
  // The figures by their places.
  EXPECT_EQ(s.Field(3), s.TotalScore);
  EXPECT_EQ(s.Field(8), 9);
  EXPECT_EQ(s.Field(14), 6);
  EXPECT_EQ(s.Field(24), 0);
  EXPECT_EQ(s.Field(-1), 0);
}

// A player whose game has ended shows his own history as it stood then:
// two closed players keep their own figures (the shared history, which
// takes every closed player's later changes together, shows nobody).
TEST_F(PlayerStatSummaryTest, AClosedPlayerShowsHisOwnHistoryAsItStoodAtHisEnd) {
  SetResource(3, 0, 250, 10, 40);
  SetCounters(3, 1, 5, 5, 5, 5, 5);
  Stats(3).Close(0);
  SetResource(4, 0, 600, 0, 100);
  SetCounters(4, 1, 9, 0, 2, 0, 1);
  Stats(4).Close(0);
  // Later changes reach the shared history, not theirs.
  SetCounters(3, 1, 50, 0, 50, 0, 50);
  g_pSharedPlayerStatistics->m_iResearchCount = 2;
  Stats(3).m_iResearchCount = 1;
  const SPlayerStatSummary three(3);
  const SPlayerStatSummary four(4);
  EXPECT_EQ(three.GoldHarvested, 250);
  EXPECT_EQ(three.GoldBalance, 10);
  EXPECT_EQ(three.GoldSpent, 40);
  EXPECT_EQ(three.UnitsProduced, 5);
  EXPECT_EQ(three.UnitsKilled, 5);
  EXPECT_EQ(three.UnitsLost, 5);
  EXPECT_EQ(three.ResearchesCompleted, 1);
  EXPECT_EQ(four.GoldHarvested, 600);
  EXPECT_EQ(four.GoldSpent, 100);
  EXPECT_EQ((std::vector<LONG>{four.UnitsProduced, four.UnitsKilled, four.UnitsLost}), (std::vector<LONG>{9, 2, 1}));
  EXPECT_EQ(four.ResearchesCompleted, 0);
  // Outside the slots nothing is read.
  const SPlayerStatSummary outside(15);
  EXPECT_EQ(outside.TotalScore, 0);
}

TEST_F(PlayerStatSummaryTest, OnlyPlayerZeroTakesTheArmySample) {
  const size_t before = Stats(1).m_Army.GetCount();
  SPlayerStatSummary one(1);
  SPlayerStatSummary two(2);
  EXPECT_EQ(Stats(1).m_Army.GetCount(), before);
  EXPECT_EQ(Stats(2).m_Army.GetCount(), before);
  // A pass in slot order: one army sample for everybody, taken first, so
  // that every player's latest sample is of the same moment although the
  // game goes on between the players; a second pass moves them all on by
  // one. (The samples carry no time of their own: the moment is the
  // sample's place in the series.)
  for (size_t pass = 1; pass <= 2; ++pass) {
    for (int slot = 0; slot < 3; ++slot) {
      SPlayerStatSummary s(slot);
      m_pServer->m_iServerFrame += 30;
      EXPECT_EQ(Stats(slot).m_Army.GetCount(), before + pass) << slot;
    }
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(Stats(slot).m_Army.GetCount(), before + pass) << slot;
  }
}

}  // namespace
