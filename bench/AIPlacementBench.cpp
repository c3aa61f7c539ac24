// The base list's building placement and a base's point update, each call
// timed beside a plain baseline in the same run, on the tests' world of
// 256 x 256 grid cells with a crowded base: 40 buildings around a town
// hall, 60 resources and 200 units, all on the world grid. The placement
// runs the game's own answers (the area searches of the path finder, the
// placement test, the area query around each site); its baseline walks
// the same area searches to their end with no test. The point update
// (one position query scored with two area queries per kept candidate) is
// timed against the same position query walked alone, and the refresh of
// the base's reach lists (one path query of radius 60 from the main
// building, each unit it meets looked at) against the same path query with
// nothing done at its cells. Counters "ratio"
// (goal: at most 3 each) and "candidates" (the area searches' candidates
// one placement took: never above 6 x 5,000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "bench/BenchGridGlobals.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/tests/TestWorld.h"

namespace {

using PlacementBenchClock = std::chrono::steady_clock;

// The tests' world of 128 x 128 map cells has a grid of 256 x 256.
constexpr LONG kPlacementBenchMapSide = 128;
constexpr int kPlacementBenchBuildings = 40;
constexpr int kPlacementBenchResources = 60;
constexpr int kPlacementBenchUnits = 200;

double PlacementBenchSeconds(PlacementBenchClock::time_point from) {
  return std::chrono::duration<double>(PlacementBenchClock::now() - from).count();
}

// The crowded base of slot 1's computer player around map cell (64, 64).
struct SPlacementBenchBase {
  SPlacementBenchBase() {
    StartBenchGlobals();
    if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
    world = std::make_unique<CTestWorld>(std::vector<int>{0, 1, 2}, kPlacementBenchMapSide);
    InstallGameMapSide();
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    for (CWorldAttribute* attribute : GetWorldAttributes())
      if (attribute->GetMapEntity() == world->MapEntity()) grid = attribute;
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    hall = Spawn(TT_BUILDING, 1, 64, 64);
    // Eight by five buildings, four map cells apart, around the hall.
    for (int i = 1; i < kPlacementBenchBuildings; ++i)
      Spawn(TT_BUILDING, 1, static_cast<SHORT>(48 + 4 * (i % 8)), static_cast<SHORT>(56 + 4 * (i / 8)));
    for (int i = 0; i < kPlacementBenchResources; ++i)
      Spawn(i % 2 == 0 ? TT_TREE : TT_GOLDMINE, 13, static_cast<SHORT>(40 + (i * 7) % 48),
            static_cast<SHORT>(44 + (i * 11) % 40));
    for (int i = 0; i < kPlacementBenchUnits; ++i)
      Spawn(i % 2 == 0 ? TT_WORKER : TT_SOLDIER, 1, static_cast<SHORT>(44 + i % 40), static_cast<SHORT>(50 + i / 40 * 6));
    bases = AIGetBaseList(player.get());
    if (bases == nullptr) return;
    // The tests' building type is no main building: the base is founded
    // at the hall and every building joins it.
    base = bases->CreateBase(" Bench 1.Base", hall->mpPos, 0);
    if (base != nullptr)
      for (SEntity* e : buildings)
        if (CAIE_Building* element = bases->FindBuilding(player->GetEntityRecord(e)))
          base->AddMember(element->GetMember());
  }
  ~SPlacementBenchBase() {
    player.reset();
    for (SEntity* e : entities)
      if (grid != nullptr) CAOnWorld::DeleteOnWorldData(e);
    RemoveGameMapSide();
    world.reset();
    NGameServerGlobals::Release();
  }
  SPlacementBenchBase(const SPlacementBenchBase&) = delete;
  SPlacementBenchBase& operator=(const SPlacementBenchBase&) = delete;

