#include "core/system/CycleTimer.h"

#include <atomic>

#include "core/system/SystemInfo.h"
#include "platform/win32/Win32Time.h"

DWORD g_dwXxxProcessorSpeedMhz = 0;

// Start-up sets the speed once (XxxGatherSystemInfo). A program that never
// ran it measures here when the speed is first needed; clearing the speed
// asks for a new measurement. Two threads that both find it 0 measure twice
// and store like values.
DWORD XxxGetProcessorSpeedMhz() {
  std::atomic_ref<DWORD> speed(g_dwXxxProcessorSpeedMhz);
  DWORD mhz = speed.load(std::memory_order_relaxed);
  if (mhz != 0) return mhz;
  mhz = XxxMeasureCpuSpeedMhz();
  if (mhz == 0) mhz = 1;
  speed.store(mhz, std::memory_order_relaxed);
  return mhz;
}

void CXxxCycleTimer::Start() { m_dwStart = static_cast<DWORD>(XxxReadTimeStampCounter()); }

namespace {
double TicksPerMs() { return static_cast<double>(XxxGetProcessorSpeedMhz()) * 1000.0; }
}  // namespace

void CXxxCycleTimer::Stop() {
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
