// One request of the battle-simulation service, 200 swordsmen of slot 1
// against 200 of slot 2 of the sample data set, answered by a headless
// game: the time from the request to the reply (the game's server frames
// back to back, the placement and the measuring) against the same fight
// run as a plain headless game of those units placed alike, for the same
// number of server frames. Goal: the service at most 1.1 times the plain
// game ("ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/AIBattleSimulation.h"
#include "ai/AIPlayerHolder.h"
#include "ai/player/AIPlayer.h"
#include "ai/service/AIBattleService.h"
#include "ai/service/AISimulateBattle.h"
#include "bench/BenchGameData.h"
#include "game/SimulationRunner.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "platform/posix/PosixLocalSocket.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr DWORD kServiceBenchSwordsman = 12;
constexpr int kServiceBenchUnits = 200;

// Three players on an empty meadow (one hall of player 0 in a corner makes
// the map); the forces stand from cell (32, 48) along y.
const char kServiceBenchField[] =
    "name Service Bench\nauthor Vorna team\ndescription Two forces.\nplayers 3\nmap 128 128 1 Meadow\n"
    "start 0 8 8 1\nstart 1 120 8 1\nstart 2 8 120 1\nplayer 0 2 100 0\nplayer 1 2 100 1\nplayer 2 2 100 2\n"
    "force 0 0\nforce 1 1\nforce 2 2\nunit 1268 0 120 120\n";

void PutBenchWord(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

SAIBattleRequest ServiceBenchForces() {
  SAIBattleRequest request;
  request.lCode = kAIBattleCodeSimulate;
  const SAIBattleUnitEntry entry{GetEntityTypeIndexByUniqueId(kServiceBenchSwordsman), kServiceBenchSwordsman};
  request.aTeam1.assign(kServiceBenchUnits, entry);
  request.aTeam2.assign(kServiceBenchUnits, entry);
  return request;
}

std::vector<BYTE> ServiceBenchRequest(const SAIBattleRequest& forces) {
  std::vector<BYTE> bytes;
  PutBenchWord(bytes, kAIBattleCodeSimulate);
  for (const std::vector<SAIBattleUnitEntry>* team : {&forces.aTeam1, &forces.aTeam2}) {
    PutBenchWord(bytes, static_cast<DWORD>(team->size()));
    for (const SAIBattleUnitEntry& entry : *team) {
      bytes.resize(bytes.size() + 20, 0);
      PutBenchWord(bytes, entry.dwTypeIndex);
      PutBenchWord(bytes, entry.dwTypeId);
      bytes.resize(bytes.size() + 4, 0);
    }
  }
  return bytes;
}

CAIPlayer* ServiceBenchPlayer() {
  CAIPlayerHolder* holder = g_aPlayerRecords[12].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

SSimulationOptions ServiceBenchOptions() {
  SSimulationOptions options;
  options.strScenarioDescription = kServiceBenchField;
  options.iLastFrame = 10000000;
  return options;
}

// The request over a socket pair to its reply: the seconds and the server
// frames it took; false when the game or the reply failed.
bool ServiceBenchRequestRun(double* seconds, LONG* frames, std::FILE* out) {
  // The run keeps the options it is given: they live as long as it.
  const SSimulationOptions options = ServiceBenchOptions();
  CSimulation run(options, out, stderr);
  if (!run.Start() || g_pGameServer == nullptr) {
    std::fprintf(stderr, "AIServiceBench: the game did not start\n");
    return false;
  }
  int pair[2];
  if (XxxLocalPair(pair) != eXxxLocalOk) return false;
  CAIBattleService service;
  service.Adopt(pair[0], XxxLocalUser());
  const std::vector<BYTE> request = ServiceBenchRequest(ServiceBenchForces());
  const LONG before = g_pGameServer->m_iServerFrame;
  const auto start = std::chrono::steady_clock::now();
  if (XxxSendLocal(pair[1], request.data(), request.size(), 1000) != eXxxLocalOk) return false;
  service.Poll();
  if (!service.IsSimulating()) {
    std::fprintf(stderr, "AIServiceBench: the request started no simulation\n");
    return false;
  }
  // As the game control's think does while a simulation runs.
  while (g_pGameServer != nullptr && AIIsBattleSimulationRunning()) g_pGameServer->Think();
  service.Poll();
  BYTE reply[64];
  std::size_t got = 0;
  const bool answered = XxxReceiveLocal(pair[1], reply, sizeof(reply), &got) == eXxxLocalOk && got == 64;
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *frames = g_pGameServer->m_iServerFrame - before;
  XxxCloseLocal(pair[1]);
  return answered;
}

// The same forces placed alike in a fresh game, then the same number of
// server frames without the service (no measuring, no reply).
bool ServiceBenchPlainRun(LONG frames, double* seconds, std::FILE* out) {
  const SSimulationOptions options = ServiceBenchOptions();
  CSimulation run(options, out, stderr);
  CAIPlayer* player = nullptr;
  if (!run.Start() || g_pGameServer == nullptr || (player = ServiceBenchPlayer()) == nullptr) return false;
  auto* tactic = AINew<CAITactics_SimulateBattle>(player, player);
  tactic->Setup(ServiceBenchForces(), nullptr, nullptr);
  tactic->PlaceForces();
  tactic->Delete();
  const auto start = std::chrono::steady_clock::now();
  for (LONG i = 0; i < frames && g_pGameServer != nullptr; ++i) g_pGameServer->Think();
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

void BM_BattleServiceRequest(benchmark::State& state) {
  static const bool data = BenchStartGameData();
  if (!data) {
    state.SkipWithError("the sample data set (build/release/data) cannot be loaded");
    return;
  }
  SAIBattleServiceFacts facts;
  facts.pfnIsOneMachine = [] { return true; };
  facts.pfnExit = [] {};
  AISetBattleServiceFacts(&facts);
  std::FILE* out = std::fopen("/dev/null", "w");
  double service = 0.0;
  double plain = 0.0;
  LONG frames = 0;
  for (auto _ : state) {
    double seconds = 0.0;
    if (!ServiceBenchRequestRun(&seconds, &frames, out)) {
      state.SkipWithError("the service gave no reply");
      break;
    }
    service += seconds;
    if (!ServiceBenchPlainRun(frames, &seconds, out)) {
      state.SkipWithError("the plain game did not start");
      break;
    }
    plain += seconds;
  }
  std::fclose(out);
  AISetBattleServiceFacts(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["service_ms"] = 1000.0 * service / n;
  state.counters["plain_ms"] = 1000.0 * plain / n;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["ratio"] = plain > 0.0 ? service / plain : 0.0;
}
BENCHMARK(BM_BattleServiceRequest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
