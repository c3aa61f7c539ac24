// The game program run headless from a test, as a user whose home is the
// given folder (its runtime, configuration and data folders made there):
// its exit status (-1 when it did not end within `seconds`) and everything
// it wrote to standard output and standard error.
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

inline std::pair<int, std::string> RunGameProgram(const std::filesystem::path& home,
                                                  const std::vector<std::string>& arguments, int seconds = 200) {
  const std::filesystem::path log = home / "output.txt";
  for (const char* folder : {"run", "config", "share"}) std::filesystem::create_directories(home / folder);
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(home.c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("VORNA_EDITOR_SESSION");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::string program = std::string(VORNA_BUILD_DIR) + "/Vorna";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int result = -1;
  bool ended = false;
  for (int i = 0; i < seconds * 20 && !ended; ++i) {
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

}  // namespace editortest
