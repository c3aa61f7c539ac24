// The in-game loop's developer displays keep the measures' time window
// moving: a game that has run for seconds shows the main loop's time of
// the last interval, about the interval itself when the loop never rests,
// not everything since the start (which read many times the interval).
#include <gtest/gtest.h>

#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"
#include "game/console/DeveloperDisplays.h"
#include "platform/win32/Win32Time.h"

namespace {

LONGLONG g_llDisplaysNs = 0;
DWORD g_dwDisplaysMs = 0;
LONGLONG DisplaysCounter() { return g_llDisplaysNs; }
DWORD DisplaysTickCount() { return g_dwDisplaysMs; }

class DeveloperDisplaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_llDisplaysNs = 1000;
    g_dwDisplaysMs = 100000;
    XxxSetPerformanceCounterSource(DisplaysCounter);
    XxxSetTickCountSource(DisplaysTickCount);
    MeasureSelectClock(MEASURE_CLOCK_MONOTONIC);
    ASSERT_EQ(CreateMeasureSystem(), 0);
  }
  void TearDown() override {
    DeleteMeasureSystem();
    XxxSetPerformanceCounterSource(nullptr);
    XxxSetTickCountSource(nullptr);
    MeasureSelectClock(MEASURE_CLOCK_AUTO);
  }
  // Passes of the in-game loop that each take ms milliseconds inside
  // "MainLoop", the displays' pass last in it.
  static void RunPasses(int passes, DWORD ms) {
    CMeasure* mainLoop = g_pMeasureSystem->GetMainLoop();
    for (int i = 0; i < passes; ++i) {
      mainLoop->Start();
      g_llDisplaysNs += static_cast<LONGLONG>(ms) * 1000000;
      g_dwDisplaysMs += ms;
      DeveloperDisplaysPass(nullptr);
      mainLoop->Stop(1);
    }
  }
};

TEST_F(DeveloperDisplaysTest, TheMainLoopsShareOfAnIntervalStaysAboutTheWholeIntervalAsTheGameRuns) {
  CMeasure* mainLoop = g_pMeasureSystem->GetMainLoop();
  // Busy passes of 30 ms for 3 s, then for 9 s more: the last second holds
  // about 1,000 ms of the loop each time (the current bucket is partly
  // filled; a pass that ends in a bucket counts there).
  for (const int passes : {100, 300}) {
    RunPasses(passes, 30);
    const float time = mainLoop->GetTime(1000, 0);
    EXPECT_GE(time, 940.0f) << passes;
    EXPECT_LE(time, 1000.0f) << passes;
  }
  // The since-reset total still holds every pass.
  EXPECT_FLOAT_EQ(mainLoop->GetTime(MEASURE_TOTALS_INTERVAL + 1, 0), 400 * 30.0f);
  // A loop that rests half of each pass (the other measures' time is
  // outside it) shows about half.
  for (int i = 0; i < 100; ++i) {
    RunPasses(1, 20);
    g_llDisplaysNs += 20000000;
    g_dwDisplaysMs += 20;
  }
  const float half = mainLoop->GetTime(1000, 0);
  EXPECT_GE(half, 460.0f);
  EXPECT_LE(half, 520.0f);
}

}  // namespace
