#include "fuzz/FuzzGameFileSupport.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "platform/win32/Win32Time.h"

#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFilePackage.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

std::vector<BYTE> FuzzSeedScenarioPackage() {
  CScenario scenario(false);
  scenario.m_strAuthor = "Fuzz hills";
  scenario.m_ScenarioId.Data1 = 7;
  scenario.m_ucUseScenarioSettings = 1;
  scenario.m_dwSelectableOptions = 0x22;
  return BuildScenarioPackage(scenario);
}

FuzzBytes FuzzSeedGameFile(const char* type, bool withCampaign) {
  CPlayer::InitGame();
  CGameSettings settings;
  settings.SetGameName("Fuzz", true);
  settings.SetType(2, true);
  SGameControlEntry control;
  control.bCustomGame = true;
  control.strScenarioName = "Scenario\\Fuzz.scn";
  control.scenarioUuid.Data1 = 7;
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
       {"Scenario.scn", FuzzSeedScenarioPackage()}});
  return FuzzBytes(package.begin(), package.end());
}

namespace {

// The fuzz link with a save and a profile folder.
class CFuzzSavingLink : public CFuzzGameFileLink {
 public:
  std::string GetSaveFolder() const override { return save; }
  std::string GetProfileFolder() const override { return profile; }
  std::string save, profile;
};

LONGLONG g_llFuzzClockNs = 0;
LONGLONG FuzzClock() { return g_llFuzzClockNs; }

// In the child: the skirmish started as the main menu's "Skirmish" starts
// it, run one frame a pass to frame 95 and saved both ways.
int WriteSkirmishGameFiles(CFuzzSavingLink& link) {
  if (XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) != 0) return 1;
  XxxSetGameSessionLink(&link);
  XxxSetPerformanceCounterSource(&FuzzClock);
  g_llFuzzClockNs = 1000000000LL;
  g_GameControl.InitGame(true, false);
  if (g_GameControl.CreateGame("Scenarios\\Skirmish.scn", nullptr, -1, -1, nullptr) != GAMECONTROL_OK) return 1;
  CPlayer::TakeScenarioSlots();
  if (g_GameControl.StartGame() != 0) return 1;
  g_GameControl.SetStarted();
  for (int pass = 0; pass < 200 && g_pGameServer != nullptr && g_pGameServer->m_iServerFrame < 95; ++pass) {
    g_llFuzzClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
    g_GameControl.Think();
  }
  const bool saved = g_GameControl.SaveGame("Seed", nullptr) == GAMECONTROL_OK &&
                     g_GameControl.SaveReplay("Seed", nullptr) == GAMECONTROL_OK;
  g_GameControl.EndGame();
  return saved ? 0 : 1;
}

}  // namespace

SFuzzSkirmishGameFiles FuzzSkirmishGameFiles() {
  CFuzzScratchFolder folder;
  CFuzzSavingLink link;
  link.save = folder.Path("save/");
  link.profile = folder.Path("profile/");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(WriteSkirmishGameFiles(link));
  int raw = 0;
  if (child <= 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return {};
  SFuzzSkirmishGameFiles files;
  files.saved = FuzzReadFile(link.profile + "SavedGame/Singleplayer/Seed.sav");
  if (files.saved.empty()) files.saved = FuzzReadFile(link.profile + "SavedGame\\Singleplayer\\Seed.sav");
  files.replay = FuzzReadFile(link.save + "Replay/Seed.rep");
  if (files.replay.empty()) files.replay = FuzzReadFile(link.save + "Replay\\Seed.rep");
  if (files.saved.empty() || files.replay.empty()) return {};
  return files;
}
