// The spin control on the window records: typed values, stepping, dragging
// and its picture.
#include "core/controlkit/SpinControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Drives the spin control with value messages, typed keys and simulated mouse input, then checks
// the edit's text, the parent's notices and the drawn pixels. ParentProc stores the notices
// through g_notices and answers a typed change with g_refuseTyping, which is how a test accepts or
// refuses it. The edit is created just before the spin and asserted to be its previous sibling; a
// binding row in the spin's user data gives the limits, step, decimals and value type, which tests
// alter before they set a value. Two tests let the real timer thread repeat a held button, one of
// them with the tick count held still.
struct SNotice {
  UINT message;
  WPARAM wParam;
  DWORD value;
  int kind;
};

// Lent by the fixture while a test runs; null makes ParentProc drop the notices.
std::vector<SNotice>* g_notices = nullptr;
// The parent's answer to a typed change: 0 lets it through, anything else refuses it. SetUp puts
// it back to 0, so a refusal does not carry over to the next test.
LRESULT g_refuseTyping = 0;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WX_SPIN_TRACKSTART && message <= WX_SPIN_VALUESET) {
    SNotice notice{message, wParam, 0, 0};
    // Only for these two messages is lParam read as a change record. Its fields are copied while
    // the message is handled, so a stored notice holds no pointer to the sender's data; for the
    // other messages value and kind stay 0.
    if (message == WX_SPIN_TEXTCHANGE || message == WX_SPIN_VALUESET) {
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      notice.value = change->value;
      notice.kind = change->kind;
    }
    if (g_notices != nullptr) g_notices->push_back(notice);
    return message == WX_SPIN_TEXTCHANGE ? g_refuseTyping : 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The spin is 11 x 22 at 70, 10 in the parent, right beside its edit. Values start with whole
// bytes from 0 to 10 in steps of 1.
class SpinControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetHeadlessScreenSize(1920, 1080);
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    g_notices = &notices_;
    g_refuseTyping = 0;
    parent_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 400, 300}, ParentProc);
    ASSERT_NE(parent_, nullptr);
    edit_ = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 60, 22, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(1004)), GetModuleHandleA(nullptr), nullptr);
    spin_ = CreateWindowExA(0, "WXUpDownEx", "", WS_CHILD | WS_VISIBLE, 70, 10, 11, 22, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(1005)), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(spin_, nullptr);
    ASSERT_EQ(GetWindow(spin_, GW_HWNDPREV), edit_);
    row_.id = 1005;
    row_.decimals = 0;
    row_.minimum = 0.0f;
    row_.maximum = 10.0f;
    row_.step = 1.0f;
    row_.valueType = WX_VALUE_BYTE;
    // The control is given the address of row_, not a copy, so a test can change a limit or the
    // decimals later and the next set follows it.
    SetWindowLongPtrA(spin_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&row_));
  }
  void TearDown() override {
    g_notices = nullptr;
    DestroyWindow(parent_);
    WXShutdown();
  }
  std::string EditText() {
    char text[64] = {};
    GetWindowTextA(edit_, text, sizeof text);
    return text;
  }
  // The value goes by address, which is good only because SendMessage returns after it has been
  // handled. With 2 the parent is not told; DecimalsShapeTheText passes 3 to get the notice.
  void Set(float value) { SendMessageA(spin_, WX_SPIN_SETVALUE, 2, reinterpret_cast<LPARAM>(&value)); }
  // Searches from the newest back and gives null if there is none. The pointer leads into
  // notices_, so it is no longer valid once another notice is added or the vector is cleared.
  const SNotice* Last(UINT message) {
    for (auto it = notices_.rbegin(); it != notices_.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
  HWND spin_ = nullptr;
  SWXControlBinding row_;
  std::vector<SNotice> notices_;
};

TEST_F(SpinControlTest, TypedTextOverTheMaximumBecomesTheMaximumOnEnter) {
  Set(3.0f);
  SetFocus(edit_);
  // Selects the whole text, so that the typing replaces the 3 instead of being added to it.
  SendMessageA(edit_, EM_SETSEL, 0, -1);
  ASSERT_TRUE(XxxTestType("12abc"));
  ASSERT_TRUE(XxxTestKey(VK_RETURN));
  EXPECT_EQ(EditText(), "10");
  const SNotice* offered = Last(WX_SPIN_TEXTCHANGE);
  ASSERT_NE(offered, nullptr);
  // The parent is offered the value after clamping: "12abc" reads as 12, and the maximum is 10.
  EXPECT_EQ(offered->value, 10u);
  EXPECT_EQ(offered->kind, WX_SPIN_ENTER);
  EXPECT_EQ(offered->wParam, 1005u);
  // The value is written in the row's type, here a byte, so the buffer has to match valueType.
  BYTE value = 0;
  EXPECT_EQ(SendMessageA(spin_, WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(&value)), 0);
  EXPECT_EQ(value, 10);
}

TEST_F(SpinControlTest, ARefusedChangeKeepsTheOldValue) {
  Set(3.0f);
  SetFocus(edit_);
  SendMessageA(edit_, EM_SETSEL, 0, -1);
  g_refuseTyping = 1;
  ASSERT_TRUE(XxxTestType("7"));
  ASSERT_TRUE(XxxTestKey(VK_RETURN));
  // The typed 7 lies within the limits, so only the parent's refusal can bring the 3 back.
  EXPECT_EQ(EditText(), "3");
}

TEST_F(SpinControlTest, DecimalsShapeTheText) {
  row_.decimals = 2;
  row_.valueType = WX_VALUE_FLOAT;
  Set(1.5f);
  EXPECT_EQ(EditText(), "1.50");
  row_.decimals = 0;
  Set(7.0f);
  EXPECT_EQ(EditText(), "7");
  // Clamped on the way in; a set with notification tells the parent.
  float big = 99.0f;
  SendMessageA(spin_, WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&big));
  EXPECT_EQ(EditText(), "10");
  ASSERT_NE(Last(WX_SPIN_VALUESET), nullptr);
  // The row is of the float type here, so the notice's DWORD is turned back with the row's help;
  // the byte test above compares the number directly.
  EXPECT_EQ(WXSpinValueToFloat(row_, Last(WX_SPIN_VALUESET)->value), 10.0f);
}

