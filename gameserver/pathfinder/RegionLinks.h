// The lists of the regions of one sector that the search between regions
// reads: the 4 x 4 blocks a region touches, its links to other cells of the
// sector, and the runs of its border cells that touch the neighbouring
// sectors; and the placement test that decides whether a link is passable.
#pragma once

#include "gameserver/pathfinder/SectorGraph.h"

// Occupants of this type kind may let units through, by their passage value.
inline constexpr signed char kPassageOccupantKind = 3;
// The passage value of an occupant (0: closed). Until the game installs its
// answer every such occupant is closed.
using PFN_OCCUPANTPASSAGE = DWORD (*)(const SEntity* occupant);
extern PFN_OCCUPANTPASSAGE g_pfnOccupantPassage;

// Each cell of the shape placed at (x, y) of the layer lies in the grid, is
// not above the class's highest level and is open to the class; mode 0
// refuses every occupant of the passage kind, mode 1 only those with a
// passage value of 0; any other mode refuses.
bool ShapeFitsAt(const CMapGrid* grid, LONG x, LONG y, int shapeIndex, int classIndex, int layer, int mode);

void BuildBlockList(SSectorRegion* region);
// The link lists of every region of the sector, in one block.
void BuildRegionLinks(SectorGraph* graph, SSectorRecord* sector);
// The border run lists of every region of the sector, in one block.
void BuildRegionBorders(SectorGraph* graph, SSectorRecord* sector);

// Byte sizes of the list elements.
inline constexpr int kLinkHeaderSize = 3;
inline constexpr int kLinkRecordSize = 3;
inline constexpr int kBorderHeaderSize = 3;
inline constexpr int kBorderRecordSize = 6;
