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

// A home and configuration folder of the run's own, so that the program's
// settings and folders stay out of the user's; removed with the object.
struct SEditorTestHome {
  std::string path;
  SEditorTestHome() {
    char pattern[] = "/tmp/editor-main-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "";
  }
  ~SEditorTestHome() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
};

// Runs the built program with the arguments in the home: its exit status
// and output.
int RunEditorIn(const SEditorTestHome& home, const std::string& arguments, std::string* output) {
  if (home.path.empty()) return -1;
  const std::string command = "HOME=" + home.path + " XDG_CONFIG_HOME=" + home.path + "/config XDG_DOCUMENTS_DIR=" +
                              home.path + "/Documents " + std::string(VORNA_BUILD_DIR) + "/Editor " + arguments +
                              " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) *output += buffer;
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunEditor(const std::string& arguments, std::string* output) {
  const SEditorTestHome home;
  return RunEditorIn(home, arguments, output);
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
  const SEditorTestHome home;
  const std::filesystem::path config = std::filesystem::path(home.path) / "config";
  std::string output;
  ASSERT_EQ(RunEditorIn(home, "-data " + std::string(VORNA_BUILD_DIR) + "/data", &output), 0) << output;
  bool stored = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config, error))
    if (entry.is_regular_file()) stored = true;
  EXPECT_TRUE(stored) << "nothing under " << config;
}

}  // namespace
