// The spin control: stepping with auto-repeat, dragging, typed values and
// its picture.
#include "core/controlkit/SpinControl.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/controlkit/ControlKit.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// One tracking at a time.
struct SSpinTracking {
  bool tracking = false;
  std::atomic<bool> held{false};
  bool upper = false;
  bool lower = false;
  bool cancelled = false;
  HWND control = nullptr;
  float startValue = 0.0f;
  POINT last{0, 0};
  DWORD timer = 0;
  std::atomic<DWORD> pressTick{0};
  float remembered = 0.0f;
};

SSpinTracking g_spin;

SWXControlBinding* SpinRow(HWND window) {
  return reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

HWND SpinBuddy(HWND window) { return GetWindow(window, GW_HWNDPREV); }

bool IsClass(HWND window, const char* name) {
  char text[32] = {};
  return window != nullptr && GetClassNameA(window, text, sizeof text) > 0 && std::strcmp(text, name) == 0;
}

// The spin after an edit, when it has a row.
HWND SpinOfEdit(HWND edit) {
  if (!IsClass(edit, "Edit")) return nullptr;
  HWND next = GetWindow(edit, GW_HWNDNEXT);
  if (!IsClass(next, "WXUpDownEx") || SpinRow(next) == nullptr) return nullptr;
  return next;
}

void SetEditText(HWND spin, SWXControlBinding& row, const char* text) {
  HWND buddy = SpinBuddy(spin);
  if (buddy == nullptr) return;
  row.settingText = 1;
  SetWindowTextA(buddy, text);
  row.settingText = 0;
}

// Reads the edit: the value within the limits; with rewrite the text is put
// in the standard form.
float ReadValue(HWND spin, SWXControlBinding& row, bool rewrite, bool* clamped) {
  char text[16] = {};
  HWND buddy = SpinBuddy(spin);
  if (buddy != nullptr) GetWindowTextA(buddy, text, sizeof text);
  const float value = WXSpinParseText(row, text, clamped);
  if (rewrite && buddy != nullptr) {
    char standard[64];
    WXSpinFormat(row, value, standard, sizeof standard);
    char current[64] = {};
    GetWindowTextA(buddy, current, sizeof current);
    if (std::strcmp(current, standard) != 0) {
      DWORD start = 0, end = 0;
      SendMessageA(buddy, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      SetEditText(spin, row, standard);
      if (start != end) SendMessageA(buddy, EM_SETSEL, 0, -1);
    }
  }
  return value;
}

void SetValue(HWND spin, SWXControlBinding& row, float value, bool notify) {
  const float clamped = WXSpinClamp(row, value, nullptr);
  char text[64];
  WXSpinFormat(row, clamped, text, sizeof text);
  SetEditText(spin, row, text);
  g_spin.remembered = clamped;
  if (notify) {
    SWXSpinChange change{WXSpinValueFromFloat(row, clamped), 0, spin, WX_SPIN_SET};
    SendMessageA(GetParent(spin), WX_SPIN_VALUESET, static_cast<WPARAM>(row.id), reinterpret_cast<LPARAM>(&change));
  }
}

// Offers a typed value to the parent.
void OfferChange(HWND spin, int kind, bool rewrite) {
  SWXControlBinding* row = SpinRow(spin);
  if (row == nullptr) return;
  const float value = ReadValue(spin, *row, rewrite, nullptr);
  if (value == g_spin.remembered) return;
  SWXSpinChange change{WXSpinValueFromFloat(*row, value), WXSpinValueFromFloat(*row, g_spin.remembered), spin, kind};
  if (SendMessageA(GetParent(spin), WX_SPIN_TEXTCHANGE, static_cast<WPARAM>(row->id),
                   reinterpret_cast<LPARAM>(&change)) != 0) {
    SetValue(spin, *row, g_spin.remembered, false);
    return;
  }
  if (kind != WX_SPIN_TYPING || row->keepLiveValue != 0) g_spin.remembered = value;
}

void StopTimer() {
  if (g_spin.timer != 0) XxxKillTimer(g_spin.timer);
  g_spin.timer = 0;
}

void RepeatTick(DWORD, DWORD_PTR value) {
  HWND spin = reinterpret_cast<HWND>(value);
  if (!g_spin.held.load()) return;
  if (!IsWindow(spin)) {
    g_spin.held = false;
    return;
  }
  if (GetTickCount() - g_spin.pressTick.load() > WX_SPIN_REPEAT_DELAY_MS) PostMessageA(spin, WX_SPIN_STEP, 1, 0);
}

void EndTracking(HWND spin) {
  if (!g_spin.tracking || g_spin.control != spin) return;
  StopTimer();
  const bool cancelled = g_spin.cancelled;
  g_spin.tracking = false;
  g_spin.held = false;
  g_spin.upper = g_spin.lower = false;
  g_spin.cancelled = false;
  g_spin.control = nullptr;
  InvalidateRect(spin, nullptr, FALSE);
  SWXControlBinding* row = SpinRow(spin);
  if (row == nullptr) return;
  HWND parent = GetParent(spin);
  if (cancelled) {
    SetValue(spin, *row, g_spin.startValue, true);
    SendMessageA(parent, WX_SPIN_TRACKSAME, static_cast<WPARAM>(row->id), reinterpret_cast<LPARAM>(spin));
  } else {
    const float now = ReadValue(spin, *row, false, nullptr);
    SendMessageA(parent, now != g_spin.startValue ? WX_SPIN_TRACKCHANGED : WX_SPIN_TRACKSAME,
                 static_cast<WPARAM>(row->id), reinterpret_cast<LPARAM>(spin));
  }
  g_spin.remembered = ReadValue(spin, *row, false, nullptr);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  const int dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
  const int dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
  int x = x0, y = y0;
  for (;;) {
    SetPixel(dc, x, y, colour);
    if (x == x1 && y == y1) break;
    x += dx;
    y += dy;
  }
}

void Paint(HWND spin, HDC dc) {
  RECT client{};
  GetClientRect(spin, &client);
  const int w = client.right;
  const int height = client.bottom;
  const int h = (height - 1) / 2;
  FillRect(dc, &client, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1)));
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  for (int i = 0; i < w / 2; ++i) SetPixel(dc, 1 + 2 * i, h, light);
  const bool tracked = g_spin.tracking && g_spin.control == spin;
  for (int half = 0; half < 2; ++half) {
    const bool pressed = tracked && (half == 0 ? g_spin.upper : g_spin.lower);
    const int o = half == 0 ? 0 : h + 1;
    struct SLine {
      int x0, y0, x1, y1;
      COLORREF normal, down;
    } lines[] = {
        {0, h - 2, 0, 0, face, shadow},          {0, 0, w - 2, 0, face, shadow},
        {1, h - 3, 1, 1, light, dark},           {1, 1, w - 3, 1, light, dark},
        {1, h - 2, w - 2, h - 2, shadow, face},  {w - 2, h - 2, w - 2, 1, shadow, face},
        {0, h - 1, w - 1, h - 1, dark, light},   {w - 1, h - 1, w - 1, 0, dark, light},
    };
    for (const SLine& l : lines) Line(dc, l.x0, l.y0 + o, l.x1, l.y1 + o, pressed ? l.down : l.normal);
  }
  const COLORREF arrow = IsWindowEnabled(spin) ? RGB(0, 0, 0) : shadow;
  const int x = w / 2;
  const int q = (height - 1) / 4;
  const int shiftUp = tracked && g_spin.upper ? 1 : 0;
  const int shiftDown = tracked && g_spin.lower ? 1 : 0;
  for (int dx = -1; dx <= 1; ++dx) SetPixel(dc, x + dx + shiftUp, q + shiftUp, arrow);
  SetPixel(dc, x + shiftUp, q - 1 + shiftUp, arrow);
  const int row = height - 1 - q;
  for (int dx = -1; dx <= 1; ++dx) SetPixel(dc, x + dx + shiftDown, row + shiftDown, arrow);
  SetPixel(dc, x + shiftDown, row + 1 + shiftDown, arrow);
}

