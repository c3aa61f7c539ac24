// The control kit's start-up, window helpers and progress dialog on the
// window records.
#include "core/controlkit/ControlKit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "VornaTestPaths.h"
#include "core/controlkit/ControlKitTesting.h"
#include "core/controlkit/tests/KitTestBitmaps.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr WORD kMenuStripId = 30101;
constexpr WORD kButtonStripId = 30102;

// A strip of count images of 4 x 3, one pixel apart, in the image's colour.
std::vector<BYTE> TestStrip(int count) {
  // Four images give 4 * 5 - 1 = 19 pixels: they start at 0, 5, 10 and 15, with white columns at
  // 4, 9 and 14 and none after the last.
  const int width = count * 5 - 1;
  std::vector<DWORD> colours(static_cast<size_t>(width) * 3, RGB(255, 255, 255));
  // The red part is 10 times the image's index, so every image in a strip differs from its
  // neighbours. The gap columns keep the white of the fill.
  for (int image = 0; image < count; ++image)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) colours[y * width + image * 5 + x] = RGB(10 * image, 20, 30);
  return KitTestBmp(width, 3, colours.data());
}

void RegisterTestStrips() {
  // Built once and kept until the program ends, because the registration is given a bare pointer
  // and a size. Calling this function again registers the same bytes.
  static const std::vector<BYTE> menu = TestStrip(4);
  static const std::vector<BYTE> button = TestStrip(3);
  XxxRegisterResource(RT_BITMAP_ID, kMenuStripId, menu.data(), static_cast<DWORD>(menu.size()));
  XxxRegisterResource(RT_BITMAP_ID, kButtonStripId, button.data(), static_cast<DWORD>(button.size()));
}

const DWORD kButtonColours[3] = {0, RGB(1, 2, 3), RGB(4, 5, 6)};

DWORD InitWithStrips() {
  // The counts 4 and 3 and the size 4 x 3 must agree with the TestStrip calls in
  // RegisterTestStrips, which has to run first. A result of 0 is success.
  return WXInit(kMenuStripId, 4, 4, 3, kButtonStripId, 3, 4, 3, kButtonColours);
}

void ExpectNothingHeld() {
  // Holds after a shutdown and also straight after a failed start-up. The window classes are left
  // out on purpose, as they outlive a shutdown.
  const SWXKitCensus census = WXTestCensus();
  EXPECT_EQ(census.slots, 0);
  EXPECT_EQ(census.hooks, 0);
  EXPECT_EQ(census.gdiObjects, 0);
  EXPECT_FALSE(census.hueTable);
  EXPECT_FALSE(census.timerReference);
}

bool ClassExists(const char* name) {
  WNDCLASSA info{};
  return GetClassInfoA(GetModuleHandleA(nullptr), name, &info) != FALSE;
}

TEST(ControlKitStartupTest, BothStripsMakeTheClassesTheHooksAndTheSlots) {
  RegisterTestStrips();
  ASSERT_EQ(InitWithStrips(), 0u);
  const SWXKitCensus census = WXTestCensus();
  EXPECT_EQ(census.slots, 4);
  EXPECT_EQ(census.hooks, 3);
  // Menu strip, button strip, checked pattern, button font, chooser surface.
  EXPECT_EQ(census.gdiObjects, 5);
  EXPECT_TRUE(census.hueTable);
  EXPECT_TRUE(census.timerReference);
  EXPECT_TRUE(XxxIsTimerThreadRunning());
  for (const char* name : {"WXButtonEx", "WXUpDownEx", "WXDragWndFrame", "WXRollupWnd"})
    EXPECT_TRUE(ClassExists(name)) << name;
  WXShutdown();
  ExpectNothingHeld();
  // The classes stay registered.
  EXPECT_TRUE(ClassExists("WXUpDownEx"));
}

TEST(ControlKitStartupTest, WithoutStripsNoStripObjectsAreMade) {
  // With both ids 0 the count falls from the 5 objects of the test above to 1: the two strips, the
  // checked pattern and the button font are not made. The hooks do not depend on the strips.
  ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(WXTestCensus().gdiObjects, 1);  // the chooser surface alone
  EXPECT_EQ(WXTestCensus().hooks, 3);
  WXShutdown();
  ExpectNothingHeld();
}

