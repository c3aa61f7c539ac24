// Windows, custom windows and desktops: sizing limits, the pickup area and
// the close button, dragging edges, Tab focus cycling, and hooks.
#include <gtest/gtest.h>

#include <memory>

#include "gui/GuiDesktop.h"
#include "gui/GuiWindow.h"
#include "gui/tests/GuiTestSupport.h"

namespace {

// Builds an event in the window's own coordinates: x and y count from its top left corner, while
// dx and dy are the pointer's movement. A press sets both pressed and held, a drag only held, and
// a release neither.
SGuiMouseEvent Mouse(INT x, INT y, bool pressed, bool held, INT dx = 0, INT dy = 0) {
  SGuiMouseEvent event;
  event.x = x;
  event.y = y;
  event.bLeftPressed = pressed ? 1 : 0;
  event.bLeftHeld = held ? 1 : 0;
  event.nDx = dx;
  event.nDy = dy;
  return event;
}

// The event does not say whether the key went down or up; that is the second argument of
// OnKeyEvent, 1 for down and 0 for up.
SGuiKeyEvent Key(DWORD key, bool shift) {
  SGuiKeyEvent event;
  event.bShift = shift ? 1 : 0;
  event.wKey = static_cast<WORD>(key);
  return event;
}

class GuiWindowTest : public GuiDeviceFixture {
 protected:
  void SetUp() override {
    GuiDeviceFixture::SetUp();
    // The 6 is the length of the caption "Dialog". The window is 100 wide and 80 high, the size
    // from which the expected rectangles below are worked out.
    m_pWindow = std::make_unique<CGuiWindow>("Dialog", 6, SRect{100, 100, 200, 180});
  }
  void TearDown() override {
    // The window goes before the base class takes down what it was built on.
    m_pWindow.reset();
    GuiDeviceFixture::TearDown();
  }
  std::unique_ptr<CGuiWindow> m_pWindow;
};

TEST_F(GuiWindowTest, ConstructionGivesTheWindowLook) {
  CGuiWindow& w = *m_pWindow;
  EXPECT_EQ(w.GetClassType(), GUI_CLASS_WINDOW);
  EXPECT_EQ(w.GetMinSize(), (SPoint{10, 22}));
  EXPECT_EQ(w.GetMaxSize(), (SPoint{2048, 2048}));
  EXPECT_EQ(w.GetFrame(), GUI_FRAME_RAISED);
  EXPECT_EQ(w.GetFrameSize(), 2);
  EXPECT_TRUE(w.GetTrackMouse());
  EXPECT_FALSE(w.IsSizeable());
  EXPECT_FALSE(w.IsMoveable());
  EXPECT_STREQ(w.GetCaption().GetText(), "Dialog");
  // (FrameSize + 1, TitleBarHeight + FrameSize + 1, W - 2 FrameSize + 1, H - 2 FrameSize + 1).
  EXPECT_EQ(w.GetClientRect(), (SRect{3, 23, 97, 77}));
  // The client rectangle worked out from the window's size counts as the default value, although
  // it differs from one window size to another.
  EXPECT_TRUE(w.IsPropertyDefault(w.FindPropertyIndex("ClientRect")));
  // In window coordinates, running from 20 to 4 pixels short of the right edge: 100 - 20 = 80 and
  // 100 - 4 = 96.
  EXPECT_EQ(w.GetCloseButton().GetObjectRect(), (SRect{80, 4, 96, 18}));
  EXPECT_STREQ(w.GetCloseButton().GetName().GetText(), "CGuiWindow::CloseButton");
}

TEST_F(GuiWindowTest, ObjectRectangleIsClampedAndTheRestFollows) {
  struct SCase {
    SRect asked;
    SRect expected;
  };
  // The cases run in order on one window, so each starts from the size the last one left. Clamping
  // keeps the left and top edges and moves the right and bottom ones: 5 + 10 = 15 and 6 + 22 = 28
  // in the second case.
  const SCase cases[] = {
      {{0, 0, 300, 200}, {0, 0, 300, 200}},
      {{5, 6, 10, 10}, {5, 6, 15, 28}},          // raised to MinSize
      {{0, 0, 3000, 2500}, {0, 0, 2048, 2048}},  // lowered to MaxSize
      {{-50, -40, 50, 60}, {-50, -40, 50, 60}},
  };
  for (const SCase& c : cases) {
    // These are copies, because the call below changes the window's rectangles.
    const SRect before = m_pWindow->GetObjectRect();
    const SRect client = m_pWindow->GetClientRect();
    m_pWindow->SetObjectRect(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom);
    const SRect& r = m_pWindow->GetObjectRect();
    EXPECT_EQ(r, c.expected);
    const INT w = r.Width(), h = r.Height();
    // The client rectangle keeps its top left corner and grows by as much as the window does. In
    // the first case the window goes from 100 x 80 to 300 x 200, so {3, 23, 97, 77} becomes {3,
    // 23, 297, 197}.
    EXPECT_EQ(m_pWindow->GetClientRect(), (SRect{client.left, client.top, client.right + w - before.Width(),
                                                 client.bottom + h - before.Height()}));
    EXPECT_EQ(m_pWindow->GetPickupRect(), (SRect{2, 2, w - 4, 22}));
    EXPECT_EQ(m_pWindow->GetCloseButton().GetObjectRect(), (SRect{w - 20, 4, w - 4, 18}));
  }
}

TEST_F(GuiWindowTest, DraggingTheLeftEdgeStopsAtMinSize) {
  m_pWindow->SetSizeable(true);
  ASSERT_EQ(m_pWindow->OnMouseEvent(Mouse(2, 40, true, true)), 1);  // on the left edge
  EXPECT_EQ(GuiGetCapture(), m_pWindow.get());
  // Following the pointer would put the left edge at 100 + 300 = 400, beyond the right edge at
  // 200. It stops at 200 - 10 = 190, and the right edge does not give way.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Mouse(300, 40, false, true, 298, 0)), 1);
  EXPECT_EQ(m_pWindow->GetObjectRect(), (SRect{190, 100, 200, 180}));  // right - MinSize.x
  // Letting go releases the capture.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Mouse(0, 0, false, false)), 1);
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST_F(GuiWindowTest, AFastPointerPullsTheEdgeToItself) {
  m_pWindow->SetSizeable(true);
  // Left edge: the pointer already 30 left of the window.
  m_pWindow->OnMouseEvent(Mouse(1, 40, true, true));
  // The movement is only -5 while the pointer is at -30, so the result tells the two apart: the
  // edge lands at 100 - 30 = 70, not at 95.
  m_pWindow->OnMouseEvent(Mouse(-30, 40, false, true, -5, 0));
  EXPECT_EQ(m_pWindow->GetObjectRect(), (SRect{70, 100, 200, 180}));
  // The release ends the drag, so that the next press can choose another edge.
  m_pWindow->OnMouseEvent(Mouse(0, 0, false, false));
  // Right edge: the pointer 150 right of the left edge (width 130).
  m_pWindow->OnMouseEvent(Mouse(129, 40, true, true));
  // The right edge goes to 70 + 150 = 220; adding the movement of 3 to the old edge would give
  // 203.
  m_pWindow->OnMouseEvent(Mouse(150, 40, false, true, 3, 0));
  EXPECT_EQ(m_pWindow->GetObjectRect(), (SRect{70, 100, 220, 180}));
  m_pWindow->OnMouseEvent(Mouse(0, 0, false, false));
  // Bottom-right corner: both.
  m_pWindow->OnMouseEvent(Mouse(149, 79, true, true));
  // Position decides here too: 70 + 160 = 230 and 100 + 90 = 190, where adding 11 to the old edges
  // would give 231 and 191.
  m_pWindow->OnMouseEvent(Mouse(160, 90, false, true, 11, 11));
  EXPECT_EQ(m_pWindow->GetObjectRect(), (SRect{70, 100, 230, 190}));
  m_pWindow->OnMouseEvent(Mouse(0, 0, false, false));
}

TEST_F(GuiWindowTest, ThePickupAreaMovesAMoveableWindow) {
  EXPECT_EQ(m_pWindow->OnMouseEvent(Mouse(30, 10, true, true)), 0);  // neither moveable nor sizeable
  m_pWindow->SetMoveable(true);
  // The pickup area ends at y = 22, so a press at 50 misses it and takes no capture.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Mouse(30, 50, true, true)), 0);  // below the title bar
  EXPECT_EQ(GuiGetCapture(), nullptr);
  ASSERT_EQ(m_pWindow->OnMouseEvent(Mouse(30, 10, true, true)), 1);
  // Moving, unlike sizing, adds the movement to every edge: 100 + 7 and 100 - 5, with the size
  // unchanged.
  m_pWindow->OnMouseEvent(Mouse(37, 5, false, true, 7, -5));
  EXPECT_EQ(m_pWindow->GetObjectRect(), (SRect{107, 95, 207, 175}));
  m_pWindow->OnMouseEvent(Mouse(0, 0, false, false));
}

TEST_F(GuiWindowTest, TheCloseButtonClosesAWindowThatCannotMoveOrSize) {
  CTestGuiObject parent("Parent", SRect{0, 0, 400, 300});
  // Allocated on the heap because it is handed to the parent and closing removes it from there.
  // After the closing press the test looks only at the parent's child count and leaves this
  // pointer alone.
  CGuiWindow* window = new CGuiWindow("Box", 3, SRect{10, 10, 110, 90});
  parent.AddChild(window);
  ASSERT_EQ(parent.GetChildCount(), 1);
  EXPECT_EQ(window->OnMouseEvent(Mouse(80, 4, false, false)), 0);  // no press: nothing
  ASSERT_EQ(parent.GetChildCount(), 1);
  // The button spans {80, 4, 96, 18}, and its right and bottom edges belong to it, so (96, 18) is
  // a hit.
  EXPECT_EQ(window->OnMouseEvent(Mouse(96, 18, true, true)), 1);  // the corner counts
  EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST_F(GuiWindowTest, WithoutATitleBarTheWholeWindowIsThePickupArea) {
  ASSERT_TRUE(m_pWindow->SetPropertyFromTextByName("TitleBarHeight", "0"));
  EXPECT_FALSE(m_pWindow->GetCloseButton().IsVisible());
  const SRect& r = m_pWindow->GetObjectRect();
  // The unchanged rectangle is set again so that the pickup area is worked out anew. Without a
  // title bar it is the full 100 x 80, with no inset for the frame.
  m_pWindow->SetObjectRect(r.left, r.top, r.right, r.bottom);
  EXPECT_EQ(m_pWindow->GetPickupRect(), (SRect{0, 0, 100, 80}));
  // A press where the close button was does not close.
  m_pWindow->SetMoveable(true);
  // (85, 10) lies within {80, 4, 96, 18}, but the button is hidden, so the press starts a move and
  // takes the capture.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Mouse(85, 10, true, true)), 1);
  EXPECT_EQ(GuiGetCapture(), m_pWindow.get());
  m_pWindow->OnMouseEvent(Mouse(0, 0, false, false));
  ASSERT_TRUE(m_pWindow->SetPropertyFromTextByName("TitleBarHeight", "20"));
  EXPECT_TRUE(m_pWindow->GetCloseButton().IsVisible());
}

TEST_F(GuiWindowTest, TabCyclesOverVisibleEnabledTabChildren) {
  CTestGuiObject* a = new CTestGuiObject("a", SRect{0, 0, 5, 5});
  CTestGuiObject* hidden = new CTestGuiObject("hidden", SRect{0, 0, 5, 5});
  CTestGuiObject* disabled = new CTestGuiObject("disabled", SRect{0, 0, 5, 5});
  CTestGuiObject* noTab = new CTestGuiObject("noTab", SRect{0, 0, 5, 5});
  CTestGuiObject* b = new CTestGuiObject("b", SRect{0, 0, 5, 5});
  CTestGuiObject* c = new CTestGuiObject("c", SRect{0, 0, 5, 5});
  for (CTestGuiObject* child : {a, hidden, disabled, noTab, b, c}) {
    m_pWindow->AddChild(child);
    // The noTab child keeps the focus mode it was constructed with, which leaves it out of the
    // cycle.
    if (child != noTab) child->SetPropertyFromTextByName("FocusMode", "Tab");
  }
  hidden->SetVisible(false);
  disabled->SetDisabled(true);
  // Tab moves on from the focused child, so one of the children must hold the focus first.
  GuiSetFocus(a);
  std::vector<CGuiObject*> forward;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB, false), 1), 1);
    forward.push_back(GuiGetFocus());
  }
  // Three stops, back where it began, none of the skipped ones.
  EXPECT_EQ(forward[2], a);
  // The order of b and c is left open; it is enough that the first two stops differ and the third
  // is a again.
  EXPECT_NE(forward[0], forward[1]);
  for (CGuiObject* stop : forward) EXPECT_TRUE(stop == a || stop == b || stop == c);
  // Shift+Tab walks the other way.
  ASSERT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB, true), 1), 1);
  // Going back from a leads to the last stop before it. If the forward walk was b, c, a, this is
  // c.
  EXPECT_EQ(GuiGetFocus(), forward[1]);
  // Other keys, key-ups and a focus outside the window are not handled.
  EXPECT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB + 1, false), 1), 0);
  EXPECT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB, false), 0), 0);
  GuiSetFocus(m_pWindow.get());
  EXPECT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB, false), 1), 0);
  // Nothing else to go to: back at the focus, not handled.
  b->SetVisible(false);
  c->SetVisible(false);
  GuiSetFocus(a);
  // The window still has six children, but only a can take the focus, and the answer is 0. With a
  // single child in all, as in the next test, it is 1.
  EXPECT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB, false), 1), 0);
  EXPECT_EQ(GuiGetFocus(), a);
}