// The parser needs only a row, so this test makes no window. Text that is no number gives 0 and
// does not count as clamped; the flag is set only when a limit replaced what was read. Without
// decimals "3.9" comes out as the maximum of 5, not as 3. The 16-character text would read as 49
// and be clamped if its last digit counted.
TEST(SpinTextTest, AnyTextReadsAsAValueWithinTheLimits) {
  SWXControlBinding row;
  row.minimum = -5.0f;
  row.maximum = 5.0f;
  row.step = 1.0f;
  row.valueType = WX_VALUE_FLOAT;
  struct SCase {
    int decimals;
    const char* text;
    float value;
    bool clamped;
  } cases[] = {
      {2, "1.5", 1.5f, false},      {2, "abc", 0.0f, false},    {2, "-3.25x", -3.25f, false},
      {2, "--3", 0.0f, false},      {0, "3.9", 5.0f, true},     {0, "-2", -2.0f, false},
      {2, "", 0.0f, false},         {0, "12abc", 5.0f, true},   {0, "-9", -5.0f, true},
      // Only the first 15 characters count: "000000000000004" is 4.
      {0, "0000000000000049", 4.0f, false},
  };
  for (const SCase& c : cases) {
    row.decimals = static_cast<std::uint16_t>(c.decimals);
    bool clamped = false;
    EXPECT_EQ(WXSpinParseText(row, c.text, &clamped), c.value) << c.text;
    EXPECT_EQ(clamped, c.clamped) << c.text;
  }
  // An integer type never takes a value its variable cannot hold.
  row.valueType = WX_VALUE_BYTE;
  row.minimum = -100.0f;
  row.maximum = 1000.0f;
  // The row's limits of -100 to 1000 are wider than a byte, so the type has the last word: 999
  // becomes 255 and -9 becomes 0. The clamped flag may be left out with a null pointer.
  EXPECT_EQ(WXSpinValueFromFloat(row, WXSpinParseText(row, "999", nullptr)), 255u);
  EXPECT_EQ(WXSpinValueFromFloat(row, WXSpinParseText(row, "-9", nullptr)), 0u);
}

