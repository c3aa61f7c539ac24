// The one tactic of a computer player that serves its army compositions:
// once a second it hands the units produced for each composition to that
// composition's army, and has the producer plan the next missing unit of
// the neediest composition that is still short, as long as the producer
// takes the orders. Compositions join it when they start and leave it when
// they stop or go.
#pragma once

#include "ai/objects/AIThink.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/containers/VElementChain.h"

class CAITactics_ArmyCompositionControl : public CAITactics, public IAICompositionControl {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  // The plans one think makes at most (a guard: the producer's refusal
  // ends the production step long before).
  static constexpr DWORD kMostPlansPerThink = 256;
  // The production option of a composition whose on-queue byte is set.
  static constexpr DWORD kOnQueueFlag = 4;

  CAITactics_ArmyCompositionControl() = default;
  // The control of the player, in the player's active thinks.
  explicit CAITactics_ArmyCompositionControl(CAIPlayer* player);
  CAITactics_ArmyCompositionControl(const CAITactics_ArmyCompositionControl& other) = default;
  // The tactic base, then the list.
  CAITactics_ArmyCompositionControl(SAILoad, CXxxMemStream& stream);
  ~CAITactics_ArmyCompositionControl() override;

  AI_DECLARE_CLASS(CAITactics_ArmyCompositionControl, "CAITactics_ArmyCompositionControl")

  void AddComposition(CAIArmyComposition* composition) override;
  bool RemoveComposition(CAIArmyComposition* composition) override;
  CAIArmyComposition* GetServedComposition() const override { return GetNeediest(); }

  // Of the registered compositions whose queue still chooses a type, the
  // one of the greatest priority, the first of equal ones; a dead handle
  // is passed over. None when all are complete.
  CAIArmyComposition* GetNeediest() const;
  // The hand-over, then the production.
  void Think() override;
  void HandOver();
  void Produce();
  // "Num,<count> Master,<1 when a composition is short>  Target,<type>".
  int GetDebugText(char* buffer, int size) const override;
  // Saving: the tactic base; both ways: the handle list.
  void SerializeState(CXxxMemStream& stream) override;

  const _VElementChain& GetCompositions() const { return m_Compositions; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  _VElementChain m_Compositions;
};
