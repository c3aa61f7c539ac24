/*
 * Judges staging room keys and their values. RoomParseValue turns a key's text into a number, and
 * the two RoomMayChange functions then decide by asker, key and value; a key they do not know is
 * refused. Nothing here stores a value, so a caller has to carry out the accepted change itself.
 */
#include "net/RoomKeys.h"

#include <cstdlib>
#include <cstring>

#include "game/settings/GameSettings.h"

std::string RoomCleanText(const char* text, size_t length, size_t max) {
  std::string out;
  // Removed bytes do not count towards max: with max 3, "a\nbcd" gives "abc". The unsigned cast
  // keeps bytes from 0x80 up, which would be negative as signed chars.
  for (size_t i = 0; i < length && text != nullptr && out.size() < max; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x20) out.push_back(text[i]);
  return out;
}

bool RoomParseValue(const char* text, LONG& value) {
  // Eleven characters hold the longest valid number, "-2147483648", and keep strtoll clear of its
  // own overflow. value is written only on success.
  if (text == nullptr || *text == 0 || std::strlen(text) > 11) return false;
  const char* p = text;
  if (*p == '-') ++p;
  if (*p == 0) return false;
  for (const char* q = p; *q != 0; ++q)
    if (*q < '0' || *q > '9') return false;
  const long long parsed = std::strtoll(text, nullptr, 10);
  if (parsed < -2147483647LL - 1 || parsed > 2147483647LL) return false;
  value = static_cast<LONG>(parsed);
  return true;
}

bool IsRoomPlayerKey(int key) {
  using namespace RoomKeys;
  return key == kTeam || key == kSlot || key == kNation || key == kColor || key == kHandicap || key == kType ||
         key == kHasGameFiles;
}

bool IsRoomGameKey(int key) {
  using namespace RoomKeys;
  return key == kGameTypeName || key == kNumTeams || key == kCampaignSize || key == kGameType || key == kSpeed ||
         key == kObservers || key == kVisibility || key == kSharedUnitControl || key == kLockTeams ||
         key == kTeamChange;
}

namespace {

// Four forms pass: a team 0 to 14, the value 27, a team with the leader's mark (28 to 42), and the
// complement ~team (-1 to -15), where team 3 arrives as -4.
bool TeamInRange(LONG value) {
  if (value >= 0 && value <= 14) return true;
  if (value == 27) return true;
  if (value >= kRoomLeaderMark && value <= kRoomLeaderMark + 14) return true;
  return value <= -1 && value >= -15;
}

bool TypeInRange(LONG value) {
  if (value < 0 || value > 0xFFFF) return false;
  const int type = value & 0xFF;
  // The second byte is signed: 0xFE02 is type 2 with difficulty -2, while 0x0402 fails with
  // difficulty 4.
  const int difficulty = static_cast<signed char>((value >> 8) & 0xFF);
  return type <= 7 && difficulty >= -2 && difficulty <= 3;
}

}  // namespace

bool RoomMayChangePlayerKey(const SRoomAsker& asker, const SRoomRuleState& state, int slot, int key, LONG value) {
  using namespace RoomKeys;
  if (slot < 0 || slot > 26) return false;
  const bool own = asker.bHost || asker.iSlot == slot;
  switch (key) {
    case kTeam:
      return own && state.bTeamChange && !state.bCountdownLocks && TeamInRange(value);
    case kSlot:
      return own && !state.bCountdownLocks && value >= 0 && value <= 26;
    case kNation:
      return own && value >= -1 && value <= 2;
    case kColor:
      return own && value >= 0 && value < state.iColorCount;
    case kHandicap:
      return own && value >= 50 && value <= 100;
    case kType:
      return asker.bHost && TypeInRange(value);
    case kHasGameFiles:
      return own && value >= -1 && value <= 100;
    default:
      return false;
  }
}

bool RoomMayChangeGameKey(const SRoomAsker& asker, int key, LONG value, const char* text) {
  using namespace RoomKeys;
  if (!asker.bHost) return false;
  switch (key) {
    case kGameTypeName:
      return text != nullptr && std::strlen(text) <= kRoomKeyTextMax;
    case kNumTeams:
      // A value is in range when the settings' own correction leaves it unchanged.
      return value == XxxCorrectNumTeams(value);
    case kCampaignSize:
      return value >= 0;
    case kGameType:
      return value == XxxCorrectGameType(value);
    case kSpeed:
      return value == XxxCorrectSpeed(value);
    case kObservers:
      return value == XxxCorrectObservers(value);
    case kVisibility:
      return value == XxxCorrectVisibility(value);
    case kSharedUnitControl:
    case kLockTeams:
    case kTeamChange:
      return value == 0 || value == 1;
    default:
      return false;
  }
}
