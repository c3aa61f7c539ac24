// The free names of dropped triggers, quests and objectives: the names the
// target tree keeps from drop to drop give the same texts as a walk over
// the whole tree before each drop with the plain search (each candidate
// "name", "name#1", "name#2" ... looked for in every listed trigger text),
// whatever happened to the tree in between.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/controls/TreeDragDrop.h"
#include "editor/controls/TriggerNameIndex.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"

namespace triggerdropnames {

struct SDropNameEntry {
  std::string text;
  int kind;
};
using DropNameList = std::vector<SDropNameEntry>;

std::string DropNameBetweenQuotes(const std::string& text) {
  const std::size_t first = text.find('"');
  if (first == std::string::npos) return std::string();
  const std::size_t second = text.find('"', first + 1);
  if (second == std::string::npos) return std::string();
  return text.substr(first + 1, second - first - 1);
}

// The names a walk over the whole tree lists.
void DropNamesWalk(CTriggerTreeCtrl& tree, HTREEITEM item, DropNameList* out) {
  for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
    const std::string text = tree.GetItemText(item).GetString();
    const int kind = tree.GetItemKind(item);
    if (CTriggerTreeCtrl::IsNamedItem(text, kind)) out->push_back({text, kind});
    DropNamesWalk(tree, tree.GetChildItem(item), out);
  }
}

DropNameList DropNamesOf(CTriggerTreeCtrl& tree) {
  DropNameList names;
  DropNamesWalk(tree, tree.GetRootItem(), &names);
  return names;
}

// The text an item gets when pasted, worked out with the plain search over
// the list (which takes a renamed trigger's new text).
std::string DropNamePlainSearch(DropNameList& names, std::string text, int kind) {
  if (kind == kTriggerItemTrigger && text.find("Trigger: ") != std::string::npos) {
    const std::string oldName = DropNameBetweenQuotes(text);
    std::string candidate = oldName;
    int n = 0;
    bool clash = true;
    while (clash) {
      clash = false;
      for (const SDropNameEntry& entry : names) {
        if (entry.kind != kTriggerItemTrigger || std::strstr(entry.text.c_str(), candidate.c_str()) == nullptr) continue;
        if (const std::size_t hash = candidate.find('#'); hash != std::string::npos) candidate.erase(hash);
        candidate += "#" + std::to_string(++n);
        clash = true;
        break;
      }
    }
    if (candidate != oldName && !oldName.empty()) {
      const std::size_t at = text.find(oldName);
      if (at != std::string::npos) text.replace(at, oldName.size(), candidate);
    }
    if (candidate != oldName) names.push_back({text, kTriggerItemTrigger});
    return text;
  }
  if (kind == kTriggerItemActionLine &&
      (text.find("CreateQuest") != std::string::npos || text.find("AddObjective") != std::string::npos)) {
    bool anyLine = false;
    for (const SDropNameEntry& entry : names) anyLine = anyLine || entry.kind == kTriggerItemActionLine;
    const std::size_t at = text.find("ID: \"");
    if (anyLine && at != std::string::npos) {
      const std::size_t end = text.find('"', at + 5);
      if (end != std::string::npos) text.replace(at, end + 1 - at, "ID: \"text\"");
    }
  }
  return text;
}

// The texts of item's subtree, depth first.
void DropNamesTexts(CTriggerTreeCtrl& tree, HTREEITEM item, std::vector<std::string>* out) {
  out->push_back(tree.GetItemText(item).GetString());
  for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
    DropNamesTexts(tree, child, out);
  }
}

// The texts the plain search gives the subtree of item (of another tree),
// depth first, as a drop copies it.
void DropNamesExpected(CTriggerTreeCtrl& tree, HTREEITEM item, DropNameList& names, std::vector<std::string>* out) {
  out->push_back(DropNamePlainSearch(names, tree.GetItemText(item).GetString(), tree.GetItemKind(item)));
  for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
    DropNamesExpected(tree, child, names, out);
  }
}

class TriggerTreeDropNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 600, 500, nullptr, nullptr));
    m_Owner.window = &m_Parent;
    ASSERT_TRUE(m_Target.Create(&m_Owner, 1101, kTriggerRoleTriggers));
    ASSERT_TRUE(m_Source.Create(&m_Owner, 1102, kTriggerRoleTriggers));
    m_TargetRoot = m_Target.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
    m_Folder = m_Target.InsertTreeItem(m_TargetRoot, "\"Folder\"", TVI_LAST, 0, 0, kTriggerItemFolder);
    for (const char* name : {"Intro", "Intro#2", "Attack#12", "unnamed", "Dropped2"}) AddTrigger(m_Target, m_TargetRoot, name);
    m_SourceRoot = m_Source.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
  }
  void TearDown() override { XxxMfcFreeTemporaryObjects(); }

  // A trigger with a condition block and an action block holding one line.
  static HTREEITEM AddTrigger(CTriggerTreeCtrl& tree, HTREEITEM parent, const std::string& name,
                              const std::string& line = "WriteSimpleText \"hello\"") {
    HTREEITEM trigger = tree.InsertTreeItem(parent, ("Trigger: \"" + name + "\"").c_str(), TVI_LAST, 15, 15,
                                            kTriggerItemTrigger);
    tree.InsertTreeItem(trigger, "AND \"Condition\"", TVI_LAST, 9, 9, kTriggerItemCondition);
    HTREEITEM actions = tree.InsertTreeItem(trigger, "\"Action\"", TVI_LAST, 12, 12, kTriggerItemAction);
    tree.InsertTreeItem(actions, line.c_str(), TVI_LAST, 18, 18, kTriggerItemActionLine);
    return trigger;
  }

  HTREEITEM FindInTarget(const std::string& text) {
    for (HTREEITEM item = m_Target.FirstTreeItem(); item != nullptr; item = m_Target.NextTreeItem()) {
      if (m_Target.GetItemText(item) == CString(text.c_str())) return item;
    }
    return nullptr;
  }

  // The source item dropped on the target's item: the copy's texts are the
  // plain search's over a walk of the target made just before.
  void DropAndCompare(HTREEITEM source, HTREEITEM on, const std::string& label) {
    DropNameList names = DropNamesOf(m_Target);
    std::vector<std::string> expected;
    DropNamesExpected(m_Source, source, names, &expected);
    HTREEITEM inserted = InsertDropped(m_Source, source, m_Target, on);
    ASSERT_NE(inserted, nullptr) << label;
    std::vector<std::string> texts;
    DropNamesTexts(m_Target, inserted, &texts);
    EXPECT_EQ(texts, expected) << label;
    EXPECT_EQ(m_Target.GetNames().GetCount(), 0) << label;
  }

  CWnd m_Parent;
  CTriggerTreeOwner m_Owner;
  CTriggerTreeCtrl m_Target{"ScenarioTree"};
  CTriggerTreeCtrl m_Source{"GroupTree"};
  HTREEITEM m_TargetRoot = nullptr;
  HTREEITEM m_Folder = nullptr;
  HTREEITEM m_SourceRoot = nullptr;
};

