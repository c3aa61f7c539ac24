// The screen base on the recording GUI: the front end's frame and its
// event, phase requests and the screen shown after them, the keys of a
// screen, its remembered focus, the version label, the registry of
// BuildMenus, the main desktop and the shade.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/GuiAnimators.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "menus/MainDesktop.h"
#include "menus/MenuFrame.h"
#include "menus/MenuScreen.h"
#include "menus/ScreenEffects.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/NetSystem.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// A screen with a default button "Start" (Enter) and "Back" (Escape).
class CTestScreen : public CMenuScreen {
 public:
  // Each sink binds this screen to one of its methods; the buttons know only the sink, so a click
  // comes back here through it.
  explicit CTestScreen(const char* name) : CMenuScreen(name), m_StartSink(this, &CTestScreen::OnStart),
                                           m_BackSink(this, &CTestScreen::OnBack) {
    m_pStart = new CGuiButton("Start", SRect{100, 100, 200, 130});
    m_pBack = new CGuiButton("Back", SRect{100, 140, 200, 170});
    m_pName = new CGuiLabel("NameLbl", SRect{100, 180, 200, 200});
    // The casts give the braced list one element type. A list mixing CGuiButton* and CGuiLabel*
    // would not compile.
    for (CGuiObject* child : {static_cast<CGuiObject*>(m_pStart), static_cast<CGuiObject*>(m_pBack),
                              static_cast<CGuiObject*>(m_pName)}) {
      AddChild(child);
    }
    m_pStart->m_Clicked.Add(&m_StartSink);
    m_pBack->m_Clicked.Add(&m_BackSink);
  }
  // The base sees the key first, and any non-zero answer ends the matter. The two buttons are
  // tried only for a key the base let through, which
  // TheBaseTakesEveryKeyWhileTheScreenCannotTakeKeys relies on.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override {
    if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
    return MenuPressKeyButton(event, down, m_pStart, m_pBack) ? 1 : 0;
  }
  INT OnStart(CGuiButton*) {
    ++m_nStarts;
    return 0;
  }
  INT OnBack(CGuiButton*) {
    ++m_nBacks;
    return 0;
  }

  CGuiButton* m_pStart;
  CGuiButton* m_pBack;
  CGuiLabel* m_pName;
  int m_nStarts = 0;
  int m_nBacks = 0;
  CGuiButtonEventSink m_StartSink;
  CGuiButtonEventSink m_BackSink;
};

// The registry is given the address of this pointer, fills it when BuildMenus makes the screen and
// empties it when the screen is deleted. It stands outside the fixture so that the address stays
// valid between tests.
CMenuScreen* g_pRegisteredScreen = nullptr;
// The maker is a plain function without a context, so its count is kept here. It lasts from test
// to test; a test that reads it sets it to 0 first.
int g_nScreensMade = 0;
CMenuScreen* MakeRegisteredScreen() {
  ++g_nScreensMade;
  return new CTestScreen("RegisteredScreen");
}

class MenuScreenTest : public menus_test::MenuFixture {
 protected:
  // The old front end and its actions go before BuildMenus, so that each test starts from a newly
  // built one. The screen is added last because GetMainMenuDesktop must have a desktop to give. It
  // is not shown here: tests that need it visible show it themselves.
  void SetUp() override {
    MenuFixture::SetUp();
    ui::ReleaseFrontEnd();
    ui::SetFrontEndActions({});
    BuildMenus();
    m_pScreen = new CTestScreen("TestScreen");
    ui::GetMainMenuDesktop()->AddChild(m_pScreen);
  }
  // Mirrors SetUp: the front end is released while the GUI of the base fixture still stands, and
  // the actions are emptied so that none reaches the next test.
  void TearDown() override {
    ui::ReleaseFrontEnd();
    ui::SetFrontEndActions({});
    MenuFixture::TearDown();
  }

  // The count rises before the hook runs, so the first frame is number 1. It goes on over several
  // loops within one test.
  INT OnFrame() {
    ++m_nFrames;
    if (m_OnFrame) m_OnFrame(m_nFrames);
    return 0;
  }

