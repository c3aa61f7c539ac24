#include "game/SimulationOrders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/SimulationChecks.h"
#include "game/SimulationScript.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

// Each order calls the command container's issue function that a peer's
// order message calls, with the script's player, the order's numbers and the
// caller's flags; nothing runs without a game.
CommandContainer* SimOrderContainer() {
  return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
}

BYTE SimOrderNumber(const SSimOrder& order, int index) { return static_cast<BYTE>(order.adwNumbers[index]); }

// The index of the type in its table (a player's copy has the index of
// its global record).
WORD SimOrderTypeIndex(const SEntityType* type) {
  DWORD index = 0;
  DWORD owner = 0;
  return type != nullptr && LocateEntityType(type, &index, &owner) ? static_cast<WORD>(index) : WORD{0};
}

#define VORNA_SIM_ORDER(name, call)                                                             \
  void name(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target,     \
            const SEntityType* type, DWORD flags) {                                             \
    (void)target;                                                                               \
    (void)type;                                                                                 \
    (void)flags;                                                                                \
    if (CommandContainer* c = SimOrderContainer()) c->call;                                    \
  }

VORNA_SIM_ORDER(SimIssueMove, IssueMove(units, order.ucPlayer, target, SimOrderNumber(order, 0), flags, 0, 0.0f, 0.0f))
VORNA_SIM_ORDER(SimIssueStop, IssueStop(units, order.ucPlayer, 0, flags))
VORNA_SIM_ORDER(SimIssueHold, IssueHoldPosition(units, order.ucPlayer, 0, flags))
VORNA_SIM_ORDER(SimIssuePause, IssuePause(units, order.ucPlayer, SimOrderNumber(order, 0), flags))
VORNA_SIM_ORDER(SimIssuePassiveMove, IssuePassiveMove(units, order.ucPlayer, 0, flags))
VORNA_SIM_ORDER(SimIssuePatrol, IssuePatrol(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueFormation, IssueFormation(units, order.ucPlayer, SimOrderNumber(order, 0), flags, target))
VORNA_SIM_ORDER(SimIssueAttack, IssueAttack(units, order.ucPlayer, 0, flags, target, order.adwNumbers[0]))
VORNA_SIM_ORDER(SimIssueBuild, IssueBuild(units, order.ucPlayer, 0, flags, target, SimOrderTypeIndex(type), 0))
VORNA_SIM_ORDER(SimIssueProduce, IssueProduce(units, order.ucPlayer, 0, flags, type))
VORNA_SIM_ORDER(SimIssueCancelProduction, IssueCancelProduction(units, order.ucPlayer, 0, flags, SimOrderNumber(order, 0)))
VORNA_SIM_ORDER(SimIssueHarvest, IssueHarvest(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueGarrison, IssueGarrison(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueUnGarrison, IssueUnGarrison(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueRally, IssueSetRally(units, order.ucPlayer, 0, flags, target))
// Every unit of the order dies, not only the first (the order's "all").
VORNA_SIM_ORDER(SimIssueSelfKill, IssueSelfKill(units, order.ucPlayer, BYTE{1}, DWORD{flags}))
VORNA_SIM_ORDER(SimIssueAggression, IssueSetAggression(units, order.ucPlayer, SimOrderNumber(order, 0), flags))
VORNA_SIM_ORDER(SimIssueAutoRepair, IssueAutoRepair(units, order.ucPlayer, 0, flags, SimOrderNumber(order, 0)))
VORNA_SIM_ORDER(SimIssueAutoCast,
                IssueAutoCast(units, order.ucPlayer, 0, flags, order.adwNumbers[0], SimOrderNumber(order, 1)))
VORNA_SIM_ORDER(SimIssueActivateWeapon, IssueActivateWeapon(units, order.ucPlayer, 0, flags, order.adwNumbers[0]))
VORNA_SIM_ORDER(SimIssuePickup, IssuePickupItem(units, order.ucPlayer, target, 0, flags))

#undef VORNA_SIM_ORDER

// The wall's centre is the order's cell; its third value is 0.
void SimIssueWall(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target,
                  const SEntityType* type, DWORD flags) {
  CommandContainer* c = SimOrderContainer();
  MapPos centre;
  if (c == nullptr || !target.GetMapPos(&centre)) return;
  c->IssueBuildWall(units, order.ucPlayer, 0, flags, centre, SimOrderTypeIndex(type), order.afDecimals[0],
                    order.afDecimals[1], 0.0f);
}

// Orders with a null issue function are read and reported as not available
// yet (every order has one at present).
const SSimOrderKind kSimOrderKinds[] = {
    {"move", "To", &SimIssueMove},
    {"stop", "", &SimIssueStop},
    {"hold", "", &SimIssueHold},
    {"pause", "o", &SimIssuePause},
    {"passivemove", "", &SimIssuePassiveMove},
    {"patrol", "T", &SimIssuePatrol},
    {"formation", "To", &SimIssueFormation},
    {"attack", "To", &SimIssueAttack},
    {"build", "CY", &SimIssueBuild},
    {"wall", "CYdd", &SimIssueWall},
    {"produce", "Y", &SimIssueProduce},
    {"cancelproduction", "n", &SimIssueCancelProduction},
    {"harvest", "T", &SimIssueHarvest},
    {"garrison", "E", &SimIssueGarrison},
    {"ungarrison", "T", &SimIssueUnGarrison},
    {"rally", "T", &SimIssueRally},
    {"selfkill", "", &SimIssueSelfKill},
    {"aggression", "n", &SimIssueAggression},
    {"autorepair", "n", &SimIssueAutoRepair},
    {"autocast", "nn", &SimIssueAutoCast},
    {"activateweapon", "n", &SimIssueActivateWeapon},
    {"pickup", "E", &SimIssuePickup},
};

}  // namespace

const SSimOrderKind* GetSimOrderKinds(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof(kSimOrderKinds) / sizeof(kSimOrderKinds[0]));
  return kSimOrderKinds;
}

int FindSimOrderKind(const char* name) {
  int count = 0;
  const SSimOrderKind* kinds = GetSimOrderKinds(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(kinds[i].pszName, name) == 0) return i;
  return -1;
}

const SSimOrderKind* GetSimOrderKind(int index) {
  int count = 0;
  const SSimOrderKind* kinds = GetSimOrderKinds(&count);
  return index >= 0 && index < count ? &kinds[index] : nullptr;
}

bool SimOrderNamesType(const SSimOrderKind& kind) { return std::strchr(kind.pszArguments, 'Y') != nullptr; }

const SEntityType* FindSimOrderType(const SSimOrder& order) {
  WORD index = 0;
  if (order.dwOrderTypeId != 0) {
    index = GetEntityTypeIndexByUniqueId(order.dwOrderTypeId);
  } else if (!order.strOrderType.empty()) {
    std::string name = order.strOrderType;
    for (char& c : name)
      if (c == '_') c = ' ';
    for (WORD i = 1; i <= g_wEntityTypeCount && index == 0; ++i) {
      const SEntityType* global = GetEntityType(i);
      if (global != nullptr && name == global->szName.GetText()) index = i;
    }
  }
  return index != 0 ? GetPlayerEntityType(index, order.ucPlayer) : nullptr;
}

namespace {

// The entities the order names, in its order (slots through slotOf): each
// listed slot with the entity there (null for none), or the player's live
// entities of the type.
std::vector<SSimOrderUnit> SimSelectUnits(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf) {
  std::vector<SSimOrderUnit> units;
  if (order.dwTypeId == 0) {
    for (WORD saved : order.slots) {
      const WORD slot = slotOf(saved);
      SEntity* e = slot != 0 && slot < kEntityTableSize ? g_pEntityTable[slot].Id.Resolve() : nullptr;
      units.push_back({saved, e});
    }
    return units;
  }
  if (order.ucPlayer >= kPlayerSlotCount) return units;
  int left = order.iTypeCount;
  SEntityOwnerIterator it(order.ucPlayer);
  std::vector<SEntity*> found;
  while (SEntity* e = it.Next())
    if (e->DeadTime == 0 && e->pType != nullptr && e->pType->etiIndex.dwUniqueId == order.dwTypeId)
      found.push_back(e);
  // Slot order, whatever order the think chain holds them in.
  std::sort(found.begin(), found.end(), [](const SEntity* a, const SEntity* b) { return a->Id.wId < b->Id.wId; });
  for (SEntity* e : found) {
    if (left == 0) break;
    units.push_back({e->Id.wId, e});
    if (left > 0) --left;
  }
  return units;
}

}  // namespace

void GiveSimOrder(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf, DWORD flags,
                  const std::function<void(const char* name, const std::string& why)>& refuse) {
  const SSimOrderKind* kind = GetSimOrderKind(order.iOrder);
  if (kind == nullptr) return;
  if (kind->pfnIssue == nullptr) {
    refuse(kind->pszName, "not available yet");
    return;
  }
  const SEntityType* type = nullptr;
  if (SimOrderNamesType(*kind)) {
    type = FindSimOrderType(order);
    if (type == nullptr) {
      refuse(kind->pszName, "player " + std::to_string(order.ucPlayer) + " has no type \"" +
                                (order.dwOrderTypeId != 0 ? std::to_string(order.dwOrderTypeId) : order.strOrderType) +
                                "\"");
      return;
    }
  }
  const std::vector<SSimOrderUnit> named = SimSelectUnits(order, slotOf);
  SSimOrderTarget checked;
  checked.kind = order.target.kind;
  if (order.target.kind == SSimTarget::kEntity) {
    checked.wSlot = order.target.wSlot;
    const WORD slot = slotOf(order.target.wSlot);
    checked.pEntity = slot != 0 && slot < kEntityTableSize ? g_pEntityTable[slot].Id.Resolve() : nullptr;
  } else if (order.target.kind == SSimTarget::kCell) {
    // A cell of the map the first unit stands on.
    for (const SSimOrderUnit& unit : named) {
      if (unit.pEntity == nullptr || unit.pEntity->DeadTime != 0) continue;
      checked.cell.FromCell(unit.pEntity->mpPos.eidMap, order.target.x, order.target.y);
      checked.cell.FloatFromCell();
      checked.bCell = true;
      break;
    }
  }
  std::vector<std::string> faults;
  const std::vector<SEntity*> taken = SimCheckOrder(order, *kind, named, checked, type, faults);
  for (const std::string& fault : faults) refuse(kind->pszName, fault);
  if (taken.empty()) return;
  CEntityRefArray units;
  for (SEntity* e : taken) units.Add(NEntityRefs::ToRef(e->Id));
  Complexid target;
  if (checked.pEntity != nullptr) {
    target.AssignEntityId(checked.pEntity->Id);
  } else if (checked.bCell) {
    target.AssignMapPos(checked.cell);
  }
  kind->pfnIssue(units, order, target, type, flags);
}
