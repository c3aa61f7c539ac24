// Configured searches: the pool of query objects that lets a search run a
// nested one on a core of its own, the search started for callbacks on the
// shared core, and the dispatcher through which unit paths are requested.
#pragma once

#include "gameserver/pathfinder/PathCore.h"

class WaypointList;

// The search level of a node as its callbacks see it: its block level for
// a block, 3 for a region, 0 for a cell.
inline BYTE PathNodeLevel(const CPathNode* node) {
  return node->kind == kNodeBlock ? node->level : node->kind == kNodeRegion ? 3 : 0;
}

class CPFQuery {
 public:
  CPFQuery();
  CPFQuery(const CPFQuery&) = delete;
  CPFQuery& operator=(const CPFQuery&) = delete;
  ~CPFQuery();

  // A configured search on the query's own core. target, path and options
  // may be null; goalEvaluator -1 keeps none.
  void Run(const MapPos& start, BYTE movementClass, PathPreSearchCallback preSearch, PathCellCallback perCell,
           PathNodeCellCallback perNodeCell, PathLevelCapCallback levelCap, PathNodeCallback perNode, void* userData,
           BYTE cellTestPolicy, BYTE highestLevel, float maxCost, LONG nodeLimit, SEntity* entity,
           BYTE startFromFootprint, WaypointList* path, const MapPos* target, int goalEvaluator,
           BYTE regionListIndex, const SPathOptions* options);

  // For callbacks of a running search.
  float GetThreshold() const { return m_pCore->m_fThreshold; }
  CPathNode* GetCurrentNode() const { return m_pCore->m_pCurrent; }
  CPathNode* GetNewestNode() const { return m_pCore->m_pNewest; }
  // The level of the newest node: its block level, 3 for a region, 0 for a
  // cell.
  BYTE GetNewestLevel() const;
  void RejectNewNode() {
    if (m_pCore->m_pNewest != nullptr) m_pCore->m_pNewest->reject = 1;
  }
  void ClearNodeCellCallbacks() {
    m_pCore->m_pfnPerNodeCell = nullptr;
    m_pCore->m_pfnLevelCap = nullptr;
  }
  void AcceptNewNode() { m_pCore->StopAt(nullptr, m_pCore->m_pNewest); }
  // Ends the search at the node (one a node callback is handed): the path
  // leads to it.
  void EndAtNode(CPathNode* node) {
    if (node == nullptr) return;
    m_pCore->m_mpTarget = CPathCore::NodePos(node);
    m_pCore->StopAt(nullptr, node);
  }
  void AcceptAt(const MapPos& position) {
    m_pCore->m_mpTarget = position;
    AcceptNewNode();
  }

  CPathCore* m_pCore;
  CPFQuery* m_pNext = nullptr;
  // The option bits of the request a caller runs on the query, for its
  // callbacks to read; the searches themselves never read them.
  DWORD m_dwOptions = 0;
};

class CPFQueryPool {
 public:
  CPFQuery* Acquire(const char* file, LONG line);
  void Release(CPFQuery* query);
  void ReleaseAll();
  void Create();
  // Queries in use, and made in total.
  LONG m_iInUse = 0;
  CPFQuery* m_pFree = nullptr;
  CPFQuery* m_pUsed = nullptr;
  BYTE m_bAlive = 0;
};
extern CPFQueryPool g_CPFQueryPool;

// A query taken for one scope.
class CPFQueryLease {
 public:
  CPFQueryLease() : m_pQuery(g_CPFQueryPool.Acquire(__FILE__, __LINE__)) {}
  CPFQueryLease(const CPFQueryLease&) = delete;
  CPFQueryLease& operator=(const CPFQueryLease&) = delete;
  ~CPFQueryLease() { g_CPFQueryPool.Release(m_pQuery); }
  CPathCore* core() const { return m_pQuery->m_pCore; }
  CPFQuery* query() const { return m_pQuery; }

 private:
  CPFQuery* m_pQuery;
};

void ConfigureSearch(CPathCore* core, PathCellCallback perCell, PathPreSearchCallback preSearch,
                     PathNodeCellCallback perNodeCell, PathLevelCapCallback levelCap, PathNodeCallback perNode,
                     void* userData, BYTE cellTestPolicy, BYTE highestLevel, float maxCost, LONG nodeLimit,
                     BYTE startFromFootprint, BYTE portalSwitch, BYTE regionListIndex);
// Resets the core's configuration when it goes (however the search ends).
struct SPathConfigurationScope {
  explicit SPathConfigurationScope(CPathCore* core) : pCore(core) {}
  ~SPathConfigurationScope() {
    if (pCore != nullptr) pCore->ResetConfiguration();
  }
  SPathConfigurationScope(const SPathConfigurationScope&) = delete;
  SPathConfigurationScope& operator=(const SPathConfigurationScope&) = delete;
  CPathCore* pCore;
};

void StartPathQuery(SEntity* entity, WaypointList* path, PathCellCallback perCell, PathPreSearchCallback preSearch,
                    PathNodeCellCallback perNodeCell, void* userData, BYTE cellTestPolicy, BYTE highestLevel,
                    float maxCost, LONG nodeLimit, BYTE movementClass, BYTE layer, BYTE startFromFootprint,
                    BYTE portalSwitch, BYTE regionListIndex, const MapPos* start, const SPathOptions* options);
float GetPathQueryResult();
LONG GetPathNodeValue();
void SetPathNodeValue(LONG value);
void SetNewNodeValue(LONG value);

// The rejoin of an existing path (trail walk, then the rejoin search), set by
// the path globals; while none is set a rejoin request is searched as a unit
// path.
using PFN_REJOINPATH = bool (*)(CPathRequest& request, WaypointList* path, WaypointList* otherPath, LONG index,
                                float maxDistance);
extern PFN_REJOINPATH g_pfnRejoinPath;

class CPathRepair {
 public:
  void Repath(CPathRequest& request, WaypointList* path, WaypointList* otherPath, LONG index, float maxDistance);
  DWORD m_dwResult = 0;
};
extern CPathRepair g_PathRepair;

void RepathGuarded(CPathRequest& request, WaypointList* path, WaypointList* otherPath, LONG index,
                   float maxDistance);

// Set-up and release of the path-finding globals with the game-server
// globals.
void CreatePathGlobals();
void ReleasePathGlobals();
