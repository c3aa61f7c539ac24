// The editor's cliffs as data: every map cell carries a cliff square, a
// stack of up to 16 cliff levels of the scenario's tileset from the bottom
// up. A level is named in a square by a 32-bit handle, never by an address,
// so that squares copied into undo blocks, snapshots and the clipboard hold
// no pointers; every handle read back goes through ResolveLevel. Also the
// geometry of tiles and cliff vertices, the named levels the cliff code
// looks up by id, and the corner types with their heights and tests.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

struct SLevel;
struct STileset;
class CMap;
class CTilesetTable;

// ---------------------------------------------------------------- handles

using LevelHandle = std::uint32_t;
inline constexpr LevelHandle kNoLevelHandle = 0;
// The built-in ramp level (dwId 1), which no tileset lists.
inline constexpr LevelHandle kRampLevelHandle = 0xFFFFFFFFu;

// Binds the tileset whose level references the handles index (null: none,
// every handle but the ramp's resolves to null), then looks the named levels
// up in the level table (null: the game data's) and makes the two inverse
// levels. Called whenever a scenario's tileset is bound.
void BindCliffTileset(const STileset* tileset, CTilesetTable* levels = nullptr);
const STileset* BoundCliffTileset();
// Binds the game data's tileset of the map (none when the map has none or
// the table does not hold it).
void BindCliffTilesetOfMap(const CMap* map);
// Forgets the tileset and every named level (nothing is looked up).
void UnbindCliffTileset();
// The level of a handle: null for 0, for an index past the bound tileset's
// references and for a reference slot that holds no level.
const SLevel* ResolveLevel(LevelHandle handle);
// The handle of a level of the bound tileset (the ramp's for dwId 1); 0 when
// the tileset does not list it.
LevelHandle LevelHandleOf(const SLevel* level);

// ---------------------------------------------------------------- squares

inline constexpr int kCliffStackMax = 16;
inline constexpr BYTE kCliffSquarePlaced = 0x01;
inline constexpr BYTE kCliffSquareChanged = 0x02;
inline constexpr BYTE kCliffSquareAltLook = 0x04;
// What a rebuild keeps of the flags.
inline constexpr BYTE kCliffSquareKeptFlags = kCliffSquareAltLook;

#pragma pack(push, 1)
struct SCliffSquare {
  LevelHandle levels[kCliffStackMax];  // index 0 the bottom; 0 at and above levelCount
  std::int8_t levelCount;
  BYTE flags;
  BYTE padding[2];

  // The level at index i, null outside the stack.
  const SLevel* LevelAt(int i) const;
  // The handle at index i, 0 outside the stack.
  LevelHandle HandleAt(int i) const {
    return i >= 0 && i < levelCount && i < kCliffStackMax ? levels[i] : kNoLevelHandle;
  }
  const SLevel* Top() const { return LevelAt(levelCount - 1); }
  const SLevel* TopAndCount(int* count) const;
  // The i-th level below the top (0 the top).
  const SLevel* FromTop(int i) const;
  bool IsFull() const { return levelCount >= kCliffStackMax; }
  // The changing operations set the changed bit. Push and InsertBottom leave
  // a full square, or one given a level without a handle, unchanged (false).
  bool Push(const SLevel* level);
  bool PushHandle(LevelHandle handle);
  void Pop();
  void Truncate(int n);
  bool InsertBottom(const SLevel* level);
  void RemoveBottom();
  // The fHeight sum of every level but the top (0 for 0 or 1 levels).
  float TotalBaseHeight() const;
  float TotalHeight() const;
  // Same cliff level: the same count and the same handles in the stack (the
  // flags do not count).
  bool SameStack(const SCliffSquare& other) const;
};
#pragma pack(pop)
static_assert(sizeof(SCliffSquare) == 68, "a cliff square is 68 bytes");

// The editor map's squares (null: not an editor map, or none yet).
SCliffSquare* MapCliffSquares(CMap* map);
// The square of cell (x, y), null off the map.
SCliffSquare* MapCliffSquare(CMap* map, LONG x, LONG y);

// ---------------------------------------------------------------- geometry

