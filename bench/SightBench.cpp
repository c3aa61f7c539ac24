// Line of sight of 1,000 ground units standing still on the test world's
// map (64 x 64 terrain cells, gentle hills): each frame every unit withdraws
// its marks and marks again from the same cell. With the per-cell cache
// nibbles the near cells of each octant are marked without ray tests; the
// second benchmark holds every nibble at 0, so every cell is ray-tested.
// The goal: the cache at least two times faster. Two layouts: the three
// players' units scattered among each other (units of another owner block
// rays, so many octants stay below their range and are ray-tested beyond
// the cached cells even with the cache), and each player's units in a band
// of the map of its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr int kSightBenchUnits = 1000;

void SightBenchRun(benchmark::State& state, bool cache, bool bands) {
  EnsureShapeTable();
  GameServer* server = StartTestGameServer();
  {
    CTestWorld world;
    server->m_pAttributeContainer->MakeCurrent();
    server->m_iServerFrame = 1;
    // The sight radius of the sample data's units.
    world.Type(TT_SOLDIER).SightShell->fRadius = 12.0f;
    CMapGrid* grid = world.MapEntity()->GetOnShelter()->pMapGrid;
    grid->InitPlayerViews(0x7);
    CMap* map = world.Map();
    for (LONG y = 0; y < kTestMapSize; ++y)
      for (LONG x = 0; x < kTestMapSize; ++x)
        map->GetCellSummary(x, y)->fAvgHeight = static_cast<float>((x * 7 + y * 3) % 5) * 0.25f;
    std::vector<SEntity*> units;
    for (int i = 0; i < kSightBenchUnits; ++i) {
      const BYTE owner = static_cast<BYTE>(i % kTestPlayerCount);
      SHORT y = static_cast<SHORT>(4 + (i * 53) % 120);
      if (bands) y = static_cast<SHORT>(4 + owner * 40 + (i * 53) % 36);
      const CellPos cell{static_cast<SHORT>(4 + (i * 37) % 120), y, 0};
      SEntity* e = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, TT_SOLDIER, owner, nullptr, 0, nullptr,
                                                  0.0f);
      if (e != nullptr) units.push_back(e);
    }
    for (SEntity* e : units) g_pCASight->UpdateSight(e);
    for (auto _ : state) {
      for (SEntity* e : units) {
        if (!cache) {
          const CSightMarker* marker = CASight::GetSightPart(e)->m_pViewMarker.get();
          if (DWORD* word = grid->GetSightCacheWord(marker->m_sEyeX, marker->m_sEyeY)) *word = 0;
        }
        g_pCASight->UpdateSight(e);
      }
    }
    state.counters["units"] = static_cast<double>(units.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(units.size()));
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

void BM_SightScatteredWithCache(benchmark::State& state) { SightBenchRun(state, true, false); }
void BM_SightScatteredNibblesAtZero(benchmark::State& state) { SightBenchRun(state, false, false); }
void BM_SightBandsWithCache(benchmark::State& state) { SightBenchRun(state, true, true); }
void BM_SightBandsNibblesAtZero(benchmark::State& state) { SightBenchRun(state, false, true); }

}  // namespace

// Each run warms up first: the first run of the program would otherwise
// pay for the memory the game's first frames touch.
BENCHMARK(BM_SightScatteredWithCache)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_SightScatteredNibblesAtZero)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_SightBandsWithCache)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_SightBandsNibblesAtZero)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
