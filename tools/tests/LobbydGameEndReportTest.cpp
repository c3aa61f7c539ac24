// The end of a hosted internet game reports it: the host's network peer
// leaving its game posts every shown player's figures to the lobby service
// on loopback, and the service keeps them as the statistics screen shows
// them; a guest's peer and a game off line report nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/GameReportFigures.h"
#include "game/dialogs/PlayerStatSummary.h"
#include "game/dialogs/tests/StatisticsTestSupport.h"
#include "game/players/Player.h"
#include "net/Lobby.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "net/NetTransport.h"
#include "net/lobby/GameReport.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/LobbyTlsTestSupport.h"

namespace {

// The dialogs take a plain function as their query, so the mode it reports has to live outside the
// fixture. SetUp puts it back to 0 for each test.
int g_iEndReportGameMode = 0;
int EndReportGameMode() { return g_iEndReportGameMode; }

// Reads the service's database through a read-only connection of its own. Each row becomes one
// text with its columns parted by a blank, such as "1 1" for id 1 and automatch 1.
std::vector<std::string> EndReportRows(const std::string& path, const char* sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"<no store>"};
  }
  sqlite3_stmt* stmt = nullptr;
  // A query that fails gives no rows, unlike the "<no store>" entry for a file that does not open.
  // The statement is then null, which sqlite3_finalize accepts.
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += (i > 0 ? " " : "") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

