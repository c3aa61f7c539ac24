/*
 * Searches paths over the grids by letting a flood grow from the start in sweeps of rising cost.
 * Its nodes are single cells, square blocks of free cells, or regions of a sector, whichever is
 * the largest the place allows. SetUp takes mark bits and makes the start nodes, RunSweeps expands
 * the open list, and each step goes through TryStep to AddNode, where the goal evaluator may end
 * the search. Finish turns the chain of parents into waypoints, joining the nodes by straight
 * lines or small bounded floods. Marks live in the shared cells and regions, so they must be
 * cleared while their bits are still held, and the bits returned after that.
 */
#include "gameserver/pathfinder/PathCore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/LineWalk.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

// The cells around a block, by level: four sides of up to eight cells. Row 0 is not filled, as a
// level 0 node is a single cell.
SBorderStep g_BlockBorderWalk[4][32];
// First cell of a block from its block coordinate, with the level less one as first index.
LONG g_BlockOrigin[3][1024];
CPathCore* g_pPathCore = nullptr;
// While this is set and answers true, region steps are refused and the search goes on with blocks
// and cells.
PFN_PATHREGIONBARRED g_pfnTriggerPathSearchActive = nullptr;
SPathStatistics g_PathStats;

// A refined leg kept on the node it leads to.
struct SPathLegCache {
  // Links the legs into a list the core owns; nodes merely point at an entry.
  SPathLegCache* pNext = nullptr;
  WaypointList leg;
};

namespace {

bool CellTestRefuseAll(CellTestContext*, SMapGridCell*, LONG) { return false; }

CellTestFn PolicyTest(BYTE policy) {
  return policy < kCellTestCountA ? CellTestTableA[policy] : &CellTestRefuseAll;
}

// A null grid counts as one with its origin at 0.
LONG GlobalX(const CMapGrid* grid, LONG x) { return x + (grid != nullptr ? grid->m_sOriginX : 0); }
LONG GlobalY(const CMapGrid* grid, LONG y) { return y + (grid != nullptr ? grid->m_sOriginY : 0); }

}  // namespace

// The same map entity is the same grid: its origin drops out and the grid
// is not looked up.
float PathPosDistance(const MapPos& a, const MapPos& b) {
  if (a.eidMap.SameEntity(b.eidMap)) return CellDistanceLookup(std::abs(b.sp.x - a.sp.x), std::abs(b.sp.y - a.sp.y));
  CMapGrid* ga = GridOfPos(a);
  CMapGrid* gb = GridOfPos(b);
  // Cells of different worlds have no distance, so the pair gets the value that stands for none.
  if (ga != gb && MapGridGetWorld(ga) != MapGridGetWorld(gb)) return kNoDistance;
  return CellDistanceLookup(std::abs(GlobalX(gb, b.sp.x) - GlobalX(ga, a.sp.x)),
                            std::abs(GlobalY(gb, b.sp.y) - GlobalY(ga, a.sp.y)));
}

namespace {

// The level is not compared: two positions above each other count as the same cell.
bool SameCell(const MapPos& a, const MapPos& b) {
  return a.eidMap.SameEntity(b.eidMap) && a.sp.x == b.sp.x && a.sp.y == b.sp.y;
}

CGridShape* EntityShape(const SEntity* e) {
  return e != nullptr && e->pType != nullptr ? GetEntityTypeShape(e->pType) : nullptr;
}


// Distance of a rectangle of cells to a point (0 inside).
float RectDistance(LONG x0, LONG y0, LONG x1, LONG y1, LONG tx, LONG ty) {
  // Measured per axis to the nearer edge: for columns 16 to 23, a target at 30 is 7 away, one at
  // 10 is 6 away, and one at 20 is 0 away.
  const LONG dx = tx < x0 ? x0 - tx : (tx > x1 ? tx - x1 : 0);
  const LONG dy = ty < y0 ? y0 - ty : (ty > y1 ? ty - y1 : 0);
  return PathCellDistance(dx, dy);
}

// True while the list can take another waypoint, which includes a limited list that is not full
// yet.
bool Unlimited(const WaypointList& list) { return list.m_iLimit <= 0 || list.m_iCount < list.m_iLimit; }

}  // namespace

// Must run before the first search with blocks. The walk goes once round the block, just outside
// it, and leaves out the corners, which no straight step reaches. For a block of two it is (0,-1)
// (1,-1) (2,0) (2,1) (1,2) (0,2) (-1,1) (-1,0). Neighbouring entries of a side lie next to each
// other, which Expand needs to pass over several at once.
void InitPathTables() {
  for (int level = 1; level <= 3; ++level) {
    const int n = static_cast<int>(kPathBlockSize[level]);
    SBorderStep* w = g_BlockBorderWalk[level];
    int k = 0;
    for (int i = 0; i < n; ++i) w[k++] = {static_cast<signed char>(i), -1};
    for (int i = 0; i < n; ++i) w[k++] = {static_cast<signed char>(n), static_cast<signed char>(i)};
    for (int i = n - 1; i >= 0; --i) w[k++] = {static_cast<signed char>(i), static_cast<signed char>(n)};
    for (int i = n - 1; i >= 0; --i) w[k++] = {-1, static_cast<signed char>(i)};
    for (int i = 0; i < 1024; ++i) g_BlockOrigin[level - 1][i] = static_cast<LONG>(i) << level;
  }
}

void ReleasePathTables() {}

// ---- goal evaluators ------------------------------------------------------

namespace {

// Shared end of the distance evaluators. It keeps the nearest node seen, which a search that never
// arrives uses for its partial path.
void RecordGoalDistance(CPathCore* core, CPathNode* node, float d, float tolerance) {
  const bool sameMap = node->map == core->m_pTargetGrid;
  if (!sameMap) {
    // A node on another map counts as farther away, and far more so in another world, so nodes on
    // the target's own map are preferred as the best one.
    d += 22.0f;
    if (MapGridGetWorld(node->map) != core->m_pTargetWorld) d += 999.0f;
  }
  node->goalDistance = d;
  // Of several nodes at the same distance the first one stays.
  if (d < core->m_fBestDistance) {
    core->m_fBestDistance = d;
    core->m_pBest = node;
  }
  // Being near is not enough on another map: the search ends on the target's grid alone.
  if (sameMap && d < tolerance) core->m_bFound = 1;
}

// Distance from the target cell to the nearest part of a node. Blocks are measured as rectangles;
// regions roughly while the target is away from their sector, and cell by cell close to it.
float NearDistance(const CPathCore* core, const CPathNode* node) {
  const LONG tx = core->m_iTargetX;
  const LONG ty = core->m_iTargetY;
  switch (node->kind) {
    case kNodeBlock: {
      const LONG x0 = GlobalX(node->map, static_cast<LONG>(node->x) << node->level);
      const LONG y0 = GlobalY(node->map, static_cast<LONG>(node->y) << node->level);
      return RectDistance(x0, y0, x0 + kBlockLastOffset[node->level], y0 + kBlockLastOffset[node->level], tx, ty);
    }
    case kNodeRegion: {
      const SPathRegionEntry* r = node->region;
      if (r == nullptr) return kNoDistance;
      const LONG x0 = GlobalX(node->map, r->sSectorX * 16);
      const LONG y0 = GlobalY(node->map, r->sSectorY * 16);
      const LONG dx = tx < x0 ? x0 - tx : (tx > x0 + 15 ? tx - x0 - 15 : 0);
      const LONG dy = ty < y0 ? y0 - ty : (ty > y0 + 15 ? ty - y0 - 15 : 0);
      // The region need not reach the edge of its sector, so the distance to the sector's square
      // may be too small; 6 is added. This saves the loop over the cells for far sectors.
      if (dx >= 2 || dy >= 2) return PathCellDistance(dx, dy) + 6.0f;
      // The distance grows with the squared one: the nearest cell's square
      // gives the least distance.
      if (r->iCellCount <= 0) return kNoDistance;
      // The target is moved into the node's grid once, so the cells in the loop need no origin.
      const long long cx = tx - GlobalX(node->map, 0);
      const long long cy = ty - GlobalY(node->map, 0);
      long long nearest = LLONG_MAX;
      for (LONG i = 0; i < r->iCellCount; ++i) {
        const long long ix = cx - r->pCells[i].x;
        const long long iy = cy - r->pCells[i].y;
        nearest = std::min(nearest, ix * ix + iy * iy);
      }
      return std::min(kNoDistance, PathCellDistanceFromSquare(nearest));
    }
    default:
      return PathCellDistance(std::abs(tx - GlobalX(node->map, node->x)), std::abs(ty - GlobalY(node->map, node->y)));
  }
}

}  // namespace

