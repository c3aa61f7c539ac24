// The texturing page's strokes as their benchmarks run them on a 256 x 256
// map: the ground of three terrains, a texture stroke of 200 steps with a
// brush of size 8 (stamp, the step's record of the covered texture
// records, the paint and the flush of the dirty cells) and a passability
// stroke of 200 steps of radius 8 (the circle's records, each cell once a
// stroke, the step's block and the painted bits).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/terrain/Passability.h"
#include "editor/terrain/Texturing.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/TextureBrush.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace texture_bench {

inline constexpr LONG kSide = 256;
inline constexpr int kSteps = 200;
inline constexpr int kBrushSize = 8;
inline constexpr int kRadius = 8;

struct SBenchScenario : SMapChainOwner {};

// The cursor positions: a line across the map, a cell or so a step.
inline POINT StrokePoint(int i) { return {static_cast<LONG>(20 + i), static_cast<LONG>(30 + i * 9 / 10)}; }

class CBenchGround {
 public:
  CBenchGround() : map_(kSide, kSide, &scenario_), terrain_(*map_.m_pTerrain) {
    const BYTE layers[] = {1, 1, 1};
    STerrain* types[] = {&grass_, &rock_, &sand_};
    for (int i = 0; i < 3; ++i) {
      types[i]->dwId = DWORD(8101 + i);
      types[i]->ucLayer = layers[i];
      types[i]->wIndex = WORD(i + 1);
    }
    terrain_.FillWithTerrain(&grass_);
  }
  CEditorMap& Map() { return map_; }
  CTerrain& Terrain() { return terrain_; }
  const STerrain* Rock() const { return &rock_; }
  const STerrain* Sand() const { return &sand_; }
  const STerrain* Grass() const { return &grass_; }

 private:
  SBenchScenario scenario_;
  CEditorMap map_;
  CTerrain& terrain_;
  STerrain grass_, rock_, sand_;
};

// One step of the texture stroke: the brush stamped at step i, the covered
// texture records saved into the step's record and the step's terrain
// painted (rock and sand by turns); false when the brush covers nothing.
inline bool TextureStep(CBenchGround& ground, BrushWeightMap& weights, std::vector<BYTE>& mask,
                        std::vector<BYTE>& record, int i) {
  const POINT p = StrokePoint(i);
  weights.Clear();
  StampTextureWeights(weights, p.x, p.y, kBrushSize, 4, kBrushCircle, kTexturingBorderRadius);
  if (!SetTextureAreaOfWeights(ground.Terrain(), weights)) return false;
  record.assign(ground.Terrain().SaveAreaSize(), 0);
  ground.Terrain().SaveArea(record.data(), record.size());
  PaintTextureArea(ground.Terrain(), weights, (i & 1) != 0 ? ground.Rock() : ground.Sand(), false, mask);
  benchmark::DoNotOptimize(record.data());
  return true;
}

// The rectangles of the texture stroke's steps (the baseline's cells).
inline std::vector<SBrushRect> TextureStrokeRects(CBenchGround& ground) {
  CTerrain& t = ground.Terrain();
  BrushWeightMap weights(kSide, kSide);
  std::vector<SBrushRect> rects;
  for (int i = 0; i < kSteps; ++i) {
    const POINT p = StrokePoint(i);
    weights.Clear();
    StampTextureWeights(weights, p.x, p.y, kBrushSize, 4, kBrushCircle, kTexturingBorderRadius);
    if (SetTextureAreaOfWeights(t, weights)) rects.push_back({t.m_iUpdateX0, t.m_iUpdateY0, t.m_iUpdateX1, t.m_iUpdateY1});
  }
  return rects;
}

// The press of a passability stroke: every cell's stroke mark cleared.
inline void ClearPassabilityMarks(CMap& map) {
  for (LONG i = 0; i < kSide * kSide; ++i) map.m_pCells[i].ucFlags &= static_cast<BYTE>(~kCellPassabilityRecorded);
}

// The scratch of a passability stroke.
struct SPassabilityScratch {
  std::vector<SPassabilityRecord> records;
  std::vector<LONG> cells;
  std::vector<BYTE> block;
};

// One step of the passability stroke: the circle's cells not yet recorded
// this stroke recorded into the step's block, then the "not ground" bit set
// or cleared (by turns) over the circle.
inline void PassabilityStep(CMap& map, SPassabilityScratch& scratch, int i) {
  const POINT p = StrokePoint(i);
  CollectPassabilityCircle(map, p.x, p.y, kRadius, scratch.records, scratch.cells);
  if (!scratch.records.empty()) {
    scratch.block.resize(PassabilityRecordBlockSize(scratch.records.size()));
    WritePassabilityRecords(scratch.block.data(), scratch.records);
    MarkPassabilityRecorded(map, scratch.records);
  }
  ApplyPassabilityCells(PassabilityBytes(&map), scratch.cells, kPassNotGround, (i & 1) != 0);
  benchmark::DoNotOptimize(scratch.block.data());
}

}  // namespace texture_bench
