/*
 * Builds a short path from a start position back onto an old path. A cheap walk is tried first: it
 * steps toward a nearby old waypoint, then follows the stored directions of the old path, and has
 * no alternative when a step is refused. If it fails, the path core runs a search with limits on
 * cost and nodes, while the old waypoints' cells carry a bit borrowed from the query pool. Both
 * ways work in shared global objects, so a call overwrites the state of the one before and calls
 * must not overlap.
 */
#include "gameserver/pathfinder/Rejoin.h"

#include <cstdlib>

#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "world/shapes/GridShape.h"

CTrailWalker g_TrailWalker;

namespace {

constexpr LONG kTrailCellTest = 3;

// Null for a missing node, a transport waypoint or a map without a grid; callers skip such
// waypoints.
SMapGridCell* WaypointCell(const WaypointNode* node, int layer) {
  if (node == nullptr || WaypointList::IsTransport(node)) return nullptr;
  CMapGrid* grid = GridOfMapId(node->map);
  return grid != nullptr ? grid->GetCell(layer, node->x, node->y) : nullptr;
}

// Adding the grid's origin puts cells of different maps into one coordinate system, so that their
// distance can be taken.
LONG GlobalCellX(const CMapGrid* grid, LONG x) { return x + (grid != nullptr ? grid->m_sOriginX : 0); }
LONG GlobalCellY(const CMapGrid* grid, LONG y) { return y + (grid != nullptr ? grid->m_sOriginY : 0); }

}  // namespace

const STrailCell* CTrailWalker::TrailAt(const SMapGridCell* cell) const {
  if (cell == nullptr) return nullptr;
  // If the old path visits a cell twice, the entry stored first wins, and with it the direction of
  // the earlier visit.
  for (LONG i = 0; i < m_iTrailCount; ++i)
    if (m_aTrail[i].cell == cell) return &m_aTrail[i];
  return nullptr;
}

// Copies a stretch of the old path into the trail array, each cell with the direction to the
// waypoint after it. Grid flags are not touched, so no mark bit is needed. Waypoints without a
// cell take no slot.
void CTrailWalker::MarkTrail(WaypointList* oldPath, LONG index) {
  m_iTrailCount = 0;
  const LONG last = oldPath->ClampIndex(index, kTrailCellCount - 1);
  const WaypointNode* node = oldPath->NodeAt(index);
  for (LONG i = index; i <= last && node != nullptr; ++i, node = node->next) {
    const SMapGridCell* cell = WaypointCell(node, m_ucLayer);
    if (cell == nullptr) continue;
    // The numbers are those of the heading step in TrailWalk: 0 for y + 1, 1 for x + 1, 2 for y -
    // 1, 3 for x - 1. The last trail cell has no successor within the stretch and keeps 0.
    BYTE direction = 0;
    if (i < last && node->next != nullptr) {
      const WaypointNode* n = node->next;
      if (n->y == node->y && n->x == node->x + 1) direction = 1;
      else if (n->x == node->x && n->y == node->y - 1) direction = 2;
      else if (n->y == node->y && n->x == node->x - 1) direction = 3;
    }
    m_aTrail[m_iTrailCount++] = {cell, direction};
  }
}

