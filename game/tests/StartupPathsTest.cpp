// The install, data and save folders: completed, checked and, when one is
// unusable, the end of the program.
#include <unistd.h>

#include <cstring>
#include <string>

#include "StartupTestSupport.h"
#include "core/system/SystemInfo.h"
#include "game/startup/AppPaths.h"

namespace {

// Each test here runs with m_folder/install as its working folder, so "." and relative paths have
// a known meaning. The working folder and g_XxxSystemInfo belong to the whole process, so both are
// saved in SetUp and put back in TearDown.
class StartupPaths : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
    m_previousFolder = current;
    m_info = g_XxxSystemInfo;
    std::filesystem::create_directories(m_folder + "/install/sub");
    // The folder has to exist before chdir, and the old one has to be read before it, or TearDown
    // could not go back.
    ASSERT_EQ(chdir((m_folder + "/install").c_str()), 0);
  }
  // The process leaves m_folder before the base's tear-down runs.
  void TearDown() override {
    g_XxxSystemInfo = m_info;
    EXPECT_EQ(chdir(m_previousFolder.c_str()), 0);
    StartupTest::TearDown();
  }

  std::string m_previousFolder;
  SXxxSystemInfo m_info;
};

TEST_F(StartupPaths, FoldersAreCompleted) {
  const std::string install = m_folder + "/install";
  const std::string documents = m_folder + "/home/Documents";
  struct {
    std::string install, data, save;
    // Backslashes become slashes, blanks in front go, and one slash closes each path: install +
    // "//" ends as install + "/". "." becomes the working folder, and ".\sub" the "sub" below it.
    // A $...$ word is replaced at the start of a path but kept as plain text further in, as the
    // last case shows.
    std::string wantInstall, wantData, wantSave;
  } cases[] = {
      {"  " + install, "\t" + install + "\\Data\\", "$WinMyDocumentsPath$\\Morventa\\Save\\", install + "/",
       install + "/Data/", documents + "/Morventa/Save/"},
      {".", ".\\Data", ".\\sub", install + "/", install + "/Data/", install + "/sub/"},
      {install + "//", "/d", "$winappdatapath$/Morventa", install + "/", "/d/",
       m_folder + "/home/.local/share/Morventa/"},
      {install, "/d", "/s/$WinMyDocumentsPath$", install + "/", "/d/", "/s/$WinMyDocumentsPath$/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.install + " | " + c.data + " | " + c.save);
    // CompleteAppPaths takes no arguments: the setters fill g_Startup first, and it rewrites the
    // three texts in place. Null means that no folder was refused.
    SetInstallPath(c.install.c_str());
    SetDataPath(c.data.c_str());
    SetSavePath(c.save.c_str());
    EXPECT_EQ(CompleteAppPaths(), nullptr);
    EXPECT_EQ(g_Startup.szInstallPath, c.wantInstall);
    EXPECT_EQ(g_Startup.szDataPath, c.wantData);
    EXPECT_EQ(g_Startup.szSavePath, c.wantSave);
  }
  // The documents' and the save folders were made, the user's own.
  struct stat info{};
  // The first case's save path led to these folders. The mask 0777 drops the file type bits from
  // st_mode.
  ASSERT_EQ(stat((documents + "/Morventa/Save").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(documents.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(StartupPaths, TheDocumentsFolderOfTheUsersDirectories) {
  std::filesystem::create_directories(m_folder + "/home/.config");
  // The file must be there before CompleteAppPaths runs. Its entry replaces the default
  // "Documents", and $HOME in it stands for m_folder/home.
  StartupWriteFile(m_folder + "/home/.config/user-dirs.dirs",
                   "# written by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  SetInstallPath(".");
  SetDataPath("/d");
  SetSavePath("$WinMyDocumentsPath$\\Morventa\\Save\\");
  EXPECT_EQ(CompleteAppPaths(), nullptr);
  EXPECT_EQ(g_Startup.szSavePath, m_folder + "/home/Dokumente/Morventa/Save/");
}

TEST_F(StartupPaths, OnTheNinetyFiveFamilyTheShellWordsStay) {
  // TearDown restores this value. With it the word stays in the path, while the backslashes are
  // still turned.
  g_XxxSystemInfo.osPlatform = 2;
  SetInstallPath(".");
  SetDataPath("/d");
  SetSavePath("$WinMyDocumentsPath$\\Morventa\\Save\\");
  EXPECT_EQ(CompleteAppPaths(), nullptr);
  EXPECT_STREQ(g_Startup.szSavePath, "$WinMyDocumentsPath$/Morventa/Save/");
}

TEST_F(StartupPaths, AnInvalidFolderEndsTheProgram) {
  const std::string install = m_folder + "/install";
  struct {
    std::string install, data, save;
    // The name expected in the error line. With all three empty it is "install", so that folder is
    // reported before the others. Text made of blanks counts as empty.
    const char* invalid;
  } cases[] = {
      {install, "", "/s", "data"},
      {install, " \t ", "/s", "data"},
      {"", "", "", "install"},
      {install, "/d", "   ", "save"},
      {m_folder + "/missing", "/d", "/s", "install"},
      {"relative/folder", "/d", "/s", "install"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.invalid);
    SetInstallPath(c.install.c_str());
    SetDataPath(c.data.c_str());
    SetSavePath(c.save.c_str());
    // The log grows from case to case, so the search starts where this case began. Otherwise an
    // earlier case's lines could satisfy it.
    const size_t logStart = XxxMainLogText().size();
    // An exit status keeps the low byte of the code: 0x80048802 gives 0x02.
    EXPECT_EQ(ExitStatusOf([] { CheckAppPaths(); }), 0x02);
    const std::string log = XxxMainLogText().substr(logStart);
    EXPECT_NE(log.find("MAIN: (INFO) Install path: "), std::string::npos) << log;
    EXPECT_NE(log.find("MAIN: (INFO) Data path   : "), std::string::npos) << log;
    EXPECT_NE(log.find("MAIN: (INFO) Save path   : "), std::string::npos) << log;
    EXPECT_EQ(log.find("MAIN: (INFO) Exe path"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("ERROR: Main\\CheckAppPaths: invalid ") + c.invalid + " path\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("* Module: Console, Error code: 0x80048802"), std::string::npos) << log;
  }
  // The box of the last one showed the code's text.
  ASSERT_FALSE(m_boxes.empty());
}

// The setters themselves cut the text, since CompleteAppPaths is not called here. Null clears the
// path.
TEST_F(StartupPaths, FolderTextsKeepAtMost1023Characters) {
  const std::string text(1100, 'x');
  SetInstallPath(text.c_str());
  SetDataPath(text.c_str());
  SetSavePath(nullptr);
  EXPECT_EQ(std::strlen(g_Startup.szInstallPath), 1023u);
  EXPECT_EQ(std::strlen(g_Startup.szDataPath), 1023u);
  EXPECT_STREQ(g_Startup.szSavePath, "");
  // A text of exactly the limit is kept whole.
  SetInstallPath(std::string(1023, 'y').c_str());
  EXPECT_EQ(std::strlen(g_Startup.szInstallPath), 1023u);
}

}  // namespace
