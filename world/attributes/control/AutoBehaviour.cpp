/*
 * Gives idle entities work of their own: builders look for sites, repairers for buildings that
 * need a worker, garrison hosts move toward entities coming to them, and followers keep up with
 * their leader. Each Think sweeps its control's awake thinkers through AutoEachAwake, which puts
 * them back to sleep before the entity is looked at, so the searches run at intervals and not
 * every frame. Building and repairing go out as commands through the server's command container,
 * while pick-up and following call the move controller directly.
 */
#include "world/attributes/control/AutoBehaviour.h"

#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The best builder count a site starts against.
constexpr LONG kAutoNoBestCount = 255;

bool AutoGarrisoned(const SEntity* entity) {
  return g_pCAGarrison != nullptr &&
         (g_pCAGarrison->GetGarrisonedFlag(entity) || g_pCAGarrison->IsGarrisonedIn(entity, nullptr));
}

// The common skips: moving under an order, working on a building, inside
// a host.
bool AutoIsBusy(const SEntity* entity) {
  // The tests run in this order, and a missing build or garrison controller counts as not busy.
  if ((entity->dwFlags2 & kAutoMovingUnderOrder) != 0) return true;
  if (g_pCABuild != nullptr && g_pCABuild->GetTargetEntity(entity) != nullptr) return true;
  return AutoGarrisoned(entity);
}

Complexid AutoSavedPos(const SEntity* entity) {
  // The entity's present position is the starting value, so it is what remains when there is no
  // move controller.
  MapPos saved = entity->mpPos;
  if (g_pCAMove != nullptr) g_pCAMove->GetSavedMapPos(&saved, entity);
  Complexid target;
  target.AssignMapPos(saved);
  return target;
}

CommandContainer* AutoCommands() { return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr; }

// Each awake thinker of the control, after it was put to sleep again.
template <class Visit>
void AutoEachAwake(CXxxLinkChain& active, DWORD sleep, Visit visit) {
  // The awake thinkers are copied out first, because sleeping them and the visits' own calls can
  // change the chain while it is being walked. The copies are plain pointers, so a visit must not
  // delete a thinker that comes later in the list.
  std::vector<CEntityThinker*> awake;
  active.StartIteration();
  while (CXxxLinkItem* item = active.Next()) awake.push_back(static_cast<CEntityThinker*>(static_cast<CThinker*>(item)));
  for (CEntityThinker* thinker : awake) {
    // Sleeping before the visit lets a visit that sets a thinker idle have the last word. A visit
    // that returns false ends the sweep, and the thinkers after it have not been put to sleep by
    // it.
    thinker->Sleep(sleep);
    if (thinker->m_pEntity != nullptr && !visit(thinker->m_pEntity)) return;
  }
}

}  // namespace

// Returns the first suitable site without workers at once, otherwise one with few workers, or
// null. Without the build controller no site qualifies.
SEntity* FindBuildSite(SEntity* builder, int radius) {
  if (builder == nullptr || g_pCAOnBuild == nullptr) return nullptr;
  SEntity* best = nullptr;
  LONG bestCount = kAutoNoBestCount;
  for (SEntity* site : CollectEntitiesAround(builder, radius, "FindBuildSite", __LINE__)) {
    const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
    if (part == nullptr || site->Owner != builder->Owner || g_pCAOnBuild->IsBuilt(site) || site->DeadTime != 0) continue;
    if (!g_pCAOnBuild->NeedsWorker(site, builder)) continue;
    if (g_pCABuild == nullptr || !g_pCABuild->CanBuildType(builder, site->pType) || part->Clearing != 0) continue;
    if (part->WorkerCount == 0) return site;
    // A later site must have at least two workers fewer than the best so far: after a site with 3,
    // one with 2 is passed over and one with 1 is taken.
    if (part->WorkerCount + 1 < bestCount) {
      best = site;
      bestCount = part->WorkerCount;
    }
  }
  return best;
}

void AutoBuild::Think() {
  AutoEachAwake(ActiveChain, kAutoSleepFrames, [](SEntity* builder) {
    if (AutoIsBusy(builder)) return true;
    // A builder with any queued command is left alone, so the ClearCommands below does not cost it
    // a waiting order.
    if (g_pACommand != nullptr && g_pACommand->GetQueueLength(builder) != 0) return true;
    SEntity* site = FindBuildSite(builder, kAutoBuildRadius);
    CommandContainer* commands = AutoCommands();
    if (site == nullptr || commands == nullptr) return true;
    if (g_pACommand != nullptr) g_pACommand->ClearCommands(builder);
    commands->IssueMove(CommandContainer::Alone(builder), builder->Owner, AutoSavedPos(builder), eTypeBuild,
                        kCmdFlagAttackMove | kCmdFlagGSCommand, 0, 0.0f, 0.0f);
    commands->IssueBuild(CommandContainer::Alone(builder), builder->Owner, 0, kCmdFlagPrev, CommandContainer::TargetOf(site),
                         static_cast<WORD>(site->pType->etiIndex.index), 0);
    return true;
  });
}

