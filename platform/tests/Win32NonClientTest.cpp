// What a window answers to WM_NCHITTEST decides whether a press is client
// input, and a user's resize passes WM_SIZING, which may hold the window
// at a smallest size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

std::vector<std::string> g_NonClientNotes;
DWORD g_NonClientClock = 0;
DWORD NonClientClock(void*) { return g_NonClientClock; }

LRESULT NonClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST: {
      // The top 20 client pixels act as a caption.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_NCHITTEST carries screen coordinates, while the strip is measured from the client
      // corner, so the point is converted first.
      ScreenToClient(window, &point);
      RECT client{};
      GetClientRect(window, &client);
      // Points over the side frames have a negative x or lie at client.right or beyond; they go on
      // to DefWindowProcA, which gives the frame's own code.
      if (point.y >= 0 && point.y < 20 && point.x >= 0 && point.x < client.right) return HTCAPTION;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN: g_NonClientNotes.push_back("nc down " + std::to_string(wParam)); return 0;
    case WM_NCMOUSEMOVE: g_NonClientNotes.push_back("nc move " + std::to_string(wParam)); return 0;
    case WM_LBUTTONDOWN: g_NonClientNotes.push_back("down"); return 0;
    case WM_ENTERSIZEMOVE: g_NonClientNotes.push_back("enter"); return 0;
    case WM_EXITSIZEMOVE: g_NonClientNotes.push_back("exit"); return 0;
    // lParam points at the proposed rectangle, and the changes made here in place are what the
    // window is given. TRUE tells the sender that the message was handled.
    case WM_SIZING: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      g_NonClientNotes.push_back("sizing " + std::to_string(wParam));
      // At least 620 x 450, keeping the edge that was not dragged.
      if (rect->right - rect->left < 620) {
        // A left edge proposed at 300 with the right at 800 makes a width of 500, so left becomes
        // 800 - 620 = 180 and the right edge stays.
        if (wParam == WMSZ_LEFT || wParam == WMSZ_TOPLEFT || wParam == WMSZ_BOTTOMLEFT) rect->left = rect->right - 620;
        else rect->right = rect->left + 620;
      }
      if (rect->bottom - rect->top < 450) {
        if (wParam == WMSZ_TOP || wParam == WMSZ_TOPLEFT || wParam == WMSZ_TOPRIGHT) rect->top = rect->bottom - 450;
        else rect->bottom = rect->top + 450;
      }
      return TRUE;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// HTTRANSPARENT passes the press to the window beneath in the same thread. The note is there to
// show a press that wrongly stays with the child.
LRESULT TransparentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  if (message == WM_LBUTTONDOWN) g_NonClientNotes.push_back("child down");
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32NonClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_NonClientNotes.clear();
    g_NonClientClock = 100000;
    XxxSetHeadlessClock(NonClientClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = NonClientProc;
    cls.lpszClassName = "NonClientTestWindow";
    RegisterClassA(&cls);
    cls.lpfnWndProc = TransparentProc;
    cls.lpszClassName = "NonClientTestChild";
    RegisterClassA(&cls);
    m_window = CreateWindowExA(0, "NonClientTestWindow", "", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 100, 100, 700, 500,
                               nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The window goes before its class, because UnregisterClassA fails while a window of the class
    // exists. The pump runs what is still queued while the classes are registered.
    DestroyWindow(m_window);
    XxxTestPumpMessages();
    UnregisterClassA("NonClientTestWindow", nullptr);
    UnregisterClassA("NonClientTestChild", nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  void Click(HWND window, int x, int y) {
    // The clock stands still by itself, so it is moved on before each click; otherwise two clicks
    // would share one time and could be taken for a double-click.
    g_NonClientClock += 1000;
    XxxTestClick(window, x, y);
  }
  HWND m_window = nullptr;
};

TEST_F(Win32NonClientTest, TheHitCodeDecidesWhetherAPressIsClientInput) {
  HWND child = CreateWindowExA(0, "NonClientTestChild", "", WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, m_window, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  struct Case {
    HWND window;
    int x, y;
    std::string note;
  };
  // Row 10 lies in the 20-pixel caption strip and row 40 below it. The child's (10, 10) is the
  // parent's (110, 110), also below the strip, so the parent notes a plain client press.
  const Case cases[] = {{m_window, 30, 10, "nc down " + std::to_string(HTCAPTION)},
                        {m_window, 30, 40, "down"},
                        {child, 10, 10, "down"}};  // through the transparent child to its parent
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    g_NonClientNotes.clear();
    Click(c.window, c.x, c.y);
    ASSERT_FALSE(g_NonClientNotes.empty());
    EXPECT_EQ(g_NonClientNotes.front(), c.note);
  }
  // A move over the frame is a non-client move with the frame's code.
  RECT client{};
  GetClientRect(m_window, &client);
  g_NonClientNotes.clear();
  // client.right is already the first column outside the client area, and row 200 is far from both
  // corners, so the code is HTRIGHT and no corner code.
  XxxTestMouseMove(m_window, client.right + 1, 200);
  EXPECT_EQ(g_NonClientNotes, std::vector<std::string>{"nc move " + std::to_string(HTRIGHT)});
}

TEST_F(Win32NonClientTest, AUsersResizePassesSizingWhichHoldsTheSmallestSize) {
  struct Case {
    WPARAM edge;
    RECT proposed;
    RECT placed;
  };
  // The first case proposes 400 x 300 and grows right and down to 620 x 450; the last, 800 x 600,
  // is large enough and stays as it is.
  const Case cases[] = {{WMSZ_BOTTOMRIGHT, {100, 100, 500, 400}, {100, 100, 720, 550}},
                        {WMSZ_LEFT, {300, 100, 800, 600}, {180, 100, 800, 600}},
                        {WMSZ_RIGHT, {100, 100, 900, 700}, {100, 100, 900, 700}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    g_NonClientNotes.clear();
    RECT rect = c.proposed;
    ASSERT_TRUE(XxxDeliverSizing(m_window, c.edge, &rect));
    EXPECT_TRUE(EqualRect(&rect, &c.placed));
    RECT now{};
    GetWindowRect(m_window, &now);
    EXPECT_TRUE(EqualRect(&now, &c.placed));
    const std::vector<std::string> notes{"enter", "sizing " + std::to_string(c.edge), "exit"};
    EXPECT_EQ(g_NonClientNotes, notes);
  }
  HWND child = CreateWindowExA(0, "NonClientTestChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_window, nullptr,
                               nullptr, nullptr);
  RECT rect{0, 0, 5, 5};
  g_NonClientNotes.clear();
  EXPECT_FALSE(XxxDeliverSizing(child, WMSZ_RIGHT, &rect));
  // Edge codes run from WMSZ_LEFT (1) to WMSZ_BOTTOMRIGHT (8), so 9 and 0 lie just outside. A
  // refusal must come before WM_ENTERSIZEMOVE, or a note would remain.
  EXPECT_FALSE(XxxDeliverSizing(m_window, WMSZ_BOTTOMRIGHT + 1, &rect));
  EXPECT_FALSE(XxxDeliverSizing(m_window, 0, &rect));
  EXPECT_TRUE(g_NonClientNotes.empty());
}

}  // namespace
