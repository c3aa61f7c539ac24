/*
 * Drives a tooltip window with relayed mouse messages and a hand-moved clock, and checks when it
 * shows, which text it takes and what its owner is told. The fixture builds an owner window, a
 * button inside it and the tip. Relay hands the tip a mouse message, Step moves g_TipClock on and
 * pumps the messages so that due timers run, and Shown reads the outcome from the tip's window.
 * TipOwnerProc answers the tip's notifications and records showing and hiding in g_TipNotes, which
 * SetUp empties for each test.
 */
#include "platform/win32/Win32ToolTips.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

DWORD g_TipClock = 0;
std::vector<std::string> g_TipNotes;

DWORD TipClock(void*) { return g_TipClock; }

LRESULT TipOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* head = reinterpret_cast<NMHDR*>(lParam);
    if (head->code == TTN_SHOW) g_TipNotes.push_back("show");
    if (head->code == TTN_POP) g_TipNotes.push_back("pop");
    if (head->code == TTN_GETDISPINFOA) {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
      // The answer goes into the record's own buffer, so no string has to outlive the call. A tool
      // with the id 7 gets "asked 7".
      snprintf(info->szText, sizeof info->szText, "asked %d", static_cast<int>(head->idFrom));
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32ToolTipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_TipClock = 100000;
    g_TipNotes.clear();
    // From here on time passes only through Step, which makes delays exact to the millisecond.
    XxxSetHeadlessClock(TipClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = TipOwnerProc;
    cls.lpszClassName = "ToolTipsTestOwner";
    RegisterClassA(&cls);
    m_owner = CreateWindowExA(0, "ToolTipsTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                              nullptr, nullptr);
    m_button = CreateWindowExA(0, "Button", "B", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, m_owner, nullptr, nullptr, nullptr);
    m_tip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_owner, nullptr,
                            nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_tip);
    DestroyWindow(m_owner);
    XxxTestPumpMessages();
    // A class cannot be unregistered while a window of it exists, so the owner is destroyed first.
    // The next SetUp registers the same name again.
    UnregisterClassA("ToolTipsTestOwner", nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  void Relay(HWND window, UINT message, int x, int y) {
    MSG relayed{window, message, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), 0, POINT{0, 0}};
    SendMessageA(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  void Step(DWORD milliseconds) {
    g_TipClock += milliseconds;
    XxxTestPumpMessages();
  }
  std::string Shown() {
    // Visibility is asked first because a hidden window can still hold a text.
    if (!IsWindowVisible(m_tip)) return "(hidden)";
    char text[64] = "";
    GetWindowTextA(m_tip, text, sizeof text);
    return text;
  }
  HWND m_owner = nullptr;
  HWND m_button = nullptr;
  HWND m_tip = nullptr;
};

TEST_F(Win32ToolTipsTest, ATipShowsAfterItsDelayAndAClickHidesIt) {
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  // With this flag uId is a window handle: the whole button is the tool, and no rectangle is
  // needed.
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = m_owner;
  tool.uId = reinterpret_cast<UINT_PTR>(m_button);
  tool.lpszText = const_cast<LPSTR>("Undo (Ctrl+Z)");
  ASSERT_TRUE(SendMessageA(m_tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_FALSE(SendMessageA(m_tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));  // the same tool twice
  EXPECT_EQ(SendMessageA(m_tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(m_tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  Relay(m_button, WM_MOUSEMOVE, 5, 5);
  // One millisecond short of the delay of 500, counted from the first move.
  Step(499);
  EXPECT_EQ(Shown(), "(hidden)");
  Relay(m_button, WM_MOUSEMOVE, 6, 5);  // resting on the same tool does not restart the delay
  Step(1);
  EXPECT_EQ(Shown(), "Undo (Ctrl+Z)");
  EXPECT_EQ(g_TipNotes, std::vector<std::string>{"show"});
  Relay(m_button, WM_LBUTTONDOWN, 6, 5);
  EXPECT_EQ(Shown(), "(hidden)");
  Step(2000);
  EXPECT_EQ(Shown(), "(hidden)");  // not again on the same tool
  const std::vector<std::string> notes{"show", "pop"};
  EXPECT_EQ(g_TipNotes, notes);
  // Away and back: the delay again, and the pop-up delay hides it.
  Relay(m_owner, WM_MOUSEMOVE, 200, 200);
  // The move before this one lies on no tool, so this one counts as entering the button anew.
  Relay(m_button, WM_MOUSEMOVE, 5, 5);
  Step(500);
  EXPECT_EQ(Shown(), "Undo (Ctrl+Z)");
  Step(4999);
  EXPECT_EQ(Shown(), "Undo (Ctrl+Z)");
  Step(1);
  EXPECT_EQ(Shown(), "(hidden)");
}

TEST_F(Win32ToolTipsTest, ARectangleToolAsksItsWindowForACallbackText) {
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = m_owner;
  tool.uId = 7;
  // The left edge belongs to the tool: x = 99 is outside and x = 100 inside.
  tool.rect = RECT{100, 100, 150, 150};
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  ASSERT_TRUE(SendMessageA(m_tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  Relay(m_owner, WM_MOUSEMOVE, 99, 120);
  Step(600);
  EXPECT_EQ(Shown(), "(hidden)");
  Relay(m_owner, WM_MOUSEMOVE, 100, 120);
  Step(500);
  EXPECT_EQ(Shown(), "asked 7");
  // A record too small is refused.
  tool.cbSize = 8;
  // A new id, so that the refusal comes from the size and not from tool 7 being there already.
  tool.uId = 8;
  EXPECT_FALSE(SendMessageA(m_tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
}

}  // namespace
