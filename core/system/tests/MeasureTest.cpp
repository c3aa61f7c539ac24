/*
 * Checks the measuring system on clocks that stand still until a test moves them. The fixture
 * installs the fake sources, creates the global system and undoes both afterwards; tests then
 * advance g_ns or g_tsc between Start and Stop, and g_ms before a Tick, which moves the ring of
 * time buckets. Further tests cover the memory figures, the choice of clock and the formatting of
 * sizes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/memory/MemoryTag.h"
#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"
#include "platform/win32/Win32Time.h"

namespace {

// Clocks under the test's control: the performance counter in nanoseconds,
// the time-stamp counter in ticks, the tick count in milliseconds.
LONGLONG g_ns = 1000;
ULONGLONG g_tsc = 1000;
DWORD g_ms = 0;
LONGLONG FakeCounter() { return g_ns; }
ULONGLONG FakeTimeStamp() { return g_tsc; }
DWORD FakeTickCount() { return g_ms; }

DWORD g_sample[MEASURE_COUNTERS];
// Stands in for the counter source; Start and Stop are expected to book the change between two
// samples, not the values themselves.
void FakeSample(DWORD counters[MEASURE_COUNTERS]) {
  for (int i = 0; i < MEASURE_COUNTERS; ++i) counters[i] = g_sample[i];
}

class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ns = 1000;
    g_tsc = 1000;
    g_ms = 0;
    for (DWORD& s : g_sample) s = 0;
    // Sources and clock are chosen before the system is created, so nothing it reads while
    // starting comes from the real clocks.
    XxxSetPerformanceCounterSource(FakeCounter);
    XxxSetTimeStampSource(FakeTimeStamp);
    XxxSetTickCountSource(FakeTickCount);
    MeasureSelectClock(MEASURE_CLOCK_MONOTONIC);
    ASSERT_EQ(CreateMeasureSystem(), 0);
    system = g_pMeasureSystem;
  }
  void TearDown() override {
    // The system goes first, while the fake clocks are still in place. The hooks, the pause flag
    // and the clock choice are global and would otherwise leak into the next test.
    EXPECT_EQ(DeleteMeasureSystem(), 0);
    g_pfnMeasureSample = nullptr;
    g_bMeasurePaused = 0;
    XxxSetPerformanceCounterSource(nullptr);
    XxxSetTimeStampSource(nullptr);
    XxxSetTickCountSource(nullptr);
    MeasureSelectClock(MEASURE_CLOCK_AUTO);
  }

  // One timed pass of ms milliseconds.
  static void Pass(CMeasure& m, double ms, DWORD calls = 1) {
    m.Start();
    // Milliseconds to nanoseconds: 2.0 becomes 2000000.
    g_ns += static_cast<LONGLONG>(ms * 1e6);
    m.Stop(calls);
  }
  // Moves the wall clock to bucket step n and ticks.
  void TickAt(DWORD ms) {
    // The time is absolute, not a step. A bucket spans 50 ms, so 400 stands for bucket 8.
    g_ms = ms;
    system->Tick();
  }

  CMeasureSystem* system = nullptr;
};

TEST_F(MeasureTest, SystemBuildsItsOwnMeasures) {
  EXPECT_EQ(CreateMeasureSystem(), 1);  // already there
  EXPECT_EQ(system->GetTree().GetRoot(), system->GetRoot());
  EXPECT_STREQ(system->GetRoot()->GetName(), "Root");
  EXPECT_EQ(system->GetMainLoop()->GetParent(), system->GetRoot());
  EXPECT_EQ(system->GetMeasureDisplay()->GetParent(), system->GetMainLoop());
  EXPECT_EQ(system->GetMeasureLoopProc()->GetParent(), system->GetMainLoop());
  EXPECT_EQ(system->GetDisplayInterval(), 1000u);
  // One tick of the monotonic clock is a nanosecond, hence 1000000000 per second.
  EXPECT_EQ(system->GetTicksPerSecond(), 1000000000u);
}

TEST_F(MeasureTest, StopAddsTimeCallsAndCounterChanges) {
  CMeasure m("Work", nullptr, 0);
  // A measure made without a parent is hung below the root.
  EXPECT_EQ(m.GetParent(), system->GetRoot());
  g_pfnMeasureSample = FakeSample;
  m.Start();
  g_ns += 4000000;
  g_sample[0] = 3;
  g_sample[1] = 100;
  m.Stop(2);
  EXPECT_FLOAT_EQ(m.GetTotalTime(), 4.0f);
  EXPECT_EQ(m.GetTotalCalls(), 2.0f);
  EXPECT_EQ(m.GetBucket(0).counters[0], 3u);
  EXPECT_EQ(m.GetTotalCounter(1), 100u);

  // Zero calls: the counters count, the time and the calls do not.
  m.Start();
  g_ns += 9000000;
  g_sample[0] = 5;
  m.Stop(0);
  EXPECT_FLOAT_EQ(m.GetTotalTime(), 4.0f);
  EXPECT_EQ(m.GetTotalCalls(), 2.0f);
  EXPECT_EQ(m.GetBucket(0).calls, 2.0f);
  // Counter 0 went from 3 to 5 in the second pass, so its total is 3 + 2.
  EXPECT_EQ(m.GetTotalCounter(0), 5u);
}

TEST_F(MeasureTest, SecondStartAndUnmatchedStopAreIgnored) {
  CMeasure m("Work", nullptr, 0);
  m.Stop(1);
  EXPECT_EQ(m.GetTotalCalls(), 0.0f);
  m.Start();
  g_ns += 3000000;
  m.Start();
  g_ns += 2000000;
  m.Stop(1);
  // The second Start does not move the beginning: 3 ms and 2 ms both count.
  EXPECT_FLOAT_EQ(m.GetTotalTime(), 5.0f);
}

TEST_F(MeasureTest, PauseStopsStartsStopsAndTicks) {
  CMeasure m("Work", nullptr, 0);
  m.Start();
  system->Pause();
  g_ns += 1000000;
  m.Stop(1);  // ignored while paused
  CMeasure other("Other", nullptr, 0);
  other.Start();
  EXPECT_FALSE(other.IsRunning());
  TickAt(400);
  // Without the pause, 400 ms would have led to bucket 8.
  EXPECT_EQ(system->GetCurrentBucket(), 0);
  system->Resume();
  g_ns += 1000000;
  m.Stop(1);  // started before the pause, stopped after it
  // The ignored Stop leaves the measure running, and the millisecond that passed during the pause
  // is counted too: 1 + 1.
  EXPECT_FLOAT_EQ(m.GetTotalTime(), 2.0f);
}

TEST_F(MeasureTest, OneSecondSumsTwentyBucketsAndLongIntervalsTakeTotals) {
  CMeasure m("Work", nullptr, 0);
  for (DWORD step = 1; step <= 30; ++step) {
    TickAt(step * 50);
    Pass(m, 1.0);
  }
  EXPECT_EQ(system->GetCurrentBucket(), 30);
  // An interval of 1000 ms covers 20 buckets of 50 ms, here 11 to 30 with 1 ms each.
  EXPECT_FLOAT_EQ(m.GetTime(1000, 0), 20.0f);
  EXPECT_FLOAT_EQ(m.GetTime(50, 0), 1.0f);
  EXPECT_FLOAT_EQ(m.GetTime(9999, 0), 30.0f);
  EXPECT_FLOAT_EQ(m.GetTime(10000, 0), 30.0f);  // the totals
  m.Refresh(1000, 0, 500);  // ending half a second ago: buckets 11 to 20
  // The window of 20 buckets now ends at bucket 20, and buckets 1 to 20 hold 1 ms each.
  EXPECT_FLOAT_EQ(m.GetComputed().time, 20.0f);
  m.Refresh(1000, 0, 1000);
  // The window ends at bucket 10, so only buckets 1 to 10 of it hold time.
  EXPECT_FLOAT_EQ(m.GetComputed().time, 10.0f);
  // The same display counter skips the refresh.
  m.Refresh(50, 7);
  Pass(m, 4.0);
  // Counter 7 was already used, so the old 1 ms is given although the bucket now holds 5 ms;
  // counter 8 brings the new sum.
  EXPECT_FLOAT_EQ(m.GetTime(50, 7), 1.0f);
  EXPECT_FLOAT_EQ(m.GetTime(50, 8), 5.0f);
  // The bucket holds 5 ms in 2 calls, which makes 2.5 ms per call.
  EXPECT_FLOAT_EQ(m.GetMaxTimePerCall(), 2.5f);
}

TEST_F(MeasureTest, ThreeSecondStallClearsSixtyBuckets) {
  CMeasure m("Work", nullptr, 0);
  CMemoryMeasure events("Events", &m, 0);
  for (DWORD step = 1; step <= 200; ++step) {
    TickAt(step * 50);
    Pass(m, 1.0);
    events.Increment();
  }
  // Taken before the stall, because the cleared stretch is counted from here. Step 200 has come
  // round the ring of 200 buckets to index 0.
  const int current = system->GetCurrentBucket();
  TickAt(200 * 50 + 3000);
  int cleared = 0;
  for (int i = 0; i < MEASURE_BUCKETS; ++i) {
    const bool empty = m.GetBucket(i).calls == 0;
    // The distance forward around the ring. A stall of 3000 ms passes 3000 / 50 = 60 buckets, so
    // distances 1 to 60 must be empty and the other 140 keep their pass.
    const int distance = (i - current + MEASURE_BUCKETS) % MEASURE_BUCKETS;
    EXPECT_EQ(empty, distance >= 1 && distance <= 60) << i;
    EXPECT_EQ(events.GetBucket(i) == 0, empty) << i;
    cleared += empty ? 1 : 0;
  }
  EXPECT_EQ(cleared, 60);
  EXPECT_EQ(events.GetTotal(), 200u);
  // The last 20 buckets all lie in the cleared stretch. The totals are not touched by clearing, so
  // the long interval below still gives 200.
  events.Refresh(1000, 0);
  EXPECT_EQ(events.GetValue(), 0u);
  events.Refresh(20000, 0);
  EXPECT_EQ(events.GetValue(), 200u);
}

TEST_F(MeasureTest, StallOfTenSecondsLeavesNoStaleBucket) {
  CMeasure m("Work", nullptr, 0);
  for (DWORD step = 1; step <= 10; ++step) {
    TickAt(step * 50);
    Pass(m, 1.0);
  }
  // 500 ms and 10500 ms both fall on bucket 10. Comparing bucket indices alone would see no time
  // pass and leave the old values standing.
  TickAt(10 * 50 + 10000);  // the same bucket index again
  for (int i = 0; i < MEASURE_BUCKETS; ++i) EXPECT_EQ(m.GetBucket(i).calls, 0.0f) << i;
  EXPECT_FLOAT_EQ(m.GetTime(20000, 0), 10.0f);
}

TEST_F(MeasureTest, SplitsMeasureConsecutiveSections) {
  CMeasure m("Frame", nullptr, 0);
  static const char* const kNames[] = {"A", "B", "C"};
  auto pass = [&] {
    m.Start();
    for (int i = 0; i < 3; ++i) {
      // The sections last 1, 2 and 3 ms; each StartChild books the time since the Start or the
      // split before it under the given name.
      g_ns += (i + 1) * 1000000;
      m.StartChild(kNames[i]);
    }
    g_ns += 10000000;  // after the last split: no section
    m.Stop(1);
  };
  pass();
  CMeasure* a = m.GetFirstSection();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetNextSection(), nullptr);
  CMeasure* c = a->GetNextSection()->GetNextSection();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetNextSection(), nullptr);
  EXPECT_STREQ(c->GetName(), "C");
  EXPECT_EQ(a->GetParent(), &m);
  // Only the sections forget the first pass; the parent m keeps both.
  for (CMeasure* s = a; s != nullptr; s = s->GetNextSection()) s->Reset();
  pass();
  float expected = 1.0f;
  for (CMeasure* s = a; s != nullptr; s = s->GetNextSection(), expected += 1.0f) {
    EXPECT_FLOAT_EQ(s->GetTotalTime(), expected) << s->GetName();
    EXPECT_EQ(s->GetTotalCalls(), 1.0f);
  }
  EXPECT_EQ(m.GetChildren().GetCount(), 3);  // made once
  // The parent holds two passes of 16 ms, the sections 1 + 2 + 3 ms from the second pass, so 6 of
  // 32 ms are accounted for.
  EXPECT_FLOAT_EQ(m.GetLeak(20000, 0), 1.0f - 6.0f / 32.0f);
}

TEST_F(MeasureTest, LeakWithoutChildrenOrTimeIsZero) {
  CMeasure parent("Parent", nullptr, 0);
  EXPECT_EQ(parent.GetLeak(1000, 0), 0.0f);
  CMeasure child("Child", &parent, 0);
  Pass(child, 2.0);
  EXPECT_EQ(parent.GetLeak(1000, 0), 0.0f);
  Pass(parent, 8.0);
  // The child explains 2 of 8 ms; the leak is the remaining share, 6 / 8.
  EXPECT_FLOAT_EQ(parent.GetLeak(1000, 0), 0.75f);
}

TEST_F(MeasureTest, GetMeasureComparesTheTextsAddress) {
  // Two separate arrays with equal text have different addresses, and GetMeasure goes by the
  // address. A name must therefore stay in place as long as its measure is used.
  static const char kFirst[] = "PathFinder";
  static const char kSecond[] = "PathFinder";
  CMeasure* first = system->GetMeasure(kFirst);
  EXPECT_EQ(system->GetMeasure(kFirst), first);
  CMeasure* second = system->GetMeasure(kSecond);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->GetParent(), system->GetRoot());
  delete second;  // the map forgets it
  EXPECT_NE(system->GetMeasure(kSecond), nullptr);
}

TEST_F(MeasureTest, MemoryFiguresComeFromTheGlobalTag) {
  CMeasure m("Alloc", nullptr, 0);
  g_pfnMeasureSample = MeasureSampleMemory;
  m.Start();
  g_MemoryTagGlobal.OnAlloc(100);
  g_MemoryTagGlobal.OnAlloc(28);
  m.Stop(1);
  // Counter 0 follows the number of blocks and counter 1 their bytes, 100 + 28.
  EXPECT_EQ(m.GetTotalCounter(0), 2u);
  EXPECT_EQ(m.GetTotalCounter(1), 128u);
  EXPECT_EQ(m.GetTotalCounter(2), 0u);
  m.Start();
  g_MemoryTagGlobal.OnFree(100);
  g_MemoryTagGlobal.OnFree(28);
  m.Stop(1);
  // The changes are now -2 and -128. The unsigned counters wrap, and adding them to 2 and 128
  // gives zero again.
  EXPECT_EQ(m.GetTotalCounter(0), 0u);
  EXPECT_EQ(m.GetTotalCounter(1), 0u);
}

TEST_F(MeasureTest, TimeStampTicksPerSecondAreSixtyFourBit) {
  MeasureSelectClock(MEASURE_CLOCK_TIMESTAMP);
  system->SetTicksPerSecond(5000000000ull);  // a 5 GHz processor
  CMeasure m("Long", nullptr, 0);
  EXPECT_EQ(g_qwMeasureTicksPerSecond, 5000000000ull);
  m.Start();
  // 5000000000 ticks at 5000000000 per second are 1000 ms. A difference cut to 32 bits would be
  // 705032704 ticks, about 141 ms.
  g_tsc += 5000000000ull;  // longer than 2^32 ticks
  m.Stop(1);
  EXPECT_FLOAT_EQ(m.GetTotalTime(), 1000.0f);
  MeasureStartCycles();
  g_tsc += 25000000;
  EXPECT_FLOAT_EQ(MeasureElapsedCyclesMs(), 5.0f);
  // Reading the elapsed time clears the start, so each reading needs a start of its own.
  EXPECT_EQ(g_qwMeasureStartCycles, 0u);
}

TEST_F(MeasureTest, StopwatchTicks) {
  g_ms = 0xFFFFFFF0u;
  MeasureStartTicks();
  // The tick count wraps in between: 0x10 - 0xFFFFFFF0 is 0x20 in 32 bits.
  g_ms = 0x10;
  EXPECT_EQ(MeasureElapsedTicks(), 0x20u);
}

// Bit 8 of EDX in leaf 0x80000007 marks a time-stamp counter that runs at a constant rate. EAX of
// leaf 0x80000000 names the highest extended leaf, which must reach that far.
void InvariantCpu(DWORD leaf, DWORD r[4]) {
  r[0] = r[1] = r[2] = r[3] = 0;
  if (leaf == 0x80000000u) r[0] = 0x80000008u;
  if (leaf == 0x80000007u) r[3] = 0x100u;
}
void VariantCpu(DWORD leaf, DWORD r[4]) {
  r[0] = r[1] = r[2] = r[3] = 0;
  if (leaf == 0x80000000u) r[0] = 0x80000008u;
}
// The other leaves answer with all bits set, so code that skipped the check of the highest leaf,
// 0x80000004 here, would wrongly find the bit.
void OldCpu(DWORD leaf, DWORD r[4]) {
  r[0] = r[1] = r[2] = r[3] = 0xFFFFFFFFu;
  if (leaf == 0x80000000u) r[0] = 0x80000004u;
}

TEST(MeasureClockTest, InvariantTimeStampCounterFromCpuid) {
  EXPECT_TRUE(XxxHasInvariantTimeStampCounter(InvariantCpu));
  EXPECT_FALSE(XxxHasInvariantTimeStampCounter(VariantCpu));
  EXPECT_FALSE(XxxHasInvariantTimeStampCounter(OldCpu));
  EXPECT_FALSE(XxxHasInvariantTimeStampCounter(nullptr));
  MeasureSelectClock(MEASURE_CLOCK_AUTO);
  EXPECT_NE(MeasureGetClock(), MEASURE_CLOCK_AUTO);
  EXPECT_GT(MeasureClockFrequency(), 0u);
}

TEST(MeasureFormatTest, SizesInBytesKilobytesAndMegabytes) {
  const std::pair<ULONGLONG, std::string> cases[] = {
      {0, "    0.00b"},        {1023, " 1023.00b"},     {1024, "    1.00K"},
      {1048575, " 1024.00K"}, {1048576, "    1.00M"}, {5000000000ull, " 4768.37M"},
  };
  // The unit is chosen before rounding: 1048575 is still below a megabyte and prints as 1024.00K.
  // The number is padded to 8 characters, so these texts are 9 long.
  for (const auto& [bytes, text] : cases) {
    char buffer[32];
    EXPECT_EQ(MeasureFormatSize(bytes, buffer, sizeof(buffer)), static_cast<int>(text.size()));
    EXPECT_EQ(buffer, text);
  }
  char small[4];
  // Nine characters and the terminator do not fit into 4 bytes, which gives -1 instead of a
  // length.
  EXPECT_EQ(MeasureFormatSize(1, small, sizeof(small)), -1);
}

}  // namespace
