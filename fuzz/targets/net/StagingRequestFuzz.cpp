// A guest's room message as the host handles it, against a room of three
// slots: the host in slot 0, the guest in slot 1, slot 2 open, on a socket
// that is not open (nothing leaves the process). The first byte chooses
// whether the team change is allowed, a countdown runs, the Observers
// setting is full, and whether the message comes through the manager after
// the room's start (a game message is then held and handed to a game peer).
// Whatever the message, the host's own record and the game settings stay as
// they were (a guest may change neither), every value of the guest's record
// stays in its range, and the guest is an observer only where its team box
// offers that entry.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "net/GameStagingRoom.h"
#include "net/NetGamePeer.h"
#include "net/NetTurns.h"
#include "net/StagingRoomMgr.h"
#include "net/StagingRules.h"

namespace {

constexpr DWORD kRequestConnection = 0x600D;

void RequestFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

struct SRequestColors {
  SColorItem aItems[18];
  SPlayerColorTable table;
  SRequestColors() {
    for (int i = 0; i < 18; ++i) aItems[i].dwColor = 0x00010101u * static_cast<DWORD>(i + 1);
    table = {aItems, 18, 8, 18};
  }
};

struct SRoomFixture {
  CPlayer aTable[kPlayerTableSize];
  CGameSettings settings;
  CStagingRoomMgr mgr;
  DWORD now = 1000;
  CGameStagingRoom* pRoom = nullptr;

