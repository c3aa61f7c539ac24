// The targeting-world cache: 300 frames of targeting rounds for 1,000
// armed units of two players on the test world's map (128 x 128 grid
// cells). Every unit asks for the enemy list of its block once every 30
// frames (its round falls in the frame of its slot) and walks the list's
// living entries. The cached run shares each block's list for 30 frames;
// the fresh run builds a list for every request. The goal: the cache at
// least 5 times faster.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/combat/TargetingCache.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr int kTargetingBenchUnits = 1000;
constexpr int kTargetingBenchFrames = 300;

struct STargetingBenchGame {
  STargetingBenchGame() {
    EnsureShapeTable();
    server = StartTestGameServer();
    world = std::make_unique<CTestWorld>();
    InstallGameMapSide();
    server->m_pAttributeContainer->MakeCurrent();
    for (int a = 0; a < kTestPlayerCount; ++a)
      for (int b = 0; b < kTestPlayerCount; ++b)
        g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
    shell.dwUniqueId = 901;
    shell.fRange = 6.0f;
    for (int player = 0; player < kTestPlayerCount; ++player) {
      SEntityType* type = GetPlayerEntityType(TT_ARCHER, player);
      type->AttackShell->weapons.emplace_back();
      type->AttackShell->weapons.back().pWeapon = &shell;
    }
    server->m_iServerFrame = 1;
    // Two armies of 500 facing each other across the middle of the map,
    // every grid cell of their squares taken once.
    for (int i = 0; i < kTargetingBenchUnits; ++i) {
      const BYTE player = static_cast<BYTE>(1 + i % 2);
      const int k = i / 2;
      const SHORT x = static_cast<SHORT>((player == 1 ? 30 : 70) + k % 25);
      const SHORT y = static_cast<SHORT>(44 + k / 25);
      SEntity* e =
          world->Manager().CreateEntityAt(1, world->MapEntity(), CellPos{x, y, 0}, TT_ARCHER, player, nullptr, 0,
                                          nullptr, 0.0f);
      if (e != nullptr) units.push_back(e);
    }
    grid = units.empty() ? nullptr : GetEntityWorld(units.front());
  }
  ~STargetingBenchGame() {
    units.clear();
    RemoveGameMapSide();
    world.reset();
    delete server;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }

  // One run of the rounds; fresh: every request builds its own list.
  long Rounds(bool fresh) {
    CTargetingCacheSet& set = CTargetingCacheSet::Get();
    set.Clear();
    CTargetingWorldCache* cache = set.ForWorld(grid);
    long seen = 0;
    for (int frame = 0; frame < kTargetingBenchFrames; ++frame) {
      server->m_iServerFrame = 100 + frame;
      set.Expire(static_cast<DWORD>(server->m_iServerFrame));
      for (SEntity* e : units) {
        if (static_cast<int>(e->Id.wId % 30) != frame % 30) continue;
        const CellPos cell = GetOnWorld(e)->m_spRegistered;
        CTargetingList* list = cache->GetEnemyList(e->Owner, cell.x, cell.y, 0);
        if (list == nullptr) continue;
        list->Rewind();
        while (list->NextLivingEntity() != nullptr) ++seen;
        if (fresh) set.Drop(list);
      }
    }
    lastBuilt = set.GetBuiltCount();
    set.Clear();
    return seen;
  }

  GameServer* server = nullptr;
  std::unique_ptr<CTestWorld> world;
  WeaponShell shell;
  std::vector<SEntity*> units;
  CWorldAttribute* grid = nullptr;
  DWORD lastBuilt = 0;
};

void TargetingBench(benchmark::State& state, bool fresh) {
  STargetingBenchGame game;
  long seen = 0;
  for (auto _ : state) seen = game.Rounds(fresh);
  state.counters["units"] = static_cast<double>(game.units.size());
  state.counters["entries_walked"] = static_cast<double>(seen);
  state.counters["lists_per_run"] = static_cast<double>(game.lastBuilt);
}

void BM_TargetingRoundsCached(benchmark::State& state) { TargetingBench(state, false); }
void BM_TargetingRoundsFresh(benchmark::State& state) { TargetingBench(state, true); }

BENCHMARK(BM_TargetingRoundsCached)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TargetingRoundsFresh)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
