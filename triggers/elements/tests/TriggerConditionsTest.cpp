// Condition trees, condition lines and the listing of conditions.
#include <gtest/gtest.h>

#include <string>

#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

// A line with a constant on each side.
TriggerCondLine* MakeLine(BYTE logic, float left, BYTE compare, float right) {
  // The line is returned as a bare pointer, and the tests hand it on to a group with AddNode. Both
  // constants are appended with the assign code, so each side evaluates to exactly the number
  // given.
  TriggerCondLine* line = new TriggerCondLine;
  line->m_Logic = logic;
  line->m_Compare = compare;
  TrigValueNumber* a = new TrigValueNumber;
  a->m_fValue = left;
  TrigValueNumber* b = new TrigValueNumber;
  b->m_fValue = right;
  line->m_Left.Append(a, kTrigOpAssign);
  line->m_Right.Append(b, kTrigOpAssign);
  return line;
}

// Compares 1 == 1 for true and 1 == 2 for false, which gives a child with a known result and a
// free choice of logic word.
TriggerCondLine* MakeTruth(BYTE logic, bool value) { return MakeLine(logic, 1, kTrigOpEqual, value ? 1.0f : 2.0f); }

TEST(TriggerConditions, EmptyRootGroupIsTrue) {
  TriggerConditionTree tree;
  // The evaluation starts from true, so a trigger without conditions holds.
  EXPECT_TRUE(tree.Evaluate());
  EXPECT_EQ(tree.GetRoot()->m_Logic, kTrigOpAnd);
  EXPECT_EQ(tree.GetRoot()->m_Kind, TriggerCondNode::kKindGroup);
}

TEST(TriggerConditions, ChildrenCombineInOrder) {
  // The group starts with true and combines the result so far with each child through that child's
  // logic word. In the second case true AND true gives true, then true NAND true gives false. In
  // the third, false NOR false turns a false start into true.
  const struct {
    BYTE firstLogic;
    bool first;
    BYTE secondLogic;
    bool second;
    bool result;
  } cases[] = {
      {kTrigOpAnd, true, kTrigOpOr, false, true},
      {kTrigOpAnd, true, kTrigOpNand, true, false},
      {kTrigOpAnd, false, kTrigOpNor, false, true},
      {kTrigOpAnd, true, kTrigOpAnd, false, false},
      // A child without a logic word makes the group false ...
      {kTrigOpNone, true, kTrigOpAnd, true, false},
      // ... unless a later OR or NOR child turns it.
      {kTrigOpNone, true, kTrigOpOr, true, true},
      {kTrigOpNone, true, kTrigOpNor, false, true},
      {kTrigOpAnd, true, kTrigOpNone, true, false},
  };
  for (const auto& c : cases) {
    TriggerConditionTree tree;
    // The first child's logic word counts as well, because it is combined with the initial true.
    // Without a word that step gives false, whatever the child says.
    tree.GetRoot()->AddNode(MakeTruth(c.firstLogic, c.first));
    tree.GetRoot()->AddNode(MakeTruth(c.secondLogic, c.second));
    EXPECT_EQ(tree.Evaluate(), c.result) << int(c.firstLogic) << " " << int(c.secondLogic);
  }
}

TEST(TriggerConditions, NestedGroupsCombineAsOneChild) {
  TriggerConditionTree tree;
  TriggerCondGroup* group = new TriggerCondGroup;
  group->m_Logic = kTrigOpOr;
  group->AddNode(MakeTruth(kTrigOpAnd, false));
  tree.GetRoot()->AddNode(MakeTruth(kTrigOpAnd, false));
  tree.GetRoot()->AddNode(group);
  // The group is false, so the root computes false OR false.
  EXPECT_FALSE(tree.Evaluate());
  // Inside the group false OR true now gives true, and the root then combines false OR true. The
  // group's own m_Logic joins it to the root, not to its children.
  group->AddNode(MakeTruth(kTrigOpOr, true));
  EXPECT_TRUE(tree.Evaluate());
  // Clear takes the children out but keeps the root, so the tree can be used again and is true as
  // at the start.
  tree.Clear();
  EXPECT_EQ(tree.GetRoot()->GetChildren().GetCount(), 0);
  EXPECT_TRUE(tree.Evaluate());
}

