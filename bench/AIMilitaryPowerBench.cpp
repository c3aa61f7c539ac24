// The battle estimate: a comparison of two 60-unit records of 8 types each,
// without a report, against the plain baseline of copying both records and
// taking the power of each (the least any comparison does), timed side by
// side in one run. Counters: "ratio" (goal: at most 25) and
// "nodes_per_round" (goal: at most 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/tests/AIPowerFixture.h"

namespace {

using PowerBenchClock = std::chrono::steady_clock;

double PowerBenchSeconds(PowerBenchClock::time_point from) {
  return std::chrono::duration<double>(PowerBenchClock::now() - from).count();
}

// 60 units of 8 kinds: the fixture's seven types with the swordsman twice
// in different strengths (its copy hits harder).
CAIMilitaryPower PowerBenchRecord(CAIPowerTypes& types, const char* name, int shift) {
  CAIMilitaryPower power = types.Record(name, {});
  const int kinds[8] = {eAIPowerSwordsman, eAIPowerGlider,  eAIPowerRanger,   eAIPowerWorker,
                        eAIPowerBrute,     eAIPowerKnight,  eAIPowerCatapult, eAIPowerSwordsman};
  for (int i = 0; i < 60; ++i) power.AddEntityType(&types.Type(kinds[(i + shift) % 8]));
  return power;
}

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
  for (std::size_t at = report.find("\n\nRound "); at != std::string::npos; at = report.find("\n\nRound ", at + 1))
    ++rounds;
  const DWORD nodesOfOne = CAIMilitaryPower::GetPhaseNodesMade() - nodesBefore;
  for (auto _ : state) {
    const auto start = PowerBenchClock::now();
    sink += a.BattleCompare(b, nullptr);
    compare += PowerBenchSeconds(start);
    const auto second = PowerBenchClock::now();
    CAIMilitaryPower ca = a;
    CAIMilitaryPower cb = b;
    benchmark::DoNotOptimize(&ca);
    benchmark::DoNotOptimize(&cb);
    sink += ca.GetPower() + cb.GetPower();
    plain += PowerBenchSeconds(second);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["rounds"] = rounds;
  state.counters["nodes_per_round"] = rounds > 0 ? static_cast<double>(nodesOfOne) / rounds : 0;
  state.counters["ratio"] = plain > 0 ? compare / plain : 0;
}
BENCHMARK(BM_AIBattleCompare)->Unit(benchmark::kMicrosecond);

}  // namespace
