#include "platform/win32/Win32CommonControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

bool g_Refuse = false;
std::vector<std::string> g_CommonNotes;

LRESULT CommonParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* note = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (note->hdr.code == UDN_DELTAPOS) {
      g_CommonNotes.push_back("delta " + std::to_string(note->iPos) + " " + std::to_string(note->iDelta));
      return g_Refuse ? 1 : 0;
    }
  }
  if (message == WM_VSCROLL) g_CommonNotes.push_back("vscroll " + std::to_string(static_cast<short>(HIWORD(wParam))));
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32CommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Refuse = false;
    g_CommonNotes.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = CommonParentProc;
    cls.lpszClassName = "CommonControlsTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "CommonControlsTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("CommonControlsTestParent", nullptr);
  }
  HWND m_parent = nullptr;
};

TEST_F(Win32CommonControlsTest, AnUpDownWhoseParentRefusesTheStepKeepsItsPosition) {
  HWND buddy = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, m_parent, nullptr, nullptr, nullptr);
  HWND spin = CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, 50, 10, 16, 20,
                              m_parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1230)), nullptr, nullptr);
  ASSERT_NE(spin, nullptr);
  SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageA(spin, UDM_SETRANGE32, 16, 512);
  EXPECT_EQ(SendMessageA(spin, UDM_SETPOS32, 0, 600), 16);  // the previous; 600 is held at 512
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 512);
  SendMessageA(spin, UDM_SETPOS32, 0, 256);
  struct Case {
    bool refuse;
    int y;  // upper half: up
    LRESULT position;
    std::vector<std::string> notes;
  };
  const Case cases[] = {{true, 3, 256, {"delta 256 1"}},
                        {false, 3, 257, {"delta 256 1", "vscroll 257"}},
                        {false, 17, 256, {"delta 257 -1", "vscroll 256"}},
                        {true, 17, 256, {"delta 256 -1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    g_Refuse = c.refuse;
    g_CommonNotes.clear();
    XxxTestClick(spin, 8, c.y);
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), c.position);
    EXPECT_EQ(g_CommonNotes, c.notes);
    char text[16] = "";
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_EQ(std::string(text), std::to_string(c.position));
  }
}

TEST_F(Win32CommonControlsTest, AProgressBarHoldsItsPositionInItsRange) {
  HWND bar = CreateWindowExA(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, m_parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  SendMessageA(bar, PBM_SETRANGE32, 0, 50);
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 20, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 70, 0), 20);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 50);
  INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&init));
  init.dwICC = 0x100;
  EXPECT_FALSE(InitCommonControlsEx(&init));
}

}  // namespace
