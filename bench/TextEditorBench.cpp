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

constexpr int kTexts = 10000;
constexpr int kPerFolder = 100;

std::string TextId(int i) { return "Text" + std::to_string(10000 + i); }

std::string MakeTexts() {
  std::string out;
  for (int i = 0; i < kTexts; ++i) {
    out += TextId(i) + "<N>Line " + std::to_string(i) + "\xAB\r\nand the second line<F><B>";
  }
  return out;
}

std::string MakeTree() {
  std::string tree;
  for (int i = 0; i < kTexts; ++i) {
    if (i % kPerFolder == 0) tree += "folder_start Folder " + std::to_string(i / kPerFolder) + "\n";
    tree += TextId(i) + "\n";
    if (i % kPerFolder == kPerFolder - 1) tree += "folder_end Folder " + std::to_string(i / kPerFolder) + "\n";
  }
  return tree;
}

struct SBenchData {
  TriggerEditorData data;
  std::string texts = MakeTexts();
  std::string tree = MakeTree();
  std::vector<char> workbook;
  SBenchData() {
    data.SetTextData(texts.c_str());
    data.GetLanguageTexts().Load(texts.c_str());
    data.SetTreeData(tree.c_str());
    CTextTable table;
    ExportLanguageTexts(table, data.GetLanguageTexts(), "");
    table.ExportExcelXmlToMemory(workbook, false);
  }
};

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
  std::vector<std::string> names;
  for (int i = 0; i < kTexts; ++i) names.push_back(TextId(i));
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 400, 400, nullptr, nullptr);
  CTreeCtrlEx tree;
  tree.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 70);
  for (auto _ : state) {
    tree.DeleteAllItems();
    HTREEITEM root = tree.InsertTreeItem(TVI_ROOT, "TextEditorTree", TVI_LAST, 0, 0, 4);
    HTREEITEM folder = nullptr;
    for (int i = 0; i < kTexts; ++i) {
      if (i % kPerFolder == 0) folder = tree.InsertTreeItem(root, "Folder", TVI_LAST, 0, 0, 4);
      tree.InsertTreeItem(folder, names[static_cast<std::size_t>(i)].c_str(), TVI_LAST, 3, 3, 8);
    }
    benchmark::DoNotOptimize(tree.GetCount());
  }
}
BENCHMARK(BM_InsertItemsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
