/*
 * Plans the paths of a group of units in one call, doing as little separate searching as it can.
 * Run resolves the units and either searches for each alone or goes through the move classes one
 * by one. Within a class, units with a free straight line are settled first, then one flood from
 * the group target collects the units it reaches, and the rest are searched singly and share their
 * result with near neighbours. A unit leaves the pending set as soon as a phase settles it, and
 * later phases look only at what is left. The search callbacks get the planner as their self
 * pointer and work on its members, which hold the state of the run in progress.
 */
#include "gameserver/pathfinder/GroupPath.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/LineWalk.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"

CGroupPath g_GroupPath;

namespace {

constexpr DWORD kFindPathFlags = 15;


// Start and target are set after SetFromEntity, so these values stand whatever it filled in.
CPathRequest RequestFor(SEntity* e, const MapPos& from, const MapPos& to) {
  CPathRequest r;
  r.SetFromEntity(e);
  r.entity = e;
  r.start = from;
  r.target = to;
  return r;
}

// Complete means the search was not partial, and straight is independent of it: a partial,
// straight search gives kGroupStraight alone.
DWORD ResultOf(DWORD coreFlags) {
  return ((coreFlags & kPathPartial) == 0 ? kGroupComplete : 0) | ((coreFlags & kPathStraight) != 0 ? kGroupStraight : 0);
}

MapPos StartOf(const SEntity* e) { return e->mpPos; }

}  // namespace

// A shared target wins over own targets, and those win over the group target. The shared target's
// position is read afresh on each call.
MapPos CGroupPath::TargetOf(LONG i) const {
  if (m_pSharedTarget != nullptr) return m_pSharedTarget->mpPos;
  if (m_pOwnTargets != nullptr) return m_pOwnTargets[i];
  return m_mpGroupTarget;
}

// Keeps m_iPending equal to the number of entries set in m_Pending, so a second call for the same
// unit must do nothing. The bit on the entity goes too, which makes the flood pass over it.
void CGroupPath::Unmark(LONG i) {
  if (m_Pending[static_cast<size_t>(i)] == 0) return;
  m_Pending[static_cast<size_t>(i)] = 0;
  if (m_pPending != nullptr) m_Entities[static_cast<size_t>(i)]->ucQueryMarks &= static_cast<BYTE>(~m_pPending->ucBit);
  --m_iPending;
}

// The arrays paths and resultFlags need count entries, as does ownTargets when given. They are
// borrowed, not copied. With no entities or a count of zero or less, only the counters are reset.
void CGroupPath::Run(const EntityId* entities, LONG count, const MapPos* ownTargets, WaypointList* const* paths,
                     LONG* resultFlags, const MapPos& groupTarget, BYTE cellTestPolicy, SEntity* sharedTarget,
                     bool forceSingle) {
  m_iNotReached = m_iClassesPlanned = m_iFloods = m_iSingleSearches = m_iShared = 0;
  if (entities == nullptr || count <= 0) return;
  bool allResolve = true;
  m_Entities.assign(static_cast<size_t>(count), nullptr);
  for (LONG i = 0; i < count; ++i) {
    resultFlags[i] = 0;
    m_Entities[static_cast<size_t>(i)] = entities[i].Resolve();
    if (m_Entities[static_cast<size_t>(i)] == nullptr) allResolve = false;
  }
  m_pIds = entities;
  m_iCount = count;
  m_ppPaths = paths;
  m_pFlags = resultFlags;
  m_mpGroupTarget = groupTarget;
  m_ucPolicy = cellTestPolicy;
  m_pSharedTarget = sharedTarget;
  m_pOwnTargets = ownTargets;
  // Group planning uses the entities without a null check, so a single id that does not resolve
  // sends the whole group to PlanSingly, which skips that one.
  if (count > 1 && allResolve && !forceSingle) {
    for (LONG i = 0; i < count; ++i) paths[i]->Clear();
    for (BYTE c = 0; c < kGroupPlannedClasses; ++c) PlanClass(c);
  } else {
    PlanSingly();
  }
  m_Entities.clear();
}

// An unresolved unit keeps result 0 and its path is not touched.
void CGroupPath::PlanSingly() {
  for (LONG i = 0; i < m_iCount; ++i) {
    SEntity* e = m_Entities[static_cast<size_t>(i)];
    if (e == nullptr) continue;
    CPathRequest r = RequestFor(e, StartOf(e), TargetOf(i));
    r.mode = kRequestUnitPath;
    g_pPathCore->FindPath(r, m_ppPaths[i], m_ucPolicy, kFindPathFlags, 0, 0.0f);
    ++m_iSingleSearches;
    // The flags describe the latest search of the shared core, so they are read before the next
    // unit's search.
    m_pFlags[i] = static_cast<LONG>(ResultOf(g_pPathCore->m_dwFlags));
  }
}

