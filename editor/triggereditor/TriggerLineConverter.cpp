/*
 * Converts trigger text word by word between a stored form, where menu choices and listed things
 * are numbers, and an edited form, where they are words. ConvertWord finds a command's signature
 * through LookupCommand, hands the arguments on its line to ConvertArgument by type, and appends
 * the results to the output. Mode 0 turns values into words, mode 1 words into values, and mode 2
 * words into their listed spelling. The parsed catalogue, value lists, used sounds and report are
 * file-wide state without a lock, so conversions must not overlap, and the lists must be set
 * before listed names can be translated.
 */
#include "editor/triggereditor/TriggerLineConverter.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/errors/XxxLog.h"
#include "editor/triggereditor/TriggerEditorData.h"

namespace {

// Both pointers are borrowed: nothing here deletes them, so their owner must keep them alive or
// set them back to null. Without value lists the listed values stay as written, and without a
// sound vector no sound use is recorded.
ITriggerValueLists* g_pValueLists = nullptr;
std::vector<DWORD>* g_pUsedSounds = nullptr;
// The counts add up over conversions until ResetTriggerConvertReport. refusedLines grows only
// while a catalogue is being parsed, so converting again with the cached one adds nothing to it.
STriggerConvertReport g_Report;

constexpr const char* kStructureWords[] = {
    "FOLDER",           "FOLDER_START",           "FOLDER_END",           "TRIGGER",
    "TRIGGER_START",    "TRIGGER_END",            "DISABLEDTRIGGER",      "DISABLEDTRIGGER_START",
    "DISABLEDTRIGGER_END", "CONDITION",           "CONDITION_START",      "CONDITION_END",
    "DISABLEDCONDITION", "DISABLEDCONDITION_START", "DISABLEDCONDITION_END", "ACTION",
    "ACTION_START",     "ACTION_END",             "DISABLEDACTION",       "DISABLEDACTION_START",
    "DISABLEDACTION_END",
};
constexpr const char* kGroupOperators[] = {"AND", "OR", "NAND", "NOR"};
constexpr char kEndTags[] = "<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>";

bool SameNoCase(std::string_view a, std::string_view b) {
  // A view need not end in a null character, so the compare is bounded by the size. Two empty
  // views are equal, which the menu lookup relies on for a choice without a value.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsStructureWord(std::string_view word) {
  // A word that opens with "<" counts whatever follows, which is how the closing tags get into the
  // structure branch of ConvertWord.
  if (!word.empty() && word[0] == '<') return true;
  for (const char* structure : kStructureWords)
    if (SameNoCase(word, structure)) return true;
  return false;
}

bool IsGroupOperator(std::string_view word) {
  for (const char* op : kGroupOperators)
    if (SameNoCase(word, op)) return true;
  return false;
}

// strchr also finds the terminating null of its string, so a null character has to be ruled out
// separately.
bool IsOperatorCharacter(char c) { return std::strchr("!*+-/<=>", c) != nullptr && c != 0; }

// "%d" reads a whole number from the front of the text.
bool ReadsAsInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Only the front decides: "12abc" and "1.5" pass, while "" and "-" fail because a digit must
  // follow the optional sign.
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// "%f" reads a number from the front of the text (the words inf and nan,
// which a command word may begin with, are no numbers here).
bool ReadsAsReal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return true;
  // Covers a number without a leading digit: ".5" and "-.5" pass, "." alone does not. Testing i +
  // 1 first keeps both reads inside the view.
  return i + 1 < text.size() && text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1]));
}

// As a signed char a byte from 0x80 up is negative, so it is trimmed just like blanks and control
// characters. ParseCatalogue and ConvertMenuValue split words with the same test and must stay in
// step with it.
std::string_view TrimLow(std::string_view text) {
  while (!text.empty() && static_cast<signed char>(text.front()) < 0x21) text.remove_prefix(1);
  while (!text.empty() && static_cast<signed char>(text.back()) < 0x21) text.remove_suffix(1);
  return text;
}

// An unquoted argument ends at the first blank in NextArgument, so names with spaces must be
// joined before they can serve as one word.
std::string WithUnderscores(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '_';
  return text;
}

