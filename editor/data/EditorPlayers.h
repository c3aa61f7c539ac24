// The editor's player table: the block its records keep their relations
// in, its start-up and reset, the texts of teams and difficulties, the free
// slot of a kind and the relation setters, which act at once (there are no
// peers to tell).
#pragma once

#include <string>
#include <vector>

#include "game/players/Player.h"

// The per-slot data the table's records point into: a relation area for
// each of the 28 slots and, for slots 0 to 14, four further areas (the
// handicap factors, the resources, the type counts with the statistics,
// and the slot's use marker), each kind in an array of its own so that
// every area keeps its values' alignment. The block keeps the size the
// scenario tools have always reserved; what lies past the areas is spare.
inline constexpr int kEditorPlayerAreaSlots = 15;
inline constexpr size_t kEditorPlayerBlockSize = 59444;
struct SEditorPlayerTableBlockAreas {
  SPlayerRelations aRelations[kPlayerTableSize];
  float aafHandicap[kEditorPlayerAreaSlots][6];
  float aafResources[kEditorPlayerAreaSlots][16];
  BYTE aabTypesAndStatistics[kEditorPlayerAreaSlots][2652];
  BYTE aucInUse[kEditorPlayerAreaSlots];
};
struct SEditorPlayerTableBlock : SEditorPlayerTableBlockAreas {
  BYTE abSpare[kEditorPlayerBlockSize - sizeof(SEditorPlayerTableBlockAreas)];
};
static_assert(sizeof(SPlayerRelations) == 308);
static_assert(sizeof(SEditorPlayerTableBlockAreas::aafHandicap[0]) == 24);
static_assert(sizeof(SEditorPlayerTableBlockAreas::aafResources[0]) == 64);
static_assert(sizeof(SEditorPlayerTableBlockAreas::aabTypesAndStatistics[0]) == 2652);
static_assert(sizeof(SEditorPlayerTableBlockAreas::aucInUse[0]) == 1);
static_assert(sizeof(SEditorPlayerTableBlock) == kEditorPlayerBlockSize);
// Byte offsets within a relation area that the scenario's set-up pages show.
inline constexpr size_t kEditorAllianceBytes = 124;
inline constexpr size_t kEditorSharedVisionBytes = 216;

SEditorPlayerTableBlock& GetEditorPlayerBlock();
// Whether the record is one of the table's (its relations lie in the
// block); working copies are not and never move the counters.
bool IsEditorTableRecord(const CPlayer& player);

// Zeroes the block, points every record at its areas and resets the table;
// returns 0x48000.
DWORD InitPlayerTable();
// The table of a new scenario: every record cleared and reset, one force
// named by "Force.Unnamed.Name", no local player, 12 and 15 slot counts,
// the counters zeroed and the per-race tables sized to the game data's
// races.
void ResetPlayerTable();
// The per-race tables of the set-up: the first all 1, the second the race
// indices in order.
const std::vector<BYTE>& GetEditorRaceEnabled();
const std::vector<LONG>& GetEditorRaceOrder();

void CopyPlayerSettings(CPlayer& to, const CPlayer& from);
std::string GetTeamName(LONG team);
std::string GetDifficultyName(LONG difficulty);
// The first slot of the kind's range (0 to 27 for kind 28) that no record
// uses; the local player's slot when all are used.
BYTE FindFreePlayerSlot(int kind);
void SetLocalPlayer(int slot);

// The relation of a towards b (0 allied, 1 neutral, 2 hostile); with the
// flags the alliance and shared-vision bytes follow it. Nothing when the
// relation is already that.
void SetRelation(int a, int b, BYTE relation, bool updateAlliance, bool updateVision);
// A player of team 27 is never allied and shares no vision.
void SetAllied(int a, int b, bool on);
void SetSharedVision(int a, int b, bool on);
void SetSharedVisionIfInvolved(int x, int a, int b, bool on);
// For every existing normal slot of the team (255: every team) towards b.
void SetSharedVisionForTeam(int a, int team, int b, bool on);
void SetAlliedIfAllowed(int x, int a, int b, bool on);
void SetAlliedForTeam(int x, int team, int b, bool on);
BYTE GetAllianceByte(int a, int b);
BYTE GetSharedVisionByte(int a, int b);
// Every relation of the player towards 0 to 26 made neutral unless it is,
// the alliances from IsPlayerAlliedTo and vision shared with itself only.
void RecomputeRelations(int player);
bool IsPlayerAlliedTo(int player, int other);