// Runs the phases for the units of one move class. The mark buffer is held for the whole of it and
// given back on every way out, including a throw.
void CGroupPath::PlanClass(BYTE moveClass) {
  m_ucClass = moveClass;
  const SMoveClass* mc = GetMoveClass(moveClass);
  m_ucLayer = mc != nullptr ? mc->ucLayer : 0;
  // The buffer may be null. Then m_Pending alone tracks the units, the flood recognises nobody,
  // and ShareOrSearch settles them.
  m_pPending = AcquireQueryMarkBuffer(__FILE__, __LINE__);
  m_Pending.assign(static_cast<size_t>(m_iCount), 0);
  m_iPending = 0;
  for (LONG i = 0; i < m_iCount; ++i) {
    SEntity* e = m_Entities[static_cast<size_t>(i)];
    if (EntityMoveClass(e) != moveClass) continue;
    if (m_pPending != nullptr) m_pPending->Mark(e);
    m_Pending[static_cast<size_t>(i)] = 1;
    ++m_iPending;
  }
  if (m_iPending == 0) {
    if (m_pPending != nullptr) ReleaseQueryMarkBuffer(m_pPending);
    m_pPending = nullptr;
    return;
  }
  ++m_iClassesPlanned;
  try {
    // Straight lines first.
    for (LONG i = 0; i < m_iCount; ++i) {
      if (m_Pending[static_cast<size_t>(i)] == 0) continue;
      SEntity* e = m_Entities[static_cast<size_t>(i)];
      CPathRequest r = RequestFor(e, StartOf(e), TargetOf(i));
      CPFQueryLease lease;
      if (LineWalk(lease.core(), r, m_ucPolicy, m_ppPaths[i], nullptr, 0x1, nullptr, nullptr, 0)) {
        m_pFlags[i] = static_cast<LONG>(kGroupStraight | kGroupComplete);
        Unmark(i);
      } else {
        // Drops anything the failed walk may have left, so the next phase starts from an empty
        // path.
        m_ppPaths[i]->Clear();
      }
    }
    // With a shared target the flood is left out and the remaining units go straight to
    // ShareOrSearch.
    if (m_iPending > 0 && m_pSharedTarget == nullptr) Flood();
    ShareOrSearch();
  } catch (...) {
    if (m_pPending != nullptr) ReleaseQueryMarkBuffer(m_pPending);
    m_pPending = nullptr;
    throw;
  }
  if (m_pPending != nullptr) ReleaseQueryMarkBuffer(m_pPending);
  m_pPending = nullptr;
}

bool CGroupPath::GroupOccupantCallback(void* self, const SFootprintRecord2* record) {
  if (record != nullptr) ReportOccupants(static_cast<CGroupPath*>(self), record->cell);
  return true;
}

void CGroupPath::GroupNodeCellCallback(void* self, CMapGrid* grid, LONG x, LONG y) {
  auto* g = static_cast<CGroupPath*>(self);
  if (grid != nullptr) ReportOccupants(g, grid->GetCell(g->m_ucLayer, x, y));
}

// Matches the entities on a covered cell with the pending units and notes the current search node
// for each. The mark bit is a cheap first test before the scan through the group.
void CGroupPath::ReportOccupants(CGroupPath* g, const SMapGridCell* cell) {
  if (cell == nullptr || g->m_iPending <= 0 || g->m_pPending == nullptr || g->m_pCore == nullptr) return;
  for (const SGridEntityLink* l = static_cast<const SGridEntityLink*>(cell->pEntities); l != nullptr;
       l = l->pNext) {
    SEntity* e = l->pEntity;
    if (e == nullptr || (e->ucQueryMarks & g->m_pPending->ucBit) == 0) continue;
    // The scan goes on after a match because one unit can be listed twice. The first Unmark clears
    // its bit, so a later visit would no longer find the second entry.
    for (LONG i = 0; i < g->m_iCount; ++i) {
      if (g->m_Entities[static_cast<size_t>(i)] != e || g->m_Pending[static_cast<size_t>(i)] == 0) continue;
      g->Unmark(i);
      g->m_pFlags[i] = static_cast<LONG>(kGroupComplete);
      g->m_Nodes[static_cast<size_t>(i)] = g->m_pCore->m_pCurrent;
    }
  }
  // Once the last pending unit is found, spreading further gains nothing.
  if (g->m_iPending == 0) g->m_pCore->StopAt(nullptr, g->m_pCore->m_pCurrent);
}

