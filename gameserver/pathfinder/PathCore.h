// The search engine of the game server's path finding: a flood in cost bands
// of 1.0 over grid cells, clearance blocks and sector regions, goal
// evaluators, and the turning of the found node chain into a waypoint list.
#pragma once

#include <vector>

#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/math/FastMath.h"

class WaypointList;
class CPathCore;
class SectorGraph;
struct SPathLegCache;

inline constexpr BYTE kNodeCell = 1;
inline constexpr BYTE kNodeBlock = 2;
inline constexpr BYTE kNodeRegion = 3;

inline constexpr DWORD kPathStraight = 0x1;
inline constexpr DWORD kPathPartial = 0x2;

inline constexpr float kNoDistance = 99999.0f;
inline constexpr LONG kDefaultNodeLimit = 187605;
inline constexpr BYTE kNoGoalEvaluator = 255;
inline constexpr int kMaxFootprintStartNodes = 500;

// The fields a sweep and an expansion read come first: the open-list links
// and the cost share a cache line with what the steps of the node ask.
struct CPathNode {
  CPathNode* prev;
  CPathNode* next;
  float cost;
  BYTE kind;
  BYTE level;
  BYTE levelMinus1;
  BYTE direction;
  SHORT x;
  SHORT y;
  DWORD stepFlags;
  CMapGrid* map;
  SPathRegionEntry* region;
  CPathNode* parent;
  LONG val;
  LONG depth;
  SMapGridCell* cell;
  float goalDistance;
  SHORT z;
  SHORT sweep;
  SEntity* portalFrom;
  SEntity* portalTo;
  SPathLegCache* subPath;
  float stepPenalty;
  LONG stepSpare;
  BYTE reject;
};
static_assert(sizeof(CPathNode) <= kPathNodeSize);

// The open lists of searches and waves: head = newest, next leads to older
// nodes.
template <typename Node>
void LinkNewest(Node* node, Node*& newest, Node*& oldest) {
  node->prev = nullptr;
  node->next = newest;
  if (newest != nullptr) newest->prev = node;
  else oldest = node;
  newest = node;
}
template <typename Node>
void UnlinkNode(Node* node, Node*& newest, Node*& oldest) {
  if (node->prev != nullptr) node->prev->next = node->next;
  else if (newest == node) newest = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  else if (oldest == node) oldest = node->prev;
  node->prev = node->next = nullptr;
}

// The clearance block a cell inside the grid lies in, for a movement class
// with a block layer: its level (the cell's clearance byte lowered to cap; 0
// none), its block coordinates and its first cell (null without the layer).
// index: the cell's index in a layer (row * columns + column), which serves
// the clearance byte and the block's first cell alike.
struct SBlockHit {
  BYTE level = 0;
  LONG bx = 0;
  LONG by = 0;
  SMapGridCell* first = nullptr;
};
inline SBlockHit FindBlock(const CMapGrid* grid, const SMoveClass* moveClass, int layer, LONG x, LONG y,
                           std::size_t index, BYTE cap) {
  SBlockHit hit;
  if (moveClass == nullptr || moveClass->iLayerA == -1) return hit;
  const LONG clearanceLayer = moveClass->iLayerA;
  const BYTE clearance =
      grid->m_pClearance != nullptr && clearanceLayer >= 0 && clearanceLayer < kMapGridClearanceLayers
          ? grid->m_pClearance[static_cast<std::size_t>(clearanceLayer) * grid->m_dwCellsPerLayer + index]
          : 0;
  hit.level = clearance < cap ? clearance : cap;
  if (hit.level == 0) return hit;
  hit.bx = x >> hit.level;
  hit.by = y >> hit.level;
  if (layer >= 0 && layer < grid->m_ucLayerCount)
    hit.first = grid->CellAtIndex(layer, static_cast<std::size_t>(hit.by << hit.level) * grid->m_dwColumns +
                                             static_cast<std::size_t>(hit.bx << hit.level));
  return hit;
}

// The table distance of a cell difference (CellDistanceLookup's value, that
// is FastSqrt of dx * dx + dy * dy), computed without a table: the goal
// tests ask it for every new node, each time for another sum, and the
// square-root table is a quarter of a megabyte.
inline float PathCellDistanceFromSquare(long long square) { return FastSqrtUntabled(static_cast<float>(square)); }
inline float PathCellDistance(LONG dx, LONG dy) {
  const long long ax = dx < 0 ? -static_cast<long long>(dx) : dx;
  const long long ay = dy < 0 ? -static_cast<long long>(dy) : dy;
  return PathCellDistanceFromSquare(ax * ax + ay * ay);
}

