// Game-file packages (saved games, replays, campaigns) as the game inspects
// them before a game starts: the package reader with its header checks and
// entries, then the game-file record's whole inspection of the file. The
// first byte chooses the file's extension (saved game, replay, campaign).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/gamefiles/CampaignFile.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GameFilePackage.h"
#include "game/players/Player.h"
#include "game/settings/GameSessionLink.h"
#include "game/settings/GameSettings.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

// Runs the same bytes through two readers in turn: the archive class straight from memory, then
// the game-file record from a scratch file on disk. A fixed session link is installed for both
// runs and also while the seeds are built, so that reader and seeds share one app identity. The
// position of an extension here is the selector value: the first input byte modulo 3 picks it, and
// the seeds' selectors 0, 1 and 2 rely on this order.
const char* const kExtensions[] = {"sav", "rep", "cmp"};

// The program the seeds were written by: the header checks accept them.
class CFuzzGameFileLink : public IGameSessionLink {
 public:
  CFuzzGameFileLink() {
    XxxVersion version{};
    version.m_byMajor = 1;
    app.Set("Vorna", "Vorna", GUID{0x6A1B0C2Du, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}}, version, version, 0x1234);
  }
  const CXxxAppInfo& GetAppInfo() const override { return app; }
  const CXxxAppInfo& GetEditorAppInfo() const override { return app; }
  std::string GetInstallFolder() const override { return std::string(); }
  std::string GetDataFolder() const override { return std::string(); }
  std::string GetSaveFolder() const override { return std::string(); }
  CXxxAppInfo app;
};

CFuzzGameFileLink& FuzzLink() {
  // Built at first use and kept until the program ends, so the pointer that CScopedFuzzLink
  // installs never dangles.
  static CFuzzGameFileLink link;
  return link;
}

// The destructor sets the link to null, not back to an earlier one, so these scopes must not nest:
// the end of an inner one would leave the outer without a link.
class CScopedFuzzLink {
 public:
  CScopedFuzzLink() { XxxSetGameSessionLink(&FuzzLink()); }
  ~CScopedFuzzLink() { XxxSetGameSessionLink(nullptr); }
};

// True means only that the calls came back. What opening an entry returns is ignored, so an absent
// entry does not keep the later ones from being tried.
bool ReadPackage(const std::uint8_t* data, std::size_t size) {
  CGameFileArchive archive;
  archive.ReadArchiveHeaderFromMemory(data, static_cast<DWORD>(size), "fuzz");
  for (const char* name : {"GameControl", "Players", "Campaign"}) archive.OpenEntry(name, true);
  archive.OpenBinaryEntry("Scenario.scn", true);
  return true;
}

// kind indexes kExtensions unchecked and must be 0 to 2; kind 1 gives the file name fuzz.rep.
bool LoadFile(const CFuzzScratchFolder& folder, int kind, const std::uint8_t* data, std::size_t size) {
  const std::string path = folder.Path((std::string("fuzz.") + kExtensions[kind]).c_str());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // Empty input skips the write, but the file exists by then, so the loader meets a file of zero
  // length.
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  CGameFile gameFile;
  CCampaignEntry campaign;
  const DWORD result =
      gameFile.Load(path.c_str(), nullptr, -1, kind == 2 ? 0 : -1, false, &campaign, nullptr, nullptr, nullptr, false);
  // Runs whether the load succeeded or not; result was taken first, so the answer is still the
  // load's own.
  CPlayer::InitGame();
  return result == kGameFileLoaded;
}

std::vector<BYTE> SeedScenario() {
  CScenario scenario(false);
  scenario.m_strAuthor = "Fuzz hills";
  // The same id as scenarioUuid in SeedGameFile's control entry, so the entry and the packed
  // scenario agree. Change both together.
  scenario.m_ScenarioId.Data1 = 7;
  scenario.m_ucUseScenarioSettings = 1;
  scenario.m_dwSelectableOptions = 0x22;
  return BuildScenarioPackage(scenario);
}

// Writes the control entry as binary and the players as XML, each into its own memory stream, then
// packs both with the scenario under a header of the given type.
FuzzBytes SeedGameFile(const char* type, bool withCampaign) {
  CPlayer::InitGame();
  CGameSettings settings;
  settings.SetGameName("Fuzz", true);
  settings.SetType(2, true);
  SGameControlEntry control;
  control.bCustomGame = true;
  control.strScenarioName = "Scenario\\Fuzz.scn";
  control.scenarioUuid.Data1 = 7;
  // control keeps only a pointer, so settings has to live until the entry is written below.
  control.pSettings = &settings;
  control.startParams = {1, 2, 3};
  control.bCampaign = withCampaign;
  control.strCampaignPathRel = "Campaign\\Fuzz.cmp";
  FuzzBytes control_bytes;
  {
    CMemoryStream stream;
    stream.OpenWrite(0x1000, 0x1000);
    CBinPropertyArchive archive(&stream);
    archive.BeginWrite();
    XxxWriteGameControlEntry(archive, control);
    archive.Close();
    control_bytes = FuzzStreamBytes(stream);
  }
  FuzzBytes players;
  {
    CMemoryStream stream;
    stream.OpenWrite(0x1000, 0x1000);
    CXmlPropertyArchive archive(&stream);
    archive.BeginWrite();
    CPlayer::Serialize(archive, true);
    archive.Close();
    players = FuzzStreamBytes(stream);
  }
  const std::vector<BYTE> package = XxxBuildGameFilePackage(
      XxxMakeGameFileHeader(FuzzLink().app, type, GUID{9, 0, 0, {}}),
      {{"GameControl.bin", std::vector<BYTE>(control_bytes.begin(), control_bytes.end())},
       {"Players.xml", std::vector<BYTE>(players.begin(), players.end())},
       {"Scenario.scn", SeedScenario()}});
  return FuzzBytes(package.begin(), package.end());
}

FuzzBytes SeedCampaign() {
  CFuzzScratchFolder folder;
  const std::string stage = folder.Path("One.scn");
  const std::vector<BYTE> scenario = SeedScenario();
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
  // No file is added for this stage, unlike the first, so the catalogue holds one stage with a
  // packed file and one that is only named.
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
  // For example, a first byte of 7 gives 7 % 3 = 1, a replay. The byte itself is not part of the
  // package, hence data + 1 below.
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
  seeds.push_back(FuzzWithSelector(0, SeedGameFile("SavedGame", false)));
  seeds.push_back(FuzzWithSelector(1, SeedGameFile("Replay", true)));
  seeds.push_back(FuzzWithSelector(2, SeedCampaign()));
  return seeds;
}
