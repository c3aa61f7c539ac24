// The end-game statistics window and the replay control dialog on the
// OpenGL backend (Xvfb in CI), driven as a player does. The statistics of
// three players with the sample layouts after the count-up against their
// reference picture (the figures in the middle of their bars, one player's
// own icon in place of his nation's), then clicks on a column heading,
// "TeamsBtn" and the page buttons, and Escape; the replay dialog's
// "FasterBtn" and "PauseBtn" give the speed and pause requests; the supply
// window's lines show their nations' icons.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "files/Console.h"
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/ReplayControlDlg.h"
#include "game/dialogs/StatisticsMenu.h"
#include "game/dialogs/SupplyWindow.h"
#include "game/dialogs/tests/SdlGameDialogFixture.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"
#include "net/NetGameMessages.h"

namespace {

// The messages the dialogs sent: "speed <n>", "pause <request> <reason>",
// else "kind <n>".
std::vector<std::string> SdlStatTexts(const std::vector<std::vector<BYTE>>& sent) {
  std::vector<std::string> texts;
  for (const std::vector<BYTE>& r : sent) {
    if (r[0] == kNetMsgPause && r.size() == 3) {
      texts.push_back("pause " + std::to_string(r[1]) + " " + std::to_string(r[2]));
    } else if (r[0] == kNetMsgGameSpeed && r.size() == 5) {
      DWORD speed = 0;
      std::memcpy(&speed, r.data() + 1, 4);
      texts.push_back("speed " + std::to_string(speed));
    } else {
      texts.push_back("kind " + std::to_string(r[0]));
    }
  }
  return texts;
}

int SdlReplayMode() { return kDialogModeReplay; }
int SdlScenarioMode() { return 0; }
int SdlReplayRuns() { return 0; }

class StatisticsSdlTest : public dialog_driver_test::SdlGameDialogFixture {
 protected:
  void SetUp() override {
    SdlGameDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_pConsole->RegisterVariable("g_GameSpeed", "30", 0, nullptr, nullptr, nullptr);
    g_pConsole->RegisterVariable("gfx_FogShader", "1", 0, nullptr, nullptr, nullptr);
    ResetPlayerRecords();
    for (int i = 0; i < 18; ++i) {
      std::snprintf(m_Colors[i].pszName, sizeof(m_Colors[i].pszName), "C%d", i);
      m_Colors[i].dwColor = kColours[i % 6];
    }
    m_ColorTable = SPlayerColorTable{m_Colors, 18, 12, 18};
    SetPlayerColorTable(&m_ColorTable);
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetLocalVision(0);
  }
  void ReleaseDialogs() override {
    delete m_pMenu;
    delete m_pReplay;
    delete m_pSupply;
    m_pMenu = nullptr;
    m_pReplay = nullptr;
    m_pSupply = nullptr;
    if (m_pServer != nullptr) {
      delete m_pServer;
      NGameServerGlobals::Release();
    }
    SetDialogGameModeQuery(nullptr);
    SetDialogPeerStateQuery(nullptr);
    SetPlayerColorTable(nullptr);
    ResetPlayerRecords();
  }
  void PrepareMoreFiles() override {
    PutLayouts1280({STATISTICSMENU_LAYOUT, STATISTICSROW_LAYOUT, REPLAYCONTROL_LAYOUT, SUPPLYWINDOW_LAYOUT,
                    kSupplyIcons[0], kSupplyIcons[1], kSupplyIcons[2]});
  }

