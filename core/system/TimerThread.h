// The core's timer thread. It sleeps until the earliest due timer, then
// calls the timer's callback or sends the tick message to its window, on the
// timer thread and without its lock held, so that a callback may set and
// kill timers. Starting it turns the core's locking on.
#pragma once

#include "core/system/OsLayer.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// The message a timer sends to its window: wParam the timer id, lParam its value.
inline constexpr UINT XXX_WM_TIMERTICK = WM_APP + 0x1001;

using PFNXXXTIMERCALLBACK = void (*)(DWORD id, DWORD_PTR value);

// A timer of the list. The timer thread frees killed timers.
struct SXxxTimer {
  SXxxTimer* previous;
  SXxxTimer* next;
  bool running;  // visited in the current pass of the thread
  bool killed;
  DWORD id;
  ULONGLONG intervalUs;
  ULONGLONG lastUs;  // time of the last firing, or of the creation
  PFNXXXTIMERCALLBACK callback;
  HWND window;
  DWORD_PTR value;
};

// Counted: each start is matched by a stop. 0x48000, or the code of what
// failed (everything made is released again).
XxxResult XxxStartTimerThread();
// Counts one start down and stops the thread when none is left; force stops
// it whatever the count. Called on the timer thread (from a callback), the
// thread ends when the callback returns.
void XxxStopTimerThread(bool force);
bool XxxIsTimerThreadRunning();
// A timer that fires every intervalMs with callback(id, value) or, without a
// callback, sends XXX_WM_TIMERTICK to window. Starts the thread when it does
// not run. Returns the id, or 0 for an interval of 0, no callback and no
// window (0x80048002), or a failure (its code as last error).
DWORD XxxSetTimer(DWORD intervalMs, PFNXXXTIMERCALLBACK callback, HWND window, DWORD_PTR value);
// Marks the timer killed; it never fires again. False (0x80048002) when no
// live timer has that id or the thread does not run.
bool XxxKillTimer(DWORD id);
