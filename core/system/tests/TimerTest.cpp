#include <gtest/gtest.h>

#include <ctime>

#include "core/system/CycleTimer.h"
#include "core/system/Stopwatch.h"
#include "core/system/SystemInfo.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

ULONGLONG g_fakeTimeStamp = 0;
ULONGLONG FakeTimeStamp() { return g_fakeTimeStamp; }
LONGLONG g_fakeCounter = 0;
LONGLONG FakeCounter() { return g_fakeCounter; }

// Installs fake clocks and a fixed processor speed for the time of a test.
class FakeClocks : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedSpeed = g_dwXxxProcessorSpeedMhz;
    g_dwXxxProcessorSpeedMhz = 1000;  // 1,000,000 ticks per millisecond
    XxxSetTimeStampSource(FakeTimeStamp);
    XxxSetPerformanceCounterSource(FakeCounter);
  }
  void TearDown() override {
    XxxSetTimeStampSource(nullptr);
    XxxSetPerformanceCounterSource(nullptr);
    g_dwXxxProcessorSpeedMhz = m_savedSpeed;
  }
  DWORD m_savedSpeed = 0;
};

using CycleTimerTest = FakeClocks;
using StopwatchTest = FakeClocks;

TEST_F(CycleTimerTest, IntervalAcrossLowHalfWrapIsSmallAndPositive) {
  CXxxCycleTimer timer;
  g_fakeTimeStamp = 0x00000005FFF0BDC0ull;                  // low half 0xFFF0BDC0
  timer.Start();
  EXPECT_EQ(timer.GetStart(), 0xFFF0BDC0u);
  g_fakeTimeStamp += 2000000;  // 2 ms at 1000 MHz; the low half wraps
  ASSERT_LT(static_cast<DWORD>(g_fakeTimeStamp), 0xFFF0BDC0u);
  timer.Stop();
  EXPECT_EQ(timer.GetCalls(), 1);
  EXPECT_NEAR(timer.GetTotal(), 2.0f, 1e-5f);
}

TEST_F(CycleTimerTest, AccumulatesIntervalsAndCountsStops) {
  CXxxCycleTimer timer;
  g_fakeTimeStamp = 100;
  timer.Start();
  g_fakeTimeStamp += 500000;  // 0.5 ms
  timer.Stop();
  timer.Start();
  g_fakeTimeStamp += 1500000;  // 1.5 ms
  timer.Stop();
  EXPECT_EQ(timer.GetCalls(), 2);
  EXPECT_NEAR(timer.GetTotal(), 2.0f, 1e-5f);
}

// Every time the speed is cleared, the cycle timer measures it anew.
TEST(CycleTimerSpeed, MeasuresProcessorSpeedWhenNotSet) {
  DWORD saved = g_dwXxxProcessorSpeedMhz;
  for (int round = 0; round < 2; ++round) {
    g_dwXxxProcessorSpeedMhz = 0;
    DWORD mhz = XxxGetProcessorSpeedMhz();
    EXPECT_GT(mhz, 1u) << round;
    EXPECT_EQ(g_dwXxxProcessorSpeedMhz, mhz) << round;
  }
  g_dwXxxProcessorSpeedMhz = saved;
}

// Start-up measures the speed once, in the system information, and the
// cycle timer takes that value instead of measuring again.
TEST(CycleTimerSpeed, StartUpHandsTheMeasuredSpeedToTheTimer) {
  const DWORD saved = g_dwXxxProcessorSpeedMhz;
  g_dwXxxProcessorSpeedMhz = 0;
  XxxGatherSystemInfo(0);
  const DWORD measured = g_XxxSystemInfo.cpu.measuredMHz;
  ASSERT_GT(measured, 1u);
  EXPECT_EQ(g_dwXxxProcessorSpeedMhz, measured);
  EXPECT_EQ(XxxGetProcessorSpeedMhz(), measured);
  // A second measurement agrees: the figure is MHz, not another unit.
  const DWORD again = XxxMeasureCpuSpeedMhz();
  EXPECT_NEAR(static_cast<double>(again), static_cast<double>(measured), measured * 0.1);
  g_dwXxxProcessorSpeedMhz = saved;
}

