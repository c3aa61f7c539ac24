// The trigger editor dialog on a scenario of 1,000 triggers in six groups,
// ten lines each: (1) the dialog opened headless and closed with OK (the
// trees built from the texts, the groups split to their tabs, the line
// checks, the merge and the texts collected again), against a baseline of
// TriggerLoadText plus TriggerStoreText of the same stored text alone;
// (2) a find over the 12,000 items of the scenario tree that finds nothing
// (both passes of the walk), against the same baseline; (3) the designer's
// round: the dialog opened, one hover over a line, one drop of a
// catalogue command into a trigger, OK and TriggerStoreText, against the
// same baseline; (4) one hover alone and (5) one drop alone in the open
// dialog. Goals: (1) at most 4 times the baseline, (2) at most 0.5 times,
// (3) at most 5 times, (4) and (5) at most 0.05 times each.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/controls/TreeDragDrop.h"
#include "editor/dialogs/TriggerEditorDlg.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"

namespace {

constexpr int kTriggers = 1000;
constexpr int kGroups = 6;
constexpr int kLines = 10;

std::string TriggerText(int i) {
  std::string name = "Trigger: \"T" + std::to_string(i) + "\"";
  std::string out = "trigger_start " + name + "\ncondition_start AND \"Condition\"\n";
  for (int l = 0; l < kLines / 2; ++l) out += "(GameTime) >= " + std::to_string(l) + "\n";
  out += "condition_end AND \"Condition\"\naction_start \"Action\"\n";
  for (int l = 0; l < kLines / 2; ++l) out += "Delay " + std::to_string(i + l) + "\n";
  return out + "action_end \"Action\"\ntrigger_end " + name + "\n";
}

std::string ScenarioText() {
  std::string common;
  std::string groups[kGroups];
  for (int i = 0; i < kTriggers; ++i) {
    if (i % kGroups == 0) {
      common += TriggerText(i);
    } else {
      groups[i % kGroups] += TriggerText(i);
    }
  }
  std::string out = common;
  for (int g = 1; g < kGroups; ++g) {
    const std::string name = "Group" + std::to_string(g);
    out += "FOLDER_START " + name + "\nfolder_start ScenarioTriggers\n" + groups[g] +
           "folder_end ScenarioTriggers\nFOLDER_END " + name + "\n";
  }
  return out;
}

struct SBenchData {
  TriggerEditorData data;
  std::string stored;
  SBenchData() {
    XxxSetMessageBoxAnswerer([](void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }, nullptr);
    data.SetCommandCatalogueText("CONDITION\nGameTime\nACTION\nDelay DWORD\n");
    data.GetStartGroupNames() = "Common\nGroup1\nGroup2\nGroup3\nGroup4\nGroup5\n";
    data.GetDialog()->scenario = ScenarioText().c_str();
    stored = data.TriggerStoreText();
  }
};

SBenchData& Bench() {
  static SBenchData bench;
  return bench;
}

void BM_LoadAndStoreBaseline(benchmark::State& state) {
  SBenchData& bench = Bench();
  for (auto _ : state) {
    bench.data.TriggerLoadText(bench.stored.c_str());
    benchmark::DoNotOptimize(bench.data.TriggerStoreText());
  }
}
BENCHMARK(BM_LoadAndStoreBaseline)->Unit(benchmark::kMillisecond);

void PressOk(void*) {
  if (HWND dialog = XxxRunningModalDialog())
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void BM_OpenAndOk(benchmark::State& state) {
  SBenchData& bench = Bench();
  bench.data.TriggerLoadText(bench.stored.c_str());
  CTriggerEditorDlg dialog(&bench.data);
  XxxSetPumpHook(&PressOk, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(dialog.DoModal());
  XxxSetPumpHook(nullptr, nullptr);
  if (std::string(bench.data.TriggerStoreText()) != bench.stored) state.SkipWithError("the stored text changed");
}
BENCHMARK(BM_OpenAndOk)->Unit(benchmark::kMillisecond);

CTriggerEditorDlg* g_pFindDialog = nullptr;
benchmark::State* g_pFindState = nullptr;

void FindThenCancel(void*) {
  HWND window = XxxRunningModalDialog();
  CTriggerEditorDlg* dialog = g_pFindDialog;
  if (window == nullptr || dialog == nullptr) return;
  g_pFindDialog = nullptr;
  SetDlgItemTextA(window, kTriggerEditorFindEdit, "NoSuchWord");
  CTriggerTreeCtrl& tree = *dialog->GetScenarioTree();
  // Every group on the one tree, as the designer's search walks it.
  for (int g = 1; g < kGroups; ++g)
    CopyTreeItems(*dialog->GetGroupTree(g), dialog->GetGroupTree(g)->GetRootItem(), tree,
                  tree.GetRootItem());
  int items = 0;
  for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem()) ++items;
  g_pFindState->counters["items"] = items;
  for (auto _ : *g_pFindState) dialog->OnFind();
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
}

void BM_FindNothing(benchmark::State& state) {
  SBenchData& bench = Bench();
  bench.data.TriggerLoadText(bench.stored.c_str());
  CTriggerEditorDlg dialog(&bench.data);
  g_pFindDialog = &dialog;
  g_pFindState = &state;
  XxxSetPumpHook(&FindThenCancel, nullptr);
  dialog.DoModal();
  XxxSetPumpHook(nullptr, nullptr);
  g_pFindDialog = nullptr;
}
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMillisecond);

// The designer's round's parts, on the open dialog: the first action line
// of the scenario tree scrolled into view and its middle, and the
// catalogue's "Delay" command.
struct SRoundPlaces {
  HTREEITEM line = nullptr;
  POINT point{};
  HTREEITEM command = nullptr;
};

SRoundPlaces FindRoundPlaces(CTriggerEditorDlg& dialog) {
  SRoundPlaces places;
  CTriggerTreeCtrl& tree = *dialog.GetScenarioTree();
  for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr && places.line == nullptr; item = tree.NextTreeItem())
    if (tree.GetItemKind(item) == kTriggerItemActionLine) places.line = item;
  if (places.line != nullptr) {
    tree.EnsureVisible(places.line);
    RECT rect{};
    if (tree.GetItemRect(places.line, &rect, TRUE)) places.point = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  CTriggerTreeCtrl& commands = *dialog.GetCommandTree();
  for (HTREEITEM item = commands.FirstTreeItem(); item != nullptr && places.command == nullptr; item = commands.NextTreeItem())
    if (std::string(commands.GetItemText(item).GetString()).rfind("Delay", 0) == 0) places.command = item;
  return places;
}

// A hover as the pointer gives it: a move over the line (every other one a
// point further, as a pointer never rests).
void RoundHover(CTriggerEditorDlg& dialog, const SRoundPlaces& places, int step) {
  const int x = places.point.x + (step & 1);
  SendMessageA(dialog.GetScenarioTree()->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, places.point.y));
}

