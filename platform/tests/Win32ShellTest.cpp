// The user's shell folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Shell.h"

namespace {

class ShellFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-shell", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    folder_ = environment_.Folder();
    setenv("HOME", folder_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override { environment_.Finish(); }

  CTempFolderEnvironment environment_;
  std::string folder_;
};

TEST_F(ShellFolderTest, FoldersAreMadeOnlyWhenAskedFor) {
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), E_FAIL);
  EXPECT_STREQ(path, "");
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), folder_ + "/Documents");
  struct stat info{};
  ASSERT_EQ(stat(path, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);

  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), folder_ + "/.local/share");
  setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), folder_ + "/data");
  // A relative XDG folder does not count.
  setenv("XDG_DATA_HOME", "relative", 1);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), folder_ + "/.local/share");
}

TEST_F(ShellFolderTest, TheDocumentsFolderOfUserDirs) {
  const std::string config = folder_ + "/.config";
  mkdir(config.c_str(), 0700);
  struct {
    const char* line;
    std::string expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", folder_ + "/Dokumente"},
      {"  XDG_DOCUMENTS_DIR=\"/abs/docs/\"\n", "/abs/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", folder_ + "/Documents"},      // the home itself does not count
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", folder_ + "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", folder_ + "/Documents"},
      {"# nothing\n", folder_ + "/Documents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(config + "/user-dirs.dirs", std::ios::trunc) << c.line;
    char path[MAX_PATH];
    // Without creating: an existing answer, or E_FAIL with the folder
    // missing.
    const HRESULT result = SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path);
    if (result == S_OK) {
      EXPECT_EQ(std::string(path), c.expected);
    } else {
      EXPECT_EQ(result, E_FAIL);
      struct stat info{};
      EXPECT_NE(stat(c.expected.c_str(), &info), 0);
    }
  }
}

TEST_F(ShellFolderTest, BadArguments) {
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0010, nullptr, 0, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
  // A folder of MAX_PATH characters or more does not fit.
  setenv("XDG_DATA_HOME", ("/" + std::string(MAX_PATH, 'x')).c_str(), 1);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
}

}  // namespace
