// The text editor's benchmarks' texts: 10,000 language texts in folders
// of 100 with their folder tree, loaded into the trigger editor's data, and
// their export as a workbook; and the baseline's plain insertion of as many
// items (in as many folders) into the tree records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/controls/TriggerTree.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/TextTable.h"

namespace text_bench {

inline constexpr int kTexts = 10000;
inline constexpr int kPerFolder = 100;

inline std::string TextId(int i) { return "Text" + std::to_string(10000 + i); }

inline std::string MakeTexts() {
  std::string out;
  for (int i = 0; i < kTexts; ++i) {
    out += TextId(i) + "<N>Line " + std::to_string(i) + "\xAB\r\nand the second line<F><B>";
  }
  return out;
}

inline std::string MakeTree() {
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

// The texts' names, made before the baseline's loop.
inline std::vector<std::string> TextNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kTexts; ++i) names.push_back(TextId(i));
  return names;
}

// The tree emptied, then a root, the folders and the texts' items inserted.
inline void InsertTextItems(CTreeCtrlEx& tree, const std::vector<std::string>& names) {
  tree.DeleteAllItems();
  HTREEITEM root = tree.InsertTreeItem(TVI_ROOT, "TextEditorTree", TVI_LAST, 0, 0, 4);
  HTREEITEM folder = nullptr;
  for (int i = 0; i < kTexts; ++i) {
    if (i % kPerFolder == 0) folder = tree.InsertTreeItem(root, "Folder", TVI_LAST, 0, 0, 4);
    tree.InsertTreeItem(folder, names[static_cast<std::size_t>(i)].c_str(), TVI_LAST, 3, 3, 8);
  }
}

}  // namespace text_bench