class TriggerConditionRand : public TriggerGameTest {};

// Every child is evaluated, right side first: the random number of the
// last line draws although the group is already false.
TEST_F(TriggerConditionRand, EveryChildIsEvaluated) {
  TriggerConditionTree tree;
  tree.GetRoot()->AddNode(MakeTruth(kTrigOpAnd, false));
  TriggerCondLine* line = new TriggerCondLine;
  ParseTriggerCondLine(*line, "AND (RNDNUMBER MIN: 1 MAX: 6) >= (RNDNUMBER MIN: 10 MAX: 19)");
  // Checks that both sides were parsed before GetFirst is cast below.
  ASSERT_EQ(line->m_Left.GetCount(), 1);
  ASSERT_EQ(line->m_Right.GetCount(), 1);
  tree.GetRoot()->AddNode(line);
  m_Rand.m_dwNext = 3;
  EXPECT_FALSE(tree.Evaluate());
  // Two draws moved the counter from 3 to 5. Stopping at the false first child would leave it at 3
  // and change all random numbers that follow.
  EXPECT_EQ(m_Rand.m_dwNext, 5u);
  // The right side drew first (fraction 0.3), the left second (0.4).
  EXPECT_EQ(static_cast<TrigValueRndNumber*>(line->m_Right.GetFirst())->m_iLast, 13);
  EXPECT_EQ(static_cast<TrigValueRndNumber*>(line->m_Left.GetFirst())->m_iLast, 3);
}

TEST(TriggerConditions, ParsedLines) {
  // A comparison without a blank on both sides is not recognised; its code stays 0 and the line is
  // false. In the arithmetic case 3 * 4 is computed first, so 2 + 12 == 14 holds.
  const struct {
    const char* text;
    BYTE logic;
    BYTE compare;
    bool result;
  } cases[] = {
      {"AND 1 == 1", kTrigOpAnd, kTrigOpEqual, true},
      {"AND 1 > 2", kTrigOpAnd, kTrigOpGreater, false},
      {"OR 3 <= 3", kTrigOpOr, kTrigOpLessEqual, true},
      {"AND 1 ==1", kTrigOpAnd, 0, false},
      {"AND 1== 1", kTrigOpAnd, 0, false},
      {"NAND 2 + 3 * 4 == 14", kTrigOpNand, kTrigOpEqual, true},
      {"AND (CHECK 2.5) != -2.5", kTrigOpAnd, kTrigOpNotEqual, true},
      {"1 < 2", kTrigOpNone, kTrigOpLess, true},
  };
  for (const auto& c : cases) {
    TriggerCondLine line;
    ParseTriggerCondLine(line, c.text);
    EXPECT_EQ(line.m_Logic, c.logic) << c.text;
    EXPECT_EQ(line.m_Compare, c.compare) << c.text;
    // The line returns its bare comparison. The NAND line is true here, since the logic word is
    // applied by the group and not by the line.
    EXPECT_EQ(line.Evaluate(), c.result) << c.text;
    EXPECT_STREQ(line.m_strText.GetText(), c.text);
  }
}

TEST(TriggerConditions, ExpressionItemsTakeThePendingOperator) {
  TriggerExpression expression;
  // An operator stays pending until another takes its place: the "+" also applies to the 4 and the
  // 5, which have none of their own. The sum is 2 + 3 + 4 + 5 = 14.
  ParseTriggerExpression(expression, "2 + (CHECK 3) 4 UNKNOWN > 5");
  // 2, +3, +4 and +5: the ">" and the unknown keyword are passed over.
  ASSERT_EQ(expression.GetCount(), 4);
  EXPECT_EQ(expression.Evaluate(), 14.0f);
  // The keyword field is left with the last token read.
  EXPECT_STREQ(expression.m_Keyword.GetText(), "5");
}

