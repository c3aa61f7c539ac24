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
using cliff_bench::kStrokeSteps;
using cliff_bench::SBenchLevels;
using SBenchMap = cliff_bench::SStrokeMap;

void BM_CliffStroke(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CMap* map = bench.map.get();
  BrushWeightMap weights(kSide, kSide);
  SCliffStrokeBuffers buffers;
  for (auto _ : state) {
    state.PauseTiming();
    bench.map->m_CliffSquares = bench.start;
    const SCliffSquare brush = cliff_bench::StrokeBrushSquare(map, levels);
    state.ResumeTiming();
    for (int i = 0; i < kStrokeSteps; ++i) cliff_bench::CliffStrokeStep(bench, brush, weights, buffers, i);
    benchmark::DoNotOptimize(bench.map->m_CliffSquares.data());
  }
  state.counters["step_ms"] = benchmark::Counter(static_cast<double>(kStrokeSteps) * 1000.0,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_CliffStroke)->Unit(benchmark::kMillisecond);

void BM_CliffStrokeBaseline(benchmark::State& state) {
  SBenchLevels levels;
  SBenchMap bench;
  CMap* map = bench.map.get();
  BrushWeightMap weights(kSide, kSide);
  const SCliffSquare brush = cliff_bench::StrokeBrushSquare(map, levels);
  for (auto _ : state) {
    for (int i = 0; i < kStrokeSteps; ++i) cliff_bench::CliffStrokeBaselineStep(map, brush, weights, i);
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