  explicit SRoomFixture(BYTE selector) {
    mgr.SetRecords(aTable, &settings);
    mgr.SetClock([this] { return now; });
    mgr.SetNetworked(true);
    mgr.SetDetached(true);
    mgr.SetGameKind(0);
    aTable[0].SetName("Alda");
    aTable[0].SetType(kPlayerTypeHuman);
    aTable[0].SetExisting(true);
    aTable[1].SetType(kPlayerTypeOpen);
    aTable[2].SetType(kPlayerTypeOpen);
    for (int s = 3; s < kPlayerNormalCount; ++s) aTable[s].SetType(kPlayerTypeInvalid);
    if ((selector & 32) != 0) mgr.SetRoomPassword("abc");
    mgr.OpenRoom("Fuzz", -1, "", false, 0, nullptr);
    pRoom = dynamic_cast<CGameStagingRoom*>(mgr.m_pRoom);
    mgr.AdmitPlayer(1, "Brun", 0x1111222233334444ull, true, false);
    pRoom->BindGuest(kRequestConnection, 1);
    if ((selector & 1) != 0) mgr.SendGameKey(RoomKeys::kTeamChange, "0");
    if ((selector & 2) != 0) pRoom->StartCountdown(5000, 2500, {});
    if ((selector & 4) != 0) mgr.StoreGameKey(RoomKeys::kObservers, "2");
  }
};

bool RequestFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  static SRequestColors colors;
  SetPlayerColorTable(&colors.table);
  SRoomFixture room(data[0]);
  const std::string hostBefore[] = {room.mgr.PlayerKeyText(0, 25), room.mgr.PlayerKeyText(0, 79),
                                    room.mgr.PlayerKeyText(0, 81), room.mgr.PlayerKeyText(0, 82),
                                    room.mgr.PlayerKeyText(0, 83)};
  std::string gameBefore[8];
  const int gameKeys[8] = {9, 69, 71, 73, 74, 75, 76, 77};
  for (int i = 0; i < 8; ++i) gameBefore[i] = room.mgr.GameKeyText(gameKeys[i]);
  const bool joinRequest = (data[0] & 16) != 0;
  const bool throughManager = !joinRequest && (data[0] & 8) != 0;
  if (joinRequest) {
    // The bytes are a join request's body from a new address; with the
    // room's password set, a player is admitted only by a body that ends
    // with it.
    SNetDatagramHeader header;
    header.ucKind = kNetPacketJoinRequest;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000001u);
    from.sin_port = htons(9);
    room.pRoom->OnPacket(from, header, data + 1, static_cast<DWORD>(size - 1));
    const bool admitted = room.aTable[2].HasFlag(kPlayerFlagExisting);
    const BYTE tail[4] = {3, 'a', 'b', 'c'};
    if ((data[0] & 32) != 0 && admitted) RequestFuzzCheck(size >= 5 && std::memcmp(data + size - 4, tail, 4) == 0);
  } else if (!throughManager) {
    room.pRoom->HandleGuestMessage(kRequestConnection, data + 1, static_cast<DWORD>(size - 1));
  }
  room.now += 6000;
  room.mgr.Think();
  if (throughManager) {
    // After the start (a countdown ran out) a game message waits for the
    // peer; the hand-over gives it what was held.
    room.mgr.OnMessage(kRequestConnection, true, data + 1, static_cast<DWORD>(size - 1));
    const bool started = (data[0] & 2) != 0;
    const bool game = size > 1 && data[1] >= kNetPeerTurnPacket;
    RequestFuzzCheck(room.mgr.HeldGameMessages() == (started && game ? 1u : 0u));
    CNetGamePeer peer;
    peer.StartGame(nullptr);
    RequestFuzzCheck(room.mgr.HandOverToPeer(&peer) == started);
    RequestFuzzCheck(room.mgr.HeldGameMessages() == 0);
    peer.EndGame();
  }
  const std::string hostAfter[] = {room.mgr.PlayerKeyText(0, 25), room.mgr.PlayerKeyText(0, 79),
                                   room.mgr.PlayerKeyText(0, 81), room.mgr.PlayerKeyText(0, 82),
                                   room.mgr.PlayerKeyText(0, 83)};
  for (int i = 0; i < 5; ++i) RequestFuzzCheck(hostBefore[i] == hostAfter[i]);
  for (int i = 0; i < 8; ++i) RequestFuzzCheck(gameBefore[i] == room.mgr.GameKeyText(gameKeys[i]));
  RequestFuzzCheck(room.aTable[0].HasFlag(kPlayerFlagExisting));
  for (int s = 1; s < 3; ++s) {
    const CPlayer& p = room.aTable[s];
    if (!p.HasFlag(kPlayerFlagExisting)) continue;
    RequestFuzzCheck(p.m_iHandicap >= 50 && p.m_iHandicap <= 100);
    // An observer takes the first colour past the selectable ones.
    if (p.GetTeam() == kTeamObservers)
      RequestFuzzCheck(p.GetColorId() == 8);
    else
      RequestFuzzCheck(p.GetColorId() >= -1 && p.GetColorId() < 8);
    RequestFuzzCheck(p.GetNationId() >= -1 && p.GetNationId() <= 2);
    RequestFuzzCheck(p.GetType() == kPlayerTypeHuman);
    RequestFuzzCheck(p.GetTeam() >= 0 && p.GetTeam() <= 27);
    RequestFuzzCheck(p.GetTeam() != kTeamObservers || StagingMayObserve(room.mgr, s));
  }
  SetPlayerColorTable(nullptr);
  return true;
}

FuzzBytes Request(BYTE selector, std::vector<BYTE> message) { return FuzzWithSelector(selector, message); }

// A chat message of the guest's slot with that text and declared length.
FuzzBytes Chat(const std::string& text, int declared) {
  std::vector<BYTE> m{kRoomMsgChat, 1, static_cast<BYTE>(declared)};
  m.insert(m.end(), text.begin(), text.end());
  return Request(0, m);
}

}  // namespace

