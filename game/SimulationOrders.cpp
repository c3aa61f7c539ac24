#include "game/SimulationOrders.h"

#include <cstring>
#include <string>

#include "game/SimulationScript.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

// Each order calls the command container's issue function that a peer's
// order message calls, with the script's player, the order's numbers and no
// flags; nothing runs without a game.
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
            const SEntityType* type) {                                                          \
    (void)target;                                                                               \
    (void)type;                                                                                 \
    if (CommandContainer* c = SimOrderContainer()) c->call;                                    \
  }

VORNA_SIM_ORDER(SimIssueMove, IssueMove(units, order.ucPlayer, target, SimOrderNumber(order, 0), 0, 0, 0.0f, 0.0f))
VORNA_SIM_ORDER(SimIssueStop, IssueStop(units, order.ucPlayer, 0, 0))
VORNA_SIM_ORDER(SimIssueHold, IssueHoldPosition(units, order.ucPlayer, 0, 0))
VORNA_SIM_ORDER(SimIssuePause, IssuePause(units, order.ucPlayer, SimOrderNumber(order, 0), 0))
VORNA_SIM_ORDER(SimIssuePassiveMove, IssuePassiveMove(units, order.ucPlayer, 0, 0))
VORNA_SIM_ORDER(SimIssuePatrol, IssuePatrol(units, order.ucPlayer, 0, 0, target))
VORNA_SIM_ORDER(SimIssueFormation, IssueFormation(units, order.ucPlayer, SimOrderNumber(order, 0), 0, target))
VORNA_SIM_ORDER(SimIssueAttack, IssueAttack(units, order.ucPlayer, 0, 0, target, order.adwNumbers[0]))
VORNA_SIM_ORDER(SimIssueBuild, IssueBuild(units, order.ucPlayer, 0, 0, target, SimOrderTypeIndex(type), 0))
VORNA_SIM_ORDER(SimIssueProduce, IssueProduce(units, order.ucPlayer, 0, 0, type))
VORNA_SIM_ORDER(SimIssueCancelProduction, IssueCancelProduction(units, order.ucPlayer, 0, 0, SimOrderNumber(order, 0)))
VORNA_SIM_ORDER(SimIssueHarvest, IssueHarvest(units, order.ucPlayer, 0, 0, target))
VORNA_SIM_ORDER(SimIssueGarrison, IssueGarrison(units, order.ucPlayer, 0, 0, target))
VORNA_SIM_ORDER(SimIssueUnGarrison, IssueUnGarrison(units, order.ucPlayer, 0, 0, target))
VORNA_SIM_ORDER(SimIssueRally, IssueSetRally(units, order.ucPlayer, 0, 0, target))
// Every unit of the order dies, not only the first (the order's "all").
VORNA_SIM_ORDER(SimIssueSelfKill, IssueSelfKill(units, order.ucPlayer, BYTE{1}, BYTE{0}))
VORNA_SIM_ORDER(SimIssueAggression, IssueSetAggression(units, order.ucPlayer, SimOrderNumber(order, 0), 0))
VORNA_SIM_ORDER(SimIssueAutoRepair, IssueAutoRepair(units, order.ucPlayer, 0, 0, SimOrderNumber(order, 0)))
VORNA_SIM_ORDER(SimIssueAutoCast,
                IssueAutoCast(units, order.ucPlayer, 0, 0, order.adwNumbers[0], SimOrderNumber(order, 1)))
VORNA_SIM_ORDER(SimIssueActivateWeapon, IssueActivateWeapon(units, order.ucPlayer, 0, 0, order.adwNumbers[0]))
VORNA_SIM_ORDER(SimIssuePickup, IssuePickupItem(units, order.ucPlayer, target, 0, 0))

#undef VORNA_SIM_ORDER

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
