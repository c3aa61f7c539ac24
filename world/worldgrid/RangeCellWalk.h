#pragma once

// A plain walk over the entity chains of the cells an area query of a
// range visits around a world cell (the default shape's range cells,
// clipped to the world), without the query's marks or book-keeping. The
// placement tests ask it first: at nearly every site nothing there
// matters, and the query is opened only when something might.

#include <algorithm>

#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/WorldGrid.h"

enum class ERangeCellWalk { kNone, kFound, kNoShapes };

// kFound at the first entity pred takes (pred(SEntity*) -> bool),
// kNone when none does, kNoShapes when the shape tables are not set up
// (the caller's own query decides then).
template <typename F>
ERangeCellWalk WalkRangeCellChains(CWorldAttribute& world, LONG cx, LONG cy, LONG range, F&& pred) {
  const CGridShape* shape = FindGridShape(0);
  const RangeVector* rv = shape != nullptr ? shape->pRangeVector : nullptr;
  if (rv == nullptr || rv->pRangeCells == nullptr || range < 0) return ERangeCellWalk::kNoShapes;
  const int slot = std::min(static_cast<int>(range), static_cast<int>(rv->iRange));
  const LONG count = rv->aiCount[slot];
  const LONG width = world.GetWidth();
  const LONG height = world.GetHeight();
  const RangeCell* cell = rv->pRangeCells;
  // When the square of the vector's reach lies inside the world, no cell
  // needs its own bounds.
  const LONG reach = rv->aiExtent[slot];
  if (cx - reach >= 0 && cy - reach >= 0 && cx + reach < width && cy + reach < height) {
    SCellChain* const centre = &world.Chain(cx, cy);
    for (LONG i = 0; i < count; ++i, ++cell) {
      const SCellChain& chain = centre[static_cast<std::ptrdiff_t>(cell->dy) * width + cell->dx];
      for (const SCellNode* node = chain.pHead; node != nullptr; node = node->pNext)
        if (node->pEntity != nullptr && pred(node->pEntity)) return ERangeCellWalk::kFound;
    }
    return ERangeCellWalk::kNone;
  }
  for (LONG i = 0; i < count; ++i, ++cell) {
    const LONG x = cx + cell->dx;
    const LONG y = cy + cell->dy;
    if (x < 0 || y < 0 || x >= width || y >= height) continue;
    for (const SCellNode* node = world.Chain(x, y).pHead; node != nullptr; node = node->pNext)
      if (node->pEntity != nullptr && pred(node->pEntity)) return ERangeCellWalk::kFound;
  }
  return ERangeCellWalk::kNone;
}
