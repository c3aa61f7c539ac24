// The save file of a headless run: the scenario's name, the start block,
// "GameServer.bin" and the players' resources in one file. The layout is in
// docs/formats.md ("Simulation saves").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr char kSimSaveMagic[8] = {'V', 'S', 'I', 'M', 'S', 'A', 'V', 'E'};
// Version 2 adds the players' part, version 3 the players' type tables,
// version 4 the trigger presentation state, version 5 the computer players'
// entry, version 6 the players' finished researches inside the type tables
// (the parts are those of version 5), version 7 the run's own part (the
// slots the run made computer players and its counters); version 1 to 6
// files (without them) are read.
inline constexpr DWORD kSimSaveVersion = 7;
inline constexpr DWORD kSimSaveVersionWithoutPlayers = 1;
inline constexpr DWORD kSimSaveVersionWithoutTypeTables = 2;
inline constexpr DWORD kSimSaveVersionWithoutPresentation = 3;
inline constexpr DWORD kSimSaveVersionWithoutAI = 4;
inline constexpr DWORD kSimSaveVersionWithoutResearchGrants = 5;
inline constexpr DWORD kSimSaveVersionWithoutRun = 6;
// The players' part: a count (at most the 15 player slots), then per player
// its slot and its resources record: the amounts, the amounts committed to
// waiting production and those in use, four floats each.
inline constexpr DWORD kSimSavePlayerSlots = 15;
inline constexpr DWORD kSimSavePlayerSize = 1 + 3 * 4 * 4;
// Limits of the parts: the scenario name, the start block, "GameServer.bin",
// the players.
inline constexpr DWORD kSimSaveMaxName = 260;
inline constexpr DWORD kSimSaveMaxStartBlock = 65536;
inline constexpr DWORD kSimSaveMaxServer = 256u * 1024u * 1024u;
inline constexpr DWORD kSimSaveMaxPlayers = 1 + kSimSavePlayerSlots * kSimSavePlayerSize;
// The players' type tables: the per-player parts of the tables
// (SerializePlayerEntityTypeTables), from version 6 the finished
// researches (SerializePlayerResearchGrants), then the per-type counters
// (SerializePlayerTypeCounters), as one stream.
inline constexpr DWORD kSimSaveMaxTypeTables = 64u * 1024u * 1024u;
// The trigger presentation state (SerializeTriggerPresentationState: the
// in-game animation state and the quest list, which trigger conditions
// read).
inline constexpr DWORD kSimSaveMaxPresentation = 64u * 1024u * 1024u;
// The computer players' entry (WriteAIPlayers: each holder's script and
// the orders it has given).
inline constexpr DWORD kSimSaveMaxAI = 1024u * 1024u;
// The run's own part: empty (no slot made a computer player, every counter
// 0), or the mask of the human slots 0-11 the run made computer players
// (-ai) and per slot 0-11 the units trained, the buildings finished and
// the spell orders of its computer player, one u32 each, in that order.
inline constexpr int kSimRunSlots = 12;
inline constexpr DWORD kSimSaveRunSize = 4 + 3 * kSimRunSlots * 4;
// Magic, version, eight lengths and the CRC-32.
inline constexpr std::size_t kSimSaveFixedSize = 8 + 4 + 8 * 4 + 4;

// One player's resources record as the save holds it.
struct SSimSavePlayer {
  BYTE ucSlot = 0;
  float afAmount[4] = {};
  float afQueued[4] = {};
  float afUsing[4] = {};
};

// The run's counters, per player slot 0-11.
struct SSimRunCounts {
  DWORD dwComputerSlots = 0;
  DWORD adwTrained[kSimRunSlots] = {};
  DWORD adwBuilt[kSimRunSlots] = {};
  DWORD adwCasts[kSimRunSlots] = {};
  bool IsEmpty() const;
};
// The part's bytes (none for empty counts), and the part read back: 0, or
// 0x80048811 (XXX_E_BADFORMAT) for another length than 0 or
// kSimSaveRunSize, or a mask with a bit above slot 11 (counts unchanged).
std::vector<BYTE> SimRunCountBytes(const SSimRunCounts& counts);
DWORD ReadSimRunCounts(const BYTE* data, std::size_t length, SSimRunCounts& counts);

struct SSimSave {
  // The version the file was written with (a version 1 file has no
  // players' part; it is written back as it was read).
  DWORD dwVersion = kSimSaveVersion;
  std::string strScenario;
  std::vector<BYTE> startBlock;
  std::vector<BYTE> server;
  // In slot order, each slot once.
  std::vector<SSimSavePlayer> players;
  // The players' type tables (version 3 on; empty before).
  std::vector<BYTE> typeTables;
  // The trigger presentation state (version 4 on; empty before).
  std::vector<BYTE> presentation;
  // The computer players' entry (version 5; empty before).
  std::vector<BYTE> ai;
  // The run's own part (version 7; empty counts before).
  SSimRunCounts run;
};

// The file's bytes.
std::vector<BYTE> BuildSimulationSave(const SSimSave& save);
// Reads the bytes: 0, 0x80048005 (XXX_E_STREAMREAD) when they end before a
// part or its length, 0x80048811 (XXX_E_BADFORMAT) for a wrong magic, a part
// past its limit, a name with a zero byte, a players' part whose count does
// not fit its length, whose slots are not rising below 15 or whose amounts
// are not finite, a run part ReadSimRunCounts refuses, bytes after the last part or a wrong CRC-32, 0x80048816
// (XXX_E_VERSIONTOONEW) for another version. On a failure `save` is left as
// it was.
DWORD ReadSimulationSave(const BYTE* data, std::size_t size, SSimSave& save);
// The same for the bytes of a whole file, which become the server part of
// the save (no second copy of it is made); on a failure the bytes and
// `save` are left as they were.
DWORD ReadSimulationSave(std::vector<BYTE>&& bytes, SSimSave& save);
