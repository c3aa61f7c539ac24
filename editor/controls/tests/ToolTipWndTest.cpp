// The editor's tooltip on the headless clock: the delay, one showing per
// key, placement at the screen's edges, hiding on clicks and keys, and the
// list box's item tips.
#include <gtest/gtest.h>

#include <string>

#include "editor/controls/ToolTipWnd.h"
#include "editor/controls/tests/TreeListTestFixture.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace {

using treelisttest::EditorPump;
using treelisttest::g_Clock;

// Tests share one owner window of 400 by 300 at the screen's origin, a tip they create themselves,
// and a clock that moves when a test moves it. A cursor at (50, 50) is inside the owner, which
// matters because a tip hides once the pointer leaves its owner.
class ToolTipWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Clock = 300000;
    XxxSetHeadlessClock(treelisttest::TestClock, nullptr);
    XxxSetHeadlessScreenSize(1280, 1024);
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr));
  }
  void TearDown() override {
    if (m_tip.GetSafeHwnd() != nullptr) m_tip.DestroyWindow();
    m_owner.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
    XxxSetHeadlessScreenSize(1280, 1024);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  // The clock moves first and the pump runs after it, so a timer that has come due fires inside
  // this call. Pumping first would leave the timer for a later call.
  static void Wait(DWORD milliseconds) {
    g_Clock += milliseconds;
    EditorPump();
  }
  bool Visible() { return m_tip.GetSafeHwnd() != nullptr && ::IsWindowVisible(m_tip.GetSafeHwnd()) != FALSE; }
  CRect Place() {
    CRect rect;
    m_tip.GetWindowRect(&rect);
    return rect;
  }
  CWnd m_owner;
  CToolTipWnd m_tip;
  int m_keys[2] = {};
};

TEST_F(ToolTipWndTest, TheTipShowsAfterTheDelayOncePerKey) {
  XxxSetHeadlessCursorPos(50, 50);
  ASSERT_TRUE(m_tip.Create(&m_owner));
  const int delay = m_tip.GetDelay(kToolTipInitialDelay);
  EXPECT_EQ(delay, static_cast<int>(GetDoubleClickTime()));
  EXPECT_EQ(m_tip.GetDelay(kToolTipHideDelay), 10 * delay);
  EXPECT_EQ(m_tip.GetDelay(1), 0);
  const POINT at{100, 100};
  m_tip.ShowFor("first", &at, &m_keys[0]);
  Wait(static_cast<DWORD>(delay) - 1);
  EXPECT_FALSE(Visible());
  Wait(1);
  ASSERT_TRUE(Visible());
  EXPECT_EQ(Place().left, 100);
  // The tip keeps the point's x and sits 24 pixels below its y: 100 + 24 = 124.
  EXPECT_EQ(Place().top, 124);
  // The same key again: no new delay, the tip stays.
  m_tip.ShowFor("first", &at, &m_keys[0]);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(m_tip.GetRunningTimer(), 2u);
  // Another key hides at once and waits again.
  m_tip.ShowFor("second", &at, &m_keys[1]);
  EXPECT_FALSE(Visible());
  Wait(static_cast<DWORD>(delay) - 1);
  EXPECT_FALSE(Visible());
  Wait(1);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(m_tip.GetText(), CString("second"));
}

