// The computer player's threat-aware path across a 256 x 256 world whose
// middle third (a square of 148 x 148 cells) lies under enemy power,
// against the plain path query (flag 0x04) over the same start and goal,
// timed side by side in one run: counter "ratio" (goal: at most 1.6).
// Then the query of a group that stands beside its earlier path and
// rejoins it, against a fresh threat-aware query from the same place to
// the same goal: counter "ratio" (goal: at most 0.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr LONG kPathBenchSide = 256;
// The square under power: 148 x 148 cells, a third of the map.
constexpr SHORT kPowerFirst = 54;
constexpr SHORT kPowerLast = 202;
// The band beside the way: rows 0 to 85, the top third.
constexpr SHORT kBesideLast = 85;
// Power units every 8 cells, each reaching 4 power cells.
constexpr SHORT kPowerStep = 8;
constexpr LONG kPowerReach = 4;

using PathBenchClock = std::chrono::steady_clock;

double PathBenchSeconds(PathBenchClock::time_point from) {
  return std::chrono::duration<double>(PathBenchClock::now() - from).count();
}

// The nodes the last query's search made (the core of the query pool's
// last returned query).
LONG LastSearchNodes() {
  return g_CPFQueryPool.m_pFree != nullptr ? g_CPFQueryPool.m_pFree->m_pCore->m_iLastNodeCount : 0;
}

// Where the power lies: the middle square across the straight way, or the
// band of the top third beside it.
enum class EPowerField { eAcross, eBeside };

