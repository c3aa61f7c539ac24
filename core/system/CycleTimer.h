// A timer for very short intervals, read from the processor's time-stamp
// counter. Stop adds the interval, in milliseconds, to the total and counts
// the call.
#pragma once

#include "platform/win32/Win32Types.h"

// The processor speed in MHz that the system information measures at
// start-up. While it is 0 the cycle timer measures the speed itself.
extern DWORD g_dwXxxProcessorSpeedMhz;

// The processor speed in MHz: g_dwXxxProcessorSpeedMhz, or, while that is 0,
// a measurement of the time-stamp counter against the monotonic clock
// (XxxMeasureCpuSpeedMhz), then stored there.
DWORD XxxGetProcessorSpeedMhz();

class CXxxCycleTimer {
 public:
  // One call in this many is measured by the sampled form below.
  static constexpr DWORD kSamplePeriod = 64;

  // Stores the low 32 bits of the time-stamp counter.
  void Start();
  // Adds (counter low half - start) as an unsigned 32-bit difference,
  // converted to milliseconds, to the total and counts the call.
  void Stop();

  // The sampled form for paths that run millions of times a second, where
  // reading the counter costs as much as the work it measures. Every call is
  // counted; only every kSamplePeriod-th call reads the counter, and its
  // interval stands for the whole period. The ticks are kept as they are and
  // turned into milliseconds only when the total is read.
  //   bool sampled = timer.StartSampled();  ...  timer.StopSampled(sampled);
  bool StartSampled() {
    if ((DWORD(m_lCalls) & (kSamplePeriod - 1)) != 0) return false;
    Start();
    return true;
  }
  void StopSampled(bool sampled) {
    if (sampled) StopSample();
    CountCall();
  }
  // For callers that split their work into a lean path and a measured one:
  // true when the next call is the one StartSampled would measure. A call
  // that is not measured is counted with CountCall.
  bool SampleDue() const { return (DWORD(m_lCalls) & (kSamplePeriod - 1)) == 0; }
  // The call count wraps as a 32-bit counter does.
  void CountCall() { m_lCalls = LONG(DWORD(m_lCalls) + 1u); }

  DWORD GetStart() const { return m_dwStart; }
  LONG GetCalls() const { return m_lCalls; }
  // Milliseconds over all intervals, the sampled ones included.
  float GetTotal() const { return m_qwSampledTicks == 0 ? m_fTotal : TotalWithSamples(); }

  DWORD m_dwStart = 0;  // low half of the time-stamp counter at the last Start
  LONG m_lCalls = 0;    // number of Stop calls
  float m_fTotal = 0;   // milliseconds over all intervals
  // Ticks of the sampled intervals, each already multiplied by its period.
  ULONGLONG m_qwSampledTicks = 0;

 private:
  void StopSample();
  float TotalWithSamples() const;
};