  CTestScreen* m_pScreen = nullptr;
  int m_nFrames = 0;
  std::function<void(int)> m_OnFrame;
  // Not connected by SetUp: a test that wants the event adds this sink and removes it again at its
  // end, because the sink goes with the fixture.
  CFrontEndFrameSink m_FrameSink{this, &MenuScreenTest::OnFrame};
};

// Two probes fix the order. The draw count read inside the event shows that the drawing came
// before it, and a time-out changed inside the event shows whether a network step came after it.
TEST_F(MenuScreenTest, EveryFrameFiresTheFrameEventOnceBetweenTheGuiFrameAndTheNetworkStep) {
  FrontEndFrameEvent().Add(&m_FrameSink);
  // Drawn frames, counted by a window on the desktop.
  int draws = 0;
  std::vector<int> drawsAtEvent;
  auto* watcher = new CGuiCustomWindow("Watcher", SRect{0, 0, 1, 1});
  // The hook runs when the window is drawn, so draws counts the frames that really reached the
  // drawing.
  watcher->m_DrawHooks.push_back([&draws]() -> INT { return ++draws; });
  GuiGetActiveDesktop()->AddChild(watcher);
  // A held save time-out is put back by every network step: a time-out set
  // by the event stays only when no network step followed it.
  const DWORD timeout = CNet::GetOnlineTimeout();
  CNet::HoldSaveTimeout(1234);
  // 999 differs from the held 1234, so the value read after a frame tells which of the two was
  // written last.
  m_OnFrame = [&](int) {
    drawsAtEvent.push_back(draws);
    CNet::SetOnlineTimeout(999);
  };
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(RunMenuFrame());
  EXPECT_EQ(m_nFrames, 10);
  // The event of frame n sees n draws. Fired before the drawing, it would see 0 to 9 instead.
  EXPECT_EQ(drawsAtEvent, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(CNet::GetOnlineTimeout(), 1234u);
  // The second argument leaves out the network step: the event's 999 stays, while the event itself
  // still fires and counts as frame 11.
  ASSERT_TRUE(RunMenuFrame(true, false));
  EXPECT_EQ(CNet::GetOnlineTimeout(), 999u);
  // The hold is let go before the old time-out is put back; a hold still in force would overwrite
  // it at the next network step.
  CNet::HoldSaveTimeout(0);
  CNet::SetOnlineTimeout(timeout);
  // Closing: false, and no event.
  GuiRequestQuit();
  EXPECT_FALSE(RunMenuFrame());
  // Ten full frames and the one without the network step make 11; the closing frame adds none.
  EXPECT_EQ(m_nFrames, 11);
  FrontEndFrameEvent().Remove(&m_FrameSink);
}

TEST_F(MenuScreenTest, AFrameWithoutInputDropsTheQueuedKeys) {
  m_pScreen->SetVisible(true);
  // The key goes to the focus, so the screen must hold it, or a count of 0 would prove nothing.
  GuiSetFocus(m_pScreen);
  PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(RunMenuFrame(false, true));
  EXPECT_EQ(m_pScreen->m_nStarts, 0);
  // The same key again, this time with input. A count of 1 shows that the first key was dropped
  // and not merely put off; otherwise both would arrive and give 2.
  PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(RunMenuFrame());
  EXPECT_EQ(m_pScreen->m_nStarts, 1);
  // Empties the key queue so that nothing of this test is left in it for the next one.
  GuiProcessKeyQueue();
}

// Frames are numbered across three loops. The first runs frames 1 to 3 and ends on the request,
// the second runs 4 to 6 with the screen shown from its first frame, and the third ends in frame
// 7.
TEST_F(MenuScreenTest, APhaseRequestEndsTheLoopAndTheNextLoopShowsTheScreen) {
  FrontEndFrameEvent().Add(&m_FrameSink);
  std::vector<bool> shownAtFrame;
  m_OnFrame = [&](int frame) {
    shownAtFrame.push_back(m_pScreen->IsVisible());
    if (frame == 2) {
      // Only a game's start or a cinematic can be asked for.
      EXPECT_FALSE(RequestMainPhase(3, m_pScreen));
      EXPECT_FALSE(RequestMainPhase(1, m_pScreen));
    }
    if (frame == 3) {
      // Hidden explicitly, so that its being visible in frame 4 can come only from the return to
      // it.
      m_pScreen->SetVisible(false);
      EXPECT_TRUE(RequestMainPhase(MENU_PHASE_START_GAME, m_pScreen));
    }
    if (frame == 6) ui::EndMainMenu(FRONTEND_PHASE_QUIT);
  };
  bool changed = false;
  // The loop's result is the phase that was asked for: the refused requests of frame 2 neither
  // ended it nor changed the result.
  EXPECT_EQ(RunMainMenuLoop(changed), 2);
  EXPECT_EQ(m_nFrames, 3);
  EXPECT_EQ(RunMainMenuLoop(changed), FRONTEND_PHASE_QUIT);
  EXPECT_EQ(shownAtFrame, (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "MainMenu");
  // The return happens once; a cinematic without a screen returns to the menu.
  m_pScreen->SetVisible(false);
  m_OnFrame = [](int frame) {
    if (frame == 7) RequestMainPhase(MENU_PHASE_CINEMATIC, nullptr);
  };
  EXPECT_EQ(RunMainMenuLoop(changed), 6);
  // Nothing is left to take: the second loop used up the first request's screen, and the cinematic
  // named none.
  EXPECT_EQ(TakeMenuReturnScreen(), nullptr);
  EXPECT_FALSE(m_pScreen->IsVisible());
  FrontEndFrameEvent().Remove(&m_FrameSink);
}

// The request keeps a screen that may be deleted before the next loop starts. Its deletion has to
// clear the remembered pointer, or the loop would show a deleted object.
TEST_F(MenuScreenTest, AScreenThatGoesIsNotReturnedTo) {
  auto* other = new CTestScreen("Other");
  ui::GetMainMenuDesktop()->AddChild(other);
  ASSERT_TRUE(RequestMainPhase(MENU_PHASE_START_GAME, other));
  delete other;
  EXPECT_EQ(TakeMenuReturnScreen(), nullptr);
}

TEST_F(MenuScreenTest, EnterAndEscapePressTheirButtonsOnlyOnAPressThatIsNoRepeat) {
  struct SCase {
    const char* name;
    DWORD key;
    bool repeat;
    INT down;
    int starts;
    int backs;
  };
  const SCase cases[] = {
      {"Enter", VK_RETURN, false, 1, 1, 0},       {"Escape", VK_ESCAPE, false, 1, 0, 1},
      {"held Escape", VK_ESCAPE, true, 1, 0, 0}, {"held Enter", VK_RETURN, true, 1, 0, 0},
      {"Escape let go", VK_ESCAPE, false, 0, 0, 0}, {"another key", 'A', false, 1, 0, 0},
  };
  m_pScreen->SetVisible(true);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_pScreen->m_nStarts = m_pScreen->m_nBacks = 0;
    // With the focus on the label, neither button can take the key itself; a press has to come by
    // way of the screen's OnKeyEvent.
    GuiSetFocus(m_pScreen->m_pName);
    GuiDispatchKeyEvent(gui_controls_test::Key(c.key, c.repeat), c.down);
    EXPECT_EQ(m_pScreen->m_nStarts, c.starts);
    EXPECT_EQ(m_pScreen->m_nBacks, c.backs);
  }
  // A hidden or disabled button is not pressed.
  m_pScreen->m_nStarts = m_pScreen->m_nBacks = 0;
  m_pScreen->m_pStart->SetVisible(false);
  m_pScreen->m_pBack->SetDisabled(true);
  // Called directly to see the answer: false when no button was pressed, whether it is hidden,
  // disabled or null.
  EXPECT_FALSE(MenuPressKeyButton(gui_controls_test::Key(VK_RETURN), 1, m_pScreen->m_pStart, m_pScreen->m_pBack));
  EXPECT_FALSE(MenuPressKeyButton(gui_controls_test::Key(VK_ESCAPE), 1, m_pScreen->m_pStart, m_pScreen->m_pBack));
  EXPECT_FALSE(MenuPressKeyButton(gui_controls_test::Key(VK_ESCAPE), 1, nullptr, nullptr));
  EXPECT_EQ(m_pScreen->m_nStarts + m_pScreen->m_nBacks, 0);
}

// Each case puts the screen into one state, sends three keys and undoes the state. IsKeyBlocked
// and the result of OnKeyEvent must agree in each of them.
TEST_F(MenuScreenTest, TheBaseTakesEveryKeyWhileTheScreenCannotTakeKeys) {
  auto* other = new CTestScreen("Other");
  ui::GetMainMenuDesktop()->AddChild(other);
  struct SCase {
    const char* name;
    std::function<void()> set;
    std::function<void()> undo;
    bool taken;
  };
  const SCase cases[] = {
      {"shown and enabled", [] {}, [] {}, false},
      {"hidden", [this] { m_pScreen->SetVisible(false); }, [this] { m_pScreen->SetVisible(true); }, true},
      {"disabled", [this] { m_pScreen->SetDisabled(true); }, [this] { m_pScreen->SetDisabled(false); }, true},
      {"fading", [] { ui::FadeScreen(true, true, -1); }, [] { g_pGui->m_FadeAnimator.Stop(); }, true},
      {"another screen modal", [other] { other->SetVisible(true); GuiSetModal(other); },
       [other] { GuiEndModal(other); }, true},
      {"its own child modal", [this] { GuiSetModal(m_pScreen->m_pName); }, [this] { GuiEndModal(m_pScreen->m_pName); },
       false},
  };
  // The cases start from a shown and enabled screen, and each undo has to lead back to that, since
  // the next case builds on it.
  m_pScreen->SetVisible(true);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(m_pScreen->IsKeyBlocked(), c.taken);
    for (const DWORD key : {static_cast<DWORD>(VK_RETURN), static_cast<DWORD>(VK_ESCAPE), static_cast<DWORD>('A')}) {
      m_pScreen->m_nStarts = m_pScreen->m_nBacks = 0;
      // Called without the dispatch, so the answer depends on the screen alone and not on where
      // the focus is.
      const INT result = m_pScreen->OnKeyEvent(gui_controls_test::Key(key), 1);
      // A blocked screen takes all three keys. Otherwise Enter and Escape count as taken because
      // they press a button, and 'A' passes through with 0.
      EXPECT_EQ(result != 0, c.taken || key != 'A') << key;
      // Taken by the base: the screen's own buttons are not pressed.
      if (c.taken) EXPECT_EQ(m_pScreen->m_nStarts + m_pScreen->m_nBacks, 0) << key;
    }
    c.undo();
  }
}

