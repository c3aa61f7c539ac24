/*
 * Drives the fatal error report from its three sources, a listener run, a thrown exception and a
 * real signal, and reads what comes out through message box hooks, log sinks, standard error or
 * the log on disk. Reports that end the process run in a child; the others return and are checked
 * in place. The log, the hooks and the listener list belong to the whole process, so each
 * in-process test puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/errors/FatalError.h"
#include "core/errors/HardwareFault.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

struct Recorder : CXxxFatalExceptionListener {
  std::vector<std::string>* calls;
  const char* name;
  bool fail;
  Recorder(std::vector<std::string>* c, const char* n, bool f) : calls(c), name(n), fail(f) {}
  BYTE OnFatalException(CXxxCException&) override {
    // The name is recorded before the throw, so a listener that fails still shows up in the list
    // of calls.
    calls->push_back(name);
    if (fail) throw CXxxException(0x8004800Cu);
    return 1;
  }
};

// Counts the boxes asked for. CountBox answers at once with IDOK, so no test waits for a user; a
// test that reads the count sets it to 0 first.
int g_boxes = 0;
int CountBox(void*, HWND, LPCSTR, LPCSTR, UINT) {
  ++g_boxes;
  return IDOK;
}

}  // namespace

TEST(FatalError, ListenersAllRunEvenWhenOneThrows) {
  std::vector<std::string> calls;
  Recorder first(&calls, "first", true), second(&calls, "second", false);
  ASSERT_TRUE(XxxAddFatalExceptionListener(&first));
  ASSERT_TRUE(XxxAddFatalExceptionListener(&second));
  g_boxes = 0;
  XxxSetMessageBoxAnswerer(CountBox, nullptr);
  CXxxException exception(0x80048005u);
  EXPECT_FALSE(XxxFatalExceptionReport(exception));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(g_boxes, 1);
  // The mark for being inside the handler must be back at 0 even though a listener threw on the
  // way.
  EXPECT_EQ(XxxInFatalHandler(), 0);

  CXxxException quiet(XXX_E_NOMESSAGEBOX);
  XxxFatalExceptionReport(quiet);
  EXPECT_EQ(g_boxes, 1) << "0x80048006 shows no box";
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  // Both listeners live on this stack frame, so they have to leave the list before the test
  // returns.
  XxxRemoveFatalExceptionListener(&first);
  XxxRemoveFatalExceptionListener(&second);
  // The reports flushed the log, as they do before a program ends: the next
  // tests get a log as built.
  XxxStaticSystem().log.TearDown();
}

TEST(FatalErrorDeathTest, ExceptionAtTheTopWritesTheReport) {
  EXPECT_DEATH(
      {
        XxxInstallFatalReport();
        XxxSetMessageBoxLogger([](void*, LPCSTR line) { fprintf(stderr, "%s\n", line); }, nullptr);
        XxxAddLogSink(
            [](void*, const char* name, const CXxxMemBlock& data, bool) -> BYTE {
              // The block is passed with its size, so the precision bounds the print instead of a
              // terminator.
              fprintf(stderr, "[%s]%.*s", name, static_cast<int>(data.size),
                      static_cast<const char*>(data.data));
              return 1;
            },
            nullptr);
        XxxOpenLog();
        try {
          throw CXxxException(0x80048005u);
        } catch (CXxxCException& e) {
          // Catching by reference keeps the thrown object whole. Should the handler return, the
          // abort below still ends the child, and the expected text decides the result.
          e.FatalExceptionHandler();
        }
        abort();
      },
      "\r?\nFatal exception in [^:]+: 0x80048005: ");
}

TEST(FatalErrorDeathTest, HardwareFaultReachesTheReportWithRegisters) {
  EXPECT_EXIT(
      {
        XxxInstallHardwareFaultHandler();
        XxxInstallFatalReport();
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(XXX_FAULT_EXIT_STATUS), "Fatal exception in [^:]+: 0xc0000005: Access violation(.|\n)*rip: ");
}

namespace {

// Collects the flushed log as one string across calls; the test clears it before it adds the sink.
std::string g_flushed;
BYTE CaptureFlush(void*, const char*, const CXxxMemBlock& data, bool) {
  g_flushed.append(static_cast<const char*>(data.data), data.size);
  return 1;
}

// Has to stay a frame of its own, because the test looks for its name in the report. It is not
// inlined, and the empty asm after the report keeps that call from becoming a tail call that would
// drop the frame.
__attribute__((noinline)) void ReportTranslatedFault() {
  CONTEXT context;
  RtlCaptureContext(&context);
  // The fault address is the captured instruction pointer, so the record and the context agree on
  // a place inside this function.
  EXCEPTION_RECORD record{EXCEPTION_ACCESS_VIOLATION, 0, nullptr, reinterpret_cast<void*>(context.Rip)};
  EXCEPTION_POINTERS pointers{&record, &context};
  CXxxCException exception(EXCEPTION_ACCESS_VIOLATION, &pointers);
  XxxFatalExceptionReport(exception);
  asm volatile("");
}

}  // namespace

TEST(FatalError, TranslatedFaultNamesItsFramesFromTheLinkerMap) {
  XxxStaticSystem().log.TearDown();
  g_flushed.clear();
  XxxAddLogSink(CaptureFlush, nullptr);
  XxxSetMessageBoxAnswerer(CountBox, nullptr);
  XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
  ReportTranslatedFault();
  XxxRemoveLogSink(CaptureFlush, nullptr);
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  XxxSetMessageBoxLogger(nullptr, nullptr);
  XxxStaticSystem().log.TearDown();

  EXPECT_NE(g_flushed.find("0xc0000005: Access violation\r\n\r\nAddress   Logical addr   Function"),
            std::string::npos)
      << g_flushed;
  // The first frame: the caller of the report, by name, file and line from
  // the map the build wrote beside the test program.
  const size_t first = g_flushed.find("Source\r\n") + 8;
  const std::string frame = g_flushed.substr(first, g_flushed.find("\r\n", first) - first);
  EXPECT_NE(frame.find("ReportTranslatedFault  "), std::string::npos) << frame;
  EXPECT_NE(frame.find("bytes of "), std::string::npos) << frame;
  EXPECT_NE(frame.find("FatalErrorTest.cpp  (core_tests)"), std::string::npos) << frame;
  EXPECT_NE(g_flushed.find("\r\nrax: "), std::string::npos);
  EXPECT_NE(g_flushed.find("  rip: "), std::string::npos);
  // At most 10 frames between the header and the registers.
  const std::string table = g_flushed.substr(first, g_flushed.find("\r\n\r\nrax: ") - first);
  size_t lines = 0;
  for (size_t at = 0; (at = table.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_LE(lines + 1, static_cast<size_t>(XXX_FATAL_MAX_FRAMES));
}

namespace {

// The pointer is read through a volatile at run time, so the compiler cannot see the null and
// replace the write. The sanitizers are off here because they would step in before the signal
// handler gets the fault.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteThroughNull(int* volatile* target) {
  **target = 1;
  asm volatile("");
}

}  // namespace

TEST(FatalError, FaultReportFollowsTheLogInDebugLogOnDisk) {
  char folder[] = "/tmp/vorna_fatal_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    // A fresh log, whatever earlier tests of the process left of theirs (an
    // in-process fatal report flushes and ends it).
    XxxStaticSystem().log.TearDown();
    XxxInstallFatalReport();
    XxxInstallHardwareFaultHandler();
    // Status 100 tells a log that could not be opened from the fault status, and 0 further down
    // means that the write did not fault.
    if (!XxxKeepLogOnDisk(folder)) _exit(100);
    XxxLog("logged before the fault");
    static int* volatile target = nullptr;
    WriteThroughNull(&target);
    _exit(0);
  }
  int status = 0;
  // The log is read only after the child has ended, so nothing is still being written to it.
  waitpid(child, &status, 0);
  const std::string path = std::string(folder) + "/Debug.log";
  std::string log;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) log.append(buffer, n);
    std::fclose(file);
  }
  // The file goes before its folder, since rmdir takes only an empty one, and both go before the
  // first ASSERT below that could return early.
  std::remove(path.c_str());
  rmdir(folder);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), XXX_FAULT_EXIT_STATUS);
  const size_t before = log.find("logged before the fault\r\n");
  const size_t report = log.find("Fatal exception in core_tests: 0xc0000005: Access violation\r\n");
  ASSERT_NE(before, std::string::npos) << log;
  ASSERT_NE(report, std::string::npos) << log;
  EXPECT_LT(before, report);
  // The faulting function and its caller, named from the map.
  const size_t frame = log.find("WriteThroughNull  ", report);
  EXPECT_NE(frame, std::string::npos) << log;
  EXPECT_NE(log.find("FatalErrorTest.cpp  (core_tests)", frame), std::string::npos) << log;
  EXPECT_NE(log.find("FaultReportFollowsTheLogInDebugLogOnDisk", frame), std::string::npos) << log;
}
