/*
 * Raises real faults in forked children and checks the Win32 code each one reports on standard
 * error and the status it exits with. RunFaultingChild carries these tests: it installs the
 * handler in the child, runs the fault, and collects the output through a pipe. Hooks and time
 * limits are set inside the child, so the test process keeps its own state. The mapping from
 * signal to code is also checked directly, without a fault.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors/HardwareFault.h"
#include "core/errors/XxxException.h"

namespace {

void WriteToProtectedPage() {
  // The page is mapped but allows no access, so the write raises SIGSEGV at a valid mapping.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

void DivideIntegerByZero() {
#if defined(__x86_64__)
  // A division by zero written in C++ is undefined and could be folded away; the instruction
  // itself makes the processor raise the fault. cltd extends the dividend 7 into edx, which idivl
  // reads as its upper half.
  int quotient = 7, divisor = 0;
  asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "edx");
#endif
}

void DivideFloatByZero() {
  // Without this call 1.0 / 0.0 quietly gives infinity and no signal is raised.
  feenableexcept(FE_DIVBYZERO);
  volatile double zero = 0.0;
  volatile double result = 1.0 / zero;
  (void)result;
}

void RunIllegalInstruction() { __builtin_trap(); }

void ReadPastMappedFile() {
  char name[] = "/tmp/vorna_bus_XXXXXX";
  int fd = mkstemp(name);
  // The open descriptor keeps the file alive after its name is gone, so nothing is left in /tmp
  // when the child dies.
  unlink(name);
  void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);  // the file is empty
  volatile char c = *static_cast<volatile char*>(mapped);
  (void)c;
}

void Abort() { std::abort(); }

int g_depth = 0;
// The recursion never ends on purpose: it overflows the stack.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
int Recurse(int n) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(n);
  ++g_depth;
  // The addition after the call keeps it from becoming a tail call, which could turn the recursion
  // into a loop that uses no stack.
  return Recurse(n + 1) + frame[0];
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
void OverflowStack() { std::printf("%d", Recurse(0)); }

// The status is the raw value from waitpid and has to be read with WIFEXITED and WEXITSTATUS.
struct SChildResult {
  std::string output;
  int status;
  bool hung;  // still running after a minute: killed
};

// Runs fault in a child that installed the handler; returns what the child
// wrote to standard error and its wait status.
SChildResult RunFaultingChild(void (*fault)()) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  if (child == 0) {
    // Standard error is redirected before the handler is installed, so the whole report goes into
    // the pipe.
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    XxxInstallHardwareFaultHandler();
    fault();
    // Reached only when the fault did not end the child. _exit skips the exit handlers and stream
    // buffers copied from the parent.
    _exit(0);
  }
  // The parent must close its copy of the write end, or read would never see the end of the stream
  // after the child is gone.
  close(pipeFds[1]);
  SChildResult result{std::string(), 0, false};
  char buffer[512];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    // Poll wakes every 100 ms without data so that the deadline can be checked; a plain read would
    // block for good on a silent child.
    if (poll(&readable, 1, 100) == 0) {
      if (std::chrono::steady_clock::now() < deadline) continue;
      result.hung = true;
      kill(child, SIGKILL);
      break;
    }
    const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  // Waiting comes after the pipe is drained, so the child cannot be stuck on a full pipe. It also
  // reaps a child killed above.
  waitpid(child, &result.status, 0);
  return result;
}

TEST(HardwareFault, ChildReportsWin32CodeAndFailureStatus) {
  struct SCase {
    const char* what;
    void (*fault)();
    const char* expected;
  } cases[] = {
      {"access violation", WriteToProtectedPage, "Fatal hardware fault 0xC0000005 (Access violation), signal 11"},
      {"integer divide", DivideIntegerByZero, "0xC0000094"},
      {"float divide", DivideFloatByZero, "0xC000008E"},
      {"illegal instruction", RunIllegalInstruction, "0xC000001D"},
      {"bus error", ReadPastMappedFile, "0xC0000006"},
      {"abort", Abort, "0x40000015 (Fatal application exit"},
  };
  for (const SCase& c : cases) {
    SChildResult result = RunFaultingChild(c.fault);
    ASSERT_FALSE(result.hung) << c.what << ": " << result.output;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << c.what << ": " << result.output;
    ASSERT_TRUE(WIFEXITED(result.status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(result.status), XXX_FAULT_EXIT_STATUS) << c.what;
  }
}

TEST(HardwareFault, StackOverflowIsReportedFromTheSignalStack) {
  // An overflowed stack has no room for a handler's frame, so this report can only appear if the
  // handler runs on a stack of its own.
  SChildResult result = RunFaultingChild(OverflowStack);
  ASSERT_FALSE(result.hung) << result.output;
  // Under AddressSanitizer the overflow may be caught by its own frames
  // first; either way the process must end with our report.
  EXPECT_NE(result.output.find("Fatal hardware fault 0xC00000FD"), std::string::npos) << result.output;
  EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == XXX_FAULT_EXIT_STATUS);
}

void MarkHandled(DWORD code, int, siginfo_t*, void*) {
  const char text[] = "hook saw fault\n";
  // write may be called inside a signal handler, unlike printf. The size minus 1 leaves out the
  // terminator.
  write(STDERR_FILENO, text, sizeof(text) - 1);
  (void)code;
}

TEST(HardwareFault, HookRunsBeforeTheDefaultPath) {
  SChildResult result = RunFaultingChild([] {
    XxxSetFatalFaultHandler(MarkHandled);
    WriteToProtectedPage();
  });
  std::size_t hook = result.output.find("hook saw fault");
  ASSERT_NE(hook, std::string::npos) << result.output;
  EXPECT_GT(result.output.find("0xC0000005"), hook);
}

void HangInTheReport(DWORD, int, siginfo_t*, void*) {
  // pause returns after a handled signal, so the loop is needed to stay stuck.
  for (;;) pause();
}

TEST(HardwareFault, AReportThatHangsIsCutShort) {
  // A report stuck on a lock the faulting code held must still end the
  // process, with the fault's code and status.
  SChildResult result = RunFaultingChild([] {
    // One second ends the report well before the one minute after which RunFaultingChild kills the
    // child.
    XxxSetFaultReportSeconds(1);
    XxxSetFatalFaultHandler(HangInTheReport);
    WriteToProtectedPage();
  });
  ASSERT_FALSE(result.hung) << result.output;
  EXPECT_NE(result.output.find("The fault report did not finish in time\nFatal hardware fault 0xC0000005"),
            std::string::npos)
      << result.output;
  ASSERT_TRUE(WIFEXITED(result.status)) << result.status;
  EXPECT_EQ(WEXITSTATUS(result.status), XXX_FAULT_EXIT_STATUS);
}

TEST(HardwareFault, SignalCodeTable) {
  struct SCase {
    int signal, code;
    DWORD expected;
  } cases[] = {
      {SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO}, {SIGFPE, FPE_INTOVF, EXCEPTION_INT_OVERFLOW},
      {SIGFPE, FPE_FLTDIV, EXCEPTION_FLT_DIVIDE_BY_ZERO}, {SIGFPE, FPE_FLTOVF, EXCEPTION_FLT_OVERFLOW},
      {SIGFPE, FPE_FLTUND, EXCEPTION_FLT_UNDERFLOW},      {SIGFPE, FPE_FLTRES, EXCEPTION_FLT_INEXACT_RESULT},
      {SIGFPE, FPE_FLTINV, EXCEPTION_FLT_INVALID_OPERATION}, {SIGFPE, FPE_FLTSUB, EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
      {SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION}, {SIGILL, ILL_PRVOPC, EXCEPTION_PRIV_INSTRUCTION},
      {SIGBUS, BUS_ADRALN, EXCEPTION_DATATYPE_MISALIGNMENT}, {SIGBUS, BUS_ADRERR, EXCEPTION_IN_PAGE_ERROR},
      {SIGABRT, 0, EXCEPTION_FATAL_APP_EXIT},             {SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(XxxExceptionCodeFromSignal(c.signal, c.code, reinterpret_cast<void*>(0x10), nullptr), c.expected)
        << c.signal << "/" << c.code;
  }
  // A fault just below the stack pointer is a stack overflow.
  char here;
  // The address of a local plays the stack pointer, and the fault address lies 100 bytes below it.
  // The calls above pass a null stack pointer, and their SIGSEGV case stays a plain access
  // violation.
  EXPECT_EQ(XxxExceptionCodeFromSignal(SIGSEGV, SEGV_ACCERR, &here - 100, &here), EXCEPTION_STACK_OVERFLOW);
}

}  // namespace
