// Shaping the cliff tiles from their corner stacks: the cliff height grid
// under the nine vertices of each tile, the water and passability marks of
// its four cells, and the piece object it asks for; the floor heights under
// the grid, the copy of its border and the clearing of the cells' marks.
#pragma once

#include "editor/terrain/CliffCellBits.h"
#include "platform/win32/Win32Types.h"

struct SCliffList;
struct SCliffSquare;
struct SGeneralCliffPiece;
struct SLevel;
class CMap;
class CCliffPieceTables;

// Shaping modes, bits.
inline constexpr int kShapeModeHeights = 1;
inline constexpr int kShapeModeCells = 2;
inline constexpr int kShapeModeObjects = 4;

// Where the shaping puts the piece objects it asks for.
class ICliffObjectSink {
 public:
  virtual ~ICliffObjectSink() = default;
  // A piece object of the entity type index at the tile's top-left cell
  // (never asked for type index 0, no object).
  virtual void CreateCliffObject(CMap* map, LONG x, LONG y, WORD typeIndex, float facing, float z) = 0;
};

struct SShapeContext {
  const CCliffPieceTables* tables = nullptr;  // null: the editor's
  ICliffObjectSink* objects = nullptr;        // null: no objects
  DWORD cliffSetMask = 0;
};

// The editor map's cliff height grid ((width + 1) x (height + 1)), or null.
float* CliffHeightGrid(CMap* map);

// Every vertex gets the lowest TotalHeight of the cells around it.
void ComputeFloorHeights(CMap* map);
// The same for the vertices x0..x1, y0..y1 (inclusive) from the given
// squares (the map's size).
void ComputeFloorHeightsIn(CMap* map, const SCliffSquare* squares, LONG x0, LONG y0, LONG x1, LONG y1);
// Every tile inside the border of two cells, rows outer; tiles whose
// top-left square has the ramp on top are left alone.
void ShapeTiles(CMap* map, int mode, const SShapeContext& context = {});
// The same for the tiles with their top-left cell in x0..x1, y0..y1.
void ShapeTilesIn(CMap* map, int mode, const SShapeContext& context, LONG x0, LONG y0, LONG x1, LONG y1);
// The tile with top-left cell (x, y), by its class.
void ShapeTile(CMap* map, LONG x, LONG y, int mode, const SShapeContext& context = {});
// A general piece at level L with base t and the tile corners' raised flags.
void ShapeGeneralTile(CMap* map, LONG x, LONG y, float t, const SLevel* level, int mode, const bool raised[4]);
// The list a general piece's object comes from (the alternative rock's
// lists for squares with the alternative look).
const SCliffList* ChoosePieceList(CMap* map, LONG x, LONG y, const SGeneralCliffPiece& piece, const SLevel* level,
                                  int rotation, const SCliffSquare& reference, const CCliffPieceTables& tables,
                                  const SLevel** listLevel);
// The two outermost vertex rings copy the ring inside them.
void CopyCliffHeightBorder(CMap* map);
// The terrain around every cell of the inner area (only the changed ones).
void RefreshTerrainCells(CMap* map, bool changedOnly);
// The same for the changed squares in x0..x1, y0..y1 (inclusive).
void RefreshTerrainCellsIn(CMap* map, LONG x0, LONG y0, LONG x1, LONG y1);

enum class ETileMarkScope {
  AllTiles,        // every tile of the map
  TilesWithLevels, // every tile with a level at a corner
  InnerTilesWithLevels,  // those of them inside the border of two cells
};
// Clears the cliff marks of the four cells of the tiles (flag byte AND 0x2F).
void ClearTileMarks(CMap* map, ETileMarkScope scope);
