// The cliff tool's stroke on a 256 x 256 map terraced by three square rings
// of rock (one, two and three levels towards the middle):
// - a stroke of 40 Increase steps of a size-3 cliff brush across the
//   outer terrace's edge, each step the whole application (the brush
//   square written, the propagation, the tiles shaped, the objects, the
//   ramps and the vertex heights), against a loop that writes the same
//   masters with a precomputed stack and rebuilds nothing; goal: at most
//   40 times the loop; budget: one step under 16 ms (reported, no goal);
// - the rebuild after undoing that stroke (the squares put back, then the
//   undo rebuild), reported;
// - the heights of the whole map rebuilt from its stacks against a loop
//   that writes every vertex's height once; goal: at most 20 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/CliffBenchMaps.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/CliffTool.h"
#include "editor/tools/BrushWeights.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/scenario/Scenario.h"

namespace {

using cliff_bench::kSide;
using cliff_bench::SBenchLevels;
constexpr int kSteps = 40;
constexpr int kBrushSize = 3;

// The terraced map with its heights built, and its squares as they start.
struct SBenchMap : cliff_bench::STerracedMap {
  std::vector<SCliffSquare> start;
  SBenchMap() {
    RebuildCliffHeights(map.get());
    start = map->m_CliffSquares;
  }
};

// The cursor of step i: along row 100 across the outer terrace's left edge
// (at column 28), two cells a step.
POINT StepPoint(int i) { return {static_cast<LONG>(8 + 2 * i), 100}; }

void StampStep(BrushWeightMap& weights, int i) {
  weights.Clear(true);
  SCliffBrushState state;
  state.levelMode = kCliffIncreaseLevel;
  const POINT p = StepPoint(i);
  StampCliffWeights(weights, p.x, p.y, kBrushSize, kBrushCircle, state, nullptr);
}

void BM_CliffStroke(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CMap* map = bench.map.get();
  BrushWeightMap weights(kSide, kSide);
  SCliffStrokeBuffers buffers;
  SCliffStrokeSettings settings;
  settings.levelMode = kCliffIncreaseLevel;
  for (auto _ : state) {
    state.PauseTiming();
    bench.map->m_CliffSquares = bench.start;
    const SCliffSquare brush = PrepareCliffBrushSquare(*MapCliffSquare(map, 9, 101), levels.table.GetLevel(0),
                                                       kCliffIncreaseLevel);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) {
      StampStep(weights, i);
      buffers.squares.assign(bench.map->m_CliffSquares.begin(), bench.map->m_CliffSquares.end());
      RebuildAfterStroke(map, brush, weights.Data(), settings, buffers.savedHeights, buffers.squares.data());
    }
    benchmark::DoNotOptimize(bench.map->m_CliffSquares.data());
  }
  state.counters["step_ms"] = benchmark::Counter(static_cast<double>(kSteps) * 1000.0,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_CliffStroke)->Unit(benchmark::kMillisecond);

void BM_CliffStrokeBaseline(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CMap* map = bench.map.get();
  BrushWeightMap weights(kSide, kSide);
  const SCliffSquare brush =
      PrepareCliffBrushSquare(*MapCliffSquare(map, 9, 101), levels.table.GetLevel(0), kCliffIncreaseLevel);
  const LONG stride = kSide + 1;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      StampStep(weights, i);
      const BYTE* mask = weights.Data();
      for (LONG y = 1; y < kSide; y += 2)
        for (LONG x = 1; x < kSide; x += 2)
          if (mask[x + y * stride] > 100 && mask[x + 1 + y * stride] > 100 && mask[x + (y + 1) * stride] > 100 &&
              mask[x + 1 + (y + 1) * stride] > 100)
            *MapCliffSquare(map, x, y) = brush;
    }
    benchmark::DoNotOptimize(bench.map->m_CliffSquares.data());
  }
}
BENCHMARK(BM_CliffStrokeBaseline)->Unit(benchmark::kMillisecond);

void BM_CliffStrokeUndo(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CMap* map = bench.map.get();
  for (auto _ : state) {
    bench.map->m_CliffSquares = bench.start;
    RebuildAfterUndo(map);
    benchmark::DoNotOptimize(bench.map->m_CliffSquares.data());
  }
}
BENCHMARK(BM_CliffStrokeUndo)->Unit(benchmark::kMillisecond);

void BM_RebuildCliffHeights(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  for (auto _ : state) {
    RebuildCliffHeights(bench.map.get());
    benchmark::DoNotOptimize(bench.map->m_pVertices);
  }
}
BENCHMARK(BM_RebuildCliffHeights)->Unit(benchmark::kMillisecond);

void BM_WriteEveryVertexHeight(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CEditorMap* map = bench.map.get();
  for (auto _ : state) {
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i)
      map->m_pVertices[i].fHeight = map->m_BaseHeights[i] + map->m_CliffHeights[i];
    benchmark::DoNotOptimize(map->m_pVertices);
  }
}
BENCHMARK(BM_WriteEveryVertexHeight)->Unit(benchmark::kMillisecond);

}  // namespace
