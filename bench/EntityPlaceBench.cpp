// Placing entities in the editor as the unit placing tool does it, on a
// 256 x 256 map: 2,000 trees painted with a size-8 brush (15 x 15 squares a
// step) over 300 steps, each square checked (CanPlaceEntityType), made
// (EditorCreateEntity) and recorded in the step's block of change records,
// then deleted again as the deleting tool does it (a block of deleted
// records per step); against the game's manager creating and placing the
// same 2,000 entities at the same cells without checks or records, in the
// same run. Goal: at most 3 times the baseline. Also the undo and redo of
// the whole placement (replaying every block), and one brush step alone
// (the interactive budget: under 5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/EditorBenchWorld.h"
#include "bench/EntityPlaceSteps.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/worldgrid/OnWorld.h"

namespace {

using namespace place_bench;

SEditorBenchTypes& Types() {
  static SEditorBenchTypes types("vorna-ep-bench-", "Tree", 7800u);
  return types;
}

void BM_GameCreateTrees(benchmark::State& state) {
  Types();
  const std::vector<CellPos> cells = PaintedCells();
  long created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<SGameSide>();
    state.ResumeTiming();
    created += side->Create(cells);
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(created) / static_cast<double>(state.iterations());
}

void BM_EditorPaintAndDeleteTrees(benchmark::State& state) {
  Types();
  long made = 0, deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<SEditorSide>();
    state.ResumeTiming();
    made += side->Paint();
    deleted += side->Delete();
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(made) / static_cast<double>(state.iterations());
  state.counters["deleted"] = static_cast<double>(deleted) / static_cast<double>(state.iterations());
}

void BM_EditorUndoRedoPlacement(benchmark::State& state) {
  Types();
  long replayed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<SEditorSide>();
    side->Paint();
    state.ResumeTiming();
    replayed += side->Replay(true);
    replayed += side->Replay(false);
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(replayed) / static_cast<double>(state.iterations());
}

// One step of 225 squares on free ground, the interactive budget (5 ms).
void BM_EditorOneBrushStep(benchmark::State& state) {
  Types();
  long made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto side = std::make_unique<SEditorSide>();
    side->holder.MakeCurrent();
    int total = 0;
    state.ResumeTiming();
    made += side->Step(0, &total);
    state.PauseTiming();
    side.reset();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_GameCreateTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorPaintAndDeleteTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorUndoRedoPlacement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOneBrushStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
