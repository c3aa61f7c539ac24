#include "platform/win32/Win32ScrollBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

std::vector<std::string> g_ScrollNotes;
DWORD g_ScrollClock = 0;

DWORD ScrollClock(void*) { return g_ScrollClock; }

LRESULT ScrollParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    g_ScrollNotes.push_back(std::string(message == WM_HSCROLL ? "h " : "v ") + std::to_string(LOWORD(wParam)) + " " +
                            std::to_string(HIWORD(wParam)));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ScrollNotes.clear();
    g_ScrollClock = 100000;
    XxxSetHeadlessClock(ScrollClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = ScrollParentProc;
    cls.lpszClassName = "ScrollBarTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "ScrollBarTestParent", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 300, 300, nullptr,
                               nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("ScrollBarTestParent", nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  HWND m_parent = nullptr;
};

TEST_F(Win32ScrollBarTest, ThePositionStaysWithinTheRangeLessThePage) {
  struct Case {
    int low, high;
    UINT page;
    int position;
    int held;
  };
  const Case cases[] = {{0, 99, 10, 95, 90}, {0, 99, 10, 90, 90}, {0, 99, 0, 150, 99},
                        {0, 99, 10, -5, 0},  {5, 5, 1, 7, 5},     {0, 9, 20, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, c.low, c.high, c.page, c.position, 0};
    EXPECT_EQ(SetScrollInfo(m_parent, SB_VERT, &info, TRUE), c.held);
    EXPECT_EQ(GetScrollPos(m_parent, SB_VERT), c.held);
  }
  SCROLLINFO read{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(m_parent, SB_VERT, &read));
  EXPECT_EQ(read.nPage, 10u);  // the page is no larger than the range
  EXPECT_EQ(SetScrollPos(m_parent, SB_VERT, 1, TRUE), 0);
}

TEST_F(Win32ScrollBarTest, BadCallsAreRefusedWithTheLastError) {
  SCROLLINFO info{sizeof(SCROLLINFO) + 1, SIF_ALL, 0, 10, 0, 0, 0};
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(m_parent, SB_VERT, &info, TRUE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.cbSize = sizeof(SCROLLINFO);
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(m_parent, SB_CTL, &info, TRUE), 0);  // not a scroll bar control
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HWND gone = CreateWindowExA(0, "ScrollBar", "", WS_CHILD, 0, 0, 10, 10, m_parent, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  SetLastError(0);
  EXPECT_FALSE(GetScrollInfo(gone, SB_CTL, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32ScrollBarTest, TheControlTellsItsParentWhatTheUserPressedAndMovesOnlyWhenTold) {
  // 200 pixels: 16 for each arrow, a 168-pixel channel; range 0..99 with a
  // page of 21 gives a thumb of 168 * 21 / 100 = 35 pixels.
  HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 200, 16, m_parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 21, 0, 0};
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
  struct Case {
    int x;
    std::vector<std::string> notes;
  };
  const Case cases[] = {{5, {"h 0 0", "h 8 0"}}, {195, {"h 1 0", "h 8 0"}}, {100, {"h 3 0", "h 8 0"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    g_ScrollNotes.clear();
    g_ScrollClock += 1000;
    XxxTestClick(bar, c.x, 8);
    EXPECT_EQ(g_ScrollNotes, c.notes);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  }
  // The thumb (16 to 51) dragged by 67 pixels, half the free channel, is position 40.
  g_ScrollNotes.clear();
  g_ScrollClock += 1000;
  XxxTestMouseDown(bar, 30, 8);
  XxxTestMouseMove(bar, 97, 8);
  XxxTestMouseUp(bar, 97, 8);
  const std::vector<std::string> notes{"h 5 40", "h 4 40", "h 8 0"};
  EXPECT_EQ(g_ScrollNotes, notes);
  SCROLLINFO track{sizeof(SCROLLINFO), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &track);
  EXPECT_EQ(track.nTrackPos, 40);
  EXPECT_EQ(track.nPos, 0);
  EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 40, TRUE), 0);
  EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 40);
}

}  // namespace