TEST_F(TriggerTreeDropNamesTest, KeptNamesGiveThePlainSearchsTextsOverATableOfDrops) {
  enum class EStep { Drop, DropQuest, DropFolder, Delete, Rename, Move };
  struct SStep {
    EStep step;
    const char* a;
    const char* b;
  };
  const SStep steps[] = {
      {EStep::Drop, "Dropped", ""},         // a part of "Dropped2": "Dropped#1"
      {EStep::Drop, "Dropped", ""},         // "Dropped#2"
      {EStep::Drop, "Dropped", ""},         // "Dropped#3"
      {EStep::Drop, "Intro", ""},           // "Intro#1"
      {EStep::Drop, "Intro", ""},           // "#2" taken: "Intro#3"
      {EStep::Drop, "Intro#2", ""},         // cut at its "#": "Intro#4"
      {EStep::Drop, "intro", ""},           // the search minds the case: kept
      {EStep::Drop, "INTRO#1", ""},         // kept
      {EStep::Drop, "Attack", ""},          // "Attack#12" holds "#1" and "#12": "Attack#2"
      {EStep::Drop, "Attack#1", ""},        // "Attack#3"
      {EStep::Delete, "Trigger: \"Intro#1\"", ""},
      {EStep::Drop, "Intro", ""},           // the deleted name is free again: "Intro#1"
      {EStep::Rename, "Trigger: \"Dropped#2\"", "Trigger: \"Renamed\""},
      {EStep::Drop, "Dropped", ""},         // "Dropped#2"
      {EStep::Drop, "Renamed", ""},         // "Renamed#1"
      {EStep::Drop, "T", ""},               // a part of every trigger's text
      {EStep::Drop, "", ""},                // an empty name
      {EStep::Drop, "#", ""},
      {EStep::Drop, "unnamed", ""},         // never listed
      {EStep::Move, "Trigger: \"Intro#3\"", ""},
      {EStep::Drop, "Intro", ""},
      {EStep::DropQuest, "Q1", ""},         // no quest listed yet: kept
      {EStep::DropQuest, "Q2", ""},         // a quest listed: "text"
      {EStep::DropFolder, "Intro", "Intro"},  // both children searched in turn
      {EStep::Drop, "Intro", ""},
      {EStep::Delete, "Trigger: \"Dropped#1\"", ""},
      {EStep::Delete, "Trigger: \"Dropped#3\"", ""},
      {EStep::Drop, "Dropped", ""},
      {EStep::Drop, "Dropped", ""},
      {EStep::Drop, "Dropped", ""},
  };
  int index = 0;
  for (const SStep& s : steps) {
    const std::string label = std::to_string(index++) + ": " + s.a + " " + s.b;
    switch (s.step) {
      case EStep::Drop:
        DropAndCompare(AddTrigger(m_Source, m_SourceRoot, s.a), m_TargetRoot, label);
        break;
      case EStep::DropQuest:
        DropAndCompare(AddTrigger(m_Source, m_SourceRoot, "Quest", std::string("CreateQuest ID: \"") + s.a + "\" 1"),
                       m_TargetRoot, label);
        break;
      case EStep::DropFolder: {
        HTREEITEM folder = m_Source.InsertTreeItem(m_SourceRoot, "\"Dropped folder\"", TVI_LAST, 0, 0, kTriggerItemFolder);
        AddTrigger(m_Source, folder, s.a);
        AddTrigger(m_Source, folder, s.b);
        DropAndCompare(folder, m_TargetRoot, label);
        break;
      }
      case EStep::Delete: {
        HTREEITEM item = FindInTarget(s.a);
        ASSERT_NE(item, nullptr) << label;
        ASSERT_TRUE(m_Target.DeleteItem(item)) << label;
        break;
      }
      case EStep::Rename: {
        HTREEITEM item = FindInTarget(s.a);
        ASSERT_NE(item, nullptr) << label;
        ASSERT_TRUE(m_Target.SetItemText(item, s.b)) << label;
        break;
      }
      case EStep::Move: {
        HTREEITEM item = FindInTarget(s.a);
        ASSERT_NE(item, nullptr) << label;
        HTREEITEM moved = InsertDropped(m_Target, item, m_Target, m_Folder);
        ASSERT_NE(moved, nullptr) << label;
        EXPECT_EQ(m_Target.GetItemText(moved), CString(s.a)) << label;
        EXPECT_EQ(FindInTarget(s.a), moved) << label;
        break;
      }
    }
  }
  // A few of the answers by name.
  for (const char* text : {"Trigger: \"Dropped#1\"", "Trigger: \"Intro#4\"", "Trigger: \"intro\"",
                           "Trigger: \"Attack#2\"", "Trigger: \"Attack#3\"", "Trigger: \"Renamed#1\"",
                           "CreateQuest ID: \"text\" 1", "CreateQuest ID: \"Q1\" 1"}) {
    EXPECT_NE(FindInTarget(text), nullptr) << text;
  }
}

TEST_F(TriggerTreeDropNamesTest, ANameListedBeforeTheDropIsSearchedWithTheWalksNames) {
  // A caller that listed the names itself: the drop adds its walk to them
  // and empties the list afterwards, as before.
  m_Target.CollectNames();
  ASSERT_GT(m_Target.GetNames().GetCount(), 0);
  DropAndCompare(AddTrigger(m_Source, m_SourceRoot, "Intro"), m_TargetRoot, "listed");
  DropAndCompare(AddTrigger(m_Source, m_SourceRoot, "Intro"), m_TargetRoot, "kept afterwards");
}

