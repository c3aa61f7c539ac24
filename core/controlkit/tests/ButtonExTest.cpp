// The kit's owner-drawn button on the window records: clicks, radio runs,
// its pictures and its colour.
#include "core/controlkit/ButtonEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/Rollup.h"
#include "core/controlkit/tests/KitTestBitmaps.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr WORD kButtonTestStrip = 30201;
// Key colour of the strip. A key pixel is not drawn as magenta: it shows the button face, or in
// the checked band the table colour where there is one.
constexpr COLORREF kKey = RGB(0xFF, 0, 0xFF);

// Two images of 28 x 6: each pixel's red is its column x 5; a key pixel at
// each image's top-left.
std::vector<BYTE> ButtonTestStrip() {
  // The step of 29 is an image's 28 columns plus one column between images. The last image has no
  // gap after it, so two images take 57 columns.
  const int width = 2 * 29 - 1;
  std::vector<DWORD> colours(static_cast<size_t>(width) * 6, RGB(0, 0, 0));
  for (int image = 0; image < 2; ++image)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 28; ++x) colours[y * width + image * 29 + x] = RGB(x * 5, 10 + 100 * image, 50);
  // Set after the loops, which would otherwise overwrite the two keys. Index 29 is column 0 of the
  // second image in the top row.
  colours[0] = kKey;
  colours[29] = kKey;
  return KitTestBmp(width, 6, colours.data());
}

// One colour for each image. Image 0 has 0, which stands for no colour, so its checked look is the
// pattern; image 1 is checked on green.
const DWORD kButtonTestColours[2] = {0, RGB(0, 200, 0)};

struct SButtonClicks {
  int count = 0;
  WPARAM last = 0;
};
// A window procedure has no access to the fixture, so the current test's counter is reached
// through this pointer. It is null outside a test, and WM_COMMAND then takes the default path.
SButtonClicks* g_buttonClicks = nullptr;

