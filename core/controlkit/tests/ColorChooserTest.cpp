// The colour chooser on the window records: its conversions, drags,
// pictures, commands and the clipboard.
#include "core/controlkit/ColorChooser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

TEST(ColorConversionTest, RgbToHsvAndBack) {
  // Hue runs from 0 to 255 round the circle, so a third is 85: green is 85, blue 170. (128, 64, 0)
  // lies at 30 of 360 degrees, which is 21.25 and held as 21. Greys have saturation 0 and hue 255.
  struct SCase {
    int r, g, b, h, s, v;
  } cases[] = {
      {255, 0, 0, 255, 255, 255},  // green is the minimum: one less
      {255, 10, 0, 2, 255, 255},   {0, 255, 0, 85, 255, 255}, {0, 0, 255, 170, 255, 255},
      {100, 100, 100, 255, 0, 100}, {0, 0, 0, 255, 0, 0},     {255, 0, 10, 253, 255, 255},
      {128, 64, 0, 21, 255, 128},
  };
  for (const SCase& c : cases) {
    const SWXHsv hsv = WXRgbToHsv(c.r, c.g, c.b);
    EXPECT_EQ(hsv.hue, c.h) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hsv.saturation, c.s) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hsv.value, c.v) << c.r << " " << c.g << " " << c.b;
  }
  // With saturation 0 the hue no longer matters: value 77 gives three channels of 77.
  struct SBack {
    int h, s, v, r, g, b;
  } back[] = {
      {128, 255, 255, 0, 252, 255}, {0, 0, 77, 77, 77, 77}, {0, 255, 255, 255, 0, 0},
      {85, 128, 200, 99, 200, 99},  // t 0 -> (0 + 255 x 127 / 255) x 200 / 255
  };
  for (const SBack& c : back) {
    const SWXRgb rgb = WXHsvToRgb(c.h, c.s, c.v);
    EXPECT_EQ(rgb.red, c.r) << c.h;
    EXPECT_EQ(rgb.green, c.g) << c.h;
    EXPECT_EQ(rgb.blue, c.b) << c.h;
  }
  // The numbers fit six times the hue, split by 255 into a sector and a position in it. 42 gives
  // 252, the green of the first sector; 43 gives 258, so 3 into the second, where red has fallen
  // to 252. 0 and 255 are both pure red.
  struct SHue {
    int hue, r, g, b;
  } hues[] = {{0, 255, 0, 0},   {42, 255, 252, 0}, {43, 252, 255, 0}, {86, 0, 255, 6},  {127, 0, 255, 252},
              {128, 0, 252, 255}, {171, 6, 0, 255}, {212, 252, 0, 255}, {213, 255, 0, 252}, {255, 255, 0, 0}};
  for (const SHue& c : hues) {
    const SWXRgb rgb = WXHueColour(c.hue);
    EXPECT_EQ(rgb.red, c.r) << c.hue;
    EXPECT_EQ(rgb.green, c.g) << c.hue;
    EXPECT_EQ(rgb.blue, c.b) << c.hue;
  }
}

TEST(ColorConversionTest, OnlyFourNumbersUpTo255AreAColourText) {
  // 256 and 300 are there because they would wrap to 0 and 44 in a byte, and the twenty-digit
  // number because it overflows 64 bits. Long runs of leading zeros are still accepted.
  struct SCase {
    const char* text;
    bool ok;
    BYTE values[4];
  } cases[] = {
      {"10 20 30 40", true, {10, 20, 30, 40}},
      {"  0\t255\r\n7 8 ", true, {0, 255, 7, 8}},
      {"0000000255 0 0 1", true, {255, 0, 0, 1}},
      {"10 20 30 300", false, {}},
      {"10 20 30 256", false, {}},
      {"10 20 30", false, {}},
      {"10 20 30 40 50", false, {}},
      {"1,2,3,4", false, {}},
      {"-1 2 3 4", false, {}},
      {"1 2 3 4x", false, {}},
      {"", false, {}},
      {"99999999999999999999 1 2 3", false, {}},
  };
  for (const SCase& c : cases) {
    // Filled with a marker, so a refused text can be shown to have left the output alone.
    BYTE out[4] = {9, 9, 9, 9};
    EXPECT_EQ(WXParseColourText(c.text, std::strlen(c.text), out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::vector<BYTE>(out, out + 4), std::vector<BYTE>(c.values, c.values + 4)) << c.text;
    } else {
      EXPECT_EQ(out[0], 9) << c.text;
    }
  }
  // The length given is the text: a zero inside ends nothing early.
  const char withZero[] = "1 2 3 4\0 5";
  BYTE out[4] = {};
  // The array holds 10 characters before its own terminator. The zero at index 7 is neither digit
  // nor space, so the text is refused, while its first 7 characters are four plain numbers.
  EXPECT_FALSE(WXParseColourText(withZero, sizeof withZero - 1, out));
  EXPECT_TRUE(WXParseColourText(withZero, 7, out));
}

