// The keys of a staging room, the result codes of the network game's rooms,
// and the rules by which a room's host accepts a change of a key: who may
// ask it and which values are in range. The staging screens and the host's
// manager judge with the same function.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CPlayer;

namespace RoomKeys {
// Player keys.
inline constexpr int kTeam = 25;
inline constexpr int kSlot = 27;
inline constexpr int kNation = 79;
inline constexpr int kColor = 81;
inline constexpr int kHandicap = 82;
inline constexpr int kType = 83;
inline constexpr int kHasGameFiles = 84;
// Game keys.
inline constexpr int kGameTypeName = 6;
inline constexpr int kNumTeams = 9;
inline constexpr int kCampaignSize = 69;
inline constexpr int kGameType = 71;
inline constexpr int kSpeed = 73;
inline constexpr int kObservers = 74;
inline constexpr int kVisibility = 75;
inline constexpr int kSharedUnitControl = 76;
inline constexpr int kLockTeams = 77;
inline constexpr int kTeamChange = 78;
}  // namespace RoomKeys

// The longest key text (StagingSetPlayerValueFormat's limit).
inline constexpr int kRoomKeyTextMax = 32;
// The longest player name that a join request carries.
inline constexpr int kRoomNameMax = 31;
// A room password (a team room's): at most this many bytes.
inline constexpr int kRoomPasswordMax = 30;
// The team leader's mark: team + 28.
inline constexpr LONG kRoomLeaderMark = 28;

inline constexpr DWORD kRoomErrorFull = 0x8004A030u;
inline constexpr DWORD kRoomErrorStarted = 0x8004A031u;
inline constexpr DWORD kRoomErrorVersion = 0x8004A032u;
inline constexpr DWORD kRoomErrorNoAnswer = 0x8004A033u;
inline constexpr DWORD kRoomErrorLost = 0x8004A034u;
inline constexpr DWORD kRoomErrorRefused = 0x8004A035u;
inline constexpr DWORD kRoomErrorStart = 0x8004A036u;
// The host's start block names a scenario this computer does not hold.
inline constexpr DWORD kRoomErrorNoGameFile = 0x8004A037u;
// A kicked player's leave code.
inline constexpr DWORD kRoomKicked = 0x8004A010u;

// The text with every byte below 0x20 removed, cut to max bytes.
std::string RoomCleanText(const char* text, size_t length, size_t max);
// A whole decimal number (optional '-') of that text, or false.
bool RoomParseValue(const char* text, LONG& value);
bool IsRoomPlayerKey(int key);
bool IsRoomGameKey(int key);

// What the asker is: the host, or a guest playing that slot.
struct SRoomAsker {
  bool bHost = false;
  int iSlot = -1;
};
// The room state a request is judged against.
struct SRoomRuleState {
  bool bTeamChange = true;
  // A countdown runs and its lock time has passed.
  bool bCountdownLocks = false;
  int iColorCount = 0;
};
// Whether the asker may set the player key of that slot to value, and the
// value is in range. The team key's complement form is judged here only for
// its range; passing the leadership has its own rule.
bool RoomMayChangePlayerKey(const SRoomAsker& asker, const SRoomRuleState& state, int slot, int key, LONG value);
// Whether the asker may set the game key to value (the host only, in range).
bool RoomMayChangeGameKey(const SRoomAsker& asker, int key, LONG value, const char* text);
