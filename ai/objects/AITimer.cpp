/*
 * Keeps pointers to the player's clock and thinking byte, so each check reads their current
 * values; Check joins IsDue to Fire, and firing restarts the wait and drops the extra delay.
 */
#include "ai/objects/AITimer.h"

#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"

void CAITimer::Init(CAIPlayer* player, DWORD interval) {
  m_pAIPlayer = player;
  m_pdwNow = player != nullptr ? player->GetClockPointer() : nullptr;
  m_pbEnabled = player != nullptr ? player->GetThinkingPointer() : nullptr;
  m_dwInterval = interval;
  m_dwLast = 0;
  m_dwDelay = 0;
}

bool CAITimer::IsDue() const {
  if (!IsEnabled()) return false;
  if (m_dwLast == 0) return true;
  // Interval 1000, last 5000 and delay 3000 make it due at clock 9000.
  return GetNow() >= m_dwLast + m_dwInterval + m_dwDelay;
}

void CAITimer::Fire() {
  m_dwLast = GetNow();
  m_dwDelay = 0;
  OnFire();
}

bool CAITimer::Check() {
  if (!IsDue()) return false;
  Fire();
  return true;
}

void CAITimer::Serialize(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwInterval);
  SerializeValue(stream, m_dwLast);
  SerializeValue(stream, m_dwDelay);
}