std::string UpperCase(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, and a plain char may be negative.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Finds the word where no letter, digit or underscore touches it, with case significant. Looking
// for "FOO" in "FOO_BAR FOO" rejects index 0 because of the underscore and returns 8. An empty
// word is never found.
std::size_t FindWholeWord(std::string_view text, std::string_view word, std::size_t from) {
  if (word.empty()) return std::string_view::npos;
  for (std::size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !IsWordCharacter(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool after = end >= text.size() || !IsWordCharacter(text[end]);
    if (before && after) return at;
  }
  return std::string_view::npos;
}

// A catalogue text read once into its signatures and menu blocks.
struct SSignature {
  bool condition = true;
  // types and words run in parallel, one entry for each argument word; the word itself is needed
  // when the type is a literal that has to be written out. rest is the same part of the line as
  // plain text, which LookupCommand returns.
  std::vector<std::uint32_t> types;
  std::vector<std::string> words;
  std::string rest;
};

struct SParsedCatalogue {
  CXxxString source;
  // Keyed by the command word in lower case, so a lookup must lower its key as well. blocks is
  // filled on demand by MenuBlock and not by the parser.
  std::unordered_map<std::string, SSignature> commands;
  std::unordered_map<std::string, std::string> blocks;
};

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Walks the text line by line. CONDITION and ACTION lines switch the kind given to the commands
// after them, and commands before the first such line count as conditions. parsed.source must
// already hold the text.
void ParseCatalogue(SParsedCatalogue& parsed) {
  const std::string_view text(parsed.source.GetText(), static_cast<std::size_t>(parsed.source.GetLength()));
  bool condition = true;
  bool inMenu = false;
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // The length is measured before trimming, so leading and trailing blanks count towards the
    // limit.
    if (line.size() > static_cast<std::size_t>(kTriggerMaxLineLength)) {
      XxxLog("commands.trig: line %d is longer than %d characters and is ignored", lineNumber, kTriggerMaxLineLength);
      ++g_Report.refusedLines;
      continue;
    }
    line = TrimLow(line);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    std::size_t wordEnd = 0;
    while (wordEnd < line.size() && static_cast<signed char>(line[wordEnd]) >= 0x21) ++wordEnd;
    const std::string_view first = line.substr(0, wordEnd);
    // Lines between MENU and MENU_END are choices, not commands; without this state each choice
    // would be entered as a command. MenuBlock reads them later from the raw text.
    if (SameNoCase(first, "MENU")) {
      inMenu = true;
      continue;
    }
    if (SameNoCase(first, "MENU_END")) {
      inMenu = false;
      continue;
    }
    if (inMenu) continue;
    if (SameNoCase(first, "CONDITION")) {
      condition = true;
      continue;
    }
    if (SameNoCase(first, "ACTION")) {
      condition = false;
      continue;
    }
    // A structure word or the name of an argument type cannot be a command, so such a line is
    // passed over without being counted as refused.
    if (IsStructureWord(first) || SignatureTokenTypeFromName(std::string(first).c_str()) != 0) continue;
    if (first.size() > static_cast<std::size_t>(kTriggerMaxWordLength)) {
      XxxLog("commands.trig: the command word of line %d is longer than %d characters", lineNumber,
             kTriggerMaxWordLength);
      ++g_Report.refusedLines;
      continue;
    }
    SSignature signature;
    signature.condition = condition;
    signature.rest = std::string(line.substr(wordEnd));
    std::string_view rest = line.substr(wordEnd);
    bool refused = false;
    while (true) {
      std::size_t at = 0;
      while (at < rest.size() && static_cast<signed char>(rest[at]) < 0x21) ++at;
      if (at == rest.size()) break;
      std::size_t stop = at;
      while (stop < rest.size() && static_cast<signed char>(rest[stop]) >= 0x21) ++stop;
      // The test comes before the push, so a line with exactly the maximum is accepted and one
      // more word refuses the whole line. LookupCommand relies on this cap when it copies the
      // types.
      if (signature.types.size() == static_cast<std::size_t>(kTriggerMaxSignatureTokens)) {
        XxxLog("commands.trig: line %d (%.*s) has more than %d argument words and is ignored", lineNumber,
               static_cast<int>(first.size()), first.data(), kTriggerMaxSignatureTokens);
        ++g_Report.refusedLines;
        // A continue here would only go on with the inner loop, so the flag carries the refusal
        // out to the loop over the lines.
        refused = true;
        break;
      }
      const std::string token(rest.substr(at, stop - at));
      signature.types.push_back(SignatureTokenTypeFromName(token.c_str()));
      signature.words.push_back(token);
      rest.remove_prefix(stop);
    }
    if (refused) continue;
    // emplace does not overwrite: when two lines define the same command, ignoring case, the first
    // one stays.
    parsed.commands.emplace(LowerCase(first), std::move(signature));
  }
}

// The parsed form of the catalogue text; kept while the same text (the
// same shared buffer, which the kept copy holds alive) is handed in.
SParsedCatalogue& ParsedCatalogue(const NamedText& catalogue) {
  static SParsedCatalogue parsed;
  static bool ready = false;
  if (!ready || parsed.source.GetText() != catalogue.text.GetText() ||
      parsed.source.GetLength() != catalogue.text.GetLength()) {
    parsed.commands.clear();
    parsed.blocks.clear();
    // The source is replaced before parsing because ParseCatalogue reads it from here. Clearing
    // the maps ends the life of references that MenuBlock returned for the former text.
    parsed.source = catalogue.text;
    ParseCatalogue(parsed);
    ready = true;
  }
  return parsed;
}

// Cuts a menu block out of the catalogue on first use and keeps it, even when it is empty, so a
// type without a block is not searched for again. The reference stays valid until another
// catalogue text is parsed.
const std::string& MenuBlock(const NamedText& catalogue, const char* typeWord) {
  SParsedCatalogue& parsed = ParsedCatalogue(catalogue);
  auto found = parsed.blocks.find(typeWord);
  if (found != parsed.blocks.end()) return found->second;
  const std::string text(parsed.source.GetText(), static_cast<std::size_t>(parsed.source.GetLength()));
  return parsed.blocks.emplace(typeWord, FindTriggerMenuBlock(text, typeWord)).first->second;
}

}  // namespace

