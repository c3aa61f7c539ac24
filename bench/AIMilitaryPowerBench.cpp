// The battle estimate: a comparison of two 60-unit records of 8 types each,
// without a report, against the plain baseline of copying both records and
// taking the power of each (the least any comparison does), timed side by
// side in one run. Counters: "ratio" (goal: at most 25) and
// "nodes_per_round" (goal: at most 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/tests/AIPowerFixture.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIPlayer.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"

namespace {

using PowerBenchClock = std::chrono::steady_clock;

double PowerBenchSeconds(PowerBenchClock::time_point from) {
  return std::chrono::duration<double>(PowerBenchClock::now() - from).count();
}

// 60 units of 8 kinds: the fixture's seven types with the swordsman twice
// in different strengths (its copy hits harder).
CAIMilitaryPower PowerBenchRecord(CAIPowerTypes& types, const char* name, int shift) {
  // The record starts from an empty list of types, so the loop below alone decides its 60 units.
  CAIMilitaryPower power = types.Record(name, {});
  const int kinds[8] = {eAIPowerSwordsman, eAIPowerGlider,  eAIPowerRanger,   eAIPowerWorker,
                        eAIPowerBrute,     eAIPowerKnight,  eAIPowerCatapult, eAIPowerSwordsman};
  // 60 is 7 * 8 + 4, so four entries of the table come up eight times and four come up seven
  // times; shift picks which. With shift 0 entries 0 to 3 get the eighth unit, with shift 3
  // entries 3 to 6 do, so the two records are equal in size but not in make-up.
  for (int i = 0; i < 60; ++i) power.AddEntityType(&types.Type(kinds[(i + shift) % 8]));
  return power;
}

// One comparison with a report runs before the loop and supplies the round and node counts; the
// timed comparisons pass no report, so building its text never enters the ratio.
void BM_AIBattleCompare(benchmark::State& state) {
  CAIPowerTypes types;
  const CAIMilitaryPower a = PowerBenchRecord(types, "A", 0);
  const CAIMilitaryPower b = PowerBenchRecord(types, "B", 3);
  double compare = 0;
  double plain = 0;
  float sink = 0;
  DWORD rounds = 0;
  const DWORD nodesBefore = CAIMilitaryPower::GetPhaseNodesMade();
  std::string report;
  a.BattleCompare(b, &report);
  // Each round is counted by its heading in the report. The search resumes one character past the
  // last match, or it would find the same heading forever.
  for (std::size_t at = report.find("\n\nRound "); at != std::string::npos; at = report.find("\n\nRound ", at + 1))
    ++rounds;
  // Read before the timed loop, so that the difference covers the one reported comparison only.
  const DWORD nodesOfOne = CAIMilitaryPower::GetPhaseNodesMade() - nodesBefore;
  for (auto _ : state) {
    const auto start = PowerBenchClock::now();
    sink += a.BattleCompare(b, nullptr);
    compare += PowerBenchSeconds(start);
    const auto second = PowerBenchClock::now();
    CAIMilitaryPower ca = a;
    CAIMilitaryPower cb = b;
    // Handing out the addresses makes the compiler really build both copies, which are the
    // baseline's main work.
    benchmark::DoNotOptimize(&ca);
    benchmark::DoNotOptimize(&cb);
    sink += ca.GetPower() + cb.GetPower();
    plain += PowerBenchSeconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["rounds"] = rounds;
  state.counters["nodes_per_round"] = rounds > 0 ? static_cast<double>(nodesOfOne) / rounds : 0;
  // Both sums run over the same iterations, so their quotient needs no division by the iteration
  // count.
  state.counters["ratio"] = plain > 0 ? compare / plain : 0;
}
BENCHMARK(BM_AIBattleCompare)->Unit(benchmark::kMicrosecond);

// Times the building of a block's strength record against a bare loop over the same units that
// reads health and primary weapon damage.
void BM_AIBlockStrength(benchmark::State& state) {
  CAttackTestGame game;
  WeaponShell* shell = game.Shell(801, 3.0f, 0x1, XxxNewStruct<_TAE_StandardHpModify>(0, 1u, 5.0f, 9.0f, BYTE{1}));
  game.Arm(TT_SOLDIER, {shell});
  auto player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  player->m_dwClock = 10000;
  player->m_bThinking = 1;
  CAILinkChain list;
  std::vector<SEntity*> units;
  CAIP_MilitaryEB* block = nullptr;
  for (int i = 0; i < 40; ++i) {
    SEntity* entity = game.Place(TT_SOLDIER, static_cast<SHORT>(4 + (i % 10) * 3), static_cast<SHORT>(4 + (i / 10) * 3), 2);
    if (entity == nullptr) continue;
    SAIEntity* record = player->GetEntityRecord(entity);
    record->Bind(player.get(), entity);
    record->SetUpElements();
    CAIE_Mover* mover = AIMoverOf(record);
    if (mover == nullptr) continue;
    // The block takes its kind bits from a mover, so it can only be made once the first unit has
    // one.
    if (block == nullptr)
      block = AINew<CAIP_MilitaryEB>(player.get(), player.get(), &list, "1Th MEB", CAIP_MilitaryEB::GetKindBits(mover));
    block->AddMember(mover);
    units.push_back(entity);
  }
  double strength = 0;
  double plain = 0;
  float sink = 0;
  for (auto _ : state) {
    const auto start = PowerBenchClock::now();
    const CAIMilitaryPower record = block->BuildStrengthRecord(kAIArmyAny);
    sink += record.m_aClasses[1].fHp;
    strength += PowerBenchSeconds(start);
    const auto second = PowerBenchClock::now();
    for (const SEntity* entity : units) {
      LONG kind = 0;
      float average = 0;
      float perSecond = 0;
      const CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
      if (weapon != nullptr) weapon->GetDamageValues(&kind, nullptr, nullptr, &average, &perSecond, nullptr);
      // A unit with 40 of 60 health, average 7 and 3 per second adds 50 * 10 = 500 plus its kind;
      // without a weapon it adds 0.
      sink += (entity->fHp + entity->fMaxHp) * 0.5f * (average + perSecond) + static_cast<float>(kind);
    }
    plain += PowerBenchSeconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["members"] = block != nullptr ? block->GetMemberCount() : 0;
  state.counters["ratio"] = plain > 0 ? strength / plain : 0;
  // The block goes first and the records are unbound next, both while the player they were made
  // with still exists.
  if (block != nullptr) block->Delete();
  for (SEntity* entity : units) player->GetEntityRecord(entity)->Unbind();
  player.reset();
}
BENCHMARK(BM_AIBlockStrength)->Unit(benchmark::kMicrosecond);

}  // namespace
