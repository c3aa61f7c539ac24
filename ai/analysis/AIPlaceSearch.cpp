/*
 * Looks for ground with room by putting candidate cells through one placement test, whose type,
 * layer and player slot come from the caller's context. The free radius built on that test ranks
 * the candidates for the stand point and the side spot, while the search past a line tests the
 * bare cell and ranks by distance. Candidates come from a leased position query or from two grid
 * lines drawn to either side of a path.
 */
#include "ai/analysis/AIPlaceSearch.h"

#include <cmath>
#include <cstdlib>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIMilitary.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RingIterator.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// Cells kept for each side of a path. The line walk stops at this limit, so along a grid axis a
// reach above 50 is cut to 100 cells.
constexpr int kSideSpotCells = 100;
// Scores start here, so a point whose two distances add up to 9999 or more is never taken.
constexpr float kNoBest = 9999.0f;

// Gives the position query back however the search ends.
class CPlasmaLease {
 public:
  CPlasmaLease() : m_pQuery(CPlasmaPos::Init(__FILE__, __LINE__)) {}
  ~CPlasmaLease() { CPlasmaPos::Release(m_pQuery); }
  // A copy would release the same query twice.
  CPlasmaLease(const CPlasmaLease&) = delete;
  CPlasmaLease& operator=(const CPlasmaLease&) = delete;
  CPlasmaPos* operator->() const { return m_pQuery; }

 private:
  CPlasmaPos* m_pQuery;
};

// The cell plus its map grid's cell origin in the world.
void GlobalCell(const MapPos& pos, LONG* x, LONG* y) {
  *x = pos.sp.x;
  *y = pos.sp.y;
  // Without world access, a grid or its info, the cell stays in the grid's own coordinates.
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  CMapGrid* grid = pos.GetMapGrid();
  if (access != nullptr && grid != nullptr && access->GetMapGridInfo(grid, &info)) {
    *x += info.originX;
    *y += info.originY;
  }
}

MapPos OnSameGrid(const MapPos& on, const CellPos& cell) {
  MapPos pos = on;
  pos.sp.x = cell.x;
  pos.sp.y = cell.y;
  pos.FloatFromCell();
  return pos;
}

}  // namespace

const SEntityType* AIGetBasicUnitType(const CAIPlayer& player) {
  const int race = player.GetRace();
  return AIRaceType(&player, race, race == kAIRaceDaravezaz ? 17 : 13);
}

SAIPlaceContext AIPlaceContextOf(const CAIPlayer& player) {
  SAIPlaceContext context;
  context.pType = AIGetBasicUnitType(player);
  context.iPlayer = player.GetSlot();
  // Without a type or a move shell the movement class stays 0, and the layer is looked up for
  // class 0.
  if (context.pType != nullptr && context.pType->MoveShell != nullptr)
    context.ucMoveType = context.pType->MoveShell->cMoveType;
  const SMoveClass* moveClass = GetMoveClass(context.ucMoveType);
  context.ucLayer = moveClass != nullptr ? moveClass->ucLayer : 0;
  return context;
}

bool AIPlaceTest(const SAIPlaceContext& context, const MapPos& on, const CellPos& cell, int mode) {
  CMapGrid* grid = on.GetMapGrid();
  if (grid == nullptr) return false;
  return CanPlaceAt(grid, nullptr, cell, GetGridShape(0), context.ucLayer, 0, mode, context.iPlayer, context.pType);
}

float AIFreeRadius(const SAIPlaceContext& context, const MapPos& pos, float maxRadius, int mode) {
  CRingIterator ring;
  ring.Start(pos, static_cast<int>(maxRadius), 0, 2);
  CellPos cell;
  while (ring.Next(&cell))
    if (!AIPlaceTest(context, pos, cell, mode)) break;
  // After a refusal the iterator still stands on the refused cell, so a refusal at coarse distance
  // 3 gives 6.0.
  return 2.0f * ring.GetDistance();
}

bool AIFreeRadius(const SAIPlaceContext& context, const MapPos& pos, float maxRadius, float* out) {
  *out = AIFreeRadius(context, pos, maxRadius, 3);
  return false;
}