struct SCallback {
  DWORD colour;
  DWORD argument1;
  int final;
};
// The chooser's callback is a plain function without access to the fixture, so calls are recorded
// through this pointer. It is null outside a test.
std::vector<SCallback>* g_colourCalls = nullptr;
void RecordColour(DWORD colour, DWORD argument1, DWORD, DWORD, int final) {
  if (g_colourCalls != nullptr) g_colourCalls->push_back({colour, argument1, final});
}

std::string ChooserText(HWND dialog, int id) {
  char text[64] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Puts text on the clipboard as another program would. CF_TEXT needs the terminating zero and a
// movable block.
void PutClipboardText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), text, size);
  GlobalUnlock(block);
  // From here the clipboard owns the block. It must be unlocked by now and must not be freed
  // afterwards.
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

// Gives an empty string if the clipboard cannot be opened or holds no text.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  HANDLE block = GetClipboardData(CF_TEXT);
  if (block != nullptr) {
    // Copied into the string while the block is locked. The handle still belongs to the clipboard
    // and is not freed.
    text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

class ColorChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetHeadlessScreenSize(1280, 1024);
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    g_colourCalls = &calls_;
    owner_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{50, 50, 750, 650}, DefWindowProcA);
  }
  void TearDown() override {
    g_colourCalls = nullptr;
    // Tests that press OK or Cancel have already closed the dialog, so it may be gone.
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    DestroyWindow(owner_);
    XxxTestPumpMessages();
    // Checked after the windows are destroyed and the queue is empty: a dialog that kept its state
    // would show up here.
    EXPECT_EQ(WXTestColorDialogStates(), 0);
    WXShutdown();
  }
  void Open(DWORD colour, bool alpha = false, bool withCallback = false) {
    // 7, 8 and 9 are handed through to the callback, where a test recognises the 7. The dialog
    // also works on apply_ through its address, so the fixture can set the live box before opening
    // and read it after closing.
    dialog_ = WXCreateColorDialog(owner_, colour, &apply_, withCallback ? RecordColour : nullptr, 7, 8, 9, nullptr,
                                  alpha);
    ASSERT_NE(dialog_, nullptr);
    // Lets the first messages run before a test looks at fields or focus.
    XxxTestPumpMessages();
  }
  RECT Rect(int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog_, id), &rect);
    // Mouse messages use the dialog's client coordinates, while GetWindowRect gives screen ones.
    // The rectangle is mapped as two points.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  void Press(int id, int x, int y) {
    const RECT rect = Rect(id);
    // Sent to the dialog and not to the control, because the dialog itself finds which area was
    // hit. The release follows at once, so no drag or capture is left over.
    SendMessageA(dialog_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.left + x, rect.top + y));
    SendMessageA(dialog_, WM_LBUTTONUP, 0, MAKELPARAM(rect.left + x, rect.top + y));
  }
  std::vector<DWORD> Picture(int id, int* width, int* height) {
    HWND control = GetDlgItem(dialog_, id);
    // Repaints before the capture, so the picture shows the colour set last.
    InvalidateRect(control, nullptr, TRUE);
    XxxTestPumpMessages();
    std::vector<DWORD> pixels;
    EXPECT_TRUE(XxxCaptureWindowPicture(control, &pixels, width, height));
    return pixels;
  }
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  BYTE apply_ = 0;
  std::vector<SCallback> calls_;
};

TEST_F(ColorChooserTest, TheFieldsShowTheColourAndEnterInTheRedFieldKeepsTheDialogOpen) {
  Open(0x000000FFu);  // red
  EXPECT_EQ(ChooserText(dialog_, 1004), "255");
  EXPECT_EQ(ChooserText(dialog_, 1007), "0");
  EXPECT_EQ(ChooserText(dialog_, 1014), "255");
  EXPECT_EQ(ChooserText(dialog_, 1017), "255");
  EXPECT_EQ(ChooserText(dialog_, 1020), "255");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 1027)));  // no alpha
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 1025)));  // no callback
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog_, 1022)));
  HWND red = GetDlgItem(dialog_, 1004);
  // The red field has the focus from the start, so the typed text goes there. It replaces the 255
  // instead of being added to it.
  EXPECT_EQ(GetFocus(), red);
  ASSERT_TRUE(XxxTestType("10"));
  // In a dialog, Enter normally presses the default button and would close it. Here it only takes
  // over the field.
  ASSERT_TRUE(XxxTestKey(VK_RETURN));
  ASSERT_TRUE(IsWindow(dialog_));
  EXPECT_TRUE(IsWindowVisible(dialog_));
  // Red is the low byte, so the typed 10 gives 0x0000000A.
  EXPECT_EQ(WXGetDialogColor(dialog_), 0x0000000Au);
  EXPECT_EQ(ChooserText(dialog_, 1020), "10");  // the value follows
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog_, IDOK), 5, 5));
  EXPECT_FALSE(IsWindow(dialog_));
  // Closing by OK frees the dialog's state as well as its window.
  EXPECT_EQ(WXTestColorDialogStates(), 0);
}

