// The end-of-scenario message: the result lines in the chat, the box the
// local player gets by the kind of game and result, what each answer does
// to the loop, the box's one-at-a-time rule, and the return from an in-game
// animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/IngameMenu.h"
#include "game/interface/UiCommander.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/PlayerSession.h"
#include "gui/Gui.h"
#include "gui/GuiAnimators.h"
#include "gui/GuiInteraction.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace {

using namespace gameui_test;

// Holds a copy of each record handed to the message sink, oldest first. It sits at file scope
// because the sink is a plain function with no test object to write to, so a test clears it just
// before the step whose messages it wants to count.
std::vector<std::vector<BYTE>> g_EndScenarioSent;
void CatchSent(BYTE, const BYTE* record, DWORD size, DWORD) { g_EndScenarioSent.emplace_back(record, record + size); }

// Puts the player session, the message sink and the fade level into a known state around each
// test, since all three are globals that would otherwise carry over from one test to the next.
class EndScenarioTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    m_SavedSession = g_PlayerSession;
    // A value-initialised session means no observers and no game type or mode carried over; tests
    // then set only the fields they need.
    g_PlayerSession = SPlayerSessionView{};
    g_EndScenarioSent.clear();
    CNetGamePeer::SetMessageSink(&CatchSent);
    CPlayer::SetLocalPlayer(0);
    // The name is part of the expected chat text, as in "Alda was defeated".
    CPlayer::Get(0)->SetName("Alda");
    CPlayer::Get(0)->SetImpersonated(0);
  }
  void TearDown() override {
    // Runs even when a test has already deleted its interface, and covers a test that an ASSERT
    // ended before its own delete. It comes first so that the interface goes while the sink and
    // the test's session are still in place.
    ui::globals::DeleteGameUi();
    CNetGamePeer::SetMessageSink(nullptr);
    g_PlayerSession = m_SavedSession;
    // The animation test raises this global to 255, and a failed ASSERT there would leave it
    // raised.
    g_byGuiFadeLevel = 0;
    GameUiFixture::TearDown();
  }

  // The captions of the box's shown buttons, left to right.
  static std::vector<std::string> Captions(CGameMessageBox& box) {
    std::vector<std::string> captions;
    for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
      // Slots without a button are skipped, so the result tells the order of the buttons but not
      // their slots: a lone "Quit" gives {"Quit"} wherever it sits.
      if (box.HasButton(i)) captions.emplace_back(box.GetButton(i).GetText().GetText());
    }
    return captions;
  }
  // Presses the first button with exactly this caption and returns false if there is none. Callers
  // assert the result where a missing button would make the later checks meaningless.
  static bool Click(CGameMessageBox& box, const std::string& caption) {
    for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
      if (box.HasButton(i) && caption == box.GetButton(i).GetText().GetText()) {
        box.GetButton(i).Click();
        return true;
      }
    }
    return false;
  }

  SPlayerSessionView m_SavedSession;
};

// The game a row plays.
enum EGame { kGameSingle, kGameSkirmish, kGameCampaign, kGameNetwork };

// Both kind flags are cleared first because the game control is shared by all rows. A single game
// leaves them clear. Skirmish and network set the same flag, so a network game differs only once
// the caller also adds a remote player.
void SetGame(EGame game, int observers) {
  g_GameControl.SetFlag(GAMECONTROL_FLAG_CUSTOM | GAMECONTROL_FLAG_CAMPAIGN, false);
  if (game == kGameSkirmish || game == kGameNetwork) g_GameControl.SetFlag(GAMECONTROL_FLAG_CUSTOM, true);
  if (game == kGameCampaign) g_GameControl.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, true);
  g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
  // In the rows below, 1 and 2 bring the "Continue Observing" button to a custom game's defeat
  // box, while 0 and 3 (referees only) do not.
  g_PlayerSession.iObservers = observers;
}

