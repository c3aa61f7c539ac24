// The user's input through the presenter under a display: real mouse and
// key events on the frame reach the records as their messages, the
// records' capture and cursor place reach the toolkit, a modal record
// dialog disables its owner's frame, and GetAsyncKeyState reads keys
// pressed while another X client has the focus.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"
#include "platform/wx/tests/OutsideX11Client.h"

namespace {

constexpr const char* kInputTestClass = "DesktopInputTestLog";
std::vector<std::string> g_DesktopInput;

LRESULT DesktopInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[64] = "";
  switch (message) {
    case WM_LBUTTONDOWN:
      std::snprintf(line, sizeof line, "down %d %d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_LBUTTONUP:
      std::snprintf(line, sizeof line, "up %d %d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      std::snprintf(line, sizeof line, "%s %02X %08X", message == WM_KEYDOWN ? "keydown" : "keyup",
                    static_cast<unsigned>(wParam), static_cast<unsigned>(static_cast<DWORD>(lParam)));
      break;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      std::snprintf(line, sizeof line, "%s %02X %08X", message == WM_SYSKEYDOWN ? "syskeydown" : "syskeyup",
                    static_cast<unsigned>(wParam), static_cast<unsigned>(static_cast<DWORD>(lParam)));
      break;
    case WM_CHAR: std::snprintf(line, sizeof line, "char %02X", static_cast<unsigned>(wParam)); break;
    case WM_SYSCHAR: std::snprintf(line, sizeof line, "syschar %02X", static_cast<unsigned>(wParam)); break;
    default: break;
  }
  if (line[0] != '\0') g_DesktopInput.push_back(line);
  return DefWindowProcA(window, message, wParam, lParam);
}

class DesktopInputTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    WNDCLASSA cls{};
    cls.lpfnWndProc = DesktopInputProc;
    cls.lpszClassName = kInputTestClass;
    RegisterClassA(&cls);  // (already there when another test made it)
    g_DesktopInput.clear();
  }
  void TearDown() override {
    XxxOutsideClientClose();
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    XxxTestPumpMessages();
    XxxStopDesktop();
  }

  HWND Make(int x, int y, int width, int height) {
    HWND window = CreateWindowExA(0, kInputTestClass, "Input", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window != nullptr) m_windows.push_back(window);
    return window;
  }

  // Runs the records' queue and the toolkit until done says so (a bounded
  // number of rounds: the X server maps and delivers in its own time).
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 200; ++round) {
      XxxTestPumpMessages();
      XxxRunPumpWait(5);
      if (done()) return true;
    }
    return false;
  }

  // The record's client point on the real screen (the frame's client area).
  static wxPoint OnScreen(HWND window, int x, int y) {
    wxFrame* frame = dynamic_cast<wxFrame*>(XxxWxWindowOf(window));
    return frame != nullptr ? frame->GetChildren().front()->ClientToScreen(wxPoint(x, y)) : wxPoint(-1, -1);
  }

  static bool Seen(const std::string& line) {
    for (const std::string& seen : g_DesktopInput) {
      if (seen == line) return true;
    }
    return false;
  }

  std::vector<HWND> m_windows;
};

TEST_F(DesktopInputTest, ARealClickAndAKeyOnTheFrameReachTheRecordAsItsMessages) {
  HWND window = Make(120, 90, 200, 120);
  ASSERT_NE(window, nullptr);
  wxWindow* surface = XxxWxWindowOf(window)->GetChildren().front();
  ASSERT_TRUE(PumpUntil([&] { return surface->IsShownOnScreen(); }));
  wxUIActionSimulator simulator;
  simulator.MouseMove(OnScreen(window, 30, 20));
  simulator.MouseClick();
  ASSERT_TRUE(PumpUntil([] { return Seen("up 30 20"); }));
  EXPECT_TRUE(Seen("down 30 20"));
  // The key Q: its virtual key and scan code 0x10, and the character typed.
  simulator.Char('q');
  ASSERT_TRUE(PumpUntil([] { return Seen("keyup 51 C0100001"); }));
  EXPECT_TRUE(Seen("keydown 51 00100001"));
  EXPECT_TRUE(Seen("char 71"));
  // Shift held: the records know it was the left one.
  simulator.KeyDown(WXK_SHIFT);
  ASSERT_TRUE(PumpUntil([] { return GetKeyState(VK_SHIFT) < 0; }));
  EXPECT_TRUE(Seen("keydown 10 002A0001"));
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  simulator.KeyUp(WXK_SHIFT);
  ASSERT_TRUE(PumpUntil([] { return GetKeyState(VK_SHIFT) >= 0; }));
}

