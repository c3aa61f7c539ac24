// The measure panel: its texts for a fixed tree with fixed bucket values,
// its commands and key commands, locking, the interval's limits, sorting
// by time and the cut at the panel's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"
#include "files/Console.h"
#include "files/DebugMonitor.h"
#include "files/MeasureCommands.h"
#include "platform/win32/Win32Time.h"

namespace {

// The test's own clock in nanoseconds and, below, its tick count in milliseconds. They stand still
// until a test moves them, so the expected times are exact. The sources are plain functions
// without a context argument, which is why this state is global.
LONGLONG g_panelNs = 1000;
DWORD g_panelMs = 0;
// Element 1 is shown as the memory size in bytes, and element 0 as the count printed after it.
DWORD g_panelSample[MEASURE_COUNTERS];
LONGLONG PanelCounter() { return g_panelNs; }
DWORD PanelTickCount() { return g_panelMs; }
void PanelSample(DWORD counters[MEASURE_COUNTERS]) {
  for (int i = 0; i < MEASURE_COUNTERS; ++i) counters[i] = g_panelSample[i];
}

DWORD NoOp(int, const char**, void*) { return 0; }

// A monitor, a console and a measure system on clocks the test moves, with
// the tree Root / GameServer / {Path, Units / Move} beside the system's own
// MainLoop. Every pass goes into bucket 0.
class MeasurePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_panelNs = 1000;
    g_panelMs = 0;
    for (DWORD& s : g_panelSample) s = 0;
    // The clocks are replaced before the measure system exists, so its times come from the test.
    // The monitor and the console are created before InitDisplay, which takes a line of the one
    // and registers commands with the other.
    XxxSetPerformanceCounterSource(PanelCounter);
    XxxSetTickCountSource(PanelTickCount);
    MeasureSelectClock(MEASURE_CLOCK_MONOTONIC);
    ASSERT_EQ(CreateDebugMonitor(), 0u);
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(CreateMeasureSystem(), 0);
    system = g_pMeasureSystem;
    system->InitDisplay();
    gameServer = new CMeasure("GameServer", nullptr, 0);
    path = new CMeasure("Path", gameServer, 0);
    units = new CMeasure("Units", gameServer, 0);
    move = new CMeasure("Move", units, 0);
    // These passes give the percentages expected below for an interval of 1000 ms. GameServer
    // takes 10 ms, 1 % of the interval. Path takes 4 ms and Units 5 ms of that, 40 % and 50 %, and
    // the remaining 1 ms is the 10 % leak. Move takes 2 of the 5 ms of Units, which leaves a leak
    // of 3 ms, 60 %.
    Pass(*gameServer, 10);
    Pass(*path, 4, 2);
    // Sampling is on for this pass alone. Start reads zeros and Stop reads 3 and 2048, so Units
    // shows "2.00K 3" and the other measures show no memory.
    g_pfnMeasureSample = PanelSample;
    units->Start();
    g_panelNs += 5000000;
    g_panelSample[0] = 3;
    g_panelSample[1] = 2048;
    units->Stop(1);
    g_pfnMeasureSample = nullptr;
    Pass(*move, 2);
  }
  // Children go before their parents, and all of them before the measure system. The clock sources
  // are put back at the end, so later tests in the process do not run on this test's time.
  void TearDown() override {
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    delete move;
    delete units;
    delete path;
    delete gameServer;
    DeleteMeasureSystem();
    ReleaseDebugMonitor();
    g_pfnMeasureSample = nullptr;
    XxxSetPerformanceCounterSource(nullptr);
    XxxSetTickCountSource(nullptr);
    MeasureSelectClock(MEASURE_CLOCK_AUTO);
  }
  // Nothing but the test's clock moves between Start and Stop, so a pass lasts exactly ms
  // milliseconds of 1000000 ns each. Several calls share that time: 4 ms with 2 calls averages 2
  // ms.
  static void Pass(CMeasure& m, int ms, DWORD calls = 1) {
    m.Start();
    g_panelNs += static_cast<LONGLONG>(ms) * 1000000;
    m.Stop(calls);
  }
  // Runs a command through the handler the console holds (the commands are
  // tester commands, which typed text reaches only in tester mode).
  DWORD Run(const char* name, const char* argument = nullptr) {
    const int index = g_pConsole->FindCommand(name);
    if (index <= 0) return 0xFFFFFFFFu;
    void* data = nullptr;
    PFNCONSOLECOMMAND handler = g_pConsole->GetCommandHandler(index, &data);
    const char* argv[2] = {name, argument};
    return handler(argument != nullptr ? 2 : 1, argv, data);
  }
  // Tells three states apart: "<free>" for a line that is not held, an empty text before the first
  // print, and a single space once the panel has been hidden.
  std::string Shown() const {
    const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(system->GetPanelLine());
    return line != nullptr ? line->text : "<free>";
  }
  static std::string Lines(std::initializer_list<const char*> lines) {
    std::string all;
    for (const char* line : lines) all += line;
    return all;
  }

  CMeasureSystem* system = nullptr;
  CMeasure* gameServer = nullptr;
  CMeasure* path = nullptr;
  CMeasure* units = nullptr;
  CMeasure* move = nullptr;
};

