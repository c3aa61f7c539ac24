// Whole-map snapshots on a 256 x 256 map terraced by three square rings of
// rock (the cliff benchmarks' levels), with ground textures of two terrains
// over every vertex, custom colours, 40 lights and 3,000 placed objects,
// each beside a baseline measured in the same run:
// - Take of every section, against a memcpy of the same layers' raw bytes
//   (the lights, the vertices' texture lists, colours and heights, the
//   cliff squares, the passability bytes and the entities) into one buffer
//   and that buffer deflated by zlib at the same level; goal: at most 3
//   times the baseline;
// - Restore of such a snapshot, against the baseline's buffer inflated and
//   copied back into the layers; goal: at most 4 times;
// - a horizontal mirror of the whole map (the upper pair copied with the
//   general selection's layers, flipped and pasted over the lower half
//   between the two snapshots that make it one undo step); the budget of
//   1.5 s is reported, not a goal.
// The counters give the packed snapshot's size against its unpacked bytes
// and against the raw layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/CliffBenchMaps.h"
#include "bench/EditorBenchWorld.h"
#include "bench/MapSnapshotWorld.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionCopy.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/terrain/Terrain.h"

namespace {

using cliff_bench::kSide;
using namespace snapshot_bench;

SEditorBenchTypes& Types() {
  static SEditorBenchTypes types("vorna-ms-bench-", "Crate", 9800u);
  return types;
}

SSnapshotWorld& World() {
  Types();
  static SSnapshotWorld world;
  world.holder.MakeCurrent();
  return world;
}

void BM_SnapshotTake(benchmark::State& state) {
  SSnapshotWorld& world = World();
  CMapSnapshot snapshot;
  for (auto _ : state) {
    if (!snapshot.Take(world.map, kSnapshotAll)) {
      state.SkipWithError("Take failed");
      break;
    }
    benchmark::DoNotOptimize(snapshot.Buffer().Data());
  }
  std::vector<BYTE> raw;
  world.CopyRaw(raw);
  state.counters["packed_kb"] = static_cast<double>(snapshot.Buffer().Size()) / 1024.0;
  state.counters["unpacked_kb"] = static_cast<double>(snapshot.Buffer().UnpackedSize()) / 1024.0;
  state.counters["raw_kb"] = static_cast<double>(raw.size()) / 1024.0;
  state.counters["entities"] = static_cast<double>(world.entities.size());
}
BENCHMARK(BM_SnapshotTake)->Unit(benchmark::kMillisecond);

void BM_BaselineCopyAndDeflate(benchmark::State& state) {
  SSnapshotWorld& world = World();
  std::vector<BYTE> raw;
  std::size_t packed = 0;
  for (auto _ : state) {
    world.CopyRaw(raw);
    const std::vector<BYTE> deflated = Deflate(raw);
    packed = deflated.size();
    benchmark::DoNotOptimize(deflated.data());
  }
  state.counters["packed_kb"] = static_cast<double>(packed) / 1024.0;
  state.counters["raw_kb"] = static_cast<double>(raw.size()) / 1024.0;
}
BENCHMARK(BM_BaselineCopyAndDeflate)->Unit(benchmark::kMillisecond);

void BM_SnapshotRestore(benchmark::State& state) {
  SSnapshotWorld& world = World();
  for (auto _ : state) {
    state.PauseTiming();
    CMapSnapshot snapshot;
    const bool taken = snapshot.Take(world.map, kSnapshotAll);
    state.ResumeTiming();
    if (!taken || snapshot.Restore(world.map) != XXX_OK) {
      state.SkipWithError("Restore failed");
      break;
    }
    benchmark::DoNotOptimize(world.map->m_pVertices);
  }
}
BENCHMARK(BM_SnapshotRestore)->Unit(benchmark::kMillisecond);

void BM_BaselineInflateAndCopy(benchmark::State& state) {
  SSnapshotWorld& world = World();
  std::vector<BYTE> raw;
  world.CopyRaw(raw);
  const std::vector<BYTE> packed = Deflate(raw);
  for (auto _ : state) {
    Inflate(packed, raw);
    world.PutRaw(raw);
    benchmark::DoNotOptimize(world.map->m_pVertices);
  }
}
BENCHMARK(BM_BaselineInflateAndCopy)->Unit(benchmark::kMillisecond);

// The "Mirror" page's upper pair with "Horizontal".
void BM_MirrorWholeMapHorizontally(benchmark::State& state) {
  SSnapshotWorld& world = World();
  const std::vector<BYTE> mask = UpperHalfMask();
  const std::uint32_t layers = GeneralCopyLayers();
  long changed = 0;
  for (auto _ : state) {
    if (MirrorHorizontally(world.map, mask, layers)) ++changed;
  }
  state.counters["changed"] = static_cast<double>(changed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MirrorWholeMapHorizontally)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