TEST_F(ToolTipWndTest, NearTheScreensEdgeTheTipMovesInside) {
  XxxSetHeadlessCursorPos(50, 50);
  ASSERT_TRUE(m_tip.Create(&m_owner));
  m_tip.SetDelay(kToolTipInitialDelay, 100);
  const POINT at{1275, 1020};
  m_tip.ShowFor("near the edge", &at, &m_keys[0]);
  Wait(100);
  ASSERT_TRUE(Visible());
  const CRect place = Place();
  // The window is 6 wider and 3 higher than the text measures used below. The right edge is then
  // 1280 - (w + 10) + w + 6 = 1276 and the bottom edge 1024 - h - 7 + h + 3 = 1020, which leaves 4
  // pixels of screen to the right and below.
  const int w = place.Width() - 6;
  const int h = place.Height() - 3;
  EXPECT_EQ(place.left, 1280 - (w + 10));
  EXPECT_EQ(place.top, 1024 - h - 7);
  // A screen narrower than the text: x = 4.
  XxxSetHeadlessScreenSize(w + 9, 1024);
  // A second key is needed here: with the first one the tip would stay as it is and not be placed
  // anew.
  m_tip.ShowFor("near the edge", &at, &m_keys[1]);
  Wait(100);
  ASSERT_TRUE(Visible());
  // The formula above would give (w + 9) - (w + 10) = -1, so the left edge is held at 4 instead.
  EXPECT_EQ(Place().left, 4);
}

TEST_F(ToolTipWndTest, AnyClickOrKeyOfTheOwnerHidesTheTip) {
  XxxSetHeadlessCursorPos(50, 50);
  ASSERT_TRUE(m_tip.Create(&m_owner));
  const UINT messages[] = {WM_LBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_CHAR, WM_NCLBUTTONDOWN};
  for (UINT message : messages) {
    const POINT at{60, 60};
    m_tip.ShowFor("tip", &at, &m_keys[message % 2]);
    Wait(static_cast<DWORD>(m_tip.GetDelay(kToolTipInitialDelay)));
    ASSERT_TRUE(Visible()) << message;
    MSG msg{};
    msg.hwnd = m_owner.GetSafeHwnd();
    msg.message = message;
    m_tip.RelayEvent(&msg);
    EXPECT_FALSE(Visible()) << message;
    EXPECT_EQ(m_tip.GetRunningTimer(), 0u) << message;
    // WM_LBUTTONDOWN (0x0201) and WM_RBUTTONUP (0x0205) are both odd and so pick the same key in
    // successive rounds. This Hide sits between them, and the next ShowFor must show the tip again
    // after the full delay.
    m_tip.Hide(true, false);
  }
  // A mouse move of an owner-driven tip changes nothing.
  const POINT at{60, 60};
  m_tip.ShowFor("tip", &at, &m_keys[0]);
  Wait(static_cast<DWORD>(m_tip.GetDelay(kToolTipInitialDelay)));
  MSG move{};
  move.message = WM_MOUSEMOVE;
  m_tip.RelayEvent(&move);
  EXPECT_TRUE(Visible());
}

TEST_F(ToolTipWndTest, TheTipHidesWhenThePointerLeavesItsOwnerAndAfterTheHideDelay) {
  XxxSetHeadlessCursorPos(50, 50);
  ASSERT_TRUE(m_tip.Create(&m_owner));
  const POINT at{60, 60};
  m_tip.ShowFor("tip", &at, &m_keys[0]);
  Wait(static_cast<DWORD>(m_tip.GetDelay(kToolTipInitialDelay)));
  ASSERT_TRUE(Visible());
  Wait(100);
  EXPECT_TRUE(Visible());
  // Just the cursor position changes here and no mouse message is sent, so the tip has to notice
  // by itself, from a timer, that the pointer is outside the owner.
  XxxSetHeadlessCursorPos(900, 900);
  Wait(100);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(m_tip.GetKey(), nullptr);
  // The hide delay.
  XxxSetHeadlessCursorPos(50, 50);
  m_tip.ShowFor("tip", &at, &m_keys[1]);
  Wait(static_cast<DWORD>(m_tip.GetDelay(kToolTipInitialDelay)));
  ASSERT_TRUE(Visible());
  Wait(static_cast<DWORD>(m_tip.GetDelay(kToolTipHideDelay)));
  EXPECT_FALSE(Visible());
}

class CTipList : public CToolTipListBox {
 public:
  void GetItemToolTip(CString& text, int index) override { text = index == 1 ? "" : (index == 0 ? "zero" : "two"); }
};