TEST(TriggerConditions, TokensOfALine) {
  const std::string text = "A  \"B C\" (D \"E\") F";
  std::string token;
  // ReadTriggerToken starts at this position and moves it on, so the loop advances through it and
  // a new text needs it set to 0 again.
  int pos = 0;
  std::vector<std::string> tokens;
  while (ReadTriggerToken(text, token, &pos)) tokens.push_back(token);
  // Quotes and brackets hold a token together and are themselves removed, but quotes inside
  // brackets are kept for the reader of the parameters.
  EXPECT_EQ(tokens, (std::vector<std::string>{"A", "B C", "D \"E\"", "F"}));
  pos = 0;
  // An open bracket without its partner is no error; the token runs to the end of the text, five
  // characters in.
  EXPECT_TRUE(ReadTriggerToken("(OPEN", token, &pos));
  EXPECT_EQ(token, "OPEN");
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(ReadTriggerToken("   ", token, &pos));
}

TEST(TriggerConditions, ListingOfALine) {
  TriggerConditionTree tree;
  TriggerCondLine* line = new TriggerCondLine;
  ParseTriggerCondLine(*line, "AND 1 < 2");
  tree.GetRoot()->AddNode(line);
  std::string text;
  // Below its text a condition line shows both sides as they evaluate at this moment, in decimal
  // and as float bits.
  tree.Dump(text);
  EXPECT_EQ(text,
            "    AND 1 < 2\n"
            "               1.000000 (0x3f800000)  <  2.000000 (0x40000000)\n");
}

TEST_F(TriggerConditionRand, BuiltInConditions) {
  TriggerConditionTree tree;
  SetTimes(5000, 5000);
  m_pServer->m_iTotalGameTime = 9000;
  // The flag selects the unit: 2 with true means seconds, 500 with false means milliseconds. Each
  // call adds its delay to the clock at that moment, so the times must be set first: 5 + 2 = 7, 5
  // + 0.5 = 5.5, and for the real clock 9 + 1 = 10.
  tree.AddGameTimeDelay(2, true);
  tree.AddGameTimeDelay(500, false);
  tree.AddRealTimeDelay(1000);
  ASSERT_EQ(tree.GetRoot()->GetChildren().GetCount(), 3);
  const float deadlines[] = {7.0f, 5.5f, 10.0f};
  const LONG leftTypes[] = {13, 13, 14};
  int i = 0;
  for (CXxxLinkItem* link = tree.GetRoot()->GetChildren().GetHead(); link != nullptr; link = link->next, ++i) {
    // The cast relies on the tree holding nothing but lines; a nested group among the children
    // would make it invalid. The index follows the order in which the conditions were added.
    TriggerCondLine* line = static_cast<TriggerCondLine*>(link);
    EXPECT_EQ(line->m_Logic, kTrigOpAnd);
    EXPECT_EQ(line->m_Compare, kTrigOpGreaterEqual);
    EXPECT_EQ(line->m_Left.GetFirst()->GetTypeId(), leftTypes[i]);
    EXPECT_EQ(line->m_Left.GetFirst()->m_byOperator, kTrigOpAssign);
    EXPECT_FLOAT_EQ(line->m_Right.Evaluate(), deadlines[i]);
  }
  EXPECT_FALSE(tree.Evaluate());
  // Both clocks are moved exactly onto the latest deadlines, 7 and 10 seconds. That is enough,
  // because the comparison is "greater or equal".
  m_pServer->m_iGameTime = 7000;
  m_pServer->m_iTotalGameTime = 10000;
  EXPECT_TRUE(tree.Evaluate());
}

TEST_F(TriggerConditionRand, TheWatchConditionsCompareTheirValueWithOne) {
  TriggerConditionTree tree;
  tree.AddEndGameCondition();
  tree.AddAntiHideTheFarmCondition();
  ASSERT_EQ(tree.GetRoot()->GetChildren().GetCount(), 2);
  // The type ids stand in the order of the two calls above, as the loop uses them by position.
  const LONG leftTypes[] = {39, 48};
  int i = 0;
  for (CXxxLinkItem* link = tree.GetRoot()->GetChildren().GetHead(); link != nullptr; link = link->next, ++i) {
    TriggerCondLine* line = static_cast<TriggerCondLine*>(link);
    EXPECT_EQ(line->m_Compare, kTrigOpEqual);
    EXPECT_EQ(line->m_Left.GetFirst()->GetTypeId(), leftTypes[i]);
    EXPECT_FLOAT_EQ(line->m_Right.Evaluate(), 1.0f);
  }
  // Outside a running game loop neither holds.
  EXPECT_FALSE(tree.Evaluate());
}

}  // namespace