LRESULT ButtonParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && g_buttonClicks != nullptr) {
    ++g_buttonClicks->count;
    // Keeps the control id in the low word and the notification code in the high word, to compare
    // with MAKEWPARAM.
    g_buttonClicks->last = wParam;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Time stands still unless a test adds to it, so the 30 ms press delay can be met or missed by
// exactly one millisecond.
DWORD g_buttonClock = 1000;
DWORD ButtonClock(void*) { return g_buttonClock; }

// A COLORREF has red in its low byte, while captured pictures hold 0xRRGGBB, so expectations are
// turned round first: 0x00123456 becomes 0x563412.
DWORD ButtonRgb(COLORREF c) { return (DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c); }
DWORD ButtonSys(int index) { return ButtonRgb(GetSysColor(index)); }

class ButtonExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetHeadlessScreenSize(1280, 1024);
    // Registration is given only a pointer and a size. Being static, the bytes stay valid after
    // SetUp returns and for the tests that follow.
    static const std::vector<BYTE> strip = ButtonTestStrip();
    XxxRegisterResource(RT_BITMAP_ID, kButtonTestStrip, strip.data(), static_cast<DWORD>(strip.size()));
    ASSERT_EQ(WXInit(0, 0, 0, 0, kButtonTestStrip, 2, 28, 6, kButtonTestColours), 0u);
    // Has to be set before the parent window exists to receive clicks, and TearDown clears it
    // before destroying that window.
    g_buttonClicks = &clicks_;
    g_buttonClock = 1000;
    XxxSetHeadlessClock(ButtonClock, nullptr);
    parent_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 500, 400}, ButtonParentProc);
    // Make gives a window the address of its row, and a growing vector would move the rows and
    // leave those addresses dangling. A test may therefore make at most 16 buttons, destroyed ones
    // included, since their rows stay.
    rows_.reserve(16);
  }
  void TearDown() override {
    g_buttonClicks = nullptr;
    DestroyWindow(parent_);
    // Lets messages left over from the destroyed windows run while the test clock and the kit are
    // still in place.
    XxxTestPumpMessages();
    XxxSetHeadlessClock(nullptr, nullptr);
    WXShutdown();
  }
  // Builds a button the way binding would: the row is filled first, then attached, then the kit's
  // init message is sent. For a button the row's decimals hold the image number and valueType
  // holds the flags.
  HWND Make(int id, int image, WORD flags, int x, int y, int w, int h, HWND parent = nullptr) {
    rows_.emplace_back();
    SWXControlBinding& row = rows_.back();
    row.id = id;
    // Going through a signed 16-bit number turns -1, no image, into 0xFFFF.
    row.decimals = static_cast<std::uint16_t>(static_cast<std::int16_t>(image));
    row.valueType = flags;
    HWND button = CreateWindowExA(0, "WXButtonEx", "", WS_CHILD | WS_VISIBLE, x, y, w, h,
                                  parent != nullptr ? parent : parent_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    // Must come before WX_KIT_INIT, because the init acts on the row: a disabled flag disables the
    // window, and a rollup flag builds the rollup.
    SetWindowLongPtrA(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&row));
    SendMessageA(button, WX_KIT_INIT, 0, 0);
    return button;
  }
  SWXControlBinding& Row(HWND button) {
    // Valid only for windows from Make, whose user word is known to hold a row.
    return *reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(button, GWLP_USERDATA));
  }
  std::vector<DWORD> Picture(HWND button, int* width) {
    // Forces a repaint, so a test that wrote flags straight into the row still sees their effect.
    // Pumping does the painting before the capture.
    InvalidateRect(button, nullptr, TRUE);
    XxxTestPumpMessages();
    std::vector<DWORD> pixels;
    int height = 0;
    EXPECT_TRUE(XxxCaptureWindowPicture(button, &pixels, width, &height));
    return pixels;
  }
  DWORD At(HWND button, int x, int y) {
    int width = 0;
    const std::vector<DWORD> pixels = Picture(button, &width);
    // Rows are stored one after another without padding, so a pixel is at y x width + x. Using
    // at() turns a failed or short capture into an exception instead of a stray read.
    return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
  }
  HWND parent_ = nullptr;
  std::vector<SWXControlBinding> rows_;
  SButtonClicks clicks_;
};

TEST_F(ButtonExTest, ARadioRunKeepsOneCheckedAndACheckedMemberStaysChecked) {
  // Radio buttons that follow one another as siblings form a run. a, b and c are one, and the
  // plain button ends it, so creation order matters here.
  HWND a = Make(101, -1, WX_BUTTON_RADIO, 0, 0, 30, 20);
  HWND b = Make(102, -1, WX_BUTTON_RADIO, 30, 0, 30, 20);
  HWND c = Make(103, -1, WX_BUTTON_RADIO, 60, 0, 30, 20);
  HWND plain = Make(104, -1, 0, 90, 0, 30, 20);
  HWND other = Make(105, -1, WX_BUTTON_RADIO | WX_BUTTON_CHECKED, 120, 0, 30, 20);
  // Checked by message rather than by a click, so b's click has something to clear and the click
  // count starts at 0.
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  ASSERT_TRUE(XxxTestClick(b, 5, 5));
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  // Another run, after a plain button, is left alone.
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(clicks_.count, 1);
  EXPECT_EQ(clicks_.last, MAKEWPARAM(102, BN_CLICKED));
  ASSERT_TRUE(XxxTestClick(b, 5, 5));
  // A second click does not clear a checked radio button, but the parent is still told, so the
  // count goes to 2.
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(clicks_.count, 2);
  (void)plain;
}

TEST_F(ButtonExTest, ACheckBoxToggles) {
  HWND box = Make(110, -1, WX_BUTTON_CHECKBOX, 0, 0, 30, 20);
  ASSERT_TRUE(XxxTestClick(box, 5, 5));
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  ASSERT_TRUE(XxxTestClick(box, 5, 5));
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  // A release away from the button is no click.
  ASSERT_TRUE(XxxTestMouseDown(box, 5, 5));
  // (200, 200) lies outside the 30 x 20 button. The press is dropped: the check stays as it was
  // and the count stays at the two earlier clicks.
  ASSERT_TRUE(XxxTestMouseUp(box, 200, 200));
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  EXPECT_EQ(clicks_.count, 2);
}

