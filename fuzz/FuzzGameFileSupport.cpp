#include "fuzz/FuzzGameFileSupport.h"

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
