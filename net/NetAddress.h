// Socket addresses of the game's own network protocol: the game port and
// the address texts a player types ("localhost" or a dotted IPv4 address,
// optionally with ':' and a port).
#pragma once

#include <netinet/in.h>

#include "platform/win32/Win32Types.h"

// The game port when the console variable net_GamePort is not set.
inline constexpr WORD kNetDefaultGamePort = 8871;
// The longest address text NetParseAddress reads.
inline constexpr int kNetMaxAddressText = 63;

// The game port: the run's own port when one is set (the "netport"
// switch), else the console variable net_GamePort rounded to a whole
// number when the console has it and it lies in 1..65535, else 8871.
WORD net_GamePort();
// Gives this run its own game port (0: none), which net_GamePort answers
// over the console variable, so that a value the profile's configuration
// sets later does not take it back and the run's port is never saved
// into the profile.
void NetSetRunGamePort(WORD port);

// Fills address (family AF_INET, port and address in network byte order)
// from text: "localhost" (127.0.0.1, case-insensitive) or four decimal
// numbers 0..255 joined by '.', each optionally followed by ':' and a port
// 1..65535; without a port the port is 0. False for anything else (also a
// text over kNetMaxAddressText characters or null); the address is then
// zeroed.
bool NetParseAddress(sockaddr_in* address, const char* text);
// Sets the port (host byte order in, network byte order stored).
void SockAddrSetPort(sockaddr_in* address, WORD port);
// The port in host byte order.
WORD SockAddrGetPort(const sockaddr_in& address);
