// The crash path of the real program: Vorna is started in a child process
// in a temporary folder, made to fail, and its report is read from standard
// error and from "Debug.log" on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "core/HardwareFault.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One run of the program in a fresh folder of its own.
class CVornaRun {
 public:
  explicit CVornaRun(const char* crashMode) {
    char folder[] = "/tmp/vorna_crash_XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_pid = fork();
    if (m_pid == 0) {
      if (chdir(m_folder.c_str()) != 0) _exit(100);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out = open("/dev/null", O_WRONLY);
      if (err < 0 || out < 0) _exit(101);
      dup2(err, STDERR_FILENO);
      dup2(out, STDOUT_FILENO);
      // Headless: the fatal message box is only logged.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (crashMode != nullptr) {
        setenv("VORNA_TEST_CRASH", crashMode, 1);
      } else {
        unsetenv("VORNA_TEST_CRASH");
      }
      execl(VORNA_BUILD_DIR "/Vorna", "Vorna", static_cast<char*>(nullptr));
      _exit(102);
    }
  }
  ~CVornaRun() {
    if (m_status < 0 && m_pid > 0) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    for (const char* file : {"stderr.txt", "Debug.log"}) unlink((m_folder + "/" + file).c_str());
    rmdir(m_folder.c_str());
  }

  // Waits until the program has taken over the fault signals (SIGABRT is
  // caught by nothing else); false when it ended first.
  bool WaitForHandler() {
    const std::string status = "/proc/" + std::to_string(m_pid) + "/status";
    for (int i = 0; i < 20000; ++i) {
      std::ifstream file(status);
      std::string line;
      bool exec = false;
      unsigned long long caught = 0;
      while (std::getline(file, line)) {
        if (line.rfind("Name:", 0) == 0) exec = line.find("Vorna") != std::string::npos;
        if (line.rfind("SigCgt:", 0) == 0) caught = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("State:", 0) == 0 && line.find("zombie") != std::string::npos) return false;
      }
      if (exec && (caught & (1ull << (SIGABRT - 1))) != 0) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }

  int Wait() {
    if (m_status < 0) waitpid(m_pid, &m_status, 0);
    return m_status;
  }
  pid_t Pid() const { return m_pid; }
  std::string Stderr() const { return ReadFile(m_folder + "/stderr.txt"); }
  std::string DiskLog() const { return ReadFile(m_folder + "/Debug.log"); }

 private:
  std::string m_folder;
  pid_t m_pid = -1;
  int m_status = -1;
};

bool EndedByFault(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == XXX_FAULT_EXIT_STATUS; }

// The lines of the frame table: from the header to the registers.
std::vector<std::string> FrameLines(const std::string& report) {
  std::vector<std::string> lines;
  const size_t header = report.find("Address   Logical addr   Function");
  if (header == std::string::npos) return lines;
  size_t at = report.find('\n', header) + 1;
  while (at < report.size()) {
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.rfind("rax: ", 0) == 0) break;
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// A frame of the program: "<address>  <section>:<offset>  <function>  Line ...".
bool IsNamedProgramFrame(const std::string& line, const char* function, const char* source) {
  const bool named = line.find("  " + std::string(function) + " ") != std::string::npos ||
                     line.find("::" + std::string(function) + " ") != std::string::npos;
  return named &&
         line.find("bytes of ") != std::string::npos && line.find(source) != std::string::npos &&
         line.find("(Vorna)") != std::string::npos;
}

}  // namespace

TEST(CrashPath, FatalExceptionLeavesTheReportInDebugLogOnDisk) {
  CVornaRun run("throw");
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string log = run.DiskLog();
  // The whole log: its dated first line, then the report.
  EXPECT_NE(log.find("\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nFatal exception in Vorna: 0x80048005: A read went past the end of the data.\r\n"),
            std::string::npos)
      << log;
}

TEST(CrashPath, NullWriteReportNamesTheFramesDownToMain) {
  CVornaRun run("null-write");
  const int status = run.Wait();
  ASSERT_TRUE(EndedByFault(status)) << status << "\n" << run.Stderr();
  for (const std::string& report : {run.Stderr(), run.DiskLog()}) {
    EXPECT_NE(report.find("Fatal exception in Vorna: 0xc0000005: Access violation"), std::string::npos) << report;
    const std::vector<std::string> frames = FrameLines(report);
    ASSERT_FALSE(frames.empty()) << report;
    // From the faulting function, by name and source line ...
    EXPECT_TRUE(IsNamedProgramFrame(frames.front(), "VornaCrashTest", "VornaMain.cpp")) << frames.front();
    // ... down to the program's entry.
    bool reachesMain = false;
    for (const std::string& frame : frames) reachesMain = reachesMain || IsNamedProgramFrame(frame, "main", "VornaEntry.cpp");
    EXPECT_TRUE(reachesMain) << report;
    EXPECT_NE(report.find("rip: "), std::string::npos) << report;
  }
}

TEST(CrashPath, AbortIsReportedWithItsText) {
  CVornaRun run("abort");
  const int status = run.Wait();
  ASSERT_TRUE(EndedByFault(status)) << status;
  EXPECT_NE(run.DiskLog().find("Fatal exception in Vorna: 0x40000015: Fatal application exit"), std::string::npos)
      << run.DiskLog();
  EXPECT_NE(run.Stderr().find("Fatal hardware fault 0x40000015 (Fatal application exit"), std::string::npos)
      << run.Stderr();
}

TEST(CrashPath, FaultAtAnyMomentGivesTheFullReport) {
  // Access violations sent from outside at moments spread over the run,
  // from the installation of the handler on.
  int reported = 0;
  for (int delayMs : {0, 1, 4, 16, 64, 256}) {
    CVornaRun run(nullptr);
    ASSERT_TRUE(run.WaitForHandler()) << delayMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(run.Pid(), SIGSEGV);
    const int status = run.Wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // it ended before the signal came
    ASSERT_TRUE(EndedByFault(status)) << delayMs << "ms: " << status << "\n" << run.Stderr();
    ++reported;
    const std::string log = run.DiskLog();
    EXPECT_NE(log.find("Fatal exception in Vorna: 0xc0000005: Access violation\r\n"), std::string::npos)
        << delayMs << "ms\n" << log;
    const std::vector<std::string> frames = FrameLines(log);
    EXPECT_FALSE(frames.empty()) << delayMs << "ms\n" << log;
    for (const std::string& frame : frames) {
      // A frame of the program carries its function, line and source file;
      // only the start-up code before main has no source.
      if (frame.find("(Vorna)") == std::string::npos || frame.find("  _start  ") != std::string::npos) continue;
      EXPECT_NE(frame.find(" Line "), std::string::npos) << frame;
      EXPECT_EQ(frame.find(" Line    0 + "), std::string::npos) << frame;
    }
    EXPECT_NE(log.find("rip: "), std::string::npos) << delayMs << "ms\n" << log;
    EXPECT_NE(run.Stderr().find("Fatal hardware fault 0xC0000005"), std::string::npos) << run.Stderr();
  }
  EXPECT_GE(reported, 3);
}
