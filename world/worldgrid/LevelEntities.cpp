/*
 * Walks a square of world cells around a position and reports the entities chained there, either
 * to a callback or as a list with distances. Both walks clip the square to the grid, so a position
 * far outside it visits nothing.
 */
#include "world/worldgrid/LevelEntities.h"

#include <algorithm>

#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

bool ForEachEntityNearPos(const MapPos& pos, LONG reach, const std::function<bool(const SEntity*)>& visit) {
  CWorldAttribute* world = GetMapPosWorld(pos);
  if (world == nullptr || reach < 0) return true;
  const CellPos cell = pos.GetCell();
  // Cell 21 lies in world cell 10; with reach 3 the columns run from 7 to 13 before clipping.
  const LONG cx = GridFloorDiv(cell.x, 2);
  const LONG cy = GridFloorDiv(cell.y, 2);
  const LONG x0 = std::max<LONG>(cx - reach, 0);
  const LONG x1 = std::min<LONG>(cx + reach, world->GetWidth() - 1);
  const LONG y0 = std::max<LONG>(cy - reach, 0);
  const LONG y1 = std::min<LONG>(cy + reach, world->GetHeight() - 1);
  // The next node is read after visit returns, so visit must not unlink the node it was called
  // for.
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x)
      for (const SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext)
        if (node->pEntity != nullptr && !visit(node->pEntity)) return false;
  return true;
}

void CollectEntitiesNearPos(const MapPos& pos, LONG reach, std::vector<SEntityNearPos>& out) {
  // Cleared before the early return, so no old entries survive a position without a world.
  out.clear();
  CWorldAttribute* world = GetMapPosWorld(pos);
  if (world == nullptr || reach < 0) return;
  const CellPos cell = pos.GetCell();
  const LONG cx = GridFloorDiv(cell.x, 2);
  const LONG cy = GridFloorDiv(cell.y, 2);
  const LONG x0 = std::max<LONG>(cx - reach, 0);
  const LONG x1 = std::min<LONG>(cx + reach, world->GetWidth() - 1);
  const LONG y0 = std::max<LONG>(cy - reach, 0);
  const LONG y1 = std::min<LONG>(cy + reach, world->GetHeight() - 1);
  for (LONG y = y0; y <= y1; ++y) {
    const LONG dy = y < cy ? cy - y : y - cy;
    for (LONG x = x0; x <= x1; ++x) {
      const LONG dx = x < cx ? cx - x : x - cx;
      // Two columns and three rows away is ring 3; the position's own cell is ring 0.
      const LONG ring = dx > dy ? dx : dy;
      for (const SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext)
        if (node->pEntity != nullptr) out.push_back({node->pEntity, ring});
    }
  }
}