TEST_F(ButtonExTest, AQuickClickNeverShowsThePressedLookButNotifies) {
  HWND button = Make(120, -1, 0, 0, 0, 30, 20);
  // The top-left pixel tells the looks apart: highlight while raised, dark shadow while pressed.
  const DWORD raised = ButtonSys(COLOR_BTNHIGHLIGHT);
  const DWORD pressed = ButtonSys(COLOR_3DDKSHADOW);
  ASSERT_TRUE(XxxTestMouseDown(button, 5, 5));
  EXPECT_EQ(At(button, 0, 0), raised);
  // A tick before the 30 ms changes nothing.
  g_buttonClock += 29;
  // The tick is sent by hand, so no real timer has to fire. Only 29 ms have passed since the
  // press.
  SendMessageA(button, XXX_WM_TIMERTICK, 0, 0);
  EXPECT_EQ(At(button, 0, 0), raised);
  ASSERT_TRUE(XxxTestMouseUp(button, 5, 5));
  EXPECT_EQ(clicks_.count, 1);
  // Held 30 ms: the pressed look, then the click all the same.
  ASSERT_TRUE(XxxTestMouseDown(button, 5, 5));
  // The delay counts from the second press, at 1029, and not from the first. Exactly 30 ms is
  // already enough.
  g_buttonClock += 30;
  SendMessageA(button, XXX_WM_TIMERTICK, 0, 0);
  EXPECT_EQ(At(button, 0, 0), pressed);
  EXPECT_NE(Row(button).valueType & WX_BUTTON_PRESSED, 0);
  ASSERT_TRUE(XxxTestMouseUp(button, 5, 5));
  // The release takes the pressed look away, so a later picture shows the raised border again.
  EXPECT_EQ(At(button, 0, 0), raised);
  EXPECT_EQ(clicks_.count, 2);
}

TEST_F(ButtonExTest, ADisabledButtonNeitherBecomesHotNorReacts) {
  HWND button = Make(130, -1, WX_BUTTON_DISABLED | WX_BUTTON_FLAT, 0, 0, 30, 20);
  EXPECT_FALSE(IsWindowEnabled(button));
  // Sent straight to the button: Windows would not route mouse input to a disabled window, so this
  // reaches the button's own check of its state.
  SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Row(button).valueType & WX_BUTTON_HOT, 0);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks_.count, 0);
  // The ignored press must not leave the mouse captured either.
  EXPECT_EQ(GetCapture(), nullptr);
  // Enabled again it does.
  EnableWindow(button, TRUE);
  // Enabling the window also clears the flag in the row. The two have to stay in step, since the
  // button acts on the flag.
  EXPECT_EQ(Row(button).valueType & WX_BUTTON_DISABLED, 0);
  SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_NE(Row(button).valueType & WX_BUTTON_HOT, 0);
}

TEST_F(ButtonExTest, ANarrowButtonShowsTheImageFromItsThirdColumn) {
  // 20 wide, the image 28: columns 2 to 17 at x 0 to 15; 6 high in 20:
  // centred at row 7.
  HWND button = Make(140, 0, WX_BUTTON_FLAT, 0, 0, 20, 20);
  int width = 0;
  const std::vector<DWORD> pixels = Picture(button, &width);
  ASSERT_EQ(width, 20);
  // Two pixels at either side stay free, which leaves 16 of the 28 columns. At x = 0 the red is (0
  // + 2) x 5 = 10, at x = 15 it is 85.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pixels[8 * 20 + x], ButtonRgb(RGB((x + 2) * 5, 10, 50))) << x;
  EXPECT_EQ(pixels[8 * 20 + 16], ButtonSys(COLOR_3DFACE));
  // One row above the image: (20 - 6) / 2 puts its first row at 7, so row 6 is still the face.
  EXPECT_EQ(pixels[6 * 20 + 5], ButtonSys(COLOR_3DFACE));
  EXPECT_EQ(pixels[7 * 20 + 5], ButtonRgb(RGB(35, 10, 50)));
  // A wide one centres it: (40 - 28) / 2 = 6; its key pixel is the face.
  HWND wide = Make(141, 1, WX_BUTTON_FLAT, 0, 30, 40, 20);
  EXPECT_EQ(At(wide, 6, 7), ButtonSys(COLOR_3DFACE));
  // The column next to the key, x = 1 in image 1: red 1 x 5 and green 10 + 100.
  EXPECT_EQ(At(wide, 7, 7), ButtonRgb(RGB(5, 110, 50)));
}

