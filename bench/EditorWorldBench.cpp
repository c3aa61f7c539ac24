// The editor's entity world against the game's entity table, in the same
// run and on the same 256 x 256 map: filling every free cell with a small
// object through FillArea (until the table is full) against the game's
// manager creating and placing as many entities, and a rectangle query over
// the whole map against the game's cell query walking every cell. Goal:
// the editor takes at most 1.5 times the game's time for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/EditorBenchWorld.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/worldgrid/OnWorld.h"

namespace {

constexpr LONG kSide = kEditorBenchSide;

// Types: 1 the world, 2 the dimension, 3 a small object.
SEditorBenchTypes& Types() {
  static SEditorBenchTypes types("vorna-ew-bench-", "Stone", 7700u);
  return types;
}

struct SGameSide : SGameBenchWorld {
  // One object on every cell inside the margin until the table is full.
  int Fill() {
    int created = 0;
    for (SHORT y = 2; y < kSide - 2; ++y)
      for (SHORT x = 2; x < kSide - 2; ++x) {
        if (!PlaceObject(x, y)) return created;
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
