// Trigger texts as the trigger editor's trees read them: the libraries
// (save folder), the command catalogue (install folder) and a scenario's
// trigger tree. The input is read as tree text into a headless tree and
// written back, and that text is read and written once more. Then
// it is read as a catalogue under "Basic Commands", and as the text
// editor's folder tree. Seeds: folders, triggers and both block kinds in
// both cases, disabled items, long lines with and without ")", menu blocks
// with and without their end, deep nesting and stray end keywords.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/triggereditor/TriggerText.h"
#include "editor/controls/TriggerTree.h"
#include "fuzz/FuzzTarget.h"

namespace {

class CFuzzMenus : public ITriggerArgumentMenus {
 public:
  int CreateMenu(const std::string&) override { return count++; }
  void AddEntry(int, const std::string&, int, double) override {}
  int count = 0;
};

CWnd* FuzzParent() {
  static CWnd* parent = [] {
    auto* window = new CWnd();
    if (!window->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr))
      std::abort();
    return window;
  }();
  return parent;
}

std::string ReadAndWrite(CTreeCtrlEx& tree, const std::string& text) {
  tree.DeleteAllItems();
  HTREEITEM root = tree.InsertTreeItem(TVI_ROOT, "ScenarioTriggers", TVI_LAST, 0, 0, 4);
  CTreeBuildCursor cursor(&tree);
  cursor.ReadText(root, text.c_str());
  TriggerText written;
  TreeToText(written, tree, root);
  (void)written.CountTriggers();
  (void)written.GetTriggerNameAt(static_cast<int>(text.size() / 2));
  (void)written.GetTriggerNameContaining("(");
  (void)written.FirstUnknownLocation({"Ford"});
  return written.text.GetText();
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_tree_text) {
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  static CTreeCtrlEx tree;
  static bool made = tree.Create(WS_VISIBLE, CRect(0, 0, 100, 100), FuzzParent(), 60) != FALSE;
  if (!made) std::abort();
  // What the writer made is read once more.
  (void)ReadAndWrite(tree, ReadAndWrite(tree, text));
  tree.DeleteAllItems();
  HTREEITEM root = tree.InsertTreeItem(TVI_ROOT, kTriggerCatalogueRoot, TVI_LAST, 0, 0, 4);
  TriggerCommandList commands;
  CFuzzMenus menus;
  CTreeBuildCursor catalogue(&tree, &commands, &menus);
  catalogue.ReadText(root, text.c_str());
  tree.DeleteAllItems();
  HTREEITEM folders = tree.InsertTreeItem(TVI_ROOT, "Texts", TVI_LAST, 0, 0, 4);
  CTreeBuildCursor textTree(&tree);
  textTree.ReadTextTree(folders, text.c_str());
  tree.DeleteAllItems();
  FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_tree_text) {
  FuzzSeeds seeds;
  std::string longLine(250, 'x');
  longLine[50] = ')';
  longLine[150] = ')';
  longLine[240] = ')';
  std::string deep;
  for (int i = 0; i < 80; ++i) deep += "folder_start F\ncondition_start C\n";
  const std::string texts[] = {
      "folder_start Opening\ntrigger_start Trigger: \"Start\"\ncondition_start AND \"Condition\"\n(GameTime) >= 5\n"
      "condition_end AND \"Condition\"\nACTION_START \"Action\"\nWriteSimpleText \"Don't go\" 'Ford'\n"
      "ACTION_END \"Action\"\ntrigger_end Trigger: \"Start\"\nDISABLEDTRIGGER_START Trigger: \"Off\"\n"
      "DISABLEDCONDITION_START OR\n(Check 1)\nDISABLEDCONDITION_END OR\ndisabledaction_start Action\nDelay 4\n"
      "disabledaction_end Action\nDISABLEDTRIGGER_END Trigger: \"Off\"\nfolder_end Opening\n",
      "action_start A\r\n" + longLine + "\r\n" + std::string(400, 'z') + "\r\naction_end A\r\n",
      "folder_end\nTRIGGER_END\naction Late\nDelay 1\nFolder_start Mixed\n// comment\n\n\nMENU_END\n",
      "MENU MBOOLEAN TRUE 1\nTRUE 1\nFALSE\nMENU_END MBOOLEAN\nCONDITION\nCheck MBOOLEAN DWORD\nACTION\n"
      "Delay DWORD\nMENU MOPEN\nLEFT 1",
      deep,
      "condition_start " + std::string(2000, 'W') + "\n" + std::string(1500, ')') + "\n",
  };
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
