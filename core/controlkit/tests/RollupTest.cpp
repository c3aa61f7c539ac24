// Rollup panels and the drag frame on the window records.
#include "core/controlkit/Rollup.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "core/controlkit/ControlKit.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Checks the rollup panels and the drag frame by sending messages and simulated mouse input, then
// reading back places, heights, cursors and the notices the parent got. RollupTest lends its
// notice vector to RollupParentProc through a global pointer, turns two group boxes into panels
// with MakeBoth, and compares places in the parent before and after a message. DragFrameTest uses
// the same window procedure with no vector and makes its content window inside the test, so that a
// clamp or a drag starts from a known offset.
struct SRollupNotice {
  WPARAM id;
  LPARAM collapsed;
};
// Borrowed from the running RollupTest and null outside its SetUp and TearDown; RollupParentProc
// records nothing while it is null.
std::vector<SRollupNotice>* g_rollupNotices = nullptr;

// Notes a change notice and still hands it to the default procedure, so recording does not alter
// the parent's behaviour.
LRESULT RollupParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WX_ROLLUP_CHANGED && g_rollupNotices != nullptr) g_rollupNotices->push_back({wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

// For a child window the menu argument carries the control id, hence the cast. The child is
// destroyed with its parent, so callers need not keep the handle.
HWND RollupChild(HWND parent, const char* kind, DWORD style, int id, int x, int y, int w, int h) {
  return CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// The window rectangle comes in screen coordinates; mapping its two corners as points gives the
// place in the current parent's client area. Once a control has moved into a panel, the same call
// answers relative to that panel.
RECT RollupPlaceOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int RollupHeightOf(HWND window) {
  const RECT rect = RollupPlaceOf(window);
  return rect.bottom - rect.top;
}

// Two stacked panels in a column: a group box of 200 at y 10 with its title
// button and one control, and one of 120 at y 215 (a gap of 5).
class RollupTest : public ::testing::Test {
 protected:
  // The row with the state variable must hang on the title button before MakeBoth runs, because
  // creating the rollup reads the remembered state through it. Row and state are members of the
  // fixture, so they outlive the windows that TearDown destroys.
  void SetUp() override {
    XxxSetHeadlessScreenSize(1280, 1024);
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    g_rollupNotices = &notices_;
    parent_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 400, 700}, RollupParentProc);
    ASSERT_NE(parent_, nullptr);
    upperBox_ = RollupChild(parent_, "Button", BS_GROUPBOX, 1000, 10, 10, 160, 200);
    upperTitle_ = RollupChild(parent_, "Button", 0, 2001, 12, 10, 150, 18);
    upperInner_ = RollupChild(parent_, "Static", 0, 1001, 20, 40, 50, 12);
    lowerBox_ = RollupChild(parent_, "Button", BS_GROUPBOX, 1002, 10, 215, 160, 120);
    lowerTitle_ = RollupChild(parent_, "Button", 0, 2002, 12, 215, 150, 18);
    upperRow_.id = 2001;
    upperRow_.variable = &upperState_;
    SetWindowLongPtrA(upperTitle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&upperRow_));
  }
  // The pointer is cleared first, so a notice sent during destruction cannot reach the vector.
  // Messages still queued are pumped before the kit shuts down.
  void TearDown() override {
    g_rollupNotices = nullptr;
    DestroyWindow(parent_);
    XxxTestPumpMessages();
    WXShutdown();
  }
  // WXCreateRollup returns only success, so the new panel is found as the box's parent. A parent
  // that is still parent_ would mean that no panel was put between them.
  void MakeBoth() {
    ASSERT_TRUE(WXCreateRollup(upperBox_));
    ASSERT_TRUE(WXCreateRollup(lowerBox_));
    upper_ = GetParent(upperBox_);
    lower_ = GetParent(lowerBox_);
    ASSERT_NE(upper_, parent_);
    ASSERT_NE(lower_, parent_);
  }
  // Plays the timer by hand: one tick message, then one height, starting with the height before
  // the first tick. The result does not depend on the speed of the machine.
  std::vector<int> RunTicks(HWND rollup, LPARAM direction) {
    std::vector<int> heights{RollupHeightOf(rollup)};
    // The size test forces a first tick even when the panel already answers that it is expanded.
    // The cap of 20 ends the loop if the height never arrives at its goal.
    for (int i = 0; i < 20 && (SendMessageA(rollup, WX_ROLLUP_ISEXPANDED, 0, 0) == 0 || heights.size() == 1); ++i) {
      SendMessageA(rollup, XXX_WM_TIMERTICK, 0, direction);
      heights.push_back(RollupHeightOf(rollup));
      // A collapsed panel keeps answering 0 to the expanded query, so a collapse needs its own way
      // out of the loop.
      if (heights.back() == WX_ROLLUP_TITLE_HEIGHT && direction == WX_ROLLUP_COLLAPSING) break;
    }
    return heights;
  }
  HWND parent_ = nullptr, upperBox_ = nullptr, upperTitle_ = nullptr, upperInner_ = nullptr;
  HWND lowerBox_ = nullptr, lowerTitle_ = nullptr, upper_ = nullptr, lower_ = nullptr;
  // The title button's user data points at this row, and the row points at upperState_.
  SWXControlBinding upperRow_;
  // 1 is expanded and 0 collapsed; a test that wants a remembered collapse changes it before
  // MakeBoth.
  BYTE upperState_ = 1;
  std::vector<SRollupNotice> notices_;
};

