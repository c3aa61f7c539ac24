#include "platform/win32/Win32Windows.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"

namespace {

struct SHeadlessWindow {
  HWND parent;
  DWORD style;
  DWORD exStyle;
  RECT rect;  // screen coordinates, or the parent's client coordinates
  PFNXXXWINDOWFOLLOWER follower = nullptr;
  void* followerContext = nullptr;
  bool limitToScreen = false;  // see XxxLimitWindowToScreen
};

struct SHeadlessWindows {
  std::mutex lock;
  std::map<HWND, SHeadlessWindow> windows;
  int screenWidth = 1920;
  int screenHeight = 1080;
};

SHeadlessWindows& Windows() {
  static auto* windows = new SHeadlessWindows;  // lives until the process ends
  return *windows;
}

// The live record of window; records of destroyed windows are dropped.
SHeadlessWindow* Find(SHeadlessWindows& all, HWND window) {
  auto it = all.windows.find(window);
  if (it == all.windows.end()) return nullptr;
  if (!IsWindow(window)) {
    all.windows.erase(it);
    return nullptr;
  }
  return &it->second;
}

template <typename Body>
BOOL WithWindow(HWND window, Body&& body) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return body(all, *record);
}

LONG FrameWidth(DWORD style) {
  if (style & WS_THICKFRAME) return 4;
  if (style & WS_DLGFRAME) return 3;
  if (style & WS_BORDER) return 1;
  return 0;
}

// The frame around the client area: left, top, right and bottom widths.
RECT Frame(DWORD style, bool menu) {
  const LONG frame = FrameWidth(style);
  LONG top = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) top += XXX_HEADLESS_CAPTION_HEIGHT;
  if (menu) top += XXX_HEADLESS_MENU_HEIGHT;
  return RECT{frame, top, frame, frame};
}

// The screen position of the client area's origin.
POINT ClientOrigin(SHeadlessWindows& all, const SHeadlessWindow& record) {
  const RECT frame = Frame(record.style, false);
  POINT origin{record.rect.left + frame.left, record.rect.top + frame.top};
  if (record.parent != nullptr) {
    if (SHeadlessWindow* parent = Find(all, record.parent)) {
      const POINT parentOrigin = ClientOrigin(all, *parent);
      origin.x += parentOrigin.x;
      origin.y += parentOrigin.y;
    }
  }
  return origin;
}

// What a follower is told, taken under the lock and delivered after it.
struct SFollowerCall {
  PFNXXXWINDOWFOLLOWER follower = nullptr;
  void* context = nullptr;
  DWORD style = 0;
  RECT client{};
};

SFollowerCall FollowerCall(SHeadlessWindows& all, const SHeadlessWindow& record) {
  SFollowerCall call;
  if (record.follower == nullptr) return call;
  call.follower = record.follower;
  call.context = record.followerContext;
  call.style = record.style;
  const RECT frame = Frame(record.style, false);
  const POINT origin = ClientOrigin(all, record);
  const LONG width = record.rect.right - record.rect.left - frame.left - frame.right;
  const LONG height = record.rect.bottom - record.rect.top - frame.top - frame.bottom;
  call.client = RECT{origin.x, origin.y, origin.x + (width < 0 ? 0 : width), origin.y + (height < 0 ? 0 : height)};
  return call;
}

void Deliver(HWND window, const SFollowerCall& call) {
  if (call.follower != nullptr) call.follower(call.context, window, call.style, call.client);
}

// ShowWindow on a top-level record: SW_HIDE clears WS_VISIBLE, every other
// command sets it; the minimising commands set WS_MINIMIZE, the restoring
// and normal ones clear it, the rest keep it.
void ShowHeadlessWindow(void*, HWND window, int showCommand) {
  SFollowerCall call;
  {
    SHeadlessWindows& all = Windows();
    std::lock_guard<std::mutex> guard(all.lock);
    SHeadlessWindow* record = Find(all, window);
    if (record == nullptr) return;
    if (showCommand == SW_HIDE) {
      record->style &= ~WS_VISIBLE;
    } else {
      record->style |= WS_VISIBLE;
    }
    if (showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED || showCommand == SW_SHOWMINNOACTIVE ||
        showCommand == SW_FORCEMINIMIZE) {
      record->style |= WS_MINIMIZE;
    } else if (showCommand == SW_SHOWNORMAL || showCommand == SW_RESTORE || showCommand == SW_SHOWMAXIMIZED) {
      record->style &= ~WS_MINIMIZE;
    }
    call = FollowerCall(all, *record);
  }
  if (showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWMAXIMIZED || showCommand == SW_SHOW ||
      showCommand == SW_RESTORE) {
    XxxNoteWindowActivated(window);
  } else if (showCommand == SW_HIDE || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED ||
             showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_FORCEMINIMIZE) {
    XxxNoteWindowDeactivated(window);
  }
  Deliver(window, call);
}

}  // namespace

