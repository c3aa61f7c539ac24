// The terrain brush on a 256 x 256 map, in the editor's build:
// - a stroke of 1,000 cursor positions along a line, each erasing the
//   curved circle of radius 16 at the last position and stamping it at the
//   new one (the ring of 1s included), against a loop that writes the same
//   two bounding boxes with a constant; goal: at most 4 times;
// - one stroke step of a height tool: erase, stamp, and the terrain refresh
//   of the box (cells recomputed, diagonals turned, vertex colours) over
//   the marked vertices; budget: under 2 ms a step;
// - clearing the whole weight map against a memset of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/terrain/EdgeTurning.h"
#include "editor/tools/BrushWeights.h"
#include "world/map/Map.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kRadius = 16;
constexpr int kSteps = 1000;

BrushProfile CurvedProfile() {
  BrushProfile profile{};
  BuildBrushProfile(&profile, true, 0.0f, 0.0f);
  return profile;
}

// The cursor positions: a line across the map, a step every few tenths of
// a cell, as a mouse stroke delivers them.
POINT StrokePoint(int i) {
  return {static_cast<LONG>(20 + i * 216 / kSteps), static_cast<LONG>(30 + i * 190 / kSteps)};
}

// The vertex box a stamp at p writes, the ring included.
SBrushRect StampBox(POINT p) {
  SBrushRect box{p.x - kRadius + 1 - 2, p.y - kRadius + 1 - 2, p.x + kRadius + 2, p.y + kRadius + 2};
  ClampBrushRect(&box, kSide, kSide);
  return box;
}

void BM_StrokeStampAndErase(benchmark::State& state) {
  BrushWeightMap map(kSide, kSide);
  const BrushProfile profile = CurvedProfile();
  for (auto _ : state) {
    POINT last = StrokePoint(0);
    StampBrushWeights(map, last.x, last.y, kRadius, kBrushSquareMode, kBrushCircle, profile, false);
    for (int i = 1; i < kSteps; ++i) {
      const POINT p = StrokePoint(i);
      StampBrushWeights(map, last.x, last.y, kRadius, kBrushSquareMode, kBrushCircle, profile, true);
      StampBrushWeights(map, p.x, p.y, kRadius, kBrushSquareMode, kBrushCircle, profile, false);
      last = p;
    }
    benchmark::DoNotOptimize(map.Data());
    map.Clear();
  }
}
BENCHMARK(BM_StrokeStampAndErase)->Unit(benchmark::kMillisecond);

void BM_StrokeBaselineBoxes(benchmark::State& state) {
  std::vector<BYTE> bytes(static_cast<std::size_t>((kSide + 1) * (kSide + 1)), 0);
  const LONG stride = kSide + 1;
  auto fill = [&](POINT p, BYTE value) {
    const SBrushRect box = StampBox(p);
    for (LONG y = box.top; y <= box.bottom; ++y)
      std::memset(&bytes[static_cast<std::size_t>(y * stride + box.left)], value,
                  static_cast<std::size_t>(box.right - box.left + 1));
  };
  for (auto _ : state) {
    POINT last = StrokePoint(0);
    fill(last, 200);
    for (int i = 1; i < kSteps; ++i) {
      const POINT p = StrokePoint(i);
      fill(last, 0);
      fill(p, 200);
      last = p;
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_StrokeBaselineBoxes)->Unit(benchmark::kMillisecond);

void BM_StrokeStepWithTerrainRefresh(benchmark::State& state) {
  CMap terrain(kSide, kSide, nullptr);
  for (LONG y = 0; y <= kSide; ++y)
    for (LONG x = 0; x <= kSide; ++x) terrain.GetVertex(x, y)->fHeight = static_cast<float>((x * 7 + y * 3) % 11) * 0.1f;
  BrushWeightMap map(kSide, kSide);
  const BrushProfile profile = CurvedProfile();
  int i = 1;
  POINT last = StrokePoint(0);
  for (auto _ : state) {
    const POINT p = StrokePoint(i);
    StampBrushWeights(map, last.x, last.y, kRadius, kBrushSquareMode, kBrushCircle, profile, true);
    StampBrushWeights(map, p.x, p.y, kRadius, kBrushSquareMode, kBrushCircle, profile, false);
    SBrushRect box = StampBox(p);
    ClampBrushRect(&box, kSide - 1, kSide - 1);
    const SMapCellRect cells{box.left, box.top, box.right, box.bottom};
    terrain.RecalcCells(&cells, map.Data());
    TurnMapEdges(terrain, box, map.Data());
    terrain.UpdateVertexColors(&cells, map.Data());
    last = p;
    i = i + 1 < kSteps ? i + 1 : 1;
  }
}
BENCHMARK(BM_StrokeStepWithTerrainRefresh)->Unit(benchmark::kMicrosecond);

void BM_ClearWholeWeightMap(benchmark::State& state) {
  BrushWeightMap map(kSide, kSide);
  for (auto _ : state) {
    map.Touch({0, 0, kSide, kSide});
    map.Clear();
    benchmark::DoNotOptimize(map.Data());
  }
}
BENCHMARK(BM_ClearWholeWeightMap)->Unit(benchmark::kMicrosecond);

void BM_ClearBaselineMemset(benchmark::State& state) {
  std::vector<BYTE> bytes(static_cast<std::size_t>((kSide + 1) * (kSide + 1)), 1);
  for (auto _ : state) {
    std::memset(bytes.data(), 0, bytes.size());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearBaselineMemset)->Unit(benchmark::kMicrosecond);

}  // namespace