// With no extra tolerance the limit is 0.1, so a cell node must be the target cell, and a block or
// region must contain it.
void GoalNear(CPathCore* core, CPathNode* node) {
  RecordGoalDistance(core, node, NearDistance(core, node), core->m_fTolerance);
}

float OneCellToShapeDistance(const CellPos& at, const CellPos& target, CGridShape* shape) {
  // A one-cell view's nearest cell to anything is the cell itself, inside
  // when it is the target's cell: only the target's shape is asked, as the
  // shape-to-shape distance asks it.
  BYTE inside = static_cast<SHORT>(target.x - at.x) == 0 && static_cast<SHORT>(target.y - at.y) == 0 ? 1 : 0;
  CellPos nearest = at;
  if (inside == 0 && shape != nullptr && shape->iKind == GRIDSHAPE_SQUARE && !shape->IsRound()) {
    // A square target's nearest cell: the cell's offset from the target
    // clamped to the square (the shape's own answer, without the call).
    const int last = shape->ucSizeX - 1;
    const int rx = static_cast<SHORT>(at.x - target.x);
    const int ry = static_cast<SHORT>(at.y - target.y);
    // For a square of 3 at (10,10) and a cell at (14,11) the offset (4,1) is clamped to (2,1): the
    // nearest cell is (12,11), two columns away.
    const int nx = std::min(std::max(rx, 0), last);
    const int ny = std::min(std::max(ry, 0), last);
    // Clamping changed nothing, so the cell lies within the square.
    if (nx == rx && ny == ry) inside = 1;
    nearest = {static_cast<SHORT>(target.x + nx), static_cast<SHORT>(target.y + ny), target.level};
  } else if (inside == 0) {
    GridShapeNearestCell(&nearest, target, at, shape, &inside);
  }
  // CellDistance's difference of 16-bit cells.
  return inside != 0 ? 0.0f
                     : PathCellDistance(static_cast<SHORT>(at.x - nearest.x), static_cast<SHORT>(at.y - nearest.y));
}

// Measures cell nodes against the whole shape of the target entity, so a big target is reached at
// its edge. Blocks and regions, and searches without an entity, are measured to the target
// position.
void GoalNearWide(CPathCore* core, CPathNode* node) {
  if (core->m_pTargetEntity == nullptr || node->kind != kNodeCell) {
    GoalNear(core, node);
    return;
  }
  const SEntity* t = core->m_pTargetEntity;
  const CellPos at{node->x, node->y, 0};
  const CGridShape* view = core->m_Request.gridView;
  float d;
  // A one-cell square view takes the shorter calculation; other views need both shapes.
  if (view != nullptr && view->iKind == GRIDSHAPE_SQUARE && view->ucSizeX == 1 && !view->IsRound()) {
    d = OneCellToShapeDistance(at, t->mpPos.sp, core->m_pTargetShape);
  } else {
    d = ShapeToShapeDistance(at, core->m_Request.gridView, t->mpPos.sp, core->m_pTargetShape);
  }
  // The wider tolerance lets the search end beside the entity: with no extra tolerance the limit
  // is 1.6, so a distance of 1 is enough and 2 is not.
  RecordGoalDistance(core, node, d, core->m_fTolerance + 1.5f);
}

// Never finds anything and records no best node. Such a search ends when a callback stops it, at a
// limit, or with an empty open list.
void GoalNone(CPathCore*, CPathNode*) {}

// Looks for a cell that carries the rejoin bit instead of a target position.
void GoalMarkedCell(CPathCore* core, CPathNode* node) {
  if (node->kind != kNodeCell || node->cell == nullptr || (node->cell->dwFlags & core->m_dwRejoinBit) == 0) return;
  core->m_pBest = node;
  // The threshold starts at 0.1 and grows by 1, so in the first four sweeps (up to 3.1) only the
  // farthest marked cell ends the search. Other marked cells are kept as the best so far, and from
  // 4.1 on any marked cell will do.
  if (core->m_fThreshold < 4.0f && node->cell != core->m_pFarthestMarkedCell) {
    core->m_fBestDistance = 5.0f;
  } else {
    core->m_fBestDistance = 0.0f;
    core->m_bFound = 1;
  }
}

GoalEvaluator GetGoalEvaluator(BYTE index) {
  switch (index) {
    case 0: return &GoalNear;
    case 1: return &GoalNearWide;
    case 2: return &GoalNone;
    case 3: return &GoalMarkedCell;
    default: return nullptr;
  }
}

// ---- the core ---------------------------------------------------------------

CPathCore::CPathCore()
    : m_Context(this, 0, nullptr, nullptr, nullptr, nullptr, 0, true, 99999, nullptr, nullptr, 1) {}

// The marks go first, because clearing them needs the bits that ReturnBits sets to 0.
CPathCore::~CPathCore() {
  ClearMarks();
  ReturnBits();
  ResetLegCache();
}

void CPathCore::ResetStatistics() {
  std::fill(std::begin(m_aiStepStats), std::end(m_aiStepStats), 0);
  m_iLegsStraight = m_iLegsFlooded = m_iLegsClose = m_iFloodNodes = 0;
  m_fFloodRadius = 0.0f;
  m_iRegionNodes = m_iCellBlockNodes = 0;
  m_iCrossings = 0;
}

void CPathCore::ResetLegCache() {
  while (m_pLegCache != nullptr) {
    SPathLegCache* next = m_pLegCache->pNext;
    delete m_pLegCache;
    m_pLegCache = next;
  }
}

// Sets what later searches share. The goal evaluator and the region list option go back to their
// defaults here, so they are to be chosen after this call.
void CPathCore::Configure(PathCellCallback perCell, PathPreSearchCallback preSearch,
                          PathNodeCellCallback perNodeCell, PathLevelCapCallback levelCap, PathNodeCallback perNode,
                          void* userData, BYTE cellTestPolicy, BYTE highestLevel, float maxCost, LONG nodeLimit,
                          BYTE startFromFootprint, BYTE portalSwitch, BYTE regionListIndex) {
  m_pfnPerCell = perCell;
  m_pfnPreSearch = preSearch;
  m_pfnPerNodeCell = perNodeCell;
  m_pfnLevelCap = levelCap;
  // Forgets the level cap kept for the last sector, which came from the callback set before.
  m_pCapGrid = nullptr;
  m_pfnPerNode = perNode;
  m_pUserData = userData;
  m_ucCfgPolicy = cellTestPolicy;
  m_ucCfgHighestLevel = highestLevel;
  // A cost of 0 means no limit, and a node limit of 0 means the default one.
  m_fCfgMaxCost = maxCost == 0.0f ? kNoDistance : maxCost;
  m_iCfgNodeLimit = nodeLimit == 0 ? kDefaultNodeLimit : nodeLimit;
  m_bStartFromFootprint = startFromFootprint;
  m_bPortalSwitch = portalSwitch;
  m_ucRegionListIndex = regionListIndex;
  m_bRegionListOption = 0;
  m_ucGoalIndex = kNoGoalEvaluator;
}

// A leg is walked by the same unit in the same layer as the search it belongs to, so shape, entity
// and movement class are taken over.
CPathRequest CPathCore::LegRequest(const MapPos& from, const MapPos& to) const {
  CPathRequest request;
  request.movementClass = m_Request.movementClass;
  request.layer = m_ucLayer;
  request.gridView = m_Request.gridView;
  request.entity = m_Request.entity;
  request.start = from;
  request.target = to;
  return request;
}

// Uses a leased core because the line walk rebuilds the context of the core it is given.
bool CPathCore::WalkLegLine(CPathRequest& request, WaypointList* leg, DWORD flags) {
  CPFQueryLease lease;
  return LineWalk(lease.core(), request, m_ucPolicy, leg, nullptr, flags, nullptr, nullptr, 0);
}

