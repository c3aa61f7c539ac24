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

#include "editor/dialogs/TechTreeData.h"
#include "editor/dialogs/TechTreePage.h"
#include "gamedata/tables/RaceTable.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"

namespace {

constexpr int kTypes = 10000;
constexpr DWORD kRaceId = 0x0CB88AD1u;

struct SWorld {
  CRaceTable races;
  std::vector<SEntityType> global;
  SPlayerRecord records[kTechTreeSlotCount];
  SPlayerRecord* pointers[kTechTreeSlotCount] = {};
  std::vector<std::unique_ptr<SEntityType[]>> tables;
  std::unique_ptr<CTechTreeData> data;

  SWorld() {
    races.Add(SRace{"Humans", kRaceId});
    global.resize(kTypes + 1);
    const BYTE kinds[3] = {kTechKindUnit, kTechKindBuilding, kTechKindResearch};
    for (int i = 1; i <= kTypes; ++i) {
      SEntityType& t = global[static_cast<size_t>(i)];
      t.etiIndex = {i, 1000u + static_cast<DWORD>(i)};
      t.cType = kinds[i % 3];
      t.dwRaceUniqueId = kRaceId;
      t.szShowName = "Type";
      t.fP = {10.0f, 20.0f, 1.0f, 2.0f};
      if (t.cType == kTechKindBuilding) {
        t.OnBuildShell = std::make_unique<OnBuildShell>();
      } else {
        t.OnProduceShell = std::make_unique<OnProduceShell>();
      }
      t.iRandomRotate_Delta = 3;
    }
    for (int i = 0; i < kTechTreeSlotCount; ++i) {
      tables.emplace_back(new SEntityType[kTypes + 1]);
      for (int t = 1; t <= kTypes; ++t) {
        SEntityType& own = tables.back()[t];
        const SEntityType& from = global[static_cast<size_t>(t)];
        own.etiIndex = from.etiIndex;
        own.cType = from.cType;
        own.fP = from.fP;
        if (from.OnBuildShell != nullptr) own.OnBuildShell = std::make_unique<OnBuildShell>();
        if (from.OnProduceShell != nullptr) own.OnProduceShell = std::make_unique<OnProduceShell>();
        own.iRandomRotate_Delta = 3;
      }
      records[i].ucSlot = static_cast<BYTE>(i);
      std::snprintf(records[i].setup.szName, sizeof records[i].setup.szName, "Player %d", i + 1);
      records[i].pEntityTypes = tables.back().get();
      records[i].wEntityTypeCount = kTypes;
      records[i].adwTypeState.assign(kTypes + 1, 0);
      pointers[i] = &records[i];
    }
    data = std::make_unique<CTechTreeData>(&races, pointers, nullptr, nullptr, global.data(), kTypes + 1);
  }
};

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
