// Unit paths across a 256 x 256 grid with walls: cells only against clearance
// blocks (highest level 3), waves handing out every cell within a radius, and
// the seeded map where unit paths as the game asks for them race a textbook A*.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/pathfinder/tests/SeededPathMap.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "gameserver/grid/tests/RealGridWorld.h"
#include "bench/BenchGridGlobals.h"

namespace {

constexpr LONG kSide = 256;

// Walls every 32 columns with a gap that alternates between top and bottom.
struct BenchScene {
  BenchScene() {
    StartBenchGlobals();
    map = std::make_unique<CMap>(kSide / 2, kSide / 2, nullptr);
    grid = CreateMapGridForMap(map.get(), kSide / 2, kSide / 2, kCreateGridFlag, 0);
    for (LONG x = 32; x < kSide; x += 32) {
      const bool gapTop = (x / 32) % 2 == 0;
      for (LONG y = 0; y < kSide; ++y)
        if (gapTop ? y >= 8 : y < kSide - 8) SetCellCode(grid, x, y, 2, 0);
    }
    CreateMapGridForMap(map.get(), kSide / 2, kSide / 2, 0, 0);
    PendingGridUpdates::Flush();
    world.Attach(1, grid);
  }
  ~BenchScene() {
    PendingGridUpdates::Flush();
    map.reset();
    NGameServerGlobals::Release();
  }
  RealGridWorld world;
  std::unique_ptr<CMap> map;
  CMapGrid* grid = nullptr;
};

void BM_FindPath(benchmark::State& state) {
  BenchScene scene;
  const BYTE level = static_cast<BYTE>(state.range(0));
  LONG nodes = 0;
  LONG waypoints = 0;
  for (auto _ : state) {
    CPathRequest request;
    request.SetClass(0);
    request.start = PosOnGrid(scene.grid, 4, 4);
    request.target = PosOnGrid(scene.grid, kSide - 4, kSide - 4);
    WaypointList path;
    path.Init(4000);
    g_pPathCore->FindPath(request, &path, 0, 4, level, 0.0f);
    nodes = g_pPathCore->m_iLastNodeCount;
    waypoints = path.m_iCount;
    benchmark::DoNotOptimize(path.m_pLast);
  }
  state.counters["nodes"] = nodes;
  state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_FindPath)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_WaveRadius20(benchmark::State& state) {
  BenchScene scene;
  LONG handed = 0;
  for (auto _ : state) {
    CPlasmaPos* wave = CPlasmaPos::Init("", __LINE__);
    wave->Start(static_cast<BYTE>(state.range(0)), PosOnGrid(scene.grid, 100, 100), nullptr, nullptr, 0, 0, 0,
                20.0f, 1, nullptr);
    MapPos out;
    handed = 0;
    while (wave->Next(&out)) ++handed;
    CPlasmaPos::Release(wave);
  }
  state.counters["cells"] = handed;
}
BENCHMARK(BM_WaveRadius20)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The seeded map of 256 x 256 cells for the comparison with a textbook A*
// (gameserver/pathfinder/tests/SeededPathMap.h): the same cells are closed
// in the map grid and in the A*'s own table. In a running game the
// path-finder control brings the sector graph of a grid this wide up to
// date before units ask for paths; withRegions does the same here, without
// it every sector stays dirty and searches step over cells and blocks only.
struct SeededSceneGlobals {
  SeededSceneGlobals() { StartBenchGlobals(); }
  ~SeededSceneGlobals() { NGameServerGlobals::Release(); }
};
struct SeededScene : SeededSceneGlobals, SeededPathScene {
  explicit SeededScene(bool withRegions) : SeededPathScene(kSide, 64) {
    if (withRegions) BringRegionsUpToDate();
  }
};

// The length of a path in cells (the sum of its waypoint legs from the
// start) and whether it ends at the target.
struct PathTally {
  double length = 0.0;
  LONG paths = 0;
  LONG reached = 0;
  void Add(const SeededPathMap::Pair& p, const WaypointList& path) {
    double legs = 0.0;
    LONG x = p.sx, y = p.sy;
    for (const WaypointNode* node = path.m_pFirst; node != nullptr; node = node->next) {
      legs += std::hypot(static_cast<double>(node->x - x), static_cast<double>(node->y - y));
      x = node->x;
      y = node->y;
    }
    length += legs;
    reached += (path.m_pLast != nullptr && path.m_pLast->x == p.tx && path.m_pLast->y == p.ty) ? 1 : 0;
    ++paths;
  }
  void Report(benchmark::State& state) const {
    state.SetItemsProcessed(state.iterations());
    state.counters["avg_length"] = paths > 0 ? length / paths : 0.0;
    state.counters["reached"] = reached;
    state.counters["pairs"] = static_cast<double>(paths);
  }
};

// FindPath for "1x1 Ground" (class 0) over the seeded pairs, one request an
// iteration, with the request mode, cell test policy, flags and highest
// level given; reports the average path, nodes and steps.
void RunSeededFindPath(benchmark::State& state, SeededScene& scene, BYTE mode, BYTE policy, BYTE flags, BYTE level) {
  std::size_t next = 0;
  PathTally tally;
  LONG nodes = 0;
  LONG steps = 0;
  for (auto _ : state) {
    const SeededPathMap::Pair& p = scene.layout.pairs[next];
    next = (next + 1) % scene.layout.pairs.size();
    CPathRequest request;
    request.SetClass(0);
    request.mode = mode;
    request.start = PosOnGrid(scene.grid, p.sx, p.sy);
    request.target = PosOnGrid(scene.grid, p.tx, p.ty);
    WaypointList path;
    path.Init(4000);
    g_pPathCore->FindPath(request, &path, policy, flags, level, 0.0f);
    benchmark::DoNotOptimize(path.m_pLast);
    if (tally.paths < static_cast<LONG>(scene.layout.pairs.size())) {
      tally.Add(p, path);
      nodes += g_pPathCore->m_iLastNodeCount;
      steps += g_pPathCore->m_aiStepStats[0];
    }
  }
  tally.Report(state);
  state.counters["avg_nodes"] = tally.paths > 0 ? static_cast<double>(nodes) / tally.paths : 0.0;
  state.counters["avg_steps"] = tally.paths > 0 ? static_cast<double>(steps) / tally.paths : 0.0;
}

// As the unit paths of the game ask for it: a request of mode 1, cell test
// policy 9, flags 15 (occupant of the target cell as target, straight line
// first, path cleared, highest level 3), with the sector graph up to date.
void BM_FindPath1x1GroundSeededGame(benchmark::State& state) {
  SeededScene scene(true);
  RunSeededFindPath(state, scene, kRequestUnitPath, 9, 15, 3);
}
BENCHMARK(BM_FindPath1x1GroundSeededGame)->Unit(benchmark::kMicrosecond);

// The search alone at a fixed highest level (0 cells only, 1..3 blocks up
// to that level, 3 also regions when the sector graph is up to date):
// policy 0, flags 4 (no straight line first). Second argument 1: with the
// sector graph up to date.
void BM_FindPath1x1GroundSeeded(benchmark::State& state) {
  SeededScene scene(state.range(1) != 0);
  RunSeededFindPath(state, scene, 0, 0, 4, static_cast<BYTE>(state.range(0)));
}
BENCHMARK(BM_FindPath1x1GroundSeeded)
    ->Args({0, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_TextbookAStarSeeded(benchmark::State& state) {
  SeededScene scene(false);
  std::size_t next = 0;
  double length = 0.0;
  LONG paths = 0;
  for (auto _ : state) {
    const SeededPathMap::Pair& p = scene.layout.pairs[next];
    next = (next + 1) % scene.layout.pairs.size();
    const LONG steps = scene.layout.TextbookAStar(p.sx, p.sy, p.tx, p.ty);
    benchmark::DoNotOptimize(steps);
    if (paths < static_cast<LONG>(scene.layout.pairs.size())) {
      length += steps;
      ++paths;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["avg_length"] = paths > 0 ? length / paths : 0.0;
}
BENCHMARK(BM_TextbookAStarSeeded)->Unit(benchmark::kMicrosecond);

}  // namespace
