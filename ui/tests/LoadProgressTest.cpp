// The load's progress on the recording GUI: the stages' weights move the
// load screen's bar "LoadProgress", the benchmark only names itself, and
// the load screen opens and closes the tracker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Console.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "menus/FrontEnd.h"
#include "ui/LoadProgress.h"
#include "ui/UiTextTable.h"

namespace {

// Steps the load tracker by hand, and in the last test through g_pLoadProgress as a session does,
// and reads the effect from a progress bar on the active desktop. Most tests put up the bar,
// create the tracker and then step it. A stage starts where the bar stands, and its sub-steps move
// the bar by a truncated share of the stage's weight. The screen update is replaced by a counter,
// which tells a step that drew a frame from one that drew nothing.
int g_nUpdates = 0;
void CountUpdate() { ++g_nUpdates; }

class LoadProgressTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    // The benchmark switch is a console variable, so the console has to exist before
    // InitLoadBenchmark runs.
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    CUiTextTable::Shutdown();
    g_nUpdates = 0;
    CLoadProgress::SetScreenUpdate(&CountUpdate);
    ui::InitLoadBenchmark();
  }
  void TearDown() override {
    ui::DeleteLoadProgress();
    ui::SetLoadScreenHooks(nullptr, nullptr);
    ui::ReleaseFrontEnd();
    CLoadProgress::SetScreenUpdate(nullptr);
    CUiTextTable::Shutdown();
    // googletest runs TearDown even after a fatal failure in SetUp, so there may be no console
    // here.
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    GuiControlsFixture::TearDown();
  }

  // A desktop like the load screen's, active, with its bar (total 100).
  CGuiProgressBar* LoadScreen() {
    CGuiDesktop* desktop = GuiCreateDesktop("LoadTest");
    // The total of 100 matches neither the 1 nor the 43 that the tracker sets, so reading those
    // values shows that the tracker wrote them.
    auto* bar = new CGuiProgressBar(LOAD_PROGRESS_BAR, SRect{10, 10, 210, 30}, 100);
    desktop->AddChild(bar);
    GuiActivateDesktop("LoadTest");
    return bar;
  }
  // Has to run before CreateLoadProgress: with the switch on, the new tracker already holds no
  // weights.
  static void Benchmark(int on) {
    g_pConsole->SetVariable(g_pConsole->FindVariable(LOAD_BENCHMARK_VARIABLE), "%d", on);
  }
  static std::string Caption(CGuiProgressBar* bar) { return bar->GetText().GetText(); }
};

// The total weight is 1 plus the stages' weights: 1 + 6 + 24 + 3 + 8 + 10 - 8 = 44. The range
// leaves that 1 out, and the bar gets its 43 only with the first step.
TEST_F(LoadProgressTest, TheStagesWeighFortyThreeAndTheFirstStepSetsTheBarsTotal) {
  CGuiProgressBar* bar = LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  EXPECT_EQ(g_pLoadProgress, progress);
  EXPECT_EQ(progress->GetStageCount(), 6);
  EXPECT_EQ(progress->GetWeightCount(), 6);
  EXPECT_EQ(progress->GetTotalWeight(), 44);
  EXPECT_EQ(progress->GetBar(), bar);
  EXPECT_EQ(bar->GetTotal(), 1);
  progress->Step("Initializing", 6);
  EXPECT_EQ(bar->GetTotal(), 43);
  EXPECT_EQ(progress->GetRange(), 43);
  EXPECT_FALSE(progress->IsBenchmark());
}

TEST_F(LoadProgressTest, EachStageShowsItsCaption) {
  CGuiProgressBar* bar = LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  const struct {
    const char* stage;
    const char* caption;
  } cases[] = {{"Initializing", "Loading..."},       {"Loading objects", "Loading..."},
               {"Loading textures", "Loading..."},   {"Finalizing objects", "Loading..."},
               {"Postinit", "Loading..."},           {"End", "Starting Game"},
               {"LOADING TEXTURES", "Loading..."}};
  for (const auto& c : cases) {
    // Several stages share one caption, so the text is cleared to show that this step wrote it.
    // The upper-case row shows that stage names match regardless of case.
    bar->SetText("");
    progress->Step(c.stage, 3);
    EXPECT_EQ(Caption(bar), c.caption) << c.stage;
  }
}

