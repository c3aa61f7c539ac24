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
// those net ids: one of them plays on this machine and the staging room's
// transport has a connection to the other.
bool NetArePeersConnected(QWORD netIdA, QWORD netIdB);

// The game peer and its sending of game messages.
#include "net/NetGamePeer.h"
