// The computer player's creation of its economic plans.
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"

CAIPlan_Build* CAIPlayer::NewBuildPlan(BYTE attribute, BYTE placementMode, const MapPos& site, const SEntityType* type,
                                       CAIP* base, DWORD limitBefore, DWORD limitConstruction,
                                       DWORD lossLimitBefore, DWORD lossLimitAfter, DWORD flags, CAIP* owner) {
  // Both helpers must exist before the plan thinks: without the worker register AIChooseBuilders
  // returns no candidates, and without the resource manager it never sees a surplus.
  AIEnsureResMgr(this);
  AIEnsureWorkers(this);
  auto* plan = AINew<CAIPlan_Build>(this, this, attribute, placementMode, site, type, base, limitBefore,
                                    limitConstruction, lossLimitBefore, lossLimitAfter, flags, owner);
  AddThinkNode(plan);
  return plan;
}

CAIPlan_Produce* CAIPlayer::NewProducePlan(const SEntityType* type, CAIP* owner, DWORD flags, SAIEntity* producer) {
  AIEnsureResMgr(this);
  auto* plan = AINew<CAIPlan_Produce>(this, this, type, ::GetHandle(owner), flags, producer);
  // Null is a normal answer when Start refuses, so callers must test it.
  return plan->Start() ? plan : nullptr;
}

// Does nothing, so a building whose plan failed simply stays as it is.
void CAIPlayer::OnAbandonedBuilding(SAIEntity* building) {}
