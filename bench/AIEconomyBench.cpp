// The computer player's economy, each call timed beside a plain baseline
// in the same run: the depot refresh of one town hall among 60 sources and
// 40 gatherers (all on the world grid; the refresh runs the game's area
// query) against one area query of radius 20 around the hall over the same
// entities; the builder choice over 200 workers against one plain pass over
// the same workers that scores each own worker as the choice does (its
// distance to the site and the penalty of what it harvests) and keeps the
// best; the
// producer search over 20 producers against a pass over the 20 that reads
// what the search reads of each (its room, its queue and whether it makes
// the type); the production checks' producer choice over 60 producers
// that all make the type against a pass over the 60 that reads the same
// answers and distance entries and keeps the nearest. The world's other
// answers come from tables, as in the economy's tests. The ratios are the
// counters "ratio" (goals: at most 3, 2, 2 and 2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIProducer.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityQuery.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/tests/TestWorld.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time cannot lower the sums the
// benchmarks build from these intervals.
double Seconds(BenchClock::time_point from) {
  return std::chrono::duration<double>(BenchClock::now() - from).count();
}

// The world's answers of the benchmark: every entity's role by slot.
struct SBenchFacts {
  // Both tables are static because the answers below are lambdas without captures, turned into
  // plain function pointers that can reach no object. Only one SBenchEconomy can use them at a
  // time, and each constructor fills them anew.
  static inline std::vector<BYTE> role;  // 1 source, 2 gatherer, 3 producer
  // The meaning follows the role in the same slot: for a source it is the resource kind, 0 to 3
  // here; for a producer it is 1 if it makes the type asked for and 0 if not. Other slots keep -1.
  static inline std::vector<LONG> kind;
  // A null entity or a slot beyond the table has no role, so the answers fall back to their empty
  // values. Before the first fixture the table is empty and the test is false for every entity.
  static bool Is(const SEntity* e, BYTE r) { return e != nullptr && e->Id.wId < role.size() && role[e->Id.wId] == r; }
  // Built on the first call and kept until the program ends, so the address given to
  // AISetEconomyFacts stays valid from one fixture to the next. The lambdas look up role and kind
  // at each call, so refilling those two vectors is enough to serve a new world.
  static const SAIEconomyFacts& Facts() {
    static const SAIEconomyFacts s_Facts = {
        .pfnResourceKind = [](const SEntity* e) { return Is(e, 1) ? kind[e->Id.wId] : -1; },
        .pfnResourceAmount = [](const SEntity* e) { return Is(e, 1) ? 500.0f : 0.0f; },
        .pfnHasGatherData = [](const SEntity* e) { return Is(e, 1); },
        .pfnGatherPlaces = [](const SEntity* e) { return Is(e, 1) ? 4 : 0; },
        .pfnMaxGatherers = [](const SEntity* e) { return Is(e, 1) ? 4.0f : 0.0f; },
        .pfnBaseHarvestValue = [](const SEntity* e) { return Is(e, 1) ? 1.0f : 0.0f; },
        .pfnGatherBusy = [](const SEntity*) { return true; },
        .pfnIsGarrisonHost = [](const SEntity*) { return false; },
        .pfnHasHarvestData = [](const SEntity* e) { return Is(e, 2); },
        .pfnCanHarvestKind = [](const SEntity* e, LONG) { return Is(e, 2); },
        .pfnHarvestingKind = [](const SEntity* e) { return Is(e, 2) ? static_cast<LONG>(e->Id.wId % 2) : -1; },
        .pfnHarvestPhase = [](const SEntity* e) { return Is(e, 2) ? 0 : -1; },
        .pfnCarryCapacity = [](const SEntity*, LONG) { return 10.0f; },
        .pfnHarvestWorkTime = [](const SEntity*, LONG) { return 500.0f; },
        .pfnHarvestAmount = [](const SEntity*) { return 1.0f; },
        .pfnHarvestHome = [](const SEntity*) -> SEntity* { return nullptr; },
        .pfnIsInsideBuilding = [](const SEntity*) { return false; },
        .pfnHarvestFactors =
            [](BYTE, LONG, float* a, float* b) {
              *a = 1.0f;
              *b = 1.0f;
            },
        .pfnFootprintDistance =
            [](const SEntity* a, const SEntity* b) {
              // The straight line between the two positions, whatever the size of the footprints:
              // 3 apart in x and 4 apart in y gives 5.
              const float dx = static_cast<float>(a->spPos.x - b->spPos.x);
              const float dy = static_cast<float>(a->spPos.y - b->spPos.y);
              return std::sqrt(dx * dx + dy * dy);
            },
        .pfnLandId = [](const SEntity*) { return 0; },
        .pfnLandAt = [](const MapPos&) { return 0; },
        .pfnForEachNear = AIGameEconomyFacts().pfnForEachNear,
        .pfnConstructionProgress = [](const SEntity*) { return -1.0f; },
        .pfnIsBuilt = [](const SEntity*) { return true; },
        .pfnCanPlace = [](const SEntityType*, const MapPos&, BYTE) { return true; },
        .pfnCanAfford = [](BYTE, const SEntityType*, bool) { return true; },
        .pfnHasHeadroom = [](BYTE, const SEntityType*) { return true; },
        .pfnStock = [](BYTE, int) { return 100.0f; },
        .pfnHasProduceData = [](const SEntity* e) { return Is(e, 3); },
        .pfnFreeProducePlaces = [](const SEntity* e) { return Is(e, 3) ? 1 : 0; },
        .pfnQueuedProductions = [](const SEntity*) { return 1; },
        .pfnQueueRemaining = [](const SEntity*) { return 1000.0f; },
        // Only the last producer makes the type: the search walks all 20.
        .pfnCanProduceType = [](SEntity* e, const SEntityType*, bool, bool, bool) { return kind[e->Id.wId] == 1; },
        .pfnIsProducingType = [](const SEntity*, const SEntityType*) { return false; },
        .pfnRallyPoint = [](const SEntity*, MapPos*) { return false; },
    };
    return s_Facts;
  }
};

