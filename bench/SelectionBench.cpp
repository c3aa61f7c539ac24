// The editor's selections on a 256 x 256 map:
// - the cliff-level fill of a map that is one region, and of a map of 64
//   stripes of alternating stacks (a click fills one stripe), against a
//   loop that visits every cell once and writes its selection byte; goal:
//   the whole-map fill at most 6 times the loop;
// - one terrain-selection stroke step with a brush of radius 16: the brush
//   footprint stamped into the weights, its vertices counted and recorded
//   into a block, and the footprint stamped into the selection; the
//   interactive budget is under 2 ms a step (compare BrushStampBench's
//   stroke baseline).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "editor/terrain/CliffModel.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/CliffLevelSelection.h"
#include "editor/tools/TerrainSelection.h"
#include "gamedata/tables/TilesetTable.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kStripes = 64;
constexpr int kRadius = 16;

// Writes 255 into a cell byte per mark, as the selection receivers do.
class CByteHandler final : public CCliffLevelHandler {
 public:
  explicit CByteHandler(std::vector<BYTE>& bytes) : bytes_(bytes) {}
  void Begin(CEditorView* /*view*/, bool /*clear*/) override {}
  void Mark(CEditorView* /*view*/, LONG x, LONG y, bool deselect) override {
    bytes_[static_cast<std::size_t>(x + y * kSide)] = deselect ? 0 : 255;
  }

 private:
  std::vector<BYTE>& bytes_;
};

// Two levels bound for the stacks' handles.
struct SBenchLevels {
  SBenchLevels() {
    table.SetNumLevels(2);
    table.SetNumTilesets(1);
    for (int i = 0; i < 2; ++i) {
      table.GetLevel(i)->dwId = 500u + static_cast<DWORD>(i);
      table.GetTileset(0)->LevelReferences.Add(table.GetLevel(i));
    }
    BindCliffTileset(table.GetTileset(0), &table);
  }
  ~SBenchLevels() { UnbindCliffTileset(); }
  CTilesetTable table;
};

std::vector<SCliffSquare> Squares(bool stripes) {
  std::vector<SCliffSquare> squares(static_cast<std::size_t>(kSide * kSide), SCliffSquare{});
  for (LONG y = 0; y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x) {
      SCliffSquare& square = squares[static_cast<std::size_t>(x + y * kSide)];
      square.PushHandle(1);
      if (stripes && (x / (kSide / kStripes)) % 2 == 1) square.PushHandle(2);
    }
  return squares;
}

void FillBench(benchmark::State& state, bool stripes) {
  SBenchLevels levels;
  const std::vector<SCliffSquare> squares = Squares(stripes);
  std::vector<BYTE> bytes(static_cast<std::size_t>(kSide * kSide), 0);
  CByteHandler handler(bytes);
  for (auto _ : state) {
    FloodFillCliffLevel(squares.data(), kSide, kSide, kSide / 2, kSide / 2, false, handler, nullptr);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_CliffLevelFillWholeMap(benchmark::State& state) { FillBench(state, false); }
BENCHMARK(BM_CliffLevelFillWholeMap)->Unit(benchmark::kMillisecond);

void BM_CliffLevelFillOneOf64Stripes(benchmark::State& state) { FillBench(state, true); }
BENCHMARK(BM_CliffLevelFillOneOf64Stripes)->Unit(benchmark::kMillisecond);

void BM_CliffLevelBaselineVisitEveryCell(benchmark::State& state) {
  SBenchLevels levels;
  const std::vector<SCliffSquare> squares = Squares(false);
  std::vector<BYTE> bytes(static_cast<std::size_t>(kSide * kSide), 0);
  const SCliffSquare& reference = squares[static_cast<std::size_t>(kSide / 2 + kSide / 2 * kSide)];
  for (auto _ : state) {
    for (std::size_t i = 0; i < squares.size(); ++i) bytes[i] = squares[i].SameStack(reference) ? 255 : 0;
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CliffLevelBaselineVisitEveryCell)->Unit(benchmark::kMillisecond);

void BM_TerrainSelectionStrokeStep(benchmark::State& state) {
  BrushWeightMap weights(kSide, kSide);
  BrushWeightMap selection(kSide, kSide);
  BrushProfile profile{};
  BuildBrushProfile(&profile, true, 0.0f, 0.0f);
  std::vector<STerrainSelectionRecord> block;
  int i = 0;
  for (auto _ : state) {
    const LONG x = 40 + (i % 160), y = 60 + (i % 120);
    weights.Clear();
    StampBrushWeights(weights, x, y, kRadius, kBrushVertexMode, kBrushCircle, profile, false);
    SBrushRect area{x - kRadius - 3, y - kRadius - 3, x + kRadius + 3, y + kRadius + 3};
    ClampBrushRect(&area, kSide, kSide);
    const int count = CountSelectionStep(weights, selection, area, false);
    block.resize(static_cast<std::size_t>(count) + 1);
    RecordSelectionStep(weights, selection, area, false, block.data(), count);
    StampBrushWeights(selection, x, y, kRadius, kBrushVertexMode, kBrushCircle, profile, false);
    benchmark::DoNotOptimize(block.data());
    ++i;
  }
}
BENCHMARK(BM_TerrainSelectionStrokeStep)->Unit(benchmark::kMicrosecond);

}  // namespace