class LobbydGameEndReportTest : public statistics_test::StatisticsFixture {
 protected:
  void SetUp() override {
    StatisticsFixture::SetUp();
    InstallGameReportWriter();
    g_iEndReportGameMode = 0;
    SetDialogGameModeQuery(&EndReportGameMode);
    // The variables must exist before Set can find them by name, and their values need the port of
    // the started service, hence the order of these steps.
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    m_pService = LobbydStartWithAlda(m_Folder.Path());
    ASSERT_NE(m_pService, nullptr);
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_WebServer", "https://127.0.0.1:" + std::to_string(m_pService->Port()) + "/");
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  void TearDown() override {
    // The lobby is released while the service still runs, and only then is the service stopped.
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    m_pService.reset();
    SetDialogGameModeQuery(nullptr);
    // Clears the marks, so a test that ended before its report does not pass them on to the next.
    GameSpyGameReport(-1, 0);
    StatisticsFixture::TearDown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Sets up a player who takes part, so that the statistics, and with them the report, include the
  // slot.
  static void Start(int slot, const char* name, LONG team) {
    CPlayer* player = CPlayer::Get(slot);
    player->SetType(kPlayerTypeHuman);
    player->SetExisting(true);
    player->SetStarted(true);
    player->SetName(name);
    player->SetTeam(team);
  }
  NGameNet::CLobby* LogIn() {
    auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
    if (lobby == nullptr || lobby->Login("Alda", "alda@example.org", "riverstone", "", false) != NGameNet::kLobbyLoginStarted)
      return nullptr;
    // Login only starts the exchange; the lobby moves on when Think is called. The loop allows at
    // least 10 seconds (2000 times 5 ms) before it gives up with null.
    for (int i = 0; i < 2000 && !lobby->IsOnline(); ++i) {
      lobby->Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lobby->IsOnline() ? lobby : nullptr;
  }
  // Steps the lobby until the store holds that many reports (at most 5 s).
  std::vector<std::string> WaitForReports(NGameNet::CLobby& lobby, size_t count) {
    std::vector<std::string> rows;
    for (int i = 0; i < 1000; ++i) {
      lobby.Think();
      rows = EndReportRows(m_Folder.Path() + "/lobby.db", "SELECT id, automatch FROM game_reports ORDER BY id");
      // If time runs out the rows found so far are returned, so the comparison in the test fails
      // and shows them.
      if (rows.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return rows;
  }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
};

TEST_F(LobbydGameEndReportTest, TheHostsPeerLeavingItsGamePostsTheScreensFigures) {
  // The slots 0 and 3 are deliberately apart: the stored rows must keep the slot numbers and not
  // count the players through.
  Start(0, "Alda", 0);
  Start(3, "Bera", 1);
  SetCounters(0, 1, 2, 20, 1, 7, 0);
  SetCounters(3, 1, 1, 10, 0, 0, 1);
  SetResource(3, 0, 250, 0, 80);
  NGameNet::CLobby* lobby = LogIn();
  ASSERT_NE(lobby, nullptr);
  // The first mark must turn up in the automatch column of the next report, and of that one only.
  GameSpyGameReport(1, 1);
  CNetTransport transport;
  // A guest's peer reports nothing.
  CNetGamePeer guest;
  // The guest leaves before the host. A report of its own would take an id and upset the list of
  // exactly two reports expected at the end.
  guest.StartNetworkGame(&transport, false, 1, {});
  guest.EnterGameMode();
  guest.Leave(0, 0);
  CNetGamePeer host;
  host.StartNetworkGame(&transport, true, 0, {});
  host.EnterGameMode();
  host.Leave(0, 0);
  EXPECT_EQ(WaitForReports(*lobby, 1), std::vector<std::string>{"1 1"});
  const std::string path = m_Folder.Path() + "/lobby.db";
  EXPECT_EQ(EndReportRows(path, "SELECT slot, nick FROM game_report_players ORDER BY slot"),
            (std::vector<std::string>{"0 Alda", "3 Bera"}));
  // Every key of each as the statistics screen computes it.
  for (int slot : {0, 3}) {
    const SPlayerStatSummary shown(slot);
    // The order must be that of kGameReportKeys, since names and values are paired by index below.
    const LONG expected[kGameReportKeyCount] = {
        shown.UnitScore,          shown.BuildingScore,     shown.ResourceScore,     shown.TotalScore,
        shown.UnitsProduced,      shown.UnitsKilled,       shown.UnitsLost,         shown.MercenariesHired,
        shown.LargestArmy,        shown.ExperienceGained,  shown.BuildingsProduced, shown.BuildingsDestroyed,
        shown.BuildingsLost,      shown.NPCBuildingsCaptured, shown.ResearchesCompleted, shown.GoldHarvested,
        shown.GoldSpent,          shown.WoodHarvested,     shown.WoodSpent,         shown.GemHarvested,
        shown.GemSpent};
    std::vector<std::string> want;
    for (int n = 0; n < kGameReportKeyCount; ++n)
      want.push_back(std::string(kGameReportKeys[n]) + " " + std::to_string(expected[n]));
    // Sorting by rowid gives the order of insertion, so the sequence of the keys is compared as
    // well as their values.
    const std::string sql =
        "SELECT key, value FROM game_report_figures WHERE slot = " + std::to_string(slot) + " ORDER BY rowid";
    EXPECT_EQ(EndReportRows(path, sql.c_str()), want) << slot;
  }
  // A fixed figure beside the computed ones: the 80 given to SetResource for slot 3 must arrive as
  // the gold spent, whatever the summary says.
  EXPECT_EQ(EndReportRows(path, "SELECT value FROM game_report_figures WHERE slot = 3 AND key = 'GoldSpent'"),
            std::vector<std::string>{"80"});
  // The marks held for that game only; a peer no longer in its game
  // reports nothing more.
  host.Leave(0, 0);
  host.StartNetworkGame(&transport, true, 0, {});
  host.EnterGameMode();
  host.Leave(0, 0);
  EXPECT_EQ(WaitForReports(*lobby, 2), (std::vector<std::string>{"1 1", "2 -1"}));
}

TEST_F(LobbydGameEndReportTest, AGameOffLineReportsNothing) {
  Start(0, "Alda", 0);
  CNetTransport transport;
  CNetGamePeer host;
  host.StartNetworkGame(&transport, true, 0, {});
  host.EnterGameMode();
  host.Leave(0, 0);
  // Logged in afterwards: the store holds no report.
  NGameNet::CLobby* lobby = LogIn();
  ASSERT_NE(lobby, nullptr);
  // At least 200 ms of steps, time for a report that was waiting to reach the store.
  for (int i = 0; i < 40; ++i) {
    lobby->Think();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // COUNT gives the row "0" only if the table can be read; a failed query would give no row and
  // fail the comparison.
  EXPECT_EQ(EndReportRows(m_Folder.Path() + "/lobby.db", "SELECT COUNT(*) FROM game_reports"),
            std::vector<std::string>{"0"});
}

}  // namespace
