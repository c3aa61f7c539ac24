// The base of the heal tactics: an army that takes wounded units in and
// gives them back, healed, to the main base's army.
#pragma once

#include "ai/army/AITacticsArmy.h"

class CAITactics_Army_Heal : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  // The share of its hit points at which a unit counts as healed.
  static constexpr float kHealedShare = 0.98f;

  CAITactics_Army_Heal() = default;
  CAITactics_Army_Heal(CAIPlayer* player, CAIP_Army* army) : CAITactics_Army(player, army, kThinkInterval) {}
  CAITactics_Army_Heal(const CAITactics_Army_Heal& other) = default;
  CAITactics_Army_Heal(SAILoad, CXxxMemStream& stream) : CAITactics_Army(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAITactics_Army_Heal, "CAITactics_Army_Heal")

  bool IsHealArmy() const override { return true; }
  // A unit whose type takes damage with a positive strength may be taken.
  virtual bool CanTakeUnit(SAIEntity* unit) const;
  // The heal tactics that choose a place take the unit in; whether it
  // joined.
  virtual bool TakeUnit(SAIEntity* unit) { return false; }

  // Every member at 98 % of its hit points or more leaves the army (with
  // countHeal its heal counter grows) and joins a supply army of the main
  // base's army when there is one.
  void ReleaseHealed(bool countHeal);

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// The army of the player's main base; none.
CAIP_Army* AIMainBaseArmy(const CAIPlayer* player);
