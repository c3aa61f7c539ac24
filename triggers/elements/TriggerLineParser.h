// The line readers that trigger blocks are built from: tokens, expressions
// and condition lines.
#pragma once

#include <string>

class TriggerCondLine;
class TriggerExpression;

// The next token of text at or after *pos (blanks passed over): a text in
// double quotes (without them; *pos then stands two characters after the
// closing quote), a text in parentheses (up to the first ")", the same),
// or a word (*pos then stands on the blank behind it). False when only
// blanks are left. An unclosed quote or parenthesis runs to the end.
bool ReadTriggerToken(const std::string& text, std::string& token, int* pos);
// Appends the value elements of text to the expression: operator tokens
// 7 to 15 become the operator of the items after them (11 before the
// first), other operator tokens are ignored; each other token is an item:
// its first word the keyword, the rest after one blank its parameter text
// (a number is its own parameter text). An item whose keyword makes no
// value element is left out.
void ParseTriggerExpression(TriggerExpression& expression, const std::string& text);
// Fills a condition line from its text: the first token the logic code,
// the first comparison written with a blank on each side the comparison,
// the left expression before it and the right one after it. Without a
// comparison the code stays 0 and the line is false.
void ParseTriggerCondLine(TriggerCondLine& line, const std::string& text);