TEST_F(DesktopInputTest, CtrlTypesControlCharactersAndAltAndF10AreTheSystemsKeys) {
  HWND window = Make(130, 100, 200, 120);
  ASSERT_NE(window, nullptr);
  wxWindow* surface = XxxWxWindowOf(window)->GetChildren().front();
  ASSERT_TRUE(PumpUntil([&] { return surface->IsShownOnScreen(); }));
  wxUIActionSimulator simulator;
  simulator.MouseMove(OnScreen(window, 20, 20));
  simulator.MouseClick();  // (the keys come to the frame)
  ASSERT_TRUE(PumpUntil([] { return Seen("up 20 20"); }));
  // Ctrl+A: the key A and the control character 0x01, not an "a".
  simulator.Char('a', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return Seen("keyup 41 C01E0001"); }));
  EXPECT_TRUE(Seen("keydown 41 001E0001"));
  EXPECT_TRUE(Seen("char 01"));
  EXPECT_FALSE(Seen("char 61"));
  // Alt+F: Alt and F as system keys (Alt in bit 29), the character as
  // WM_SYSCHAR.
  g_DesktopInput.clear();
  simulator.Char('f', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([] { return Seen("syskeyup 12 C0380001"); }));
  EXPECT_TRUE(Seen("syskeydown 12 20380001"));
  EXPECT_TRUE(Seen("syskeydown 46 20210001"));
  EXPECT_TRUE(Seen("syschar 66"));
  EXPECT_FALSE(Seen("char 66"));
  // F10 alone is a system key too, and types nothing.
  g_DesktopInput.clear();
  simulator.Char(WXK_F10);
  ASSERT_TRUE(PumpUntil([] { return Seen("syskeyup 79 C0440001"); }));
  EXPECT_TRUE(Seen("syskeydown 79 00440001"));
  for (const std::string& line : g_DesktopInput) EXPECT_NE(line.rfind("char", 0), 0u) << line;
}

TEST_F(DesktopInputTest, TheRecordsCaptureAndCursorPlaceReachTheToolkit) {
  HWND window = Make(140, 110, 180, 100);
  ASSERT_NE(window, nullptr);
  wxWindow* surface = XxxWxWindowOf(window)->GetChildren().front();
  ASSERT_TRUE(PumpUntil([&] { return surface->IsShownOnScreen(); }));
  SetCapture(window);
  EXPECT_TRUE(surface->HasCapture());
  ReleaseCapture();
  EXPECT_FALSE(surface->HasCapture());
  // SetCursorPos warps the real pointer onto the same point of the frame.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  ASSERT_TRUE(SetCursorPos(origin.x + 50, origin.y + 40));
  const wxPoint wanted = OnScreen(window, 50, 40);
  EXPECT_TRUE(PumpUntil([&] { return wxGetMousePosition() == wanted; }));
  EXPECT_EQ(wxGetMousePosition(), wanted);
  // Hidden and shown again, the frame keeps a cursor of its own.
  ShowCursor(FALSE);
  EXPECT_TRUE(surface->GetCursor().IsOk());
  ShowCursor(TRUE);
}

// A modal dialog with no controls; once it runs it notes whether its
// owner's frame is enabled, and ends.
constexpr UINT kModalCheck = WM_USER + 31;
bool g_OwnerFrameEnabledInModal = true;
HWND g_ModalOwner = nullptr;

INT_PTR ModalCheckProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    PostMessageA(dialog, kModalCheck, 0, 0);
    return TRUE;
  }
  if (message == kModalCheck) {
    g_OwnerFrameEnabledInModal = XxxWxWindowOf(g_ModalOwner)->IsThisEnabled();
    EndDialog(dialog, 7);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DesktopInputTest, AModalRecordDialogDisablesItsOwnersFrameUntilItCloses) {
  g_ModalOwner = Make(100, 100, 240, 160);
  ASSERT_NE(g_ModalOwner, nullptr);
  ASSERT_TRUE(XxxWxWindowOf(g_ModalOwner)->IsThisEnabled());
  // The template: style, extended style, no items, place and size (dialog
  // units), no menu, the standard class, the caption "M".
  std::vector<WORD> words;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  words.insert(words.end(), {static_cast<WORD>(style), static_cast<WORD>(style >> 16), 0, 0, 0, 10, 10, 80, 40, 0, 0,
                             'M', 0, 0});
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, words.size() * sizeof(WORD));
  std::memcpy(GlobalLock(block), words.data(), words.size() * sizeof(WORD));
  g_OwnerFrameEnabledInModal = true;
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), g_ModalOwner,
                                    ModalCheckProc, 0),
            7);
  GlobalFree(block);
  EXPECT_FALSE(g_OwnerFrameEnabledInModal);
  EXPECT_TRUE(XxxWxWindowOf(g_ModalOwner)->IsThisEnabled());
}

TEST_F(DesktopInputTest, AKeyPressedInAnotherClientsWindowReadsAsDown) {
  if (!XxxOutsideClientOpen()) GTEST_SKIP() << "the X server has no XTest extension";
  ASSERT_TRUE(XxxOutsideClientHasFocus());
  ASSERT_TRUE(XxxOutsideClientKey("q", true));
  EXPECT_LT(GetAsyncKeyState('Q'), 0);
  EXPECT_FALSE(XxxIsKeyDown('Q'));  // none of the program's windows saw it
  EXPECT_GE(GetAsyncKeyState('W'), 0);
  ASSERT_TRUE(XxxOutsideClientKey("Shift_R", true));
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
  EXPECT_GE(GetAsyncKeyState(VK_LSHIFT), 0);
  ASSERT_TRUE(XxxOutsideClientKey("Shift_R", false));
  ASSERT_TRUE(XxxOutsideClientKey("q", false));
  EXPECT_GE(GetAsyncKeyState('Q'), 0);
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
}

}  // namespace
