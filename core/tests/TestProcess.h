// Runs one test again in a new process of the same test program, in which
// the test main does not start the core: for the tests of start-up itself.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

// gtest's sharding variables of the run: a child that runs one test of the
// same program by name must not inherit them, or it runs that test only
// in the shard it falls in and ends passed with no test run in the others.
inline bool IsTestShardVariable(const std::string& variable) {
  for (const char* name : {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE="}) {
    if (variable.rfind(name, 0) == 0) return true;
  }
  return false;
}

// For a forked child about to run this program again.
inline void DropTestShardVariables() {
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) unsetenv(name);
}

// The variable that tells the test main to leave the core unstarted.
inline constexpr const char* kVornaTestWithoutStartUp = "VORNA_TEST_WITHOUT_START_UP";

// Runs the current test alone in a child process that has not started the
// core; true when it passed there.
inline bool RunCurrentTestBeforeStartUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), filter.data(), nullptr};
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!IsTestShardVariable(*variable)) variables.emplace_back(*variable);
  }
  variables.push_back(std::string(kVornaTestWithoutStartUp) + "=1");
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