// The drag state and the paste check ask the one rule table: the catalogue
// tree is known by the name it was made with as well as by its window's.
TEST_F(TriggerTreeDropNamesTest, TheDragStateKnowsTheCatalogueTreeByItsName) {
  CTriggerTreeCtrl commands("CommandTree");
  ASSERT_TRUE(commands.Create(&m_Owner, 1103, kTriggerRoleCommands));
  HTREEITEM basic = commands.InsertTreeItem(TVI_ROOT, kTriggerCatalogueRoot, TVI_LAST, 0, 0, kTriggerItemCatalogueRoot);
  HTREEITEM block = commands.InsertTreeItem(basic, "Action", TVI_LAST, 0, 0, kTriggerItemAction);
  HTREEITEM line = commands.InsertTreeItem(block, "Delay DWORD", TVI_LAST, 0, 0, kTriggerItemActionLine);
  HTREEITEM trigger = AddTrigger(m_Target, m_TargetRoot, "Target");
  HTREEITEM actions = m_Target.GetNextSiblingItem(m_Target.GetChildItem(trigger));
  HTREEITEM targetLine = m_Target.GetChildItem(actions);
  for (int mode : {kTreeDropTriggers, kTreeDropTexts}) {
    EXPECT_EQ(TreeDragDrop::Accepts(&m_Target, targetLine, &commands, line, mode), mode == kTreeDropTexts) << mode;
    EXPECT_EQ(AcceptsTreeDrop(&m_Target, targetLine, &commands, line, mode), mode == kTreeDropTexts) << mode;
  }
  EXPECT_TRUE(TreeDragDrop::Accepts(&commands, line, &m_Target, actions, kTreeDropTriggers));
  EXPECT_FALSE(TreeDragDrop::Accepts(&commands, block, &m_Target, trigger, kTreeDropTriggers));
}

TEST(TriggerNameIndexTest, CountersFollowTheTextsAddedAndTakenAway) {
  TriggerNameIndex index;
  EXPECT_FALSE(index.AnyTriggerContains(""));
  EXPECT_EQ(index.FirstFreeCounter("A"), 1);
  index.Add("Trigger: \"A#1\"", kTriggerItemTrigger);
  index.Add("Trigger: \"A#1\"", kTriggerItemTrigger);
  index.Add("Trigger: \"A#23\"", kTriggerItemTrigger);  // holds "A#2" and "A#23"
  index.Add("Trigger: \"XA#3\"", kTriggerItemTrigger);  // "A#3" inside
  index.Add("Trigger: \"A#04\"", kTriggerItemTrigger);  // no counter begins with 0
  index.Add("Trigger: \"B\"", kTriggerItemCondition);   // not a trigger
  EXPECT_EQ(index.GetTriggerCount(), 5);
  EXPECT_EQ(index.FirstFreeCounter("A"), 4);
  EXPECT_TRUE(index.AnyTriggerContains("A#0"));
  EXPECT_FALSE(index.AnyTriggerContains("B"));
  index.Remove("Trigger: \"A#1\"", kTriggerItemTrigger);
  EXPECT_EQ(index.FirstFreeCounter("A"), 4);  // still there once
  index.Remove("Trigger: \"A#1\"", kTriggerItemTrigger);
  EXPECT_EQ(index.FirstFreeCounter("A"), 1);
  index.Remove("Trigger: \"nothing\"", kTriggerItemTrigger);
  EXPECT_EQ(index.GetTriggerCount(), 3);
  index.Add("Trigger: \"A#1\"", kTriggerItemTrigger);
  EXPECT_EQ(index.FirstFreeCounter("A"), 4);
  index.Remove("Trigger: \"XA#3\"", kTriggerItemTrigger);
  EXPECT_EQ(index.FirstFreeCounter("A"), 3);
  EXPECT_TRUE(index.AnyTriggerContains("A#23"));
  index.Remove("Trigger: \"A#23\"", kTriggerItemTrigger);
  EXPECT_FALSE(index.AnyTriggerContains("A#23"));
  EXPECT_EQ(index.FirstFreeCounter("A"), 2);
  EXPECT_FALSE(index.HasLineEntry());
  index.Add("CreateQuest ID: \"Q\"", kTriggerItemActionLine);
  EXPECT_TRUE(index.HasLineEntry());
  index.Clear();
  EXPECT_TRUE(index.IsEmpty());
  EXPECT_EQ(index.FirstFreeCounter("A"), 1);
}

}  // namespace triggerdropnames
