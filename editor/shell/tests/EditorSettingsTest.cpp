// The editor's folders, recent lists and placement repair, on a registry
// store and home folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/system/Paths.h"
#include "editor/shell/EditorSettings.h"
#include "platform/tests/TempFolderEnvironment.h"

namespace {

// Exercises the editor's settings functions against a registry store and home folder that belong
// to one test. The fixture points both environment variables at its temporary folder before a test
// body runs, so the settings calls resolve their paths there, and hands the environment back in
// TearDown. The recent list is a global shared by the tests, so SetUp empties it; the tests then
// add, write, read back and repair values and compare the results.
class EditorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start must come first: it is given the names of both variables before setenv changes them,
    // and Folder is read after it.
    environment_.Start("vorna-edset", {"XDG_CONFIG_HOME", "HOME"});
    folder_ = environment_.Folder();
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    RegSetMachineWritable(FALSE);
    // A zero first byte makes an entry the empty string, which the tests below take as an unused
    // slot.
    for (auto& entry : g_RecentFiles) entry[0] = '\0';
  }
  void TearDown() override { environment_.Finish(); }

  CTempFolderEnvironment environment_;
  std::string folder_;
};

TEST_F(EditorSettingsTest, RecentFileMovesToTopWithoutDuplicateWhateverItsCase) {
  AddRecentFile("a.scn", "C:\\Maps");
  AddRecentFile("b.scn", "C:\\Maps\\");
  AddRecentFile("c.scn", "");
  EXPECT_STREQ(g_RecentFiles[0], "c.scn");
  EXPECT_STREQ(g_RecentFiles[1], "C:\\Maps\\b.scn");
  // Matches the first entry although case and slash direction differ. The old entry goes, and the
  // new spelling is what is stored at the top, so three entries remain, not four.
  AddRecentFile("A.SCN", "c:/maps");
  EXPECT_STREQ(g_RecentFiles[0], "c:/maps\\A.SCN");
  EXPECT_STREQ(g_RecentFiles[1], "c.scn");
  EXPECT_STREQ(g_RecentFiles[2], "C:\\Maps\\b.scn");
  EXPECT_STREQ(g_RecentFiles[3], "");
  // Removing index 1 must close the gap: b.scn moves up from 2 to 1 and slot 2 becomes empty.
  RemoveRecentFile(1);
  EXPECT_STREQ(g_RecentFiles[1], "C:\\Maps\\b.scn");
  EXPECT_STREQ(g_RecentFiles[2], "");
}

TEST_F(EditorSettingsTest, TenthFileDropsTheOldest) {
  // The list holds nine entries, so the tenth add pushes out 1.scn and leaves 2.scn at index 8.
  for (int i = 1; i <= 10; ++i) AddRecentFile((std::to_string(i) + ".scn").c_str(), "");
  EXPECT_STREQ(g_RecentFiles[0], "10.scn");
  EXPECT_STREQ(g_RecentFiles[8], "2.scn");
}

TEST_F(EditorSettingsTest, RecentListsRoundTripAndBadValuesStayEmpty) {
  AddRecentFile("one.scn", "maps");
  AddRecentFile("two.scn", "maps");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            LSTATUS(ERROR_SUCCESS));
  WriteRecentList(key, kRecentFilesKey, g_RecentFiles, kRecentFileCount);
  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKeyExA(key, kRecentFilesKey, 0, KEY_ALL_ACCESS, &sub), LSTATUS(ERROR_SUCCESS));
  DWORD number = 5;
  // A value of the wrong type under a valid name must read as an empty entry, not as text.
  RegSetValueExA(sub, "File 03", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  std::string tooLong(300, 'x');
  // The size counts the closing zero, so 301 bytes are stored, and the reader must leave the entry
  // empty rather than cut the text short.
  RegSetValueExA(sub, "File 04", 0, REG_SZ, reinterpret_cast<const BYTE*>(tooLong.c_str()), DWORD(tooLong.size() + 1));
  RegCloseKey(sub);
  EditorRecentList list;
  ReadRecentList(key, kRecentFilesKey, list, kRecentFileCount);
  EXPECT_STREQ(list[0], "maps\\two.scn");
  EXPECT_STREQ(list[1], "maps\\one.scn");
  EXPECT_STREQ(list[2], "");
  EXPECT_STREQ(list[3], "");
  // The list still holds the entries of the previous read, so this shows that a missing key clears
  // them.
  ReadRecentList(key, "Missing", list, kRecentFileCount);
  EXPECT_STREQ(list[0], "");
  RegCloseKey(key);
}

