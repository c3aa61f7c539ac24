// The colour chooser: its conversions, its drawing, the mouse and the
// commands.
#include "core/controlkit/ColorChooser.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/KitShared.h"
#include "core/controlkit/SpinControl.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {

enum EChooserComponent { kChooserRed = 0, kChooserGreen, kChooserBlue, kChooserHue, kChooserSat, kChooserVal, kChooserChroma, kChooserAlpha, kChooserNone = -1 };

struct SChooserState {
  BYTE modal;
  BYTE ended;
  DWORD reference;
  DWORD lastApplied;
  PFNWXCOLORCALLBACK callback;
  DWORD arguments[3];
  BYTE* applyByte;
  BYTE apply;
  const char* caption;
  BYTE components[8];
  BYTE dragging;
  BYTE confined;
  std::int32_t row;
  RECT savedClip;
  BYTE alpha;
  // The dialog's own writing into its spins, which it does not take for
  // a change of the user's.
  BYTE showing;
  SWXControlBinding spins[8];
};

std::atomic<int> g_chooserStates{0};

struct SChooserRow {
  int control, edit, spin, component;
};
constexpr SChooserRow kChooserRows[] = {
    {1001, 0, 0, kChooserNone},    {1022, 0, 0, kChooserHue},       {1023, 0, 0, kChooserVal},       {1002, 0, 0, kChooserNone},
    {1024, 0, 0, kChooserNone},    {1003, 1004, 1005, kChooserRed}, {1006, 1007, 1008, kChooserGreen}, {1010, 1011, 1012, kChooserBlue},
    {1013, 1014, 1015, kChooserHue}, {1016, 1017, 1018, kChooserSat}, {1019, 1020, 1021, kChooserVal}, {1026, 1027, 1028, kChooserAlpha},
    {1009, 0, 0, kChooserNone},
};
constexpr int kChooserSpinIds[7] = {1005, 1008, 1012, 1015, 1018, 1021, 1028};
constexpr int kChooserSpinComponents[7] = {kChooserRed, kChooserGreen, kChooserBlue, kChooserHue, kChooserSat, kChooserVal, kChooserAlpha};

