// Window timers and the clock they run on. A timer belongs to the thread
// that set it; when it is due the thread's queue hands out WM_TIMER after
// every posted message and the paint messages (one WM_TIMER a timer at a
// time: a timer whose due time passed several periods ago fires once and
// is due again one period after the time it fired).
//
// The clock is the tick count unless a test sets a clock of its own
// (XxxSetHeadlessClock), so that it can step 50 ms, 300 ms or 2 s without
// waiting; message times, double-click timing and the tool tips' delays
// read the same clock.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

// Starts (or, for the same window and id, restarts) a timer of period
// milliseconds (at least 10; less is raised to 10). With a null window the
// id is chosen here and answered; otherwise the id is answered. proc, when
// not null, is called by DispatchMessageA instead of the window's
// procedure. 0 with ERROR_INVALID_HANDLE for a dead window.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC proc);
// FALSE with ERROR_INVALID_PARAMETER when there is no such timer.
BOOL KillTimer(HWND window, UINT_PTR id);

// The clock in milliseconds.
DWORD XxxHeadlessTime();
using PFNXXXCLOCK = DWORD (*)(void* context);
// A clock of the caller's; null returns to the tick count. Timers already
// set keep their due times, read against the new clock.
void XxxSetHeadlessClock(PFNXXXCLOCK clock, void* context);
// Whether a clock of the caller's is in use.
bool XxxHeadlessClockIsSet();

// For the queue: the next due timer of the thread for window (null: any)
// whose WM_TIMER lies in [first, last] (both 0: any); with PM_REMOVE the
// timer is rescheduled.
bool XxxTakeTimerMessage(DWORD thread, MSG* message, HWND window, UINT first, UINT last, UINT removeFlags);
// Whether the thread has a timer that will become due on the clock as it
// runs (false while a caller's clock stands still is not known here: the
// modal loops ask XxxHeadlessClockIsSet as well).
bool XxxThreadHasTimers(DWORD thread);
// For DestroyWindow.
void XxxKillWindowTimers(HWND window);