void SetTriggerValueLists(ITriggerValueLists* lists) { g_pValueLists = lists; }
ITriggerValueLists* GetTriggerValueLists() { return g_pValueLists; }
void SetTriggerUsedSounds(std::vector<DWORD>* sounds) { g_pUsedSounds = sounds; }
STriggerConvertReport& TriggerConvertReport() { return g_Report; }
void ResetTriggerConvertReport() { g_Report = STriggerConvertReport(); }

// The first two whole-word occurrences bound the block, both included: for "KIND", the text "x
// KIND On 1\nOff 0\nKIND y" gives "KIND On 1\nOff 0\nKIND". With fewer than two occurrences, or a
// null or empty word, the result is empty.
std::string FindTriggerMenuBlock(const std::string& catalogue, const char* typeWord) {
  const std::string_view text(catalogue);
  const std::string_view word(typeWord != nullptr ? typeWord : "");
  const std::size_t first = FindWholeWord(text, word, 0);
  if (first == std::string_view::npos) return {};
  const std::size_t next = FindWholeWord(text, word, first + word.size());
  if (next == std::string_view::npos) return {};
  return std::string(text.substr(first, next + word.size() - first));
}

// Loads this converter with the signature of one command and returns the argument part of its
// catalogue line. The fields are reset first, so after a miss found is false and tokenCount is 0
// rather than left from an earlier lookup.
CXxxString TriggerLineConverter::LookupCommand(const NamedText& catalogue, const char* word, int id) {
  std::snprintf(command, sizeof(command), "%s", word != nullptr ? word : "");
  elementId = id;
  tokenCount = 0;
  tokenWords.clear();
  found = false;
  condition = true;
  const std::string_view name(command);
  if (name.empty()) return CXxxString();
  SParsedCatalogue& parsed = ParsedCatalogue(catalogue);
  const auto entry = parsed.commands.find(LowerCase(name));
  // A word that reads as a number is never a command, even if the catalogue has a line starting
  // with it; ConvertWord counts on this to pass operands through.
  if (entry == parsed.commands.end() || ReadsAsInteger(name) || ReadsAsReal(name)) return CXxxString();
  const SSignature& signature = entry->second;
  found = true;
  condition = signature.condition;
  // The lookup also tells the caller the kind, by writing into its catalogue object despite the
  // const reference: 1 for a condition, 0 for an action. A miss leaves the flag as it was.
  const_cast<NamedText&>(catalogue).flag = condition ? 1 : 0;
  for (std::size_t i = 0; i < signature.types.size(); ++i) tokenTypes[i] = signature.types[i];
  tokenCount = static_cast<int>(signature.types.size());
  tokenWords = signature.words;
  return CXxxString(signature.rest.c_str());
}

// Converts one argument according to its type. The returned text lives in result and lasts only
// until the next conversion, so ConvertWord copies it at once. invalid is only ever raised here;
// the caller must clear it before each argument.
const char* TriggerLineConverter::ConvertArgument(const char* value, std::uint32_t type, int mode,
                                                  const NamedText& catalogue) {
  const std::string_view text(value != nullptr ? value : "");
  auto keep = [&](std::string_view kept) -> const char* {
    result.Assign(kept.data(), static_cast<int>(kept.size()));
    return result.GetText();
  };
  auto fallback = [&](const char* replacement) -> const char* {
    invalid = true;
    result = replacement;
    return result.GetText();
  };
  switch (type) {
    case kTokenEntityTypes: return ConvertEntityTypeValue(value, mode);
    case kTokenStartTriggerGroup:
    case kTokenStartTrigger:
    case kTokenQuest:
    case kTokenObjective:
    case kTokenCamera:
    case kTokenLocationMenu: return keep(text);
    case kTokenColorMenu: return ConvertColorValue(value, mode);
    case kTokenSoundList: return ConvertSoundValue(value, mode);
    case kTokenWorlds: return ConvertWorldValue(value, mode);
    case kTokenText: return !text.empty() && text[0] == '"' ? keep(text) : fallback("\"text\"");
    case kTokenLanguageText: return !text.empty() && text[0] == '"' ? keep(text) : fallback("\"TEXT\"");
    case kTokenDword:
      // A blank argument is kept as blank and not marked invalid; ConvertWord then writes "0" for
      // it, or "0.00" for a float.
      return TrimLow(text).empty() || ReadsAsInteger(text) ? keep(text) : fallback("0");
    case kTokenFloat:
      return TrimLow(text).empty() || ReadsAsReal(text) ? keep(text) : fallback("0.00");
    case kTokenDataFileName: return text.find('.') != std::string_view::npos ? keep(text) : fallback("Filename");
    case kTokenLocation: return !text.empty() && text[0] == '\'' ? keep(text) : fallback("'UnknownLocation'");
    case kTokenUnitTypes: {
      if (text.empty() || text[0] != '<') {
        invalid = true;
        // The placeholder has no dash, so RefreshUnitReference returns it unchanged.
        return RefreshUnitReference("<Unittypes>");
      }
      return RefreshUnitReference(std::string(text).c_str());
    }
    case kTokenColor: return text.size() == 8 ? keep(text) : fallback("FFFFFFFF");
    case kTokenVariableText: return !text.empty() && text[0] == '{' ? keep(text) : fallback("{variabletext}");
    default: break;
  }
  // The menu types must form one unbroken range between these two constants, since the range alone
  // sends a type to its catalogue block.
  if (type >= kTokenBoolean && type <= kTokenLastMenu) {
    const std::string& block = MenuBlock(catalogue, SignatureTokenTypeName(type));
    // The empty answer makes ConvertWord write the argument as it stood, while invalid still gets
    // it counted.
    if (block.empty()) return fallback("");
    return ConvertMenuValue(block.c_str(), value, mode);
  }
  // A type without a rule gives an empty text without an error, and ConvertWord then falls back to
  // the argument as written.
  result.MakeEmpty();
  return result.GetText();
}

