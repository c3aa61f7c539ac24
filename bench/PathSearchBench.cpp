// Unit paths across a 256 x 256 grid with walls: cells only against clearance
// blocks (highest level 3), and waves handing out every cell within a
// radius. The node counts show what the blocks save.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "gameserver/grid/tests/RealGridWorld.h"

namespace {

constexpr LONG kSide = 256;

// Walls every 32 columns with a gap that alternates between top and bottom.
struct BenchScene {
  BenchScene() {
    static const bool tables = [] {
      InitFastMathTables();
      InitDistanceTable();
      return true;
    }();
    (void)tables;
    NGameServerGlobals::Init();
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("vorna-shapes-" + std::to_string(getuid())) / "bench";
    std::filesystem::create_directories(cache);
    SetRangeVectorCacheFolder(cache.c_str());
    if (g_GridShapes == nullptr) InitGridShapes();
    if (g_GridDirections == nullptr) {
      g_GridDirections = new CellPos[kGridDirectionCount]{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
      g_GridDirectionCount = kGridDirectionCount;
    }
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

}  // namespace