TEST_F(EditorSettingsTest, PlacementRepair) {
  struct SCase {
    UINT show;
    RECT rect;
    UINT showAfter;
    RECT rectAfter;
  } cases[] = {
      {SW_SHOWMINIMIZED, {10, 20, 100, 100}, SW_SHOWNORMAL, {10, 20, 630, 470}},
      {SW_HIDE, {0, 0, 620, 450}, SW_SHOWNORMAL, {0, 0, 620, 450}},
      {SW_MINIMIZE, {0, 0, 619, 449}, SW_SHOWNORMAL, {0, 0, 620, 450}},
      {SW_SHOWMINNOACTIVE, {0, 0, 800, 600}, SW_SHOWNORMAL, {0, 0, 800, 600}},
      {SW_SHOWMAXIMIZED, {5, 5, 900, 900}, SW_SHOWMAXIMIZED, {5, 5, 900, 900}},
  };
  for (const SCase& c : cases) {
    WINDOWPLACEMENT placement = {};
    // A wrong length on purpose: the repair must set 44, the structure's full size (12 bytes of
    // numbers, 16 of points, 16 of rectangle).
    placement.length = 12;
    placement.showCmd = c.show;
    placement.ptMinPosition = {-32000, -32000};
    placement.rcNormalPosition = c.rect;
    // A rectangle under 620 by 450 grows from its left and top: {10, 20, 100, 100} is 90 wide, so
    // right becomes 10 + 620 = 630 and bottom 20 + 450 = 470. Hidden and minimised states become
    // normal, while maximised is kept.
    EditorRepairPlacement(&placement);
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.showCmd, c.showAfter);
    EXPECT_EQ(placement.ptMinPosition.x, 0);
    EXPECT_EQ(placement.rcNormalPosition.right, c.rectAfter.right);
    EXPECT_EQ(placement.rcNormalPosition.bottom, c.rectAfter.bottom);
  }
  WINDOWPLACEMENT initial = EditorDefaultPlacement();
  // 3 is SW_SHOWMAXIMIZED, so the default opens maximised with the smallest size as its restore
  // rectangle.
  EXPECT_EQ(initial.showCmd, 3u);
  EXPECT_EQ(initial.rcNormalPosition.right - initial.rcNormalPosition.left, 620);
  EXPECT_EQ(initial.rcNormalPosition.bottom - initial.rcNormalPosition.top, 450);
}

TEST_F(EditorSettingsTest, FoldersUnderTheDocumentsFolder) {
  ASSERT_TRUE(EditorDataPaths());
  std::string save = g_EditorFolders.save;
  EXPECT_NE(save.find("Morventa\\Save\\"), std::string::npos);
  EXPECT_EQ(std::string(g_EditorFolders.scenario), save + "Scenario\\");
  // The call must leave the folder on disk, not just fill in its name.
  EXPECT_TRUE(XxxIsDirectory(g_EditorFolders.scenario));
  EXPECT_EQ(std::string(g_EditorFolders.data), std::string(g_EditorFolders.install) + "Data\\");
  EXPECT_EQ(save.find('$'), std::string::npos);
}

TEST_F(EditorSettingsTest, NoDocumentsFolderSavesUnderHome) {
  // A file where the documents folder would be: no folder can be made there.
  std::ofstream(folder_ + "/Documents") << "not a folder";
  ASSERT_TRUE(EditorDataPaths("/data/here"));
  // HOME is the test's folder, so the save path falls back to it when Documents is a plain file.
  EXPECT_EQ(std::string(g_EditorFolders.save), folder_ + "\\Morventa\\Save\\");
  EXPECT_TRUE(XxxIsDirectory(g_EditorFolders.scenario));
  // The data folder passed in replaces the one under the install folder and gains a closing
  // backslash.
  EXPECT_STREQ(g_EditorFolders.data, "/data/here\\");
}

TEST_F(EditorSettingsTest, DiedMarkerComesAndGoes) {
  EXPECT_FALSE(EditorDiedMarkerPresent());
  EditorSetDiedMarker(true);
  EXPECT_TRUE(EditorDiedMarkerPresent());
  EditorSetDiedMarker(false);
  EXPECT_FALSE(EditorDiedMarkerPresent());
}

}  // namespace