SChooserState* ChooserState(HWND dialog) {
  return reinterpret_cast<SChooserState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

int ChooserClamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

DWORD ChooserColour(const SChooserState& s) {
  const BYTE* c = s.components;
  return static_cast<DWORD>(c[kChooserRed] | (c[kChooserGreen] << 8) | (c[kChooserBlue] << 16)) |
         (s.alpha != 0 ? static_cast<DWORD>(c[kChooserAlpha]) << 24 : 0u);
}

void ChooserFromRgb(SChooserState* s) {
  const SWXHsv hsv = WXRgbToHsv(s->components[kChooserRed], s->components[kChooserGreen], s->components[kChooserBlue]);
  s->components[kChooserHue] = static_cast<BYTE>(hsv.hue);
  s->components[kChooserSat] = static_cast<BYTE>(hsv.saturation);
  s->components[kChooserVal] = static_cast<BYTE>(hsv.value);
  s->components[kChooserChroma] = static_cast<BYTE>(hsv.saturation * hsv.value / 255);
}

void ChooserFill(SChooserState* s, DWORD colour, bool alpha) {
  s->components[kChooserRed] = static_cast<BYTE>(colour);
  s->components[kChooserGreen] = static_cast<BYTE>(colour >> 8);
  s->components[kChooserBlue] = static_cast<BYTE>(colour >> 16);
  s->components[kChooserAlpha] = alpha ? static_cast<BYTE>(colour >> 24) : 0;
  s->alpha = alpha ? 1 : 0;
  ChooserFromRgb(s);
}

RECT ChooserRect(HWND dialog, int id) {
  RECT rect{};
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void ChooserShow(HWND dialog, SChooserState* s, const int* components, int count) {
  s->showing = 1;
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 7; ++k)
      if (kChooserSpinComponents[k] == components[i])
        SendMessageA(GetDlgItem(dialog, kChooserSpinIds[k]), WX_SPIN_SETVALUE, 0,
                     reinterpret_cast<LPARAM>(&s->components[components[i]]));
  s->showing = 0;
}

void ChooserRedraw(HWND dialog) {
  for (const SChooserRow& row : kChooserRows) {
    HWND control = GetDlgItem(dialog, row.control);
    if (control == nullptr) continue;
    if (row.control >= 1022 && row.control <= 1024) {
      const RECT rect = ChooserRect(dialog, row.control);
      InvalidateRect(dialog, &rect, TRUE);
    } else {
      InvalidateRect(control, nullptr, FALSE);
    }
  }
}

void ChooserApply(SChooserState* s) {
  if (s->callback == nullptr || s->apply == 0) return;
  s->lastApplied = ChooserColour(*s);
  s->callback(s->lastApplied, s->arguments[0], s->arguments[1], s->arguments[2], 0);
}

// After components changed (before: their values before): the other side
// recomputed and shown, the controls redrawn, the colour applied.
void ChooserChanged(HWND dialog, SChooserState* s, const BYTE before[8], bool rgbSide, bool forced) {
  BYTE* c = s->components;
  if (rgbSide) {
    if (forced || c[kChooserRed] != before[kChooserRed] || c[kChooserGreen] != before[kChooserGreen] || c[kChooserBlue] != before[kChooserBlue]) {
      ChooserFromRgb(s);
      const int shown[3] = {kChooserHue, kChooserSat, kChooserVal};
      ChooserShow(dialog, s, shown, 3);
    }
  } else {
    c[kChooserChroma] = static_cast<BYTE>(c[kChooserSat] * c[kChooserVal] / 255);
    if (c[kChooserHue] != before[kChooserHue] || c[kChooserSat] != before[kChooserSat] || c[kChooserVal] != before[kChooserVal]) {
      const SWXRgb rgb = WXHsvToRgb(c[kChooserHue], c[kChooserSat], c[kChooserVal]);
      c[kChooserRed] = static_cast<BYTE>(rgb.red);
      c[kChooserGreen] = static_cast<BYTE>(rgb.green);
      c[kChooserBlue] = static_cast<BYTE>(rgb.blue);
      const int shown[3] = {kChooserRed, kChooserGreen, kChooserBlue};
      ChooserShow(dialog, s, shown, 3);
    }
  }
  ChooserRedraw(dialog);
  ChooserApply(s);
}

void ChooserSpinChanged(HWND dialog, SChooserState* s, int spinId, DWORD value) {
  for (int k = 0; k < 7; ++k) {
    if (kChooserSpinIds[k] != spinId) continue;
    BYTE before[8];
    std::memcpy(before, s->components, 8);
    const int component = kChooserSpinComponents[k];
    const BYTE next = static_cast<BYTE>(value > 255 ? 255 : value);
    // A field left or committed with its own value is no change.
    if (s->components[component] == next) return;
    s->components[component] = next;
    ChooserChanged(dialog, s, before, component <= kChooserBlue || component == kChooserAlpha, false);
    return;
  }
}

// ---- drawing ----

DWORD ChooserPixel(int r, int g, int b) {
  return static_cast<DWORD>((ChooserClamp(r, 0, 255) << 16) | (ChooserClamp(g, 0, 255) << 8) | ChooserClamp(b, 0, 255));
}

DWORD ChooserBlend(const SWXRgb& a, const SWXRgb& b, int at, int span) {
  if (span <= 0) return ChooserPixel(a.red, a.green, a.blue);
  return ChooserPixel(a.red + (b.red - a.red) * at / span, a.green + (b.green - a.green) * at / span,
                      a.blue + (b.blue - a.blue) * at / span);
}

// Draws a control's picture into the surface (inner size w x h).
void ChooserPaintInto(const SChooserState& s, int id, DWORD* bits, int w, int h) {
  const BYTE* c = s.components;
  auto put = [&](int x, int y, DWORD pixel) { bits[static_cast<size_t>(y) * 256 + static_cast<size_t>(x)] = pixel; };
  if (id == WX_IDC_COLOR_FIELD) {
    for (int x = 0; x < w; ++x) {
      const SWXRgb hue = WXHueColour(x * 256 / w);
      for (int y = 0; y < h; ++y) put(x, y, ChooserBlend(hue, SWXRgb{0, 0, 0}, y, h - 1));
    }
    const int mx = c[kChooserHue] * (w - 1) / 255;
    const int my = (255 - c[kChooserVal]) * (h - 1) / 255;
    for (int dy = -5; dy <= 5; ++dy)
      for (int dx = -5; dx <= 5; ++dx) {
        const int x = mx + dx, y = my + dy;
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        if ((dx >= -1 && dx <= 1) == (dy >= -1 && dy <= 1)) continue;
        DWORD& pixel = bits[static_cast<size_t>(y) * 256 + static_cast<size_t>(x)];
        pixel ^= 0x00FFFFFFu;
      }
    return;
  }
  if (id == WX_IDC_COLOR_WHITENESS) {
    const SWXRgb top = WXHsvToRgb(c[kChooserHue], 255, c[kChooserChroma]);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) put(x, y, ChooserBlend(top, SWXRgb{255, 255, 255}, y, h - 1));
    return;
  }
  if (id == WX_IDC_COLOR_PREVIEW) {
    const DWORD now = ChooserColour(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const DWORD colour = x < w / 2 ? s.reference : now;
        const DWORD shown = s.alpha != 0 ? WXCheckerBlend(colour, x, y) : (colour & 0x00FFFFFFu);
        put(x, y, ChooserPixel(GetRValue(shown), GetGValue(shown), GetBValue(shown)));
      }
    return;
  }
  int component = kChooserNone;
  for (const SChooserRow& row : kChooserRows)
    if (row.control == id) component = row.component;
  if (component == kChooserNone) return;
  const SWXRgb rgb{c[kChooserRed], c[kChooserGreen], c[kChooserBlue]};
  SWXRgb low = rgb, high = rgb;
  switch (component) {
    case kChooserRed: low.red = 0; high.red = 255; break;
    case kChooserGreen: low.green = 0; high.green = 255; break;
    case kChooserBlue: low.blue = 0; high.blue = 255; break;
    case kChooserSat: low = SWXRgb{c[kChooserVal], c[kChooserVal], c[kChooserVal]}; high = WXHsvToRgb(c[kChooserHue], 255, c[kChooserVal]); break;
    case kChooserVal: low = WXHsvToRgb(c[kChooserHue], c[kChooserSat], 0); high = WXHsvToRgb(c[kChooserHue], c[kChooserSat], 255); break;
    case kChooserAlpha:
      low = SWXRgb{0, 0, 0};
      high = s.alpha != 0 ? SWXRgb{255, 255, 255} : SWXRgb{0, 0, 0};
      break;
    default: break;
  }
  for (int x = 0; x < w; ++x) {
    DWORD pixel = 0;
    if (component == kChooserHue) {
      const SWXRgb hue = WXHueColour(x * 256 / w);
      pixel = ChooserPixel(hue.red, hue.green, hue.blue);
    } else {
      pixel = ChooserBlend(low, high, x, w - 1);
    }
    for (int y = 0; y < h; ++y) put(x, y, pixel);
  }
  if (component == kChooserAlpha && s.alpha == 0) return;
  const int at = c[component] * (w - 4) / 255;
  const DWORD marks[4] = {0x000000u, 0xFFFFFFu, 0xFFFFFFu, 0x000000u};
  for (int i = 0; i < 4; ++i)
    if (at + i < w)
      for (int y = 0; y < h; ++y) put(at + i, y, marks[i]);
}

