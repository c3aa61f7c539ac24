#include "core/system/TimerThread.h"

#include <mutex>
#include <new>

#include "core/errors/XxxException.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr ULONGLONG kNothingPending = ~0ull;

// One run of the timer thread: what it waits on, its lock and its timers.
// A new start makes a new run, so a thread that is still ending never shares
// its objects with its successor.
struct STimerRun {
  DWORD lock = 0;
  DWORD wakeEvent = 0;
  DWORD stopEvent = 0;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  SXxxTimer* head = nullptr;
  bool stoppedFromCallback = false;  // written and read on the timer thread only
};

// Guards the start count and the current run; never held while waiting for
// the thread or while a callback runs.
std::mutex g_RunMutex;
LONG g_lTimerStarts = 0;
STimerRun* g_pTimerRun = nullptr;
DWORD g_dwNextTimerId = 1;

void TakeLock(STimerRun* run) { XxxWait(run->lock, INFINITE); }
void LeaveLock(STimerRun* run) { XxxRelease(run->lock, 0, nullptr); }

void DestroyRun(STimerRun* run) {
  if (run->thread != nullptr) CloseHandle(run->thread);
  if (run->lock != 0) XxxCloseHandle(run->lock);
  for (SXxxTimer* node = run->head; node != nullptr;) {
    SXxxTimer* next = node->next;
    delete node;
    node = next;
  }
  if (run->wakeEvent != 0) XxxCloseHandle(run->wakeEvent);
  if (run->stopEvent != 0) XxxCloseHandle(run->stopEvent);
  delete run;
}

void FreeKilled(STimerRun* run) {
  for (SXxxTimer* node = run->head; node != nullptr;) {
    SXxxTimer* next = node->next;
    if (node->killed) {
      if (node->previous != nullptr) node->previous->next = node->next;
      if (node->next != nullptr) node->next->previous = node->previous;
      if (run->head == node) run->head = node->next;
      delete node;
    }
    node = next;
  }
}

// Fires one due timer with the lock left. False when a callback let a core
// exception escape (the fatal handler has run).
bool Fire(DWORD id, PFNXXXTIMERCALLBACK callback, HWND window, DWORD_PTR value) {
  try {
    if (callback != nullptr) {
      callback(id, value);
    } else if (window != nullptr && IsWindow(window)) {
      SendNotifyMessageA(window, XXX_WM_TIMERTICK, static_cast<WPARAM>(id), static_cast<LPARAM>(value));
    }
  } catch (CXxxCException& exception) {
    exception.FatalExceptionHandler();
    return false;
  }
  return true;
}

// One pass over the list with the lock held: fires the due timers and
// answers the time until the next one is due. *ended is set when the thread
// must end (stopped from a callback, or a callback failed).
ULONGLONG RunPass(STimerRun* run, bool* ended) {
  ULONGLONG remaining = kNothingPending;
  ULONGLONG now = XxxGetTimeUs();
  for (SXxxTimer* node = run->head; node != nullptr; node = node->next) node->running = false;
  for (;;) {
    SXxxTimer* node = run->head;
    while (node != nullptr && (node->killed || node->running)) node = node->next;
    if (node == nullptr) break;
    node->running = true;
    const ULONGLONG due = node->lastUs + node->intervalUs;
    ULONGLONG left;
    if (now < due) {
      left = due - now;
    } else {
      node->lastUs = now;
      const ULONGLONG nextDue = now + node->intervalUs;
      LeaveLock(run);
      const bool fired = Fire(node->id, node->callback, node->window, node->value);
      if (!fired) {
        *ended = true;
        return kNothingPending;  // the lock is not held
      }
      TakeLock(run);
      if (run->stoppedFromCallback) {
        *ended = true;
        break;
      }
      now = XxxGetTimeUs();
      left = nextDue > now ? nextDue - now : 0;
    }
    if (left < remaining) remaining = left;
  }
  FreeKilled(run);
  LeaveLock(run);
  return remaining;
}

DWORD TimerThreadMain(LPVOID parameter) {
  auto* run = static_cast<STimerRun*>(parameter);
  const DWORD events[2] = {run->stopEvent, run->wakeEvent};
  ULONGLONG remaining = kNothingPending;
  for (;;) {
    DWORD timeout = INFINITE;
    if (remaining != kNothingPending) {
      const ULONGLONG ms = remaining / 1000u;
      timeout = ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
    }
    const DWORD waited = XxxWaitMultiple(2, events, false, timeout);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_FAILED) break;
    TakeLock(run);
    bool ended = false;
    remaining = RunPass(run, &ended);
    if (ended) break;
    Sleep(0);
  }
  // A run stopped from its own callback is released by its own thread.
  if (run->stoppedFromCallback) DestroyRun(run);
  return 0;
}

