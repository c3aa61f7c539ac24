/*
 * Checks the helpers that swap folder tokens for real folders and back, make data paths relative
 * and reduce stored paths to a bare name. The fixture registers a session link with four fixed
 * folders, from which the expected results are built. The last test uses real files in a temporary
 * tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "game/gamefiles/GamePaths.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"

namespace {

// link is declared before scoped, so it is built first and outlives the registration of its
// address.
class GamePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.install = "/opt/vorna/";
    link.data = "/opt/vorna/Data/";
    link.save = "/home/u/Save/";
    link.profile = "/home/u/Save/Profiles/Ada/";
  }
  CTestSessionLink link;
  CScopedSessionLink scoped{link};
};

TEST_F(GamePathsTest, TokensExpandToTheirFolders) {
  // Tokens match in either case, and the backslash after one is dropped because the folder already
  // ends in a slash. Later separators stay as written, and an unknown token leaves the text
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"$InstallPath$\\Scenario\\Hills.scn", "/opt/vorna/Scenario\\Hills.scn"},
      {"$DataPath$\\Campaign\\Campaign.xml", "/opt/vorna/Data/Campaign\\Campaign.xml"},
      {"$SavePath$\\Replay\\Last.rep", "/home/u/Save/Replay\\Last.rep"},
      {"$profilepath$\\SavedGame\\a.sav", "/home/u/Save/Profiles/Ada/SavedGame\\a.sav"},
      {"Scenario\\Hills.scn", "Scenario\\Hills.scn"},
      {"$SavePathX$\\a.sav", "$SavePathX$\\a.sav"},
      {"/abs/a.sav", "/abs/a.sav"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExpandPathMacros(in), out) << in;
}

TEST_F(GamePathsTest, SymbolicFormTriesTheProfileFolderFirst) {
  // The profile folder lies inside the save folder, and the data folder inside the install folder,
  // so the inner one must be tried first. Otherwise the first path would come out under
  // $SavePath$.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/Save/Profiles/Ada/SavedGame/a.sav", "$ProfilePath$\\SavedGame/a.sav"},
      {"/home/u/Save/Replay/r.rep", "$SavePath$\\Replay/r.rep"},
      {"/OPT/vorna/Data/x.scn", "$DataPath$\\x.scn"},
      {"/opt/vorna/Scenario/h.scn", "$InstallPath$\\Scenario/h.scn"},
      // A folder name that only begins like one of the folders.
      {"/opt/vornaX/h.scn", "/opt/vornaX/h.scn"},
      {"/elsewhere/h.scn", "/elsewhere/h.scn"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MakePathMacro(in), out) << in;
  EXPECT_EQ(ExpandPathMacros(MakePathMacro("/home/u/Save/Replay/r.rep").c_str()), "/home/u/Save/Replay/r.rep");
}

TEST_F(GamePathsTest, DataPathsResolveRelativeToTheDataFolder) {
  EXPECT_EQ(ResolveDataPath("$DataPath$\\Scenario\\h.scn"), "Scenario\\h.scn");
  EXPECT_EQ(ResolveDataPath("$SavePath$\\Scenario\\h.scn"), "/home/u/Save/Scenario\\h.scn");
  EXPECT_EQ(ResolveDataPath("Scenario\\h.scn"), "Scenario\\h.scn");
  EXPECT_EQ(ResolveDataPath("C:\\Games\\h.scn"), "C:\\Games\\h.scn");
}

TEST_F(GamePathsTest, StoredPathsThatClimbOrNameNoRegularFileAreReducedToTheirName) {
  CTempTree tree;
  const std::string folder = tree.Folder("files");
  WriteFileBytes(folder + "Real.scn", {1, 2, 3});
  WriteFileBytes(folder + "Real.txt", {1});
  std::filesystem::create_directories(folder + "Dir.scn");
  // Without the pipe on disk its case would pass merely as a missing file, hence the assertion.
  ASSERT_EQ(mkfifo((folder + "Pipe.scn").c_str(), 0600), 0);
  // Real.SCN is kept as given although the disk has Real.scn. Relative paths need no existing
  // file, but a .. part reduces them, while ..x is an ordinary folder name.
  const std::pair<std::string, std::string> cases[] = {
      {folder + "Real.scn", folder + "Real.scn"},
      {folder + "Real.SCN", folder + "Real.SCN"},
      {folder + "Real.txt", "Real.txt"},
      {folder + "Dir.scn", "Dir.scn"},
      {folder + "Pipe.scn", "Pipe.scn"},
      {folder + "Missing.scn", "Missing.scn"},
      {"..\\..\\etc\\Hills.scn", "Hills.scn"},
      {"Scenario\\..\\Hills.scn", "Hills.scn"},
      {"Scenario\\..x\\Hills.scn", "Scenario\\..x\\Hills.scn"},
      {"Scenario\\Hills.scn", "Scenario\\Hills.scn"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(XxxSafeStoredPath(in.c_str(), "scn"), out) << in;
}

}  // namespace
