/*
 * Runs configured searches on the shared core or on cores owned by pooled query objects, so that a
 * callback of one search can start another without touching its state. Both ways fill a request,
 * configure the core inside a scope that resets it, and then search. Requests for a new path pass
 * a guard and a dispatcher, which hands them to the rejoin function or to the shared core. The
 * globals have to be created before the shared core is used.
 */
#include "gameserver/pathfinder/PathQuery.h"

#include "core/errors/XxxException.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "gameserver/pathfinder/Rejoin.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

CPFQueryPool g_CPFQueryPool;
CPathRepair g_PathRepair;
PFN_REJOINPATH g_pfnRejoinPath = nullptr;

CPFQuery::CPFQuery() : m_pCore(new CPathCore()) {}
CPFQuery::~CPFQuery() { delete m_pCore; }

BYTE CPFQuery::GetNewestLevel() const {
  const CPathNode* n = m_pCore->m_pNewest;
  return n != nullptr ? PathNodeLevel(n) : 0;
}

// Moves the head of the free list to the used list. A newly made query has no successor, so taking
// it leaves the free list empty again. The option bits are cleared because a reused query still
// carries those of its last holder.
CPFQuery* CPFQueryPool::Acquire(const char*, LONG) {
  m_bAlive = 1;
  if (m_pFree == nullptr) m_pFree = new CPFQuery();
  CPFQuery* q = m_pFree;
  m_pFree = q->m_pNext;
  q->m_dwOptions = 0;
  q->m_pNext = m_pUsed;
  m_pUsed = q;
  ++m_iInUse;
  return q;
}

void CPFQueryPool::Release(CPFQuery* query) {
  if (query == nullptr) return;
  // Walking the links instead of the queries lets the head be removed like any other entry. A
  // query that is not in the used list matches nothing, so a second release changes neither the
  // lists nor the count.
  for (CPFQuery** p = &m_pUsed; *p != nullptr; p = &(*p)->m_pNext) {
    if (*p != query) continue;
    *p = query->m_pNext;
    query->m_pNext = m_pFree;
    m_pFree = query;
    --m_iInUse;
    return;
  }
}

void CPFQueryPool::ReleaseAll() {
  // Only Acquire makes queries, and it sets this flag first, so a pool without the flag owns
  // nothing. Queries still in use are deleted as well, so no lease may outlive this call.
  if (m_bAlive == 0) return;
  for (CPFQuery* chain : {m_pFree, m_pUsed})
    while (chain != nullptr) {
      CPFQuery* next = chain->m_pNext;
      delete chain;
      chain = next;
    }
  *this = CPFQueryPool{};
}

void CPFQueryPool::Create() {
  // Queries of an earlier game that was not released are freed first.
  ReleaseAll();
  *this = CPFQueryPool{};
}

void ConfigureSearch(CPathCore* core, PathCellCallback perCell, PathPreSearchCallback preSearch,
                     PathNodeCellCallback perNodeCell, PathLevelCapCallback levelCap, PathNodeCallback perNode,
                     void* userData, BYTE cellTestPolicy, BYTE highestLevel, float maxCost, LONG nodeLimit,
                     BYTE startFromFootprint, BYTE portalSwitch, BYTE regionListIndex) {
  core->Configure(perCell, preSearch, perNodeCell, levelCap, perNode, userData, cellTestPolicy, highestLevel, maxCost,
                  nodeLimit, startFromFootprint, portalSwitch, regionListIndex);
}

void StartPathQuery(SEntity* entity, WaypointList* path, PathCellCallback perCell, PathPreSearchCallback preSearch,
                    PathNodeCellCallback perNodeCell, void* userData, BYTE cellTestPolicy, BYTE highestLevel,
                    float maxCost, LONG nodeLimit, BYTE movementClass, BYTE layer, BYTE startFromFootprint,
                    BYTE portalSwitch, BYTE regionListIndex, const MapPos* start, const SPathOptions* options) {
  ++g_PathStats.dwStartPathQueryCalls;
  CPathCore* core = g_pPathCore;
  CPathRequest request;
  request.mode = kRequestQuery;
  // An explicit start wins over the entity's own position; with neither, the search gets a default
  // position.
  request.start = start != nullptr ? *start : (entity != nullptr ? entity->mpPos : MapPos{});
  request.movementClass = movementClass;
  // The layer is the caller's and is not derived from the movement class, unlike in CPFQuery::Run,
  // where SetClass sets both.
  request.layer = layer;
  const SMoveClass* c = GetMoveClass(movementClass);
  request.gridView = c != nullptr ? FindGridShape(c->ucShape) : nullptr;
  request.entity = entity;
  request.target.sp = {-1, -1, 0};
  // Declared before the configuration is set, so that the callbacks and limits are reset even when
  // the search throws; the shared core would otherwise carry them into its next search.
  SPathConfigurationScope scope(core);
  ConfigureSearch(core, perCell, preSearch, perNodeCell, nullptr, nullptr, userData, cellTestPolicy, highestLevel,
                  maxCost, nodeLimit, startFromFootprint, portalSwitch, regionListIndex);
  core->Search(request, path, options, 0.0f, true);
  std::fill(std::begin(core->m_aiStepStats), std::end(core->m_aiStepStats), 0);
  core->m_ucGoalIndex = kNoGoalEvaluator;
}