// Starts a run with g_RunMutex held.
XxxResult StartLocked() {
  if (g_pTimerRun != nullptr) {
    ++g_lTimerStarts;
    return static_cast<XxxResult>(XXX_OK);
  }
  auto* run = new (std::nothrow) STimerRun;
  if (run == nullptr) {
    SetLastError(XXX_E_OUTOFMEMORY);
    return static_cast<XxxResult>(XXX_E_OUTOFMEMORY);
  }
  run->wakeEvent = XxxCreateEvent(false, false);
  run->stopEvent = run->wakeEvent != 0 ? XxxCreateEvent(false, false) : 0;
  run->lock = run->stopEvent != 0 ? XxxCreateCriticalSection() : 0;
  DWORD code = 0;
  if (run->lock == 0) {
    code = GetLastError();
  } else {
    run->thread = CreateThread(nullptr, 0, &TimerThreadMain, run, 0, &run->threadId);
    if (run->thread == nullptr) code = XxxResultFromWin32(GetLastError());
  }
  if (code != 0 || run->thread == nullptr) {
    if (code == 0) code = XXX_E_FAIL;
    DestroyRun(run);
    SetLastError(code);
    return static_cast<XxxResult>(code);
  }
  SetThreadPriority(run->thread, THREAD_PRIORITY_ABOVE_NORMAL);
  g_pTimerRun = run;
  g_lTimerStarts = 1;
  return static_cast<XxxResult>(XXX_OK);
}

}  // namespace

XxxResult XxxStartTimerThread() {
  XxxSetThreadSafe(true);
  std::lock_guard<std::mutex> guard(g_RunMutex);
  return StartLocked();
}

void XxxStopTimerThread(bool force) {
  STimerRun* run = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_RunMutex);
    if (g_lTimerStarts == 0) return;
    if (force) {
      g_lTimerStarts = 0;
    } else if (--g_lTimerStarts > 0) {
      return;
    }
    run = g_pTimerRun;
    g_pTimerRun = nullptr;
  }
  if (run == nullptr) return;
  if (GetCurrentThreadId() == run->threadId) {
    // Inside a callback: the thread ends when the callback returns and
    // releases its run itself.
    run->stoppedFromCallback = true;
    XxxSetEvent(run->stopEvent);
    return;
  }
  XxxSetEvent(run->stopEvent);
  WaitForSingleObject(run->thread, INFINITE);
  DestroyRun(run);
}

bool XxxIsTimerThreadRunning() {
  std::lock_guard<std::mutex> guard(g_RunMutex);
  return g_pTimerRun != nullptr;
}

DWORD XxxSetTimer(DWORD intervalMs, PFNXXXTIMERCALLBACK callback, HWND window, DWORD_PTR value) {
  if (intervalMs == 0 || (callback == nullptr && window == nullptr)) {
    SetLastError(XXX_E_INVALIDARG);
    return 0;
  }
  std::lock_guard<std::mutex> guard(g_RunMutex);
  if (g_pTimerRun == nullptr) {
    XxxSetThreadSafe(true);
    if (XxxFailed(static_cast<DWORD>(StartLocked()))) return 0;
  }
  auto* node = new (std::nothrow) SXxxTimer{};
  if (node == nullptr) {
    SetLastError(XXX_E_OUTOFMEMORY);
    return 0;
  }
  node->id = g_dwNextTimerId++;
  if (g_dwNextTimerId == 0) g_dwNextTimerId = 1;
  node->intervalUs = XxxMsToUs(intervalMs);
  node->lastUs = XxxGetTimeUs();
  node->callback = callback;
  node->window = window;
  node->value = value;
  const DWORD id = node->id;
  STimerRun* run = g_pTimerRun;
  TakeLock(run);
  XxxSetEvent(run->wakeEvent);
  node->next = run->head;
  if (run->head != nullptr) run->head->previous = node;
  run->head = node;
  LeaveLock(run);
  return id;
}

bool XxxKillTimer(DWORD id) {
  std::lock_guard<std::mutex> guard(g_RunMutex);
  STimerRun* run = g_pTimerRun;
  bool found = false;
  if (run != nullptr) {
    TakeLock(run);
    for (SXxxTimer* node = run->head; node != nullptr && !found; node = node->next) {
      if (node->id == id && !node->killed) {
        node->killed = true;
        found = true;
      }
    }
    LeaveLock(run);
  }
  if (!found) SetLastError(XXX_E_INVALIDARG);
  return found;
}