TEST_F(EndScenarioTest, EachKindOfGameGetsItsBoxAndEachAnswerItsEnd) {
  struct SRow {
    const char* name;
    EGame game;
    int observers;
    // The result passed to the message: 0 is a victory, 1 a defeat, 3 a finished game. The row
    // with 2 shows that another value is treated as a defeat.
    int kind;
    const char* title;
    std::vector<std::string> captions;
    const char* answer;
    bool stop;
    // The end code expected after the answer. In these rows 0 goes with quitting, 3 with
    // restarting, 5 with going on in a campaign and 7 with staying in the game; -1 means the
    // answer left the code alone.
    int code;
    bool boxStays;
    bool observerSent;
  };
  // The title follows the result, the buttons follow result, game and observers together. For
  // example, a skirmish defeat with observers 2 offers three buttons, with observers 3 only
  // "Restart" and "Quit", and the same defeat in a network game loses "Restart" as well.
  const SRow rows[] = {
      {"skirmish victory, continue", kGameSkirmish, 0, 0, "You are victorious!", {"Continue", "Quit"}, "Continue", false,
       7, false, false},
      {"skirmish victory, quit", kGameSkirmish, 0, 0, "You are victorious!", {"Continue", "Quit"}, "Quit", true, 0,
       false, false},
      {"campaign victory, continue", kGameCampaign, 0, 0, "You are victorious!", {"Continue", "Quit Campaign"},
       "Continue", true, 5, false, false},
      {"campaign victory, quit", kGameCampaign, 0, 0, "You are victorious!", {"Continue", "Quit Campaign"},
       "Quit Campaign", true, 0, false, false},
      {"single defeat, restart", kGameSingle, 0, 1, "You have been defeated!", {"Restart", "Load", "Quit"}, "Restart",
       true, 3, false, false},
      {"single defeat, load", kGameSingle, 0, 1, "You have been defeated!", {"Restart", "Load", "Quit"}, "Load", false,
       -1, true, false},
      {"single defeat, quit", kGameSingle, 0, 1, "You have been defeated!", {"Restart", "Load", "Quit"}, "Quit", true, 0,
       false, false},
      {"campaign defeat, quit", kGameCampaign, 0, 1, "You have been defeated!", {"Restart", "Load", "Quit Campaign"},
       "Quit Campaign", true, 0, false, false},
      {"single finished", kGameSingle, 0, 3, "The game has finished!", {"Restart", "Load", "Quit"}, "Restart", true, 3,
       false, false},
      {"other kind as a defeat", kGameSingle, 0, 2, "You have been defeated!", {"Restart", "Load", "Quit"}, "Quit", true,
       0, false, false},
      {"skirmish defeat, observers, observe", kGameSkirmish, 1, 1, "You have been defeated!",
       {"Continue Observing", "Restart", "Quit"}, "Continue Observing", false, 7, false, true},
      {"skirmish defeat, observers, restart", kGameSkirmish, 2, 1, "You have been defeated!",
       {"Continue Observing", "Restart", "Quit"}, "Restart", true, 3, false, false},
      {"skirmish defeat, observers, quit", kGameSkirmish, 2, 1, "You have been defeated!",
       {"Continue Observing", "Restart", "Quit"}, "Quit", true, 0, false, false},
      {"skirmish defeat, no observers, restart", kGameSkirmish, 0, 1, "You have been defeated!", {"Restart", "Quit"},
       "Restart", true, 3, false, false},
      {"skirmish defeat, referees only, quit", kGameSkirmish, 3, 1, "You have been defeated!", {"Restart", "Quit"},
       "Quit", true, 0, false, false},
      {"skirmish finished, observers", kGameSkirmish, 1, 3, "The game has finished!", {"Continue Observing", "Quit"},
       "Continue Observing", false, 7, false, true},
      {"skirmish finished, no observers", kGameSkirmish, 0, 3, "The game has finished!", {"Quit"}, "Quit", true, 0,
       false, false},
      {"network defeat, observers, observe", kGameNetwork, 1, 1, "You have been defeated!",
       {"Continue Observing", "Quit"}, "Continue Observing", false, 7, false, true},
      {"network defeat, observers, quit", kGameNetwork, 2, 1, "You have been defeated!", {"Continue Observing", "Quit"},
       "Quit", true, 0, false, false},
      {"network defeat, no observers", kGameNetwork, 0, 1, "You have been defeated!", {"Quit"}, "Quit", true, 0, false,
       false},
      {"network finished", kGameNetwork, 0, 3, "The game has finished!", {"Quit"}, "Quit", true, 0, false, false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetGame(row.game, row.observers);
    if (row.game == kGameNetwork) AddRemotePlayer();
    GameUI& ui = MakeUi();
    // Seeds a value that no answer sets, so the "Load" row can show that the code was not touched.
    ui.SetEndCode(-1);
    ui.ShowEndScenarioMessage(0, row.kind, true);
    CGameMessageBox* box = ui.GetEndScenarioBox();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName().GetText(), "EndScenarioMsg");
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->GetText(), row.title);
    EXPECT_EQ(Captions(*box), row.captions);
    EXPECT_FALSE(ui.IsStopped());
    // Drops what opening the box sent, leaving only the records the click causes.
    g_EndScenarioSent.clear();
    ASSERT_TRUE(Click(*box, row.answer));
    EXPECT_EQ(ui.IsStopped(), row.stop);
    EXPECT_EQ(ui.GetEndCode(), row.code);
    EXPECT_EQ(ui.GetEndScenarioBox() != nullptr, row.boxStays);
    if (!row.boxStays) {
      // Reads the box through the pointer taken before the click, so a closing box has to be
      // hidden and let go by the interface, not destroyed inside its own button's click.
      EXPECT_FALSE(box->IsVisible());
    } else {
      EXPECT_TRUE(box->IsVisible());
    }
    // Besides the pause the box holds the game with, the observer's request.
    const std::vector<BYTE> observer{37};
    // Compares whole records, so only a message of the single byte 37 counts, and exactly one is
    // wanted.
    EXPECT_EQ(std::count(g_EndScenarioSent.begin(), g_EndScenarioSent.end(), observer), row.observerSent ? 1 : 0);
    ui::globals::DeleteGameUi();
    // Rows share the player table, so it is set up again and the local player chosen anew before
    // the next row, which may or may not add a remote player.
    CPlayer::InitGame();
    CPlayer::SetLocalPlayer(0);
  }
}

