// The in-game loop on the recording GUI: how each end request becomes the
// main phase, the guards of the passes, and the steps of the think.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "files/DebugMonitor.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/ObjectFlasherWindow.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "platform/win32/Win32ProcessSignals.h"

namespace {

using gameui_test::GameUiFixture;

// Runs the in-game interface through EnterGameUi, Think, ScrollMap and EndGameUi and checks the
// returned phase, the passes made, the console variables, the labels and the log. MakeUi sets up
// the interface behind g_pGameUi, and m_Loop stands in for the outer calls of the loop: it answers
// the message pump, supplies the game time, limits the passes and calls onPass inside each pass,
// which is where a test steps in. Map movements go to m_MapView, which records them. Much of the
// state is global (console variables, game flags, player records, the interface itself), so a test
// that loops over rows builds and deletes its own interface for each row where a clean start
// matters. Local objects hung into the HUD are taken out again before they go out of scope.
class GameUiLoopTest : public GameUiFixture {};

// A window whose SetVisible throws once armed.
class CThrowingWindow : public CGuiCustomWindow {
 public:
  CThrowingWindow() : CGuiCustomWindow("Thrower", SRect{0, 0, 10, 10}) {}
  // Throws before the base class runs, so an armed window keeps its visibility unchanged.
  void SetVisible(bool visible) override {
    if (armed) throw CXxxException(0x80041234u);
    CGuiCustomWindow::SetVisible(visible);
  }
  // Starts off, so the window can be built and put into the HUD first and throws only in the
  // stretch a test picks.
  bool armed = false;
};

// Each row makes its request inside the first pass and compares the phase, the number of passes
// and the box shown. A row that ends at once makes one pass. "close, second button" answers No, so
// the loop goes on to the limit of 3 passes and gives 4.
TEST_F(GameUiLoopTest, EndRequestsBecomeMainPhases) {
  struct SRow {
    const char* name;
    std::vector<bool> pumps;  // the pump's answers from the first pass
    int code;                 // a request made in the first pass (-1 none)
    // Passed on with the code, but it brings up a box only for codes 0 and 3 here. Codes 4 and 5
    // end the loop at once even with it set, and so does code 6 in the preview mode.
    bool ask;
    bool preview;             // the in-game movie preview mode
    bool vsp;                 // the scenario preview switch
    const char* box;          // the box shown in the first pass (null: none)
    int answer;               // the answer the player clicks (-1 none)
    // What EnterGameUi must return; -1 stands for the codes 1, 2, 7 and 9, which lead to no main
    // phase.
    int phase;
    int passes;
  };
  // The last four rows change only the mode. In the preview mode neither an exit nor a close asks,
  // and both give 1. With the scenario preview switch the main menu's 4 becomes 1, while a restart
  // keeps its 3.
  const SRow rows[] = {
      {"close, first button", {false}, -1, false, false, false, "ExitConfirmBox", 0, 1, 1},
      {"close, second button", {false}, -1, false, false, false, "ExitConfirmBox", 1, 4, 3},
      {"restart at once", {}, 4, true, false, false, nullptr, -1, 3, 1},
      {"campaign", {}, 5, true, false, false, nullptr, -1, 5, 1},
      {"main menu unasked", {}, 0, false, false, false, nullptr, -1, 4, 1},
      {"quit asked, yes", {}, 0, true, false, false, "QuitConfirmBox", 0, 4, 1},
      {"restart asked, yes", {}, 3, true, false, false, "RestartConfirmBox", 0, 3, 1},
      {"code 1", {}, 1, true, false, false, nullptr, -1, -1, 1},
      {"code 2", {}, 2, true, false, false, nullptr, -1, -1, 1},
      {"keep watching stored", {}, 7, true, false, false, nullptr, -1, -1, 1},
      {"code 9", {}, 9, true, false, false, nullptr, -1, -1, 1},
      {"load a saved game", {}, 8, false, false, false, nullptr, -1, 7, 1},
      {"preview: exit at once", {}, 6, true, true, false, nullptr, -1, 1, 1},
      {"preview: close at once", {false}, -1, false, true, false, nullptr, -1, 1, 1},
      {"vsp: main menu gives 1", {}, 0, false, false, true, nullptr, -1, 1, 1},
      {"vsp: restart stays 3", {}, 4, true, false, true, nullptr, -1, 3, 1},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    MakeUi();
    // A fresh recorder for each row, so the pass and frame counts begin at zero and no hook of the
    // row before is left.
    m_Loop = gameui_test::CLoopRecorder{};
    m_Loop.maxPasses = 3;
    m_Loop.pumpAnswers = row.pumps;
    g_Startup.commandLine.bIngameTool = row.preview;
    g_Startup.commandLine.bPreviewSettings = row.vsp;
    std::string shown, text, yes, no, middle;
    m_Loop.onPass = [&](int pass) {
      // Later passes leave the box alone; otherwise the request would be made again after a No.
      if (pass != 1) return;
      if (row.code >= 0) g_pGameUi->ShowConfirmBox(row.code, row.ask);
      // Rows with a false pump answer make no request of their own: their box comes from the close
      // and is already up when onPass runs.
      CGameMessageBox* box = g_pGameUi->GetConfirmBox();
      if (box == nullptr) return;
      shown = box->GetName().GetText();
      text = box->GetText();
      yes = box->GetButton(0).GetText().GetText();
      // Two captions take the outer buttons; the right one answers 1.
      no = box->GetButton(2).GetText().GetText();
      middle = box->HasButton(1) ? "middle" : "";
      EXPECT_TRUE(box->IsVisible());
      EXPECT_EQ(box->GetParent(), GuiGetActiveDesktop());
      // The row's answer counts captions, not button places: answer 1 (No) is clicked on button 2,
      // as the middle button does not exist.
      if (row.answer >= 0) box->GetButton(row.answer == 1 ? 2 : row.answer).Click();
    };
    EXPECT_EQ(ui::globals::EnterGameUi(), row.phase);
    EXPECT_EQ(m_Loop.passes, row.passes);
    EXPECT_EQ(m_Loop.frames, row.passes + 1);  // each pass and the end's frame
    if (row.box != nullptr) {
      EXPECT_EQ(shown, row.box);
      // Only code 3 has the restart text; the close and code 0 share the quit text, although their
      // boxes have different names.
      EXPECT_EQ(text, std::string(row.code == 3 ? "Are you sure you want\n   to restart scenario?"
                                                : "Are you sure you want to quit?"));
      EXPECT_EQ(yes, "Yes");
      EXPECT_EQ(no, "No");
      EXPECT_EQ(middle, "");
    } else {
      EXPECT_EQ(shown, "");
    }
    // The answered box is gone with the interface's next step.
    EXPECT_EQ(g_pGameUi->GetConfirmBox(), nullptr);
    ui::globals::DeleteGameUi();
    // Searches the whole desktop by name, so a box that was merely dropped from the interface but
    // still hangs in the window tree would be found.
    EXPECT_EQ(GuiGetActiveDesktop()->FindChild(row.box != nullptr ? row.box : "QuitConfirmBox", true), nullptr);
  }
}

TEST_F(GameUiLoopTest, CloseRequestIsTakenOnceByTheBox) {
  MakeUi();
  m_Loop.maxPasses = 4;
  // Requested before the loop starts, so the first pump call already reports it.
  GuiRequestQuit();
  int boxes = 0;
  m_Loop.onPass = [&](int) { boxes += g_pGameUi->GetConfirmBox() != nullptr ? 1 : 0; };
  // The real pump reports the request once; the box stays up.
  struct CRealPump : gameui_test::CLoopRecorder {
    // Goes past the recorder's scripted answers to the interface's own pump, which reads the quit
    // flag of the GUI; the rest stays recorded.
    bool PumpMessages() override { return IGameUiLoopCalls::PumpMessages(); }
  } pump;
  pump.maxPasses = 4;
  pump.onPass = m_Loop.onPass;
  SetGameUiLoopCalls(&pump);
  EXPECT_EQ(ui::globals::EnterGameUi(), 4);
  EXPECT_EQ(boxes, 4);  // shown in the first pass and up in every pass after
  // The pump has taken the flag back. If it stayed set, each pass would report the close again.
  EXPECT_FALSE(g_pGui->m_bQuit);
}

TEST_F(GameUiLoopTest, AStopSignalEndsTheProgramWithoutAskingAlsoOverAnOpenBox) {
  // Both the pump and the stop query are the real ones here, so the signal noted below reaches the
  // loop by its normal way.
  struct CRealPump : gameui_test::CLoopRecorder {
    bool PumpMessages() override { return IGameUiLoopCalls::PumpMessages(); }
    bool StopRequested() override { return IGameUiLoopCalls::StopRequested(); }
  };
  for (const bool closedFirst : {false, true}) {
    SCOPED_TRACE(closedFirst ? "the exit box is up" : "no box");
    MakeUi();
    CRealPump pump;
    pump.maxPasses = 6;
    bool boxSeen = false;
    pump.onPass = [&](int pass) {
      boxSeen = boxSeen || g_pGameUi->GetConfirmBox() != nullptr;
      // The window's close first (the box asks), then the system's stop.
      if (pass == 1 && closedFirst) GuiRequestQuit();
      // With the box, the close comes in pass 1, the box is seen from pass 2 and the signal comes
      // in pass 3, so pass 4 is the last. Without it, the signal in pass 1 makes pass 2 the last.
      if (pass == (closedFirst ? 3 : 1)) XxxNoteStopSignal(SIGTERM);
    };
    SetGameUiLoopCalls(&pump);
    EXPECT_EQ(ui::globals::EnterGameUi(), 1);
    EXPECT_EQ(pump.passes, closedFirst ? 4 : 2);  // the pass after the signal is the last
    EXPECT_EQ(boxSeen, closedFirst);
    EXPECT_EQ(g_pGameUi->GetConfirmBox(), nullptr);
    // The signal note and the quit flag are global; left set, they would end the next row's loop
    // early.
    XxxClearStopSignal();
    g_pGui->m_bQuit = false;
    ui::globals::DeleteGameUi();
  }
}

// The load request survives only the end that uses it: code 7 empties the variable and gives -1,
// while the load code gives 7 and leaves "Game2" for whoever loads it.
TEST_F(GameUiLoopTest, StoredKeepWatchingCodeGivesMinusOneAndClearsTheLoadRequest) {
  GameUI& ui = MakeUi();
  g_pConsole->SetVariableText(g_pConsole->FindVariable("ui_LoadGameRequest"), "Game1");
  ui.SetEndCode(GAMEUI_END_KEEPWATCHING);
  EXPECT_EQ(ui.EndGameUi(), -1);
  EXPECT_EQ(Value("ui_LoadGameRequest"), "");
  g_pConsole->SetVariableText(g_pConsole->FindVariable("ui_LoadGameRequest"), "Game2");
  ui.SetEndCode(GAMEUI_END_LOADGAME);
  EXPECT_EQ(ui.EndGameUi(), 7);
  EXPECT_EQ(Value("ui_LoadGameRequest"), "Game2");
}

TEST_F(GameUiLoopTest, ThrowInThinkIsLoggedAndLeavesTheLoop) {
  MakeUi();
  m_MapView.moves.clear();
  // A pressed camera key makes the scroll step of Think call MoveCamera, which is where the view
  // below throws.
  SetSilent("ui_CameraGoLeft", "1");
  struct CThrowingView : gameui_test::CMapViewRecorder {
    void MoveCamera(float, float) override { throw CXxxException(0x80041234u); }
  } view;
  g_pGameUi->Hud().pMapViewCalls = &view;
  const std::size_t start = XxxMainLogText().size();
  bool thrown = false;
  try {
    ui::globals::EnterGameUi();
  } catch (CXxxCException& e) {
    thrown = e.GetCode() == 0x80041234u;
  }
  EXPECT_TRUE(thrown);
  // The exception leaves in the first pass; it is logged and then passed on to the caller, not
  // swallowed.
  EXPECT_EQ(m_Loop.passes, 1);
  EXPECT_NE(LogSince(start).find("Ui Think crash [0x80041234"), std::string::npos);
  // The view lives on this function's stack, so the HUD must let go of it before the test returns.
  g_pGameUi->Hud().pMapViewCalls = nullptr;
}

TEST_F(GameUiLoopTest, ThrowAtEntryIsLoggedAndTheLoopRuns) {
  MakeUi();
  CThrowingWindow bar;
  g_pGameUi->Hud().pTopBar = &bar;
  bar.armed = true;
  m_Loop.maxPasses = 2;
  // Disarmed in the first pass, so that only the entry throws and a later change of the bar's
  // visibility goes through.
  m_Loop.onPass = [&](int) { bar.armed = false; };
  const std::size_t start = XxxMainLogText().size();
  // Unlike a throw in the think, one at the entry does not reach the caller: the loop makes both
  // its passes and ends normally.
  EXPECT_EQ(ui::globals::EnterGameUi(), 4);
  EXPECT_EQ(m_Loop.passes, 2);
  EXPECT_NE(LogSince(start).find("Gui Enter crash [0x80041234"), std::string::npos);
  bar.armed = false;
  g_pGameUi->Hud().pTopBar = nullptr;
}

// The exception reaches the caller in both rows; the dumped flag decides only whether the log line
// is written.
TEST_F(GameUiLoopTest, ThrowInTheSessionIsLoggedUnlessTheServerDumped) {
  for (const bool dumped : {false, true}) {
    SCOPED_TRACE(dumped);
    MakeUi();
    struct CThrowingSession : gameui_test::CLoopRecorder {
      void GameControlThink() override { throw CXxxException(0x80041235u); }
    } session;
    session.dumped = dumped;
    SetGameUiLoopCalls(&session);
    const std::size_t start = XxxMainLogText().size();
    bool thrown = false;
    try {
      ui::globals::EnterGameUi();
    } catch (CXxxCException& e) {
      thrown = e.GetCode() == 0x80041235u;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(LogSince(start).find("Game Control Loop crash [0x80041235") != std::string::npos, !dumped);
    // The session object ends with this round of the loop, so the fixture's recorder takes its
    // place before the interface is deleted.
    SetGameUiLoopCalls(&m_Loop);
    ui::globals::DeleteGameUi();
  }
}

TEST_F(GameUiLoopTest, IdleWorkersStepRunsAtMostOncePer241Milliseconds) {
  GameUI& ui = MakeUi();
  struct SStep {
    DWORD time;
    int count;
  };
  // The first step runs at once, even at time 0. The next needs a full 241 ms since the last run:
  // 240 is too early, 241 runs, and from there 481 is 240 ms later and too early, while 482 runs.
  const SStep steps[] = {{0, 1}, {0, 1}, {100, 1}, {240, 1}, {241, 2}, {300, 2}, {481, 2}, {482, 3}, {482, 3}};
  for (const SStep& step : steps) {
    m_Loop.gameTime = step.time;
    ui.Think();
    EXPECT_EQ(ui.GetIdleWorkersCount(), step.count) << step.time;
  }
}

// Each pass of the interface lets the scenario's frames over HUD controls go
// once their lifetime is over.
DWORD g_dwGameUiFlasherNow = 0;
TEST_F(GameUiLoopTest, ThinkDeletesFramesOverControlsWhoseLifetimeIsOver) {
  GameUI& ui = MakeUi();
  ASSERT_NE(GetGameTriggerPresentation(), nullptr);
  auto* control = new CGuiLabel("Quest", SRect{10, 10, 40, 30});
  GuiGetActiveDesktop()->AddChild(control);
  g_dwGameUiFlasherNow = 0;
  // The clock is a lambda without captures, so the time it reads has to be a variable outside the
  // test. The frame's lifetime is 100, and the jump to 500 below puts it well past that.
  auto* flasher = new CObjectFlasherWindow(control, 100, [] { return g_dwGameUiFlasherNow; });
  GuiGetActiveDesktop()->AddChild(flasher);
  ui.Think();
  EXPECT_EQ(GameTriggerPresentation::GetFlashers().size(), 1u);
  g_dwGameUiFlasherNow = 500;
  flasher->Draw();  // past its lifetime: it closes
  ASSERT_TRUE(flasher->IsClosed());
  // Going away takes two steps: Draw closes the frame, and the next Think takes it off the list.
  // The pointer is not used after this.
  ui.Think();
  EXPECT_TRUE(GameTriggerPresentation::GetFlashers().empty());
  // The frame over the control has gone first; then the control is detached from the desktop and
  // deleted by the test, which created it.
  GuiGetActiveDesktop()->RemoveChild(control);
  delete control;
  ui::globals::DeleteGameUi();
}

TEST_F(GameUiLoopTest, PausedThinkStopsAfterScrollWithTheNormalCursor) {
  for (const DWORD pause : {GAMECONTROL_FLAG_PAUSED_USER, GAMECONTROL_FLAG_PAUSED_MESSAGE}) {
    SCOPED_TRACE(pause);
    GameUI& ui = MakeUi();
    m_MapView.moves.clear();
    m_MapView.mode = MAPVIEW_MODE_BADTARGET;  // unpaused, this shows the yellow cursor
    SetSilent("ui_CameraGoRight", "1");
    SetFlags(pause, true);
    ui.Think();
    EXPECT_EQ(ui.GetLastCursor(), kCursorNormal);
    // The pause returns before the idle workers' step, so the count stays 0 until the unpaused
    // Think below makes it 1.
    EXPECT_EQ(ui.GetIdleWorkersCount(), 0);
    EXPECT_EQ(m_MapView.moves.size(), 1u);  // the scroll step still ran
    SetFlags(pause, false);
    ui.Think();
    EXPECT_EQ(ui.GetLastCursor(), kCursorYellow);
    EXPECT_EQ(ui.GetIdleWorkersCount(), 1);
    SetSilent("ui_CameraGoRight", "0");
    m_MapView.mode = MAPVIEW_MODE_NORMAL;
    ui::globals::DeleteGameUi();
  }
}

TEST_F(GameUiLoopTest, ResourceLabelsAreRewrittenOnlyWhenForcedOrChanged) {
  GameUI& ui = MakeUi();
  CPlayer::SetLocalPlayer(0);
  CGuiLabel wood("Wood", SRect{0, 0, 50, 20}), gold("Gold", SRect{0, 0, 50, 20}), gem("Gem", SRect{0, 0, 50, 20}),
      head("Head", SRect{0, 0, 50, 20});
  // The HUD's label order is wood, gold, gem, headroom, whereas the record holds gold at 0 and
  // wood at 1. The different amounts would show a mix-up of the two.
  CGuiLabel* labels[4] = {&wood, &gold, &gem, &head};
  for (int i = 0; i < 4; ++i) ui.Hud().apResourceLabels[i] = labels[i];
  SPlayerRecord& record = g_aPlayerRecords[0];
  // A copy of the whole record, written back at the end, because the records are global.
  const SPlayerRecord saved = record;
  CPlayer::Get(0)->SetNationId(0);
  record.afResources[0] = 250.9f;   // gold
  record.afResources[1] = 99.5f;    // wood
  record.afResources[2] = 0.4f;     // gem
  record.aiHeadroomUsed[0] = 10;
  record.aiHeadroomProvided[0] = 12;
  record.aiHeadroomMax[0] = 11;
  const auto text = [](CGuiLabel& label) { return std::string(label.GetText().GetText()); };
  ui.UpdateResourceLabels(true);
  // Amounts are cut, not rounded: 99.5 shows 99 and 250.9 shows 250.
  EXPECT_EQ(text(wood), "99");
  EXPECT_EQ(text(gold), "250");
  EXPECT_EQ(text(gem), "0");
  // The limit shown is the smaller of what is provided (12) and the maximum (11), hence 10/11.
  EXPECT_EQ(text(head), "10/11");
  // Unchanged values are not written again.
  wood.SetPropertyByName("Text", "x");
  // Marker texts put in behind the interface's back: they stay as long as no update writes the
  // label, so they tell a skipped write from a repeated one.
  head.SetPropertyByName("Text", "y");
  ui.UpdateResourceLabels(false);
  EXPECT_EQ(text(wood), "x");
  EXPECT_EQ(text(head), "y");
  // At the limit the count stays plain; one above it turns red.
  record.aiHeadroomUsed[0] = 11;
  ui.UpdateResourceLabels(false);
  EXPECT_EQ(text(head), "11/11");
  EXPECT_EQ(text(wood), "x");
  record.aiHeadroomUsed[0] = 12;
  ui.UpdateResourceLabels(false);
  // The colour code stands in front of the count, so the label's text is more than the visible
  // 12/11.
  EXPECT_EQ(text(head), "\bFFFF000012/11");
  record.afResources[1] = 100.2f;
  ui.UpdateResourceLabels(false);
  EXPECT_EQ(text(wood), "100");
  // A whole amount shows as it is, odd or even.
  record.afResources[2] = 35.0f;
  ui.UpdateResourceLabels(false);
  EXPECT_EQ(text(gem), "35");
  record.afResources[2] = 0.4f;
  ui.UpdateResourceLabels(true);
  EXPECT_EQ(text(gem), "0");
  // A replay's viewer, record 15 without resources of its own, reads the
  // figures of the player it watches.
  CPlayer* viewer = CPlayer::Get(15);
  const BYTE watched = viewer->GetImpersonated();
  const int mode = g_PlayerSession.iGameMode;
  // The replay mode is on only while the watched player is set and is put back before the labels
  // are updated; the assertion below makes sure that the setting took hold.
  g_PlayerSession.iGameMode = kSessionReplay;
  viewer->SetImpersonated(0);
  g_PlayerSession.iGameMode = mode;
  ASSERT_EQ(viewer->GetImpersonated(), 0);
  CPlayer::SetLocalPlayer(15);
  // A new value in record 0, so that 3/11 can come only from the watched player's record and not
  // from the text written before.
  record.aiHeadroomUsed[0] = 3;
  ui.UpdateResourceLabels(true);
  EXPECT_EQ(text(gold), "250");
  EXPECT_EQ(text(wood), "100");
  EXPECT_EQ(text(head), "3/11");
  viewer->SetImpersonated(watched);
  CPlayer::SetLocalPlayer(0);
  // The labels are local objects; the HUD must not keep pointers to them after the test.
  for (CGuiLabel*& label : ui.Hud().apResourceLabels) label = nullptr;
  record = saved;
}

TEST_F(GameUiLoopTest, ScrollMapStepsByTheTimeSinceTheLastStep) {
  GameUI& ui = MakeUi();
  struct SCase {
    const char* left;
    const char* right;
    const char* forward;
    const char* back;
    float sideways;
    float ahead;
  };
  // ui_CameraScrollFactor is 2.00 by default.
  const SCase cases[] = {
      {"1", "1", "0", "0", 0.0f, 0.0f}, {"1", "0", "0", "0", -2.0f, 0.0f}, {"0", "1", "1", "0", 2.0f, -2.0f},
      {"0", "0", "0", "1", 0.0f, 2.0f}, {"0", "0", "1", "1", 0.0f, 0.0f},
  };
  // Opposite keys cancel out and give no movement at all, not a movement of zero. Left and forward
  // are negative, right and back positive.
  for (const SCase& c : cases) {
    SetSilent("ui_CameraGoLeft", c.left);
    SetSilent("ui_CameraGoRight", c.right);
    SetSilent("ui_CameraGoForward", c.forward);
    SetSilent("ui_CameraGoBack", c.back);
    m_MapView.moves.clear();
    ui.ScrollMap();  // the first step after a stop: factor 1.0
    if (c.sideways == 0.0f && c.ahead == 0.0f) {
      EXPECT_TRUE(m_MapView.moves.empty());
      continue;
    }
    ASSERT_EQ(m_MapView.moves.size(), 1u);
    EXPECT_FLOAT_EQ(m_MapView.moves[0].first, c.sideways);
    EXPECT_FLOAT_EQ(m_MapView.moves[0].second, c.ahead);
    s_dwNow += 10;
    ui.ScrollMap();  // 10 ms later: factor 0.3
    ASSERT_EQ(m_MapView.moves.size(), 2u);
    // The step grows with the time passed: 0.03 per ms times 10 ms is 0.3, so a sideways speed of
    // 2.0 moves the camera by 0.6.
    EXPECT_FLOAT_EQ(m_MapView.moves[1].first, 0.03f * 10.0f * c.sideways);
    EXPECT_FLOAT_EQ(m_MapView.moves[1].second, 0.03f * 10.0f * c.ahead);
    // A stop forgets the tick.
    SetSilent("ui_CameraGoLeft", "0");
    SetSilent("ui_CameraGoRight", "0");
    SetSilent("ui_CameraGoForward", "0");
    SetSilent("ui_CameraGoBack", "0");
    // Without this step with no key pressed, the next case would count its time from the old tick
    // and not start with the factor 1.0.
    ui.ScrollMap();
  }
  // Edge speeds are cleared while map scrolling is disabled.
  ui.SetEdgeScroll(1.0f, 1.0f);
  SetSilent("ui_DisableMapScroll", "1");
  m_MapView.moves.clear();
  ui.ScrollMap();
  EXPECT_EQ(ui.GetEdgeScrollX(), 0.0f);
  EXPECT_EQ(ui.GetEdgeScrollY(), 0.0f);
  EXPECT_TRUE(m_MapView.moves.empty());
}

TEST_F(GameUiLoopTest, GameStartSwitchesGroupsAndTheEndSwitchesThemOff) {
  // The interface's own "Chat", registered locked with its variables.
  const int chat = g_pConsole->FindCommand("Chat");
  ASSERT_GT(chat, 0);
  EXPECT_NE(g_pConsole->GetCommandFlags(chat) & CONSOLE_FLAG_INTERNAL, 0u);
  AddRemotePlayer();
  // Both variables are set to the opposite of what the start must leave, so the checks after
  // StartGameUi cannot pass by chance.
  SetSilent("gfx_Fogshader", "0");
  SetSilent("ui_Formation", "1");
  SetFlags(GAMECONTROL_FLAG_TUTORIAL, true);
  GameUI& ui = MakeUi();
  CGuiButton formation("SetFormation", SRect{0, 0, 10, 10});
  int clicks = 0;
  struct SCount {
    int* n;
    INT Clicked(CGuiButton*) { return ++*n; }
  } count{&clicks};
  // The sink only counts, which shows that the start clicks the button exactly once.
  CGuiButtonEventSink sink(&count, &SCount::Clicked);
  formation.m_Clicked.Add(&sink);
  ui.Hud().pSetFormationButton = &formation;
  ui::globals::StartGameUi(nullptr);
  EXPECT_EQ(Value("gfx_Fogshader"), "1");
  EXPECT_EQ(Value("ui_Formation"), "0");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(ui.HasPlayBegun());
  EXPECT_EQ(g_pConsole->GetCommandFlags(chat) & CONSOLE_FLAG_INTERNAL, 0u);
  for (const char* name : {"Game", "GameUnits", "Control"}) {
    EXPECT_TRUE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup(name))) << name;
  }
  // "Game" is the pushed group: pushing it again answers it as the one before.
  CBindGroup* game = g_pConsole->FindBindGroup("Game");
  EXPECT_EQ(g_pConsole->PushBindGroup(game), game);
  // The end: groups off, "Chat" locked, the screen fades out.
  g_byGuiFadeLevel = 0;
  ui.SetEndCode(GAMEUI_END_MAINMENU);
  EXPECT_EQ(ui.EndGameUi(), 4);
  for (const char* name : {"Game", "GameUnits", "Control"}) {
    EXPECT_FALSE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup(name))) << name;
  }
  EXPECT_NE(g_pConsole->GetCommandFlags(chat) & CONSOLE_FLAG_INTERNAL, 0u);
  EXPECT_TRUE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 255);
  ui.Hud().pSetFormationButton = nullptr;
}

TEST_F(GameUiLoopTest, InterludeEndsWithoutTheFadeAndTheEndClearsTheDebugLines) {
  ASSERT_EQ(CreateDebugMonitor(), 0u);
  const int first = g_pDebugMonitor->CreateLine(0, 0, 100, 20);
  const int second = g_pDebugMonitor->CreateLine(0, 20, 100, 40);
  g_pDebugMonitor->PrintLine(first, "one");
  g_pDebugMonitor->PrintLine(second, "two");
  // The flag alone holds back the fade; the debug lines are emptied all the same. Two lines are
  // used to show that the clearing does not stop at the first.
  SetFlags(GAMECONTROL_FLAG_INTERLUDE, true);
  GameUI& ui = MakeUi();
  ui.EndGameUi();
  EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_pDebugMonitor->GetLine(first)->text, "");
  EXPECT_EQ(g_pDebugMonitor->GetLine(second)->text, "");
  ReleaseDebugMonitor();
}

}  // namespace
