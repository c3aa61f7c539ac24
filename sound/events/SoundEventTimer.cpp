/*
 * Keeps a one-shot throttle in a single start tick, where 0 means idle. Elapsed both answers and
 * retires a finished timer, so asking it changes state.
 */
#include "sound/events/SoundEventTimer.h"

#include "platform/win32/Win32Time.h"

DWORD SoundTicksBetween(DWORD from, DWORD to) { return to >= from ? to - from : (0xFFFFFFFFu - from) + to; }

void CSoundEventTimer::Start(DWORD interval) {
  dwStart = GetTickCount();
  dwInterval = interval;
}

bool CSoundEventTimer::Elapsed() {
  if (dwStart == 0) return true;
  const DWORD now = bFrozen ? dwFrozenTick : GetTickCount();
  if (SoundTicksBetween(dwStart, now) < dwInterval) return false;
  dwStart = 0;
  bFrozen = false;
  return true;
}

void CSoundEventTimer::Freeze() {
  // A second pause message must not move the freeze on.
  if (bFrozen) return;
  dwFrozenTick = GetTickCount();
  bFrozen = true;
}

// Started at 1000, frozen at 1400 and unfrozen at 6400, the start moves to 6000, so 400 ms still
// count as used.
void CSoundEventTimer::Unfreeze() {
  if (!bFrozen) return;
  bFrozen = false;
  // An idle timer stays idle.
  if (dwStart != 0) dwStart += SoundTicksBetween(dwFrozenTick, GetTickCount());
}

void CSoundEventTimer::Reset() {
  dwStart = 0;
  bFrozen = false;
}
