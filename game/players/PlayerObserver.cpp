/*
 * Sends an observer's choices as game messages and answers queries about shared vision, the fog of
 * war and the end of a replay. The two send functions change nothing here themselves: they check
 * that the local player is an existing observer and pass a short byte record to the network peer.
 * The fog functions depend on console indices kept in this file, so LookUpViewVariables has to run
 * before them; until then they do nothing or answer false.
 */
#include "game/players/PlayerObserver.h"

#include "files/IConsole.h"
#include "game/players/Player.h"
#include "net/NetPeer.h"

namespace {

// The console indices the game start kept (0: none).
int g_iFogShaderVariable = 0;
int g_iGameSpeedVariable = 0;

const CPlayer* LocalObserver() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  return local != nullptr && local->IsExistingObserver() ? local : nullptr;
}

}  // namespace

void SendTeamVision(LONG team, bool on) {
  const CPlayer* local = LocalObserver();
  if (local == nullptr || team == kTeamObservers) return;
  // Message number, team, switch: turning on team 3 sends the bytes 36, 3, 1.
  const BYTE record[] = {kMessageTeamVision, static_cast<BYTE>(team), static_cast<BYTE>(on ? 1 : 0)};
  CNetGamePeer::SendGameMessage(local->GetId(), record, sizeof(record), 0);
}

void SendObservePlayer(int player) {
  const CPlayer* local = LocalObserver();
  const CPlayer* target = CPlayer::Get(player);
  if (local == nullptr || target == nullptr || target->GetTeam() == kTeamObservers) return;
  const BYTE record[] = {kMessageObservePlayer, static_cast<BYTE>(player)};
  CNetGamePeer::SendGameMessage(local->GetId(), record, sizeof(record), 0);
}

bool IsTeamVisionShared(LONG team) {
  if (team == kTeamObservers) return false;
  const BYTE vision = CPlayer::GetLocalVisionId();
  bool any = false;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = CPlayer::s_aTable[id];
    if (!p.HasFlag(kPlayerFlagExisting) || p.GetTeam() != team) continue;
    any = true;
    // One existing member who withholds his vision settles the answer for the team.
    if (CPlayer::GetVisionGives(id, vision) == 0) return false;
  }
  return any;
}

bool IsReplayAtEnd(DWORD totalFrames, DWORD currentFrame) {
  // The difference is taken as signed, so a frame past the end counts as the end: 100 - 99 gives 1
  // and is false, 100 - 105 gives -5 and is true.
  return static_cast<LONG>(totalFrames - currentFrame) < 1;
}

void LookUpViewVariables() {
  IGameConsole* console = GetGameConsole();
  g_iFogShaderVariable = console != nullptr ? console->FindVariable("gfx_FogShader") : 0;
  g_iGameSpeedVariable = console != nullptr ? console->FindVariable("g_GameSpeed") : 0;
}

int GetGameSpeedVariable() { return g_iGameSpeedVariable; }

void SetFogOfWar(bool on) {
  IGameConsole* console = GetGameConsole();
  if (LocalObserver() == nullptr || console == nullptr || g_iFogShaderVariable <= 0) return;
  console->SetVariable(g_iFogShaderVariable, "%s", on ? "1" : "0");
}

bool IsFogOfWarOn() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr || g_iFogShaderVariable <= 0) return false;
  return console->GetVariableFloat(g_iFogShaderVariable) != 0.0f;
}
