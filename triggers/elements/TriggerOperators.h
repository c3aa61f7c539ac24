// The operator codes of trigger lines and expressions: the token of each
// code, the characters the line reader skips for it, and what each code does
// to numbers (arithmetic), to two values (comparison) and to two truth
// values (logic).
#pragma once

#include "platform/win32/Win32Types.h"

enum TriggerOperator : BYTE {
  kTrigOpNone = 0,
  kTrigOpGreater = 1,       // ">"
  kTrigOpGreaterEqual = 2,  // ">="
  kTrigOpEqual = 3,         // "=="
  kTrigOpNotEqual = 4,      // "!="
  kTrigOpLess = 5,          // "<"
  kTrigOpLessEqual = 6,     // "<="
  kTrigOpAdd = 7,           // "+"
  kTrigOpSubtract = 8,      // "-"
  kTrigOpMultiply = 9,      // "*"
  kTrigOpDivide = 10,       // "/"
  kTrigOpAssign = 11,       // "="
  kTrigOpAddTo = 12,        // "=+"
  kTrigOpSubtractFrom = 13, // "=-"
  kTrigOpMultiplyBy = 14,   // "=*"
  kTrigOpDivideInto = 15,   // "=/"
  kTrigOpAnd = 16,          // "AND"
  kTrigOpOr = 17,           // "OR"
  kTrigOpNand = 18,         // "NAND"
  kTrigOpNor = 19,          // "NOR"
};
inline constexpr int kTriggerOperatorCount = 20;

// The code of a whole token (case-sensitive); 0 for any other token (null
// included).
BYTE ParseTriggerOperator(const char* token);
// The token of a code; empty for 0 and for codes above 19.
const char* TriggerOperatorText(int code);
// The characters a line reader skips for a code: 0 for code 0, -1 for codes
// above 19 (callers take it as 0).
int TriggerOperatorLength(int code);

// a op b in single precision for the arithmetic codes 7 to 15; 0 for every
// other code. A division by 0 ("/" with b = 0, "=/" with a = 0) answers a
// unchanged, so that no infinity or NaN reaches what the trigger writes.
float ApplyTriggerOperator(float a, int code, float b);
// a op b for the comparison codes 1 to 6; false for every other code.
bool CompareTriggerValues(float a, int code, float b);
// x op y for the logic codes 16 to 19; false for every other code.
bool CombineTriggerConditions(bool x, int code, bool y);
// 7 <-> 8; 0 for every other code.
BYTE InvertTriggerAddOperator(int code);
inline bool IsTriggerComparison(int code) { return code >= 1 && code <= 6; }
inline bool IsTriggerArithmeticOperator(int code) { return code >= 7 && code <= 15; }
inline bool IsTriggerLogicOperator(int code) { return code >= 16 && code <= 19; }

// The first comparison of a condition line, written with one blank on each
// side, searched in the order " >= ", " > ", " == ", " != ", " <= ", " < ":
// its code, and in *position the index of its leading blank. When none is
// found *position is -1 and *code keeps its value.
void FindTriggerComparison(const char* text, BYTE* code, int* position);
