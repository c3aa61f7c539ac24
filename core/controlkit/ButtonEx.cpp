// The kit's owner-drawn button and its image strips.
#include "core/controlkit/ButtonEx.h"

#include <cmath>
#include <cstring>

#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/KitShared.h"
#include "core/controlkit/Rollup.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// One record serves all kit buttons, since only one can be hot or held at a time. tracking lasts
// from the press until capture is lost. showPressed turns true once the press delay has passed,
// and pressTime is the start of that delay.
struct SButtonExState {
  HWND hot = nullptr;
  HWND pressed = nullptr;
  bool tracking = false;
  bool showPressed = false;
  DWORD timer = 0;
  DWORD pressTime = 0;
};
SButtonExState g_buttonEx;

// Null until a row has been bound. The row belongs to the caller's table, so flags changed through
// it are changed in that table.
SWXControlBinding* ButtonRow(HWND button) {
  return reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(button, GWLP_USERDATA));
}

// Without a row no flag is set, so callers can test flags before checking the row.
WORD ButtonFlags(const SWXControlBinding* row) { return row != nullptr ? row->valueType : 0; }

void ButtonSetFlag(SWXControlBinding* row, WORD flag, bool on) {
  if (row == nullptr) return;
  row->valueType = static_cast<std::uint16_t>(on ? (row->valueType | flag) : (row->valueType & ~flag));
}

// Must come before a sibling's user word is read as a row, because other window classes may keep
// something else there.
bool ButtonIsKit(HWND window) {
  char name[32] = {};
  return window != nullptr && GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "WXButtonEx") == 0;
}

// True implies that the window has a row, which ButtonUncheckRun relies on when it uses the row
// unchecked.
bool ButtonIsRadio(HWND window) {
  return ButtonIsKit(window) && (ButtonFlags(ButtonRow(window)) & WX_BUTTON_RADIO) != 0;
}

void ButtonRedraw(HWND button) { InvalidateRect(button, nullptr, FALSE); }

// Unchecks the radio members before and after the button in its run.
void ButtonUncheckRun(HWND button) {
  // Each direction stops at the first sibling that is not a kit radio button, so any other control
  // between two groups separates them.
  for (UINT way : {GW_HWNDPREV, GW_HWNDNEXT}) {
    for (HWND other = GetWindow(button, way); ButtonIsRadio(other); other = GetWindow(other, way)) {
      SWXControlBinding* row = ButtonRow(other);
      if ((row->valueType & WX_BUTTON_CHECKED) == 0) continue;
      ButtonSetFlag(row, WX_BUTTON_CHECKED, false);
      ButtonRedraw(other);
    }
  }
}

void ButtonStopTimer() {
  if (g_buttonEx.timer != 0) XxxKillTimer(g_buttonEx.timer);
  g_buttonEx.timer = 0;
}

// Both the cursor and the window rectangle are in screen coordinates, so no conversion is needed.
bool ButtonCursorOver(HWND button) {
  POINT cursor{};
  RECT rect{};
  GetCursorPos(&cursor);
  GetWindowRect(button, &rect);
  return PtInRect(&rect, cursor) != FALSE;
}

void ButtonMouseMove(HWND button, bool inside) {
  SWXControlBinding* row = ButtonRow(button);
  const bool disabled = (ButtonFlags(row) & WX_BUTTON_DISABLED) != 0 || !IsWindowEnabled(button);
  // While a button is held, no other button can become hot, and a disabled one cannot at all.
  HWND hot = inside && !disabled && (!g_buttonEx.tracking || g_buttonEx.pressed == button) ? button : nullptr;
  if (hot == g_buttonEx.hot) return;
  HWND previous = g_buttonEx.hot;
  g_buttonEx.hot = hot;
  // The earlier hot window may be gone by now, so its row is read only if it still exists.
  if (previous != nullptr && IsWindow(previous)) {
    SWXControlBinding* was = ButtonRow(previous);
    ButtonSetFlag(was, WX_BUTTON_HOT, false);
    ButtonSetFlag(was, WX_BUTTON_PRESSED, false);
    // Outside a press only flat buttons look different when hot, so others need no repaint.
    if ((ButtonFlags(was) & WX_BUTTON_FLAT) != 0 || g_buttonEx.tracking) ButtonRedraw(previous);
  }
  if (hot != nullptr) {
    ButtonSetFlag(row, WX_BUTTON_HOT, true);
    // When the cursor returns to the held button after the delay has passed, the pressed look
    // comes back at once.
    if (g_buttonEx.tracking && g_buttonEx.showPressed) ButtonSetFlag(row, WX_BUTTON_PRESSED, true);
    // A leave request is used up by one WM_MOUSELEAVE, so it is made anew each time a button
    // becomes hot.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, button, 0};
    TrackMouseEvent(&track);
    ButtonRedraw(button);
  }
}