TEST_F(ButtonExTest, TheBandsOfAHandMadeStrip) {
  // One image of 4 x 3: keys, dark, bright and a dull colour.
  const COLORREF k = kKey, m = RGB(0x80, 0, 0x80), d = RGB(0, 0, 0), b = RGB(200, 200, 200), u = RGB(100, 50, 0);
  // Read as three rows of four: k d b m, then d d k b, then b k d u. The cases below give x and y
  // in this grid.
  const DWORD colours[12] = {k, d, b, m, d, d, k, b, b, k, d, u};
  const std::vector<BYTE> bmp = KitTestBmp(4, 3, colours);
  XxxRegisterResource(RT_BITMAP_ID, 30202, bmp.data(), static_cast<DWORD>(bmp.size()));
  HBITMAP strip = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(30202));
  ASSERT_NE(strip, nullptr);
  HBITMAP bands = WXBuildButtonBands(strip, 1, 4, 3, nullptr);
  ASSERT_NE(bands, nullptr);
  SXxxGdiPixels pixels;
  ASSERT_TRUE(XxxGdiBitmapPixels(bands, &pixels));
  // Three bands of the strip's 3 rows lie one below the other: normal, embossed, checked.
  ASSERT_EQ(pixels.height, 9);
  auto at = [&](int x, int y) {
    // A pixel's bytes are stored blue, green, red, so they are swapped back here.
    const BYTE* p = pixels.Pixel(x, y);
    return ButtonRgb(RGB(p[2], p[1], p[0]));
  };
  const DWORD face = ButtonSys(COLOR_3DFACE), light = ButtonSys(COLOR_BTNHIGHLIGHT), gray = ButtonSys(COLOR_GRAYTEXT);
  struct SCase {
    // The band is counted from 0 and turned into rows by band x 3 + y; band 2, row 0 is row 6 of
    // the bitmap.
    int band, x, y;
    DWORD colour;
  } cases[] = {
      {0, 0, 0, face}, {0, 3, 0, face}, {0, 1, 0, 0}, {0, 2, 0, ButtonRgb(b)}, {0, 3, 2, ButtonRgb(u)},
      // Embossed: the shifted face-or-highlight image AND the silhouette.
      {1, 0, 0, face}, {1, 1, 0, gray}, {1, 0, 1, gray}, {1, 1, 1, gray}, {1, 2, 1, light},
      {1, 3, 1, face}, {1, 1, 2, light}, {1, 2, 2, gray}, {1, 3, 2, gray},
      // Checked without a table colour: the bright key the face, the darker
      // keys the highlight.
      {2, 0, 0, face}, {2, 3, 0, light}, {2, 1, 0, 0},
  };
  for (const SCase& c : cases) EXPECT_EQ(at(c.x, c.band * 3 + c.y), c.colour) << c.band << " " << c.x << "," << c.y;
  // The caller owns the returned bitmap. It is freed before the next build, while strip is still
  // needed as the source.
  DeleteObject(bands);
  // With a table colour the keys take it.
  const DWORD table[1] = {RGB(0, 200, 0)};
  bands = WXBuildButtonBands(strip, 1, 4, 3, table);
  // The lambda reads pixels by reference, so the structure must be refilled here: until then it
  // describes the deleted bitmap.
  ASSERT_TRUE(XxxGdiBitmapPixels(bands, &pixels));
  EXPECT_EQ(at(0, 6), ButtonRgb(RGB(0, 200, 0)));
  // The darker key at (3, 0) was the highlight without a table colour. With one, both keys become
  // the same green.
  EXPECT_EQ(at(3, 6), ButtonRgb(RGB(0, 200, 0)));
  DeleteObject(bands);
  DeleteObject(strip);
}

