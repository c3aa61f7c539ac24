// The replay control dialog: the speed steps it shows and requests, play
// and pause, the observer's mode, the replay-finished box and the fog of
// war; and the show-player dialog: its rows, its boxes and the messages
// its clicks send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/Console.h"
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/ReplayControlDlg.h"
#include "game/dialogs/ReplayShowPlayerDlg.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/panels/IconButton.h"
#include "game/players/PlayerObserver.h"
#include "game/players/PlayerSession.h"
#include "gui/controls/GuiLabel.h"

namespace {

using gamedialog_test::GameDialogFixture;

// Every record sent, by kind: "pause <request> <reason>", "speed <n>",
// "vision <team> <on>", "observe <player>", else "kind <n>".
std::vector<std::string>& ReplaySent() {
  // Lives for the whole run and is shared by the tests here, so a test has to clear it before the
  // action it measures.
  static std::vector<std::string> records;
  return records;
}
// Turns a raw record into text that the tests can compare. The size is tested together with the
// kind, so the payload bytes are read only when the record has them; a known kind of another
// length ends as "kind <n>" and fails the comparison.
void ReplayRecordAll(BYTE sender, const BYTE* r, DWORD size, DWORD) {
  std::string text;
  if (r[0] == kNetMsgPause && size == 3) {
    text = "pause " + std::to_string(r[1]) + " " + std::to_string(r[2]);
  } else if (r[0] == kNetMsgGameSpeed && size == 5) {
    DWORD speed = 0;
    // Copied bytewise because the number starts at offset 1, where a DWORD need not be aligned.
    std::memcpy(&speed, r + 1, 4);
    text = "speed " + std::to_string(speed);
  } else if (r[0] == kMessageTeamVision && size == 3) {
    text = "vision " + std::to_string(r[1]) + " " + std::to_string(r[2]);
  } else if (r[0] == kMessageObservePlayer && size == 2) {
    text = "observe " + std::to_string(r[1]);
  } else {
    text = "kind " + std::to_string(r[0]);
  }
  ReplaySent().push_back("from " + std::to_string(sender) + ": " + text);
}

// The two queries are plain function pointers without a context argument, so the answers they give
// sit in globals that a test changes directly.
int g_iReplayMode = 0;
int g_iReplayPeer = 0;
int ReplayTestMode() { return g_iReplayMode; }
int ReplayTestPeer() { return g_iReplayPeer; }

class ReplayControlTest : public GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    ReplaySent().clear();
    CNetGamePeer::SetMessageSink(&ReplayRecordAll);
    // Tests start as a replay whose peer has not finished; those about live games or the finished
    // box change these values themselves.
    g_iReplayMode = kDialogModeReplay;
    g_iReplayPeer = 0;
    SetDialogGameModeQuery(&ReplayTestMode);
    SetDialogPeerStateQuery(&ReplayTestPeer);
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetLocalVision(0);
    Make(0, "Me", 0);
    int index = 0;
    // A fatal failure here makes gtest skip the test body, so the fog test never reads a variable
    // that was not registered.
    ASSERT_EQ(g_pConsole->RegisterVariable("gfx_FogShader", "1", 0, nullptr, nullptr, &index), 0u);
    RunGame(false);
    // Observers exist in custom games.
    g_PlayerSession.dwFlags |= kSessionCustomGame;
  }
  void TearDown() override {
    // The session flags and the two queries are global and would carry over into later tests, so
    // they are reset before the base class tears down.
    g_PlayerSession.dwFlags &= ~kSessionCustomGame;
    SetDialogGameModeQuery(nullptr);
    SetDialogPeerStateQuery(nullptr);
    GameDialogFixture::TearDown();
  }
  // Fills the slot with that id and returns it. The slots are global, so a second call with the
  // same id changes the same player.
  static CPlayer* Make(int id, const char* name, LONG team) {
    CPlayer* player = CPlayer::Get(id);
    player->SetType(kPlayerTypeHuman);
    player->SetExisting(true);
    player->SetStarted(true);
    player->SetName(name);
    player->SetTeam(team);
    return player;
  }
  // Turns local player 0 into an observer and may be called repeatedly, as loops over cases do.
  // Nothing here turns him back, so cases without an observer have to come first in their tables.
  static void MakeObserver() {
    CPlayer* local = CPlayer::Get(0);
    local->SetTeam(kTeamObservers);
    // Chosen before the game runs.
    const DWORD running = g_PlayerSession.dwFlags & kSessionRunning;
    // The running bit is taken away only for the SetObserver call. The saved value is put back
    // with OR, so a session that was not running stays that way.
    g_PlayerSession.dwFlags &= ~kSessionRunning;
    g_PlayerSession.dwFlags |= kSessionCustomGame;
    if (!local->IsExistingObserver()) local->SetObserver();
    g_PlayerSession.dwFlags |= running;
    ASSERT_TRUE(local->IsExistingObserver());
  }
};

