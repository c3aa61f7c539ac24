// The computer player's records on loading and its unit sets: binding and
// setting up the records of 4,000 entities of mixed kinds (workers,
// fighters, buildings, trees) against a plain loop that walks the same
// entities and reads the same controller data pointers (the eleven the
// set-up reads); and the refresh of a unit set of 200 units against a plain
// loop that takes the mean and the largest distance of the same cells. The
// memory controls are the game's. Both pairs are timed side by side in
// one run; the ratios are the counters "ratio" (goal: at most 4 for the
// records, at most 2 for the set).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "ai/entities/AIEntity.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/player/AIPlayer.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr int kBenchEntities = 4000;
constexpr int kBenchSetUnits = 200;

using BenchClock = std::chrono::steady_clock;

// The entities of the benchmark, each carrying the data of its kind
// (markers: the set-up only asks whether they are there).
struct SBenchWorld {
  SBenchWorld() {
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_BUILDING, TT_TREE};
    for (int i = 0; i < kBenchEntities; ++i) {
      const WORD kind = kinds[i % 4];
      SEntity* e = world.Spawn(kind, static_cast<BYTE>(1 + i % 2), static_cast<SHORT>(2 + i % 60),
                               static_cast<SHORT>(2 + (i / 60) % 60));
      if (e == nullptr) continue;
      const std::vector<int> data = kind == TT_WORKER    ? std::vector<int>{ED_MOVE, ED_BUILD, ED_HARVEST}
                                    : kind == TT_SOLDIER ? std::vector<int>{ED_MOVE, ED_ATTACK, ED_SQUAREBASE}
                                    : kind == TT_BUILDING ? std::vector<int>{ED_PRODUCE, ED_ONBUILD}
                                                          : std::vector<int>{ED_ONGATHER};
      for (int d : data) e->apData[d] = &marker;
      entities.push_back(e);
    }
  }
  ~SBenchWorld() {
    for (SEntity* e : entities)
      for (void*& d : e->apData)
        if (d == &marker) d = nullptr;
  }
  CTestWorld world;
  int marker = 0;
  std::vector<SEntity*> entities;
};

// The system object and the memory controls, as the game's start-up makes
// them: the computer player's block control takes its pages from the heap
// control, as in a game.
bool BenchSystem() {
  static const bool started = [] {
    if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) return false;
    XxxInitMemoryControls();
    return true;
  }();
  return started;
}

double Seconds(BenchClock::time_point from) {
  return std::chrono::duration<double>(BenchClock::now() - from).count();
}

void BM_AIRecordsLoadPath(benchmark::State& state) {
  if (!BenchSystem()) {
    state.SkipWithError("the system object could not be made");
    return;
  }
  SBenchWorld bench;
  ResetPlayerRecords();
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
  double records = 0, plain = 0;
  std::uintptr_t sink = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    state.ResumeTiming();
    const auto start = BenchClock::now();
    for (SEntity* e : bench.entities) {
      SAIEntity* record = player->GetEntityRecord(e);
      record->Bind(player.get(), e);
      record->SetUpElements();
    }
    records += Seconds(start);
    const auto second = BenchClock::now();
    for (SEntity* e : bench.entities) {
      SAIEntity* record = player->GetEntityRecord(e);
      for (int d : {ED_WORLD, ED_ONWORLD, ED_ONSHELTER, ED_ONBUILD, ED_HARVEST, ED_PRODUCE, ED_BUILD, ED_MOVE,
                    ED_ATTACK, ED_SQUAREBASE, ED_ONGATHER})
        sink += reinterpret_cast<std::uintptr_t>(e->apData[d]) >> 4;
      sink += reinterpret_cast<std::uintptr_t>(record) & 1u;
    }
    plain += Seconds(second);
    state.PauseTiming();
    player.reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["entities"] = static_cast<double>(bench.entities.size());
  state.counters["ratio"] = plain > 0 ? records / plain : 0;
}
BENCHMARK(BM_AIRecordsLoadPath)->Unit(benchmark::kMicrosecond);

// The refresh as the tests' world gives it: with the grid-shape table built
// (state.range(0) 1, as in a game: the footprints are measured) or not (0:
// straight distances).
void BM_AIUnitSetRefresh(benchmark::State& state) {
  if (!BenchSystem()) {
    state.SkipWithError("the system object could not be made");
    return;
  }
  const bool shapes = state.range(0) != 0;
  const bool madeShapes = shapes && FindGridShape(0) == nullptr;
  if (madeShapes) InitGridShapes();
  if (shapes) {
    // The shape distances come from the distance table.
    InitFastMathTables();
    InitDistanceTable();
  }
  SBenchWorld bench;
  ResetPlayerRecords();
  auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  CAIEntityIdHeap set(player.get());
  std::vector<CellPos> cells;
  for (int i = 0; i < kBenchSetUnits; ++i) {
    SEntity* e = bench.entities[static_cast<std::size_t>(i) * 4 % bench.entities.size()];
    SAIEntity* record = player->GetEntityRecord(e);
    record->Bind(player.get(), e);
    set.Add(record, 1);
    cells.push_back(e->mpPos.GetCell());
  }
  double refresh = 0, plain = 0;
  float sink = 0;
  for (auto _ : state) {
    ++player->m_dwPassStamp;
    const auto start = BenchClock::now();
    sink += set.GetRadius();
    refresh += Seconds(start);
    const auto second = BenchClock::now();
    long long sx = 0, sy = 0;
    for (const CellPos& c : cells) {
      sx += c.x;
      sy += c.y;
    }
    const float mx = static_cast<float>(sx / static_cast<long long>(cells.size()));
    const float my = static_cast<float>(sy / static_cast<long long>(cells.size()));
    float largest = 0;
    for (const CellPos& c : cells) {
      const float dx = c.x - mx, dy = c.y - my;
      largest = std::max(largest, 0.5f * std::sqrt(dx * dx + dy * dy));
    }
    sink += largest;
    plain += Seconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["units"] = kBenchSetUnits;
  state.counters["ratio"] = plain > 0 ? refresh / plain : 0;
  set.Clear();
  for (SEntity* e : bench.entities) player->GetEntityRecord(e)->Unbind();
  if (madeShapes) FreeGridShapes();
}
BENCHMARK(BM_AIUnitSetRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
