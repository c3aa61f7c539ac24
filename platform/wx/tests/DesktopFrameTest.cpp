#include "platform/wx/WxWindows.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxScreen.h"
#include "platform/tests/SolidPaintWindow.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kFrameTestClass = "DesktopFrameTestSolid";

class DesktopFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    WNDCLASSA cls{};
    cls.lpfnWndProc = XxxTestSolidPaintProc;
    cls.lpszClassName = kFrameTestClass;
    RegisterClassA(&cls);  // (already there when another test made it)
  }
  void TearDown() override {
    if (m_hWindow != nullptr) DestroyWindow(m_hWindow);
    XxxStopDesktop();
  }

  wxFrame* FrameOf(HWND window) { return dynamic_cast<wxFrame*>(XxxWxWindowOf(window)); }

  // The screen's pixel at the client point of the frame, as 0x00RRGGBB.
  unsigned long ScreenPixel(wxFrame* frame, int x, int y) {
    const wxPoint at = frame->ClientToScreen(wxPoint(x, y));
    std::vector<DWORD> pixels;
    if (!XxxWxReadScreen(at.x, at.y, 1, 1, &pixels)) return 0xFFFFFFFFul;
    return pixels[0];
  }

  // Runs the records' queue and the toolkit until the pixel is the colour
  // (a bounded number of rounds; the X server maps and draws in its time).
  unsigned long PixelAfterPumping(wxFrame* frame, int x, int y, unsigned long wanted) {
    unsigned long pixel = 0;
    for (int round = 0; round < 200; ++round) {
      XxxTestPumpMessages();
      XxxRunPumpWait(10);
      pixel = ScreenPixel(frame, x, y);
      if (pixel == wanted) break;
    }
    return pixel;
  }

  HWND m_hWindow = nullptr;
};

TEST_F(DesktopFrameTest, ATopLevelRecordIsAFrameThatFollowsTheRecord) {
  m_hWindow = CreateWindowExA(0, kFrameTestClass, "Map", WS_OVERLAPPEDWINDOW, 40, 30, 220, 140, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(m_hWindow, nullptr);
  wxFrame* frame = FrameOf(m_hWindow);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle().utf8_string(), "Map");
  RECT client{};
  GetClientRect(m_hWindow, &client);
  EXPECT_EQ(frame->GetClientSize(), wxSize(client.right, client.bottom));
  EXPECT_EQ(frame->GetPosition(), wxPoint(40, 30));

  ShowWindow(m_hWindow, SW_SHOW);
  EXPECT_TRUE(frame->IsShown());
  // A program's own window keeps its text as UTF-8.
  SetWindowTextA(m_hWindow, "Caf\xc3\xa9 map");
  EXPECT_EQ(frame->GetTitle().utf8_string(), "Caf\xc3\xa9 map");
  MoveWindow(m_hWindow, 60, 50, 260, 180, TRUE);
  GetClientRect(m_hWindow, &client);
  EXPECT_EQ(frame->GetClientSize(), wxSize(client.right, client.bottom));
  EXPECT_EQ(frame->GetPosition(), wxPoint(60, 50));
  EnableWindow(m_hWindow, FALSE);
  EXPECT_FALSE(frame->IsThisEnabled());
  EnableWindow(m_hWindow, TRUE);
  EXPECT_TRUE(frame->IsThisEnabled());

  // A child record lies in its top-level record's frame.
  HWND child = CreateWindowExA(0, kFrameTestClass, "", WS_CHILD | WS_VISIBLE, 4, 4, 20, 10, m_hWindow, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(XxxWxWindowOf(child), frame);

  ShowWindow(m_hWindow, SW_HIDE);
  EXPECT_FALSE(frame->IsShown());
  DestroyWindow(m_hWindow);
  m_hWindow = nullptr;
  EXPECT_EQ(XxxWxWindowOf(child), nullptr);
}

TEST_F(DesktopFrameTest, TheFrameShowsWhatTheRecordPainted) {
  m_hWindow = CreateWindowExA(0, kFrameTestClass, "Picture", WS_POPUP, 100, 80, 64, 48, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(m_hWindow, nullptr);
  SetWindowLongPtrA(m_hWindow, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(200, 30, 40)));
  ShowWindow(m_hWindow, SW_SHOW);
  wxFrame* frame = FrameOf(m_hWindow);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(PixelAfterPumping(frame, 10, 10, 0xC81E28ul), 0xC81E28ul);
  EXPECT_EQ(ScreenPixel(frame, 63, 47), 0xC81E28ul);

  // Painted again in another colour, the frame follows.
  SetWindowLongPtrA(m_hWindow, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(20, 40, 220)));
  InvalidateRect(m_hWindow, nullptr, TRUE);
  EXPECT_EQ(PixelAfterPumping(frame, 32, 24, 0x1428DCul), 0x1428DCul);

  // A change the toolkit first draws in a corner only (as when a label
  // there changed) is still shown whole at the next pump.
  SetWindowLongPtrA(m_hWindow, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(30, 160, 60)));
  InvalidateRect(m_hWindow, nullptr, TRUE);
  UpdateWindow(m_hWindow);
  ASSERT_FALSE(frame->GetChildren().empty());
  wxWindow* surface = frame->GetChildren().front();
  surface->RefreshRect(wxRect(0, 0, 4, 4), false);
  surface->Update();
  EXPECT_EQ(PixelAfterPumping(frame, 32, 24, 0x1EA03Cul), 0x1EA03Cul);
}

}  // namespace