TEST_F(EndScenarioTest, LoadAfterADefeatOpensTheInGameMenusLoadDialogOverTheBox) {
  SetGame(kGameSingle, 0);
  GameUI& ui = MakeUi();
  auto* menu = dynamic_cast<CIngameMenu*>(ui.Hud().pIngameMenu);
  ASSERT_NE(menu, nullptr);
  ui.ShowEndScenarioMessage(0, 1, true);
  CGameMessageBox* box = ui.GetEndScenarioBox();
  ASSERT_NE(box, nullptr);
  // The dialog must be missing before the click, otherwise finding it afterwards would prove
  // nothing.
  EXPECT_EQ(menu->GetLoadDialog(), nullptr);
  ASSERT_TRUE(Click(*box, "Load"));
  EXPECT_NE(menu->GetLoadDialog(), nullptr);
  EXPECT_EQ(ui.GetEndScenarioBox(), box);
  EXPECT_TRUE(box->IsVisible());
  EXPECT_FALSE(ui.IsStopped());
  ui::globals::DeleteGameUi();
}

// With the last argument false a victory opens no box and needs no answer: the loop stops within
// the call, and EndGameUi gives 4 for a skirmish and 5 for a campaign.
TEST_F(EndScenarioTest, AVictoryWithoutTheBoxEndsTheLoopAtOnce) {
  struct SRow {
    EGame game;
    int phase;
  };
  for (const SRow& row : {SRow{kGameSkirmish, 4}, SRow{kGameCampaign, 5}}) {
    SetGame(row.game, 0);
    GameUI& ui = MakeUi();
    ui.ShowEndScenarioMessage(0, 0, false);
    EXPECT_EQ(ui.GetEndScenarioBox(), nullptr);
    EXPECT_TRUE(ui.IsStopped());
    EXPECT_EQ(ui.EndGameUi(), row.phase);
    ui::globals::DeleteGameUi();
  }
}

TEST_F(EndScenarioTest, QuitAfterAVictoryLeadsToTheMainMenu) {
  SetGame(kGameSkirmish, 0);
  GameUI& ui = MakeUi();
  m_Loop.maxPasses = 5;
  // Plays the answer from inside the running loop: pass 1 opens the box, pass 2 quits. Two passes
  // counted, below the limit of 5, show that the answer ended the loop.
  m_Loop.onPass = [&](int pass) {
    if (pass == 1) ui.ShowEndScenarioMessage(0, 0, true);
    if (pass == 2) Click(*ui.GetEndScenarioBox(), "Quit");
  };
  EXPECT_EQ(ui::globals::EnterGameUi(), 4);
  EXPECT_EQ(m_Loop.passes, 2);
}