TEST_F(ButtonExTest, ACheckedImageButtonShowsThePatternOrItsColour) {
  HWND plain = Make(150, 0, WX_BUTTON_CHECKED, 0, 0, 40, 30);
  // Inset by 2: the pattern's light-green frame, then its checkerboard.
  EXPECT_EQ(At(plain, 2, 2), 0xBFFFBFu);
  // The board alternates pixel by pixel inside the frame: (3, 3) is face and its neighbour (4, 3)
  // highlight.
  EXPECT_EQ(At(plain, 3, 3), ButtonSys(COLOR_3DFACE));
  EXPECT_EQ(At(plain, 4, 3), ButtonSys(COLOR_BTNHIGHLIGHT));
  HWND green = Make(151, 1, WX_BUTTON_CHECKED, 0, 40, 40, 30);
  // Image 1 has a table colour, so the whole background turns green instead of showing the
  // pattern.
  EXPECT_EQ(At(green, 3, 3), ButtonRgb(RGB(0, 200, 0)));
  // The checked band one pixel right and down: the key at (6 + 1, 12 + 1).
  EXPECT_EQ(At(green, 7, 13), ButtonRgb(RGB(0, 200, 0)));
  EXPECT_EQ(At(green, 8, 13), ButtonRgb(RGB(5, 110, 50)));
  // Disabled: the embossed band and no offset.
  HWND off = Make(152, 1, WX_BUTTON_DISABLED, 0, 80, 40, 30);
  // Unshifted, the image starts at (6, 12), so (7, 12) is its second column, a dark pixel that the
  // embossed band turns gray.
  EXPECT_EQ(At(off, 7, 12), ButtonSys(COLOR_GRAYTEXT));
}

TEST_F(ButtonExTest, TheBorderFollowsItsPrecedence) {
  const DWORD face = ButtonSys(COLOR_3DFACE), light = ButtonSys(COLOR_BTNHIGHLIGHT), shadow = ButtonSys(COLOR_BTNSHADOW),
              dark = ButtonSys(COLOR_3DDKSHADOW), light3d = ButtonSys(COLOR_3DLIGHT);
  // The four colours are the two border lines at opposite corners, read on a 30 x 20 button at (0,
  // 0), (1, 1), (29, 19) and (28, 18). The combined flags show which wins: hot and pressed over
  // flat, checked over at-once.
  struct SCase {
    WORD flags;
    DWORD outerTopLeft, innerTopLeft, outerBottomRight, innerBottomRight;
  } cases[] = {
      {0, light, light3d, dark, shadow},
      {WX_BUTTON_AT_ONCE, shadow, face, light3d, face},
      {WX_BUTTON_FLAT, face, face, face, face},
      {WX_BUTTON_FLAT | WX_BUTTON_HOT, dark, light, dark, shadow},
      {WX_BUTTON_CHECKED | WX_BUTTON_AT_ONCE, dark, shadow, dark, light},
      {WX_BUTTON_PRESSED | WX_BUTTON_FLAT, dark, shadow, dark, light},
      // Checked but disabled: no sunken border.
      {WX_BUTTON_CHECKED | WX_BUTTON_DISABLED, light, light3d, dark, shadow},
  };
  int id = 160;
  for (const SCase& c : cases) {
    HWND button = Make(id++, -1, 0, 0, 0, 30, 20);
    // Written after the init, so the flags affect the drawing alone; the disabled case, for one,
    // leaves the window itself enabled.
    Row(button).valueType = c.flags;
    EXPECT_EQ(At(button, 0, 0), c.outerTopLeft) << c.flags;
    EXPECT_EQ(At(button, 1, 1), c.innerTopLeft) << c.flags;
    EXPECT_EQ(At(button, 29, 19), c.outerBottomRight) << c.flags;
    EXPECT_EQ(At(button, 28, 18), c.innerBottomRight) << c.flags;
    // The next button takes the same place in the parent, so this one has to go first.
    DestroyWindow(button);
  }
}

