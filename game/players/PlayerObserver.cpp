#include "game/players/PlayerObserver.h"

#include "game/players/Player.h"
#include "net/NetPeer.h"

namespace {

const CPlayer* LocalObserver() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  return local != nullptr && local->IsExistingObserver() ? local : nullptr;
}

}  // namespace

void SendTeamVision(LONG team, bool on) {
  const CPlayer* local = LocalObserver();
  if (local == nullptr || team == kTeamObservers) return;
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
    if (CPlayer::GetVisionGives(id, vision) == 0) return false;
  }
  return any;
}

bool IsReplayAtEnd(DWORD totalFrames, DWORD currentFrame) {
  return static_cast<LONG>(totalFrames - currentFrame) < 1;
}
