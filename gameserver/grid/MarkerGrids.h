// Marker grids: one byte per grid cell beside the walkable grid of every
// entity with shelter data, drawn over the terrain to show marked cells.
// Each bit of a cell byte is one kind of mark, so several users can mark
// the same grid without disturbing each other.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMapGrid;
struct SEntity;

struct SMarkerGrid {
  DWORD dwWidth = 0;
  DWORD dwHeight = 0;
  // dwWidth x dwHeight bytes, row by row (row = cell y).
  std::vector<BYTE> cells;
  // The walkable grid whose cell layers MarkOccupiedCells reads.
  const CMapGrid* pSource = nullptr;

  // A grid of width x height zeroed bytes.
  void Resize(DWORD width, DWORD height);
  bool IsEmpty() const { return dwWidth == 0 || dwHeight == 0 || cells.size() < std::size_t{dwWidth} * dwHeight; }
  BYTE* At(DWORD x, DWORD y) { return x < dwWidth && y < dwHeight ? &cells[std::size_t{y} * dwWidth + x] : nullptr; }
};

// The bit of a cell byte that marks a cell a building being placed would
// cover.
inline constexpr BYTE kPlacementMarkBit = 0x01;

// Set to 1 when all grids have been cleared; the debug view clears them
// only while it is 0 and sets it back to 0 after drawing into them.
struct SMarkerState {
  BYTE ucCleared = 0;
};
extern SMarkerState g_MarkerState;

// Every byte to 0.
void ClearMarkerGrid(SMarkerGrid* grid);
// The grid of every entity that has one, slots from 2 on; the state byte
// becomes 1.
void ClearAllMarkerGrids();
// The mask bits cleared in every cell of the main grid (that of the entity
// the slot walk visits first); the grid, or null when there is none.
SMarkerGrid* ClearMarkerBits(BYTE mask);
// Each cell from the source grid's cell layer: 0 without an occupant, 1
// where the occupant's first value (its owner) is not 0, 2 otherwise. The
// whole byte is written.
void MarkOccupiedCells(SMarkerGrid* grid, int layer);
// ClearAllMarkerGrids, then MarkOccupiedCells on the main grid and on the
// grid of every entity from slot 2 on.
void MarkAllOccupiedCells(int layer);
// The renderer's switch for its own placement marks: accepted, no effect.
void SetMarkerDisplay(int state, int value);

// The main grid: that of the entity the slot walk visits first (null
// without one). It may move when another entity's grid is made: take it
// anew before each use.
SMarkerGrid* MainMarkerGrid();

// The entity's marker grid, sized to its level's walkable grid (resized,
// and so cleared, when that grid changed); null without shelter data.
SMarkerGrid* GetEntityMarkerGrid(SEntity* entity);
