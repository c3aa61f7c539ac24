// The input model of the window records: focus and activation messages,
// routing of clicks to the capture or the window under the cursor, double
// clicks by class, mouse-leave tracking and disabled windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

// Filled by InputWatchProc in order of arrival. The tests clear it just before the step they check
// and mostly compare the whole vector, so an extra message or a changed order fails them.
std::vector<std::string> g_InputSeen;
int g_InputCaptureLost = 0;
// SetUp fills slots 0 to 2, which InputName calls A, B and C. Slot 3 stays null.
HWND g_InputNames[4] = {};

// The null check is needed because slot 3 is null: without it a null window would be called "D".
// Null and unknown windows both give "?", which the focus test relies on when no window gets the
// focus.
std::string InputName(HWND window) {
  for (int i = 0; i < 4; ++i) {
    if (window != nullptr && g_InputNames[i] == window) return std::string(1, static_cast<char>('A' + i));
  }
  return "?";
}

// Records a message and then still hands it to DefWindowProcA, so the default handling that the
// tests depend on takes place. Messages without a case here, such as mouse moves and button
// releases, leave no entry, which keeps the exact comparisons short.
LRESULT InputWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // wParam names the other window of the change: the one that lost the focus here, the one that
    // gets it in WM_KILLFOCUS.
    case WM_SETFOCUS: g_InputSeen.push_back(InputName(window) + " setfocus from " + InputName(reinterpret_cast<HWND>(wParam))); break;
    case WM_KILLFOCUS: g_InputSeen.push_back(InputName(window) + " killfocus to " + InputName(reinterpret_cast<HWND>(wParam))); break;
    // Only the low word tells activation from deactivation; the high word carries the minimized
    // state and must be left out of the comparison.
    case WM_ACTIVATE: g_InputSeen.push_back(InputName(window) + (LOWORD(wParam) != WA_INACTIVE ? " activate" : " deactivate")); break;
    // Only x is kept, in the client coordinates of the receiving window, so the number shows which
    // window's origin was used.
    case WM_LBUTTONDOWN: g_InputSeen.push_back(InputName(window) + " down " + std::to_string(GET_X_LPARAM(lParam))); break;
    case WM_LBUTTONDBLCLK: g_InputSeen.push_back(InputName(window) + " dblclk"); break;
    case WM_MOUSELEAVE: g_InputSeen.push_back(InputName(window) + " leave"); break;
    case WM_ENABLE: g_InputSeen.push_back(InputName(window) + (wParam != 0 ? " enabled" : " disabled")); break;
    // Counted and not logged, so giving up the capture adds no entry to the exact lists.
    case WM_CAPTURECHANGED: ++g_InputCaptureLost; break;
    case WM_CHAR:
    case WM_SYSCHAR: {
      char text[64];
      // Bit 29 of lParam is the context code, set while Alt is held. It tells whether a character
      // came as a system one.
      std::snprintf(text, sizeof text, "%s %s %02X alt %d", InputName(window).c_str(),
                    message == WM_CHAR ? "char" : "syschar", static_cast<unsigned>(wParam),
                    (static_cast<DWORD>(lParam) >> 29) & 1u);
      g_InputSeen.push_back(text);
      break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      char text[64];
      std::snprintf(text, sizeof text, "%s %s %02X lparam %08X", InputName(window).c_str(),
                    message == WM_KEYDOWN ? "keydown" : "keyup", static_cast<unsigned>(wParam),
                    static_cast<unsigned>(static_cast<DWORD>(lParam)));
      g_InputSeen.push_back(text);
      break;
    }
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32InputModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_InputSeen.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = InputWatchProc;
    cls.lpszClassName = "InputModelPlain";
    RegisterClassA(&cls);
    // The same structure is registered a second time with only the style and the name changed, so
    // CS_DBLCLKS is the one difference between the two classes.
    cls.style = CS_DBLCLKS;
    cls.lpszClassName = "InputModelDouble";
    RegisterClassA(&cls);
    // A (plain) and B (double clicks) top-level; C a child of A at (10, 10).
    g_InputNames[0] = CreateWindowExA(0, "InputModelPlain", "", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    g_InputNames[1] = CreateWindowExA(0, "InputModelDouble", "", WS_POPUP | WS_VISIBLE, 300, 100, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    g_InputNames[2] = CreateWindowExA(0, "InputModelPlain", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, g_InputNames[0], nullptr,
                                 nullptr, nullptr);
    // Creating and showing the windows causes messages of its own. They are taken and dropped here
    // so that each test starts with an empty log.
    XxxTestPumpMessages();
    g_InputSeen.clear();
  }
  void TearDown() override {
    // The capture is given up first, since a test that stops early could still hold it.
    ReleaseCapture();
    // C is not in the list because destroying A destroys its children. Both windows must be gone
    // before the classes are unregistered, as a class with a living window cannot be.
    for (HWND window : {g_InputNames[0], g_InputNames[1]}) DestroyWindow(window);
    XxxTestPumpMessages();
    UnregisterClassA("InputModelPlain", nullptr);
    UnregisterClassA("InputModelDouble", nullptr);
  }
};

