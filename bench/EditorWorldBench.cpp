// The editor's entity world against the game's entity table, in the same
// run and on the same 256 x 256 map: filling every free cell with a small
// object through FillArea (until the table is full) against the game's
// manager creating and placing as many entities, and a rectangle query over
// the whole map against the game's cell query walking every cell. Goal:
// the editor takes at most 1.5 times the game's time for each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"

namespace {

constexpr LONG kSide = 256;

// Types: 1 the world, 2 the dimension, 3 a small object.
struct SBenchTypes {
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  SBenchTypes() {
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    InitFastMathTables();
    InitDistanceTable();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("vorna-ew-bench-" + std::to_string(getpid()))).string();
    SetRangeVectorCacheFolder(folder.c_str());
    InitGridShapes();
    types[1].szName = "World";
    types[1].cType = 5;
    types[2].szName = "Ground Dimension";
    types[2].cType = 6;
    types[3].szName = "Stone";
    types[3].cType = 3;
    for (WORD i = 1; i < 4; ++i) {
      types[i].etiIndex.index = i;
      types[i].etiIndex.dwUniqueId = 7700u + i;
    }
    SetGlobalEntityTypes(types.data(), 3);
    CreateQueryMarkBuffers();
  }
};

SBenchTypes& Types() {
  static SBenchTypes types;
  return types;
}

// The game's side: a manager, its map entity and the map's world grid.
struct SGameSide {
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  SOnShelterData shelter{};
  CEntityManager manager;
  SEntity* mapEntity = nullptr;
  CWorldAttribute* grid = nullptr;

  SGameSide() {
    map = std::make_unique<CMap>(kSide, kSide, &owner);
    owner.pFirstMap = map.get();
    SEntityInitStart start;
    start.pfnLoadEntities = [](CEntityManager& m, void* context) {
      SGameSide* side = static_cast<SGameSide*>(context);
      side->mapEntity = m.NewEntity(1, &m.GetTable()[1], 2, kEntityOwnerNeutral, nullptr, side->map.get(), 0.0f);
      side->shelter.pShelterMap = side->map.get();
      side->mapEntity->apData[ED_ONSHELTER] = &side->shelter;
      side->mapEntity->mpPos.eidMap = side->mapEntity->Id;
    };
    start.pContext = this;
    manager.Init(&start);
    grid = AWorld::CreateWorld(mapEntity, kSide, kSide);
  }
  // One object on every cell inside the margin until the table is full.
  int Fill() {
    int created = 0;
    for (SHORT y = 2; y < kSide - 2; ++y)
      for (SHORT x = 2; x < kSide - 2; ++x) {
        SEntity* e = manager.NewEntity(1, &manager.GetTable()[1], 3, 0, nullptr, map.get(), 0.0f);
        if (e == nullptr) return created;
        e->mpPos.FromCell(mapEntity->Id, x, y);
        CAOnWorld::CreateOnWorldData(e, grid);
        const float scale = static_cast<float>(kMapCellScale);
        CAOnWorld::PlaceEntity(e, {x * scale, y * scale, 0.0f}, false, grid);
        ++created;
      }
    return created;
  }
  long Walk() {
    long found = 0;
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x) {
        CCellQuery query;
        if (!query.Begin(grid, x, y)) continue;
        while (SEntity* e = query.Next()) {
          benchmark::DoNotOptimize(e);
          ++found;
        }
      }
    return found;
  }
};

// The editor's side: a world with the map's dimension.
struct SEditorSide {
  CEditorWorldHolder holder;
  SEntity* dimension = nullptr;
  DimensionGrid* grid = nullptr;
  std::vector<CellPos> area;

  SEditorSide() {
    holder.Create(false);
    dimension = holder.GetWorld()->CreateMapDimension(kSide, kSide);
    grid = holder.GetWorld()->GetDimensionGrid(dimension);
    area.reserve(static_cast<size_t>(kSide * kSide));
    for (SHORT y = 0; y < kSide; ++y)
      for (SHORT x = 0; x < kSide; ++x) area.push_back({x, y, 0});
  }
  int Fill() {
    holder.MakeCurrent();
    return holder.GetWorld()->FillArea(grid, CellPos{0, 0, 0}, area, 3, 0, nullptr, 0.0f);
  }
  long Walk() {
    holder.MakeCurrent();
    long found = 0;
    CEditorRectQuery query;
    query.Prepare();
    query.Begin(grid, 0, 0, kSide - 1, kSide - 1);
    while (SEntity* e = query.Next()) {
      benchmark::DoNotOptimize(e);
      ++found;
    }
    return found;
  }
};

void BM_GameCreateAndPlace(benchmark::State& state) {
  Types();
  long created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<SGameSide>();
    state.ResumeTiming();
    created += side->Fill();
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(created) / static_cast<double>(state.iterations());
}

void BM_EditorFillArea(benchmark::State& state) {
  Types();
  long created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<SEditorSide>();
    state.ResumeTiming();
    created += side->Fill();
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(created) / static_cast<double>(state.iterations());
}

void BM_GameCellQueryWalk(benchmark::State& state) {
  Types();
  static SGameSide* side = [] {
    auto* s = new SGameSide();
    s->Fill();
    return s;
  }();
  g_pEntityTable = side->manager.GetTable();
  long found = 0;
  for (auto _ : state) found += side->Walk();
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_EditorRectQuery(benchmark::State& state) {
  Types();
  static SEditorSide* side = [] {
    auto* s = new SEditorSide();
    s->Fill();
    return s;
  }();
  long found = 0;
  for (auto _ : state) found += side->Walk();
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_GameCreateAndPlace)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EditorFillArea)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GameCellQueryWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRectQuery)->Unit(benchmark::kMillisecond);