TEST_F(MenuScreenTest, TabMovesTheFocusAmongTheScreensControls) {
  m_pScreen->SetVisible(true);
  // Both buttons get the Tab focus mode and the label is left as it is, so one Tab from Start has
  // to land on Back.
  m_pScreen->m_pStart->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
  m_pScreen->m_pBack->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
  GuiSetFocus(m_pScreen->m_pStart);
  SGuiKeyEvent tab = gui_controls_test::Key(VK_TAB);
  // The helper is given the virtual key; the GUI's own key code is a separate field and is set by
  // hand.
  tab.wKey = GUI_KEY_TAB;
  EXPECT_EQ(m_pScreen->OnKeyEvent(tab, 1), 1);
  EXPECT_EQ(GuiGetFocus(), m_pScreen->m_pBack);
}

TEST_F(MenuScreenTest, HidingRemembersTheFocusAndRestoreFocusGivesItBack) {
  m_pScreen->SetVisible(true);
  GuiSetFocus(m_pScreen->m_pBack);
  m_pScreen->SetVisible(false);
  EXPECT_EQ(m_pScreen->GetRememberedFocus(), m_pScreen->m_pBack);
  // The focus is cleared first, so that finding it on Back afterwards is the work of RestoreFocus.
  GuiSetFocus(nullptr);
  m_pScreen->SetVisible(true);
  EXPECT_TRUE(m_pScreen->RestoreFocus());
  EXPECT_EQ(GuiGetFocus(), m_pScreen->m_pBack);
  // With the focus inside, RestoreFocus remembers it.
  GuiSetFocus(m_pScreen->m_pStart);
  // The result tells whether the focus was moved. It already stands on Start, so the answer is
  // false, though Start replaces Back as the remembered control.
  EXPECT_FALSE(m_pScreen->RestoreFocus());
  EXPECT_EQ(m_pScreen->GetRememberedFocus(), m_pScreen->m_pStart);
  // A disabled control is not given the focus; a deleted one is forgotten.
  GuiSetFocus(nullptr);
  m_pScreen->m_pStart->SetDisabled(true);
  EXPECT_FALSE(m_pScreen->RestoreFocus());
  delete m_pScreen->m_pStart;
  // The screen's OnKeyEvent hands this pointer to MenuPressKeyButton, which accepts null but could
  // not use a deleted button.
  m_pScreen->m_pStart = nullptr;
  EXPECT_EQ(m_pScreen->GetRememberedFocus(), nullptr);
  EXPECT_FALSE(m_pScreen->RestoreFocus());
  EXPECT_EQ(GuiGetFocus(), nullptr);
}

