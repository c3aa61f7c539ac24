// Each test's processor time, for finding where a test program's time goes:
// with VORNA_TEST_CPU_FILE naming a file, every test program appends one line
// a test to it,
//   test <suite>.<name> <processor ms> <ms>
// and one a suite,
//   suite <suite> <processor ms> <ms> <processor ms outside its tests>
// (the last figure is what the suite's shared fixtures cost: SetUpTestSuite,
// TearDownTestSuite and environments' work done on its first test's behalf
// are not in it, but a test that builds a fixture kept for the rest shows
// it). Processor time is user and system time of the process and of the
// child processes it has waited for (the game runs of the session tests).
#pragma once

#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace vorna_test_cpu {

inline long long ProcessorMilliseconds() {
  long long total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    if (getrusage(who, &usage) != 0) continue;
    for (const timeval& time : {usage.ru_utime, usage.ru_stime})
      total += static_cast<long long>(time.tv_sec) * 1000 + time.tv_usec / 1000;
  }
  return total;
}

inline long long WallMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class CTestCpuTimes : public ::testing::EmptyTestEventListener {
 public:
  explicit CTestCpuTimes(std::FILE* file) : m_File(file) {}
  ~CTestCpuTimes() override { std::fclose(m_File); }

  void OnTestSuiteStart(const ::testing::TestSuite&) override {
    m_SuiteCpu = ProcessorMilliseconds();
    m_SuiteWall = WallMilliseconds();
    m_TestsCpu = 0;
  }
  void OnTestStart(const ::testing::TestInfo&) override {
    m_TestCpu = ProcessorMilliseconds();
    m_TestWall = WallMilliseconds();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const long long cpu = ProcessorMilliseconds() - m_TestCpu;
    m_TestsCpu += cpu;
    std::fprintf(m_File, "test %s.%s %lld %lld\n", info.test_suite_name(), info.name(), cpu,
                 WallMilliseconds() - m_TestWall);
    std::fflush(m_File);
  }
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    const long long cpu = ProcessorMilliseconds() - m_SuiteCpu;
    std::fprintf(m_File, "suite %s %lld %lld %lld\n", suite.name(), cpu, WallMilliseconds() - m_SuiteWall,
                 cpu - m_TestsCpu);
    std::fflush(m_File);
  }

 private:
  std::FILE* m_File;
  long long m_SuiteCpu = 0, m_SuiteWall = 0, m_TestsCpu = 0, m_TestCpu = 0, m_TestWall = 0;
};

// Adds the listener when VORNA_TEST_CPU_FILE is set (and the file opens),
// not in the program's runs of a death test's child or of a test without
// the core's start-up (their time is in their parent test's).
inline void AddTestCpuTimesFromEnvironment(int argc, char** argv) {
  const char* path = std::getenv("VORNA_TEST_CPU_FILE");
  if (path == nullptr || *path == '\0' || std::getenv("VORNA_TEST_WITHOUT_START_UP") != nullptr) return;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).find("internal_run_death_test") != std::string::npos) return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) {
    std::fprintf(stderr, "VORNA_TEST_CPU_FILE \"%s\" does not open for appending\n", path);
    return;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new CTestCpuTimes(file));
}

}  // namespace vorna_test_cpu
