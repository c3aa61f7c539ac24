// Area queries of radius 8 with marks on a 256 x 256 world holding 5,000
// entities, beside the walk over the think chain with a distance test that
// they replace. The query must be at least ten times faster.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Times finding the entities near 64 fixed centres, once through the area query and once by
// testing the distance to every entity in the think chain. Both run on one world, built on first
// use and before the timed loops: the map entity and grid come first, then the query's marks and
// pool, then the scattered entities. Centres and radius are in grid cells, while entity positions
// are in world units, two to a cell.
constexpr LONG kSide = 256;
constexpr int kEntities = 5000;
constexpr int kRadius = 8;
constexpr int kCentres = 64;

struct SBenchWorld {
  // Members are destroyed in reverse order, so the manager goes before the shelter data, map,
  // owner and types that its entities were set up with.
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  SOnShelterData shelter{};
  CEntityManager manager;
  SEntity* mapEntity = nullptr;
  CWorldAttribute* grid = nullptr;
  std::vector<CellPos> centres;

  SBenchWorld() {
    InitFastMathTables();
    InitDistanceTable();
    // The process id keeps runs started side by side from sharing a cache folder.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("vorna-aq-bench-" + std::to_string(getpid()))).string();
    SetRangeVectorCacheFolder(folder.c_str());
    InitGridShapes();
    types[1].szName = "World";
    types[2].szName = "Ground Dimension";
    types[2].cType = 6;
    types[3].szName = "Unit";
    types[3].cType = 1;
    for (WORD i = 1; i < 4; ++i) types[i].etiIndex.index = i;
    // The 3 is the last index in use, not the vector's size of 4; entry 0 keeps its defaults.
    SetGlobalEntityTypes(types.data(), 3);
    map = std::make_unique<CMap>(kSide, kSide, &owner);
    owner.pFirstMap = map.get();
    SEntityInitStart start;
    // The lambda captures nothing, so the world reaches it through pContext. It sets mapEntity,
    // which CreateWorld and the placements below need, and enters the map entity's own Id as its
    // map.
    start.pfnLoadEntities = [](CEntityManager& m, void* context) {
      SBenchWorld* w = static_cast<SBenchWorld*>(context);
      w->mapEntity = m.NewEntity(1, &m.GetTable()[1], 2, kEntityOwnerNeutral, nullptr, w->map.get(), 0.0f);
      w->shelter.pShelterMap = w->map.get();
      w->mapEntity->apData[ED_ONSHELTER] = &w->shelter;
      w->mapEntity->mpPos.eidMap = w->mapEntity->Id;
    };
    start.pContext = this;
    manager.Init(&start);
    grid = AWorld::CreateWorld(mapEntity, kSide, kSide);
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    // A fixed scatter: a linear congruential walk over the world units.
    DWORD seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      // Gives 0 to 511 world units; halved, 511 becomes cell 255, the last on a side.
      return (seed >> 8) % static_cast<DWORD>(kSide * 2);
    };
    for (int i = 0; i < kEntities; ++i) {
      SEntity* e = manager.NewEntity(1, &manager.GetTable()[1], 3, 0, nullptr, map.get(), 0.0f);
      const float x = static_cast<float>(next());
      const float y = static_cast<float>(next());
      e->mpPos.FromCell(mapEntity->Id, static_cast<SHORT>(x / 2), static_cast<SHORT>(y / 2));
      CAOnWorld::CreateOnWorldData(e, grid);
      CAOnWorld::PlaceEntity(e, {x, y, 0.0f}, false, grid);
    }
    for (int i = 0; i < kCentres; ++i)
      centres.push_back({static_cast<SHORT>(next() / 2), static_cast<SHORT>(next() / 2), 0});
  }
};

SBenchWorld& World() {
  static SBenchWorld world;
  return world;
}

void BM_AreaQueryRadius8WithMarks(benchmark::State& state) {
  SBenchWorld& w = World();
  CGridShape* disc = FindGridShape(0);
  long found = 0;
  for (auto _ : state) {
    for (const CellPos& c : w.centres) {
      CAreaQuery* q = CAreaQuery::Begin(w.grid, c.x, c.y, disc, kRadius, nullptr, true, 1, "bench", __LINE__);
      while (SEntity* e = q->Next()) {
        benchmark::DoNotOptimize(e);
        ++found;
      }
    }
  }
  state.counters["found/query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * kCentres);
}

void BM_ThinkChainWithDistanceTest(benchmark::State& state) {
  SBenchWorld& w = World();
  const float radius = static_cast<float>(kRadius);
  long found = 0;
  for (auto _ : state) {
    for (const CellPos& c : w.centres) {
      const float cx = static_cast<float>(c.x);
      const float cy = static_cast<float>(c.y);
      for (SEntityLink* link = w.manager.GetThinkChain().pHead; link; link = link->pNext) {
        const SEntity* e = link->pEntity;
        // Halving turns world units into cells to match the centre: x 301 becomes 150.5, half a
        // cell from centre 150.
        const float dx = e->fpPos.x * 0.5f - cx;
        const float dy = e->fpPos.y * 0.5f - cy;
        if (FastSqrt(dx * dx + dy * dy) <= radius) {
          benchmark::DoNotOptimize(e);
          ++found;
        }
      }
    }
  }
  // Averages over all passes and centres. With 5,000 entities on 65,536 cells, a disc of about 201
  // cells holds roughly 15, fewer near the map's edge.
  state.counters["found/query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * kCentres);
}

}  // namespace

BENCHMARK(BM_AreaQueryRadius8WithMarks);
BENCHMARK(BM_ThinkChainWithDistanceTest);
