// The editor's tool families side by side on 256 x 256 maps, headless, each
// against a loop that writes the same cells or vertices with values worked
// out before the loop, in one run (the set-ups are those of the families'
// own benchmarks, shared through their headers):
// - a height brush stroke (Raise/lower, 200 steps, curved circle of radius
//   16); goal: at most 8 times; the same stroke on an editor map with 2,000
//   placed entities, the terrain layer raised and the shown heights rebuilt
//   from the layers as the tool does (the designer's path), against the
//   same baseline, with the whole-map rebuild as its reference, and once
//   more with no entity;
// - a texture stroke (200 steps, brush size 8); goal: at most 10 times;
// - a passability stroke (200 steps, radius 8); goal: at most 4 times;
// - a cliff stroke of 40 Increase steps across a terrace's edge; goal: at
//   most 40 times;
// - placing 2,000 trees with the entity brush, against the game's manager
//   making and placing the same trees (the placing tool's own baseline);
//   goal: at most 3 times;
// - a whole-map horizontal mirror with every layer, against the mirrored
//   layers' bytes copied back in; reported;
// - a whole-map snapshot taken and restored, against the same layers'
//   bytes copied and deflated, then inflated and copied back; goal: at
//   most 3 times;
// - a general-selection copy of 64 x 64 cells with every layer through the
//   clipboard's byte form and its paste elsewhere, against the same cells'
//   and vertices' values written at the paste's place; reported.
// Each family also reports its interactive step (the counter "step_ms", the
// value in milliseconds), beside the budget its tool has (the counter
// "budget_ms": 4 for the heights' and texturing pages' steps, 16 for a
// cliff step, 5 for an entity brush step, 1,500 for the mirror; none for
// the snapshot and the paste).
// With VORNA_BENCH_SMOKE set (the test build's smoke check) the fixed
// iteration counts are 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/CliffBenchMaps.h"
#include "bench/EditorBenchWorld.h"
#include "bench/EditorMapBenchSite.h"
#include "bench/EntityPlaceSteps.h"
#include "bench/HeightBrushStrokes.h"
#include "bench/MapSnapshotWorld.h"
#include "bench/TexturePaintStrokes.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionCopy.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/terrain/Terrain.h"

