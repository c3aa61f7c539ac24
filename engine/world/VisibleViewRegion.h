// The cells of the visible area as the region the visual walks take.
#pragma once

#include "world/visual/W3StaticGrid.h"

class CVisibleArea;

// One row per visible-area row from its first to its last row, with the
// row's first and last cell; a row whose span is (0, 0) holds no cells
// (first column 0, last column -1). An area without cells gives the empty
// region.
SW3ViewRegion ViewRegionFromVisibleArea(const CVisibleArea& area);

// Whether the cell lies in the visible area: its row between the first and
// last row and its column inside that row's span (a (0, 0) span holds no
// cell, as above).
bool IsCellInVisibleArea(const CVisibleArea& area, LONG x, LONG y);