TEST_F(EndScenarioTest, ContinueKeepsTheGameWithTheSelectionCleared) {
  // The cleared selection goes to the peers as an empty selection record.
  const auto selectionsSent = [] {
    return std::count_if(g_EndScenarioSent.begin(), g_EndScenarioSent.end(), [](const std::vector<BYTE>& record) {
      // The empty check must come first, since the kind is read from byte 0.
      return !record.empty() && record[0] == kNetMsgSelection;
    });
  };
  for (const char* answer : {"Continue", "Quit"}) {
    SCOPED_TRACE(answer);
    SetGame(kGameSkirmish, 0);
    GameUI& ui = MakeUi();
    ui.ShowEndScenarioMessage(0, 0, true);
    g_EndScenarioSent.clear();
    ASSERT_TRUE(Click(*ui.GetEndScenarioBox(), answer));
    const bool keep = std::string(answer) == "Continue";
    // Only staying in the game sends the cleared selection; quitting sends none, though the local
    // selection is empty either way.
    EXPECT_EQ(selectionsSent(), keep ? 1 : 0);
    EXPECT_EQ(g_UiCommander.GetSelection().iCount, 0);
    EXPECT_EQ(ui.IsStopped(), !keep);
    ui::globals::DeleteGameUi();
  }
}

TEST_F(EndScenarioTest, TheResultLinesReachTheChatForEveryPlayer) {
  SetGame(kGameSkirmish, 0);
  CPlayer::Get(2)->SetName("Brisk");
  CPlayer::Get(2)->SetImpersonated(2);
  GameUI& ui = MakeUi();
  ui.ShowEndScenarioMessage(2, 0, true);
  ui.ShowEndScenarioMessage(2, 1, true);
  ui.ShowEndScenarioMessage(2, 3, true);
  // A finished game still adds a line, but an empty one, so three calls give three entries in both
  // the output and the log.
  const std::vector<std::string> lines{"Brisk was victorious", "Brisk was defeated", ""};
  EXPECT_EQ(ui.GetChatOutputLines(), lines);
  EXPECT_EQ(ui.GetChatLogLines(), lines);
  // Another player's result shows no box and leaves the loop alone.
  EXPECT_EQ(ui.GetEndScenarioBox(), nullptr);
  EXPECT_FALSE(ui.IsStopped());
}

TEST_F(EndScenarioTest, InTeamMeleeOnlyTheTeamLeadersLineReachesTheChat) {
  SetGame(kGameNetwork, 0);
  g_PlayerSession.iGameType = kGameTypeTeamMelee;
  for (int id : {3, 4}) {
    CPlayer::Get(id)->SetTeam(1);
    CPlayer::Get(id)->SetImpersonated(id);
  }
  CPlayer::Get(3)->SetTeamLeader(true);
  GameUI& ui = MakeUi();
  ui.ShowEndScenarioMessage(3, 0, true);
  // Player 4 is on the same team but does not lead it, so this call adds an empty line, not a
  // second announcement.
  ui.ShowEndScenarioMessage(4, 0, true);
  // A team's force name is its side's name.
  const std::string line = CPlayer::Get(3)->GetForceName() + " was victorious";
  EXPECT_EQ(ui.GetChatOutputLines(), (std::vector<std::string>{line, ""}));
  EXPECT_EQ(ui.GetChatLogLines(), (std::vector<std::string>{line, ""}));
}

TEST_F(EndScenarioTest, NoEndGameAndReplaysShowTheLineButNoBox) {
  SetGame(kGameSkirmish, 0);
  GameUI& ui = MakeUi();
  SetSilent("ui_NoEndGame", "1");
  ui.ShowEndScenarioMessage(0, 1, true);
  // Without the box the line still appears, and the loop keeps running.
  ui.ShowEndScenarioMessage(0, 1, false);
  EXPECT_EQ(ui.GetChatOutputLines(), (std::vector<std::string>{"Alda was defeated", "Alda was defeated"}));
  EXPECT_EQ(ui.GetEndScenarioBox(), nullptr);
  EXPECT_FALSE(ui.IsStopped());
  // Switched off again so that the replay mode alone accounts for the missing box below. A victory
  // without the box would otherwise stop the loop at once.
  SetSilent("ui_NoEndGame", "0");
  g_PlayerSession.iGameMode = kSessionReplay;
  ui.ShowEndScenarioMessage(0, 0, true);
  ui.ShowEndScenarioMessage(0, 0, false);
  EXPECT_EQ(ui.GetChatOutputLines().size(), 4u);
  EXPECT_EQ(ui.GetChatOutputLines()[3], "Alda was victorious");
  EXPECT_EQ(ui.GetEndScenarioBox(), nullptr);
  EXPECT_FALSE(ui.IsStopped());
}

