// The power part's refresh of a computer player on a 256 x 256 world with
// 1,000 known enemy units, 300 of which move between two refreshes (each
// moving unit's power taken out of its old circle and added over its new
// one), against a plain loop that adds and subtracts the same weights in an
// array of 64-bit sums of the same size over the same cells of the same
// circles. Both are timed side by side in one run; the ratio is the counter
// "ratio" (goal: at most 2), and "refresh_ms" the time of one refresh (the
// think that runs it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/shapes/ShapeIterator.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr LONG kBenchSide = 256;
constexpr int kBenchUnits = 1000;
constexpr int kBenchMoving = 300;

using BenchClock = std::chrono::steady_clock;

double Seconds(BenchClock::time_point from) { return std::chrono::duration<double>(BenchClock::now() - from).count(); }

struct SBenchPowerWorld {
  SBenchPowerWorld() : world({0, 1}, kBenchSide) {
    EnsureShapeTable();
    grid = AWorld::CreateWorld(world.MapEntity(), kBenchSide, kBenchSide);
    // Swordsmen that hit the ground within 26 cells (the largest range a
    // unit's circle takes) and cost 100.
    weapon.cBreakMedia = 1;
    weapon.fRange = 26.0f;
    SEntityType& type = world.Type(TT_SOLDIER);
    type.AttackShell->weapons.resize(1);
    type.AttackShell->weapons[0].pWeapon = &weapon;
    type.OnProduceShell = std::make_unique<OnProduceShell>();
    type.OnProduceShell->resources.af[0] = 100.0f;
    for (int i = 0; i < kBenchUnits; ++i) {
      SEntity* e = world.Spawn(TT_SOLDIER, 0, static_cast<SHORT>(8 + (i * 37) % 240), static_cast<SHORT>(8 + (i * 91) % 240));
      if (e == nullptr) continue;
      // Attack data the queries read as having no live weapon: the type's
      // weapon counts.
      e->apData[ED_ATTACK] = attack;
      units.push_back(e);
    }
  }
  ~SBenchPowerWorld() {
    for (SEntity* e : units) e->apData[ED_ATTACK] = nullptr;
    AWorld::DeleteWorld(world.MapEntity());
  }
  CTestWorld world;
  CWorldAttribute* grid = nullptr;
  WeaponShell weapon;
  alignas(64) unsigned char attack[sizeof(CAttackPart)] = {};
  std::vector<SEntity*> units;
};

// The plain loop's grid: four 64-bit sums per power cell, over the same
// range-vector cells.
struct SPlainGrid {
  explicit SPlainGrid(LONG side) : width(side), sums(static_cast<std::size_t>(side) * side * 4, 0) {}
  void Apply(SHORT x, SHORT y, LONG inner, LONG outer, LONGLONG weight, int sign) {
    const RangeVector* rv = FindGridShape(kAIPowerShape)->pRangeVector;
    const LONG end = rv->aiCount[std::min<LONG>(outer, rv->iRange)];
    for (LONG i = 0; i < end; ++i) {
      const RangeCell& cell = rv->pRangeCells[i];
      const LONG cx = x + cell.dx;
      const LONG cy = y + cell.dy;
      if (cx < 0 || cy < 0 || cx >= width || cy >= width) continue;
      const std::size_t at = (static_cast<std::size_t>(cy) * width + cx) * 4 + (inner > cell.fDistance ? 0 : 2);
      sums[at] += sign * weight;
    }
  }
  LONG width;
  std::vector<LONGLONG> sums;
};

void BM_AIPowerRefreshAgainstPlainLoop(benchmark::State& state) {
  ResetPlayerRecords();
  SBenchPowerWorld bench;
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
  auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  player->SetMode(kAIModeSelfDriven);
  SAIEntity* map = player->GetEntityRecord(bench.world.MapEntity());
  map->Bind(player.get(), bench.world.MapEntity());
  map->apElements[eAIElementWorld] = AICreateWorldElement(*player, *map, bench.world.MapEntity());
  CAIP_Power* power = AIGetPowerPart(player.get());
  std::vector<CAIE_WorldUnit*> elements;
  for (SEntity* e : bench.units) {
    SAIEntity* record = player->GetEntityRecord(e);
    record->Bind(player.get(), e);
    auto* unit = static_cast<CAIE_WorldUnit*>(AICreateWorldUnitElement(*player, *record, e));
    record->apElements[eAIElementWorldUnit] = unit;
    power->TrackPower(unit);
    elements.push_back(unit);
  }
  DWORD clock = 2000;
  auto refresh = [&] {
    player->m_bThinking = 1;
    player->m_dwClock = clock;
    power->ProcessUpdates();
    player->m_bThinking = 0;
    clock += kAIPowerInterval;
  };
  refresh();
  SPlainGrid plain(kBenchSide / 2);
  for (CAIE_WorldUnit* unit : elements)
    plain.Apply(unit->m_Applied.sX, unit->m_Applied.sY, unit->m_Applied.lInner, unit->m_Applied.lOuter,
                unit->m_Applied.Weights.llGround, 1);
  double refreshes = 0, loops = 0;
  int step = 0;
  for (auto _ : state) {
    // The moving units step two cells (one power cell) back and forth.
    const SHORT delta = (step++ % 2 == 0) ? 2 : -2;
    for (int i = 0; i < kBenchMoving; ++i) bench.units[i]->mpPos.sp.x = static_cast<SHORT>(bench.units[i]->mpPos.sp.x + delta);
    const auto start = BenchClock::now();
    refresh();
    refreshes += Seconds(start);
    const auto second = BenchClock::now();
    for (int i = 0; i < kBenchMoving; ++i) {
      const SAIUnitPower& now = elements[i]->m_Applied;
      const SHORT from = static_cast<SHORT>(now.sX - delta / 2);
      plain.Apply(from, now.sY, now.lInner, now.lOuter, now.Weights.llGround, -1);
      plain.Apply(now.sX, now.sY, now.lInner, now.lOuter, now.Weights.llGround, 1);
    }
    loops += Seconds(second);
    benchmark::DoNotOptimize(plain.sums.data());
  }
  state.counters["ratio"] = loops > 0 ? refreshes / loops : 0;
  state.counters["refresh_ms"] = state.iterations() > 0 ? 1000.0 * refreshes / static_cast<double>(state.iterations()) : 0;
  state.counters["plain_ms"] = state.iterations() > 0 ? 1000.0 * loops / static_cast<double>(state.iterations()) : 0;
  state.counters["tracked"] = static_cast<double>(power->GetTrackedUnits().count);
  player.reset();
  ResetPlayerRecords();
}
BENCHMARK(BM_AIPowerRefreshAgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

