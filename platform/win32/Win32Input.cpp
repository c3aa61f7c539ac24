#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Geo.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Unicode.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

struct SInputState {
  std::mutex lock;
  HWND capture = nullptr;
  POINT cursor{0, 0};
  std::map<HWND, int> validations;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND tracked = nullptr;  // TrackMouseEvent's window
  DWORD trackFlags = 0;
  HCURSOR cursorShape = nullptr;
  bool clipped = false;
  RECT clip{};
  BYTE keys[256] = {};  // bit 7 down, bit 0 toggled
  PFNXXXASYNCKEYSTATE asyncSource = nullptr;
  void* asyncContext = nullptr;
};

thread_local HWND t_PendingFocus = nullptr;  // the window SetFocus is giving the focus to

SInputState& InputState() {
  static auto* state = new SInputState;  // lives until the process ends
  return *state;
}

std::atomic<int> g_nHeadlessNumLock{-1};
std::atomic<WORD> g_wKeyboardLanguage{0};

// SDL's mouse is used while an SDL window shows a record.
bool SdlMouse() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && XxxAnySdlWindowAttached(); }

WORD LocaleLanguage() {
  const char* lang = std::getenv("LANG");
  if (lang == nullptr || std::strlen(lang) < 2) return 1033;
  const std::string code(lang, 2);
  if (code == "fr") return 1036;
  if (code == "cs") return 1029;
  if (code == "it") return 1040;
  if (code == "pl") return 1045;
  if (code == "de") return 1031;
  return 1033;
}

// The code page of a language; 0 for one not known here.
UINT CodePageOf(DWORD language) {
  switch (language & 0xFFFFu) {
    case 1033:
    case 1036:
    case 1040:
    case 1031: return 1252;
    case 1029:
    case 1045: return 1250;
    default: return 0;
  }
}

// Windows-1250 from 0x80 on; 0 where the page has no character.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// One byte of a single-byte page; 0 for none.
char16_t SingleByteChar(UINT codePage, unsigned char byte) {
  if (byte < 0x80) return byte;
  if (codePage == 1250) return kCp1250High[byte - 0x80];
  // Windows-1252: the five unassigned bytes have no character.
  if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) return 0;
  const char one[2] = {static_cast<char>(byte), 0};
  const std::u16string wide = XxxUtf8ToUtf16Replacing(XxxWindows1252ToUtf8(one).c_str());
  return wide.size() == 1 ? wide[0] : 0;
}

// Strict UTF-8 into UTF-16; false for a malformed sequence.
bool Utf8ToUtf16Strict(const unsigned char* p, int length, std::u16string* out) {
  int i = 0;
  while (i < length) {
    const unsigned char lead = p[i];
    const int n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > length) return false;
    char32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      out->push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(code));
    }
    i += n;
  }
  return true;
}

}  // namespace

HWND SetCapture(HWND window) {
  SInputState& state = InputState();
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    previous = state.capture;
    state.capture = window;
  }
  if (SdlMouse()) SDL_CaptureMouse(window != nullptr ? SDL_TRUE : SDL_FALSE);
  if (previous != window) XxxNotifyRecordChange(window != nullptr ? window : previous, EXxxRecordChange::Capture);
  if (previous != nullptr && previous != window) XxxEndOwnScrollBar(previous);
  if (previous != nullptr && previous != window && IsWindow(previous)) {
    SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return previous;
}

BOOL ReleaseCapture() {
  SetCapture(nullptr);
  return TRUE;
}

HWND GetCapture() {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.capture != nullptr && !IsWindow(state.capture)) state.capture = nullptr;
  return state.capture;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (SdlMouse()) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return TRUE;
  }
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  *point = state.cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (SdlMouse()) {
    SDL_WarpMouseGlobal(x, y);
    return TRUE;
  }
  XxxSetHeadlessCursorPos(x, y);
  XxxNotifyRecordChange(nullptr, EXxxRecordChange::Cursor);
  return TRUE;
}

void XxxSetHeadlessCursorPos(int x, int y) {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.clipped) {
    x = std::clamp<int>(x, state.clip.left, std::max(state.clip.left, state.clip.right - 1));
    y = std::clamp<int>(y, state.clip.top, std::max(state.clip.top, state.clip.bottom - 1));
  }
  state.cursor = POINT{x, y};
}

