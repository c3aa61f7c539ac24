// The cliff tiles of a 256 x 256 map terraced by three rings of rock (one,
// two and three levels towards the middle):
// - classifying and shaping every tile (heights and cell marks) against a
//   loop that reads the four corner squares of every tile and writes one
//   height per vertex; goal: at most 15 times the loop;
// - building the piece and pattern tables, the one-off work after a
//   scenario is loaded (no goal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/CliffBenchMaps.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/TileShaping.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/scenario/Scenario.h"

namespace {

using cliff_bench::kSide;
using cliff_bench::SBenchLevels;
using SBenchMap = cliff_bench::STerracedMap;

void BM_ShapeTerracedMap(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  for (auto _ : state) {
    ShapeTiles(bench.map.get(), kShapeModeHeights | kShapeModeCells);
    benchmark::DoNotOptimize(CliffHeightGrid(bench.map.get()));
  }
}
BENCHMARK(BM_ShapeTerracedMap)->Unit(benchmark::kMillisecond);

void BM_ReadCornersWriteVertices(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CMap* map = bench.map.get();
  const SCliffSquare* squares = MapCliffSquares(map);
  float* grid = CliffHeightGrid(map);
  for (auto _ : state) {
    for (LONG y = 2; y < kSide - 2; y += 2)
      for (LONG x = 2; x < kSide - 2; x += 2) {
        const SCliffSquare* e0 = &squares[x + y * kSide];
        const int sum = e0[0].levelCount + e0[1].levelCount + e0[kSide].levelCount + e0[kSide + 1].levelCount;
        const float h = static_cast<float>(sum) * 0.25f;
        for (LONG j = 0; j < 3; ++j)
          for (LONG i = 0; i < 3; ++i) grid[(x + i) + (y + j) * (kSide + 1)] = h;
      }
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ReadCornersWriteVertices)->Unit(benchmark::kMillisecond);

void BM_BuildPieceTables(benchmark::State& state) {
  SBenchLevels levels;
  for (auto _ : state) {
    BuildPieceTables(&levels.table);
    benchmark::DoNotOptimize(&CliffPieceTables());
  }
}
BENCHMARK(BM_BuildPieceTables)->Unit(benchmark::kMicrosecond);

}  // namespace