// CheckDlgButton sends BM_SETCHECK back to this button, so the check state is already updated when
// the parent receives the click. A radio button that is already checked keeps its state but still
// reports the click.
void ButtonClicked(HWND button) {
  SWXControlBinding* row = ButtonRow(button);
  if (row == nullptr) return;
  HWND parent = GetParent(button);
  // The flags are copied first because BM_SETCHECK changes them in the row.
  const WORD flags = row->valueType;
  if ((flags & WX_BUTTON_CHECKBOX) != 0) {
    CheckDlgButton(parent, row->id, (flags & WX_BUTTON_CHECKED) != 0 ? BST_UNCHECKED : BST_CHECKED);
  } else if ((flags & WX_BUTTON_RADIO) != 0 && (flags & WX_BUTTON_CHECKED) == 0) {
    CheckDlgButton(parent, row->id, BST_CHECKED);
  }
  // A rollup button asks its parent to toggle and sends no WM_COMMAND.
  if ((flags & WX_BUTTON_ROLLUP) != 0) {
    SendMessageA(parent, WX_ROLLUP_TOGGLE, 0, 1);
  } else {
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(row->id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
}

// Each press ends here, since releasing the mouse button only gives up the capture. It counts as a
// click if the cursor is over the button at that moment, so dragging off before release cancels
// it.
void ButtonCaptureLost(HWND button) {
  if (!g_buttonEx.tracking || g_buttonEx.pressed != button) return;
  ButtonStopTimer();
  const bool counts = ButtonCursorOver(button);
  // The press state is cleared before the click is sent, because the parent's handler may open a
  // dialog or destroy the button.
  g_buttonEx.tracking = false;
  g_buttonEx.pressed = nullptr;
  g_buttonEx.showPressed = false;
  ButtonSetFlag(ButtonRow(button), WX_BUTTON_PRESSED, false);
  ButtonRedraw(button);
  if (counts) ButtonClicked(button);
}

// ---- painting ----

void ButtonLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  // Both ends are included, so equal x or y values give a line one pixel thick.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) SetPixel(dc, x, y, colour);
}

// One line on the left and top, one on the right and bottom, inset by i.
void ButtonFrame(HDC dc, int w, int h, int i, COLORREF leftTop, COLORREF rightBottom) {
  ButtonLine(dc, i, i, i, h - 1 - i, leftTop);
  ButtonLine(dc, i, i, w - 1 - i, i, leftTop);
  // Drawn after the left and top lines, so the top right and bottom left corners take this colour.
  ButtonLine(dc, w - 1 - i, i, w - 1 - i, h - 1 - i, rightBottom);
  ButtonLine(dc, i, h - 1 - i, w - 1 - i, h - 1 - i, rightBottom);
}

void ButtonFill(HDC dc, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

// Copies a part of a bitmap onto the DC.
void ButtonBlit(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy) {
  // ButtonPlace gives a length of zero or less when the room is 4 pixels or smaller; such a part
  // is skipped here.
  if (bitmap == nullptr || w <= 0 || h <= 0) return;
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, w, h, source, sx, sy, SRCCOPY);
  // The bitmap must leave the DC before the DC is deleted, so that it can be selected or deleted
  // elsewhere later.
  SelectObject(source, old);
  DeleteDC(source);
}

// Where an image of size goes in a button of room at offset: centred, or
// the part from its column (row) 2 that fits.
void ButtonPlace(int room, int size, int offset, int* at, int* from, int* length) {
  // Room 32, size 24 and offset 1 give at 5, from 0, length 24. Room 20 and size 24 with offset 0
  // give at 0, from 2, length 16.
  if (room >= size) {
    *at = (room - size) / 2 + offset;
    *from = 0;
    *length = size;
  } else {
    *at = offset;
    *from = 2;
    *length = room - 4;
  }
}

void ButtonPaint(HWND button, HDC dc) {
  RECT rect{};
  GetWindowRect(button, &rect);
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  const SWXControlBinding* row = ButtonRow(button);
  const WORD flags = ButtonFlags(row);
  const bool enabled = (flags & WX_BUTTON_DISABLED) == 0;
  const bool checked = (flags & WX_BUTTON_CHECKED) != 0;
  const bool pressed = (flags & WX_BUTTON_PRESSED) != 0;
  // The content moves one pixel right and down when checked and one more when pressed, so a held
  // checked button shifts by two.
  const int offset = (checked && enabled ? 1 : 0) + (pressed ? 1 : 0);
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  // Read as signed, so 0xFFFF becomes -1 and selects the text branch, as does a missing row.
  const auto image = static_cast<std::int16_t>(row != nullptr ? row->decimals : 0xFFFF);
  const SWXKitShared& kit = WXKitShared();
  if ((flags & (WX_BUTTON_COLOUR | WX_BUTTON_FLOAT_COLOUR | WX_BUTTON_ALPHA)) != 0) {
    const DWORD colour = row != nullptr ? row->colour : 0;
    if (!enabled) {
      ButtonFill(dc, w, h, face);
    } else if ((flags & WX_BUTTON_ALPHA) != 0) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(dc, x, y, WXCheckerBlend(colour, x, y));
    } else {
      // The top byte may hold alpha, but a plain COLORREF needs it to be zero.
      ButtonFill(dc, w, h, colour & 0x00FFFFFFu);
    }
  } else if (image < 0) {
    ButtonFill(dc, w, h, face);
    char text[256] = {};
    GetWindowTextA(button, text, sizeof text);
    HGDIOBJ oldFont = kit.buttonFont != nullptr ? SelectObject(dc, kit.buttonFont) : nullptr;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, face);
    RECT area{5 + offset, offset, w + offset, h + offset};
    DrawTextA(dc, text, -1, &area,
              DT_SINGLELINE | DT_VCENTER | ((flags & WX_BUTTON_CENTRED) != 0 ? DT_CENTER : DT_LEFT));
    if (oldFont != nullptr) SelectObject(dc, oldFont);
  } else {
    const int index = image;
    // The colour table is indexed like the strip, so the count guards both. A table colour of 0
    // means none, and the checked pattern is used instead.
    const bool hasColour = kit.buttonColours != nullptr && index < kit.buttonStrip.count;
    const DWORD tableColour = hasColour ? kit.buttonColours[index] : 0;
    if (checked && tableColour != 0) {
      ButtonFill(dc, w, h, tableColour);
    } else {
      ButtonFill(dc, w, h, face);
      // The pattern covers at most 28 by 27 pixels inside a border of 2: a width of 40 is cut from
      // 36 to 28, a width of 24 gives 20.
      if (checked) ButtonBlit(dc, 2, 2, w - 4 > 28 ? 28 : w - 4, h - 4 > 27 ? 27 : h - 4, kit.checkedPattern, 0, 0);
    }
    // Disabled takes precedence over checked, so a disabled checked button shows the disabled
    // image.
    const int band = !enabled ? WX_BAND_DISABLED : checked ? WX_BAND_CHECKED : WX_BAND_NORMAL;
    const int iw = kit.buttonStrip.width;
    const int ih = kit.buttonStrip.height;
    int x = 0, fromX = 0, width = 0, y = 0, fromY = 0, height = 0;
    ButtonPlace(w, iw, offset, &x, &fromX, &width);
    ButtonPlace(h, ih, offset, &y, &fromY, &height);
    // Images stand one pixel apart: with width 24, image 3 starts at column 75. The band picks the
    // row of images.
    if (index < kit.buttonStrip.count)
      ButtonBlit(dc, x, y, width, height, kit.buttonImages, index * (iw + 1) + fromX, band * ih + fromY);
  }
  if ((flags & WX_BUTTON_ROLLUP) != 0) {
    // Draws a minus, and adds the upright that makes it a plus while the parent reports that it is
    // not expanded.
    const int m = h / 2;
    ButtonLine(dc, 4, m - 1, 10, m - 1, RGB(0, 0, 0));
    if (SendMessageA(GetParent(button), WX_ROLLUP_ISEXPANDED, 0, 0) == 0) ButtonLine(dc, 7, m - 4, 7, m + 2, RGB(0, 0, 0));
  }
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF light3d = GetSysColor(COLOR_3DLIGHT);
  // Pressed or checked looks sunken and comes before the other styles. A flat button has a frame
  // only while hot.
  if (pressed || (checked && enabled)) {
    ButtonFrame(dc, w, h, 0, dark, dark);
    ButtonFrame(dc, w, h, 1, shadow, light);
  } else if ((flags & WX_BUTTON_AT_ONCE) != 0) {
    ButtonFrame(dc, w, h, 0, shadow, light3d);
  } else if ((flags & WX_BUTTON_FLAT) != 0) {
    if ((flags & WX_BUTTON_HOT) != 0) {
      ButtonFrame(dc, w, h, 0, dark, dark);
      ButtonFrame(dc, w, h, 1, light, shadow);
    }
  } else {
    ButtonFrame(dc, w, h, 0, light, dark);
    ButtonFrame(dc, w, h, 1, light3d, shadow);
  }
}

