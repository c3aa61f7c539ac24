// A host's room message as a guest handles it, in a guest room admitted as
// slot 1 of a host in slot 0, on the null socket backend (nothing leaves the
// process). The first byte chooses whether the host's state arrived first
// (the room is joined) and whether the message comes from another
// connection than the host's. Whatever the message, a team map mask is
// heard only from the host's connection and only for a message of exactly
// its kind and length, carrying its four bytes; every key the records hold
// stays in its range.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "net/GameStagingRoom.h"
#include "net/NetDatagram.h"
#include "net/StagingRoomMgr.h"
#include "platform/winsock/WinSockApi.h"

namespace {

constexpr DWORD kHostConnection = 0x600D;

void HostMessageFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

struct SHostMessageColors {
  SColorItem aItems[18];
  SPlayerColorTable table;
  SHostMessageColors() {
    for (int i = 0; i < 18; ++i) aItems[i].dwColor = 0x00010101u * static_cast<DWORD>(i + 1);
    table = {aItems, 18, 8, 18};
  }
};

struct SMapsHeard {
  std::vector<DWORD> masks;
  INT OnMaps(CStagingRoomMgr*, DWORD mask) { return masks.push_back(mask), 0; }
  CEventSink<INT, CStagingRoomMgr*, DWORD> sink{this, &SMapsHeard::OnMaps};
};

sockaddr_in HostAddress() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(8871);
  return a;
}

bool HostMessageFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const BYTE selector = data[0];
  static SHostMessageColors colors;
  SetPlayerColorTable(&colors.table);
  WinSockSetBackend(&WinSockNull());
  {
    CPlayer table[kPlayerTableSize];
    CGameSettings settings;
    CStagingRoomMgr mgr;
    DWORD now = 1000;
    mgr.SetRecords(table, &settings);
    mgr.SetClock([&now] { return now; });
    mgr.SetNetworked(true);
    mgr.SetDetached(true);
    mgr.SetGameKind(0);
    // No game stands behind the room: a start is refused, not built.
    mgr.SetStartBlockReader([](const std::vector<BYTE>&, GUID&) { return kRoomErrorNoGameFile; });
    mgr.SetLocalScenarioSource([] { return GUID{}; });
    for (int s = 0; s < kPlayerNormalCount; ++s) table[s].SetType(s < 4 ? kPlayerTypeOpen : kPlayerTypeInvalid);
    SMapsHeard heard;
    mgr.m_OnTeamMaps.Add(&heard.sink);
    CNetTransport transport;
    CGameStagingRoom room(mgr, transport, false);
    room.BeginJoin(HostAddress(), "Brun", kNetProtocolVersion);
    // The host's answer: this guest in slot 1, the host in slot 0, a new game.
    std::vector<BYTE> accept;
    NetPutDword(accept, 0x11112222u);
    NetPutDword(accept, 0x33334444u);
    accept.push_back(1);
    accept.push_back(0);
    accept.push_back(0);
    SNetDatagramHeader header;
    header.ucKind = kNetPacketJoinAccept;
    header.dwConnection = kHostConnection;
    room.OnPacket(HostAddress(), header, accept.data(), static_cast<DWORD>(accept.size()));
    HostMessageFuzzCheck(room.HostConnection() == kHostConnection);
    if ((selector & 1) != 0) {
      const BYTE ready[] = {kRoomMsgReady};
      room.OnMessage(kHostConnection, ready, sizeof(ready));
    }
    const bool fromHost = (selector & 2) == 0;
    const BYTE* message = data + 1;
    const DWORD length = static_cast<DWORD>(size - 1);
    room.OnMessage(fromHost ? kHostConnection : kHostConnection + 1, message, length);
    now += 6000;
    room.Think(now);
    const bool mapsMessage = fromHost && length == 5 && message[0] == kRoomMsgTeamMaps;
    HostMessageFuzzCheck(heard.masks.size() == (mapsMessage ? 1u : 0u));
    if (mapsMessage) {
      DWORD mask = 0;
      std::memcpy(&mask, message + 1, sizeof(mask));
      HostMessageFuzzCheck(heard.masks[0] == mask);
    }
    for (int s = 0; s < kPlayerNormalCount; ++s) {
      const CPlayer& p = table[s];
      if (!p.HasFlag(kPlayerFlagExisting)) continue;
      HostMessageFuzzCheck(p.GetTeam() >= 0 && p.GetTeam() <= 27);
      HostMessageFuzzCheck(p.GetNationId() >= -1 && p.GetNationId() <= 2);
    }
    room.Leave(0, 0);
  }
  WinSockSetBackend(nullptr);
  SetPlayerColorTable(nullptr);
  return true;
}

FuzzBytes HostMessage(BYTE selector, std::vector<BYTE> message) { return FuzzWithSelector(selector, message); }

}  // namespace

VORNA_FUZZ_TARGET(staging_host_message) {
  FuzzRunReader([&] { return HostMessageFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(staging_host_message) {
  return {
      // The team room's map mask, from the host and from elsewhere, and of
      // other lengths.
      HostMessage(1, {kRoomMsgTeamMaps, 0x21, 0x43, 0x65, 0x87}),
      HostMessage(0, {kRoomMsgTeamMaps, 5, 0, 0, 0}),
      HostMessage(3, {kRoomMsgTeamMaps, 5, 0, 0, 0}),
      HostMessage(1, {kRoomMsgTeamMaps, 5, 0, 0}),
      HostMessage(1, {kRoomMsgTeamMaps, 5, 0, 0, 0, 0}),
      // The host's other messages.
      HostMessage(1, {kRoomMsgPlayerKey, 1, 79, 1, '2'}),
      HostMessage(1, {kRoomMsgPlayerKey, 1, 79, 2, '1', '7'}),
      HostMessage(1, {kRoomMsgPlayerKey, 0, 25, 1, '3'}),
      HostMessage(1, {kRoomMsgGameKey, 71, 1, '1'}),
      HostMessage(1, {kRoomMsgKicked, 0x10, 0xA0, 0x04, 0x80}),
      HostMessage(1, {kRoomMsgChat, 0, 2, 'h', 'i'}),
      HostMessage(1, {kRoomMsgChat, 9, 2, 'h', 'i'}),
      HostMessage(1, {kRoomMsgError, 0x35, 0xA0, 0x04, 0x80, 79}),
      HostMessage(1, {kRoomMsgPlayerLeft, 1, 0, 0, 0, 0}),
      HostMessage(1, {kRoomMsgCountdown, 0x88, 0x13, 0, 0, 0xC4, 0x09, 0, 0}),
      HostMessage(1, {kRoomMsgCountdownCancel}),
      HostMessage(1, {kRoomMsgGameStarts}),
      HostMessage(0, {kRoomMsgReady}),
      HostMessage(1, {}),
  };
}