void ChooserDrawItem(HWND dialog, const SChooserState& s, const DRAWITEMSTRUCT* item) {
  const SWXKitShared& kit = WXKitShared();
  if (kit.chooserBits == nullptr || item == nullptr) return;
  const int w = item->rcItem.right - item->rcItem.left;
  const int h = item->rcItem.bottom - item->rcItem.top;
  const int iw = ChooserClamp(w - 2, 0, 256), ih = ChooserClamp(h - 2, 0, 256);
  ChooserPaintInto(s, static_cast<int>(item->CtlID), kit.chooserBits, iw, ih);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  FrameRect(item->hDC, &item->rcItem, frame);
  DeleteObject(frame);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, kit.chooserSurface);
  BitBlt(item->hDC, item->rcItem.left + 1, item->rcItem.top + 1, iw, ih, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  (void)dialog;
}

// The pointer strips, on the dialog where their hidden windows lie.
void ChooserPaintStrips(HWND dialog, const SChooserState& s, HDC dc) {
  const BYTE* c = s.components;
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  const COLORREF lowered = RGB(GetRValue(face) - 1, GetGValue(face) - 1, GetBValue(face) - 1);
  const RECT hueRect = ChooserRect(dialog, WX_IDC_COLOR_HUE_STRIP);
  const RECT valueRect = ChooserRect(dialog, WX_IDC_COLOR_VALUE_STRIP);
  for (int id : {WX_IDC_COLOR_HUE_STRIP, WX_IDC_COLOR_VALUE_STRIP, WX_IDC_COLOR_WHITENESS_STRIP}) {
    const RECT r = ChooserRect(dialog, id);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 1 || h <= 1) continue;
    int p = 0;
    if (id == WX_IDC_COLOR_HUE_STRIP) p = c[kChooserHue] * (w - 21) / 255 + 10;
    else if (id == WX_IDC_COLOR_VALUE_STRIP) p = (255 - c[kChooserVal]) * (h - 23) / 255 + 10;
    else p = (c[kChooserVal] - c[kChooserChroma] * c[kChooserSat] / 255) * (h - 23) / 255 + 10;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const POINT at{r.left + x, r.top + y};
        // The corner both strips cover: each keeps its side of the diagonal.
        if (PtInRect(&hueRect, at) && PtInRect(&valueRect, at)) {
          const int cx = at.x - valueRect.left, cy = at.y - hueRect.top;
          if (id == WX_IDC_COLOR_HUE_STRIP && cx <= cy && cx != cy) continue;
          if (id == WX_IDC_COLOR_VALUE_STRIP && cy <= cx && cx != cy) continue;
        }
        int along = 0, across = 0, half = 0;
        if (id == WX_IDC_COLOR_HUE_STRIP) {
          along = x; across = y; half = 8 * (h - 1 - y) / (h - 1);
        } else if (id == WX_IDC_COLOR_VALUE_STRIP) {
          along = y; across = x; half = 8 * (w - 1 - x) / (w - 1);
        } else {
          along = y; across = w - 1 - x; half = 8 * x / (w - 1);
        }
        COLORREF colour = lowered;
        if (along >= p - half && along <= p + half)
          colour = across == 0 || along == p - half || along == p + half ? RGB(0, 0, 0) : RGB(255, 255, 255);
        SetPixel(dc, at.x, at.y, colour);
      }
  }
}

