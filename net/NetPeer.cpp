#include "net/NetPeer.h"

#include <cstdio>

#include "net/NetAddress.h"

const char* FormatSockAddr(const sockaddr_in& address) {
  static char text[32];
  const DWORD ip = ntohl(address.sin_addr.s_addr);
  const WORD port = SockAddrGetPort(address);
  if (port != 0)
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, port);
  else
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return text;
}

bool NetArePeersConnected(QWORD netIdA, QWORD netIdB) {
  (void)netIdA;
  (void)netIdB;
  return false;
}
