/*
 * Builds a trigger's name, group, condition tree and action chain from the text of its block.
 * ParseTriggerHeader drives the work: ExtractTriggerBlock cuts out balanced start and end
 * sections, ReadTriggerLine walks their lines, and each line becomes a condition node, a nested
 * group, an assignment or a registered action. Positions are plain int offsets passed along by
 * pointer, with -1 for "not found". Conditions are read before actions because reading the actions
 * shortens the block in place. Unknown action lines and groups that are too deep are skipped with
 * a log line, and the rest is still read.
 */
#include "triggers/TriggerBlockParser.h"

#include <strings.h>

#include <cstring>

#include "core/errors/XxxLog.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"

namespace {

// Must stay negative: Cut takes a negative end as the end of the text, so a failed search can be
// passed straight in as an end.
constexpr int kNotFound = -1;
constexpr int kKeywordLength = 15;  // "CONDITION_START"

// What the reader of one trigger has logged already (each kind once).
struct SParseLog {
  bool bUnknownLine = false;
  bool bTooDeep = false;
};
// Cleared by ParseTriggerHeader alone; the condition and action parsers go on with whatever flags
// they find.
SParseLog g_ParseLog;

const char* BuiltName() { return g_pTriggerBeingBuilt != nullptr ? g_pTriggerBeingBuilt->GetName() : ""; }

int Find(const std::string& text, const char* what, int from) {
  if (from < 0) from = 0;
  if (static_cast<size_t>(from) > text.size()) return kNotFound;
  const size_t at = text.find(what, static_cast<size_t>(from));
  return at == std::string::npos ? kNotFound : static_cast<int>(at);
}

int FindChar(const std::string& text, char what, int from) {
  if (from < 0) from = 0;
  if (static_cast<size_t>(from) >= text.size()) return kNotFound;
  const size_t at = text.find(what, static_cast<size_t>(from));
  return at == std::string::npos ? kNotFound : static_cast<int>(at);
}

// The range [from, to) of the text, clamped: a start below 0 counts as 0,
// an end below 0 or past the end as the text's length.
std::string Cut(const std::string& text, int from, int to) {
  // For "abc", the range 1 to -1 gives "bc", and 2 to 2 gives an empty string.
  const int length = static_cast<int>(text.size());
  if (from < 0) from = 0;
  if (to < 0 || to > length) to = length;
  if (from >= to) return std::string();
  return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

void LogUnknownLine(const std::string& keyword) {
  if (g_ParseLog.bUnknownLine) return;
  g_ParseLog.bUnknownLine = true;
  XxxLog("Trigger \"%s\": no element for the line keyword \"%.64s\"; such lines are skipped", BuiltName(),
         keyword.c_str());
}

// The text starts right behind the group's start keyword, so its first line is the rest of that
// line: the first token gives the logic, and a second one, if there is one, the group's text.
// depth is the level of this group in the saved tree.
void ParseGroupAt(TriggerCondGroup& group, const std::string& text, int depth) {
  int pos = 0;
  std::string line;
  if (ReadTriggerLine(text, line, &pos)) {
    std::string token;
    int at = 0;
    ReadTriggerToken(line, token, &at);
    group.m_Logic = ParseTriggerOperator(token.c_str());
    if (ReadTriggerToken(line, token, &at)) group.m_strText = token.c_str();
  }
  for (;;) {
    const int lineStart = pos;
    if (!ReadTriggerLine(text, line, &pos)) break;
    if (line.find("CONDITION_START") == std::string::npos) {
      TriggerCondLine* node = new TriggerCondLine;
      group.AddNode(node);
      ParseTriggerCondLine(*node, line);
      continue;
    }
    int m = Find(text, "CONDITION_END", pos);
    const int t = Find(text, "CONDITION_START", pos);
    if (t != kNotFound && (m == kNotFound || t < m)) {
      const size_t last = text.rfind("CONDITION_END");
      m = last == std::string::npos ? kNotFound : static_cast<int>(last);
    }
    // Without an end keyword ahead, the nested group takes all the remaining text.
    if (m == kNotFound || m < pos) m = static_cast<int>(text.size());
    // The saved sections hold groups down to a fixed depth; deeper ones
    // are passed over whole.
    if (depth < TriggerCondGroup::kMaxSavedDepth) {
      TriggerCondGroup* nested = new TriggerCondGroup;
      group.AddNode(nested);
      // The cut starts 15 characters after the start of the line, so the nested text again begins
      // with the rest of its start line, as a block from ExtractTriggerBlock does. The deepest
      // group created this way has level kMaxSavedDepth.
      ParseGroupAt(*nested, Cut(text, lineStart + kKeywordLength, m), depth + 1);
    } else if (!g_ParseLog.bTooDeep) {
      g_ParseLog.bTooDeep = true;
      XxxLog("Trigger \"%s\": condition groups nested deeper than %d are left out", BuiltName(),
             TriggerCondGroup::kMaxSavedDepth);
    }
    // Continues at the end keyword and drops the rest of its line, which would otherwise be read
    // as a condition. This also happens for a group that was left out, so its inner lines do not
    // land in the outer group.
    pos = m;
    std::string dropped;
    ReadTriggerLine(text, dropped, &pos);
  }
}

void AddPlainAction(CXxxLinkChain& chain, const std::string& line) {
  std::string keyword;
  int at = 0;
  ReadTriggerToken(line, keyword, &at);
  // An empty keyword never reaches the registry and takes the same path as an unknown one.
  ActionLine* action = keyword.empty() ? nullptr : CreateTriggerAction(TriggerKeywordToType(keyword.c_str()));
  if (action == nullptr) {
    LogUnknownLine(keyword);
    return;
  }
  // Skips the keyword and one separator: "ABC 1 2" gives from = 4 and the parameters "1 2". For a
  // bare "ABC" the start is held at 3, the line's length, and the parameters are empty.
  const size_t from = keyword.size() + 1 < line.size() ? keyword.size() + 1 : line.size();
  const std::string parameters = line.substr(from);
  action->SetText((keyword + " " + parameters).c_str());
  chain.AddTail(action);
  ParamCursor cursor(parameters.c_str());
  action->ParseParams(cursor);
}

}  // namespace

// Counts nesting until the depth is back at 0. With starts at 10 and 30 and ends at 50 and 70 the
// depth goes 1, 2, 1, 0; the block runs from behind the start at 10 up to 70, and *pos becomes 70.
// When it returns false, *pos and block are unchanged.
bool ExtractTriggerBlock(const std::string& text, const char* start, const char* end, int* pos, std::string& block) {
  const int startLength = static_cast<int>(std::strlen(start));
  int depth = 0;
  int p = *pos;
  // The two searches are kept while they lie ahead, so the walk is linear.
  int s = kNotFound - 1;
  // -2 means "not searched yet" and makes both searches run on the first pass; -1 means that no
  // more follow, and that keyword is not searched for again.
  int e = kNotFound - 1;
  for (;;) {
    // Steps one past the last hit, so the same keyword is not counted twice. The next call
    // likewise starts behind the end keyword on which *pos was left.
    ++p;
    if (s != kNotFound && s < p) s = Find(text, start, p);
    if (e != kNotFound && e < p) e = Find(text, end, p);
    if (s == kNotFound && e == kNotFound) return false;
    if (s != kNotFound && (e == kNotFound || s < e)) {
      ++depth;
      p = s;
      continue;
    }
    --depth;
    p = e;
    if (depth != 0) continue;
    const int first = Find(text, start, *pos);
    block = Cut(text, first == kNotFound ? kNotFound : first + startLength, e);
    *pos = e;
    return true;
  }
}

// An empty line still returns true; false means the end of the text and leaves line untouched. A
// final line feed adds no extra line: "a\nb\n" gives "a", "b", then false.
bool ReadTriggerLine(const std::string& text, std::string& line, int* pos) {
  const int length = static_cast<int>(text.size());
  if (*pos < 0) *pos = 0;
  if (*pos >= length) return false;
  const int feed = FindChar(text, '\n', *pos);
  if (feed == kNotFound) {
    line = text.substr(static_cast<size_t>(*pos));
    *pos = length;
  } else {
    line = Cut(text, *pos, feed);
    *pos = feed + 1;
  }
  return true;
}

void ParseTriggerHeader(ScenarioTrigger& trigger, std::string& block, DWORD* unnamedCounter) {
  g_ParseLog = SParseLog();
  const int q1 = FindChar(block, '"', 0);
  const int q2 = q1 == kNotFound ? kNotFound : FindChar(block, '"', q1 + 1);
  std::string name = Cut(block, q1 + 1, q2);
  if (strcasecmp(name.c_str(), "unnamed") == 0 || name.find("TRIGGER ON TEAM: ") != std::string::npos) {
    DWORD number = 0;
    // The quote joined to the name cannot occur in a name read between quotes, so numbered names
    // do not clash with written ones: with the counter at 4, unnamed becomes unnamed"4 and the
    // counter 5. Without a counter the number is 0.
    if (unnamedCounter != nullptr) number = (*unnamedCounter)++;
    name += '"';
    name += std::to_string(number);
  }
  std::string group;
  if (q2 != kNotFound) {
    const std::string rest = Cut(block, q2 + 1, FindChar(block, '\n', q2 + 1));
    // Drops the single character behind the closing quote: "Gate" followed by a blank and North
    // gives the group North.
    if (rest.size() >= 2) group = rest.substr(1);
  }
  trigger.SetName(name.c_str());
  trigger.SetGroup(group.c_str());
  ParseTriggerConditions(trigger.m_Conditions, block);
  ParseTriggerActions(trigger.m_Actions, block);
}

void ParseTriggerConditions(TriggerConditionTree& tree, const std::string& block) {
  // A disabled block anywhere ends condition reading before it starts.
  if (Find(block, "DISABLEDCONDITION_START", 0) != kNotFound) return;
  int pos = 0;
  std::string text;
  while (Find(block, "CONDITION_START", pos) != kNotFound) {
    // An unclosed block ends the reading; groups added before it stay in the tree.
    if (!ExtractTriggerBlock(block, "CONDITION_START", "CONDITION_END", &pos, text)) return;
    TriggerCondGroup* group = new TriggerCondGroup;
    tree.GetRoot()->AddNode(group);
    ParseConditionGroup(*group, text);
  }
}

// The root is the first level of a saved tree, its blocks the second.
void ParseConditionGroup(TriggerCondGroup& group, const std::string& text) { ParseGroupAt(group, text, 2); }

void ParseTriggerActions(CXxxLinkChain& chain, std::string& block) {
  int pos = 0;
  std::string text;
  for (;;) {
    // Disabled sections must go before the search below, because "DISABLEDACTION_START" contains
    // "ACTION_START" and would be taken for a live block. The cuts lie at or behind pos, so pos
    // stays valid.
    for (int d = Find(block, "DISABLEDACTION_START", pos); d != kNotFound;
         d = Find(block, "DISABLEDACTION_START", pos)) {
      // The end that closes it lies behind it; without one the cut runs to
      // the end of the block.
      const int e = Find(block, "DISABLEDACTION_END", d);
      const int feed = e == kNotFound ? kNotFound : FindChar(block, '\n', e);
      const int to = feed == kNotFound ? static_cast<int>(block.size()) : feed + 1;
      block.erase(static_cast<size_t>(d), static_cast<size_t>(to - d));
    }
    if (Find(block, "ACTION_START", pos) == kNotFound) return;
    if (!ExtractTriggerBlock(block, "ACTION_START", "ACTION_END", &pos, text)) return;
    int at = 0;
    std::string line;
    // Drops the rest of the start keyword's line; the actions begin on the next one.
    ReadTriggerLine(text, line, &at);
    while (ReadTriggerLine(text, line, &at)) {
      // A parenthesis anywhere in the line makes it an assignment, whatever its first word is.
      if (line.find('(') != std::string::npos) {
        ActionCondLine* assignment = new ActionCondLine;
        chain.AddTail(assignment);
        ParseAssignmentLine(*assignment, line);
      } else {
        AddPlainAction(chain, line);
      }
    }
  }
}

void ParseAssignmentLine(ActionCondLine& element, const std::string& line) {
  element.SetText(line.c_str());
  element.m_Operator = kTrigOpNone;
  const int i = FindChar(line, '=', 0);
  if (i == kNotFound) {
    // Without an equals sign the whole line serves as operator text, target and value alike.
    element.m_Operator = ParseTriggerOperator(line.c_str());
    ParseTriggerExpression(element.m_Target, line);
    ParseTriggerExpression(element.m_Value, line);
    return;
  }
  if (i > 0 && line[static_cast<size_t>(i) - 1] != ' ') {
    const char op[2] = {line[static_cast<size_t>(i) - 1], '\0'};
    element.m_Operator = ParseTriggerOperator(op);
  }
  // Ends before the character in front of the equals sign, be it operator or blank. In "(x) +=
  // (3)" the sign is at 5, so "+" is the operator, "(x) " the target and " (3)" the value; "(x) =
  // (3)" keeps kTrigOpNone.
  ParseTriggerExpression(element.m_Target, Cut(line, 0, i - 1));
  ParseTriggerExpression(element.m_Value, Cut(line, i + 1, -1));
}