bool AIIsAreaFree(const SAIPlaceContext& context, const MapPos& pos, float radius, int mode) {
  CShapeIterator area;
  area.InitAtMapPos(pos, static_cast<int>(2.0f * radius), GetGridShape(0));
  CellPos cell;
  while (area.Next(&cell))
    if (!AIPlaceTest(context, pos, cell, mode)) return false;
  return true;
}

MapPos& AIFindStandPoint(const SAIPlaceContext& context, MapPos& out, const MapPos& pos, const SAIEntity* unit,
                         float minDistance, float searchRadius, float wantedFree, const MapPos* preferred,
                         float preferredRadius) {
  CAIMeasureScope measure(eAIMeasureTemp);
  MapPos best;
  bool found = false;
  float bestFree = 0.0f;
  {
    CPlasmaLease query;
    SEntity* entity = unit != nullptr ? unit->pEntity : nullptr;
    query->Start(searchRadius < 20.0f ? 2 : 3, pos, entity, const_cast<SEntityType*>(context.pType),
                 context.ucMoveType, context.ucLayer, 15, 2.0f * searchRadius, 1, nullptr);
    MapPos at;
    while (query->Next(&at)) {
      // These cheap tests come before the free radius, which walks a ring of cells for each
      // candidate.
      if ((at.sp.x & 1) != 0 || (at.sp.y & 1) != 0) continue;
      if (CAIP_Military::MapPosDistanceHalf(at, pos) < minDistance) continue;
      const float f = AIFreeRadius(context, at, searchRadius, 3);
      // While the best has no room yet, every even cell replaces it.
      if (f > bestFree || bestFree == 0.0f) {
        // Equal figures above 0 keep the earlier point.
        best = at;
        bestFree = f;
        found = true;
      }
      // Meeting these conditions only ends the walk; the answer is the roomiest point so far. With
      // 6 wanted, an earlier 8 outside preferredRadius is kept over a 6 inside it.
      if (f >= wantedFree &&
          (preferred == nullptr || CAIP_Military::MapPosDistanceHalf(at, *preferred) < preferredRadius))
        break;
    }
  }
  // Written only after the walk, so out may be the same object as pos or preferred.
  out = found ? best : MapPos();
  return out;
}

int AIGridLineCells(const CellPos& start, LONG dx, LONG dy, CellPos* out, int limit) {
  // Bresenham's walk: the major axis steps every cell, the minor one when
  // the error passes half a cell.
  const LONG ax = std::abs(dx);
  const LONG ay = std::abs(dy);
  const LONG sx = dx < 0 ? -1 : 1;
  const LONG sy = dy < 0 ? -1 : 1;
  const LONG steps = ax > ay ? ax : ay;
  LONG x = start.x;
  LONG y = start.y;
  // For (3, 1) from (0, 0) the error starts at 1 and the cells are (1, 0), (2, 1) and (3, 1). With
  // dx and dy both 0 there are no steps and the count is 0.
  LONG error = (ax > ay ? ax : -ay) / 2;
  int n = 0;
  for (LONG i = 0; i < steps && n < limit; ++i) {
    // Both tests need the error from before this step. In the example above, the x step lowers it
    // from 1 to 0, and testing that 0 would move y one cell too early.
    const LONG e = error;
    if (e > -ax) {
      error -= ay;
      x += sx;
    }
    if (e < ay) {
      error += ax;
      y += sy;
    }
    // No bounds are tested here; AIFindSideSpot drops the cells that lie off the grid.
    out[n++] = CellPos{static_cast<SHORT>(x), static_cast<SHORT>(y), start.level};
  }
  return n;
}

