// The expansion's searches on a 256 x 256 grid of the tests' world (128 x
// 128 map cells) with 64 expansion spots (one gold source each), 300
// elements and 6 bases: the site search from a base and the search around
// a centre, each against a plain pass over the same spots with one area
// query of radius 20 each, side by side in one run (counter "ratio", goal
// at most 4); and the land analysis of the first think against one flood
// of the path finder over every walkable cell (goal at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/expansion/AIExpansionFacts.h"
#include "ai/expansion/AILandAnalysis.h"
#include "ai/expansion/AISiteSearch.h"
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

using ExpansionBenchClock = std::chrono::steady_clock;

// Counted in map cells; the grid positions used for spawning run to twice this, 256 a side.
constexpr LONG kExpansionBenchMapSide = 128;
constexpr int kExpansionBenchSpots = 64;
constexpr int kExpansionBenchElements = 300;
constexpr int kExpansionBenchBases = 6;

double ExpansionBenchSeconds(ExpansionBenchClock::time_point from) {
  return std::chrono::duration<double>(ExpansionBenchClock::now() - from).count();
}

// What the replaced answers hand out. It is kept in a global because those answers are lambdas
// without captures and have no other way to reach the fixture.
struct SExpansionBenchState {
  std::vector<SAIExpansionSpot> spots;
  std::vector<SAISafetyElement> elements;
  std::vector<MapPos> bases;
};
SExpansionBenchState g_ExpansionBench;

// Starts from the game's own table and replaces only the answers that would need a real match. The
// rest stays as the game has it, pfnForEachNear included, so the area queries of the plain pass
// are real ones.
SAIExpansionWorld ExpansionBenchWorld() {
  SAIExpansionWorld world = AIGameExpansionWorld();
  world.pfnSpots = [](CAIPlayer&, const SEntityType*, std::vector<SAIExpansionSpot>& out) { out = g_ExpansionBench.spots; };
  // All positions lie on one land of one class, so no spot differs from another by its land.
  world.pfnLandAt = [](CAIPlayer&, const MapPos&) { return DWORD{1}; };
  world.pfnLandClass = [](CAIPlayer&, DWORD) { return DWORD{6}; };
  // The distance comes from the lookup table on the position differences, and every way counts as
  // over land. Callers may pass null for overLand.
  world.pfnMapDistance = [](CAIPlayer&, const MapPos& a, const MapPos& b, bool* overLand) {
    if (overLand != nullptr) *overLand = true;
    return CellDistanceLookup(a.sp.x - b.sp.x, a.sp.y - b.sp.y);
  };
  world.pfnSafetyElements = [](CAIPlayer&, std::vector<SAISafetyElement>& out) { out = g_ExpansionBench.elements; };
  // Walks all bases and keeps the nearest; on a tie the earlier one stays. With no bases it
  // returns false and leaves the output untouched.
  world.pfnNearestBase = [](CAIPlayer&, const MapPos& pos, bool, MapPos* base) {
    float best = 1e9f;
    for (const MapPos& b : g_ExpansionBench.bases) {
      const float d = CellDistanceLookup(b.sp.x - pos.sp.x, b.sp.y - pos.sp.y);
      if (d < best) {
        best = d;
        *base = b;
      }
    }
    return !g_ExpansionBench.bases.empty();
  };
  // Takes the first base without comparing any, so the list must not be empty.
  world.pfnLargestBase = [](CAIPlayer&, MapPos* base) {
    *base = g_ExpansionBench.bases.front();
    return true;
  };
  return world;
}

void CountNear(SEntity*, void* context) { ++*static_cast<long*>(context); }

