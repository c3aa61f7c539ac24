// Copying a record into another and moving a player to another record of
// the table (the set-up screens' slot changes).
#include <cstring>

#include "game/players/Player.h"

namespace {

// The longest lobby id a copy takes.
constexpr std::size_t kCopiedLobbyIdLength = 50;

}  // namespace

// Most fields go through their setters, the rest are assigned directly. A record of the table
// keeps its own id; only one outside it takes over the source's.
void CPlayer::CopyFrom(const CPlayer& source) {
  // Copying onto itself has to stop here: the memset below would wipe the lobby id before it could
  // be read.
  if (&source == this) return;
  if (!IsInTable()) m_ucId = source.m_ucId;
  SetName(source.m_szName);
  SetCustomIcon(source.m_szCustomIcon);
  m_Uuid = source.m_Uuid;
  // Cleared first, so a shorter id leaves no tail of the old one behind.
  std::memset(m_szLobbyId, 0, sizeof(m_szLobbyId));
  std::memcpy(m_szLobbyId, source.m_szLobbyId, strnlen(source.m_szLobbyId, kCopiedLobbyIdLength));
  SetType(source.m_dwType);
  SetLocation(source.m_dwLocation);
  SetNationId(source.GetNationId());
  m_iAiScriptId = source.m_iAiScriptId;
  SetTeam(source.m_iTeam);
  SetColorId(source.m_iColorId);
  m_iHandicap = source.m_iHandicap;
  m_iDifficulty = source.m_iDifficulty;
  SetTeamLeader(source.HasFlag(kPlayerFlagTeamLeader));
  SetStarted(source.HasFlag(kPlayerFlagStarted));
  SetExisting(source.HasFlag(kPlayerFlagExisting));
  SetLeft(source.HasFlag(kPlayerFlagLeft));
  SetDisconnected(source.HasFlag(kPlayerFlagDisconnected));
  // Tests the flag just copied above, so SetExisting must run first. For a record that does not
  // exist, these two flags are not copied.
  if (HasFlag(kPlayerFlagExisting)) {
    SetWaited(source.HasFlag(kPlayerFlagWaited));
    SetOutOfSync(source.HasFlag(kPlayerFlagOutOfSync));
  }
  SetVictorious(source.HasFlag(kPlayerFlagVictorious));
  SetDefeated(source.HasFlag(kPlayerFlagDefeated));
  SetImpersonatedRaw(source.m_ucImpersonated);
  std::memcpy(m_adwNetId, source.m_adwNetId, sizeof(m_adwNetId));
  std::memcpy(m_abPublicAddress, source.m_abPublicAddress, sizeof(m_abPublicAddress));
  std::memcpy(m_abPrivateAddress, source.m_abPrivateAddress, sizeof(m_abPrivateAddress));
}

void CPlayer::MoveToSlot(int target) {
  CPlayer* to = Get(target);
  if (to == nullptr || to == this) return;
  const BYTE from = m_ucId;
  // The leader flag is remembered and taken off before the copy, then given to the target, so the
  // two records do not hold it together.
  const bool leader = HasFlag(kPlayerFlagTeamLeader);
  SetTeamLeader(false);
  to->CopyFrom(*this);
  to->SetTeamLeader(leader);
  // Only now may the old record be emptied, as the copy has read everything from it. It stays
  // behind as an open slot.
  Reset();
  SetType(kPlayerTypeOpen);
  if (IsInTable()) {
    // The local player and local vision slots follow the move: if player 2 was local and moves to
    // 5, both slots that held 2 now hold 5.
    if (g_ucLocalPlayerSlot == from) g_ucLocalPlayerSlot = static_cast<BYTE>(target);
    if (g_ucLocalVisionSlot == from) g_ucLocalVisionSlot = static_cast<BYTE>(target);
  }
}