// Searches backwards: start and target are both the group target, so one spread outwards can meet
// many units. A unit it does not reach stays pending for ShareOrSearch.
void CGroupPath::Flood() {
  ++m_iFloods;
  CPFQueryLease lease;
  CPathCore* core = lease.core();
  m_pCore = core;
  m_Nodes.assign(static_cast<size_t>(m_iCount), nullptr);
  m_LastLeg.clear();
  CPathRequest r;
  r.mode = kRequestQuery;
  r.SetClass(m_ucClass);
  r.start = m_mpGroupTarget;
  r.target = m_mpGroupTarget;
  SPathConfigurationScope scope(core);
  ConfigureSearch(core, &GroupOccupantCallback, nullptr, &GroupNodeCellCallback, nullptr, nullptr, this, m_ucPolicy, 3, 0.0f, 0, 0, 1,
                  0);
  try {
    core->SetUp(r, m_ucPolicy, 3, core->m_fCfgMaxCost, core->m_iCfgNodeLimit);
    core->RunSweeps(true);
    // Each reached unit's path is its branch of the flood tree, from its
    // cell to the group target; a last leg leads on to its own target.
    for (LONG i = 0; i < m_iCount; ++i) {
      CPathNode* node = m_Nodes[static_cast<size_t>(i)];
      if (node == nullptr) continue;
      SEntity* e = m_Entities[static_cast<size_t>(i)];
      core->NodesToPath(node, m_ppPaths[i], StartOf(e), m_mpGroupTarget, nullptr, true, true, true);
      const MapPos own = TargetOf(i);
      const WaypointNode* last = m_ppPaths[i]->m_pLast;
      // A last leg is wanted when the path has room left and ends off the unit's own target. If it
      // ends at (10, 10) and the own target is (12, 10), the unit is queued; if they are the same
      // cell on the same map, it is not.
      if (m_ppPaths[i]->m_iCount < m_ppPaths[i]->m_iLimit && last != nullptr &&
          (last->x != own.sp.x || last->y != own.sp.y || last->map.wId != own.eidMap.wId))
        m_LastLeg.push_back(i);
    }
  } catch (...) {
    core->ClearMarks();
    core->ReturnBits();
    core->ResetLegCache();
    m_pCore = nullptr;
    throw;
  }
  // LastLegs sets up a second search on this same core, so the first one's marks and bits are
  // cleared beforehand. The nodes are no longer needed, as the paths were built above.
  core->ClearMarks();
  core->ReturnBits();
  m_pCore = nullptr;
  if (!m_LastLeg.empty()) LastLegs(core);
  core->ResetLegCache();
  core->ResetStatistics();
}

// Handles a marked cell the first time the flood covers it. Removing the mark makes it count once,
// while every queued unit with that target gets the node. The grid is compared as well, since
// cells of different maps can share x and y.
void CGroupPath::TargetCellCallback(void* self, CMapGrid* grid, LONG x, LONG y) {
  auto* g = static_cast<CGroupPath*>(self);
  SMapGridCell* cell = grid != nullptr ? grid->GetCell(g->m_ucLayer, x, y) : nullptr;
  if (cell == nullptr || g->m_pCore == nullptr || (cell->dwFlags & g->m_dwTargetMark) == 0) return;
  cell->dwFlags &= ~g->m_dwTargetMark;
  for (LONG i : g->m_LastLeg) {
    const MapPos own = g->TargetOf(i);
    if (GridOfPos(own) == grid && own.sp.x == x && own.sp.y == y) g->m_Nodes[static_cast<size_t>(i)] = g->m_pCore->m_pCurrent;
  }
  if (--g->m_iLastLegCells <= 0) g->m_pCore->StopAt(nullptr, g->m_pCore->m_pCurrent);
}