TEST_F(ReplayControlTest, TheShownStepFollowsTheGameSpeed) {
  CReplayControlDlg dialog;
  EXPECT_EQ(dialog.GetSpeedText(), "1x");
  // Steps count from 0 at the slow end: 1/4, 1/2, 1x, 2x, 4x, 6x, 8x. Step 2 is thus the normal
  // speed of 30.
  EXPECT_EQ(dialog.GetSpeedStep(), 2);
  struct Case {
    const char* speed;
    const char* shown;
  };
  // The step changes halfway between two speeds, and the halfway value goes up: 45 lies between 30
  // and 60 and shows 2x, 44 still 1x; 150 lies between 120 and 180 and shows 6x, 149 still 4x.
  // 2147483520 is the largest float below 2^31 and shows the top step, while 1e20 lies beyond the
  // range and shows the lowest.
  const Case cases[] = {{"11", "1/2"}, {"10", "1/4"}, {"45", "2x"}, {"44", "1x"}, {"300", "8x"},
                        {"5", "1/4"},  {"8", "1/4"},  {"240", "8x"}, {"150", "6x"}, {"149", "4x"},
                        // Typed values at and past the 32-bit range.
                        {"2147483520", "8x"}, {"1e20", "1/4"}, {"-1e20", "1/4"}};
  for (const Case& c : cases) {
    SetSilent("g_GameSpeed", c.speed);
    dialog.Refresh();
    EXPECT_EQ(dialog.GetSpeedText(), c.shown) << c.speed;
  }
}

TEST_F(ReplayControlTest, FasterAndSlowerStepAndRequestTheSpeed) {
  struct Case {
    const char* speed;  // the game's speed before the click
    bool faster;
    const char* shown;
    std::vector<std::string> sent;
  };
  // One step up from 30 is 2x, so 60 is requested. A quarter of 30 is 7.5 and is sent as 8. At
  // either end of the scale the click changes nothing and sends nothing.
  const Case cases[] = {
      {"30", true, "2x", {"from 0: speed 60"}},  {"30", false, "1/2", {"from 0: speed 15"}},
      {"180", true, "8x", {"from 0: speed 240"}}, {"240", true, "8x", {}},
      {"15", false, "1/4", {"from 0: speed 8"}},  {"8", false, "1/4", {}},
  };
  for (const Case& c : cases) {
    // The game's speed as the last request left it.
    CReplayControlDlg dialog;
    SetSilent("g_GameSpeed", c.speed);
    dialog.Refresh();
    // Cleared after the refresh, so that the list holds just what the click sends.
    ReplaySent().clear();
    (c.faster ? dialog.GetFasterButton() : dialog.GetSlowerButton())->Click();
    // The recorder applies nothing, so g_GameSpeed still has its old value here; the new text
    // comes from the click itself.
    EXPECT_EQ(dialog.GetSpeedText(), c.shown) << c.speed << c.faster;
    EXPECT_EQ(ReplaySent(), c.sent) << c.speed << c.faster;
  }
}