TEST_F(RollupTest, TheRollupTakesTheGroupBoxItsControlsAndItsPlace) {
  MakeBoth();
  EXPECT_EQ(GetParent(upperTitle_), upper_);
  EXPECT_EQ(GetParent(upperInner_), upper_);
  EXPECT_EQ(GetParent(lowerTitle_), lower_);
  const RECT place = RollupPlaceOf(upper_);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 10);
  EXPECT_EQ(RollupHeightOf(upper_), 200);
  // The panel answers to the id of its title button, not to the group box's 1000.
  EXPECT_EQ(GetDlgCtrlID(upper_), 2001);
  // The same place on the screen, the title button last.
  EXPECT_EQ(RollupPlaceOf(upperInner_).left, 10);
  // 40 in the parent less the panel's own top of 10.
  EXPECT_EQ(RollupPlaceOf(upperInner_).top, 30);
  EXPECT_EQ(GetWindow(upperBox_, GW_HWNDLAST), upperTitle_);
  EXPECT_EQ(GetWindow(upper_, GW_HWNDNEXT), lower_);
  // The panel's user data points at its record, whose first DWORD is the value that the height and
  // gap functions take. A null pointer reads as 0, so the checks below fail instead of the test
  // crashing.
  const DWORD record = static_cast<DWORD>(GetWindowLongPtrA(upper_, GWLP_USERDATA) != 0
                                              ? *reinterpret_cast<DWORD*>(GetWindowLongPtrA(upper_, GWLP_USERDATA))
                                              : 0);
  EXPECT_EQ(WXRollupFullHeight(record), 200);
  // The upper box ends at 10 + 200 = 210 and the lower one starts at 215.
  EXPECT_EQ(WXRollupGap(record), 5);
  EXPECT_EQ(SendMessageA(upper_, WX_ROLLUP_ISEXPANDED, 0, 0), 1);
  EXPECT_EQ(SendMessageA(upper_, WX_KIT_DRAGGABLE, 0, 0), 1);
}

