/*
 * Drives the fatal error report inside the test program, first in this process and then in child
 * processes that have to die. The first test replaces the message box with a counter and records
 * which listeners ran. The death tests route the report to standard error, the only output their
 * patterns are matched against.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FatalError.h"
#include "core/HardwareFault.h"
#include "core/XxxLog.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// Logs its name before it throws, so a failing listener still shows up in the recorded order.
struct Recorder : CXxxFatalExceptionListener {
  std::vector<std::string>* calls;
  const char* name;
  bool fail;
  Recorder(std::vector<std::string>* c, const char* n, bool f) : calls(c), name(n), fail(f) {}
  BYTE OnFatalException(CXxxCException&) override {
    calls->push_back(name);
    if (fail) throw CXxxException(0x8004800Cu);
    return 1;
  }
};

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
  // The count of one expected below depends on this code being one that does show a box.
  CXxxException exception(0x80048005u);
  EXPECT_FALSE(XxxFatalExceptionReport(exception));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(g_boxes, 1);
  // The handler state has to be back at zero here, because a second report follows in the same
  // process.
  EXPECT_EQ(XxxInFatalHandler(), 0);

  CXxxException quiet(XXX_E_NOMESSAGEBOX);
  XxxFatalExceptionReport(quiet);
  EXPECT_EQ(g_boxes, 1) << "0x80048006 shows no box";
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  // Both listeners live on this test's stack, so they are taken off the list before they go out of
  // scope.
  XxxRemoveFatalExceptionListener(&first);
  XxxRemoveFatalExceptionListener(&second);
}

TEST(FatalErrorDeathTest, ExceptionAtTheTopWritesTheReport) {
  EXPECT_DEATH(
      {
        XxxInstallFatalReport();
        XxxSetMessageBoxLogger([](void*, LPCSTR line) { fprintf(stderr, "%s\n", line); }, nullptr);
        XxxAddLogSink(
            [](void*, const char* name, const CXxxMemBlock& data, bool) -> BYTE {
              // The block carries its own size, so the print is bounded by it and does not count
              // on a terminating zero.
              fprintf(stderr, "[%s]%.*s", name, static_cast<int>(data.size),
                      static_cast<const char*>(data.data));
              return 1;
            },
            nullptr);
        XxxOpenLog();
        try {
          throw CXxxException(0x80048005u);
        } catch (CXxxCException& e) {
          e.FatalExceptionHandler();
        }
        abort();
      },
      "\r?\nFatal exception in [^:]+: 0x80048005: ");
}

TEST(FatalErrorDeathTest, HardwareFaultReachesTheReportWithRegisters) {
  // Expects a normal exit with the fault status, not death by the raised signal; the pattern
  // allows any lines between the heading and the registers.
  EXPECT_EXIT(
      {
        XxxInstallHardwareFaultHandler();
        XxxInstallFatalReport();
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(XXX_FAULT_EXIT_STATUS), "Fatal exception in [^:]+: 0xc0000005: Access violation(.|\n)*rip: ");
}