namespace {

constexpr LONG kToolsSide = 256;

// The smoke check's run (VORNA_BENCH_SMOKE set): one round of everything.
bool ToolsSmokeRun() { return std::getenv("VORNA_BENCH_SMOKE") != nullptr; }
// A fixed iteration count, or 1 in the smoke check's run.
int ToolsIterations(int count) { return ToolsSmokeRun() ? 1 : count; }

// The entity types of every family that places entities: type 3 the tree.
SEditorBenchTypes& ToolsBenchTypes() {
  static SEditorBenchTypes types("vorna-tools-bench-", "Tree", 6600u);
  return types;
}

// The step's time and its budget, both in milliseconds (no budget counter
// where the family has none).
void ReportStep(benchmark::State& state, int stepsPerIteration, double budgetMs) {
  state.counters["step_ms"] = benchmark::Counter(static_cast<double>(stepsPerIteration) / 1000.0,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  if (budgetMs > 0.0) state.counters["budget_ms"] = budgetMs;
}

// ---- Heights

void BM_HeightStroke(benchmark::State& state) {
  CMap map(kToolsSide, kToolsSide, nullptr);
  height_bench::Hills(map);
  BrushWeightMap weights(kToolsSide, kToolsSide);
  const BrushProfile profile = height_bench::CurvedProfile();
  for (auto _ : state) {
    height_bench::RaiseStroke(map, weights, profile, nullptr);
    benchmark::DoNotOptimize(map.m_pVertices);
  }
  ReportStep(state, height_bench::kSteps, 4.0);
}
BENCHMARK(BM_HeightStroke)->Unit(benchmark::kMillisecond);

void BM_HeightStrokeBaseline(benchmark::State& state) {
  CMap map(kToolsSide, kToolsSide, nullptr);
  height_bench::Hills(map);
  // The heights one stroke leaves, worked out before the loop.
  std::vector<float> after(height_bench::kVertices);
  {
    CMap stroked(kToolsSide, kToolsSide, nullptr);
    height_bench::Hills(stroked);
    BrushWeightMap weights(kToolsSide, kToolsSide);
    height_bench::RaiseStroke(stroked, weights, height_bench::CurvedProfile(), nullptr);
    for (std::size_t i = 0; i < after.size(); ++i) after[i] = stroked.m_pVertices[i].fHeight;
  }
  for (auto _ : state) {
    height_bench::BaselineStroke([&](std::size_t i) { map.m_pVertices[i].fHeight = after[i]; });
    benchmark::DoNotOptimize(map.m_pVertices);
  }
}
BENCHMARK(BM_HeightStrokeBaseline)->Unit(benchmark::kMillisecond);

// The same stroke as the designer runs it: on an editor map whose terrain
// layer the tool raises (the shown heights rebuilt from the layers), with
// 2,000 placed entities each flattening a 2 x 2 footprint; the refresh is
// the tool's (RebuildVertexHeights over the step's box). Its reference row
// rebuilds the shown heights as a whole-map pass with the box's cells
// recomputed, as the step did before.
class CToolsHeightSite : public CEditorMapBenchSite {
 public:
  explicit CToolsHeightSite(int count) : CEditorMapBenchSite(count, kToolsSide, true) {}
};

struct SToolsHeightMap {
  SMapChainOwner owner;
  CEditorMap map{kToolsSide, kToolsSide, &owner};
  SToolsHeightMap() {
    for (LONG y = 0; y <= kToolsSide; ++y)
      for (LONG x = 0; x <= kToolsSide; ++x)
        map.m_BaseHeights[height_bench::Index(x, y)] = static_cast<float>((x * 7 + y * 3) % 11) * 0.1f;
    map.RebuildHeights(true, nullptr, nullptr);
  }
};

template <bool kWholeMap, int kEntities = 2000>
void HeightStrokeEditorMap(benchmark::State& state) {
  CToolsHeightSite site(kEntities);
  SToolsHeightMap world;
  CEditorMap& map = world.map;
  BrushWeightMap weights(kToolsSide, kToolsSide);
  const BrushProfile profile = height_bench::CurvedProfile();
  auto refresh = [&](const SBrushRect& box) {
    const SBrushRect cells{box.left, box.top, std::min<LONG>(box.right, kToolsSide - 1),
                           std::min<LONG>(box.bottom, kToolsSide - 1)};
    TurnMapEdges(map, cells, weights.Data());
    if constexpr (kWholeMap) {
      const CellRect rect{std::max<LONG>(box.left - 1, 0), std::max<LONG>(box.top - 1, 0),
                          std::min<LONG>(box.right, kToolsSide - 1), std::min<LONG>(box.bottom, kToolsSide - 1)};
      map.RebuildHeights(true, &rect, nullptr);
    } else {
      RebuildVertexHeights(&map, &box);
    }
  };
  for (auto _ : state) {
    height_bench::RaiseStrokeOn(map.m_BaseHeights.data(), 1, weights, profile, nullptr, refresh);
    benchmark::DoNotOptimize(map.m_pVertices);
  }
  ReportStep(state, height_bench::kSteps, 4.0);
}

void BM_HeightStrokeEditorMap(benchmark::State& state) { HeightStrokeEditorMap<false>(state); }
BENCHMARK(BM_HeightStrokeEditorMap)->Unit(benchmark::kMillisecond);

void BM_HeightStrokeEditorMapWholeRebuild(benchmark::State& state) { HeightStrokeEditorMap<true>(state); }
BENCHMARK(BM_HeightStrokeEditorMapWholeRebuild)->Unit(benchmark::kMillisecond);

// The editor map with layers and no placed entity.
void BM_HeightStrokeEditorMapEmpty(benchmark::State& state) { HeightStrokeEditorMap<false, 0>(state); }
BENCHMARK(BM_HeightStrokeEditorMapEmpty)->Unit(benchmark::kMillisecond);

void BM_HeightStrokeEditorMapEmptyWholeRebuild(benchmark::State& state) { HeightStrokeEditorMap<true, 0>(state); }
BENCHMARK(BM_HeightStrokeEditorMapEmptyWholeRebuild)->Unit(benchmark::kMillisecond);

// ---- Textures

void BM_TextureStroke(benchmark::State& state) {
  texture_bench::CBenchGround ground;
  BrushWeightMap weights(kToolsSide, kToolsSide);
  std::vector<BYTE> mask;
  std::vector<BYTE> record;
  for (auto _ : state) {
    for (int i = 0; i < texture_bench::kSteps; ++i) texture_bench::TextureStep(ground, weights, mask, record, i);
  }
  ReportStep(state, texture_bench::kSteps, 4.0);
}
BENCHMARK(BM_TextureStroke)->Unit(benchmark::kMillisecond);

void BM_TextureStrokeBaseline(benchmark::State& state) {
  texture_bench::CBenchGround ground;
  CTerrain& t = ground.Terrain();
  const std::vector<SBrushRect> rects = texture_bench::TextureStrokeRects(ground);
  // The texture records one stroke leaves, worked out before the loop.
  std::vector<TerrainVertex> after;
  {
    texture_bench::CBenchGround painted;
    BrushWeightMap weights(kToolsSide, kToolsSide);
    std::vector<BYTE> mask;
    std::vector<BYTE> record;
    for (int i = 0; i < texture_bench::kSteps; ++i) texture_bench::TextureStep(painted, weights, mask, record, i);
    const CTerrain& pt = painted.Terrain();
    const std::size_t count = static_cast<std::size_t>(pt.m_iColumns) * static_cast<std::size_t>(pt.m_iRows);
    after.resize(count);
    std::memcpy(static_cast<void*>(after.data()), pt.m_pVertices, count * sizeof(TerrainVertex));
  }
  const LONG columns = t.m_iColumns;
  for (auto _ : state) {
    for (const SBrushRect& r : rects)
      for (LONG y = r.top; y <= r.bottom + 1; ++y)
        for (LONG x = r.left; x <= r.right + 1; ++x)
          std::memcpy(static_cast<void*>(t.GetVertex(x, y)),
                      &after[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(columns)],
                      sizeof(TerrainVertex));
    benchmark::DoNotOptimize(t.m_pVertices);
  }
}
BENCHMARK(BM_TextureStrokeBaseline)->Unit(benchmark::kMillisecond);

// ---- Passability: a stroke as the user makes it, the press's clearing of
// every cell's mark included

void BM_PassabilityStroke(benchmark::State& state) {
  texture_bench::CBenchGround ground;
  CMap& map = ground.Map();
  texture_bench::SPassabilityScratch scratch;
  for (auto _ : state) {
    texture_bench::ClearPassabilityMarks(map);
    for (int i = 0; i < texture_bench::kSteps; ++i) texture_bench::PassabilityStep(map, scratch, i);
  }
  ReportStep(state, texture_bench::kSteps, 4.0);
}
BENCHMARK(BM_PassabilityStroke)->Unit(benchmark::kMicrosecond);

// The steps alone, the press's clearing untimed (the tool issue's figure).
void BM_PassabilityStrokeSteps(benchmark::State& state) {
  texture_bench::CBenchGround ground;
  CMap& map = ground.Map();
  texture_bench::SPassabilityScratch scratch;
  for (auto _ : state) {
    state.PauseTiming();
    texture_bench::ClearPassabilityMarks(map);
    state.ResumeTiming();
    for (int i = 0; i < texture_bench::kSteps; ++i) texture_bench::PassabilityStep(map, scratch, i);
  }
}
BENCHMARK(BM_PassabilityStrokeSteps)->Unit(benchmark::kMicrosecond);

void BM_PassabilityStrokeBaseline(benchmark::State& state) {
  texture_bench::CBenchGround ground;
  CMap& map = ground.Map();
  BYTE* bytes = PassabilityBytes(&map);
  // The bytes one stroke leaves, and the cells of each step.
  std::vector<BYTE> after;
  std::vector<std::vector<LONG>> stepCells(texture_bench::kSteps);
  {
    texture_bench::CBenchGround painted;
    texture_bench::SPassabilityScratch scratch;
    texture_bench::ClearPassabilityMarks(painted.Map());
    for (int i = 0; i < texture_bench::kSteps; ++i) {
      texture_bench::PassabilityStep(painted.Map(), scratch, i);
      stepCells[static_cast<std::size_t>(i)] = scratch.cells;
    }
    const BYTE* painted_bytes = PassabilityBytes(&painted.Map());
    after.assign(painted_bytes, painted_bytes + static_cast<std::size_t>(kToolsSide) * kToolsSide);
  }
  for (auto _ : state) {
    for (const std::vector<LONG>& cells : stepCells)
      for (LONG cell : cells) bytes[cell] = after[static_cast<std::size_t>(cell)];
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_PassabilityStrokeBaseline)->Unit(benchmark::kMicrosecond);

// ---- Cliffs

void BM_CliffStroke(benchmark::State& state) {
  cliff_bench::SBenchLevels levels;
  cliff_bench::SStrokeMap bench;
  BrushWeightMap weights(kToolsSide, kToolsSide);
  SCliffStrokeBuffers buffers;
  for (auto _ : state) {
    state.PauseTiming();
    bench.map->m_CliffSquares = bench.start;
    const SCliffSquare brush = cliff_bench::StrokeBrushSquare(bench.map.get(), levels);
    state.ResumeTiming();
    for (int i = 0; i < cliff_bench::kStrokeSteps; ++i) cliff_bench::CliffStrokeStep(bench, brush, weights, buffers, i);
    benchmark::DoNotOptimize(bench.map->m_CliffSquares.data());
  }
  ReportStep(state, cliff_bench::kStrokeSteps, 16.0);
}
BENCHMARK(BM_CliffStroke)->Unit(benchmark::kMillisecond);

void BM_CliffStrokeBaseline(benchmark::State& state) {
  cliff_bench::SBenchLevels levels;
  cliff_bench::SStrokeMap bench;
  BrushWeightMap weights(kToolsSide, kToolsSide);
  const SCliffSquare brush = cliff_bench::StrokeBrushSquare(bench.map.get(), levels);
  for (auto _ : state) {
    for (int i = 0; i < cliff_bench::kStrokeSteps; ++i)
      cliff_bench::CliffStrokeBaselineStep(bench.map.get(), brush, weights, i);
    benchmark::DoNotOptimize(bench.map->m_CliffSquares.data());
  }
}
BENCHMARK(BM_CliffStrokeBaseline)->Unit(benchmark::kMillisecond);

// ---- Placing 2,000 trees

void BM_PlaceTrees(benchmark::State& state) {
  ToolsBenchTypes();
  long made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<place_bench::SEditorSide>();
    state.ResumeTiming();
    made += side->Paint();
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlaceTrees)->Unit(benchmark::kMillisecond);

void BM_PlaceTreesBaseline(benchmark::State& state) {
  ToolsBenchTypes();
  const std::vector<CellPos> cells = place_bench::PaintedCells();
  long created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<place_bench::SGameSide>();
    state.ResumeTiming();
    created += side->Create(cells);
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(created) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlaceTreesBaseline)->Unit(benchmark::kMillisecond);

// One brush step of 225 squares on free ground.
void BM_PlaceTreesOneStep(benchmark::State& state) {
  ToolsBenchTypes();
  long made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<place_bench::SEditorSide>();
    side->holder.MakeCurrent();
    int total = 0;
    state.ResumeTiming();
    made += side->Step(0, &total);
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(made) / static_cast<double>(state.iterations());
  ReportStep(state, 1, 5.0);
}
BENCHMARK(BM_PlaceTreesOneStep)->Unit(benchmark::kMillisecond);

// ---- The whole-map families share the snapshot benchmarks' world.

snapshot_bench::SSnapshotWorld& ToolsWorld() {
  ToolsBenchTypes();
  static snapshot_bench::SSnapshotWorld world;
  world.holder.MakeCurrent();
  return world;
}

void BM_MirrorWholeMap(benchmark::State& state) {
  snapshot_bench::SSnapshotWorld& world = ToolsWorld();
  const std::vector<BYTE> mask = snapshot_bench::UpperHalfMask();
  const std::uint32_t layers = GeneralCopyLayers();
  long changed = 0;
  for (auto _ : state) {
    if (snapshot_bench::MirrorHorizontally(world.map, mask, layers)) ++changed;
  }
  state.counters["changed"] = static_cast<double>(changed) / static_cast<double>(state.iterations());
  ReportStep(state, 1, 1500.0);
}
BENCHMARK(BM_MirrorWholeMap)->Unit(benchmark::kMillisecond)->Iterations(ToolsIterations(3));

void BM_MirrorWholeMapBaseline(benchmark::State& state) {
  snapshot_bench::SSnapshotWorld& world = ToolsWorld();
  // The mirrored layers' bytes (the map is mirrored by then: the mirror
  // above has run).
  std::vector<BYTE> raw;
  world.CopyRaw(raw);
  for (auto _ : state) {
    world.PutRaw(raw);
    benchmark::DoNotOptimize(world.map->m_pVertices);
  }
}
BENCHMARK(BM_MirrorWholeMapBaseline)->Unit(benchmark::kMillisecond);

void BM_SnapshotTakeAndRestore(benchmark::State& state) {
  snapshot_bench::SSnapshotWorld& world = ToolsWorld();
  for (auto _ : state) {
    CMapSnapshot snapshot;
    if (!snapshot.Take(world.map, kSnapshotAll) || snapshot.Restore(world.map) != XXX_OK) {
      state.SkipWithError("the snapshot failed");
      break;
    }
    benchmark::DoNotOptimize(world.map->m_pVertices);
  }
  ReportStep(state, 1, 0.0);
}
BENCHMARK(BM_SnapshotTakeAndRestore)->Unit(benchmark::kMillisecond);

void BM_SnapshotTakeAndRestoreBaseline(benchmark::State& state) {
  snapshot_bench::SSnapshotWorld& world = ToolsWorld();
  std::vector<BYTE> raw;
  for (auto _ : state) {
    world.CopyRaw(raw);
    const std::vector<BYTE> packed = snapshot_bench::Deflate(raw);
    snapshot_bench::Inflate(packed, raw);
    world.PutRaw(raw);
    benchmark::DoNotOptimize(world.map->m_pVertices);
  }
}
BENCHMARK(BM_SnapshotTakeAndRestoreBaseline)->Unit(benchmark::kMillisecond);

// The copied 64 x 64 cells (from cell (32, 32)) and the paste's vertex.
constexpr LONG kCopySide = 64;
constexpr LONG kCopyFrom = 32;
constexpr LONG kPasteAt = 150;

std::vector<BYTE> CopyMask() {
  std::vector<BYTE> mask(static_cast<std::size_t>(kToolsSide) * kToolsSide, 0);
  for (LONG y = kCopyFrom; y < kCopyFrom + kCopySide; ++y)
    for (LONG x = kCopyFrom; x < kCopyFrom + kCopySide; ++x) mask[static_cast<std::size_t>(x + y * kToolsSide)] = 255;
  return mask;
}

// "&Copy", then "&Paste" and the click: the copy written into the
// clipboard's block, the block checked into a scratch buffer and loaded
// into the paste tool's, and pasted; the number of copied entities.
std::size_t CopyAndPaste(CEditorMap* map, const std::vector<BYTE>& mask) {
  std::unique_ptr<CSelectionBuffer> copy = MakeSelectionCopy(map, mask.data(), GeneralCopyLayers());
  if (copy == nullptr) return 0;
  CByteBuffer bytes(65536);
  copy->Write(bytes);
  std::vector<BYTE> block(static_cast<std::size_t>(bytes.Size()) + 4);
  const auto size = static_cast<std::uint32_t>(bytes.Size());
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<BYTE>(size >> (8 * i));
  std::memcpy(block.data() + 4, bytes.Data(), static_cast<std::size_t>(bytes.Size()));
  CSelectionBuffer scratch;
  if (LoadSelectionBlock(scratch, map, block.data(), block.size()) != XXX_OK) return 0;
  CSelectionBuffer pasted;
  if (LoadSelectionBlock(pasted, map, block.data(), block.size()) != XXX_OK) return 0;
  LONG x = kPasteAt, y = kPasteAt;
  pasted.AlignAnchor(&x, &y);
  pasted.Paste(x, y);
  return pasted.entities.size();
}

void BM_CopyPaste64(benchmark::State& state) {
  snapshot_bench::SSnapshotWorld& world = ToolsWorld();
  const std::vector<BYTE> mask = CopyMask();
  CMapSnapshot start;
  if (!ToolsSmokeRun()) start.Take(world.map, kSnapshotAll);
  std::size_t entities = 0;
  for (auto _ : state) {
    entities = CopyAndPaste(world.map, mask);
    if (entities == 0) {
      state.SkipWithError("nothing pasted");
      break;
    }
    // The map goes back as it was before the next round, untimed (the
    // smoke check's single round leaves it).
    if (ToolsSmokeRun()) continue;
    state.PauseTiming();
    start.Restore(world.map);
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(entities);
  ReportStep(state, 1, 0.0);
}
BENCHMARK(BM_CopyPaste64)->Unit(benchmark::kMillisecond)->Iterations(ToolsIterations(20));

// The same cells' and vertices' layers (terrain heights, texture records,
// colours, cliff squares and passability) written at the paste's place
// from values read before the loop.
void BM_CopyPaste64Baseline(benchmark::State& state) {
  snapshot_bench::SSnapshotWorld& world = ToolsWorld();
  CEditorMap* map = world.map;
  const LONG stride = kToolsSide + 1;
  const std::size_t vertices = static_cast<std::size_t>(kCopySide + 1) * (kCopySide + 1);
  const std::size_t cells = static_cast<std::size_t>(kCopySide) * kCopySide;
  std::vector<float> heights(vertices);
  std::vector<TerrainVertex> textures(vertices);
  std::vector<SMapVertexColor> colours(vertices);
  std::vector<SCliffSquare> squares(cells);
  std::vector<BYTE> passability(cells);
  float* layer = TerrainLayer(map);
  TerrainVertex* tv = map->m_pTerrain->m_pVertices;
  BYTE* pass = PassabilityBytes(map);
  for (LONG y = 0; y <= kCopySide; ++y)
    for (LONG x = 0; x <= kCopySide; ++x) {
      const std::size_t from = static_cast<std::size_t>(kCopyFrom + x + (kCopyFrom + y) * stride);
      const std::size_t at = static_cast<std::size_t>(x + y * (kCopySide + 1));
      heights[at] = layer[from];
      std::memcpy(static_cast<void*>(&textures[at]), &tv[from], sizeof(TerrainVertex));
      colours[at] = map->m_pVertexColors[from];
    }
  for (LONG y = 0; y < kCopySide; ++y)
    for (LONG x = 0; x < kCopySide; ++x) {
      const std::size_t from = static_cast<std::size_t>(kCopyFrom + x + (kCopyFrom + y) * kToolsSide);
      const std::size_t at = static_cast<std::size_t>(x + y * kCopySide);
      squares[at] = map->m_CliffSquares[from];
      passability[at] = pass[from];
    }
  for (auto _ : state) {
    for (LONG y = 0; y <= kCopySide; ++y)
      for (LONG x = 0; x <= kCopySide; ++x) {
        const std::size_t to = static_cast<std::size_t>(kPasteAt + x + (kPasteAt + y) * stride);
        const std::size_t at = static_cast<std::size_t>(x + y * (kCopySide + 1));
        layer[to] = heights[at];
        std::memcpy(static_cast<void*>(&tv[to]), &textures[at], sizeof(TerrainVertex));
        map->m_pVertexColors[to] = colours[at];
      }
    for (LONG y = 0; y < kCopySide; ++y)
      for (LONG x = 0; x < kCopySide; ++x) {
        const std::size_t to = static_cast<std::size_t>(kPasteAt + x + (kPasteAt + y) * kToolsSide);
        const std::size_t at = static_cast<std::size_t>(x + y * kCopySide);
        map->m_CliffSquares[to] = squares[at];
        pass[to] = passability[at];
      }
    benchmark::DoNotOptimize(layer);
    benchmark::DoNotOptimize(map->m_CliffSquares.data());
  }
}
BENCHMARK(BM_CopyPaste64Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