TEST(ControlKitStartupTest, AFailureAtEachStepLeavesNothingAfterShutdown) {
  RegisterTestStrips();
  // Walks the enumeration by number, so a step added before WX_STEP_COUNT is tried without a
  // change here. A further hook step must also be named in the condition below, as hooks report a
  // different code.
  for (int step = WX_STEP_TIMER_THREAD; step < WX_STEP_COUNT; ++step) {
    SCOPED_TRACE(step);
    const bool hook =
        step == WX_STEP_SPIN_HOOK_CALL || step == WX_STEP_SPIN_HOOK_KEY || step == WX_STEP_DRAG_HOOK;
    // An access-denied failure is folded; a hook gives its own code.
    WXTestFailStartupAt(static_cast<EWXStartupStep>(step), 5);
    // Win32 error 5 is folded into 0x80070000 | 5 = 0x80070005, while the three hook steps return
    // 0x80048008 whatever the error was.
    EXPECT_EQ(InitWithStrips(), hook ? 0x80048008u : 0x80070005u);
    // Looked at before WXShutdown, so the failed WXInit has to release by itself what its earlier
    // steps made. The shutdown that follows must then cope with having nothing to release.
    ExpectNothingHeld();
    WXShutdown();
    ExpectNothingHeld();
    // A failing call that left no error is a failure all the same.
    WXTestFailStartupAt(static_cast<EWXStartupStep>(step), 0);
    // Folding an error of 0 would give 0, which callers read as success, so the generic failure
    // 0x80004005 is expected instead.
    EXPECT_EQ(InitWithStrips(), hook ? 0x80048008u : 0x80004005u);
    ExpectNothingHeld();
  }
  // Takes the forced failure away. The full start that follows shows that none of the failed
  // rounds blocks a later one.
  WXTestFailStartupAt(WX_STEP_NONE, 0);
  ASSERT_EQ(InitWithStrips(), 0u);
  WXShutdown();
}

TEST(ControlKitStartupTest, AMissingStripIsTheFoldedResourceError) {
  // Makes certain that no bitmap has this id, whatever ran before. The expected code is 0x80070000
  // | 0x716, where 0x716 is 1814, the Win32 error for a resource name that is not found.
  XxxUnregisterResource(RT_BITMAP_ID, 30199);
  EXPECT_EQ(WXInit(30199, 2, 4, 3, 0, 0, 0, 0, nullptr), 0x80070716u);
  ExpectNothingHeld();
}

