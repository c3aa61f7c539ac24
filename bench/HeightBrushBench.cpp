// The heights page's brush strokes on a 256 x 256 map, in the editor's
// build, each against a baseline loop that writes the same vertices with a
// constant in the same run:
// - a Raise/lower stroke of 200 steps with the curved circle brush of
//   radius 16: per step the brush moved, the marked vertices recorded
//   into a height block (16 + 8n), raised by the weight, the diagonals of
//   the marked squares re-chosen and the shown heights rebuilt over the
//   box with its cells recalculated once; goal: at most 8 times the
//   baseline;
// - a Smooth stroke at level 2 (9 passes a step) over the terrain layer;
//   goal: at most 12 times;
// - a vertex colour paint stroke (12 + 12n blocks, the colour maths and
//   the vertex colours of the box recomputed); goal: at most 8 times;
// - the undo and the redo of the 200-step Raise/lower stroke: every block
//   swapped back into the heights and the whole map rebuilt once.
// The interactive budget, one stroke step under 4 ms, is read from the
// per-step times the stroke benchmarks report (the stroke time / 200).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/HeightBrushStrokes.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/BrushWeights.h"
#include "world/map/Map.h"

namespace {

using namespace height_bench;

void BM_RaiseStroke(benchmark::State& state) {
  CMap map(kSide, kSide, nullptr);
  Hills(map);
  BrushWeightMap weights(kSide, kSide);
  const BrushProfile profile = CurvedProfile();
  for (auto _ : state) {
    RaiseStroke(map, weights, profile, nullptr);
    benchmark::DoNotOptimize(map.m_pVertices);
  }
}
BENCHMARK(BM_RaiseStroke)->Unit(benchmark::kMillisecond);

void BM_RaiseBaseline(benchmark::State& state) {
  CMap map(kSide, kSide, nullptr);
  for (auto _ : state) {
    BaselineStroke([&](std::size_t i) { map.m_pVertices[i].fHeight = 1.0f; });
    benchmark::DoNotOptimize(map.m_pVertices);
  }
}
BENCHMARK(BM_RaiseBaseline)->Unit(benchmark::kMillisecond);

void BM_SmoothStrokeLevel2(benchmark::State& state) {
  CMap map(kSide, kSide, nullptr);
  Hills(map);
  std::vector<float> layer(kVertices);
  for (std::size_t i = 0; i < kVertices; ++i) layer[i] = map.m_pVertices[i].fHeight;
  BrushWeightMap weights(kSide, kSide);
  const BrushProfile profile = CurvedProfile();
  std::vector<std::uint8_t> block;
  const int passes = SmoothPassCount(2);
  for (auto _ : state) {
    POINT last = StrokePoint(0);
    for (int i = 0; i < kSteps; ++i) {
      const POINT p = StrokePoint(i);
      MoveBrush(weights, profile, last, p);
      const SBrushRect box = BrushBox(p);
      RecordHeights(weights, box, layer.data(), 1, block);
      // The rows per call, as the tool has them.
      std::vector<float> rows(2 * static_cast<std::size_t>(kSide + 3));
      for (int pass = 0; pass < passes; ++pass)
        SmoothField(layer.data(), kSide, kSide, box, weights.Data(), false, rows.data(), rows.data() + kSide + 3);
      for (LONG y = box.top; y <= box.bottom; ++y)
        for (LONG x = box.left; x <= box.right; ++x) map.m_pVertices[Index(x, y)].fHeight = layer[Index(x, y)];
      RefreshHeights(map, weights, box);
      last = p;
    }
    StampBrushWeights(weights, last.x, last.y, kRadius, kBrushVertexMode, kBrushCircle, profile, true);
    benchmark::DoNotOptimize(layer.data());
  }
}
BENCHMARK(BM_SmoothStrokeLevel2)->Unit(benchmark::kMillisecond);

void BM_SmoothBaseline(benchmark::State& state) {
  std::vector<float> layer(kVertices);
  for (auto _ : state) {
    BaselineStroke([&](std::size_t i) { layer[i] = 1.0f; });
    benchmark::DoNotOptimize(layer.data());
  }
}
BENCHMARK(BM_SmoothBaseline)->Unit(benchmark::kMillisecond);

void BM_ColorPaintStroke(benchmark::State& state) {
  CMap map(kSide, kSide, nullptr);
  std::vector<SMapVertexColor> colors(kVertices, SMapVertexColor{0x000000, 100, 0});
  map.m_pVertexColors = colors.data();
  BrushWeightMap weights(kSide, kSide);
  const BrushProfile profile = CurvedProfile();
  SVertexColorOptions options;
  options.color = 0x0080FF;
  std::vector<std::uint8_t> block;
  for (auto _ : state) {
    POINT last = StrokePoint(0);
    for (int i = 0; i < kSteps; ++i) {
      const POINT p = StrokePoint(i);
      MoveBrush(weights, profile, last, p);
      const SBrushRect box = BrushBox(p);
      std::size_t n = 0;
      for (LONG y = box.top; y <= box.bottom; ++y)
        for (LONG x = box.left; x <= box.right; ++x) n += weights.At(x, y) != 0 ? 1 : 0;
      block.resize(12 + 12 * n);
      std::uint8_t* out = block.data();
      for (LONG y = box.top; y <= box.bottom; ++y)
        for (LONG x = box.left; x <= box.right; ++x) {
          const BYTE w = weights.At(x, y);
          if (w == 0) continue;
          SMapVertexColor& c = colors[Index(x, y)];
          const std::uint16_t place[2] = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
          std::memcpy(out, place, 4);
          std::memcpy(out + 4, &c, 8);
          out += 12;
          if (w >= 2) c = PaintVertexColor(c, options, w, false);
        }
      const std::uint16_t end = 0xFFFF;
      std::memcpy(out, &end, 2);
      const SMapCellRect cells{box.left, box.top, std::min<LONG>(box.right, kSide - 1),
                               std::min<LONG>(box.bottom, kSide - 1)};
      map.UpdateVertexColors(&cells, weights.Data());
      last = p;
    }
    StampBrushWeights(weights, last.x, last.y, kRadius, kBrushVertexMode, kBrushCircle, profile, true);
    benchmark::DoNotOptimize(colors.data());
  }
  map.m_pVertexColors = nullptr;
}
BENCHMARK(BM_ColorPaintStroke)->Unit(benchmark::kMillisecond);

void BM_ColorBaseline(benchmark::State& state) {
  std::vector<SMapVertexColor> colors(kVertices);
  for (auto _ : state) {
    BaselineStroke([&](std::size_t i) { colors[i] = SMapVertexColor{0x0080FF, 150, 30}; });
    benchmark::DoNotOptimize(colors.data());
  }
}
BENCHMARK(BM_ColorBaseline)->Unit(benchmark::kMillisecond);

// The replay of the stroke's blocks, newest first (undo) or oldest first
// (redo): each stored value swapped with the live one, then one rebuild.
void Replay(CMap& map, std::vector<std::vector<std::uint8_t>>& blocks, bool undo) {
  const std::size_t count = blocks.size();
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<std::uint8_t>& block = blocks[undo ? count - 1 - k : k];
    for (std::uint8_t* at = block.data() + 8;; at += sizeof(SHeightRecord)) {
      SHeightRecord record;
      std::memcpy(&record, at, sizeof(record));
      if (record.x == kHeightRecordEnd) break;
      std::swap(map.m_pVertices[Index(record.x, record.y)].fHeight, record.value);
      std::memcpy(at, &record, sizeof(record));
    }
  }
  RebuildVertexHeights(&map, nullptr);
  TurnMapEdges(map, {0, 0, kSide - 1, kSide - 1}, nullptr);
}

void BM_RaiseStrokeUndoThenRedo(benchmark::State& state) {
  CMap map(kSide, kSide, nullptr);
  Hills(map);
  BrushWeightMap weights(kSide, kSide);
  const BrushProfile profile = CurvedProfile();
  std::vector<std::vector<std::uint8_t>> blocks;
  RaiseStroke(map, weights, profile, &blocks);
  for (auto _ : state) {
    Replay(map, blocks, true);
    Replay(map, blocks, false);
    benchmark::DoNotOptimize(map.m_pVertices);
  }
}
BENCHMARK(BM_RaiseStrokeUndoThenRedo)->Unit(benchmark::kMillisecond);

}  // namespace