TEST_F(MenuScreenTest, TheVersionLabelSitsInABottomCorner) {
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left);
    m_pScreen->PlaceVersionLabel(left);
    auto* label = dynamic_cast<CGuiLabel*>(m_pScreen->FindChild(MENUSCREEN_VERSION_LABEL, true));
    ASSERT_NE(label, nullptr);
    const SRect r = label->GetObjectRect();
    EXPECT_GT(r.Width(), 0);
    EXPECT_EQ(r.bottom, 1024 - MENUSCREEN_VERSION_MARGIN);
    // One line checks both placements: the left edge against the margin, or the right edge against
    // the 1280 wide desktop less the margin.
    EXPECT_EQ(left ? r.left : r.right, left ? MENUSCREEN_VERSION_MARGIN : 1280 - MENUSCREEN_VERSION_MARGIN);
  }
  // One label, also after both placements; a layout's own label is used.
  int labels = 0;
  for (INT i = 0; i < m_pScreen->GetChildCount(); ++i)
    labels += std::string(m_pScreen->GetChildAt(i)->GetName().GetText()) == MENUSCREEN_VERSION_LABEL ? 1 : 0;
  EXPECT_EQ(labels, 1);
  auto* own = new CGuiLabel(MENUSCREEN_VERSION_LABEL, SRect{0, 0, 10, 10});
  own->SetPropertyByName("Text", "1.2");
  auto* other = new CTestScreen("Other");
  other->AddChild(own);
  other->PlaceVersionLabel(true);
  // A label that came with the layout keeps its text; only its place changes.
  EXPECT_STREQ(own->GetText().GetText(), "1.2");
  EXPECT_EQ(own->GetObjectRect().left, MENUSCREEN_VERSION_MARGIN);
  // This screen was never added to a desktop, so the test has to delete it.
  delete other;
}