// The scene each benchmark builds before its timed loop. The order in the constructor matters:
// lookup tables and grid first, then the answers, then the player and its parts, and the entities
// last, because Spawn needs the grid and the role table and Element needs the player.
struct SBenchEconomy {
  // The producers; with allMake every one makes the type (else the last).
  explicit SBenchEconomy(int producerCount = 20, bool allMake = false) {
    InitFastMathTables();
    InitDistanceTable();
    // The process id in the name keeps two runs at the same time from sharing a folder. It is set
    // before InitGridShapes so that the shapes are built with this folder in place.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("vorna-eco-bench-" + std::to_string(getpid()))).string();
    SetRangeVectorCacheFolder(folder.c_str());
    InitGridShapes();
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    // Picks the attribute that belongs to this world's map. If none matches, grid stays null, and
    // Spawn and the destructor then leave out the on-world data.
    for (CWorldAttribute* attribute : GetWorldAttributes())
      if (attribute->GetMapEntity() == world.MapEntity()) grid = attribute;
    ResetPlayerRecords();
    // The vectors outlive a fixture, so roles of the previous world are wiped here. This must come
    // before the first Spawn, which writes by slot without a range check and relies on the full
    // table size.
    SBenchFacts::role.assign(kEntityTableSize, 0);
    SBenchFacts::kind.assign(kEntityTableSize, -1);
    AISetEconomyFacts(&SBenchFacts::Facts());
    // Slot 1 is also the owner Spawn gives to every entity, so all workers and producers belong to
    // this player.
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    AIEnsureResMgr(player.get());
    AIEnsureWorkers(player.get());
    AIEnsureProduction(player.get());
    SBuildableType buildable;
    buildable.eti.dwUniqueId = world.Type(TT_BUILDING).etiIndex.dwUniqueId;
    // The worker type has to list the building as buildable, by its unique id, because
    // BM_AIBuilderChoice asks for builders of exactly that type. The shell is made only if the
    // type has none, and the entry is added to whatever list is there.
    if (world.Type(TT_WORKER).BuildShell == nullptr) world.Type(TT_WORKER).BuildShell = std::make_unique<BuildShell>();
    world.Type(TT_WORKER).BuildShell->buildableTypes.push_back(buildable);
    // Role 0 keeps the hall out of the tables: it counts neither as a source nor as a gatherer or
    // producer, and serves only as the centre of the depot.
    hall = Spawn(TT_BUILDING, 40, 40, 0);
    depot = static_cast<CAIE_Depot*>(Element(hall, eAIElementDropOff, &AICreateDepotElement));
    // Two rows of 30 trees, one on each side of the hall in y: tree 0 stands at cell (25, 28),
    // tree 30 at (25, 48). The kinds go round 0 to 3, so each kind has 15 trees.
    for (int i = 0; i < 60; ++i) {
      SEntity* e = Spawn(TT_TREE, static_cast<SHORT>(25 + i % 30), static_cast<SHORT>(28 + (i / 30) * 20), 1);
      SBenchFacts::kind[e->Id.wId] = i % 4;
      Element(e, eAIElementResourceSource, &AICreateSourceElement);
    }
    // Workers 0 to 39 stand in two rows beside the hall, at y 38 and 42; worker 25 is at (35, 42).
    // The other 160 fill rows 5 to 8, far from it: worker 60 is at (5, 6), worker 199 at (24, 8).
    for (int i = 0; i < 200; ++i) {
      // The first 40 gather around the hall.
      SEntity* e = i < 40 ? Spawn(TT_WORKER, static_cast<SHORT>(30 + i % 20), static_cast<SHORT>(38 + i / 20 * 4), 2)
                          : Spawn(TT_WORKER, static_cast<SHORT>(5 + i % 60), static_cast<SHORT>(5 + i / 60), 2);
      // The pointer only has to be non-null to mark the worker as a builder; there is no build
      // data behind it. The destructor clears it again before the world goes.
      e->apData[ED_BUILD] = &marker;
      Element(e, eAIElementHarvester, &AICreateGathererElement);
      workers.push_back(static_cast<CAIE_Builder*>(Element(e, eAIElementBuilder, &AICreateRegisteredBuilder)));
    }
    // Rows of 30 producers, two cells apart in x and four in y: producer 31 stands at (12, 64).
    // With 20 there is one row, with 60 there are two.
    for (int i = 0; i < producerCount; ++i) {
      SEntity* e = Spawn(TT_BUILDING, static_cast<SHORT>(10 + i % 30 * 2), static_cast<SHORT>(60 + i / 30 * 4), 3);
      // The condition groups as (allMake or last) ? 1 : 0. With 20 producers and allMake false,
      // number 19 alone gets 1.
      SBenchFacts::kind[e->Id.wId] = allMake || i == producerCount - 1 ? 1 : 0;
      producers.push_back(static_cast<CAIE_Producer*>(Element(e, eAIElementProducer, &AICreateProducerElement)));
    }
    site.FromCell(world.MapEntity()->Id, 40, 30);
  }
  // The player goes first, while the entities its records and elements were bound to still exist.
  // Then the marker pointers and the on-world data are removed, and the world itself follows as
  // the last member to be destroyed.
  ~SBenchEconomy() {
    player.reset();
    for (SEntity* e : entities) {
      e->apData[ED_BUILD] = nullptr;
      if (grid != nullptr) CAOnWorld::DeleteOnWorldData(e);
    }
    AISetEconomyFacts(nullptr);
  }
  // The role is stored under the entity's slot before the entity is put on the grid, so the
  // answers already know it by then. The entity is also listed for the destructor's clean-up.
  SEntity* Spawn(WORD type, SHORT x, SHORT y, BYTE role) {
    SEntity* e = world.Spawn(type, 1, x, y);
    SBenchFacts::role[e->Id.wId] = role;
    if (grid != nullptr) {
      CAOnWorld::CreateOnWorldData(e, grid);
      // World units: two to a cell.
      CAOnWorld::PlaceEntity(e, {2.0f * x, 2.0f * y, 0.0f}, false, grid);
    }
    entities.push_back(e);
    return e;
  }
  // Makes one element and stores it in the entity's record. Slot and factory must belong together,
  // since callers cast the result to the concrete class without a check. A worker passes through
  // twice, for harvester and builder, and its record is bound to the same player and entity both
  // times.
  CAIE* Element(SEntity* e, EAIEntityElement slot, PFN_AIELEMENTFACTORY factory) {
    SAIEntity* record = player->GetEntityRecord(e);
    record->Bind(player.get(), e);
    record->apElements[slot] = factory(*player, *record, e);
    return record->apElements[slot];
  }