TEST_F(SpinControlTest, ARightClickDuringADragPutsTheStartValueBack) {
  Set(5.0f);
  // 75, 15 in the parent is 5, 5 in the spin, so the cursor and the simulated press name the same
  // point in the upper half.
  POINT screen{75, 15};
  ClientToScreen(parent_, &screen);
  SetCursorPos(screen.x, screen.y);
  ASSERT_TRUE(XxxTestMouseDown(spin_, 5, 5));
  EXPECT_EQ(EditText(), "6");  // one step at once
  SetCursorPos(screen.x, screen.y - 3);
  ASSERT_TRUE(XxxTestMouseMove(spin_, 5, 2));
  // One step for each pixel upwards: 6 + 3.
  EXPECT_EQ(EditText(), "9");
  // Cleared so that the last notice can come only from the right click, which reports that the
  // value is the one the drag started with.
  notices_.clear();
  ASSERT_TRUE(XxxTestMouseDown(spin_, 5, 2, 0, XXX_INPUT_RIGHT));
  EXPECT_EQ(EditText(), "5");
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back().message, static_cast<UINT>(WX_SPIN_TRACKSAME));
  XxxTestMouseUp(spin_, 5, 2, 0, XXX_INPUT_RIGHT);
  XxxTestMouseUp(spin_, 5, 2);
}

TEST_F(SpinControlTest, ADragDownStepsDownAndEndsWithTheChangedNotice) {
  Set(5.0f);
  POINT screen{75, 15};
  ClientToScreen(parent_, &screen);
  SetCursorPos(screen.x, screen.y);
  ASSERT_TRUE(XxxTestMouseDown(spin_, 5, 16));  // the lower half
  EXPECT_EQ(EditText(), "4");
  SetCursorPos(screen.x, screen.y + 2);
  XxxTestMouseMove(spin_, 5, 18);
  // The press took 5 to 4 at once, and two pixels down take off two more.
  EXPECT_EQ(EditText(), "2");
  notices_.clear();
  ASSERT_TRUE(XxxTestMouseUp(spin_, 5, 18));
  ASSERT_FALSE(notices_.empty());
  // The drag ends at 2 after starting at 5, so the changed notice is sent, where the restored drag
  // above ended with the same-value one.
  EXPECT_EQ(notices_.back().message, static_cast<UINT>(WX_SPIN_TRACKCHANGED));
}