TEST_F(ColorChooserTest, CancelAfterLiveChangesGivesTheReferenceOnceMore) {
  // Set before opening, so the box for live changes starts checked.
  apply_ = 1;
  Open(0x00102030u, false, true);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, 1025)));
  WXSetDialogColor(dialog_, 1, 2, 3);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].colour, 0x00030201u);
  EXPECT_EQ(calls_[0].argument1, 7u);
  // 0 marks a live call made while the dialog stays open.
  EXPECT_EQ(calls_[0].final, 0);
  EXPECT_EQ(ChooserText(dialog_, 1011), "3");
  // Off: no more live calls.
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog_, 1025), 3, 3));
  WXSetDialogColor(dialog_, 4, 5, 6);
  EXPECT_EQ(calls_.size(), 1u);
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog_, IDCANCEL), 5, 5));
  EXPECT_FALSE(IsWindow(dialog_));
  ASSERT_EQ(calls_.size(), 2u);
  // Cancel reports the colour the dialog was opened with, so a caller that followed the live
  // changes can undo them. This happens even though live calls were switched off before.
  EXPECT_EQ(calls_[1].colour, 0x00102030u);
  EXPECT_EQ(calls_[1].final, 1);
  // The box was unchecked by the click above, and its state ends up in the caller's byte.
  EXPECT_EQ(apply_, 0);
}

TEST_F(ColorChooserTest, CopyWritesFourNumbersAndOnlyAColourTextPastes) {
  Open(0x80102030u, true);
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog_, 1029), 5, 5));
  // The order is red, green, blue, alpha, from the low byte of 0x80102030 upwards: 0x30, 0x20,
  // 0x10, 0x80.
  EXPECT_EQ(ClipboardText(), "48 32 16 128");
  PutClipboardText("10 20 30 300");
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog_, 1030), 5, 5));
  // A refused text changes nothing, not even the three numbers that were in range.
  EXPECT_EQ(WXGetDialogColor(dialog_), 0x80102030u);
  PutClipboardText("10 20 30 40");
  ASSERT_TRUE(XxxTestClick(GetDlgItem(dialog_, 1030), 5, 5));
  // 10, 20, 30 and 40 are 0x0A, 0x14, 0x1E and 0x28, packed with red lowest.
  EXPECT_EQ(WXGetDialogColor(dialog_), 0x281E140Au);
  EXPECT_EQ(ChooserText(dialog_, 1027), "40");
  // The hue, saturation and value side is worked out again from the pasted colour.
  EXPECT_EQ(ChooserText(dialog_, 1014), std::to_string(WXRgbToHsv(10, 20, 30).hue));
}