TEST_F(RollupTest, ACollapseAndAnExpansionRunInTicksOf35WithTheParentDisabled) {
  MakeBoth();
  const int lowerTop = RollupPlaceOf(lower_).top;
  const int innerTop = RollupPlaceOf(upperInner_).top;
  // With lParam 1 the change runs in ticks. The state, the notice and the disabled parent are
  // already in place when the call returns, before the height has changed.
  SendMessageA(upper_, WX_ROLLUP_TOGGLE, 0, 1);
  EXPECT_FALSE(IsWindowEnabled(parent_));
  EXPECT_EQ(upperState_, 0);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].id, 2001u);
  EXPECT_EQ(notices_[0].collapsed, 1);
  // Toggles are ignored while it runs.
  SendMessageA(upper_, WX_ROLLUP_TOGGLE, 0, 1);
  SendMessageA(upper_, WX_ROLLUP_TOGGLE, 1, 0);
  EXPECT_EQ(notices_.size(), 1u);
  // Five steps of 35 lead from 200 to 25; the sixth would give -10 and is cut to the title height
  // of 21.
  EXPECT_EQ(RunTicks(upper_, WX_ROLLUP_COLLAPSING), (std::vector<int>{200, 165, 130, 95, 60, 25, 21}));
  EXPECT_EQ(RollupHeightOf(upperBox_), 21);
  EXPECT_TRUE(IsWindowEnabled(parent_));
  // 179 is the height taken away, 200 - 21.
  EXPECT_EQ(RollupPlaceOf(lower_).top, lowerTop - 179);
  // The controls inside go up by the lost height and 100 more: 30 - 179 - 100 = -249, well above
  // the panel's client area.
  EXPECT_EQ(RollupPlaceOf(upperInner_).top, innerTop - 179 - 100);
  EXPECT_EQ(SendMessageA(upper_, WX_ROLLUP_ISEXPANDED, 0, 0), 0);
  // The timer's own ticks, left in the queue, do nothing now.
  XxxTestPumpMessages();
  EXPECT_EQ(RollupHeightOf(upper_), 21);

  SendMessageA(upper_, WX_ROLLUP_TOGGLE, 0, 1);
  EXPECT_FALSE(IsWindowEnabled(parent_));
  EXPECT_EQ(upperState_, 1);
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[1].collapsed, 0);
  // The panels below make room at once.
  EXPECT_EQ(RollupPlaceOf(lower_).top, lowerTop);
  // The last step is cut here too: 196 + 35 would pass the full height, so it stops at 200.
  EXPECT_EQ(RunTicks(upper_, WX_ROLLUP_EXPANDING), (std::vector<int>{21, 56, 91, 126, 161, 196, 200}));
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_EQ(RollupPlaceOf(upperInner_).top, innerTop);
  EXPECT_EQ(RollupHeightOf(upperBox_), 200);
}

TEST_F(RollupTest, ChangesAtOnceAndTheOneWayModes) {
  MakeBoth();
  const int lowerTop = RollupPlaceOf(lower_).top;
  // With lParam 0 a change is finished when the call returns. Mode 1 only expands, mode 2 only
  // collapses and mode 0 flips. The notices column is a running total, so a repeated mode 2 stays
  // at 1: a request that changes nothing sends no notice.
  struct SCase {
    WPARAM mode;
    int height;
    size_t notices;
  } cases[] = {
      {1, 200, 0},  // expanding an expanded one does nothing
      {2, 21, 1},   {2, 21, 1}, {1, 200, 2}, {0, 21, 3}, {0, 200, 4},
  };
  for (const SCase& c : cases) {
    SendMessageA(upper_, WX_ROLLUP_TOGGLE, c.mode, 0);
    EXPECT_EQ(RollupHeightOf(upper_), c.height) << c.mode;
    EXPECT_EQ(notices_.size(), c.notices) << c.mode;
    EXPECT_EQ(RollupPlaceOf(lower_).top, c.height == 200 ? lowerTop : lowerTop - 179);
    EXPECT_EQ(upperState_, c.height == 200 ? 1 : 0);
    EXPECT_TRUE(IsWindowEnabled(parent_));
  }
}

