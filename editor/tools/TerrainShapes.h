// The ground shapes of the object types that change the terrain they stand
// on (ramps, wall pieces, creek pieces, the cave entrance, the hole and the
// cliff descent): a grid of cliff passability marks that the object writes
// into the cells under it, and for some a grid of corner heights. The table
// is built once at start-up; each shape is attached to the types it serves
// by their unique id, and the entity primitives (EntityChange.h) apply and
// remove it whenever such an entity is made, moved or removed.
#pragma once

#include <vector>

#include "editor/terrain/CliffCellBits.h"
#include "platform/win32/Win32Types.h"

class CMap;
struct SEntityType;

// The two marks a shape owns in the cell record's flag byte (the cliff
// passability marks).
inline constexpr BYTE kShapeMarkA = kCellCliffMarkA;
inline constexpr BYTE kShapeMarkB = kCellCliffMarkB;
inline constexpr BYTE kShapeMarks = kCellCliffMarks;
// The map flags under which the hole leaves the ground alone.
inline constexpr DWORD kShapeNoHoleMapFlags = 0x2 | 0x40;
inline constexpr DWORD kHoleTypeId = 75882358u;
inline constexpr int kTerrainShapeCount = 48;

// Height modes: heights relative to the ground, the ground levelled with
// absolute heights, footprint only.
inline constexpr int kShapeRelativeHeights = 0;
inline constexpr int kShapeLevelledGround = 1;
inline constexpr int kShapeFootprintOnly = 2;

// One quarter turn of a shape: width x height cells, the footprint row by
// row and the corner heights ((width + 1) x (height + 1), row by row); an
// empty grid is none.
struct STerrainShapeRotation {
  int width = 0;
  int height = 0;
  std::vector<BYTE> footprint;
  std::vector<float> heights;
};

struct STerrainShape {
  // 0 as built, then one, two and three quarter turns.
  STerrainShapeRotation rotations[4];
  const char* name = "";
  // The one type whose footprint depends on the map (the hole); 0 for none.
  DWORD specialType = 0;
  int heightMode = kShapeRelativeHeights;

  // The four sizes (turns 1 and 3 swapped), no grids yet.
  void Init(const char* shapeName, int width, int height, int mode, DWORD special);
  // Appends one value to turn 0 in row order; the first append sizes the
  // grid of every turn.
  void AddFootprint(BYTE value);
  void AddHeight(float value);
  // Turns 1 to 3 from turn 0, for each grid that exists.
  void BuildRotations();

  // The turn for a facing in degrees: rounded to whole degrees (with a
  // small lift so that 89.9995 counts as 90), brought into 0..359.
  static int GetRotation(float facing);
  // The height a shape's entity stands at: the ground at the corner for
  // relative heights, 0 for the others.
  float BaseHeight(const CMap& map, LONG x, LONG y) const;
  // False without a footprint, and for the hole on a map with flag 0x2 or
  // 0x40.
  bool AllowsFootprint(const CMap& map) const;
  // Writes the footprint of the facing's turn at the cell (cells off the
  // map are skipped): both marks cleared, then the footprint's set; the
  // height the entity stands at.
  float Apply(CMap& map, LONG x, LONG y, float facing, float z) const;
  // Clears the footprint's marks at the cell; cells the footprint leaves
  // at 0 keep theirs.
  void Remove(CMap& map, LONG x, LONG y, float facing) const;
};

// The table in its order (built on first use).
const std::vector<STerrainShape>& TerrainShapes();
const STerrainShape* FindTerrainShape(const char* name);
// Builds the table and attaches every shape to its types; a type id the
// game data lacks gets nothing. The number of types attached.
int BuildTerrainShapeTable();
// Attaches the shape to the global type with the unique id; false (nothing
// attached) for an id no type has.
bool AttachTerrainShape(const STerrainShape* shape, DWORD typeUniqueId);
// The shape attached to the type (a player's copy finds its global type's
// by unique id); null for none.
const STerrainShape* TerrainShapeOfType(const SEntityType* type);
void ClearTerrainShapeAttachments();
// The type ids the table attaches each shape to, in the table's order.
const std::vector<std::vector<DWORD>>& TerrainShapeTypeIds();
