// A timer for very short intervals, read from the processor's time-stamp
// counter. Stop adds the interval, in milliseconds, to the total and counts
// the call.
#pragma once

#include "platform/win32/Win32Types.h"

// The processor speed in MHz that the system information measures at
// start-up. While it is 0 the cycle timer measures the speed itself once.
extern DWORD g_dwXxxProcessorSpeedMhz;

// The processor speed in MHz: g_dwXxxProcessorSpeedMhz, or, while that is 0,
// a short measurement of the time-stamp counter against the monotonic clock
// (made once, then stored there).
DWORD XxxGetProcessorSpeedMhz();

class CXxxCycleTimer {
 public:
  // Stores the low 32 bits of the time-stamp counter.
  void Start();
  // Adds (counter low half - start) as an unsigned 32-bit difference,
  // converted to milliseconds, to the total and counts the call.
  void Stop();

  DWORD GetStart() const { return m_dwStart; }
  LONG GetCalls() const { return m_lCalls; }
  float GetTotal() const { return m_fTotal; }

  DWORD m_dwStart = 0;  // low half of the time-stamp counter at the last Start
  LONG m_lCalls = 0;    // number of Stop calls
  float m_fTotal = 0;   // milliseconds over all intervals
};
