// Clocks and waiting: the millisecond tick count (32 bits, wraps after about
// 49.7 days), the performance counter, the time-stamp counter, thread times,
// sleeping and the local wall-clock time.
#pragma once

#include "platform/win32/Win32Types.h"

// Milliseconds since an arbitrary start, as a 32-bit value that wraps.
DWORD GetTickCount();

// The performance counter (monotonic, nanosecond ticks) and its frequency.
// Both fail with ERROR_INVALID_PARAMETER on a null argument.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Creation, exit, kernel and user times of a thread. Kernel and user times are
// durations in 100-ns units; creation and exit are 100-ns units since
// 1 January 1601 (exit is 0 while the thread runs). The thread is
// GetCurrentThread() or a handle from CreateThread.
BOOL GetThreadTimes(HANDLE thread, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);

// The processor's time-stamp counter.
ULONGLONG XxxReadTimeStampCounter();

// Suspends the calling thread. 0 gives up the rest of the time slice.
void Sleep(DWORD milliseconds);

// The local date and time.
void GetLocalTime(SYSTEMTIME* time);

// A FILETIME as one 64-bit number, and back.
inline ULONGLONG XxxFileTimeToQuad(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME XxxQuadToFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Replaceable clock sources, so that tests can place the counters next to
// their wrap or step them by exact amounts. Null restores the real clock.
using PFNXXXTIMESTAMPSOURCE = ULONGLONG (*)();
using PFNXXXPERFCOUNTERSOURCE = LONGLONG (*)();
using PFNXXXTICKSOURCE = DWORD (*)();
void XxxSetTimeStampSource(PFNXXXTIMESTAMPSOURCE source);
void XxxSetPerformanceCounterSource(PFNXXXPERFCOUNTERSOURCE source);
void XxxSetTickCountSource(PFNXXXTICKSOURCE source);