TEST_F(SpinControlTest, HoldingTheUpperHalfRepeatsAfterTheDelayOnTheTimerThread) {
  // Both the limit and the type are widened, as 10 would stop the repeats early.
  row_.maximum = 1000.0f;
  row_.valueType = WX_VALUE_WORD;
  Set(0.0f);
  ASSERT_TRUE(XxxTestMouseDown(spin_, 5, 5));
  EXPECT_EQ(EditText(), "1");
  const auto start = std::chrono::steady_clock::now();
  // The time is counted from the press, not from the call, so the second wait ends 1000 ms after
  // the press. The pump is needed because the timer's ticks arrive as messages to this thread.
  auto pumpUntil = [&](int ms) {
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
      XxxTestPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  pumpUntil(250);
  EXPECT_EQ(EditText(), "1");  // nothing more before the delay
  pumpUntil(1000);
  ASSERT_TRUE(XxxTestMouseUp(spin_, 5, 5));
  const int steps = std::stoi(EditText());
  // Ticks at about 350, 400, ... 1000 ms: 14 or 15 repeats as the ticks
  // fall against the millisecond clock; a loaded machine
  // may lose some.
  EXPECT_GE(steps, 6);
  // The step made by the press is in the count: 1 + 15 repeats gives 16 at most, and the lower
  // bound leaves room for lost ticks.
  EXPECT_LE(steps, 16);
}

// The delay is counted on the tick count, which the test holds: the ticks of
// the real timer thread step only once more than 300 ms have passed.
std::atomic<DWORD> g_spinTicks{0};
// Handed over as a plain function, so its counter has to be global; being atomic, it can be
// written by the test while another thread reads it.
DWORD SpinTicks() { return g_spinTicks.load(); }

TEST_F(SpinControlTest, TheRepeatStartsOnlyOnceMoreThan300MsHavePassedSinceThePress) {
  row_.maximum = 1000.0f;
  row_.valueType = WX_VALUE_WORD;
  Set(0.0f);
  g_spinTicks = 5000;
  // The held count is in place before the press, so the press is timed at 5000 and the delay is
  // measured from there.
  XxxSetTickCountSource(SpinTicks);
  ASSERT_TRUE(XxxTestMouseDown(spin_, 5, 5));
  EXPECT_EQ(EditText(), "1");
  // Waits on the steady clock, because the tick count stands still. With untilStepped it returns
  // as soon as the text is no longer "1", so the 2000 ms below are only an upper limit.
  auto pumpFor = [&](int ms, bool untilStepped) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
      XxxTestPumpMessages();
      if (untilStepped && EditText() != "1") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  // Exactly 300 ms after the press: the ticks (about four of them) step
  // nothing.
  g_spinTicks = 5300;
  pumpFor(200, false);
  EXPECT_EQ(EditText(), "1");
  // One more millisecond: the next tick steps.
  g_spinTicks = 5301;
  pumpFor(2000, true);
  ASSERT_TRUE(XxxTestMouseUp(spin_, 5, 5));
  XxxSetTickCountSource(nullptr);
  // At least 2, not exactly 2, since more than one tick may step before the button is up.
  EXPECT_GE(std::stoi(EditText()), 2);
}

// Turns a 0x00BBGGRR colour into the 0x00RRGGBB order of the captured pixels: RGB(1, 2, 3) is
// 0x030201 and becomes 0x010203.
COLORREF Sys(int index) {
  const COLORREF c = GetSysColor(index);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST_F(SpinControlTest, ThePictureFollowsTheLineTable) {
  // 11 x 22: halves of h = 10 rows, the upper at 0, the lower at 11.
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
  // The control is marked for painting and the queue pumped first, so the picture shows its
  // present state and not the one drawn last.
  auto capture = [&] {
    InvalidateRect(spin_, nullptr, TRUE);
    XxxTestPumpMessages();
    ASSERT_TRUE(XxxCaptureWindowPicture(spin_, &pixels, &width, &height));
    ASSERT_EQ(width, 11);
    ASSERT_EQ(height, 22);
  };
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 11 + static_cast<size_t>(x)]; };
  const DWORD face = Sys(COLOR_3DFACE), light = Sys(COLOR_BTNHIGHLIGHT), shadow = Sys(COLOR_BTNSHADOW),
              dark = Sys(COLOR_3DDKSHADOW), black = 0;
  // One pixel's colour in three states side by side. Pressing the upper half swaps its light and
  // dark edges and moves its arrow from 5, 5 to 6, 6, while the lower half keeps its look.
  // Disabling changes only the arrow pixels, from black to shadow.
  struct SPixel {
    int x, y;
    DWORD normal, upperPressed, disabled;
  } table[] = {
      {0, 0, face, shadow, face},         // outer left / top
      {1, 1, light, dark, light},          // inner left / top
      {8, 1, light, dark, light},          // inner top ends at w - 3
      {9, 1, shadow, face, shadow},        // inner right
      {9, 8, shadow, face, shadow},        // inner bottom
      {10, 9, dark, light, dark},          // outer bottom / right
      {10, 0, dark, light, dark},
      {1, 10, light, light, light},        // the dotted middle row
      {2, 10, face, face, face},
      {9, 10, light, light, light},
      {5, 5, black, face, shadow},         // up arrow (q = 5)
      {5, 4, black, face, shadow},
      {6, 6, face, black, face},           // pressed: one right, one down
      {6, 5, black, black, shadow},
      {0, 11, face, face, face},           // the lower half's outer top
      {1, 12, light, light, light},
      {10, 20, dark, dark, dark},          // lower outer bottom (y = 9 + 11)
      {5, 16, black, black, shadow},       // down arrow on row 16
      {5, 17, black, black, shadow},
      {4, 17, face, face, face},
  };
  capture();
  for (const SPixel& p : table) EXPECT_EQ(at(p.x, p.y), p.normal) << "normal " << p.x << "," << p.y;
  SetCursorPos(0, 0);
  // The button stays down during the capture, as the pressed look is what the second column
  // describes.
  ASSERT_TRUE(XxxTestMouseDown(spin_, 5, 5));
  capture();
  for (const SPixel& p : table) EXPECT_EQ(at(p.x, p.y), p.upperPressed) << "pressed " << p.x << "," << p.y;
  // Let go before the control is disabled, so the third picture holds nothing of the press.
  ASSERT_TRUE(XxxTestMouseUp(spin_, 5, 5));
  EnableWindow(spin_, FALSE);
  capture();
  for (const SPixel& p : table) EXPECT_EQ(at(p.x, p.y), p.disabled) << "disabled " << p.x << "," << p.y;
}

}  // namespace
