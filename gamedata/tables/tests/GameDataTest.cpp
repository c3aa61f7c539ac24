/*
 * Runs the start of the game data against temporary folders holding small archives made on the
 * spot. A test builds a "Game.orc" image and perhaps texts or resources, writes them into the
 * folder, calls Init and then looks at the tables, sources and checksum it filled. The start-up
 * tests work on the global g_GameData, whose state outlives a test, so they shut it down
 * themselves. Failing starts are checked by their codes, and by what they leave behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/objects/Crc32.h"
#include "core/system/XxxSystem.h"
#include "files/TextTable.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"

namespace {

std::string Text(const SResourceData* item) {
  return item == nullptr ? std::string("<none>") : std::string(reinterpret_cast<const char*>(item->data), item->size);
}

// A "Game.orc" image with the given number of colours and two seasons.
std::string GameOrcImage(int iColors) {
  // The names and grey values carry the index, for instance "Data18" with 0x121212, so a colour
  // from the file can be told from a built-in one.
  CGameDataTables tables;
  for (int i = 0; i < iColors; ++i) {
    SColorItem item;
    std::snprintf(item.pszName, sizeof(item.pszName), "Data%d", i);
    item.dwColor = 0x010101u * static_cast<DWORD>(i);
    tables.m_Colors.Add(item);
  }
  SSeason summer;
  std::snprintf(summer.szName, sizeof(summer.szName), "Summer");
  std::snprintf(summer.szDirName, sizeof(summer.szDirName), "Summer");
  summer.dwUniqueId = 11;
  // Winter starts as a copy, so both names and the id have to be replaced, or the two seasons
  // could not be told apart.
  SSeason winter = summer;
  std::snprintf(winter.szName, sizeof(winter.szName), "Winter");
  std::snprintf(winter.szDirName, sizeof(winter.szDirName), "Winter");
  winter.dwUniqueId = 22;
  tables.m_Seasons.Add(summer);
  tables.m_Seasons.Add(winter);
  return AsText(WriteTables(tables));
}

// A master-text workbook with English colour names.
std::string MasterWorkbook() {
  // Only two colours get a text. The others show what happens to a colour whose key is missing.
  CTextTable table;
  table.AddText("Color.Blue", "Sky blue", "", "");
  table.AddText("Color.MidBlue", "A very long name for a colour that does not fit", "", "");
  std::vector<char> bytes;
  table.ExportExcelXmlToMemory(bytes, false);
  return std::string(bytes.begin(), bytes.end());
}

// TearDown also runs after an assertion has ended a test early, so the data is shut down while the
// folder still exists. It also follows tests that called Shutdown themselves or never called Init,
// so Shutdown has to bear both.
class GameDataTest : public testing::Test {
 protected:
  void TearDown() override { m_data.Shutdown(); }

  CTempDataFolder m_folder;
  CGameData m_data;
};

TEST_F(GameDataTest, InitMountsTheFolderAndReadsGameOrc) {
  const std::string orc = GameOrcImage(20);
  m_folder.Write("", {{"Game.orc", orc},
                      {"Localization\\Master\\English (United States) {0409}.xml", MasterWorkbook()}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  ASSERT_NE(m_data.m_pGameOrc, nullptr);
  // The checksum covers the bytes of "Game.orc" alone, not the archive around it.
  EXPECT_EQ(m_data.m_GameOrcCrc, XxxCrc32(orc.data(), orc.size(), nullptr));
  // 20 colours: the array stays, its first 18 are the built-in ones.
  EXPECT_EQ(m_data.m_Colors.GetCount(), 20);
  EXPECT_STREQ(m_data.m_Colors.GetAt(0)->pszName, "Sky blue");
  EXPECT_EQ(m_data.m_Colors.GetAt(0)->dwColor, 0x40A0FFu);
  // Names longer than the field are cut to 31 characters.
  EXPECT_STREQ(m_data.m_Colors.GetAt(16)->pszName, "A very long name for a colour t");
  // No text exists for this colour, so its name is empty. The file's own "Data5" does not show
  // through, because the first 18 entries are replaced as a whole.
  EXPECT_STREQ(m_data.m_Colors.GetAt(5)->pszName, "");
  EXPECT_EQ(m_data.m_Colors.GetAt(17)->dwColor, 0xDF2000u);
  // Entry 18 lies just past the built-in colours and keeps what the file gave it.
  EXPECT_STREQ(m_data.m_Colors.GetAt(18)->pszName, "Data18");
  EXPECT_EQ(m_data.GetPlayerColorCount(), 14);
  EXPECT_EQ(m_data.m_Colors.m_ucExtra[0], 12);
  EXPECT_EQ(m_data.m_Colors.m_ucExtra[1], 18);
  // The pointer leads into the table's own array, so it has to be set after the built-in colours
  // are in place, when the array may have been replaced.
  EXPECT_EQ(m_data.m_pColorItems, m_data.m_Colors.GetAt(0));
  EXPECT_EQ(m_data.m_Seasons.GetCount(), 2);
}

// The master texts are the core's localized table too: the front end's
// look-ups by key find them, and the table goes with the game data.
TEST_F(GameDataTest, TheMasterTextsAreTheCoresLocalizedTexts) {
  m_folder.Write("", {{"Game.orc", GameOrcImage(2)},
                      {"Localization\\Master\\English (United States) {0409}.xml", MasterWorkbook()}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  // While a table is there, a known key gives its text and an unknown one the default passed by
  // the caller.
  EXPECT_STREQ(XxxGetLocalizedTextC("Color.Blue", "none").GetText(), "Sky blue");
  EXPECT_STREQ(XxxGetLocalizedTextC("Color.Green", "none").GetText(), "none");
  // Without a table the core's look-up gives the empty text.
  m_data.Shutdown();
  EXPECT_STREQ(XxxGetLocalizedTextC("Color.Blue", "none").GetText(), "");
}

// Without master texts the start goes on and every look-up gives its default.
TEST_F(GameDataTest, WithoutMasterTextsTheLookUpsGiveTheirDefaults) {
  m_folder.Write("", {{"Game.orc", GameOrcImage(2)}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  // Getting "none" and not the empty text means that a table is in place even though no master
  // file was found.
  EXPECT_STREQ(XxxGetLocalizedTextC("Color.Blue", "none").GetText(), "none");
}

// The campaign catalogue is optional: Init succeeds with a whole file, without one, and with one
// cut in half. A broken catalogue gives no campaigns at all, not those that came before the cut.
// Shutdown empties the list again.
TEST_F(GameDataTest, TablesBringTheBuiltInCampaignCatalogue) {
  const std::string catalogue =
      "<?xml version=\"1.0\"?>\n<root><Type nid=\"200\" value=\"0\"/>"
      "<Stage pid=\"600\"><Title nid=\"300\" value=\"North\"/></Stage>"
      "<Stage pid=\"600\"><Title nid=\"300\" value=\"South\"/></Stage></root>\n";
  // The label appears in failure messages, to tell which case went wrong.
  struct Case {
    const char* label;
    bool present;
    std::string text;
    int campaigns;
  };
  const Case cases[] = {
      {"catalogue", true, catalogue, 2},
      {"none", false, "", 0},
      {"broken", true, catalogue.substr(0, catalogue.size() / 2), 0},
  };
  for (const Case& c : cases) {
    CTempDataFolder folder;
    std::vector<std::pair<std::string, std::string>> files = {{"Game.orc", GameOrcImage(3)}};
    if (c.present) files.push_back({"Campaign\\Campaign.xml", c.text});
    folder.Write("", files);
    // Each case has its own object, declared after its folder and so destroyed before it.
    CGameData data;
    ASSERT_EQ(data.Init(folder.DataPath().c_str()), 0u) << c.label;
    EXPECT_EQ(data.m_CampaignRoot.GetStageCount(), c.campaigns) << c.label;
    if (c.campaigns > 0) EXPECT_STREQ(data.m_CampaignRoot.GetStage(1)->GetTitle(), "South");
    data.Shutdown();
    EXPECT_EQ(data.m_CampaignRoot.GetStageCount(), 0);
  }
}

// The file has 5 colours, fewer than the 18 built-in ones, so the table grows to 18 and none of
// the file's colours remain. With 20 colours the surplus entries are kept instead.
TEST_F(GameDataTest, FewColoursGetANewArrayOfTheBuiltInOnes) {
  m_folder.Write("", {{"Game.orc", GameOrcImage(5)}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  ASSERT_EQ(m_data.m_Colors.GetCount(), 18);
  const SBuiltInColor* colors = XxxGetBuiltInColors();
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(m_data.m_Colors.GetAt(i)->dwColor, colors[i].dwColor) << i;
    EXPECT_STREQ(m_data.m_Colors.GetAt(i)->pszName, "") << i;  // no master texts
  }
}

// The second start must not carry on from the first checksum, so a value left over from before
// Shutdown would show here.
TEST_F(GameDataTest, SameBytesGiveTheSameChecksum) {
  m_folder.Write("", {{"Game.orc", GameOrcImage(3)}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  const DWORD first = m_data.m_GameOrcCrc;
  m_data.Shutdown();
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  EXPECT_EQ(m_data.m_GameOrcCrc, first);
}

// A start without "Game.orc" fails after the folder is mounted: the root stays, and Shutdown is
// still needed to release it. The colour table is empty, so the built-in colours are put in only
// once the file has been read.
TEST_F(GameDataTest, MissingGameOrcFailsButKeepsTheRoot) {
  m_folder.Write("", {{"other.txt", "x"}});
  EXPECT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0x80048806u);
  EXPECT_NE(m_data.m_pRoot, nullptr);
  EXPECT_EQ(m_data.m_pGameOrc, nullptr);
  EXPECT_EQ(m_data.m_Colors.GetCount(), 0);
  m_data.Shutdown();
  EXPECT_EQ(m_data.m_pRoot, nullptr);
}

// A broken archive and a broken "Game.orc" give the same code, so the code alone does not tell
// which of them failed. The second Init follows a failed one without a Shutdown in between, and
// has to start over by itself.
TEST_F(GameDataTest, BrokenArchivesAndBrokenGameOrcGiveTheirCodes) {
  std::ofstream(m_folder.ArchivePath(""), std::ios::binary) << "not an archive at all";
  EXPECT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0x80048811u);
  m_folder.Write("", {{"Game.orc", "neither a chunk archive"}});
  EXPECT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0x80048811u);
}

TEST_F(GameDataTest, SeasonPrefixesDriveTheSeasonSource) {
  // Each resource contains its own path without the extension, so the text that comes back tells
  // which folder it was taken from.
  m_folder.Write("", {{"Game.orc", GameOrcImage(0)},
                      {"Winter\\grass.gtex", "Winter\\grass"},
                      {"default\\grass.tga", "default\\grass"},
                      {"default\\sand.tga", "default\\sand"},
                      {"high\\Winter\\tree.gobj", "high\\Winter\\tree"},
                      {"high\\default\\rock.gobj", "high\\default\\rock"}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  // An unknown season id is refused and leaves the prefixes as they were, here still empty.
  EXPECT_FALSE(m_data.SetSeason(99));
  EXPECT_STREQ(m_data.m_szSeasonDir, "");
  ASSERT_TRUE(m_data.SetSeason(22));
  EXPECT_STREQ(m_data.m_szSeasonDefault, "default\\");
  EXPECT_STREQ(m_data.m_szSeasonDir, "Winter\\");
  EXPECT_STREQ(m_data.m_szHighDefault, "high\\default\\");
  EXPECT_STREQ(m_data.m_szHighSeasonDir, "high\\Winter\\");
  // Grass exists for the season and as a default, and the season wins. Sand is found only in the
  // default folder, and the tree and the rock only under the two "high" prefixes, so these four
  // look-ups reach all the folders.
  EXPECT_EQ(Text(m_data.m_SeasonSource.Open("grass.gtex")), "Winter\\grass");
  EXPECT_EQ(Text(m_data.m_SeasonSource.Open("sand.tga")), "default\\sand");
  EXPECT_EQ(Text(m_data.m_SeasonSource.Open("tree.gobj")), "high\\Winter\\tree");
  EXPECT_EQ(Text(m_data.m_SeasonSource.Open("rock.gobj")), "high\\default\\rock");
  // The same season again leaves the prefixes; another rebuilds them all.
  m_data.m_szSeasonDir[0] = 'X';
  // The altered letter acts as a marker: it survives because asking for the current season returns
  // without building the prefixes again.
  ASSERT_TRUE(m_data.SetSeason(22));
  EXPECT_EQ(m_data.m_szSeasonDir[0], 'X');
  ASSERT_TRUE(m_data.SetSeason(11));
  EXPECT_STREQ(m_data.m_szSeasonDir, "Summer\\");
  EXPECT_STREQ(m_data.m_szHighSeasonDir, "high\\Summer\\");
  // A folder name too long for the prefixes is refused.
  SSeason longName;
  // Fills all but the last byte, which the constructor's value leaves as the terminator. The name
  // is as long as the field permits, yet with its backslash and the "high" part it no longer fits
  // a prefix.
  std::memset(longName.szDirName, 'w', sizeof(longName.szDirName) - 1);
  longName.dwUniqueId = 33;
  m_data.m_Seasons.Add(longName);
  EXPECT_FALSE(m_data.SetSeason(33));
  // The refusal comes before anything is changed, so the season set earlier stays in force.
  EXPECT_STREQ(m_data.m_szSeasonDir, "Summer\\");
}

// A name may mean a file inside the archives or a loose file given by its full path. Full paths
// are accepted only below the data folder and, once it has been set, the save folder: the same
// saved game is refused before SetSaveFolder and read after it.
TEST_F(GameDataTest, ReadDataFileReadsOnlyTheDataAndSaveFolders) {
  m_folder.Write("", {{"Game.orc", GameOrcImage(0)}, {"Campaign\\Campaign.xml", "<campaigns/>"}});
  ASSERT_EQ(m_data.Init(m_folder.DataPath().c_str()), 0u);
  std::filesystem::create_directories(m_folder.Path() / "Save");
  std::ofstream(m_folder.Path() / "Data" / "loose.txt") << "loose";
  std::ofstream(m_folder.Path() / "Save" / "game.sav") << "saved";
  std::ofstream(m_folder.Path() / "outside.txt") << "secret";
  std::vector<BYTE> buffer;
  ASSERT_TRUE(m_data.ReadDataFile("Campaign\\Campaign.xml", buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "<campaigns/>");
  ASSERT_TRUE(m_data.ReadDataFile((m_folder.Path() / "Data" / "loose.txt").c_str(), buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "loose");
  const std::string saved = (m_folder.Path() / "Save" / "game.sav").string();
  EXPECT_FALSE(m_data.ReadDataFile(saved.c_str(), buffer));
  m_data.SetSaveFolder((m_folder.Path() / "Save").string().c_str());
  ASSERT_TRUE(m_data.ReadDataFile(saved.c_str(), buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "saved");
  // These are a file beside the data folder, the same file reached through "..", a folder instead
  // of a file, a path elsewhere on the system, a name no archive has, and an empty name. The
  // second begins with the data folder's path, so comparing the beginning of the text would not be
  // enough.
  const std::string refused[] = {
      (m_folder.Path() / "outside.txt").string(),
      (m_folder.Path() / "Data" / ".." / "outside.txt").string(),
      (m_folder.Path() / "Data").string(),
      "/etc/passwd",
      "Campaign\\missing.xml",
      "",
  };
  // Three bytes are put in beforehand, to show that a refused read leaves the caller's buffer at
  // its size.
  buffer.assign(3, 7);
  for (const std::string& path : refused) {
    EXPECT_FALSE(m_data.ReadDataFile(path.c_str(), buffer)) << path;
  }
  EXPECT_EQ(buffer.size(), 3u);
}

// The levels can be set before Init. Three different values show that each argument reaches its
// own slot. The load switches are globals and are expected to be on without being set here.
TEST_F(GameDataTest, LoadSwitchesAndTextureLevels) {
  m_data.SetTextureLevels(2, 1, 0);
  EXPECT_EQ(m_data.m_TextureLevels[0], 2);
  EXPECT_EQ(m_data.m_TextureLevels[1], 1);
  EXPECT_EQ(m_data.m_TextureLevels[2], 0);
  EXPECT_EQ(g_bLoadDynamic, 1);
  EXPECT_EQ(g_bLoadEntityHeads, 1);
  EXPECT_EQ(g_bLoadTilesetTextures, 1);
}

TEST(GameDataStartUpTest, DataFolderComesFromTheCommandLineOrBesideTheProgram) {
  // The words are arrays and not literals, because argv holds pointers to characters that may be
  // changed.
  char program[] = "/opt/game/Vorna";
  char option[] = "-data";
  char folder[] = "/srv/data";
  char joined[] = "-data=/srv/other\\";
  char other[] = "-window";
  char* withWord[] = {program, other, option, folder};
  char* withJoined[] = {program, joined};
  char* without[] = {program, other};
  // A separator is added where the folder has none, so callers can append a file name directly.
  // The joined form below already ends in a backslash, which counts as one and is kept.
  EXPECT_EQ(XxxGameDataFolder(4, withWord), "/srv/data/");
  EXPECT_EQ(XxxGameDataFolder(2, withJoined), "/srv/other\\");
  // Without the option the path depends on where the program is, so only its ending is compared.
  const std::string fallback = XxxGameDataFolder(2, without);
  EXPECT_EQ(fallback.substr(fallback.size() - 5), "data/");
}

// The words the data folder's option takes, and the folder it names.
TEST(GameDataStartUpTest, DataFolderArgumentTakesItsWords) {
  // The result is the number of words the option uses up, so a caller walking through argv knows
  // how far to move on: 2 with a separate folder, 1 for the joined form, 0 when the word is not
  // this option.
  char program[] = "Vorna";
  char option[] = "-data";
  char folder[] = "/srv/data";
  char joined[] = "-data=/srv/other";
  char empty[] = "-data=";
  char other[] = "-datafolder";
  char* argv[] = {program, option, folder, joined, empty, other, option};
  struct Case {
    int i;
    int words;
    const char* folder;
  };
  // Index 4 is the joined form with nothing behind it, which counts as given but names an empty
  // folder. Index 5 only begins like the option. Index 6 is the option as the last word, with no
  // folder to take, and index 7 lies past the end of argv.
  for (const Case& c : {Case{1, 2, "/srv/data"}, Case{3, 1, "/srv/other"}, Case{4, 1, ""}, Case{5, 0, "-"},
                        Case{0, 0, "-"}, Case{6, 0, "-"}, Case{7, 0, "-"}}) {
    SCOPED_TRACE(c.i);
    // The dash tells an untouched string from one set to empty: index 4 leaves "", the cases with
    // 0 words leave "-".
    std::string named = "-";
    EXPECT_EQ(XxxDataFolderArgument(7, argv, c.i, &named), c.words);
    EXPECT_EQ(named, c.folder);
  }
}

// The first start fails for want of "Game.orc", and the second succeeds on the same object with no
// Shutdown between them.
TEST(GameDataStartUpTest, StartUpRunsInitOnTheGlobalObject) {
  CTempDataFolder folder;
  EXPECT_EQ(XxxStartUpGameData(folder.DataPath().c_str(), 0x0409), 0x80048806u);
  folder.Write("", {{"Game.orc", GameOrcImage(14)}});
  EXPECT_EQ(XxxStartUpGameData(folder.DataPath().c_str(), 0x0407), 0u);
  // The language passed at start-up reaches the language source. The interface source has its
  // folders as well, although the image holds no races from which "Human" could come.
  EXPECT_EQ(g_GameData.m_LanguageSource.GetLangId(), 0x0407);
  EXPECT_EQ(g_GameData.m_GuiSource.GetResolutionFolder(), "gui\\1280\\");
  EXPECT_EQ(g_GameData.m_GuiSource.GetRaceFolder(), "Human\\");
  EXPECT_EQ(g_GameData.m_Seasons.GetCount(), 2);
  g_GameData.Shutdown();
}

// The check a second start makes of a data folder it is given: the same
// first answer as Init, nothing read past "Game.orc"'s presence.
TEST(GameDataStartUpTest, TheFolderCheckAnswersAsInitWouldFirst) {
  CTempDataFolder folder;
  // Begins with a dash, so that each answer has to set it: to the name of the failed file, or to
  // empty on success.
  std::string file = "-";
  EXPECT_EQ(XxxCheckGameDataFolder(folder.DataPath().c_str(), file), 0x80048806u);
  EXPECT_EQ(file, "Game.orc");
  // A folder that does not exist is answered like an empty one, with the code for the missing
  // "Game.orc".
  EXPECT_EQ(XxxCheckGameDataFolder((folder.Path() / "Gone").string().append("/").c_str(), file), 0x80048806u);
  EXPECT_EQ(file, "Game.orc");
  // A table that Init would refuse still passes: only its presence counts.
  folder.Write("", {{"Game.orc", "not a table"}});
  EXPECT_EQ(XxxCheckGameDataFolder(folder.DataPath().c_str(), file), 0u);
  EXPECT_EQ(file, "");
  // An archive that cannot be mounted names itself.
  std::ofstream(folder.ArchivePath("1"), std::ios::binary) << "broken";
  // The code is kept and compared with the one a real start gives on the same folder, so the check
  // and the start must agree on it.
  const DWORD broken = XxxCheckGameDataFolder(folder.DataPath().c_str(), file);
  EXPECT_TRUE(XxxFailed(broken)) << std::hex << broken;
  EXPECT_EQ(file, "Data1.ork");
  EXPECT_EQ(XxxStartUpGameData(folder.DataPath().c_str(), 0x0409), broken);
  g_GameData.Shutdown();
}

}  // namespace