TEST_F(Win32InputModelTest, FocusMovesWithKillThenSetAndActivatesTheWindowAbove) {
  HWND a = g_InputNames[0], b = g_InputNames[1], c = g_InputNames[2];
  // Gives the focus a known starting place; the messages of this step are dropped by the clear
  // that follows.
  SetFocus(b);
  g_InputSeen.clear();
  // SetFocus returns the window that had the focus. C is a child and cannot be active itself, so
  // its top-level window A is activated, and that pair of messages comes before the focus pair.
  EXPECT_EQ(SetFocus(c), b);
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetForegroundWindow(), a);
  const std::vector<std::string> expected = {"B deactivate", "A activate", "B killfocus to C", "C setfocus from B"};
  EXPECT_EQ(g_InputSeen, expected);
  // Disabling the window above the focus takes the focus away.
  g_InputSeen.clear();
  // EnableWindow returns whether the window was disabled before the call: false here, and true
  // when A is enabled again below.
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  // The "?" stands for a null window: nobody takes over the focus. C hears of the loss before A
  // hears that it is disabled.
  EXPECT_EQ(g_InputSeen, (std::vector<std::string>{"C killfocus to ?", "A disabled"}));
  EXPECT_TRUE(EnableWindow(a, TRUE));
}

TEST_F(Win32InputModelTest, ClicksGoToTheCaptureElseTheDeepestWindowUnderTheCursorButNotToADisabledOne) {
  HWND a = g_InputNames[0], b = g_InputNames[1], c = g_InputNames[2];
  XxxTestClick(a, 15, 15);  // over C, at C's (5, 5)
  XxxTestClick(a, 60, 60);
  // The first click may also bring activation and focus messages, so only the last two entries
  // count. A log shorter than two is compared whole, because end() - 2 would then lie before its
  // start. C sits at 10 in A, so x 15 becomes 5.
  EXPECT_EQ(g_InputSeen.size() >= 2 ? std::vector<std::string>(g_InputSeen.end() - 2, g_InputSeen.end()) : g_InputSeen,
            (std::vector<std::string>{"C down 5", "A down 60"}));
  // With the capture, a press over B reaches A in A's coordinates.
  SetCapture(a);
  g_InputSeen.clear();
  XxxTestMouseDown(b, 10, 10);
  ReleaseCapture();
  XxxTestMouseUp(b, 10, 10);
  // B starts at screen x 300, so the press is at 310; less A's 100 that makes 210. The release
  // over B is not logged, so the press stays the last entry.
  EXPECT_EQ(g_InputSeen.back(), "A down 210");
  // A disabled child lets the click through to its parent; a disabled
  // window above gets nothing, nor do its children.
  EnableWindow(c, FALSE);
  g_InputSeen.clear();
  XxxTestClick(a, 15, 15);
  // The x is 15 and not 5: the click arrives in A's coordinates although the point lies over C.
  EXPECT_EQ(g_InputSeen, std::vector<std::string>{"A down 15"});
  EnableWindow(c, TRUE);
  // C is enabled again beforehand, so its silence at (15, 15) can come only from its disabled
  // parent. The clear drops the WM_ENABLE entries.
  EnableWindow(a, FALSE);
  g_InputSeen.clear();
  XxxTestClick(a, 15, 15);
  XxxTestClick(a, 60, 60);
  EXPECT_TRUE(g_InputSeen.empty());
  EnableWindow(a, TRUE);
}