MapPos& AIFindSideSpot(const SAIPlaceContext& context, MapPos& out, const MapPos* nodes, LONG count, LONG k,
                       float span, float wantedFree, float reach) {
  if (nodes == nullptr || count <= 0) {
    out = MapPos();
    return out;
  }
  const LONG s = static_cast<LONG>(2.0f * span);
  // The last node that still has one s nodes further on. With 10 nodes and span 2, s is 4 and k =
  // 8 becomes 5, so nodes 5 and 9 give the direction. On a path too short for the span this is
  // negative, so the clamp to 0 must come second; the direction then stays zero.
  const LONG last = count - s - 1;
  k = k > last ? last : k;
  k = k < 0 ? 0 : k;
  const MapPos& node = nodes[k];
  Vec2 direction{0.0f, 0.0f};
  if (s > 0 && k + s < count) {
    direction.x = static_cast<float>(node.sp.x - nodes[k + s].sp.x);
    direction.y = static_cast<float>(node.sp.y - nodes[k + s].sp.y);
  }
  Vec2Normalize(&direction);
  // The direction points back along the path, and a quarter turn of it gives the side. A path
  // running toward +x has direction (-1, 0), so reach 5 gives the offset (0, 10).
  const float sideX = direction.y * 2.0f * reach;
  const float sideY = -direction.x * 2.0f * reach;
  const LONG cellX = XxxFloatToIntDown(sideX);
  const LONG cellY = XxxFloatToIntDown(sideY);
  CellPos first[kSideSpotCells];
  CellPos second[kSideSpotCells];
  const int n1 = AIGridLineCells(node.sp, cellX, cellY, first, kSideSpotCells);
  // Negating the offsets after rounding makes this line the exact mirror of the first.
  const int n2 = AIGridLineCells(node.sp, -cellX, -cellY, second, kSideSpotCells);
  CMapGrid* grid = node.GetMapGrid();
  float bestFree = 0.0f;
  MapPos best = node;
  int i1 = 0;
  int i2 = 0;
  // The two sides take turns, the second line first, moving outward from the node, so the first
  // cell with enough room is also among the nearest to the path.
  bool fromSecond = true;
  while (i1 < n1 || i2 < n2) {
    const bool takeSecond = i2 < n2 && (fromSecond || i1 >= n1);
    const CellPos cell = takeSecond ? second[i2++] : first[i1++];
    fromSecond = !takeSecond;
    if (grid == nullptr || !grid->IsInside(cell.x, cell.y)) continue;
    const MapPos at = OnSameGrid(node, cell);
    const float f = AIFreeRadius(context, at, wantedFree, 9);
    // A cell with no room never replaces the node's own position.
    if (f > bestFree) {
      bestFree = f;
      best = at;
    }
    if (f >= wantedFree) {
      out = at;
      return out;
    }
  }
  out = best;
  return out;
}

MapPos& AIFindPointPastLine(const SAIPlaceContext& context, MapPos& out, const SAIEntity* unit, const MapPos* start,
                            const float linePoint[3], const float direction[3], float side, float margin,
                            float radius) {
  SEntity* entity = unit != nullptr ? unit->pEntity : nullptr;
  const MapPos s = start != nullptr ? *start : (entity != nullptr ? entity->mpPos : MapPos());
  LONG startX = 0;
  LONG startY = 0;
  // The line is compared in world cells, so the start and each candidate get their grid's origin
  // added.
  GlobalCell(s, &startX, &startY);
  const float length = FastSqrt(direction[0] * direction[0] + direction[1] * direction[1]);
  const int wanted = side >= 0.0f ? 1 : -1;
  float bestScore = kNoBest;
  MapPos best = s;
  {
    CPlasmaLease query;
    query->Start(2, s, entity, const_cast<SEntityType*>(context.pType), context.ucMoveType, context.ucLayer, 0,
                 2.0f * (radius + 1.0f), 1, nullptr);
    MapPos q;
    while (query->Next(&q)) {
      if (!AIPlaceTest(context, q, q.sp, 9)) continue;
      LONG qx = 0;
      LONG qy = 0;
      GlobalCell(q, &qx, &qy);
      const float along =
          (static_cast<float>(qx) - linePoint[0]) * direction[0] + (static_cast<float>(qy) - linePoint[1]) * direction[1];
      // Negative means behind the line: with direction (1, 0) through x = 10, a cell at x = 4
      // gives -6 and suits side >= 0.
      if ((along < 0.0f ? 1 : -1) != wanted) continue;
      // Dividing by the length turns the product into cells, so direction need not be a unit
      // vector, but its x and y must not both be 0.
      const float z = std::fabs(along) / length;
      const float ex = static_cast<float>(qx - startX);
      const float ey = static_cast<float>(qy - startY);
      const float e = FastSqrt(ex * ex + ey * ey);
      if (z <= 2.0f * margin) continue;
      // The walk has no early end, as a later point may have a smaller sum; on a tie the earlier
      // one stays.
      if (z + e < bestScore) {
        bestScore = z + e;
        best = q;
      }
    }
  }
  out = best;
  return out;
}
