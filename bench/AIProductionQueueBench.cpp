// The computer player's production queue and headroom units, each call
// timed beside a plain baseline in the same run. The queue's choice over
// 20 items with every check flag set (the largest costs, requirements,
// free producer, producer, affordability) against a plain loop over the
// same 20 items that asks each of those checks once; the producers are 4
// producer elements of which every one makes every type, so the checks
// walk the register. The headroom tactic's ground keeping with 20 stray
// units of its static army on the tests' world of 128 x 128 map cells (a
// grid of 256 x 256), each finding its place by the game's position query
// of the path finder, against the same 20 position queries walked as far
// without the footprint test. The accepted ground is a table of map cells
// (the test world has no overlay to spread). Counters "ratio" (goals: at
// most 1.5 and 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIProducer.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AIProduction.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "bench/BenchGridGlobals.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/tests/TestWorld.h"

namespace {

using QueueBenchClock = std::chrono::steady_clock;

double QueueBenchSeconds(QueueBenchClock::time_point from) {
  return std::chrono::duration<double>(QueueBenchClock::now() - from).count();
}

constexpr LONG kQueueBenchMapSide = 128;
constexpr int kQueueBenchItems = 20;
constexpr int kQueueBenchProducers = 4;
constexpr int kQueueBenchStrays = 20;

// The producers' answers: every producer makes every type, with room.
SAIEconomyFacts g_QueueBenchFacts;
// Indexed by entity id, a nonzero byte marking a producer. The scene sizes it to the entity table
// and refills it with zeros, so marks left by an earlier scene do not carry over.
std::vector<BYTE> g_QueueBenchProducer;
// A null entity or an id beyond the table counts as no producer, so the lookup never reads outside
// the vector, even while the vector is still empty.
bool QueueBenchIsProducer(const SEntity* e) {
  return e != nullptr && e->Id.wId < g_QueueBenchProducer.size() && g_QueueBenchProducer[e->Id.wId] != 0;
}

// The accepted map cells of the ground keeping.
std::vector<BYTE> g_QueueBenchAccepted;
// Type and player are ignored; only the map cell counts. The bounds come first because the index
// is row by row: cell (20, 78) reads entry 78 * 128 + 20 = 10004, while x = 128 would otherwise
// land in the next row. The table must be filled before this answer is installed.
bool QueueBenchAccepted(const SEntityType*, const MapPos& pos, BYTE) {
  const LONG x = pos.sp.x, y = pos.sp.y;
  if (x < 0 || y < 0 || x >= kQueueBenchMapSide || y >= kQueueBenchMapSide) return false;
  return g_QueueBenchAccepted[static_cast<std::size_t>(y * kQueueBenchMapSide + x)] != 0;
}
// Kept at namespace scope, like the economy answers, so that the address handed to the setter
// outlives the benchmark function; the scene's destructor sets the answers back to null.
SAIGroundFacts g_QueueBenchGround;

// Sets up the world, the replaced economy answers and the player in that order, and takes them
// down again in its destructor. Both benchmarks build their own scene, so neither sees the other's
// entities or marks.
struct SQueueBenchScene {
  SQueueBenchScene() {
    StartBenchGlobals();
    if (g_MoveClasses.pClasses == nullptr) InitMoveClasses();
    world = std::make_unique<CTestWorld>(std::vector<int>{0, 1, 2}, kQueueBenchMapSide);
    InstallGameMapSide();
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    // The world grid is found by its map entity. If none matches, grid stays null, and both Spawn
    // and the destructor then leave out the world grid steps.
    for (CWorldAttribute* attribute : GetWorldAttributes())
      if (attribute->GetMapEntity() == world->MapEntity()) grid = attribute;
    ResetPlayerRecords();
    g_QueueBenchProducer.assign(kEntityTableSize, 0);
    // Starts from the game's full table, so the answers not replaced below stay the game's own.
    // The lambdas capture nothing, as plain function pointers require, and therefore reach the
    // producers through the global table.
    g_QueueBenchFacts = AIGameEconomyFacts();
    g_QueueBenchFacts.pfnHasProduceData = [](const SEntity* e) { return QueueBenchIsProducer(e); };
    // One free place per producer and, below, an empty queue with no time remaining: a producer
    // looks idle at each question, however often the choice is repeated.
    g_QueueBenchFacts.pfnFreeProducePlaces = [](const SEntity* e) { return QueueBenchIsProducer(e) ? 1 : 0; };
    g_QueueBenchFacts.pfnQueuedProductions = [](const SEntity*) { return 0; };
    g_QueueBenchFacts.pfnQueueRemaining = [](const SEntity*) { return 0.0f; };
    g_QueueBenchFacts.pfnCanProduceType = [](SEntity* e, const SEntityType*, bool, bool, bool) {
      return QueueBenchIsProducer(e);
    };
    g_QueueBenchFacts.pfnIsProducingType = [](const SEntity*, const SEntityType*) { return false; };
    // Cost, headroom and stock never refuse here, so these answers cannot cut a choice short.
    g_QueueBenchFacts.pfnCanAfford = [](BYTE, const SEntityType*, bool) { return true; };
    g_QueueBenchFacts.pfnHasHeadroom = [](BYTE, const SEntityType*) { return true; };
    g_QueueBenchFacts.pfnStock = [](BYTE, int) { return 1000.0f; };
    // Installed before the player is built, so that whatever the player and its parts ask during
    // construction already gets these answers.
    AISetEconomyFacts(&g_QueueBenchFacts);
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    AIEnsureProduction(player.get());
    check = AIEnsureProduceCheck(player.get());
    // The producers stand in one row at map cells x = 20, 26, 32 and 38.
    for (int i = 0; i < kQueueBenchProducers; ++i) {
      SEntity* e = Spawn(TT_BUILDING, static_cast<SHORT>(20 + 6 * i), 20);
      // Marked before the record is bound and the producer element is made, so a question asked
      // during either step already finds a producer.
      g_QueueBenchProducer[e->Id.wId] = 1;
      SAIEntity* record = player->GetEntityRecord(e);
      record->Bind(player.get(), e);
      record->apElements[eAIElementProducer] = AICreateProducerElement(*player, *record, e);
    }
  }
  // The player goes first, while the entities its records were bound to still exist. The entities
  // leave the world grid before the world itself is destroyed, and the globals are released last.
  ~SQueueBenchScene() {
    player.reset();
    for (SEntity* e : entities)
      if (grid != nullptr) CAOnWorld::DeleteOnWorldData(e);
    AISetEconomyFacts(nullptr);
    AISetGroundFacts(nullptr);
    RemoveGameMapSide();
    world.reset();
    NGameServerGlobals::Release();
  }
  SQueueBenchScene(const SQueueBenchScene&) = delete;
  SQueueBenchScene& operator=(const SQueueBenchScene&) = delete;