TEST_F(MenuScreenTest, BuildMenusMakesEachRegisteredScreenOnceHiddenOnTheMainDesktop) {
  g_nScreensMade = 0;
  RegisterMenuScreen(&g_pRegisteredScreen, &MakeRegisteredScreen);
  // The same pointer is registered twice on purpose: the count of 1 below shows that it still
  // stands for one screen.
  RegisterMenuScreen(&g_pRegisteredScreen, &MakeRegisteredScreen);
  BuildMenus();
  ASSERT_NE(g_pRegisteredScreen, nullptr);
  EXPECT_FALSE(g_pRegisteredScreen->IsVisible());
  EXPECT_EQ(g_pRegisteredScreen->GetParent(), ui::GetMainMenuDesktop());
  EXPECT_EQ(FindMenuScreen("RegisteredScreen"), g_pRegisteredScreen);
  BuildMenus();
  EXPECT_EQ(g_nScreensMade, 1);
  // A screen that goes leaves its pointer empty; the next build makes it again.
  const int live = GetMenuScreenCount();
  delete g_pRegisteredScreen;
  EXPECT_EQ(g_pRegisteredScreen, nullptr);
  EXPECT_EQ(GetMenuScreenCount(), live - 1);
  EXPECT_EQ(FindMenuScreen("RegisteredScreen"), nullptr);
  BuildMenus();
  EXPECT_EQ(g_nScreensMade, 2);
  ASSERT_NE(g_pRegisteredScreen, nullptr);
  // Unregistered before the deletion, so the test empties the pointer itself. The last BuildMenus
  // then must not make the screen a third time.
  UnregisterMenuScreen(&g_pRegisteredScreen);
  delete g_pRegisteredScreen;
  g_pRegisteredScreen = nullptr;
  BuildMenus();
  EXPECT_EQ(g_nScreensMade, 2);
}