// ---- mouse ----

bool ChooserConfines(int id) { return id == 1001 || id == 1002 || (id >= 1022 && id <= 1024); }

int ChooserRowAt(HWND dialog, const SChooserState& s, POINT point) {
  for (const SChooserRow& row : kChooserRows) {
    if (row.control == WX_IDC_COLOR_PREVIEW) continue;
    if (row.control == WX_IDC_COLOR_ALPHA_RAMP && s.alpha == 0) continue;
    const RECT rect = ChooserRect(dialog, row.control);
    if (!PtInRect(&rect, point)) continue;
    if (row.control == WX_IDC_COLOR_HUE_STRIP) {
      const RECT value = ChooserRect(dialog, WX_IDC_COLOR_VALUE_STRIP);
      if (PtInRect(&value, point) && point.y - rect.top > point.x - value.left) return WX_IDC_COLOR_VALUE_STRIP;
    }
    return row.control;
  }
  return 0;
}

void ChooserDragTo(HWND dialog, SChooserState* s, POINT point) {
  const RECT rect = ChooserRect(dialog, s->row);
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int x = ChooserClamp(point.x - rect.left, 0, w - 1);
  const int y = ChooserClamp(point.y - rect.top, 0, h - 1);
  BYTE before[8];
  std::memcpy(before, s->components, 8);
  BYTE* c = s->components;
  bool rgbSide = false;
  auto set = [&](int component, int value) { c[component] = static_cast<BYTE>(ChooserClamp(value, 0, 255)); };
  switch (s->row) {
    case WX_IDC_COLOR_FIELD:
      set(kChooserHue, x * 255 / (w - 1));
      set(kChooserVal, 255 - y * 255 / (h - 1));
      break;
    case WX_IDC_COLOR_HUE_STRIP:
      set(kChooserHue, ChooserClamp(x - 8, 0, w - 21) * 255 / (w - 21));
      break;
    case WX_IDC_COLOR_VALUE_STRIP:
      set(kChooserVal, 255 - ChooserClamp(y - 8, 0, h - 23) * 255 / (h - 23));
      break;
    case WX_IDC_COLOR_WHITENESS:
    case WX_IDC_COLOR_WHITENESS_STRIP: {
      const int k = s->row == WX_IDC_COLOR_WHITENESS ? 255 - y * 255 / h
                                                     : 255 - ChooserClamp(y - 8, 0, h - 23) * 255 / (h - 23);
      const int chroma = c[kChooserChroma];
      set(kChooserSat, k);
      set(kChooserVal, 255 - k + chroma * k / 255);
      break;
    }
    default:
      for (const SChooserRow& row : kChooserRows)
        if (row.control == s->row && row.component != kChooserNone) {
          set(row.component, ChooserClamp(x, 0, w - 4) * 255 / (w - 4));
          rgbSide = row.component <= kChooserBlue || row.component == kChooserAlpha;
          if (rgbSide) {
            const int shown[1] = {row.component};
            ChooserShow(dialog, s, shown, 1);
          } else {
            const int shown[1] = {row.component};
            ChooserShow(dialog, s, shown, 1);
          }
        }
      ChooserChanged(dialog, s, before, rgbSide, false);
      return;
  }
  const int shown[3] = {kChooserHue, kChooserSat, kChooserVal};
  ChooserShow(dialog, s, shown, 3);
  ChooserChanged(dialog, s, before, false, false);
}

