// The text editor on 10,000 language texts (folders of 100): the export of
// the texts as a translation table with the folder tree, and the import of
// that pair in place of the current texts, each against a baseline of the
// text table alone (the workbook written from the same 10,000 prepared
// entries, and read back), with no tree; and the opening of the dialog on
// the texts and their tree, against a plain insertion of 10,000 items into
// the tree records. Goals: export and import at most 1.5 times their
// baselines, the opening at most 2 times its baseline.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/TextEditorBenchTexts.h"
#include "editor/controls/TriggerTree.h"
#include "editor/dialogs/ImportTextsDlg.h"
#include "editor/dialogs/TextEditorDlg.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/TextTable.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"

namespace {

using namespace text_bench;

SBenchData& Bench() {
  static SBenchData bench;
  return bench;
}

void BM_ExportTextsAndTree(benchmark::State& state) {
  SBenchData& bench = Bench();
  for (auto _ : state) {
    CTextTable table;
    ExportLanguageTexts(table, bench.data.GetLanguageTexts(), "");
    std::vector<char> workbook;
    table.ExportExcelXmlToMemory(workbook, false);
    std::string tree = bench.data.GetTreeData().GetText();
    benchmark::DoNotOptimize(workbook.size() + tree.size());
  }
}
BENCHMARK(BM_ExportTextsAndTree)->Unit(benchmark::kMillisecond);

void BM_ExportTableBaseline(benchmark::State& state) {
  CTextTable prepared;
  for (int i = 0; i < kTexts; ++i) {
    STextEntry entry;
    entry.text = ("Line " + std::to_string(i) + "\nand the second line").c_str();
    entry.translation = entry.text;
    entry.category = kTextUnusedCategory;
    prepared.SetEntry(("TE." + TextId(i)).c_str(), entry);
  }
  for (auto _ : state) {
    std::vector<char> workbook;
    prepared.ExportExcelXmlToMemory(workbook, false);
    benchmark::DoNotOptimize(workbook.size());
  }
}
BENCHMARK(BM_ExportTableBaseline)->Unit(benchmark::kMillisecond);

void BM_ImportTextsAndTree(benchmark::State& state) {
  SBenchData& bench = Bench();
  TriggerEditorData target;
  for (auto _ : state) {
    std::string error;
    const bool read = ImportTextFiles(target, nullptr, bench.workbook.data(), static_cast<int>(bench.workbook.size()),
                                      bench.tree, false, &error);
    benchmark::DoNotOptimize(read);
  }
  if (target.GetLanguageTexts().GetCount() != kTexts) state.SkipWithError("the import lost texts");
}
BENCHMARK(BM_ImportTextsAndTree)->Unit(benchmark::kMillisecond);

void BM_ImportTableBaseline(benchmark::State& state) {
  SBenchData& bench = Bench();
  for (auto _ : state) {
    CTextTable table;
    table.LoadExcelXml(bench.workbook.data(), static_cast<int>(bench.workbook.size()), true);
    benchmark::DoNotOptimize(table.GetCount());
  }
}
BENCHMARK(BM_ImportTableBaseline)->Unit(benchmark::kMillisecond);

void EndOpenedDialog(void*) {
  if (HWND dialog = XxxRunningModalDialog()) EndDialog(dialog, IDCANCEL);
}

void BM_OpenTheDialog(benchmark::State& state) {
  SBenchData& bench = Bench();
  TextEditorDlg dialog(&bench.data);
  dialog.SetTreeData(bench.tree.c_str());
  XxxSetPumpHook(&EndOpenedDialog, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(dialog.DoModal());
  XxxSetPumpHook(nullptr, nullptr);
}
BENCHMARK(BM_OpenTheDialog)->Unit(benchmark::kMillisecond);

void BM_InsertItemsBaseline(benchmark::State& state) {
  const std::vector<std::string> names = TextNames();
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 400, 400, nullptr, nullptr);
  CTreeCtrlEx tree;
  tree.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 70);
  for (auto _ : state) {
    InsertTextItems(tree, names);
    benchmark::DoNotOptimize(tree.GetCount());
  }
}
BENCHMARK(BM_InsertItemsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
