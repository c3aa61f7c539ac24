/*
 * Drives an up-down, a progress bar and a track bar with window messages and synthetic input, then
 * checks their state and what they tell their parent. The parent's window procedure turns
 * notifications into lines of text in a shared list. The up-down and track bar tests compare that
 * list whole, so the order and number of notifications count as much as their values. A shared
 * flag decides whether the parent lets an up-down step happen. SetUp resets flag and list, since
 * both outlive a single test.
 */
#include "platform/win32/Win32CommonControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

bool g_Refuse = false;
std::vector<std::string> g_CommonNotes;

LRESULT CommonParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* note = reinterpret_cast<const NMUPDOWN*>(lParam);
    // The note is written before the answer is chosen, so a refused step still shows in the list.
    // A nonzero answer to UDN_DELTAPOS stops the change.
    if (note->hdr.code == UDN_DELTAPOS) {
      g_CommonNotes.push_back("delta " + std::to_string(note->iPos) + " " + std::to_string(note->iDelta));
      return g_Refuse ? 1 : 0;
    }
  }
  if (message == WM_VSCROLL) g_CommonNotes.push_back("vscroll " + std::to_string(static_cast<short>(HIWORD(wParam))));
  if (message == WM_HSCROLL) {
    // The low word is the scroll code and the high word the position, so a line reads "hscroll
    // code position".
    g_CommonNotes.push_back("hscroll " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  }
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
    // The window goes before its class, because a class that still has windows cannot be
    // unregistered.
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("CommonControlsTestParent", nullptr);
  }
  HWND m_parent = nullptr;
};

TEST_F(Win32CommonControlsTest, AnUpDownWhoseParentRefusesTheStepKeepsItsPosition) {
  HWND buddy = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, m_parent, nullptr, nullptr, nullptr);
  // UDS_SETBUDDYINT makes the control write its position into the buddy's text, which the loop
  // below reads back.
  HWND spin = CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, 50, 10, 16, 20,
                              m_parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1230)), nullptr, nullptr);
  ASSERT_NE(spin, nullptr);
  SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageA(spin, UDM_SETRANGE32, 16, 512);
  // Setting the range 16 to 512 has already moved the position to 16, which is why 16 is the
  // previous value here.
  EXPECT_EQ(SendMessageA(spin, UDM_SETPOS32, 0, 600), 16);  // the previous; 600 is held at 512
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 512);
  SendMessageA(spin, UDM_SETPOS32, 0, 256);
  struct Case {
    bool refuse;
    int y;  // upper half: up
    LRESULT position;
    std::vector<std::string> notes;
  };
  // The rows run in order on one control, each starting where the last ended: 256 refused, up to
  // 257, down to 256, refused again. The delta line holds the position before the step, the
  // vscroll line the one after it.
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
  // PBM_SETPOS answers the position before the call, 20, while the 70 asked for is cut to the
  // upper end, 50.
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 70, 0), 20);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
  // TRUE asks for the low end of the range, FALSE for the high end.
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 50);
  INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&init));
  init.dwICC = 0x100;
  EXPECT_FALSE(InitCommonControlsEx(&init));
}

TEST_F(Win32CommonControlsTest, ATrackBarDraggedFromZeroToFortyTracksAndEndsOnce) {
  HWND track = CreateWindowExA(0, "msctls_trackbar32", "", WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS | TBS_TOP, 0, 50, 100,
                               30, m_parent, nullptr, nullptr, nullptr);
  ASSERT_NE(track, nullptr);
  // A channel of 84 pixels from x 8: one position a pixel.
  SendMessageA(track, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageA(track, TBM_SETRANGEMAX, TRUE, 84);
  SendMessageA(track, TBM_SETTICFREQ, 10, 0);
  SendMessageA(track, TBM_SETPOS, TRUE, 0);
  // Range, ticks and position set by message send the parent no scroll message.
  EXPECT_TRUE(g_CommonNotes.empty());
  XxxTestMouseDown(track, 8, 15);
  for (int x : {18, 28, 38, 48}) XxxTestMouseMove(track, x, 15);
  XxxTestMouseUp(track, 48, 15);
  // Code 5 is TB_THUMBTRACK, one for each of the four moves. The release adds 4, TB_THUMBPOSITION,
  // and 8, TB_ENDTRACK, both with the final position: x 48 less the channel's start at 8 gives 40.
  const std::vector<std::string> expected = {"hscroll 5 10", "hscroll 5 20", "hscroll 5 30", "hscroll 5 40",
                                             "hscroll 4 40", "hscroll 8 40"};
  EXPECT_EQ(g_CommonNotes, expected);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 40);
  // A key steps by one and ends at once.
  g_CommonNotes.clear();
  // The key goes to the window with the focus, so the track bar must have it first.
  SetFocus(track);
  XxxTestKey(VK_RIGHT);
  EXPECT_EQ(g_CommonNotes, (std::vector<std::string>{"hscroll 1 41", "hscroll 8 41"}));
  // Past the range the thumb stops at its end.
  SendMessageA(track, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 84);
}

}  // namespace