TEST_F(GuiWindowTest, TabWithOneChildIsHandledAndTheFocusStays) {
  CTestGuiObject* only = new CTestGuiObject("only", SRect{0, 0, 5, 5});
  m_pWindow->AddChild(only);
  GuiSetFocus(only);
  // The child's focus mode was never set to Tab, yet the key counts as handled.
  EXPECT_EQ(m_pWindow->OnKeyEvent(Key(GUI_KEY_TAB, false), 1), 1);
  EXPECT_EQ(GuiGetFocus(), only);
}

TEST_F(GuiWindowTest, TransparencyReachesTheCloseButtonAndChildrenButNotADesktop) {
  CTestGuiObject* child = new CTestGuiObject("child", SRect{0, 0, 5, 5});
  m_pWindow->AddChild(child);
  m_pWindow->SetTransparency(0x40);
  EXPECT_EQ(child->GetTransparency(), 0x40);
  EXPECT_EQ(m_pWindow->GetCloseButton().GetTransparency(), 0x40);
  CGuiDesktop desktop("Desk");
  desktop.SetTransparency(0x40);
  // The desktop stays fully opaque at 255 whatever it is asked to be.
  EXPECT_EQ(desktop.GetTransparency(), 255);
  EXPECT_EQ(desktop.OnKeyEvent(Key(GUI_KEY_TAB, false), 1), 0);
  EXPECT_FALSE(desktop.GetCloseButton().IsVisible());
  EXPECT_EQ(desktop.GetClassType(), GUI_CLASS_DESKTOP);
  // A desktop takes screens larger than a window's largest size.
  desktop.SetObjectRect(0, 0, 2560, 1440);
  // 2560 exceeds the 2048 at which a plain window is clamped.
  EXPECT_EQ(desktop.GetObjectRect(), (SRect{0, 0, 2560, 1440}));
}

