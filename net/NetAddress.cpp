/*
 * Chooses the game port and turns typed address texts into socket addresses. NetParseAddress
 * splits the text at the first colon, hands the front to ParseHost and the rest to ReadNumber, and
 * fills the address only after both succeed, so a failure leaves it zeroed.
 */
#include "net/NetAddress.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstring>

#include "files/Console.h"

namespace {
WORD g_wRunGamePort = 0;
}  // namespace

void NetSetRunGamePort(WORD port) { g_wRunGamePort = port; }

WORD net_GamePort() {
  if (g_wRunGamePort != 0) return g_wRunGamePort;
  if (g_pConsole == nullptr) return kNetDefaultGamePort;
  const int index = g_pConsole->FindVariable("net_GamePort");
  if (index <= 0) return kNetDefaultGamePort;
  const float value = std::round(g_pConsole->GetVariableFloat(index));
  // The negated range test also catches NaN, which fails every comparison, before the cast to
  // WORD.
  if (!(value >= 1.0f && value <= 65535.0f)) return kNetDefaultGamePort;
  return static_cast<WORD>(value);
}

namespace {

// Reads a decimal number of at most maxDigits digits up to maxValue; p
// moves behind it.
bool ReadNumber(const char*& p, int maxDigits, unsigned maxValue, unsigned& value) {
  value = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    // Counting digits before adding them bounds the value at 99999 for a port, so it cannot
    // overflow; leading zeros count too.
    if (++digits > maxDigits) return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  return digits > 0 && value <= maxValue;
}

bool ParseHost(const char* text, size_t length, DWORD& hostOrder) {
  if (length == 9 && strncasecmp(text, "localhost", 9) == 0) {
    hostOrder = 0x7F000001u;
    return true;
  }
  const char* p = text;
  const char* end = text + length;
  hostOrder = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p >= end || *p != '.') return false;
      ++p;
    }
    unsigned value = 0;
    if (p >= end || !ReadNumber(p, 3, 255, value) || p > end) return false;
    hostOrder = (hostOrder << 8) | value;
  }
  return p == end;
}

}  // namespace

bool NetParseAddress(sockaddr_in* address, const char* text) {
  if (address == nullptr) return false;
  std::memset(address, 0, sizeof(*address));
  if (text == nullptr) return false;
  // Looking one character past the limit tells a 63-character text from a longer one without
  // scanning all of it.
  const size_t length = strnlen(text, kNetMaxAddressText + 1);
  if (length == 0 || length > static_cast<size_t>(kNetMaxAddressText)) return false;
  const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
  const size_t hostLength = colon != nullptr ? static_cast<size_t>(colon - text) : length;
  DWORD host = 0;
  if (!ParseHost(text, hostLength, host)) return false;
  unsigned port = 0;
  if (colon != nullptr) {
    const char* p = colon + 1;
    // A typed port 0 is refused because 0 in the result means that no port was given.
    if (!ReadNumber(p, 5, 65535, port) || *p != '\0' || port == 0) return false;
  }
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(host);
  address->sin_port = htons(static_cast<WORD>(port));
  return true;
}

void SockAddrSetPort(sockaddr_in* address, WORD port) {
  if (address != nullptr) address->sin_port = htons(port);
}

WORD SockAddrGetPort(const sockaddr_in& address) { return ntohs(address.sin_port); }