void CPathCore::SetUp(CPathRequest& request, BYTE cellTestPolicy, BYTE highestLevel, float maxThreshold,
                      LONG nodeLimit) {
  // A search left half-done by an exception gives its marks back first.
  ClearMarks();
  ReturnBits();
  request.Normalise();
  // Copied after normalising, so the core and the caller's request agree.
  m_Request = request;
  std::fill(std::begin(m_aiStepStats), std::end(m_aiStepStats), 0);
  m_pHead = m_pTail = nullptr;
  m_iNodeCount = 0;
  m_iNodeLimit = nodeLimit;
  m_dwFlags = 0;

  // Bits taken before a refusal go back with the others.
  m_bHoldsBits = 1;
  // Separate bits are needed because one cell can stand for several things at once: a visited
  // cell, a refused cell, and the first cell of a block on each of the three levels.
  m_dwCellBit = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  m_dwSecondBit = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  for (int level = 1; level <= 3; ++level) m_adwLevelBits[level] = g_QueryStackPool.Acquire(__FILE__, __LINE__);

  m_pMoveClass = GetMoveClass(request.movementClass);
  m_ucLayer = request.layer;
  m_ucPolicy = cellTestPolicy;
  CGridShape* view = request.gridView;
  // Without a view the movement class gives the shape. It is stored in the core's own request as
  // well, since the legs are built from that.
  if (view == nullptr && m_pMoveClass != nullptr) view = m_Request.gridView = FindGridShape(m_pMoveClass->ucShape);
  m_Context = CellTestContext(this, request.layer, view, request.entity, m_pMoveClass, nullptr, m_dwCellBit, true,
                              99999, m_pfnPerCell, m_pUserData, 1);
  m_Context.bStrict = 1;
  m_Context.pCellTest = PolicyTest(cellTestPolicy);
  ++m_dwSerial;
  // A layer of -1 means the movement class has no clearance data for blocks, or no regions.
  m_bBlocksAllowed = m_pMoveClass != nullptr && m_pMoveClass->iLayerA != -1;
  m_bRegionsAllowed = m_pMoveClass != nullptr && m_pMoveClass->iLayerB != -1;
  m_ucHighestLevel = highestLevel;
  m_pCapGrid = nullptr;

  m_mpTarget = request.target;
  m_pTargetGrid = GridOfPos(request.target);
  m_pTargetWorld = MapGridGetWorld(m_pTargetGrid);
  m_iTargetX = GlobalX(m_pTargetGrid, request.target.sp.x);
  m_iTargetY = GlobalY(m_pTargetGrid, request.target.sp.y);
  m_pTargetEntity = static_cast<SEntity*>(request.targetObject);
  // Without a target entity the searching shape itself stands for the target.
  m_pTargetShape = m_pTargetEntity != nullptr ? EntityShape(m_pTargetEntity) : view;
  m_pfnGoal = GetGoalEvaluator(m_ucGoalIndex);
  m_fTolerance = 0.1f + m_fToleranceExtra;
  m_fBestDistance = kNoDistance;
  m_pBest = nullptr;
  m_bFound = 0;
  m_bDone = 0;

  // Start nodes cost 0 unless a callback adds a penalty, so the first sweep expands them. A
  // neighbouring cell at cost 1 waits for the threshold of 1.1.
  m_fThreshold = 0.1f;
  m_fMaxThreshold = maxThreshold;
  m_sSweep = 0;
  m_pGoal = nullptr;
  m_pCurrent = nullptr;
  m_pNewest = nullptr;

  m_pStartGrid = GridOfPos(request.start);
  m_pRegionData = RegionDataOf(m_pStartGrid);
  // Null when the region data is of another kind; region steps then go through the general
  // interface.
  m_pStartGraph = dynamic_cast<SectorGraph*>(m_pRegionData);
  m_iStartSectorX = request.start.sp.x / 16;
  m_iStartSectorY = request.start.sp.y / 16;
  m_iTargetSideX = m_iTargetX > GlobalX(m_pStartGrid, request.start.sp.x) ? 1 : -1;
  m_iTargetSideY = m_iTargetY > GlobalY(m_pStartGrid, request.start.sp.y) ? 1 : -1;
  // The sectors near the start that region steps leave to cells and blocks:
  // one sector around the start's, two towards the target.
  m_aiNearSectors[0] = m_iStartSectorX - (m_iTargetSideX < 0 ? 2 : 1);
  // With the start in sector 5 and the target to the right these are sectors 4 to 7; with the
  // target to the left or in the same column, 3 to 6.
  m_aiNearSectors[1] = m_iStartSectorX + (m_iTargetSideX > 0 ? 2 : 1);
  m_aiNearSectors[2] = m_iStartSectorY - (m_iTargetSideY < 0 ? 2 : 1);
  m_aiNearSectors[3] = m_iStartSectorY + (m_iTargetSideY > 0 ? 2 : 1);
  // The same as cell columns and rows: x / 16 rounds towards 0, so sector
  // 0 holds the cells -15 to 15.
  for (int i = 0; i < 4; i += 2) {
    const LONG first = m_aiNearSectors[i];
    const LONG last = m_aiNearSectors[i + 1];
    // Sectors 4 to 7 become cells 64 to 127. A first sector of 0 begins at -15, and a last sector
    // of -1 ends at -16.
    m_aiNearCells[i] = first > 0 ? first * 16 : first * 16 - 15;
    m_aiNearCells[i + 1] = last >= 0 ? last * 16 + 15 : last * 16;
  }

  if (m_pStartGrid != nullptr) {
    bool first = true;
    // Runs the goal evaluator on the first start node alone, which is enough to notice a start
    // that already meets the goal.
    auto addStart = [&](LONG x, LONG y, LONG z) {
      CPathNode* node = AddStartNode(kNodeCell, 0, x, y, z, m_pStartGrid, 0);
      if (first && m_pfnGoal != nullptr) m_pfnGoal(this, node);
      first = false;
    };
    int count = 0;
    const SEntity* e = request.entity;
    if (m_bStartFromFootprint != 0 && e != nullptr && e->pType != nullptr &&
        ExpandFootprint(m_pStartGrid, request.start.sp, EntityShape(e), request.layer, g_FootprintBuffer, &count)) {
      // Copied out first, because the calls below write their own results into the same buffer.
      std::vector<CellPos> cells;
      for (int i = 0; i < count && static_cast<int>(cells.size()) < kMaxFootprintStartNodes; ++i)
        cells.push_back({g_FootprintBuffer[i].x, g_FootprintBuffer[i].y, g_FootprintBuffer[i].level});
      int ignored = 0;
      for (const CellPos& c : cells)
        if (ExpandFootprint(m_pStartGrid, c, view, request.layer, g_FootprintBuffer, &ignored)) addStart(c.x, c.y, 0);
    }
    // No footprint was asked for or none of its cells was taken: the search starts from the start
    // cell alone.
    if (first) addStart(request.start.sp.x, request.start.sp.y, 0);
  }
  // A region bit is taken only if regions can be used; 0 means none is held, and TryRegion refuses
  // on that.
  if (highestLevel > 0 && m_bRegionsAllowed && m_pRegionData != nullptr) m_dwRegionBit = m_pRegionData->TakeRegionBit();
  // Gathers the conditions for the inline region test once, so that each step checks a single
  // flag.
  m_bStartGraphSteps = m_pStartGraph != nullptr && m_pMoveClass != nullptr && m_dwRegionBit != 0 &&
                               m_pMoveClass->iLayerB >= 0 && m_pMoveClass->iLayerB < kSectorLayerCount
                           ? 1
                           : 0;
}

// Makes a node without a parent. AddNode falls back to the current node when it gets no parent, so
// the current node is taken away for the call and put back after it.
CPathNode* CPathCore::AddStartNode(BYTE kind, BYTE level, LONG x, LONG y, LONG z, CMapGrid* map, LONG val) {
  CPathNode* saved = m_pCurrent;
  m_pCurrent = nullptr;
  // AddNode reads a cell node's cell from the context, where a step test would normally have left
  // it.
  m_Context.pLastCell = map->GetCell(m_ucLayer, x, y);
  m_Context.dwStepFlags = 0;
  m_Context.fStepPenalty = 0.0f;
  const GoalEvaluator goal = m_pfnGoal;
  m_pfnGoal = nullptr;  // the caller evaluates the first start node
  CPathNode* node = AddNode(kind, level, x, y, z, 0, map, nullptr, nullptr, nullptr, nullptr, 0.0f);
  m_pfnGoal = goal;
  m_pCurrent = saved;
  node->val = val;
  // No step test ran for this cell, so its visited mark is set by hand; otherwise the flood could
  // come back to it.
  if (node->cell != nullptr) node->cell->dwFlags |= m_dwCellBit;
  return node;
}