// The table distance between two positions' cells in global cells (each
// grid's origin added); positions in different worlds are kNoDistance apart.
float PathPosDistance(const MapPos& a, const MapPos& b);

// Shared tables of the searches and waves.
inline constexpr SHORT kPathDirections[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
inline constexpr LONG kPathBlockSize[4] = {1, 2, 4, 8};
inline constexpr LONG kBlockLastOffset[4] = {0, 1, 3, 7};
inline constexpr float kBlockStepCost[4] = {1.0f, 2.0f, 4.0f, 8.0f};
inline constexpr SHORT kBlockCentreOffset[4][2] = {{0, 0}, {0, 0}, {1, 2}, {3, 4}};
struct SBorderStep {
  signed char dx;
  signed char dy;
};
// The border walk of a block of level 1..3 (4 x size entries).
extern SBorderStep g_BlockBorderWalk[4][32];
// i << level for level 1..3.
extern LONG g_BlockOrigin[3][1024];
void InitPathTables();
void ReleasePathTables();

using PathCellCallback = bool (*)(void* userData, const SFootprintRecord2* record);
using PathPreSearchCallback = void (*)(void* userData);
using PathNodeCellCallback = void (*)(void* userData, CMapGrid* grid, LONG x, LONG y);
using PathLevelCapCallback = BYTE (*)(void* userData, CMapGrid* grid, LONG sectorX, LONG sectorY);
using PathNodeCallback = void (*)(void* userData, CPathCore* core, CPathNode* node);
using GoalEvaluator = void (*)(CPathCore* core, CPathNode* node);

// (kind, value) options of a search: 1 goal evaluator, 2 tolerance, 3 target
// object (pointer), 4 region-list layer.
struct SPathOption {
  LONG kind;
  float value;
  void* pointer;
};
struct SPathOptions {
  LONG count;
  const SPathOption* items;
};

// The step statistics of one search.
inline constexpr int kStepStatCount = 13;

class CPathCore {
 public:
  CPathCore();
  CPathCore(const CPathCore&) = delete;
  CPathCore& operator=(const CPathCore&) = delete;
  ~CPathCore();

  // flags: bit 0 occupant of the target cell as target entity, bit 1 straight
  // line first, bit 2 clear the path first, bit 3 highest level 3.
  void FindPath(CPathRequest& request, WaypointList* path, BYTE cellTestPolicy, DWORD flags, BYTE highestLevel,
                float maxDistance);
  void Search(CPathRequest& request, WaypointList* path, const SPathOptions* options, float maxDistance,
              bool keepState);
  void Configure(PathCellCallback perCell, PathPreSearchCallback preSearch, PathNodeCellCallback perNodeCell,
                 PathLevelCapCallback levelCap, PathNodeCallback perNode, void* userData, BYTE cellTestPolicy,
                 BYTE highestLevel, float maxCost, LONG nodeLimit, BYTE startFromFootprint, BYTE portalSwitch,
                 BYTE regionListIndex);
  // Back to the configuration of a new core: no callbacks, no user data.
  // A configured search (a query, a group path) ends with it, so that the
  // searches after it do not call its callbacks with its user data.
  void ResetConfiguration() {
    Configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0.0f, 0, 0, 0, 0);
  }

  // The parts of a search, also driven one by one by tests and nested users.
  // SetUp takes the mark bits; Finish builds the path and returns them.
  void SetUp(CPathRequest& request, BYTE cellTestPolicy, BYTE highestLevel, float maxThreshold, LONG nodeLimit);
  void RunSweeps(bool portalSwitch);
  void Finish(WaypointList* path, bool unitPath);
  void Expand();
  bool TryStep(LONG x, LONG y, BYTE direction);
  CPathNode* AddNode(BYTE kind, BYTE level, LONG x, LONG y, LONG z, BYTE direction, CMapGrid* map,
                     SPathRegionEntry* region, CPathNode* parent, SEntity* portalFrom, SEntity* portalTo,
                     float extraCost);
  CPathNode* AddStartNode(BYTE kind, BYTE level, LONG x, LONG y, LONG z, CMapGrid* map, LONG val);
  void StopAt(SEntity* entity, CPathNode* node);
  void NodesToPath(CPathNode* goal, WaypointList* path, const MapPos& start, const MapPos& target,
                   SEntity* targetEntity, bool reverse, bool refine, bool cacheLegs);
  void ClearMarks();
  float PathCost(const CPathNode* goal) const;
  static LONG CellsOfNode(const CPathNode* node);
  void ResetStatistics();
  void ResetLegCache();
  void ReturnBits();

  // Legs between two positions (used by path building and wave trace-back).
  void RefineLeg(const CPathNode* from, CPathNode* to, WaypointList& out, bool cacheLegs);
  // A leg towards a target entity floods with entityRadius.
  void BuildLeg(const MapPos& from, const MapPos& to, SEntity* targetEntity, WaypointList& out, BYTE levelCap = 2,
                float entityRadius = 50.0f);
  void ExtendLeg(WaypointList& path, const MapPos& position, BYTE levelCap);
  void ExtendLegToEntity(WaypointList& path, SEntity* entity);
  static MapPos NodePos(const CPathNode* node);

  // Goal state.
  DWORD m_dwFlags = 0;
  LONG m_iLastNodeCount = 0;
  SEntity* m_pTargetEntity = nullptr;
  CMapGrid* m_pTargetGrid = nullptr;
  SWorld* m_pTargetWorld = nullptr;
  MapPos m_mpTarget;
  MapPos m_CrossedTo;  // where the last step that crossed onto another map went
  LONG m_iTargetX = 0;  // global cells
  LONG m_iTargetY = 0;
  BYTE m_ucGoalIndex = kNoGoalEvaluator;
  CGridShape* m_pTargetShape = nullptr;
  GoalEvaluator m_pfnGoal = nullptr;
  float m_fTolerance = 0.1f;
  float m_fToleranceExtra = 0.0f;  // option values of the running search
  CPathNode* m_pBest = nullptr;
  float m_fBestDistance = kNoDistance;
  BYTE m_bFound = 0;

  // Callbacks and settings.
  PathCellCallback m_pfnPerCell = nullptr;
  PathPreSearchCallback m_pfnPreSearch = nullptr;
  PathNodeCellCallback m_pfnPerNodeCell = nullptr;
  PathLevelCapCallback m_pfnLevelCap = nullptr;
  // The level cap of the sector the last step went into (a search asks the
  // callback once for each run of steps into one sector: the cap of a
  // sector stays what it is while the search runs).
  const CMapGrid* m_pCapGrid = nullptr;
  LONG m_lCapSectorX = -1;
  LONG m_lCapSectorY = -1;
  BYTE m_ucCapLevel = 0;
  PathNodeCallback m_pfnPerNode = nullptr;
  void* m_pUserData = nullptr;
  BYTE m_ucCfgPolicy = 0;
  BYTE m_ucCfgHighestLevel = 0;
  float m_fCfgMaxCost = kNoDistance;
  LONG m_iCfgNodeLimit = kDefaultNodeLimit;
  BYTE m_bStartFromFootprint = 0;
  BYTE m_bPortalSwitch = 0;
  BYTE m_ucRegionListIndex = 0;
  BYTE m_bRegionListOption = 0;
  BYTE m_ucRegionListLayer = 0;

  SPathLegCache* m_pLegCache = nullptr;

  // Step state.
  BYTE m_ucFoundLevel = 0;
  CPathNode* m_pCurrent = nullptr;
  CPathNode* m_pGoal = nullptr;
  CPathNode* m_pNewest = nullptr;
  SHORT m_sSweep = 0;
  LONG m_iCrossings = 0;
  float m_fThreshold = 0.1f;
  float m_fMaxThreshold = kNoDistance;
  BYTE m_ucHighestLevel = 0;
  BYTE m_ucPolicy = 0;
  BYTE m_ucLayer = 0;
  const SMoveClass* m_pMoveClass = nullptr;
  BYTE m_bPortalScan = 0;
  BYTE m_bPortalScanRunning = 0;
  CPathRequest m_Request;
  BYTE m_bDone = 0;
  BYTE m_bBlocksAllowed = 0;
  BYTE m_bRegionsAllowed = 0;
  DWORD m_dwRegionBit = 0;
  IPathRegionData* m_pRegionData = nullptr;
  // The start grid's region data when it is a sector graph: its look-ups
  // are made inline.
  SectorGraph* m_pStartGraph = nullptr;
  // The start graph answers region steps: with a region bit, a movement
  // class and a valid sector layer of the class.
  BYTE m_bStartGraphSteps = 0;
  LONG m_iRegionNodes = 0;
  LONG m_iCellBlockNodes = 0;
  LONG m_iStartSectorX = 0;
  LONG m_iStartSectorY = 0;
  CMapGrid* m_pStartGrid = nullptr;
  LONG m_iTargetSideX = 0;
  LONG m_iTargetSideY = 0;
  // The sector columns and rows (first, last) near the start.
  LONG m_aiNearSectors[4] = {0, -1, 0, -1};
  LONG m_aiNearCells[4] = {0, -1, 0, -1};

  // Leg statistics.
  LONG m_iLegsStraight = 0;
  LONG m_iLegsFlooded = 0;
  LONG m_iLegsClose = 0;
  LONG m_iFloodNodes = 0;
  float m_fFloodRadius = 0.0f;

  // Mark bits: cell, refused cell, levels 1..3.
  DWORD m_dwCellBit = 0;
  DWORD m_dwSecondBit = 0;
  // The cells marked with the second bit: their footprint test refused a
  // step onto them (cleared with the other marks).
  std::vector<SMapGridCell*> m_RefusedCells;
  // The marks of the nodes made since the last ClearMarks: per cell or
  // block node its cell and block level (kMarkedCellNode for a cell node),
  // per region node its entry.
  static constexpr BYTE kMarkedCellNode = 255;
  struct SMarkedCell {
    SMapGridCell* cell;
    BYTE level;
  };
  std::vector<SMarkedCell> m_MarkedCells;
  std::vector<SPathRegionEntry*> m_MarkedRegions;
  DWORD m_adwLevelBits[4] = {0, 0, 0, 0};
  DWORD m_dwRejoinBit = 0;
  SMapGridCell* m_pFarthestMarkedCell = nullptr;
  BYTE m_bHoldsBits = 0;

  CellTestContext m_Context;
  CPathNode* m_pHead = nullptr;  // newest
  CPathNode* m_pTail = nullptr;  // oldest
  LONG m_iNodeCount = 0;
  LONG m_iNodeLimit = kDefaultNodeLimit;
  SPathNodeChain m_Nodes;
  DWORD m_dwSerial = 0;
  LONG m_aiStepStats[kStepStatCount] = {};

 private:
  // The straight line of a leg, walked on a query's core of its own.
  bool WalkLegLine(CPathRequest& request, WaypointList* leg, DWORD flags);
  // A request of this search's mover from one position to another.
  CPathRequest LegRequest(const MapPos& from, const MapPos& to) const;
  // RefineLeg without a kept leg on to, with both nodes' positions given.
  void RefineLegBetween(const MapPos& fromPos, CPathNode* to, const MapPos& toPos, WaypointList& out,
                        bool cacheLegs);
  void ExpandRegion(CPathNode* node);
  bool TryRegion(LONG x, LONG y, BYTE direction, bool* handled);
  void PortalScan(CPathNode* node);
  void CallNodeCells(const CPathNode* node);

  // NodesToPath's node chain, kept for its memory.
  std::vector<CPathNode*> m_PathChain;
};

