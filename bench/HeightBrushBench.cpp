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

#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/BrushWeights.h"
#include "world/map/Map.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kRadius = 16;
constexpr int kSteps = 200;
constexpr std::size_t kVertices = static_cast<std::size_t>((kSide + 1) * (kSide + 1));

BrushProfile CurvedProfile() {
  BrushProfile profile{};
  BuildBrushProfile(&profile, true, 0.0f, 0.0f);
  return profile;
}

// A stroke across the map, about a cell a step.
POINT StrokePoint(int i) { return {static_cast<LONG>(28 + i), static_cast<LONG>(30 + i * 190 / kSteps)}; }

// The vertex box of the brush at p.
SBrushRect BrushBox(POINT p) {
  SBrushRect box{p.x - kRadius - 2, p.y - kRadius - 2, p.x + kRadius + 2, p.y + kRadius + 2};
  ClampBrushRect(&box, kSide, kSide);
  return box;
}

std::size_t Index(LONG x, LONG y) { return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * (kSide + 1); }

void Hills(CMap& map) {
  for (LONG y = 0; y <= kSide; ++y)
    for (LONG x = 0; x <= kSide; ++x) map.GetVertex(x, y)->fHeight = static_cast<float>((x * 7 + y * 3) % 11) * 0.1f;
  map.RecalcCells(nullptr, nullptr);
}

// The brush moved from last to p: the weights of the new place only.
void MoveBrush(BrushWeightMap& weights, const BrushProfile& profile, POINT last, POINT p) {
  StampBrushWeights(weights, last.x, last.y, kRadius, kBrushVertexMode, kBrushCircle, profile, true);
  StampBrushWeights(weights, p.x, p.y, kRadius, kBrushVertexMode, kBrushCircle, profile, false);
}

// The marked vertices of the box into a height block: its size.
std::size_t RecordHeights(const BrushWeightMap& weights, const SBrushRect& box, const float* values,
                          std::size_t stride, std::vector<std::uint8_t>& block) {
  std::size_t n = 0;
  for (LONG y = box.top; y <= box.bottom; ++y)
    for (LONG x = box.left; x <= box.right; ++x) n += weights.At(x, y) != 0 ? 1 : 0;
  block.resize(16 + 8 * n);
  std::uint8_t* out = block.data() + 8;
  for (LONG y = box.top; y <= box.bottom; ++y)
    for (LONG x = box.left; x <= box.right; ++x) {
      if (weights.At(x, y) == 0) continue;
      const SHeightRecord record{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                 values[Index(x, y) * stride]};
      std::memcpy(out, &record, sizeof(record));
      out += sizeof(record);
    }
  const SHeightRecord end{kHeightRecordEnd, 0, 0.0f};
  std::memcpy(out, &end, sizeof(end));
  return block.size();
}

// The refresh of a height change over the box, as the tools do it: the
// diagonals of the marked squares chosen, then the box's cells (normals
// and summaries) worked out once by the rebuild of the shown heights.
void RefreshHeights(CMap& map, const BrushWeightMap& weights, const SBrushRect& box) {
  const SBrushRect cells{box.left, box.top, std::min<LONG>(box.right, kSide - 1), std::min<LONG>(box.bottom, kSide - 1)};
  TurnMapEdges(map, cells, weights.Data());
  RebuildVertexHeights(&map, &box);
}

// One Raise/lower stroke; the blocks kept when asked.
void RaiseStroke(CMap& map, BrushWeightMap& weights, const BrushProfile& profile,
                 std::vector<std::vector<std::uint8_t>>* blocks) {
  std::vector<std::uint8_t> block;
  POINT last = StrokePoint(0);
  for (int i = 0; i < kSteps; ++i) {
    const POINT p = StrokePoint(i);
    MoveBrush(weights, profile, last, p);
    const SBrushRect box = BrushBox(p);
    RecordHeights(weights, box, &map.m_pVertices[0].fHeight, sizeof(SMapVertex) / sizeof(float), block);
    for (LONG y = box.top; y <= box.bottom; ++y)
      for (LONG x = box.left; x <= box.right; ++x) {
        const BYTE w = weights.At(x, y);
        if (w < 2) continue;
        float& h = map.m_pVertices[Index(x, y)].fHeight;
        h = ClampHeight(h + 0.6f * static_cast<float>(w) / 255.0f);
      }
    RefreshHeights(map, weights, box);
    if (blocks != nullptr) blocks->push_back(block);
    last = p;
  }
  StampBrushWeights(weights, last.x, last.y, kRadius, kBrushVertexMode, kBrushCircle, profile, true);
}

// The baseline of a stroke: the same boxes' vertices written with a
// constant.
template <typename Write>
void BaselineStroke(Write write) {
  for (int i = 0; i < kSteps; ++i) {
    const SBrushRect box = BrushBox(StrokePoint(i));
    for (LONG y = box.top; y <= box.bottom; ++y)
      for (LONG x = box.left; x <= box.right; ++x) write(Index(x, y));
    benchmark::ClobberMemory();
  }
}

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