  // A game server whose player control keeps the statistics, and three
  // players of the three nations: Ann (team 0, unit score 10, 40 gold),
  // Bob and Cid (team 1; 30, and 20 with 100 gold); Cid shows an icon of his
  // own.
  void StartThreePlayers() {
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400), 0u);
    CSyncRand::st_Global.IniMode(0, 0, 0);
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_pPlayerControl->MakeCurrent();
    const struct {
      int slot;
      const char* name;
      LONG team;
      LONG nation;
      WORD unitScore;
      float gold;
    } players[] = {{0, "Ann", 0, 0, 10, 40}, {2, "Bob", 1, 1, 30, 0}, {5, "Cid", 1, 2, 20, 100}};
    for (const auto& p : players) {
      CPlayer* player = CPlayer::Get(p.slot);
      player->SetType(kPlayerTypeHuman);
      player->SetExisting(true);
      player->SetStarted(true);
      player->SetName(p.name);
      player->SetTeam(p.team);
      player->SetNationId(p.nation);
      player->SetColorId(p.slot + 1);
      if (p.slot == 5) player->SetCustomIcon(kSupplyIcons[2]);
      // One unit produced, with its score.
      SPlayerStatisticsRecord& record = g_aPlayerRecords[p.slot].statistics;
      record.adwNumTotalEntityProduced[1] = 1;
      record.afProducedValue[1] = p.unitScore;
      const int gold = kStatisticsResources[0];
      m_pServer->m_pPlayerControl->m_apPlayers[p.slot]->m_pStatistics->m_afTotals[gold] = p.gold;
      g_aPlayerRecords[p.slot].afResources[gold] = p.gold;
    }
  }
  // The player slots from the top row down.
  std::vector<int> Placed() const {
    std::vector<int> slots;
    for (int k = 0; k < m_pMenu->GetRowCount(); ++k) slots.push_back(m_pMenu->GetRow(m_pMenu->GetPlacedRow(k))->GetPlayer());
    return slots;
  }

  static constexpr DWORD kColours[6] = {0x00C03030, 0x003060C0, 0x0030A040, 0x00C0A030, 0x008040A0, 0x0040A0A0};
  SColorItem m_Colors[18] = {};
  SPlayerColorTable m_ColorTable;
  GameServer* m_pServer = nullptr;
  CStatisticsMenu* m_pMenu = nullptr;
  CReplayControlDlg* m_pReplay = nullptr;
  CSupplyWindow* m_pSupply = nullptr;
  // The sample supply icons, one frame a nation; Cid's own icon is the
  // last one's picture.
  static constexpr const char* kSupplyIcons[3] = {"Gui\\GameUi\\SupplyIcon_000.tga", "Gui\\GameUi\\SupplyIcon_001.tga",
                                                  "Gui\\GameUi\\SupplyIcon_002.tga"};
};

TEST_F(StatisticsSdlTest, ThePlayerReadsSortsAndLeavesTheStatistics) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  SetDialogGameModeQuery(&SdlScenarioMode);
  StartThreePlayers();
  ASSERT_FALSE(HasFatalFailure());
  m_pMenu = new CStatisticsMenu();
  ASSERT_TRUE(m_pMenu->Fill());
  GuiGetActiveDesktop()->AddChild(m_pMenu);
  ASSERT_TRUE(m_pDriver->RunUntil([&] { return m_pMenu->GetProgress() >= 1.0f; }, 200)) << "the bars never filled";
  m_pDriver->RunFrames(1);
  ASSERT_EQ(m_ReadBack.width, 1280u);
  ASSERT_EQ(m_ReadBack.height, 1024u);
  // The window's upper part (title, pages, headings and the three rows).
  const SGoldenPicture shown = m_ReadBack.Picture(20, 20, 1240, 360);
  bool written = false;
  const std::string failure =
      gui_test::GuiCheckReference(shown, "game/dialogs/tests/fixtures/Statistics1240.tga", "Statistics1240", &written);
  EXPECT_TRUE(failure.empty()) << failure;

  // The rows stand in slot order until a heading is clicked: "Unit Score"
  // sorts descending (Bob, Cid, Ann), a second click ascending.
  EXPECT_EQ(Placed(), (std::vector<int>{0, 2, 5}));
  ASSERT_TRUE(m_pDriver->Click("Column0"));
  m_pDriver->RunFrames(1);
  EXPECT_EQ(Placed(), (std::vector<int>{2, 5, 0}));
  EXPECT_FALSE(m_pMenu->IsAscending());
  ASSERT_TRUE(m_pDriver->Click("Column0"));
  m_pDriver->RunFrames(1);
  EXPECT_EQ(Placed(), (std::vector<int>{0, 5, 2}));
  EXPECT_TRUE(m_pMenu->IsAscending());
  // Teams: team 0 first.
  ASSERT_TRUE(m_pDriver->Click("TeamsBtn"));
  m_pDriver->RunFrames(1);
  EXPECT_EQ(Placed().front(), 0);
  EXPECT_TRUE(m_pMenu->GetTeamsButton()->IsToggled());
  // The pages.
  for (int page : {1, 2, 4, 0}) {
    const std::string name = "Page" + std::to_string(page);
    ASSERT_TRUE(m_pDriver->Click(name.c_str())) << name;
    m_pDriver->RunFrames(1);
    EXPECT_EQ(m_pMenu->GetPage(), page) << name;
  }
  EXPECT_FALSE(m_pMenu->IsDisabled());
  m_pDriver->PressKey(EDialogKey::Escape);
  EXPECT_TRUE(m_pDriver->RunUntil([&] { return m_pMenu->IsDisabled(); }, 10)) << "Escape did not close the window";
  EXPECT_TRUE(Sent().empty());
}