void ChooserStopDrag(SChooserState* s) {
  if (s->dragging == 0) return;
  s->dragging = 0;
  if (s->confined != 0) {
    s->confined = 0;
    ClipCursor(s->savedClip.right > s->savedClip.left ? &s->savedClip : nullptr);
    ShowCursor(TRUE);
  }
}

// ---- commands ----

void ChooserClose(HWND dialog, SChooserState* s, INT_PTR result) {
  if (s->modal != 0) EndDialog(dialog, result);
  else DestroyWindow(dialog);
}

void ChooserEnd(HWND dialog, SChooserState* s, bool ok) {
  s->ended = 1;
  if (ok) s->reference = ChooserColour(*s);
  if (s->applyByte != nullptr) *s->applyByte = s->apply;
  if (s->callback != nullptr) s->callback(s->reference, s->arguments[0], s->arguments[1], s->arguments[2], 1);
  ChooserClose(dialog, s, ok ? IDOK : 0);
}

void ChooserCopy(HWND dialog, const SChooserState& s) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%d %d %d %d", s.components[kChooserRed], s.components[kChooserGreen],
                                   s.components[kChooserBlue], s.components[kChooserAlpha]);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length + 1));
  if (block == nullptr) return;
  std::memcpy(GlobalLock(block), text, static_cast<size_t>(length + 1));
  GlobalUnlock(block);
  if (!OpenClipboard(dialog)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
  CloseClipboard();
}

