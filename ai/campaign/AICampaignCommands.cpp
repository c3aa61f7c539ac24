/*
 * Turns the task orders of a campaign into running AI tactics. AICreateTaskTactic picks a builder
 * by the task's kind; the army builders first make the composition, then the places and routes,
 * and pass them all to the tactic through its order structure. A null result means that nothing
 * was created. The checks of places against the map stand apart: creation does not call them, so a
 * caller who wants them must run them beforehand.
 */
#include "ai/campaign/AICampaignCommands.h"

#include <cstring>

#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/campaign/AILocation.h"
#include "ai/objects/AIChainElement.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldIds.h"

namespace {

// Compared with the player's race both when naming and when creating the head-room tactic, so it
// must match the value GetRace returns.
constexpr BYTE kAICommandRaceDaravezaz = 2;

}  // namespace

LONG AITriggerWorkerMaximum(LONG given) {
  // Two inputs are special: 0 gives -1 and 999 gives 0. Any other number passes through, so 12
  // stays 12.
  if (given == 0) return -1;
  if (given == 999) return 0;
  return given;
}

const SEntityType* AITriggerTypeOf(int slot, LONG typeIndex) {
  // Type indices count from 1 here; zero and negative numbers name no type and never reach the
  // table.
  if (typeIndex <= 0) return nullptr;
  return GetPlayerEntityType(static_cast<int>(typeIndex), slot);
}

// Finds the index of the type in whichever table holds it, then looks up the same index in the
// slot's own table. A type at index 7 of another player's table fails because the slot's entry 7
// is a different object. The owner found on the way does not decide.
bool AIIsPlayersOwnType(int slot, const SEntityType* type) {
  DWORD index = 0;
  DWORD owner = 0;
  if (type == nullptr || !LocateEntityType(type, &index, &owner)) return false;
  return GetPlayerEntityType(static_cast<int>(index), slot) == type;
}

bool AIIsPlaceOnMap(const SAILocationEntry& place) {
  const MapPos& pos = place.mpPos;
  if (pos.sp.x < 0 || pos.sp.y < 0) return false;
  // Without a map grid only the sign of the coordinates can be judged, so any place that is not
  // negative passes.
  return pos.GetMapGrid() == nullptr || pos.IsOnGrid();
}

// Empty lists pass; a single place off the map fails the whole task.
bool AITaskPlacesOnMap(const SAITaskOrder& task) {
  auto all = [](const std::vector<SAILocationEntry>& list) {
    for (const SAILocationEntry& place : list)
      if (!AIIsPlaceOnMap(place)) return false;
    return true;
  };
  if (!AIIsPlaceOnMap(task.location) || !all(task.defend)) return false;
  for (const std::vector<SAILocationEntry>& route : task.routes)
    if (!all(route)) return false;
  // The protected place matters to one kind of task only, so the other kinds may leave it unset.
  return task.ucKind != kAITaskProtectArmy || AIIsPlaceOnMap(task.protect);
}

// Returns a new composition that the caller must hand on or delete, or null on refusal. A refused
// record is logged; a missing player is not.
CAIArmyComposition* AIBuildComposition(CAIPlayer* player, int slot, const SAIArmyComposition& record,
                                       float weightRise) {
  if (player == nullptr) return nullptr;
  if (record.entries.size() > kAITriggerMostCompositionEntries) {
    XxxLog("AI player %d: an army of %u composition entries is refused", slot + 1,
           static_cast<unsigned>(record.entries.size()));
    return nullptr;
  }
  // Every entry is checked before anything is created, so a refusal leaves no half-filled
  // composition behind. A record without entries is accepted and gives a composition with no unit
  // types.
  for (const SAIArmyCompositionEntry& entry : record.entries) {
    if (AITriggerTypeOf(slot, entry.iTypeIndex) == nullptr) {
      XxxLog("AI player %d: the army's type %d is not in the player's table", slot + 1,
             static_cast<int>(entry.iTypeIndex));
      return nullptr;
    }
  }
  auto* composition =
      AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, BYTE{0}, kAITriggerCompositionKind);
  for (const SAIArmyCompositionEntry& entry : record.entries)
    composition->AddUnitType(AITriggerTypeOf(slot, entry.iTypeIndex), entry.iNumber, entry.fRatio);
  composition->SetResourceTarget(record.fMaxResourceValue);
  // The rise is added to the priority of the record: 2.0 with a rise of 0.5 gives 2.5. Attack and
  // protect tasks pass 0 and keep the record's own value.
  composition->m_fPriority = record.fPriority + weightRise;
  return composition;
}

