// Server frames of a headless game of two armies of equal size (peasants
// and swordsmen of the sample data set, 250 to 2,000 units in all) on a
// 256 x 256 map, ordered towards each other and to attack. One iteration is
// one server frame; the counters give the share of each step of the frame,
// timed through the server's frame tracer, and the process's peak resident
// memory after the run (run one size alone with --benchmark_filter for the
// peak of that size).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/BenchGameData.h"
#include "core/system/XxxSystem.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// The scenario: each side a block 25 units wide, two cells apart, the two
// blocks facing each other across the middle of the map.
std::string ServerBenchScenario(int unitsPerSide) {
  std::string text =
      "name Bench Field\nauthor Vorna team\ndescription Two armies.\nplayers 2-2\nmap 256 256 1 Field\n"
      "start 0 10 10 1\nstart 1 240 240 1\nplayer 0 2 100 0\nplayer 1 3 100 1 Bench Lord\n";
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < unitsPerSide; ++i) {
      const int x = (side == 0 ? 40 : 166) + 2 * (i % 25);
      const int y = (side == 0 ? 40 : 136) + 2 * (i / 25);
      text += "unit " + std::to_string(i % 2 == 0 ? 1001 : 12) + " " + std::to_string(side) + " " +
              std::to_string(x) + " " + std::to_string(y) + "\n";
    }
  return text;
}

// Every few seconds of game time each army is sent at the other: the
// peasants walk to the far side, the swordsmen attack a unit of the other
// army (slots follow the scenario's order: side 0 first, from slot 3).
std::string ServerBenchScript(int unitsPerSide) {
  const int firstOther = 3 + unitsPerSide;
  std::string text;
  for (int frame = 3; frame < 100000; frame += 150) {
    text += std::to_string(frame) + " 0 1001*all move 180,150\n";
    text += std::to_string(frame) + " 0 12*all attack @" + std::to_string(firstOther + 1) + "\n";
    text += std::to_string(frame) + " 1 1001*all move 50,50\n";
    text += std::to_string(frame) + " 1 12*all attack @4\n";
  }
  return text;
}

// The process's peak resident memory in MiB (VmHWM), 0 when unknown.
double PeakResidentMiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0.0;
  char line[256];
  double kib = 0.0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
  std::fclose(status);
  return kib / 1024.0;
}

std::map<std::string, double> g_ServerBenchShares;
std::string g_strServerBenchStep;
std::chrono::steady_clock::time_point g_ServerBenchLast;

void ServerBenchTrace(const char* step, int) {
  const auto now = std::chrono::steady_clock::now();
  if (!g_strServerBenchStep.empty())
    g_ServerBenchShares[g_strServerBenchStep] += std::chrono::duration<double>(now - g_ServerBenchLast).count();
  g_strServerBenchStep = step;
  g_ServerBenchLast = now;
}

void BM_ServerFrames(benchmark::State& state) {
  const int unitsPerSide = static_cast<int>(state.range(0)) / 2;
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SSimulationOptions options;
  options.strScenarioDescription = ServerBenchScenario(unitsPerSide);
  options.strScriptText = ServerBenchScript(unitsPerSide);
  options.iLastFrame = 10000000;
  // SERVER_BENCH_CHECKS names a file for the game's check values at every
  // gathering, to compare two builds' runs; else they are dropped.
  const char* checks = std::getenv("SERVER_BENCH_CHECKS");
  std::FILE* out = std::fopen(checks != nullptr ? checks : "/dev/null", "w");
  {
    CSimulation run(options, out, stderr);
    if (!run.Start()) {
      state.SkipWithError("the game did not start");
      std::fclose(out);
      return;
    }
    int entities = 0;
    SEntitySlotIterator it(nullptr);
    while (it.Next() != nullptr) ++entities;
    state.counters["entities"] = entities;
    g_ServerBenchShares.clear();
    g_pfnGSFrameTrace = &ServerBenchTrace;
    double frameSeconds = 0.0;
    for (auto _ : state) {
      g_strServerBenchStep.clear();
      const auto start = std::chrono::steady_clock::now();
      g_ServerBenchLast = start;
      run.Step();
      const auto end = std::chrono::steady_clock::now();
      ServerBenchTrace("", 0);
      frameSeconds += std::chrono::duration<double>(end - start).count();
    }
    g_pfnGSFrameTrace = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The five largest shares of the frame, in percent.
    std::multimap<double, std::string, std::greater<double>> largest;
    for (const auto& [step, seconds] : g_ServerBenchShares) largest.emplace(seconds, step);
    int shown = 0;
    for (const auto& [seconds, step] : largest) {
      if (shown++ == 6 || frameSeconds <= 0.0) break;
      state.counters["%" + step] = 100.0 * seconds / frameSeconds;
    }
  }
  state.counters["peak_MiB"] = PeakResidentMiB();
  std::fclose(out);
}
BENCHMARK(BM_ServerFrames)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);

}  // namespace
