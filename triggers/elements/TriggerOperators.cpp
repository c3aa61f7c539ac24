/*
 * Maps operator tokens to codes and back, applies the codes to numbers and truth values, and finds
 * the comparison in a condition text. Parsing, printing and measuring a token share one text
 * table, while the comparison search has its own list with blanks around each text. A code outside
 * a function's own group gives a neutral answer instead of an error.
 */
#include "triggers/elements/TriggerOperators.h"

#include <cstring>

namespace {

// Indexed by code, so the order must match the TriggerOperator values: entry 13, "=-", is
// kTrigOpSubtractFrom.
const char* const kOperatorTexts[kTriggerOperatorCount] = {
    "",  ">", ">=", "==", "!=", "<",  "<=", "+",  "-",    "*",
    "/", "=", "=+", "=-", "=*", "=/", "AND", "OR", "NAND", "NOR",
};

}  // namespace

BYTE ParseTriggerOperator(const char* token) {
  if (token == nullptr || token[0] == '\0') return kTrigOpNone;
  // Code 0 is passed over because its text is empty.
  for (int code = 1; code < kTriggerOperatorCount; ++code) {
    if (std::strcmp(token, kOperatorTexts[code]) == 0) return static_cast<BYTE>(code);
  }
  return kTrigOpNone;
}

const char* TriggerOperatorText(int code) {
  if (code < 0 || code >= kTriggerOperatorCount) return "";
  return kOperatorTexts[code];
}

int TriggerOperatorLength(int code) {
  if (code < 0 || code >= kTriggerOperatorCount) return -1;
  return static_cast<int>(std::strlen(kOperatorTexts[code]));
}

float ApplyTriggerOperator(float a, int code, float b) {
  switch (code) {
    case kTrigOpAdd:
    case kTrigOpAddTo:
      return a + b;
    case kTrigOpSubtract:
      return a - b;
    case kTrigOpMultiply:
    case kTrigOpMultiplyBy:
      return a * b;
    case kTrigOpDivide:
      return b == 0.0f ? a : a / b;
    case kTrigOpAssign:
      return b;
    // The operands change places here: a = 3 and b = 10 give 7, where "-" gives -7.
    case kTrigOpSubtractFrom:
      return b - a;
    case kTrigOpDivideInto:
      return a == 0.0f ? a : b / a;
    default:
      return 0.0f;
  }
}

bool CompareTriggerValues(float a, int code, float b) {
  switch (code) {
    case kTrigOpGreater:
      return a > b;
    case kTrigOpGreaterEqual:
      return a >= b;
    case kTrigOpEqual:
      return a == b;
    case kTrigOpNotEqual:
      return a != b;
    case kTrigOpLess:
      return a < b;
    case kTrigOpLessEqual:
      return a <= b;
    default:
      return false;
  }
}

bool CombineTriggerConditions(bool x, int code, bool y) {
  switch (code) {
    case kTrigOpAnd:
      return x && y;
    case kTrigOpOr:
      return x || y;
    case kTrigOpNand:
      return !(x && y);
    case kTrigOpNor:
      return !(x || y);
    default:
      return false;
  }
}

BYTE InvertTriggerAddOperator(int code) {
  if (code == kTrigOpAdd) return kTrigOpSubtract;
  if (code == kTrigOpSubtract) return kTrigOpAdd;
  return kTrigOpNone;
}

void FindTriggerComparison(const char* text, BYTE* code, int* position) {
  static const struct {
    const char* text;
    BYTE code;
  } kComparisons[] = {{" >= ", kTrigOpGreaterEqual}, {" > ", kTrigOpGreater}, {" == ", kTrigOpEqual},
                      {" != ", kTrigOpNotEqual},     {" <= ", kTrigOpLessEqual}, {" < ", kTrigOpLess}};
  *position = -1;
  if (text == nullptr) return;
  // The order of the list decides, not the place in the text: "1 < 2 >= 3" is split at " >= ". The
  // blanks keep " > " from matching inside " >= ".
  for (const auto& comparison : kComparisons) {
    const char* found = std::strstr(text, comparison.text);
    if (found != nullptr) {
      *code = comparison.code;
      *position = static_cast<int>(found - text);
      return;
    }
  }
}
