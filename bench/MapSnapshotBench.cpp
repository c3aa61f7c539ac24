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
constexpr int kEntities = 3000;
constexpr int kLights = 40;

SEditorBenchTypes& Types() {
  static SEditorBenchTypes types("vorna-ms-bench-", "Crate", 9800u);
  return types;
}

struct SSnapshotWorld {
  cliff_bench::SBenchLevels levels;
  cliff_bench::STerracedMap terraced;
  CEditorMap* map = terraced.map.get();
  CEditorWorldHolder holder;
  DimensionGrid* grid = nullptr;
  CTilesetTable terrains;
  CTilesetTable* terrainsBefore = nullptr;
  std::vector<SEntity*> entities;

  SSnapshotWorld() {
    terraced.owner.pFirstMap = map;
    RebuildCliffHeights(map);
    // Two terrains the snapshot's reader finds by id.
    terrains.SetNumTerrains(2);
    terrains.GetTerrain(0)->dwId = 0x47726173u;
    terrains.GetTerrain(1)->dwId = 0x44697274u;
    terrainsBefore = SetTerrainTypeTable(&terrains);
    const STerrain* grass = terrains.GetTerrain(0);
    const STerrain* dirt = terrains.GetTerrain(1);
    const LONG stride = kSide + 1;
    TerrainVertex* vertices = map->m_pTerrain->m_pVertices;
    for (LONG y = 0; y <= kSide; ++y)
      for (LONG x = 0; x <= kSide; ++x) {
        TerrainVertex& v = vertices[x + y * stride];
        const float w = static_cast<float>((x * 7 + y * 13) % 32) / 32.0f;
        v.Ground.AddMax(grass, 1.0f - w);
        if (w > 0.0f) v.Ground.AddMax(dirt, w);
        if (map->m_pVertexColors != nullptr && (x / 16 + y / 16) % 3 == 0) {
          map->m_pVertexColors[x + y * stride].dwColor = 0x00406080u + static_cast<DWORD>(x);
          map->m_pVertexColors[x + y * stride].ucIntensity = static_cast<BYTE>(y);
        }
      }
    if (map->m_pStoredChunks != nullptr)
      for (int i = 0; i < kLights; ++i) {
        MapLight light;
        light.afPos[0] = 8.0f + 6.0f * static_cast<float>(i);
        light.afPos[2] = -(8.0f + 5.0f * static_cast<float>(i));
        light.fMaxRadius = 4.0f;
        light.dwDiffuse = 0x00FFC080u;
        light.ComputeDerived();
        map->m_pStoredChunks->lights.push_back(light);
      }
    if (BYTE* pass = PassabilityBytes(map))
      for (LONG i = 0; i < kSide * kSide; ++i) pass[i] = static_cast<BYTE>((i / 37) % 5 == 0 ? 8 : 0);
    holder.Create(false);
    holder.MakeCurrent();
    grid = holder.GetWorld()->GetDimensionGrid(holder.GetWorld()->CreateMapDimension(map, true));
    for (LONG y = 6; y < kSide - 6 && static_cast<int>(entities.size()) < kEntities; y += 4)
      for (LONG x = 6; x < kSide - 6 && static_cast<int>(entities.size()) < kEntities; x += 4) {
        SEntity* e = EditorCreateEntity(grid, 3, static_cast<float>(x), static_cast<float>(y), 0.0f, true,
                                        static_cast<float>((x * 11) % 360), 0, 0, 0, nullptr);
        if (e != nullptr) entities.push_back(e);
      }
  }

  ~SSnapshotWorld() { SetTerrainTypeTable(terrainsBefore); }

