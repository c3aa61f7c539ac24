// The trigger tree window on headless records, on a tree of 1,000
// triggers (7,020 items): the word row laid over a hovered line of 40
// words, and the undo snapshot of the whole tree (with an undo and a redo
// after it), against a baseline that copies the same tree once with the
// tree helpers' copy. Goals: a hover layout at most 0.05 times the
// baseline (a hover must not cost a tree copy), an undo snapshot at most
// 1.5 times it.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTree.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Fonts.h"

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

// 40 words: 20 numbers and operators with a blank behind each.
std::string MakeLine() {
  std::string line;
  for (int i = 0; i < 20; ++i) line += i % 2 == 0 ? std::to_string(i) + " " : std::string("+ ");
  return line;
}

struct SWindow {
  CWnd parent;
  CTriggerTreeOwner owner;
  CTriggerTreeCtrl tree{"ScenarioTree"};
  CTreeCtrlEx copy;
  TriggerCommandList commands;
  HFONT font = nullptr;
  HDC dc = nullptr;
  SWindow() {
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr);
    owner.window = &parent;
    tree.Create(&owner, 1001, kTriggerRoleTriggers);
    copy.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 70);
    font = CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "");
    dc = CreateCompatibleDC(nullptr);
    TheTriggerTextMeasure().SetFont(font);
    TheTriggerTextMeasure().SetDC(dc);
    commands.BuildCommand("Delay DWORD", kTriggerItemActionLine);
    TheLineWordEditor().SetCommands(&commands);
    HTREEITEM root = tree.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
    const std::string text = MakeText();
    CTreeBuildCursor cursor(&tree);
    cursor.ReadText(root, text.c_str());
  }
};

SWindow& Window() {
  static SWindow window;
  return window;
}

void BM_CopyTreeBaseline(benchmark::State& state) {
  SWindow& window = Window();
  for (auto _ : state) {
    CopyTree(window.tree, window.copy);
    benchmark::DoNotOptimize(window.copy.GetCount());
  }
}
BENCHMARK(BM_CopyTreeBaseline)->Unit(benchmark::kMillisecond);

void BM_HoverLayout(benchmark::State& state) {
  SWindow& window = Window();
  const std::string line = MakeLine();
  LineWordEditor& words = TheLineWordEditor();
  words.AttachTo(&window.tree);
  int x = 0;
  for (auto _ : state) {
    words.SetLine(line, kTriggerItemActionLine, POINT{40, 20}, 40 + (x++ % 200));
    benchmark::DoNotOptimize(words.GetHoveredIndex());
  }
  state.counters["words"] = words.GetWordCount();
}
BENCHMARK(BM_HoverLayout)->Unit(benchmark::kMillisecond);

void BM_UndoSnapshot(benchmark::State& state) {
  SWindow& window = Window();
  for (auto _ : state) {
    window.tree.TakeUndoSnapshot();
    benchmark::DoNotOptimize(window.tree.GetUndoTree().GetCount());
  }
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

// An undo and the redo that follows it (four tree copies).
void BM_UndoAndRedo(benchmark::State& state) {
  SWindow& window = Window();
  window.tree.TakeUndoSnapshot();
  for (auto _ : state) {
    window.tree.UndoRedo();
    window.tree.UndoRedo();
    benchmark::DoNotOptimize(window.tree.GetCount());
  }
}
BENCHMARK(BM_UndoAndRedo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
