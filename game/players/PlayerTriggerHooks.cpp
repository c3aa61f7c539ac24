// What the scenario triggers reach of the player table: relations with
// their lists and the attack controller told, display colours, colour
// indices, impersonation, slot types and difficulties, whether the running
// game is a campaign game; and what the game results change: the game
// control's flags, the won and out flags, the end-of-scenario message, the
// campaign progress of a won stage, the profile's save and the
// skip-statistics-screen flag.
#include "game/interface/GameUi.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "gameserver/rules/CaptureTheFlag.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerGameResults.h"
#include "triggers/TriggerPlayers.h"

namespace {

void SetRelation(int a, int b, BYTE relation) { CPlayer::SetRelation(a, b, relation, false, false); }

void UpdateDisplayColor(int player) {
  if (CPlayer* record = CPlayer::Get(player)) record->UpdateDisplayColor();
}

void SetColorId(int player, LONG color) {
  if (CPlayer* record = CPlayer::Get(player)) record->SetColorId(color);
}

BYTE Impersonated(int player) {
  const CPlayer* record = CPlayer::Get(player);
  return record != nullptr ? record->GetImpersonated() : kPlayerNone;
}

DWORD SlotType(int player) {
  const CPlayer* record = CPlayer::Get(player);
  return record != nullptr ? record->GetType() : kPlayerTypeInvalid;
}

LONG Difficulty(int player) {
  const CPlayer* record = CPlayer::Get(player);
  return record != nullptr ? record->m_iDifficulty : 0;
}

bool IsCampaignGame() { return g_PlayerSession.IsCampaignGame(); }

DWORD HookGameFlags() { return g_GameControl.GetFlags(); }
void HookSetGameFlags(DWORD bits) { g_GameControl.SetFlag(bits, true); }
LONG HookGameDifficulty() { return g_GameControl.GetGameSettings().GetDifficulty(); }

void HookSetOutOfGame(int player) {
  if (CPlayer* record = CPlayer::Get(player)) record->SetDefeated(true);
}

void HookSetWon(int player) {
  if (CPlayer* record = CPlayer::Get(player)) record->SetVictorious(true);
}

void HookShowEndScenarioMessage(int player, int kind, bool showBox) {
  if (g_pGameUi != nullptr) g_pGameUi->ShowEndScenarioMessage(player, kind, showBox);
}

void HookSaveProfile() { g_PlayerProfile.SaveAll(); }

// A campaign win of the local player: the stage being played is done in the
// profile's campaign progress (the profile is saved after it).
void HookCampaignStageDone() {
  if (const CCampaignEntry* stage = g_GameControl.GetCurrentStageEntry()) g_PlayerProfile.SetStageCompleted(stage);
}

void HookSkipStatistics() { g_GameControl.SetSkipStatistics(); }

// The capture-the-flag rule's results go the way of the scenario results.
void HookSetRuleResult(int slot, int result, int quiet, int skipStatistics, int respectCinematic) {
  SetPlayerGameResult(slot, result, quiet != 0, skipStatistics != 0, respectCinematic != 0);
}

std::string HookForceName(int player) {
  const CPlayer* record = CPlayer::Get(player);
  return record != nullptr ? record->GetForceName() : std::string();
}

}  // namespace

void InstallPlayerTriggerHooks() {
  g_TriggerPlayerHooks.pfnSetRelation = &SetRelation;
  g_TriggerPlayerHooks.pfnUpdateDisplayColor = &UpdateDisplayColor;
  g_TriggerPlayerHooks.pfnSetColorId = &SetColorId;
  g_TriggerPlayerHooks.pfnImpersonated = &Impersonated;
  g_TriggerPlayerHooks.pfnSlotType = &SlotType;
  g_TriggerPlayerHooks.pfnDifficulty = &Difficulty;
  g_pfnTriggerIsCampaignGame = &IsCampaignGame;
  g_TriggerGameHooks.pfnGameFlags = &HookGameFlags;
  g_TriggerGameHooks.pfnSetGameFlags = &HookSetGameFlags;
  g_TriggerGameHooks.pfnDifficulty = &HookGameDifficulty;
  g_TriggerGameHooks.pfnSetOutOfGame = &HookSetOutOfGame;
  g_TriggerGameHooks.pfnSetWon = &HookSetWon;
  g_TriggerGameHooks.pfnShowEndScenarioMessage = &HookShowEndScenarioMessage;
  g_TriggerGameHooks.pfnSaveProfile = &HookSaveProfile;
  g_TriggerGameHooks.pfnCampaignStageDone = &HookCampaignStageDone;
  g_TriggerGameHooks.pfnSkipStatistics = &HookSkipStatistics;
  g_TriggerGameHooks.pfnForceName = &HookForceName;
  g_pfnCTFSetPlayerResult = &HookSetRuleResult;
}
