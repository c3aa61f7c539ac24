// A whole save of a headless run loaded as a continued game loads it: the
// file's parts, the start block, the game built from the scenario with the
// saved type tables, "GameServer.bin" read into the running server and the
// players' resources, then a few frames run from there. The input is the
// save file; its last four bytes are replaced by the CRC-32 of the rest, so
// that a changed byte reaches the readers behind the file's own check.
//
// The game data is process-wide: alone in its program the target starts it
// once and loads every input in-process; beside the other targets (the
// replay test, the seed writer) each input is loaded in a child process.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "VornaTestPaths.h"
#include "core/errors/XxxException.h"
#include "core/objects/Crc32.h"
#include "files/XxxLanguage.h"
#include "fuzz/FuzzSupport.h"
#include "game/SimulationRunner.h"
#include "game/SimulationScript.h"
#include "gamedata/tables/GameData.h"

namespace {

// Frames run after the load's own two.
constexpr int kFramesAfterLoad = 3;

// The file's bytes with the CRC made anew.
FuzzBytes SealedSave(const std::uint8_t* data, std::size_t size) {
  FuzzBytes bytes(data, data + size);
  if (bytes.size() >= 4) {
    const DWORD crc = XxxCrc32(bytes.data(), bytes.size() - 4, nullptr);
    std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
  }
  return bytes;
}

// Loads the save through the runner and runs on; true when the load was
// accepted and the frames ran. The game data must be started.
bool LoadAndRun(const FuzzBytes& bytes, const CFuzzScratchFolder& folder) {
  const std::string path = folder.Path("input.sav");
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return false;
  }
  SSimulationOptions options;
  options.strLoadPath = path;
  options.iLastFrame = kSimMaxFrame;
  options.strSaveFolder = folder.Path("");
  options.strDumpFolder = options.strSaveFolder;
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) return false;
  bool ok = false;
  try {
    CSimulation run(options, sink, sink);
    ok = run.Start();
    for (int i = 0; ok && i < kFramesAfterLoad; ++i) ok = run.Step();
  } catch (CXxxCException&) {
    ok = false;
  }
  std::fclose(sink);
  return ok;
}

}  // namespace

VORNA_FUZZ_TARGET(game_save_load) {
  const FuzzBytes bytes = SealedSave(data, size);
  if (FuzzPlayWithGameData([&](CFuzzScratchFolder& folder) { return LoadAndRun(bytes, folder); })) FuzzNoteAccepted();
  return 0;
}

// Saves of the sample skirmish: early (the first gathering), once the
// script's orders run, and later in the battle; of the computer players'
// game at frames 1,000 and 9,000.
VORNA_FUZZ_SEEDS(game_save_load) {
  FuzzSeeds seeds;
  for (FuzzBytes& save : FuzzSkirmishSaves({31, 95, 241})) seeds.push_back(std::move(save));
  // The skirmish played by two computer players: while the first barracks
  // goes up, and well into the game (their entries hold every part the
  // players made by then).
  for (FuzzBytes& save : FuzzSkirmishDuelSaves({1000, 9000})) seeds.push_back(std::move(save));
  // The grimoire trial's, whose entities carry the items, toggles and spell
  // entities of the tables' spells, and the research trial's after its
  // studies (the player's changed type copies).
  for (FuzzBytes& save : FuzzScenarioSaves("GrimoireTrial", {290, 520})) seeds.push_back(std::move(save));
  for (FuzzBytes& save : FuzzScenarioSaves("ResearchTrial", {780})) seeds.push_back(std::move(save));
  // A chess game's, once the component has set the board up: its block of
  // the chess state after the server's.
  for (FuzzBytes& save : FuzzScenarioSaves("Chess", {40})) seeds.push_back(std::move(save));
  return seeds;
}
