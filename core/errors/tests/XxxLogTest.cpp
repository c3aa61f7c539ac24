// The in-memory log, its flush, asserts and code warnings, the system object
// and the system-information report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/system/SystemInfo.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "core/tests/TestProcess.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// One call of the log sink. Name and bytes are copied, so a record stays valid after the log has
// let go of the stream.
struct SSeen {
  std::string name;
  std::string data;
  bool last;
};
std::vector<SSeen> g_seen;
// The block is counted and not read as a terminated string, so its size goes into the copy.
BYTE RecordingSink(void*, const char* name, const CXxxMemBlock& data, bool last) {
  g_seen.push_back({name, std::string(static_cast<const char*>(data.data), data.size), last});
  return 1;
}

// The reply for the next message box. SetUp does not reset it, so a test that depends on the
// answer sets it first.
int g_answer = IDYES;
std::string g_boxText;
// Stands in for the dialog: keeps the text for comparison and replies at once, so no test waits
// for a user.
int Answerer(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_boxText = text;
  return g_answer;
}
void QuietLogger(void*, LPCSTR) {}

// The log, its sinks and the message box hooks belong to the process, so each test connects its
// own and takes them off again.
class Log : public ::testing::Test {
 protected:
  // The log is torn down and the record cleared before the sink is connected, so g_seen holds only
  // what this test flushes.
  void SetUp() override {
    XxxStaticSystem().log.TearDown();
    g_seen.clear();
    XxxAddLogSink(&RecordingSink, nullptr);
    XxxSetMessageBoxLogger(&QuietLogger, nullptr);
    XxxSetMessageBoxAnswerer(&Answerer, nullptr);
  }
  void TearDown() override {
    XxxRemoveLogSink(&RecordingSink, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
    XxxStaticSystem().log.TearDown();
  }
};

TEST_F(Log, FirstLineIsTheDateThenSystemInformation) {
  // No call opens the log beforehand: the first line written brings the heading with it.
  XxxLog("MAIN: (INFO) %s", "first");
  const std::string text = XxxMainLogText();
  // The date "YYYY.MM.DD hh:mm:ss" takes 19 characters and two line feeds follow, so the system
  // information starts at 21. The text has to be longer than that for the offsets below to be
  // valid.
  ASSERT_GT(text.size(), 21u);
  int y, mo, d, h, mi, s;
  ASSERT_EQ(std::sscanf(text.c_str(), "%4d.%2d.%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s), 6);
  EXPECT_EQ(text.substr(19, 2), "\n\n");
  EXPECT_EQ(text.compare(21, 18, "System Information"), 0);
  EXPECT_NE(text.find("  Computer Name: "), std::string::npos);
  const std::string tail = "MAIN: (INFO) first\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(Log, LineFormsAndCuts) {
  // Opening the log by hand writes the heading now, so start is measured behind it.
  XxxOpenLog();
  const std::size_t start = XxxMainLogText().size();
  // A null format still ends a line, unlike the null calls to XxxLogNoNewline and XxxLogText
  // below, which write nothing.
  XxxLog(nullptr);
  EXPECT_EQ(XxxMainLogText().substr(start), "\r\n");
  const std::string longText(3000, 'x');
  XxxLog("%s", longText.c_str());
  // start + 2 skips the line end of the null call. Of the 3000 characters 2045 remain; with "\r\n"
  // that makes 2047, or 2048 with a terminator. The cut shortens the text and never the line end.
  EXPECT_EQ(XxxMainLogText().substr(start + 2), std::string(2045, 'x') + "\r\n");
  const std::size_t before = XxxMainLogText().size();
  XxxLogNoNewline(nullptr);
  XxxLogText(nullptr);
  XxxLogNoNewline("%d-", 5);
  EXPECT_EQ(XxxMainLogText().substr(before), "5-");
}

TEST_F(Log, FlushHandsEveryOutputOnceAndMarksTheLast) {
  XxxFlushLog();  // no outputs: nothing, and the log stays unflushed
  // An empty flush must not set the flag, since a flushed log hands out nothing more, as the
  // second flush below shows.
  EXPECT_FALSE(XxxStaticSystem().log.flushed);
  XxxLog("one");
  CXxxMemStream* extra = XxxAddLogFile("OutOfSynGS.log");
  ASSERT_NE(extra, nullptr);
  // An added output is written through its own stream and needs no log call.
  extra->Write("abc", 3);
  XxxFlushLog();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].name, "Debug.log");
  // Only the final call of a flush carries the mark, which tells a sink that nothing more follows.
  // The main output comes first, added ones after it.
  EXPECT_FALSE(g_seen[0].last);
  EXPECT_EQ(g_seen[1].name, "OutOfSynGS.log");
  EXPECT_EQ(g_seen[1].data, "abc");
  EXPECT_TRUE(g_seen[1].last);
  XxxFlushLog();
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(Log, AnOutputFlushedAloneLeavesTheLogAndTheRestStays) {
  XxxLog("one");
  CXxxMemStream* extra = XxxAddLogFile("OutOfSynGS.log");
  ASSERT_NE(extra, nullptr);
  extra->Write("abc", 3);
  ASSERT_TRUE(XxxFlushLogFile(extra));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].name, "OutOfSynGS.log");
  EXPECT_EQ(g_seen[0].data, "abc");
  // A single output is the whole of its flush and is therefore marked as the last.
  EXPECT_TRUE(g_seen[0].last);
  // It is gone from the log: a second call finds nothing, and the log's own
  // flush hands on the main output alone.
  EXPECT_FALSE(XxxFlushLogFile(extra));
  EXPECT_FALSE(XxxFlushLogFile(nullptr));
  // Only the main output remains, so both ends of the list have to point to it. A stale last
  // pointer would chain the next added output to one that has left the log.
  EXPECT_EQ(XxxStaticSystem().log.lastOutput, XxxStaticSystem().log.firstOutput);
  XxxFlushLog();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].name, "Debug.log");
}