TEST_F(MeasurePanelTest, ThePanelLineAndCommandsComeWithTheDisplay) {
  const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(system->GetPanelLine());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->left, 25);
  EXPECT_EQ(line->top, 100);
  EXPECT_EQ(line->right, 1225);
  EXPECT_EQ(line->bottom, 800);
  for (const char* name : {"ShowMeasures", "ToggleMeasures", "PrintMeasureLog"}) {
    const int index = g_pConsole->FindCommand(name);
    ASSERT_GT(index, 0) << name;
    EXPECT_EQ(g_pConsole->GetCommandFlags(index) & 0xFFFFu, CONSOLE_FLAG_TESTER) << name;
  }
  // Hidden: a display changes nothing.
  system->Display();
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(system->GetDisplayCounter(), 0u);
}

TEST_F(MeasurePanelTest, TheTreeFromGameServerShowsItsLinesWithTheCursorOnTheFirstChild) {
  EXPECT_EQ(Run("ToggleMeasures", "gameserver"), 0u);
  EXPECT_EQ(system->GetDisplayRoot(), gameServer);
  EXPECT_EQ(system->GetCursor(), path);
  EXPECT_EQ(system->GetMode(), MEASURE_MODE_TREE);
  system->Display();
  // The measure under the cursor is written in capitals with a star before its bracket. A plus
  // marks a closed measure with children, a minus an open one, and a leaf has neither.
  const std::string expected = Lines({
      "Measure Time Interval: 1000 ms     NOT Showing Variables     Parent CPU percent\n",
      "\n",
      "   -GameServer             [  1.00 %]     leak: 10.00 % MemoryUsage     0.00b 0   \n",
      "      PATH                 * [ 40.00 %]     leak: 0.00 % MemoryUsage     0.00b 0   \n",
      "     +Units                  [ 50.00 %]     leak: 60.00 % MemoryUsage     2.00K 3   \n",
  });
  EXPECT_EQ(system->GetPanelText(), expected);
  EXPECT_EQ(Shown(), expected);

  // Down, mark, open and mark the child: the graph marks and the open
  // marker show.
  for (const char* key : {"g_DbgMeasureSystemDown", "g_DbgMeasureSystemToggleSelected", "g_DbgMeasureSystemRight",
                          "g_DbgMeasureSystemToggleSelected"}) {
    EXPECT_EQ(Run(key), 0u) << key;
  }
  // Down went to Units, which was marked; Right opened it and moved to Move, which was marked
  // next. The list keeps the order of marking.
  EXPECT_EQ(system->GetCursor(), move);
  ASSERT_EQ(system->GetMarked().size(), 2u);
  EXPECT_EQ(system->GetMarked()[1], move);
  system->Display();
  const std::string marked = Lines({
      "Measure Time Interval: 1000 ms     NOT Showing Variables     Parent CPU percent\n",
      "\n",
      "   -GameServer             [  1.00 %]     leak: 10.00 % MemoryUsage     0.00b 0   \n",
      "      Path                   [ 40.00 %]     leak: 0.00 % MemoryUsage     0.00b 0   \n",
      "    *-Units                  [ 50.00 %]     leak: 60.00 % MemoryUsage     2.00K 3   \n",
      "       *MOVE                 * [ 40.00 %]     leak: 0.00 % MemoryUsage     0.00b 0   \n",
  });
  EXPECT_EQ(system->GetPanelText(), marked);

  // Left from a closed leaf: the cursor goes to the parent, which closes;
  // Space there unmarks it.
  Run("g_DbgMeasureSystemLeft");
  Run("g_DbgMeasureSystemToggleSelected");
  EXPECT_EQ(system->GetCursor(), units);
  EXPECT_EQ(units->graphMark, 0);
  system->Display();
  EXPECT_NE(system->GetPanelText().find("     +UNITS                * [ 50.00 %]"), std::string::npos)
      << system->GetPanelText();
  EXPECT_EQ(system->GetPanelText().find("MOVE"), std::string::npos);
}

