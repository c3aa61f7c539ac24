#include "platform/win32/Win32Messages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

struct SQueuedMessage {
  MSG msg;
  bool sent;  // a notification for the window procedure
};

struct SWindowState {
  std::mutex lock;
  std::condition_variable queued;  // a message was queued
  std::map<std::uintptr_t, std::pair<WNDPROC, DWORD>> windows;  // handle -> procedure, owner thread
  std::set<std::uintptr_t> toldOfDestruction;                   // windows that get WM_DESTROY
  std::map<DWORD, std::deque<SQueuedMessage>> queues;             // by thread id
  std::uintptr_t nextWindow = 0x10000;
};

SWindowState& State() {
  static SWindowState* state = new SWindowState;  // lives until the process ends
  return *state;
}

std::atomic<int> g_nDisplayBits{32};
constexpr std::uintptr_t kDisplayDc = 0x7D150000u;

std::uintptr_t WindowKey(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

bool FindWindow(SWindowState& state, HWND window, WNDPROC* proc, DWORD* owner) {
  auto it = state.windows.find(WindowKey(window));
  if (window == nullptr || it == state.windows.end()) return false;
  if (proc != nullptr) *proc = it->second.first;
  if (owner != nullptr) *owner = it->second.second;
  return true;
}

void Queue(SWindowState& state, DWORD thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
           bool sent) {
  MSG msg{window, message, wParam, lParam, GetTickCount(), {0, 0}};
  state.queues[thread].push_back({msg, sent});
  state.queued.notify_all();
}

bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
  if (window != nullptr && msg.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return msg.message >= first && msg.message <= last;
}

}  // namespace

HWND XxxCreateMessageWindow(WNDPROC proc) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  const std::uintptr_t key = state.nextWindow;
  state.nextWindow += 4;
  state.windows[key] = {proc, GetCurrentThreadId()};
  return reinterpret_cast<HWND>(key);
}

bool XxxSendDestroyMessages(HWND window) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!FindWindow(state, window, nullptr, nullptr)) return false;
  state.toldOfDestruction.insert(WindowKey(window));
  return true;
}

BOOL DestroyWindow(HWND window) {
  SWindowState& state = State();
  WNDPROC proc = nullptr;
  bool tell = false;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (!FindWindow(state, window, &proc, nullptr)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Told once: a procedure that destroys its window again while being
    // told finds it unmarked.
    tell = state.toldOfDestruction.erase(WindowKey(window)) != 0;
  }
  if (tell) {
    proc(window, 0x0002u, 0, 0);  // WM_DESTROY
    proc(window, 0x0082u, 0, 0);  // WM_NCDESTROY
  }
  std::lock_guard<std::mutex> guard(state.lock);
  DWORD owner = 0;
  if (!FindWindow(state, window, nullptr, &owner)) {
    if (tell) return TRUE;  // its procedure destroyed it while being told
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  state.windows.erase(WindowKey(window));
  auto& queue = state.queues[owner];
  for (auto it = queue.begin(); it != queue.end();) {
    it = it->msg.hwnd == window ? queue.erase(it) : it + 1;
  }
  return TRUE;
}

BOOL IsWindow(HWND window) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return FindWindow(state, window, nullptr, nullptr) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  DWORD owner = 0;
  if (!FindWindow(state, window, nullptr, &owner)) return 0;
  if (processId != nullptr) *processId = 1;
  return owner;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  DWORD owner = GetCurrentThreadId();
  if (window != nullptr && !FindWindow(state, window, nullptr, &owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Queue(state, owner, window, message, wParam, lParam, false);
  return TRUE;
}

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SWindowState& state = State();
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD owner = 0;
    if (!FindWindow(state, window, &proc, &owner)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (owner != GetCurrentThreadId()) {
      Queue(state, owner, window, message, wParam, lParam, true);
      return TRUE;
    }
  }
  proc(window, message, wParam, lParam);
  return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT removeFlags) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  XxxPumpSdlWindowEvents();
  SWindowState& state = State();
  const DWORD self = GetCurrentThreadId();
  // Sent notifications first, one at a time, each without the lock held so
  // that the procedure may post or send again.
  for (;;) {
    MSG sent{};
    WNDPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      auto& queue = state.queues[self];
      auto it = queue.begin();
      while (it != queue.end() && !it->sent) ++it;
      if (it == queue.end()) break;
      sent = it->msg;
      queue.erase(it);
      if (!FindWindow(state, sent.hwnd, &proc, nullptr)) continue;
    }
    proc(sent.hwnd, sent.message, sent.wParam, sent.lParam);
  }
  std::lock_guard<std::mutex> guard(state.lock);
  auto& queue = state.queues[self];
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->sent || !Matches(it->msg, window, first, last)) continue;
    *message = it->msg;
    if ((removeFlags & PM_REMOVE) != 0) queue.erase(it);
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr) return 0;
  WNDPROC proc = nullptr;
  {
    SWindowState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!FindWindow(state, message->hwnd, &proc, nullptr)) return 0;
  }
  return proc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  SWindowState& state = State();
  for (;;) {
    if (PeekMessageA(message, window, first, last, PM_REMOVE)) return message->message == WM_QUIT ? FALSE : TRUE;
    // Woken by a queued message; SDL's events are looked at every 10 ms.
    std::unique_lock<std::mutex> guard(state.lock);
    state.queued.wait_for(guard, std::chrono::milliseconds(10));
  }
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  return message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  Queue(state, GetCurrentThreadId(), nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, false);
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
  if (driver == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HDC>(kDisplayDc);
}

BOOL DeleteDC(HDC dc) {
  if (dc == reinterpret_cast<HDC>(kDisplayDc)) return TRUE;
  return XxxGdiDeleteMemoryDc(dc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (dc != reinterpret_cast<HDC>(kDisplayDc)) {
    int value = 0;
    return XxxGdiMemoryDcCaps(dc, index, &value) ? value : 0;
  }
  if (index == LOGPIXELSX || index == LOGPIXELSY) return XXX_GDI_LOGICAL_PIXELS;
  return index == BITSPIXEL ? g_nDisplayBits.load() : 0;
}

void XxxSetDisplayBitsPerPixel(int bits) { g_nDisplayBits.store(bits); }