  // Spawns for player 1. An entity enters the list only if the spawn succeeded, so the destructor
  // meets no null pointers.
  SEntity* Spawn(WORD type, SHORT x, SHORT y) {
    SEntity* e = world->Spawn(type, 1, x, y);
    if (e == nullptr) return nullptr;
    if (grid != nullptr) {
      CAOnWorld::CreateOnWorldData(e, grid);
      // World positions run at two units per map cell, matching the grid of 256 over 128 map
      // cells: map cell (26, 20) is placed at (52, 40).
      CAOnWorld::PlaceEntity(e, {2.0f * x, 2.0f * y, 0.0f}, false, grid);
    }
    entities.push_back(e);
    return e;
  }

  std::unique_ptr<CTestWorld> world;
  CWorldAttribute* grid = nullptr;
  std::unique_ptr<CAIPlayer> player;
  CAIP_ProduceCheck* check = nullptr;
  std::vector<SEntity*> entities;
};

void BM_AIProduceQueueChoice(benchmark::State& state) {
  SQueueBenchScene scene;
  CAIPlayer* player = scene.player.get();
  const WORD types[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER};
  auto* queue = AINew<CAIProduceQueue>(player, player,
                                       CAIProduceQueue::kLargestCosts | CAIProduceQueue::kCheckRequirements |
                                           CAIProduceQueue::kCheckFreeProducer | CAIProduceQueue::kCheckProducer |
                                           CAIProduceQueue::kCheckAfford,
                                       nullptr, 0.0f);
  std::vector<const SEntityType*> itemTypes;
  for (int i = 0; i < kQueueBenchItems; ++i) {
    // The four types take turns, so each gets five items, while the weights run from 1 to 20: item
    // 5 is a soldier of weight 6.
    const SEntityType* type = GetPlayerEntityType(types[i % 4], 1);
    auto* node = AINew<CAIProduceQueue::CNode>(player);
    node->m_pType = type;
    node->m_fWeight = 1.0f + static_cast<float>(i);
    node->m_dwFlags = CAIProduceQueue::kItemFreeProducerNow;
    queue->m_Items.AddTail(node);
    itemTypes.push_back(type);
  }
  double choosing = 0, plain = 0;
  // Collects the chosen pointers as integers and the count of passed checks, so that the results
  // of both timed parts are used and neither can be dropped as dead code.
  std::uintptr_t sink = 0;
  for (auto _ : state) {
    const auto start = QueueBenchClock::now();
    sink += reinterpret_cast<std::uintptr_t>(queue->ChooseNextType(false));
    choosing += QueueBenchSeconds(start);
    const auto second = QueueBenchClock::now();
    for (const SEntityType* type : itemTypes) {
      // The chain stops at the first check that fails, so the baseline costs its full five calls
      // per item only while all of them pass. The free producer check is asked twice, with
      // different last arguments.
      const bool passes = scene.check->HasFreeProducer(type, 0, false, false) &&
                          scene.check->MeetsProduceRequirements(type) && scene.check->HasProducer(type) &&
                          scene.check->CanAffordProduce(type, false) && scene.check->HasFreeProducer(type, 0, true, true);
      sink += passes ? 1 : 0;
    }
    plain += QueueBenchSeconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = plain > 0 ? choosing / plain : 0;
  // The queue was made with the scene's player, so it has to go before the scene's destructor
  // destroys that player.
  queue->Delete();
}
BENCHMARK(BM_AIProduceQueueChoice)->Unit(benchmark::kMicrosecond);

// The tactic with the tests' soldier as its headroom type.
class CQueueBenchHeadroom : public CAITactics_Daravezaz_HeadRoom {
 public:
  // The type is handed in and returned by the overrides below as both headroom and provider type;
  // the follow-up type is null.
  CQueueBenchHeadroom(CAIPlayer* player, const SEntityType* type) : CAITactics_Daravezaz_HeadRoom(player), m_pType(type) {}
  const SEntityType* HeadroomType() const override { return m_pType; }
  const SEntityType* ProviderType() const override { return m_pType; }
  const SEntityType* FollowUpType() const override { return nullptr; }
  const SEntityType* m_pType;
};

void BM_AIHeadroomKeepOnGround(benchmark::State& state) {
  SQueueBenchScene scene;
  CAIPlayer* player = scene.player.get();
  // Cleared to "not accepted" at full size before the answer that indexes it is installed.
  g_QueueBenchAccepted.assign(static_cast<std::size_t>(kQueueBenchMapSide * kQueueBenchMapSide), 0);
  g_QueueBenchGround = AIGetGroundFacts();
  g_QueueBenchGround.pfnTouchesAccepted = &QueueBenchAccepted;
  // Strays are reported as standing, so a move ordered in one iteration does not make them count
  // as moving in the next.
  g_QueueBenchGround.pfnIsMoving = [](const SEntity*) { return false; };
  AISetGroundFacts(&g_QueueBenchGround);
  // The accepted ground: a band of rows 12 map cells above the strays.
  for (LONG y = 78; y < 82; ++y)
    for (LONG x = 0; x < kQueueBenchMapSide; ++x) g_QueueBenchAccepted[static_cast<std::size_t>(y * kQueueBenchMapSide + x)] = 1;
  auto* tactic = AINew<CQueueBenchHeadroom>(player, player, GetPlayerEntityType(TT_SOLDIER, 1));
  MapPos centre;
  centre.FromCell(scene.world->MapEntity()->Id, 64, 64);
  // The base is created at the middle of the map before the tactic is set up, and the thinking
  // flag stays on from the setup through the timed loop.
  AIGetBaseList(player)->CreateBase("Main", centre, 0);
  player->m_bThinking = 1;
  tactic->SetUp();
  CAIP_Army* stat = tactic->GetStaticArmy();
  if (stat == nullptr) {
    state.SkipWithError("no static army");
    return;
  }
  std::vector<SEntity*> strays;
  // The strays stand at x = 20, 24 and so on to 96, all in row 66. The accepted band starts at row
  // 78 and spans the full width, so each has the same straight distance of 12 rows to it.
  for (int i = 0; i < kQueueBenchStrays; ++i) {
    SEntity* e = scene.Spawn(TT_SOLDIER, static_cast<SHORT>(20 + 4 * i), 66);
    SAIEntity* record = player->GetEntityRecord(e);
    record->Bind(player, e);
    // A mover element is made only if binding the record has not already supplied one.
    if (record->apElements[eAIElementMover] == nullptr)
      record->apElements[eAIElementMover] = AICreateMoverElement(*player, *record, e);
    stat->AddUnit(record);
    strays.push_back(e);
  }
  // How far each query goes until its place (the baseline walks as far).
  std::vector<DWORD> depth;
  const SAIGroundFacts& facts = AIGetGroundFacts();
  for (SEntity* e : strays) {
    void* search = facts.pfnSearchOpen(e);
    DWORD taken = 0;
    MapPos place;
    // The accepted place itself is counted: if the third position is the first accepted one, the
    // depth is 3. Without a hit the depth is the number of positions walked, at most kMostPlaces.
    // The query is released either way.
    while (search != nullptr && taken < CAITactics_Daravezaz_HeadRoom::kMostPlaces && facts.pfnSearchNext(search, &place)) {
      ++taken;
      if (QueueBenchAccepted(nullptr, place, 1)) break;
    }
    if (search != nullptr) facts.pfnSearchRelease(search);
    depth.push_back(taken);
  }
  double keeping = 0, plain = 0;
  double walked = 0;
  LONG sink = 0;
  for (auto _ : state) {
    // Read outside the timed span; the growth of the event count over the call goes into the sink.
    const size_t before = player->GetEvents().GetCount();
    const auto start = QueueBenchClock::now();
    tactic->KeepOnGround();
    keeping += QueueBenchSeconds(start);
    sink += static_cast<LONG>(player->GetEvents().GetCount() - before);
    const auto second = QueueBenchClock::now();
    for (size_t i = 0; i < strays.size(); ++i) {
      void* search = facts.pfnSearchOpen(strays[i]);
      MapPos place;
      // Opens, walks and releases the same query as above, but stops by the stored depth instead
      // of testing the ground, so the ratio shows what the tactic adds to the bare walk. Adding up
      // x keeps the positions in use.
      for (DWORD taken = 0; search != nullptr && taken < depth[i] && facts.pfnSearchNext(search, &place); ++taken)
        sink += place.sp.x;
      if (search != nullptr) facts.pfnSearchRelease(search);
    }
    plain += QueueBenchSeconds(second);
  }
  for (DWORD d : depth) walked += d;
  benchmark::DoNotOptimize(sink);
  state.counters["orders"] = static_cast<double>(player->GetEvents().GetCount()) / static_cast<double>(state.iterations());
  // The mean depth per stray: depths adding up to 400 would give 20.
  state.counters["positions"] = walked / kQueueBenchStrays;
  state.counters["members"] = stat->GetMemberCount();
  state.counters["ratio"] = plain > 0 ? keeping / plain : 0;
  player->m_bThinking = 0;
  tactic->Delete();
}
// The iteration count is fixed because the loop itself has no step that empties the player's
// events, which may therefore pile up with each call.
BENCHMARK(BM_AIHeadroomKeepOnGround)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
