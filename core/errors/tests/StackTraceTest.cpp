/*
 * Walks the stack of the running thread, turns addresses into names and source lines, and checks
 * what reaches the main log. Tests that log go through Logged, which resets the process-wide log,
 * writes a marker, runs the body and hands back the text from the marker on. The walk itself is
 * checked on raw addresses, resolved here through SymFromAddr. Two helpers that are never inlined
 * supply frames with known names to compare against.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors/StackTrace.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "platform/win32/Win32Thread.h"

namespace {

// Runs a body on a fresh log and gives what it wrote to the main output.
class StackTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { XxxStaticSystem().log.TearDown(); }
  void TearDown() override { XxxStaticSystem().log.TearDown(); }
  // The marker cuts off the date and system information that a fresh log writes ahead of its first
  // line. If the marker is missing, the whole text is returned, so a failing check can still print
  // it.
  template <typename Body>
  std::string Logged(Body&& body) {
    XxxStaticSystem().log.TearDown();
    XxxLog("<<begin>>");
    body();
    const std::string text = XxxMainLogText();
    const size_t begin = text.find("<<begin>>");
    return begin == std::string::npos ? text : text.substr(begin);
  }
};

// The name of a function of this file as the debug information gives it:
// gcc's plain name, or clang's name with its namespace and parameters.
bool NamesFunction(const std::string& name, const std::string& function) {
  // rfind with position 0 is a prefix test. The opening parenthesis ends the name, so "(anonymous
  // namespace)::TraceFromHere()" matches while a longer name with the same start does not.
  return name == function || name.rfind("(anonymous namespace)::" + function + "(", 0) == 0;
}

// Needs a frame of its own: once inlined, the first line of the trace would name its caller.
__attribute__((noinline)) void TraceFromHere() {
  XxxLogCurrentStack();
  asm volatile("");  // keeps the call from becoming a tail call
}

// The context is captured here, so the walk starts in this function although XxxWalkStack runs one
// call deeper.
__attribute__((noinline)) int WalkFromHere(DWORD64* addresses, int max) {
  CONTEXT context;
  RtlCaptureContext(&context);
  int count = XxxWalkStack(addresses, max, GetCurrentThread(), &context);
  asm volatile("");
  return count;
}

}  // namespace

TEST_F(StackTraceTest, CurrentStackNamesTheCallerWithFileAndLine) {
  const std::string log = Logged([] { TraceFromHere(); });
  ASSERT_NE(log.find("-------------- Stack Trace Begin --------------\r\n"), std::string::npos) << log;
  ASSERT_NE(log.find("--------------- Stack Trace End ---------------\r\n"), std::string::npos) << log;
  // The first frame is the caller of XxxLogCurrentStack, demangled, with its
  // source line in this file.
  const size_t first = log.find("Stack Trace Begin");
  // The first line end after "Stack Trace Begin" closes the heading; the frame lies between it and
  // the next one. Adding 2 steps over "\r\n".
  const size_t lineEnd = log.find("\r\n", log.find("\r\n", first) + 2);
  const std::string frame = log.substr(log.find("\r\n", first) + 2, lineEnd - log.find("\r\n", first) - 2);
  // A frame line reads address, ": ", padded name, "  Line:", so the name is what stands between
  // those two marks.
  const size_t nameBegin = frame.find(": ") + 2;
  std::string name = frame.substr(nameBegin, frame.find("  Line:") - nameBegin);
  name.erase(name.find_last_not_of(' ') + 1);  // names are padded to a column
  EXPECT_TRUE(NamesFunction(name, "TraceFromHere")) << frame;
  EXPECT_NE(frame.find("File: "), std::string::npos) << frame;
  EXPECT_NE(frame.find("StackTraceTest.cpp"), std::string::npos) << frame;
  // Mangled names begin with _Z. The search covers the whole log, so every frame is checked and
  // not just the first.
  EXPECT_EQ(log.find("_Z"), std::string::npos) << "names are demangled";
}

TEST_F(StackTraceTest, AddressesWithoutSymbolsStillGetOneLineEach) {
  const DWORD64 addresses[] = {0x10, 0x20, 0x12345678};
  const std::string log = Logged([&] { XxxPrintStackTrace(addresses, 3); });
  // The expected text runs from the end of the heading to the dashes of the closing line, which
  // leaves no room for extra lines. An address without a symbol, such as 0x10, gives eight hex
  // digits, a colon, a space and nothing more.
  EXPECT_NE(log.find("Begin --------------\r\n00000010: \r\n00000020: \r\n12345678: \r\n---"), std::string::npos)
      << log;
}

// Zero addresses print neither frames nor the begin and end lines.
TEST_F(StackTraceTest, NothingForAnEmptyTrace) {
  const std::string log = Logged([] { XxxPrintStackTrace(nullptr, 0); });
  EXPECT_EQ(log.find("Stack Trace"), std::string::npos);
}

TEST_F(StackTraceTest, WalkStartsAtTheContextAndRespectsTheLimit) {
  DWORD64 addresses[XXX_STACK_WALK_MAX] = {};
  const int count = WalkFromHere(addresses, XXX_STACK_WALK_MAX);
  ASSERT_GE(count, 3);
  EXPECT_LE(count, XXX_STACK_WALK_MAX);
  // The context is WalkFromHere's own; its caller, this test, comes next.
  SymInitialize(nullptr, nullptr, TRUE);
  // The symbol's name runs on past the end of the structure, so 256 more bytes are reserved behind
  // it and announced in MaxNameLen. Both size fields have to be set before the first lookup.
  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 256] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 256;
  // A return address points behind its call and can already belong to the next function; one byte
  // back lies inside the call.
  ASSERT_TRUE(SymFromAddr(nullptr, addresses[0] - 1, nullptr, symbol));
  EXPECT_TRUE(NamesFunction(symbol->Name, "WalkFromHere")) << symbol->Name;
  ASSERT_TRUE(SymFromAddr(nullptr, addresses[1] - 1, nullptr, symbol));
  EXPECT_NE(std::string(symbol->Name).find("WalkStartsAtTheContextAndRespectsTheLimit"), std::string::npos)
      << symbol->Name;
  SymCleanup(nullptr);

  // The array has exactly as many slots as the limit, though the stack is known to be deeper.
  DWORD64 two[2];
  EXPECT_EQ(WalkFromHere(two, 2), 2);
  // Without a context there is no starting point, and no frames are reported.
  EXPECT_EQ(XxxWalkStack(two, 2, GetCurrentThread(), nullptr), 0);
}

TEST_F(StackTraceTest, ExceptionStackLogsTheCodeThenTheTrace) {
  CONTEXT context;
  RtlCaptureContext(&context);
  // No fault is raised: the record is filled by hand and paired with this function's own context,
  // which is why the trace has to contain the name of this test.
  EXCEPTION_RECORD record{EXCEPTION_ACCESS_VIOLATION, 0, nullptr, nullptr};
  EXCEPTION_POINTERS pointers{&record, &context};
  int result = 0;
  const std::string log = Logged([&] { result = XxxLogExceptionStack(EXCEPTION_ACCESS_VIOLATION, &pointers); });
  // 1 is the value of EXCEPTION_EXECUTE_HANDLER, so the call can stand as the filter of an
  // exception handler.
  EXPECT_EQ(result, 1);
  EXPECT_NE(log.find("Exception: 0xc0000005\r\n-------------- Stack Trace Begin"), std::string::npos) << log;
  EXPECT_NE(log.find("ExceptionStackLogsTheCodeThenTheTrace"), std::string::npos) << log;
}

TEST(StackTraceFlag, ExceptionStackLogSkipsBreakpoints) {
  XxxEnableExceptionStackLog();
  EXPECT_TRUE(XxxExceptionStackLogEnabled(EXCEPTION_ACCESS_VIOLATION));
  // XxxDebugAssert raises this code when its box is answered with Abort; it stays out of the log
  // even while logging is switched on.
  EXPECT_FALSE(XxxExceptionStackLogEnabled(EXCEPTION_BREAKPOINT));
}
