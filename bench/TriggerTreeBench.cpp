// The trigger editor's tree text on headless tree records: a text of 1,000
// triggers (10 lines each: the trigger's and its two blocks' start and end
// lines and four trigger lines, 7 items; folders of 50, 7,020 items in
// all) read into a tree and written back, against a baseline that inserts
// the same items into the tree records from a prepared list, with no text
// parsing. Goal: at most 3 times the baseline.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor/controls/TriggerTree.h"
#include "editor/triggereditor/TriggerText.h"
#include "platform/mfc/MfcWnd.h"

namespace {

constexpr int kTriggers = 1000;
constexpr int kPerFolder = 50;

std::string MakeText() {
  std::string text;
  for (int i = 0; i < kTriggers; ++i) {
    if (i % kPerFolder == 0) text += "folder_start Group " + std::to_string(i / kPerFolder) + "\n";
    const std::string caption = "Trigger: \"T" + std::to_string(i) + "\"";
    text += "TRIGGER_START " + caption + "\n";
    text += "condition_start AND \"Condition\"\n(GameTime) >= " + std::to_string(i) + "\nAND (Check 1)\n";
    text += "condition_end AND \"Condition\"\n";
    text += "action_start \"Action\"\nDelay 4\nWriteSimpleText \"line " + std::to_string(i) + "\"\n";
    text += "action_end \"Action\"\nTRIGGER_END " + caption + "\n";
    if (i % kPerFolder == kPerFolder - 1) text += "folder_end Group " + std::to_string(i / kPerFolder) + "\n";
  }
  return text;
}

// The items of the text: depth below the root, text, kind and image.
struct SPrepared {
  int depth;
  std::string text;
  int kind;
  int image;
};

std::vector<SPrepared> MakeItems() {
  std::vector<SPrepared> items;
  for (int i = 0; i < kTriggers; ++i) {
    if (i % kPerFolder == 0) items.push_back({0, "Group " + std::to_string(i / kPerFolder), 4, 0});
    items.push_back({1, "Trigger: \"T" + std::to_string(i) + "\"", 1, 15});
    items.push_back({2, "AND \"Condition\"", 2, 9});
    items.push_back({3, "(GameTime) >= " + std::to_string(i), 7, 6});
    items.push_back({3, "AND (Check 1)", 7, 6});
    items.push_back({2, "\"Action\"", 3, 12});
    items.push_back({3, "Delay 4", 8, 18});
    items.push_back({3, "WriteSimpleText \"line " + std::to_string(i) + "\"", 8, 18});
  }
  return items;
}

struct STrees {
  CWnd parent;
  CTreeCtrlEx tree;
  STrees() {
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 400, 400, nullptr, nullptr);
    tree.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 70);
  }
};

STrees& Trees() {
  static STrees trees;
  return trees;
}

void BM_ReadAndWriteTreeText(benchmark::State& state) {
  const std::string text = MakeText();
  CTreeCtrlEx& tree = Trees().tree;
  for (auto _ : state) {
    tree.DeleteAllItems();
    HTREEITEM root = tree.InsertTreeItem(TVI_ROOT, "ScenarioTriggers", TVI_LAST, 0, 0, 4);
    CTreeBuildCursor cursor(&tree);
    cursor.ReadText(root, text.c_str());
    TriggerText written;
    TreeToText(written, tree, root);
    benchmark::DoNotOptimize(written.text.GetLength());
  }
}
BENCHMARK(BM_ReadAndWriteTreeText)->Unit(benchmark::kMillisecond);

void BM_InsertPreparedItems(benchmark::State& state) {
  const std::vector<SPrepared> items = MakeItems();
  CTreeCtrlEx& tree = Trees().tree;
  for (auto _ : state) {
    tree.DeleteAllItems();
    HTREEITEM parents[5] = {};
    parents[0] = tree.InsertTreeItem(TVI_ROOT, "ScenarioTriggers", TVI_LAST, 0, 0, 4);
    for (const SPrepared& item : items) {
      parents[item.depth + 1] =
          tree.InsertTreeItem(parents[item.depth], item.text.c_str(), TVI_LAST, item.image, item.image, item.kind);
    }
    benchmark::DoNotOptimize(tree.GetCount());
  }
}
BENCHMARK(BM_InsertPreparedItems)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
