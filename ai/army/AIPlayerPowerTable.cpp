/*
 * Answers how strong the players' armies are from one stored power record per slot, filled only
 * when somebody asks. Each question first goes through Refresh, which leaves a record as it is
 * until its timer is due. The entries are shared by all questions, so asking with other flags
 * replaces what an earlier question left there. Init and SetSource belong before the first
 * question.
 */
#include "ai/army/AIPlayerPowerTable.h"

#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIP.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

CAIPlayerPowerTable::CAIPlayerPowerTable() {
  for (SEntry& entry : m_aEntries) entry.Power.Reset();
}

void CAIPlayerPowerTable::Init(CAIPlayer* player) {
  m_pPlayer = player;
  for (SEntry& entry : m_aEntries) {
    entry.Timer.Init(player, kAIPowerTablePeriod);
    entry.dwFlags = 0;
    entry.Power.Reset();
  }
}

void CAIPlayerPowerTable::Refresh(int slot, DWORD flags) {
  if (slot < 0 || slot >= kAIPowerTableSlots) return;
  SEntry& entry = m_aEntries[slot];
  // A record counted under other flags doesn't answer this question, so the timer's wait is
  // cancelled.
  if (flags != entry.dwFlags && entry.Timer.IsEnabled()) {
    entry.Timer.m_dwLast = 0;
    entry.Timer.m_dwDelay = 0;
  }
  if (!entry.Timer.IsDue()) return;
  entry.Timer.Fire();
  // Stored only along with a recount, so that the flags tell how the record beside them was
  // filled.
  entry.dwFlags = flags;
  entry.Power.Reset();
  // Without a source the record stays empty, not stale.
  if (m_pSource == nullptr) return;
  for (const _VElement* node = m_pSource->GetElements().head; node != nullptr; node = node->next) {
    const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
    if (element == nullptr || element->GetEntity() == nullptr || element->GetRecord() == nullptr) continue;
    if (element->GetOwnerIndex() != slot || !IsArmyUnit(element, flags)) continue;
    entry.Power.AddUnit(*element->GetRecord(), 1.0f);
  }
}

LONG CAIPlayerPowerTable::GetOwnCount() {
  const int own = m_pPlayer != nullptr ? m_pPlayer->GetSlot() : 0;
  Refresh(own, 0);
  return m_aEntries[own].Power.m_iCount;
}

float CAIPlayerPowerTable::GetOwnStrength() {
  const int own = m_pPlayer != nullptr ? m_pPlayer->GetSlot() : 0;
  Refresh(own, 0);
  return m_aEntries[own].Power.m_fValue;
}

int CAIPlayerPowerTable::GetStrongestEnemy(DWORD flags) {
  int best = 0;
  bool found = false;
  float strongest = 0.0f;
  const int own = m_pPlayer != nullptr ? m_pPlayer->GetSlot() : 0;
  for (int slot = 0; slot < kAIPowerTableSlots; ++slot) {
    Refresh(slot, flags);
    if (GetPlayerRelation(own, slot) != kRelationEnemy) continue;
    const float strength = m_aEntries[slot].Power.m_fValue;
    // An enemy of strength 0 still beats the default slot. With slots 3 and 7 both at 40, slot 3
    // stays.
    if (!found || strength > strongest) {
      found = true;
      best = slot;
      strongest = strength;
    }
  }
  return best;
}

// Without an enemy this is slot 0's count.
LONG CAIPlayerPowerTable::GetStrongestEnemyCount() { return m_aEntries[GetStrongestEnemy(0)].Power.m_iCount; }

float CAIPlayerPowerTable::GetStrongestEnemyStrength() { return m_aEntries[GetStrongestEnemy(0)].Power.m_fValue; }

CAIMilitaryPower CAIPlayerPowerTable::GetOwnRecord(DWORD flags) {
  const int own = m_pPlayer != nullptr ? m_pPlayer->GetSlot() : 0;
  Refresh(own, flags);
  return m_aEntries[own].Power;
}

CAIMilitaryPower CAIPlayerPowerTable::GetStrongestEnemyRecord(DWORD flags) {
  return m_aEntries[GetStrongestEnemy(flags)].Power;
}
