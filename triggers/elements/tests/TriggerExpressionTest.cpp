// Operator codes and the evaluation of trigger expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerOperators.h"

namespace {

// Operators are small number codes: texts are turned into codes, and the codes select arithmetic,
// comparison or logic. Codes that do not belong to the operation asked for give 0 or false. The
// expression tests then append numbers together with the operator that stands before each one and
// check the order in which the items are combined. Many tables here are indexed by code, so
// inserting or reordering a code means changing them too.
TEST(TriggerOperators, TokensGiveCodesAndBack) {
  // The position in this list plus one is the code, so ">" is 1 and "NOR" is 19.
  const char* tokens[] = {">", ">=", "==", "!=", "<",  "<=", "+",  "-",   "*",    "/",
                          "=", "=+", "=-", "=*", "=/", "AND", "OR", "NAND", "NOR"};
  for (int code = 1; code <= 19; ++code) {
    EXPECT_EQ(ParseTriggerOperator(tokens[code - 1]), code) << tokens[code - 1];
    EXPECT_STREQ(TriggerOperatorText(code), tokens[code - 1]);
  }
  // Only an exact match counts: lower case, a trailing blank or an added letter gives 0, the code
  // for no operator.
  for (const char* other : {"and", "=>", "", "++", "> ", "ANDX"}) EXPECT_EQ(ParseTriggerOperator(other), 0) << other;
  EXPECT_EQ(ParseTriggerOperator(nullptr), 0);
  EXPECT_STREQ(TriggerOperatorText(0), "");
  EXPECT_STREQ(TriggerOperatorText(20), "");
}

TEST(TriggerOperators, LengthsOfEveryCode) {
  // The length is that of the operator's text, 4 for "NAND" for instance. Code 0 has length 0,
  // while codes past the table give -1.
  const int lengths[] = {0, 1, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 2, 4, 3};
  for (int code = 0; code <= 19; ++code) EXPECT_EQ(TriggerOperatorLength(code), lengths[code]) << code;
  EXPECT_EQ(TriggerOperatorLength(20), -1);
  EXPECT_EQ(TriggerOperatorLength(255), -1);
}

TEST(TriggerOperators, ArithmeticComparisonAndLogicTables) {
  const float a = 6.0f;
  const float b = 2.0f;
  // Codes 7 to 10 compute a with b in the written order, and 11 takes b alone. Codes 12 to 15 swap
  // the operands: 13 gives 2 - 6 = -4 and 15 gives 2 / 6.
  const float arithmetic[20] = {0, 0, 0, 0, 0, 0, 0, 8, 4, 12, 3, 2, 8, -4, 12, 1.0f / 3.0f, 0, 0, 0, 0};
  // The entries that are not written out are false, so the arithmetic and logic codes are expected
  // never to compare as true.
  const bool compare[20] = {false, true, true, false, true, false, false};
  for (int code = 0; code < 20; ++code) {
    EXPECT_FLOAT_EQ(ApplyTriggerOperator(a, code, b), arithmetic[code]) << code;
    EXPECT_EQ(CompareTriggerValues(a, code, b), compare[code]) << code;
  }
  // Equal operands separate the comparisons that the 6 and 2 above cannot tell apart, such as ">"
  // from ">=".
  EXPECT_TRUE(CompareTriggerValues(2, 3, 2));
  EXPECT_TRUE(CompareTriggerValues(2, 6, 2));
  EXPECT_FALSE(CompareTriggerValues(2, 4, 2));
  const struct {
    bool x;
    int code;
    bool y;
    bool result;
  } logic[] = {{true, 16, true, true},   {true, 16, false, false}, {false, 17, true, true},
               {false, 17, false, false}, {true, 18, true, false},  {true, 18, false, true},
               {false, 19, false, true}, {false, 19, true, false}, {true, 0, true, false},
               {true, 3, true, false},   {true, 20, true, false}};
  for (const auto& c : logic) EXPECT_EQ(CombineTriggerConditions(c.x, c.code, c.y), c.result) << c.code;
  // Plus and minus change into each other; another operator has no inverse here and gives 0.
  EXPECT_EQ(InvertTriggerAddOperator(7), 8);
  EXPECT_EQ(InvertTriggerAddOperator(8), 7);
  EXPECT_EQ(InvertTriggerAddOperator(9), 0);
}

// A divisor of 0 leaves the left value as it is.
TEST(TriggerOperators, DivisionByZeroKeepsTheLeftValue) {
  EXPECT_EQ(ApplyTriggerOperator(5.0f, kTrigOpDivide, 0.0f), 5.0f);
  EXPECT_EQ(ApplyTriggerOperator(5.0f, kTrigOpDivide, -0.0f), 5.0f);
  // In the reversed division the left value is the divisor. It is 0, so it is returned unchanged
  // instead of 5 / 0.
  EXPECT_EQ(ApplyTriggerOperator(0.0f, kTrigOpDivideInto, 5.0f), 0.0f);
  EXPECT_EQ(ApplyTriggerOperator(4.0f, kTrigOpDivideInto, 2.0f), 0.5f);
}

TEST(TriggerOperators, ComparisonsNeedABlankOnEachSide) {
  // The position found is that of the blank before the operator, index 5 in "AND 1 >= 5". In the
  // last case ">=" is reported although "<" comes first, so the place in the text does not decide
  // which one wins.
  const struct {
    const char* text;
    BYTE code;
    int position;
  } cases[] = {
      {"AND 1 >= 5", 2, 5}, {"AND 1 > 5", 1, 5},  {"AND 1 == 5", 3, 5}, {"AND 1 != 5", 4, 5},
      {"AND 1 <= 5", 6, 5}, {"AND 1 < 5", 5, 5},  {"AND 1 ==5", 9, -1}, {"AND 1== 5", 9, -1},
      {"A < B >= C", 2, 5},
  };
  for (const auto& c : cases) {
    // Values that no case expects by accident: without a match the code must keep its 9, while the
    // position is set from 0 to -1.
    BYTE code = 9;
    int position = 0;
    FindTriggerComparison(c.text, &code, &position);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(position, c.position) << c.text;
  }
}

struct SItem {
  BYTE op;
  float value;
};

// Each item carries the operator that stands before it, so the first one usually has 11, plain
// assignment.
float EvaluateItems(const std::vector<SItem>& items) {
  TriggerExpression expression;
  for (const SItem& item : items) {
    TrigValueNumber* number = new TrigValueNumber;
    number->m_fValue = item.value;
    expression.Append(number, item.op);
  }
  const float result = expression.Evaluate();
  // Evaluate also leaves its result in the expression, and the two must agree.
  EXPECT_EQ(expression.m_fResult, result);
  return result;
}

TEST(TriggerExpression, MultiplyAndDivideBindTighter) {
  // Products and quotients are formed before sums: 2 + 3 * 4 * 5 is 62 and 2 - 3 / 3 is 1. The
  // reversed codes take the new item as the left operand, so 13 gives 10 - 2 = 8. In 2 + 3 / 0 the
  // 3 survives and the sum is 5. A leading "+" adds to 0, and a comparison code gives 0.
  const struct {
    std::vector<SItem> items;
    float result;
  } cases[] = {
      {{{11, 5}, {7, 3}, {9, 2}}, 11},
      {{{11, 10}, {8, 3}, {9, 2}}, 4},
      {{{11, -10}, {7, 3}, {9, 2}}, -4},
      {{{11, 8}, {10, 2}, {7, 1}}, 5},
      {{{11, 2}, {9, 3}, {7, 4}}, 10},
      {{{11, 2}, {7, 3}, {9, 4}, {9, 5}}, 62},
      {{{11, 2}, {8, 3}, {10, 3}}, 1},
      {{{11, 2}, {13, 10}}, 8},
      {{{11, 2}, {15, 10}}, 5},
      {{{11, 2}, {7, 3}, {10, 0}}, 5},
      {{}, 0},
      {{{7, 4}}, 4},
      {{{3, 4}}, 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(EvaluateItems(c.items), c.result) << c.items.size();
}

}  // namespace