TEST_F(LoadProgressTest, AStageWithoutSubStepsMovesTheBarByItsWeightAtOnce) {
  CGuiProgressBar* bar = LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  progress->Step("Initializing", 0);
  EXPECT_EQ(bar->GetValue(), 6);
  EXPECT_EQ(g_nUpdates, 1);
  progress->Step("Loading objects", 0);
  EXPECT_EQ(bar->GetValue(), 30);
  EXPECT_EQ(progress->GetPosition(), 30);
  EXPECT_EQ(g_nUpdates, 2);
  // "End" weighs -8: the bar steps back.
  progress->Step("End", 0);
  EXPECT_EQ(bar->GetValue(), 22);
  EXPECT_EQ(Caption(bar), "Starting Game");
}

// A sub-step is a position within the stage, not an increment: the bar shows the stage's start, 6,
// plus subStep x 24 / 200 in whole numbers. Sub-step 100 therefore gives 18 both times, and 400
// would give 6 + 48 = 54 but stops at 43.
TEST_F(LoadProgressTest, SubStepsMoveTheBarThroughTheStagesWeight) {
  CGuiProgressBar* bar = LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  progress->Step("Initializing", 0);
  ASSERT_EQ(bar->GetValue(), 6);
  progress->Step("Loading objects", 200);
  EXPECT_EQ(bar->GetValue(), 6);
  const int updates = g_nUpdates;
  const struct {
    int subStep, value, updates;
  } cases[] = {
      {1, 6, 0},      // 24 / 200 truncates to nothing: no frame
      {9, 7, 1},      // 9 x 24 / 200 = 1.08
      {100, 18, 1},   // the stage's start plus 12
      {100, 18, 0},   // no change, no frame
      {200, 30, 1},
      {400, 43, 1},   // the bar clamps at its total
  };
  int expected = updates;
  for (const auto& c : cases) {
    progress->SubStep(c.subStep);
    expected += c.updates;
    EXPECT_EQ(bar->GetValue(), c.value) << c.subStep;
    EXPECT_EQ(g_nUpdates, expected) << c.subStep;
  }
}

// Postinit weighs 10 over 6 sub-steps, so sub-step 3 gives 5. The unknown names pass a count of 0,
// which must not replace the 6: sub-step 6 still gives 10 x 6 / 6 = 10.
TEST_F(LoadProgressTest, StepsThatAreNotStagesChangeNothing) {
  CGuiProgressBar* bar = LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  progress->Step("Postinit", 6);
  progress->SubStep(3);
  const int value = bar->GetValue();
  const int updates = g_nUpdates;
  for (const char* name : {"gc init players", "gc GS 1st frame", "", "Initializing2"}) {
    progress->Step(name, 0);
  }
  progress->Step(nullptr, 0);
  EXPECT_EQ(bar->GetValue(), value);
  EXPECT_EQ(Caption(bar), "Loading...");
  EXPECT_EQ(g_nUpdates, updates);
  // The stage's count stays in force for its sub-steps.
  progress->SubStep(6);
  EXPECT_EQ(bar->GetValue(), 10);
}

// Without weights the total is the bare starting 1. A name that is not a stage draws nothing even
// here; the first real stage draws the one frame, and later stages, "End" included, leave value
// and caption alone.
TEST_F(LoadProgressTest, TheBenchmarkShowsOneTextAtValueOneForTheWholeLoad) {
  Benchmark(1);
  CGuiProgressBar* bar = LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  EXPECT_EQ(progress->GetWeightCount(), 0);
  EXPECT_EQ(progress->GetTotalWeight(), 1);
  progress->Step("gc create measures", 0);
  EXPECT_EQ(g_nUpdates, 0);
  progress->Step("Initializing", 6);
  EXPECT_TRUE(progress->IsBenchmark());
  progress->SubStep(3);
  for (const char* stage : {"Loading objects", "gc init players", "Postinit", "End"}) {
    progress->Step(stage, 0);
    progress->SubStep(1);
  }
  EXPECT_EQ(bar->GetValue(), 1);
  EXPECT_EQ(Caption(bar), "Benchmarking...");
  EXPECT_EQ(g_nUpdates, 1);
}

