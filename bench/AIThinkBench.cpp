// The computer players' share of the server frame: a headless game on a
// 256 x 256 map with four computer players of 250 units each (peasants and
// swordsmen of the sample data set, sent against each other), its server
// frames timed with the AI's step (the holders' thinks and the AI's
// messages) and, in a second game of the same scenario, without it (the
// holders taken off the player records and the AI's subscriptions left).
// Each game runs 300 frames before 1,500 timed ones; two rounds of each, the
// faster round of each counts. The ratio is the frame with the AI against
// the frame without.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"

namespace {

constexpr int kAIBenchPlayers = 4;
constexpr int kAIBenchUnitsPerPlayer = 250;
constexpr int kAIBenchWarmFrames = 300;
constexpr int kAIBenchTimedFrames = 1500;

// Four computer players (type 3), each a block of units in a corner
// quarter of the map, two forces.
std::string AIBenchScenario() {
  std::string text =
      "name Bench Quarters\nauthor Vorna team\ndescription Four computer players.\nplayers 4\nmap 256 256 1 Field\n";
  const int corners[kAIBenchPlayers][2] = {{30, 30}, {176, 30}, {30, 176}, {176, 176}};
  for (int p = 0; p < kAIBenchPlayers; ++p) {
    text += "start " + std::to_string(p) + " " + std::to_string(corners[p][0]) + " " + std::to_string(corners[p][1]) +
            " 1\n";
    text += "player " + std::to_string(p) + " 3 100 " + std::to_string(p) + " Bench Player " + std::to_string(p) + "\n";
    text += "force " + std::to_string(p) + " " + std::to_string(p % 2) + "\n";
  }
  for (int p = 0; p < kAIBenchPlayers; ++p)
    for (int i = 0; i < kAIBenchUnitsPerPlayer; ++i) {
      const int x = corners[p][0] + 2 * (i % 25);
      const int y = corners[p][1] + 2 * (i / 25);
      text += "unit " + std::to_string(i % 2 == 0 ? 1001 : 1002) + " " + std::to_string(p) + " " + std::to_string(x) +
              " " + std::to_string(y) + "\n";
    }
  return text;
}

// Every five seconds each player's units walk to the map's middle and its
// swordsmen attack a unit of the next player.
std::string AIBenchScript() {
  std::string text;
  for (int frame = 3; frame < 100000; frame += 150)
    for (int p = 0; p < kAIBenchPlayers; ++p) {
      const int target = 3 + ((p + 1) % kAIBenchPlayers) * kAIBenchUnitsPerPlayer + 1;
      text += std::to_string(frame) + " " + std::to_string(p) + " 1001*all move 128,128\n";
      text += std::to_string(frame) + " " + std::to_string(p) + " 1002*all attack @" + std::to_string(target) + "\n";
    }
  return text;
}

// Microseconds per timed frame of one game, with or without the AI's step;
// the number of computer players that thought in *holders.
double AIBenchGame(bool withAI, int* holders) {
  SSimulationOptions options;
  options.strScenarioDescription = AIBenchScenario();
  options.strScriptText = AIBenchScript();
  options.iLastFrame = 10000000;
  std::FILE* out = std::fopen("/dev/null", "w");
  double micros = -1.0;
  {
    CSimulation run(options, out, stderr);
    if (run.Start()) {
      CAIPlayerHolder* kept[kPlayerSlotCount] = {};
      *holders = 0;
      for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
        if (g_aPlayerRecords[slot].pAIHolder != nullptr) ++*holders;
        if (withAI) continue;
        kept[slot] = g_aPlayerRecords[slot].pAIHolder;
        g_aPlayerRecords[slot].pAIHolder = nullptr;
      }
      if (!withAI && g_pGameServer != nullptr) UnsubscribeAIMessages(g_pGameServer->m_pServerSide);
      for (int i = 0; i < kAIBenchWarmFrames; ++i) run.Step();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kAIBenchTimedFrames; ++i) run.Step();
      const auto end = std::chrono::steady_clock::now();
      micros = std::chrono::duration<double, std::micro>(end - start).count() / kAIBenchTimedFrames;
      if (!withAI) {
        if (g_pGameServer != nullptr) SubscribeAIMessages(g_pGameServer->m_pServerSide);
        for (int slot = 0; slot < kPlayerSlotCount; ++slot) g_aPlayerRecords[slot].pAIHolder = kept[slot];
      }
    }
  }
  std::fclose(out);
  return micros;
}

void BM_AIThinkAgainstServerFrame(benchmark::State& state) {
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
  double with = 1e30;
  double without = 1e30;
  int holders = 0;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      const double on = AIBenchGame(true, &holders);
      const double off = AIBenchGame(false, &holders);
      if (on < 0.0 || off < 0.0) {
        state.SkipWithError("the game did not start");
        return;
      }
      with = std::min(with, on);
      without = std::min(without, off);
    }
  }
  state.counters["holders"] = holders;
  state.counters["frame_us_with_ai"] = with;
  state.counters["frame_us_without_ai"] = without;
  state.counters["ratio"] = with / without;
}
BENCHMARK(BM_AIThinkAgainstServerFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
