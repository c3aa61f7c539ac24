/*
 * Turns the text of a trigger line into value elements. ParseTriggerCondLine splits a condition
 * line at its comparison and hands each side to ParseTriggerExpression, which takes token after
 * token from ReadTriggerToken, remembers the last arithmetic operator and appends an element from
 * the registry for each token it can resolve. The position passed by pointer is what moves the
 * token loop forward.
 */
#include "triggers/elements/TriggerLineParser.h"

#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"

namespace {

// The position behind a closing character at i: two further on, held at
// the end of the text.
int After(const std::string& text, size_t close) {
  // In "(A) + 2" the ")" stands at 2, so reading goes on at 4, behind the blank.
  const size_t next = close + 2;
  return static_cast<int>(next < text.size() ? next : text.size());
}

}  // namespace

bool ReadTriggerToken(const std::string& text, std::string& token, int* pos) {
  token.clear();
  size_t p = *pos < 0 ? 0 : static_cast<size_t>(*pos);
  if (p >= text.size()) return false;
  while (p < text.size() && text[p] == ' ') ++p;
  if (p >= text.size()) {
    *pos = static_cast<int>(p);
    return false;
  }
  const char open = text[p];
  if (open == '"' || open == '(') {
    const char close = open == '"' ? '"' : ')';
    const size_t end = text.find(close, p + 1);
    if (end == std::string::npos) {
      token = text.substr(p + 1);
      *pos = static_cast<int>(text.size());
    } else {
      token = text.substr(p + 1, end - p - 1);
      *pos = After(text, end);
    }
    return true;
  }
  size_t end = text.find(' ', p);
  if (end == std::string::npos) end = text.size();
  token = text.substr(p, end - p);
  *pos = static_cast<int>(end);
  return true;
}

void ParseTriggerExpression(TriggerExpression& expression, const std::string& text) {
  BYTE pending = kTrigOpAssign;
  int pos = 0;
  std::string token;
  while (ReadTriggerToken(text, token, &pos)) {
    const BYTE code = ParseTriggerOperator(token.c_str());
    if (code != kTrigOpNone) {
      // The operator stays in force until another arithmetic one comes, so in "A + B C" both B and
      // C are joined by "+".
      if (IsTriggerArithmeticOperator(code)) pending = code;
      continue;
    }
    std::string keyword;
    int keywordPos = 0;
    if (!ReadTriggerToken(token, keyword, &keywordPos)) continue;
    expression.m_Keyword = keyword.c_str();
    ValueLine* item = CreateTriggerValue(TriggerKeywordToType(keyword.c_str()));
    if (item == nullptr) continue;
    std::string parameters;
    // A lone "-" was taken as an operator above, so a leading "-" here belongs to a number such as
    // "-5".
    if ((keyword[0] >= '0' && keyword[0] <= '9') || keyword[0] == '-') {
      parameters = keyword;
    } else if (keyword.size() + 1 < token.size()) {
      parameters = token.substr(keyword.size() + 1);
    }
    ParamCursor cursor(parameters.c_str());
    item->ParseParams(cursor);
    expression.Append(item, pending);
  }
}

void ParseTriggerCondLine(TriggerCondLine& line, const std::string& text) {
  line.m_strText = text.c_str();
  std::string token;
  int pos = 0;
  ReadTriggerToken(text, token, &pos);
  line.m_Logic = ParseTriggerOperator(token.c_str());
  int position = -1;
  FindTriggerComparison(text.c_str(), &line.m_Compare, &position);
  int skip = TriggerOperatorLength(line.m_Logic);
  if (skip < 0) skip = 0;
  const size_t from = static_cast<size_t>(skip) < text.size() ? static_cast<size_t>(skip) : text.size();
  if (position < 0) {
    ParseTriggerExpression(line.m_Left, text.substr(from));
    ParseTriggerExpression(line.m_Right, text);
    return;
  }
  const size_t to = static_cast<size_t>(position) > from ? static_cast<size_t>(position) : from;
  ParseTriggerExpression(line.m_Left, text.substr(from, to - from));
  // For "AND 7 >= 5" the position is 5: the left side is the 2 characters from 3, " 7", and the
  // right side starts at 5 + 1 + 2 = 8, " 5".
  const size_t right = static_cast<size_t>(position) + 1 + static_cast<size_t>(TriggerOperatorLength(line.m_Compare));
  ParseTriggerExpression(line.m_Right, right < text.size() ? text.substr(right) : std::string());
}
