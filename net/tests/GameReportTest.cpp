// The report of a finished internet game as the host writes it: each key's
// figure taken from its place of the end-game summary, the players it
// holds, the automatch marks, the form body the service reads, and the
// posts refused before anything is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dialogs/GameReportFigures.h"
#include "game/dialogs/PlayerStatSummary.h"
#include "net/lobby/GameReport.h"
#include "net/lobby/WebQuery.h"

namespace {

// A summary whose figure at place n is 100 + n.
SPlayerStatSummary NumberedSummary() {
  SPlayerStatSummary s;
  // The pointers stand in the order of the summary's places, balances included, so GoldHarvested
  // at place 15 gets 115, GoldBalance 116 and GoldSpent 117. A figure taken from the wrong place
  // then shows by its number.
  LONG* fields[] = {&s.UnitScore,          &s.BuildingScore,      &s.ResourceScore,     &s.TotalScore,
                    &s.UnitsProduced,      &s.UnitsKilled,        &s.UnitsLost,         &s.MercenariesHired,
                    &s.LargestArmy,        &s.ExperienceGained,   &s.BuildingsProduced, &s.BuildingsDestroyed,
                    &s.BuildingsLost,      &s.NPCBuildingsCaptured, &s.ResearchesCompleted, &s.GoldHarvested,
                    &s.GoldBalance,        &s.GoldSpent,          &s.WoodHarvested,     &s.WoodBalance,
                    &s.WoodSpent,          &s.GemHarvested,       &s.GemBalance,        &s.GemSpent};
  for (int n = 0; n < SPlayerStatSummary::kFieldCount; ++n) *fields[n] = 100 + n;
  return s;
}

TEST(GameReportTest, EachKeyTakesItsFigureAndTheBalancesAreNotReported) {
  CStatsGameReport report;
  StatsReportWritePlayer(report, 4, "Alda", NumberedSummary());
  ASSERT_EQ(report.Players().size(), 1u);
  const CStatsGameReport::SPlayer& player = report.Players()[0];
  EXPECT_EQ(player.iSlot, 4);
  EXPECT_EQ(player.strNick, "Alda");
  // GoldSpent is place 17 (16 the gold's balance), WoodSpent 20, GemSpent 23.
  const std::vector<LONG> expected = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                                      111, 112, 113, 114, 115, 117, 118, 120, 121, 123};
  // The balances at places 16, 19 and 22 are missing, so 21 figures remain and a key's index falls
  // behind its place: GoldSpent is key 16 but place 17, GemSpent key 20 but place 23.
  EXPECT_EQ(std::vector<LONG>(player.values.begin(), player.values.end()), expected);
  EXPECT_STREQ(kGameReportKeys[16], "GoldSpent");
  EXPECT_STREQ(kGameReportKeys[20], "GemSpent");
}

TEST(GameReportTest, KeysAreSetOnlyWithKnownNamesAndThirtyTwoBitNumbers) {
  CStatsGameReport report;
  // Before a player is begun nothing is kept.
  ReportSetKeyFormat(&report, "UnitScore", "%d", 5);
  EXPECT_TRUE(report.Players().empty());
  ASSERT_TRUE(report.BeginPlayer(0, "Alda"));
  struct SCase {
    const char* key;
    const char* text;
    LONG expected;
  };
  // A number out of range is held at the nearest 32-bit limit, so 2147483648 is kept as
  // 2147483647, but a text that is not wholly a number gives 0. Key names are matched with their
  // case, and a balance has no key.
  const SCase cases[] = {
      {"UnitScore", "2147483647", 2147483647},
      {"UnitScore", "2147483648", 2147483647},
      {"UnitsLost", "-2147483648", static_cast<LONG>(-2147483647 - 1)},
      {"UnitsLost", "-2147483649", static_cast<LONG>(-2147483647 - 1)},
      {"TotalScore", "12x", 0},
      {"TotalScore", "", 0},
      {"unitscore", "9", 0},
      {"GoldBalance", "9", 0},
  };
  for (const SCase& c : cases) {
    ReportSetKeyFormat(&report, c.key, "%s", c.text);
    int index = -1;
    for (int n = 0; n < kGameReportKeyCount; ++n)
      if (std::string(kGameReportKeys[n]) == c.key) index = n;
    if (index >= 0) EXPECT_EQ(report.Players()[0].values[static_cast<size_t>(index)], c.expected) << c.text;
  }
  for (int n = 0; n < kGameReportKeyCount; ++n) {
    // These are UnitScore, TotalScore and UnitsLost, the keys the cases wrote. The zeros elsewhere
    // show that unitscore and GoldBalance did not land in another figure.
    if (n == 0 || n == 3 || n == 6) continue;
    EXPECT_EQ(report.Players()[0].values[static_cast<size_t>(n)], 0) << kGameReportKeys[n];
  }
  ReportSetKeyFormat(nullptr, "UnitScore", "%d", 1);
}

