// The military manager's pass: its think with 30 armies, one refresh of
// the nearest enemy over 2,000 entities and one enemy power question per
// army over 40 enemy blocks (beside 40 allied ones, each block with a few
// armed units as members), against a plain loop over the same entity-table
// slots taking the same distance-table minimum and over the same blocks
// adding the same records, timed side by side in one run. Both walks must
// find the same nearest enemy. Counter "ratio" (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AIMassObject.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/tests/TestWorld.h"

namespace {

using MilitaryBenchClock = std::chrono::steady_clock;

constexpr int kMilitaryBenchEntities = 2000;
constexpr int kMilitaryBenchArmies = 30;
constexpr int kMilitaryBenchBlocks = 40;
constexpr float kMilitaryBenchRadius = 20.0f;

double MilitaryBenchSeconds(MilitaryBenchClock::time_point from) {
  return std::chrono::duration<double>(MilitaryBenchClock::now() - from).count();
}

void BM_AIMilitaryThink(benchmark::State& state) {
  InitFastMathTables();
  InitDistanceTable();
  // The attack tests' world: its units move and are armed, so that the
  // computer player gives them mover elements and they stay in blocks.
  CAttackTestGame game;
  game.Arm(TT_SOLDIER, {game.Shell(811, 3.0f)});
  // Slots 1 and 2 are enemies.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  // Units on every cell of 60 columns, the two slots taking turns.
  std::vector<SEntity*> entities;
  std::map<std::pair<int, int>, SEntity*> byCell;
  for (int i = 0; i < kMilitaryBenchEntities; ++i) {
    const SHORT x = static_cast<SHORT>(2 + i % 60);
    const SHORT y = static_cast<SHORT>(2 + (i / 60) % 60);
    SEntity* e = game.Place(TT_SOLDIER, x, y, static_cast<BYTE>(1 + i % 2));
    if (e == nullptr) continue;
    entities.push_back(e);
    byCell[{x, y}] = e;
  }
  auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  player->m_dwClock = 10000;
  player->m_bThinking = 1;
  CAIP_Military* military = AIGetMilitary(player.get());
  // The blocks: centres on a grid over the units, each with the units of
  // its side on the cells beside its centre as members (a block without
  // members leaves its list at the think's block refresh), their strength
  // records their own; the centres are kept (their timers stay within
  // their interval).
  std::vector<SEntity*> bound;
  for (CAILinkChain* list : {&military->GetEnemyBlocks(), &military->GetAlliedBlocks()}) {
    const BYTE owner = list == &military->GetEnemyBlocks() ? 2 : 1;
    for (int i = 0; i < kMilitaryBenchBlocks; ++i) {
      auto* block = AINew<CAIP_MilitaryEB>(player.get(), player.get(), list, "1Th MEB", kAIBlockGround | kAIBlockMoving);
      list->AddTail(block->GetListElement());
      const CellPos centre{static_cast<SHORT>(4 + (i % 8) * 7), static_cast<SHORT>(4 + (i / 8) * 7), 0};
      for (int dx = -2; dx <= 2; ++dx) {
        auto found = byCell.find({centre.x + dx, centre.y});
        if (found == byCell.end() || found->second->Owner != owner) continue;
        SAIEntity* record = player->GetEntityRecord(found->second);
        record->Bind(player.get(), found->second);
        record->SetUpElements();
        bound.push_back(found->second);
        if (CAIE_Mover* mover = AIMoverOf(record)) block->AddMember(mover);
      }
      block->m_Center.m_Center = centre;
      block->m_Center.m_NearestPos.sp = centre;
      block->m_Center.m_fRadius = 2.0f;
      block->m_Center.m_Timer.m_dwLast = player->m_dwClock;
      block->GetStrength(kAIArmyAny, true);
    }
  }
  std::vector<CAIP_Army*> armies;
  for (int i = 0; i < kMilitaryBenchArmies; ++i) {
    CAIP_Army* army = military->CreateTacticArmy(("Army " + std::to_string(i)).c_str());
    army->m_Center.m_NearestPos.sp = CellPos{static_cast<SHORT>(3 + (i % 6) * 10), static_cast<SHORT>(3 + (i / 6) * 12), 0};
    army->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    armies.push_back(army);
  }
  const CellPos base{30, 30, 0};
  std::vector<MapPos> places;
  for (CAIP_Army* army : armies) {
    MapPos at;
    army->GetMapPos(&at);
    places.push_back(at);
  }
  double pass = 0;
  double plain = 0;
  float sink = 0;
  for (auto _ : state) {
    const auto start = MilitaryBenchClock::now();
    military->Think();
    const SEntity* found = military->NearestEnemyTo(base);
    sink += found != nullptr ? 1.0f : 0.0f;
    for (const MapPos& at : places) sink += military->EnemyPowerNear(at, kMilitaryBenchRadius, kAIArmyAny).m_fValue;
    pass += MilitaryBenchSeconds(start);
    const auto second = MilitaryBenchClock::now();
    // The same walk as the think's: every slot of the entity table that
    // may hold an entity, keeping live units of kind 1 or 2 of an enemy.
    float best = 99999.0f;
    const SEntity* nearest = nullptr;
    const DWORD end = game.w.World().Manager().GetHighestSlot() + 1;
    for (DWORD slot = 1; slot < end; ++slot) {
      const SEntity* e = &g_pEntityTable[slot];
      if (e->Id.uqId == 0 || e->DeadTime != 0 || (e->Id.kind != 1 && e->Id.kind != 2) ||
          GetPlayerRelation(e->Owner, 1) != kRelationEnemy)
        continue;
      const float d = CellDistanceRaw(base, e->spPos);
      if (d < best) {
        best = d;
        nearest = e;
      }
    }
    sink += nearest != nullptr ? 1.0f : 0.0f;
    if (nearest != found) {
      state.SkipWithError("the think's nearest enemy differs from the plain walk's");
      break;
    }
    for (const MapPos& at : places) {
      CAIMilitaryPower sum;
      sum.Reset();
      for (_VElement* node = military->GetEnemyBlocks().head; node != nullptr; node = node->next) {
        CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
        if (block->xmGetDistFromPos(at) <= kMilitaryBenchRadius) sum.Add(block->m_Strength);
      }
      sink += sum.m_fValue;
    }
    plain += MilitaryBenchSeconds(second);
  }
  // The blocks placed are the blocks the passes asked their questions over.
  if (military->GetEnemyBlocks().count != kMilitaryBenchBlocks ||
      military->GetAlliedBlocks().count != kMilitaryBenchBlocks)
    state.SkipWithError("the think's block refresh changed the blocks placed");
  benchmark::DoNotOptimize(sink);
  state.counters["entities"] = static_cast<double>(entities.size());
  state.counters["ratio"] = plain > 0 ? pass / plain : 0;
  for (SEntity* entity : bound) player->GetEntityRecord(entity)->Unbind();
  player.reset();
}
BENCHMARK(BM_AIMilitaryThink)->Unit(benchmark::kMicrosecond);

}  // namespace