void ChooserPaste(HWND dialog, SChooserState* s) {
  if (!OpenClipboard(dialog)) return;
  BYTE values[4] = {};
  bool ok = false;
  HANDLE block = GetClipboardData(CF_TEXT);
  const auto* text = block != nullptr ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (text != nullptr) {
    const SIZE_T size = GlobalSize(block);
    ok = WXParseColourText(text, strnlen(text, size), values);
    GlobalUnlock(block);
  }
  CloseClipboard();
  if (!ok) return;
  BYTE before[8];
  std::memcpy(before, s->components, 8);
  s->components[kChooserRed] = values[0];
  s->components[kChooserGreen] = values[1];
  s->components[kChooserBlue] = values[2];
  if (s->alpha != 0) s->components[kChooserAlpha] = values[3];
  const int shown[4] = {kChooserRed, kChooserGreen, kChooserBlue, kChooserAlpha};
  ChooserShow(dialog, s, shown, s->alpha != 0 ? 4 : 3);
  ChooserChanged(dialog, s, before, true, true);
}

void ChooserInit(HWND dialog, SChooserState* s) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
  WXCenterWindow(dialog, nullptr);
  if (s->caption != nullptr) SetWindowTextA(dialog, s->caption);
  for (int k = 0; k < 7; ++k) {
    SWXControlBinding& row = s->spins[k];
    row = SWXControlBinding{};
    row.id = kChooserSpinIds[k];
    row.maximum = 255.0f;
    row.step = 1.0f;
    row.valueType = WX_VALUE_BYTE;
    row.keepLiveValue = 1;
    row.variable = &s->components[kChooserSpinComponents[k]];
  }
  s->spins[7] = SWXControlBinding{};
  s->showing = 1;
  const bool bound = WXBindControls(dialog, s->spins);
  s->showing = 0;
  if (!bound) {
    s->ended = 1;
    ChooserClose(dialog, s, -1);
    return;
  }
  CheckDlgButton(dialog, WX_IDC_COLOR_APPLY, s->apply != 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, WX_IDC_COLOR_APPLY), s->callback != nullptr ? TRUE : FALSE);
  for (int id = WX_IDC_COLOR_HUE_STRIP; id <= WX_IDC_COLOR_WHITENESS_STRIP; ++id)
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  s->components[kChooserChroma] = static_cast<BYTE>(s->components[kChooserSat] * s->components[kChooserVal] / 255);
  EnableWindow(GetDlgItem(dialog, WX_IDC_COLOR_ALPHA_EDIT), s->alpha != 0 ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, WX_IDC_COLOR_ALPHA_SPIN), s->alpha != 0 ? TRUE : FALSE);
  HWND red = GetDlgItem(dialog, WX_IDC_COLOR_RED_EDIT);
  SetFocus(red);
  SendMessageA(red, EM_SETSEL, 0, -1);
}

