/*
 * Feeds trigger text to the parser and checks the condition tree and the action list it leaves in
 * a ScenarioTrigger. The fixture tests go through Parse, which builds a new trigger and runs
 * ParseTriggerHeader over the whole text. One counter is shared by the parses of a test, so the
 * order of the parses shows in the numbers given to unnamed triggers. The last two tests need no
 * trigger: they call the functions that cut a block or a line out of the text and follow the
 * position these move.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "triggers/TriggerBlockParser.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/tests/ScenarioTriggersTestSupport.h"

namespace {

class BlockParser : public ScenarioTriggerTest {
 protected:
  // The counter goes in by address, so several parses in one test carry on the same numbering.
  // gtest builds a new fixture for each test, which starts it at 0 again.
  ScenarioTrigger& Parse(std::string block) {
    ScenarioTrigger* trigger = new ScenarioTrigger(&Library());
    ParseTriggerHeader(*trigger, block, &m_dwCounter);
    return *trigger;
  }
  static int CountChildren(TriggerCondNode* node) { return node->GetChildren().GetCount(); }
  // Takes direct children only, counted from 0. The cast is not checked at run time, so a test
  // that goes on to a group or a line relies on the kind the text should have produced.
  static TriggerCondNode* Child(TriggerCondNode* node, int i) {
    return static_cast<TriggerCondNode*>(node->GetChildren().GetAt(i));
  }
  // The ids come in list order, so comparing the vectors checks the order of the actions as well
  // as their types.
  static std::vector<LONG> ActionTypes(ScenarioTrigger& trigger) {
    std::vector<LONG> types;
    for (CXxxLinkItem* link = trigger.m_Actions.GetHead(); link != nullptr; link = link->next)
      types.push_back(static_cast<ActionLine*>(link)->GetTypeId());
    return types;
  }
  // Actions of another type are passed over, because only a LogAction may be cast to read
  // m_iValue. A stray action therefore does not show in the result; ActionBlocks compares the
  // length of the list as well for that reason.
  static std::vector<LONG> LogValues(ScenarioTrigger& trigger) {
    std::vector<LONG> values;
    for (CXxxLinkItem* link = trigger.m_Actions.GetHead(); link != nullptr; link = link->next)
      if (static_cast<ActionLine*>(link)->GetTypeId() == LogAction::kTypeId)
        values.push_back(static_cast<LogAction*>(link)->m_iValue);
    return values;
  }

  // Grows by one for each name the parser has to make unique and stays as it is for a name it
  // keeps.
  DWORD m_dwCounter = 0;
};

// Start and end repeat the same logic word and label. As this is a plain character pointer, the
// tables wrap one operand in std::string before joining two pieces with +.
const char* const kEmptyGroup = "CONDITION_START AND CONDITION\nCONDITION_END AND CONDITION\n";

TEST_F(BlockParser, ConditionBlocks) {
  struct Case {
    const char* name;
    std::string body;
    int groups;
  } cases[] = {
      {"no condition block", "ACTION_START\nACTION_END\n", 0},
      {"one empty block", kEmptyGroup, 1},
      {"two blocks", std::string(kEmptyGroup) + kEmptyGroup, 2},
      {"disabled block first", std::string("DISABLEDCONDITION_START AND CONDITION\nDISABLEDCONDITION_END AND CONDITION\n") +
                                   kEmptyGroup, 0},
      {"disabled block after an enabled one",
       std::string(kEmptyGroup) + "DISABLEDCONDITION_START AND CONDITION\nDISABLEDCONDITION_END AND CONDITION\n", 0},
      {"block without its end", "CONDITION_START AND CONDITION\nAND (CHECK 1) == 1\n", 0},
  };
  // A disabled block costs the trigger its enabled condition blocks too, whether it stands before
  // or after them: both cases expect 0 groups although kEmptyGroup alone gives 1. A block without
  // its end is dropped together with the line it holds.
  for (const Case& c : cases) {
    ScenarioTrigger& trigger = Parse(Block("T", "", c.body));
    TriggerCondGroup* root = trigger.m_Conditions.GetRoot();
    EXPECT_EQ(CountChildren(root), c.groups) << c.name;
    for (int i = 0; i < c.groups; ++i) EXPECT_EQ(CountChildren(Child(root, i)), 0) << c.name;
    // An empty root evaluates to true, so a trigger left without condition blocks counts as
    // fulfilled.
    if (c.groups == 0) EXPECT_TRUE(trigger.m_Conditions.Evaluate()) << c.name;
  }
}

TEST_F(BlockParser, GroupHeaderAndLines) {
  ScenarioTrigger& trigger = Parse(Block("T", "",
                                         "CONDITION_START OR LABEL\n"
                                         "AND (RNDNUMBER MIN: 1 MAX: 6) >= 5\n"
                                         "OR (CHECK 2) < 3\n"
                                         "CONDITION_END OR LABEL\n"));
  TriggerCondGroup* group = static_cast<TriggerCondGroup*>(Child(trigger.m_Conditions.GetRoot(), 0));
  // The word behind CONDITION_START becomes the logic of the group and the rest of that line its
  // text. Here the label LABEL replaces the usual CONDITION, which shows that the text is free.
  EXPECT_EQ(group->m_Logic, kTrigOpOr);
  EXPECT_STREQ(group->m_strText.GetText(), "LABEL");
  ASSERT_EQ(CountChildren(group), 2);
  TriggerCondLine* line = static_cast<TriggerCondLine*>(Child(group, 0));
  // The leading word belongs to the line itself and is independent of the group: an AND line
  // stands in an OR group.
  EXPECT_EQ(line->m_Logic, kTrigOpAnd);
  EXPECT_EQ(line->m_Compare, kTrigOpGreaterEqual);
  ASSERT_EQ(line->m_Left.GetCount(), 1);
  // dynamic_cast gives null for any other value class, so the assertion behind it must stop the
  // test before the members are read.
  auto* random = dynamic_cast<TrigValueRndNumber*>(line->m_Left.GetFirst());
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->m_iMin, 1);
  EXPECT_EQ(random->m_iMax, 6);
  ASSERT_EQ(line->m_Right.GetCount(), 1);
  auto* number = dynamic_cast<TrigValueNumber*>(line->m_Right.GetFirst());
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->m_fValue, 5.0f);
  EXPECT_EQ(static_cast<TriggerCondLine*>(Child(group, 1))->m_Compare, kTrigOpLess);
}

// The comparison sign ends the left side even while its parenthesis is open, and the end of the
// line ends the right side. "(CHECK 2 >= (CHECK 1" thus gives 2 on the left and 1 on the right,
// and 2 >= 1 holds.
TEST_F(BlockParser, UnclosedParenthesesRunToTheEndOfTheirSide) {
  ScenarioTrigger& trigger = Parse(Block("T", "",
                                         "CONDITION_START AND CONDITION\n"
                                         "AND (CHECK 2 >= (CHECK 1\n"
                                         "CONDITION_END AND CONDITION\n"));
  TriggerCondNode* group = Child(trigger.m_Conditions.GetRoot(), 0);
  ASSERT_EQ(CountChildren(group), 1);
  TriggerCondLine* line = static_cast<TriggerCondLine*>(Child(group, 0));
  EXPECT_EQ(line->m_Compare, kTrigOpGreaterEqual);
  ASSERT_EQ(line->m_Left.GetCount(), 1);
  ASSERT_EQ(line->m_Right.GetCount(), 1);
  EXPECT_EQ(line->m_Left.GetFirst()->Evaluate(), 2.0f);
  EXPECT_EQ(line->m_Right.GetFirst()->Evaluate(), 1.0f);
  EXPECT_TRUE(trigger.m_Conditions.Evaluate());
}

TEST_F(BlockParser, NestedGroups) {
  // The first nested group holds one of its own, so it runs to the last
  // end of the enclosing text and takes the line behind the inner end too.
  ScenarioTrigger& trigger = Parse(Block("T", "",
                                         "CONDITION_START AND CONDITION\n"
                                         "CONDITION_START OR INNER\n"
                                         "CONDITION_START NOR DEEPEST\n"
                                         "AND (CHECK 1) == 1\n"
                                         "CONDITION_END NOR DEEPEST\n"
                                         "AND (CHECK 2) == 2\n"
                                         "CONDITION_END OR INNER\n"
                                         "CONDITION_END AND CONDITION\n"));
  TriggerCondGroup* block = static_cast<TriggerCondGroup*>(Child(trigger.m_Conditions.GetRoot(), 0));
  // Only INNER is a child of the block; were it closed at the first end, the CHECK 2 line would
  // land here as a second child.
  ASSERT_EQ(CountChildren(block), 1);
  TriggerCondGroup* inner = static_cast<TriggerCondGroup*>(Child(block, 0));
  EXPECT_EQ(inner->m_Logic, kTrigOpOr);
  // DEEPEST comes first and the CHECK 2 line second, in the order of the text.
  ASSERT_EQ(CountChildren(inner), 2);
  TriggerCondGroup* deepest = static_cast<TriggerCondGroup*>(Child(inner, 0));
  // The kind is checked because the static casts above would accept a line in place of a group
  // without complaint.
  EXPECT_EQ(deepest->m_Kind, TriggerCondNode::kKindGroup);
  EXPECT_EQ(deepest->m_Logic, kTrigOpNor);
  EXPECT_EQ(CountChildren(deepest), 1);
  EXPECT_EQ(Child(inner, 1)->m_Kind, TriggerCondNode::kKindLine);
}

TEST_F(BlockParser, GroupsDeeperThanTheSavedLimitAreLeftOut) {
  // The root and the block are two levels; 70 more nested groups.
  std::string body = "CONDITION_START AND CONDITION\n";
  // With the root and the outer block the text describes 72 levels, so the test cuts something off
  // only while kMaxSavedDepth is below 72.
  for (int i = 0; i < 70; ++i) body += "CONDITION_START AND N\n";
  for (int i = 0; i < 70; ++i) body += "CONDITION_END AND N\n";
  body += "CONDITION_END AND CONDITION\n";
  ScenarioTrigger& trigger = Parse(Block("T", "", body));
  // The root counts as level 1. Every group here has at most one child, so following child 0
  // reaches the deepest group that was kept.
  int depth = 1;
  TriggerCondNode* node = trigger.m_Conditions.GetRoot();
  while (CountChildren(node) > 0) {
    node = Child(node, 0);
    ++depth;
  }
  EXPECT_EQ(depth, TriggerCondGroup::kMaxSavedDepth);
  // What was read can be saved and read again.
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { trigger.Serialize(s); });
  // The bytes are read into a second trigger, so nothing the first one holds can stand in for data
  // that was not saved.
  ScenarioTrigger* copy = new ScenarioTrigger(&Library());
  EXPECT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { copy->Serialize(s); }), 0u);
}

TEST_F(BlockParser, NamesAndGroups) {
  struct Case {
    std::string header;
    const char* name;
    const char* group;
  } cases[] = {
      {"TRIGGER_START \"UNNAMED\"\n", "UNNAMED\"0", ""},
      {"TRIGGER_START \"unnamed\"\n", "unnamed\"1", ""},
      {"TRIGGER_START \"Unnamed\"\n", "Unnamed\"2", ""},
      {"TRIGGER_START \"TRIGGER ON TEAM: 3\"\n", "TRIGGER ON TEAM: 3\"3", ""},
      {"TRIGGER_START \"UNNAMED ONE\"\n", "UNNAMED ONE", ""},
      {"TRIGGER_START \"A\" *MAIN\n", "A", "*MAIN"},
      {"TRIGGER_START \"A\" X\n", "A", "X"},
      {"TRIGGER_START \"A\" \n", "A", ""},
      {"TRIGGER_START \"A\"  TWO WORDS\n", "A", " TWO WORDS"},
      {"TRIGGER_START \"NO END\n", "NO END\n", ""},
  };
  // The order of the cases matters. The first four names, compared without regard to case, get a
  // quote and the running counter appended, 0 to 3; "UNNAMED ONE" is no full match and stays. The
  // group starts one space behind the closing quote, so a second space is kept as part of it.
  // Without a closing quote the name runs on through the line break.
  for (const Case& c : cases) {
    ScenarioTrigger& trigger = Parse(c.header);
    EXPECT_STREQ(trigger.GetName(), c.name) << c.header;
    EXPECT_STREQ(trigger.GetGroup(), c.group) << c.header;
  }
  // Four of the ten names took a number; the others must leave the counter alone.
  EXPECT_EQ(m_dwCounter, 4u);
}

TEST_F(BlockParser, ActionBlocks) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<LONG> values;
  } cases[] = {
      {"two blocks", "ACTION_START A\nWRITESIMPLETEXT 1\nACTION_END\nACTION_START B\nWRITESIMPLETEXT 2\nACTION_END\n", {1, 2}},
      {"a disabled block between",
       "ACTION_START A\nWRITESIMPLETEXT 1\nACTION_END\n"
       "DISABLEDACTION_START\nWRITESIMPLETEXT 9\nDISABLEDACTION_END\n"
       "ACTION_START B\nWRITESIMPLETEXT 2\nACTION_END\n",
       {1, 2}},
      {"a disabled block without its end",
       "ACTION_START A\nWRITESIMPLETEXT 1\nACTION_END\nDISABLEDACTION_START\nACTION_START B\nWRITESIMPLETEXT 2\nACTION_END\n",
       {1}},
      {"a block without its end", "ACTION_START A\nWRITESIMPLETEXT 1\n", {}},
      {"unknown keywords and empty lines are skipped",
       "ACTION_START A\nNOSUCHACTION 5\n\nWRITESIMPLETEXT 3\nACTION_END\n", {3}},
  };
  // A closed disabled block is stepped over and its 9 never appears, while one without its end
  // stops the reading: the actions of A stay and B is not reached. An enabled block without its
  // end adds nothing, not even the line it holds.
  for (const Case& c : cases) {
    ScenarioTrigger& trigger = Parse(Block("T", "", c.body));
    EXPECT_EQ(LogValues(trigger), c.values) << c.name;
    // Catches an action made from NOSUCHACTION or from the empty line, which LogValues would leave
    // out.
    EXPECT_EQ(trigger.m_Actions.GetCount(), static_cast<int>(c.values.size())) << c.name;
  }
}

TEST_F(BlockParser, PlainActionText) {
  ScenarioTrigger& trigger = Parse(Block("T", "", "ACTION_START\nWRITESIMPLETEXT 7\nDELAY\nACTION_END\n"));
  // A line without a parenthesis becomes the element of its keyword; 11 is the type id DELAY gets.
  ASSERT_EQ(ActionTypes(trigger), (std::vector<LONG>{LogAction::kTypeId, 11}));
  EXPECT_STREQ(static_cast<ActionLine*>(trigger.m_Actions.GetHead())->m_szText, "WRITESIMPLETEXT 7");
  // A keyword without parameters is stored with a space behind it, one with parameters just as it
  // was written.
  EXPECT_STREQ(static_cast<ActionLine*>(trigger.m_Actions.GetTail())->m_szText, "DELAY ");
}

TEST_F(BlockParser, AssignmentLines) {
  struct Case {
    const char* line;
    BYTE op;
    int targets;
    std::vector<BYTE> valueOps;
  } cases[] = {
      {"(GAMETIME) += (RNDNUMBER MIN: 1 MAX: 6) * 10", kTrigOpAdd, 1, {kTrigOpAssign, kTrigOpMultiply}},
      {"(GAMETIME) = 5", kTrigOpNone, 1, {kTrigOpAssign}},
      {"(GAMETIME) *= 2", kTrigOpMultiply, 1, {kTrigOpAssign}},
      // A plain action whose parameters hold a parenthesis: without an "="
      // the whole line is target and value (the action keyword makes no
      // value, the number does).
      {"WRITESIMPLETEXT (1)", kTrigOpNone, 1, {kTrigOpAssign}},
  };
  // The first value takes the assign operator and each later one the sign in front of it. In the
  // first case "+=" gives the line kTrigOpAdd, the random number is assigned, and 10 is multiplied
  // onto it. A plain "=" leaves the line's own operator at none.
  for (const Case& c : cases) {
    ScenarioTrigger& trigger = Parse(Block("T", "", std::string("ACTION_START\n") + c.line + "\nACTION_END\n"));
    // The parenthesis makes the line an ActionCondLine, even where it begins with an action
    // keyword.
    ASSERT_EQ(ActionTypes(trigger), std::vector<LONG>{ActionCondLine::kTypeId}) << c.line;
    auto* line = static_cast<ActionCondLine*>(trigger.m_Actions.GetHead());
    EXPECT_STREQ(line->m_szText, c.line);
    EXPECT_EQ(line->m_Operator, c.op) << c.line;
    EXPECT_EQ(line->m_Target.GetCount(), c.targets) << c.line;
    std::vector<BYTE> ops;
    for (CXxxLinkItem* link = line->m_Value.GetItems().GetHead(); link != nullptr; link = link->next)
      ops.push_back(static_cast<ValueLine*>(link)->m_byOperator);
    EXPECT_EQ(ops, c.valueOps) << c.line;
  }
}

TEST(TriggerTextFunctions, ExtractBlock) {
  struct Case {
    std::string text;
    int pos;
    bool found;
    const char* block;
    int after;
  } cases[] = {
      {"X ACTION_START A\nB\nACTION_END\n", 0, true, " A\nB\n", 19},
      {"X ACTION_START 1\nACTION_START 2\nACTION_END\nACTION_END\n", 0, true, " 1\nACTION_START 2\nACTION_END\n", 43},
      {"X ACTION_START A\nB\n", 0, false, "", 0},
      {"X ACTION_END\n", 0, false, "", 0},
      {"", 0, false, "", 0},
  };
  // Nested starts are counted, so the first ACTION_END in the second case closes the inner block
  // only. The position ends on the first letter of the matching end word: "X ACTION_START" is 14
  // characters and " A\nB\n" 5 more, which gives 19.
  for (const Case& c : cases) {
    int pos = c.pos;
    std::string block;
    EXPECT_EQ(ExtractTriggerBlock(c.text, "ACTION_START", "ACTION_END", &pos, block), c.found) << c.text;
    if (!c.found) {
      // A failed search must leave the position where it was; the content of block is not checked
      // then.
      EXPECT_EQ(pos, c.pos);
      continue;
    }
    EXPECT_EQ(block, c.block);
    EXPECT_EQ(pos, c.after);
  }
}

TEST(TriggerTextFunctions, ReadLines) {
  const std::string text = "A\n\nLAST";
  std::vector<std::string> lines;
  std::string line;
  int pos = 0;
  while (ReadTriggerLine(text, line, &pos)) lines.push_back(line);
  // An empty line is returned as an empty string and does not end the loop, and the last line
  // counts without a line break behind it.
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "", "LAST"}));
  // 7 is the length of the text, the position from which the next call returns false.
  EXPECT_EQ(pos, 7);
}

}  // namespace