// These four magentas mark transparent pixels in an image strip.
bool ButtonIsKey(COLORREF c) {
  return c == RGB(0xFF, 0, 0xFF) || c == RGB(0x88, 0, 0x88) || c == RGB(0x84, 0, 0x84) || c == RGB(0x80, 0, 0x80);
}

COLORREF ButtonPixel(const SXxxGdiPixels& pixels, int x, int y) {
  // The pixel bytes are stored blue, green, red, while RGB takes red first.
  const BYTE* p = pixels.Pixel(x, y);
  return RGB(p[2], p[1], p[0]);
}

void ButtonPut(const SXxxGdiPixels& pixels, int x, int y, COLORREF c) {
  BYTE* p = pixels.Pixel(x, y);
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  p[3] = 0;
}

// Judges by the strongest channel alone, so pure blue counts as bright.
bool ButtonBright(COLORREF c) {
  BYTE top = GetRValue(c);
  if (GetGValue(c) > top) top = GetGValue(c);
  if (GetBValue(c) > top) top = GetBValue(c);
  return top > 160;
}

}  // namespace

DWORD WXPackFloatColour(const float channels[4]) {
  DWORD colour = 0;
  for (int i = 0; i < 4; ++i) {
    const float scaled = channels[i] * 255.0f;
    // The small addition pushes exact halves upwards, where rounding to even would sometimes go
    // down: 126.5 becomes 127, not 126. NaN becomes 0.
    float value = std::isnan(scaled) ? 0.0f : std::nearbyint(scaled + 0.5f / 1023.0f);
    // The range is limited before the cast, since converting a float outside the range of DWORD is
    // undefined.
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 255.0f) value = 255.0f;
    // Channel 0 goes into the lowest byte, so {1, 0, 0, 1} packs to 0xFF0000FF.
    colour |= static_cast<DWORD>(value) << (8 * i);
  }
  return colour;
}

