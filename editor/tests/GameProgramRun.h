// The programs of the build run from a test as a user whose home is the
// given folder (its runtime, configuration and data folders made there):
// headless unless the run keeps the display, with an editor session named
// or none; the exit status (-1 when the program did not end within the
// time given) and everything it wrote to standard output and standard
// error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"

namespace editortest {

struct SProgramRun {
  std::string program;  // the file name in the build folder: "Vorna", "Editor", "scenariotool"
  std::vector<std::string> arguments;
  std::filesystem::path home;
  std::filesystem::path folder;  // the working folder; the home when empty
  std::string session;           // VORNA_EDITOR_SESSION; unset when empty
  bool display = false;          // keep DISPLAY (a test under Xvfb)
  int seconds = 200;
  std::string log = "output.txt";  // in the home
  // More variables of the program's environment (a game's scripted
  // session: VORNA_TEST_SESSION and its settings).
  std::vector<std::pair<std::string, std::string>> environment;
};

inline std::pair<int, std::string> RunBuiltProgram(const SProgramRun& run) {
  const std::filesystem::path& home = run.home;
  const std::filesystem::path folder = run.folder.empty() ? home : run.folder;
  const std::filesystem::path log = home / run.log;
  for (const char* name : {"run", "config", "share"}) std::filesystem::create_directories(home / name);
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!run.display) unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (run.session.empty()) unsetenv("VORNA_EDITOR_SESSION");
    else setenv("VORNA_EDITOR_SESSION", run.session.c_str(), 1);
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    const std::string program = std::string(VORNA_BUILD_DIR) + "/" + run.program;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // (Only a stuck program is waited out: each run ends by itself.)
  int result = -1;
  bool ended = false;
  for (int i = 0; i < run.seconds * 20 && !ended; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::ifstream in(log, std::ios::binary);
  return {result, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// The game program run headless in the home.
inline std::pair<int, std::string> RunGameProgram(const std::filesystem::path& home,
                                                  const std::vector<std::string>& arguments, int seconds = 200) {
  SProgramRun run;
  run.program = "Vorna";
  run.arguments = arguments;
  run.home = home;
  run.seconds = seconds;
  return RunBuiltProgram(run);
}

}  // namespace editortest