// Translates through one menu block. With "KIND On 1\nOn 1\nOff 0\nKIND", mode 0 turns "0" into
// "Off" and mode 1 turns "off" into "0". An unknown "x" is invalid and gives the first entry: "1"
// in mode 1, "On" otherwise.
const char* TriggerLineConverter::ConvertMenuValue(const char* block, const char* value, int mode) {
  const std::string_view text(block != nullptr ? block : "");
  const std::string_view given = TrimLow(value != nullptr ? value : "");
  struct SEntry {
    std::string_view word, value;
  };
  std::vector<SEntry> entries;
  std::size_t start = 0;
  bool firstLine = true;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;  // the closing line holds the type word
    std::string_view line = TrimLow(text.substr(start, end - start));
    start = end + 1;
    if (firstLine) {
      // The type word, then the default word and value.
      std::size_t at = 0;
      while (at < line.size() && static_cast<signed char>(line[at]) >= 0x21) ++at;
      line = TrimLow(line.substr(at));
      firstLine = false;
    }
    if (line.empty() || line.substr(0, 2) == "//") continue;
    std::size_t at = 0;
    while (at < line.size() && static_cast<signed char>(line[at]) >= 0x21) ++at;
    const std::string_view word = line.substr(0, at);
    if (SameNoCase(word, "MENU_END")) continue;
    // The entries are views into the block, so they hold only while the block lives. The default
    // from the opening line comes first and is therefore the fallback; if that line names none,
    // the first choice takes its place.
    entries.push_back({word, TrimLow(line.substr(at))});
  }
  auto answer = [&](std::string_view chosen) -> const char* {
    result.Assign(chosen.data(), static_cast<int>(chosen.size()));
    return result.GetText();
  };
  for (const SEntry& entry : entries) {
    if (mode == 0 && SameNoCase(given, entry.value)) return answer(entry.word);
    if (mode != 0 && SameNoCase(given, entry.word)) return answer(mode == 1 ? entry.value : entry.word);
  }
  // A text of the older kind carries its menu values as the numbers even in
  // edited form: a choice's number is as good as its word.
  if (mode != 0 && !given.empty()) {
    // Numbers are tried only after every word has failed, so a choice whose word looks like a
    // number is still found by its word.
    for (const SEntry& entry : entries)
      if (given == entry.value) return answer(mode == 1 ? entry.value : entry.word);
  }
  invalid = true;
  if (entries.empty()) return answer("");
  return answer(mode == 1 ? entries.front().value : entries.front().word);
}

namespace {

// One pass of the list pattern: mode 0 finds by value, modes 1 and 2 by
// word (or by alternative); the fallback pair otherwise.
struct SListItem {
  std::string value, word, alternative;
  DWORD id = 0;
};

}  // namespace

// Shared by the colour, world, entity type and sound conversions; the first matching item wins.
// Values are compared as text, so "07" does not match "7". A miss gives the fallback but does not
// raise invalid, so it is not counted as an invalid argument.
static const char* TriggerConvertThroughList(CXxxString& result, const std::vector<SListItem>& items,
                                             std::string_view given, int mode, const char* fallbackValue,
                                             const std::string& fallbackWord, bool matchValueZero,
                                             std::vector<DWORD>* used) {
  for (const SListItem& item : items) {
    if (mode == 0) {
      // Where zero has a meaning of its own, an item numbered 0 must not catch it: for entity
      // types "0" then falls through to the fallback word "ALL".
      if (!matchValueZero && item.value == "0") continue;
      if (SameNoCase(given, item.value)) {
        result = item.word.c_str();
        return result.GetText();
      }
    } else if (SameNoCase(given, item.word) || (!item.alternative.empty() && SameNoCase(given, item.alternative))) {
      // Uses are recorded in modes 1 and 2 only, once per match, so the same id can be pushed more
      // than once.
      if (used != nullptr) used->push_back(item.id);
      result = mode == 1 ? item.value.c_str() : item.word.c_str();
      return result.GetText();
    }
  }
  // A text of the older kind carries the numbers even in edited form: a
  // listed number stands for its entry.
  if (mode != 0 && !given.empty()) {
    for (const SListItem& item : items) {
      if (given != item.value) continue;
      if (used != nullptr) used->push_back(item.id);
      result = mode == 1 ? item.value.c_str() : item.word.c_str();
      return result.GetText();
    }
  }
  result = mode == 1 ? fallbackValue : fallbackWord.c_str();
  return result.GetText();
}

