// What the game's player table asks of the network layer about peers: the
// text of a socket address and whether two peers hold a connection.
#pragma once

#include <netinet/in.h>

#include "platform/win32/Win32Types.h"

// The IPv4 address as text: the dotted address and the port joined by ':',
// or the address alone when the port is 0. The text lives in a static
// buffer until the next call.
const char* FormatSockAddr(const sockaddr_in& address);
// Whether the network layer holds a connection between the peers with
// those net ids. The game runs with one peer, which has no connection.
bool NetArePeersConnected(QWORD netIdA, QWORD netIdB);

// The game peer's sending of game messages. A record is its kind byte and
// payload. Until the session's local peer exists, the records go to the
// sink set here (none: dropped).
using PFN_NET_GAME_MESSAGE_SINK = void (*)(BYTE player, const BYTE* record, DWORD size, DWORD flag);
class CNetGamePeer {
 public:
  // Sends a record of that player to every peer, the local one included.
  // False (nothing sent) for a player of 28 or above, an empty record or
  // one of 1024 bytes or more.
  static bool SendGameMessage(BYTE player, const BYTE* record, DWORD size, DWORD flag);
  static void SetMessageSink(PFN_NET_GAME_MESSAGE_SINK sink) { s_pfnSink = sink; }

 private:
  static PFN_NET_GAME_MESSAGE_SINK s_pfnSink;
};
