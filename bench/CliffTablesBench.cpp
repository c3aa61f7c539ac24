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

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/TileShaping.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr LONG kSide = 256;

// The rock and double-rock levels bound for the stacks' handles.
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
struct SBenchMap {
  SMapChainOwner owner;
  std::unique_ptr<CEditorMap> map;
  SBenchMap() : map(std::make_unique<CEditorMap>(kSide, kSide, &owner)) {
    const LONG radii[3] = {100, 70, 40};
    for (LONG y = 1; y < kSide - 1; y += 2)
      for (LONG x = 1; x < kSide - 1; x += 2) {
        const LONG dx = x + 1 - kSide / 2, dy = y + 1 - kSide / 2;
        const LONG d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        SCliffSquare* square = MapCliffSquare(map.get(), x, y);
        for (LONG r : radii)
          if (d < r) square->PushHandle(1);
        CopyMasterToSiblings(map.get(), x, y);
      }
  }
};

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