// The requests only: the label and the buttons follow the game's speed and
// pause once the messages have run, which no game does here.
TEST_F(StatisticsSdlTest, TheReplayDialogsButtonsAskForSpeedAndPause) {
  SetDialogGameModeQuery(&SdlReplayMode);
  SetDialogPeerStateQuery(&SdlReplayRuns);
  m_pReplay = new CReplayControlDlg();
  GuiGetActiveDesktop()->AddChild(m_pReplay);
  m_pReplay->SetVisible(true);
  m_pDriver->RunFrames(2);
  EXPECT_EQ(m_pReplay->GetSpeedText(), "1x");
  ASSERT_TRUE(m_pDriver->Click("FasterBtn"));
  m_pDriver->RunFrames(1);
  ASSERT_TRUE(m_pDriver->Click("PauseBtn"));
  m_pDriver->RunFrames(1);
  EXPECT_EQ(SdlStatTexts(Sent()), (std::vector<std::string>{"speed 60", "pause 1 1"}));
}

// The supply window of a player of the Empire who also controls units of
// the Beasts, then of the Fallen: each line's icon shows its nation's frame
// of the sample icon texture (probes of the roofs: blue, green, purple).
TEST_F(StatisticsSdlTest, TheSupplyLinesShowTheirNationsIcons) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  CPlayer* player = CPlayer::Get(0);
  player->SetType(kPlayerTypeHuman);
  player->SetExisting(true);
  player->SetNationId(0);
  SPlayerRecord& record = g_aPlayerRecords[0];
  const auto supply = [&](int nation, LONG used, LONG provided) {
    record.aiHeadroomUsed[nation] = used;
    record.aiHeadroomProvided[nation] = provided;
    record.aiHeadroomMax[nation] = 100;
  };
  supply(0, 4, 10);
  supply(1, 2, 0);
  m_pSupply = new CSupplyWindow();
  GuiGetActiveDesktop()->AddChild(m_pSupply);
  ASSERT_NE(m_pSupply->GetIconTexture(), nullptr) << "the layout's icon texture did not load";
  // The roof's texel (8, 5) of an icon.
  const auto roof = [&](int icon) {
    const SRect window = m_pSupply->GetObjectRect();
    const SRect label = m_pSupply->GetIcon(icon)->GetObjectRect();
    return Pixel(window.left + label.left + 8, window.top + label.top + 5) & 0xFFFFFFu;
  };
  constexpr DWORD kBlue = 0x3A6AD8, kGreen = 0x5A8A2A, kPurple = 0x8A4AB8;
  m_pSupply->Refresh();
  m_pDriver->RunFrames(1);
  ASSERT_EQ(m_pSupply->GetKindsShown(), 2);
  EXPECT_EQ(roof(1), kBlue);
  EXPECT_EQ(roof(2), kGreen);
  supply(2, 1, 5);
  m_pSupply->Refresh();
  m_pDriver->RunFrames(1);
  ASSERT_EQ(m_pSupply->GetKindsShown(), 3);
  EXPECT_EQ(roof(1), kGreen);
  EXPECT_EQ(roof(2), kPurple);
}

}  // namespace
