// The blinking frame laid over a HUD control to point the player at it: it
// draws the control's frame rectangle during the second half of every
// 400 ms period and closes itself once its lifetime is over, both counted
// in game time from its creation.
#pragma once

#include "platform/win32/Win32Types.h"

class ObjectFlasher {
 public:
  static constexpr DWORD kPeriodMs = 400;
  static constexpr DWORD kFrameColour = 0x60FFFFFFu;

  ObjectFlasher(const char* control, INT left, INT top, INT right, INT bottom, DWORD lifetimeMs, DWORD startMs);

  // Whether the frame is drawn at that time (elapsed modulo the period at
  // least half of it).
  bool IsLit(DWORD nowMs) const;
  // Whether the lifetime has passed (the elapsed time exceeds it).
  bool IsOver(DWORD nowMs) const;
  const char* GetControl() const { return m_szControl; }
  DWORD GetLifetime() const { return m_dwLifetime; }
  INT m_iLeft;
  INT m_iTop;
  INT m_iRight;
  INT m_iBottom;

 private:
  DWORD Elapsed(DWORD nowMs) const { return nowMs >= m_dwStart ? nowMs - m_dwStart : 0; }

  char m_szControl[32] = {};
  DWORD m_dwLifetime;
  DWORD m_dwStart;
};