void CGroupPath::LastLegs(CPathCore* core) {
  // Mark the own targets of the queued units, then flood once from the group
  // target until every marked cell is covered.
  m_dwTargetMark = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  std::vector<SMapGridCell*> marked;
  for (LONG i : m_LastLeg) {
    // The node from the first flood belongs to a finished search and must not be taken for a
    // result of this one.
    m_Nodes[static_cast<size_t>(i)] = nullptr;
    const MapPos own = TargetOf(i);
    CMapGrid* grid = GridOfPos(own);
    SMapGridCell* cell = grid != nullptr ? grid->GetCell(m_ucLayer, own.sp.x, own.sp.y) : nullptr;
    // Units with the same target share one mark: targets A, A and B give two cells to cover.
    // Targets beyond kTargetMarkLimit stay unmarked.
    if (cell == nullptr || (cell->dwFlags & m_dwTargetMark) != 0 || marked.size() >= kTargetMarkLimit) continue;
    cell->dwFlags |= m_dwTargetMark;
    marked.push_back(cell);
  }
  m_iLastLegCells = static_cast<LONG>(marked.size());
  // The bit comes off all the marked cells, covered or not, before it returns to the pool;
  // otherwise its next user would find old marks.
  auto clear = [&] {
    for (SMapGridCell* cell : marked) cell->dwFlags &= ~m_dwTargetMark;
    g_QueryStackPool.Release(m_dwTargetMark);
    m_dwTargetMark = 0;
    m_pCore = nullptr;
  };
  CPathRequest r;
  r.mode = kRequestQuery;
  r.SetClass(m_ucClass);
  r.start = m_mpGroupTarget;
  r.target = m_mpGroupTarget;
  SPathConfigurationScope scope(core);
  ConfigureSearch(core, nullptr, nullptr, &TargetCellCallback, nullptr, nullptr, this, m_ucPolicy, 3, 0.0f, 0, 0, 1, 0);
  m_pCore = core;
  try {
    // With nothing marked, the countdown could never stop the sweep, so no search is made.
    if (m_iLastLegCells > 0) {
      core->SetUp(r, m_ucPolicy, 3, core->m_fCfgMaxCost, core->m_iCfgNodeLimit);
      core->RunSweeps(true);
    }
    for (LONG i : m_LastLeg) {
      CPathNode* node = m_Nodes[static_cast<size_t>(i)];
      // The unit keeps the path it has from the first flood and is only counted.
      if (node == nullptr) {
        ++m_iNotReached;
        continue;
      }
      WaypointList leg;
      leg.Init(*m_ppPaths[i]);
      core->NodesToPath(node, &leg, m_mpGroupTarget, TargetOf(i), nullptr, false, true, true);
      const WaypointNode* end = m_ppPaths[i]->m_pLast;
      // The leg starts where the path ends, so the doubled waypoint is dropped: a path ending at
      // (10, 10) and a leg (10, 10), (12, 10) add just (12, 10).
      if (end != nullptr && leg.m_pFirst != nullptr && leg.m_pFirst->x == end->x && leg.m_pFirst->y == end->y)
        leg.RemoveRange(0, 1);
      m_ppPaths[i]->AppendCopyOf(leg);
    }
  } catch (...) {
    core->ClearMarks();
    core->ReturnBits();
    clear();
    throw;
  }
  core->ClearMarks();
  core->ReturnBits();
  clear();
}

// Each unit still pending gets a search of its own, then offers the result to the other pending
// ones. A neighbour must be within kGroupShareDistance and have a free straight line to the
// searcher's start.
void CGroupPath::ShareOrSearch() {
  for (LONG i = 0; i < m_iCount && m_iPending > 0; ++i) {
    if (m_Pending[static_cast<size_t>(i)] == 0) continue;
    // Unmarked before the search so that the inner loop does not offer the unit its own path.
    Unmark(i);
    SEntity* e = m_Entities[static_cast<size_t>(i)];
    CPathRequest r = RequestFor(e, StartOf(e), TargetOf(i));
    r.mode = kRequestUnitPath;
    g_pPathCore->FindPath(r, m_ppPaths[i], m_ucPolicy, kFindPathFlags, 0, 0.0f);
    ++m_iSingleSearches;
    m_pFlags[i] = static_cast<LONG>(ResultOf(g_pPathCore->m_dwFlags));
    for (LONG j = 0; j < m_iCount && m_iPending > 0; ++j) {
      if (m_Pending[static_cast<size_t>(j)] == 0) continue;
      SEntity* other = m_Entities[static_cast<size_t>(j)];
      const float dx = other->mpPos.fp.x - e->mpPos.fp.x;
      const float dy = other->mpPos.fp.y - e->mpPos.fp.y;
      // Squares are compared, which saves the root; a neighbour exactly at the limit still
      // qualifies.
      if (dx * dx + dy * dy > kGroupShareDistance * kGroupShareDistance) continue;
      CPathRequest lr = RequestFor(other, StartOf(other), StartOf(e));
      lr.targetObject = e;
      CPFQueryLease lease;
      // A neighbour without a free line stays pending, for a later searcher or its own search.
      if (!LineWalk(lease.core(), lr, m_ucPolicy, m_ppPaths[j], nullptr, 0x1, nullptr, nullptr, 0)) continue;
      // The joined path leads to e's start and then along e's path, so it ends where that one ends
      // and takes over its result flags.
      m_ppPaths[j]->AppendCopyOf(*m_ppPaths[i]);
      m_pFlags[j] = m_pFlags[i];
      ++m_iShared;
      Unmark(j);
    }
  }
}