TEST_F(ReplayControlTest, PlayShowsWhilePausedAndBothRequestTheReplaysPause) {
  CReplayControlDlg dialog;
  // Either of the two flags alone counts as paused. The closing 0 checks that the Pause button
  // comes back.
  for (DWORD flags : {0u, 0x400u, 0x800u, 0u}) {
    // Both bits are cleared first; otherwise 0x400 from one pass would still be set in the next.
    SetFlags(0x400 | 0x800, false);
    SetFlags(flags, flags != 0);
    dialog.Refresh();
    EXPECT_EQ(dialog.GetPlayButton()->IsVisible(), flags != 0) << flags;
    EXPECT_EQ(dialog.GetPauseButton()->IsVisible(), flags == 0) << flags;
  }
  ReplaySent().clear();
  dialog.GetPauseButton()->Click();
  dialog.GetPlayButton()->Click();
  // The first number is the request, 1 to pause and 0 to go on; the second, the reason, is the
  // same for both buttons. The loop ended unpaused, so Play is hidden when clicked and still sends
  // its request.
  EXPECT_EQ(ReplaySent(), (std::vector<std::string>{"from 0: pause 1 1", "from 0: pause 0 1"}));
}

TEST_F(ReplayControlTest, AnObserverOfALiveGameHasThePlaybackSwitchedOff) {
  struct Case {
    int mode;
    bool observer;
    bool off;
  };
  // Only an observer outside replay mode loses the controls. The case without an observer stands
  // first because MakeObserver lasts through the later passes.
  const Case cases[] = {{0, false, false}, {0, true, true}, {1, true, true}, {kDialogModeReplay, true, false}};
  for (const Case& c : cases) {
    if (c.observer) MakeObserver();
    // Set before the dialog is built, because the buttons are checked straight after construction,
    // without a refresh.
    g_iReplayMode = c.mode;
    CReplayControlDlg dialog;
    // The casts give the braced list a single element type, which the range loop needs.
    for (CGuiObject* control : {static_cast<CGuiObject*>(dialog.GetPlayButton()),
                                static_cast<CGuiObject*>(dialog.GetPauseButton()),
                                static_cast<CGuiObject*>(dialog.GetFasterButton()),
                                static_cast<CGuiObject*>(dialog.GetSlowerButton())}) {
      EXPECT_EQ(control->IsDisabled(), c.off) << c.mode << c.observer;
    }
    // Pausing still swaps the buttons, which stay off.
    SetFlags(0x400, true);
    dialog.Refresh();
    EXPECT_TRUE(dialog.GetPlayButton()->IsVisible());
    EXPECT_FALSE(dialog.GetPauseButton()->IsVisible());
    EXPECT_EQ(dialog.GetPlayButton()->IsDisabled(), c.off);
    SetFlags(0x400, false);
  }
}

TEST_F(ReplayControlTest, TheFinishedBoxShowsOnceWithTheGamesChoices) {
  GameUI& ui = MakeUi();
  struct Case {
    bool multiplayer;
    // The user value of the button to click, not its position: in single player answer 1 is Quit
    // at position 2, in multiplayer answer 0 is Quit at position 1.
    int answer;
    std::vector<bool> buttons;
    const char* confirm;
  };
  // One caption stands in the middle, two at the ends.
  const Case cases[] = {{false, 0, {true, false, true}, "RestartConfirmBox"},
                        {false, 1, {true, false, true}, "QuitConfirmBox"},
                        {true, 0, {false, true, false}, "QuitConfirmBox"}};
  for (const Case& c : cases) {
    m_Switch.multiplayer = c.multiplayer;
    CReplayControlDlg dialog;
    // The unfinished state is refreshed first, to show that the box comes from the change to
    // finished and not from building the dialog.
    g_iReplayPeer = 0;
    dialog.Refresh();
    EXPECT_EQ(dialog.GetFinishedBox(), nullptr);
    g_iReplayPeer = kDialogPeerFinished;
    dialog.Refresh();
    CGameMessageBox* box = dialog.GetFinishedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName().GetText(), "ReplayFinishedBox");
    EXPECT_EQ(box->GetText(), "Replay Finished.");
    EXPECT_TRUE(box->IsVisible());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(box->HasButton(i), c.buttons[i]) << i;
    EXPECT_STREQ(box->GetButton(c.multiplayer ? 1 : 2).GetText().GetText(), "Quit");
    // The button is looked up by its answer. The box stays until the dialog's next refresh, so the
    // loop may go on using it after the click.
    for (int i = 0; i < 3; ++i) {
      if (box->HasButton(i) && box->GetButton(i).GetUserValue() == c.answer) box->GetButton(i).Click();
    }
    ASSERT_NE(ui.GetConfirmBox(), nullptr);
    EXPECT_STREQ(ui.GetConfirmBox()->GetName().GetText(), c.confirm);
    // The same UI serves all the cases, so its confirm box is put away before the next one.
    ui.GetConfirmBox()->SetVisible(false);
    // The box goes at the next frame and does not come again.
    dialog.Refresh();
    dialog.Refresh();
    EXPECT_EQ(dialog.GetFinishedBox(), nullptr);
    // The peer state still says finished, so the dialog has to remember that it has shown its box;
    // otherwise each refresh would bring a new one.
    EXPECT_TRUE(dialog.WasFinishedShown());
  }
}