TEST_F(MenuScreenTest, TheMainDesktopTellsWhetherItHadToBeMadeCurrent) {
  // Another desktop is made active first, so that the first Activate has something to change and
  // answers true; the second finds the main desktop current and answers false.
  GuiActivateDesktop("Credits");
  EXPECT_TRUE(CMainDesktop::Activate());
  EXPECT_EQ(GuiGetActiveDesktop(), CMainDesktop::Get());
  EXPECT_FALSE(CMainDesktop::Activate());
  // After a release there is no current main desktop, so Activate has work to do again.
  ui::ReleaseFrontEnd();
  EXPECT_TRUE(CMainDesktop::Activate());
  EXPECT_EQ(GuiGetActiveDesktop(), CMainDesktop::Get());
}

TEST_F(MenuScreenTest, TheShadeCoversTheActiveDesktopInFrontOfItsWindows) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  ui::ShowMenuShade();
  ui::ShowMenuShade();
  CGuiObject* shade = desktop->FindChild(MENU_SHADE_NAME, false);
  ASSERT_NE(shade, nullptr);
  // Child 0 is the frontmost one, so the shade lies over the windows that were there before it.
  EXPECT_EQ(desktop->GetChildAt(0), shade);
  EXPECT_EQ(shade->GetTransparency(), 170);
  EXPECT_EQ(shade->GetObjectRect(), desktop->GetObjectRect());
  int shades = 0;
  for (INT i = 0; i < desktop->GetChildCount(); ++i) shades += desktop->GetChildAt(i) == shade ? 1 : 0;
  EXPECT_EQ(shades, 1);
  // Shown over a second desktop too: hiding takes both away.
  GuiActivateDesktop("Credits");
  // The shade now stands on two desktops, of which one is not active. The single HideMenuShade has
  // to find both.
  ui::ShowMenuShade();
  ui::HideMenuShade();
  EXPECT_EQ(desktop->FindChild(MENU_SHADE_NAME, false), nullptr);
  EXPECT_EQ(GuiGetActiveDesktop()->FindChild(MENU_SHADE_NAME, false), nullptr);
}

TEST_F(MenuScreenTest, TheFadeBetweenScreensIsTheScreenFade) {
  ui::FadeBetweenScreens(false, false, -1);
  EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive());
  ui::FadeBetweenScreens(true, true, -1);
  EXPECT_TRUE(IsMenuScreenFading());
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 0);
  // The fixture's clock is moved by hand, so the test need not wait. 351 ticks on, the fade must
  // be over.
  s_dwNow += 351;
  GuiUpdateAnimators(s_dwNow);
  EXPECT_FALSE(IsMenuScreenFading());
}

}  // namespace
