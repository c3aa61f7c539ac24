// The timer that paces every periodic step of a computer player: interval,
// last firing and an extra delay, all in milliseconds of the player's AI
// clock. It fires only while the player's think runs (its inside-think
// byte is 1); outside the think it neither fires nor changes.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIPlayer;
class CXxxMemStream;

class CAITimer {
 public:
  // Stores the player, the pointers to its clock and its inside-think byte
  // and the interval; the last firing and the delay become 0.
  void Init(CAIPlayer* player, DWORD interval);
  // The byte is set and the timer never fired or the clock has reached
  // last + interval + delay (32-bit unsigned sums).
  bool IsDue() const;
  // last = clock, delay = 0, then the (empty) hook.
  void Fire();
  // Fire when due; whether it fired.
  bool Check();
  bool IsEnabled() const { return m_pbEnabled != nullptr && *m_pbEnabled != 0; }
  DWORD GetNow() const { return m_pdwNow != nullptr ? *m_pdwNow : 0; }
  // The interval, last firing and delay, 4 bytes each.
  void Serialize(CXxxMemStream& stream);

  CAIPlayer* m_pAIPlayer = nullptr;
  const DWORD* m_pdwNow = nullptr;
  DWORD m_dwInterval = 0;
  DWORD m_dwLast = 0;
  DWORD m_dwDelay = 0;
  const BYTE* m_pbEnabled = nullptr;

 protected:
  virtual void OnFire() {}
};
