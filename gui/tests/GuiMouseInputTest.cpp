#include <gtest/gtest.h>

#include "gui/tests/GuiInputFixture.h"
#include "platform/win32/Win32Windows.h"

namespace gui_test {
namespace {

using GuiMouseInputTest = GuiInputFixture;

std::string Flags(const SGuiMouseEvent& e) {
  std::string text;
  const auto add = [&text](BYTE flag, const char* name) {
    if (flag != 0) text += std::string(text.empty() ? "" : " ") + name;
  };
  add(e.bLeftPressed, "lp");
  add(e.bLeftHeld, "lh");
  add(e.bMiddlePressed, "mp");
  add(e.bMiddleHeld, "mh");
  add(e.bRightPressed, "rp");
  add(e.bRightHeld, "rh");
  add(e.bDoubleClick, "dbl");
  add(e.bWheelUp, "wu");
  add(e.bWheelDown, "wd");
  return text;
}

TEST_F(GuiMouseInputTest, MovesAreScaledToTheDesktopWhenTheClientIsSmaller) {
  Probe(Desktop(), "Pad", SRect{0, 0, 1279, 1023});
  ASSERT_TRUE(SetWindowPos(Window(), HWND_TOP, 0, 0, 640, 512, SWP_NOZORDER));
  g_pGui->m_bScaleMouse = true;
  MoveTo(100, 100);
  ASSERT_EQ(m_Mice.size(), 1u);
  EXPECT_EQ(m_Mice[0].event.x, 200);
  EXPECT_EQ(m_Mice[0].event.y, 200);
  EXPECT_EQ(m_Mice[0].event.nDx, 200);
  g_pGui->m_bScaleMouse = false;
  MoveTo(205, 190);
  EXPECT_EQ(m_Mice.back().event.nDx, 5);
  EXPECT_EQ(m_Mice.back().event.nDy, -10);
}

TEST_F(GuiMouseInputTest, ButtonMessagesSetPressedHeldAndDoubleClickFlags) {
  Probe(Desktop(), "Pad", SRect{0, 0, 1279, 1023});
  struct Step {
    UINT message;
    const char* flags;
  };
  const Step steps[] = {
      {WM_LBUTTONDOWN, "lp lh"}, {WM_MOUSEMOVE, "lh"},          {WM_LBUTTONUP, ""},
      {WM_LBUTTONDBLCLK, "lp dbl"}, {WM_MBUTTONDOWN, "mp mh"},  {WM_MBUTTONUP, ""},
      {WM_MBUTTONDBLCLK, "mp dbl"}, {WM_RBUTTONDOWN, "rp rh"},  {WM_RBUTTONUP, ""},
      {WM_RBUTTONDBLCLK, "rp dbl"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message);
    m_Mice.clear();
    Send(step.message, 0, Point(10, 10));
    ASSERT_EQ(m_Mice.size(), 1u);
    EXPECT_EQ(Flags(m_Mice[0].event), step.flags);
  }
}

TEST_F(GuiMouseInputTest, TheWheelIsAMouseFlagAndAKeyAndXButtonsOnlyKeys) {
  CProbe* list = Probe(Desktop(), "List", SRect{0, 0, 100, 100});
  GuiSetFocus(list);
  MoveTo(10, 10);
  struct Case {
    UINT message;
    WPARAM wParam;
    const char* mouseFlags;  // null: no mouse event
    WORD key;
    INT down;
  };
  const Case cases[] = {
      {WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, "wu", 520, 1},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-240)) << 16, "wd", 521, 1},
      {WM_XBUTTONDOWN, (static_cast<WPARAM>(XBUTTON1) << 16) | MK_XBUTTON1, nullptr, 515, 1},
      {WM_XBUTTONUP, static_cast<WPARAM>(XBUTTON1) << 16, nullptr, 515, 0},
      {WM_XBUTTONDOWN, (static_cast<WPARAM>(XBUTTON2) << 16) | MK_XBUTTON1 | MK_XBUTTON2, nullptr, 516, 1},
      {WM_XBUTTONUP, (static_cast<WPARAM>(XBUTTON2) << 16) | MK_XBUTTON1, nullptr, 516, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    m_Mice.clear();
    m_Keys.clear();
    Send(c.message, c.wParam, Point(10, 10));
    if (c.mouseFlags == nullptr) {
      EXPECT_TRUE(m_Mice.empty());
    } else {
      ASSERT_EQ(m_Mice.size(), 1u);
      EXPECT_EQ(Flags(m_Mice[0].event), c.mouseFlags);
    }
    ASSERT_EQ(m_Keys.size(), 1u);
    EXPECT_EQ(m_Keys[0].event.wKey, c.key);
    EXPECT_EQ(m_Keys[0].event.dwVirtualKey, 0u);
    EXPECT_EQ(m_Keys[0].down, c.down);
  }
}