TEST_F(Win32InputModelTest, OnlyDoubleClickClassesGetDoubleClicks) {
  XxxTestDoubleClick(g_InputNames[0], 50, 50);
  XxxTestDoubleClick(g_InputNames[1], 50, 50);
  // Entries are counted and not compared as a list, since activation and focus messages may stand
  // between the clicks. The plain class gets two presses; for the other class the second press
  // arrives as the double click instead.
  int plainDowns = 0, doubleDowns = 0, doubles = 0;
  for (const std::string& seen : g_InputSeen) {
    plainDowns += seen == "A down 50" ? 1 : 0;
    doubleDowns += seen == "B down 50" ? 1 : 0;
    doubles += seen == "B dblclk" ? 1 : 0;
    EXPECT_NE(seen, "A dblclk");
  }
  EXPECT_EQ(plainDowns, 2);
  EXPECT_EQ(doubleDowns, 1);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

// A caller that made input on a display waits for it by what the records
// were last given of its kind: the count grows by one an input of the kind
// only, and the mouse kinds keep the cursor's point (also for an input no
// window takes).
TEST_F(Win32InputModelTest, TheLastDeliveredInputOfEachKindIsCountedWithItsPoint) {
  // The counts run on for the whole process, so each check is made against these starting values
  // and not against zero.
  const SXxxDeliveredInput downs = XxxLastDeliveredInput(EXxxInputKind::ButtonDown);
  const SXxxDeliveredInput ups = XxxLastDeliveredInput(EXxxInputKind::ButtonUp);
  const SXxxDeliveredInput keys = XxxLastDeliveredInput(EXxxInputKind::KeyDown);
  XxxTestClick(g_InputNames[1], 20, 30);  // B at (300, 100)
  const SXxxDeliveredInput down = XxxLastDeliveredInput(EXxxInputKind::ButtonDown);
  EXPECT_EQ(down.count, downs.count + 1);
  // B's origin (300, 100) plus the click at (20, 30) gives the screen point (320, 130).
  EXPECT_EQ(down.screen.x, 320);
  EXPECT_EQ(down.screen.y, 130);
  EXPECT_EQ(XxxLastDeliveredInput(EXxxInputKind::ButtonUp).count, ups.count + 1);
  EXPECT_EQ(XxxLastDeliveredInput(EXxxInputKind::KeyDown).count, keys.count);
  SXxxInput away;
  away.kind = EXxxInputKind::ButtonDown;
  away.screen = POINT{5000, 5000};
  // No window lies at (5000, 5000), so the delivery reports false, yet the count goes up: one for
  // the click before and one for this press make two.
  EXPECT_FALSE(XxxDeliverInput(away));
  const SXxxDeliveredInput none = XxxLastDeliveredInput(EXxxInputKind::ButtonDown);
  EXPECT_EQ(none.count, downs.count + 2);
  EXPECT_EQ(none.screen.x, 5000);
  away.kind = EXxxInputKind::ButtonUp;
  // Gives the press its matching release, so that the button is not left down for later tests.
  XxxDeliverInput(away);
  // A value outside the enumeration gets an empty record, with a count of 0.
  EXPECT_EQ(XxxLastDeliveredInput(static_cast<EXxxInputKind>(99)).count, 0u);
}

TEST_F(Win32InputModelTest, ATrackedWindowHearsOnceThatTheCursorLeftIt) {
  HWND b = g_InputNames[1];
  // The cursor is put over B before the tracking is asked for, so that there is something to
  // leave.
  XxxTestMouseMove(b, 20, 20);
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, b, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // TME_QUERY fills the structure with the request in force; the null window given here is
  // replaced by the tracked one.
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.hwndTrack, b);
  g_InputSeen.clear();
  XxxTestMouseMove(b, 30, 30);  // still over it
  // The first move onto A ends the tracking and uses up the request, so the second one adds
  // nothing.
  XxxTestMouseMove(g_InputNames[0], 50, 50);
  XxxTestMouseMove(g_InputNames[0], 60, 60);
  EXPECT_EQ(g_InputSeen, std::vector<std::string>{"B leave"});
  // A size that is off by one byte is refused before the rest of the request matters.
  TRACKMOUSEEVENT bad{sizeof bad - 1, TME_LEAVE, b, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
}

TEST_F(Win32InputModelTest, AKeyGivenWithItsScanCodeCarriesItAndHoldsItsSideOfThePair) {
  HWND b = g_InputNames[1];
  SetFocus(b);
  g_InputSeen.clear();
  // A side of 0 marks a key that has no left and right form, and the side checks are then skipped.
  // For 0xE01D the low byte goes to bits 16-23 and the E0 prefix sets bit 24: 0x01000000 +
  // 0x001D0000 + repeat 1 = 0x011D0001.
  struct Case {
    UINT key;
    UINT scan;
    UINT side;   // held down while the key is
    UINT other;  // the other side, up
    DWORD downParam;
  };
  // lParam: repeat 1, the scan code in bits 16-23, the extended flag in bit 24.
  const Case cases[] = {{VK_SHIFT, 0x2A, VK_LSHIFT, VK_RSHIFT, 0x002A0001u},
                        {VK_SHIFT, 0x36, VK_RSHIFT, VK_LSHIFT, 0x00360001u},
                        {VK_CONTROL, 0x1D, VK_LCONTROL, VK_RCONTROL, 0x001D0001u},
                        {VK_CONTROL, 0xE01D, VK_RCONTROL, VK_LCONTROL, 0x011D0001u},
                        {VK_LEFT, 0x4B, 0, 0, 0x004B0001u},      // the keypad's arrow: not extended
                        {VK_LEFT, 0xE04B, 0, 0, 0x014B0001u},    // the arrow key
                        {VK_LEFT, 0, 0, 0, 0x014B0001u}};        // no scan code: the key's own
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scan);
    g_InputSeen.clear();
    SXxxInput input;
    input.kind = EXxxInputKind::KeyDown;
    input.key = c.key;
    input.scan = c.scan;
    ASSERT_TRUE(XxxDeliverInput(input));
    // GetKeyState sets its top bit while a key is down, so a negative value means held and zero or
    // more means up.
    EXPECT_LT(GetKeyState(static_cast<int>(c.key)), 0);
    if (c.side != 0) {
      EXPECT_LT(GetKeyState(static_cast<int>(c.side)), 0);
      EXPECT_GE(GetKeyState(static_cast<int>(c.other)), 0);
    }
    // The same structure is used with only the kind changed, so the release has the key and scan
    // code of its press.
    input.kind = EXxxInputKind::KeyUp;
    ASSERT_TRUE(XxxDeliverInput(input));
    EXPECT_GE(GetKeyState(static_cast<int>(c.key)), 0);
    if (c.side != 0) EXPECT_GE(GetKeyState(static_cast<int>(c.side)), 0);
    XxxTestPumpMessages();
    char down[64];
    char up[64];
    std::snprintf(down, sizeof down, "B keydown %02X lparam %08X", c.key, c.downParam);
    // A release also sets bit 30 (the key was down before) and bit 31 (it is going up): 0x002A0001
    // becomes 0xC02A0001.
    std::snprintf(up, sizeof up, "B keyup %02X lparam %08X", c.key, c.downParam | 0xC0000000u);
    EXPECT_EQ(g_InputSeen, (std::vector<std::string>{down, up}));
  }
}

