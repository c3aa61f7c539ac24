/*
 * Reads and writes the text forms of a hosted game's listing, refusing a malformed text whole
 * instead of taking part of it. LobbyReadGameEvent works through kind, id, address, private block
 * and keys, with the two local helpers and LobbyParseRoomKeys doing the detailed checks. The keys
 * land in a RoomKeyTable, whose getters hand them out as text or numbers with a fallback. Nothing
 * is remembered between calls.
 */
#include "net/lobby/GameListing.h"

#include <cstdio>

#include "net/lobby/LobbyProtocol.h"

namespace {

int ListingHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a.b.c.d:port", each part a decimal number without a leading zero.
bool ListingAddress(const std::string& text) {
  int parts = 0;
  size_t at = 0;
  for (; parts < 5; ++parts) {
    const size_t start = at;
    // At most five digits are read per part, so value stays below 100000 and cannot overflow. A
    // sixth digit is left standing and fails the separator or end test.
    long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5) value = value * 10 + (text[at++] - '0');
    if (at == start || (text[start] == '0' && at - start > 1)) return false;
    if (parts < 4 ? value > 255 : value < 1 || value > 65535) return false;
    if (parts == 4) break;
    if (at >= text.size() || text[at] != (parts == 3 ? ':' : '.')) return false;
    ++at;
  }
  return parts == 4 && at == text.size();
}

}  // namespace

bool LobbyParseRoomKeys(const std::string& text, std::map<int, std::string>& out, bool clean) {
  std::map<int, std::string> keys;
  size_t at = 0;
  while (at < text.size()) {
    const size_t feed = text.find('\n', at);
    // A line feed ends each line, so a last line without one is refused, while empty text succeeds
    // with no keys.
    if (feed == std::string::npos) return false;
    const std::string line = text.substr(at, feed - at);
    at = feed + 1;
    const size_t blank = line.find(' ');
    // In "71 3" the blank is at index 2, giving id 71 and value "3"; later blanks belong to the
    // value. Four digits or more put the blank past index 3 and are refused.
    if (blank == std::string::npos || blank == 0 || blank > 3 || line[0] == '0') return false;
    int id = 0;
    for (size_t i = 0; i < blank; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
      id = id * 10 + (line[i] - '0');
    }
    if (id < 1 || id > kLobbyRoomKeyIdMax) return false;
    std::string value = line.substr(blank + 1);
    // The length is measured before cleaning, so removed bytes count too.
    if (value.size() > kLobbyRoomKeyValueMax) return false;
    std::string kept;
    for (char c : value) {
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
        kept += c;
      else if (!clean)
        return false;
    }
    // The size test comes first, so a 33rd key is refused; emplace reports a repeated id instead
    // of overwriting the earlier value.
    if (keys.size() >= kLobbyRoomKeysMax || !keys.emplace(id, std::move(kept)).second) return false;
  }
  out = std::move(keys);
  return true;
}

std::string LobbyFormatRoomKeys(const std::map<int, std::string>& keys) {
  std::string text;
  for (const auto& [id, value] : keys) text += std::to_string(id) + " " + value + "\n";
  return text;
}

const char* LobbyRoomKeyName(int key) {
  switch (key) {
    case 71: return "gametypen";
    case 74: return "observers";
    default: return "";
  }
}

std::string RoomKeyTable::GetString(int key, const char* fallback) const {
  const auto found = m_Keys.find(key);
  return found != m_Keys.end() ? found->second : std::string(fallback != nullptr ? fallback : "");
}

int RoomKeyTable::GetInt(int key, int fallback) const {
  const auto found = m_Keys.find(key);
  if (found == m_Keys.end()) return fallback;
  const std::string& text = found->second;
  size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  // Both an empty text and a lone "-" stop here, which makes reading text[0] further down valid.
  // Ten digits fit easily in a long long, so the range test can wait until the end.
  if (at == text.size() || text.size() - at > 10) return fallback;
  long long value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return fallback;
    value = value * 10 + (text[at] - '0');
  }
  if (text[0] == '-') value = -value;
  if (value < -2147483647LL - 1 || value > 2147483647LL) return fallback;
  return static_cast<int>(value);
}

bool LobbyReadGameEvent(const SLobbyLine& line, SLobbyGameEvent& out) {
  if (line.strVerb != "EV" || line.strName != "GAME") return false;
  const std::string* kind = line.Field("kind");
  if (kind == nullptr || kind->size() != 1 || (*kind)[0] < '0' || (*kind)[0] > '3') return false;
  SLobbyGameEvent event;
  event.iKind = (*kind)[0] - '0';
  if (event.iKind == kGameListingCleared) {
    out = std::move(event);
    return true;
  }
  const std::string* id = line.Field("game");
  // Refusing a leading 0 also refuses the id 0. Sixteen digits at most keep std::stoull from
  // overflowing or throwing, but can still exceed 2^53, hence the second test.
  if (id == nullptr || id->empty() || id->size() > 16 || (*id)[0] == '0' ||
      id->find_first_not_of("0123456789") != std::string::npos)
    return false;
  event.game.uId = std::stoull(*id);
  if (event.game.uId > (1ULL << 53)) return false;
  if (event.iKind == kGameListingRemoved) {
    out = std::move(event);
    return true;
  }
  const std::string* address = line.Field("addr");
  const std::string* block = line.Field("private");
  const std::string* keys = line.Field("keys");
  if (address == nullptr || !ListingAddress(*address) || block == nullptr ||
      block->size() != 2 * kLobbyPrivateAddressBytes || keys == nullptr)
    return false;
  for (size_t i = 0; i < kLobbyPrivateAddressBytes; ++i) {
    const int high = ListingHexDigit((*block)[2 * i]);
    const int low = ListingHexDigit((*block)[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    event.game.privateAddress[i] = static_cast<BYTE>(high * 16 + low);
  }
  // Control bytes in a value are dropped here instead of costing the whole game. Filling the local
  // event keeps out unchanged when this fails.
  if (!LobbyParseRoomKeys(*keys, event.game.keys.Keys(), true)) return false;
  event.game.strPublicAddress = *address;
  out = std::move(event);
  return true;
}

std::string LobbyPrivateAddressText(const std::array<BYTE, kLobbyPrivateAddressBytes>& block) {
  std::string text;
  char pair[3];
  for (BYTE b : block) {
    std::snprintf(pair, sizeof(pair), "%02x", b);
    text += pair;
  }
  return text;
}