// A drop as the release ends a drag: the catalogue's command onto the line.
void RoundDrop(CTriggerEditorDlg& dialog, const SRoundPlaces& places) {
  TreeDragDrop& drag = TheTreeDragDrop();
  drag.Prepare(dialog.GetCommandTree(), places.command);
  drag.OnMove();
  drag.Drop(dialog.GetScenarioTree(), places.line, kTreeDropTriggers);
}

CTriggerEditorDlg* g_pRoundDialog = nullptr;
bool g_bRoundFailed = false;

void HoverDropThenOk(void*) {
  HWND window = XxxRunningModalDialog();
  CTriggerEditorDlg* dialog = g_pRoundDialog;
  if (window == nullptr || dialog == nullptr) return;
  g_pRoundDialog = nullptr;
  const SRoundPlaces places = FindRoundPlaces(*dialog);
  if (places.line == nullptr || places.command == nullptr) g_bRoundFailed = true;
  else {
    RoundHover(*dialog, places, 0);
    RoundDrop(*dialog, places);
  }
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
}

void BM_OpenHoverDropOkStore(benchmark::State& state) {
  SBenchData& bench = Bench();
  g_bRoundFailed = false;
  std::size_t size = 0;
  XxxSetPumpHook(&HoverDropThenOk, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    bench.data.TriggerLoadText(bench.stored.c_str());
    state.ResumeTiming();
    CTriggerEditorDlg dialog(&bench.data);
    g_pRoundDialog = &dialog;
    benchmark::DoNotOptimize(dialog.DoModal());
    size = std::string(bench.data.TriggerStoreText()).size();
  }
  XxxSetPumpHook(nullptr, nullptr);
  g_pRoundDialog = nullptr;
  if (g_bRoundFailed) state.SkipWithError("no line or command to drop");
  else if (size <= bench.stored.size()) state.SkipWithError("the drop stored nothing");
}
BENCHMARK(BM_OpenHoverDropOkStore)->Unit(benchmark::kMillisecond);

// Hover (0) or drop (1) timed alone in the open dialog, then Cancel.
int g_iRoundAction = 0;
benchmark::State* g_pRoundState = nullptr;

void TimeOneAction(void*) {
  HWND window = XxxRunningModalDialog();
  CTriggerEditorDlg* dialog = g_pRoundDialog;
  if (window == nullptr || dialog == nullptr) return;
  g_pRoundDialog = nullptr;
  const SRoundPlaces places = FindRoundPlaces(*dialog);
  if (places.line == nullptr || places.command == nullptr) {
    g_pRoundState->SkipWithError("no line or command to drop");
  } else {
    int step = 0;
    for (auto _ : *g_pRoundState) {
      if (g_iRoundAction == 0) RoundHover(*dialog, places, ++step);
      else RoundDrop(*dialog, places);
    }
  }
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
}

void RunOneAction(benchmark::State& state, int action) {
  SBenchData& bench = Bench();
  bench.data.TriggerLoadText(bench.stored.c_str());
  CTriggerEditorDlg dialog(&bench.data);
  g_pRoundDialog = &dialog;
  g_pRoundState = &state;
  g_iRoundAction = action;
  XxxSetPumpHook(&TimeOneAction, nullptr);
  dialog.DoModal();
  XxxSetPumpHook(nullptr, nullptr);
  g_pRoundDialog = nullptr;
}

void BM_HoverALine(benchmark::State& state) { RunOneAction(state, 0); }
BENCHMARK(BM_HoverALine)->Unit(benchmark::kMillisecond);

void BM_DropACommand(benchmark::State& state) { RunOneAction(state, 1); }
BENCHMARK(BM_DropACommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