  // Declared first, so it is built before the constructor's body runs and destroyed after all
  // other members; the entity pointers below stay valid for as long as the fixture lives.
  CTestWorld world;
  CWorldAttribute* grid = nullptr;
  int marker = 0;
  std::unique_ptr<CAIPlayer> player;
  SEntity* hall = nullptr;
  CAIE_Depot* depot = nullptr;
  std::vector<SEntity*> entities;
  std::vector<CAIE_Builder*> workers;
  std::vector<CAIE_Producer*> producers;
  MapPos site;
};

// The time the library reports covers both halves of an iteration; only the two sums kept here
// tell them apart. The results flow into sink so that the compiler cannot drop either half.
void BM_AIDepotRefresh(benchmark::State& state) {
  SBenchEconomy bench;
  double refresh = 0, plain = 0;
  double found = 0;
  float sink = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    bench.depot->RefreshStats();
    sink += bench.depot->GetStats().aKinds[1].fMean0;
    refresh += Seconds(start);
    const auto second = BenchClock::now();
    const COnWorldAttribute* onWorld = GetOnWorld(bench.hall);
    // The query is centred on the hall's registered position and uses kAIDepotRadius. It is ended
    // inside the timed part, so its whole cost counts for the plain side.
    CAreaQuery* query = CAreaQuery::Begin(bench.grid, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y,
                                          FindGridShape(0), kAIDepotRadius, nullptr, true, 1, "bench", __LINE__);
    while (SEntity* e = query->Next()) {
      sink += static_cast<float>(e->Id.wId);
      ++found;
    }
    query->End();
    plain += Seconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.counters["sources"] = bench.depot->GetStats().aKinds[0].wCount1 + bench.depot->GetStats().aKinds[1].wCount0 +
                              bench.depot->GetStats().aKinds[3].wCount1;
  // The ratio is taken from sums over all iterations, not as a mean of single ratios, so one
  // short, noisy pass weighs little. It is 0 if no plain time was measured.
  state.counters["ratio"] = plain > 0 ? refresh / plain : 0;
}
BENCHMARK(BM_AIDepotRefresh)->Unit(benchmark::kMicrosecond);