TEST(ControlKitStartupTest, AFurtherThreadIsHookedAndUnhookedOnItsOwn) {
  ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  // The starting values -1, -1 and 1 differ from the expected zeros, so a thread body that never
  // wrote them would be noticed.
  int hooksThere = -1;
  int hooksAfterExit = -1;
  DWORD result = 1;
  std::thread other([&] {
    hooksThere = WXTestCensus().hooks;
    result = WXThreadInit();
    hooksAfterExit = WXTestCensus().hooks;
    WXThreadExit();
    hooksAfterExit = WXTestCensus().hooks;
  });
  // The locals are shared with the other thread without a lock. Joining first means they are read
  // only when it has finished writing.
  other.join();
  EXPECT_EQ(hooksThere, 0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(hooksAfterExit, 0);
  // The census counts the hooks of the calling thread: the other thread saw 0 while this one had
  // 3, and its WXThreadExit left these 3 in place.
  EXPECT_EQ(WXTestCensus().hooks, 3);
  // A hook that cannot be set leaves none of the three behind.
  WXThreadExit();
  WXTestFailStartupAt(WX_STEP_DRAG_HOOK, 0);
  EXPECT_EQ(WXThreadInit(), 0x80048008u);
  // WXThreadExit took this thread's count down to 0 beforehand, so a hook found now could only
  // come from the failed WXThreadInit. The WXShutdown below then runs on a thread that has no
  // hooks left.
  EXPECT_EQ(WXTestCensus().hooks, 0);
  WXShutdown();
}

// ---- window helpers ----

std::vector<HWND>* g_closed = nullptr;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The message is swallowed after it is noted, because DefWindowProcA would destroy the window.
    // The test can then compare live handles and destroy the windows itself. Outside a recording
    // g_closed is null and the close is simply dropped.
    if (g_closed != nullptr) g_closed->push_back(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND TopLevel(const RECT& rect, HWND owner = nullptr) {
  // The parent is null even when there is an owner, so the rectangle is in screen coordinates. The
  // owner is attached afterwards as a separate relation.
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, rect, RecordingProc);
  if (owner != nullptr) XxxSetWindowOwner(window, owner);
  return window;
}

HWND Child(HWND parent, const RECT& rect) {
  return XxxCreateHeadlessWindow(parent, WS_CHILD | WS_VISIBLE, 0, rect, RecordingProc);
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

TEST(ControlKitWindowTest, CentringStaysOnTheScreen) {
  // The expected rectangles below are worked out for exactly this screen size.
  XxxSetHeadlessScreenSize(1920, 1080);
  // The window keeps its size and is centred, then pushed back onto the screen. Over the owner
  // {200, 100, 600, 500} the centre is 400, 300, so 300 x 200 starts at 400 - 150 = 250 and 300 -
  // 100 = 200. Near the right edge the centre 1800 would give 1650 to 1950, which is moved left by
  // 30 to end at 1920. Without an owner the centre is 960, 540.
  struct SCase {
    const char* name;
    bool owner;
    RECT ownerRect;
    RECT window;
    RECT expected;
  } cases[] = {
      {"over the owner", true, {200, 100, 600, 500}, {0, 0, 300, 200}, {250, 200, 550, 400}},
      {"owner near the right edge", true, {1700, 100, 1900, 300}, {0, 0, 300, 200}, {1620, 100, 1920, 300}},
      {"owner near the bottom edge", true, {100, 1000, 300, 1080}, {0, 0, 300, 200}, {50, 880, 350, 1080}},
      {"owner off the top left", true, {-400, -300, 0, 0}, {500, 500, 800, 700}, {0, 0, 300, 200}},
      {"no owner: the screen", false, {}, {0, 0, 300, 200}, {810, 440, 1110, 640}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = c.owner ? TopLevel(c.ownerRect) : nullptr;
    HWND window = TopLevel(c.window, owner);
    ASSERT_TRUE(WXCenterWindow(window, nullptr));
    const RECT got = WindowRect(window);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    // The owned window goes first, since destroying an owner also destroys the windows it owns and
    // would leave this handle stale.
    DestroyWindow(window);
    if (owner != nullptr) DestroyWindow(owner);
  }
  EXPECT_FALSE(WXCenterWindow(nullptr, nullptr));
}

TEST(ControlKitWindowTest, TheCursorOnAnEdgeIsInside) {
  HWND window = TopLevel({100, 100, 200, 150});
  // The right and bottom edges count as inside, unlike with PtInRect: for the window 100, 100 to
  // 200, 150 the point 200, 150 is in, and 201 or 151 is the first value out.
  struct SCase {
    POINT cursor;
    bool inside;
  } cases[] = {{{150, 120}, true},  {{100, 100}, true}, {{200, 150}, true},
               {{201, 150}, false}, {{99, 120}, false}, {{150, 151}, false}};
  for (const SCase& c : cases) {
    SetCursorPos(c.cursor.x, c.cursor.y);
    EXPECT_EQ(WXIsCursorInWindow(window), c.inside) << c.cursor.x << "," << c.cursor.y;
  }
  EXPECT_FALSE(WXIsCursorInWindow(nullptr));
  DestroyWindow(window);
}

TEST(ControlKitWindowTest, TopLevelWindowAndClosingATree) {
  HWND top = TopLevel({0, 0, 400, 400});
  HWND child = Child(top, {10, 10, 200, 200});
  HWND grandChild = Child(child, {5, 5, 50, 50});
  EXPECT_EQ(WXGetTopLevelWindow(grandChild), top);
  EXPECT_EQ(WXGetTopLevelWindow(top), top);
  EXPECT_EQ(WXGetTopLevelWindow(nullptr), nullptr);

  // One popup is owned at each level of the tree, so the order in which they are closed shows how
  // the tree is walked.
  HWND ownedByGrandChild = TopLevel({0, 0, 10, 10}, grandChild);
  HWND ownedByChild = TopLevel({0, 0, 10, 10}, child);
  HWND ownedByTop = TopLevel({0, 0, 10, 10}, top);
  std::vector<HWND> closed;
  g_closed = &closed;
  WXCloseWindowTree(top);
  // Runs while g_closed is still set, so that closes which were posted and not sent are recorded
  // too.
  XxxTestPumpMessages();
  g_closed = nullptr;
  // Deepest level first and the top window last. The child and the grandchild are not in the list:
  // they receive no WM_CLOSE of their own.
  const std::vector<HWND> expected{ownedByGrandChild, ownedByChild, ownedByTop, top};
  EXPECT_EQ(closed, expected);
  // RecordingProc kept all four windows alive through their WM_CLOSE, so they have to be destroyed
  // here. The child and grandchild go with their parent.
  for (HWND window : {ownedByGrandChild, ownedByChild, ownedByTop, top}) DestroyWindow(window);
}

// ---- progress dialog ----

class ControlKitProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetHeadlessScreenSize(1920, 1080);
    // A failed assertion leaves SetUp at once with owner_ still null, and TearDown runs all the
    // same, hence its null check.
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    owner_ = CreateWindowExA(0, "KitTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    // The order matters: closing the dialog gives the owner back its enabled state and window
    // procedure, so the owner must still exist, and the kit must still be running. The call does
    // nothing if the test has already closed the dialog.
    WXCloseProgress();
    if (owner_ != nullptr) DestroyWindow(owner_);
    WXShutdown();
  }
  static void SetUpTestSuite() {
    // Registered once for the whole suite, as a second RegisterClassA with the same name would
    // fail.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KitTestOwner";
    RegisterClassA(&windowClass);
  }
  std::string Text(int id) {
    // Larger than the 1023 characters the kit lets through, so a cut seen in a test is the kit's
    // and not this buffer's.
    char text[2048] = {};
    GetDlgItemTextA(WXGetProgressDialog(), id, text, sizeof text);
    return text;
  }
  LRESULT Position(int id) { return SendDlgItemMessageA(WXGetProgressDialog(), id, PBM_GETPOS, 0, 0); }
  // With FALSE the message returns the upper limit of the range, with TRUE the lower one.
  LRESULT Top(int id) { return SendDlgItemMessageA(WXGetProgressDialog(), id, PBM_GETRANGE, FALSE, 0); }
  // The dialog keeps its WX_PROGRESS_ flags in its DWLP_USER slot, which lets the tests read its
  // state directly.
  LONG_PTR Bits() { return GetWindowLongPtrA(WXGetProgressDialog(), DWLP_USER); }
  HWND owner_ = nullptr;
};

TEST_F(ControlKitProgressTest, TwoBarsCountTheTotalIn1024thsAndStepsMoveTheBase) {
  ASSERT_TRUE(WXCreateDialog(owner_, "Saving", 100, true, false));
  HWND dialog = WXGetProgressDialog();
  ASSERT_NE(dialog, nullptr);
  char title[64] = {};
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Saving");
  // A total of 100 is scaled by 1024, giving 102400, so that a fraction of a step can still move
  // the bar.
  EXPECT_EQ(Top(WX_IDC_PROGRESS_TOTAL), 102400);
  EXPECT_EQ(SendDlgItemMessageA(dialog, WX_IDC_PROGRESS_TOTAL, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(Position(WX_IDC_PROGRESS_TOTAL), 0);
  EXPECT_EQ(Bits() & (WX_PROGRESS_OWNER_DISABLED | WX_PROGRESS_TOTAL_IN_1024THS),
            WX_PROGRESS_OWNER_DISABLED | WX_PROGRESS_TOTAL_IN_1024THS);
  EXPECT_FALSE(IsWindowEnabled(owner_));

  // The total bar shows base + position * weight * 1024 / total, and a finished step adds its full
  // weight to the base. After 50 the base is 51200, and 1 of 4 at weight 25 adds 6400, giving
  // 57600. The last step starts from 76800: 1 of 3 shows 85333, yet 3 of 3 lands on 102400
  // exactly, since the rounding is not carried along.
  struct SStep {
    int total, position, weight;
    LRESULT expected;
    const char* cancel;
  } steps[] = {
      {10, 5, 50, 25600, "Cancel"},   // half the first step
      {10, 10, 50, 51200, "Cancel"},  // finished: the base moves
      {4, 1, 25, 57600, "Cancel"},    // a quarter of the next, from the base
      {4, 4, 25, 76800, "Cancel"},
      {3, 1, 25, 85333, "Cancel"},    // 8533.33 rounds down
      {3, 3, 25, 102400, "&Close"},   // the top of the range
  };
  for (const SStep& s : steps) {
    WXSetProgress(s.total, s.position, s.weight);
    EXPECT_EQ(Top(WX_IDC_PROGRESS_STEP), s.total);
    EXPECT_EQ(Position(WX_IDC_PROGRESS_STEP), s.position);
    EXPECT_EQ(Position(WX_IDC_PROGRESS_TOTAL), s.expected) << s.total << " " << s.position;
    // With two bars the button follows the total: the second row finishes its step, 10 of 10, and
    // still reads Cancel. It changes only when the weights 50 + 25 + 25 have filled the range.
    EXPECT_EQ(Text(IDCANCEL), s.cancel);
  }
  WXCloseProgress();
  EXPECT_EQ(WXGetProgressDialog(), nullptr);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ControlKitProgressTest, ALargeTotalCountsInUnitsAndOneBarClosesAtTheTotal) {
  ASSERT_TRUE(WXCreateDialog(owner_, "", 2048, true, false));
  // This total is used as it is, so half of a step weighing 1024 puts the bar at 512 and not at a
  // multiple of 1024.
  EXPECT_EQ(Top(WX_IDC_PROGRESS_TOTAL), 2048);
  EXPECT_EQ(Bits() & WX_PROGRESS_TOTAL_IN_1024THS, 0);
  WXSetProgress(2, 1, 1024);
  EXPECT_EQ(Position(WX_IDC_PROGRESS_TOTAL), 512);
  WXCloseProgress();

  ASSERT_TRUE(WXCreateDialog(owner_, "", 5, false, false));
  // Without a total bar the step bar alone decides: the button changes at 5 of 5, even with a
  // weight of 0.
  EXPECT_EQ(GetDlgItem(WXGetProgressDialog(), WX_IDC_PROGRESS_TOTAL), nullptr);
  WXSetProgress(5, 4, 0);
  EXPECT_EQ(Text(IDCANCEL), "Cancel");
  WXSetProgress(5, 5, 0);
  EXPECT_EQ(Text(IDCANCEL), "&Close");
}

TEST_F(ControlKitProgressTest, CancelOnceMakesEveryLaterPumpTrue) {
  ASSERT_TRUE(WXCreateDialog(owner_, "Work", 10, false, false));
  HWND dialog = WXGetProgressDialog();
  // Pumping alone must not count as a cancel, so it is tried twice before the click.
  EXPECT_FALSE(WXPumpMessages());
  EXPECT_FALSE(WXPumpMessages());
  // The user clicks Cancel (the driver's own pump takes the click).
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog, IDCANCEL), 5, 5));
  EXPECT_TRUE(WXPumpMessages());
  // Later messages of the dialog do not clear the mark.
  PostMessageA(dialog, WM_MOUSEMOVE, 0, 0);
  EXPECT_TRUE(WXPumpMessages());
  EXPECT_TRUE(WXPumpMessages());
  // Cancel only leaves a mark for the caller to find through WXPumpMessages. The dialog stays open
  // until the caller closes it, here in TearDown.
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(ControlKitProgressTest, NoCancelDisablesTheButtonAndAnOwnerDisabledBeforeStaysSo) {
  // Disabled before the dialog exists, so the dialog must not claim the disabling as its own: the
  // flag stays clear, and closing leaves the owner disabled.
  EnableWindow(owner_, FALSE);
  ASSERT_TRUE(WXCreateDialog(owner_, "Work", 10, false, true));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(WXGetProgressDialog(), IDCANCEL)));
  EXPECT_EQ(Bits() & WX_PROGRESS_OWNER_DISABLED, 0);
  WXCloseProgress();
  EXPECT_FALSE(IsWindowEnabled(owner_));
}

