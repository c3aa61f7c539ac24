// The terrain statistic dialog's count on a 256 x 256 map: every vertex
// record's two layer lists walked and each type counted once per list that
// names it (CountTerrainStatistic), against a plain loop that reads the
// same records' terrain entries and counts their type indices into an
// array, in one run. The map carries three types: the ground everywhere,
// a second ground type blended into a quarter and an upper type on an
// eighth. Goal: the count takes at most 2 times the plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/dialogs/TerrainStatistic.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

constexpr LONG kTerrainStatisticSide = 256;

struct STerrainStatisticBenchMap {
  STerrainStatisticBenchMap() : map(kTerrainStatisticSide, kTerrainStatisticSide, nullptr) {
    for (WORD i = 0; i < types.size(); ++i) {
      types[i].wIndex = i;
      types[i].ucLayer = i < 2 ? 1 : 2;
    }
    CTerrain& terrain = *map.m_pTerrain;
    terrain.FillWithTerrain(&types[0]);
    for (LONG y = 0; y < terrain.m_iRows; ++y)
      for (LONG x = 0; x < terrain.m_iColumns; ++x) {
        TerrainVertex& vertex = terrain.m_pVertices[x + y * terrain.m_iColumns];
        if ((x + y) % 4 == 0) vertex.Ground.Add(&types[1], 0.5f);
        if (x % 8 == 0) vertex.Upper.Add(&types[2], 1.0f);
      }
  }
  std::array<STerrain, 3> types{};
  CEditorMap map;
};

STerrainStatisticBenchMap& TerrainStatisticBenchMap() {
  static STerrainStatisticBenchMap bench;
  return bench;
}

void BM_TerrainStatisticPlainLoop(benchmark::State& state) {
  const CTerrain& terrain = *TerrainStatisticBenchMap().map.m_pTerrain;
  std::vector<DWORD> counts(8);
  for (auto _ : state) {
    std::fill(counts.begin(), counts.end(), 0);
    for (LONG y = 0; y + 1 < terrain.m_iRows; ++y)
      for (LONG x = 0; x + 1 < terrain.m_iColumns; ++x) {
        const TerrainVertex& vertex = terrain.m_pVertices[x + y * terrain.m_iColumns];
        for (const TerrainLayerList* list : {&vertex.Ground, &vertex.Upper})
          for (DWORD i = 0; i < list->Count(); ++i) ++counts[list->aEntries[i].pTerrain->wIndex & 7];
      }
    benchmark::DoNotOptimize(counts.data());
  }
}
BENCHMARK(BM_TerrainStatisticPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_TerrainStatisticCount(benchmark::State& state) {
  const CTerrain& terrain = *TerrainStatisticBenchMap().map.m_pTerrain;
  for (auto _ : state) {
    std::vector<STerrainStatisticRow> rows = CountTerrainStatistic(terrain);
    SortTerrainStatistic(rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_TerrainStatisticCount)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
