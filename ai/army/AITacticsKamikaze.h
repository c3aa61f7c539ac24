// The attack that does not weigh its chances: the army goes straight at
// the nearest enemy block or base, measuring the enemy around it against
// its own side every second; allowed to retreat and outmatched, it turns
// home for good.
#pragma once

#include "ai/army/AITacticsArmy.h"

class CAITactics_Army_KamikazeAttack : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  static constexpr DWORD kOptionRetreat = 0x1;
  // States.
  static constexpr DWORD kStateIdle = 0;
  static constexpr DWORD kStateGoAttack = 1;
  static constexpr DWORD kStateAttacking = 2;
  static constexpr DWORD kStateRetreating = 3;
  static constexpr DWORD kStateCount = 4;
  // The reach of the power measure: twice the radius plus 8, at least 28;
  // the enemy's reach of the formation choice.
  static constexpr float kLeastReach = 28.0f;
  static constexpr float kFormationEnemyReach = 40.0f;
  // The enemy rate that turns the army home; the own rate below which it
  // walks tight.
  static constexpr float kRetreatRate = 1.3f;
  static constexpr float kLooseRate = 3.0f;
  // A base nearer than the block by more than this is attacked first.
  static constexpr float kBaseAdvantage = 10.0f;
  // The enemy power filter of the measure.
  static constexpr DWORD kEnemyFilter = 16;

  // The target record: a position and two spare words.
  struct STarget {
    MapPos mpPos;
    DWORD adwSpare[2] = {};
  };

  CAITactics_Army_KamikazeAttack() = default;
  // Leads the army (removed when empty), in the player's active thinks.
  CAITactics_Army_KamikazeAttack(CAIPlayer* player, CAIP_Army* army, DWORD options);
  CAITactics_Army_KamikazeAttack(const CAITactics_Army_KamikazeAttack& other) = default;
  CAITactics_Army_KamikazeAttack(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAITactics_Army_KamikazeAttack, "CAITactics_Army_KamikazeAttack")

  void Think() override;
  bool IsWithdrawing() const override { return m_dwState == kStateRetreating; }
  int GetDebugText(char* buffer, int size) const override;
  // The army-tactic part when saving; both ways: options, state (above 3
  // refused with 0x80048811), the target record, the rate and its inverse.
  void SerializeState(CXxxMemStream& stream) override;

  // The reach of the power measure for an army of the radius.
  static float Reach(float radius);
  // Whether the base (at baseDistance; a negative distance: none) is
  // attacked rather than the block (at blockDistance; negative: none).
  static bool BaseWins(float blockDistance, float baseDistance);
  static const char* StateName(DWORD state);

  DWORD m_dwOptions = 0;
  DWORD m_dwState = kStateIdle;
  STarget m_Target;
  float m_fEnemyRate = 0.0f;
  float m_fEnemyRateInverse = 0.0f;

 private:
  void SaveLoad(CXxxMemStream& stream);
  void Retreat(CAIP_Army& army);
  void ChooseTarget(CAIP_Army& army);
};
