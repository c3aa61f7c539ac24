/*
 * Times short stretches of code in time-stamp ticks and converts them to milliseconds with the
 * processor speed. The speed is measured on first need if the shared global is still 0, so that
 * first conversion can take about 10 ms longer. Start must come before either way of stopping, as
 * both subtract the stored tick value.
 */
#include "core/CycleTimer.h"

#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/win32/Win32Time.h"

DWORD g_dwXxxProcessorSpeedMhz = 0;

namespace {

double MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Counts time-stamp ticks over 10 ms of the monotonic clock.
DWORD MeasureSpeedMhz() {
  double usStart = MonotonicUs();
  ULONGLONG ticksStart = XxxReadTimeStampCounter();
  Sleep(10);
  ULONGLONG ticks = XxxReadTimeStampCounter() - ticksStart;
  double us = MonotonicUs() - usStart;
  double mhz = us > 0 ? static_cast<double>(ticks) / us : 0;
  // Ticks per microsecond equal MHz: 30,000,000 ticks in 10,000 us give 3000. The floor of 1 keeps
  // later divisions away from zero and marks the speed as measured.
  return mhz >= 1 ? static_cast<DWORD>(mhz + 0.5) : 1;
}

}  // namespace

DWORD XxxGetProcessorSpeedMhz() {
  std::atomic_ref<DWORD> speed(g_dwXxxProcessorSpeedMhz);
  DWORD mhz = speed.load(std::memory_order_relaxed);
  if (mhz != 0) return mhz;
  static std::once_flag measured;
  std::call_once(measured, [&] {
    if (speed.load() == 0) speed.store(MeasureSpeedMhz());
  });
  return speed.load();
}

void CXxxCycleTimer::Start() { m_dwStart = static_cast<DWORD>(XxxReadTimeStampCounter()); }

namespace {
double TicksPerMs() { return static_cast<double>(XxxGetProcessorSpeedMhz()) * 1000.0; }
}  // namespace

void CXxxCycleTimer::Stop() {
  // Unsigned subtraction survives one wrap of the low half: start 0xFFFFFFF0 and end 0x10 give 32
  // ticks.
  DWORD elapsed = static_cast<DWORD>(XxxReadTimeStampCounter()) - m_dwStart;
  m_fTotal = static_cast<float>(m_fTotal + elapsed / TicksPerMs());
  CountCall();
}

void CXxxCycleTimer::StopSample() {
  DWORD elapsed = static_cast<DWORD>(XxxReadTimeStampCounter()) - m_dwStart;
  m_qwSampledTicks += ULONGLONG(elapsed) * kSamplePeriod;
}

float CXxxCycleTimer::TotalWithSamples() const {
  return static_cast<float>(m_fTotal + static_cast<double>(m_qwSampledTicks) / TicksPerMs());
}
