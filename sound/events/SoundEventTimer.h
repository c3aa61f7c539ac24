// The game sounds' throttles: a start tick and an interval on the tick
// count, that a network pause can freeze so that paused time does not count.
#pragma once

#include "platform/win32/Win32Types.h"

class CSoundEventTimer {
 public:
  // Runs from now for interval ms.
  void Start(DWORD interval);
  // True when idle or when the interval has passed (the timer then goes
  // idle); false while it runs. A frozen timer measures up to the freeze.
  bool Elapsed();
  // Stops the clock of a running timer until Unfreeze.
  void Freeze();
  // The frozen time is added to the start.
  void Unfreeze();
  void Reset();
  bool IsIdle() const { return dwStart == 0; }

  // The start tick (0: idle), the interval in ms, the tick of the freeze.
  DWORD dwStart = 0;
  DWORD dwInterval = 0;
  DWORD dwFrozenTick = 0;
  bool bFrozen = false;
};

// Milliseconds from one tick to a later one, the tick count having wrapped
// in between when the later one is smaller.
DWORD SoundTicksBetween(DWORD from, DWORD to);