void Step(HWND spin, SWXControlBinding& row, int count, int direction) {
  if (direction == 0) direction = g_spin.lower ? -1 : 1;
  const float current = ReadValue(spin, row, false, nullptr);
  bool clamped = false;
  const float next = WXSpinClamp(row, current + row.step * static_cast<float>(count) * static_cast<float>(direction), &clamped);
  if (next != current || clamped) SetValue(spin, row, next, true);
}

}  // namespace

LRESULT WXSpinWindowProc(HWND spin, UINT message, WPARAM wParam, LPARAM lParam) {
  SWXControlBinding* row = SpinRow(spin);
  switch (message) {
    case WX_SPIN_SETVALUE: {
      if (row == nullptr) return 0;
      float value = 0.0f;
      if (lParam != 0) {
        if ((wParam & 2) != 0) {
          value = *reinterpret_cast<const float*>(lParam);
        } else {
          DWORD raw = 0;
          const BYTE type = static_cast<BYTE>(row->valueType);
          const size_t bytes = type == WX_VALUE_BYTE ? 1 : type == WX_VALUE_WORD ? 2 : 4;
          std::memcpy(&raw, reinterpret_cast<const void*>(lParam), bytes);
          value = WXSpinValueToFloat(*row, raw);
        }
      }
      SetValue(spin, *row, value, (wParam & 1) != 0);
      return 0;
    }
    case WX_SPIN_GETVALUE: {
      if (row == nullptr) return 0;
      bool clamped = false;
      const float value = ReadValue(spin, *row, wParam != 0, &clamped);
      if (lParam != 0) {
        const DWORD raw = WXSpinValueFromFloat(*row, value);
        const BYTE type = static_cast<BYTE>(row->valueType);
        const size_t bytes = type == WX_VALUE_BYTE ? 1 : type == WX_VALUE_WORD ? 2 : 4;
        std::memcpy(reinterpret_cast<void*>(lParam), &raw, bytes);
      }
      return clamped ? 1 : 0;
    }
    case WX_SPIN_STEP:
      if (row != nullptr && g_spin.tracking && g_spin.control == spin)
        Step(spin, *row, static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WX_SPIN_RESET:
      if (g_spin.control == spin) {
        StopTimer();
        g_spin.tracking = false;
        g_spin.held = false;
        g_spin.upper = g_spin.lower = false;
        g_spin.control = nullptr;
        if (GetCapture() == spin) ReleaseCapture();
        InvalidateRect(spin, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(spin);
      HWND parent = GetParent(spin);
      const WPARAM id = row != nullptr ? static_cast<WPARAM>(row->id) : 0;
      if (SendMessageA(parent, WX_SPIN_TRACKSTART, id, reinterpret_cast<LPARAM>(spin)) != 0) return 0;
      if (row == nullptr || g_spin.tracking) return 0;
      RECT client{};
      GetClientRect(spin, &client);
      const int y = static_cast<short>(HIWORD(lParam));
      g_spin.lower = y > (client.bottom - 1) / 2;
      g_spin.upper = !g_spin.lower;
      g_spin.tracking = true;
      g_spin.held = true;
      g_spin.cancelled = false;
      g_spin.control = spin;
      GetCursorPos(&g_spin.last);
      g_spin.startValue = ReadValue(spin, *row, false, nullptr);
      g_spin.pressTick = GetTickCount();
      SetCapture(spin);
      InvalidateRect(spin, nullptr, FALSE);
      Step(spin, *row, 1, 0);
      g_spin.timer = XxxSetTimer(WX_SPIN_REPEAT_TICK_MS, RepeatTick, nullptr, reinterpret_cast<DWORD_PTR>(spin));
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!g_spin.tracking || g_spin.control != spin || row == nullptr) return 0;
      POINT cursor;
      GetCursorPos(&cursor);
      const int moved = g_spin.last.y - cursor.y;
      if (moved == 0) return 0;
      StopTimer();
      SetCursor(LoadCursorA(GetModuleHandleA(nullptr), reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(WX_IDC_SPIN_DRAG))));
      g_spin.upper = moved > 0;
      g_spin.lower = moved < 0;
      g_spin.last = cursor;
      // At the screen's top or bottom row the cursor comes round at the
      // other; the jump is no movement.
      const int bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
      if (cursor.y <= 0) {
        SetCursorPos(cursor.x, bottom);
        g_spin.last.y = bottom;
      } else if (cursor.y >= bottom) {
        SetCursorPos(cursor.x, 0);
        g_spin.last.y = 0;
      }
      Step(spin, *row, moved > 0 ? moved : -moved, moved > 0 ? 1 : -1);
      InvalidateRect(spin, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONUP:
      if (g_spin.tracking && g_spin.control == spin) {
        g_spin.held = false;
        ReleaseCapture();
      }
      return 0;
    case WM_RBUTTONDOWN:
      if (g_spin.tracking && g_spin.control == spin) {
        g_spin.cancelled = true;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      EndTracking(spin);
      return 0;
    case WM_ENABLE:
      InvalidateRect(spin, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(spin, &paint);
      if (dc != nullptr) Paint(spin, dc);
      EndPaint(spin, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      if (g_spin.control == spin) {
        StopTimer();
        g_spin.tracking = false;
        g_spin.held = false;
        g_spin.control = nullptr;
      }
      return 0;
    default:
      if (message >= WX_MESSAGE_FIRST && message <= WX_MESSAGE_LAST) {
        HWND parent = GetParent(spin);
        return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
      }
      return DefWindowProcA(spin, message, wParam, lParam);
  }
}

bool WXSpinWatchMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return false;
  HWND edit = reinterpret_cast<HWND>(lParam);
  HWND spin = SpinOfEdit(edit);
  if (spin == nullptr) return true;
  SWXControlBinding* row = SpinRow(spin);
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS:
      g_spin.remembered = ReadValue(spin, *row, false, nullptr);
      break;
    case EN_KILLFOCUS:
      OfferChange(spin, WX_SPIN_LEFT_EDIT, true);
      break;
    case EN_UPDATE:
      if (row->ignoreOwnText != 0 && row->settingText != 0) break;
      OfferChange(spin, WX_SPIN_TYPING, false);
      break;
    default:
      break;
  }
  return true;
}

bool WXSpinEnterPressed() {
  HWND spin = SpinOfEdit(GetFocus());
  if (spin != nullptr) OfferChange(spin, WX_SPIN_ENTER, true);
  return true;
}
