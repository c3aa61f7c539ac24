// The computer player's free-radius walk against single placement tests, on
// a 256 x 256 grid with a scattering of blocked cells: the walk of R 60 at
// 1,000 cells beside 1,000 single tests at the same cells, so that the
// ratio of the two shows what a free radius costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/analysis/AIPlaceSearch.h"
#include "bench/BenchGridGlobals.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/tests/RealGridWorld.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "world/map/Map.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kCells = 1000;

// One blocked cell in about 50, from a fixed linear congruential sequence;
// the sample cells come from the same sequence.
struct PlaceScene {
  PlaceScene() {
    StartBenchGlobals();
    map = std::make_unique<CMap>(kSide / 2, kSide / 2, nullptr);
    grid = CreateMapGridForMap(map.get(), kSide / 2, kSide / 2, kCreateGridFlag, 0);
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x)
        if (Next() % 50 == 0) SetCellCode(grid, x, y, 2, 0);
    CreateMapGridForMap(map.get(), kSide / 2, kSide / 2, 0, 0);
    PendingGridUpdates::Flush();
    world.Attach(1, grid);
    for (int i = 0; i < kCells; ++i)
      cells.push_back(PosOnGrid(grid, static_cast<LONG>(Next() % kSide), static_cast<LONG>(Next() % kSide)));
    context.iPlayer = 1;
  }
  ~PlaceScene() {
    PendingGridUpdates::Flush();
    map.reset();
    NGameServerGlobals::Release();
  }
  DWORD Next() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  }

  DWORD seed = 7;
  RealGridWorld world;
  std::unique_ptr<CMap> map;
  CMapGrid* grid = nullptr;
  std::vector<MapPos> cells;
  SAIPlaceContext context;
};

void BM_FreeRadius60(benchmark::State& state) {
  PlaceScene scene;
  float sum = 0.0f;
  for (auto _ : state) {
    sum = 0.0f;
    for (const MapPos& p : scene.cells) sum += AIFreeRadius(scene.context, p, 60.0f, 9);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["mean_radius"] = sum / kCells;
}
BENCHMARK(BM_FreeRadius60)->Unit(benchmark::kMicrosecond);

void BM_SinglePlacementTests(benchmark::State& state) {
  PlaceScene scene;
  int passed = 0;
  for (auto _ : state) {
    passed = 0;
    for (const MapPos& p : scene.cells) passed += AIPlaceTest(scene.context, p, p.sp, 9) ? 1 : 0;
    benchmark::DoNotOptimize(passed);
  }
  state.counters["passed"] = passed;
}
BENCHMARK(BM_SinglePlacementTests)->Unit(benchmark::kMicrosecond);

}  // namespace
