// A rectangular bit mask over map cells with an origin on the map: the base
// plan marks the footprints of its placements in one. Cell (x, y), counted
// from the origin, is bit y × width + x; readers and writers may address
// the words directly by that rule. The words come zero-filled from the
// computer player's memory and go with the grid.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/ScratchBitArray.h"

class CAIPlayer;
struct MapPos;

class CAIBitGrid : public CScratchBitArray {
 public:
  CAIBitGrid() { Init(); }
  CAIBitGrid(const CAIBitGrid&) = delete;
  CAIBitGrid& operator=(const CAIBitGrid&) = delete;
  ~CAIBitGrid() { Free(); }

  // The state of a new grid: width, height, cell size and origin 0, no
  // bits held (words held before are given back).
  void Init();
  // Lays the grid out: width × height bits in ceil(width × height / 32)
  // zero-filled words of the player's memory, the cell size, and the origin
  // at the centre position's cell divided by the cell size (truncating
  // toward zero; a cell size of 0 divides by 1), or (0, 0) for a position
  // that is not valid. Words held before are given back first. When the
  // memory cannot supply the words (or the bit count does not fit 31
  // bits), the grid holds no bits and every cell tests clear.
  void Setup(CAIPlayer* player, DWORD width, DWORD height, BYTE cellSize, const MapPos& centre);

  // The bit of cell (x, y) from the origin; clear outside the grid and for
  // a grid that holds no bits.
  bool TestCell(LONG x, LONG y) const;
  // Sets the bit of cell (x, y); nothing outside the grid.
  void SetCell(LONG x, LONG y);

  BYTE GetCellSize() const { return m_ucCellSize; }
  SHORT GetOriginX() const { return m_sOriginX; }
  SHORT GetOriginY() const { return m_sOriginY; }

  BYTE m_ucCellSize = 0;
  SHORT m_sOriginX = 0;
  SHORT m_sOriginY = 0;

 private:
  bool HoldsCell(LONG x, LONG y) const;
};