const char* TriggerLineConverter::ConvertColorValue(const char* value, int mode) {
  const std::string given(TrimLow(value != nullptr ? value : ""));
  // Without lists the trimmed text is the answer. The comma expression assigns result first and
  // then returns its text.
  if (g_pValueLists == nullptr) return result = given.c_str(), result.GetText();
  std::vector<SListItem> items;
  const std::vector<std::string> names = g_pValueLists->ColorNames();
  // No colours to convert through (no game data yet): kept as written.
  if (names.empty()) return result = given.c_str(), result.GetText();
  // A colour's value is its position in the list and its word the name in capitals, so the order
  // of ColorNames decides what a stored number means.
  for (std::size_t i = 0; i < names.size(); ++i) items.push_back({std::to_string(i), UpperCase(names[i]), {}, 0});
  return TriggerConvertThroughList(result, items, given, mode, "-1", "DEFAULT", true, nullptr);
}

const char* TriggerLineConverter::ConvertWorldValue(const char* value, int mode) {
  const std::string given(TrimLow(value != nullptr ? value : ""));
  if (g_pValueLists == nullptr) return result = given.c_str(), result.GetText();
  std::vector<SListItem> items;
  const std::vector<std::string> names = g_pValueLists->MapNames();
  if (names.empty()) return result = given.c_str(), result.GetText();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string upper = UpperCase(names[i]);
    // The quoted name is what gets written, and the bare name is accepted as well: with the maps
    // "north" and "south", both "SOUTH" in quotes and plain south give 1 in mode 1, and 1 gives
    // the quoted form back.
    items.push_back({std::to_string(i), "\"" + upper + "\"", upper, 0});
  }
  const std::string first = items.empty() ? std::string("0") : items.front().word;
  return TriggerConvertThroughList(result, items, given, mode, "0", first, true, nullptr);
}

const char* TriggerLineConverter::ConvertEntityTypeValue(const char* value, int mode) {
  const std::string given(TrimLow(value != nullptr ? value : ""));
  if (g_pValueLists == nullptr) return result = given.c_str(), result.GetText();
  std::vector<SListItem> items;
  for (const STriggerListedType& type : g_pValueLists->EntityTypes()) {
    std::string word = WithUnderscores(type.folder);
    if (!word.empty()) word += "\\";
    // The number at the end keeps types of equal name apart: folder "Big Rocks", name "Red Rock"
    // and id 12 become "Big_Rocks\Red_Rock-12".
    word += WithUnderscores(type.name) + "-" + std::to_string(type.uniqueId);
    items.push_back({std::to_string(type.uniqueId), std::move(word), {}, type.uniqueId});
  }
  if (items.empty()) return result = given.c_str(), result.GetText();
  return TriggerConvertThroughList(result, items, given, mode, "0", "ALL", false, nullptr);
}

const char* TriggerLineConverter::ConvertSoundValue(const char* value, int mode) {
  const std::string given(TrimLow(value != nullptr ? value : ""));
  if (g_pValueLists == nullptr) return result = given.c_str(), result.GetText();
  // The stored value of a sound is its number in the scenario's sound
  // list (from 1), the number the game's sound actions look the sound up
  // by; the used-sound list keeps the sound's identifier.
  std::vector<SListItem> items;
  for (const STriggerListedSound& sound : g_pValueLists->Sounds()) {
    std::string word = WithUnderscores(sound.group);
    if (!word.empty()) word += "\\";
    word += WithUnderscores(sound.name);
    // The size before the push plus one gives the first sound the number 1, which leaves 0 free
    // for "no sound found". Two sounds with equal group and name share a word, and that word leads
    // to the first of them.
    items.push_back({std::to_string(items.size() + 1), std::move(word), {}, sound.id});
  }
  if (items.empty()) return result = given.c_str(), result.GetText();
  return TriggerConvertThroughList(result, items, given, mode, "0", "SOUNDLIST", true, g_pUsedSounds);
}

