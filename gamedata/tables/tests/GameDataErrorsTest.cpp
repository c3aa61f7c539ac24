// The errors of the game data's start-up name the file that failed, and a
// "Game.orc" cut short is a file in the wrong format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/errors/ResultCodes.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"

namespace {

std::string GameOrcWithRaces() {
  CGameDataTables tables;
  SRace race;
  std::snprintf(race.szName, sizeof(race.szName), "Human");
  race.dwUniqueId = 100;
  tables.m_Races.Add(race);
  tables.m_Races.Add(race);
  return AsText(WriteTables(tables));
}

TEST(GameDataErrors, ABrokenArchiveIsNamed) {
  CTempDataFolder folder;
  folder.Write("", {{"Game.orc", GameOrcWithRaces()}});
  std::ofstream(folder.ArchivePath("1"), std::ios::binary) << "not an archive at all";
  CGameData data;
  EXPECT_EQ(data.Init(folder.DataPath().c_str()), XXX_E_BADFORMAT);
  EXPECT_EQ(data.GetFailedFile(), "Data1.ork");
  data.Shutdown();
}

TEST(GameDataErrors, AGameOrcCutShortGivesTheFormatCodeAndIsNamed) {
  const std::string whole = GameOrcWithRaces();
  CTempDataFolder folder;
  CGameData data;
  // Cut inside the header of "Main", inside a race's text, and before the
  // last end marker.
  for (size_t cut : {size_t{12}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    folder.Write("", {{"Game.orc", whole.substr(0, cut)}});
    EXPECT_EQ(data.Init(folder.DataPath().c_str()), XXX_E_BADFORMAT);
    EXPECT_EQ(data.GetFailedFile(), "Game.orc");
  }
  folder.Write("", {{"Game.orc", whole}});
  EXPECT_EQ(data.Init(folder.DataPath().c_str()), 0u);
  EXPECT_EQ(data.GetFailedFile(), "");
  data.Shutdown();
}

TEST(GameDataErrors, TheStartUpMessageNamesTheFile) {
  CTempDataFolder folder;
  folder.Write("", {{"Game.orc", GameOrcWithRaces()}});
  std::ofstream(folder.ArchivePath("1"), std::ios::binary) << "not an archive at all";
  testing::internal::CaptureStderr();
  EXPECT_EQ(XxxStartUpGameData(folder.DataPath().c_str(), 0x0409), XXX_E_BADFORMAT);
  const std::string message = testing::internal::GetCapturedStderr();
  g_GameData.Shutdown();
  // The text of the code comes from the error-message table, which the game
  // loads and this test does not.
  EXPECT_NE(message.find("/Data/: Data1.ork: "), std::string::npos) << message;
  EXPECT_NE(message.find(" [0x80048811]\n"), std::string::npos) << message;
}

}  // namespace
