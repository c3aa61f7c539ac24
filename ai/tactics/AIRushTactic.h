// The rush mode's whole military behaviour: every new fighting unit of the
// player joins one army named "Rush", which attacks the nearest enemy
// block or, when no block is known, the first enemy entity of the entity
// table.
#pragma once

#include "ai/army/AITacticsArmy.h"

class CAITactics_Army_Rush : public CAITactics_Army {
 public:
  static constexpr DWORD kFirstInterval = 100;
  static constexpr DWORD kArmyInterval = 3000;

  CAITactics_Army_Rush() = default;
  // Without an army, thinking every 100 ms; activated.
  explicit CAITactics_Army_Rush(CAIPlayer* player);
  CAITactics_Army_Rush(const CAITactics_Army_Rush& other) = default;
  CAITactics_Army_Rush(SAILoad, CXxxMemStream& stream) : CAITactics_Army(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAITactics_Army_Rush, "CAITactics_Army_Rush")

  // A fighting unit that looks for an army (the mover element's call):
  // it joins the army; the first one makes the army and sends it off.
  void AddUnit(SAIEntity* record);
  void RecruitUnit(SAIEntity* record) override { AddUnit(record); }
  void Think() override;
  void CreateRushArmy();
  void ChooseRushTarget();

  static _VirtualStruct* Create(CXxxMemStream& stream);
};