TEST_F(LoadProgressTest, WithoutABarNothingIsDrawnAndTheWeightsAreKept) {
  CLoadProgress* progress = ui::CreateLoadProgress();
  EXPECT_EQ(progress->GetBar(), nullptr);
  progress->Step("Initializing", 6);
  progress->SubStep(3);
  progress->Step("Loading objects", 0);
  EXPECT_EQ(g_nUpdates, 0);
  EXPECT_EQ(progress->GetTotalWeight(), 44);
  EXPECT_EQ(progress->GetWeightCount(), 6);
  EXPECT_FALSE(progress->IsBenchmark());
  // A bar that appears later is taken at the next step.
  CGuiProgressBar* bar = LoadScreen();
  progress->Step("Postinit", 0);
  EXPECT_EQ(progress->GetBar(), bar);
  EXPECT_EQ(Caption(bar), "Loading...");
}

// The bar's pointer is not kept, because End destroys the bar. The tracker itself outlives End and
// can still be asked for its counts until DeleteLoadProgress.
TEST_F(LoadProgressTest, EndDestroysTheBarAndEmptiesTheTables) {
  LoadScreen();
  CLoadProgress* progress = ui::CreateLoadProgress();
  progress->Step("Initializing", 0);
  progress->End();
  EXPECT_EQ(progress->GetBar(), nullptr);
  EXPECT_EQ(GuiGetActiveDesktop()->FindChild(LOAD_PROGRESS_BAR, true), nullptr);
  EXPECT_EQ(progress->GetStageCount(), 0);
  EXPECT_EQ(progress->GetWeightCount(), 0);
  ui::DeleteLoadProgress();
  EXPECT_EQ(g_pLoadProgress, nullptr);
}

TEST_F(LoadProgressTest, TheLoadScreenOpensATrackerOnItsBarAndClosesIt) {
  BuildMenus();
  ui::InitLoadGameMenu();
  auto* progress = dynamic_cast<CLoadProgress*>(g_pLoadProgress);
  ASSERT_NE(progress, nullptr);
  ASSERT_NE(progress->GetBar(), nullptr);
  EXPECT_EQ(progress->GetTotalWeight(), 44);
  // The session's announcements of a start.
  std::vector<int> values;
  // SetStage takes the count first and the name second, the reverse of Step.
  g_pLoadProgress->SetStage(6, "Initializing");
  for (int i = 0; i < 6; ++i) {
    g_pLoadProgress->SetStepText("gc step");
    g_pLoadProgress->SetProgress(i);
    values.push_back(progress->GetBar()->GetValue());
  }
  // The loop above ended at sub-step 5 of 6, so this stage starts from 5 and not from the full
  // weight of 6. Its values are 5 + i x 10 / 6, truncated: 5, 6, 8, 10, 11, 13.
  g_pLoadProgress->SetStage(6, "Postinit");
  for (int i = 0; i < 6; ++i) {
    g_pLoadProgress->SetProgress(i);
    values.push_back(progress->GetBar()->GetValue());
  }
  // "gc step" above left the bar alone, but "End" is a stage even when it arrives as a step text:
  // 13 - 8 = 5.
  g_pLoadProgress->SetStepText("End");
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 6, 8, 10, 11, 13}));
  EXPECT_EQ(progress->GetBar()->GetValue(), 5);
  EXPECT_EQ(Caption(progress->GetBar()), "Starting Game");
  // Showing the screen keeps the tracker of the load.
  ui::ShowLoadGameMenu();
  EXPECT_EQ(g_pLoadProgress, progress);
  ui::HideLoadGameMenu();
  EXPECT_EQ(g_pLoadProgress, nullptr);
  // The next load gets its bar and tracker afresh.
  ui::InitLoadGameMenu();
  // Hiding the screen ended the old tracker, so the pointer has to be fetched again.
  progress = dynamic_cast<CLoadProgress*>(g_pLoadProgress);
  ASSERT_NE(progress, nullptr);
  ASSERT_NE(progress->GetBar(), nullptr);
  EXPECT_EQ(progress->GetBar()->GetValue(), 0);
}

}  // namespace
