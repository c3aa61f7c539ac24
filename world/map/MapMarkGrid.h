// The byte mark grid of a map: one byte per cell, kept per map entity, that
// debug displays set to show a group of cells (a land, a reach). A grid is
// made zero-filled when it is first asked for at a size and made again,
// zero-filled, when it is asked for at another size. The grids are the
// display's only: nothing of the game reads them and nothing saves them.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CMapMarkGrid {
 public:
  // The grid of the map at width x height cells (row after row); null for
  // a size that is not positive or above kMaxCells cells.
  static BYTE* Get(const EntityId& map, LONG width, LONG height);
  // The grid of the map as it stands, with its size; null when the map has
  // none.
  static const BYTE* Find(const EntityId& map, LONG* width, LONG* height);
  // The mark of a cell; 0 outside the grid or without one.
  static BYTE MarkAt(const EntityId& map, LONG x, LONG y);
  // Every grid goes (the end of a game).
  static void ReleaseAll();
  static DWORD GetGridCount();

  static constexpr LONG kMaxCells = 1 << 24;
};
