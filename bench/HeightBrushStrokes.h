// The heights page's Raise/lower stroke as its benchmarks run it on a
// 256 x 256 map: 200 steps along a line with the curved circle brush of
// radius 16, each step the brush moved, the marked vertices recorded into
// a height block, raised by their weight, the diagonals of the marked
// squares re-chosen and the shown heights rebuilt over the box; and the
// baseline's walk of the same boxes.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushWeights.h"
#include "world/map/Map.h"

namespace height_bench {

inline constexpr LONG kSide = 256;
inline constexpr int kRadius = 16;
inline constexpr int kSteps = 200;
inline constexpr std::size_t kVertices = static_cast<std::size_t>((kSide + 1) * (kSide + 1));

inline BrushProfile CurvedProfile() {
  BrushProfile profile{};
  BuildBrushProfile(&profile, true, 0.0f, 0.0f);
  return profile;
}

// A stroke across the map, about a cell a step.
inline POINT StrokePoint(int i) { return {static_cast<LONG>(28 + i), static_cast<LONG>(30 + i * 190 / kSteps)}; }

// The vertex box of the brush at p.
inline SBrushRect BrushBox(POINT p) {
  SBrushRect box{p.x - kRadius - 2, p.y - kRadius - 2, p.x + kRadius + 2, p.y + kRadius + 2};
  ClampBrushRect(&box, kSide, kSide);
  return box;
}

inline std::size_t Index(LONG x, LONG y) { return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * (kSide + 1); }

inline void Hills(CMap& map) {
  for (LONG y = 0; y <= kSide; ++y)
    for (LONG x = 0; x <= kSide; ++x) map.GetVertex(x, y)->fHeight = static_cast<float>((x * 7 + y * 3) % 11) * 0.1f;
  map.RecalcCells(nullptr, nullptr);
}

// The brush moved from last to p: the weights of the new place only.
inline void MoveBrush(BrushWeightMap& weights, const BrushProfile& profile, POINT last, POINT p) {
  StampBrushWeights(weights, last.x, last.y, kRadius, kBrushVertexMode, kBrushCircle, profile, true);
  StampBrushWeights(weights, p.x, p.y, kRadius, kBrushVertexMode, kBrushCircle, profile, false);
}

// The marked vertices of the box into a height block: its size.
inline std::size_t RecordHeights(const BrushWeightMap& weights, const SBrushRect& box, const float* values,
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
inline void RefreshHeights(CMap& map, const BrushWeightMap& weights, const SBrushRect& box) {
  const SBrushRect cells{box.left, box.top, std::min<LONG>(box.right, kSide - 1), std::min<LONG>(box.bottom, kSide - 1)};
  TurnMapEdges(map, cells, weights.Data());
  RebuildVertexHeights(&map, &box);
}

// One Raise/lower stroke on the heights at values (stride floats apart: the
// shown heights of a plain map, the terrain layer of the editor's), each
// step refreshed by refresh(box); the blocks kept when asked.
template <typename Refresh>
inline void RaiseStrokeOn(float* values, std::size_t stride, BrushWeightMap& weights,
                          const BrushProfile& profile, std::vector<std::vector<std::uint8_t>>* blocks,
                          Refresh refresh) {
  std::vector<std::uint8_t> block;
  POINT last = StrokePoint(0);
  for (int i = 0; i < kSteps; ++i) {
    const POINT p = StrokePoint(i);
    MoveBrush(weights, profile, last, p);
    const SBrushRect box = BrushBox(p);
    RecordHeights(weights, box, values, stride, block);
    for (LONG y = box.top; y <= box.bottom; ++y)
      for (LONG x = box.left; x <= box.right; ++x) {
        const BYTE w = weights.At(x, y);
        if (w < 2) continue;
        float& h = values[Index(x, y) * stride];
        h = ClampHeight(h + 0.6f * static_cast<float>(w) / 255.0f);
      }
    refresh(box);
    if (blocks != nullptr) blocks->push_back(block);
    last = p;
  }
  StampBrushWeights(weights, last.x, last.y, kRadius, kBrushVertexMode, kBrushCircle, profile, true);
}

// One Raise/lower stroke on the shown heights; the blocks kept when asked.
inline void RaiseStroke(CMap& map, BrushWeightMap& weights, const BrushProfile& profile,
                        std::vector<std::vector<std::uint8_t>>* blocks) {
  RaiseStrokeOn(&map.m_pVertices[0].fHeight, sizeof(SMapVertex) / sizeof(float), weights, profile, blocks,
                [&](const SBrushRect& box) { RefreshHeights(map, weights, box); });
}

// The baseline of a stroke: the same boxes' vertices written with a
// constant.
template <typename Write>
inline void BaselineStroke(Write write) {
  for (int i = 0; i < kSteps; ++i) {
    const SBrushRect box = BrushBox(StrokePoint(i));
    for (LONG y = box.top; y <= box.bottom; ++y)
      for (LONG x = box.left; x <= box.right; ++x) write(Index(x, y));
    benchmark::ClobberMemory();
  }
}

}  // namespace height_bench
