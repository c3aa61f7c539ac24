// The editor's map on a 256 x 256 map with 2,000 placed entities, in the
// editor's build:
// - the height rebuild from the layers (every entity flattening the ground
//   under its 2 x 2 footprint, then the whole map's cells recomputed)
//   against the plain cell recomputation over the whole map, the part of
//   the same work the game's map does alone; goal: at most 2 times;
// - a resize to the same size with the content moved by (1, 1) against
//   copying the map's vertex and cell buffers with memcpy; goal: at most 5
//   times.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/EditorMapBenchSite.h"
#include "editor/data/EditorMap.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kEntities = 2000;

// The map's ties: the entities, a 2 x 2 footprint for every type and no
// other tool.
class CBenchSite : public CEditorMapBenchSite {
 public:
  CBenchSite() : CEditorMapBenchSite(kEntities, kSide, false) {}
};

class CBenchDocument : public IEditorMapDocument {
 public:
  CEditorDocument* GetUndoBuffer() override { return nullptr; }
  std::vector<SMapLocation>* GetMapLocations() override { return nullptr; }
  SStartLocation* GetStartLocations() override { return nullptr; }
  void CheckStartLocations(bool) override {}
  void ReserveCursorCells(DWORD) override {}
  void GetFirstTerrain(CEditorMap&, const STextureTileSet** tiles, const STerrain** terrain) override {
    *tiles = nullptr;
    *terrain = nullptr;
  }
};

struct SBenchMap {
  SMapChainOwner owner;
  std::unique_ptr<CEditorMap> map;
  SBenchMap() : map(std::make_unique<CEditorMap>(kSide, kSide, &owner)) {
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i) map->m_BaseHeights[i] = static_cast<float>(i % 97) * 0.05f;
  }
};

void BM_RebuildHeights(benchmark::State& state) {
  CBenchSite site;
  SetEditorMapSite(&site);
  SBenchMap bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.map->RebuildHeights(true, nullptr, nullptr));
  SetEditorMapSite(nullptr);
}
BENCHMARK(BM_RebuildHeights)->Unit(benchmark::kMicrosecond);

void BM_RecalcCellsAlone(benchmark::State& state) {
  SBenchMap bench;
  bench.map->RebuildHeights(true, nullptr, nullptr);
  for (auto _ : state) {
    bench.map->RecalcCells(nullptr, nullptr);
    benchmark::DoNotOptimize(bench.map->m_pCellSummaries);
  }
}
BENCHMARK(BM_RecalcCellsAlone)->Unit(benchmark::kMicrosecond);

void BM_ResizeSameSize(benchmark::State& state) {
  CBenchSite site;
  SetEditorMapSite(&site);
  SBenchMap bench;
  CBenchDocument document;
  for (auto _ : state) bench.map->Resize(document, kSide, kSide, 1, 1);
  SetEditorMapSite(nullptr);
}
BENCHMARK(BM_ResizeSameSize)->Unit(benchmark::kMicrosecond);

void BM_CopyBuffers(benchmark::State& state) {
  SBenchMap bench;
  const CEditorMap& map = *bench.map;
  const std::size_t vertices = map.m_dwVertexCount;
  const std::size_t cells = map.m_dwCellCount;
  std::vector<SMapVertex> v(vertices);
  std::vector<SMapVertexColor> c(vertices);
  std::vector<float> layers(vertices * 6);
  std::vector<SMapCellRecord> r(cells);
  std::vector<SMapCellSummary> s(cells);
  std::vector<SCellStack> k(cells);
  std::vector<BYTE> bytes(cells + vertices);
  for (auto _ : state) {
    std::memcpy(v.data(), map.m_pVertices, vertices * sizeof(SMapVertex));
    std::memcpy(c.data(), map.m_pVertexColors, vertices * sizeof(SMapVertexColor));
    for (int i = 0; i < 4; ++i) std::memcpy(layers.data() + i * vertices, map.m_BaseHeights.data(), vertices * sizeof(float));
    std::memcpy(layers.data() + 4 * vertices, map.m_CliffToolA.data(), vertices * sizeof(DWORD));
    std::memcpy(layers.data() + 5 * vertices, map.m_CliffToolB.data(), vertices * sizeof(DWORD));
    std::memcpy(r.data(), map.m_pCells, cells * sizeof(SMapCellRecord));
    std::memcpy(s.data(), map.m_pCellSummaries, cells * sizeof(SMapCellSummary));
    std::memcpy(k.data(), map.m_pCellStacks, cells * sizeof(SCellStack));
    std::memcpy(bytes.data(), map.m_pCellBytes, cells);
    std::memcpy(bytes.data() + cells, map.m_pVertexBytes, vertices);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyBuffers)->Unit(benchmark::kMicrosecond);

}  // namespace