// Tells the callback about each cell a node stands for, since blocks and regions are entered
// without testing their cells one by one.
void CPathCore::CallNodeCells(const CPathNode* node) {
  if (m_pfnPerNodeCell == nullptr) return;
  switch (node->kind) {
    case kNodeBlock: {
      const LONG n = kPathBlockSize[node->level];
      const LONG x0 = static_cast<LONG>(node->x) << node->level;
      const LONG y0 = static_cast<LONG>(node->y) << node->level;
      for (LONG dy = 0; dy < n; ++dy)
        for (LONG dx = 0; dx < n; ++dx) m_pfnPerNodeCell(m_pUserData, node->map, x0 + dx, y0 + dy);
      break;
    }
    case kNodeRegion: {
      const SPathRegionEntry* r = node->region;
      if (r == nullptr) break;
      // The option chooses the region's layer cells instead of its full cell list.
      const CellPos* cells = m_bRegionListOption != 0 ? r->pLayerCells : r->pCells;
      const LONG count = m_bRegionListOption != 0 ? r->iLayerCellCount : r->iCellCount;
      for (LONG i = 0; i < count; ++i) m_pfnPerNodeCell(m_pUserData, node->map, cells[i].x, cells[i].y);
      break;
    }
    default: m_pfnPerNodeCell(m_pUserData, node->map, node->x, node->y);
  }
}

CPathNode* CPathCore::AddNode(BYTE kind, BYTE level, LONG x, LONG y, LONG z, BYTE direction, CMapGrid* map,
                              SPathRegionEntry* region, CPathNode* parent, SEntity* portalFrom, SEntity* portalTo,
                              float extraCost) {
  // The record belongs to the pool and stays valid until ClearMarks gives the nodes back.
  CPathNode* node = static_cast<CPathNode*>(g_PathNodePool.Take(m_Nodes));
  ++m_iNodeCount;
  if (kind == kNodeRegion) ++m_iRegionNodes;
  else ++m_iCellBlockNodes;
  if (parent == nullptr) parent = m_pCurrent;
  // Every field is written (the callbacks below see a whole record): the
  // step fields read 0 until the callbacks have run.
  node->prev = nullptr;
  node->next = nullptr;
  node->kind = kind;
  node->level = level;
  node->levelMinus1 = static_cast<BYTE>(level > 0 ? level - 1 : 0);
  node->direction = direction;
  node->x = static_cast<SHORT>(x);
  node->y = static_cast<SHORT>(y);
  node->stepFlags = 0;
  node->map = map;
  node->region = region;
  node->parent = parent;
  // Passed down the tree, so a node carries the value of the start node it grew from.
  node->val = parent != nullptr ? parent->val : 0;
  // NodesToPath sizes and orders the chain by this depth.
  node->depth = parent != nullptr ? parent->depth + 1 : 0;
  // For a block this is its first cell, the one that bears the level's mark.
  node->cell = kind == kNodeCell    ? m_Context.pLastCell
               : kind == kNodeBlock ? map->GetCell(m_ucLayer, static_cast<LONG>(x) << level,
                                                   static_cast<LONG>(y) << level)
                                    : nullptr;
  node->goalDistance = kNoDistance;
  node->z = static_cast<SHORT>(z);
  node->sweep = m_sSweep;
  node->portalFrom = portalFrom;
  node->portalTo = portalTo;
  node->subPath = nullptr;
  node->stepPenalty = 0.0f;
  node->stepSpare = 0;
  node->reject = 0;
  float step = 0.0f;
  // A cell costs 1, a block the fixed cost of its level, a region its own cost; a node without a
  // parent costs nothing.
  if (parent != nullptr) {
    step = kind == kNodeCell ? 1.0f : kind == kNodeBlock ? kBlockStepCost[level] : (region ? region->fCost : 0.0f);
  }
  node->cost = (parent != nullptr ? parent->cost : 0.0f) + step;
  // The mark the node stands for, kept where ClearMarks reads it without
  // walking the node records.
  if (kind == kNodeRegion) {
    // Noted before the callbacks run, so the mark of a node they reject is cleared at the end as
    // well.
    if (region != nullptr) m_MarkedRegions.push_back(region);
  } else if (node->cell != nullptr) {
    m_MarkedCells.push_back({node->cell, kind == kNodeBlock ? level : kMarkedCellNode});
  }
  CallNodeCells(node);
  if (m_pfnPerNode != nullptr) m_pfnPerNode(m_pUserData, this, node);
  // Read after the callbacks, which may change the step flags and the penalty in the context.
  // TryStep loads the parent's flags there, so they are handed on from node to node.
  node->stepFlags = m_Context.dwStepFlags;
  node->stepPenalty = m_Context.fStepPenalty;
  node->cost += m_Context.fStepPenalty + extraCost;
  m_pNewest = node;
  // A rejected node is neither linked nor evaluated, so the flood does not go on from it. Its mark
  // stays, which keeps later steps from trying the place again.
  if (node->reject != 0) return node;
  LinkNewest(node, m_pHead, m_pTail);
  if (m_pfnGoal != nullptr) m_pfnGoal(this, node);
  if (kind == kNodeCell && m_bPortalScan != 0 && m_bPortalScanRunning == 0) PortalScan(node);
  return node;
}

void CPathCore::PortalScan(CPathNode*) {
  // Transport links are looked up in the 8 x 8 cell area of the node's cell;
  // no link objects are registered in the areas yet, so the scan finds none.
  m_bPortalScanRunning = 1;
  m_bPortalScanRunning = 0;
}

void CPathCore::RunSweeps(bool portalSwitch) {
  // Every entity may use transport links until the garrison rules say
  // otherwise; the switch alone decides.
  m_bPortalScan = portalSwitch ? 1 : 0;
  if (m_pfnPreSearch != nullptr) {
    PathPreSearchCallback call = m_pfnPreSearch;
    // Cleared before the call, so the callback runs once per Configure and is not called again
    // from within itself.
    m_pfnPreSearch = nullptr;
    call(m_pUserData);
  }
  // A start node or the callback may have met the goal already.
  if (m_bFound != 0) {
    m_pGoal = m_pBest;
    m_bDone = 1;
    return;
  }
  // Each sweep expands the open nodes whose cost is within the threshold, then raises it by 1.
  // Nodes are thus taken in bands of cost without sorting the list.
  for (;;) {
    ++m_sSweep;
    for (CPathNode* n = m_pHead; n != nullptr;) {
      // Read before the expansion, which unlinks this node.
      CPathNode* next = n->next;
      if (n->cost <= m_fThreshold) {
        m_pCurrent = n;
        Expand();
        if (m_bFound != 0) {
          m_pGoal = m_pBest;
          m_bDone = 1;
          return;
        }
      }
      n = next;
    }
    m_fThreshold += 1.0f;
    // The node limit is checked between sweeps, so a single sweep may go past it. An empty list
    // means there is nowhere left to go.
    if (m_iNodeCount >= m_iNodeLimit || !(m_fThreshold < m_fMaxThreshold) || m_pHead == nullptr) break;
  }
}

// Every step of a search goes through here: the tries and the nodes they add
// are compiled into it.
__attribute__((flatten)) void CPathCore::Expand() {
  CPathNode* node = m_pCurrent;
  switch (node->kind) {
    case kNodeCell:
      // The rows above and below lie a grid row away: start loading their
      // cells before the first try waits for one.
      if (const CMapGrid* grid = node->map; grid != nullptr) {
        __builtin_prefetch(grid->GetCell(m_ucLayer, node->x, node->y + 1));
        __builtin_prefetch(grid->GetCell(m_ucLayer, node->x, node->y - 1));
      }
      // All the loops here stop once the goal is found, so no nodes are added after it.
      for (BYTE d = 0; d < 4 && m_bFound == 0; ++d)
        TryStep(node->x + kPathDirections[d][0], node->y + kPathDirections[d][1], d);
      break;
    case kNodeBlock: {
      const LONG n = kPathBlockSize[node->level];
      const LONG x0 = g_BlockOrigin[node->levelMinus1][node->x & 1023];
      const LONG y0 = g_BlockOrigin[node->levelMinus1][node->y & 1023];
      const SBorderStep* walk = g_BlockBorderWalk[node->level];
      // Tries the cells around the block. When one belongs to a block too, the border cells that
      // block covers are passed over: next to a block of 8, a neighbour of 4 met at its first cell
      // saves the next 3 tries. The advance is capped at this block's own side, as a larger
      // neighbour covers no more of it than that.
      for (LONG i = 0; i < 4 * n && m_bFound == 0;) {
        TryStep(x0 + walk[i].dx, y0 + walk[i].dy, 0);
        const LONG advance = std::min(kPathBlockSize[m_ucFoundLevel], n);
        g_PathStats.dwBorderSkips += static_cast<DWORD>(advance - 1);
        i += advance;
      }
      break;
    }
    case kNodeRegion: ExpandRegion(node); break;
    default: break;
  }
  if (m_bFound != 0) m_pGoal = m_pBest;
  // The node leaves the open list, but its record stays, as its children point to it as their
  // parent.
  UnlinkNode(node, m_pHead, m_pTail);
}

