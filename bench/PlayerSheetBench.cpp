// The player properties sheet's tech tree over 10,000 entity types and 12
// players: the undo snapshot of every player's values taken, a sheet with
// the "Techtree" page opened (players listed, races and types filled with
// their availability squares, the property list made), one availability
// click, OK and the normalising of researched researches; against a
// baseline that takes the snapshot alone (the 12 players' type tables
// copied once). Goal: at most 3 times the baseline.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/TechTreeBenchWorld.h"
#include "editor/dialogs/TechTreeData.h"
#include "editor/dialogs/TechTreePage.h"
#include "gamedata/tables/RaceTable.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"

namespace {

using namespace techtree_bench;

SWorld& World() {
  static SWorld world;
  return world;
}

CTechTreePage* g_pPage = nullptr;
bool g_Clicked = false;
void ClickAndClose(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_Clicked || g_pPage == nullptr) return;
  g_Clicked = true;
  // A research's square: available to researched.
  g_pPage->m_Races.CycleRow(g_pPage->m_Races.RowOfType(3));
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
}

void BM_TechTreeSheet(benchmark::State& state) {
  SWorld& world = World();
  for (auto _ : state) {
    const CTechTreeSnapshot snapshot = CTechTreeSnapshot::Take(*world.data);
    CPropertySheet sheet("Player properties", nullptr, 0);
    CTechTreePage page(world.data.get());
    sheet.AddPage(&page);
    g_pPage = &page;
    g_Clicked = false;
    XxxSetPumpHook(ClickAndClose, nullptr);
    const INT_PTR result = sheet.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    if (result == IDOK) world.data->NormaliseResearched();
    benchmark::DoNotOptimize(snapshot.IsEmpty());
    g_pPage = nullptr;
    // The click goes back untimed, so that every round starts alike.
    state.PauseTiming();
    snapshot.Restore(*world.data);
    XxxMfcFreeTemporaryObjects();
    state.ResumeTiming();
  }
  if (!g_Clicked) state.SkipWithError("the sheet did not open");
}
BENCHMARK(BM_TechTreeSheet)->Unit(benchmark::kMillisecond);

// The baseline: the undo snapshot alone.
void BM_TechTreeSheetBaseline(benchmark::State& state) {
  SWorld& world = World();
  for (auto _ : state) {
    const CTechTreeSnapshot snapshot = CTechTreeSnapshot::Take(*world.data);
    benchmark::DoNotOptimize(snapshot.IsEmpty());
  }
}
BENCHMARK(BM_TechTreeSheetBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
