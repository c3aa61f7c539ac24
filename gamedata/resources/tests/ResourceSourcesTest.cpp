/*
 * Checks how each resource source turns a requested name into a list of stored names and takes the
 * first one present. A test writes archives into a temporary data folder, sets up a resource root
 * over it, and opens names through a source that is given the address of the root pointer. The
 * text that comes back is the stored name that matched, so one comparison proves both the hit and
 * its place in the order. The fixture shares one root and one preload set per test, and a test
 * calls Mount before it uses them.
 */
#include <gtest/gtest.h>

#include <string>

#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/ResourceSources.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"

namespace {

// Builds the text from pointer and size, so the data needs no terminator. The null case gives a
// text that equals none of the stored names, so a miss shows up as a failed comparison and not as
// a crash.
std::string SourceText(const SResourceData* item) {
  return item == nullptr ? std::string("<none>") : std::string(reinterpret_cast<const char*>(item->data), item->size);
}

// Every file holds its own stored name, so a test sees which try found it.
class ResourceSourcesTest : public testing::Test {
 protected:
  // Writes Data.ork and, when German names are given, "Data.German (Germany).ork" next to it.
  // Language and preload set are handed to the root before SetRoot names the folder.
  void Mount(const std::vector<std::string>& names, const std::vector<std::string>& germanNames = {}) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) files.emplace_back(name, name);
    m_folder.Write("", files);
    if (!germanNames.empty()) {
      // Emptied first, or the German archive would hold the main archive's files as well.
      files.clear();
      for (const std::string& name : germanNames) files.emplace_back(name, name);
      m_folder.Write(".German (Germany)", files);
    }
    m_pRoot = new CResourceRoot();
    // 0x0407 is the Windows language id of German (Germany).
    m_pRoot->SetLanguage(0x0407);
    m_pRoot->SetPreloadSet(&m_preloaded);
    m_pRoot->SetRoot(m_folder.DataPath().c_str());
  }
  // Runs before the fixture's members are destroyed, so the root is gone before m_folder removes
  // its files. The pointer is still null in a test that never calls Mount, and deleting null does
  // nothing.
  void TearDown() override { delete m_pRoot; }

  CTempDataFolder m_folder;
  CResourcePreloadSet m_preloaded;
  CResourceRoot* m_pRoot = nullptr;
};

TEST_F(ResourceSourcesTest, SeasonSourceTriesTheSeasonThenTheDefaultFolder) {
  Mount({"Winter\\grass", "default\\grass", "default\\sand", "high\\Winter\\tree.gobj", "high\\default\\tree.gobj",
         "high\\default\\rock.gobj"});
  CSeasonSource source(&m_pRoot, "default\\", "Winter\\", "high\\default\\", "high\\Winter\\");
  // Textures are stored without their extension: .gtex, .tga and .bmp requests all reach the bare
  // name. Here both folders hold "grass" and the season's wins, while "sand" exists only in the
  // default folder.
  EXPECT_EQ(SourceText(source.Open("grass.gtex")), "Winter\\grass");
  EXPECT_EQ(SourceText(source.Open("sand.tga")), "default\\sand");
  EXPECT_EQ(SourceText(source.Open("tree.gobj")), "high\\Winter\\tree.gobj");
  EXPECT_EQ(SourceText(source.Open("rock.gobj")), "high\\default\\rock.gobj");
  EXPECT_TRUE(source.Exists("sand.bmp"));
  // A .gobj name keeps its extension and is looked up in the two "high" folders, so the texture
  // called "grass" does not answer for it.
  EXPECT_FALSE(source.Exists("grass.gobj"));
  EXPECT_EQ(source.Open("water.tga"), nullptr);
}

TEST_F(ResourceSourcesTest, GuiSourceTriesResolutionRaceCommonAndFallbackInOrder) {
  const std::vector<std::string> order = {"gui\\1024\\Beast\\icons\\a", "gui\\1024\\Common\\icons\\a",
                                          "gui\\1280\\Beast\\icons\\a", "gui\\1280\\Common\\icons\\a",
                                          "gui\\1024\\icons\\a",        "gui\\1280\\icons\\a"};
  // With only the candidates from position i on present, the i-th is found.
  for (size_t i = 0; i < order.size(); ++i) {
    CTempDataFolder folder;
    std::vector<std::pair<std::string, std::string>> files;
    // For i = 2 the archive holds entries 2 to 5: both 1024 candidates with a race or Common
    // folder miss, and "gui\1280\Beast\icons\a" is found.
    for (size_t j = i; j < order.size(); ++j) files.emplace_back(order[j], order[j]);
    folder.Write("", files);
    CResourceRoot root;
    root.SetRoot(folder.DataPath().c_str());
    CResourceRoot* pRoot = &root;
    CGuiSource source(&pRoot);
    source.SetResolution(1024);
    source.SetRace("Beast");
    EXPECT_EQ(SourceText(source.Open("gui\\icons\\a.tga")), order[i]) << i;
    // Only entries 0 and 2 lie in the race folder "Beast".
    EXPECT_EQ(source.WasRaceSpecific(), i == 0 || i == 2) << i;
    EXPECT_EQ(source.GetState(), (i == 0 || i == 2) ? 1 : 0) << i;
    EXPECT_TRUE(source.Exists("GUI\\icons\\a.tga")) << i;
  }
}