struct SPathBenchWorld {
  explicit SPathBenchWorld(EPowerField field = EPowerField::eAcross) {
    EnsureShapeTable();
    server = StartTestGameServer();
    // A map of 128 x 128 map cells: a path grid of 256 x 256 cells, which
    // the power grid covers (a power cell for 2 x 2 of them).
    world = std::make_unique<CTestWorld>(std::vector<int>{0, 1}, kPathBenchSide / 2);
    InstallGameMapSide();
    AWorld::CreateWorld(world->MapEntity(), kPathBenchSide / 2, kPathBenchSide / 2);
    g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    player->SetMode(kAIModeSelfDriven);
    SAIEntity* map = player->GetEntityRecord(world->MapEntity());
    map->Bind(player.get(), world->MapEntity());
    map->apElements[eAIElementWorld] = AICreateWorldElement(*player, *map, world->MapEntity());
    CAIE_World* grid = AIGetWorldElement(player.get(), Pos(0, 0));
    const SHORT x0 = field == EPowerField::eAcross ? kPowerFirst + 8 : 4;
    const SHORT x1 = field == EPowerField::eAcross ? kPowerLast - 8 : kPathBenchSide - 4;
    const SHORT y0 = field == EPowerField::eAcross ? kPowerFirst + 8 : 4;
    const SHORT y1 = field == EPowerField::eAcross ? kPowerLast - 8 : kBesideLast - 8;
    for (SHORT y = y0; y <= y1; y = static_cast<SHORT>(y + kPowerStep))
      for (SHORT x = x0; x <= x1; x = static_cast<SHORT>(x + kPowerStep)) {
        SEntity* e = world->Spawn(TT_SOLDIER, 0, x, y);
        if (e == nullptr) continue;
        SAIEntity* record = player->GetEntityRecord(e);
        record->Bind(player.get(), e);
        auto* unit = static_cast<CAIE_WorldUnit*>(AICreateWorldUnitElement(*player, *record, e));
        record->apElements[eAIElementWorldUnit] = unit;
        unit->m_Wanted.sX = static_cast<SHORT>(x / 2);
        unit->m_Wanted.sY = static_cast<SHORT>(y / 2);
        unit->m_Wanted.eidWorld = world->MapEntity()->Id;
        unit->m_Wanted.lInner = kPowerReach;
        unit->m_Wanted.lOuter = kPowerReach + 2;
        unit->m_Wanted.Weights = {AIPowerCount(2.0f), 0};
        grid->AddUnitPower(unit);
      }
    SEntity* leadEntity = world->Spawn(TT_SOLDIER, 1, 10, 128);
    lead = player->GetEntityRecord(leadEntity);
    lead->Bind(player.get(), leadEntity);
    mapPart = AIEnsureMapPart(player.get());
  }
  ~SPathBenchWorld() {
    player.reset();
    RemoveGameMapSide();
    AWorld::DeleteWorld(world->MapEntity());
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
  SAIEntity* lead = nullptr;
  CAIP_Map* mapPart = nullptr;
};

void ThreatAgainstPlain(benchmark::State& state, EPowerField field, SHORT row) {
  SPathBenchWorld bench(field);
  const MapPos start = bench.Pos(10, row);
  const MapPos goal = bench.Pos(246, row);
  bench.lead->pEntity->mpPos = start;
  WaypointList path;
  path.Init(999);
  double threat = 0, plain = 0;
  LONG threatNodes = 0, plainNodes = 0, threatSearch = 0, plainSearch = 0;
  for (auto _ : state) {
    const auto first = PathBenchClock::now();
    FindThreatAwarePath(*bench.mapPart, start, &goal, bench.lead, &path, 0, nullptr, 0, 0, nullptr);
    threat += PathBenchSeconds(first);
    threatNodes = path.m_iCount;
    threatSearch = LastSearchNodes();
    const auto second = PathBenchClock::now();
    FindThreatAwarePath(*bench.mapPart, start, &goal, bench.lead, &path, kAIPathPlain, nullptr, 0, 0, nullptr);
    plain += PathBenchSeconds(second);
    plainNodes = path.m_iCount;
    plainSearch = LastSearchNodes();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = plain > 0 ? threat / plain : 0;
  state.counters["threat_ms"] = threat / n * 1e3;
  state.counters["plain_ms"] = plain / n * 1e3;
  state.counters["threat_nodes"] = threatNodes;
  state.counters["plain_nodes"] = plainNodes;
  state.counters["threat_search"] = threatSearch;
  if (const CMapGrid* grid = GridOfPos(start)) state.counters["grid_side"] = grid->m_dwColumns;
  state.counters["plain_search"] = plainSearch;
}

// The straight way crosses the square: the path goes around it.
void BM_AIThreatPathAgainstPlain(benchmark::State& state) { ThreatAgainstPlain(state, EPowerField::eAcross, 128); }
BENCHMARK(BM_AIThreatPathAgainstPlain)->Unit(benchmark::kMillisecond);

// The straight way runs 15 cells beside the band: the same path, the
// callbacks' own cost.
void BM_AIThreatPathBesideAgainstPlain(benchmark::State& state) {
  ThreatAgainstPlain(state, EPowerField::eBeside, 100);
}
BENCHMARK(BM_AIThreatPathBesideAgainstPlain)->Unit(benchmark::kMillisecond);

void BM_AIThreatPathRejoinAgainstFresh(benchmark::State& state) {
  SPathBenchWorld bench;
  const MapPos start = bench.Pos(10, 128);
  const MapPos goal = bench.Pos(246, 128);
  WaypointList earlier;
  earlier.Init(999);
  FindThreatAwarePath(*bench.mapPart, start, &goal, bench.lead, &earlier, 0, nullptr, 0, 0, nullptr);
  // The group stands 8 cells beside the earlier path's node 40.
  const LONG index = 40;
  const WaypointNode* node = earlier.NodeAt(index);
  const MapPos beside = bench.Pos(node->x, static_cast<SHORT>(node->y + (node->y < 128 ? 8 : -8)));
  bench.lead->pEntity->mpPos = beside;
  WaypointList path;
  path.Init(999);
  double rejoin = 0, fresh = 0;
  LONG crossed = 0;
  for (auto _ : state) {
    const auto first = PathBenchClock::now();
    crossed = FindThreatAwarePath(*bench.mapPart, beside, &goal, bench.lead, &path, 0, &earlier, index, 10, nullptr);
    rejoin += PathBenchSeconds(first);
    const auto second = PathBenchClock::now();
    FindThreatAwarePath(*bench.mapPart, beside, &goal, bench.lead, &path, 0, nullptr, 0, 0, nullptr);
    fresh += PathBenchSeconds(second);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = fresh > 0 ? rejoin / fresh : 0;
  state.counters["rejoin_ms"] = rejoin / n * 1e3;
  state.counters["fresh_ms"] = fresh / n * 1e3;
  state.counters["crossed"] = crossed;
  state.counters["earlier_nodes"] = earlier.m_iCount;
}
BENCHMARK(BM_AIThreatPathRejoinAgainstFresh)->Unit(benchmark::kMillisecond);

}  // namespace