INT_PTR ChooserDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ChooserInit(dialog, reinterpret_cast<SChooserState*>(lParam));
    return FALSE;
  }
  SChooserState* s = ChooserState(dialog);
  if (s == nullptr) return FALSE;
  if (message == WM_DESTROY) {
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    ChooserStopDrag(s);
    if (s->modal == 0) {
      XxxFree(s);
      g_chooserStates.fetch_sub(1);
    }
    return FALSE;
  }
  if (message == WM_DRAWITEM) {
    ChooserDrawItem(dialog, *s, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (dc != nullptr) ChooserPaintStrips(dialog, *s, dc);
    EndPaint(dialog, &paint);
    return TRUE;
  }
  if (s->ended != 0) return FALSE;
  switch (message) {
    case WX_SPIN_TEXTCHANGE:
    case WX_SPIN_VALUESET: {
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      if (s->showing == 0 && change != nullptr) ChooserSpinChanged(dialog, s, static_cast<int>(wParam), change->value);
      return FALSE;
    }
    case WM_LBUTTONDOWN: {
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const int row = ChooserRowAt(dialog, *s, point);
      if (row == 0) return FALSE;
      s->row = row;
      s->dragging = 1;
      SetCapture(dialog);
      if (ChooserConfines(row)) {
        s->confined = 1;
        if (!GetClipCursor(&s->savedClip)) s->savedClip = RECT{};
        RECT screen = ChooserRect(dialog, row);
        MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&screen), 2);
        ShowCursor(FALSE);
        ClipCursor(&screen);
      }
      ChooserDragTo(dialog, s, point);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (s->dragging != 0) {
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ChooserDragTo(dialog, s, point);
        return TRUE;
      }
      return FALSE;
    case WM_LBUTTONUP:
      if (s->dragging != 0 && GetCapture() == dialog) ReleaseCapture();
      ChooserStopDrag(s);
      return TRUE;
    case WM_CAPTURECHANGED:
      ChooserStopDrag(s);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Enter in a number field commits the number, not the dialog.
          if (GetFocus() != GetDlgItem(dialog, IDOK)) return TRUE;
          ChooserEnd(dialog, s, true);
          return TRUE;
        case IDCANCEL:
          ChooserEnd(dialog, s, false);
          return TRUE;
        case WX_IDC_COLOR_APPLY:
          s->apply = IsDlgButtonChecked(dialog, WX_IDC_COLOR_APPLY) == BST_CHECKED ? 1 : 0;
          return TRUE;
        case WX_IDC_COLOR_COPY:
          ChooserCopy(dialog, *s);
          return TRUE;
        case WX_IDC_COLOR_PASTE:
          ChooserPaste(dialog, s);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

SChooserState* ChooserNewState(DWORD colour, BYTE* applyByte, PFNWXCOLORCALLBACK callback, DWORD argument1,
                               DWORD argument2, DWORD argument3, const char* caption, bool alpha, bool modal) {
  SChooserState* s = nullptr;
  try {
    s = static_cast<SChooserState*>(XxxAlloc(sizeof(SChooserState), 0, "", 1, nullptr, nullptr));
  } catch (CXxxException&) {
    s = nullptr;
  }
  if (s == nullptr) {
    SetLastError(0x80048008u);
    return nullptr;
  }
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->modal = modal ? 1 : 0;
  s->reference = colour;
  s->lastApplied = colour;
  s->callback = callback;
  s->arguments[0] = argument1;
  s->arguments[1] = argument2;
  s->arguments[2] = argument3;
  s->applyByte = applyByte;
  s->apply = applyByte != nullptr ? *applyByte : 0;
  s->caption = caption;
  ChooserFill(s, colour, alpha);
  g_chooserStates.fetch_add(1);
  return s;
}

void ChooserFreeState(SChooserState* s) {
  XxxFree(s);
  g_chooserStates.fetch_sub(1);
}

}  // namespace

SWXRgb WXHueColour(int hue) {
  const int h = ChooserClamp(hue, 0, 255);
  if (h <= 42) return {255, 6 * h, 0};
  if (h <= 85) return {6 * (85 - h), 255, 0};
  if (h <= 127) return {0, 255, 6 * (h - 85)};
  if (h <= 170) return {0, 6 * (170 - h), 255};
  if (h <= 212) return {6 * (h - 170), 0, 255};
  return {255, 0, 6 * (255 - h)};
}