TEST_F(RollupTest, ARememberedCollapsedStateCollapsesAtOnce) {
  // Set before the panels exist, as the state is read during creation. The lower panel then starts
  // at 36 instead of 215.
  upperState_ = 0;
  MakeBoth();
  EXPECT_EQ(RollupHeightOf(upper_), 21);
  EXPECT_EQ(RollupPlaceOf(lower_).top, 215 - 179);
}

TEST_F(RollupTest, HidingAndShowingMovesThePanelsBelowByHeightAndGap) {
  MakeBoth();
  SendMessageA(upper_, WX_ROLLUP_SHOW, 0, 0);
  EXPECT_FALSE(IsWindowVisible(upper_));
  // A hidden panel gives up its height and its gap, 200 + 5, so the lower one lands at 10, where
  // the upper one began. Hiding it again must not subtract 205 a second time.
  EXPECT_EQ(RollupPlaceOf(lower_).top, 215 - 205);
  SendMessageA(upper_, WX_ROLLUP_SHOW, 0, 0);  // already hidden
  EXPECT_EQ(RollupPlaceOf(lower_).top, 10);
  SendMessageA(upper_, WX_ROLLUP_SHOW, 1, 0);
  EXPECT_TRUE(IsWindowVisible(upper_));
  EXPECT_EQ(RollupPlaceOf(lower_).top, 215);
}

TEST_F(RollupTest, MessagesOfTheKitGoToTheParentAndTheRecordIsFreed) {
  MakeBoth();
  // Sent to the panel itself, the notice must arrive at the parent with its parameters unchanged.
  SendMessageA(upper_, WX_ROLLUP_CHANGED, 77, 1);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].id, 77u);
  // Destroying a window destroys its children, so the title button the panel took over goes with
  // it.
  DestroyWindow(upper_);
  EXPECT_FALSE(IsWindow(upperTitle_));
}

// ---- the drag frame ----

struct SClampCase {
  const char* what;
  RECT content;  // in the frame's client area (200 x 100)
  // A lower edge to bring onto the client, or 0 for none. With a client 100 high, 150 moves the
  // content up by 50, while 100 just fits and moves nothing.
  int bottom;
  // The expected return value: whether the clamp had to move the content.
  bool moved;
  int x, y;
};

// A frame of 200 x 100 at the origin of a borderless pop-up, so both share client coordinates and
// the frame starts at 100, 100 on the screen.
class DragFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetHeadlessScreenSize(1280, 1024);
    // (No cursor clip an earlier test left: the drags below go past the
    // screen's edge.)
    ClipCursor(nullptr);
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    top_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 500, 500}, RollupParentProc);
    frame_ = RollupChild(top_, "WXDragWndFrame", 0, 10, 0, 0, 200, 100);
    ASSERT_NE(frame_, nullptr);
  }
  // A test that stops at a failed assertion may leave a drag holding the capture, so it is
  // released before the windows go.
  void TearDown() override {
    if (GetCapture() != nullptr) ReleaseCapture();
    DestroyWindow(top_);
    WXShutdown();
  }
  // The content is created directly as a child of the frame, without WXCreateRollup, so no group
  // box or title is involved.
  HWND MakeContent(int x, int y, int w, int h) {
    content_ = RollupChild(frame_, "WXRollupWnd", 0, 11, x, y, w, h);
    return content_;
  }
  // WXFindDraggable takes no point, so the cursor has to be in place before it is called.
  void CursorAt(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
  }
  HWND top_ = nullptr, frame_ = nullptr, content_ = nullptr;
};

