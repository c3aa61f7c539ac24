// Movement of 1,000 units walking across the test world's map (128 x 128
// grid cells) in the main attribute container: one frame of the container
// (the Move controller's walks with their path requests, the areas'
// steering and pushing, turning). The goal is at least 1,200 frames per
// second in the release build: movement takes at most half of the frame
// time the game server may spend with 1,000 units at 600 frames a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr int kMoveBenchUnits = 1000;
constexpr SHORT kMoveBenchLow = 8;
constexpr SHORT kMoveBenchHigh = 119;


// The far side of the map for a unit standing at x.
Complexid MoveBenchAcross(const EntityId& map, const SEntity* e, int i) {
  MapPos to;
  to.eidMap = map;
  const SHORT x = e->mpPos.sp.x < 64 ? kMoveBenchHigh : kMoveBenchLow;
  to.sp = {x, static_cast<SHORT>(kMoveBenchLow + (i * 37) % (kMoveBenchHigh - kMoveBenchLow)), 0};
  to.FloatFromCell();
  Complexid target;
  target.AssignMapPos(to);
  return target;
}

void BM_MoveThousandUnitsAcross(benchmark::State& state) {
  EnsureShapeTable();
  GameServer* server = StartTestGameServer();
  {
    CTestWorld world;
    InstallGameMapSide();
    server->m_pAttributeContainer->MakeCurrent();
    for (WORD type : {TT_WORKER, TT_SOLDIER, TT_ARCHER}) {
      world.Type(type).MoveShell->fPathUnitPerFrame = 0.5f;
    }
    server->m_iServerFrame = 1;
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER};
    std::vector<SEntity*> units;
    for (int i = 0; i < kMoveBenchUnits; ++i) {
      // Two crowds of 500 on the west and east edges, in columns.
      const SHORT column = static_cast<SHORT>((i / 2) / 50);
      const SHORT x = static_cast<SHORT>(i % 2 == 0 ? kMoveBenchLow + column : kMoveBenchHigh - column);
      const SHORT y = static_cast<SHORT>(kMoveBenchLow + ((i / 2) % 50) * 2);
      SEntity* e = world.Manager().CreateEntityAt(1, world.MapEntity(), CellPos{x, y, 0}, kinds[i % 3],
                                                  static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      if (e != nullptr) units.push_back(e);
    }
    const EntityId map = world.MapEntity()->Id;
    for (std::size_t i = 0; i < units.size(); ++i)
      g_pCAMove->MoveTo(units[i], MoveBenchAcross(map, units[i], static_cast<int>(i)), eTypeMoveCommand, 0, nullptr,
                        0.0f, 0.0f);
    AttributeContainer* container = server->m_pAttributeContainer;
    std::size_t next = 0;
    // Units walking (not idle) summed over the frames, counted outside the
    // timing: the share of the 1,000 the frames really move.
    double walkingFrames = 0.0;
    for (auto _ : state) {
      ++server->m_iServerFrame;
      // The game server brings the path finder's sector graphs up to date
      // every tenth frame, before the container thinks.
      if (server->m_iServerFrame % 10 == 2 && server->m_pPathFinderControl != nullptr)
        server->m_pPathFinderControl->UpdateAll();
      container->Think();
      // Ten idle units a frame set out across again.
      state.PauseTiming();
      for (SEntity* e : units) walkingFrames += g_pCAMove->IsIdle(e) ? 0.0 : 1.0;
      for (int k = 0; k < 10; ++k) {
        SEntity* e = units[next];
        next = (next + 1) % units.size();
        if (g_pCAMove->IsIdle(e))
          g_pCAMove->MoveTo(e, MoveBenchAcross(map, e, static_cast<int>(next)), eTypeMoveCommand, 0, nullptr, 0.0f,
                            0.0f);
      }
      state.ResumeTiming();
    }
    int moving = 0;
    // Where the units stand at the end, folded into one number: a change
    // that is only meant to be faster leaves it as it was.
    std::uint32_t where = 2166136261u;
    for (SEntity* e : units) {
      moving += g_pCAMove->IsIdle(e) ? 0 : 1;
      for (float v : {e->fpCenterPos.x, e->fpCenterPos.y, e->fpCenterPos.z}) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        where = (where ^ bits) * 16777619u;
      }
    }
    state.counters["units"] = static_cast<double>(units.size());
    state.counters["moving_at_end"] = moving;
    state.counters["moving_on_average"] =
        state.iterations() > 0 ? walkingFrames / static_cast<double>(state.iterations()) : 0.0;
    state.counters["positions_check"] = static_cast<double>(where % 1000000u);
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    RemoveGameMapSide();
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}
BENCHMARK(BM_MoveThousandUnitsAcross)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