// Walks cell by cell, heading for the trail until a step lands on it and then taking the direction
// stored there. It succeeds after four steps or on reaching the goal waypoint. path is written
// only on success, so a failed walk leaves it as it was.
bool CTrailWalker::TrailWalk(const CPathRequest& requestIn, WaypointList* path, WaypointList* oldPath, LONG index) {
  m_ucState = 0;
  m_iTrailCount = 0;
  if (index == 0 || oldPath == nullptr || oldPath->m_iCount == 0) return false;
  CPathRequest request = requestIn;
  m_iStepsTaken = 0;
  m_pFirst = m_pLast = nullptr;
  m_iWalked = 0;
  m_bStayedOnTrail = 1;
  m_ucLayer = request.layer;
  const SMoveClass* moveClass = GetMoveClass(request.movementClass);
  CGridShape* view = request.gridView;
  if (view == nullptr && moveClass != nullptr) view = FindGridShape(moveClass->ucShape);
  CellTestContext context(this, request.layer, view, request.entity, moveClass, nullptr, 0, true, 99999, nullptr,
                          nullptr, 1);
  context.pCellTest = CellTestTableA[kTrailCellTest];

  const LONG f = oldPath->ClampIndex(index, 1);
  const WaypointNode* trailNode = oldPath->NodeAt(f);
  if (trailNode == nullptr || WaypointList::IsTransport(trailNode)) return false;
  CMapGrid* startGrid = GridOfPos(request.start);
  // A start already on the chosen waypoint leaves nothing to walk toward, so the search has to
  // answer.
  if (GridOfMapId(trailNode->map) == startGrid && trailNode->x == request.start.sp.x &&
      trailNode->y == request.start.sp.y)
    return false;
  const CMapGrid* trailGrid = GridOfMapId(trailNode->map);
  const LONG targetX = GlobalCellX(trailGrid, trailNode->x);
  const LONG targetY = GlobalCellY(trailGrid, trailNode->y);
  const WaypointNode* goalNode = oldPath->NodeAt(oldPath->ClampIndex(f, 2));
  const CMapGrid* goalGrid = goalNode != nullptr ? GridOfMapId(goalNode->map) : nullptr;

  MarkTrail(oldPath, f);
  // Steps come from a fixed array and are chained in walking order. A full array yields null and
  // leaves the chain unchanged.
  auto take = [&](LONG x, LONG y, LONG z, CMapGrid* grid) -> STrailStep* {
    if (m_iStepsTaken >= kTrailStepCount) return nullptr;
    STrailStep* s = &m_aSteps[m_iStepsTaken++];
    *s = {nullptr, x, y, z, grid};
    if (m_pLast != nullptr) m_pLast->link = s;
    else m_pFirst = s;
    m_pLast = s;
    return s;
  };
  auto cellOf = [&](const STrailStep* s) {
    return s->grid != nullptr ? s->grid->GetCell(m_ucLayer, s->x, s->y) : nullptr;
  };
  take(request.start.sp.x, request.start.sp.y, 0, startGrid);
  m_ucState = TrailAt(cellOf(m_pLast)) != nullptr ? kTrailFollowing : kTrailHeading;
  bool success = false;
  for (;;) {
    BYTE direction = 0;
    if (m_ucState == kTrailHeading) {
      const LONG dx = targetX - GlobalCellX(m_pLast->grid, m_pLast->x);
      const LONG dy = targetY - GlobalCellY(m_pLast->grid, m_pLast->y);
      // Goes along the longer axis, and along y on a tie. With dx = -5 and dy = 3 the direction is
      // 3; with dx = dy = 2 it is 0.
      if (std::abs(dy) < std::abs(dx)) direction = dx > 0 ? 1 : 3;
      else direction = dy > 0 ? 0 : 2;
    } else {
      const STrailCell* t = TrailAt(cellOf(m_pLast));
      direction = t != nullptr ? t->direction : 0;
    }
    if (direction > 7) {
      m_ucState = kTrailBadDirection;
    } else {
      const LONG cx = m_pLast->x + kPathDirections[direction][0];
      const LONG cy = m_pLast->y + kPathDirections[direction][1];
      MapPos crossedTo;
      bool crossed = false;
      // The test needs the cell being left, which changes with every step.
      context.pLastCell = cellOf(m_pLast);
      if (m_pLast->grid == nullptr || !TestStep(&context, m_pLast->grid, cx, cy, &crossedTo, direction, &crossed)) {
        m_ucState = kTrailStepRefused;
      } else {
        const BYTE before = m_ucState;
        // A step may cross to another map; the walk then goes on from the place and grid reported
        // by the test, not from cx, cy.
        STrailStep* s = crossed ? take(crossedTo.sp.x, crossedTo.sp.y, crossedTo.sp.level, GridOfPos(crossedTo))
                                : take(cx, cy, 0, m_pLast->grid);
        if (s == nullptr) {
          m_ucState = kTrailNoStepLeft;
        } else {
          if (TrailAt(cellOf(s)) != nullptr) m_ucState = kTrailFollowing;
          else m_bStayedOnTrail = 0;
          if (before == kTrailHeading || before == kTrailFollowing) ++m_iWalked;
        }
      }
    }
    if (m_ucState > 4 || m_iStepsTaken > kTrailStepCount) break;
    const bool atGoal = goalNode != nullptr && m_pLast->grid == goalGrid && m_pLast->x == goalNode->x &&
                        m_pLast->y == goalNode->y;
    // The start is not counted in m_iWalked, so a walk ended by its fourth step writes five
    // waypoints.
    if (m_iWalked > 3 || atGoal) {
      success = true;
      break;
    }
  }
  ClearTrail();
  if (!success) return false;
  if (path != nullptr) {
    path->Clear();
    for (const STrailStep* s = m_pFirst; s != nullptr; s = s->link) path->AppendPos(PosOnGrid(s->grid, s->x, s->y));
  }
  return true;
}