namespace {

bool KeyDownIn(const SInputState& state, UINT key) {
  if (key == VK_SHIFT) return (state.keys[VK_SHIFT] | state.keys[VK_LSHIFT] | state.keys[VK_RSHIFT]) & 0x80;
  if (key == VK_CONTROL)
    return (state.keys[VK_CONTROL] | state.keys[VK_LCONTROL] | state.keys[VK_RCONTROL]) & 0x80;
  if (key == VK_MENU) return (state.keys[VK_MENU] | state.keys[VK_LMENU] | state.keys[VK_RMENU]) & 0x80;
  return (state.keys[key & 0xFF] & 0x80) != 0;
}

}  // namespace

void XxxSetKeyDown(UINT virtualKey, bool down) {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  BYTE& key = state.keys[virtualKey & 0xFF];
  if (down && (key & 0x80) == 0) key ^= 1;  // a press toggles
  key = static_cast<BYTE>(down ? (key | 0x80) : (key & ~0x80));
}

bool XxxIsKeyDown(UINT virtualKey) {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  return KeyDownIn(state, virtualKey);
}

SHORT GetAsyncKeyState(int virtualKey) {
  PFNXXXASYNCKEYSTATE source = nullptr;
  void* context = nullptr;
  {
    SInputState& state = InputState();
    std::lock_guard<std::mutex> guard(state.lock);
    source = state.asyncSource;
    context = state.asyncContext;
  }
  if (source != nullptr) return source(context, virtualKey);
  return XxxIsKeyDown(static_cast<UINT>(virtualKey)) ? static_cast<SHORT>(-0x8000) : 0;
}

void XxxSetAsyncKeyStateSource(PFNXXXASYNCKEYSTATE source, void* context) {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.asyncSource = source;
  state.asyncContext = context;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey != static_cast<int>(VK_NUMLOCK)) {
    SInputState& state = InputState();
    std::lock_guard<std::mutex> guard(state.lock);
    const bool down = KeyDownIn(state, static_cast<UINT>(virtualKey));
    const int toggle = state.keys[virtualKey & 0xFF] & 1;
    return static_cast<SHORT>((down ? -0x8000 : 0) | toggle);
  }
  const int headless = g_nHeadlessNumLock.load();
  if (headless >= 0) return static_cast<SHORT>(headless != 0 ? 1 : 0);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  return static_cast<SHORT>((SDL_GetModState() & KMOD_NUM) != 0 ? 1 : 0);
}

void XxxSetHeadlessNumLock(int on) { g_nHeadlessNumLock.store(on < 0 ? -1 : (on != 0 ? 1 : 0)); }

HKL GetKeyboardLayout(DWORD) {
  WORD language = g_wKeyboardLanguage.load();
  if (language == 0) language = LocaleLanguage();
  // The device part of the layout in the high word repeats the language.
  return reinterpret_cast<HKL>(static_cast<std::uintptr_t>(static_cast<DWORD>(language) << 16 | language));
}

