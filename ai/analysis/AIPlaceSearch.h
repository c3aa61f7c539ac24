// Where there is room for the computer player's units: how far the free
// ground around a cell reaches, whether an area is free, a roomy stand
// point near a position, a spot beside a path and a point past a line.
// Every cell is tested with the game server's placement test for a single
// cell, as the player's basic unit type would stand there.
#pragma once

#include "world/math/WorldIds.h"

class CAIPlayer;
struct SAIEntity;
struct SEntityType;

// The race's basic unit type: entry 13 of the human and horde tables, entry
// 17 of the third race's; null when the player's table has none.
const SEntityType* AIGetBasicUnitType(const CAIPlayer& player);

// What the place searches test cells for.
struct SAIPlaceContext {
  const SEntityType* pType = nullptr;
  // The movement class of the type's move shell and that class's layer.
  BYTE ucMoveType = 0;
  BYTE ucLayer = 0;
  int iPlayer = 0;
};
// The context of the player's basic unit type and slot.
SAIPlaceContext AIPlaceContextOf(const CAIPlayer& player);

// The placement test of the cell on the position's map grid with the test
// mode; false off the grid.
bool AIPlaceTest(const SAIPlaceContext& context, const MapPos& on, const CellPos& cell, int mode);

// The free distance in cells around the position: a walk over every second
// cell, nearest first, out to R cells (at most 60), up to the first cell
// the placement test refuses; twice that cell's distance in coarse steps
// (the last cell's when none is refused), 0 when the position's own cell
// is refused.
float AIFreeRadius(const SAIPlaceContext& context, const MapPos& pos, float maxRadius, int mode = 9);
// The same with test mode 3, written to out; answers false.
bool AIFreeRadius(const SAIPlaceContext& context, const MapPos& pos, float maxRadius, float* out);
// Every cell the shape iterator of the single cell yields at the position
// with range int(2 x radius) passes the placement test.
bool AIIsAreaFree(const SAIPlaceContext& context, const MapPos& pos, float radius, int mode);

// A stand point near the position (for the unit's entity, or none) whose
// cells are even, at least minDistance away, with the largest free radius
// found; the search ends at the first with the wanted free radius (with a
// preferred point: the first such that also lies within preferredRadius
// of it). An empty position when nothing was found.
MapPos& AIFindStandPoint(const SAIPlaceContext& context, MapPos& out, const MapPos& pos, const SAIEntity* unit,
                         float minDistance, float searchRadius, float wantedFree, const MapPos* preferred,
                         float preferredRadius);
// A spot beside a path of count nodes at node k: along the line across the
// path's direction (over span nodes), reach cells to either side, the
// first with the wanted free radius, else the one with the largest; the
// node's own position when no cell has any room.
MapPos& AIFindSideSpot(const SAIPlaceContext& context, MapPos& out, const MapPos* nodes, LONG count, LONG k,
                       float span, float wantedFree, float reach);
// A point on the wanted side of the line through linePoint across
// direction (side >= 0: behind it, against the direction; < 0: ahead),
// more than twice margin from the line, with the smallest sum of its
// distance from the line and from the start; the start (the unit's
// position when null) when none.
MapPos& AIFindPointPastLine(const SAIPlaceContext& context, MapPos& out, const SAIEntity* unit, const MapPos* start,
                            const float linePoint[3], const float direction[3], float side, float margin,
                            float radius);

// The cells of the grid line from the start cell toward the start plus
// (dx, dy), the start itself left out, at most limit; the count.
int AIGridLineCells(const CellPos& start, LONG dx, LONG dy, CellPos* out, int limit);
