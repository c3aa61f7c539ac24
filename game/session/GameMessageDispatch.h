// What every game message does to the running game: the game peer's
// dispatcher. It keeps each player's selection (kind 9) and the active list
// of a super group (kind 10); the unit orders apply to the sender's
// selection, else its active list; the other kinds go to the session, the
// player table and the network client hub's notices.
//
// Nothing a peer sends is trusted: selections keep only units the sender
// may command, the order flags only the option, queue and default-order
// bits, and resource gifts only what the sender has.
#pragma once

#include <vector>

#include "net/NetGamePeer.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

// The highest game speed (frames per second) a message may ask for.
inline constexpr DWORD kGameSpeedMax = 1000;

class CGameMessageDispatcher : public INetGameDispatcher {
 public:
  DWORD Apply(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) override;
  bool MayChat(BYTE sender, DWORD recipient) override;
  void Reset() override;
  // A game between machines: the out-of-sync check's reports, the players
  // dropped and the host lost.
  void BuildTurnReport(SNetTurnReport& report) override;
  void OnTurnReport(BYTE slot, const SNetTurnReport& report, DWORD roundTripMs) override;
  void OnTurnReportsDone() override;
  void OnPlayerDropped(BYTE slot) override;
  void OnHostLost(DWORD code) override;

  const std::vector<EntityId>& GetSelection(BYTE player) const { return m_aUnits[player % kNetPlayerCount].selection; }
  const std::vector<EntityId>& GetActiveList(BYTE player) const { return m_aUnits[player % kNetPlayerCount].active; }

 private:
  struct SUnits {
    std::vector<EntityId> selection;
    std::vector<EntityId> active;
  };
  // The units an order of the sender is for: the selection, else the
  // active list.
  const std::vector<EntityId>& OrderUnits(BYTE sender) const;
  DWORD ApplyOrder(BYTE sender, const BYTE* record, DWORD size);
  DWORD ApplyOther(BYTE sender, const BYTE* record, DWORD size);

  SUnits m_aUnits[kNetPlayerCount];
};

// The program's dispatcher.
extern CGameMessageDispatcher g_GameMessageDispatcher;
// Whether the sender may command the entity's units (the interface's
// relation of the sender towards the owner above 0).
bool MayCommandUnit(BYTE sender, const EntityId& id);
// The local human's chat line to the recipient (a slot, 253 the allies,
// 255 everyone): a line of each computer player it addresses, as a chat
// message the local player sent gives it; the computer players' chat
// encodes the orders among them as AI chat messages (kind 45) of the local
// player. A line to everyone is no order.
void HandChatToComputerPlayers(BYTE sender, DWORD recipient, const char* text);
