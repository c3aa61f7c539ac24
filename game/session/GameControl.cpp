#include "game/session/GameControl.h"

CGameControl g_GameControl;

DWORD CGameControl::Init() { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::InitGame(bool, bool) { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::CreateGame(const char*, const SGameStartParams&) { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::CreateCampaignGame(int, int, const SGameStartParams&) { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::StartGame() { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::SetStarted() { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::LeaveGame(int) { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::EndGame() { return GAMECONTROL_E_NOTAVAILABLE; }
DWORD CGameControl::RecreateGame() { return GAMECONTROL_E_NOTAVAILABLE; }
int CGameControl::GetStageKind(int) const { return -1; }
const char* CGameControl::GetStageMovie(int) const { return ""; }