namespace {

// A main window that keeps a client width of at least 250 while the user
// sizes it, and notes its WM_SIZE.
constexpr const char* kSizedTestClass = "DesktopFrameTestSized";
std::vector<std::string> g_SizedSeen;

LRESULT SizedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERSIZEMOVE) g_SizedSeen.push_back("enter");
  if (message == WM_EXITSIZEMOVE) g_SizedSeen.push_back("exit");
  if (message == WM_MOVE) {
    g_SizedSeen.push_back("move " + std::to_string(static_cast<short>(LOWORD(lParam))) + " " +
                          std::to_string(static_cast<short>(HIWORD(lParam))));
  }
  if (message == WM_SIZE) {
    g_SizedSeen.push_back("size " + std::to_string(LOWORD(lParam)) + " " + std::to_string(HIWORD(lParam)));
  }
  if (message == WM_SIZING) {
    auto* rect = reinterpret_cast<RECT*>(lParam);
    RECT client{0, 0, 0, 0};
    RECT outer{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const LONG frame = (outer.right - outer.left) - client.right;  // the borders across
    if (rect->right - rect->left - frame < 250) rect->right = rect->left + 250 + frame;
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(DesktopFrameSizing, TheUserSizingOrMovingTheFrameSizesOrMovesTheRecordWithinWhatItAllows) {
  XXX_SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  WNDCLASSA cls{};
  cls.lpfnWndProc = SizedProc;
  cls.lpszClassName = kSizedTestClass;
  RegisterClassA(&cls);
  HWND window = CreateWindowExA(0, kSizedTestClass, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 320, 200,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  wxWindow* frame = XxxWxWindowOf(window);
  ASSERT_NE(frame, nullptr);
  auto settleUntil = [&](const wxSize& wanted) {
    for (int round = 0; round < 200; ++round) {
      XxxTestPumpMessages();
      XxxRunPumpWait(5);
      RECT client{};
      GetClientRect(window, &client);
      if (client.right == wanted.x && client.bottom == wanted.y && frame->GetClientSize() == wanted) return true;
    }
    return false;
  };
  RECT client{};
  GetClientRect(window, &client);
  ASSERT_TRUE(settleUntil(wxSize(client.right, client.bottom)));
  // Larger: the record takes the size the user gave.
  g_SizedSeen.clear();
  frame->SetClientSize(400, 260);
  EXPECT_TRUE(settleUntil(wxSize(400, 260)));
  EXPECT_EQ(g_SizedSeen, (std::vector<std::string>{"enter", "size 400 260", "exit"}));
  // Narrower than the record allows: the record keeps 250 across, and the
  // frame shows the record's size.
  frame->SetClientSize(120, 260);
  EXPECT_TRUE(settleUntil(wxSize(250, 260)));
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 250);
  // Moved on the screen (by the user or the window manager): the record
  // moves with it and hears WM_MOVE.
  g_SizedSeen.clear();
  frame->Move(200, 150);
  bool moved = false;
  for (int round = 0; round < 200 && !moved; ++round) {
    XxxTestPumpMessages();
    XxxRunPumpWait(5);
    RECT outer{};
    GetWindowRect(window, &outer);
    moved = outer.left == 200 && outer.top == 150;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(frame->GetPosition(), wxPoint(200, 150));
  EXPECT_NE(std::find_if(g_SizedSeen.begin(), g_SizedSeen.end(),
                         [](const std::string& seen) { return seen.rfind("move ", 0) == 0; }),
            g_SizedSeen.end());
  GetClientRect(window, &client);  // (the size kept)
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 260);
  DestroyWindow(window);
  XxxTestPumpMessages();
  XxxStopDesktop();
}

}  // namespace