TEST_F(ToolTipWndTest, AListBoxItemWithAnEmptyTextShowsNothingAndHidesAnotherTip) {
  CTipList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &m_owner, 9));
  ASSERT_NE(list.GetToolTip().GetSafeHwnd(), nullptr);
  for (const char* item : {"a", "b", "c"}) list.AddString(item);
  CRect row0;
  CRect row1;
  list.GetItemRect(0, &row0);
  list.GetItemRect(1, &row1);
  // The cursor position and the mouse message must name the same spot: the message picks the row,
  // while the tip checks the cursor against its owner.
  CPoint screen(row0.left + 5, row0.top + 2);
  list.ClientToScreen(&screen);
  XxxSetHeadlessCursorPos(screen.x, screen.y);
  XxxTestMouseMove(list.GetSafeHwnd(), row0.left + 5, row0.top + 2);
  Wait(static_cast<DWORD>(list.GetToolTip().GetDelay(kToolTipInitialDelay)));
  ASSERT_TRUE(::IsWindowVisible(list.GetToolTip().GetSafeHwnd()));
  EXPECT_EQ(list.GetToolTip().GetText(), CString("zero"));
  // The cursor stays over row 0, still inside the list, so it is the move to the row with the
  // empty text that hides the tip, not a pointer that left.
  XxxTestMouseMove(list.GetSafeHwnd(), row1.left + 5, row1.top + 2);
  EXPECT_FALSE(::IsWindowVisible(list.GetToolTip().GetSafeHwnd()));
  EXPECT_EQ(list.GetToolTip().GetKey(), nullptr);
  Wait(5000);
  EXPECT_FALSE(::IsWindowVisible(list.GetToolTip().GetSafeHwnd()));
  // The list is a local child window of m_owner, so it is destroyed here, before the object goes
  // out of scope and before TearDown destroys the owner.
  list.DestroyWindow();
}

}  // namespace

namespace {

class TreeListToolTipTest : public treelisttest::TreeListFixture {};

TEST_F(TreeListToolTipTest, HoveringOverACellShowsItsTextAfterTheDelay) {
  MakeList();
  TLitem* item = m_list.InsertItem(nullptr, "item", nullptr, true, 0, 0, nullptr);
  item->m_ToolTip = "the item's tip";
  m_list.InsertItem(nullptr, "plain", nullptr, true, 0, 0, nullptr);
  CToolTipWnd& tip = m_list.GetToolTipWnd();
  ASSERT_NE(tip.GetSafeHwnd(), nullptr);
  CPoint screen(40, RowY(0));
  m_list.ClientToScreen(&screen);
  XxxSetHeadlessCursorPos(screen.x, screen.y);
  XxxTestMouseMove(m_list.GetSafeHwnd(), 40, RowY(0));
  treelisttest::g_Clock += static_cast<DWORD>(tip.GetDelay(kToolTipInitialDelay));
  EditorPump();
  ASSERT_TRUE(::IsWindowVisible(tip.GetSafeHwnd()));
  EXPECT_EQ(tip.GetText(), CString("the item's tip"));
  // The same cell again keeps it; a row without a tip hides it.
  XxxTestMouseMove(m_list.GetSafeHwnd(), 42, RowY(0));
  EXPECT_TRUE(::IsWindowVisible(tip.GetSafeHwnd()));
  XxxTestMouseMove(m_list.GetSafeHwnd(), 40, RowY(1));
  EXPECT_FALSE(::IsWindowVisible(tip.GetSafeHwnd()));
  // Deleting the item forgets it.
  XxxTestMouseMove(m_list.GetSafeHwnd(), 40, RowY(0));
  // The clock has not moved since the pointer came back to row 0, so the item is deleted while its
  // tip still waits out the delay. A key kept from this hover would outlive the item.
  m_list.DeleteItem(item, true);
  EXPECT_EQ(tip.GetKey(), nullptr);
}

}  // namespace
