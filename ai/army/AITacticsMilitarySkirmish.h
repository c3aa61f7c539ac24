// The military of a skirmish computer player: every base army's spare
// units go into one field army, "<n>.StrategicArmy", led by the strategic
// tactic; a destroyed field army is followed by the next one.
#pragma once

#include "ai/objects/AITimer.h"
#include "ai/tactics/AICampaignMilitary.h"

class CAIP_Army;

class CAITactics_Military_Skirmish2 : public CAITactics_Military {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  static constexpr DWORD kTimerInterval = 1000;
  // The wave count: the base and the range of its draw; the most a record
  // may hold.
  static constexpr DWORD kWaveBase = 6;
  static constexpr DWORD kWaveDraw = 7;
  static constexpr DWORD kMostWaves = 12;
  static constexpr DWORD kDuration = 240000;
  // What a base army must hold before units go, and the units that go.
  static constexpr DWORD kLeastUnits = 1;
  static constexpr float kLeastPower = 50.0f;
  static constexpr DWORD kUnitClasses = 32;
  // The race that draws its waves.
  static constexpr BYTE kWaveRace = 2;

  CAITactics_Military_Skirmish2() = default;
  // In the player's thinks; race 2 starts its timer and draws its waves.
  explicit CAITactics_Military_Skirmish2(CAIPlayer* player);
  CAITactics_Military_Skirmish2(const CAITactics_Military_Skirmish2& other) = default;
  // The military part, then the record; a wave count above 12 throws
  // 0x80048811.
  CAITactics_Military_Skirmish2(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAITactics_Military_Skirmish2, "CAITactics_Military_Skirmish2")

  // The collection while the player has no strategic tactic or its tactic
  // wants units.
  void Think() override;
  // Every base army that lets its units go and is ready moves them into
  // the field army (made when it is gone).
  void Collect();
  CAIP_Army* CreateStrategicArmy();
  CAIP_Army* GetStrategicArmy() const;
  // The military part; both ways: the timer, the flag, the wave count,
  // the two durations, both handles, the counter and the spare word.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
  static CAIThink* New(CAIPlayer* player);

  CAITimer m_WaveTimer;
  BYTE m_bEnabled = 0;
  DWORD m_dwWaveCount = 0;
  DWORD m_dwDuration1 = 0;
  DWORD m_dwDuration2 = 0;
  CXxxObjectHandle m_hSpare;
  CXxxObjectHandle m_hStrategicArmy;
  DWORD m_dwStrategicCounter = 0;
  DWORD m_dwSpare = 0;

 private:
  void SaveLoad(CXxxMemStream& stream);
};
