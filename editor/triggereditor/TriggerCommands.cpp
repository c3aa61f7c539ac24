/*
 * Turns catalogue signature lines into command entries with default line texts, and cuts trigger
 * lines into words. BuildCommand takes a line apart with TakeToken, gives each word a kind and
 * appends the finished entry to the list that FindCommand searches. The Take helpers shorten the
 * string they are given, so repeated calls walk along a line, while FirstWord, SplitTwoWords and
 * QuotedPart leave their source as it is.
 */
#include "editor/triggereditor/TriggerCommands.h"

#include <strings.h>

#include <algorithm>

#include "core/errors/XxxLog.h"

namespace {

// A type word, its kind and the text that stands for it in a default line. Each default text
// brings its own leading blank, since BuildCommand appends it without a separator.
struct STypeWord {
  const char* word;
  int kind;
  const char* defaultText;
};

// The fixed type words, compared with case respected.
constexpr STypeWord kTypeWords[] = {
    {"TEXT", kWordText, " \"text\""},          {"LANGUAGETEXT", kWordLanguageText, " \"TEXT\""},
    {"DWORD", kWordWholeNumber, " 0"},         {"FLOAT", kWordNumber, " 0.00"},
    {"LOCATION", kWordLocation, " Location"},  {"UNITTYPES", kWordUnitTypes, " <UnitTypes>"},
    {"DATAFILENAME", kWordDataFileName, " Filename"}, {"COLOR", kWordColor, " FFFFFFFF"},
    {"VARIABLETEXT", kWordVariableText, " {variabletext}"},
};

// Answers 0 for a character that opens no bracketed token; TakeToken then cuts at a blank.
char ClosingOf(char c) {
  switch (c) {
    case '\'': return '\'';
    case '"': return '"';
    case '<': return '>';
    case '{': return '}';
    default: return 0;
  }
}

}  // namespace

// For example, "Give TEXT DWORD" answers Give "text" 0 and records the kinds 1, 2 and 7. A word
// that is neither a type word nor a menu name stays in the line as a literal.
std::string TriggerCommandList::BuildCommand(const std::string& signatureLine, int /*kind*/,
                                             const std::vector<TriggerArgumentMenuName>& menus) {
  std::string line = signatureLine;
  StripLeadingTabs(line);
  const std::string word = TakeToken(line);
  std::string text = word;
  auto* command = new TriggerCommand(word);
  while (!line.empty()) {
    const std::string token = TakeToken(line);
    // An unclosed quote or a second blank in a row yields an empty token, which ends the signature
    // here; the words before it are kept.
    if (token.empty()) break;
    // count starts at 1 for the command word, so 30 means 29 arguments are already in. The entry
    // is not in the list yet and has to be deleted here.
    if (command->count == kTriggerCommandKinds) {
      XxxLog("commands.trig: more than %d argument words in \"%s\"", kTriggerSignatureArguments,
             signatureLine.c_str());
      delete command;
      return {};
    }
    int kind = kWordLiteral;
    std::string defaultText = " " + token;
    bool found = false;
    for (const STypeWord& type : kTypeWords) {
      if (token == type.word) {
        kind = type.kind;
        defaultText = type.defaultText;
        found = true;
        break;
      }
    }
    // Looked up only when no fixed type word matched, so those win over a menu of the same name.
    // The first menu of a name is taken; index 2 gives kind 103.
    for (std::size_t i = 0; !found && i < menus.size(); ++i) {
      if (token == menus[i].name) {
        kind = kWordFirstMenu + static_cast<int>(i);
        defaultText = " " + menus[i].firstEntry;
        found = true;
      }
    }
    AddWordKind(*command, kind);
    text += defaultText;
  }
  // Appended only once the whole signature is read, so a refused one leaves the list unchanged.
  m_Commands.AddTail(command);
  return text;
}

TriggerCommand* TriggerCommandList::FindCommand(const std::string& word) const {
  for (CXxxLinkItem* item = m_Commands.GetHead(); item != nullptr; item = item->next) {
    auto* command = static_cast<TriggerCommand*>(item);
    if (strcasecmp(command->name.c_str(), word.c_str()) == 0) return command;
  }
  return nullptr;
}

void TriggerCommandList::AddWordKind(TriggerCommand& command, int kind) {
  // A full entry drops further kinds silently, which keeps the write inside the array.
  if (command.count >= kTriggerCommandKinds) return;
  command.kinds[command.count++] = kind;
}

std::string TakeToken(std::string& text) {
  if (text.empty()) return {};
  const char closing = ClosingOf(text[0]);
  if (closing != 0) {
    const std::size_t end = text.find(closing, 1);
    if (end == std::string::npos) {
      text.erase(0, 1);
      return {};
    }
    std::string token = text.substr(0, end + 1);
    // Takes the token and the one character behind it: "a b" c, with the quotes, leaves c. The
    // limit covers a token that ends the text.
    text.erase(0, std::min(text.size(), end + 2));
    return token;
  }
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    std::string token;
    // The last word leaves text empty, which is what ends a caller's loop.
    token.swap(text);
    return token;
  }
  std::string token = text.substr(0, blank);
  text.erase(0, blank + 1);
  return token;
}

// Without a blank the whole text is the answer; a leading blank gives an empty one.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// The first character is dropped without a check that it is "(". "(a b) c" answers "a b" and
// leaves " c"; "()" answers an empty string but is still removed.
std::string TakeParenthesized(std::string& text) {
  const std::size_t close = text.find(')');
  if (close == std::string::npos) return {};
  std::string inner = close > 1 ? text.substr(1, close - 1) : std::string();
  text.erase(0, close + 1);
  return inner;
}

// Answers how many words were found, 0 to 2; anything after the second is ignored. The outputs are
// cleared first, so neither may be the same string as text.
int SplitTwoWords(const std::string& text, std::string& first, std::string& second) {
  first.clear();
  second.clear();
  std::size_t at = text.find_first_not_of(" \t\n\r");
  if (at == std::string::npos) return 0;
  std::size_t end = text.find_first_of(" \t\n\r", at);
  // When no blank follows, end is npos and the huge length is clipped to the rest of the text.
  first = text.substr(at, end - at);
  if (end == std::string::npos) return 1;
  at = text.find_first_not_of(" \t\n\r", end);
  if (at == std::string::npos) return 1;
  end = text.find_first_of(" \t\n\r", at);
  second = text.substr(at, end - at);
  return 2;
}

void StripLeadingTabs(std::string& text) {
  const std::size_t first = text.find_first_not_of('\t');
  text.erase(0, first == std::string::npos ? text.size() : first);
}

void StripDoubleQuotes(std::string& text) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
}

void StripBraces(std::string& text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
}

std::string SingleQuote(const std::string& text) { return "'" + text + "'"; }

std::string QuotedPart(const std::string& text) {
  const std::size_t first = text.find('"');
  if (first == std::string::npos) return {};
  const std::size_t second = text.find('"', first + 1);
  if (second == std::string::npos) return {};
  return text.substr(first, second + 1 - first);
}

// A plain substring search with case respected; no word boundary is looked for, here or in
// ContainsOr.
bool ContainsAnd(const std::string& text) { return text.find("AND") != std::string::npos; }
bool ContainsOr(const std::string& text) { return text.find("OR") != std::string::npos; }

bool HasLeadingAnd(const std::string& text) {
  const std::size_t at = text.find("AND");
  return at != std::string::npos && at <= 10;
}