TEST_F(MeasurePanelTest, TheCursorStaysInsideTheDisplayRoot) {
  Run("ToggleMeasures", "GameServer");
  struct SStep {
    const char* key;
    CMeasure** cursor;
  };
  // Each step starts where the one before left the cursor. Right on the closed Units opens it and
  // goes to Move. Left on the open Units closes it without moving, so the final Down has no
  // visible child to enter and the cursor stays.
  const SStep steps[] = {
      {"g_DbgMeasureSystemUp", &path},       // the display root is not taken
      {"g_DbgMeasureSystemLeft", &path},     // a parent that is the display root
      {"g_DbgMeasureSystemDown", &units},    {"g_DbgMeasureSystemDown", &units},  // the last one
      {"g_DbgMeasureSystemRight", &move},    {"g_DbgMeasureSystemRight", &move},  // no children
      {"g_DbgMeasureSystemUp", &units},      {"g_DbgMeasureSystemLeft", &units},  // open: closes
      {"g_DbgMeasureSystemDown", &units},
  };
  for (const SStep& step : steps) {
    Run(step.key);
    EXPECT_EQ(system->GetCursor(), *step.cursor) << step.key;
  }
  EXPECT_FALSE(units->IsOpen());
}

TEST_F(MeasurePanelTest, DetailsAndCountersFillTheCursorLine) {
  // A local object under Units: it is destroyed at the end of the test body, before TearDown
  // deletes its parent.
  CMemoryMeasure allocs("Allocs", units, 0);
  allocs.Add(7);
  Run("ToggleMeasures", "GameServer");
  Run("g_DbgMeasureSystemDown");
  Run("g_DbgMeasureSystemToggleMeasureDetails");
  Run("g_DbgMeasureSystemToggleDetails");
  Run("g_DbgMeasureSystemToggleCPUPercent");
  system->Display();
  // Absolute percentages divide by the interval instead of the parent's time: Path has 4 of 1000
  // ms, 0.40 %. Its 2 calls average 2 ms, which reads as 1000 / 2 = 500 FPS. Allocs is listed
  // within the entry of its parent Units, whose details were switched on under the cursor.
  const std::string expected = Lines({
      "Measure Time Interval: 1000 ms     Showing Variables     Absolut CPU percent\n",
      "\n",
      "   -GameServer             [  1.00 %] :         10.000 ms Call: 1.00 (Avg time :10.000 ms = 100 FPS  "
      "Call: 1.00 Max time: 10.000 ms) MemoryUsage     0.00b 0   \n",
      "      Path                   [  0.40 %] :          4.000 ms Call: 2.00 (Avg time :2.000 ms = 500 FPS  "
      "Call: 2.00 Max time: 2.000 ms) MemoryUsage     0.00b 0   \n",
      "     +UNITS                * [  0.50 %] :          5.000 ms Call: 1.00 (Avg time :5.000 ms = 200 FPS  "
      "Call: 1.00 Max time: 5.000 ms) \n"
      "       Allocs 7 MemoryUsage     2.00K 3   \n",
  });
  EXPECT_EQ(system->GetPanelText(), expected);
}