// Sets up globals, grid and area query pool before anything is spawned, then fills the spots,
// elements and bases, and makes the player last, once the replaced table is in place.
struct SExpansionBenchWorld {
  SExpansionBenchWorld() : world({0, 1, 2}, kExpansionBenchMapSide) {
    StartBenchGlobals();
    if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
    InstallGameMapSide();
    CAreaQuery::InitPool();
    ResetPlayerRecords();
    // The global outlives a fixture; without this reset it would still hold spots that point at
    // the mines of the previous world.
    g_ExpansionBench = SExpansionBenchState();
    for (int i = 0; i < kExpansionBenchSpots; ++i) {
      // The mines form an 8 by 8 pattern, 30 grid positions apart: number 9 is spawned at (38,
      // 38), the last at (218, 218).
      const SHORT x = static_cast<SHORT>(8 + 30 * (i % 8));
      const SHORT y = static_cast<SHORT>(8 + 30 * (i / 8));
      SEntity* gold = world.Spawn(TT_GOLDMINE, 13, x, y);
      if (gold == nullptr) continue;
      SAIExpansionSpot spot;
      spot.mpPos = gold->mpPos;
      // The building spot lies 4 positions along x from the mine, while mpResource keeps the
      // mine's own position.
      spot.mpPos.sp.x = static_cast<SHORT>(spot.mpPos.sp.x + 4);
      spot.pResource = gold;
      spot.mpResource = gold->mpPos;
      g_ExpansionBench.spots.push_back(spot);
    }
    for (int i = 0; i < kExpansionBenchElements; ++i) {
      // Scatters the soldiers over 3 to 252 on both axes without random numbers, so each run sees
      // the same scene. Soldier 7 gets (12, 180). The pattern repeats after 250, so numbers 250 to
      // 299 share the positions of 0 to 49.
      const SHORT x = static_cast<SHORT>(3 + (i * 37) % 250);
      const SHORT y = static_cast<SHORT>(3 + (i * 61) % 250);
      SEntity* unit = world.Spawn(TT_SOLDIER, static_cast<BYTE>(i % 2), x, y);
      if (unit == nullptr) continue;
      SAISafetyElement element;
      element.cell = unit->mpPos.sp;
      // Odd numbers belong to player 1, the one that searches, and are marked valid; even ones
      // belong to player 0 and are marked hostile. No element carries both marks.
      element.bValid = i % 2 == 1;
      element.bHostile = i % 2 == 0;
      g_ExpansionBench.elements.push_back(element);
    }
    for (int i = 0; i < kExpansionBenchBases; ++i) {
      // With all 64 spots present this picks numbers 0, 9, 18, 27, 36 and 45, a diagonal through
      // the pattern. Each base is then moved 10 positions in y from its spot.
      MapPos base = g_ExpansionBench.spots[static_cast<std::size_t>(i * 9) % g_ExpansionBench.spots.size()].mpPos;
      base.sp.y = static_cast<SHORT>(base.sp.y + 10);
      g_ExpansionBench.bases.push_back(base);
    }
    // The table is a member because its address is handed out: it has to live until the destructor
    // has removed the player and withdrawn the table.
    table = ExpansionBenchWorld();
    AISetExpansionWorld(&table);
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  }
  ~SExpansionBenchWorld() {
    player.reset();
    AISetExpansionWorld(nullptr);
    RemoveGameMapSide();
    NGameServerGlobals::Release();
  }
  // The plain pass: one area query of radius 20 at every spot.
  long Baseline() const {
    const SAIExpansionWorld& facts = AIGetExpansionWorld();
    long found = 0;
    // The queries are centred on the mines, not on the building spots, and use the site search's
    // own radius constant, so both sides follow if that constant changes.
    for (const SAIExpansionSpot& spot : g_ExpansionBench.spots)
      facts.pfnForEachNear(spot.mpResource, CAISiteSearch::kTakenRadius, &CountNear, &found);
    return found;
  }
  CTestWorld world;
  SAIExpansionWorld table;
  std::unique_ptr<CAIPlayer> player;
};