// An output flushed while an override is set reaches the override alone;
// once it is cleared, the connected sinks take the next flush again.
std::vector<std::string> g_overridden;
// Keeps a list apart from g_seen, so it is clear which of the two sinks was called.
BYTE OverrideSink(void*, const char* name, const CXxxMemBlock&, bool) {
  g_overridden.push_back(name);
  return 1;
}

TEST_F(Log, AnOverrideSinkTakesTheFlushAlone) {
  // SetUp clears g_seen only.
  g_overridden.clear();
  XxxLog("one");
  CXxxMemStream* extra = XxxAddLogFile("OutOfSynGS.log");
  ASSERT_NE(extra, nullptr);
  XxxSetLogSinkOverride(&OverrideSink, nullptr);
  ASSERT_TRUE(XxxFlushLogFile(extra));
  // Null removes the override. TearDown does not do it, so it is done here, before any check.
  XxxSetLogSinkOverride(nullptr, nullptr);
  EXPECT_EQ(g_overridden, std::vector<std::string>{"OutOfSynGS.log"});
  EXPECT_TRUE(g_seen.empty());
  XxxFlushLog();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].name, "Debug.log");
  EXPECT_EQ(g_overridden.size(), 1u);
}

TEST_F(Log, AssertAnsweredYesReturnsAndLogs) {
  g_answer = IDYES;
  XxxAssert("x > 0", "Unit.cpp", 12);
  // The box is compared letter for letter, so a change to its wording has to be made here too. It
  // spreads over several lines what the log writes as one.
  EXPECT_EQ(g_boxText, "Assert in file Unit.cpp\nline 12\n\nx > 0\n\nContiue?");
  const std::size_t assertLine = XxxMainLogText().find("Assert in file Unit.cpp, line 12: x > 0\r\n");
  // The position is where the search for the trace starts, so only a trace written after this line
  // counts. If the line is absent, there is no valid place to start from.
  ASSERT_NE(assertLine, std::string::npos);
  // The call stack follows the assert's line.
  const std::size_t assertTrace = XxxMainLogText().find("Stack Trace Begin", assertLine);
  ASSERT_NE(assertTrace, std::string::npos);
  EXPECT_NE(XxxMainLogText().find("Stack Trace End", assertTrace), std::string::npos);
  XxxCodeWarning("odd", "W.cpp", 3);
  // Only the beginning of the warning box is compared; the rest of its text is left open.
  EXPECT_EQ(g_boxText.rfind("Warning in file W.cpp\nline 3\n\nodd\n\nValami furcsa", 0), 0u);
  const std::size_t warningLine = XxxMainLogText().find("Code warning in file W.cpp, line 3: odd\r\n");
  ASSERT_NE(warningLine, std::string::npos);
  EXPECT_NE(XxxMainLogText().find("Stack Trace Begin", warningLine), std::string::npos);
}