// Memory freed on balance over the interval shows as a negative size, the
// sign in the padding or, with none left, before the digits.
TEST_F(MeasurePanelTest, MemoryFreedOverTheIntervalShowsAsANegativeSize) {
  // The counters are unsigned, so their difference has to be read as signed: 1024 - 2048 wraps
  // round and must show as -1.00K. In the last case 1000 x 1048576 bytes are freed, and "-1000.00"
  // uses up the padding.
  const struct {
    DWORD bytesBefore, bytesAfter;
    const char* shown;
  } cases[] = {
      {2048, 1024, " MemoryUsage    -1.00K -1  "},
      {1024, 512, " MemoryUsage  -512.00b -1  "},
      {0x7FFFFFFFu, 0x7FFFFFFFu - 1000u * 1048576u, " MemoryUsage -1000.00M -1  "},
  };
  for (const auto& c : cases) {
    // A new measure for each case, so nothing adds up from the case before.
    CMeasure release("Release", path, 0);
    g_pfnMeasureSample = PanelSample;
    g_panelSample[0] = 3;
    g_panelSample[1] = c.bytesBefore;
    release.Start();
    g_panelNs += 1000000;
    g_panelSample[0] = 2;
    g_panelSample[1] = c.bytesAfter;
    release.Stop(1);
    g_pfnMeasureSample = nullptr;
    std::string line;
    ASSERT_TRUE(release.Print(line, 1000, 0, MEASURE_PRINT_PLAIN));
    EXPECT_NE(line.find(c.shown), std::string::npos) << line;
  }
}

TEST_F(MeasurePanelTest, TheSummaryListsTheVisibleMeasures) {
  EXPECT_EQ(Run("ShowMeasures"), 0u);
  EXPECT_TRUE(system->IsShown());
  system->Display();
  // GameServer ran once for 10 ms in the interval of 1000 ms, which gives 1.0 % and 1.0 call per
  // second. MainLoop is listed with zeros although no pass was made on it.
  const std::string expected = Lines({
      "MeasuresMainLoop            CPU:  0.0     FPS:  0.0\n",
      "GameServer          CPU:  1.0     FPS:  1.0\n",
  });
  EXPECT_EQ(system->GetPanelText(), expected);
  EXPECT_EQ(Shown(), expected);
  // Opening a measure makes its children visible to the summary. Path's 40.0 is its share of
  // GameServer, and its 2 calls give 2.0.
  gameServer->SetOpen(true);
  system->Display();
  EXPECT_NE(system->GetPanelText().find("Path                CPU:  40.0     FPS:  2.0\n"), std::string::npos)
      << system->GetPanelText();
  // Again: hidden, the line blank.
  Run("ShowMeasures");
  EXPECT_FALSE(system->IsShown());
  EXPECT_EQ(Shown(), " ");
}

TEST_F(MeasurePanelTest, LockingFreezesTheNextDisplayUntilTheSecondToggle) {
  Run("ToggleMeasures", "GameServer");
  // The first toggle only asks for the lock. The next Display still draws, adds the words DISPLAY
  // LOCKED, and freezes what it drew.
  Run("g_DbgMeasureSystemToggleDisplayLocking");
  EXPECT_TRUE(system->IsLockRequested());
  EXPECT_FALSE(system->IsFrozen());
  system->Display();
  EXPECT_TRUE(system->IsFrozen());
  EXPECT_EQ(Shown().rfind("Measure Time Interval: 1000 ms     DISPLAY LOCKED     NOT Showing Variables", 0), 0u)
      << Shown();
  const std::string locked = Shown();
  const DWORD counter = system->GetDisplayCounter();
  // Measuring goes on behind the frozen panel. Path reaches 4 + 30 = 34 ms against the 10 ms of
  // GameServer, hence the 340.00 % after unlocking.
  Pass(*path, 30);
  system->Display();
  EXPECT_EQ(Shown(), locked);
  EXPECT_EQ(system->GetDisplayCounter(), counter);
  Run("g_DbgMeasureSystemToggleDisplayLocking");
  EXPECT_FALSE(system->IsFrozen());
  EXPECT_FALSE(system->IsLockRequested());
  system->Display();
  EXPECT_EQ(system->GetDisplayCounter(), counter + 1);
  EXPECT_EQ(Shown().find("DISPLAY LOCKED"), std::string::npos);
  EXPECT_NE(Shown().find("[340.00 %]"), std::string::npos) << Shown();
}

