/*
 * Checks which window counts as the foreground one, how flashing is recorded, and what
 * SystemParametersInfoA answers for the screen saver, work area and wheel. The window tests use
 * two headless windows and move the foreground between them by showing, hiding, minimising,
 * activating or destroying them. The settings tests need no window. Foreground, flash records and
 * settings are state shared by the process, so tests set their starting point first or put back
 * what they changed.
 */
#include "platform/win32/Win32Desktop.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Answers 0 to whatever arrives, so the windows add no behaviour of their own to the results.
LRESULT IgnoreDesktopMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Two hidden top-level records; no SDL window shows them, so the program's
// own desktop state answers.
class Win32DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_first = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 100, 100}, IgnoreDesktopMessages);
    m_second = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 100, 100}, IgnoreDesktopMessages);
    ASSERT_NE(m_first, nullptr);
    ASSERT_NE(m_second, nullptr);
  }
  void TearDown() override {
    // A test may already have destroyed a window itself, so the handle is checked before it is
    // used.
    if (IsWindow(m_first)) DestroyWindow(m_first);
    if (IsWindow(m_second)) DestroyWindow(m_second);
  }
  HWND m_first = nullptr;
  HWND m_second = nullptr;
};

TEST_F(Win32DesktopTest, TheLastWindowShownOrActivatedIsInFront) {
  ASSERT_TRUE(SetForegroundWindow(m_first));
  ASSERT_EQ(GetForegroundWindow(), m_first);
  // Each command given to the second window, with the first in front.
  struct SCase {
    int command;
    bool secondInFront;
  } cases[] = {
      {SW_SHOW, true},        {SW_SHOWNORMAL, true},      {SW_RESTORE, true},
      {SW_SHOWMAXIMIZED, true}, {SW_SHOWNA, false},       {SW_SHOWNOACTIVATE, false},
      {SW_SHOWMINNOACTIVE, false}, {SW_HIDE, false},      {SW_MINIMIZE, false},
  };
  for (const SCase& c : cases) {
    // The first window is put in front again for each command, so the result does not lean on the
    // command before it.
    ASSERT_TRUE(SetForegroundWindow(m_first));
    ShowWindow(m_second, c.command);
    EXPECT_EQ(GetForegroundWindow(), c.secondInFront ? m_second : m_first) << c.command;
  }
  // Hiding or minimising the window in front leaves none in front.
  for (const int command : {SW_HIDE, SW_MINIMIZE, SW_SHOWMINIMIZED}) {
    // From the second round on the window is still hidden or minimised from the round before, and
    // it must still be accepted as the foreground window.
    ASSERT_TRUE(SetForegroundWindow(m_first));
    ShowWindow(m_first, command);
    EXPECT_EQ(GetForegroundWindow(), nullptr) << command;
  }
  // So does destroying it.
  ShowWindow(m_second, SW_SHOW);
  ASSERT_EQ(GetForegroundWindow(), m_second);
  DestroyWindow(m_second);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // Clearing the error first proves that the code read below was set by the refused call.
  SetLastError(0);
  EXPECT_FALSE(SetForegroundWindow(m_second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32DesktopTest, SetWindowPosShowingAWindowActivatesItUnlessTold) {
  ASSERT_TRUE(SetForegroundWindow(m_first));
  ASSERT_TRUE(SetWindowPos(m_second, HWND_NOTOPMOST, 0, 0, 50, 50, SWP_SHOWWINDOW | SWP_NOACTIVATE));
  EXPECT_EQ(GetForegroundWindow(), m_first);
  ASSERT_TRUE(SetWindowPos(m_second, HWND_NOTOPMOST, 0, 0, 50, 50, SWP_SHOWWINDOW));
  EXPECT_EQ(GetForegroundWindow(), m_second);
  // SWP_NOMOVE and SWP_NOSIZE make the zero position and size count for nothing, so this call just
  // hides the window.
  ASSERT_TRUE(SetWindowPos(m_second, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(Win32DesktopTest, FlashingIsRecordedAndAnswersWhetherTheWindowWasInFront) {
  // Flash records outlast a test, and the lookup below must find none for the first window.
  XxxClearFlashRecords();
  SXxxFlashRecord record;
  EXPECT_FALSE(XxxGetFlashRecord(m_first, &record));
  ASSERT_TRUE(SetForegroundWindow(m_second));
  FLASHWINFO info{sizeof(FLASHWINFO), m_first, FLASHW_TRAY | FLASHW_TIMERNOFG, 3, 500};
  // The answer is whether the window was in front before the call: FALSE here with the second in
  // front, TRUE further down once the first is.
  EXPECT_FALSE(FlashWindowEx(&info));
  ASSERT_TRUE(XxxGetFlashRecord(m_first, &record));
  EXPECT_EQ(record.iCalls, 1);
  EXPECT_EQ(record.last.dwFlags, FLASHW_TRAY | FLASHW_TIMERNOFG);
  EXPECT_EQ(record.last.uCount, 3u);
  EXPECT_EQ(record.last.dwTimeout, 500u);
  ASSERT_TRUE(SetForegroundWindow(m_first));
  info.dwFlags = FLASHW_STOP;
  EXPECT_TRUE(FlashWindowEx(&info));
  ASSERT_TRUE(XxxGetFlashRecord(m_first, &record));
  // A call with FLASHW_STOP counts like the others and replaces the last record.
  EXPECT_EQ(record.iCalls, 2);
  EXPECT_EQ(record.last.dwFlags, FLASHW_STOP);

  // Refused calls are not recorded.
  struct SCase {
    UINT size;
    HWND window;
    DWORD error;
  } bad[] = {{sizeof(FLASHWINFO) - 1, m_second, ERROR_INVALID_PARAMETER},
             {sizeof(FLASHWINFO), nullptr, ERROR_INVALID_HANDLE}};
  for (const SCase& c : bad) {
    FLASHWINFO wrong{c.size, c.window, FLASHW_ALL, 1, 0};
    SetLastError(0);
    EXPECT_FALSE(FlashWindowEx(&wrong));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(FlashWindowEx(nullptr));
  // The second window was named in the call with the wrong size, so finding no record for it shows
  // that the refused call left none.
  EXPECT_FALSE(XxxGetFlashRecord(m_second, &record));
}

TEST(Win32Desktop, TheScreenSaverSwitchKeepsWhatWasSet) {
  // -1 is neither TRUE nor FALSE, so a call that succeeds without writing the value is noticed.
  BOOL before = -1;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &before, 0));
  ASSERT_TRUE(before == TRUE || before == FALSE);
  // Any nonzero value switches the saver on and reads back as TRUE, not as the number given: 7
  // comes back as 1.
  for (const UINT value : {0u, 1u, 0u, 7u}) {
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, value, nullptr, SPIF_SENDCHANGE));
    BOOL active = -1;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, value != 0 ? TRUE : FALSE) << value;
  }
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &before, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The switch belongs to the whole process, so the value found at the start is put back.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(before), nullptr, 0));
}

TEST(Win32Desktop, TheWorkAreaIsTheScreenUnlessTheDisplaySetsOneAndTheWheelScrollsThreeLines) {
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(area.bottom, GetSystemMetrics(SM_CYSCREEN));
  // The top of 27 differs from an area that starts at the screen's corner, so the values read next
  // must come from this rectangle.
  const RECT display{0, 27, 1280, 1000};
  XxxSetDisplayWorkArea(&display);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.top, 27);
  EXPECT_EQ(area.bottom, 1000);
  // Null takes the display's area away again, so it does not stay set for other tests.
  XxxSetDisplayWorkArea(nullptr);
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