bool XxxFollowHeadlessWindow(HWND window, PFNXXXWINDOWFOLLOWER follower, void* context) {
  SFollowerCall call;
  {
    SHeadlessWindows& all = Windows();
    std::lock_guard<std::mutex> guard(all.lock);
    SHeadlessWindow* record = Find(all, window);
    if (record == nullptr) return false;
    if (follower == nullptr) {
      if (record->followerContext == context) {
        record->follower = nullptr;
        record->followerContext = nullptr;
      }
      return true;
    }
    record->follower = follower;
    record->followerContext = context;
    call = FollowerCall(all, *record);
  }
  Deliver(window, call);
  return true;
}

int GetSystemMetrics(int index) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  if (index == SM_CXSCREEN) return all.screenWidth;
  if (index == SM_CYSCREEN) return all.screenHeight;
  return 0;
}

void XxxSetHeadlessScreenSize(int width, int height) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  all.screenWidth = width;
  all.screenHeight = height;
}

HWND XxxCreateHeadlessWindow(HWND parent, DWORD style, DWORD exStyle, const RECT& windowRect, WNDPROC proc) {
  if (parent != nullptr && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HWND window = XxxCreateMessageWindow(proc);
  if (window == nullptr) return nullptr;
  if (parent == nullptr && !XxxRegisterTopLevelWindow(window, style, exStyle, windowRect, ShowHeadlessWindow, nullptr)) {
    DestroyWindow(window);
    return nullptr;
  }
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  all.windows[window] = SHeadlessWindow{parent, style, exStyle, windowRect};
  return window;
}

bool XxxLimitWindowToScreen(HWND window) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) return false;
  record->limitToScreen = true;
  return true;
}

bool XxxGetHeadlessWindowLong(HWND window, int index, LONG* value) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) return false;
  if (index == GWL_STYLE) {
    *value = static_cast<LONG>(record->style);
  } else if (index == GWL_EXSTYLE) {
    *value = static_cast<LONG>(record->exStyle);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    *value = 0;
  }
  return true;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  LONG previous = 0;
  SFollowerCall call;
  WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    DWORD* field = index == GWL_STYLE ? &record.style : index == GWL_EXSTYLE ? &record.exStyle : nullptr;
    if (field == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    previous = static_cast<LONG>(*field);
    *field = static_cast<DWORD>(value);
    if (index == GWL_STYLE) call = FollowerCall(all, record);
    return TRUE;
  });
  Deliver(window, call);
  return previous;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT frame = Frame(style, menu != FALSE);
  rect->left -= frame.left;
  rect->top -= frame.top;
  rect->right += frame.right;
  rect->bottom += frame.bottom;
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  SFollowerCall call;
  const BOOL done = WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    if (!(flags & SWP_NOMOVE)) {
      const LONG w = record.rect.right - record.rect.left;
      const LONG h = record.rect.bottom - record.rect.top;
      record.rect = RECT{x, y, x + w, y + h};
    }
    if (!(flags & SWP_NOSIZE)) {
      // A class window's default handling keeps an overlapped window's
      // client area within the screen.
      if (record.limitToScreen && record.parent == nullptr && (record.style & (WS_POPUP | WS_CHILD)) == 0) {
        const RECT frame = Frame(record.style, false);
        width = std::min<int>(width, all.screenWidth + frame.left + frame.right);
        height = std::min<int>(height, all.screenHeight + frame.top + frame.bottom);
      }
      record.rect.right = record.rect.left + (width < 0 ? 0 : width);
      record.rect.bottom = record.rect.top + (height < 0 ? 0 : height);
    }
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) record.exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) record.exStyle &= ~WS_EX_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW) record.style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) record.style &= ~WS_VISIBLE;
    call = FollowerCall(all, record);
    return TRUE;
  });
  if (done && (flags & SWP_SHOWWINDOW) != 0 && (flags & SWP_NOACTIVATE) == 0) XxxNoteWindowActivated(window);
  if (done && (flags & SWP_HIDEWINDOW) != 0) XxxNoteWindowDeactivated(window);
  Deliver(window, call);
  return done;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
    *rect = record.rect;
    return TRUE;
  });
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
    const RECT frame = Frame(record.style, false);
    const LONG width = record.rect.right - record.rect.left - frame.left - frame.right;
    const LONG height = record.rect.bottom - record.rect.top - frame.top - frame.bottom;
    *rect = RECT{0, 0, width < 0 ? 0 : width, height < 0 ? 0 : height};
    return TRUE;
  });
}

HWND GetParent(HWND window) {
  HWND parent = nullptr;
  WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    parent = record.parent != nullptr && IsWindow(record.parent) ? record.parent : nullptr;
    return TRUE;
  });
  return parent;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    const POINT origin = ClientOrigin(all, record);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
  });
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    const POINT origin = ClientOrigin(all, record);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
  });
}
