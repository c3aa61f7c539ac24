/*
 * Answers which window is in front, records requests to flash, and keeps the screen-saver switch,
 * using either SDL or a state of its own. SdlDecides makes that choice afresh in the calls that
 * depend on it, so answers can pass from one source to the other as SDL windows come and go. The
 * fallback state is a single object shared by the threads of the process, and its mutex is held
 * only for short blocks. Activation is noted even while SDL decides, because GetForegroundWindow
 * falls back on that note.
 */
#include "platform/win32/Win32Desktop.h"

#include <SDL.h>

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32SdlEvents.h"

namespace {

struct SDesktopState {
  // Guards the fields below. It is not recursive, so code that holds it must not call a function
  // here that locks it again.
  std::mutex lock;
  HWND foreground = nullptr;  // headless: the last window shown or activated
  std::map<HWND, SXxxFlashRecord> flashes;
  bool screenSaver = true;  // headless screen-saver switch
};

SDesktopState& Desktop() {
  static auto* state = new SDesktopState;  // lives until the process ends
  return *state;
}

// Whether SDL decides: its video runs and shows one of our records.
bool SdlDecides() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && XxxAnySdlWindowAttached(); }

SDL_Window* SdlWindowOf(HWND window) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  const unsigned id = XxxAttachedSdlWindowId(window);
  return id != 0 ? SDL_GetWindowFromID(id) : nullptr;
}

}  // namespace

HWND GetForegroundWindow() {
  if (SdlDecides()) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (HWND record = focus != nullptr ? XxxSdlWindowRecord(SDL_GetWindowID(focus)) : nullptr) return record;
    // No window of ours has SDL's focus: the window the program showed or
    // activated last, unless the window system took the focus from it
    // since. The focus of a window just shown arrives later, and an X
    // server without a window manager never gives one.
  }
  SDesktopState& state = Desktop();
  std::lock_guard<std::mutex> guard(state.lock);
  // A destroyed window is dropped here, when the question is next asked, so a dead handle is not
  // returned.
  if (state.foreground != nullptr && !IsWindow(state.foreground)) state.foreground = nullptr;
  return state.foreground;
}

BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  XxxNoteWindowActivated(window);
  if (SDL_Window* sdl = SdlWindowOf(window)) SDL_RaiseWindow(sdl);
  return TRUE;
}

void XxxNoteWindowActivated(HWND window) {
  SDesktopState& state = Desktop();
  std::lock_guard<std::mutex> guard(state.lock);
  state.foreground = window;
}

void XxxNoteWindowDeactivated(HWND window) {
  SDesktopState& state = Desktop();
  std::lock_guard<std::mutex> guard(state.lock);
  // Hiding a window that is not in front must leave the noted one alone.
  if (state.foreground == window) state.foreground = nullptr;
}

BOOL FlashWindowEx(const FLASHWINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(FLASHWINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(info->hwnd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Asked before the lock below is taken: GetForegroundWindow locks the same mutex, and a second
  // lock by this thread would hang.
  const bool wasForeground = GetForegroundWindow() == info->hwnd;
  {
    SDesktopState& state = Desktop();
    std::lock_guard<std::mutex> guard(state.lock);
    // Records of destroyed windows go first, so the map does not keep growing with dead handles.
    for (auto it = state.flashes.begin(); it != state.flashes.end();) {
      it = IsWindow(it->first) ? std::next(it) : state.flashes.erase(it);
    }
    SXxxFlashRecord& record = state.flashes[info->hwnd];
    ++record.iCalls;
    record.last = *info;
  }
  if (SDL_Window* sdl = SdlWindowOf(info->hwnd)) {
    SDL_FlashOperation operation = SDL_FLASH_BRIEFLY;
    // FLASHW_STOP is 0, so only equality can find it, not a bit test. FLASHW_TIMERNOFG (0xC)
    // contains the FLASHW_TIMER bit (0x4), hence the comparison with the whole mask: flags of 0x4
    // alone leave 0x4, not 0xC, and flash briefly.
    if (info->dwFlags == FLASHW_STOP) {
      operation = SDL_FLASH_CANCEL;
    } else if ((info->dwFlags & FLASHW_TIMERNOFG) == FLASHW_TIMERNOFG) {
      operation = SDL_FLASH_UNTIL_FOCUSED;
    }
    SDL_FlashWindow(sdl, operation);
  }
  return wasForeground ? TRUE : FALSE;
}

bool XxxGetFlashRecord(HWND window, SXxxFlashRecord* record) {
  SDesktopState& state = Desktop();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.flashes.find(window);
  // A record can outlive its window until the next FlashWindowEx, so the window itself is checked
  // too.
  if (it == state.flashes.end() || !IsWindow(window)) return false;
  if (record != nullptr) *record = it->second;
  return true;
}

void XxxClearFlashRecords() {
  SDesktopState& state = Desktop();
  std::lock_guard<std::mutex> guard(state.lock);
  state.flashes.clear();
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID param, UINT) {
  const bool display = SdlDecides();
  SDesktopState& state = Desktop();
  if (action == SPI_GETSCREENSAVEACTIVE && param != nullptr) {
    bool active;
    if (display) {
      active = SDL_IsScreenSaverEnabled() == SDL_TRUE;
    } else {
      std::lock_guard<std::mutex> guard(state.lock);
      active = state.screenSaver;
    }
    *static_cast<BOOL*>(param) = active ? TRUE : FALSE;
    return TRUE;
  }
  if (action == SPI_GETWORKAREA && param != nullptr) {
    XxxGetDisplayWorkArea(static_cast<RECT*>(param));
    return TRUE;
  }
  if (action == SPI_GETNONCLIENTMETRICS) {
    if (XxxGetNonClientMetrics(static_cast<NONCLIENTMETRICSA*>(param))) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (action == SPI_GETWHEELSCROLLLINES && param != nullptr) {
    *static_cast<UINT*>(param) = 3;
    return TRUE;
  }
  if (action == SPI_SETSCREENSAVEACTIVE) {
    if (display) {
      if (uiParam != 0) {
        SDL_EnableScreenSaver();
      } else {
        SDL_DisableScreenSaver();
      }
    } else {
      // The lock is needed only on this branch; with a display the switch lives in SDL.
      std::lock_guard<std::mutex> guard(state.lock);
      state.screenSaver = uiParam != 0;
    }
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
