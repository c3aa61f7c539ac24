/*
 * Answers what a unit is doing, read from the world's controllers and its command queue, and
 * builds the economy's worker tests on those answers. The readers sit in one table of function
 * pointers, and the worker tests call them through whichever table is installed, so another table
 * changes the answers without touching the tests. A worker test first takes the entity out of the
 * record and answers false without one, then looks at current work, queued orders or both.
 */
#include "ai/player/AIEntityActivity.h"

#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/entities/Entity.h"

namespace {

// A missing controller, part or target all come out as null, so callers need a single check.
const BuildTarget* AIBuildTargetOf(const SEntity* entity) {
  const CBuildPart* part = g_pCABuild != nullptr ? g_pCABuild->GetBuildPart(entity) : nullptr;
  return part != nullptr ? part->GetBuildTarget() : nullptr;
}

// Without a die controller the entity's own DeadTime decides. That fallback reads the entity
// directly, so it must not be null.
bool AIGameIsDead(const SEntity* entity) {
  return g_pCADie != nullptr ? g_pCADie->IsDead(entity) : entity->DeadTime != 0;
}
bool AIGameHasHarvestTarget(const SEntity* entity) {
  return g_pCAHarvest != nullptr && g_pCAHarvest->HasValidTarget(entity);
}
SEntity* AIGameBuildTarget(const SEntity* entity) {
  const BuildTarget* target = AIBuildTargetOf(entity);
  return target != nullptr ? target->GetTargetEntity() : nullptr;
}
// The target must lead to an entity, and its type keeps repairs out; AIGameBuildTarget returns the
// building for either kind of work.
bool AIGameIsBuilding(const SEntity* entity) {
  const BuildTarget* target = AIBuildTargetOf(entity);
  return target != nullptr && target->GetTargetEntity() != nullptr && target->type == kBuildTargetBuild;
}
bool AIGameIsRepairing(const SEntity* entity) {
  const BuildTarget* target = AIBuildTargetOf(entity);
  return target != nullptr && target->GetTargetEntity() != nullptr &&
         (target->type == kBuildTargetRepair || target->type == kBuildTargetAutoRepair);
}
bool AIGameHasAttackTarget(const SEntity* entity) { return g_pCAAttack != nullptr && CAAttack::HasTarget(entity); }
bool AIGameGarrisonedFlag(const SEntity* entity) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->GetGarrisonedFlag(entity);
}
bool AIGameIsGarrisonedIn(const SEntity* entity, const SEntity* host) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, host);
}
bool AIGameIsHarvestWork(const SEntity* entity) {
  const CHarvestPart* part = g_pCAHarvest != nullptr ? g_pCAHarvest->GetHarvestPart(entity) : nullptr;
  if (part == nullptr) return false;
  const BYTE state = part->m_ucActionState;
  return state == eHarvestAttackResource || state == eHarvesting || state == eHarvestUnPack;
}
// With a harvest order and then a build order on A queued, asking for eCmdBuild gives true for A
// or for null, and false for B. An order whose target is not an entity matches only when target is
// null.
bool AIGameIsQueued(const SEntity* entity, BYTE commandType, const SEntity* target) {
  const CommandChainList* queue = g_pACommand != nullptr ? g_pACommand->GetQueue(entity) : nullptr;
  if (queue == nullptr) return false;
  for (CXxxLinkItem* at = queue->m_Chain.GetHead(); at != nullptr; at = at->next) {
    const CmdBase* command = static_cast<CommandChainItem*>(at)->m_pCommand;
    if (command == nullptr || command->GetType() != commandType) continue;
    if (target == nullptr) return true;
    if (command->m_Target.kind == Complexid::KIND_ENTITY && command->m_Target.eid.SameEntity(target->Id)) return true;
  }
  return false;
}

// The entries are matched to the struct's fields by position. Several share one signature, so
// swapping two of them would still compile and give wrong answers.
constexpr SAIEntityActivity kAIGameActivity = {
    &AIGameIsDead,        &AIGameHasHarvestTarget, &AIGameBuildTarget,    &AIGameIsBuilding,
    &AIGameIsRepairing,   &AIGameHasAttackTarget,  &AIGameGarrisonedFlag, &AIGameIsGarrisonedIn,
    &AIGameIsHarvestWork, &AIGameIsQueued};
const SAIEntityActivity* g_pAIActivity = &kAIGameActivity;

const SEntity* AIWorkerEntity(const SAIEntity* worker) { return worker != nullptr ? worker->pEntity : nullptr; }

}  // namespace

const SAIEntityActivity& AIGameEntityActivity() { return kAIGameActivity; }
// The pointer is kept, not the table's contents, so the table must outlive its use. Fill every
// entry: callers do not check them, and the fields default to null.
void AISetEntityActivity(const SAIEntityActivity* activity) {
  g_pAIActivity = activity != nullptr ? activity : &kAIGameActivity;
}
const SAIEntityActivity& AIGetEntityActivity() { return *g_pAIActivity; }

bool IsWorkerBuilding(const SAIEntity* worker, const SEntity* building) {
  const SEntity* entity = AIWorkerEntity(worker);
  if (entity == nullptr) return false;
  const SAIEntityActivity& activity = AIGetEntityActivity();
  // A worker building A with an order for B queued counts for both: A matches here, B in the queue
  // below.
  if (activity.pfnIsBuilding(entity) && (building == nullptr || activity.pfnBuildTarget(entity) == building))
    return true;
  return activity.pfnIsQueued(entity, eCmdBuild, building);
}

bool IsWorkerRepairing(const SAIEntity* worker, const SEntity* building) {
  const SEntity* entity = AIWorkerEntity(worker);
  if (entity == nullptr) return false;
  const SAIEntityActivity& activity = AIGetEntityActivity();
  // Only current work counts here; unlike building, a waiting order is not looked at.
  return activity.pfnIsRepairing(entity) && (building == nullptr || activity.pfnBuildTarget(entity) == building);
}

bool IsWorkerBusyBuilding(const SAIEntity* worker, const SEntity* building) {
  return IsWorkerBuilding(worker, building) || IsWorkerRepairing(worker, building);
}

bool IsWorkerFreeForBuilding(const SAIEntity* worker) {
  const SEntity* entity = AIWorkerEntity(worker);
  if (entity == nullptr) return false;
  // A worker without a builder element is not refused here; the queue alone then decides.
  if (const CAIE* builder = worker->apElements[eAIElementBuilder]) {
    const DWORD job = builder->GetJobKind();
    if (builder->IsBuildLocked() || job == kAIJobKindBuildingA || job == kAIJobKindBuildingB) return false;
  }
  return !AIGetEntityActivity().pfnIsQueued(entity, eCmdBuild, nullptr);
}

bool IsWorkerHarvesting(const SAIEntity* worker) {
  const SEntity* entity = AIWorkerEntity(worker);
  if (entity == nullptr) return false;
  const SAIEntityActivity& activity = AIGetEntityActivity();
  return activity.pfnIsHarvestWork(entity) || activity.pfnIsQueued(entity, eCmdHarvest, nullptr);
}

bool CanReachOtherLands(const CAIPlayer* player) {
  (void)player;
  return false;
}