// Returns the position of waypoint last, or a default position if the list ends before it or is
// null. Setting the bit twice on a cell visited twice does no harm.
MapPos MarkWaypointCells(WaypointList* path, LONG first, LONG last, int layer, DWORD bit) {
  MapPos farthest;
  const WaypointNode* node = path != nullptr ? path->NodeAt(first) : nullptr;
  for (LONG i = first; i <= last && node != nullptr; ++i, node = node->next) {
    if (SMapGridCell* cell = WaypointCell(node, layer)) cell->dwFlags |= bit;
    if (i == last) farthest = WaypointPos(node);
  }
  return farthest;
}

// Must be given the same list, range, layer and bit as the marking call, and the list must not
// have changed in between, or marks stay behind on the grid.
void ClearWaypointCells(WaypointList* path, LONG first, LONG last, int layer, DWORD bit) {
  const WaypointNode* node = path != nullptr ? path->NodeAt(first) : nullptr;
  for (LONG i = first; i <= last && node != nullptr; ++i, node = node->next)
    if (SMapGridCell* cell = WaypointCell(node, layer)) cell->dwFlags &= ~bit;
}

// path and oldPath must be different lists, because path is emptied before oldPath is read. The
// request is copied, so dropping its target object does not reach the caller.
void RejoinSearch(CPathCore* core, const CPathRequest& requestIn, WaypointList* path, WaypointList* oldPath,
                  LONG index) {
  core->m_dwFlags = 0;
  core->m_iNodeCount = 0;
  if (path != nullptr) path->Clear();
  CPathRequest request = requestIn;
  request.targetObject = nullptr;
  const LONG last = oldPath != nullptr ? oldPath->ClampIndex(index, kRejoinWaypointSpan) : index;
  const DWORD rejoinBit = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  try {
    const MapPos farthest = MarkWaypointCells(oldPath, index, last, request.layer, rejoinBit);
    CMapGrid* farGrid = GridOfPos(farthest);
    core->m_dwRejoinBit = rejoinBit;
    core->m_pFarthestMarkedCell = farGrid != nullptr ? farGrid->GetCell(request.layer, farthest.sp.x, farthest.sp.y)
                                                     : nullptr;
    core->m_ucGoalIndex = 3;
    core->m_fToleranceExtra = 0.0f;
    core->m_pfnPerCell = nullptr;
    core->m_pfnPerNodeCell = nullptr;
    core->m_pfnLevelCap = nullptr;
    core->m_pfnPerNode = nullptr;
    // The start node is evaluated while the waypoint cells carry the bit.
    core->SetUp(request, static_cast<BYTE>(kTrailCellTest), 0, kRejoinMaxThreshold, kRejoinNodeLimit);
    core->m_pTargetEntity = nullptr;
    core->RunSweeps(false);
    CPathNode* node = core->m_pBest;
    if (node == nullptr) core->m_dwFlags |= kPathPartial;
    if (path != nullptr) {
      if (node != nullptr)
        core->NodesToPath(node, path, core->m_Request.start, core->m_mpTarget, nullptr, false, false, false);
      // Without a best node the path still holds one waypoint, the start.
      if (path->m_iCount == 0) path->AppendPos(core->m_Request.start);
    }
    // A best node may exist without the goal having been found; the path then leads only part of
    // the way and is flagged as such.
    if (core->m_bFound == 0) core->m_dwFlags |= kPathPartial;
  } catch (...) {
    // Same cleanup as on the normal way out. The core's marks are cleared before its bits are
    // returned, and the waypoint cells before the rejoin bit is released, since a released bit can
    // be lent again.
    core->ClearMarks();
    core->ReturnBits();
    ClearWaypointCells(oldPath, index, last, request.layer, rejoinBit);
    core->m_dwRejoinBit = 0;
    core->m_ucGoalIndex = kNoGoalEvaluator;
    g_QueryStackPool.Release(rejoinBit);
    throw;
  }
  core->m_iLastNodeCount = core->m_iNodeCount;
  core->ClearMarks();
  core->ReturnBits();
  ClearWaypointCells(oldPath, index, last, request.layer, rejoinBit);
  core->m_dwRejoinBit = 0;
  core->m_pFarthestMarkedCell = nullptr;
  core->m_ucGoalIndex = kNoGoalEvaluator;
  g_QueryStackPool.Release(rejoinBit);
}

// True means the walk gave the path, false that the search ran, not that it failed. How the search
// ended is in g_PathRepair.m_dwResult, which is 0 after a successful walk.
bool RejoinPath(CPathRequest& request, WaypointList* path, WaypointList* oldPath, LONG index, float maxDistance) {
  (void)maxDistance;
  if (g_TrailWalker.TrailWalk(request, path, oldPath, index)) {
    g_PathRepair.m_dwResult = 0;
    return true;
  }
  RejoinSearch(g_pPathCore, request, path, oldPath, index);
  g_PathRepair.m_dwResult = g_pPathCore->m_dwFlags;
  return false;
}
