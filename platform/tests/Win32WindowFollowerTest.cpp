#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"

namespace {

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct SSeen {
  HWND window;
  DWORD style;
  RECT client;
};

void Record(void* context, HWND window, DWORD style, const RECT& client) {
  static_cast<std::vector<SSeen>*>(context)->push_back({window, style, client});
}

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

// The follower sees the record at once and after each change of style or
// rectangle, with the client area on the screen; nothing else reaches it.
TEST(Win32WindowFollowerTest, FollowerSeesStyleAndClientAreaOnScreen) {
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{10, 20, 210, 170}, IgnoreMessages);
  ASSERT_NE(window, nullptr);
  std::vector<SSeen> seen;
  ASSERT_TRUE(XxxFollowHeadlessWindow(window, Record, &seen));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, window);
  EXPECT_EQ(seen[0].style, WS_OVERLAPPEDWINDOW);
  ExpectRect(seen[0].client, 14, 43, 206, 166);

  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].style, WS_POPUP);
  ExpectRect(seen[1].client, 10, 20, 210, 170);

  ASSERT_TRUE(SetWindowPos(window, nullptr, 30, 40, 64, 48, SWP_NOZORDER));
  ASSERT_EQ(seen.size(), 3u);
  ExpectRect(seen[2].client, 30, 40, 94, 88);

  // The extended style and refused calls are not the follower's business.
  SetWindowLongA(window, GWL_EXSTYLE, 0);
  SetWindowLongA(window, 12345, 0);
  EXPECT_EQ(seen.size(), 3u);

  // Another context cannot stop it; its own can.
  int other = 0;
  ASSERT_TRUE(XxxFollowHeadlessWindow(window, nullptr, &other));
  ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOSIZE));
  EXPECT_EQ(seen.size(), 4u);
  ASSERT_TRUE(XxxFollowHeadlessWindow(window, nullptr, &seen));
  ASSERT_TRUE(SetWindowPos(window, nullptr, 5, 5, 0, 0, SWP_NOZORDER | SWP_NOSIZE));
  EXPECT_EQ(seen.size(), 4u);
  DestroyWindow(window);
  // A destroyed window has no record to follow.
  EXPECT_FALSE(XxxFollowHeadlessWindow(window, Record, &seen));
  EXPECT_EQ(seen.size(), 4u);
}

// ShowWindow sets the record's WS_VISIBLE and WS_MINIMIZE and tells the follower.
TEST(Win32WindowFollowerTest, ShowCommandsChangeTheRecordsStyle) {
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 40, 30}, IgnoreMessages);
  ASSERT_NE(window, nullptr);
  std::vector<SSeen> seen;
  ASSERT_TRUE(XxxFollowHeadlessWindow(window, Record, &seen));
  struct SShowCase {
    int command;
    DWORD style;      // the style afterwards
    BOOL wasVisible;  // ShowWindow's answer
  };
  const SShowCase cases[] = {
      {SW_SHOWNORMAL, WS_POPUP | WS_VISIBLE, FALSE},
      {SW_MINIMIZE, WS_POPUP | WS_VISIBLE | WS_MINIMIZE, TRUE},
      {SW_SHOWNA, WS_POPUP | WS_VISIBLE | WS_MINIMIZE, TRUE},
      {SW_HIDE, WS_POPUP | WS_MINIMIZE, TRUE},
      {SW_RESTORE, WS_POPUP | WS_VISIBLE, FALSE},
      {SW_SHOWMINNOACTIVE, WS_POPUP | WS_VISIBLE | WS_MINIMIZE, TRUE},
      {SW_SHOWMAXIMIZED, WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, TRUE},
      {SW_HIDE, WS_POPUP | WS_MAXIMIZE, TRUE},
      {SW_SHOW, WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, FALSE},
      {SW_SHOWNORMAL, WS_POPUP | WS_VISIBLE, TRUE},
  };
  for (const SShowCase& c : cases) {
    const size_t before = seen.size();
    EXPECT_EQ(ShowWindow(window, c.command), c.wasVisible) << c.command;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), c.style) << c.command;
    ASSERT_EQ(seen.size(), before + 1) << c.command;
    EXPECT_EQ(seen.back().style, c.style) << c.command;
  }
  DestroyWindow(window);
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Maximising gives a top-level window the display's work area, as a window
// manager would; the normal commands give back its rectangle from before,
// and restoring a minimised maximised window keeps it maximised.
TEST(Win32WindowFollowerTest, MaximisingFillsTheWorkAreaAndRestoringGivesTheRectangleBack) {
  const RECT area{0, 24, 800, 600};
  XxxSetDisplayWorkArea(&area);
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{10, 20, 130, 110}, IgnoreMessages);
  ASSERT_NE(window, nullptr);
  std::vector<SSeen> seen;
  ASSERT_TRUE(XxxFollowHeadlessWindow(window, Record, &seen));
  RECT rect{};
  ShowWindow(window, SW_SHOWMAXIMIZED);
  GetWindowRect(window, &rect);
  ExpectRect(rect, 0, 24, 800, 600);
  EXPECT_EQ(seen.back().style, WS_POPUP | WS_VISIBLE | WS_MAXIMIZE);
  ExpectRect(seen.back().client, 0, 24, 800, 600);
  // Once more changes nothing; minimised and restored it stays maximised.
  ShowWindow(window, SW_SHOWMAXIMIZED);
  ShowWindow(window, SW_MINIMIZE);
  ShowWindow(window, SW_RESTORE);
  GetWindowRect(window, &rect);
  ExpectRect(rect, 0, 24, 800, 600);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_POPUP | WS_VISIBLE | WS_MAXIMIZE);
  ShowWindow(window, SW_RESTORE);
  GetWindowRect(window, &rect);
  ExpectRect(rect, 10, 20, 130, 110);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
  ExpectRect(seen.back().client, 10, 20, 130, 110);
  // A child window is the parent's business: no resize.
  HWND child = XxxCreateHeadlessWindow(window, WS_CHILD, 0, RECT{1, 2, 11, 12}, IgnoreMessages);
  ASSERT_NE(child, nullptr);
  ShowWindow(child, SW_SHOWMAXIMIZED);
  GetClientRect(child, &rect);
  ExpectRect(rect, 0, 0, 10, 10);
  DestroyWindow(child);
  DestroyWindow(window);
  XxxSetDisplayWorkArea(nullptr);
}

// A follower may call back into the window records (it runs outside their lock).
TEST(Win32WindowFollowerTest, FollowerMayReadTheRecords) {
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 40, 30}, IgnoreMessages);
  ASSERT_NE(window, nullptr);
  static RECT read;
  const auto reader = [](void*, HWND w, DWORD, const RECT&) { GetClientRect(w, &read); };
  ASSERT_TRUE(XxxFollowHeadlessWindow(window, reader, nullptr));
  ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 50, 20, SWP_NOZORDER | SWP_NOMOVE));
  ExpectRect(read, 0, 0, 50, 20);
  DestroyWindow(window);
}

}  // namespace
