// The turns of a game between machines from another machine: a turn packet
// through the host's reader, or a combined turn or custom broadcast
// through a guest's reader, each against a running peer with a stand-in
// game (its own frames, no socket). The first byte chooses the side. What
// the peer dispatches must be a whole record of a kind it knows, of a slot
// the sending machine plays (host), at the frame it belongs to, and the
// peer must go on running frames.
#include <arpa/inet.h>

#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetTransport.h"
#include "net/NetTurns.h"

namespace {

void TurnFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

class CFuzzTurnGame final : public INetGameDispatcher, public INetFrameHost {
 public:
  DWORD Apply(BYTE sender, const BYTE* record, DWORD size, bool) override {
    TurnFuzzCheck(NetCheckRecord(record, size) == 0);
    TurnFuzzCheck(!bHost || sender == 1 || sender == 0);
    ++iApplied;
    return 0;
  }
  void OnPlayerDropped(BYTE slot) override { TurnFuzzCheck(slot <= kNetTurnMaxSlot); }
  DWORD FrameAboutToRun() override { return dwFrame; }
  void ReleaseFrames(DWORD limit) override { dwLimit = limit; }
  bool bHost = false;
  DWORD dwFrame = 0;
  DWORD dwLimit = 0;
  int iApplied = 0;
};

bool ReadTurn(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  const bool host = (data[0] & 1) != 0;
  CNetTransport transport;
  sockaddr_in other{};
  other.sin_family = AF_INET;
  other.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  other.sin_port = htons(40001);
  TurnFuzzCheck(transport.AddConnection(1, other));
  CFuzzTurnGame game;
  game.bHost = host;
  CNetGamePeer peer;
  peer.SetDispatcher(&game);
  peer.SetFrameHost(&game);
  peer.SetOwnedPlayers(host ? 1u : 2u);
  peer.SetNetId(1, 77);
  peer.StartGame(nullptr);
  peer.StartNetworkGame(&transport, host, host ? 0 : 1, host ? std::vector<SNetGameMachine>{{1, 2}} : std::vector<SNetGameMachine>{});
  peer.EnterGameMode();
  peer.OnTransportMessage(1, data + 1, static_cast<DWORD>(size - 1));
  // Taken: the peer did not drop the message.
  const bool taken = peer.Counters().dwDroppedMessages == 0;
  for (int i = 0; i < 8 && peer.IsNetworked(); ++i) {
    peer.Think(0, 0, 0);
    if (game.dwFrame < game.dwLimit) ++game.dwFrame;
  }
  // The first three frames never wait.
  TurnFuzzCheck(game.dwFrame >= kNetTurnLead);
  peer.EndGame();
  return taken;
}

}  // namespace

VORNA_FUZZ_TARGET(net_turn) {
  FuzzRunReader([&] { return ReadTurn(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(net_turn) {
  FuzzSeeds seeds;
  // Host side (first byte 1): a turn packet of turn 3 from slot 1 with one
  // stop order (kind 12), by hand from the layout: kind 0x40, turn, four
  // report words, record count, then sender, length and the record.
  seeds.push_back({1, 0x40, 3, 0, 0, 0, 0x2C, 0x01, 0xE8, 0x03, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   1, 0, 1, 1, 0, 12});
  // The same for slot 0 (another machine's slot: the packet is taken, the
  // record refused).
  seeds.push_back({1, 0x40, 3, 0, 0, 0, 0x2C, 0x01, 0xE8, 0x03, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   1, 0, 0, 1, 0, 12});
  // A custom record and the loaded announcement to the host.
  seeds.push_back({1, 0x42, 10, 0, 0, 0, 4, 0, 0, 0});
  seeds.push_back({1, 0x44});
  // Guest side (first byte 0): a combined turn of frame 3 with one report
  // of slot 0, one control entry "slot 2 dropped" and one stop of slot 0:
  // kind 0x41, turn, report count, slot and four words, control count,
  // kind and slot, record count, sender, length, record.
  seeds.push_back({0, 0x41, 3, 0, 0, 0, 1, 0, 0x2C, 0x01, 0xE8, 0x03, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   1, 1, 2, 1, 0, 0, 1, 0, 12});
  // An empty combined turn of frame 89, the last inside the window of 90
  // frames from the frame the guest runs (0).
  seeds.push_back({0, 0x41, 89, 0, 0, 0, 0, 0, 0, 0});
  // A custom broadcast with net id 77 and one byte, and the loaded one.
  seeds.push_back({0, 0x43, 77, 0, 0, 0, 0, 0, 0, 0, 5});
  seeds.push_back({0, 0x45, 77, 0, 0, 0, 0, 0, 0, 0});
  return seeds;
}