void BM_AIBuilderChoice(benchmark::State& state) {
  SBenchEconomy bench;
  const SEntityType* type = &bench.world.Type(TT_BUILDING);
  double choice = 0, plain = 0;
  float sink = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    // A new list for each iteration, so no candidate is carried over from the last choice. Making
    // it counts as part of the choice's time.
    CAIBuilderCandidates chosen(12);
    AIChooseBuilders(bench.player.get(), type, bench.site, SAIBuilderRules(), chosen);
    sink += chosen[0].fScore;
    choice += Seconds(start);
    const auto second = BenchClock::now();
    float best = 99999.0f;
    const SAIEconomyFacts& facts = AIGetEconomyFacts();
    for (CAIE_Builder* worker : bench.workers) {
      // Every worker here has owner 1, so the test skips none and all 200 are scored.
      if (worker->GetEntity()->Owner != 1) continue;
      // Distance and penalty add up to one score, and the lowest wins. The harvested kind comes
      // from the table and is 0 or 1, by the parity of the worker's slot.
      const float d = worker->GetCenterDistanceFromPos(bench.site) +
                      AIBuilderPenalty(facts.pfnHarvestingKind(worker->GetEntity()), false, false);
      if (d < best) best = d;
    }
    sink += best;
    plain += Seconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = plain > 0 ? choice / plain : 0;
}
BENCHMARK(BM_AIBuilderChoice)->Unit(benchmark::kMicrosecond);