// Blends the colour over squares of 8 pixels, using the top byte as alpha. Alpha 0 gives the bare
// square and 255 the colour itself. A channel of 255 at alpha 128 gives 192 + 128 * 63 / 255 = 223
// on a light square and 191 on a dark one.
DWORD WXCheckerBlend(DWORD colour, int x, int y) {
  const bool light = ((x / 8) + (y / 8)) % 2 == 0;
  const int base = light ? 192 : 128;
  const int alpha = static_cast<int>(colour >> 24);
  auto blend = [&](int c) { return static_cast<BYTE>(base + alpha * (c - base) / 255); };
  return RGB(blend(GetRValue(colour)), blend(GetGValue(colour)), blend(GetBValue(colour)));
}

// Stacks three bands in a new bitmap that the caller must delete: normal, disabled and checked;
// null on failure. The disabled band is shifted in place from the last pixel back, so each source
// pixel is read before it is overwritten.
HBITMAP WXBuildButtonBands(HBITMAP strip, int count, int width, int height, const DWORD* colours) {
  SXxxGdiPixels source;
  if (strip == nullptr || !XxxGdiBitmapPixels(strip, &source)) return nullptr;
  const int w = source.width;
  // A strip lower than the asked height makes the bands lower too, so the source is not read past
  // its end.
  const int h = height < source.height ? height : static_cast<int>(source.height);
  HBITMAP bands = CreateCompatibleBitmap(nullptr, w, 3 * h);
  SXxxGdiPixels out;
  if (bands == nullptr || !XxxGdiBitmapPixels(bands, &out)) {
    if (bands != nullptr) DeleteObject(bands);
    return nullptr;
  }
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = ButtonPixel(source, x, y);
      const bool key = ButtonIsKey(c);
      ButtonPut(out, x, y, key ? face : c);
      // Embossed: face where key or bright, highlight elsewhere; shifted
      // one pixel right and down below.
      ButtonPut(out, x, h + y, key || ButtonBright(c) ? face : light);
      // The separating column counts with the image on its left: with width 24, columns 0 to 24
      // belong to image 0.
      const int image = width > 0 ? x / (width + 1) : 0;
      const DWORD tableColour = colours != nullptr && image < count ? colours[image] : 0;
      COLORREF checked = c;
      // A table colour replaces all key colours. Without one, pure magenta turns into the face
      // colour and the darker magentas into the highlight.
      if (key) checked = tableColour != 0 ? tableColour : c == RGB(0xFF, 0, 0xFF) ? face : light;
      ButtonPut(out, x, 2 * h + y, checked);
    }
  // The embossed band copied onto itself one pixel right and down, then
  // combined with the silhouette (key and bright white, the rest grey).
  for (int y = h - 1; y >= 1; --y)
    for (int x = w - 1; x >= 1; --x) ButtonPut(out, x, h + y, ButtonPixel(out, x - 1, h + y - 1));
  // Uses the unshifted source, so the grey shape lies over its shifted highlight. White keeps all
  // bits of the pixel below it.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = ButtonPixel(source, x, y);
      const COLORREF silhouette = ButtonIsKey(c) || ButtonBright(c) ? RGB(255, 255, 255) : gray;
      ButtonPut(out, x, h + y, ButtonPixel(out, x, h + y) & silhouette);
    }
  return bands;
}