TEST_F(GuiMouseInputTest, AWrappingCaptureKeepsTheCursorOffTheScreenEdges) {
  XxxSetHeadlessScreenSize(800, 600);
  g_pGui->m_Settings.bWindowed = 0;  // full screen: the event's position is the cursor's
  CProbe* view = Probe(Desktop(), "View", SRect{0, 0, 799, 599});
  MoveTo(5, 300);
  GuiSetCapture(view, true);
  struct Case {
    INT x, y;
    LONG cursorX, cursorY;  // where the cursor was put (unchanged: not moved)
  };
  const Case cases[] = {{0, 300, 798, 300}, {799, 300, 1, 300}, {400, 0, 400, 598}, {400, 599, 400, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    XxxSetHeadlessCursorPos(-1, -1);
    m_Mice.clear();
    MoveTo(c.x, c.y);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, c.cursorX);
    EXPECT_EQ(cursor.y, c.cursorY);
    ASSERT_EQ(m_Mice.size(), 1u);
    EXPECT_EQ(m_Mice[0].event.x, c.cursorX);
    EXPECT_EQ(m_Mice[0].event.y, c.cursorY);
    EXPECT_EQ(m_Mice[0].event.nDx, 0);
    EXPECT_EQ(m_Mice[0].event.nDy, 0);
  }
  // Inside the screen nothing moves.
  XxxSetHeadlessCursorPos(-1, -1);
  MoveTo(300, 200);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, -1);
  EXPECT_EQ(m_Mice.back().event.nDx, -100);
}

// The scenes of mouse routing: a desktop with a window holding a button and
// an owner of a popup, a second window, and a free-standing object.
class GuiRoutingTest : public GuiInputFixture {
 protected:
  void SetUp() override {
    GuiInputFixture::SetUp();
    window = Probe(Desktop(), "Window", SRect{100, 100, 300, 300}, GUI_CLASS_WINDOW);
    window->SetClientRect(SRect{5, 20, 195, 195});
    button = Probe(window, "Button", SRect{10, 10, 50, 50});
    button->SetFocusMode(GUI_FOCUS_CLICK);
    owner = Probe(window, "Owner", SRect{60, 10, 100, 50});
    popup = new CProbe("Popup", SRect{0, 0, 80, 60}, &m_Keys, &m_Mice, GUI_CLASS_POPUPMENU);
    owner->SetPopup(popup);
    popup->SetVisible(false);
    other = Probe(Desktop(), "Other", SRect{400, 100, 600, 300}, GUI_CLASS_CUSTOMWINDOW);
    strong = Probe(Desktop(), "Strong", SRect{700, 100, 750, 150});
    strong->SetFocusMode(GUI_FOCUS_STRONG);
    // The popup lets the capture go when the mouse leaves it, as a menu does.
    popup->onMouse = [this](const SGuiMouseEvent& e) {
      if (GuiGetCapture() == popup && !popup->GetObjectRect().Contains(e.x, e.y)) GuiSetCapture(nullptr, false);
    };
  }
  // The button's desktop point (x, y) of its own space.
  static SPoint ButtonAt(INT x, INT y) { return SPoint{100 + 5 + 10 + x, 100 + 20 + 10 + y}; }

 public:
  CProbe* window = nullptr;
  CProbe* button = nullptr;
  CProbe* owner = nullptr;
  CProbe* popup = nullptr;
  CProbe* other = nullptr;
  CProbe* strong = nullptr;
};

