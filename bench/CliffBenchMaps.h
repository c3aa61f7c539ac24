// The cliff benchmarks' ground: the rock and double-rock levels bound for
// the stacks' handles, and a 256 x 256 map terraced by three square rings
// of rock (one, two and three levels towards the middle).
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/CliffTool.h"
#include "editor/tools/BrushWeights.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/scenario/Scenario.h"

namespace cliff_bench {

inline constexpr LONG kSide = 256;

struct SBenchLevels {
  SBenchLevels() {
    table.SetNumLevels(2);
    table.SetNumTilesets(1);
    const DWORD ids[2] = {170918u, 232880569u};
    const float heights[2] = {1.5f, 3.0f};
    for (int i = 0; i < 2; ++i) {
      table.GetLevel(i)->dwId = ids[i];
      table.GetLevel(i)->fHeight = heights[i];
      table.GetTileset(0)->LevelReferences.Add(table.GetLevel(i));
    }
    BindCliffTileset(table.GetTileset(0), &table);
    BuildPieceTables(&table);
  }
  ~SBenchLevels() {
    CliffPieceTables().Clear();
    UnbindCliffTileset();
  }
  CTilesetTable table;
};

// Every cliff vertex stacks one rock level per ring it lies inside.
struct STerracedMap {
  SMapChainOwner owner;
  std::unique_ptr<CEditorMap> map;
  STerracedMap() : map(std::make_unique<CEditorMap>(kSide, kSide, &owner)) {
    const LONG radii[3] = {100, 70, 40};
    for (LONG y = 1; y < kSide - 1; y += 2)
      for (LONG x = 1; x < kSide - 1; x += 2) {
        const LONG dx = x + 1 - kSide / 2, dy = y + 1 - kSide / 2;
        const LONG d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        SCliffSquare* square = MapCliffSquare(map.get(), x, y);
        for (LONG r : radii)
          if (d < r) square->PushHandle(1);
        square->flags = 0;
        CopyMasterToSiblings(map.get(), x, y);
      }
  }
};

// The cliff stroke's ground: the terraced map with its heights built, and
// its squares as they start.
struct SStrokeMap : STerracedMap {
  std::vector<SCliffSquare> start;
  SStrokeMap() {
    RebuildCliffHeights(map.get());
    start = map->m_CliffSquares;
  }
};

// The stroke: 40 Increase steps of a size-3 brush along row 100 across the
// outer terrace's left edge (at column 28), two cells a step.
inline constexpr int kStrokeSteps = 40;
inline constexpr int kStrokeBrushSize = 3;

inline POINT StrokePoint(int i) { return {static_cast<LONG>(8 + 2 * i), 100}; }

inline void StampStrokeStep(BrushWeightMap& weights, int i) {
  weights.Clear(true);
  SCliffBrushState state;
  state.levelMode = kCliffIncreaseLevel;
  const POINT p = StrokePoint(i);
  StampCliffWeights(weights, p.x, p.y, kStrokeBrushSize, kBrushCircle, state, nullptr);
}

// The square the stroke writes: the outer terrace's raised by one level.
inline SCliffSquare StrokeBrushSquare(CMap* map, SBenchLevels& levels) {
  return PrepareCliffBrushSquare(*MapCliffSquare(map, 9, 101), levels.table.GetLevel(0), kCliffIncreaseLevel);
}

// One whole step as the tool applies it: the squares copied for the undo
// block, the brush square written into the masters, the propagation, the
// tiles shaped with their objects and the shown heights.
inline void CliffStrokeStep(SStrokeMap& bench, const SCliffSquare& brush, BrushWeightMap& weights,
                            SCliffStrokeBuffers& buffers, int i) {
  SCliffStrokeSettings settings;
  settings.levelMode = kCliffIncreaseLevel;
  StampStrokeStep(weights, i);
  buffers.squares.assign(bench.map->m_CliffSquares.begin(), bench.map->m_CliffSquares.end());
  RebuildAfterStroke(bench.map.get(), brush, weights.Data(), settings, buffers.savedHeights, buffers.squares.data());
}

// The baseline's step: the same masters written with the brush square,
// nothing rebuilt.
inline void CliffStrokeBaselineStep(CMap* map, const SCliffSquare& brush, BrushWeightMap& weights, int i) {
  const LONG stride = kSide + 1;
  StampStrokeStep(weights, i);
  const BYTE* mask = weights.Data();
  for (LONG y = 1; y < kSide; y += 2)
    for (LONG x = 1; x < kSide; x += 2)
      if (mask[x + y * stride] > 100 && mask[x + 1 + y * stride] > 100 && mask[x + (y + 1) * stride] > 100 &&
          mask[x + 1 + (y + 1) * stride] > 100)
        *MapCliffSquare(map, x, y) = brush;
}

}  // namespace cliff_bench