  // The layers' raw bytes, each layer appended in turn.
  void CopyRaw(std::vector<BYTE>& out) const {
    out.clear();
    auto put = [&out](const void* from, std::size_t n) {
      const std::size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, from, n);
    };
    const std::size_t vertices = static_cast<std::size_t>(kSide + 1) * (kSide + 1);
    const std::size_t cells = static_cast<std::size_t>(kSide) * kSide;
    const std::vector<MapLight>& lights = map->m_pStoredChunks->lights;
    put(lights.data(), lights.size() * sizeof(MapLight));
    const TerrainVertex* t = map->m_pTerrain->m_pVertices;
    for (std::size_t v = 0; v < vertices; ++v) {
      put(&t[v].Ground, sizeof(TerrainLayerList));
      put(&t[v].Upper, sizeof(TerrainLayerList));
    }
    put(map->m_pVertexColors, vertices * sizeof(SMapVertexColor));
    put(TerrainLayer(map), vertices * sizeof(float));
    put(map->m_CliffSquares.data(), cells * sizeof(SCliffSquare));
    put(PassabilityBytes(map), cells);
    for (const SEntity* e : entities) put(e, sizeof(SEntity));
  }

  // The same bytes back into the layers (the entities left as they are:
  // their slots are the world's).
  void PutRaw(const std::vector<BYTE>& in) {
    std::size_t at = 0;
    auto get = [&in, &at](void* to, std::size_t n) {
      std::memcpy(to, in.data() + at, n);
      at += n;
    };
    const std::size_t vertices = static_cast<std::size_t>(kSide + 1) * (kSide + 1);
    const std::size_t cells = static_cast<std::size_t>(kSide) * kSide;
    std::vector<MapLight>& lights = map->m_pStoredChunks->lights;
    get(lights.data(), lights.size() * sizeof(MapLight));
    TerrainVertex* t = map->m_pTerrain->m_pVertices;
    for (std::size_t v = 0; v < vertices; ++v) {
      get(&t[v].Ground, sizeof(TerrainLayerList));
      get(&t[v].Upper, sizeof(TerrainLayerList));
    }
    get(map->m_pVertexColors, vertices * sizeof(SMapVertexColor));
    get(TerrainLayer(map), vertices * sizeof(float));
    get(map->m_CliffSquares.data(), cells * sizeof(SCliffSquare));
    get(PassabilityBytes(map), cells);
    std::vector<BYTE> entity(sizeof(SEntity));
    for (std::size_t i = 0; i < entities.size(); ++i) get(entity.data(), sizeof(SEntity));
    benchmark::DoNotOptimize(entity.data());
  }
};

SSnapshotWorld& World() {
  Types();
  static SSnapshotWorld world;
  world.holder.MakeCurrent();
  return world;
}

std::vector<BYTE> Deflate(const std::vector<BYTE>& raw) {
  CMemoryStream source;
  source.OpenRead(raw.data(), static_cast<int>(raw.size()));
  CMemoryStream target;
  target.OpenWrite(static_cast<int>(raw.size() / 4 + 1024), 0x40000);
  CZlibPacker packer;
  packer.Pack(&target, &source, static_cast<int>(raw.size()));
  const BYTE* bytes = static_cast<const BYTE*>(target.GetBuffer());
  return std::vector<BYTE>(bytes, bytes + target.GetSize());
}

void Inflate(const std::vector<BYTE>& packed, std::vector<BYTE>& raw) {
  CMemoryStream source;
  source.OpenRead(packed.data(), static_cast<int>(packed.size()));
  CMemoryStream target;
  target.OpenWrite(static_cast<int>(raw.size()), 0x40000);
  CZlibPacker packer;
  packer.Unpack(&target, &source, static_cast<int>(packed.size()));
  const auto produced = static_cast<std::size_t>(target.GetSize());
  std::memcpy(raw.data(), target.GetBuffer(), std::min(raw.size(), produced));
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
  CEditorMap* map = world.map;
  const LONG hw = kSide / 2, hh = kSide / 2;
  std::vector<BYTE> mask(static_cast<std::size_t>(kSide) * kSide, 0);
  for (LONG y = 1; y <= hh; ++y)
    for (LONG x = 1; x <= 2 * hw - 2; ++x) mask[static_cast<std::size_t>(x + y * kSide)] = 255;
  const std::uint32_t layers = GeneralCopyLayers();
  long changed = 0;
  for (auto _ : state) {
    CMapSnapshot before;
    if (!before.Take(map, kSnapshotAll)) {
      state.SkipWithError("Take failed");
      break;
    }
    std::unique_ptr<CSelectionBuffer> copy = MakeSelectionCopy(map, mask.data(), layers);
    if (copy == nullptr) {
      state.SkipWithError("nothing copied");
      break;
    }
    copy->Transform(kCopyFlipHorizontal);
    LONG x = 2 * kSide / 4, y = 3 * kSide / 4 - 1;
    copy->map = map;
    copy->footprint = nullptr;
    copy->AlignAnchor(&x, &y);
    copy->Paste(x, y);
    CMapSnapshot after;
    after.Take(map, before.Mask());
    if (!before.Equals(after)) ++changed;
  }
  state.counters["changed"] = static_cast<double>(changed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MirrorWholeMapHorizontally)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