void AIBuildPlaceChain(CAIPlayer* player, const std::vector<SAILocationEntry>& list, CAIChain& chain) {
  // Appending keeps the order of the record. The new elements belong to the chain until a tactic
  // takes them.
  for (const SAILocationEntry& entry : list) chain.AddTail(AINew<CAILocation>(player, entry));
}

// Both parameters are plain pointers to the compiler, so the caller must really supply three lists
// and three chains. An empty list leaves its chain as it was, and the index of a route stays the
// same.
void AIBuildRoutes(CAIPlayer* player, const std::vector<SAILocationEntry> lists[3], CAIChain chains[3]) {
  for (int i = 0; i < 3; ++i) {
    for (const SAILocationEntry& entry : lists[i]) {
      // The trigger's wait is handed as it was written: the waypoint counts
      // it in seconds, and 666 keeps its meaning of waiting for the
      // designated units.
      chains[i].AddTail(AINew<CAITactics_Campaign_ArmyPatrol::CLocation>(
          player, CAILocation(entry), static_cast<float>(entry.iWaitMs), static_cast<BYTE>(entry.bHold != 0)));
    }
  }
}

// Names the class that AICreateTaskTactic would create for the same kind and race, without
// creating it. The two switches must be kept in step; an unknown kind gives null in both.
const char* AITaskTacticClass(BYTE kind, BYTE race) {
  switch (kind) {
    case kAITaskBase:
      return CAITactics_Campaign_MaintainBase::AIClassName();
    case kAITaskDefendArmy:
      return CAITactics_Campaign_ArmyDefend::AIClassName();
    case kAITaskPatrolArmy:
      return CAITactics_Campaign_ArmyPatrol::AIClassName();
    case kAITaskAttackArmy:
      return CAITactics_Campaign_AttackArmy::AIClassName();
    case kAITaskProtectArmy:
      return CAITactics_Campaign_ArmyProtectGroup::AIClassName();
    case kAITaskHeadRoomBase:
      return race == kAICommandRaceDaravezaz ? CAITactics_Daravezaz_HeadRoom::AIClassName()
                                             : CAITactics_Campaign_MaintainHeadRoomBase::AIClassName();
    default:
      return nullptr;
  }
}

namespace {

CAIThink* AICreateDefend(CAIPlayer* player, int slot, const SAITaskOrder& task) {
  // Comes before the places are built, so that a refused composition can return at once with
  // nothing to free.
  CAIArmyComposition* composition = AIBuildComposition(player, slot, task.composition, kAIDefendWeightRise);
  if (composition == nullptr) return nullptr;
  // The order points at this local place and the local chain, which are valid only until the
  // function returns. The tactic has to take what it needs while it is constructed.
  const CAILocation location(task.location);
  CAIChain areas;
  AIBuildPlaceChain(player, task.defend, areas);
  CAITactics_Campaign_ArmyDefend::SOrder order;
  order.pLocation = &location;
  order.pComposition = composition;
  order.dwFlags = CAITactics_Campaign_ArmyDefend::kFlagTakeAreas;
  order.pAreas = &areas;
  CAIThink* tactic = AINew<CAITactics_Campaign_ArmyDefend>(player, player, order);
  // Frees only what the tactic left in the chain.
  areas.DeleteAll();
  return tactic;
}

CAIThink* AICreatePatrol(CAIPlayer* player, int slot, const SAITaskOrder& task) {
  const bool transported = (task.ucFlags & kAITaskTransport) != 0;
  // Built even for a transported patrol that will not use it, so a faulty army record refuses the
  // task in either case.
  CAIArmyComposition* composition = AIBuildComposition(player, slot, task.composition, kAIPatrolWeightRise);
  if (composition == nullptr) return nullptr;
  if (transported) {
    // A carried patrol keeps no composition: it takes none.
    composition->Delete();
    composition = nullptr;
  }
  const CAILocation location(task.location);
  CAIChain routes[3];
  AIBuildRoutes(player, task.routes, routes);
  CAITactics_Campaign_ArmyPatrol::SOrder order;
  order.pLocation = &location;
  order.pComposition = composition;
  order.dwFlags = CAITactics_Campaign_ArmyPatrol::kFlagsTakeLists;
  for (int i = 0; i < 3; ++i) order.apLists[i] = &routes[i];
  order.bTransported = transported ? 1 : 0;
  CAIThink* tactic = AINew<CAITactics_Campaign_ArmyPatrol>(player, player, order);
  // Whatever the tactic did not take over from the three routes is released here.
  for (CAIChain& route : routes) route.DeleteAll();
  return tactic;
}

CAIThink* AICreateAttack(CAIPlayer* player, int slot, const SAITaskOrder& task) {
  CAIArmyComposition* composition = AIBuildComposition(player, slot, task.composition, 0.0f);
  if (composition == nullptr) return nullptr;
  const CAILocation location(task.location);
  CAIChain areas;
  AIBuildPlaceChain(player, task.defend, areas);
  CAIChain routes[3];
  AIBuildRoutes(player, task.routes, routes);
  CAITactics_Campaign_AttackArmy::SOrder order;
  order.pLocation = &location;
  order.pAreas = &areas;
  for (int i = 0; i < 3; ++i) order.apLists[i] = &routes[i];
  // A negative delay counts as none: -5 becomes 0, while 90 is passed on as 90 seconds, which the
  // tactic itself converts to milliseconds.
  order.dwDelaySeconds = task.aiValues[0] > 0 ? static_cast<DWORD>(task.aiValues[0]) : 0;
  order.pComposition = composition;
  // The task's single float has a meaning for each kind: here it is what the resource target grows
  // by after each wave, in a protect task it is the radius.
  order.fResourceIncrement = task.fValue;
  // The three bytes of the trigger line in their order: a transported
  // (dropped) attack, a transported patrol, a dimension gate.
  order.bDropAttack = (task.ucFlags & kAITaskTransport) != 0 ? 1 : 0;
  order.bTransported = (task.ucFlags & kAITaskTransport2) != 0 ? 1 : 0;
  order.bDimensionGate = (task.ucFlags & kAITaskDimensionGate) != 0 ? 1 : 0;
  CAIThink* tactic = AINew<CAITactics_Campaign_AttackArmy>(player, player, order);
  // The tactic has already moved the areas and routes into its own chains, so these calls find
  // only leftovers.
  areas.DeleteAll();
  for (CAIChain& route : routes) route.DeleteAll();
  return tactic;
}

CAIThink* AICreateProtect(CAIPlayer* player, int slot, const SAITaskOrder& task) {
  CAIArmyComposition* composition = AIBuildComposition(player, slot, task.composition, 0.0f);
  if (composition == nullptr) return nullptr;
  const CAILocation location(task.location);
  // A protect task has two places: the one where its army stands and the one it protects. Both are
  // locals that must last until the tactic is constructed.
  const CAILocation protect(task.protect);
  CAITactics_Campaign_ArmyProtectGroup::SOrder order;
  order.pLocation = &location;
  order.pComposition = composition;
  order.fRadius = task.fValue;
  order.pProtectLocation = &protect;
  return AINew<CAITactics_Campaign_ArmyProtectGroup>(player, player, order);
}

}  // namespace

