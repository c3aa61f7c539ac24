// The lobby's listing of hosted games, as both sides of the line protocol
// read it (docs/lobby.md): room keys as "<id> <value>" lines, a listed
// game's room-key table with its public address and private address block,
// and the reader of the service's "EV GAME" events.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SLobbyLine;

// The most room keys one report or listing carries, the highest key id and
// the longest value (bytes).
inline constexpr size_t kLobbyRoomKeysMax = 32;
inline constexpr int kLobbyRoomKeyIdMax = 255;
inline constexpr size_t kLobbyRoomKeyValueMax = 127;
// The private address block of a hosted game (48 hexadecimal digits on the
// line).
inline constexpr size_t kLobbyPrivateAddressBytes = 24;

// The listing's result codes: a filter beyond the grammar, bad room keys.
inline constexpr DWORD kLobbyErrBadFilter = 0x8004A060u;
inline constexpr DWORD kLobbyErrBadRoomKeys = 0x8004A061u;

// The listing event kinds.
inline constexpr int kGameListingAdded = 0;
inline constexpr int kGameListingUpdated = 1;
inline constexpr int kGameListingRemoved = 2;
inline constexpr int kGameListingCleared = 3;

// Room keys as lines "<id> <value>" with a line feed after each: ids 1 to
// 255 without a leading zero, each once, at most 32 keys, values of at most
// 127 bytes. With clean, bytes below 0x20 (and 0x7F) in a value are removed;
// without, they refuse the text. False (out untouched) for anything else.
bool LobbyParseRoomKeys(const std::string& text, std::map<int, std::string>& out, bool clean);
std::string LobbyFormatRoomKeys(const std::map<int, std::string>& keys);

// The names under which the lobby registered room keys for the listing's
// filter: 71 "gametypen", 74 "observers"; "" for other keys.
const char* LobbyRoomKeyName(int key);

// A listed game's values by room key.
class RoomKeyTable {
 public:
  // The key's text, or the default when the game has no such key.
  std::string GetString(int key, const char* fallback = "") const;
  // The key's value as a whole number (an optional "-" and up to 10
  // digits within 32 bits), or the default when absent or not a number.
  int GetInt(int key, int fallback = 0) const;
  bool Has(int key) const { return m_Keys.count(key) != 0; }
  std::map<int, std::string>& Keys() { return m_Keys; }
  const std::map<int, std::string>& Keys() const { return m_Keys; }

 private:
  std::map<int, std::string> m_Keys;
};

// One game of the listing: the service's id, its room keys, the host's
// public "a.b.c.d:port" and its private address block.
struct SLobbyListedGame {
  std::uint64_t uId = 0;
  RoomKeyTable keys;
  std::string strPublicAddress;
  std::array<BYTE, kLobbyPrivateAddressBytes> privateAddress{};
};

// One "EV GAME" event: its kind, and for kinds 0 and 1 the game; for kind 2
// only the game's id.
struct SLobbyGameEvent {
  int iKind = -1;
  SLobbyListedGame game;
};
// Reads an "EV GAME" event: kind 0-3; game 1 to 2^53; for kinds 0 and 1 the
// address "a.b.c.d:port" (port 1 to 65535), private exactly 48 hexadecimal
// digits, and the keys. False for anything else.
bool LobbyReadGameEvent(const SLobbyLine& line, SLobbyGameEvent& out);

// The private address block as 48 lower-case hexadecimal digits.
std::string LobbyPrivateAddressText(const std::array<BYTE, kLobbyPrivateAddressBytes>& block);
