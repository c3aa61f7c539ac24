/*
 * Keeps one process-wide table of timers, guarded by a mutex, and turns due entries into WM_TIMER
 * messages when a thread's queue asks for them. Nothing runs in the background: SetTimer stores a
 * due time and XxxTakeTimerMessage compares it with the clock at the moment of the call. The
 * replaceable clock lives in the same table, under the same lock.
 */
#include "platform/win32/Win32Timers.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {
namespace timers {

struct STimer {
  HWND window;
  UINT_PTR id;
  UINT period;
  // A point on the 32-bit millisecond clock. It may be numerically smaller than the time it was
  // set at, so compare it by signed difference and not with <.
  DWORD due;
  TIMERPROC proc;
  DWORD thread;
};

struct STimerTable {
  std::mutex lock;
  std::vector<STimer> timers;
  UINT_PTR nextId = 0x7F00;
  PFNXXXCLOCK clock = nullptr;
  void* context = nullptr;
};

STimerTable& Table() {
  static auto* table = new STimerTable;  // lives until the process ends
  return *table;
}

// Whether a's due time is reached at now (the clock may wrap).
bool Reached(DWORD due, DWORD now) { return static_cast<LONG>(now - due) >= 0; }

}  // namespace timers
}  // namespace

DWORD XxxHeadlessTime() {
  PFNXXXCLOCK clock = nullptr;
  void* context = nullptr;
  {
    timers::STimerTable& table = timers::Table();
    std::lock_guard<std::mutex> guard(table.lock);
    clock = table.clock;
    context = table.context;
  }
  // Called after the lock is released, so a caller's clock may itself use the functions here
  // without a deadlock.
  return clock != nullptr ? clock(context) : GetTickCount();
}

void XxxSetHeadlessClock(PFNXXXCLOCK clock, void* context) {
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.clock = clock;
  table.context = context;
}

bool XxxHeadlessClockIsSet() {
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.clock != nullptr;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC proc) {
  DWORD thread = GetCurrentThreadId();
  if (window != nullptr) {
    thread = GetWindowThreadProcessId(window, nullptr);
    if (thread == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  if (period < 10) period = 10;
  // Read before the table is locked below: XxxHeadlessTime takes the same mutex, which is not
  // recursive.
  const DWORD now = XxxHeadlessTime();
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (window == nullptr) {
    // A timer without a window is found again by its id alone.
    bool known = false;
    for (const timers::STimer& timer : table.timers) known = known || (timer.window == nullptr && timer.id == id);
    // An id that names no windowless timer is replaced by a fresh one; a known id is kept, so the
    // loop below restarts that timer.
    if (!known) id = table.nextId++;
  }
  for (timers::STimer& timer : table.timers) {
    if (timer.window == window && timer.id == id) {
      timer.period = period;
      timer.due = now + period;
      timer.proc = proc;
      return id;
    }
  }
  table.timers.push_back(timers::STimer{window, id, period, now + period, proc, thread});
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = std::find_if(table.timers.begin(), table.timers.end(),
                         [&](const timers::STimer& t) { return t.window == window && t.id == id; });
  if (it == table.timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  table.timers.erase(it);
  return TRUE;
}

bool XxxTakeTimerMessage(DWORD thread, MSG* message, HWND window, UINT first, UINT last, UINT removeFlags) {
  if (!(first == 0 && last == 0) && (WM_TIMER < first || WM_TIMER > last)) return false;
  const DWORD now = XxxHeadlessTime();
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  timers::STimer* chosen = nullptr;
  for (timers::STimer& timer : table.timers) {
    if (timer.thread != thread || (window != nullptr && timer.window != window)) continue;
    if (!timers::Reached(timer.due, now)) continue;
    // The longest overdue timer wins, also across the wrap: 0xFFFFFFF0 less 0x00000010 is -32 when
    // signed, so the first counts as earlier. On a tie the one earlier in the table stays chosen.
    if (chosen == nullptr || static_cast<LONG>(timer.due - chosen->due) < 0) chosen = &timer;
  }
  if (chosen == nullptr) return false;
  *message = MSG{chosen->window, WM_TIMER, chosen->id, reinterpret_cast<LPARAM>(chosen->proc), now, {0, 0}};
  if ((removeFlags & PM_REMOVE) != 0) {
    // Counting from the old due time keeps the rhythm: period 100, due at 1000, taken at 1030,
    // next due at 1100. Taken at 1250, 1100 has passed as well, so the next is 1350 and the
    // periods between are dropped. Without PM_REMOVE the timer stays due and is found again.
    chosen->due += chosen->period;
    if (timers::Reached(chosen->due, now)) chosen->due = now + chosen->period;
  }
  return true;
}

bool XxxThreadHasTimers(DWORD thread) {
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const timers::STimer& timer : table.timers) {
    if (timer.thread == thread) return true;
  }
  return false;
}

void XxxKillWindowTimers(HWND window) {
  if (window == nullptr) return;
  timers::STimerTable& table = timers::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.timers.erase(std::remove_if(table.timers.begin(), table.timers.end(),
                                    [&](const timers::STimer& t) { return t.window == window; }),
                     table.timers.end());
}
