// The land labelling of the slot-12 computer player on the tests' world of
// 256 x 256 grid cells (128 x 128 map cells), every cell walkable:
// (1) every cell labelled from a queue of one cell per 8 x 8 block (the
// land map cleared before each run, not timed) against one plain flood of
// the same map by the path finder's query, side by side in one run
// (counter "ratio", goal at most 1.5);
// (2) 200 footprints of 3 x 3 cells whose labels were cleared (the cells of
// a building once it is gone), each queued and labelled by itself, against
// labelling the whole map once from a cleared land map (counter
// "footprints_ratio", goal below 0.2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "bench/BenchGridGlobals.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/tests/TestWorld.h"

namespace {

using LandBenchClock = std::chrono::steady_clock;

constexpr LONG kLandBenchMapSide = 128;
constexpr SHORT kLandBenchBlock = 8;
constexpr int kLandBenchFootprints = 200;
constexpr SHORT kLandBenchFootprintSide = 3;

double LandBenchSeconds(LandBenchClock::time_point from) {
  return std::chrono::duration<double>(LandBenchClock::now() - from).count();
}

void CountLandFloodCell(void* userData, CPathCore*, CPathNode* node) {
  if (node->kind == kNodeCell) ++*static_cast<long*>(userData);
}

// The tests' world with the slot-12 player's map part and the map's land
// map (its shelter element).
struct SLandBenchWorld {
  SLandBenchWorld() : world({0, 1, 2}, kLandBenchMapSide) {
    StartBenchGlobals();
    if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
    InstallGameMapSide();
    CAreaQuery::InitPool();
    ResetPlayerRecords();
    g_aPlayerRecords[12].dwFlags |= kPlayerFlagActive;
    owner = std::make_unique<CAIPlayer>(12, nullptr, nullptr);
    map = AIEnsureMapPart(owner.get());
    mapEntity = world.MapEntity();
    record = owner->GetEntityRecord(mapEntity);
    record->Bind(owner.get(), mapEntity);
    record->apElements[eAIElementShelter] = AICreateShelterElement(*owner, *record, mapEntity);
    MapPos origin;
    origin.FromCell(mapEntity->Id, 0, 0);
    land = map->LandMapOf(origin, &width, &depth);
  }
  ~SLandBenchWorld() {
    if (record->apElements[eAIElementShelter] != nullptr) record->apElements[eAIElementShelter]->Delete();
    record->apElements[eAIElementShelter] = nullptr;
    record->ReleaseRecord();
    owner.reset();
    RemoveGameMapSide();
    NGameServerGlobals::Release();
  }
  MapPos Cell(SHORT x, SHORT y) const {
    MapPos pos;
    pos.FromCell(mapEntity->Id, x, y);
    return pos;
  }
  void Clear() { std::fill(land, land + static_cast<std::size_t>(width) * depth, 0u); }
  // Every cell from one cell per block, through the queue.
  void LabelFromBlocks() {
    for (SHORT y = kLandBenchBlock / 2; y < depth; y = static_cast<SHORT>(y + kLandBenchBlock))
      for (SHORT x = kLandBenchBlock / 2; x < width; x = static_cast<SHORT>(x + kLandBenchBlock))
        map->QueueLandCell(Cell(x, y));
    map->ProcessPendingLandCells();
  }
  long LabelledCells() const {
    return static_cast<long>(std::count_if(land, land + static_cast<std::size_t>(width) * depth,
                                           [](DWORD number) { return number != 0; }));
  }
  long PlainFlood() const {
    const MapPos seed = Cell(kLandBenchBlock / 2, kLandBenchBlock / 2);
    const MapPos start = PosOnGrid(seed.GetMapGrid(), seed.sp.x, seed.sp.y);
    long cells = 0;
    CPFQueryLease lease;
    lease.query()->Run(start, 0, nullptr, nullptr, nullptr, nullptr, &CountLandFloodCell, &cells, 15, 0, kNoDistance,
                       kDefaultNodeLimit, nullptr, 0, nullptr, nullptr, 2, 0, nullptr);
    return cells;
  }

