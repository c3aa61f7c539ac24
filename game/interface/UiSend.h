// Sends a game message record of the local player through the game peer:
// the interface's one road to the peers.
#pragma once

#include <vector>

#include "game/players/Player.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace ui {

// Whether the peer took the record.
template <class T>
bool SendLocalMessage(const T& message) {
  const std::vector<BYTE> record = NetEncode(message);
  return CNetGamePeer::SendGameMessage(CPlayer::GetLocalPlayerId(), record.data(),
                                       static_cast<DWORD>(record.size()), 0);
}

// The player whose relations the local player uses: its impersonated
// player, else itself.
inline BYTE ViewPlayer() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  if (local != nullptr && local->GetImpersonated() < kPlayerNone) return local->GetImpersonated();
  return CPlayer::GetLocalPlayerId();
}

// The local player's command right over the owner's units (0: none).
inline int UiRelationTo(BYTE owner) {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  const CPlayer* other = CPlayer::Get(owner);
  return local != nullptr && other != nullptr ? local->GetUiRelation(*other) : 0;
}

}  // namespace ui
