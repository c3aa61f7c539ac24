// The entities standing in a rectangle of a map's cells, found through the
// world grid of the map.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMap;
struct SEntity;
struct SMapCellRect;

// The entities of the map's world grid in a rectangle of cells (both edges
// included; the whole map without one), each once, in query order. A map
// without a live world grid gives none.
std::vector<SEntity*> MapRectQuery(CMap& map, const SMapCellRect* rect);
