// The in-game loop's developer displays keep the measures' time window
// moving: a game that has run for seconds shows the main loop's time of
// the last interval, about the interval itself when the loop never rests,
// not everything since the start (which read many times the interval).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/system/Measure.h"
#include "core/system/MeasureGraph.h"
#include "core/system/MeasureSystem.h"
#include "files/Console.h"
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
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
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

// A window that keeps what the graph hands it.
class KeptGraphWindow : public IMeasureGraphWindow {
 public:
  void AttachGraph(CMeasureGraph* graph) override { attached = graph; }
  void ShowGraph(bool show) override { shown = show; }
  bool IsGraphShown() const override { return shown; }
  int GetResolution() const override { return 60; }
  CMeasureGraph* attached = nullptr;
  bool shown = false;
};

class ConsoleOutputKept : public IConsoleOutputListener {
 public:
  void OnConsoleOutput(const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// The measure display's lines typed into the game's console, as the
// console window runs them: in tester mode "ShowMeasures" brings the graph
// of the cursor measure with its window at the next pass and hides both
// again; "ToggleMeasures MainLoop" puts the cursor, and so curve 0, on the
// loop's first measure; a wrong word is the console's unknown command, and
// without tester mode the display's commands are unknown to typed lines.
TEST_F(DeveloperDisplaysTest, TheDisplaysLinesTypedIntoTheConsoleShowAndHideTheGraphWindow) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ConsoleOutputKept output;
  g_pConsole->GetOutputListeners().Add(&output);
  g_pMeasureSystem->InitDisplay();
  CMeasureGraph graph;
  KeptGraphWindow window;
  graph.SetWindow(&window);
  const auto type = [&](const char* line) {
    output.lines.clear();
    return g_pConsole->ExecuteScript(line, "", 0, true, false);
  };
  const std::string unknown = "Unknown command \"ShowMeasures\" - type cmdlist for the list of available commands";
  EXPECT_EQ(type("ShowMeasures"), CONSOLE_E_NOTFOUND);
  EXPECT_EQ(output.lines, std::vector<std::string>{unknown});
  DeveloperDisplaysPass(&graph);
  EXPECT_FALSE(g_pMeasureSystem->IsShown());
  EXPECT_FALSE(window.shown);
  // Tester mode comes from a script the player does not type.
  EXPECT_EQ(g_pConsole->ExecuteScript("Set con_TesterMode 1", "", 0, false, false), XXX_OK);
  ASSERT_TRUE(g_pConsole->IsTesterMode());
  struct SCase {
    const char* line;
    DWORD result;
    const char* printed;  // nullptr: nothing
    bool shown;
    const char* curve0;  // nullptr: no curve
  };
  const SCase cases[] = {
      {"ShowMeasures", XXX_OK, nullptr, true, nullptr},
      {"ShowMeasures", XXX_OK, nullptr, false, nullptr},
      {"ToggleMeasures MainLoop", XXX_OK, nullptr, true, "MeasureDisplay"},
      {"ToggleMeasures", XXX_OK, nullptr, false, nullptr},
      {"measure graph", CONSOLE_E_NOTFOUND,
       "Unknown command \"measure\" - type cmdlist for the list of available commands", false, nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(type(c.line), c.result);
    EXPECT_EQ(output.lines, c.printed != nullptr ? std::vector<std::string>{c.printed} : std::vector<std::string>{});
    RunPasses(1, 30);
    DeveloperDisplaysPass(&graph);
    EXPECT_EQ(g_pMeasureSystem->IsShown(), c.shown);
    EXPECT_EQ(window.shown, c.shown);
    EXPECT_EQ(window.attached, c.shown ? &graph : nullptr);
    window.attached = nullptr;
    if (c.curve0 == nullptr) {
      EXPECT_TRUE(graph.GetPoints().empty());
    } else {
      ASSERT_GE(graph.GetCurveCount(), 1);
      EXPECT_STREQ(graph.GetCurveName(0), c.curve0);
      EXPECT_FALSE(graph.GetPoints().empty());
    }
  }
  graph.SetWindow(nullptr);
  g_pConsole->GetOutputListeners().RemoveValue(&output);
  g_pConsole->Shutdown();
}

}  // namespace
