// The game report written at a game's end holds the players the end-game
// statistics show, each with the figures the statistics screen shows.
#include <gtest/gtest.h>

#include <vector>

#include "game/dialogs/DialogSession.h"
#include "game/dialogs/GameReportFigures.h"
#include "game/dialogs/PlayerStatSummary.h"
#include "game/dialogs/tests/StatisticsTestSupport.h"
#include "game/players/Player.h"
#include "net/lobby/GameReport.h"

namespace {

int g_iReportTestGameMode = 0;
int ReportTestGameMode() { return g_iReportTestGameMode; }

class GameReportFiguresTest : public statistics_test::StatisticsFixture {
 protected:
  void SetUp() override {
    StatisticsFixture::SetUp();
    g_iReportTestGameMode = 0;
    SetDialogGameModeQuery(&ReportTestGameMode);
  }
  void TearDown() override {
    SetDialogGameModeQuery(nullptr);
    GameSpyGameReport(-1, 0);
    StatisticsFixture::TearDown();
  }
  static void Start(int slot, const char* name, LONG team) {
    CPlayer* player = CPlayer::Get(slot);
    player->SetType(kPlayerTypeHuman);
    player->SetExisting(true);
    player->SetStarted(true);
    player->SetName(name);
    player->SetTeam(team);
  }
};

TEST_F(GameReportFiguresTest, EveryShownPlayerIsReportedWithTheScreensFigures) {
  Start(0, "Ann", 0);
  Start(2, "Bob", 1);
  Start(5, "Cid", 1);
  // Watched from the start of a new game: no row, no report.
  Start(7, "Eve", kTeamObservers);
  SetCounters(0, 1, 1, 10, 2, 4, 1);
  SetCounters(2, 1, 3, 30, 0, 0, 2);
  SetCounters(5, 0, 1, 20, 1, 5, 0);
  SetResource(5, 0, 100, 10, 30);
  SetResource(2, 2, 40, 0, 5);
  GameSpyGameReport(2, 1);
  CStatsGameReport report;
  StatsReportWriteGame(report);
  EXPECT_EQ(report.AutoMatchType(), 2);
  ASSERT_EQ(report.Players().size(), 3u);
  const int slots[] = {0, 2, 5};
  const char* const names[] = {"Ann", "Bob", "Cid"};
  for (int k = 0; k < 3; ++k) {
    const CStatsGameReport::SPlayer& player = report.Players()[static_cast<size_t>(k)];
    EXPECT_EQ(player.iSlot, slots[k]);
    EXPECT_EQ(player.strNick, names[k]);
    // What the statistics screen computes afterwards.
    const SPlayerStatSummary shown(slots[k]);
    const std::vector<LONG> expected = {
        shown.UnitScore,          shown.BuildingScore,     shown.ResourceScore,     shown.TotalScore,
        shown.UnitsProduced,      shown.UnitsKilled,       shown.UnitsLost,         shown.MercenariesHired,
        shown.LargestArmy,        shown.ExperienceGained,  shown.BuildingsProduced, shown.BuildingsDestroyed,
        shown.BuildingsLost,      shown.NPCBuildingsCaptured, shown.ResearchesCompleted, shown.GoldHarvested,
        shown.GoldSpent,          shown.WoodHarvested,     shown.WoodSpent,         shown.GemHarvested,
        shown.GemSpent};
    EXPECT_EQ(std::vector<LONG>(player.values.begin(), player.values.end()), expected) << names[k];
  }
  // Figures that differ between the players reach the report.
  EXPECT_NE(report.Players()[0].values, report.Players()[1].values);
  EXPECT_EQ(report.Players()[2].values[15], 100);  // GoldHarvested
  EXPECT_EQ(report.Players()[2].values[16], 30);   // GoldSpent
  // A saved game's players who watch are reported too.
  g_iReportTestGameMode = 1;
  StatsReportWriteGame(report);
  EXPECT_EQ(report.Players().size(), 4u);
}

}  // namespace