// Replaces what follows the dash by the current type name of the unit: "<12-Old" becomes
// "<12-New_Name" if unit 12 is now a "New Name". result takes the given text first, so each early
// return leaves the reference as it was.
const char* TriggerLineConverter::RefreshUnitReference(const char* value) {
  const std::string text(value != nullptr ? value : "");
  result = text.c_str();
  const std::size_t open = text.find('<');
  const std::size_t dash = text.find('-');
  if (open == std::string::npos || dash == std::string::npos || dash < open || g_pValueLists == nullptr)
    return result.GetText();
  const std::string number = text.substr(open + 1, dash - open - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return result.GetText();
  // strtoull saturates on overflow, so a number with too many digits also exceeds the limit below
  // and is left alone instead of being cut down to some other unit's id.
  const unsigned long long id = std::strtoull(number.c_str(), nullptr, 10);
  if (id > 0xFFFFFFFFull) return result.GetText();
  std::string typeName;
  if (!g_pValueLists->FindLiveEntityTypeName(static_cast<DWORD>(id), &typeName)) return result.GetText();
  result = ("<" + number + "-" + WithUnderscores(typeName)).c_str();
  return result.GetText();
}

void TriggerLineConverter::InsertMissingToken(CXxxString& output, const char* token) {
  output.Append(token, static_cast<int>(std::strlen(token)));
  skip = 1;
}

namespace {

void AppendView(CXxxString& output, std::string_view text) {
  if (!text.empty()) output.Append(text.data(), static_cast<int>(text.size()));
}

// The end of the line the index stands on (its newline, or the end).
std::size_t LineEndFrom(std::string_view source, std::size_t index) {
  const std::size_t newline = source.find('\n', index);
  return newline == std::string_view::npos ? source.size() : newline;
}

// Whether only blanks, tabs, "(" and a group operator stand on the line
// before the index: the word there is the line's command word.
bool StartsItsLine(std::string_view source, std::size_t index) {
  // Searching from index - 1 finds the newline before the word, not one at the index itself. Index
  // 0 has nothing before it and is handled on its own.
  std::size_t start = source.rfind('\n', index == 0 ? 0 : index - 1);
  start = start == std::string_view::npos || index == 0 ? 0 : start + 1;
  if (start > index) start = index;
  std::string before;
  // Dropping blanks and "(" reduces "AND (" to "AND", which still lets the next word count as the
  // first of its line.
  for (char c : source.substr(start, index - start))
    if (c != ' ' && c != '\t' && c != '(') before += c;
  return before.empty() || IsGroupOperator(before);
}

// The rest of the line from index through its newline, as written.
std::size_t AppendRestOfLine(CXxxString& output, std::string_view source, std::size_t index) {
  const std::size_t end = LineEndFrom(source, index);
  AppendView(output, source.substr(index, end - index));
  // A newline is written even if the source ends without one; the returned index is then the
  // source's size.
  output.Append("\n", 1);
  return end < source.size() ? end + 1 : source.size();
}

// One argument word of an element line from index (blanks skipped), never
// past the line's end: a quoted word runs through its closing quote, a
// bracketed one through its closing bracket (to the line's end when the
// closing character is missing).
std::string_view NextArgument(std::string_view source, std::size_t& index, std::size_t lineEnd) {
  while (index < lineEnd && (source[index] == ' ' || source[index] == '\t')) ++index;
  // An empty view means that the line has no further argument, which ConvertWord treats as a
  // missing one.
  if (index >= lineEnd) return {};
  const std::size_t start = index;
  char closing = 0;
  switch (source[start]) {
    case '"': closing = '"'; break;
    case '\'': closing = '\''; break;
    case '<': closing = '>'; break;
    case '{': closing = '}'; break;
    default: break;
  }
  std::size_t end;
  if (closing != 0) {
    const std::size_t close = source.find(closing, start + 1);
    // From the start of `"a b" 5` this gives the quoted text and index 5, so the next call returns
    // "5". A closing character found on a later line does not count.
    end = close == std::string_view::npos || close >= lineEnd ? lineEnd : close + 1;
  } else {
    end = start;
    while (end < lineEnd && source[end] != ' ' && source[end] != '\t') ++end;
  }
  index = end;
  return source.substr(start, end - start);
}

}  // namespace

// Handles one word the caller has read; position stands one past the separator that ended it. A
// return of 0 means go on reading at position, and -1, also stored in position at the end of the
// text, means stop. The order of the cases matters: commands and numbers, structure words, group
// operators, then unknown words.
int TriggerLineConverter::ConvertWord(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                                      const NamedText& word, int& position, int mode) {
  const std::string_view source(reader.text.GetText(), static_cast<std::size_t>(reader.text.GetLength()));
  std::string_view current(word.text.GetText(), static_cast<std::size_t>(word.text.GetLength()));
  if (position < 0) return -1;
  // Where the word ends and begins in the source.
  std::size_t wordEnd = std::min(static_cast<std::size_t>(position) - (position > 0 ? 1 : 0), source.size());
  if (static_cast<std::size_t>(position) > source.size()) wordEnd = source.size();
  std::size_t wordStart = wordEnd;
  while (wordStart > 0 && source[wordStart - 1] != ' ' && source[wordStart - 1] != '\n') --wordStart;
  std::size_t lineEnd = LineEndFrom(source, wordEnd);
  // Arguments are read from here on. For "Wait 5\n" with the word "Wait" and position 5, at is 4,
  // the blank behind the word, and lineEnd is 6.
  std::size_t at = std::min(wordEnd, source.size());

  // A fresh converter holds the state of this word, so the fields of the object the method is
  // called on stay untouched.
  TriggerLineConverter converter;
  int id = ElementIdFromName(std::string(current).c_str());
  // The word the light-set command is written as is known as well.
  if (id == 0 && SameNoCase(current.substr(0, current.find(')')), kTriggerWeatherSetWord))
    id = ElementIdFromName(kTriggerLightSetWord);
  // A number comes here as the operand behind an operator. Its lookup finds nothing and tokenCount
  // stays 0, so it is written as it is and then gets an operator or its line end.
  const bool number = current.size() <= static_cast<std::size_t>(kTriggerMaxWordLength) &&
                      (ReadsAsInteger(current) || ReadsAsReal(current));

  if (id != 0 || number) {
    std::string name(current.substr(0, current.find(')')));
    if (name == kTriggerLightSetWord) name = kTriggerWeatherSetWord;
    converter.LookupCommand(catalogue, name.c_str(), id);
    if (!converter.found && !number) {
      // A command the catalogue does not hold (the game's trigger reader
      // knows it: variables, chat messages) keeps its line as written.
      AppendView(output, name);
      AppendView(output, current.substr(name == kTriggerWeatherSetWord ? std::strlen(kTriggerLightSetWord) : name.size()));
      position = static_cast<int>(AppendRestOfLine(output, source, at));
      return 0;
    }
    const bool isCondition = converter.found ? converter.condition : false;
    AppendView(output, name);
    // The name was cut at its ")", so a condition without arguments gets the bracket back here and
    // one with arguments gets it after the last of them.
    if (converter.tokenCount == 0 && isCondition && !number) output.Append(")", 1);
    for (int i = 0; i < converter.tokenCount; ++i) {
      const std::uint32_t type = converter.tokenTypes[i];
      const std::string& token = converter.tokenWords[static_cast<std::size_t>(i)];
      output.Append(" ", 1);
      std::size_t next = at;
      std::string_view raw = NextArgument(source, next, lineEnd);
      // A bracket written against the next word is split off: "]5" gives "]" now, and next is set
      // right behind it so that "5" is the following argument.
      if ((mode == 0 || mode == 2) && !raw.empty() && raw[0] == ']') {
        raw = raw.substr(0, 1);
        next = static_cast<std::size_t>(raw.data() - source.data()) + 1;
      }
      if (type == kTokenLiteral) {
        // With the literal "to" and "very near to 5" left on the line, "to" is written and reading
        // goes on at " 5". With only "near 5" left, "near" gives way to "to" and "5" follows. Mode
        // 1 makes no comparison and copies a word that is present.
        if (raw.empty() || ((mode == 0 || mode == 2) && !SameNoCase(raw, token))) {
          // The literal the signature demands: found further on the line,
          // the words before it go; else it is written in the word's place.
          const std::size_t further =
              raw.empty() ? std::string_view::npos : source.substr(0, lineEnd).find(token, at);
          converter.InsertMissingToken(output, token.c_str());
          // InsertMissingToken raises skip, but here at alone decides what is read next.
          converter.skip = 0;
          at = further != std::string_view::npos ? further + token.size() : next;
        } else {
          AppendView(output, raw);
          at = next;
        }
        continue;
      }
      // The argument: a plain word without the ")" that closes a condition;
      // a unit reference up to its " at ".
      std::string_view argument = raw;
      if (!raw.empty() && raw[0] != '"' && raw[0] != '\'' && raw[0] != '<' && raw[0] != '{')
        argument = raw.substr(0, raw.find(')'));
      std::string_view tail;
      if (!raw.empty() && raw[0] == '<') {
        // In "<12-Old at 3,4>" only "<12-Old" goes through the conversion, and " at 3,4>" is put
        // back afterwards. Otherwise the refresh, which replaces everything behind the dash, would
        // lose the place.
        const std::size_t atWord = raw.find(" at ");
        if (atWord != std::string_view::npos) {
          argument = raw.substr(0, atWord);
          tail = raw.substr(atWord);
        }
      }
      const std::string argumentText(argument);
      converter.invalid = false;
      std::string converted = converter.ConvertArgument(argumentText.c_str(), type, mode, catalogue);
      if (converter.invalid) ++g_Report.invalidArguments;
      if (raw.empty() && converted.empty()) {
        // A missing argument gets its type's default.
        if (type == kTokenDword) converted = "0";
        if (type == kTokenFloat) converted = "0.00";
      }
      // Empty means that the conversion had no answer, as with a menu type without a block, so the
      // author's text is kept.
      if (converted.empty()) converted = argumentText;
      // A name in single quotes is written as given even where the type asks for something else,
      // in place of that type's fallback. If the type refused it, it has already been counted
      // above.
      if (!raw.empty() && raw[0] == '\'' && type != kTokenLocation) converted = std::string(raw);
      // The tail belongs to the reference that was given, so it is not attached when a placeholder
      // has taken its place.
      if (!raw.empty() && raw[0] == '<' && !converter.invalid) converted += std::string(tail);
      AppendView(output, converted);
      at = next;
      // The ")" that closed a condition is written again below.
      if (at < lineEnd && source[at] == ')') ++at;
    }
    if (converter.tokenCount > 0 && isCondition) output.Append(")", 1);
    // Behind the element: an operator, or the end of its line.
    std::size_t peek = at;
    while (peek < lineEnd && (source[peek] == ' ' || source[peek] == '\t' || source[peek] == ')')) ++peek;
    std::size_t operatorStart = std::string_view::npos;
    if (peek < lineEnd && IsOperatorCharacter(source[peek])) {
      operatorStart = peek;
    }
    // (A "<" word first on the next line stays a word of that line: taken
    // as this element's operator, it would join the lines or not depending
    // on the words dropped between, and a second pass would differ.)
    if (operatorStart != std::string_view::npos) {
      std::size_t end = operatorStart;
      while (end < lineEnd && source[end] != ' ' && source[end] != '\t') ++end;
      output.Append(" ", 1);
      AppendView(output, source.substr(operatorStart, end - operatorStart));
      std::size_t value = end;
      while (value < lineEnd && (source[value] == ' ' || source[value] == '\t')) ++value;
      // Without a value behind it the operator ends its line.
      output.Append(value < lineEnd ? " " : "\n", 1);
      // Stops right behind the operator so that its value is read as the next word: in "5 >= 3"
      // the output gets " >= ", and "3" comes back through the number case. If nothing follows,
      // the step skips the newline, which was already written.
      position = static_cast<int>(end < source.size() ? end + 1 : source.size());
      return 0;
    }
    output.Append("\n", 1);
    // The rest of the line (words no signature asks for) is left to the
    // caller, who drops them.
    position = static_cast<int>(std::max(at, static_cast<std::size_t>(position)));
    if (static_cast<std::size_t>(position) > source.size()) position = static_cast<int>(source.size());
    return 0;
  }

  if (IsStructureWord(current)) {
    // If a newline ended the word, lineEnd may belong to the same spot or a later line, so rest
    // must stay empty and the next read starts at position itself.
    const bool endedLine = position > 0 && static_cast<std::size_t>(position) <= source.size() &&
                           source[static_cast<std::size_t>(position) - 1] == '\n';
    std::string_view rest;
    if (!endedLine) rest = source.substr(at, lineEnd - at);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!endedLine && lineEnd >= source.size()) {
      // The last line of the source: the conversion is over.
      if (SameNoCase(current, kEndTags)) {
        AppendView(output, current);
        output.Append("\n", 1);
        position = -1;
        return -1;
      }
    }
    AppendView(output, current);
    output.Append(" ", 1);
    AppendView(output, rest);
    output.Append("\n", 1);
    // A structure word that stands alone is followed by an empty line in the output.
    if (rest.empty()) output.Append("\n", 1);
    const std::size_t next = endedLine ? static_cast<std::size_t>(position) : lineEnd + 1;
    if (next >= source.size()) {
      position = -1;
      return -1;
    }
    position = static_cast<int>(next);
    return 0;
  }

  if (IsGroupOperator(current)) {
    AppendView(output, current);
    // No newline is written and position stays as it is, so the next element lands on the
    // operator's line.
    output.Append(" ", 1);
    return 0;
  }

  if (StartsItsLine(source, wordStart)) {
    // A line that begins with a word no trigger command has keeps its
    // words, and is counted for the save's warning. A folder's "EDITOR"
    // line names the group its triggers belong to: kept too, but it is no
    // mistake.
    if (!SameNoCase(current, "EDITOR")) {
      ++g_Report.unknownLines;
      // Only the first unknown word is remembered, cut to the word limit; later ones just raise
      // the count.
      if (g_Report.firstUnknown.empty()) g_Report.firstUnknown = std::string(current.substr(0, kTriggerMaxWordLength));
    }
    AppendView(output, current);
    // at still stands on the separator behind the word, so the spacing of the line is kept as
    // written.
    position = static_cast<int>(AppendRestOfLine(output, source, at));
    return 0;
  }
  // Any other word is dropped; the end of its line stays, unless a group
  // operator waits there for the next line.
  std::size_t blanks = wordEnd;
  while (blanks < source.size() && (source[blanks] == ' ' || source[blanks] == '\t')) ++blanks;
  // This applies when the dropped word was the last on its line and the output line is still open.
  // After "5 >= " a dropped "foo" leaves "5 >=" and a newline; without that, the next line would
  // be joined to this one.
  if ((blanks >= source.size() || source[blanks] == '\n') && output.GetLength() > 0 &&
      output.GetText()[output.GetLength() - 1] != '\n') {
    const std::string_view written(output.GetText(), static_cast<std::size_t>(output.GetLength()));
    const std::size_t lineStart = written.rfind('\n') == std::string_view::npos ? 0 : written.rfind('\n') + 1;
    std::string_view last = written.substr(lineStart);
    std::size_t kept = last.size();
    while (kept > 0 && (last[kept - 1] == ' ' || last[kept - 1] == '\t')) --kept;
    // A line holding nothing but a group operator stays open, since the element it applies to may
    // come on the next source line.
    if (!IsGroupOperator(last.substr(0, kept))) {
      output.Delete(static_cast<int>(lineStart + kept), output.GetLength());
      output.Append("\n", 1);
    }
  }
  return 0;
}