TEST_F(ButtonExTest, FourFloatsPackByRoundingEachChannelHeldWithinAByte) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Channels are red, green, blue and alpha, with red in the low byte. 0.5 x 255 = 127.5 rounds to
  // 0x80 and 0.25 x 255 = 63.75 to 0x40. Values outside 0 to 1 are held at the ends, and NaN gives
  // 0.
  struct SCase {
    float channels[4];
    DWORD colour;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f, 1.0f}, 0xFF0000FFu},
      {{0.5f, 0.25f, 0.0f, 0.0f}, 0x00004080u},  // 127.5 and 63.75 up
      {{0.498f, 0.0f, 0.0f, 0.0f}, 0x0000007Fu},
      {{1.5f, 0.0f, 0.0f, 0.0f}, 0x000000FFu},   // never into green
      {{-0.5f, 2.0f, nan, 1.0f}, 0xFF00FF00u},
      {{1.002f, 0.0f, 0.0f, 0.0f}, 0x000000FFu},
  };
  for (const SCase& c : cases) EXPECT_EQ(WXPackFloatColour(c.channels), c.colour) << c.channels[0];
  HWND floats = Make(170, -1, WX_BUTTON_FLOAT_COLOUR, 0, 0, 20, 20);
  float channels[4] = {0.0f, 1.0f, 0.0f, 0.5f};
  // What the message carries depends on the button's flags: here a pointer to four floats, for a
  // plain colour button the packed colour itself. Alpha 0.5 is packed as 0x80.
  SendMessageA(floats, WX_BUTTON_SETCOLOR, reinterpret_cast<WPARAM>(channels), 0);
  EXPECT_EQ(Row(floats).colour, 0x8000FF00u);
  HWND colour = Make(171, -1, WX_BUTTON_COLOUR, 0, 0, 20, 20);
  SendMessageA(colour, WX_BUTTON_SETCOLOR, 0x00123456u, 0);
  EXPECT_EQ(Row(colour).colour, 0x00123456u);
  EXPECT_EQ(At(colour, 10, 10), 0x563412u);
  HWND image = Make(172, 0, 0, 0, 0, 20, 20);
  // Zeroed so that an accepted colour would show: a button without a colour flag ignores the
  // message.
  Row(image).colour = 0;
  SendMessageA(image, WX_BUTTON_SETCOLOR, 0x00123456u, 0);
  EXPECT_EQ(Row(image).colour, 0u);
}