TEST_F(EndScenarioTest, ASecondMessageReplacesTheOpenBox) {
  SetGame(kGameSingle, 0);
  GameUI& ui = MakeUi();
  ui.ShowEndScenarioMessage(0, 1, true);
  CGameMessageBox* first = ui.GetEndScenarioBox();
  ASSERT_NE(first, nullptr);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  // Counted with the first box open. An equal count after the second message means the old box
  // left the desktop as the new one joined it; a leftover would make it one more.
  const INT children = desktop->GetChildCount();
  ui.ShowEndScenarioMessage(0, 0, true);
  CGameMessageBox* second = ui.GetEndScenarioBox();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(desktop->GetChildCount(), children);
  EXPECT_EQ(second->GetText(), "You are victorious!");
  // The answer is the new box's: a victory's "Continue".
  ASSERT_TRUE(Click(*second, "Continue"));
  EXPECT_EQ(ui.GetEndCode(), 7);
  EXPECT_FALSE(ui.IsStopped());
}

TEST_F(EndScenarioTest, PauseFollowsTheGameOnceTheBoxIsGone) {
  CBindGroup* pause = g_pConsole->FindBindGroup("Pause");
  ASSERT_NE(pause, nullptr);
  for (bool paused : {true, false}) {
    SCOPED_TRACE(paused);
    SetGame(kGameSkirmish, 0);
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, paused);
    // Starts the bind group in the opposite of the expected state, so the check cannot pass by
    // nothing happening: for a paused game the group begins inactive and must end active.
    g_pConsole->SetBindGroupActive(pause, !paused, false);
    GameUI& ui = MakeUi();
    ui.ShowEndScenarioMessage(0, 0, true);
    ASSERT_TRUE(Click(*ui.GetEndScenarioBox(), "Continue"));
    EXPECT_EQ(g_pConsole->IsBindGroupActive(pause), paused);
    ui::globals::DeleteGameUi();
  }
  g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, false);
}

TEST_F(EndScenarioTest, ABoxDuringAnAnimationStopsItAndContinueBringsTheHudBack) {
  SetGame(kGameSkirmish, 0);
  GameUI& ui = MakeUi();
  ui.HideHud();
  // The animation, play and fade states are each set to the opposite of what the box must leave
  // behind.
  ui.SetAnimationRunning(true);
  ui.SetPlayBegun(false);
  g_byGuiFadeLevel = 255;
  ui.ShowEndScenarioMessage(0, 0, true);
  EXPECT_FALSE(ui.IsAnimationRunning());
  EXPECT_TRUE(ui.HasPlayBegun());
  // The HUD is not brought back with the box; the need is only noted, and the answer settles it.
  EXPECT_TRUE(ui.MustRestoreHud());
  EXPECT_EQ(g_byGuiFadeLevel, 0);
  ASSERT_TRUE(Click(*ui.GetEndScenarioBox(), "Continue"));
  EXPECT_FALSE(ui.MustRestoreHud());
  EXPECT_TRUE(ui.Hud().pMapView->IsVisible());
  EXPECT_TRUE(ui.Hud().pClientMessages->IsVisible());
  // The fade in starts from black and runs over a second: half way it is
  // half dark, at its last millisecond still not clear, then clear and over.
  EXPECT_EQ(g_byGuiFadeLevel, 255);
  ASSERT_NE(g_pGui, nullptr);
  CGuiByteAnimator& fade = g_pGui->m_FadeAnimator;
  ASSERT_TRUE(fade.IsActive());
  EXPECT_EQ(fade.GetTo(), 0);
  // Updates below are given ticks counted from this start, so the fade is checked without waiting
  // for real time.
  const DWORD start = fade.GetStart();
  struct SRow {
    DWORD elapsed;
    int lowest, highest;
    bool active;
  };
  // Half way 255 * 500 / 1000 is 127.5, so either rounding passes. At 999 about 254.7 has gone,
  // and the level must still be 1. At 1000 it is 0 but the animator stays active; only an update
  // past the end stops it, so the rows must run in rising order.
  const SRow rows[] = {{0, 255, 255, true}, {500, 127, 128, true}, {999, 1, 1, true},
                       {1000, 0, 0, true},  {1001, 0, 0, false}};
  for (const SRow& row : rows) {
    fade.Update(start + row.elapsed);
    EXPECT_GE(g_byGuiFadeLevel, row.lowest) << row.elapsed;
    EXPECT_LE(g_byGuiFadeLevel, row.highest) << row.elapsed;
    EXPECT_EQ(fade.IsActive(), row.active) << row.elapsed;
  }
}

}  // namespace
