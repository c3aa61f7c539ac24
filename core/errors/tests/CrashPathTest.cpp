// The crash path of the real program: Vorna is started in a child process
// in a temporary folder, made to fail, and its report is read from standard
// error and from "Debug.log" on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/HardwareFault.h"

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
  // traced: the program stops at its start, for SignalRightAfterInstallation.
  explicit CVornaRun(const char* crashMode, bool traced = false) {
    char folder[] = "/tmp/vorna_crash_XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_pid = fork();
    if (m_pid == 0) {
      if (chdir(m_folder.c_str()) != 0) _exit(100);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out = open("/dev/null", O_WRONLY);
      const int in = open("/dev/null", O_RDONLY);
      if (err < 0 || out < 0 || in < 0) _exit(101);
      dup2(err, STDERR_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(in, STDIN_FILENO);
      // The user's folders (registry, saves, the single-instance lock, the
      // log's "vorna" state folder) are the run's own folder.
      setenv("HOME", m_folder.c_str(), 1);
      setenv("XDG_STATE_HOME", m_folder.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (m_folder + "/.config").c_str(), 1);
      setenv("XDG_DATA_HOME", (m_folder + "/.local/share").c_str(), 1);
      setenv("XDG_CACHE_HOME", (m_folder + "/.cache").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
      // Headless: the fatal message box is only logged.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (crashMode != nullptr) {
        setenv("VORNA_TEST_CRASH", crashMode, 1);
      } else {
        unsetenv("VORNA_TEST_CRASH");
      }
      if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(103);
      execl(VornaBuildPath("/Vorna").c_str(), "Vorna", static_cast<char*>(nullptr));
      _exit(102);
    }
  }
  ~CVornaRun() {
    if (m_status < 0 && m_pid > 0) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  // Waits until the program has taken over the fault signals (SIGABRT is
  // caught by nothing else); false when it ended first. The status file
  // is kept open and read again from its start without a pause, so that the
  // caller's signal lands within microseconds of the installation: a fault
  // right after it must give the full report too.
  bool WaitForHandler() {
    const std::string path = "/proc/" + std::to_string(m_pid) + "/status";
    const int status = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (status < 0) return false;
    bool installed = false;
    bool ended = false;
    char text[8192];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (long i = 1; !installed && !ended; ++i) {
      if (i % 1024 == 0 && std::chrono::steady_clock::now() > deadline) break;
      const ssize_t n = pread(status, text, sizeof(text) - 1, 0);
      if (n <= 0) break;
      text[n] = '\0';
      const char* name = std::strstr(text, "Name:");
      const char* state = std::strstr(text, "\nState:");
      const char* caught = std::strstr(text, "\nSigCgt:");
      ended = state != nullptr && std::strstr(state, "zombie") != nullptr &&
              std::strstr(state, "zombie") < std::strchr(state + 1, '\n');
      const bool exec = name != nullptr && std::strncmp(name + 5 + std::strspn(name + 5, " \t"), "Vorna\n", 6) == 0;
      if (exec && caught != nullptr) {
        const unsigned long long mask = std::strtoull(caught + 8, nullptr, 16);
        installed = (mask & (1ull << (SIGABRT - 1))) != 0;
      }
      // Before the program is loaded, nothing can be installed: no hurry.
      if (!exec && !installed) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    close(status);
    return installed;
  }

  // For a traced run: lets the program run system call by system call until
  // the call that installs its SIGABRT handler (the last fault signal it
  // takes over) returns, and sends signal there, before the program's next
  // instruction; the program then runs on untraced. False when it ended or
  // could not be traced.
  bool SignalRightAfterInstallation(int signal) {
#if defined(__x86_64__)
    int status = 0;
    // The stop after the program was loaded.
    if (waitpid(m_pid, &status, 0) != m_pid || !WIFSTOPPED(status)) return false;
    if (ptrace(PTRACE_SETOPTIONS, m_pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) return false;
    bool entering = true;
    bool installing = false;
    int pass = 0;
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, m_pid, nullptr, pass) != 0) return false;
      pass = 0;
      if (waitpid(m_pid, &status, 0) != m_pid || !WIFSTOPPED(status)) return false;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        pass = WSTOPSIG(status);  // a signal of the program's own: delivered
        continue;
      }
      if (!entering && installing) break;
      if (entering) {
        user_regs_struct regs{};
        if (ptrace(PTRACE_GETREGS, m_pid, nullptr, &regs) != 0) return false;
        installing = regs.orig_rax == SYS_rt_sigaction && regs.rdi == SIGABRT && regs.rsi != 0;
      }
      entering = !entering;
    }
    // The signal waits until the program leaves the call, where the tracer
    // sees it first and hands it on as it detaches.
    if (kill(m_pid, signal) != 0 || ptrace(PTRACE_CONT, m_pid, nullptr, 0) != 0) return false;
    if (waitpid(m_pid, &status, 0) != m_pid || !WIFSTOPPED(status) || WSTOPSIG(status) != signal) return false;
    return ptrace(PTRACE_DETACH, m_pid, nullptr, signal) == 0;
#else
    (void)signal;
    return false;
#endif
  }

  // The wait status; a run still going after two minutes is a failure of
  // its own, and is killed.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (m_status < 0) {
      const pid_t ended = waitpid(m_pid, &m_status, WNOHANG);
      if (ended == m_pid) break;
      if (ended < 0) return m_status;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "Vorna still running after two minutes\n" << Stderr();
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
  }
  pid_t Pid() const { return m_pid; }
  std::string Stderr() const { return ReadFile(m_folder + "/stderr.txt"); }
  std::string DiskLog() const { return ReadFile(m_folder + "/vorna/Debug.log"); }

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
  // The outermost handler ends the program with -1.
  EXPECT_EQ(WEXITSTATUS(status), 255);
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
  // Access violations sent from outside at moments spread over the run:
  // first (-1) as the call that installs the last fault handler returns,
  // then from the installation of the handler on.
  int reported = 0;
  for (int delayMs : {-1, 0, 1, 4, 16, 64, 256}) {
    CVornaRun run(nullptr, delayMs < 0);
    if (delayMs < 0) {
      ASSERT_TRUE(run.SignalRightAfterInstallation(SIGSEGV));
    } else {
      ASSERT_TRUE(run.WaitForHandler()) << delayMs;
      if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      kill(run.Pid(), SIGSEGV);
    }
    const int status = run.Wait();
    // It may end before a late signal comes, never before the first.
    if (delayMs >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    ASSERT_TRUE(EndedByFault(status)) << delayMs << "ms: " << status << "\n" << run.Stderr();
    ++reported;
    const std::string log = run.DiskLog();
    EXPECT_NE(log.find("Fatal exception in Vorna: 0xc0000005: Access violation\r\n"), std::string::npos)
        << delayMs << "ms\n" << log;
    const std::vector<std::string> frames = FrameLines(log);
    EXPECT_FALSE(frames.empty()) << delayMs << "ms\n" << log << run.Stderr();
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
  EXPECT_GE(reported, 4);
}
