#include "world/attributes/harvest/HarvesterSearch.h"

#include <string>

#include "core/errors/XxxLog.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/shapes/EntityDistance.h"

DWORD g_dwCalcHomeCalls = 0;
DWORD g_dwFindResourceCalls = 0;

namespace {

// The cell test of a unit walking on its own; the three searches differ in
// their routines, not in the cells they cross.
constexpr BYTE kHarvestQueryCellTest = 0;

bool HarvestSearchAlive(const SEntity* entity) { return entity != nullptr && entity->DeadTime == 0; }

// A search's mark buffer, cleared, back to the pool.
void HarvestReturnMarks(SQueryMarkBuffer* marks) {
  if (marks == nullptr) return;
  marks->ClearMarks();
  ReleaseQueryMarkBuffer(marks);
}

// A fresh mark buffer for a search (null when none is free).
SQueryMarkBuffer* HarvestTakeMarks(const char* tag, LONG line) {
  SQueryMarkBuffer* marks = AcquireQueryMarkBuffer(tag, line);
  if (marks != nullptr) marks->ClearMarks();
  return marks;
}

// The path finder's reachable-area query as the routines see it: every
// reached cell and the cells beside it (a building is met from the cells
// around its footprint) show their entities once, in order of distance.
class CHarvestPathQuery : public IHarvestQuery {
 public:
  using Visit = void (*)(void* search, IHarvestQuery& query, SEntity* entity);

  CHarvestPathQuery(SEntity* harvester, Visit visit, void* search) : m_pHarvester(harvester), m_pfnVisit(visit), m_pSearch(search) {}

  float GetStep() const override { return GetPathQueryResult(); }
  void SetMaxDistance(float distance) override {
    if (g_pPathCore != nullptr) g_pPathCore->m_fMaxThreshold = distance;
  }
  void Stop() override {
    m_bStopped = true;
    if (g_pPathCore != nullptr) g_pPathCore->StopAt(nullptr, g_pPathCore->m_pCurrent);
  }

  // Runs the query; the path to where it stopped lands in path.
  void Run(float maxDistance, WaypointList* path) {
    if (g_pPathCore == nullptr || m_pHarvester == nullptr) return;
    m_pWorld = HarvestWorldOf(m_pHarvester);
    if (m_pWorld == nullptr) return;
    m_pSeen = HarvestTakeMarks("HarvestQuery", __LINE__);
    if (m_pSeen == nullptr) return;
    const BYTE moveType = g_pCAMove != nullptr ? g_pCAMove->GetMoveType(m_pHarvester) : 0;
    try {
      StartPathQuery(m_pHarvester, path, nullptr, nullptr, &CHarvestPathQuery::OnCell, this, kHarvestQueryCellTest, 0,
                     maxDistance, 0, moveType, m_pHarvester->ucLayer, 0, 0, 0, nullptr, nullptr);
    } catch (...) {
      HarvestReturnMarks(m_pSeen);
      throw;
    }
    HarvestReturnMarks(m_pSeen);
  }
  bool Stopped() const { return m_bStopped; }