// Meant for callbacks of a search on the shared core: the answer comes from the node being worked
// on and is 0 when there is none.
float GetPathQueryResult() {
  return g_pPathCore != nullptr && g_pPathCore->m_pCurrent != nullptr ? g_pPathCore->m_pCurrent->cost : 0.0f;
}
LONG GetPathNodeValue() {
  return g_pPathCore != nullptr && g_pPathCore->m_pCurrent != nullptr ? g_pPathCore->m_pCurrent->val : 0;
}
void SetPathNodeValue(LONG value) {
  if (g_pPathCore != nullptr && g_pPathCore->m_pCurrent != nullptr) g_pPathCore->m_pCurrent->val = value;
}
// Writes to the node at the head of the core's list, not to the current one, so the value read by
// GetPathNodeValue stays as it was unless both are the same node.
void SetNewNodeValue(LONG value) {
  if (g_pPathCore != nullptr && g_pPathCore->m_pHead != nullptr) g_pPathCore->m_pHead->val = value;
}

void CPFQuery::Run(const MapPos& start, BYTE movementClass, PathPreSearchCallback preSearch, PathCellCallback perCell,
                   PathNodeCellCallback perNodeCell, PathLevelCapCallback levelCap, PathNodeCallback perNode,
                   void* userData, BYTE cellTestPolicy, BYTE highestLevel, float maxCost, LONG nodeLimit,
                   SEntity* entity, BYTE startFromFootprint, WaypointList* path, const MapPos* target,
                   int goalEvaluator, BYTE regionListIndex, const SPathOptions* options) {
  ++g_PathStats.dwQueryRuns;
  CPathRequest request;
  request.mode = kRequestQuery;
  request.start = start;
  request.SetClass(movementClass);
  request.entity = entity;
  if (target != nullptr) request.target = *target;
  SPathConfigurationScope scope(m_pCore);
  ConfigureSearch(m_pCore, perCell, preSearch, perNodeCell, levelCap, perNode, userData, cellTestPolicy, highestLevel,
                  maxCost, nodeLimit, startFromFootprint, 1, regionListIndex);
  // A negative number leaves the core's evaluator index untouched.
  if (goalEvaluator >= 0) m_pCore->m_ucGoalIndex = static_cast<BYTE>(goalEvaluator);
  m_pCore->Search(request, path, options, 0.0f, true);
  std::fill(std::begin(m_pCore->m_aiStepStats), std::end(m_pCore->m_aiStepStats), 0);
}

void CPathRepair::Repath(CPathRequest& request, WaypointList* path, WaypointList* otherPath, LONG index,
                         float maxDistance) {
  m_dwResult = 0;
  // Clamps to the last waypoint: with 5 waypoints an index of 9 becomes 4, and with an empty path
  // an index of 0 becomes -1.
  if (otherPath != nullptr && index > otherPath->m_iCount - 1) index = otherPath->m_iCount - 1;
  g_pPathCore->ResetStatistics();
  // The rejoin function does the whole job here, and m_dwResult stays 0 on this way out.
  if (request.mode == kRequestRejoin && g_pfnRejoinPath != nullptr) {
    g_pfnRejoinPath(request, path, otherPath, index, maxDistance);
    return;
  }
  // The request is taken by reference, so the caller sees the changed mode afterwards.
  if (request.mode == kRequestRejoin) request.mode = kRequestUnitPath;
  g_pPathCore->Search(request, path, nullptr, maxDistance, false);
  m_dwResult = g_pPathCore->m_dwFlags;
}

void RepathGuarded(CPathRequest& request, WaypointList* path, WaypointList* otherPath, LONG index,
                   float maxDistance) {
  // Cleared before the comparison below, so a request whose start and target share a cell ends
  // with an empty path and not with the old one.
  if (path != nullptr) path->Clear();
  CMapGrid* a = GridOfPos(request.start);
  CMapGrid* b = GridOfPos(request.target);
  if (a == b && request.start.sp.x == request.target.sp.x && request.start.sp.y == request.target.sp.y) return;
  try {
    // The search gets half the distance: a caller's 60 arrives as 30.
    g_PathRepair.Repath(request, path, otherPath, index, maxDistance * 0.5f);
  } catch (CXxxCException&) {
    // The flag is set before the exception travels on; exceptions of other types pass without
    // setting it.
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw;
  }
}

// The tables and the stack pool are set up before the pools that rely on them, and an existing
// shared core is kept.
void CreatePathGlobals() {
  InitPathTables();
  g_QueryStackPool.Reset();
  g_PathStats = SPathStatistics{};
  if (g_pPathCore == nullptr) g_pPathCore = new CPathCore();
  g_CPFQueryPool.Create();
  g_PlasmaPosPool.Create();
  g_pfnRejoinPath = &RejoinPath;
}

void ReleasePathGlobals() {
  // Destroying the waves gives their mark bits back to the query stack pool, so this has to come
  // before that pool is reset.
  g_PlasmaPosPool.Destroy();
  g_CPFQueryPool.ReleaseAll();
  delete g_pPathCore;
  g_pPathCore = nullptr;
  g_QueryStackPool.Reset();
  ReleasePathTables();
}
