// The save file of a headless run as the runner reads it before a game is
// continued from it: the scenario's name, the start block, "GameServer.bin"
// (the server's own reader has the target game_server_state) and the
// players' resources.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "fuzz/FuzzSupport.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "gamedata/tables/GameData.h"

VORNA_FUZZ_TARGET(simulation_save) {
  FuzzRunReader([&] {
    SSimSave save;
    if (ReadSimulationSave(data, size, save) != 0) return false;
    // What was read makes the same file again.
    if (BuildSimulationSave(save) != std::vector<BYTE>(data, data + size)) __builtin_trap();
    return true;
  });
  return 0;
}

namespace {

// A save of the sample skirmish just after its first gathering, written by
// the headless runner in a child process (the game data and the game server
// are process-wide); empty when the build's data set is not there.
FuzzBytes SimulationSaveOfSkirmish() {
  CFuzzScratchFolder folder;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int status = 1;
    if (XxxStartUpGameData(VORNA_BUILD_DIR "/data/", XXX_LANG_ENGLISH_US) == 0) {
      SSimulationOptions options;
      options.strScenario = "Skirmish.scn";
      options.strScriptPath = VORNA_SOURCE_DIR "/data/scenarios/Skirmish.script";
      options.iLastFrame = 32;
      options.strSaveFolder = folder.Path("");
      options.extraSaves.emplace_back(31, "skirmish.sav");
      std::FILE* sink = std::fopen("/dev/null", "wb");
      if (sink != nullptr) {
        status = RunSimulation(options, sink, sink);
        std::fclose(sink);
      }
    }
    _exit(status);
  }
  int raw = 0;
  if (child <= 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return {};
  return FuzzReadFile(folder.Path("skirmish.sav"));
}

}  // namespace

VORNA_FUZZ_SEEDS(simulation_save) {
  FuzzSeeds seeds;
  SSimSave save;
  save.strScenario = "Sample.scn";
  save.startBlock = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0};
  save.server.assign(64, 0x5A);
  seeds.push_back(BuildSimulationSave(save));
  seeds.push_back(BuildSimulationSave(SSimSave{}));
  // Two players' resources records, and the same save as a version 1 file
  // (without the players' part).
  SSimSavePlayer first;
  first.ucSlot = 0;
  first.afAmount[0] = 250.0f;
  first.afQueued[0] = 50.0f;
  SSimSavePlayer second;
  second.ucSlot = 1;
  second.afAmount[1] = 100.5f;
  second.afUsing[3] = 2.0f;
  save.players = {first, second};
  seeds.push_back(BuildSimulationSave(save));
  save.players.clear();
  save.dwVersion = kSimSaveVersionWithoutPlayers;
  seeds.push_back(BuildSimulationSave(save));
  const FuzzBytes skirmish = SimulationSaveOfSkirmish();
  if (!skirmish.empty()) seeds.push_back(skirmish);
  return seeds;
}
