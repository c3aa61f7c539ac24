// The computer player's view of every player's army: for each of the 15
// player slots a power record of the units the military part keeps, made
// again at most every 2 seconds (at once when other filter flags are
// asked), and the questions the strategies ask of it: the own army's size
// and strength, the strongest enemy and copies of a record.
#pragma once

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/objects/AITimer.h"
#include "platform/win32/Win32Types.h"

class CAIP;
class CAIPlayer;

inline constexpr int kAIPowerTableSlots = 15;
inline constexpr DWORD kAIPowerTablePeriod = 2000;

class CAIPlayerPowerTable {
 public:
  struct SEntry {
    CAITimer Timer;
    DWORD dwFlags = 0;
    CAIMilitaryPower Power;
  };

  CAIPlayerPowerTable();
  // The 15 timers run on the player's clock with 2000 ms.
  void Init(CAIPlayer* player);
  // The part whose member elements are counted (the military part).
  void SetSource(const CAIP* part) { m_pSource = part; }

  // The slot's record made again when it is due (other flags make it due
  // now); nothing while the player is not thinking.
  void Refresh(int slot, DWORD flags);

  LONG GetOwnCount();
  float GetOwnStrength();
  // Of the players that are enemies of the computer player the one with
  // the highest total strength, the lower slot on equal strength; slot 0
  // without an enemy.
  int GetStrongestEnemy(DWORD flags);
  LONG GetStrongestEnemyCount();
  float GetStrongestEnemyStrength();
  CAIMilitaryPower GetOwnRecord(DWORD flags);
  CAIMilitaryPower GetStrongestEnemyRecord(DWORD flags);

  const SEntry& GetEntry(int slot) const { return m_aEntries[slot]; }
  SEntry& GetEntry(int slot) { return m_aEntries[slot]; }

 private:
  CAIPlayer* m_pPlayer = nullptr;
  const CAIP* m_pSource = nullptr;
  SEntry m_aEntries[kAIPowerTableSlots];
};