void AutoRepair::Think() {
  AutoEachAwake(ActiveChain, kAutoSleepFrames, [](SEntity* repairer) {
    if (AutoIsBusy(repairer) || g_pCAOnBuild == nullptr) return true;
    SEntity* building = nullptr;
    // Takes the first match in the order of the collection, with no comparison of distance or
    // worker count.
    for (SEntity* other : CollectEntitiesAround(repairer, kAutoRepairRadius, "AutoRepair", __LINE__))
      if (g_pCAOnBuild->GetOnBuildPart(other) != nullptr && g_pCAOnBuild->IsBuilt(other) &&
          g_pCAOnBuild->NeedsWorker(other, repairer)) {
        building = other;
        break;
      }
    CommandContainer* commands = AutoCommands();
    if (building == nullptr || commands == nullptr) return true;
    if (g_pACommand != nullptr) g_pACommand->RemoveGSCommands(repairer);
    // The move to the saved position is added only when nothing is left in the queue; with
    // commands remaining, only the build order is issued.
    if (g_pACommand == nullptr || g_pACommand->GetQueueLength(repairer) == 0)
      commands->IssueMove(CommandContainer::Alone(repairer), repairer->Owner, AutoSavedPos(repairer), eTypeBackToFormPos,
                          kCmdFlagAttackMove | kCmdFlagGSCommand, 0, 0.0f, 0.0f);
    commands->IssueBuild(CommandContainer::Alone(repairer), repairer->Owner, 0, kCmdFlagPrev | kCmdFlagGSCommand,
                         CommandContainer::TargetOf(building), static_cast<WORD>(building->pType->etiIndex.index), 0);
    return true;
  });
}

void AutoPickUp::Think() {
  CXxxLinkChain& active = ActiveChain;
  AutoEachAwake(active, kAutoSleepFrames, [](SEntity* host) {
    GarrisonHostPart* part = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(host) : nullptr;
    if (part == nullptr) return true;
    if (g_pACommand != nullptr && g_pACommand->GetQueueLength(host) != 0) return true;
    if (g_pCAMove != nullptr && g_pCAMove->IsAreaDone(host)) return true;
    SEntity* nearest = part->m_Coming.FindNearest(host->fpCenterPos.x, host->fpCenterPos.y, false);
    // Any free space is enough: capacity 5 with 4.5 occupied still sends the host, whatever the
    // size of the one coming.
    if (nearest == nullptr || static_cast<float>(part->m_ucCapacity) - part->m_fOccupiedSpace <= 0.0f) {
      // Woken again when an entity announces itself.
      part->GetWaitingThinker()->SetIdle();
      return false;
    }
    if (g_pCAMove != nullptr)
      g_pCAMove->MoveTo(host, CommandContainer::TargetOf(nearest), eTypeOnGarrisonPickUp, kAutoPickUpMoveFlags, nullptr, 0.0f, 0.0f);
    return true;
  });
}

void FollowControl::Think() {
  AutoEachAwake(ActiveChain, kAutoFollowSleepFrames, [](SEntity* follower) {
    MovePart* part = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(follower) : nullptr;
    if (part == nullptr) return true;
    // Busy moving on the ground.
    if (part->GetState() != CThinker::IDLE && follower->ucLayer != 1) return true;
    SEntity* leader = part->MoverId.Resolve();
    // With the leader gone or dead the follow thinker goes idle instead of waking again after its
    // sleep.
    if (leader == nullptr || leader->DeadTime != 0) {
      part->GetFollow()->SetIdle();
      return true;
    }
    const Complexid target = CommandContainer::TargetOf(leader);
    // Close enough already: no new move, and the distance is measured again after the next sleep.
    if (DistanceToComplexid(follower, target, true) < kAutoFollowDistance) return true;
    g_pCAMove->MoveTo(follower, target, eTypeFollow, part->FollowFlags, nullptr, 0.0f, kAutoFollowMaxRange);
    return true;
  });
}