TEST_F(GuiRoutingTest, ScenesOfNormalModalAndCaptureRouting) {
  struct Scene {
    const char* what;
    std::function<void(GuiRoutingTest&)> setup;
    SPoint at;
    std::vector<std::string> reached;
    SPoint relative;  // of the first event
    const char* focus;
  };
  const Scene scenes[] = {
      {"a click reaches the button, relative to it, and focuses it", [](GuiRoutingTest&) {},
       ButtonAt(5, 6), {"Button", "Button"}, SPoint{5, 6}, "Button"},
      {"a disabled parent blocks its children (the click still focuses)",
       [](GuiRoutingTest& t) { t.window->SetDisabled(true); }, ButtonAt(5, 6), {}, SPoint{}, "Button"},
      {"a disabled button takes no focus", [](GuiRoutingTest& t) { t.button->SetDisabled(true); }, ButtonAt(5, 6),
       {}, SPoint{}, "none"},
      {"a strong focus holder keeps it against a click object",
       [](GuiRoutingTest& t) { GuiSetFocus(t.strong); }, ButtonAt(5, 6), {"Button", "Button"}, SPoint{5, 6},
       "Strong"},
      {"a strong focus object takes the focus", [](GuiRoutingTest& t) { GuiSetFocus(t.button); },
       SPoint{710, 120}, {"Strong", "Strong"}, SPoint{10, 20}, "Strong"},
      {"modal: a click outside reaches the dialog itself", [](GuiRoutingTest& t) { GuiSetModal(t.other); },
       ButtonAt(5, 6), {"Other", "Other"}, SPoint{ButtonAt(5, 6).x - 400, ButtonAt(5, 6).y - 100}, "Other"},
      {"capture: relative through every ancestor", [](GuiRoutingTest& t) { GuiSetCapture(t.button, false); },
       SPoint{700, 500}, {"Button", "Button"}, SPoint{700 - 115, 500 - 130}, "none"},
      {"without TrackMouse only button activity is delivered: the press, not the release",
       [](GuiRoutingTest& t) { t.button->SetTrackMouse(false); }, ButtonAt(5, 6), {"Button"}, SPoint{5, 6},
       "Button"},
  };
  bool first = true;
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    scene.setup(*this);
    m_Mice.clear();
    Send(WM_MOUSEMOVE, 0, Point(scene.at.x, scene.at.y));
    const bool trackedMove = !m_Mice.empty();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(scene.at.x, scene.at.y));
    Send(WM_LBUTTONUP, 0, Point(scene.at.x, scene.at.y));
    std::vector<std::string> reached = MouseTargets();
    // The move reaches a tracking object too; the table lists the press
    // and the release.
    if (trackedMove) reached.erase(reached.begin());
    EXPECT_EQ(reached, scene.reached);
    if (!scene.reached.empty() && !m_Mice.empty()) {
      EXPECT_EQ(m_Mice.back().event.x, scene.relative.x);
      EXPECT_EQ(m_Mice.back().event.y, scene.relative.y);
    }
    CGuiObject* focus = GuiGetFocus();
    EXPECT_EQ(focus != nullptr ? std::string(focus->GetName().GetText()) : "none", scene.focus);
  }
}

TEST_F(GuiRoutingTest, ACaptureHolderThatBecomesDisabledLosesTheCapture) {
  GuiSetCapture(button, false);
  button->onMouse = [this](const SGuiMouseEvent&) { button->SetDisabled(true); };
  MoveTo(700, 500);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(GuiGetObjectUnderMouse(), Desktop());  // 585 is past the button's width
}

TEST_F(GuiRoutingTest, ALeftPressRaisesAWindowOrCustomWindowToTheTop) {
  ASSERT_EQ(Desktop()->GetChildAt(0), strong);
  Click(150, 110);  // the window's own area, above its children
  EXPECT_EQ(Desktop()->GetChildAt(0), window);
  Click(450, 110);
  EXPECT_EQ(Desktop()->GetChildAt(0), other);
  Click(ButtonAt(1, 1).x, ButtonAt(1, 1).y);  // a button is no window
  EXPECT_EQ(Desktop()->GetChildAt(0), other);
}

TEST_F(GuiRoutingTest, HoveringRecordsTheStartAndTheObjectsCursor) {
  button->SetCursorShape(GUI_CURSOR_NORMAL + 3);
  MoveTo(900, 900);
  EXPECT_EQ(GuiGetObjectUnderMouse(), Desktop());
  s_dwNow = 123456;
  MoveTo(ButtonAt(2, 2).x, ButtonAt(2, 2).y);
  EXPECT_EQ(GuiGetObjectUnderMouse(), button);
  EXPECT_EQ(GuiInteraction().dwHoverStart, 123456u);
  EXPECT_EQ(GuiInteraction().nCursorShape, GUI_CURSOR_NORMAL + 3);
  s_dwNow = 200000;
  MoveTo(ButtonAt(3, 3).x, ButtonAt(3, 3).y);
  EXPECT_EQ(GuiInteraction().dwHoverStart, 123456u);  // still the same object
  EXPECT_EQ(GuiGetWindowUnderMouse(), window);
}

TEST_F(GuiRoutingTest, AClickOutsideAnOpenPopupClosesIt) {
  GuiShowPopup(0, 0, popup);
  ASSERT_EQ(GuiGetPopup(), popup);
  MoveTo(900, 900);  // leaving: the popup lets the capture go
  m_Mice.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(900, 900));
  EXPECT_TRUE(m_Mice.empty());
  EXPECT_EQ(GuiGetPopup(), nullptr);
  EXPECT_FALSE(popup->IsVisible());
  EXPECT_EQ(GuiGetObjectUnderMouse(), Desktop());
}