extern CPathCore* g_pPathCore;

// Whether region steps are barred now (a trigger set's path search inside the
// server's frame step); null: never.
using PFN_PATHREGIONBARRED = bool (*)();
extern PFN_PATHREGIONBARRED g_pfnTriggerPathSearchActive;

// Path-finding statistics.
struct SPathStatistics {
  ULONGLONG qwUnitPathNodes = 0;
  DWORD dwStartPathQueryCalls = 0;
  DWORD dwQueryRuns = 0;
  DWORD dwShortcutTries = 0;
  DWORD dwShortcutSuccesses = 0;
  DWORD dwShortcutFailedTries = 0;
  DWORD dwBorderSkips = 0;
  CPathRequest lastFindPath;
  CPathRequest lastLineWalk;
};
extern SPathStatistics g_PathStats;

// Goal evaluators by index: 0 near, 1 near by shapes, 2 none, 3 marked cell.
void GoalNear(CPathCore* core, CPathNode* node);
void GoalNearWide(CPathCore* core, CPathNode* node);
// GoalNearWide's distance for a searcher of a one-cell view at a cell: the
// cell distance to the nearest cell of the target's shape placed at target
// (0 inside it or on the target's cell; without a shape the nearest cell
// is the searcher's own).
float OneCellToShapeDistance(const CellPos& at, const CellPos& target, CGridShape* shape);
void GoalNone(CPathCore* core, CPathNode* node);
void GoalMarkedCell(CPathCore* core, CPathNode* node);
GoalEvaluator GetGoalEvaluator(BYTE index);