TEST_F(ColorChooserTest, DragsSetTheirComponents) {
  Open(0x000000FFu);  // H 255, S 255, V 255
  const RECT field = Rect(1001), hueStrip = Rect(1022), bar = Rect(1002), red = Rect(1003);
  // Sizes are taken from the real windows, so the expected values hold whatever size the dialog
  // units come to.
  const int fw = field.right - field.left, fh = field.bottom - field.top;
  const int sw = hueStrip.right - hueStrip.left;
  const int bh = bar.bottom - bar.top;
  const int rw = red.right - red.left;
  // Several cases press the same point and look at different fields, since one press in the colour
  // field sets both hue and value. The expected numbers use whole-number division throughout.
  struct SCase {
    const char* what;
    int id, x, y;
    int edit;
    int value;
  } cases[] = {
      {"field, top left: hue", 1001, 0, 0, 1014, 0},
      {"field, top left: value", 1001, 0, 0, 1020, 255},
      {"field, bottom right: hue", 1001, fw - 1, fh - 1, 1014, 255},
      {"field, bottom right: value", 1001, fw - 1, fh - 1, 1020, 0},
      {"field, middle", 1001, (fw - 1) / 2, (fh - 1) / 2, 1014, (fw - 1) / 2 * 255 / (fw - 1)},
      {"hue strip, its start", 1022, 8 + 3, 2, 1014, 3 * 255 / (sw - 21)},
      {"hue strip, before its start", 1022, 12, 0, 1014, 4 * 255 / (sw - 21)},
      {"red ramp, left", 1003, 0, 5, 1004, 0},
      {"red ramp, end", 1003, rw - 4, 5, 1004, 255},
      {"red ramp, middle", 1003, (rw - 4) / 2, 5, 1004, (rw - 4) / 2 * 255 / (rw - 4)},
      {"whiteness bar, top: saturation", 1002, 5, 0, 1017, 255},
      {"whiteness bar, bottom: saturation", 1002, 5, bh - 1, 1017, 255 - (bh - 1) * 255 / bh},
  };
  for (const SCase& c : cases) {
    // Back to pure red before the press, as an earlier case would otherwise leave its colour
    // behind.
    WXSetDialogColor(dialog_, 255, 0, 0);
    Press(c.id, c.x, c.y);
    EXPECT_EQ(ChooserText(dialog_, c.edit), std::to_string(c.value)) << c.what;
  }
  // The corner of the two strips: below the diagonal is the value strip.
  WXSetDialogColor(dialog_, 255, 0, 0);
  // (1, 5) lies below the diagonal, so this sets the value, and the hue keeps its 255.
  Press(1022, 1, 5);
  EXPECT_EQ(ChooserText(dialog_, 1014), "255");
  EXPECT_EQ(ChooserText(dialog_, 1020), "255");  // (y - 8) clamped to 0
  // (5, 1) lies above it and sets the hue. It is left of where the strip starts, so the hue is
  // held at 0.
  Press(1022, 5, 1);
  EXPECT_EQ(ChooserText(dialog_, 1014), "0");
  // A drag moves on, and the cursor is confined to the field meanwhile.
  const RECT f = Rect(1001);
  // Pressed without a release, so the drag goes on through the checks below.
  SendMessageA(dialog_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(f.left, f.top));
  RECT clip{};
  ASSERT_TRUE(GetClipCursor(&clip));
  POINT corner{f.left, f.top};
  // The clip rectangle is in screen coordinates, so the field's corner is converted before
  // comparing.
  ClientToScreen(dialog_, &corner);
  EXPECT_EQ(clip.left, corner.x);
  EXPECT_EQ(GetCapture(), dialog_);
  // Moves along the top edge to the last column: the hue goes to its end while the value stays at
  // 255.
  SendMessageA(dialog_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(f.right - 1, f.top));
  EXPECT_EQ(ChooserText(dialog_, 1014), "255");
  EXPECT_EQ(ChooserText(dialog_, 1020), "255");
  // Past the corner: held at the field's edges.
  SendMessageA(dialog_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(f.right + 30, f.bottom + 30));
  EXPECT_EQ(ChooserText(dialog_, 1014), "255");
  EXPECT_EQ(ChooserText(dialog_, 1020), "0");
  SendMessageA(dialog_, WM_LBUTTONUP, 0, MAKELPARAM(f.right - 1, f.top));
  EXPECT_EQ(GetCapture(), nullptr);
  // Without confinement GetClipCursor still succeeds and gives the larger area. The test therefore
  // asks that left edge and width are not both the field's.
  EXPECT_FALSE(GetClipCursor(&clip) && clip.left == corner.x && clip.right - clip.left == f.right - f.left);
}

TEST_F(ColorChooserTest, TheFieldsMarkerCrossIsInvertedPixelForPixel) {
  Open(0x00008000u);  // (0, 128, 0): H 85, V 128
  int width = 0, height = 0;
  const std::vector<DWORD> pixels = Picture(1001, &width, &height);
  // The control has a border of one pixel, so the drawn area is 2 smaller each way and at() adds 1
  // to both coordinates.
  const int iw = width - 2, ih = height - 2;
  // Hue 85 and value 128 placed on the field: hue grows to the right, and value counts from the
  // bottom, so 255 is the top row.
  const int mx = 85 * (iw - 1) / 255, my = (255 - 128) * (ih - 1) / 255;
  // The field's colour without the marker: the hue of the column, fading evenly to black at the
  // bottom row.
  auto base = [&](int x, int y) {
    const SWXRgb hue = WXHueColour(x * 256 / iw);
    auto fade = [&](int c) { return static_cast<DWORD>(c + (0 - c) * y / (ih - 1)); };
    return (fade(hue.red) << 16) | (fade(hue.green) << 8) | fade(hue.blue);
  };
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y + 1) * width + static_cast<size_t>(x + 1)]; };
  // The arms reach from 2 to 5 pixels from the centre and are three pixels wide. The cases also
  // probe the open middle, the diagonals and the first pixel past an arm.
  struct SCase {
    int dx, dy;
    bool inverted;
  } cases[] = {{0, 0, false}, {1, 1, false},  {-1, 0, false}, {2, 0, true},  {5, 1, true},   {0, -5, true},
               {-1, 3, true}, {2, 2, false},  {6, 0, false},  {0, 6, false}, {5, 5, false},  {-5, -1, true}};
  for (const SCase& c : cases) {
    // Exclusive-or with 0xFFFFFF inverts each channel, so the cross stands out on the colour below
    // it: 0x00FF00 becomes 0xFF00FF.
    const DWORD expected = c.inverted ? base(mx + c.dx, my + c.dy) ^ 0xFFFFFFu : base(mx + c.dx, my + c.dy);
    EXPECT_EQ(at(mx + c.dx, my + c.dy), expected) << c.dx << "," << c.dy;
  }
}

