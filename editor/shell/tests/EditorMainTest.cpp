// The editor program as far as it starts today: its version line, and the
// sample game data loaded by the program itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VornaTestPaths.h"
#include "editor/shell/EditorMain.h"

namespace {

// A home and configuration folder of the test's own, so that the program's
// settings and folders stay out of the user's.
std::string EditorTestHome() {
  static std::string home;
  if (home.empty()) {
    char pattern[] = "/tmp/editor-main-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    home = made != nullptr ? made : "/tmp";
  }
  return home;
}

// Runs the built program with the arguments: its exit status and output.
int RunEditor(const std::string& arguments, std::string* output) {
  const std::string home = EditorTestHome();
  const std::string command = "HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config XDG_DOCUMENTS_DIR=" + home +
                              "/Documents " + std::string(VORNA_BUILD_DIR) + "/Editor " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) *output += buffer;
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EditorMain, VersionPrintsTheEditorsVersionAndEndsWithZero) {
  const std::string line = EditorVersionLine();
  EXPECT_EQ(line.rfind("Morventa Scenario Editor 1.0b.743, project release ", 0), 0u) << line;
  std::string output;
  ASSERT_EQ(RunEditor("--version", &output), 0) << output;
  EXPECT_EQ(output, line + "\n");
}

TEST(EditorMain, LoadsTheSampleGameDataAndEnds) {
  std::string output;
  EXPECT_EQ(RunEditor("-data " + std::string(VORNA_BUILD_DIR) + "/data", &output), 0) << output;
  output.clear();
  EXPECT_EQ(RunEditor("-data " + std::string(VORNA_BUILD_DIR) + "/no-such-folder", &output), 1) << output;
  EXPECT_NE(output.find("could not be loaded"), std::string::npos) << output;
}

TEST(EditorMain, ARunKeepsItsSettingsInTheUsersConfiguration) {
  const std::filesystem::path config = std::filesystem::path(EditorTestHome()) / "config";
  std::string output;
  ASSERT_EQ(RunEditor("-data " + std::string(VORNA_BUILD_DIR) + "/data", &output), 0) << output;
  bool stored = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config, error))
    if (entry.is_regular_file()) stored = true;
  EXPECT_TRUE(stored) << "nothing under " << config;
  std::filesystem::remove_all(EditorTestHome(), error);
}

}  // namespace
