// The records' tool tips under a display: a tool-tip record is no window
// of its own; while it shows, its text is the toolkit's tip of the window
// under the pointer (a native control, or the frame over a record-drawn
// tool), and the tip goes when the record hides or goes.
#include "platform/wx/WxToolTips.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32ToolTips.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kTipFrameClass = "DesktopTipFrame";
constexpr const char* kTipDrawnClass = "DesktopTipDrawn";
DWORD g_DesktopTipClock = 0;
DWORD DesktopTipClock(void*) { return g_DesktopTipClock; }

class DesktopToolTipTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    g_DesktopTipClock = 500000;
    XxxSetHeadlessClock(DesktopTipClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cls.lpszClassName = kTipFrameClass;
    RegisterClassA(&cls);
    cls.lpszClassName = kTipDrawnClass;
    RegisterClassA(&cls);
    m_hFrame = CreateWindowExA(0, kTipFrameClass, "Tips", WS_POPUP | WS_CAPTION | WS_VISIBLE, 90, 90, 300, 120,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hFrame, nullptr);
    m_hButton = CreateWindowExA(0, "Button", "Open", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, m_hFrame,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
    m_hDrawn = CreateWindowExA(0, kTipDrawnClass, "", WS_CHILD | WS_VISIBLE, 150, 10, 100, 30, m_hFrame,
                               reinterpret_cast<HMENU>(8), nullptr, nullptr);
    m_hTip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hFrame,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(m_hTip, nullptr);
    AddTool(m_hButton, "Open (Ctrl+O)");
    AddTool(m_hDrawn, "Grille (\xE9)");  // (Windows-1252)
    for (int round = 0; round < 100 && !Shown(); ++round) XxxDesktopSettle(1);
    ASSERT_TRUE(Shown());
    XxxDesktopSettle(3);
  }
  void TearDown() override {
    if (m_hTip != nullptr) DestroyWindow(m_hTip);
    if (m_hFrame != nullptr) DestroyWindow(m_hFrame);
    XxxDesktopSettle(2);
    XxxSetHeadlessClock(nullptr, nullptr);
    XxxStopDesktop();
  }

  bool Shown() const {
    wxWindow* button = XxxWxWidgetOf(m_hButton);
    return button != nullptr && button->IsShownOnScreen();
  }
  void AddTool(HWND tool, const char* text) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = m_hFrame;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<LPSTR>(text);
    ASSERT_EQ(SendMessageA(m_hTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
  }
  // The pointer rests on the record's client point: moved there for real,
  // the move relayed to the tip (as the program's loop does), and the tip's
  // delay passed.
  void RestOn(HWND record, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(record, &screen);
    wxUIActionSimulator input;
    input.MouseMove(screen.x, screen.y);
    XxxDesktopSettle(5);
    MSG relayed{record, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), 0, POINT{0, 0}};
    SendMessageA(m_hTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    g_DesktopTipClock += 2000;
    XxxDesktopSettle(3);
  }

  HWND m_hFrame = nullptr;
  HWND m_hButton = nullptr;
  HWND m_hDrawn = nullptr;
  HWND m_hTip = nullptr;
};

TEST_F(DesktopToolTipTest, ATipShowsAsTheToolkitsTipOfTheNativeToolAndGoesWhenTheRecordHides) {
  EXPECT_EQ(XxxWxWindowOf(m_hTip), nullptr);  // (no frame of its own)
  RestOn(m_hButton, 20, 15);
  ASSERT_TRUE(IsWindowVisible(m_hTip));
  wxWindow* button = XxxWxWidgetOf(m_hButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(XxxWxToolTipWindow(m_hTip), button);
  EXPECT_EQ(button->GetToolTipText(), "Open (Ctrl+O)");
  // A click hides the record's tip: the toolkit's goes with it.
  MSG click{m_hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 15), 0, POINT{0, 0}};
  SendMessageA(m_hTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&click));
  XxxDesktopSettle(2);
  EXPECT_FALSE(IsWindowVisible(m_hTip));
  EXPECT_EQ(XxxWxToolTipWindow(m_hTip), nullptr);
  EXPECT_EQ(button->GetToolTipText(), "");
}

TEST_F(DesktopToolTipTest, ARecordDrawnToolsTipIsTheFramesAndMovesWithThePointer) {
  RestOn(m_hDrawn, 30, 12);
  ASSERT_TRUE(IsWindowVisible(m_hTip));
  wxWindow* shown = XxxWxToolTipWindow(m_hTip);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, XxxWxWidgetOf(m_hButton));
  EXPECT_EQ(wxGetTopLevelParent(shown), XxxWxWindowOf(m_hFrame));
  EXPECT_EQ(shown->GetToolTipText(), wxString::FromUTF8("Grille (\xC3\xA9)"));
  // On to the native tool: its tip, and the frame's is gone.
  RestOn(m_hButton, 30, 12);
  ASSERT_TRUE(IsWindowVisible(m_hTip));
  EXPECT_EQ(XxxWxToolTipWindow(m_hTip), XxxWxWidgetOf(m_hButton));
  EXPECT_EQ(shown->GetToolTipText(), "");
  // The record going takes its tip with it.
  wxWindow* button = XxxWxWidgetOf(m_hButton);
  DestroyWindow(m_hTip);
  m_hTip = nullptr;
  EXPECT_EQ(button->GetToolTipText(), "");
}

}  // namespace
