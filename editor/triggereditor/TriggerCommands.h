// The commands of the command catalogue as the trigger editor lays trigger
// lines out with them: one entry per signature line, with the kind of each
// word and the default line text the catalogue tree shows; and the small
// helpers that cut trigger lines into words.
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxLinkChain.h"

// Word kinds of a trigger line.
enum TriggerWordKind : int {
  kWordNone = 0,
  kWordLiteral = 1,
  kWordText = 2,
  kWordLanguageText = 3,
  kWordOperator = 4,
  kWordGroupOperator = 6,
  kWordWholeNumber = 7,
  kWordNumber = 8,
  kWordLocation = 9,
  kWordUnitTypes = 10,
  kWordDataFileName = 11,
  kWordColor = 12,
  kWordVariableText = 13,
  // Plus the index of the argument menu, counted from 0.
  kWordFirstMenu = 101,
};

inline constexpr int kTriggerCommandKinds = 30;
inline constexpr int kTriggerSignatureArguments = kTriggerCommandKinds - 1;

class TriggerCommand : public CXxxLinkItem {
 public:
  explicit TriggerCommand(std::string commandName) : name(std::move(commandName)) { kinds[0] = kWordLiteral; }
  std::string name;
  int kinds[kTriggerCommandKinds] = {};
  int count = 1;
};

// An argument menu as the command list needs it: its name (the menu type
// word) and the text of its first entry.
struct TriggerArgumentMenuName {
  std::string name;
  std::string firstEntry;
};

class TriggerCommandList {
 public:
  // The default line text of the signature line, its command appended to
  // the list; kind is 7 for a condition and 8 for an action command (both
  // build the same entry). menus: the argument menus in their order. A
  // signature of more than 29 argument words is refused with a logged
  // error naming the line: nothing is appended and the answer is empty.
  std::string BuildCommand(const std::string& signatureLine, int kind,
                           const std::vector<TriggerArgumentMenuName>& menus = {});
  // The first entry named word (case ignored), or null.
  TriggerCommand* FindCommand(const std::string& word) const;
  static void AddWordKind(TriggerCommand& command, int kind);
  int GetCount() const { return m_Commands.GetCount(); }
  void Clear() { m_Commands.DeleteAll(); }

 private:
  CXxxLinkChain m_Commands;
};

// Word helpers.
// The next token taken from the front of text: a token that opens with
// "'", a double quote, "<" or "{" runs through its closing "'", double
// quote, ">" or "}" (looked for from the second character on); any other
// runs to the first blank. The one character behind the token goes with
// it. An unclosed token is empty and only its opening character is taken.
std::string TakeToken(std::string& text);
std::string FirstWord(const std::string& text);
// The characters between the first one and the first ")", the text left
// behind the ")"; empty (and the text untouched) without a ")".
std::string TakeParenthesized(std::string& text);
int SplitTwoWords(const std::string& text, std::string& first, std::string& second);
void StripLeadingTabs(std::string& text);
void StripDoubleQuotes(std::string& text);
void StripBraces(std::string& text);
std::string SingleQuote(const std::string& text);
std::string QuotedPart(const std::string& text);
bool ContainsAnd(const std::string& text);
bool ContainsOr(const std::string& text);
// "AND" starting at one of the positions 0 to 10.
bool HasLeadingAnd(const std::string& text);
