// The computer player's walking distances, gate spot search and base plans
// on a 256 x 256 grid of the tests' world, each against the plain work it
// is built on, side by side in one run:
// - BM_AIMapDistanceSetTarget: CAIMapDistance::SetTarget with range 200
//   against the same path-finder flood with an empty per-cell callback
//   (counter "ratio", goal at most 1.3); then GetDistance over every cell
//   against a plain read of a byte array of the table's size ("ratio",
//   goal at most 3).
// - BM_AIGateSpotSearch: FindGateSpot over the whole range of 60 (every
//   cell scores below the stop, so the walk runs to its end) against the
//   same position walk read to its end without scoring ("ratio", goal at
//   most 3). The block scoring is the plan's constant here: the figure is
//   the walk, the even-cell filter and the area test of each even cell.
// - BM_AIBasePlanInstantiate: Instantiate of a template of the size of the
//   largest air template (nine placements, five features) over its eight
//   orientations against eight Fits of the untransformed plan ("ratio",
//   goal at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIMapDistanceMapTable.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPlaceSearch.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/AIChainElement.h"
#include "ai/plans/AIBasePlan.h"
#include "ai/plans/AIBasePlanPart.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tactics/AIDimensionGate.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr LONG kPlanBenchSide = 256;

using PlanBenchClock = std::chrono::steady_clock;

double PlanBenchSeconds(PlanBenchClock::time_point from) {
  return std::chrono::duration<double>(PlanBenchClock::now() - from).count();
}