// Leaves a region in two ways: by the neighbour lists, whose steps are relative to the sector, and
// by the links along its border, whose steps are cells of the grid.
void CPathCore::ExpandRegion(CPathNode* node) {
  const SPathRegionEntry* r = node->region;
  if (r == nullptr) return;
  const LONG x0 = r->sSectorX * 16;
  const LONG y0 = r->sSectorY * 16;
  // The configured index says how many neighbour lists are used, from the first one on, and never
  // more than the region has.
  const LONG lists = std::min<LONG>(r->iNeighbourListCount, m_ucRegionListIndex + 1);
  // The border runs' steps lie elsewhere in the sector's lists: start
  // loading their first steps before the neighbour lists are walked.
  for (LONG l = 0; l < r->iLinkCount; ++l) __builtin_prefetch(r->pLinks[l].steps);
  for (LONG l = 0; l < lists && m_bFound == 0; ++l) {
    const SPathRegionRun& run = r->pNeighbourLists[l];
    for (LONG i = 0; i < run.count && m_bFound == 0; ++i)
      TryStep(x0 + run.steps[i].x, y0 + run.steps[i].y, run.steps[i].direction);
  }
  // Most border steps lead into the neighbouring region the step before
  // them led into: a step after one that found a region (and marked it),
  // leading into the same region of the same sector, finds it again and is
  // handled with nothing else to do. On the start grid's sector graph the
  // segment ends of a run tell how far such steps go, and they are passed
  // over; elsewhere every step is tried.
  const bool segmentsKnown = node->map != nullptr && node->map == m_pStartGrid && m_pStartGraph != nullptr &&
                             m_pMoveClass != nullptr && m_dwRegionBit != 0 &&
                             g_pfnTriggerPathSearchActive == nullptr && m_pMoveClass->iLayerB >= 0 &&
                             m_pMoveClass->iLayerB < kSectorLayerCount;
  for (LONG l = 0; l < r->iLinkCount && m_bFound == 0; ++l) {
    const SPathRegionRun& run = r->pLinks[l];
    const BYTE* ends = segmentsKnown ? m_pStartGraph->BorderSegmentEnds(m_pMoveClass->iLayerB, r, l) : nullptr;
    for (LONG i = 0; i < run.count && m_bFound == 0;) {
      const SPathRegionStep& s = run.steps[i];
      // A rise in the count of region nodes shows that TryStep entered a region even if TryRegion
      // did not.
      const LONG before = m_iRegionNodes;
      bool handled = false;
      TryRegion(s.x, s.y, s.direction, &handled);
      if (!handled) TryStep(s.x, s.y, s.direction);
      const bool inRegion = handled || m_iRegionNodes != before;
      // The skip is held between 1 and the rest of the run: with 0 the loop would never end.
      const LONG next = i + (inRegion ? std::clamp<LONG>(s.skip, 1, run.count - i) : 1);
      // The segment end counts only if it lies further on. At step 2 with a skip of 1 and a
      // segment end of 9, the next step tried is 9.
      i = handled && ends != nullptr ? std::max<LONG>(next, ends[i]) : next;
    }
  }
}

// Tries to enter the region that covers a cell. True, with handled set, means a region covers it,
// whether it is new or was entered before; false leaves the step to blocks and cells.
bool CPathCore::TryRegion(LONG x, LONG y, BYTE direction, bool* handled) {
  *handled = false;
  CMapGrid* grid = m_pCurrent != nullptr ? m_pCurrent->map : m_pStartGrid;
  SPathRegionEntry* r;
  // This branch and the one below apply the same rules; here the flag has already settled the
  // checks on the graph, the class and the bit.
  if (grid == m_pStartGrid && m_bStartGraphSteps != 0) {
    // The start grid's sector graph, asked inline.
    if (g_pfnTriggerPathSearchActive != nullptr && g_pfnTriggerPathSearchActive()) return false;
    // Near the start (arithmetic only) before the sector's dirty flags.
    if (x >= m_aiNearCells[0] && x <= m_aiNearCells[1] && y >= m_aiNearCells[2] && y <= m_aiNearCells[3])
      return false;
    // Outside the grid no region holds the cell; a sector outside the
    // graph's whole sectors reads dirty.
    const LONG sx = x / 16;
    const LONG sy = y / 16;
    if (!grid->IsInside(x, y) || m_pStartGraph->SectorDirtyAt(sx, sy)) return false;
    r = m_pStartGraph->RegionOfWholeSectorCell(m_pMoveClass->iLayerB, x, y);
  } else {
    IPathRegionData* data = grid == m_pStartGrid ? m_pRegionData : RegionDataOf(grid);
    if (data == nullptr || m_pMoveClass == nullptr || m_dwRegionBit == 0) return false;
    if (g_pfnTriggerPathSearchActive != nullptr && g_pfnTriggerPathSearchActive()) return false;
    const LONG sx = x / 16;
    const LONG sy = y / 16;
    // The sectors near the start are left to cells and blocks, and they are counted on the start's
    // grid alone.
    if (grid == m_pStartGrid && sx >= m_aiNearSectors[0] && sx <= m_aiNearSectors[1] && sy >= m_aiNearSectors[2] &&
        sy <= m_aiNearSectors[3])
      return false;
    if (data->IsSectorDirty(sx, sy)) return false;
    r = data->RegionAt(m_pMoveClass->iLayerB, x, y);
  }
  if (r == nullptr) return false;
  *handled = true;
  // Already entered in this search: nothing is added, yet the step counts as handled.
  if ((r->dwMark & m_dwRegionBit) != 0) return true;
  r->dwMark |= m_dwRegionBit;
  AddNode(kNodeRegion, 0, 0, 0, 0, direction, grid, r, nullptr, nullptr, nullptr, 0.0f);
  return true;
}

