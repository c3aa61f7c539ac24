// Server frames of a headless game with 1,000 units: two armies of 500
// (peasants and swordsmen of the sample data set) on a 128 x 128 map,
// ordered towards each other. One iteration is one server frame; the
// counters give the share of each step of the frame, timed through the
// server's frame tracer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/MemoryControl.h"
#include "core/XxxSystem.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/GameData.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// The scenario: each side a block of 25 x 20 units, two cells apart.
std::string ServerBenchScenario() {
  std::string text =
      "name Bench Field\nauthor Vorna team\ndescription Two armies.\nplayers 2-2\nmap 128 128 1 Field\n"
      "start 0 10 10 1\nstart 1 110 110 1\nplayer 0 2 100 0\nplayer 1 3 100 1 Bench Lord\n";
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 500; ++i) {
      const int x = (side == 0 ? 8 : 68) + 2 * (i % 25);
      const int y = (side == 0 ? 8 : 78) + 2 * (i / 25);
      text += "unit " + std::to_string(i % 2 == 0 ? 1001 : 1002) + " " + std::to_string(side) + " " +
              std::to_string(x) + " " + std::to_string(y) + "\n";
    }
  return text;
}

// Every few seconds of game time each army is sent at the other.
std::string ServerBenchScript() {
  std::string text;
  for (int frame = 3; frame < 100000; frame += 150) {
    text += std::to_string(frame) + " 0 1001*all move 80,90\n";
    text += std::to_string(frame) + " 0 1002*all move @40\n";
    text += std::to_string(frame) + " 1 1001*all move 20,20\n";
    text += std::to_string(frame) + " 1 1002*all move @20\n";
  }
  return text;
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

void BM_ServerFrames1000Units(benchmark::State& state) {
  static const bool data = [] {
    if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) return false;
    XxxInitMemoryControls();
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string folder = (exe.parent_path().parent_path() / "data").string() + "/";
    return XxxStartUpGameData(folder.c_str(), XXX_LANG_ENGLISH_US) == 0;
  }();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SSimulationOptions options;
  options.strScenarioDescription = ServerBenchScenario();
  options.strScriptText = ServerBenchScript();
  options.iLastFrame = 10000000;
  std::FILE* out = std::fopen("/dev/null", "w");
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
  std::fclose(out);
}
BENCHMARK(BM_ServerFrames1000Units)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