 private:
  // The path finder reaches map cells; the entities stand in the world
  // grid's cells of two map cells each.
  static void OnCell(void* self, CMapGrid*, LONG x, LONG y) {
    auto* query = static_cast<CHarvestPathQuery*>(self);
    static constexpr LONG kAround[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    const LONG wx = x >> 1;
    const LONG wy = y >> 1;
    for (const auto& d : kAround) {
      if (query->m_bStopped) return;
      query->VisitCell(wx + d[0], wy + d[1]);
    }
  }

  void VisitCell(LONG x, LONG y) {
    CCellQuery cell;
    if (!cell.Begin(m_pWorld, x, y)) return;
    while (SEntity* entity = cell.Next()) {
      if (entity == m_pHarvester || !m_pSeen->Mark(entity)) continue;
      m_pfnVisit(m_pSearch, *this, entity);
      if (m_bStopped) return;
    }
  }

  SEntity* m_pHarvester;
  Visit m_pfnVisit;
  void* m_pSearch;
  CWorldAttribute* m_pWorld = nullptr;
  SQueryMarkBuffer* m_pSeen = nullptr;
  bool m_bStopped = false;
};

void HarvestVisitHome(void* search, IHarvestQuery& query, SEntity* entity) {
  VisitHomeCandidate(*static_cast<SHomeSearch*>(search), query, entity);
}
void HarvestVisitResource(void* search, IHarvestQuery& query, SEntity* entity) {
  VisitResourceCandidate(*static_cast<SResourceSearch*>(search), query, entity);
}
void HarvestVisitGold(void* search, IHarvestQuery& query, SEntity* entity) {
  VisitGoldCandidate(*static_cast<SGoldSearch*>(search), query, entity);
}

}  // namespace

void VisitHomeCandidate(SHomeSearch& search, IHarvestQuery& query, SEntity* entity) {
  if (!HarvestSearchAlive(entity) || entity->Owner != search.ucOwner || !CanReceiveResource(entity, search.ucKind)) return;
  search.pFound = entity;
  search.fStep = query.GetStep();
  query.Stop();
}

void VisitResourceCandidate(SResourceSearch& search, IHarvestQuery& query, SEntity* entity) {
  if (search.pMarks != nullptr && !search.pMarks->Mark(entity)) return;
  if (g_pCAOnGather == nullptr || g_pCAOnGather->GetResourceKind(entity) != static_cast<LONG>(search.ucKind) ||
      g_pCAOnGather->IsEmpty(entity) || g_pCAOnGather->GetSpareByte(entity) > 1)
    return;
  const float now = query.GetStep();
  if (search.bReference == 0) {
    search.pFound = entity;
    search.fStep = now;
    query.Stop();
    return;
  }
  const float d = g_pCAHarvest != nullptr ? g_pCAHarvest->GetFootprintDistance(entity, search.pReference)
                                          : GetEntityDistance(entity, search.pReference);
  if (d < search.fBest) {
    if (search.fFirstMet == kResourceSearchNoneMet) search.fFirstMet = now;
    search.fBest = d;
    search.pBest = entity;
    search.fBestStep = now;
  }
  if (search.fBest <= search.fLimit && search.fLimit * 2.0f + search.fFirstMet < now) {
    search.pFound = search.pBest;
    search.fStep = search.fBestStep;
    query.Stop();
  }
}

void FinishResourceSearch(SResourceSearch& search, BYTE acceptFar) {
  if (search.pFound != nullptr || search.pBest == nullptr) return;
  if (acceptFar != 0 || search.fBest <= search.fLimit) {
    search.pFound = search.pBest;
    search.fStep = search.fBestStep;
  }
}

// The reachable-area query aims at no cell: the path it leaves ends with
// that aim, a point off every map (cell -1, -1 of no map). A worker that
// followed it would walk on past the place the search found towards the
// map's corner, so only the cells on the way are handed over.
static bool HarvestIsQueryAim(const WaypointNode* node) {
  return !WaypointList::IsTransport(node) && (node->x < 0 || node->y < 0);
}

// The found path into the part's path record (declared in the header). The search stopped where it
// met the found entity, so the path leads all the way to it: a walker on it
// steers at the entity on its last leg instead of stopping at the last cell
// (which, beside a footprint that closes its neighbours, can lie farther
// from the entity than the trip's range).
void HandOverSearchPath(CAttackPath* record, WaypointList& path) {
  if (record == nullptr) return;
  while (path.m_pLast != nullptr && HarvestIsQueryAim(path.m_pLast)) path.RemoveRange(path.m_iCount - 1, 1);
  record->Reset();
  record->AppendWaypoints(path);
  record->m_bSuccess = record->GetPointCount() != 0 ? 1 : 0;
}

void VisitGoldCandidate(SGoldSearch& search, IHarvestQuery& query, SEntity* entity) {
  if (search.pMarks != nullptr && !search.pMarks->Mark(entity)) return;
  if (g_pCAOnGather == nullptr || !g_pCAOnGather->IsPlainKind0(entity) || !HarvestSearchAlive(entity)) return;
  if (search.pFound == nullptr) {
    const float now = query.GetStep();
    query.SetMaxDistance(now + kGoldSearchSpread);
    search.pFound = entity;
    search.fStep = now;
    if (g_pCAOnGather->GetSpareByte(entity) < 2) query.Stop();
    return;
  }
  if (g_pCAOnGather->GetSpareByte(entity) < g_pCAOnGather->GetSpareByte(search.pFound)) {
    search.pFound = entity;
    search.fStep = query.GetStep();
  }
}

std::string CalcHomeCrashBanner() {
  const std::string stars(kCalcHomeBannerWidth, '*');
  std::string framed = "*" + std::string(34, ' ') + kCalcHomeCrashText;
  framed.resize(kCalcHomeBannerWidth - 1, ' ');
  framed += "*";
  return stars + "\n" + framed + "\n" + stars + "\n";
}

void LogCalcHomeCrash() { XxxLogText(CalcHomeCrashBanner().c_str()); }

// ---------------------------------------------------------------- the part's searches

void CHarvestPart::CalcHome() {
  try {
    ++g_dwCalcHomeCalls;
    SHomeSearch search;
    search.ucOwner = m_pEntity->Owner;
    search.ucKind = m_cCarringType;
    WaypointList path;
    path.Init(kAttackPathLimit);
    CHarvestPathQuery query(m_pEntity, &HarvestVisitHome, &search);
    query.Run(0.0f, &path);
    m_eidHome = EntityId();
    if (search.pFound != nullptr) {
      m_eidHome = search.pFound->Id;
      m_fFoundStep = search.fStep;
      HandOverSearchPath(m_pHomePath, path);
    }
  } catch (...) {
    LogCalcHomeCrash();
    throw;
  }
}

SEntity* CHarvestPart::FindResource(float maxDistance, BYTE mode, SEntity* reference, float limit, BYTE acceptFar,
                                    BYTE kind) {
  (void)mode;
  ++g_dwFindResourceCalls;
  SResourceSearch search;
  search.pMarks = HarvestTakeMarks("FindResource", __LINE__);
  search.ucKind = kind;
  search.fLimit = limit;
  if (reference != nullptr) {
    search.bReference = 1;
    search.pReference = reference;
  }
  WaypointList path;
  path.Init(kAttackPathLimit);
  CHarvestPathQuery query(m_pEntity, &HarvestVisitResource, &search);
  try {
    query.Run(maxDistance, &path);
  } catch (...) {
    HarvestReturnMarks(search.pMarks);
    throw;
  }
  HarvestReturnMarks(search.pMarks);
  const bool stopped = search.pFound != nullptr;
  FinishResourceSearch(search, acceptFar);
  if (search.pFound != nullptr) {
    m_fFoundStep = search.fStep;
    if (stopped) HandOverSearchPath(m_pResourcePath, path);
    else m_pResourcePath->Reset();
  }
  return search.pFound;
}

SEntity* CHarvestPart::FindGoldMine() {
  SGoldSearch search;
  search.pMarks = HarvestTakeMarks("FindGoldMine", __LINE__);
  WaypointList path;
  path.Init(kAttackPathLimit);
  CHarvestPathQuery query(m_pEntity, &HarvestVisitGold, &search);
  try {
    query.Run(kGoldSearchDistance, &path);
  } catch (...) {
    HarvestReturnMarks(search.pMarks);
    throw;
  }
  HarvestReturnMarks(search.pMarks);
  if (search.pFound != nullptr) {
    m_fFoundStep = search.fStep;
    if (query.Stopped()) HandOverSearchPath(m_pResourcePath, path);
    else m_pResourcePath->Reset();
  }
  return search.pFound;
}
