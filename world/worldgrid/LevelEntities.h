// The entities of one map level near a position: a walk over the cell chains
// of the level's world grid around the position's cell. This header keeps the
// world grid's own header out of its users.
#pragma once

#include <functional>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;

// Calls visit with every entity in the cell chains of the world grid of the
// position's map entity, over the world cells (two grid cells wide) within
// reach of the world cell that holds the position's global cell, clipped to
// the grid, row by row and each chain in order. An entity that covers several
// of those cells comes once per cell. The walk stops when visit returns
// false, and then gives false; true when it ran to the end or the position
// has no world grid.
bool ForEachEntityNearPos(const MapPos& pos, LONG reach, const std::function<bool(const SEntity*)>& visit);

// One entry of the walk: the entity of a chain node and the ring of its
// cell, the larger of its column and row distances (in world cells) from
// the position's world cell.
struct SEntityNearPos {
  const SEntity* pEntity = nullptr;
  LONG lRing = 0;
};

// The same walk as ForEachEntityNearPos, written into out (cleared first)
// in the walk's order, one entry per chain node that holds an entity.
void CollectEntitiesNearPos(const MapPos& pos, LONG reach, std::vector<SEntityNearPos>& out);