TEST_F(DragFrameTest, ClampKeepsTheContentInsideTheFrame) {
  // A gap is closed only as far as the content reaches: from -250 to 50 in a client of 100 leaves
  // 50 free, so the top goes to -200. Content smaller than the client goes to 0 wherever it was.
  const SClampCase cases[] = {
      {"a gap above", {0, 20, 200, 320}, 0, true, 0, 0},
      {"a gap below", {0, -250, 200, 50}, 0, true, 0, -200},
      {"inside, taller", {0, -100, 200, 200}, 0, false, 0, -100},
      {"smaller than the client, above", {0, -30, 150, 50}, 0, true, 0, 0},
      {"smaller, lower down", {0, 10, 150, 60}, 0, true, 0, 0},
      {"wider, a gap at the right", {-300, 0, 100, 300}, 0, true, -200, 0},
      {"bottom given, off the client", {0, 0, 200, 300}, 150, true, 0, -50},
      {"bottom given, on the client", {0, 0, 200, 300}, 100, false, 0, 0},
      {"bottom given, one past", {0, 0, 200, 300}, 101, true, 0, -1},
  };
  for (const SClampCase& c : cases) {
    HWND content = MakeContent(c.content.left, c.content.top, c.content.right - c.content.left,
                               c.content.bottom - c.content.top);
    EXPECT_EQ(WXClampInFrame(content, c.bottom, true), c.moved) << c.what;
    EXPECT_EQ(RollupPlaceOf(content).left, c.x) << c.what;
    EXPECT_EQ(RollupPlaceOf(content).top, c.y) << c.what;
    EXPECT_EQ(RollupHeightOf(content), c.content.bottom - c.content.top) << c.what;
    // Destroyed in each round, so the next case does not find an earlier content in the frame.
    DestroyWindow(content);
  }
}

TEST_F(DragFrameTest, TheFrameClampsItsContentWhenItIsResized) {
  HWND hidden = MakeContent(0, 0, 50, 50);
  ShowWindow(hidden, SW_HIDE);
  HWND content = RollupChild(frame_, "WXRollupWnd", 0, 13, 0, -250, 200, 300);
  // Taller now: the gap below closes; the hidden first child is passed over.
  SetWindowPos(frame_, nullptr, 0, 0, 200, 200, SWP_NOMOVE | SWP_NOZORDER);
  // At height 200 the content of 300 ends level with the frame at top -100. At 400 it is shorter
  // than the frame and goes to 0.
  EXPECT_EQ(RollupPlaceOf(content).top, -100);
  SetWindowPos(frame_, nullptr, 0, 0, 200, 400, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(RollupPlaceOf(content).top, 0);
  EXPECT_EQ(RollupPlaceOf(hidden).top, 0);
}

TEST_F(DragFrameTest, AMoveWithoutRedrawLeavesNothingToPaint) {
  HWND content = MakeContent(0, 20, 200, 300);
  XxxTestPumpMessages();
  // Whatever creation left to paint is cleared first, so an update region found afterwards could
  // come only from the clamp.
  ValidateRect(frame_, nullptr);
  ValidateRect(content, nullptr);
  EXPECT_TRUE(WXClampInFrame(content, 0, false));
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(frame_, &update, FALSE));
  EXPECT_EQ(RollupPlaceOf(content).top, 0);
}

TEST_F(DragFrameTest, AContentThatFitsIsNeverDraggable) {
  HWND content = MakeContent(0, 0, 200, 100);
  CursorAt(content, 50, 50);
  EXPECT_EQ(WXFindDraggable(false), nullptr);
  ASSERT_TRUE(XxxTestMouseDown(content, 50, 50));
  EXPECT_FALSE(WXIsDragging());
  XxxTestMouseUp(content, 50, 50);
  EXPECT_EQ(RollupPlaceOf(content).top, 0);
  // Taller: draggable, but not while a window has the capture.
  SetWindowPos(content, nullptr, 0, 0, 200, 101, SWP_NOMOVE | SWP_NOZORDER);
  // One row more than the client of 100 is enough.
  EXPECT_EQ(WXFindDraggable(false), content);
  SetCapture(top_);
  EXPECT_EQ(WXFindDraggable(false), nullptr);
  ReleaseCapture();
  // A window on the way that does not answer stops the search.
  HWND label = RollupChild(content, "Static", 0, 12, 10, 10, 60, 60);
  CursorAt(label, 5, 5);
  EXPECT_EQ(WXFindDraggable(false), nullptr);
  // With true the search passes over the label that stopped it above and reaches the content.
  EXPECT_EQ(WXFindDraggable(true), content);
}