TEST_F(ColorChooserTest, ThePreviewBlendsOverTheCheckerboardWithAlpha) {
  Open(0x80FF0000u, true);  // blue at alpha 128, the reference the same
  int width = 0, height = 0;
  std::vector<DWORD> pixels = Picture(1009, &width, &height);
  // Reads pixels and width by reference, so it can be used again after each new picture.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y + 1) * width + static_cast<size_t>(x + 1)]; };
  // Red and green come to 192 - 96 = 96, or 0x60, and blue to 192 + 31 = 223, or 0xDF.
  EXPECT_EQ(at(4, 4), 0x6060DFu);    // light: 192 + 128 x (c - 192) / 255
  EXPECT_EQ(at(10, 4), 0x4040BFu);   // dark: 128 + 128 x (c - 128) / 255
  EXPECT_EQ(at(10, 12), 0x6060DFu);
  // Without alpha the halves are plain: the reference left, the new right.
  DestroyWindow(dialog_);
  Open(0x000000FFu);
  // Changes only the new colour. The reference stays the red the dialog was opened with.
  WXSetDialogColor(dialog_, 0, 255, 0);
  pixels = Picture(1009, &width, &height);
  EXPECT_EQ(at(4, 4), 0xFF0000u);
  EXPECT_EQ(at(width - 4, 4), 0x00FF00u);
  WXSetDialogReference(dialog_, 0x00FF0000u);
  pixels = Picture(1009, &width, &height);
  // A new reference shows on the left at the next picture; 0x00FF0000 is blue, with red in the low
  // byte.
  EXPECT_EQ(at(4, 4), 0x0000FFu);
}

struct SModalScript {
  int step = 0;
};
// Called from the modal loop, which holds the test up until the dialog closes. It passes over
// moments when the active window is not the chooser, and changes the colour and presses OK at its
// first match only.
void ModalPump(void* context) {
  auto* script = static_cast<SModalScript*>(context);
  HWND dialog = GetActiveWindow();
  if (dialog == nullptr || GetDlgItem(dialog, 1001) == nullptr) return;
  if (script->step++ == 0) {
    WXSetDialogColor(dialog, 9, 8, 7);
    XxxTestClick(GetDlgItem(dialog, IDOK), 5, 5);
  }
}

TEST_F(ColorChooserTest, TheModalFormGivesTheChosenColour) {
  SModalScript script;
  XxxSetPumpHook(ModalPump, &script);
  // The apply pointer is null, so the change made by ModalPump brings no live call. The single
  // call recorded is the final one.
  const DWORD chosen = WXDialogBox(owner_, 0x00112233u, nullptr, RecordColour, 1, 2, 3, "Pick", false);
  // The hook refers to the local script, so it is removed before that goes out of scope.
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_EQ(chosen, 0x00070809u);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].final, 1);
  EXPECT_EQ(calls_[0].colour, 0x00070809u);
}

// Uses no fixture, so WXInit has not run. The modal form then hands back the colour it was given,
// the other form gives null, and no dialog state is left behind.
TEST(ColorChooserStartTest, WithoutTheKitsSurfaceTheColourComesBack) {
  EXPECT_EQ(WXDialogBox(nullptr, 0x00ABCDEFu, nullptr, nullptr, 0, 0, 0, nullptr, false), 0x00ABCDEFu);
  EXPECT_EQ(WXCreateColorDialog(nullptr, 0x00ABCDEFu, nullptr, nullptr, 0, 0, 0, nullptr, false), nullptr);
  EXPECT_EQ(WXTestColorDialogStates(), 0);
}

}  // namespace