TEST_F(MeasurePanelTest, TheIntervalMovesIn250MsStepsWithinItsLimits) {
  struct SCase {
    DWORD from;
    const char* key;
    DWORD to;
  };
  // The value is a DWORD, so a step down from 0 must stop there and not wrap round. The upper
  // limit is 10000.
  const SCase cases[] = {
      {0, "g_DbgMeasureSystemTimeDown", 0},        {250, "g_DbgMeasureSystemTimeDown", 0},
      {1000, "g_DbgMeasureSystemTimeDown", 750},   {1000, "g_DbgMeasureSystemTimeUp", 1250},
      {9750, "g_DbgMeasureSystemTimeUp", 10000},   {10000, "g_DbgMeasureSystemTimeUp", 10000},
  };
  Run("ToggleMeasures");
  for (const SCase& c : cases) {
    system->SetPanelInterval(c.from);
    Run(c.key);
    EXPECT_EQ(system->GetPanelInterval(), c.to) << c.from << " " << c.key;
  }
  // Interval 0: shares of nothing read 0, not a division's remains.
  system->SetPanelInterval(0);
  Run("g_DbgMeasureSystemToggleCPUPercent");
  system->Display();
  EXPECT_EQ(system->GetPanelText().find("nan"), std::string::npos) << system->GetPanelText();
  EXPECT_EQ(system->GetPanelText().find("inf"), std::string::npos);
  // Since the reset: the interval is the time since then.
  g_panelMs = 40;
  system->Reset();
  g_panelMs = 3040;
  Run("g_DbgMeasureSystemToggleDisplayType");
  system->Display();
  EXPECT_EQ(system->GetPanelText().rfind("Measure Time Interval: 3000 ms", 0), 0u);
}

TEST_F(MeasurePanelTest, UnderASortingParentAFasterChildMovesOnePlaceUpPerDisplay) {
  // Locals are destroyed in reverse order, so the children leave before their parents.
  CMeasure sorted("Sorted", nullptr, MEASURE_SORT_BY_TIME);
  CMeasure plain("Plain", nullptr, 0);
  CMeasure a("A", &sorted, 0), b("B", &sorted, 0), c("C", &sorted, 0);
  CMeasure d("D", &plain, 0), e("E", &plain, 0);
  Pass(a, 3);
  Pass(b, 2);
  Pass(c, 5);
  Pass(d, 1);
  Pass(e, 9);
  sorted.SetOpen(true);
  plain.SetOpen(true);
  Run("ToggleMeasures");
  auto order = [](CMeasure& parent) {
    std::string names;
    for (CXxxLinkItem* item = parent.GetChildren().GetHead(); item != nullptr; item = item->next)
      names += static_cast<CMeasure*>(item)->GetName();
    return names;
  };
  // The times are 3 ms for A, 2 for B and 5 for C. The first display moves C past B, the second
  // past A, and the third finds the order settled. Plain has no sort flag, so D with 1 ms stays
  // ahead of E with 9.
  const char* expected[] = {"ACB", "CAB", "CAB"};
  for (const char* names : expected) {
    system->Display();
    EXPECT_EQ(order(sorted), names);
    EXPECT_EQ(order(plain), "DE");
  }
}

TEST_F(MeasurePanelTest, APanelPastItsSizeIsCutAtTheLastWholeLine) {
  std::vector<std::string> names;
  // The numbers 1000 to 1499 keep all names at 11 characters, so the child lines come out equally
  // long. All names are stored before the first c_str() is taken, because growing the vector could
  // move the strings.
  for (int i = 0; i < 500; ++i) names.push_back("Measure" + std::to_string(1000 + i));
  std::vector<std::unique_ptr<CMeasure>> many;
  CMeasure bulk("Bulk", nullptr, 0);
  for (const std::string& name : names) many.push_back(std::make_unique<CMeasure>(name.c_str(), &bulk, 0));
  Run("ToggleMeasures", "Bulk");
  system->Display();
  const std::string& text = system->GetPanelText();
  ASSERT_LT(text.size(), static_cast<std::size_t>(MEASURE_PANEL_SIZE));
  ASSERT_EQ(text.back(), '\n');
  // One more line would not have fitted: every child line is as long.
  const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  // The search for the start of the last line begins before the closing newline; otherwise it
  // would find that one and the length would be 0.
  const std::size_t lineLength = text.size() - lastStart;
  EXPECT_GE(text.size() + lineLength, static_cast<std::size_t>(MEASURE_PANEL_SIZE));
  EXPECT_NE(text.find("MEASURE1000"), std::string::npos);  // the cursor
  EXPECT_NE(text.find("Measure1001"), std::string::npos);
  EXPECT_EQ(text.find("Measure1499"), std::string::npos);
  // The monitor line takes what fits its own buffer, whole lines too.
  const std::string shown = Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), static_cast<std::size_t>(CDebugMonitor::kPrintBufferSize));
  EXPECT_EQ(shown.back(), '\n');
  EXPECT_EQ(text.compare(0, shown.size(), shown), 0);
  Run("ToggleMeasures");
}