// Tries one cell for the current node, from the largest unit to the smallest: region, block, then
// the cell itself. True means the place is covered, even when no node was added because it had
// been entered before. The level of a block it met is left in m_ucFoundLevel for the border walk.
bool CPathCore::TryStep(LONG x, LONG y, BYTE direction) {
  m_ucFoundLevel = 0;
  CMapGrid* grid = m_pCurrent->map;
  BYTE highest = m_ucHighestLevel;
  if (m_pfnLevelCap != nullptr) {
    const LONG sx = x / 16;
    const LONG sy = y / 16;
    // The callback is asked once per run of steps in the same sector; its answer is kept until the
    // sector or the grid changes.
    if (grid != m_pCapGrid || sx != m_lCapSectorX || sy != m_lCapSectorY) {
      m_ucCapLevel = m_pfnLevelCap(m_pUserData, grid, sx, sy);
      m_pCapGrid = grid;
      m_lCapSectorX = sx;
      m_lCapSectorY = sy;
    }
    highest = std::min(highest, m_ucCapLevel);
  }
  // The context still holds what the last step left, so the parent's flags are loaded and the
  // penalty is set back to 0.
  m_Context.dwStepFlags = m_pCurrent->stepFlags;
  m_Context.fStepPenalty = 0.0f;
  ++m_aiStepStats[0];
  // Regions need the full level of 3; a lower limit or cap leaves blocks and cells.
  if (m_bRegionsAllowed != 0 && highest >= 3) {
    bool handled = false;
    TryRegion(x, y, direction, &handled);
    if (handled) return true;
  }
  // Outside the grid the clearance reads 0 (no block) and there is no cell:
  // refused. Inside, the cell's index serves the clearance byte and the cell.
  if (!grid->IsInside(x, y)) {
    ++m_aiStepStats[2];
    return false;
  }
  const std::size_t index = static_cast<std::size_t>(y) * grid->m_dwColumns + static_cast<std::size_t>(x);
  // A highest level of 0 lowers every block level to 0: no block.
  if (m_bBlocksAllowed != 0 && highest > 0) {
    const SBlockHit block = FindBlock(grid, m_pMoveClass, m_ucLayer, x, y, index, highest);
    if (block.level > 0) {
      m_ucFoundLevel = block.level;
      if (block.first == nullptr) return false;
      ++m_aiStepStats[1];
      const DWORD bit = m_adwLevelBits[block.level];
      // The block was entered before. The found level is set by now, so the caller can still pass
      // over its side.
      if ((block.first->dwFlags & bit) != 0) return true;
      block.first->dwFlags |= bit;
      AddNode(kNodeBlock, block.level, block.bx, block.by, 0, direction, grid, nullptr, nullptr, nullptr, nullptr,
              0.0f);
      return true;
    }
  }
  SMapGridCell* candidate = m_Context.iLayer >= 0 && m_Context.iLayer < grid->m_ucLayerCount
                                ? grid->CellAtIndex(m_Context.iLayer, index)
                                : nullptr;
  // 1 accepts the cell at once and 0 refuses it. Anything else calls for the full test, and a
  // missing cell counts as refused.
  const int quick = candidate != nullptr ? TestStepQuick(&m_Context, candidate) : 0;
  if (quick == 1) {
    AddNode(kNodeCell, 0, x, y, 0, direction, grid, nullptr, nullptr, nullptr, nullptr, 0.0f);
    return true;
  }
  // A cell its footprint test refused before in this search is refused
  // again: without cell or occupant callbacks the test asks nothing that a
  // search changes (the mark hits that do change are not kept).
  if (quick == 0 || (candidate->dwFlags & m_dwSecondBit) != 0) {
    ++m_aiStepStats[2];
    return false;
  }
  bool crossed = false;
  const LONG hits = m_Context.iHits;
  if (!TestStepAfterQuick(&m_Context, grid, candidate, x, y, &m_CrossedTo, direction, &crossed)) {
    ++m_aiStepStats[2];
    // The refusal is remembered only if asking again must give the same answer: no crossing, no
    // mark hits and no callbacks were involved.
    if (!crossed && m_Context.iHits == hits && m_Context.pCellCallback == nullptr &&
        m_Context.pOccupantCallback == nullptr && (candidate->ucClassBits & m_Context.ucClassMask) == 0) {
      candidate->dwFlags |= m_dwSecondBit;
      // A refused cell has no node, so it needs a list of its own for its mark to be cleared.
      m_RefusedCells.push_back(candidate);
    }
    return false;
  }
  if (crossed) {
    ++m_iCrossings;
    CMapGrid* other = GridOfPos(m_CrossedTo);
    if (other == nullptr) return false;
    // The step led to another grid, and the node is made there with the level it arrived on.
    AddNode(kNodeCell, 0, m_CrossedTo.sp.x, m_CrossedTo.sp.y, m_CrossedTo.sp.level, direction, other, nullptr,
            nullptr, nullptr, nullptr, 0.0f);
  } else {
    AddNode(kNodeCell, 0, x, y, 0, direction, grid, nullptr, nullptr, nullptr, nullptr, 0.0f);
  }
  return true;
}

// Ends the search at a node of the caller's choosing. With a best distance of 0 no later distance
// can be smaller, so the distance evaluators cannot replace the node.
void CPathCore::StopAt(SEntity* entity, CPathNode* node) {
  m_bFound = 1;
  m_pBest = node;
  m_fBestDistance = 0.0f;
  // The last leg of the path then leads to this entity's position instead of the requested one.
  if (entity != nullptr) m_mpTarget = entity->mpPos;
  ResetLegCache();
}

// Takes this search's marks off the grids and gives its nodes back to the pool. Anything still
// needed from the nodes, such as the path or its cost, has to be read before.
void CPathCore::ClearMarks() {
  // Every node's mark: a cell node's cell bits, a block node's level bit in
  // its first cell, a region node's region bit.
  constexpr std::size_t kAhead = 8;
  const std::size_t cells = m_MarkedCells.size();
  // Other bits of the cell may belong to other searches, so only the bits held here are cleared.
  const DWORD cellBits = ~(m_dwCellBit | m_dwSecondBit);
  for (std::size_t i = 0; i < cells; ++i) {
    // The cells lie anywhere in the grid: start loading the cell a few
    // entries on while this one is cleared.
    if (i + kAhead < cells) __builtin_prefetch(m_MarkedCells[i + kAhead].cell);
    const SMarkedCell& marked = m_MarkedCells[i];
    marked.cell->dwFlags &= marked.level == kMarkedCellNode ? cellBits : ~m_adwLevelBits[marked.level];
  }
  m_MarkedCells.clear();
  for (SPathRegionEntry* region : m_MarkedRegions) region->dwMark &= ~m_dwRegionBit;
  m_MarkedRegions.clear();
  // Cells that were tested and refused but never became a node.
  for (SMapGridCell* cell : m_RefusedCells) cell->dwFlags &= ~m_dwSecondBit;
  m_RefusedCells.clear();
  g_PathNodePool.GiveBack(m_Nodes);
  m_pHead = m_pTail = nullptr;
  // The nodes these pointed to are back in the pool.
  m_pCurrent = m_pNewest = m_pGoal = m_pBest = nullptr;
}

// May be called again without harm, as the flag keeps the bits from being released twice. It must
// follow ClearMarks: a bit handed to another search while cells still carry it would make them
// look visited.
void CPathCore::ReturnBits() {
  if (m_bHoldsBits != 0) {
    g_QueryStackPool.Release(m_dwCellBit);
    g_QueryStackPool.Release(m_dwSecondBit);
    for (int level = 1; level <= 3; ++level) g_QueryStackPool.Release(m_adwLevelBits[level]);
    m_bHoldsBits = 0;
  }
  m_dwCellBit = m_dwSecondBit = 0;
  m_adwLevelBits[1] = m_adwLevelBits[2] = m_adwLevelBits[3] = 0;
  // The region bit goes back to the data it was taken from, so SetUp calls this before it looks up
  // the new start's data.
  if (m_dwRegionBit != 0 && m_pRegionData != nullptr) m_pRegionData->ReturnRegionBit(m_dwRegionBit);
  m_dwRegionBit = 0;
}

// Adds half of each node's step cost, and a quarter for the goal node. Three cell nodes in a row
// give 0.5 + 0.5 + 0.25 = 1.25. Penalties and extra costs are not part of it. A null goal means
// the best node.
float CPathCore::PathCost(const CPathNode* goal) const {
  if (goal == nullptr) goal = m_pBest;
  float sum = 0.0f;
  for (const CPathNode* n = goal; n != nullptr; n = n->parent) {
    const float step = n->kind == kNodeBlock ? kBlockStepCost[n->level]
                       : n->kind == kNodeRegion ? (n->region != nullptr ? n->region->fCost : 0.0f)
                                                : 1.0f;
    sum += n == goal ? step * 0.25f : step * 0.5f;
  }
  return sum;
}

LONG CPathCore::CellsOfNode(const CPathNode* node) {
  switch (node->kind) {
    case kNodeBlock: return kPathBlockSize[node->level] * kPathBlockSize[node->level];
    case kNodeRegion: return node->region != nullptr ? node->region->iCellCount : 0;
    default: return 1;
  }
}

// One position to stand for the node: the centre of a block, the representative cell of a region,
// or the cell itself with its level.
MapPos CPathCore::NodePos(const CPathNode* node) {
  switch (node->kind) {
    case kNodeBlock:
      return PosOnGrid(node->map, (static_cast<LONG>(node->x) << node->level) + kBlockCentreOffset[node->level][0],
                       (static_cast<LONG>(node->y) << node->level) + kBlockCentreOffset[node->level][1]);
    case kNodeRegion:
      if (node->region != nullptr)
        return PosOnGrid(node->map, node->region->spRepresentative.x, node->region->spRepresentative.y);
      return PosOnGrid(node->map, 0, 0);
    default: return PosOnGrid(node->map, node->x, node->y, node->z);
  }
}

// ---- searches ---------------------------------------------------------------

void CPathCore::Finish(WaypointList* path, bool unitPath) {
  // The goal was not reached: the path leads to the nearest node found and is flagged as partial.
  if (m_bFound == 0) {
    m_pGoal = m_pBest;
    m_dwFlags |= kPathPartial;
  } else {
    m_pGoal = m_pBest;
  }
  if (path != nullptr) {
    if (m_pGoal != nullptr)
      NodesToPath(m_pGoal, path, m_Request.start, m_mpTarget, m_pTargetEntity, false, true, false);
    // The path is never left empty; without any step it holds the start.
    if (path->m_iCount == 0) path->AppendPos(m_Request.start);
  }
  m_iLastNodeCount = m_iNodeCount;
  if (unitPath) g_PathStats.qwUnitPathNodes += static_cast<ULONGLONG>(m_iNodeCount);
  // Comes after the path is built, since the chain of nodes is gone from here on.
  ClearMarks();
  ReturnBits();
}