TEST_F(ReplayControlTest, FogOfWarSwitchesOnlyForAnObserver) {
  CReplayControlDlg dialog;
  dialog.GetFogOfWarButton()->Click();
  EXPECT_EQ(Value("gfx_FogShader"), "1");
  // The dialog is not rebuilt after the change of role, so the click has to look up the player's
  // current state.
  MakeObserver();
  dialog.GetFogOfWarButton()->Click();
  EXPECT_EQ(Value("gfx_FogShader"), "0");
  dialog.GetFogOfWarButton()->Click();
  EXPECT_EQ(Value("gfx_FogShader"), "1");
}

// ---- the show-player dialog ---------------------------------------------------------

class ReplayShowPlayerTest : public ReplayControlTest {
 protected:
  void SetUp() override {
    ReplayControlTest::SetUp();
    // The layout places a row at top 40 with a height of 30. The expected row positions below
    // derive from these numbers.
    constexpr char kRow[] = R"(<Dialog Class="CGuiWindow" Name="ReplayPlayerRow" ObjectRect="10 40 310 70">
  <Property Name="TitleBarHeight">0</Property>
</Dialog>)";
    // strlen leaves the terminating zero out of the stored file.
    m_Files.Put(REPLAYSHOWPLAYER_ROW_LAYOUT, std::vector<BYTE>(kRow, kRow + std::strlen(kRow)));
    // Five players in scattered slots besides the local one.
    Make(2, "Ann", 0);
    Make(4, "Bob", 0);
    Make(7, "Cid", 1);
    Make(9, "Dee", 1);
    Make(11, "Ned", kTeamObservers);
  }
};

