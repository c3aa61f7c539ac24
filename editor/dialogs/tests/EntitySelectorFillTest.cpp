// The entity selector's tree on larger tables: every type's leaf lands
// where a plain walk over each parent's children finds its group path's
// parts (the first child of that text in any case, a folder or a leaf,
// else a new folder at the end), for groups in mixed case, a type's leaf
// that a later group names as a folder, empty parts and hundreds of types
// whose groups are spread over the table.
#include <gtest/gtest.h>

#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/EntityTreeSelectorDlg.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"

namespace entity_selector_fill_test {

// The model the tree is checked against: each part searched among the
// children in order.
struct SModelItem {
  std::string text;
  int data = 0;
  std::vector<std::unique_ptr<SModelItem>> children;
};

SModelItem* ModelChild(SModelItem* parent, const std::string& text, int data, bool search) {
  if (search)
    for (const std::unique_ptr<SModelItem>& child : parent->children)
      if (strcasecmp(child->text.c_str(), text.c_str()) == 0) return child.get();
  parent->children.push_back(std::make_unique<SModelItem>());
  parent->children.back()->text = text;
  parent->children.back()->data = data;
  return parent->children.back().get();
}

void ModelType(SModelItem* root, const std::string& group, const std::string& show, int index) {
  SModelItem* parent = root;
  if (!group.empty()) {
    size_t start = 0;
    while (start <= group.size()) {
      size_t end = group.find('\\', start);
      if (end == std::string::npos) end = group.size();
      parent = ModelChild(parent, group.substr(start, end - start), 0, true);
      start = end + 1;
    }
  } else if (show == "Null Entity") {
    return;
  }
  ModelChild(parent, show, index, false);
}

void ModelLines(const SModelItem& item, int depth, std::vector<std::string>* lines) {
  for (const std::unique_ptr<SModelItem>& child : item.children) {
    lines->push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + child->text +
                     (child->data != 0 ? "=" + std::to_string(child->data) : ""));
    ModelLines(*child, depth + 1, lines);
  }
}

void TreeLines(CTreeCtrl& tree, HTREEITEM parent, int depth, std::vector<std::string>* lines) {
  for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
    lines->push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + tree.GetItemText(item).GetString() +
                     (tree.GetItemData(item) != 0 ? "=" + std::to_string(tree.GetItemData(item)) : ""));
    TreeLines(tree, item, depth + 1, lines);
  }
}

struct SFillRun {
  CEntityTreeSelectorDlg* dialog = nullptr;
  std::vector<std::string> lines;
  bool read = false;
};

void ReadTreeAndEnd(void* context) {
  auto* run = static_cast<SFillRun*>(context);
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || run->read) return;
  run->read = true;
  TreeLines(run->dialog->GetTree(), nullptr, 0, &run->lines);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

class EntitySelectorFillTest : public ::testing::Test {
 protected:
  void TearDown() override { XxxSetPumpHook(nullptr, nullptr); }

  // Types from index 3 on (0 to 2 are never listed).
  void Add(const std::string& group, const std::string& show) {
    if (types_.empty()) types_.resize(3);
    types_.emplace_back();
    SEntityType& type = types_.back();
    type.strGroupName = group.c_str();
    type.szShowName = show.c_str();
    type.bShowGroupInScenarioEditor = 1;
    type.etiIndex.index = static_cast<LONG>(types_.size() - 1);
    type.etiIndex.dwUniqueId = 7000u + static_cast<DWORD>(types_.size());
    ModelType(&model_, group, show, static_cast<int>(types_.size() - 1));
  }

  std::vector<std::string> Fill() {
    CEntityTreeSelectorDlg dialog;
    dialog.SetEntityTypes(types_.data(), static_cast<int>(types_.size()));
    SFillRun run;
    run.dialog = &dialog;
    XxxSetPumpHook(&ReadTreeAndEnd, &run);
    EXPECT_EQ(dialog.Run(false, 0), IDCANCEL);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(run.read);
    return run.lines;
  }

  std::vector<std::string> Expected() const {
    std::vector<std::string> lines;
    ModelLines(model_, 0, &lines);
    return lines;
  }

  std::vector<SEntityType> types_;
  SModelItem model_;
};

TEST_F(EntitySelectorFillTest, MixedCaseGroupsShareTheFirstSpellingsFolders) {
  Add("Human\\Units", "Knight");
  Add("HUMAN\\units", "Archer");
  Add("human\\Buildings", "Farm");
  Add("Horde\\Units", "Grunt");
  Add("hUMAN", "Hero");
  const std::vector<std::string> lines = Fill();
  EXPECT_EQ(lines, (std::vector<std::string>{"Human", "  Units", "    Knight=3", "    Archer=4", "  Buildings",
                                             "    Farm=5", "  Hero=7", "Horde", "  Units", "    Grunt=6"}));
  EXPECT_EQ(lines, Expected());
}

TEST_F(EntitySelectorFillTest, ALeafThatALaterGroupNamesTakesThatGroupsTypes) {
  Add("Human", "Units");         // a leaf "Units" below "Human"
  Add("Human\\UNITS", "Knight");  // found as the first child of that text
  Add("Human\\Units\\Elite", "Paladin");
  const std::vector<std::string> lines = Fill();
  EXPECT_EQ(lines, (std::vector<std::string>{"Human", "  Units=3", "    Knight=4", "    Elite", "      Paladin=5"}));
  EXPECT_EQ(lines, Expected());
}

TEST_F(EntitySelectorFillTest, EmptyPartsAreFoldersWithoutText) {
  Add("A\\\\B", "One");
  Add("A\\", "Two");
  Add("\\A", "Three");
  Add("A\\\\b", "Four");
  Add("", "Loose");
  Add("", "Null Entity");
  const std::vector<std::string> lines = Fill();
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "  ", "    B", "      One=3", "      Four=6", "    Two=4", "", "  A",
                                             "    Three=5", "Loose=7"}));
  EXPECT_EQ(lines, Expected());
}

TEST_F(EntitySelectorFillTest, HundredsOfTypesInInterleavedGroupsLandAsTheWalkPutsThem) {
  for (int i = 0; i < 600; ++i) {
    const std::string race = (i % 3 == 0 ? "Race " : i % 3 == 1 ? "RACE " : "race ") + std::to_string(i % 7);
    Add(race + "\\Kind " + std::to_string((i / 7) % 6), "Unit " + std::to_string(i % 50));
  }
  const std::vector<std::string> lines = Fill();
  // 7 races, 42 kinds and the 600 leaves.
  EXPECT_EQ(lines.size(), 7u + 42u + 600u);
  EXPECT_EQ(lines, Expected());
}

}  // namespace entity_selector_fill_test
