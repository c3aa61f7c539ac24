// The group word of a condition line that reaches a condition block: a
// catalogue click, a drop from another tree, a paste, a move and a copied
// block each leave the line starting with "AND", "OR", "NAND" or "NOR",
// the word the game's trigger reader combines the block's lines by (a line
// without one is false there, so its trigger never fires). The stored form
// of such a trigger is pinned as written by hand, and the game's reader
// reads it back into one group of one line, combined by "AND".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/controls/TriggerTree.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/TriggerBlockParser.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerOperators.h"

namespace triggertreegroupword {

TEST(TriggerTreeGroupWord, ALineWithoutAGroupWordGetsAnd) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"(GameTime) >= 5", "AND (GameTime) >= 5"},
      {"AND (GameTime) >= 5", "AND (GameTime) >= 5"},
      {"OR (A) < 1", "OR (A) < 1"},
      {"NAND (A) < 1", "NAND (A) < 1"},
      {"NOR (A) < 1", "NOR (A) < 1"},
      // The game reads the text in capitals: any case is the word.
      {"and (A) < 1", "and (A) < 1"},
      {"Or (A) < 1", "Or (A) < 1"},
      {"  OR (A) < 1", "  OR (A) < 1"},
      // Only the whole first word counts.
      {"ANDX > 1", "AND ANDX > 1"},
      {"ORDER 1", "AND ORDER 1"},
      {"AND(A) < 1", "AND AND(A) < 1"},
      {"(AND) > 1", "AND (AND) > 1"},
      {"X", "AND X"},
      {"0", "AND 0"},
      // Nothing to combine.
      {"", ""},
      {"   ", "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(TriggerConditionLineWithGroupWord(c.line), c.expected) << c.line;
}

// The dialog's way of putting a clicked catalogue entry or a pasted item
// into a tree: through the drop rules and the drop.
class GroupWordOwner : public CTriggerTreeOwner {
 public:
  void InsertItems(CTriggerTreeCtrl& source, HTREEITEM sourceItem, CTriggerTreeCtrl& target, HTREEITEM item,
                   bool /*paste*/) override {
    if (sourceItem == nullptr || item == nullptr) return;
    if (!AcceptsTreeDrop(&source, sourceItem, &target, item, kTreeDropTriggerTrees)) return;
    InsertDropped(source, sourceItem, target, item);
  }
};

class TriggerTreeGroupWordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 500, nullptr,
                                  nullptr));
    m_Owner.window = &m_Parent;
    ASSERT_TRUE(m_Scenario.Create(&m_Owner, 1001, kTriggerRoleTriggers));
    ASSERT_TRUE(m_Group.Create(&m_Owner, 1002, kTriggerRoleTriggers));
    ASSERT_TRUE(m_Catalogue.Create(&m_Owner, 1010, kTriggerRoleCommands));
    ASSERT_TRUE(m_Clipboard.Create(&m_Owner, 1020, 2));
    m_Owner.scenarioTree = &m_Scenario;
    m_Owner.commandTree = &m_Catalogue;
    m_Owner.clipboardTree = &m_Clipboard;

    root = Add(m_Scenario, nullptr, kTriggerRootFolder, kTriggerItemFolder);
    greeting = Add(m_Scenario, root, "Trigger: \"Greeting\"", kTriggerItemTrigger, kTriggerImageOn);
    block = Add(m_Scenario, greeting, "AND \"Condition\"", kTriggerItemCondition);
    line = Add(m_Scenario, block, "AND (B) > 2", kTriggerItemConditionLine);
    other = Add(m_Scenario, greeting, "OR \"Other\"", kTriggerItemCondition);
    // A line as an older text may hold it, without its group word.
    bare = Add(m_Scenario, other, "X", kTriggerItemConditionLine);
    actions = Add(m_Scenario, greeting, "\"Action\"", kTriggerItemAction);
    Add(m_Scenario, actions, "Wait 3", kTriggerItemActionLine);
    lone = Add(m_Scenario, root, "Trigger: \"Lone\"", kTriggerItemTrigger, kTriggerImageOn);

    basic = Add(m_Catalogue, nullptr, kTriggerCatalogueRoot, kTriggerItemCatalogueRoot);
    HTREEITEM conditions = Add(m_Catalogue, basic, "Conditions", kTriggerItemFolder);
    // (The catalogue's "CONDITION" line opens a block without a name.)
    HTREEITEM commands = Add(m_Catalogue, conditions, "", kTriggerItemCondition);
    gameTime = Add(m_Catalogue, commands, "GameTime", kTriggerItemConditionLine);

    groupRoot = Add(m_Group, nullptr, kTriggerRootFolder, kTriggerItemFolder);
    HTREEITEM copied = Add(m_Group, groupRoot, "Trigger: \"Copied\"", kTriggerItemTrigger, kTriggerImageOn);
    groupBlock = Add(m_Group, copied, "\"Pasted\"", kTriggerItemCondition);
    Add(m_Group, groupBlock, "(A) < 1", kTriggerItemConditionLine);
    Add(m_Group, groupBlock, "OR (C) == 0", kTriggerItemConditionLine);
  }
  void TearDown() override {
    m_Parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
  }

  static HTREEITEM Add(CTriggerTreeCtrl& tree, HTREEITEM parent, const char* text, int kind, int image = 0) {
    return tree.InsertTreeItem(parent != nullptr ? parent : TVI_ROOT, text, TVI_LAST, image, image, kind);
  }
  static std::string Text(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemText(item).GetString(); }
  static std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM c = tree.GetChildItem(parent); c != nullptr; c = tree.GetNextSiblingItem(c)) out.push_back(Text(tree, c));
    return out;
  }
  // A clipboard holding one condition line of the text.
  HTREEITEM CopiedLine(const char* text) {
    m_Clipboard.DeleteAllItems();
    return Add(m_Clipboard, nullptr, text, kTriggerItemConditionLine);
  }
  // A drop as the drag ends it: only where the rules let it.
  HTREEITEM Drop(CTriggerTreeCtrl& S, HTREEITEM s, HTREEITEM t) {
    if (!AcceptsTreeDrop(&S, s, &m_Scenario, t, kTreeDropTriggerTrees)) return nullptr;
    return InsertDropped(S, s, m_Scenario, t);
  }

  CWnd m_Parent;
  GroupWordOwner m_Owner;
  CTriggerTreeCtrl m_Scenario{"ScenarioTree"};
  CTriggerTreeCtrl m_Group{"GroupTree"};
  CTriggerTreeCtrl m_Catalogue{"CommandTree"};
  CTriggerTreeCtrl m_Clipboard{"copytree"};
  HTREEITEM root{}, greeting{}, block{}, line{}, other{}, bare{}, actions{}, lone{};
  HTREEITEM basic{}, gameTime{}, groupRoot{}, groupBlock{};
};