// The flags: 1 takes the occupant of the target cell as the target object, 2 tries a straight line
// first, 4 clears the path, 8 allows the highest level.
void CPathCore::FindPath(CPathRequest& request, WaypointList* path, BYTE cellTestPolicy, DWORD flags,
                         BYTE highestLevel, float maxDistance) {
  g_PathStats.lastFindPath = request;
  if ((flags & 0x8) != 0) highestLevel = 3;
  if ((flags & 0x4) != 0 && path != nullptr) path->Clear();
  if ((flags & 0x1) != 0 && request.targetObject == nullptr) {
    CMapGrid* grid = GridOfPos(request.target);
    SMapGridCell* cell = grid != nullptr ? grid->GetCell(request.layer, request.target.sp.x, request.target.sp.y)
                                         : nullptr;
    // The map entity itself is no target to walk up to.
    if (cell != nullptr && cell->pOccupant != nullptr && !IsMapEntity(cell->pOccupant))
      request.targetObject = cell->pOccupant;
  }
  if ((flags & 0x2) != 0) {
    // No search is running on this core yet, so the line may use its context.
    if (LineWalk(this, request, cellTestPolicy, path, nullptr, 0, nullptr, nullptr, 1)) {
      // A start that already stands on the target gives a line without waypoints.
      if (path != nullptr && path->m_iCount == 0) path->AppendPos(request.target);
      m_dwFlags = kPathStraight;
      return;
    }
    // Drops the cells the line had passed before it was refused.
    if (path != nullptr) path->Clear();
  }
  // The threshold may rise to twice the distance asked for: 30 allows costs up to 60. A distance
  // of 0 sets no limit.
  const float maxThreshold = maxDistance == 0.0f ? kNoDistance : 2.0f * maxDistance;
  // An evaluator chosen by the caller is kept. Otherwise a target object is measured by its shape
  // and a bare position by its cell.
  if (m_ucGoalIndex == kNoGoalEvaluator) m_ucGoalIndex = request.targetObject != nullptr ? 1 : 0;
  try {
    SetUp(request, cellTestPolicy, highestLevel, maxThreshold, kDefaultNodeLimit);
    RunSweeps(true);
    Finish(path, request.mode == kRequestUnitPath);
  } catch (...) {
    // Marks left behind in the shared cells would disturb later searches, so they are taken back
    // before the exception goes on.
    ClearMarks();
    ReturnBits();
    m_ucGoalIndex = kNoGoalEvaluator;
    throw;
  }
  // The choice holds for one search; the next picks its evaluator anew.
  m_ucGoalIndex = kNoGoalEvaluator;
}

// Applies the options, then runs either the fixed unit path search or one with the configured
// limits. With keepState, the statistics and the cached legs of earlier searches are kept.
void CPathCore::Search(CPathRequest& request, WaypointList* path, const SPathOptions* options, float maxDistance,
                       bool keepState) {
  if (!keepState) {
    ResetStatistics();
    ResetLegCache();
  }
  float tolerance = 0.0f;
  m_fToleranceExtra = 0.0f;
  if (options != nullptr)
    for (LONG i = 0; i < options->count; ++i) {
      const SPathOption& o = options->items[i];
      switch (o.kind) {
        case 1: m_ucGoalIndex = static_cast<BYTE>(XxxFloatToInt(o.value + 0.00048875855f)); break;
        // Several tolerance options add up.
        case 2: tolerance += o.value; break;
        // Written into the caller's request, where it remains after the search.
        case 3: request.targetObject = o.pointer; break;
        case 4:
          m_bRegionListOption = 1;
          m_ucRegionListLayer = static_cast<BYTE>(XxxFloatToInt(o.value + 0.00048875855f));
          break;
        default: break;
      }
    }
  if (request.mode == kRequestUnitPath) {
    // Flags 15 sets all four, so the highest level becomes 3 whatever was configured. The
    // tolerance options have no effect on this kind of search.
    FindPath(request, path, 9, 15, m_ucCfgHighestLevel, maxDistance);
    return;
  }
  // The configured switch counts for plain queries; the other kinds always search with it on.
  const bool portal = request.mode == kRequestQuery ? m_bPortalSwitch != 0 : true;
  try {
    // SetUp reads this for its limit. It is set back to 0 on both ways out, so it does not widen
    // the next search.
    m_fToleranceExtra = tolerance;
    SetUp(request, m_ucCfgPolicy, m_ucCfgHighestLevel, m_fCfgMaxCost, m_iCfgNodeLimit);
    RunSweeps(portal);
    Finish(path, false);
  } catch (...) {
    ClearMarks();
    ReturnBits();
    m_fToleranceExtra = 0.0f;
    throw;
  }
  m_fToleranceExtra = 0.0f;
}

// ---- path building ----------------------------------------------------------

void CPathCore::NodesToPath(CPathNode* goal, WaypointList* path, const MapPos& start, const MapPos& target,
                            SEntity* targetEntity, bool reverse, bool refine, bool cacheLegs) {
  // Turns the chain from a start node to the goal node into waypoints. Forward, it refines each
  // parent-to-node step and ends with a leg to the target. In reverse the flood began at the
  // target, so the path leads from the start to the goal node and then up the parents.
  if (goal == nullptr || path == nullptr) return;
  // The chain by depth, in the buffer of the last path (a nested call takes
  // a buffer of its own).
  std::vector<CPathNode*> chain = std::move(m_PathChain);
  chain.assign(static_cast<size_t>(goal->depth) + 1, nullptr);
  for (CPathNode* n = goal; n != nullptr; n = n->parent)
    if (n->depth >= 0 && n->depth <= goal->depth) chain[static_cast<size_t>(n->depth)] = n;
  if (reverse) std::reverse(chain.begin(), chain.end());
  WaypointList out;
  out.Init(path->m_iLimit);
  if (refine && reverse) BuildLeg(start, NodePos(goal), targetEntity, out);
  // A forward leg starts where the one before it ended: the position of
  // the node last refined to is kept for the next leg.
  const CPathNode* known = nullptr;
  MapPos knownPos;
  for (CPathNode* node : chain) {
    // Gaps in the chain are passed over, and a full list takes nothing more.
    if (node == nullptr || !Unlimited(out)) continue;
    // A transport step cannot be walked: it is written as the pair of linked entities, followed by
    // the position where it comes out.
    if (node->portalFrom != nullptr) {
      out.AppendTransport(node->portalFrom->Id, node->portalTo != nullptr ? node->portalTo->Id : EntityId());
      out.AppendPos(NodePos(node));
      continue;
    }
    if (!refine) {
      out.AppendPos(NodePos(node));
      continue;
    }
    if (reverse) {
      // The root has no parent and adds nothing; the leg from the node before it already ends
      // there.
      if (node->parent != nullptr) BuildLeg(NodePos(node), NodePos(node->parent), nullptr, out);
    } else if (node->parent != nullptr) {
      // This step was refined before and its leg kept, so it is copied.
      if (node->subPath != nullptr) {
        out.AppendCopyOf(node->subPath->leg);
        continue;
      }
      const MapPos fromPos = node->parent == known ? knownPos : NodePos(node->parent);
      knownPos = NodePos(node);
      known = node;
      RefineLegBetween(fromPos, node, knownPos, out, cacheLegs);
    }
  }
  m_PathChain = std::move(chain);
  if (!reverse && refine) BuildLeg(known == goal ? knownPos : NodePos(goal), target, targetEntity, out);
  if (out.m_iCount == 0) out.AppendPos(start);
  if (reverse && out.m_pLast != nullptr) {
    const MapPos last = PosOnGrid(GridOfPos(start), out.m_pLast->x, out.m_pLast->y);
    const float dx = last.fp.x - start.fp.x;
    const float dy = last.fp.y - start.fp.y;
    if (FastSqrt(dx * dx + dy * dy) < 1.1f) out.AppendPos(start);
  }
  // The legs were gathered in a list of their own, so an exception while building one leaves the
  // caller's path as it was.
  out.MoveInto(*path);
}

void CPathCore::RefineLeg(const CPathNode* from, CPathNode* to, WaypointList& out, bool cacheLegs) {
  if (to->subPath != nullptr) {
    out.AppendCopyOf(to->subPath->leg);
    return;
  }
  RefineLegBetween(NodePos(from), to, NodePos(to), out, cacheLegs);
}

