// The text editor's import of a translator's pair: the input up to its
// first zero byte is the spreadsheet-XML text table, the rest the ".trig"
// tree file. Both are imported into a trigger editor's texts, in place of
// the current ones and appended to them; the tree data is then read into a
// headless tree. A refused table changes nothing; an accepted one leaves a
// store whose ids and texts hold none of its record markers.
// Seeds: a hand-made translated table with a CR LF text, a lower-case
// "te." entry and a foreign entry; the editor's own export of two texts;
// trees with folders, stray end lines and deep nesting.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/controls/TriggerTree.h"
#include "editor/dialogs/ImportTextsDlg.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/TextTable.h"
#include "fuzz/FuzzTarget.h"

namespace {

CWnd* TextImportFuzzParent() {
  static CWnd* parent = [] {
    auto* window = new CWnd();
    if (!window->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr))
      std::abort();
    return window;
  }();
  return parent;
}

void CheckTextImportStore(LanguageTextStore& store) {
  for (const LanguageText* e = store.GetFirst(); e != nullptr; e = LanguageTextStore::GetNext(e)) {
    if (std::strstr(e->id.GetText(), "<N>") != nullptr || std::strstr(e->text.GetText(), "<B>") != nullptr) {
      std::abort();
    }
    if (e->id.GetLength() > kImportedTextIdLimit + 8) std::abort();
  }
}

}  // namespace

VORNA_FUZZ_TARGET(text_import) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const std::size_t split = strnlen(bytes, size);
  const std::string table(bytes, split);
  const std::string tree = split < size ? std::string(bytes + split + 1, size - split - 1) : std::string();
  static CTreeCtrlEx shown;
  static bool made = shown.Create(WS_VISIBLE, CRect(0, 0, 100, 100), TextImportFuzzParent(), 61) != FALSE;
  if (!made) std::abort();
  bool accepted = false;
  for (bool append : {false, true}) {
    TriggerEditorData editor;
    const char* before = "Intro<N>Hello<F><B>";
    editor.SetTextData(before);
    editor.GetLanguageTexts().Load(before);
    editor.SetTreeData("Intro\n");
    std::string error;
    const bool read = ImportTextFiles(editor, nullptr, table.data(), static_cast<int>(table.size()), tree, append,
                                      &error);
    CXxxString saved;
    LanguageTextStore& store = editor.GetLanguageTexts();
    if (!read) {
      store.Save(saved);
      if (std::strcmp(saved.GetText(), before) != 0 || std::strcmp(editor.GetTreeData().GetText(), "Intro\n") != 0) {
        std::abort();
      }
      continue;
    }
    accepted = true;
    CheckTextImportStore(store);
    shown.DeleteAllItems();
    HTREEITEM root = shown.InsertTreeItem(TVI_ROOT, "TextEditorTree", TVI_LAST, 0, 0, 4);
    CTreeBuildCursor cursor(&shown);
    cursor.ReadTextTree(root, editor.GetTreeData().GetText());
    TriggerText written;
    TreeToText(written, shown, root);
    store.Save(saved);
    CTextTable exported;
    ExportLanguageTexts(exported, store, written.GetText());
  }
  shown.DeleteAllItems();
  if (accepted) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(text_import) {
  FuzzSeeds seeds;
  auto cell = [](const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; };
  const std::string head =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Sheet1\"><Table><Row>" +
      cell("Text to translate") + cell("Translated text (Edit only this column)") + cell("Text identifier") +
      cell("Category") + "</Row><Row>" + cell("Notes") + "</Row><Row/>";
  const std::string rows = "<Row>" + cell("Hello") + cell("Hello&#13;&#10;World") + cell("TE.Intro") +
                           cell("Quest Title") + "</Row><Row>" + cell("Hint") + cell("Beeil dich") + cell("TE.Hint") +
                           "</Row><Row>" + cell("lower") + cell("lower") + cell("te.Lower") + "</Row><Row>" +
                           cell("m") + cell("M") + cell("Menu.Quit") + "</Row>";
  const std::string handMade = head + rows + "</Table></Worksheet></Workbook>\n";
  std::string deep;
  for (int i = 0; i < 80; ++i) deep += "folder_start F" + std::to_string(i) + "\n";
  deep += "Intro\n";
  const std::string trees[] = {"folder_start Imported\nIntro\nHint\nfolder_end Imported\n", "Intro\nHint\n",
                               "folder_end\nFOLDER_START Closed\nIntro\n", deep};
  for (const std::string& tree : trees) {
    std::string input = handMade;
    input.push_back('\0');
    input += tree;
    seeds.emplace_back(input.begin(), input.end());
  }
  // The editor's own export of two texts, one of two lines.
  LanguageTextStore store;
  store.Load("Intro<N>Hello\xAB\r\nWorld<F><B>Lost<N>caf\xE9<F><B>");
  CTextTable table;
  ExportLanguageTexts(table, store, "\nWriteLanguageText \"Intro\"\n");
  std::vector<char> exported;
  table.ExportExcelXmlToMemory(exported, false);
  std::string input(exported.begin(), exported.end());
  input.push_back('\0');
  input += "Intro\nLost\n";
  seeds.emplace_back(input.begin(), input.end());
  return seeds;
}
