#include "game/SimulationOrders.h"

#include <cstring>

#include "game/SimulationScript.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/EntityRefs.h"

namespace {

// Until the command container's issue functions for the movement family
// are there, a movement order is built and queued here the way the issue
// function does it: nothing without a live unit, the command with the
// player, no AI order, the target, the parameter and the flags, then
// CommandContainer::Queue. Each of these is to become a call of the issue
// function of the same name.
CommandContainer* SimOrderContainer(const CEntityRefArray& units) {
  if (g_pGameServer == nullptr || NEntityRefs::FirstAlive(units) == nullptr) return nullptr;
  return g_pGameServer->GetCommandContainer();
}

void SimIssueMove(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target) {
  CommandContainer* container = SimOrderContainer(units);
  if (container == nullptr) return;
  container->Queue(new CmdMove(container->GetControl(), &units, order.ucPlayer, 0, &target,
                               static_cast<BYTE>(order.adwNumbers[0]), 0, 0, 0.0f, 0.0f));
}

void SimIssuePatrol(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target) {
  CommandContainer* container = SimOrderContainer(units);
  if (container == nullptr) return;
  container->Queue(new CmdPatrol(container->GetControl(), &units, order.ucPlayer, 0, &target, 0, 0));
}

void SimIssueFormation(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target) {
  CommandContainer* container = SimOrderContainer(units);
  if (container == nullptr) return;
  container->Queue(new CmdFormation(container->GetControl(), &units, order.ucPlayer, 0, &target,
                                    static_cast<BYTE>(order.adwNumbers[0]), 0, -360.0f));
}

template <typename TCommand>
void SimIssuePlain(const CEntityRefArray& units, const SSimOrder& order, const Complexid&) {
  CommandContainer* container = SimOrderContainer(units);
  if (container == nullptr) return;
  container->Queue(new TCommand(container->GetControl(), &units, order.ucPlayer, 0, nullptr,
                                static_cast<BYTE>(order.adwNumbers[0]), 0));
}

// Orders with a null issue function are read and reported as not available
// yet; their issue functions join the table as they come.
const SSimOrderKind kSimOrderKinds[] = {
    {"move", "To", &SimIssueMove},
    {"stop", "", &SimIssuePlain<CmdStop>},
    {"hold", "", &SimIssuePlain<CmdHoldPosition>},
    {"pause", "o", &SimIssuePlain<CmdPause>},
    {"passivemove", "", &SimIssuePlain<CmdPassiveMove>},
    {"patrol", "T", &SimIssuePatrol},
    {"formation", "To", &SimIssueFormation},
    {"attack", "To", nullptr},
    {"build", "Cn", nullptr},
    {"produce", "n", nullptr},
    {"cancelproduction", "n", nullptr},
    {"harvest", "T", nullptr},
    {"garrison", "E", nullptr},
    {"ungarrison", "T", nullptr},
    {"rally", "T", nullptr},
    {"selfkill", "", nullptr},
    {"aggression", "n", nullptr},
    {"autorepair", "n", nullptr},
    {"autocast", "nn", nullptr},
    {"activateweapon", "n", nullptr},
    {"pickup", "E", nullptr},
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
