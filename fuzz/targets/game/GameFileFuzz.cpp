// Game-file packages (saved games, replays, campaigns) as the game inspects
// them before a game starts: the package reader with its header checks and
// entries, then the game-file record's whole inspection of the file. The
// first byte chooses the file's extension (saved game, replay, campaign).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzGameFileSupport.h"
#include "fuzz/FuzzSupport.h"
#include "game/gamefiles/CampaignFile.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/players/Player.h"

namespace {

const char* const kExtensions[] = {"sav", "rep", "cmp"};

bool ReadPackage(const std::uint8_t* data, std::size_t size) {
  CGameFileArchive archive;
  archive.ReadArchiveHeaderFromMemory(data, static_cast<DWORD>(size), "fuzz");
  for (const char* name : {"GameControl", "Players", "Campaign"}) archive.OpenEntry(name, true);
  archive.OpenBinaryEntry("Scenario.scn", true);
  return true;
}

bool LoadFile(const CFuzzScratchFolder& folder, int kind, const std::uint8_t* data, std::size_t size) {
  const std::string path = folder.Path((std::string("fuzz.") + kExtensions[kind]).c_str());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  CGameFile gameFile;
  CCampaignEntry campaign;
  const DWORD result =
      gameFile.Load(path.c_str(), nullptr, -1, kind == 2 ? 0 : -1, false, &campaign, nullptr, nullptr, nullptr, false);
  CPlayer::InitGame();
  return result == kGameFileLoaded;
}

FuzzBytes SeedCampaign() {
  CFuzzScratchFolder folder;
  const std::string stage = folder.Path("One.scn");
  const std::vector<BYTE> scenario = FuzzSeedScenarioPackage();
  if (FILE* file = std::fopen(stage.c_str(), "wb")) {
    std::fwrite(scenario.data(), 1, scenario.size(), file);
    std::fclose(file);
  }
  CCampaignEntry root;
  root.SetTitle("Fuzz campaign");
  CCampaignEntry* one = root.AddStage();
  one->Type = 1;
  one->SetTitle("One");
  one->Path = ".\\One.scn";
  CCampaignEntry* two = root.AddStage();
  two->Type = 1;
  two->Path = "Scenario\\Two.scn";
  const std::string path = folder.Path("Fuzz.cmp");
  CCampaignFile package;
  package.Open(path.c_str(), false);
  package.AddStageFile(stage.c_str());
  package.WriteCatalogue(0, root, FuzzLink().app);
  return FuzzReadFile(path);
}

}  // namespace

VORNA_FUZZ_TARGET(game_file) {
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  CScopedFuzzLink link;
  FuzzRunReader([&] { return ReadPackage(data + 1, size - 1); });
  CFuzzScratchFolder folder;
  FuzzRunReader([&] { return LoadFile(folder, kind, data + 1, size - 1); });
  return 0;
}

VORNA_FUZZ_SEEDS(game_file) {
  CScopedFuzzLink link;
  FuzzSeeds seeds;
  seeds.push_back(FuzzWithSelector(0, FuzzSeedGameFile("SavedGame", false)));
  seeds.push_back(FuzzWithSelector(1, FuzzSeedGameFile("Replay", true)));
  seeds.push_back(FuzzWithSelector(2, SeedCampaign()));
  // A saved game and a replay of the skirmish as the game writes them (a
  // writer that failed leaves empty seeds, which the readers refuse).
  const SFuzzSkirmishGameFiles played = FuzzSkirmishGameFiles();
  seeds.push_back(FuzzWithSelector(0, played.saved));
  seeds.push_back(FuzzWithSelector(1, played.replay));
  return seeds;
}