TEST_F(DragFrameTest, ADragMovesTheContentAndARightClickPutsItBack) {
  // With 400 rows in a client of 100 the top can lie between -300 and 0; the moves below run into
  // both ends.
  HWND content = MakeContent(0, 0, 200, 400);
  ASSERT_TRUE(XxxTestMouseMove(frame_, 50, 50));
  EXPECT_EQ(XxxCursorId(GetCursor()), WX_IDC_OPEN_HAND);
  ASSERT_TRUE(XxxTestMouseDown(frame_, 50, 50));
  ASSERT_TRUE(WXIsDragging());
  EXPECT_EQ(GetCapture(), content);
  EXPECT_EQ(XxxCursorId(GetCursor()), WX_IDC_CLOSED_HAND);
  // Up by 30: the content follows; down past the top never leaves a gap.
  XxxTestMouseMove(frame_, 50, 20);
  EXPECT_EQ(RollupPlaceOf(content).top, -30);
  EXPECT_EQ(RollupPlaceOf(content).left, 0);  // not wider than the frame
  XxxTestMouseMove(frame_, 80, 90);
  // The cursor came down 70 from -30, which would give 40; the clamp holds it at 0.
  EXPECT_EQ(RollupPlaceOf(content).top, 0);
  XxxTestMouseMove(frame_, 80, -500);
  EXPECT_EQ(RollupPlaceOf(content).top, -300);
  XxxTestMouseDown(frame_, 80, 0, 0, XXX_INPUT_RIGHT);
  EXPECT_FALSE(WXIsDragging());
  // Back to the top it had at the press, not to the last place dragged to.
  EXPECT_EQ(RollupPlaceOf(content).top, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // Both buttons are let go, so no simulated press is left for the next test.
  XxxTestMouseUp(frame_, 80, 0, 0, XXX_INPUT_RIGHT);
  XxxTestMouseUp(frame_, 80, 0);
}

TEST_F(DragFrameTest, AButtonUpEndsTheDragWhereItIs) {
  HWND content = MakeContent(0, 0, 200, 400);
  ASSERT_TRUE(XxxTestMouseDown(frame_, 50, 50));
  XxxTestMouseMove(frame_, 50, 10);
  ASSERT_TRUE(XxxTestMouseUp(frame_, 50, 10));
  EXPECT_FALSE(WXIsDragging());
  // Up by 40 from the press, and unlike after a right click the content stays there.
  EXPECT_EQ(RollupPlaceOf(content).top, -40);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(XxxCursorId(GetCursor()), WX_IDC_OPEN_HAND);
}

TEST_F(DragFrameTest, TheCursorWrapsFromTheBottomEdgeToTheTopWithNoGap) {
  // The frame low on the screen (its top at 900), the content 1000 high.
  SetWindowPos(top_, nullptr, 100, 900, 400, 124, SWP_NOZORDER);
  // The top may lie between -900 and 0, so from -600 the small moves below meet no limit and show
  // exactly what was counted.
  HWND content = MakeContent(0, -600, 200, 1000);
  ASSERT_TRUE(XxxTestMouseDown(frame_, 50, 50));
  ASSERT_TRUE(WXIsDragging());
  // To the bottom row (1023): moved by 73, then round to the top.
  XxxTestMouseMove(frame_, 50, 123);
  EXPECT_EQ(RollupPlaceOf(content).top, -527);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.y, 1);
  // On from the top: 5 more, with nothing lost at the jump.
  XxxTestMouseMove(frame_, 50, 6 - 900);
  // The cursor went from row 1 to row 6. Had the jump from 1023 to 1 been counted as a move, the
  // content would have been thrown up to its limit of -900.
  EXPECT_EQ(RollupPlaceOf(content).top, -522);
  XxxTestMouseUp(frame_, 50, 6 - 900);
  EXPECT_FALSE(WXIsDragging());
}

}  // namespace