void BM_AISiteSearchAgainstAreaQueries(benchmark::State& state) {
  SExpansionBenchWorld bench;
  CAISiteSearch search(*bench.player);
  const SEntityType* hall = &bench.world.Type(TT_BUILDING);
  double searches = 0;
  double plain = 0;
  long sink = 0;
  DWORD found = 0;
  for (auto _ : state) {
    const auto start = ExpansionBenchClock::now();
    // Argument 0 or 1 picks the search; both start at the first base, for the same building type.
    MapPos site = state.range(0) == 0
                      ? search.SearchSiteFromBase(g_ExpansionBench.bases.front(), hall, 1, 3, 7.0f, 3.0f, nullptr, false)
                      : search.SearchSiteAround(g_ExpansionBench.bases.front(), 7.0f, 3.0f, 1, hall, 0, nullptr, 3);
    searches += ExpansionBenchSeconds(start);
    found += site.IsValid() ? 1 : 0;
    const auto second = ExpansionBenchClock::now();
    sink += bench.Baseline();
    plain += ExpansionBenchSeconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["spots"] = static_cast<double>(g_ExpansionBench.spots.size());
  state.counters["elements"] = static_cast<double>(g_ExpansionBench.elements.size());
  // The share of iterations that gave a valid site: 1 means every search found one.
  state.counters["found"] = state.iterations() > 0 ? static_cast<double>(found) / state.iterations() : 0;
  state.counters["ratio"] = plain > 0 ? searches / plain : 0;
}
// 0: the search from a base; 1: the search around a centre.
BENCHMARK(BM_AISiteSearchAgainstAreaQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void CountFloodCell(void* userData, CPathCore*, CPathNode* node) {
  // The flood can report nodes of other kinds too; only cells are counted.
  if (node->kind == kNodeCell) ++*static_cast<long*>(userData);
}

void BM_AIAnalyseLandsAgainstOneFlood(benchmark::State& state) {
  SExpansionBenchWorld bench;
  g_aPlayerRecords[12].dwFlags |= kPlayerFlagActive;
  auto owner = std::make_unique<CAIPlayer>(12, nullptr, nullptr);
  CAIP_Map* map = AIEnsureMapPart(owner.get());
  SEntity* mapEntity = bench.world.MapEntity();
  SAIEntity* record = owner->GetEntityRecord(mapEntity);
  record->Bind(owner.get(), mapEntity);
  // The land map comes from the shelter element on the map entity's record, so that record is
  // bound and given the element by hand before the first analysis.
  record->apElements[eAIElementShelter] = AICreateShelterElement(*owner, *record, mapEntity);
  const auto* shelter = static_cast<const CAIE_Shelter*>(record->apElements[eAIElementShelter]);
  if (shelter->GetLandMap() == nullptr) {
    state.SkipWithError("the map has no land map");
    return;
  }
  // The flood starts where the first land was seeded.
  map->AnalyseLands();
  if (map->GetLand(1) == nullptr) {
    state.SkipWithError("the map has no land");
    return;
  }
  // A copy by value, so the start of the flood stays fixed while the loop runs the analysis again
  // and again.
  const SAILandRecord first = AILandRecordOf(*map->GetLand(1));
  MapPos seed;
  seed.FromCell(mapEntity->Id, first.mpSeed.sp.x, first.mpSeed.sp.y);
  const MapPos floodStart = PosOnGrid(seed.GetMapGrid(), seed.sp.x, seed.sp.y);
  double lands = 0;
  double flood = 0;
  long cells = 0;
  for (auto _ : state) {
    const auto start = ExpansionBenchClock::now();
    map->AnalyseLands();
    lands += ExpansionBenchSeconds(start);
    const auto second = ExpansionBenchClock::now();
    // Set back each time, so the counter shows the cells of the last flood and not a sum over the
    // iterations.
    cells = 0;
    {
      // The inner block ends the lease before the clock is read, so getting and giving back the
      // query both count as flood time.
      CPFQueryLease lease;
      lease.query()->Run(floodStart, 0, nullptr, nullptr, nullptr, nullptr, &CountFloodCell, &cells, 15, 0, kNoDistance,
                         kDefaultNodeLimit, nullptr, 0, nullptr, nullptr, 2, 0, nullptr);
    }
    flood += ExpansionBenchSeconds(second);
  }
  state.counters["lands"] = static_cast<double>(map->GetLandCount());
  state.counters["cells"] = static_cast<double>(map->GetLand(1) != nullptr ? map->GetLand(1)->dwCellCount : 0);
  state.counters["flood_cells"] = static_cast<double>(cells);
  state.counters["ratio"] = flood > 0 ? lands / flood : 0;
  // The element is deleted and its slot emptied before the record is released, and the player goes
  // last because the record came from it. All this happens while the world, owned by bench, still
  // exists.
  record->apElements[eAIElementShelter]->Delete();
  record->apElements[eAIElementShelter] = nullptr;
  record->ReleaseRecord();
  owner.reset();
}
BENCHMARK(BM_AIAnalyseLandsAgainstOneFlood)->Unit(benchmark::kMillisecond);

}  // namespace