TEST(GameReportTest, SlotsAndNicknamesAreHeldToTheirLimits) {
  CStatsGameReport report;
  EXPECT_FALSE(report.BeginPlayer(-1, "A"));
  EXPECT_FALSE(report.BeginPlayer(12, "A"));
  for (int slot = 0; slot < 12; ++slot) EXPECT_TRUE(report.BeginPlayer(slot, "P" + std::to_string(slot)));
  EXPECT_EQ(report.Players().size(), 12u);
  // A slot again starts it over and makes it the player begun last.
  EXPECT_TRUE(report.BeginPlayer(3, std::string(31, 'n')));
  ASSERT_EQ(report.Players().size(), 12u);
  // Beginning slot 3 again moves it to the end instead of adding a thirteenth entry. Its nickname
  // is cut from 31 to 30 characters.
  EXPECT_EQ(report.Players().back().iSlot, 3);
  EXPECT_EQ(report.Players().back().strNick, std::string(30, 'n'));
  // Blanks and control bytes go; nothing left names the slot.
  EXPECT_TRUE(report.BeginPlayer(5, "Al da\x01"));
  EXPECT_EQ(report.Players().back().strNick, "Alda");
  EXPECT_TRUE(report.BeginPlayer(6, " \x02"));
  // The fallback name counts from 1, so slot 6 becomes Player7.
  EXPECT_EQ(report.Players().back().strNick, "Player7");
}

TEST(GameReportTest, TheBodyCarriesTheMarksAndEveryPlayerInOrder) {
  CStatsGameReport report;
  EXPECT_EQ(StatsReportBody(report), "");
  SPlayerStatSummary first;
  first.UnitScore = 7;
  first.GemSpent = 9;
  first.GemBalance = 8;
  StatsReportWritePlayer(report, 2, "Bera", first);
  SPlayerStatSummary second;
  second.UnitsLost = -3;
  StatsReportWritePlayer(report, 0, "A[1]", second);
  report.SetAutoMatchType(1);
  // A player's field holds the slot, the 21 figures and the nickname, joined by plus signs. Its
  // number follows the order in which the players were begun, not the slot, so slot 2 is p0. The
  // gem balance of 8 is left out, and the minus sign and brackets are percent-encoded.
  EXPECT_EQ(StatsReportBody(report),
            "automatch=1&p0=2+7+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+9+Bera"
            "&p1=0+0+0+0+0+0+0+%2d3+0+0+0+0+0+0+0+0+0+0+0+0+0+0+A%5b1%5d");
  report.SetAutoMatchType(8);
  EXPECT_EQ(StatsReportBody(report).compare(0, 14, "automatch=%2d1"), 0);
}

TEST(GameReportTest, TheAutomatchMarksHoldOnlyForItsGameTypes) {
  struct SCase {
    int type;
    int value;
    int marked;
  };
  // Types 0 to 7 are the valid ones, and a value other than 0, here 1 or 2, marks them. Type 8,
  // type -1 and a value of 0 leave the mark at -1.
  const SCase cases[] = {{0, 1, 0}, {7, 1, 7}, {8, 1, -1}, {-1, 1, -1}, {5, 0, -1}, {3, 2, 3}};
  for (const SCase& c : cases) {
    GameSpyGameReport(c.type, c.value);
    EXPECT_EQ(GameReportAutoMatchType(), c.marked) << c.type;
    CStatsGameReport report;
    StatsReportWriteGame(report);
    EXPECT_EQ(report.AutoMatchType(), c.marked) << c.type;
  }
  // The mark is global, so it is cleared here; otherwise type 3 from the last case would reach
  // reports written by later tests.
  GameSpyGameReport(-1, 0);
}

TEST(GameReportTest, AReportWithoutPlayersOrPastTheBodyLimitIsNotSent) {
  NGameNet::CWebQuery query;
  CStatsGameReport report;
  EXPECT_EQ(LobbyPostGameReport(query, report), NGameNet::kWebErrBadRequest);
  EXPECT_FALSE(query.IsPending());
  // Twelve players of the longest figures and nicknames of bytes that
  // are encoded: past the page's limit.
  for (int slot = 0; slot < 12; ++slot) {
    report.BeginPlayer(slot, std::string(30, '#'));
    for (const char* key : kGameReportKeys) ReportSetKeyFormat(&report, key, "%d", -2147483647);
  }
  // Checked first, because the refusal below would say nothing about the limit if the body were
  // still within it.
  ASSERT_GT(StatsReportBody(report).size(), kGameReportBodyMax);
  EXPECT_EQ(LobbyPostGameReport(query, report), NGameNet::kWebErrBadRequest);
  EXPECT_FALSE(query.IsPending());
}

}  // namespace
