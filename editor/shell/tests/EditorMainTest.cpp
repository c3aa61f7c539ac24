// The editor program as a process: its version line, a run on the sample
// data that a stop request ends with its settings saved, a start-up failure,
// and the single instance with two processes (the second hands its
// scenario over and exits without a window).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/shell/EditorMain.h"

namespace {

namespace fs = std::filesystem;

// A home, configuration and runtime folder of the run's own, so that the
// program's settings, folders and socket stay out of the user's; removed
// with the object.
struct SEditorTestHome {
  std::string path;
  SEditorTestHome() {
    char pattern[] = "/tmp/editor-main-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "";
    if (!path.empty()) {
      mkdir((path + "/run").c_str(), 0700);
      mkdir((path + "/config").c_str(), 0700);
    }
  }
  ~SEditorTestHome() {
    std::error_code error;
    if (!path.empty()) fs::remove_all(path, error);
  }
  std::string Socket() const { return path + "/run/VornaEditorWnd"; }
};

// The program started in the home with the arguments, its output in a file.
struct SEditorProcess {
  pid_t pid = -1;
  std::string output;

  void Start(const SEditorTestHome& home, const std::vector<std::string>& arguments, const std::string& name) {
    output = home.path + "/" + name + ".txt";
    pid = fork();
    if (pid != 0) return;
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home.path + "/run").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path + "/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home.path + "/Documents").c_str(), 1);
    const std::string program = std::string(VORNA_BUILD_DIR) + "/Editor";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The exit status, or -1 when it did not end in time (it is then killed).
  int Wait(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
  }
  std::string Output() const {
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  ~SEditorProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

bool WaitForPath(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string DataArgument() { return std::string(VORNA_BUILD_DIR) + "/data"; }

TEST(EditorMain, VersionPrintsTheEditorsVersionAndEndsWithZero) {
  const std::string line = EditorVersionLine();
  EXPECT_EQ(line.rfind("Morventa Scenario Editor 1.0b.743, project release ", 0), 0u) << line;
  const SEditorTestHome home;
  SEditorProcess editor;
  editor.Start(home, {"--version"}, "version");
  ASSERT_EQ(editor.Wait(30), 0) << editor.Output();
  EXPECT_EQ(editor.Output(), line + "\n");
}

TEST(EditorMain, RunsOnTheSampleDataUntilAStopAndKeepsItsSettings) {
  const SEditorTestHome home;
  SEditorProcess editor;
  editor.Start(home, {"-data", DataArgument()}, "run");
  ASSERT_TRUE(WaitForPath(home.Socket(), 60)) << editor.Output();
  kill(editor.pid, SIGTERM);
  ASSERT_EQ(editor.Wait(30), 0) << editor.Output();
  bool stored = false;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(home.path + "/config", error))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find("Settings") != std::string::npos) stored = true;
    }
  EXPECT_TRUE(stored) << "no settings under " << home.path;
  // The listener's socket goes with the run.
  struct stat info;
  EXPECT_NE(lstat(home.Socket().c_str(), &info), 0);
}

TEST(EditorMain, MissingGameDataEndsThroughTheFatalExit) {
  const SEditorTestHome home;
  SEditorProcess editor;
  editor.Start(home, {"-data", std::string(VORNA_BUILD_DIR) + "/no-such-folder"}, "failed");
  EXPECT_EQ(editor.Wait(60), 255) << editor.Output();
  EXPECT_NE(editor.Output().find("MessageBox \"Error\""), std::string::npos) << editor.Output();
}

TEST(EditorMain, ASecondStartHandsItsScenarioToTheRunningEditor) {
  const SEditorTestHome home;
  const fs::path folder = fs::path(home.path) / "a b";
  fs::create_directories(folder);
  // Not a scenario inside: the running editor tries to open it and reports
  // the failure, which shows that the path arrived.
  std::ofstream(folder / "x.scn") << "not a package";
  std::ofstream(folder / "y.txt") << "text";
  fs::create_directories(folder / "dir.scn");
  SEditorProcess first;
  first.Start(home, {"-data", DataArgument()}, "first");
  ASSERT_TRUE(WaitForPath(home.Socket(), 60)) << first.Output();

  SEditorProcess second;
  second.Start(home, {"-data", DataArgument(), (folder / "x.scn").string()}, "second");
  EXPECT_EQ(second.Wait(30), 0) << second.Output();
  EXPECT_EQ(second.Output().find("GameData:"), std::string::npos) << "the second start loaded the game data";
  for (const fs::path& refused : {folder / "y.txt", folder / "dir.scn"}) {
    SEditorProcess other;
    other.Start(home, {"-data", DataArgument(), refused.string()}, "refused");
    EXPECT_EQ(other.Wait(30), 0) << other.Output();
    // A scenario path the running editor turned away is said so.
    EXPECT_EQ(other.Output().find("did not take the scenario") != std::string::npos,
              refused.extension() == ".scn")
        << other.Output();
  }
  // Give the first editor's loop time to take the hand-overs.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(first.pid, SIGTERM);
  ASSERT_EQ(first.Wait(30), 0) << first.Output();
  const std::string output = first.Output();
  EXPECT_NE(output.find("MessageBox \"Morventa Scenario Editor\""), std::string::npos) << output;
  std::size_t refusals = 0;
  for (std::size_t at = output.find("names no scenario file"); at != std::string::npos;
       at = output.find("names no scenario file", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << output;
}

}  // namespace

namespace {

// The file type is the user's own, written only when asked for: a desktop
// entry that opens the program with the file, and the type of ".scn".
TEST(EditorMain, TheFileTypeIsWrittenForTheUserOnlyWhenAskedFor) {
  const SEditorTestHome home;
  SEditorProcess run;
  run.Start(home, {"--version"}, "plain");
  ASSERT_EQ(run.Wait(30), 0);
  EXPECT_FALSE(fs::exists(home.path + "/share"));
  SEditorProcess editor;
  editor.Start(home, {"--register-file-type"}, "register");
  ASSERT_EQ(editor.Wait(30), 0) << editor.Output();
  std::ifstream entry(home.path + "/share/applications/morventa-scenario-editor.desktop");
  std::stringstream entryText;
  entryText << entry.rdbuf();
  EXPECT_NE(entryText.str().find("Exec=\"" + std::string(VORNA_BUILD_DIR) + "/Editor\" %f"), std::string::npos)
      << entryText.str();
  EXPECT_NE(entryText.str().find("MimeType=application/x-morventa-scenario;"), std::string::npos);
  std::ifstream mime(home.path + "/share/mime/packages/morventa-scenario.xml");
  std::stringstream mimeText;
  mimeText << mime.rdbuf();
  EXPECT_NE(mimeText.str().find("<glob pattern=\"*.scn\"/>"), std::string::npos) << mimeText.str();
}

}  // namespace
