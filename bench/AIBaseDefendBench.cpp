// The base defence's worst think: 60 free own units near the base and 40
// enemy units in 6 blocks beside it, every unit armed with a weapon whose
// hit modifies hit points (so that the battle estimate plays real rounds),
// the enemies strong enough that every unit pulled in lowers what the enemy
// keeps: one RefreshDefense pulls units into the defend army until it holds
// eleven. Against a baseline of the same number of BattleCompare calls on
// the same forces (the refresh's own estimate, the pulling in's first, and
// one per unit added), timed side by side in one run; the units that joined
// leave the army again between two refreshes (not timed). Counters: "ratio"
// (goal: at most 1.5), "joined" (units pulled in a refresh), "compares".
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIMilitaryPower.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tactics/AIBaseDefend.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/tests/TestWorld.h"

namespace {

using DefendBenchClock = std::chrono::steady_clock;

constexpr int kDefendBenchOwn = 60;
constexpr int kDefendBenchEnemyBlocks = 6;
constexpr int kDefendBenchEnemies = 40;

double DefendBenchSeconds(DefendBenchClock::time_point from) {
  return std::chrono::duration<double>(DefendBenchClock::now() - from).count();
}

void BM_AIBaseDefendRefreshAgainstCompares(benchmark::State& state) {
  InitFastMathTables();
  InitDistanceTable();
  CAttackTestGame game;
  // A ground hit-point weapon (kind 2, 6 to 10 a hit) for both sides.
  WeaponShell* weapon = game.Shell(9201, 2.0f, 0x1, XxxNewStruct<_TAE_StandardHpModify>(0, 2u, 6.0f, 10.0f, BYTE{1}));
  weapon->cBreakMedia = 0x01;
  game.Arm(TT_SOLDIER, {weapon});
  // The soldiers cost 100 of the first resource: the estimate weighs what
  // each side keeps by its value.
  std::vector<SEntityType*> costed;
  for (int p = 0; p < kTestPlayerCount; ++p)
    for (SEntityType* t : {GetPlayerEntityType(TT_SOLDIER, p), &game.w.World().Type(TT_SOLDIER)})
      if (t != nullptr && t->OnProduceShell == nullptr) {
        t->OnProduceShell = std::make_unique<OnProduceShell>();
        t->OnProduceShell->resources.af[0] = 100.0f;
        // Every damage kind hits in full with no armour: the estimate's
        // rounds take hit points off both sides.
        t->onDamage.resistances.assign(kAIPowerKinds, SDamageResistance{});
        for (SDamageResistance& resistance : t->onDamage.resistances) resistance.fImpression = 1.0f;
        costed.push_back(t);
      }
  auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  player->m_dwClock = 10000;
  player->m_bThinking = 1;
  // A Horde player: a Human one pulls no units into an army of more than
  // three fighters.
  player->m_ucRace = 1;
  CAIP_Military* military = AIEnsureMilitary(player.get());
  auto* bases = AINew<CAIP_BaseList>(player.get(), player.get());
  if (player->m_pBaseList != nullptr) player->m_pBaseList->Delete();
  player->m_pBaseList = bases;
  std::vector<SEntity*> bound;
  auto bind = [&](SEntity* entity) -> SAIEntity* {
    if (entity == nullptr) return nullptr;
    SAIEntity* record = player->GetEntityRecord(entity);
    record->Bind(player.get(), entity);
    record->SetUpElements();
    bound.push_back(entity);
    return record;
  };
  MapPos at;
  at.FromCell(game.w.World().MapEntity()->Id, 20, 20);
  CAIP_Base* base = bases->CreateBase("Main", at, 0);
  base->m_fRadius = 4.0f;
  bases->JoinBase(base, bind(game.Place(TT_BUILDING, 20, 20, 1)));
  // The 60 own units in rows south of the base.
  std::vector<SAIEntity*> own;
  for (int i = 0; i < kDefendBenchOwn; ++i)
    if (SEntity* entity = game.Place(TT_SOLDIER, static_cast<SHORT>(8 + 2 * (i % 12)), static_cast<SHORT>(26 + 2 * (i / 12)), 1)) {
      entity->fMaxHp = entity->fHp = 200.0f;
      own.push_back(bind(entity));
    }
  // The enemy blocks east of the base, each of its units strong.
  int enemies = 0;
  for (int b = 0; b < kDefendBenchEnemyBlocks; ++b) {
    auto* block = AINew<CAIP_MilitaryEB>(player.get(), player.get(), &military->GetEnemyBlocks(), "MEB",
                                         kAIBlockGround | kAIBlockMoving);
    military->GetEnemyBlocks().AddTail(block->GetListElement());
    const SHORT x = static_cast<SHORT>(28 + 5 * (b % 2));
    const SHORT y = static_cast<SHORT>(12 + 5 * (b / 2));
    const int n = kDefendBenchEnemies / kDefendBenchEnemyBlocks + (b < kDefendBenchEnemies % kDefendBenchEnemyBlocks);
    for (int i = 0; i < n; ++i) {
      SEntity* entity = game.Place(TT_SOLDIER, static_cast<SHORT>(x + i % 4), static_cast<SHORT>(y + i / 4), 2);
      if (entity == nullptr) continue;
      entity->fMaxHp = entity->fHp = 15.0f;
      if (CAIE_Mover* mover = AIMoverOf(bind(entity))) {
        block->AddMember(mover);
        ++enemies;
      }
    }
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_NearestPos.sp = CellPos{x, y, 0};
    block->m_Center.m_fRadius = 2.0f;
    block->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    block->GetStrength(kAIArmyAny, true);
  }
  CAIP_Army* army = military->CreateArmy("Defend");
  auto* tactic = AINew<CAITactics_Army_BaseDefend1>(player.get(), player.get(), army, base);
  MapPos basePos;
  base->GetMapPos(&basePos);
  const float reach = std::max(base->xmGetRadius() + 20.0f, 25.0f);
  double refresh = 0;
  double compares = 0;
  double joinedSum = 0;
  double compareCount = 0;
  float sink = 0;
  for (auto _ : state) {
    tactic->m_ReinforceTimer.m_dwLast = 0;
    tactic->m_bReinforcing = 0;
    auto start = DefendBenchClock::now();
    const bool defending = tactic->RefreshDefense();
    refresh += DefendBenchSeconds(start);
    sink += defending ? 1.0f : 0.0f;
    // Who joined, in the army's order.
    std::vector<SAIEntity*> joined;
    if (CAIP_Army* live = tactic->GetArmy())
      for (_VElement* node = live->GetElements().head; node != nullptr; node = node->next)
        if (const CAIE_Army* member = CAIP_Army::MemberOf(node)) joined.push_back(member->GetRecord());
    // The baseline: the same estimates on the same forces.
    const CAIMilitaryPower enemy = military->EnemyPowerNear(basePos, reach, 8);
    CAIMilitaryPower ownPower = military->AlliedPowerNear(basePos, reach, 8);
    float ownLeft = 0;
    float enemyLeft = 0;
    start = DefendBenchClock::now();
    sink += ownPower.BattleCompare(enemy, nullptr);
    sink += ownPower.BattleCompare(enemy, nullptr, nullptr, &ownLeft, &enemyLeft);
    for (SAIEntity* record : joined) {
      ownPower.AddUnit(*record, 1.0f);
      sink += ownPower.BattleCompare(enemy, nullptr, nullptr, &ownLeft, &enemyLeft);
    }
    compares += DefendBenchSeconds(start);
    joinedSum += static_cast<double>(joined.size());
    compareCount += 2.0 + static_cast<double>(joined.size());
    // The joined units free again.
    for (SAIEntity* record : joined)
      if (CAIE_Army* element = AIArmyElementOf(record, false)) element->LeaveArmy();
  }
  benchmark::DoNotOptimize(sink);
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = compares > 0 ? refresh / compares : 0;
  state.counters["joined"] = n > 0 ? joinedSum / n : 0;
  state.counters["compares"] = n > 0 ? compareCount / n : 0;
  state.counters["enemies"] = enemies;
  state.counters["refresh_us"] = n > 0 ? 1e6 * refresh / n : 0;
  tactic->Delete();
  for (SEntity* entity : bound) player->GetEntityRecord(entity)->Unbind();
  player.reset();
  for (SEntityType* t : costed) {
    t->OnProduceShell.reset();
    t->onDamage.resistances.clear();
  }
}
BENCHMARK(BM_AIBaseDefendRefreshAgainstCompares)->Unit(benchmark::kMicrosecond);

}  // namespace
