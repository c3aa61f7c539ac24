// The sound editor's list of sounds for 10,000 descriptors in 500 groups
// (one folder per group under "Built in", the sounds of a group spread
// over the table as a game data file may hold them): filled from the
// editor's sound table, against inserting the same 10,500 items and the
// two top rows into the tree list's records from a prepared list of texts
// and parents. Goal: at most 2 times the prepared insertion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/SoundEditorBenchTable.h"
#include "editor/dialogs/SoundEditorDlg.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "platform/mfc/MfcWnd.h"

namespace {

using namespace sound_bench;

void BM_SoundEditorTree(benchmark::State& state) {
  CBenchWindows windows;
  SBenchTable sounds;
  for (auto _ : state) {
    // The window's making and the control's destruction are not timed;
    // the prepared insertion has them as well and does not time them.
    state.PauseTiming();
    auto tree = std::make_unique<CSoundTreeCtrl>();
    tree->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &windows.m_parent, kSoundEditorTree);
    state.ResumeTiming();
    tree->Fill(&sounds.table);
    benchmark::DoNotOptimize(tree->GetRowCount());
    state.PauseTiming();
    tree->DestroyWindow();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(kSounds + kGroups);
}

void BM_PreparedInsertion(benchmark::State& state) {
  CBenchWindows windows;
  SBenchTable sounds;
  const std::vector<SPreparedItem> prepared = PreparedItems();
  std::vector<TLitem*> made;
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<CTreeListCtrl>();
    tree->Create(WS_VISIBLE, CRect(0, 0, 300, 500), &windows.m_parent, kSoundEditorTree);
    state.ResumeTiming();
    InsertPreparedItems(*tree, prepared, made);
    benchmark::DoNotOptimize(tree->GetRowCount());
    state.PauseTiming();
    tree->DestroyWindow();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(prepared.size() - 2);
}

}  // namespace

BENCHMARK(BM_SoundEditorTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparedInsertion)->Unit(benchmark::kMillisecond);
