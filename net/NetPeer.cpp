/*
 * Turns a socket address into text and asks the current staging room whether two peers are
 * connected.
 */
#include "net/NetPeer.h"

#include <cstdio>

#include "net/GameStagingRoom.h"
#include "net/NetAddress.h"
#include "net/StagingRoomMgr.h"

const char* FormatSockAddr(const sockaddr_in& address) {
  static char text[32];
  // In host order the first octet is the top byte: 0x7F000001 gives 127.0.0.1.
  const DWORD ip = ntohl(address.sin_addr.s_addr);
  const WORD port = SockAddrGetPort(address);
  if (port != 0)
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, port);
  else
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return text;
}

bool NetArePeersConnected(QWORD netIdA, QWORD netIdB) {
  const CStagingRoomMgr* manager = PeekStagingRoomMgr();
  // Without a manager, or with a room of another type, this is null and the answer is false.
  const auto* room = manager != nullptr ? dynamic_cast<const CGameStagingRoom*>(manager->m_pRoom) : nullptr;
  if (room == nullptr) return false;
  const DWORD a[2] = {static_cast<DWORD>(netIdA), static_cast<DWORD>(netIdA >> 32)};
  const DWORD b[2] = {static_cast<DWORD>(netIdB), static_cast<DWORD>(netIdB >> 32)};
  return room->IsConnectedPair(manager->SlotOfNetId(a), manager->SlotOfNetId(b));
}