void BM_AIProducerSearch(benchmark::State& state) {
  SBenchEconomy bench;
  const SEntityType* type = &bench.world.Type(TT_WORKER);
  const CAIP_Production* production = AIGetProduction(bench.player.get());
  double search = 0, plain = 0;
  std::uintptr_t sink = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    sink += reinterpret_cast<std::uintptr_t>(production->FindProducer(type, bench.site, false, nullptr));
    search += Seconds(start);
    const auto second = BenchClock::now();
    const SAIEconomyFacts& facts = AIGetEconomyFacts();
    for (CAIE_Producer* producer : bench.producers) {
      SEntity* e = producer->GetEntity();
      // With the table's answers the first three tests pass for every producer (queue 1, one free
      // place, produce data present), so all 20 reach pfnCanProduceType, and only the last adds to
      // sink.
      if (facts.pfnQueuedProductions(e) <= 2 && facts.pfnFreeProducePlaces(e) > 0 && facts.pfnHasProduceData(e) &&
          facts.pfnCanProduceType(e, type, true, true, true))
        sink += e->Id.wId;
    }
    plain += Seconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = plain > 0 ? search / plain : 0;
}
BENCHMARK(BM_AIProducerSearch)->Unit(benchmark::kMicrosecond);

void BM_AIProduceCheckFindProducer(benchmark::State& state) {
  SBenchEconomy bench(60, true);
  const SEntityType* type = &bench.world.Type(TT_WORKER);
  // The check part is made before the loop, so its creation is not timed.
  const CAIP_ProduceCheck* check = AIEnsureProduceCheck(bench.player.get());
  const CellPos target = bench.site.GetCellFromMapEntity();
  double search = 0, plain = 0;
  std::uintptr_t sink = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    sink += reinterpret_cast<std::uintptr_t>(check->FindProducer(type, bench.site, 0, 0, true));
    search += Seconds(start);
    const auto second = BenchClock::now();
    const SAIEconomyFacts& facts = AIGetEconomyFacts();
    const SEntity* best = nullptr;
    float nearest = 0.0f;
    for (CAIE_Producer* producer : bench.producers) {
      SEntity* e = producer->GetEntity();
      if (facts.pfnQueuedProductions(e) > 2 || !facts.pfnHasProduceData(e) ||
          !facts.pfnCanProduceType(e, type, true, true, true))
        continue;
      const float d = AIClampedTableDistance(e->spPos.x - target.x, e->spPos.y - target.y);
      // A producer with a free place has no wait; otherwise the rest of its queue is added to the
      // distance. At distance 10 with a free place the sum is 10, which beats distance 5 with 1000
      // left in the queue (1005). The table gives each producer a free place, so here distance
      // alone decides.
      const float t = facts.pfnFreeProducePlaces(e) > 0 ? 0.0f : facts.pfnQueueRemaining(e);
      // The first candidate is taken whatever its sum; later ones must be strictly nearer, so the
      // earlier producer wins a tie.
      if (best == nullptr || d + t < nearest) {
        best = e;
        nearest = d + t;
      }
    }
    sink += reinterpret_cast<std::uintptr_t>(best);
    plain += Seconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = plain > 0 ? search / plain : 0;
}
BENCHMARK(BM_AIProduceCheckFindProducer)->Unit(benchmark::kMicrosecond);

}  // namespace