// A tile is the 2 x 2 cells whose top-left cell has even coordinates; its
// corners are 0 (x, y), 1 (x + 1, y), 2 (x, y + 1), 3 (x + 1, y + 1).
inline constexpr LONG TileOrigin(LONG c) { return c & ~1L; }
// A cliff vertex lies on the terrain vertex (x + 1, y + 1) of its master
// square (x, y), x and y odd; the master of the cliff vertex holding a cell.
inline constexpr LONG CliffMasterOf(LONG c) { return (c - 1) | 1; }
inline constexpr bool IsCliffMaster(LONG x, LONG y) { return (x & 1) != 0 && (y & 1) != 0; }
// Tiles are shaped only inside a border of two cells.
bool IsShapedTile(const CMap* map, LONG x, LONG y);
// The eight neighbour masters, clockwise from the row above.
extern const int g_CliffNeighbourOffsets[8][2];
// A resize's squares: every new cell off the outer ring whose cell before
// the shift (x - dx, y - dy) lay on the old map takes that old square, the
// rest stay as given; then every square keeps only its alternative look.
void ShiftCliffSquares(SCliffSquare* squares, LONG width, LONG height, const SCliffSquare* old, LONG oldWidth,
                       LONG oldHeight, LONG dx, LONG dy);
// Copies the master square (x, y) into its three siblings (those on the map).
void CopyMasterToSiblings(CMap* map, LONG x, LONG y);

// ---------------------------------------------------------------- levels

inline constexpr DWORD kRampLevelId = 1;
inline constexpr DWORD kLevelInverse = 0x01;
inline constexpr DWORD kLevelWater = 0x04;
inline constexpr DWORD kLevelBlockAll = 0x08;
inline constexpr DWORD kLevelSecondBackRef = 0x10;
inline constexpr DWORD kLevelHidden = 0x20;

extern const SLevel* g_pRockLevel;
extern const SLevel* g_pDoubleRockLevel;
extern const SLevel* g_pAltRockLevel;
extern const SLevel* g_pWaterLevel;
extern const SLevel* g_pAltWaterLevel;
extern const SLevel* g_pDeepWaterLevel;
extern const SLevel* g_pSecondWaterLevel;
extern const SLevel* g_pWallLevel;
extern const SLevel* g_pDoubleWallLevel;
extern const SLevel* g_pFootprintLevel64;
extern const SLevel* g_pFootprintLevel128;
extern const SLevel* g_pFootprintLevel256;
extern const SLevel* g_pFootprintLevel512;
extern const SLevel* g_pFootprintLevel1024;
// The three the wall and ramp table looks up in the same step.
extern const SLevel* g_pWallRampLevelA;
extern const SLevel* g_pWallRampLevelB;
extern const SLevel* g_pWallRampLevelC;

struct SNamedLevel {
  const SLevel** global;
  DWORD dwId;
};
// The 17 named levels in their look-up order.
extern const SNamedLevel g_NamedLevels[17];
// The inverse definitions: {inverse level id, source level id}.
extern const DWORD g_InverseLevelIds[2][2];

// Makes d the inverse of s: d's inverse bit set, its height minus s's, its
// lists 0-3 copies of s's lists 2, 1, 0 and 3 at 180, 180, 180 and 90
// degrees.
void MakeInverseOf(SLevel& d, const SLevel& s);
// The rotation in degrees of a level's cliff list (0 unless the level was
// made an inverse).
float CliffListAngle(const SLevel* level, int list);
// The height a level's piece objects stand above a stack's base: minus the
// source's step for a level made an inverse, else 0 (the game data give
// the levels none).
float CliffPieceHeight(const SLevel* level);

bool IsRampLevel(const SLevel* level);
// What placing stacks for a selected level, and whether twice.
const SLevel* BaseLevelOf(const SLevel* selected, bool* twice);

// ---------------------------------------------------------------- corners

inline constexpr int kCornerAny = 0;
inline constexpr int kCornerDeepWater = 1;
inline constexpr int kCornerWater = 2;
inline constexpr int kCornerRock = 4;
inline constexpr int kCornerDoubleRock = 8;
inline constexpr int kCornerWall = 16;
inline constexpr int kCornerDoubleWall = 32;

float CornerTypeHeight(int type);
int MergeCornerTypes(int a, int b);
bool CornerMatches(const SCliffSquare& square, int type, int countOffset, int referenceCount);
