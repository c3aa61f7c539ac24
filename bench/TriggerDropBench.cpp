// Dropping a trigger into the trigger trees on headless records: 1,000
// drops of a trigger with 10 lines (a condition block with 5 lines, an
// action block with 5) from another tree into a tree of 1,000 triggers,
// each drop with the free-name search of the pasted trigger, against a
// baseline that inserts the same subtree with the tree copy alone.
// Goal: at most 2 times the baseline.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/controls/TriggerTree.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "platform/mfc/MfcWnd.h"

namespace {

// The goal's size is 1,000 triggers and 1,000 drops; 100 and 300 show how
// the cost grows with the tree (the target keeps its names from drop to
// drop, so only the first drop of a run walks the whole tree).

HTREEITEM AddDropTrigger(CTreeCtrlEx& tree, HTREEITEM parent, const std::string& name) {
  HTREEITEM trigger = tree.InsertTreeItem(parent, ("Trigger: \"" + name + "\"").c_str(), TVI_LAST, 15, 15, 1);
  HTREEITEM conditions = tree.InsertTreeItem(trigger, "AND \"Condition\"", TVI_LAST, 9, 9, 2);
  for (int i = 0; i < 5; ++i) {
    tree.InsertTreeItem(conditions, ("(GameTime) >= " + std::to_string(i)).c_str(), TVI_LAST, 6, 6, 7);
  }
  HTREEITEM actions = tree.InsertTreeItem(trigger, "\"Action\"", TVI_LAST, 12, 12, 3);
  for (int i = 0; i < 5; ++i) {
    tree.InsertTreeItem(actions, ("WriteSimpleText \"line " + std::to_string(i) + "\"").c_str(), TVI_LAST, 18, 18,
                        8);
  }
  return trigger;
}

struct SDropTrees {
  CWnd parent;
  CTriggerTreeOwner owner;
  CTriggerTreeCtrl target{"ScenarioTree"};
  CTriggerTreeCtrl source{"GroupTree"};
  HTREEITEM dragged = nullptr;
  SDropTrees() {
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr);
    owner.window = &parent;
    target.Create(&owner, 1001, kTriggerRoleTriggers);
    source.Create(&owner, 1002, kTriggerRoleTriggers);
    HTREEITEM root = source.InsertTreeItem(TVI_ROOT, "ScenarioTriggers", TVI_LAST, 0, 0, 4);
    dragged = AddDropTrigger(source, root, "Dropped");
  }
  HTREEITEM Refill(int triggers) {
    target.DeleteAllItems();
    HTREEITEM root = target.InsertTreeItem(TVI_ROOT, "ScenarioTriggers", TVI_LAST, 0, 0, 4);
    for (int i = 0; i < triggers; ++i) AddDropTrigger(target, root, "T" + std::to_string(i));
    return root;
  }
};

SDropTrees& DropTrees() {
  static SDropTrees trees;
  return trees;
}

void BM_DropTriggers(benchmark::State& state) {
  SDropTrees& trees = DropTrees();
  for (auto _ : state) {
    state.PauseTiming();
    HTREEITEM root = trees.Refill(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    for (int i = 0; i < state.range(0); ++i) InsertDropped(trees.source, trees.dragged, trees.target, root);
    benchmark::DoNotOptimize(trees.target.GetCount());
  }
}
BENCHMARK(BM_DropTriggers)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CopySubtreeBaseline(benchmark::State& state) {
  SDropTrees& trees = DropTrees();
  for (auto _ : state) {
    state.PauseTiming();
    HTREEITEM root = trees.Refill(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    for (int i = 0; i < state.range(0); ++i) CopyTreeItem(trees.source, trees.dragged, trees.target, root);
    benchmark::DoNotOptimize(trees.target.GetCount());
  }
}
BENCHMARK(BM_CopySubtreeBaseline)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
