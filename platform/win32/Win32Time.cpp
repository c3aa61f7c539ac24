/*
 * Reads the system's monotonic and real-time clocks and hands their values out in Win32 units.
 * Three replaceable sources, held in atomics, stand in front of the tick count, the performance
 * counter and the time-stamp counter: a reader calls its source when one is set and falls back on
 * the real clock otherwise. Sleep and GetLocalTime take no notice of these sources.
 */
#include "platform/win32/Win32Time.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "platform/win32/Win32Error.h"

namespace {

std::atomic<PFNXXXTIMESTAMPSOURCE> g_timeStampSource{nullptr};
std::atomic<PFNXXXPERFCOUNTERSOURCE> g_perfCounterSource{nullptr};
std::atomic<PFNXXXTICKSOURCE> g_tickSource{nullptr};

constexpr LONGLONG kCounterFrequency = 1000000000;  // nanoseconds

LONGLONG MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

DWORD GetTickCount() {
  // The pointer is loaded once into a local, so a source removed on another thread cannot turn
  // null between the test and the call.
  if (PFNXXXTICKSOURCE source = g_tickSource.load(std::memory_order_relaxed)) return source();
  // Only the low 32 bits of the milliseconds are kept: the count wraps.
  return static_cast<DWORD>(static_cast<ULONGLONG>(MonotonicNs() / 1000000));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (counter == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PFNXXXPERFCOUNTERSOURCE source = g_perfCounterSource.load(std::memory_order_relaxed);
  counter->QuadPart = source != nullptr ? source() : MonotonicNs();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

ULONGLONG XxxReadTimeStampCounter() {
  if (PFNXXXTIMESTAMPSOURCE source = g_timeStampSource.load(std::memory_order_relaxed)) return source();
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<ULONGLONG>(MonotonicNs());
#endif
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // INFINITE is a marker rather than a duration: the loop naps a day at a time and does not
  // return, even when a signal ends a nap early.
  if (milliseconds == INFINITE) {
    for (;;) {
      timespec day{86400, 0};
      nanosleep(&day, nullptr);
    }
  }
  // 2500 ms becomes 2 s and 500000000 ns, since nanosleep refuses a nanosecond part of a full
  // second. After a signal (EINTR) rest holds the time still to go, so the loop waits for the
  // remainder and not the whole time again.
  timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

void XxxSetTimeStampSource(PFNXXXTIMESTAMPSOURCE source) { g_timeStampSource.store(source); }
void XxxSetPerformanceCounterSource(PFNXXXPERFCOUNTERSOURCE source) { g_perfCounterSource.store(source); }
void XxxSetTickCountSource(PFNXXXTICKSOURCE source) { g_tickSource.store(source); }