TEST_F(GuiWindowTest, ACustomWindowHooksItsMouseAndDrawing) {
  CGuiCustomWindow custom("Map", SRect{10, 10, 60, 40});
  EXPECT_EQ(custom.GetClassType(), GUI_CLASS_CUSTOMWINDOW);
  // There is neither title bar nor frame inset, so the pickup and client rectangles both cover the
  // full 50 x 30.
  EXPECT_EQ(custom.GetPickupRect(), (SRect{0, 0, 50, 30}));
  EXPECT_EQ(custom.GetClientRect(), (SRect{0, 0, 50, 30}));
  EXPECT_EQ(custom.GetMinSize(), (SPoint{0, 0}));
  EXPECT_FALSE(custom.GetTrackMouse());
  INT answer = 0;
  int calls = 0;
  // The hook captures answer by reference, so the test can change its reply later without
  // replacing the hook.
  custom.m_MouseHooks.push_back([&](const SGuiMouseEvent&) {
    ++calls;
    return answer;
  });
  custom.SetMoveable(true);
  // Hooks answering 0: the window moves as a window does.
  EXPECT_EQ(custom.OnMouseEvent(Mouse(20, 20, true, true)), 0);
  // The window moves by 5, yet the event is reported as 0, where a plain window answers 1 to the
  // press that starts a move.
  EXPECT_EQ(custom.OnMouseEvent(Mouse(25, 20, false, true, 5, 0)), 0);
  EXPECT_EQ(custom.GetObjectRect(), (SRect{15, 10, 65, 40}));
  custom.OnMouseEvent(Mouse(0, 0, false, false));
  // A hook that handles it: the window stays.
  answer = 1;
  EXPECT_EQ(custom.OnMouseEvent(Mouse(20, 20, true, true)), 1);
  // No capture was taken, so the press did not start a move.
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // Press, drag and release while the hook answered 0, then the press it handled: the hook sees
  // each event, whichever way it answers.
  EXPECT_EQ(calls, 4);
  // The draw hook draws instead of the window.
  int draws = 0;
  custom.m_DrawHooks.push_back([&] {
    ++draws;
    return 7;
  });
  // Earlier draws are cleared so that the empty quad list below speaks for this Draw alone.
  XxxD3DNullClearCalls();
  // The hook's own return value comes back from Draw.
  EXPECT_EQ(custom.Draw(), 7);
  EXPECT_EQ(draws, 1);
  EXPECT_TRUE(Quads().empty());
}

}  // namespace
