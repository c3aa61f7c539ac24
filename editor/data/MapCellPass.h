// The editor's pass over a box of the map's cells after a height change:
// the vertex normals and the cell summaries CMap::RecalcCells(&rect,
// nullptr) gives, byte for byte, with four cells or vertices worked out at
// a time where the processor allows it.
#pragma once

#include "world/map/Map.h"

// The normals of the vertices of rect's cells and the summaries of those
// cells (rect clamped to the map), as CMap::RecalcCells(&rect, nullptr)
// leaves them; marks the map changed.
void RecalcMapCellsIn(CMap& map, const SMapCellRect& rect);