// A time-stamp counter that does not move gives no speed, and the timer
// then falls back to 1 MHz rather than dividing by zero.
TEST(CycleTimerSpeed, StoppedCounterGivesNoSpeed) {
  const DWORD saved = g_dwXxxProcessorSpeedMhz;
  XxxSetTimeStampSource(FakeTimeStamp);
  EXPECT_EQ(XxxMeasureCpuSpeedMhz(), 0u);
  g_dwXxxProcessorSpeedMhz = 0;
  EXPECT_EQ(XxxGetProcessorSpeedMhz(), 1u);
  XxxSetTimeStampSource(nullptr);
  g_dwXxxProcessorSpeedMhz = saved;
}

TEST_F(StopwatchTest, InitClearsTotalsAndKeepsThread) {
  CXxxStopwatch watch;
  EXPECT_EQ(watch.GetThread(), nullptr);
  g_fakeCounter = 1000;
  watch.Start();
  g_fakeCounter += 3000000;  // 3 ms at the 1 GHz counter
  watch.Stop();
  EXPECT_GT(watch.GetTotal(), 0.0f);
  watch.Init(GetCurrentThread());
  EXPECT_EQ(watch.GetThread(), GetCurrentThread());
  EXPECT_EQ(watch.m_qwStart, 0);
  EXPECT_EQ(watch.GetTotal(), 0.0f);
  EXPECT_EQ(watch.GetUserTotal(), 0.0f);
  EXPECT_EQ(watch.GetKernelTotal(), 0.0f);
}

TEST_F(StopwatchTest, TwoStopsAfterOneStartBothMeasureFromThatStart) {
  ASSERT_EQ(CXxxStopwatch::GetCounterFrequency(), 1000000000);
  CXxxStopwatch watch;
  g_fakeCounter = 5000;
  watch.Start();
  g_fakeCounter += 2000000;  // 2 ms
  watch.Stop();
  EXPECT_NEAR(watch.GetLast(), 2.0f, 1e-5f);
  g_fakeCounter += 3000000;  // 5 ms after Start
  watch.Stop();
  EXPECT_NEAR(watch.GetLast(), 5.0f, 1e-5f);
  EXPECT_NEAR(watch.GetTotal(), 7.0f, 1e-5f);
  watch.Reset();
  EXPECT_EQ(watch.GetTotal(), 0.0f);
}

TEST_F(StopwatchTest, StartTakesSecondReadingWhenFirstIsZero) {
  CXxxStopwatch watch;
  g_fakeCounter = 0;
  watch.Start();
  EXPECT_EQ(watch.m_qwStart, 0);  // both readings 0 here
  g_fakeCounter = 1000000;
  EXPECT_NEAR(CXxxStopwatch::ElapsedMsSince(0), 1.0f, 1e-6f);
}

TEST(StopwatchThread, WithoutThreadOnlyTotalGrows) {
  CXxxStopwatch watch;
  watch.Start();
  volatile ULONGLONG sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + static_cast<ULONGLONG>(i);
  watch.Stop();
  EXPECT_GT(watch.GetTotal(), 0.0f);
  EXPECT_EQ(watch.GetUserTotal(), 0.0f);
  EXPECT_EQ(watch.GetKernelTotal(), 0.0f);
}

TEST(StopwatchThread, WithCurrentThreadTakesItsUserTime) {
  // Busy until this thread has had 30 ms of processor time of its own, so a
  // loaded machine that runs the thread seldom still gives it the time.
  auto threadMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  CXxxStopwatch watch(GetCurrentThread());
  watch.Start();
  const double begin = threadMs();
  volatile ULONGLONG sink = 0;
  do {
    for (int i = 0; i < 10000; ++i) sink = sink + static_cast<ULONGLONG>(i);
  } while (threadMs() - begin < 30.0);
  watch.Stop();
  EXPECT_GE(watch.GetTotal(), 30.0f);
  EXPECT_GT(watch.GetUserTotal() + watch.GetKernelTotal(), 25.0f);
  EXPECT_LE(watch.GetUserTotal() + watch.GetKernelTotal(), watch.GetTotal() + 15.0f);
}

}  // namespace