  CTestWorld world;
  std::unique_ptr<CAIPlayer> owner;
  CAIP_Map* map = nullptr;
  SEntity* mapEntity = nullptr;
  SAIEntity* record = nullptr;
  DWORD* land = nullptr;
  LONG width = 0;
  LONG depth = 0;
};

void BM_AILandLabelsAgainstOneFlood(benchmark::State& state) {
  SLandBenchWorld bench;
  if (bench.land == nullptr) {
    state.SkipWithError("the map has no land map");
    return;
  }
  double labels = 0;
  double flood = 0;
  long labelled = 0;
  long flooded = 0;
  for (auto _ : state) {
    bench.Clear();
    auto start = LandBenchClock::now();
    bench.LabelFromBlocks();
    labels += LandBenchSeconds(start);
    start = LandBenchClock::now();
    flooded = bench.PlainFlood();
    flood += LandBenchSeconds(start);
    labelled = bench.LabelledCells();
  }
  if (bench.map->GetPendingLandCellCount() != 0) state.SkipWithError("cells were left waiting");
  state.counters["ratio"] = flood > 0 ? labels / flood : 0;
  state.counters["cells"] = static_cast<double>(labelled);
  state.counters["flood_cells"] = static_cast<double>(flooded);
  state.counters["labels_ms"] = 1e3 * labels / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AILandLabelsAgainstOneFlood)->Unit(benchmark::kMillisecond);

void BM_AILandFootprintsAgainstWholeMap(benchmark::State& state) {
  SLandBenchWorld bench;
  if (bench.land == nullptr) {
    state.SkipWithError("the map has no land map");
    return;
  }
  // The footprints' corners spread over the map.
  std::vector<std::pair<SHORT, SHORT>> corners;
  for (int i = 0; i < kLandBenchFootprints; ++i)
    corners.emplace_back(static_cast<SHORT>(4 + (i * 37) % (bench.width - 8)),
                         static_cast<SHORT>(4 + (i * 61) % (bench.depth - 8)));
  double footprints = 0;
  double whole = 0;
  long left = 0;
  for (auto _ : state) {
    // The whole map from a cleared land map.
    bench.Clear();
    auto start = LandBenchClock::now();
    bench.map->QueueLandCell(bench.Cell(kLandBenchBlock / 2, kLandBenchBlock / 2));
    bench.map->ProcessPendingLandCells();
    whole += LandBenchSeconds(start);
    // The footprints cleared (not timed), then each queued and labelled.
    for (const auto& [x, y] : corners)
      for (SHORT dy = 0; dy < kLandBenchFootprintSide; ++dy)
        for (SHORT dx = 0; dx < kLandBenchFootprintSide; ++dx)
          bench.land[static_cast<std::size_t>(bench.width) * (y + dy) + (x + dx)] = 0;
    start = LandBenchClock::now();
    for (const auto& [x, y] : corners) {
      for (SHORT dy = 0; dy < kLandBenchFootprintSide; ++dy)
        for (SHORT dx = 0; dx < kLandBenchFootprintSide; ++dx)
          bench.map->QueueLandCell(bench.Cell(static_cast<SHORT>(x + dx), static_cast<SHORT>(y + dy)));
      bench.map->ProcessPendingLandCells();
    }
    footprints += LandBenchSeconds(start);
    left = static_cast<long>(bench.width) * bench.depth - bench.LabelledCells();
  }
  if (left != 0) state.SkipWithError("cells were left without a land");
  state.counters["footprints_ratio"] = whole > 0 ? footprints / whole : 0;
  state.counters["footprints_ms"] = 1e3 * footprints / static_cast<double>(state.iterations());
  state.counters["whole_ms"] = 1e3 * whole / static_cast<double>(state.iterations());
  state.counters["lands"] = static_cast<double>(bench.map->GetLandCount());
}
BENCHMARK(BM_AILandFootprintsAgainstWholeMap)->Unit(benchmark::kMillisecond);

}  // namespace