TEST_F(ButtonExTest, AColourWithAlphaIsDrawnOverTheCheckerboard) {
  HWND button = Make(180, -1, WX_BUTTON_COLOUR | WX_BUTTON_ALPHA, 0, 0, 24, 24);
  Row(button).colour = 0x80FF0000u;  // blue, alpha 128
  // A light square at (4, 4): 192 + 128 x (c - 192) / 255; a dark one at
  // (10, 4): 128 + 128 x (c - 128) / 255.
  EXPECT_EQ(At(button, 4, 4), ButtonRgb(RGB(96, 96, 223)));
  // Worked out for each channel: 128 + 128 x (0 - 128) / 255 is 64 for red and green, 128 + 128 x
  // (255 - 128) / 255 is 191 for blue.
  EXPECT_EQ(At(button, 10, 4), ButtonRgb(RGB(64, 64, 191)));
  // One square further down from the dark one the board is light again.
  EXPECT_EQ(At(button, 10, 12), ButtonRgb(RGB(96, 96, 223)));
  // The two ends of the blend: full alpha gives the colour itself with nothing of the board, zero
  // alpha gives the bare board, 128 in the dark square that starts at x = 8.
  EXPECT_EQ(WXCheckerBlend(0xFF102030u, 0, 0), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(WXCheckerBlend(0x00102030u, 8, 0), RGB(128, 128, 128));
}

TEST_F(ButtonExTest, ARollupTitleButtonMakesItsRollupAndTogglesIt) {
  // The group box has to exist before the title button, because the button's init wraps it in a
  // rollup.
  HWND box = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 150, 100, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(190)), GetModuleHandleA(nullptr), nullptr);
  HWND title = Make(191, -1, WX_BUTTON_ROLLUP | WX_BUTTON_FLAT, 12, 10, 140, 18);
  // Fetched after Make: by then the init has put the new rollup between the box and its old
  // parent, and the title has moved into it as well.
  HWND rollup = GetParent(box);
  ASSERT_NE(rollup, parent_);
  EXPECT_EQ(GetParent(title), rollup);
  // Expanded: a minus only; the plus stroke appears once collapsed.
  EXPECT_EQ(At(title, 5, 8), 0u);
  // (7, 6) lies on the upright stroke that makes a plus of the minus, so it tells the two states
  // apart.
  EXPECT_EQ(At(title, 7, 6), ButtonSys(COLOR_3DFACE));
  ASSERT_TRUE(XxxTestClick(title, 60, 5));
  // The title keeps the click for its rollup and the parent hears nothing of it.
  EXPECT_EQ(clicks_.count, 0);
  // Collapsing advances by timer ticks, sent by hand here. The limit of 20 keeps the test from
  // hanging if the state never flips.
  for (int i = 0; i < 20 && SendMessageA(rollup, WX_ROLLUP_ISEXPANDED, 0, 0) != 0; ++i)
    SendMessageA(rollup, XXX_WM_TIMERTICK, 0, WX_ROLLUP_COLLAPSING);
  // Twenty more ticks follow the change of state, so the checks also hold once the ticking has
  // gone on past it.
  for (int i = 0; i < 20; ++i) SendMessageA(rollup, XXX_WM_TIMERTICK, 0, WX_ROLLUP_COLLAPSING);
  EXPECT_EQ(SendMessageA(rollup, WX_ROLLUP_ISEXPANDED, 0, 0), 0);
  EXPECT_EQ(At(title, 7, 6), 0u);
  EXPECT_EQ(At(title, 7, 5), 0u);
  // Just below the stroke, which shows that it ends before row 12.
  EXPECT_EQ(At(title, 7, 12), ButtonSys(COLOR_3DFACE));
}

void ButtonPickPump(void* context) {
  auto* step = static_cast<int*>(context);
  HWND dialog = GetActiveWindow();
  // The hook runs at pump calls, some possibly before the chooser is up. Thanks to the short
  // circuit, step counts only calls that find control 1001, and after the first of these nothing
  // more is done.
  if (dialog == nullptr || GetDlgItem(dialog, 1001) == nullptr || (*step)++ != 0) return;
  WXSetDialogColor(dialog, 1, 2, 3);
  // Pressing OK closes the chooser, which lets the waiting WXPickButtonColor return.
  XxxTestClick(GetDlgItem(dialog, IDOK), 5, 5);
}

TEST_F(ButtonExTest, AColourButtonPicksItsColourInTheChooser) {
  HWND swatch = Make(195, -1, WX_BUTTON_COLOUR, 0, 0, 20, 20);
  Row(swatch).colour = 0x00445566u;
  int step = 0;
  XxxSetPumpHook(ButtonPickPump, &step);
  EXPECT_EQ(WXPickButtonColor(parent_, swatch), 0x00030201u);
  // Removed at once, since the hook holds a pointer to the local step.
  XxxSetPumpHook(nullptr, nullptr);
  // The choice is stored in the row as well as returned: red 1, green 2 and blue 3 make
  // 0x00030201.
  EXPECT_EQ(Row(swatch).colour, 0x00030201u);
  // Not a colour button: -1, nothing opened.
  HWND plain = Make(196, -1, 0, 0, 30, 20, 20);
  EXPECT_EQ(WXPickButtonColor(parent_, plain), 0xFFFFFFFFu);
  EXPECT_EQ(step, 1);
}

}  // namespace
