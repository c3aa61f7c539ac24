#include "platform/win32/Win32ScrollBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

std::vector<std::string> g_ScrollNotes;
DWORD g_ScrollClock = 0;
int g_ScrollMoves = 0;  // WM_MOUSEMOVEs that reached the window

DWORD ScrollClock(void*) { return g_ScrollClock; }

LRESULT ScrollParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    g_ScrollNotes.push_back(std::string(message == WM_HSCROLL ? "h " : "v ") + std::to_string(LOWORD(wParam)) + " " +
                            std::to_string(HIWORD(wParam)));
    return 0;
  }
  if (message == WM_MOUSEMOVE) ++g_ScrollMoves;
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

TEST_F(Win32ScrollBarTest, AWindowsOwnBarsTellTheWindowWhatTheUserPressed) {
  // A client area of 200 x 200 with its bars right and below. Vertical:
  // range 0..99 and a page of 10, a thumb of 168 * 10 / 100 = 16 pixels
  // in the 168-pixel channel, at 16 + position * 152 / 90.
  HWND own = CreateWindowExA(0, "ScrollBarTestParent", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 400, 0,
                             200 + XXX_HEADLESS_SCROLLBAR_SIZE, 200 + XXX_HEADLESS_SCROLLBAR_SIZE, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  RECT client{};
  GetClientRect(own, &client);
  ASSERT_EQ(client.right, 200);
  ASSERT_EQ(client.bottom, 200);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(own, SB_VERT, &info, TRUE);
  SetScrollInfo(own, SB_HORZ, &info, TRUE);
  struct Case {
    const char* name;
    int position;  // the bar's position before the press
    int x;
    int y;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"up arrow", 0, 208, 8, {"v 0 0", "v 8 0"}},
      {"down arrow", 0, 208, 195, {"v 1 0", "v 8 0"}},
      {"below the thumb", 0, 208, 100, {"v 3 0", "v 8 0"}},
      {"above the thumb", 50, 208, 50, {"v 2 0", "v 8 0"}},  // the thumb at 100 to 116
      {"on the thumb, no move", 50, 208, 105, {"v 4 50", "v 8 0"}},
      {"left arrow", 0, 8, 208, {"h 0 0", "h 8 0"}},
      {"right of the thumb", 0, 100, 208, {"h 3 0", "h 8 0"}},
      {"in the client area", 0, 100, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetScrollPos(own, SB_VERT, c.position, TRUE);
    SetScrollPos(own, SB_HORZ, c.position, TRUE);
    g_ScrollNotes.clear();
    g_ScrollClock += 1000;
    XxxTestClick(own, c.x, c.y);
    EXPECT_EQ(g_ScrollNotes, c.notes);
    EXPECT_EQ(GetScrollPos(own, SB_VERT), c.position);  // the window moves it, not the bar
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // The thumb (16 to 32) dragged by 76 pixels, half the free channel: 45.
  SetScrollPos(own, SB_VERT, 0, TRUE);
  g_ScrollNotes.clear();
  g_ScrollMoves = 0;
  g_ScrollClock += 1000;
  XxxTestMouseDown(own, 208, 20);
  EXPECT_EQ(GetCapture(), own);
  XxxTestMouseMove(own, 208, 96);
  XxxTestMouseMove(own, 150, 96);  // across the bar, not along it: no change
  XxxTestMouseUp(own, 150, 96);
  const std::vector<std::string> notes{"v 5 45", "v 4 45", "v 8 0"};
  EXPECT_EQ(g_ScrollNotes, notes);
  EXPECT_EQ(g_ScrollMoves, 0);  // the moves went to the bar
  EXPECT_EQ(GetCapture(), nullptr);
  // A bar whose page holds its whole range takes no press.
  info = SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 10, 0, 0};
  SetScrollInfo(own, SB_VERT, &info, TRUE);
  g_ScrollNotes.clear();
  g_ScrollClock += 1000;
  XxxTestClick(own, 208, 195);
  EXPECT_TRUE(g_ScrollNotes.empty());
  DestroyWindow(own);
}

TEST_F(Win32ScrollBarTest, LosingTheCaptureEndsAThumbDragOfAWindowsOwnBar) {
  HWND own = CreateWindowExA(0, "ScrollBarTestParent", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 400, 0,
                             200 + XXX_HEADLESS_SCROLLBAR_SIZE, 200, nullptr, nullptr, nullptr, nullptr);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(own, SB_VERT, &info, TRUE);
  g_ScrollClock += 1000;
  XxxTestMouseDown(own, 208, 20);
  ASSERT_EQ(GetCapture(), own);
  ReleaseCapture();
  EXPECT_FALSE(XxxOwnScrollBarTracks(own));
  g_ScrollNotes.clear();
  g_ScrollMoves = 0;
  // The window's next capture of its own is its own again.
  SetCapture(own);
  XxxTestMouseMove(own, 208, 96);
  XxxTestMouseUp(own, 208, 96);
  EXPECT_TRUE(g_ScrollNotes.empty());
  EXPECT_EQ(g_ScrollMoves, 1);
  ReleaseCapture();
  DestroyWindow(own);
}

}  // namespace