// Builds the leg between two nodes whose positions are known. With cacheLegs a copy stays with the
// node, so that another path through it can reuse the leg.
void CPathCore::RefineLegBetween(const MapPos& fromPos, CPathNode* to, const MapPos& toPos, WaypointList& out,
                                 bool cacheLegs) {
  // A list with a limit takes the leg as directly as through a list of its
  // own: at most its room. Without a limit (0) the moved leg is dropped,
  // which a leg built in place would not be.
  if (!cacheLegs && out.m_iLimit > 0) {
    BuildLeg(fromPos, toPos, nullptr, out);
    return;
  }
  WaypointList leg;
  leg.Init(out.m_iLimit);
  BuildLeg(fromPos, toPos, nullptr, leg);
  if (cacheLegs) {
    auto* cache = new SPathLegCache;
    cache->leg.Init(leg.m_iLimit);
    leg.CopyTo(cache->leg);
    // The core's list owns the copy and frees it in ResetLegCache; the node just points to it.
    cache->pNext = m_pLegCache;
    m_pLegCache = cache;
    to->subPath = cache;
  }
  leg.MoveInto(out);
}

namespace {

// The flood rectangle of a leg: both ends rounded down to a multiple of 16,
// 16 more on the right and bottom.
void LegRectangle(const MapPos& a, const MapPos& b, LONG rect[4]) {
  // From (20,5) to (40,18) the rectangle is 16, 0, 48, 32, so both ends lie inside with whole
  // sectors around them.
  rect[0] = std::min<LONG>(a.sp.x, b.sp.x) & ~15L;
  rect[1] = std::min<LONG>(a.sp.y, b.sp.y) & ~15L;
  rect[2] = (std::max<LONG>(a.sp.x, b.sp.x) & ~15L) + 16;
  rect[3] = (std::max<LONG>(a.sp.y, b.sp.y) & ~15L) + 16;
}

// True if the flood node is the cell or is a block that contains it, on the same grid.
bool NodeCovers(const SPlasmaNode* node, const CMapGrid* grid, LONG x, LONG y) {
  if (node->map != grid) return false;
  if (node->kind == kNodeCell) return node->x == x && node->y == y;
  const LONG x0 = static_cast<LONG>(node->x) << node->level;
  const LONG y0 = static_cast<LONG>(node->y) << node->level;
  return x >= x0 && y >= y0 && x <= x0 + kBlockLastOffset[node->level] && y <= y0 + kBlockLastOffset[node->level];
}

}  // namespace

// Adds the way between two positions to out, without the first one. It tries a straight line, then
// a flood kept to the rectangle around both ends. With a target entity, coming within 1.8 of its
// shape is enough. If neither way works nothing is added.
void CPathCore::BuildLeg(const MapPos& from, const MapPos& to, SEntity* targetEntity, WaypointList& out,
                         BYTE levelCap, float entityRadius) {
  if (targetEntity != nullptr) {
    const float d = ShapeToShapeDistance(from.sp, m_Request.gridView, targetEntity->mpPos.sp, EntityShape(targetEntity));
    if (d < 1.8f) {
      ++m_iLegsClose;
      return;
    }
  } else {
    if (SameCell(from, to)) return;
    // A neighbouring cell needs neither a line nor a flood; its position is added directly.
    if (PathPosDistance(from, to) < 1.3f) {
      ++m_iLegsClose;
      if (Unlimited(out)) out.AppendPos(to);
      return;
    }
  }
  WaypointList leg;
  leg.Init(out.m_iLimit);
  CPathRequest request = LegRequest(from, targetEntity != nullptr ? targetEntity->mpPos : to);
  request.targetObject = targetEntity;
  // Flag 1 puts the start into the line, as the traced flood has it too; the first waypoint is
  // taken off for both below.
  if (WalkLegLine(request, &leg, 1)) {
    ++m_iLegsStraight;
  } else {
    leg.Clear();
    LONG rect[4];
    LegRectangle(from, request.target, rect);
    CPlasmaPos* wave = CPlasmaPos::Init("", __LINE__);
    try {
      // The flood reaches as far as the given radius for an entity, and 75 otherwise.
      wave->Start(levelCap, from, nullptr, nullptr, m_Request.movementClass, m_ucLayer, m_ucPolicy,
                  targetEntity != nullptr ? entityRadius : 75.0f, 1, rect);
      CMapGrid* endGrid = GridOfPos(request.target);
      SPlasmaNode* hit = nullptr;
      float best = kNoDistance;
      if (targetEntity == nullptr) {
        SPlasmaNode* node = nullptr;
        // The first node that covers the end cell will do, even if it is a whole block; the trace
        // is given the exact end position.
        while (wave->NextNode(&node))
          if (NodeCovers(node, endGrid, to.sp.x, to.sp.y)) {
            hit = node;
            break;
          }
      } else {
        MapPos p;
        while (wave->Next(&p)) {
          // Keeps the nearest position met. If none comes within 1.8 before the flood is used up,
          // the leg still leads as near as it got.
          const float d = ShapeToShapeDistance(p.sp, m_Request.gridView, targetEntity->mpPos.sp,
                                               EntityShape(targetEntity));
          if (d < best) {
            best = d;
            hit = wave->m_pCurrent;
          }
          if (d < 1.8f) break;
        }
      }
      m_iFloodNodes += wave->m_iNodeCount;
      m_fFloodRadius += wave->m_fRadius;
      if (hit != nullptr) {
        ++m_iLegsFlooded;
        wave->TraceBack(hit, &leg, this, from, targetEntity != nullptr ? CPlasmaPos::NodePos(hit) : to);
      }
    } catch (...) {
      // The wave was taken by Init, so it has to be released before the exception goes on.
      CPlasmaPos::Release(wave);
      throw;
    }
    CPlasmaPos::Release(wave);
  }
  // The first waypoint repeats the position the leg started from, which the path already has. A
  // single waypoint is dropped only if it is that same cell.
  if (leg.m_iCount > 1) leg.RemoveRange(0, 1);
  else if (leg.m_iCount == 1 && SameCell(PosOnGrid(GridOfPos(from), leg.m_pFirst->x, leg.m_pFirst->y), from))
    leg.Clear();
  leg.MoveInto(out);
}

// Lengthens a finished path to a position. An empty path just receives the position, as there is
// nothing to lead on from. If neither the line nor the flood gets there, the path stays as it is.
void CPathCore::ExtendLeg(WaypointList& path, const MapPos& position, BYTE levelCap) {
  if (path.m_iCount == 0) {
    path.AppendPos(position);
    return;
  }
  const MapPos last = WaypointPos(path.m_pLast);
  if (SameCell(last, position)) return;
  if (PathPosDistance(last, position) < 1.3f) {
    if (Unlimited(path)) path.AppendPos(position);
    return;
  }
  WaypointList leg;
  leg.Init(path.m_iLimit);
  CPathRequest request = LegRequest(last, position);
  // Flag 0 leaves the start out of the line, so unlike the traced flood below it needs no first
  // waypoint removed.
  if (!WalkLegLine(request, &leg, 0)) {
    leg.Clear();
    LONG rect[4];
    LegRectangle(last, position, rect);
    CPlasmaPos* wave = CPlasmaPos::Init("", __LINE__);
    try {
      // This flood is smaller than the one for ordinary legs: its radius is 50.
      wave->Start(levelCap, last, nullptr, nullptr, m_Request.movementClass, m_ucLayer, m_ucPolicy, 50.0f, 1, rect);
      CMapGrid* endGrid = GridOfPos(position);
      MapPos p;
      while (wave->Next(&p)) {
        if (GridOfPos(p) == endGrid && p.sp.x == position.sp.x && p.sp.y == position.sp.y) {
          wave->TraceBack(wave->m_pCurrent, &leg, this, last, position);
          break;
        }
      }
    } catch (...) {
      CPlasmaPos::Release(wave);
      throw;
    }
    CPlasmaPos::Release(wave);
    // The trace begins with the waypoint the path already ends in.
    if (leg.m_iCount > 0) leg.RemoveRange(0, 1);
  }
  path.AppendCopyOf(leg);
}

void CPathCore::ExtendLegToEntity(WaypointList& path, SEntity* entity) {
  if (entity == nullptr) return;
  // An empty path is continued from the start of the search.
  MapPos from = path.m_iCount > 0 ? WaypointPos(path.m_pLast)
                                  : m_Request.start;
  WaypointList leg;
  leg.Init(path.m_iLimit);
  // Blocks up to level 2 and a flood radius of 4 keep this to a short last stretch. If the path
  // already ends beside the entity, the leg is empty.
  BuildLeg(from, entity->mpPos, entity, leg, 2, 4.0f);
  path.AppendCopyOf(leg);
}