TEST_F(MeasurePanelTest, ASecondToggleHidesThePanelAndTakesItsKeysButNotPause) {
  // Registered by the test and not by the panel, so hiding the panel must leave it in place.
  g_pConsole->RegisterCommand("Pause", &NoOp, nullptr, 0, nullptr);
  Run("ToggleMeasures", "GameServer");
  CBindGroup* group = g_pConsole->FindBindGroup(MEASURE_BIND_GROUP);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(group));
  EXPECT_TRUE(system->GetMainLoop()->IsOpen());
  // Showing the panel registers these commands and binds each to its virtual key. The loop after
  // the second toggle checks that the same commands are gone again.
  for (const SMeasureKeyCommand& command : g_aMeasureKeyCommands) {
    const int index = g_pConsole->FindCommand(command.name);
    ASSERT_GT(index, 0) << command.name;
    EXPECT_EQ(g_pConsole->GetCommandFlags(index) & 0xFFFFu, CONSOLE_FLAG_TESTER);
    const char* bound = g_pConsole->FindBindingText(command.virtualKey, BIND_PRESS, group);
    EXPECT_STREQ(bound != nullptr ? bound : "", command.name);
  }
  const char* pause = g_pConsole->FindBindingText(19, BIND_PRESS, group);
  EXPECT_STREQ(pause != nullptr ? pause : "", "Pause");
  system->Display();
  EXPECT_NE(Shown(), " ");

  Run("ToggleMeasures");
  EXPECT_FALSE(system->IsShown());
  EXPECT_EQ(Shown(), " ");
  for (const SMeasureKeyCommand& command : g_aMeasureKeyCommands)
    EXPECT_LE(g_pConsole->FindCommand(command.name), 0) << command.name;
  EXPECT_GT(g_pConsole->FindCommand("Pause"), 0);
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(group));
  // An unknown name: the tree from the root, the cursor on its first child.
  Run("ToggleMeasures", "NoSuchMeasure");
  // With no match the display root is null, and the panel's tree is then headed by "/".
  EXPECT_EQ(system->GetDisplayRoot(), nullptr);
  EXPECT_EQ(system->GetCursor(), path);  // kept from before
  system->Display();
  EXPECT_NE(Shown().find("\n\n/\n"), std::string::npos) << Shown();
  Run("ToggleMeasures");
}

TEST_F(MeasurePanelTest, AMeasureThatGoesLeavesNoReferenceBehind) {
  auto* extra = new CMeasure("Extra", gameServer, 0);
  Run("ToggleMeasures", "GameServer");
  // A new child goes to the end of its parent's list, so two steps down lead from Path over Units
  // to Extra.
  Run("g_DbgMeasureSystemDown");
  Run("g_DbgMeasureSystemDown");
  ASSERT_EQ(system->GetCursor(), extra);
  Run("g_DbgMeasureSystemToggleSelected");
  ASSERT_EQ(system->GetMarked().size(), 1u);
  delete extra;
  // The cursor becomes null and does not move to a neighbour, so the Display below has to work
  // without one.
  EXPECT_EQ(system->GetCursor(), nullptr);
  EXPECT_TRUE(system->GetMarked().empty());
  system->Display();
  EXPECT_EQ(system->GetPanelText().find("Extra"), std::string::npos);
  Run("ToggleMeasures");
}

}  // namespace