struct SPlanBenchWorld {
  SPlanBenchWorld() {
    EnsureShapeTable();
    server = StartTestGameServer();
    world = std::make_unique<CTestWorld>(std::vector<int>{0, 1}, kPlanBenchSide / 2);
    InstallGameMapSide();
    g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    map = AIEnsureMapPart(player.get());
    record = player->GetEntityRecord(world->MapEntity());
    record->Bind(player.get(), world->MapEntity());
    shelter = AICreateShelterElement(*player, *record, world->MapEntity());
    record->apElements[eAIElementShelter] = shelter;
    map->AddElement(shelter);
  }
  ~SPlanBenchWorld() {
    map->RemoveElement(shelter);
    record->apElements[eAIElementShelter] = nullptr;
    shelter->Delete();
    record->ReleaseRecord();
    player.reset();
    RemoveGameMapSide();
    world.reset();
    delete server;
    NGameServerGlobals::Release();
  }
  MapPos Pos(SHORT x, SHORT y) const {
    MapPos pos;
    pos.FromCell(world->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }

  GameServer* server = nullptr;
  std::unique_ptr<CTestWorld> world;
  std::unique_ptr<CAIPlayer> player;
  CAIP_Map* map = nullptr;
  SAIEntity* record = nullptr;
  CAIE* shelter = nullptr;
};

void EmptyOnCell(void*, CMapGrid*, LONG, LONG) {}

void BM_AIMapDistanceSetTarget(benchmark::State& state) {
  SPlanBenchWorld bench;
  const MapPos target = bench.Pos(128, 128);
  const SAIPlaceContext walker = AIPlaceContextOf(*bench.player);
  double tables = 0;
  double floods = 0;
  double lookups = 0;
  double reads = 0;
  float sink = 0.0f;
  DWORD reached = 0;
  std::vector<BYTE> plain;
  for (auto _ : state) {
    auto start = PlanBenchClock::now();
    auto* distance = AINew<CAIMapDistance>(bench.player.get(), bench.player.get(), 200.0f);
    distance->SetTarget(target);
    tables += PlanBenchSeconds(start);
    start = PlanBenchClock::now();
    const SPathOption items[1] = {{static_cast<LONG>(CAIMapDistance::kFloodParamKind), 0.0f, nullptr}};
    const SPathOptions options{1, items};
    StartPathQuery(nullptr, nullptr, nullptr, nullptr, &EmptyOnCell, nullptr, CAIMapDistance::kFloodCellTest,
                   CAIMapDistance::kFloodLevel, 2.0f * 200.0f, 0, walker.ucMoveType, walker.ucLayer, 0, 0, 0, &target,
                   &options);
    floods += PlanBenchSeconds(start);
    // Every cell of the grid asked once, against the same count of plain
    // reads of a byte table.
    const auto* table = static_cast<const CAIMapDistance_MapTable*>(distance->m_Tables.head);
    if (plain.size() != table->GetCellCount()) plain.assign(table->GetCellCount(), 7);
    reached = 0;
    start = PlanBenchClock::now();
    for (SHORT y = 0; y < kPlanBenchSide; ++y)
      for (SHORT x = 0; x < kPlanBenchSide; ++x) {
        MapPos pos = target;
        pos.sp.x = x;
        pos.sp.y = y;
        bool hit = false;
        sink += distance->GetDistance(pos, &hit);
        reached += hit ? 1 : 0;
      }
    lookups += PlanBenchSeconds(start);
    start = PlanBenchClock::now();
    const DWORD width = table->GetWidth();
    for (SHORT y = 0; y < kPlanBenchSide; ++y)
      for (SHORT x = 0; x < kPlanBenchSide; ++x) {
        const BYTE v = plain[static_cast<DWORD>(y / 2) * width + static_cast<DWORD>(x / 2)];
        sink += v == 255 ? 99999.0f : static_cast<float>(v) * 2.0f;
        benchmark::DoNotOptimize(sink);
      }
    reads += PlanBenchSeconds(start);
    distance->Delete();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["reached"] = static_cast<double>(reached);
  state.counters["ratio"] = floods > 0 ? tables / floods : 0;
  state.counters["lookup_ratio"] = reads > 0 ? lookups / reads : 0;
}
BENCHMARK(BM_AIMapDistanceSetTarget)->Unit(benchmark::kMillisecond);

// The plan's scoring: every cell clears the nearest block a little more
// than the one before, always below the search's stop, so that every even
// cell is area-tested and the walk runs to its end.
float g_fGateBenchScore = 1.0f;
float GateBenchScore(const CAIPlayer*, const MapPos&) {
  g_fGateBenchScore += 1.0e-4f;
  return g_fGateBenchScore < 1.9f ? g_fGateBenchScore : 1.9f;
}
long g_lGateBenchAreaTests = 0;
bool (*g_pfnGateBenchArea)(const CAIPlayer*, const MapPos&, void*) = nullptr;
bool GateBenchArea(const CAIPlayer* player, const MapPos& pos, void* cache) {
  ++g_lGateBenchAreaTests;
  return g_pfnGateBenchArea(player, pos, cache);
}

void BM_AIGateSpotSearch(benchmark::State& state) {
  SPlanBenchWorld bench;
  SAIGateFacts facts = AIGetGateFacts();
  facts.pfnScore = &GateBenchScore;
  g_pfnGateBenchArea = facts.pfnAreaFree;
  facts.pfnAreaFree = &GateBenchArea;
  AISetGateFacts(&facts);
  auto* gate = AINew<CAITactics_DimensionGate>(bench.player.get(), bench.player.get());
  const MapPos centre = bench.Pos(128, 128);
  double searches = 0;
  double walks = 0;
  long cells = 0;
  long iterations = 0;
  for (auto _ : state) {
    g_fGateBenchScore = 1.0f;
    auto start = PlanBenchClock::now();
    const MapPos spot = gate->FindGateSpot(centre);
    benchmark::DoNotOptimize(spot);
    searches += PlanBenchSeconds(start);
    start = PlanBenchClock::now();
    void* walk = facts.pfnWalkOpen(centre);
    MapPos at;
    cells = 0;
    while (facts.pfnWalkNext(walk, &at)) cells += (at.sp.x & 1) == 0 && (at.sp.y & 1) == 0 ? 1 : 0;
    facts.pfnWalkRelease(walk);
    walks += PlanBenchSeconds(start);
    ++iterations;
  }
  gate->Delete();
  AISetGateFacts(nullptr);
  state.counters["even_cells"] = static_cast<double>(cells);
  state.counters["area_tests"] = iterations > 0 ? static_cast<double>(g_lGateBenchAreaTests) / iterations : 0;
  g_lGateBenchAreaTests = 0;
  state.counters["ratio"] = walks > 0 ? searches / walks : 0;
}
BENCHMARK(BM_AIGateSpotSearch)->Unit(benchmark::kMillisecond);

void BM_AIBasePlanInstantiate(benchmark::State& state) {
  SPlanBenchWorld bench;
  CAIPlayer* player = bench.player.get();
  const SEntityType* hall = &bench.world->Type(TT_BUILDING);
  const SEntityType* tower = &bench.world->Type(TT_TOWER);
  const SEntityType* mine = &bench.world->Type(TT_GOLDMINE);
  // The first air template's layout with the tests' buildings.
  auto* part = AINew<CAIPBasePlan>(player, player);
  auto* templ = AINew<CAIBasePlan>(player, player);
  templ->m_dwFlags = CAIBasePlan::kFlagTemplate;
  templ->m_sName = CAIPBasePlan::kAirTemplateName;
  const SHORT placements[9][2] = {{0, 0}, {10, -5}, {6, -4}, {2, -4}, {4, -10}, {0, -8}, {10, -11}, {10, 3}, {16, 3}};
  const SHORT features[5][2] = {{-12, -16}, {-12, 12}, {-14, 6}, {-16, 2}, {-12, -4}};
  for (const auto& f : features) templ->AddFeature(f[0], f[1], mine);
  for (int i = 0; i < 9; ++i) templ->AddPlacement(placements[i][0], placements[i][1], i == 0 ? hall : tower);
  templ->Finalise();
  part->m_Plans.AddTail(templ);
  // The untransformed plan as the orientations see the place: the same
  // placements, the features the map holds there (none).
  auto* plain = AINew<CAIBasePlan>(player, player);
  for (int i = 0; i < 9; ++i) plain->AddPlacement(placements[i][0], placements[i][1], i == 0 ? hall : tower);
  SAIBasePlanPlace place;
  place.sAnchorX = 128;
  place.sAnchorY = 128;
  place.mpPlace = bench.Pos(128, 128);
  double instantiates = 0;
  double fits = 0;
  long kept = 0;
  bool fitting = false;
  for (auto _ : state) {
    auto start = PlanBenchClock::now();
    CAIBasePlan* plan = part->Instantiate(templ, place);
    instantiates += PlanBenchSeconds(start);
    if (plan != nullptr) {
      ++kept;
      part->m_Placed.Remove(plan);
      plan->Delete();
    }
    plain->SetPlace(place);
    start = PlanBenchClock::now();
    bool all = true;
    for (int i = 0; i < 8; ++i) all = plain->Fits(-1, CellPos{0, 0, 0}, place.mpPlace.eidMap) && all;
    fits += PlanBenchSeconds(start);
    benchmark::DoNotOptimize(all);
    fitting = all;
  }
  plain->Delete();
  part->Delete();
  state.counters["plain_fits"] = fitting ? 1 : 0;
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["ratio"] = fits > 0 ? instantiates / fits : 0;
}
BENCHMARK(BM_AIBasePlanInstantiate)->Unit(benchmark::kMillisecond);

}  // namespace
