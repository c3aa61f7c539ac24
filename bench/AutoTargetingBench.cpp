// Automatic targeting in a running game: 1,000 archers of two players on the
// test world's map (128 x 128 grid cells), two armies facing each other a
// little more than a bow shot apart, left alone for 300 server frames (10 s
// of game time). Their targeting thinkers find the enemies, order the
// attacks through the command container and every hit goes through the
// damage routine. Reported: server frames per second and the share of the
// frame spent in the targeting control (the thinkers' scans and the cache).
// The goal: the whole frame at least 20 times faster than real time (600
// frames a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "core/system/Measure.h"

namespace {

constexpr int kAutoTargetingBenchUnits = 1000;
constexpr int kAutoTargetingBenchFrames = 300;

struct SAutoTargetingBenchGame {
  SAutoTargetingBenchGame() {
    EnsureShapeTable();
    server = StartTestGameServer();
    world = std::make_unique<CTestWorld>();
    InstallGameMapSide();
    server->m_pAttributeContainer->MakeCurrent();
    // Every entity is visible to every player: the benchmark weighs the
    // targeting, not the sight.
    savedVisibility = g_lVisibilityMode;
    g_lVisibilityMode = kVisibilityModeAllVisible;
    for (int a = 0; a < kTestPlayerCount; ++a)
      for (int b = 0; b < kTestPlayerCount; ++b)
        g_aPlayerRecords[a].aucRelations[b] = a == b ? kRelationAlly : kRelationEnemy;
    shell.dwUniqueId = 951;
    shell.fRange = 6.0f;
    shell.dwFlags = 0x1 | kWeaponInstantHit;
    shell.cBreakMedia = 0x03;
    shell.cThreatType = 1;
    shell.fShotAngle = 180.0f;
    shell.cAutoTargetType = 1;
    shell.fReloadTime = 1000.0f;
    shell.fAttackTime = 800.0f;
    // The shell's reference owns the chain.
    auto* chain = XxxNewStruct<_TgActionChain>(0);
    chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 0u, 5.0f, 9.0f));
    shell.Shot.pTgAC_TargetAction.pChain = chain;
    for (int player = 0; player < kTestPlayerCount; ++player) {
      for (SEntityType* type : {GetPlayerEntityType(TT_ARCHER, player), &world->Type(TT_ARCHER)}) {
        if (type == nullptr) continue;
        type->AttackShell->weapons.clear();
        type->AttackShell->weapons.emplace_back();
        type->AttackShell->weapons.back().pWeapon = &shell;
        type->MoveShell->fPathUnitPerFrame = 0.5f;
      }
    }
    server->m_iServerFrame = 1;
    server->m_iGameTime = 5000;
    // Two armies of 500, every second grid cell of their squares taken, 12
    // grid cells apart.
    for (int i = 0; i < kAutoTargetingBenchUnits; ++i) {
      const BYTE player = static_cast<BYTE>(1 + i % 2);
      const int k = i / 2;
      const SHORT x = static_cast<SHORT>((player == 1 ? 14 : 64) + 2 * (k % 25));
      const SHORT y = static_cast<SHORT>(44 + 2 * (k / 25));
      SEntity* e = world->Manager().CreateEntityAt(1, world->MapEntity(), CellPos{x, y, 0}, TT_ARCHER, player,
                                                   nullptr, 0, nullptr, 0.0f);
      if (e != nullptr) units.push_back(e);
    }
    services = std::make_unique<CTargetingServices>();
  }
  ~SAutoTargetingBenchGame() {
    services.reset();
    g_lVisibilityMode = savedVisibility;
    units.clear();
    RemoveGameMapSide();
    world.reset();
    delete server;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }

  std::unique_ptr<CTargetingServices> services;
  GameServer* server = nullptr;
  std::unique_ptr<CTestWorld> world;
  WeaponShell shell;
  std::vector<SEntity*> units;
  LONG savedVisibility = 0;
};

void BM_AutoTargetingFrames(benchmark::State& state) {
  double frameSeconds = 0.0;
  double targetingMs = 0.0;
  long frames = 0;
  long fallen = 0;
  long starts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<SAutoTargetingBenchGame>();
    CMeasure* targeting = g_pCAAttack->GetTargetingControl()->GetEntitiesMeasure();
    const float before = targeting != nullptr ? targeting->GetTotalTime() : 0.0f;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kAutoTargetingBenchFrames; ++frame) game->server->Think();
    frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (targeting != nullptr) targetingMs += targeting->GetTotalTime() - before;
    frames += kAutoTargetingBenchFrames;
    for (const SEntity* e : game->units) fallen += e->DeadTime != 0 || e->fHp <= 0.0f ? 1 : 0;
    starts += static_cast<long>(game->services->starts.size());
    game.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["frames_per_second"] = frameSeconds > 0.0 ? static_cast<double>(frames) / frameSeconds : 0.0;
  state.counters["real_time_factor"] = frameSeconds > 0.0 ? static_cast<double>(frames) / frameSeconds / 30.0 : 0.0;
  state.counters["targeting_share"] = frameSeconds > 0.0 ? targetingMs / 1000.0 / frameSeconds : 0.0;
  state.counters["fallen_per_run"] = static_cast<double>(fallen) / runs;
  state.counters["attack_starts_per_run"] = static_cast<double>(starts) / runs;
}

BENCHMARK(BM_AutoTargetingFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
