// Texture and passability painting on a 256 x 256 map, in the editor's
// build, each against a baseline that writes the same data with a constant:
// - a texture stroke of 200 steps with a brush of size 8: the stamp, the
//   step's record of the covered texture records, the paint and the flush
//   of the dirty cells, against writing the same vertices' texture records;
//   goal: at most 10 times the baseline;
// - a passability stroke of 200 steps of radius 8: the circle's records
//   (each cell once a stroke), the step's block and the painted bits,
//   against writing the same cells' bytes; goal: at most 4 times;
// - replacing one texture by another over the whole map with the record of
//   every texture record before it, against a copy of all texture records;
//   goal: at most 3 times.
// The interactive budget (one stroke step under 4 ms) is the texture
// stroke's time divided by its steps, reported as the counter "step_s".
// The press's clearing of every cell's stroke mark is measured apart.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/TexturePaintStrokes.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/Passability.h"
#include "editor/terrain/Texturing.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/TextureBrush.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

using namespace texture_bench;

void BM_TextureStroke(benchmark::State& state) {
  CBenchGround ground;
  BrushWeightMap weights(kSide, kSide);
  std::vector<BYTE> mask;
  std::vector<BYTE> record;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) TextureStep(ground, weights, mask, record, i);
  }
  // Seconds a step (the interactive budget is 4 ms).
  state.counters["step_s"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TextureStrokeBaseline(benchmark::State& state) {
  CBenchGround ground;
  CTerrain& t = ground.Terrain();
  // The rectangles of the stroke's steps, found before the loop.
  const std::vector<SBrushRect> rects = TextureStrokeRects(ground);
  for (auto _ : state) {
    for (const SBrushRect& r : rects)
      for (LONG x = r.left; x <= r.right + 1; ++x)
        for (LONG y = r.top; y <= r.bottom + 1; ++y)
          std::memset(static_cast<void*>(t.GetVertex(x, y)), 0, sizeof(TerrainVertex));
    benchmark::DoNotOptimize(t.m_pVertices);
  }
}

void BM_PassabilityStroke(benchmark::State& state) {
  CBenchGround ground;
  CMap& map = ground.Map();
  SPassabilityScratch scratch;
  for (auto _ : state) {
    // The press's clearing of every cell's mark is measured on its own.
    state.PauseTiming();
    ClearPassabilityMarks(map);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) PassabilityStep(map, scratch, i);
  }
}

void BM_PassabilityStrokeStart(benchmark::State& state) {
  CBenchGround ground;
  CMap& map = ground.Map();
  for (auto _ : state) {
    ClearPassabilityMarks(map);
    benchmark::DoNotOptimize(map.m_pCells);
  }
}

void BM_PassabilityStrokeBaseline(benchmark::State& state) {
  CBenchGround ground;
  CMap& map = ground.Map();
  BYTE* bytes = PassabilityBytes(&map);
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      const POINT p = StrokePoint(i);
      ForEachCircleCell(map.m_iWidth, map.m_iHeight, p.x, p.y, kRadius,
                        [&](LONG cx, LONG cy) { bytes[cx + cy * map.m_iWidth] = static_cast<BYTE>(i); });
      benchmark::DoNotOptimize(bytes);
    }
  }
}

void BM_TerrainReplace(benchmark::State& state) {
  CBenchGround ground;
  CTerrain& t = ground.Terrain();
  const std::size_t count = static_cast<std::size_t>(t.m_iColumns) * static_cast<std::size_t>(t.m_iRows);
  std::vector<TerrainVertex> before(count);
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(before.data()), t.m_pVertices, count * sizeof(TerrainVertex));
    t.ReplaceTexture(ground.Grass(), ground.Rock());
    benchmark::DoNotOptimize(before.data());
    state.PauseTiming();
    t.ReplaceTexture(ground.Rock(), ground.Grass());
    state.ResumeTiming();
  }
}

void BM_TerrainReplaceBaseline(benchmark::State& state) {
  CBenchGround ground;
  CTerrain& t = ground.Terrain();
  const std::size_t count = static_cast<std::size_t>(t.m_iColumns) * static_cast<std::size_t>(t.m_iRows);
  std::vector<TerrainVertex> copy(count);
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(copy.data()), t.m_pVertices, count * sizeof(TerrainVertex));
    benchmark::DoNotOptimize(copy.data());
  }
}

}  // namespace

BENCHMARK(BM_TextureStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureStrokeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassabilityStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassabilityStrokeStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassabilityStrokeBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainReplaceBaseline)->Unit(benchmark::kMillisecond);