TEST_F(Win32InputModelTest, TextTypedWithAltAloneIsTheSystemsCharacterAndControlCharactersTypeAsAnyOther) {
  HWND b = g_InputNames[1];
  SetFocus(b);
  // One entry is expected for each character of the text. Alt alone gives WM_SYSCHAR with bit 29
  // set, while Ctrl and Alt together give a plain WM_CHAR with it clear. The byte 0x80 must arrive
  // unsigned: sign-extended it would be logged as FFFFFF80.
  struct Case {
    const char* text;
    UINT modifiers;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"a", 0, {"B char 61 alt 0"}},
      {"f", XXX_INPUT_ALT, {"B syschar 66 alt 1"}},
      {"F", XXX_INPUT_ALT | XXX_INPUT_SHIFT, {"B syschar 46 alt 1"}},
      {"\x01", XXX_INPUT_CONTROL, {"B char 01 alt 0"}},                  // Ctrl+A
      {"\x80", XXX_INPUT_CONTROL | XXX_INPUT_ALT, {"B char 80 alt 0"}},  // AltGr+E: the euro sign
      {"ab", XXX_INPUT_ALT, {"B syschar 61 alt 1", "B syschar 62 alt 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_InputSeen.clear();
    SXxxInput input;
    input.kind = EXxxInputKind::Text;
    input.text = c.text;
    input.modifiers = c.modifiers;
    ASSERT_TRUE(XxxDeliverInput(input));
    XxxTestPumpMessages();
    EXPECT_EQ(g_InputSeen, c.seen);
  }
}

struct SInputChange {
  HWND window;
  EXxxRecordChange change;
};
std::vector<SInputChange> g_InputChanges;

void WatchInputChanges(void*, HWND window, EXxxRecordChange change) {
  // Other kinds of change are dropped, so that the expected list holds the capture and the cursor
  // alone.
  if (change == EXxxRecordChange::Capture || change == EXxxRecordChange::Cursor) {
    g_InputChanges.push_back({window, change});
  }
}

TEST_F(Win32InputModelTest, TheWatcherHearsOfTheCaptureAndOfTheCursorTheProgramSets) {
  HWND a = g_InputNames[0], b = g_InputNames[1];
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
  // Set before the watcher is, so that the later change to the cross is a real one and this call
  // is not heard.
  SetCursor(arrow);
  g_InputChanges.clear();
  g_InputCaptureLost = 0;
  XxxSetRecordWatcher(WatchInputChanges, nullptr);
  SetCapture(a);
  SetCapture(a);  // already held: nothing new
  SetCapture(b);
  ReleaseCapture();
  ReleaseCapture();  // none held: nothing
  SetCursor(cross);
  SetCursor(cross);  // the same shape: nothing
  SetCursorPos(120, 130);
  const int shown = XxxCursorShowCount();
  EXPECT_EQ(ShowCursor(FALSE), shown - 1);
  EXPECT_EQ(XxxCursorShowCount(), shown - 1);
  ShowCursor(TRUE);
  // Taken off before the arrow is put back, so that restoring it adds no entry.
  XxxSetRecordWatcher(nullptr, nullptr);
  SetCursor(arrow);
  // The capture gives three entries: A takes it, B takes it, and the release is reported with B,
  // its last holder. The four cursor entries, which carry no window, are the new shape, the move,
  // the hiding and the showing.
  const std::vector<std::pair<HWND, EXxxRecordChange>> expected = {
      {a, EXxxRecordChange::Capture},        {b, EXxxRecordChange::Capture},
      {b, EXxxRecordChange::Capture},        {nullptr, EXxxRecordChange::Cursor},
      {nullptr, EXxxRecordChange::Cursor},   {nullptr, EXxxRecordChange::Cursor},
      {nullptr, EXxxRecordChange::Cursor}};
  std::vector<std::pair<HWND, EXxxRecordChange>> heard;
  for (const SInputChange& change : g_InputChanges) heard.emplace_back(change.window, change.change);
  EXPECT_EQ(heard, expected);
  // The holder that lost the capture was told, once each.
  EXPECT_EQ(g_InputCaptureLost, 2);
}

}  // namespace

namespace {

TEST(Win32InputCursors, SystemCursorsLoadByNumberAndTheLastOneSetIsKept) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(arrow, beam);
  EXPECT_EQ(XxxCursorId(beam), 32513);
  SetCursor(arrow);
  // SetCursor returns the cursor that was set before.
  EXPECT_EQ(SetCursor(beam), arrow);
  EXPECT_EQ(GetCursor(), beam);
  // Neither a system cursor nor a resource of the program.
  EXPECT_EQ(LoadCursorA(nullptr, XxxCursorName(4711)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // A clipped cursor stays inside its rectangle.
  const RECT clip{10, 10, 20, 20};
  ASSERT_TRUE(ClipCursor(&clip));
  // The right and bottom edges lie outside the clip: x 50 is pulled back to 19, and y 5 is raised
  // to the top edge at 10.
  XxxSetHeadlessCursorPos(50, 5);
  POINT point{};
  GetCursorPos(&point);
  EXPECT_EQ(point.x, 19);
  EXPECT_EQ(point.y, 10);
  // The clip would otherwise go on limiting cursor positions in later tests.
  ClipCursor(nullptr);
}

}  // namespace