// The row is null before binding, so each case must cope with that. Clicks are not sent from the
// mouse messages themselves but when capture is lost.
LRESULT WXButtonWindowProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  SWXControlBinding* row = ButtonRow(button);
  switch (message) {
    case BM_GETCHECK:
      return (ButtonFlags(row) & WX_BUTTON_CHECKED) != 0 ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: {
      if (row == nullptr) return 0;
      const bool on = wParam == BST_CHECKED;
      ButtonSetFlag(row, WX_BUTTON_CHECKED, on);
      // Only checking clears the others. They are changed through their rows, not by BM_SETCHECK,
      // so this does not recurse.
      if (on && (row->valueType & WX_BUTTON_RADIO) != 0) ButtonUncheckRun(button);
      ButtonRedraw(button);
      return 0;
    }
    case WM_ENABLE:
      // Painting reads the row's flag and not the window's state, so the flag has to follow every
      // enable change.
      ButtonSetFlag(row, WX_BUTTON_DISABLED, wParam == 0);
      if (wParam == 0 && g_buttonEx.hot == button) g_buttonEx.hot = nullptr;
      ButtonRedraw(button);
      return 0;
    case WX_KIT_INIT: {
      if (row == nullptr) return 0;
      // The table may still carry these flags from an earlier use; they describe the mouse, not a
      // setting.
      ButtonSetFlag(row, WX_BUTTON_PRESSED | WX_BUTTON_HOT, false);
      if ((row->valueType & WX_BUTTON_DISABLED) != 0) EnableWindow(button, FALSE);
      // The flag is already set, but the message also unchecks the other radio buttons of the run.
      if ((row->valueType & WX_BUTTON_CHECKED) != 0) SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
      // The rollup is made from the sibling just before the button. Returning 1 makes
      // WXBindControls report failure.
      if ((row->valueType & WX_BUTTON_ROLLUP) != 0 && !WXCreateRollup(GetWindow(button, GW_HWNDPREV))) return 1;
      return 0;
    }
    case WX_BUTTON_SETCOLOR: {
      const WORD flags = ButtonFlags(row);
      if (row == nullptr ||
          (flags & (WX_BUTTON_COLOUR | WX_BUTTON_FLOAT_COLOUR | WX_BUTTON_TAKES_COLOUR | WX_BUTTON_ALPHA)) == 0)
        return 0;
      DWORD colour = static_cast<DWORD>(wParam);
      // With the float flag wParam is a pointer to four floats, so it is checked for null before
      // being read.
      if ((flags & WX_BUTTON_FLOAT_COLOUR) != 0) {
        if (wParam == 0) return 0;
        colour = WXPackFloatColour(reinterpret_cast<const float*>(wParam));
      }
      if (colour != row->colour) {
        row->colour = colour;
        ButtonRedraw(button);
      }
      return 0;
    }
    case XXX_WM_TIMERTICK:
      // The pressed look, once the button was held long enough.
      if (g_buttonEx.tracking && g_buttonEx.pressed == button &&
          XxxHeadlessTime() - g_buttonEx.pressTime >= WX_BUTTON_PRESS_DELAY_MS) {
        ButtonStopTimer();
        g_buttonEx.showPressed = true;
        // If the cursor is elsewhere, only showPressed is kept, and ButtonMouseMove applies the
        // look on return.
        if (g_buttonEx.hot == button) {
          ButtonSetFlag(row, WX_BUTTON_PRESSED, true);
          ButtonRedraw(button);
        }
      }
      return 0;
    case WM_MOUSEMOVE: {
      RECT client{};
      GetClientRect(button, &client);
      // During capture the cursor can be left of or above the button, so the coordinates must be
      // read as signed.
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ButtonMouseMove(button, lParam != -1 && PtInRect(&client, point));
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return 0;
    }
    case WM_MOUSELEAVE:
      ButtonMouseMove(button, false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press can arrive without a move before it. A disabled button does not become hot here,
      // so the next line ends the press.
      if (g_buttonEx.hot != button) ButtonMouseMove(button, true);
      if (g_buttonEx.hot != button || row == nullptr) return 0;
      g_buttonEx.tracking = true;
      g_buttonEx.pressed = button;
      g_buttonEx.showPressed = false;
      g_buttonEx.pressTime = XxxHeadlessTime();
      SetCapture(button);
      SetFocus(button);
      // Giving up the capture right away leads to ButtonCaptureLost, so the click happens on the
      // press. The tracking state must already be set, or it would be ignored.
      if ((row->valueType & WX_BUTTON_AT_ONCE) != 0) {
        ReleaseCapture();
        return 0;
      }
      ButtonStopTimer();
      g_buttonEx.timer = XxxSetTimer(WX_BUTTON_PRESS_DELAY_MS, nullptr, button, 0);
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == button) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      ButtonCaptureLost(button);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(button, &paint);
      if (dc != nullptr) ButtonPaint(button, dc);
      EndPaint(button, &paint);
      return 0;
    }
    // WM_PAINT fills the whole button, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      // Clearing the shared state keeps a dead window from being treated as held or hot.
      if (g_buttonEx.pressed == button) {
        ButtonStopTimer();
        g_buttonEx.tracking = false;
        g_buttonEx.pressed = nullptr;
      }
      if (g_buttonEx.hot == button) g_buttonEx.hot = nullptr;
      return 0;
    default:
      // Kit messages not handled above pass to the parent, whose answer is returned.
      if (message >= WX_MESSAGE_FIRST && message <= WX_MESSAGE_LAST) {
        HWND parent = GetParent(button);
        return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
      }
      return DefWindowProcA(button, message, wParam, lParam);
  }
}

// Returns 0xFFFFFFFF for a button that has neither a packed colour nor alpha. The choice is stored
// in the row through the message; the bound variable changes only when the value is read back.
DWORD WXPickButtonColor(HWND owner, HWND button) {
  const SWXControlBinding* row = ButtonRow(button);
  const WORD flags = ButtonFlags(row);
  if (row == nullptr || (flags & (WX_BUTTON_COLOUR | WX_BUTTON_ALPHA)) == 0) return 0xFFFFFFFFu;
  const DWORD chosen =
      WXDialogBox(owner, row->colour, nullptr, nullptr, 0, 0, 0, nullptr, (flags & WX_BUTTON_ALPHA) != 0);
  if (chosen != row->colour) SendMessageA(button, WX_BUTTON_SETCOLOR, chosen, 0);
  return chosen;
}