// Null stands for a missing player, an unknown kind or a refused composition alike; the caller
// cannot tell them apart from the result.
CAIThink* AICreateTaskTactic(CAIPlayer* player, int slot, const SAITaskOrder& task) {
  if (player == nullptr) return nullptr;
  switch (task.ucKind) {
    case kAITaskBase: {
      CAITactics_Campaign_MaintainBase::SOrder order;
      order.location = CAILocation(task.location);
      // The three worker numbers are passed on as they stand; AITriggerWorkerMaximum is not
      // applied here.
      for (int i = 0; i < 3; ++i) order.alWorkers[i] = task.aiValues[i];
      return CAITactics_Campaign_MaintainBase::Make(player, order);
    }
    case kAITaskDefendArmy:
      return AICreateDefend(player, slot, task);
    case kAITaskPatrolArmy:
      return AICreatePatrol(player, slot, task);
    case kAITaskAttackArmy:
      return AICreateAttack(player, slot, task);
    case kAITaskProtectArmy:
      return AICreateProtect(player, slot, task);
    case kAITaskHeadRoomBase:
      // Each such order of the other races creates a tactic of its own for the place given.
      if (player->GetRace() != kAICommandRaceDaravezaz)
        return AINew<CAITactics_Campaign_MaintainHeadRoomBase>(player, player, CAILocation(task.location));
      // One head-room tactic serves the player, wherever the place.
      if (CAIThink* existing = player->FindThinkNode(CAITactics_Daravezaz_HeadRoom::AIClassName())) return existing;
      // Reached only when the player has no such tactic yet. A second order returns the first
      // one's pointer, so the result is not always a new object, and the place of the task is not
      // used.
      return AINew<CAITactics_Daravezaz_HeadRoom>(player, player);
    default:
      return nullptr;
  }
}

bool AISetTaskProtectGroup(CAIThink* tactic, const SAILocationEntry& at, bool protector) {
  // The cast gives null for a null pointer as well as for a tactic of another class, so both end
  // in false with nothing changed.
  auto* group = dynamic_cast<CAITactics_Campaign_ArmyProtectGroup*>(tactic);
  if (group == nullptr) return false;
  CAILocation location(at);
  if (protector)
    group->SetProtectorArea(location);
  else
    group->SetProtectedArea(location);
  return true;
}