TEST_F(Log, AssertAnsweredNoEndsTheProgram) {
  // The child is started afresh instead of forked: a fork keeps the records
  // of threads earlier tests left running (the timer thread), which the
  // child cannot stop, and the leak check at its exit would report their
  // blocks and change the exit code under test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, so the answerer set there does not replace the one in
  // this process. A No has to end the child with status 255; an assert that returned would fail
  // the check.
  EXPECT_EXIT(
      {
        XxxSetMessageBoxAnswerer([](void*, HWND, LPCSTR, LPCSTR, UINT) { return IDNO; }, nullptr);
        XxxAssert("broken", "A.cpp", 1);
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(Log, DebugAssertAnswers) {
  // The box answers are checked only when no debugger is attached.
  if (XxxIsDebuggerPresent()) GTEST_SKIP();
  g_answer = IDIGNORE;
  // Ignore and OK both give false, which lets the caller carry on.
  EXPECT_FALSE(XxxDebugAssert(0, "D.cpp", 7, "a == b", nullptr));
  EXPECT_EQ(g_boxText,
            "Debug Assertion Failed!\n\nFile: D.cpp\nLine: 7\nExpression: a == b\n\n(Press Retry to debug the program)");
  g_answer = IDOK;
  // A null file is shown as an empty name, and the formatted message takes the place of the
  // expression. The hint about Retry is absent from this box.
  EXPECT_FALSE(XxxDebugAssert(1, nullptr, 8, "e", "value %d", 42));
  EXPECT_EQ(g_boxText, "Debug Assertion Failed!\n\nFile: \nLine: 8\nExpression: value 42");
  g_answer = IDABORT;
  try {
    // Abort does not return: it surfaces as a CXxxCException with the breakpoint code, and
    // reaching the next line is a failure.
    XxxDebugAssert(0, "D.cpp", 9, "c", nullptr);
    ADD_FAILURE();
  } catch (CXxxCException& e) {
    EXPECT_EQ(e.GetCode(), EXCEPTION_BREAKPOINT);
  }
  // The flag marks a box on screen and has to be cleared even when the assert is left through an
  // exception.
  EXPECT_EQ(XxxStaticSystem().log.flags & CXxxLog::kAssertBoxShowing, 0u);
}

TEST(XxxSystem, InitOnceShutdownResetsTheEnvironment) {
  // The checks need a core that was never started, and that cannot be had in a process where it
  // already runs.
  if (XxxStaticSystem().flags & CXxxSystem::kInitialised) {
    // The test main started the core: look at start-up in a fresh process.
    EXPECT_TRUE(RunCurrentTestBeforeStartUp());
    return;
  }
  // Nothing is initialised yet, so these two calls are refused for their arguments: here the
  // second, below the third. They return the same code as a second start does. The call after them
  // still succeeds, so a refused call leaves nothing behind.
  EXPECT_EQ(XxxInitSystem(nullptr, 0x00010000u, 0x01000000u), XXX_E_ALREADYINIT);
  EXPECT_EQ(GetLastError(), XXX_E_ALREADYINIT);
  EXPECT_EQ(XxxInitSystem(nullptr, 0, 0x02000000u), XXX_E_ALREADYINIT);
  CXxxSystem* system = nullptr;
  ASSERT_EQ(XxxInitSystem(&system, 0x00001234u, 0x01000000u), 0u);
  EXPECT_EQ(system, &XxxStaticSystem());
  EXPECT_NE(XxxGetMainThreadId(), 0u);
  EXPECT_TRUE(XxxStaticSystem().flags & CXxxSystem::kInitialised);
  // Starting the system installs the handler that turns a failed allocation into an exception.
  EXPECT_EQ(std::get_new_handler(), &XxxOutOfMemoryHandler);
  EXPECT_EQ(XxxInitSystem(nullptr, 0, 0x01000000u), XXX_E_ALREADYINIT);
  // A value other than zero is planted, so the zero read back can only come from Shutdown.
  SetEnvironmentVariableA(XXX_PRIVATE_ENVIRONMENT_NAME, "0x12345678");
  XxxStaticSystem().Shutdown();
  char value[32] = {};
  // On success the function returns the length without the terminator, and "0x00000000" has ten
  // characters.
  ASSERT_EQ(GetEnvironmentVariableA(XXX_PRIVATE_ENVIRONMENT_NAME, value, sizeof(value)), 10u);
  EXPECT_STREQ(value, "0x00000000");
  EXPECT_FALSE(XxxStaticSystem().flags & CXxxSystem::kInitialised);
}

// The report arrives in pieces through a callback. The string travels as the context pointer,
// because a lambda used as a function pointer cannot capture it.
std::string Report(const SXxxSystemInfo& info) {
  std::string text;
  XxxLogSystemInfo(info, [](void* value, const char* piece) { *static_cast<std::string*>(value) += piece; }, &text);
  return text;
}

TEST(SystemInfo, ReportLayout) {
  // Fields left at zero stand for values that are not known; the report has to print them as
  // unknown, N/A or a dash.
  SXxxSystemInfo info{};
  info.processorCount = 2;
  // 2147483648 / 1048576 = 2048, the megabytes expected in the report.
  info.totalPhysicalMemory = 2147483648ull;
  // A count of zero is reported as one monitor.
  info.monitorCount = 0;
  info.osMajor = 5;
  info.osMinor = 1;
  info.servicePackMajor = 1;
  info.osFlags = XXX_OS_WORKSTATION | XXX_OS_UNICODE;
  std::strcpy(info.osDisplayName, "Microsoft Windows XP Professional");
  std::strcpy(info.computerName, "BOX");
  // hasCpuId stays false, so decoding has no vendor, brand or cache data to work with.
  SXxxCpuIdAnswers answers{};
  XxxDecodeCpu(answers, info.cpu);
  std::string text = Report(info);
  for (const char* line : {"System Information\r\n\r\n  Number of CPUs: 2\r\n\r\n  CPU 0\r\n\r\n",
                           "      Vendor                : unknown\r\n", "      Brand                 : unknown\r\n",
                           "      Actual Speed          : N/A\r\n", "      CPUID         : -\r\n",
                           "      L1I: N/A\r\n", "      L3 : N/A\r\n", "  Total Physical Memory: 2048 MB\r\n",
                           "  Number of Monitors: 1\r\n", "  Mouse not present\r\n",
                           "    Microsoft Windows XP Professional\r\n    5.1\r\n    Service Pack 1\r\n    Unicode supported\r\n",
                           "  Computer Name: BOX\r\n\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  struct Case {
    DWORD mhz;
    const char* line;
  } speeds[] = {{1800, "Actual Speed          : 1.80 GHz\r\n"}, {933, "Actual Speed          : 933 MHz\r\n"},
                {1000, "Actual Speed          : 1000 MHz\r\n"}};
  for (const Case& c : speeds) {
    info.cpu.measuredMHz = c.mhz;
    EXPECT_NE(Report(info).find(c.line), std::string::npos) << c.mhz;
  }
}

TEST(SystemInfo, DecodesIntelAndAmdProcessors) {
  SXxxCpuIdAnswers intel{};
  intel.hasCpuId = true;
  intel.vendor = XXX_CPU_VENDOR_INTEL;
  intel.signature = 0x683;  // family 6, model 8, stepping 3
  // In the CPUID feature word, bit 4 is the time stamp counter, bit 23 MMX and bit 25 SSE. Bit 26,
  // SSE2, stays clear, so its flag must be missing below.
  intel.featureEdx = (1u << 4) | (1u << 23) | (1u << 25);
  // Read from the low end, the bytes are 0x00, 0x06, 0x08 and 0x0C. caches[0] keeps the 8 KB of
  // 0x06 although 0x08 follows it.
  intel.leaf2[0] = 0x0C080600u;  // the first byte of EAX is the count
  intel.leaf2[1] = 0x00000082u;
  SXxxCpuInfo cpu{};
  XxxDecodeCpu(intel, cpu);
  // \xAE, and \x99 further down, are single bytes, the registered and trade mark signs of
  // Windows-1252, so a brand is not UTF-8 text.
  EXPECT_STREQ(cpu.brand, "Intel\xAE Pentium\xAE III");
  EXPECT_EQ(cpu.caches[0].sizeKB, 8u);   // 0x06
  EXPECT_EQ(cpu.caches[1].sizeKB, 16u);  // 0x0C
  EXPECT_EQ(cpu.caches[2].sizeKB, 256u); // 0x82
  EXPECT_TRUE(cpu.features & XXX_CPU_RDTSC);
  EXPECT_FALSE(cpu.features & XXX_CPU_SSE2);
  SXxxSystemInfo info{};
  info.cpu = cpu;
  const std::string text = Report(info);
  EXPECT_NE(text.find("      L2 : 256KB, 8-way set associative, 32 byte line size\r\n"), std::string::npos);
  EXPECT_NE(text.find("      Family                : 6 (P6)\r\n"), std::string::npos);
  EXPECT_NE(text.find("      SSE           : X\r\n"), std::string::npos);

  SXxxCpuIdAnswers amd{};
  amd.hasCpuId = true;
  amd.vendor = XXX_CPU_VENDOR_AMD;
  amd.signature = 0x681;  // family 6, model 8
  amd.extendedEdx = 1u << 31;
  // The word packs the size in KB from bit 16, an associativity code from bit 12 and the line size
  // in the low byte. Code 8 means 16 ways, which is why ways is 16 below.
  amd.amdL2 = (256u << 16) | (8u << 12) | 64u;
  // cpu still holds the Intel result, so decoding has to overwrite what was there before.
  XxxDecodeCpu(amd, cpu);
  EXPECT_STREQ(cpu.brand, "AMD Athlon\x99 XP");
  EXPECT_EQ(cpu.caches[2].ways, 16u);
  EXPECT_TRUE(cpu.features & XXX_CPU_3DNOW);
}

TEST(SystemInfo, GathersThisMachine) {
  // Fills the global record from the real machine, so the checks below set lower bounds instead of
  // exact values.
  XxxGatherSystemInfo(1);
  EXPECT_GE(g_XxxSystemInfo.processorCount, 1u);
  EXPECT_GT(g_XxxSystemInfo.totalPhysicalMemory, 0u);
  EXPECT_NE(g_XxxSystemInfo.osDisplayName[0], 0);
  EXPECT_EQ(g_XxxSystemInfo.recordSize, sizeof(SXxxSystemInfo));
  const int precision = XxxFpuPrecision();
  // These are the mantissa widths that the x87 precision control can select: extended, double and
  // single.
  EXPECT_TRUE(precision == 64 || precision == 53 || precision == 24);
}

}  // namespace