TEST_F(GuiRoutingTest, PressOnTheOwnerDragIntoThePopupAndReleaseClosesItAfterTheRelease) {
  owner->onMouse = [this](const SGuiMouseEvent& e) {
    if (e.bLeftPressed != 0) GuiShowPopup(e.x, e.y, popup);
  };
  const SPoint press{100 + 5 + 60 + 4, 100 + 20 + 10 + 4};
  MoveTo(press.x, press.y);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(press.x, press.y));
  ASSERT_EQ(GuiGetPopup(), popup);
  // The popup opened at the press: its corner on the screen.
  EXPECT_EQ(g_pGui->m_PopupOffset, (SPoint{4 + 60 + 100 + 5, 4 + 10 + 100 + 20}));
  m_Mice.clear();
  MoveTo(press.x + 20, press.y + 20);
  Send(WM_LBUTTONUP, 0, Point(press.x + 20, press.y + 20));
  EXPECT_EQ(MouseTargets(), (std::vector<std::string>{"Popup", "Popup"}));
  EXPECT_EQ(Flags(m_Mice.back().event), "");
  EXPECT_EQ(GuiGetPopup(), nullptr);
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST_F(GuiRoutingTest, ModalDialogsNestAndEndInReverseOrder) {
  CProbe* first = Probe(Desktop(), "First", SRect{10, 10, 100, 100});
  CProbe* second = Probe(Desktop(), "Second", SRect{20, 20, 120, 120});
  GuiSetModal(first);
  EXPECT_EQ(Desktop()->GetChildAt(0), first);
  GuiSetModal(second);
  GuiSetModal(second);  // already modal: nothing
  EXPECT_EQ(GuiInteraction().modalStack.size(), 2u);
  EXPECT_EQ(GuiGetFocus(), second);
  GuiEndModal(second);
  EXPECT_EQ(GuiGetModal(), first);
  EXPECT_EQ(GuiGetFocus(), first);
  GuiSetModal(nullptr);
  EXPECT_EQ(GuiGetModal(), nullptr);
  EXPECT_EQ(GuiGetFocus(), nullptr);
  EXPECT_TRUE(GuiInteraction().modalStack.empty());
}

TEST_F(GuiRoutingTest, APopupIsPlacedThroughItsAncestorsAndKeptOnTheDesktop) {
  // The owner's popup: the owner at (60, 10) in the window's client area,
  // the window at (100, 100) with its client area at (5, 20).
  GuiShowPopup(0, 0, popup);
  EXPECT_EQ(g_pGui->m_PopupOffset, (SPoint{165, 130}));
  EXPECT_EQ(popup->GetObjectRect(), (SRect{0, 0, 80, 60}));
  GuiClosePopup(popup);
  GuiShowPopup(1200, 0, popup);
  EXPECT_EQ(g_pGui->m_PopupOffset, (SPoint{1200, 130}));
  GuiClosePopup(popup);
  GuiShowPopup(0, 900, popup);  // past the bottom: above its point
  EXPECT_EQ(g_pGui->m_PopupOffset, (SPoint{165, 1030 - 60}));
  GuiClosePopup(popup);
  popup->SetDisabled(true);
  GuiShowPopup(0, 0, popup);
  EXPECT_EQ(GuiGetPopup(), nullptr);
  EXPECT_FALSE(popup->IsVisible());
}

TEST(GuiFitRectInto, KeepsTheRectangleOnTheScreen) {
  const SRect bounds{0, 0, 640, 480};
  struct Case {
    const char* what;
    SRect in;
    SRect out;
  };
  const Case cases[] = {
      {"inside", {10, 10, 50, 40}, {10, 10, 50, 40}},
      {"past the left", {-20, 10, 20, 40}, {0, 10, 40, 40}},
      {"past the right", {620, 10, 660, 40}, {600, 10, 640, 40}},
      {"above the top: clamped", {10, -10, 50, 30}, {10, 0, 50, 30}},
      {"past the bottom: flipped upwards", {10, 460, 50, 500}, {10, 420, 50, 460}},
      {"flipped but not above the top", {10, 30, 50, 530}, {10, 0, 50, 30}},
      {"exactly at the edges", {0, 0, 640, 480}, {0, 0, 640, 480}},
      {"one past the bottom", {0, 1, 640, 481}, {0, 0, 640, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SRect r = c.in;
    GuiFitRectInto(r, bounds);
    EXPECT_EQ(r, c.out);
  }
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

TEST_F(GuiRoutingTest, ADestroyedDialogLeavesNoEntryOnTheModalStack) {
  // Made modal twice with another dialog between: the stack holds it twice.
  GuiSetModal(window);
  GuiSetModal(other);
  GuiSetModal(window);
  ASSERT_EQ(GuiInteraction().modalStack.size(), 3u);
  delete window;
  window = nullptr;
  EXPECT_EQ(GuiInteraction().modalStack, std::vector<CGuiObject*>{other});
  EXPECT_EQ(GuiGetModal(), other);
  EXPECT_EQ(GuiGetFocus(), other);
}

}  // namespace
}  // namespace gui_test
