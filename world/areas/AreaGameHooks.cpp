#include "world/areas/AreaGameHooks.h"

#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/areas/AreaEntity.h"
#include "world/entities/Entity.h"

void AreaGameIssuePassiveMove(SEntity* entity) {
  if (entity == nullptr || g_pGameServer == nullptr) return;
  CommandContainer* commands = g_pGameServer->GetCommandContainer();
  if (commands == nullptr) return;
  commands->IssuePassiveMove(CommandContainer::Alone(entity), entity->Owner, 0, kCmdFlagGSCommand | kCmdFlagPrev);
}

void InstallAreaGameHooks() { g_pfnAreaIssuePassiveMove = &AreaGameIssuePassiveMove; }

void RemoveAreaGameHooks() {
  if (g_pfnAreaIssuePassiveMove == &AreaGameIssuePassiveMove) g_pfnAreaIssuePassiveMove = nullptr;
}
