// What the scenario triggers reach of the player table: relations with
// their lists and the attack controller told, display colours, colour
// indices, impersonation, slot types and difficulties, and whether the
// running game is a campaign game.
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

DWORD GameFlags() { return g_GameControl.GetFlags(); }
void SetGameFlags(DWORD bits) { g_GameControl.SetFlag(bits, true); }
LONG GameDifficulty() { return g_GameControl.GetGameSettings().GetDifficulty(); }

void SetOutOfGame(int player) {
  if (CPlayer* record = CPlayer::Get(player)) record->SetDefeated(true);
}

void SetWon(int player) {
  if (CPlayer* record = CPlayer::Get(player)) record->SetVictorious(true);
}

void ShowEndScenarioMessage(int player, int kind, bool showBox) {
  if (g_pGameUi != nullptr) g_pGameUi->ShowEndScenarioMessage(player, kind, showBox);
}

void SaveProfile() { g_PlayerProfile.SaveAll(); }

// The capture-the-flag rule's results go the way of the scenario results.
void SetRuleResult(int slot, int result, int quiet, int skipStatistics, int respectCinematic) {
  SetPlayerGameResult(slot, result, quiet != 0, skipStatistics != 0, respectCinematic != 0);
}

std::string ForceName(int player) {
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
  g_TriggerGameHooks.pfnGameFlags = &GameFlags;
  g_TriggerGameHooks.pfnSetGameFlags = &SetGameFlags;
  g_TriggerGameHooks.pfnDifficulty = &GameDifficulty;
  g_TriggerGameHooks.pfnSetOutOfGame = &SetOutOfGame;
  g_TriggerGameHooks.pfnSetWon = &SetWon;
  g_TriggerGameHooks.pfnShowEndScenarioMessage = &ShowEndScenarioMessage;
  g_TriggerGameHooks.pfnSaveProfile = &SaveProfile;
  g_TriggerGameHooks.pfnForceName = &ForceName;
  g_pfnCTFSetPlayerResult = &SetRuleResult;
}