TEST_F(ResourceSourcesTest, GuiSourceNameClasses) {
  Mount({"high\\cursor.gobj", "gui\\1024\\button", "gui\\1280\\frame", "GUI\\Other\\logo", "gui\\1280\\menu.xml",
         "menu.xml"});
  CGuiSource source(&m_pRoot);
  source.SetResolution(1024);
  source.SetRace("Human\\");
  EXPECT_EQ(source.GetRaceFolder(), "Human\\");
  EXPECT_EQ(SourceText(source.Open("cursor.gobj")), "high\\cursor.gobj");
  EXPECT_EQ(SourceText(source.Open("button.tga")), "gui\\1024\\button");
  EXPECT_EQ(SourceText(source.Open("frame.tga")), "gui\\1280\\frame");
  // Found under its own name without a resolution folder, and in spite of the different case.
  EXPECT_EQ(SourceText(source.Open("gui\\other\\logo.tga")), "GUI\\Other\\logo");
  EXPECT_FALSE(source.WasRaceSpecific());
  EXPECT_EQ(SourceText(source.Open("gui\\menu.xml")), "gui\\1280\\menu.xml");
  // Neither a GUI name nor a texture: never found.
  EXPECT_FALSE(source.Exists("menu.xml"));
  EXPECT_EQ(source.Open("menu.xml"), nullptr);
}

TEST_F(ResourceSourcesTest, ParticleSourcePlacesTexturesAndFxObjects) {
  Mount({"particle\\spark", "particle/smoke", "high\\fx_fire.gobj"});
  CParticleSource source(&m_pRoot);
  EXPECT_EQ(SourceText(source.Open("spark.tga")), "particle\\spark");
  // A name that already begins with the particle folder, in any of the spellings tried here, does
  // not get the prefix twice.
  EXPECT_EQ(SourceText(source.Open("Particle\\spark.tga")), "particle\\spark");
  EXPECT_EQ(SourceText(source.Open("particle/smoke.tga")), "particle/smoke");
  EXPECT_EQ(SourceText(source.Open("fx_fire.gobj")), "high\\fx_fire.gobj");
  // The "fx_" prefix is matched by case: in capitals the name is not taken for an effect object,
  // although the file is there.
  EXPECT_FALSE(source.Exists("FX_fire.gobj"));
  EXPECT_FALSE(source.Exists("spark.xml"));
}

TEST_F(ResourceSourcesTest, LanguageSourcePrefersTheLanguageFolder) {
  Mount({".German (Germany) {0407}\\intro.txt", "intro.txt", "movie.bik"});
  CLanguageSource source(&m_pRoot);
  source.SetLanguage(XxxFindLanguage(0x0407));
  EXPECT_EQ(source.GetPrefix(), ".German (Germany) {0407}\\");
  EXPECT_EQ(SourceText(source.Open(".\\intro.txt")), ".German (Germany) {0407}\\intro.txt");
  EXPECT_EQ(SourceText(source.Open("movie.bik")), "movie.bik");
  EXPECT_TRUE(source.Exists("movie.bik"));
  // The bare file satisfies Exists through the fallback, but it does not count as localized while
  // German is set.
  EXPECT_FALSE(source.ExistsLocalized("movie.bik"));
  EXPECT_TRUE(source.ExistsLocalized("intro.txt"));
  source.SetLanguage(XxxFindLanguage(0x0409));
  // With 0x0409, US English, the same bare file does count as localized.
  EXPECT_TRUE(source.ExistsLocalized("movie.bik"));
}

TEST_F(ResourceSourcesTest, CustomScenarioFilesComeFromThePreloadedSet) {
  Mount({"cs\\intro.ogg"});
  // The archive's copy holds the text "cs\intro.ogg", so reading "custom" proves that the
  // preloaded entry was used. The 6 is the length of "custom" without its terminator.
  m_preloaded.AddPreloaded("cs\\intro.ogg", "custom", 6);
  CLanguageSource language(&m_pRoot);
  language.SetLanguage(XxxFindLanguage(0x0409));
  EXPECT_TRUE(XxxIsCustomScenarioName(".\\cs\\intro.ogg"));
  EXPECT_FALSE(XxxIsCustomScenarioName("CS\\intro.ogg"));
  EXPECT_TRUE(language.Exists(".\\cs\\intro.ogg"));
  EXPECT_FALSE(language.Exists("cs\\other.ogg"));
  EXPECT_EQ(SourceText(language.Open(".\\cs\\intro.ogg")), "custom");
  CGameDataFolderSource folder(&m_pRoot, "Sound\\");
  // The "Sound\" prefix does not keep a "cs\" name from reaching the preloaded set.
  EXPECT_TRUE(folder.Exists("cs\\intro.ogg"));
  EXPECT_EQ(SourceText(folder.Open("cs\\intro.ogg")), "custom");
}

TEST_F(ResourceSourcesTest, FolderSourceTriesPrefixThenBareName) {
  Mount({"Localization\\Master\\a.xml", "b.xml"});
  CGameDataFolderSource folder(&m_pRoot, "Localization\\Master\\");
  EXPECT_EQ(SourceText(folder.Open("a.xml")), "Localization\\Master\\a.xml");
  EXPECT_EQ(SourceText(folder.Open(".\\b.xml")), "b.xml");
  EXPECT_FALSE(folder.Exists("c.xml"));
  // The source gets a valid address whose root pointer is null, and Open answers null.
  CResourceRoot* none = nullptr;
  CGameDataFolderSource orphan(&none, "x\\");
  EXPECT_EQ(orphan.Open("a.xml"), nullptr);
}

}  // namespace
