// The expansion spots of the three races on a 256 x 256 grid of the tests'
// world with 40 gold fields (one source each, spread over the map): the
// map part's spot search (for each race and field the path finder's wave
// of radius 50 from the source, the placement test, the shaped distances
// and the area query around each kept even cell near a gem source)
// against the same 120 waves read to their end with no scoring, side by
// side in one run; /0 gold fields only, /1 with a gem source beside every
// fourth field. Counter "ratio" (goal: at most 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIMapPart.h"
#include "bench/BenchGridGlobals.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/TestWorld.h"

namespace {

using SpotBenchClock = std::chrono::steady_clock;

constexpr int kSpotBenchFields = 40;
// The tests' world of 128 x 128 map cells has a grid of 256 x 256.
constexpr LONG kSpotBenchMapSide = 128;

double SpotBenchSeconds(SpotBenchClock::time_point from) {
  return std::chrono::duration<double>(SpotBenchClock::now() - from).count();
}

// The world's facts, the area queries counted and, in the second run, a
// gem source beside every fourth field (another mine that answers kind 3).
SAIExpansionFacts g_SpotBenchFacts;
std::vector<const SEntity*> g_SpotBenchGems;
bool SpotBenchKind(const SEntity* entity, LONG kind) {
  return kind == CAIP_Map::kGemKind &&
         std::find(g_SpotBenchGems.begin(), g_SpotBenchGems.end(), entity) != g_SpotBenchGems.end();
}
void (*g_pfnSpotBenchNear)(const MapPos&, LONG, void (*)(SEntity*, void*), void*) = nullptr;
long g_lSpotBenchQueries = 0;
void SpotBenchNear(const MapPos& centre, LONG radius, void (*visit)(SEntity*, void*), void* context) {
  ++g_lSpotBenchQueries;
  g_pfnSpotBenchNear(centre, radius, visit, context);
}

// The plain wave the spot search starts for a field, read to its end.
LONG SpotBenchWave(const MapPos& start) {
  CPlasmaPos* wave = CPlasmaPos::Init(__FILE__, __LINE__);
  const SMoveClass* walker = GetMoveClass(0);
  wave->Start(2, start, nullptr, nullptr, 0, walker != nullptr ? walker->ucLayer : 0, 15,
              2.0f * static_cast<float>(CAIP_Map::kFloodRadius), 1, nullptr);
  LONG cells = 0;
  MapPos cell;
  while (wave->Next(&cell)) cells += (cell.sp.x & 1) == 0 && (cell.sp.y & 1) == 0 ? 1 : 0;
  CPlasmaPos::Release(wave);
  return cells;
}

void BM_AIExpansionSpotsAgainstWaves(benchmark::State& state) {
  StartBenchGlobals();
  if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
  {
    CTestWorld world({0, 1, 2}, kSpotBenchMapSide);
    InstallGameMapSide();
    std::vector<SAIExpansionField> fields;
    for (int i = 0; i < kSpotBenchFields; ++i) {
      const SHORT x = static_cast<SHORT>(17 + 30 * (i % 8));
      const SHORT y = static_cast<SHORT>(21 + 50 * (i / 8));
      SEntity* mine = world.Spawn(TT_GOLDMINE, 13, x, y);
      if (mine != nullptr) fields.push_back(SAIExpansionField{{mine}});
      if (state.range(0) != 0 && i % 4 == 0)
        if (SEntity* gem = world.Spawn(TT_GOLDMINE, 13, static_cast<SHORT>(x + 6), y)) g_SpotBenchGems.push_back(gem);
    }
    const SEntityType& hall = world.Type(TT_BUILDING);
    CAIP_Map map(nullptr);
    g_SpotBenchFacts = AIExpansionFacts();
    g_pfnSpotBenchNear = g_SpotBenchFacts.pfnForEachNear;
    g_SpotBenchFacts.pfnForEachNear = &SpotBenchNear;
    g_SpotBenchFacts.pfnHasResourceOfKind = &SpotBenchKind;
    AISetExpansionFacts(&g_SpotBenchFacts);
    long iterations = 0;
    double spots = 0;
    double waves = 0;
    LONG sink = 0;
    DWORD found = 0;
    for (auto _ : state) {
      const auto start = SpotBenchClock::now();
      g_AISpotTables.Reset();
      for (int race = 0; race < CAISpotTables::kRaceCount; ++race) map.ComputeSpots(&hall, race, fields);
      spots += SpotBenchSeconds(start);
      found = g_AISpotTables.Get(0)->dwCount;
      ++iterations;
      const auto second = SpotBenchClock::now();
      for (int race = 0; race < CAISpotTables::kRaceCount; ++race)
        for (const SAIExpansionField& field : fields) sink += SpotBenchWave(field.goldSources.front()->mpPos);
      waves += SpotBenchSeconds(second);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["fields"] = static_cast<double>(fields.size());
    state.counters["spots"] = static_cast<double>(found);
    state.counters["area_queries"] = iterations > 0 ? static_cast<double>(g_lSpotBenchQueries) / iterations : 0;
    AISetExpansionFacts(nullptr);
    state.counters["gems"] = static_cast<double>(g_SpotBenchGems.size());
    g_SpotBenchGems.clear();
    g_lSpotBenchQueries = 0;
    state.counters["ratio"] = waves > 0 ? spots / waves : 0;
    g_AISpotTables.Reset();
    RemoveGameMapSide();
  }
  NGameServerGlobals::Release();
}
// 0: gold fields only; 1: a gem source beside every fourth field.
BENCHMARK(BM_AIExpansionSpotsAgainstWaves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