TEST_F(ReplayShowPlayerTest, RowsStackWithoutGapsAndPlayersWithoutTeamHaveNoBoxes) {
  CReplayShowPlayerDlg dialog;
  ASSERT_EQ(dialog.GetRowCount(), 6);
  // Row index against player slot. Rows follow the slots in rising order but stack by index: slot
  // 11 is row 5 and lies at 40 + 30 * 5 = 190, whatever slots are empty between.
  const int slots[6] = {0, 2, 4, 7, 9, 11};
  for (int i = 0; i < 6; ++i) {
    const CReplayShowPlayerRow* row = dialog.GetRow(i);
    EXPECT_EQ(row->GetPlayer(), slots[i]);
    EXPECT_EQ(row->GetObjectRect().top, 40 + 30 * i) << i;
    EXPECT_EQ(row->GetObjectRect().Height(), 30);
    const bool boxes = slots[i] != 11;
    EXPECT_EQ(row->GetVisionBox()->IsVisible(), boxes);
    EXPECT_EQ(row->GetObserveBox()->IsVisible(), boxes);
  }
  EXPECT_STREQ(dialog.GetRow(3)->GetNameLabel()->GetText().GetText(), "Cid");
  EXPECT_EQ(dialog.GetDialogFlags(), 0x0Eu);
  dialog.SetVisible(true);
  dialog.GetCloseButton()->Click();
  EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(ReplayShowPlayerTest, ClicksSendOnlyForAnObserverAndTheBoxesShowTheState) {
  struct Case {
    bool observer;
    std::vector<std::string> sent;
  };
  // The vision message names Cid's team and the box's state, the observe message his slot. The
  // plain player comes first, since the observer role outlasts its pass.
  const Case cases[] = {{false, {}}, {true, {"from 0: vision 1 1", "from 0: observe 7"}}};
  for (const Case& c : cases) {
    if (c.observer) MakeObserver();
    CReplayShowPlayerDlg dialog;
    CReplayShowPlayerRow* cid = dialog.GetRow(3);
    ReplaySent().clear();
    // The handler sends the box's present state, so the box is set before the call, as a real
    // click would have done.
    cid->GetVisionBox()->SetChecked(true);
    cid->OnVisionClicked(cid->GetVisionBox());
    cid->OnObserveClicked(cid->GetObserveBox());
    // A player without team sends nothing.
    dialog.GetRow(5)->OnObserveClicked(nullptr);
    EXPECT_EQ(ReplaySent(), c.sent) << c.observer;
    // Nothing was applied: the boxes show the table again.
    cid->Refresh();
    EXPECT_FALSE(cid->GetVisionBox()->IsChecked());
    EXPECT_FALSE(cid->GetObserveBox()->IsChecked());
  }
  // The observer's click shows once its message has run: sight really
  // given stays shown when a click clears the box.
  CPlayer::SetVisionGives(7, 0, true);
  CPlayer::SetVisionGives(9, 0, true);
  // The local player is still the observer from the last case, so this dialog's click does send.
  CReplayShowPlayerDlg dialog;
  CReplayShowPlayerRow* cid = dialog.GetRow(3);
  cid->Refresh();
  ASSERT_TRUE(cid->GetVisionBox()->IsChecked());
  ReplaySent().clear();
  cid->GetVisionBox()->SetChecked(false);
  cid->OnVisionClicked(cid->GetVisionBox());
  EXPECT_EQ(ReplaySent(), (std::vector<std::string>{"from 0: vision 1 0"}));
  cid->Refresh();
  // The recorder did not carry out the request, so the refresh reads sight that is still given and
  // undoes the cleared box.
  EXPECT_TRUE(cid->GetVisionBox()->IsChecked());
}

TEST_F(ReplayShowPlayerTest, TheBoxesFollowSharedSightAndTheViewedPlayer) {
  CReplayShowPlayerDlg dialog;
  // Team 1 (Cid and Dee) lets the local player see: both rows checked.
  CPlayer::SetVisionGives(7, 0, true);
  for (int i = 0; i < dialog.GetRowCount(); ++i) dialog.GetRow(i)->Refresh();
  // One of two team members is not enough: Dee gives no sight yet, so the team's box stays clear.
  EXPECT_FALSE(dialog.GetRow(3)->GetVisionBox()->IsChecked());
  CPlayer::SetVisionGives(9, 0, true);
  for (int i = 0; i < dialog.GetRowCount(); ++i) dialog.GetRow(i)->Refresh();
  EXPECT_TRUE(dialog.GetRow(3)->GetVisionBox()->IsChecked());
  EXPECT_TRUE(dialog.GetRow(4)->GetVisionBox()->IsChecked());
  EXPECT_FALSE(dialog.GetRow(5)->GetVisionBox()->IsChecked());
  // Observing himself: only his own row.
  ASSERT_EQ(CPlayer::GetLocalVisionId(), 0);
  for (int i = 0; i < dialog.GetRowCount(); ++i) EXPECT_EQ(dialog.GetRow(i)->GetObserveBox()->IsChecked(), i == 0) << i;
  // An observer who observes Dee: her row only.
  MakeObserver();
  // Follows MakeObserver, as viewing another player is tried here in the observer's role. The
  // check after it stops the test if the view did not change.
  CPlayer::SetLocalVision(9);
  ASSERT_EQ(CPlayer::GetLocalVisionId(), 9);
  for (int i = 0; i < dialog.GetRowCount(); ++i) dialog.GetRow(i)->Refresh();
  for (int i = 0; i < dialog.GetRowCount(); ++i) EXPECT_EQ(dialog.GetRow(i)->GetObserveBox()->IsChecked(), i == 4) << i;
}

TEST_F(ReplayControlTest, ShowPlayerOpensOneDialog) {
  CReplayControlDlg dialog;
  dialog.GetShowPlayerButton()->Click();
  CReplayShowPlayerDlg* shown = dialog.GetShowPlayerDialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsVisible());
  shown->SetVisible(false);
  dialog.GetShowPlayerButton()->Click();
  // The same pointer shows that the hidden dialog was brought back and no second one was made.
  EXPECT_EQ(dialog.GetShowPlayerDialog(), shown);
  EXPECT_TRUE(shown->IsVisible());
  shown->SetVisible(false);
}

}  // namespace
