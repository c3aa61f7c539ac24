// The save file of a headless run as the runner reads it before a game is
// continued from it: the scenario's name, the start block, "GameServer.bin"
// (the server's own reader has the target game_server_state, the whole load
// of a save game_save_load), the players' resources and the run's own part
// (the slots it made computer players and its counts).
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/SimulationSave.h"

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
  // The run's part: slot 0 played by a computer player, its counts.
  SSimSave run = save;
  run.run.dwComputerSlots = 1;
  run.run.adwTrained[0] = 6;
  run.run.adwBuilt[1] = 2;
  run.run.adwCasts[0] = 3;
  seeds.push_back(BuildSimulationSave(run));
  save.players.clear();
  save.dwVersion = kSimSaveVersionWithoutPlayers;
  seeds.push_back(BuildSimulationSave(save));
  for (FuzzBytes& skirmish : FuzzSkirmishSaves({31})) seeds.push_back(std::move(skirmish));
  return seeds;
}
