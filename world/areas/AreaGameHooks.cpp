/*
 * Connects the area records to the running game by pointing their two global hooks at functions
 * that reach the command container and the player records, and clears them again only where they
 * still point here.
 */
#include "world/areas/AreaGameHooks.h"

#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/areas/AreaEntity.h"
#include "world/entities/Entity.h"

void AreaGameIssuePassiveMove(SEntity* entity) {
  if (entity == nullptr || g_pGameServer == nullptr) return;
  CommandContainer* commands = g_pGameServer->GetCommandContainer();
  if (commands == nullptr) return;
  commands->IssuePassiveMove(CommandContainer::Alone(entity), entity->Owner, 0, kCmdFlagGSCommand | kCmdFlagPrev);
}

// The player records keep the areas' values.
static_assert(kRelationAlly == 0 && kRelationNeutral == 1 && kRelationEnemy == 2);

// Passes the value on unconverted, which is right only while the assertion above holds.
LONG AreaGameRelation(int player, int other) { return GetPlayerRelation(player, other); }

void InstallAreaGameHooks() {
  g_pfnAreaIssuePassiveMove = &AreaGameIssuePassiveMove;
  g_pfnAreaRelation = &AreaGameRelation;
}

void RemoveAreaGameHooks() {
  if (g_pfnAreaIssuePassiveMove == &AreaGameIssuePassiveMove) g_pfnAreaIssuePassiveMove = nullptr;
  if (g_pfnAreaRelation == &AreaGameRelation) g_pfnAreaRelation = nullptr;
}
