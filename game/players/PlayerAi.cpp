// The computer players of a starting game and the players' handicap
// factors.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "ai/AIBattleSimulation.h"
#include "ai/AIConsole.h"
#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/army/AITacticsGuideCritters.h"
#include "ai/chat/AIChat.h"
#include "ai/debug/AIDebugView.h"
#include "ai/entities/AIEntity.h"
#include "ai/service/AIBattleService.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "game/SimulationAi.h"
#include "game/session/GameControl.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/interface/UiMessages.h"
#include "gameserver/server/GameServer.h"
#include "triggers/TriggerAIActions.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"

namespace {

// The ally chat's way out: its orders as AI chat messages of the local
// player, its answers as the local player's chat lines to the allies.
void AiChatSendMessage(BYTE player, const BYTE* payload, DWORD size) {
  SNetMsgAIChat message;
  message.payload.assign(payload, payload + size);
  const std::vector<BYTE> record = NetEncode(message);
  (void)CNetGamePeer::SendGameMessage(player, record.data(), static_cast<DWORD>(record.size()), 0);
}
void AiChatSay(int aiIndex, const char* text) {
  char line[1024];
  std::snprintf(line, sizeof(line), ".ai%d %s", aiIndex, text != nullptr ? text : "");
  ui::SendChatText(ui::kChatToAllies, line);
}
const SAIChatHooks kAiChatHooks = {.pfnSendMessage = &AiChatSendMessage, .pfnSay = &AiChatSay};

// The difficulty's factor of a skirmish AI's handicap: easy, medium, hard,
// very hard; 1 for another value.
float DifficultyFactor(LONG difficulty) {
  switch (difficulty) {
    case 0: return 0.7f;
    case 1: return 0.9f;
    case 2: return 1.0f;
    case 3: return 1.15f;
    default: return 1.0f;
  }
}

ServerSide* AiServerSide() { return g_pGameServer != nullptr ? g_pGameServer->m_pServerSide : nullptr; }

// What the computer players read of their slots' players.
LONG AiFactDifficulty(int slot) {
  const CPlayer* player = CPlayer::Get(slot);
  return player != nullptr ? player->m_iDifficulty : 2;
}
LONG AiFactNationId(int slot) {
  const CPlayer* player = CPlayer::Get(slot);
  return player != nullptr ? player->GetNationId() : 0;
}
const char* AiFactName(int slot) {
  const CPlayer* player = CPlayer::Get(slot);
  return player != nullptr ? player->GetName() : nullptr;
}
bool AiFactTeamMelee() { return g_PlayerSession.IsTeamMelee(); }
// The multiple-instance switch counts only in a game of one machine.
bool AiFactMultipleInstance() { return AIIsRushMode() && !g_GameControl.IsMultiplayer(); }
// The strategy choices stay as every machine started them.
bool AiFactManyMachines() { return g_GameControl.IsMultiplayer(); }
// A network game by the start block every peer and every replay read: it
// carries the machines' part.
bool AiFactNetworkStart() { return CNet::GetPeer() != nullptr && CNet::GetPeer()->HasStartTable(); }
const SAIPlayerFacts kAiPlayerFacts = {&AiFactDifficulty, &AiFactNationId, &AiFactName, &AiFactTeamMelee,
                                       &AiFactMultipleInstance};

// The battle-simulation service runs only where no peer shares the game
// (a headless run or a single-player session).
bool AiFactOneMachine() { return !g_GameControl.IsMultiplayer(); }
SAIBattleServiceFacts BattleServiceFacts() {
  SAIBattleServiceFacts facts;
  facts.pfnIsOneMachine = &AiFactOneMachine;
  return facts;
}

// The holder of the slot. Type 3 plays by itself (its race strategy),
// every other slot by the scenario; no computer player follows a script
// of orders (the scenario's script stand-in is retired).
void CreateHolder(int id) {
  SPlayerRecord* slot = CPlayer::Get(id)->SlotRecord();
  if (slot == nullptr) return;
  delete slot->pAIHolder;
  slot->pAIHolder = nullptr;
  try {
    slot->pAIHolder = new CAIPlayerHolder(id, AiServerSide());
  } catch (std::bad_alloc&) {
    throw CXxxException(XXX_E_OUTOFMEMORY);
  }
  if (CPlayer::Get(id)->GetType() == kPlayerTypeSkirmishAI && id < kPlayerNormalCount)
    slot->pAIHolder->SetSelfDriven();
  else
    slot->pAIHolder->SetScenarioDriven();
}

}  // namespace

void CPlayer::InitHandicap(CPlayer& player) {
  SPlayerRecord* slot = player.SlotRecord();
  if (slot == nullptr) return;
  float f = static_cast<float>(player.m_iHandicap) * 0.01f;
  if (player.HasFlag(kPlayerFlagExisting) && player.GetType() == kPlayerTypeSkirmishAI)
    f *= DifficultyFactor(player.m_iDifficulty);
  // The record keeps the first three of the factors: f, 1/f, 1/f.
  const float inverse = f != 0.0f ? 1.0f / f : 0.0f;
  slot->afFactors[0] = f;
  slot->afFactors[1] = inverse;
  slot->afFactors[2] = inverse;
}

void CPlayer::InitAiPlayers(CXxxMemStream* stream) {
  for (int id = 0; id < kPlayerSlotCount; ++id) RebuildRelationLists(id);
  RebuildVisionLists();
  RebuildControlLists();
  for (int id = 0; id < kPlayerSlotCount; ++id) s_aTable[id].UpdateDisplayColor();
  AISetPlayerFacts(&kAiPlayerFacts);
  AISetManyMachinesCheck(&AiFactManyMachines);
  AISetCritterNetworkCheck(&AiFactNetworkStart);
  // Tests' own service facts stay.
  if (AIGetBattleServiceFacts().pfnIsOneMachine == nullptr) {
    const SAIBattleServiceFacts facts = BattleServiceFacts();
    AISetBattleServiceFacts(&facts);
  }
  AISetChatHooks(&kAiChatHooks);
  // An older save's tasks become tactics under new references: the
  // trigger variables' words follow them.
  AISetReferenceWords(&TriggerAIVariableWord);
  // The AI's timing record starts again with every game.
  AIResetTimingRecord();
  // The computer players' records are bound and given their elements as
  // entities come, change and die (steps a test installed stay).
  if (!AIRecordStepsInstalled()) AIInstallRecordSteps();
  // The set-up hands a running player's fighting units to its power part.
  if (!AISetUpLinksInstalled()) AIInstallSetUpLinks();
  g_bAIHealthy = 1;
  ResetAIExceptionCount();
  // A saved game's computer players are the AI's own state: its entry
  // makes them again.
  if (stream != nullptr) {
    const DWORD result = ReadAIPlayers(*stream, &ReadAIScriptOrders, AiServerSide());
    if (result != XXX_OK) throw CXxxException(result);
    return;
  }
  CreateHolder(kPlayerNeutralPassive);
  CreateHolder(kPlayerNeutralHostile);
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    const DWORD type = p.GetType();
    if (!p.HasFlag(kPlayerFlagExisting) || (type != kPlayerTypeSkirmishAI && type != kPlayerTypeCampaignAI)) continue;
    if (g_PlayerSession.IsTeamMelee() && !p.HasFlag(kPlayerFlagTeamLeader)) continue;
    CreateHolder(id);
  }
}
