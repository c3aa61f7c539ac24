/*
 * Checks the geometry and style bookkeeping of headless windows: frames around client areas, the
 * screen limit, and the conversion between screen, window and client coordinates. Tests create
 * windows with XxxCreateHeadlessWindow, change them through the usual Win32 calls and read the
 * rectangles back. The expected numbers rest on fixed frame sizes, so a change of those sizes
 * breaks them. The screen size outlasts a test, so the tests that change it finish by setting 1920
 * x 1080.
 */
#include <gtest/gtest.h>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Answers 0 to everything. The tests still expect their windows to be made, so this way of
// creating one does not need TRUE for WM_NCCREATE.
LRESULT IgnoreWindowMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(Win32WindowsTest, AdjustWindowRectAddsTheFrameOfTheStyle) {
  // Each rectangle grows outward from a client area of 640 x 480 at (100, 50). A plain border adds
  // 1 pixel per side, a caption 3 per side and 19 more on top (50 - 22 = 28), the resizable frame
  // 4 per side (50 - 23 = 27), and a menu another 19 on top (27 - 19 = 8).
  struct SCase {
    DWORD style;
    BOOL menu;
    RECT expected;
  } cases[] = {
      {WS_POPUP, FALSE, {100, 50, 740, 530}},
      {WS_POPUP | WS_BORDER, FALSE, {99, 49, 741, 531}},
      {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, {97, 28, 743, 533}},
      {WS_OVERLAPPEDWINDOW, FALSE, {96, 27, 744, 534}},
      {WS_OVERLAPPEDWINDOW, TRUE, {96, 8, 744, 534}},
  };
  for (const SCase& c : cases) {
    RECT rect{100, 50, 740, 530};
    ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
    EXPECT_EQ(rect.left, c.expected.left) << c.style;
    EXPECT_EQ(rect.top, c.expected.top) << c.style;
    EXPECT_EQ(rect.right, c.expected.right) << c.style;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.style;
  }
}

TEST(Win32WindowsTest, AMarkedOverlappedWindowKeepsItsClientAreaWithinTheScreen) {
  XxxSetHeadlessScreenSize(800, 600);
  // The caption frame takes 6 x 25 pixels, so 1030 x 793 leaves a client area of 1024 x 768, which
  // the mark cuts to the 800 x 600 screen. A marked popup has no frame and keeps its full size
  // although it is larger than the screen.
  struct SCase {
    DWORD style;
    bool marked;
    LONG clientWidth, clientHeight;  // after asking for a window of 1030 x 793
  } cases[] = {
      {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, true, 800, 600},
      {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false, 1024, 768},
      {WS_POPUP, true, 1030, 793},
  };
  for (const SCase& c : cases) {
    HWND window = XxxCreateHeadlessWindow(nullptr, c.style, 0, RECT{0, 0, 10, 10}, IgnoreWindowMessages);
    ASSERT_NE(window, nullptr);
    if (c.marked) {
      ASSERT_TRUE(XxxLimitWindowToScreen(window));
    }
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 1030, 793, SWP_NOZORDER));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, c.clientWidth) << c.style << (c.marked ? " marked" : "");
    EXPECT_EQ(client.bottom, c.clientHeight) << c.style << (c.marked ? " marked" : "");
    DestroyWindow(window);
  }
  EXPECT_FALSE(XxxLimitWindowToScreen(nullptr));
  XxxSetHeadlessScreenSize(1920, 1080);
}