SWXHsv WXRgbToHsv(int red, int green, int blue) {
  int high = red, low = red;
  for (int c : {green, blue}) {
    if (c > high) high = c;
    if (c < low) low = c;
  }
  if (high == low) return {255, 0, high};
  const int saturation = 255 - (low * 255 / high);
  const int d = high - low;
  auto prime = [&](int c) { return ((high - c) * 42 + d / 2) / d; };
  int hue = 0;
  if (red == high) {
    hue = prime(blue) - prime(green);
    if (green == low) hue -= 1;
  } else if (green == high) {
    hue = 85 + prime(red) - prime(blue);
  } else {
    hue = 170 + prime(green) - prime(red);
  }
  hue = ((hue % 256) + 256) % 256;
  return {hue, saturation, high};
}

SWXRgb WXHsvToRgb(int hue, int saturation, int value) {
  if (saturation == 0) return {value, value, value};
  const SWXRgb pure = WXHueColour(hue);
  auto map = [&](int t) { return ((t + (255 - t) * (255 - saturation) / 255) * value) / 255; };
  return {map(pure.red), map(pure.green), map(pure.blue)};
}

DWORD WXDialogBox(HWND owner, DWORD colour, BYTE* applyImmediately, PFNWXCOLORCALLBACK callback, DWORD argument1,
                  DWORD argument2, DWORD argument3, const char* caption, bool alpha) {
  if (WXKitShared().chooserSurface == nullptr) return colour;
  SChooserState* s =
      ChooserNewState(colour, applyImmediately, callback, argument1, argument2, argument3, caption, alpha, true);
  if (s == nullptr) return colour;
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(WX_IDD_CHOOSE_COLOR), owner,
                                         ChooserDialogProc, reinterpret_cast<LPARAM>(s));
  const DWORD chosen = result == IDOK ? s->reference : colour;
  ChooserFreeState(s);
  return chosen;
}

HWND WXCreateColorDialog(HWND owner, DWORD colour, BYTE* applyImmediately, PFNWXCOLORCALLBACK callback,
                         DWORD argument1, DWORD argument2, DWORD argument3, const char* caption, bool alpha) {
  if (WXKitShared().chooserSurface == nullptr) return nullptr;
  SChooserState* s =
      ChooserNewState(colour, applyImmediately, callback, argument1, argument2, argument3, caption, alpha, false);
  if (s == nullptr) return nullptr;
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(WX_IDD_CHOOSE_COLOR), owner,
                                   ChooserDialogProc, reinterpret_cast<LPARAM>(s));
  if (dialog == nullptr) {
    ChooserFreeState(s);
    return nullptr;
  }
  if (!IsWindow(dialog)) return nullptr;
  return dialog;
}

void WXSetDialogColor(HWND dialog, int red, int green, int blue) {
  SChooserState* s = ChooserState(dialog);
  if (s == nullptr) return;
  BYTE before[8];
  std::memcpy(before, s->components, 8);
  s->components[kChooserRed] = static_cast<BYTE>(ChooserClamp(red, 0, 255));
  s->components[kChooserGreen] = static_cast<BYTE>(ChooserClamp(green, 0, 255));
  s->components[kChooserBlue] = static_cast<BYTE>(ChooserClamp(blue, 0, 255));
  const int shown[3] = {kChooserRed, kChooserGreen, kChooserBlue};
  ChooserShow(dialog, s, shown, 3);
  ChooserChanged(dialog, s, before, true, false);
}

DWORD WXGetDialogColor(HWND dialog) {
  const SChooserState* s = ChooserState(dialog);
  return s != nullptr ? ChooserColour(*s) : 0;
}

DWORD WXGetDialogReference(HWND dialog) {
  const SChooserState* s = ChooserState(dialog);
  return s != nullptr ? s->reference : 0;
}

void WXSetDialogReference(HWND dialog, DWORD colour) {
  SChooserState* s = ChooserState(dialog);
  if (s == nullptr) return;
  s->reference = colour;
  ChooserRedraw(dialog);
}

int WXTestColorDialogStates() { return g_chooserStates.load(); }