VORNA_FUZZ_TARGET(staging_request) {
  FuzzRunReader([&] { return RequestFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(staging_request) {
  return {
      Request(0, {kRoomMsgPlayerKey, 1, 81, 1, '3'}),
      Request(0, {kRoomMsgPlayerKey, 0, 81, 1, '3'}),
      Request(0, {kRoomMsgPlayerKey, 1, 82, 2, '4', '9'}),
      Request(0, {kRoomMsgPlayerKey, 1, 83, 1, '3'}),
      Request(0, {kRoomMsgPlayerKey, 1, 25, 1, '4'}),
      Request(1, {kRoomMsgPlayerKey, 1, 25, 1, '4'}),
      Request(0, {kRoomMsgPlayerKey, 1, 25, 2, '-', '1'}),
      Request(0, {kRoomMsgPlayerKey, 1, 27, 1, '2'}),
      Request(2, {kRoomMsgPlayerKey, 1, 27, 1, '2'}),
      Request(0, {kRoomMsgPlayerKey, 1, 84, 2, '-', '1'}),
      Request(0, {kRoomMsgPlayerKey, 1, 79, 1, '2'}),
      Request(0, {kRoomMsgPlayerKey, 1, 81, 40, '3'}),
      // One request per change a staging screen's box or header sends.
      Request(0, {kRoomMsgPlayerKey, 2, 83, 3, '7', '7', '1'}),
      Request(0, {kRoomMsgPlayerKey, 0, 79, 1, '1'}),
      Request(0, {kRoomMsgPlayerKey, 1, 82, 2, '7', '0'}),
      Request(0, {kRoomMsgPlayerKey, 1, 25, 1, '1'}),
      Request(0, {kRoomMsgPlayerKey, 0, 25, 2, '-', '1'}),
      Request(2, {kRoomMsgPlayerKey, 1, 81, 1, '5'}),
      Request(0, {kRoomMsgGameKey, 71, 1, '1'}),
      Request(0, {kRoomMsgGameKey, 6, 3, 'a', 'b', 'c'}),
      Request(0, {kRoomMsgKickRequest, 0}),
      Request(0, {kRoomMsgChat, 1, 5, 'h', 'e', 'l', 0x08, 'o'}),
      Request(0, {kRoomMsgChat, 0, 2, 'h', 'i'}),
      // Chat texts with colour escapes, bells and line breaks, and texts
      // longer than the room takes or than their declared length.
      Chat("\bffff3333* Game starting\r\n\x07", 28),
      Chat(std::string(255, 'x'), 255),
      Chat(std::string(300, 'y'), 255),
      Chat("short", 200),
      // The observers' team, refused with Observers none, taken with full.
      Request(0, {kRoomMsgPlayerKey, 1, 25, 2, '2', '7'}),
      Request(4, {kRoomMsgPlayerKey, 1, 25, 2, '2', '7'}),
      // Game messages through the manager: before the start, and after it
      // (held for the peer's hand-over).
      Request(8, {kNetPeerTurnPacket, 0, 0, 0, 0}),
      Request(10, {kNetPeerTurnPacket, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      Request(10, {kRoomMsgChat, 1, 2, 'h', 'i'}),
      Request(0, {kRoomMsgCountdown, 0, 0, 0, 0}),
      Request(0, {kRoomMsgReady}),
      // A team room's map mask is the host's to send: a guest's is dropped.
      Request(0, {kRoomMsgTeamMaps, 5, 0, 0, 0}),
      Request(0, {}),
      // Join requests: a name alone, with the room's password, with
      // another, with one past its length, and cut short.
      Request(16, {4, 'C', 'o', 'r', 'a'}),
      Request(48, {4, 'C', 'o', 'r', 'a'}),
      Request(48, {4, 'C', 'o', 'r', 'a', 3, 'a', 'b', 'c'}),
      Request(48, {4, 'C', 'o', 'r', 'a', 3, 'a', 'b', 'd'}),
      Request(48, {4, 'C', 'o', 'r', 'a', 31, 'a', 'b', 'c'}),
      Request(50, {4, 'C', 'o', 'r', 'a', 3, 'a', 'b', 'c'}),
      Request(16, {4, 'C', 'o', 'r'}),
  };
}