TEST_F(TriggerTreeGroupWordTest, ACatalogueClickIntoATriggerWithoutConditionsMakesAnAndLine) {
  m_Scenario.SelectItem(lone);
  m_Catalogue.AddCatalogueEntry(gameTime);
  ASSERT_EQ(Children(m_Scenario, lone), std::vector<std::string>{kTriggerCatalogueConditionBlock});
  EXPECT_EQ(Children(m_Scenario, m_Scenario.GetChildItem(lone)), std::vector<std::string>{"AND (GameTime)"});
}

TEST_F(TriggerTreeGroupWordTest, ACatalogueClickOnABlockMakesAnAndLineAndOnALineJoinsIt) {
  m_Scenario.SelectItem(block);
  m_Catalogue.AddCatalogueEntry(gameTime);
  EXPECT_EQ(Children(m_Scenario, block), (std::vector<std::string>{"AND (B) > 2", "AND (GameTime)"}));
  // Joined into a line's expression it is no line of its own: no word.
  m_Scenario.SelectItem(line);
  m_Catalogue.AddCatalogueEntry(gameTime);
  EXPECT_EQ(Children(m_Scenario, block), (std::vector<std::string>{"AND (B) > 2 + (GameTime)", "AND (GameTime)"}));
}

TEST_F(TriggerTreeGroupWordTest, DropsAndPastesIntoABlockStartWithAGroupWord) {
  enum { kOnBlock, kOnOther, kOnLine };
  const struct {
    const char* name;
    const char* copied;  // a clipboard line; null: the catalogue's GameTime
    int target;
    std::vector<std::string> expected;  // the target's block's lines afterwards
  } cases[] = {
      {"a catalogue entry dragged", nullptr, kOnBlock, {"AND (B) > 2", "AND (GameTime)"}},
      {"a pasted line with its word", "OR (A) < 1", kOnBlock, {"AND (B) > 2", "OR (A) < 1"}},
      {"a pasted NAND line", "NAND (A) < 1", kOnOther, {"X", "NAND (A) < 1"}},
      {"a pasted line without parentheses", "Y", kOnOther, {"X", "AND (Y)"}},
      {"a pasted line onto a line, as a line of its own", "LANDED 1", kOnLine, {"AND (B) > 2", "AND LANDED 1"}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    CTriggerTreeCtrl& from = c.copied != nullptr ? m_Clipboard : m_Catalogue;
    HTREEITEM item = c.copied != nullptr ? CopiedLine(c.copied) : gameTime;
    HTREEITEM target = c.target == kOnBlock ? block : c.target == kOnOther ? other : line;
    ASSERT_NE(Drop(from, item, target), nullptr) << c.name;
    EXPECT_EQ(Children(m_Scenario, c.target == kOnOther ? other : block), c.expected) << c.name;
  }
}

TEST_F(TriggerTreeGroupWordTest, AMovedLineAndACopiedBlockCarryTheWordToo) {
  // The old line without its word, moved into the first block.
  ASSERT_NE(Drop(m_Scenario, bare, block), nullptr);
  EXPECT_EQ(Children(m_Scenario, block), (std::vector<std::string>{"AND (B) > 2", "AND X"}));
  EXPECT_TRUE(Children(m_Scenario, other).empty());
  // A block of another tree, with a line with and one without its word.
  ASSERT_NE(Drop(m_Group, groupBlock, greeting), nullptr);
  HTREEITEM pasted = nullptr;
  for (HTREEITEM c = m_Scenario.GetChildItem(greeting); c != nullptr; c = m_Scenario.GetNextSiblingItem(c))
    if (Text(m_Scenario, c) == "AND \"Pasted\"") pasted = c;
  ASSERT_NE(pasted, nullptr) << ::testing::PrintToString(Children(m_Scenario, greeting));
  EXPECT_EQ(Children(m_Scenario, pasted), (std::vector<std::string>{"AND (A) < 1", "OR (C) == 0"}));
}

TEST_F(TriggerTreeGroupWordTest, AConditionInAnActionBlockGetsNoWord) {
  // An expression line of the action part, not a condition.
  ASSERT_NE(Drop(m_Catalogue, gameTime, actions), nullptr);
  EXPECT_EQ(Children(m_Scenario, actions), (std::vector<std::string>{"Wait 3", "(GameTime)"}));
}

// The tree text of a trigger whose condition came from the catalogue, as
// the trigger editor's writer gives it, and that text as the game reads it.
TEST_F(TriggerTreeGroupWordTest, TheStoredTriggerIsOneTheGameCombinesByAnd) {
  m_Scenario.DeleteAllItems();
  root = Add(m_Scenario, nullptr, kTriggerRootFolder, kTriggerItemFolder);
  m_Scenario.SelectItem(root);
  m_Catalogue.AddCatalogueEntry(gameTime);
  HTREEITEM made = m_Scenario.FindLastTrigger();
  ASSERT_NE(made, nullptr);
  HTREEITEM condition = m_Scenario.GetChildItem(made);
  ASSERT_NE(condition, nullptr);
  HTREEITEM lineItem = m_Scenario.GetChildItem(condition);
  ASSERT_NE(lineItem, nullptr);
  // The words as the user sets them: the comparison and the number.
  ASSERT_TRUE(m_Scenario.SetItemText(lineItem, (Text(m_Scenario, lineItem) + " >= 5").c_str()));
  HTREEITEM action = m_Scenario.GetNextSiblingItem(condition);
  ASSERT_NE(action, nullptr);
  Add(m_Scenario, action, "WriteSimpleText \"Hello\"", kTriggerItemActionLine);
  // Every item shown closed: the writer's keywords in capitals.
  for (HTREEITEM item : {root, made, condition, action}) m_Scenario.SetItemState(item, 0, 0xFFu);

  TriggerText written;
  TreeToText(written, m_Scenario, root);
  const std::string kStored =
      "TRIGGER_START Trigger: \"unnamed\"\n"
      "CONDITION_START AND \"Condition\"\n"
      "AND (GameTime) >= 5\n"
      "CONDITION_END AND \"Condition\"\n"
      "ACTION_START \"Action\"\n"
      "WriteSimpleText \"Hello\"\n"
      "ACTION_END \"Action\"\n"
      "TRIGGER_END Trigger: \"unnamed\"\n";
  EXPECT_EQ(std::string(written.GetText()), kStored);

  // The game reads the text in capitals, block by block.
  const struct {
    const char* name;
    std::string text;
    BYTE logic;
  } cases[] = {
      {"as the editor stores it", kStored, kTrigOpAnd},
      {"the line without its word", std::string(kStored).replace(kStored.find("AND (GameTime)"), 4, ""), kTrigOpNone},
  };
  for (const auto& c : cases) {
    std::string block = c.text;
    std::transform(block.begin(), block.end(), block.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    block = block.substr(0, block.find("TRIGGER_END"));
    ScenarioTrigger trigger(nullptr);
    DWORD unnamed = 0;
    ParseTriggerHeader(trigger, block, &unnamed);
    TriggerCondGroup* top = trigger.m_Conditions.GetRoot();
    ASSERT_EQ(top->GetChildren().GetCount(), 1) << c.name;
    auto* group = static_cast<TriggerCondGroup*>(top->GetChildren().GetHead());
    EXPECT_EQ(group->m_Logic, kTrigOpAnd) << c.name;
    ASSERT_EQ(group->GetChildren().GetCount(), 1) << c.name;
    auto* read = static_cast<TriggerCondLine*>(group->GetChildren().GetHead());
    EXPECT_EQ(read->m_Logic, c.logic) << c.name;
    EXPECT_EQ(read->m_Compare, kTrigOpGreaterEqual) << c.name;
    // With no group word the game's combination of the line is false,
    // whatever the line's own value.
    EXPECT_EQ(CombineTriggerConditions(true, read->m_Logic, true), c.logic == kTrigOpAnd) << c.name;
  }
}

}  // namespace triggertreegroupword