TEST(Win32WindowsTest, StylesPositionAndClientAreaFollowTheCalls) {
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 800, 600}, IgnoreWindowMessages);
  ASSERT_NE(window, nullptr);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);

  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(static_cast<DWORD>(style), WS_POPUP);
  EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>((style & ~WS_POPUP) | WS_CAPTION | WS_SYSMENU)), style);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_CAPTION | WS_SYSMENU);

  // A client area of 640 x 480 centred on the screen, as a windowed device places it.
  XxxSetHeadlessScreenSize(1280, 1024);
  // The corner is (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272; right and bottom are filled
  // in from it afterwards.
  RECT rect{(GetSystemMetrics(SM_CXSCREEN) - 640) >> 1, (GetSystemMetrics(SM_CYSCREEN) - 480) >> 1, 0, 0};
  rect.right = rect.left + 640;
  rect.bottom = rect.top + 480;
  // Grows the rectangle to (317, 250)-(963, 755). The style has to be the one the window has now,
  // or the client area would not come out as 640 x 480.
  AdjustWindowRect(&rect, WS_CAPTION | WS_SYSMENU, FALSE);
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_FRAMECHANGED));
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  POINT point{320, 272};
  ASSERT_TRUE(ScreenToClient(window, &point));
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 0);
  XxxSetHeadlessScreenSize(1920, 1080);
  DestroyWindow(window);
  SetLastError(0);
  EXPECT_FALSE(GetClientRect(window, &client));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32WindowsTest, ChildWindowsMeasureFromTheParentsClientArea) {
  HWND parent = XxxCreateHeadlessWindow(nullptr, WS_CAPTION, 0, RECT{100, 100, 506, 428}, IgnoreWindowMessages);
  ASSERT_NE(parent, nullptr);
  HWND child = XxxCreateHeadlessWindow(parent, WS_CHILD, 0, RECT{10, 20, 210, 170}, IgnoreWindowMessages);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetParent(parent), nullptr);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), WS_CHILD);
  // The child's rectangle counts from the parent's client area, which starts at (103, 122). The
  // point (118, 149) is therefore (15, 27) in the parent and (5, 7) in the child.
  POINT point{100 + 3 + 10 + 5, 100 + 22 + 20 + 7};  // the parent's frame is 3 wide with a 19-pixel caption
  ASSERT_TRUE(ScreenToClient(child, &point));
  EXPECT_EQ(point.x, 5);
  EXPECT_EQ(point.y, 7);
  RECT client;
  ASSERT_TRUE(GetClientRect(child, &client));
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 150);
  DestroyWindow(child);
  DestroyWindow(parent);
}

TEST(Win32WindowsTest, TheWindowRectangleOfEveryWindowIsOnTheScreen) {
  // A frame at (100, 100) with a 3-pixel border and a 19-pixel caption: its
  // client area starts at (103, 122). A bordered child in it at (10, 20)
  // (client at 11, 21 inside it), and a grandchild at (4, 6) in that.
  HWND top = XxxCreateHeadlessWindow(nullptr, WS_CAPTION, 0, RECT{100, 100, 506, 428}, IgnoreWindowMessages);
  ASSERT_NE(top, nullptr);
  HWND child = XxxCreateHeadlessWindow(top, WS_CHILD | WS_BORDER, 0, RECT{10, 20, 210, 170}, IgnoreWindowMessages);
  ASSERT_NE(child, nullptr);
  HWND grandchild = XxxCreateHeadlessWindow(child, WS_CHILD, 0, RECT{4, 6, 54, 36}, IgnoreWindowMessages);
  ASSERT_NE(grandchild, nullptr);
  struct Case {
    HWND window;
    RECT onScreen;
  };
  // The child's border puts its client area at (114, 143), so the grandchild starts at (118, 149);
  // its size of 50 x 30 gives (168, 179).
  const Case cases[] = {{top, {100, 100, 506, 428}},
                        {child, {113, 142, 313, 292}},
                        {grandchild, {118, 149, 168, 179}}};
  for (const Case& c : cases) {
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(c.window, &rect));
    EXPECT_EQ(rect.left, c.onScreen.left);
    EXPECT_EQ(rect.top, c.onScreen.top);
    EXPECT_EQ(rect.right, c.onScreen.right);
    EXPECT_EQ(rect.bottom, c.onScreen.bottom);
    // The client area's corner on the screen lies inside it.
    POINT corner{0, 0};
    ASSERT_TRUE(ClientToScreen(c.window, &corner));
    EXPECT_GE(corner.x, rect.left);
    EXPECT_GE(corner.y, rect.top);
  }
  // Moving the top window moves its children's rectangles with it.
  ASSERT_TRUE(MoveWindow(top, 300, 200, 406, 328, FALSE));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(grandchild, &rect));
  EXPECT_EQ(rect.left, 318);
  EXPECT_EQ(rect.top, 249);
  // A child's own place (MoveWindow's terms) stays in its parent's client area.
  ASSERT_TRUE(MoveWindow(child, 30, 40, 200, 150, FALSE));
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // The parent's client area now starts at (303, 222), so (30, 40) in it is (333, 262) on the
  // screen.
  EXPECT_EQ(rect.left, 333);
  EXPECT_EQ(rect.top, 262);
  POINT place{rect.left, rect.top};
  ASSERT_TRUE(ScreenToClient(top, &place));
  EXPECT_EQ(place.x, 30);
  EXPECT_EQ(place.y, 40);
  EXPECT_FALSE(GetWindowRect(nullptr, &rect));
  EXPECT_FALSE(GetWindowRect(top, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DestroyWindow(top);
}

}  // namespace