  // An entity on the world grid, its record bound and set up (a building
  // gets its building element there).
  SEntity* Spawn(WORD type, BYTE owner, SHORT x, SHORT y) {
    SEntity* e = world->Spawn(type, owner, x, y);
    if (e == nullptr) return nullptr;
    if (grid != nullptr) {
      // On the world grid where the game places it.
      CAOnWorld::CreateOnWorldData(e, grid);
      e->pWorldPlace = grid;
      CAOnWorld::SetEntityPos(e, e->mpPos);
    }
    entities.push_back(e);
    if (type == TT_BUILDING) buildings.push_back(e);
    if (SAIEntity* record = player->GetEntityRecord(e)) {
      record->Bind(player.get(), e);
      if (record->apElements[eAIElementConstruction] == nullptr)
        record->apElements[eAIElementConstruction] = AICreateBuildingElement(*player, *record, e);
    }
    return e;
  }

  std::unique_ptr<CTestWorld> world;
  CWorldAttribute* grid = nullptr;
  std::unique_ptr<CAIPlayer> player;
  CAIP_BaseList* bases = nullptr;
  CAIP_Base* base = nullptr;
  SEntity* hall = nullptr;
  std::vector<SEntity*> entities;
  std::vector<SEntity*> buildings;
};

// One area search or position query walked to its end: its candidates.
LONG PlacementBenchWalk(void* search) {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  if (search == nullptr) return 0;
  LONG count = 0;
  MapPos cell;
  while (facts.pfnSearchNext(search, &cell)) ++count;
  facts.pfnSearchRelease(search);
  return count;
}

// The refusing form: the ring test, the last of a site's tests, refuses
// every site, so that every even candidate runs every test and fails.
SAIBaseFacts g_PlacementBenchFacts;
bool PlacementBenchRefuse(const SEntityType*, const MapPos&, float, const std::vector<MapPos>*) { return false; }

// /0: the game's answers; /1: every site refused after all its tests.
void BM_AIFindBuildingPlace(benchmark::State& state) {
  SPlacementBenchBase scene;
  if (scene.base == nullptr) {
    state.SkipWithError("the player founded no base");
    return;
  }
  if (state.range(0) != 0) {
    g_PlacementBenchFacts = AIGetGameBaseFacts();
    g_PlacementBenchFacts.pfnRingPassable = &PlacementBenchRefuse;
    AISetBaseFacts(&g_PlacementBenchFacts);
  }
  const SEntityType* type = &scene.world->Type(TT_BUILDING);
  const SAIBaseFacts& facts = AIGetBaseFacts();
  double placing = 0;
  double walking = 0;
  DWORD candidates = 0;
  DWORD most = 0;
  LONG walked = 0;
  int found = 0;
  long calls = 0;
  for (auto _ : state) {
    MapPos out;
    CAIP_Base* at = nullptr;
    const auto start = PlacementBenchClock::now();
    found += scene.bases->FindBuildingPlace(&out, &at, type, 0, nullptr) ? 1 : 0;
    placing += PlacementBenchSeconds(start);
    candidates += scene.bases->GetLastCandidateCount();
    most = std::max(most, scene.bases->GetLastCandidateCount());
    ++calls;
    // The same search (the one base's, at its main building, margin 15)
    // walked to its end.
    const auto second = PlacementBenchClock::now();
    walked += PlacementBenchWalk(facts.pfnSearchOpen(scene.hall->mpPos, scene.hall, scene.player.get(), kAIPlaceMargin));
    walking += PlacementBenchSeconds(second);
  }
  benchmark::DoNotOptimize(walked);
  state.counters["found"] = calls > 0 ? static_cast<double>(found) / calls : 0;
  state.counters["candidates"] = calls > 0 ? static_cast<double>(candidates) / calls : 0;
  state.counters["most_candidates"] = most;
  state.counters["walked"] = calls > 0 ? static_cast<double>(walked) / calls : 0;
  state.counters["ratio"] = walking > 0 ? placing / walking : 0;
  AISetBaseFacts(nullptr);
}
BENCHMARK(BM_AIFindBuildingPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AIBasePointUpdate(benchmark::State& state) {
  SPlacementBenchBase scene;
  if (scene.base == nullptr) {
    state.SkipWithError("the player founded no base");
    return;
  }
  const SAIBaseFacts& facts = AIGetBaseFacts();
  CAIPlayer& player = *scene.player;
  player.m_bThinking = 1;
  double updating = 0;
  double walking = 0;
  LONG walked = 0;
  for (auto _ : state) {
    // The points are due at every call.
    scene.base->m_PointTimer.m_dwLast = 0;
    scene.base->m_PointTimer.m_dwDelay = 0;
    const auto start = PlacementBenchClock::now();
    scene.base->UpdatePoints();
    updating += PlacementBenchSeconds(start);
    const auto second = PlacementBenchClock::now();
    walked += PlacementBenchWalk(facts.pfnPointSearchOpen(scene.hall, &player));
    walking += PlacementBenchSeconds(second);
  }
  player.m_bThinking = 0;
  benchmark::DoNotOptimize(walked);
  state.counters["front_set"] = scene.base->m_mpFront.eidMap.wId != 0 ? 1 : 0;
  state.counters["walked"] = state.iterations() > 0 ? static_cast<double>(walked) / state.iterations() : 0;
  state.counters["ratio"] = walking > 0 ? updating / walking : 0;
}
BENCHMARK(BM_AIBasePointUpdate)->Unit(benchmark::kMicrosecond);

// The baseline of the reach lists: one path query of radius 60 from the
// main building with the same class, cell test and level, its cells only
// counted.
void PlacementBenchCountCell(void* data, CMapGrid*, LONG, LONG) { ++*static_cast<LONG*>(data); }

void BM_AIBaseReachRefresh(benchmark::State& state) {
  SPlacementBenchBase scene;
  if (scene.base == nullptr) {
    state.SkipWithError("the player founded no base");
    return;
  }
  // The hall is the base's main building (its first member); the units
  // have their elements.
  scene.world->Type(TT_BUILDING).dwFlags |= kAIMainBuildingFlag;
  for (SEntity* e : scene.entities)
    if (e->apData[ED_MOVE] != nullptr || e->pType == &scene.world->Type(TT_WORKER) ||
        e->pType == &scene.world->Type(TT_SOLDIER))
      if (SAIEntity* record = scene.player->GetEntityRecord(e)) record->SetUpElements();
  CAIPlayer& player = *scene.player;
  player.m_bThinking = 1;
  const SMoveClass* walker = GetMoveClass(0);
  double refreshing = 0;
  double walking = 0;
  LONG cells = 0;
  size_t listed = 0;
  for (auto _ : state) {
    scene.base->m_ReachTimer.m_dwLast = 0;
    scene.base->m_ReachTimer.m_dwDelay = 0;
    const auto start = PlacementBenchClock::now();
    scene.base->RefreshReachLists();
    refreshing += PlacementBenchSeconds(start);
    listed += scene.base->GetReachList(0).size();
    const auto second = PlacementBenchClock::now();
    StartPathQuery(scene.hall, nullptr, nullptr, nullptr, &PlacementBenchCountCell, &cells, 16, 2, kAIReachRadius, 0,
                   0, walker != nullptr ? walker->ucLayer : 0, 0, 0, 0, &scene.hall->mpPos, nullptr);
    walking += PlacementBenchSeconds(second);
  }
  player.m_bThinking = 0;
  scene.world->Type(TT_BUILDING).dwFlags &= ~kAIMainBuildingFlag;
  benchmark::DoNotOptimize(cells);
  const double calls = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
  state.counters["cells"] = static_cast<double>(cells) / calls;
  state.counters["listed"] = static_cast<double>(listed) / calls;
  state.counters["ratio"] = walking > 0 ? refreshing / walking : 0;
}
BENCHMARK(BM_AIBaseReachRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
