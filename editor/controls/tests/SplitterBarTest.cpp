// The splitter bar between two panes on the headless records: attaching,
// the drag with its outline, the clamping to the range and the share it
// stores, on a registry store of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/controls/SplitterBar.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "platform/mfc/MfcApp.h"
#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Drags the bar with synthetic mouse input and checks three results together: where the bar lands,
// where the panes' edges follow, and which percentage of the parent's width is stored as
// SplitterPos. The fixture points the settings at a temporary folder, builds a parent 300 pixels
// wide with two panes, and attaches them to the bar. Drag and StoredShare then serve the tests as
// the way in and the way out.
class SplitterBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-split", {"XDG_CONFIG_HOME", "HOME"});
    setenv("XDG_CONFIG_HOME", (environment_.Folder() + "/config").c_str(), 1);
    setenv("HOME", environment_.Folder().c_str(), 1);
    // The settings key is reset after both variables point into the temporary folder, so it is
    // opened there and not in the user's own settings.
    TriggerEditorSettings::ResetSettingsKey();
    // A popup without a border at 0,0 makes screen coordinates equal to the parent's client
    // coordinates, so the tests can compare window rectangles with plain numbers.
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr));
    ASSERT_TRUE(first_.Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(0, 0, 100, 200), &parent_, 11));
    ASSERT_TRUE(second_.Create(AfxRegisterWndClass(0), "", WS_VISIBLE, CRect(100, 0, 300, 200), &parent_, 12));
    ASSERT_TRUE(bar_.Create(WS_VISIBLE, CRect(100, 0, 104, 200), &parent_, 13));
    // The panes must exist before this call, as attaching moves them and the bar at once.
    bar_.AttachPanes(&first_, &second_);
  }
  void TearDown() override {
    bar_.DestroyWindow();
    first_.DestroyWindow();
    second_.DestroyWindow();
    parent_.DestroyWindow();
    environment_.Finish();
  }
  static RECT Rect(CWnd& window) {
    RECT rect{0, 0, 0, 0};
    window.GetWindowRect(&rect);
    return rect;
  }
  // Press at the bar's client point, move and release at parent client x.
  void Drag(int pressX, int releaseX) {
    XxxTestMouseDown(bar_, pressX, 50);
    POINT release{releaseX, 50};
    parent_.ClientToScreen(&release);
    bar_.ScreenToClient(&release);
    XxxTestMouseMove(bar_, release.x, release.y, 0);
    XxxTestMouseUp(bar_, release.x, release.y);
  }
  static int StoredShare() {
    // Starts at a number no percentage can reach, so a value that was not read cannot pass for a
    // share.
    DWORD value = 0xFFFF;
    EXPECT_EQ(TriggerEditorSettings::ReadDword("SplitterPos", &value), 0);
    return static_cast<int>(value);
  }

  CTempFolderEnvironment environment_;
  CWnd parent_;
  CWnd first_;
  CWnd second_;
  CSplitterBar bar_;
};

TEST_F(SplitterBarTest, AttachingPutsTheBarOnTheFirstPanesEdgeAndSplitsThePanes) {
  const RECT bar = Rect(bar_);
  EXPECT_EQ(bar.left, 98);  // the frame's 4 pixels, half on each side
  EXPECT_EQ(bar.right, 102);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.bottom, 200);
  EXPECT_EQ(Rect(first_).right, 99);  // the bar's left + the 1-pixel border
  EXPECT_EQ(Rect(second_).left, 101);
  EXPECT_EQ(Rect(second_).right, 300);
  EXPECT_EQ(bar_.GetMinimum(), 0);
  // Until SetRange is called, the range is the parent's whole width.
  EXPECT_EQ(bar_.GetMaximum(), 300);
  // The bar reports its whole area as client area, which is what lets it receive the mouse
  // messages a drag is made of.
  EXPECT_EQ(bar_.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);
}

TEST_F(SplitterBarTest, OneThirdOf300PixelsStores33) {
  Drag(0, 100);
  EXPECT_FALSE(bar_.IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Rect(bar_).left, 100);
  EXPECT_EQ(Rect(bar_).right, 104);
  EXPECT_EQ(Rect(first_).right, 101);
  EXPECT_EQ(Rect(second_).left, 103);
  // The share is the bar's left edge over the parent's width, cut to a whole number: 100 * 100 /
  // 300 = 33.
  EXPECT_EQ(StoredShare(), 33);
}

// The release point is clamped to the range first and the share is taken from the clamped edge:
// 292 * 100 / 300 gives 97 and 20 * 100 / 300 gives 6. The share is measured on the parent's
// width, not on the range.
TEST_F(SplitterBarTest, AReleaseBeyondTheRangePutsTheBarAtItsEnd) {
  struct SCase {
    int releaseX;
    int wantLeft;
    int wantShare;
  };
  const SCase cases[] = {
      {500, 292, 97},  // beyond the maximum the dialog sets (right - 8)
      {292, 292, 97},  // at it
      {293, 292, 97},  // one past
      {-50, 20, 6},    // before the minimum
      {21, 21, 7},
  };
  bar_.SetRange(20, 292);
  for (const SCase& c : cases) {
    Drag(0, c.releaseX);
    EXPECT_EQ(Rect(bar_).left, c.wantLeft) << c.releaseX;
    EXPECT_EQ(StoredShare(), c.wantShare) << c.releaseX;
  }
}

TEST_F(SplitterBarTest, ADragThatEndsWhereItBeganStoresTheSameShare) {
  Drag(0, 150);
  const RECT before = Rect(bar_);
  EXPECT_EQ(StoredShare(), 50);
  // A different number is planted so that the second drag must write 50 again, although the bar
  // does not move.
  ASSERT_TRUE(TriggerEditorSettings::WriteDword("SplitterPos", 77) == 0);
  Drag(0, 150);
  EXPECT_EQ(Rect(bar_).left, before.left);
  EXPECT_EQ(StoredShare(), 50);
}

TEST_F(SplitterBarTest, TheOutlineFollowsTheMouseOnlyWhileDragging) {
  XxxTestMouseMove(bar_, 1, 10, 0);
  EXPECT_FALSE(bar_.IsDragging());
  XxxTestMouseDown(bar_, 1, 10);
  EXPECT_TRUE(bar_.IsDragging());
  EXPECT_EQ(GetCapture(), bar_.GetSafeHwnd());
  // The outline's left edge is the mouse position itself: the bar at 98 plus the press at 1. The
  // move to 41 gives 139, and 139 * 100 / 300 stores 46.
  EXPECT_EQ(bar_.GetLastOutline().left, 99);
  XxxTestMouseMove(bar_, 41, 10);
  EXPECT_EQ(bar_.GetLastOutline().left, 139);
  EXPECT_EQ(bar_.GetLastOutline().right, 143);
  XxxTestMouseUp(bar_, 41, 10);
  EXPECT_FALSE(bar_.IsDragging());
  EXPECT_EQ(StoredShare(), 46);
}

}  // namespace