TEST_F(ControlKitProgressTest, MinimisingTakesTheOwnerAlongAndRestoringBringsTheDialogBack) {
  ASSERT_TRUE(WXCreateDialog(owner_, "Work", 10, true, false));
  HWND dialog = WXGetProgressDialog();
  // Kept for comparison: the owner's procedure is replaced while the dialog is minimised and must
  // be this same value again afterwards.
  const LONG_PTR ownerProc = GetWindowLongPtrA(owner_, GWLP_WNDPROC);
  HMENU menu = GetSystemMenu(owner_, FALSE);
  ASSERT_NE(menu, nullptr);
  // Greyed in advance to show that the menu goes back to its earlier state and is not simply
  // enabled throughout.
  EnableMenuItem(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND | MF_GRAYED);

  SendMessageA(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(owner_));
  // The dialog had disabled its owner. While both are minimised the owner is enabled again, and it
  // is the window that takes the restore command below.
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_FALSE(IsWindowVisible(dialog));
  for (WPARAM command : {SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
    EXPECT_NE(GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) & MF_GRAYED, 0u) << command;
  // The whole masked group is compared, so an extra mark would fail too. Minimize and Close are
  // noted as available before, while Maximize, greyed in advance, leaves no mark.
  EXPECT_EQ(Bits() & 0x3C, WX_PROGRESS_OWNER_MINIMISED | WX_PROGRESS_HAD_MINIMIZE | WX_PROGRESS_HAD_CLOSE);
  EXPECT_NE(GetWindowLongPtrA(owner_, GWLP_WNDPROC), ownerProc);

  SendMessageA(owner_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(owner_));
  // With the dialog back on the screen the owner is blocked again, as it was before minimising.
  EXPECT_FALSE(IsWindowEnabled(owner_));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetWindowLongPtrA(owner_, GWLP_WNDPROC), ownerProc);
  EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MINIMIZE), MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND) & MF_GRAYED, 0u);
  // The one that was greyed before stays greyed.
  EXPECT_NE(GetMenuState(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(Bits() & 0x3C, 0);

  // Closing while minimised gives the owner back as well.
  SendMessageA(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  WXCloseProgress();
  // Closing skips the restore command, so WXCloseProgress itself has to put back the procedure,
  // the menu entries and the enabled state.
  EXPECT_EQ(GetWindowLongPtrA(owner_, GWLP_WNDPROC), ownerProc);
  EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ControlKitProgressTest, TheTextIsCutAt1023Characters) {
  ASSERT_TRUE(WXCreateDialog(owner_, "Work", 10, false, false));
  WXSetProgressText("%s of %d", "Map", 3);
  EXPECT_EQ(Text(WX_IDC_PROGRESS_TEXT), "Map of 3");
  // Exactly at the limit, so all of it must appear. The "%s!" call then makes 1024 characters, and
  // only the mark at the end is lost.
  const std::string longText(1023, 'x');
  WXSetProgressText("%s", longText.c_str());
  EXPECT_EQ(Text(WX_IDC_PROGRESS_TEXT), longText);
  WXSetProgressText("%s!", longText.c_str());
  EXPECT_EQ(Text(WX_IDC_PROGRESS_TEXT), longText);
}

TEST_F(ControlKitProgressTest, WithoutADialogTheProgressCallsDoNothing) {
  EXPECT_EQ(WXGetProgressDialog(), nullptr);
  WXSetProgressText("%d", 1);
  WXSetProgress(10, 10, 10);
  // True here means stop, just as after a cancel, so a caller that works until the pump returns
  // true also ends when there is no dialog.
  EXPECT_TRUE(WXPumpMessages());
  // Has to return at once, as there is no dialog whose closing could end the loop.
  WXModalLoop();
  WXCloseProgress();
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ControlKitProgressTest, TheModalLoopEndsWhenTheUserCloses) {
  ASSERT_TRUE(WXCreateDialog(owner_, "Done", 2, false, false));
  HWND dialog = WXGetProgressDialog();
  // Reaches the total first, so that the button stands at "&Close" when its command arrives.
  WXSetProgress(2, 2, 0);
  // Both messages are queued before the loop starts, because WXModalLoop holds this thread until
  // the dialog is gone. The mouse move comes first to show that an ordinary message does not end
  // it.
  PostMessageA(dialog, WM_MOUSEMOVE, 0, 0);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  WXModalLoop();
  // The loop has taken the dialog down and enabled the owner without a WXCloseProgress call from
  // the test.
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(WXGetProgressDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ControlKitProgressTest, TheDialogOpensCentredOverItsOwner) {
  ASSERT_TRUE(WXCreateDialog(owner_, "Work", 10, true, false));
  const RECT dialog = WindowRect(WXGetProgressDialog());
  const RECT owner = WindowRect(owner_);
  // Left plus right is twice the centre, which avoids halving. A difference of 1 is allowed
  // because an odd leftover pixel cannot be split.
  EXPECT_NEAR(dialog.left + dialog.right, owner.left + owner.right, 1);
  // 198 x 69 dialog units at 6 x 13 pixels per 4 x 8 units.
  RECT client{};
  GetClientRect(WXGetProgressDialog(), &client);
  // 198 * 6 / 4 = 297 across, and 69 * 13 / 8 = 112.125, cut to 112, down.
  EXPECT_EQ(client.right, 297);
  EXPECT_EQ(client.bottom, 112);
  EXPECT_NEAR(dialog.top + dialog.bottom, owner.top + owner.bottom, 1);
}

// The colours of a picture text of data/controlkit/ (its "colour",
// "alpha" and "row" lines) as 0xAARRGGBB, rows from the top.
std::vector<DWORD> KitSourcePicture(const char* name, int* width, int* height) {
  // If the file cannot be opened, the loop never runs and the result is empty with a size of 0 x
  // 0, which the callers' size assertions catch.
  std::ifstream file(std::string(VORNA_SOURCE_DIR) + "/data/controlkit/" + name);
  std::map<char, DWORD> keys;
  std::vector<DWORD> texels;
  std::string line;
  *width = *height = 0;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string keyword, key, value;
    words >> keyword >> key >> value;
    if (keyword == "picture" || keyword == "bitmap") {
      *width = std::stoi(key);
      *height = std::stoi(value);
    } else if (keyword == "colour") {
      // A colour starts fully opaque. Its "alpha" line must come later, since this assignment
      // would overwrite an alpha set before it.
      keys[key[0]] = 0xFF000000u | static_cast<DWORD>(std::stoul(value, nullptr, 16));
    } else if (keyword == "alpha") {
      // Replaces the top byte alone: 0xFF102030 with alpha 00 becomes 0x00102030.
      keys[key[0]] = (keys[key[0]] & 0x00FFFFFFu) | static_cast<DWORD>(std::stoul(value, nullptr, 16)) << 24;
    } else if (keyword == "row") {
      // Keys are looked up as the row is read, so colours and alphas must stand above the rows. A
      // character without a key makes at() throw instead of passing as colour 0.
      for (char c : key) texels.push_back(keys.at(c));
    }
  }
  return texels;
}

// PNG stores its numbers with the highest byte first. Each byte is widened to DWORD before
// shifting, so that a value of 0x80 or more does not run into the sign bit of an int.
DWORD KitBig32(const BYTE* p) { return DWORD{p[0]} << 24 | DWORD{p[1]} << 16 | DWORD{p[2]} << 8 | p[3]; }

TEST(ControlKitResourcesTest, TheThreeCursorsAreThePicturesOfTheirSources) {
  struct SCursorSource {
    WORD id;
    const char* source;
  };
  const SCursorSource cursors[] = {{WX_IDC_OPEN_HAND, "OpenHand.picture.txt"},
                                   {WX_IDC_CLOSED_HAND, "ClosedHand.picture.txt"},
                                   {WX_IDC_SPIN_DRAG, "SpinDrag.picture.txt"}};
  for (const SCursorSource& cursor : cursors) {
    SCOPED_TRACE(cursor.id);
    HCURSOR loaded = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(cursor.id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(XxxCursorId(loaded), cursor.id);
    // The resource is a PNG file of 16 x 16, 8 bits of red, green, blue
    // and alpha, its rows in one "IDAT" chunk.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(cursor.id), MAKEINTRESOURCEA(RT_CURSOR_ID));
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(nullptr, found);
    const auto* png = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(png, nullptr);
    const BYTE head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                         0,    0,   0,   16,  0,    0,    0,    16,   8, 6, 0, 0,  0};
    // The 29 bytes of head are followed by a checksum of 4 and the next chunk's length and type, 8
    // more. This must hold before the bytes up to offset 41 are read.
    ASSERT_GT(size, sizeof head + 4 + 8);
    EXPECT_EQ(std::vector<BYTE>(png, png + sizeof head), std::vector<BYTE>(head, head + sizeof head));
    // 8 bytes of signature, 4 of length, 4 of type, 13 of data and 4 of checksum put the second
    // chunk at 33.
    const BYTE* chunk = png + 33;
    ASSERT_EQ(std::string(chunk + 4, chunk + 8), "IDAT");
    // Every row is a filter byte and 16 pixels of 4 bytes, 65 in all, so the image unpacks to 1040
    // bytes.
    std::vector<BYTE> rows(16 * (1 + 16 * 4));
    uLongf rowsSize = static_cast<uLongf>(rows.size());
    // Image data that unpack to more than the buffer make uncompress fail, and the size check
    // after it catches data that are too short.
    ASSERT_EQ(uncompress(rows.data(), &rowsSize, chunk + 8, KitBig32(chunk)), Z_OK);
    ASSERT_EQ(rowsSize, rows.size());
    int width = 0, height = 0;
    const std::vector<DWORD> source = KitSourcePicture(cursor.source, &width, &height);
    ASSERT_EQ(width, 16);
    ASSERT_EQ(height, 16);
    ASSERT_EQ(source.size(), 256u);
    // Texels are sorted as opaque white, fully transparent, or anything else, which is counted as
    // black.
    int black = 0, white = 0, clear = 0;
    for (int y = 0; y < 16; ++y) {
      const BYTE* row = rows.data() + y * (1 + 16 * 4);
      EXPECT_EQ(row[0], 0) << "row " << y;  // no filter
      for (int x = 0; x < 16; ++x) {
        const BYTE* p = row + 1 + x * 4;
        // The file has red, green, blue, alpha in that order; they are rearranged to the
        // 0xAARRGGBB of KitSourcePicture.
        const DWORD texel = DWORD{p[3]} << 24 | DWORD{p[0]} << 16 | DWORD{p[1]} << 8 | p[2];
        EXPECT_EQ(texel, source[static_cast<size_t>(y * 16 + x)]) << x << ", " << y;
        (texel == 0xFF000000u ? black : texel == 0xFFFFFFFFu ? white : texel >> 24 == 0 ? clear : black) += 1;
      }
    }
    // A blank picture in both the source and the resource would compare equal, so these lower
    // bounds ask for a real outline, filling and background.
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 10);
    EXPECT_GT(clear, 50);
  }
  // The spin cursor's arrows point up and down from the centre column.
  int width = 0, height = 0;
  const std::vector<DWORD> spin = KitSourcePicture("SpinDrag.picture.txt", &width, &height);
  ASSERT_EQ(spin.size(), 256u);
  // Index 7 is column 7 of the top row, and 14 * 16 + 7 = 231 is the same column in row 14.
  EXPECT_EQ(spin[7], 0xFF000000u);
  EXPECT_EQ(spin[14 * 16 + 7], 0xFF000000u);
}

TEST(ControlKitResourcesTest, ThePatternIsItsSourceInTheThreeKeyColours) {
  HBITMAP pattern = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(WX_IDB_CHECKED_PATTERN));
  ASSERT_NE(pattern, nullptr);
  SXxxGdiPixels pixels;
  ASSERT_TRUE(XxxGdiBitmapPixels(pattern, &pixels));
  ASSERT_EQ(pixels.width, 28);
  ASSERT_EQ(pixels.height, 27);
  int width = 0, height = 0;
  const std::vector<DWORD> source = KitSourcePicture("CheckedPattern.picture.txt", &width, &height);
  ASSERT_EQ(width, 28);
  ASSERT_EQ(height, 27);
  ASSERT_EQ(source.size(), 28u * 27u);
  int keys[3] = {};
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 28; ++x) {
      const BYTE* p = pixels.Pixel(x, y);
      // The bitmap's bytes run blue, green, red. The alpha that KitSourcePicture adds is masked
      // off the source for the comparison.
      const DWORD shown = DWORD{p[2]} << 16 | DWORD{p[1]} << 8 | p[0];
      EXPECT_EQ(shown, source[static_cast<size_t>(y * 28 + x)] & 0x00FFFFFFu) << x << ", " << y;
      // Each comparison adds 0 or 1, and a pixel can match one key at most. The three counts
      // therefore reach 28 * 27 = 756 only if no other colour occurs.
      keys[0] += shown == 0xFF00FFu;
      keys[1] += shown == 0x800080u;
      keys[2] += shown == 0x00FF00u;
    }
  // Only the three keys the kit maps, each of them used.
  EXPECT_EQ(keys[0] + keys[1] + keys[2], 28 * 27);
  EXPECT_GT(keys[0], 0);
  EXPECT_GT(keys[1], 0);
  EXPECT_GT(keys[2], 0);
  DeleteObject(pattern);
}

TEST(ControlKitResourcesTest, TheDialogsAreLaidOutInDialogUnits) {
  // Dialog units at 6 pixels across per 4 and 13 down per 8.
  struct SDialogSize {
    WORD id;
    int width, height;
  };
  for (const SDialogSize& dialog : {SDialogSize{WX_IDD_CHOOSE_COLOR, 308, 159}, SDialogSize{WX_IDD_PROGRESS, 198, 55},
                                    SDialogSize{WX_IDD_PROGRESS_TWO_BARS, 198, 69}}) {
    SCOPED_TRACE(dialog.id);
    // The procedure handles nothing, so the size measured is that of the template alone, without
    // any work of the kit's own dialog procedures.
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog.id), nullptr,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    // The division drops the fraction: 308 x 159 units give 462 x 258 pixels (258.375), and 198 x
    // 55 give 297 x 89 (89.375).
    EXPECT_EQ(client.right, dialog.width * 6 / 4);
    EXPECT_EQ(client.bottom, dialog.height * 13 / 8);
    DestroyWindow(window);
  }
}

}  // namespace