void XxxSetKeyboardLanguage(WORD language) { g_wKeyboardLanguage.store(language); }

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size) {
  if (type == LOCALE_SISO3166CTRYNAME && locale == LOCALE_USER_DEFAULT) return XxxLocaleCountryInfo(buffer, size);
  const UINT page = CodePageOf(locale);
  if (type != LOCALE_IDEFAULTANSICODEPAGE || page == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string text = std::to_string(page);
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (buffer == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(needed));
  return needed;
}

UINT GetACP() { return 1252; }

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, char16_t* out, int size) {
  if (text == nullptr || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1: the text with its zero.
  if (length < 0) length = static_cast<int>(std::strlen(text)) + 1;
  if (codePage == CP_ACP) codePage = GetACP();
  std::u16string wide;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (codePage == CP_UTF8) {
    if (!Utf8ToUtf16Strict(bytes, length, &wide)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else if (codePage == 1250 || codePage == 1252) {
    for (int i = 0; i < length; ++i) {
      const char16_t c = SingleByteChar(codePage, bytes[i]);
      if (c == 0 && bytes[i] != 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      wide.push_back(c);
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int units = static_cast<int>(wide.size());
  if (size == 0) return units;
  if (out == nullptr || size < units) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (units > 0) std::memcpy(out, wide.data(), static_cast<std::size_t>(units) * sizeof(char16_t));
  return units;
}

int GetKeyNameTextW(LONG lParam, char16_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  char narrow[256] = "";
  GetKeyNameTextA(lParam, narrow, static_cast<int>(sizeof narrow));
  const std::u16string wide = XxxUtf8ToUtf16Replacing(XxxWindows1252ToUtf8(narrow).c_str());
  const int units = std::min(static_cast<int>(wide.size()), size - 1);
  if (units > 0) std::memcpy(buffer, wide.data(), static_cast<std::size_t>(units) * sizeof(char16_t));
  buffer[units] = 0;
  return units;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  if (window == nullptr) return FALSE;
  {
    SInputState& state = InputState();
    std::lock_guard<std::mutex> guard(state.lock);
    ++state.validations[window];
  }
  XxxValidateWindowArea(window, rect);
  return TRUE;
}

int XxxPaintValidations(HWND window) {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.validations.find(window);
  return it != state.validations.end() ? it->second : 0;
}

// ---------------------------------------------------------------------------
// Focus and activation.

namespace {

// Sends WM_ACTIVATEAPP to the program's top-level class windows.
BOOL TellActivateApp(HWND window, LPARAM active) {
  if (XxxIsClassWindow(window)) SendMessageA(window, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
  return TRUE;
}

}  // namespace

HWND GetFocus() {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.focus != nullptr && !IsWindow(state.focus)) state.focus = nullptr;
  return state.focus;
}

HWND XxxPendingFocus() { return t_PendingFocus; }

HWND SetFocus(HWND window) {
  if (window != nullptr && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HWND old = GetFocus();
  if (window == old) return old;
  if (window != nullptr) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (root != nullptr && root != GetActiveWindow()) {
      HWND pending = t_PendingFocus;
      t_PendingFocus = window;
      SetActiveWindow(root);
      t_PendingFocus = pending;
      old = GetFocus();
      if (window == old) return old;
    }
  }
  {
    SInputState& state = InputState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.focus = window;
  }
  if (old != nullptr && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The window may have been given away meanwhile.
  if (window != nullptr && GetFocus() == window) {
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  if (old != nullptr) XxxNotifyRecordChange(old, EXxxRecordChange::Focus);
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Focus);
  return old;
}

HWND GetActiveWindow() {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.active != nullptr && !IsWindow(state.active)) state.active = nullptr;
  return state.active;
}

HWND SetActiveWindow(HWND window) {
  if (window != nullptr && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (window != nullptr) window = GetAncestor(window, GA_ROOT);
  HWND old = GetActiveWindow();
  if (old == window) return old;
  {
    SInputState& state = InputState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.active = window;
  }
  if (old == nullptr && window != nullptr) EnumWindows(TellActivateApp, TRUE);
  if (old != nullptr && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  }
  if (window != nullptr) {
    XxxNoteWindowActivated(window);
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  } else {
    if (old != nullptr) XxxNoteWindowDeactivated(old);
    EnumWindows(TellActivateApp, FALSE);
    HWND focus = GetFocus();
    if (focus != nullptr) SetFocus(nullptr);
  }
  return old;
}

void XxxForgetWindowInput(HWND window) {
  SInputState& state = InputState();
  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    capture = state.capture;
    focus = state.focus;
    active = state.active;
    if (state.tracked == window) {
      state.tracked = nullptr;
      state.trackFlags = 0;
    }
    state.validations.erase(window);
  }
  if (capture == window) ReleaseCapture();
  if (focus == window) SetFocus(nullptr);
  if (active == window) {
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner != nullptr && IsWindowEnabled(owner) && IsWindowVisible(owner)) {
      SetActiveWindow(owner);
    } else {
      SetActiveWindow(nullptr);
    }
  }
}

void XxxNoteWindowHidden(HWND window) {
  HWND focus = GetFocus();
  if (focus != nullptr && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
  if (GetActiveWindow() == window) {
    HWND owner = GetWindow(window, GW_OWNER);
    SetActiveWindow(owner != nullptr && IsWindowEnabled(owner) && IsWindowVisible(owner) ? owner : nullptr);
  }
}

// ---------------------------------------------------------------------------
// Mouse-leave tracking.

namespace {

// Whether the cursor lies over the window's client area now.
bool CursorOverClient(HWND window) {
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND under = WindowFromPoint(cursor);
  if (under != window) return false;
  POINT client = cursor;
  ScreenToClient(window, &client);
  RECT area{};
  GetClientRect(window, &area);
  return PtInRect(&area, client) != FALSE;
}

}  // namespace

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SInputState& state = InputState();
  if (track->dwFlags & TME_QUERY) {
    std::lock_guard<std::mutex> guard(state.lock);
    track->dwFlags = state.trackFlags;
    track->hwndTrack = state.tracked;
    track->dwHoverTime = HOVER_DEFAULT;
    return TRUE;
  }
  if (!IsWindow(track->hwndTrack)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (track->dwFlags & TME_CANCEL) {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.tracked == track->hwndTrack) {
      state.trackFlags &= ~(track->dwFlags & (TME_LEAVE | TME_HOVER));
      if ((state.trackFlags & TME_LEAVE) == 0) state.tracked = nullptr;
    }
    return TRUE;
  }
  if ((track->dwFlags & TME_LEAVE) == 0) return TRUE;
  if (!CursorOverClient(track->hwndTrack)) {
    // Not over it now: the leave comes at once.
    PostMessageA(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  std::lock_guard<std::mutex> guard(state.lock);
  state.tracked = track->hwndTrack;
  state.trackFlags = TME_LEAVE;
  return TRUE;
}

HWND XxxTrackedWindow() {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.tracked;
}

void XxxNoteCursorOver(HWND window, LRESULT hit) {
  HWND tracked = nullptr;
  {
    SInputState& state = InputState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.tracked == nullptr || (state.tracked == window && hit == HTCLIENT)) return;
    tracked = state.tracked;
    state.tracked = nullptr;
    state.trackFlags = 0;
  }
  if (IsWindow(tracked)) PostMessageA(tracked, WM_MOUSELEAVE, 0, 0);
}

UINT GetDoubleClickTime() { return 500; }

// ---------------------------------------------------------------------------
// Cursors.

namespace {

constexpr std::uintptr_t kSystemCursorBase = 0x7C510000u;
constexpr std::uintptr_t kResourceCursorBase = 0x7C520000u;

bool SystemCursorId(WORD id) {
  return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || (id >= 32648 && id <= 32650);
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  if (module == nullptr && SystemCursorId(id)) return reinterpret_cast<HCURSOR>(kSystemCursorBase + id);
  if (FindResourceA(module, name, MAKEINTRESOURCEA(RT_CURSOR_ID)) != nullptr) {
    return reinterpret_cast<HCURSOR>(kResourceCursorBase + id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

WORD XxxCursorId(HCURSOR cursor) {
  const auto value = reinterpret_cast<std::uintptr_t>(cursor);
  if (value > kSystemCursorBase && value <= kSystemCursorBase + 0xFFFF) return static_cast<WORD>(value - kSystemCursorBase);
  if (value > kResourceCursorBase && value <= kResourceCursorBase + 0xFFFF) {
    return static_cast<WORD>(value - kResourceCursorBase);
  }
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  SInputState& state = InputState();
  HCURSOR previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    previous = std::exchange(state.cursorShape, cursor);
  }
  if (previous != cursor) XxxNotifyRecordChange(nullptr, EXxxRecordChange::Cursor);
  return previous;
}

HCURSOR GetCursor() {
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.cursorShape;
}

BOOL DestroyCursor(HCURSOR cursor) { return XxxCursorId(cursor) != 0 ? TRUE : FALSE; }

BOOL ClipCursor(const RECT* rect) {
  SInputState& state = InputState();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.clipped = rect != nullptr;
    if (rect != nullptr) state.clip = *rect;
  }
  if (rect != nullptr) {
    POINT cursor{};
    GetCursorPos(&cursor);
    XxxSetHeadlessCursorPos(cursor.x, cursor.y);
  }
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SInputState& state = InputState();
  std::lock_guard<std::mutex> guard(state.lock);
  *rect = state.clipped ? state.clip : screen;
  return TRUE;
}
