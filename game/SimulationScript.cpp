/*
 * Turns the text of an order script into orders sorted by frame, plus a list of errors with their
 * line numbers. ParseSimulationScript cuts the text into lines and words, and SimScriptLine picks
 * the form of a line by its second word; a line without a keyword there is a unit order, read by
 * the argument letters of its order kind. The small word readers return false on bad input, and a
 * faulty line gives one error and no order while parsing goes on. Words are views into the text,
 * so what an order keeps is copied out of them.
 */
#include "game/SimulationScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game/SimulationOrders.h"

namespace {

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> SimScriptWords(std::string_view line) {
  // The views point into the line, which must outlive them. Runs of blanks yield no empty words,
  // and later code relies on that when it reads a word's first character.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A decimal number without sign from 0 to the limit, the whole word.
bool SimScriptNumber(std::string_view word, unsigned long long limit, unsigned long long* out) {
  // Nineteen digits at most: the largest such number, 9999999999999999999, still fits in 64 bits,
  // so the sum below cannot overflow. Leading zeros count towards the 19. The output is written on
  // success only.
  if (word.empty() || word.size() > 19) return false;
  unsigned long long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > limit) return false;
  *out = value;
  return true;
}

// A number that may carry a minus sign, within -limit .. limit.
bool SimScriptSigned(std::string_view word, long long limit, long long* out) {
  // A lone "-" leaves an empty word and "--5" leaves "-5", and SimScriptNumber refuses both. "-0"
  // gives 0.
  const bool negative = !word.empty() && word[0] == '-';
  unsigned long long magnitude = 0;
  if (!SimScriptNumber(negative ? word.substr(1) : word, static_cast<unsigned long long>(limit), &magnitude))
    return false;
  *out = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

// A decimal number: an optional '-', digits, and optionally a '.' with up
// to kSimMaxDecimalPlaces digits after it; at most kSimMaxDecimal in
// magnitude. Read digit by digit, so that every machine gets the same float.
bool SimScriptDecimal(std::string_view word, float* out) {
  const bool negative = !word.empty() && word[0] == '-';
  if (negative) word.remove_prefix(1);
  const std::size_t point = word.find('.');
  const std::string_view whole = word.substr(0, point);
  const std::string_view places = point == std::string_view::npos ? std::string_view() : word.substr(point + 1);
  // A point needs digits behind it, so "5." is refused; ".5" fails below because its whole part is
  // empty.
  if (point != std::string_view::npos && (places.empty() || places.size() > kSimMaxDecimalPlaces)) return false;
  unsigned long long units = 0;
  unsigned long long fraction = 0;
  if (!SimScriptNumber(whole, static_cast<unsigned long long>(kSimMaxDecimal), &units)) return false;
  if (!places.empty() && !SimScriptNumber(places, 999999, &fraction)) return false;
  // The limit holds for the whole value: kSimMaxDecimal with ".0" passes, with ".1" it does not.
  if (units == static_cast<unsigned long long>(kSimMaxDecimal) && fraction != 0) return false;
  double scale = 1.0;
  // The scale comes from the number of digits, so zeros after the point count: "2.05" has fraction
  // 5 and scale 100, which gives 2 + 0.05.
  for (std::size_t i = 0; i < places.size(); ++i) scale *= 10.0;
  const double value = static_cast<double>(units) + static_cast<double>(fraction) / scale;
  *out = static_cast<float>(negative ? -value : value);
  return true;
}

// Takes two forms: a type with a count, as "7*3" or "7*all", or a list of slots, as "4,9,12". The
// first sets dwTypeId and iTypeCount and leaves slots empty; the second fills slots in the order
// written, duplicates included.
bool SimScriptUnits(std::string_view word, SSimOrder& order, std::string& error) {
  const std::size_t star = word.find('*');
  if (star != std::string_view::npos) {
    unsigned long long type = 0;
    if (!SimScriptNumber(word.substr(0, star), 0xFFFFFFFFull, &type) || type == 0) {
      error = "bad unit type";
      return false;
    }
    order.dwTypeId = static_cast<DWORD>(type);
    const std::string_view count = word.substr(star + 1);
    unsigned long long n = 0;
    if (count == "all") {
      // -1 stands for all units of the type; a written count is at least 1, so the two cannot be
      // confused.
      order.iTypeCount = -1;
    } else if (SimScriptNumber(count, kSimMaxUnits, &n) && n > 0) {
      order.iTypeCount = static_cast<int>(n);
    } else {
      error = "bad unit count";
      return false;
    }
    return true;
  }
  std::size_t from = 0;
  // The test includes the end of the word so that a trailing comma is noticed: in "4," the second
  // round starts at 2, finds an empty piece and refuses it. After a last slot without a comma,
  // from is one past the end and the loop stops.
  while (from <= word.size()) {
    std::size_t comma = word.find(',', from);
    if (comma == std::string_view::npos) comma = word.size();
    unsigned long long slot = 0;
    if (!SimScriptNumber(word.substr(from, comma - from), 0xFFFF, &slot) || slot == 0) {
      error = "bad unit id";
      return false;
    }
    // Tested before the push, so exactly kSimMaxUnits slots still pass.
    if (order.slots.size() >= kSimMaxUnits) {
      error = "too many units";
      return false;
    }
    order.slots.push_back(static_cast<WORD>(slot));
    from = comma + 1;
  }
  return true;
}

// The kind is the argument letter of the order: 'E' takes an entity as "@12", 'C' a cell as
// "5,-3", and 'T' either of them.
bool SimScriptTarget(std::string_view word, char kind, SSimTarget& target, std::string& error) {
  if (!word.empty() && word[0] == '@') {
    unsigned long long slot = 0;
    if (kind == 'C' || !SimScriptNumber(word.substr(1), 0xFFFF, &slot) || slot == 0) {
      error = kind == 'C' ? "the target must be a cell" : "bad target entity";
      return false;
    }
    target.kind = SSimTarget::kEntity;
    target.wSlot = static_cast<WORD>(slot);
    return true;
  }
  const std::size_t comma = word.find(',');
  long long x = 0;
  long long y = 0;
  // Both coordinates lie within -32767 to 32767 and so fit a SHORT. A third number fails too,
  // since "4,5" behind the first comma of "3,4,5" is not a number.
  if (kind == 'E' || comma == std::string_view::npos || !SimScriptSigned(word.substr(0, comma), 32767, &x) ||
      !SimScriptSigned(word.substr(comma + 1), 32767, &y)) {
    error = kind == 'E' ? "the target must be an entity" : "bad target";
    return false;
  }
  target.kind = SSimTarget::kCell;
  target.x = static_cast<SHORT>(x);
  target.y = static_cast<SHORT>(y);
  return true;
}

// An entity type: a unique id (not 0) or a name of letters, digits, '_'
// and '-', at most kSimMaxTypeName characters.
bool SimScriptType(std::string_view word, SSimOrder& order, std::string& error) {
  // A word of digits alone is an id and is not tried as a name, even when it is out of range;
  // "12a" is a name.
  if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    unsigned long long id = 0;
    if (!SimScriptNumber(word, 0xFFFFFFFFull, &id) || id == 0) {
      error = "bad type";
      return false;
    }
    order.dwOrderTypeId = static_cast<DWORD>(id);
    return true;
  }
  const bool name = word.size() <= kSimMaxTypeName && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (!name) {
    error = "bad type";
    return false;
  }
  order.strOrderType.assign(word);
  return true;
}

// One line's order; false with the error's text.
bool SimScriptLine(const std::vector<std::string_view>& words, SSimOrder& order, std::string& error) {
  // Needs at least one word, which the caller ensures by skipping empty lines. On false the order
  // may be partly filled and must be dropped.
  unsigned long long frame = 0;
  if (!SimScriptNumber(words[0], kSimMaxFrame, &frame) || frame < 3) {
    error = "bad frame (3 to " + std::to_string(kSimMaxFrame) + ")";
    return false;
  }
  order.iFrame = static_cast<LONG>(frame);
  // The keywords are tried before the second word is read as a player; a player is written in
  // digits, so the two cannot clash.
  if (words.size() >= 2 && words[1] == "save") {
    if (words.size() != 3) {
      error = "a save takes one file name";
      return false;
    }
    // A plain file name: the save goes into the run's save folder.
    const std::string_view file = words[2];
    // Slashes and colons are not in the allowed set and a leading '.' is refused, so "..", "a/b"
    // and a drive path all fail.
    const bool plain = file.size() <= 128 && file[0] != '.' &&
                       std::all_of(file.begin(), file.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '.' || c == '_' || c == '-';
                       });
    if (!plain) {
      error = "a save file name is letters, digits, '.', '_' and '-' (not first a '.')";
      return false;
    }
    order.bSave = true;
    order.strSavePath.assign(file);
    return true;
  }
  if (words.size() >= 2 && words[1] == "answer") {
    unsigned long long button = 0;
    if (words.size() != 3 || !SimScriptNumber(words[2], 3, &button) || button < 1) {
      error = "answer takes a button (1 to 3)";
      return false;
    }
    order.bAnswer = true;
    order.iAnswer = static_cast<int>(button);
    return true;
  }
  if (words.size() >= 2 && words[1] == "chat") {
    unsigned long long player = 0;
    if (words.size() < 4) {
      error = "chat takes a player and a text";
      return false;
    }
    if (!SimScriptNumber(words[2], 14, &player)) {
      error = "bad player (0 to 14)";
      return false;
    }
    // The rest of the line as written, blanks inside it kept.
    const char* first = words[3].data();
    // The words are views into one row, so the text can be spanned from the fourth word to the end
    // of the last. "10 chat 2 hi  all" gives "hi  all" with both blanks; blanks at the line's end
    // are lost, and a '#' has already ended the line.
    const std::string_view text(first, static_cast<std::size_t>(words.back().data() + words.back().size() - first));
    if (text.size() > kSimMaxChatText) {
      error = "a chat text has at most " + std::to_string(kSimMaxChatText) + " bytes";
      return false;
    }
    order.bChat = true;
    order.ucPlayer = static_cast<BYTE>(player);
    order.strChatText.assign(text);
    return true;
  }
  if (words.size() >= 2 && words[1] == "report") {
    if (words.size() != 3) {
      error = "report takes the entities' slots";
      return false;
    }
    // SimScriptUnits also accepts "7*all", which leaves slots empty; the second test refuses that
    // form here. Its error text is replaced by the one below.
    if (!SimScriptUnits(words[2], order, error) || order.slots.empty()) {
      error = "report: bad slots \"" + std::string(words[2]) + "\" (1 to 65,535, separated by commas)";
      return false;
    }
    order.bReport = true;
    return true;
  }
  if (words.size() >= 2 && words[1] == "resources") {
    unsigned long long player = 0;
    // Seven words: the frame, the keyword, the player and the four amounts.
    if (words.size() != 7) {
      error = "resources takes a player and four amounts";
      return false;
    }
    if (!SimScriptNumber(words[2], 14, &player)) {
      error = "bad player (0 to 14)";
      return false;
    }
    order.ucPlayer = static_cast<BYTE>(player);
    for (int i = 0; i < 4; ++i) {
      unsigned long long amount = 0;
      if (!SimScriptNumber(words[3 + i], kSimMaxResource, &amount)) {
        error = "resources: bad amount \"" + std::string(words[3 + i]) + "\" (0 to " +
                std::to_string(kSimMaxResource) + ")";
        return false;
      }
      order.adwResources[i] = static_cast<DWORD>(amount);
    }
    order.bResources = true;
    return true;
  }
  // From here on the line is a unit order: frame, player, units, order name, then the arguments of
  // that order.
  if (words.size() < 4) {
    error = "a frame, a player, the units and an order are needed";
    return false;
  }
  unsigned long long player = 0;
  if (!SimScriptNumber(words[1], 14, &player)) {
    error = "bad player (0 to 14)";
    return false;
  }
  order.ucPlayer = static_cast<BYTE>(player);
  if (!SimScriptUnits(words[2], order, error)) return false;
  const std::string name(words[3]);
  order.iOrder = FindSimOrderKind(name.c_str());
  const SSimOrderKind* kind = GetSimOrderKind(order.iOrder);
  if (kind == nullptr) {
    error = "unknown order \"" + name + "\"";
    return false;
  }
  std::size_t next = 4;
  int numbers = 0;
  int decimals = 0;
  // Each letter stands for one argument word: 'T', 'E' and 'C' a target, 'Y' a type, 'd' a
  // decimal, and any other letter, 'o' included, a whole number.
  for (const char* a = kind->pszArguments; *a != '\0'; ++a) {
    if (next >= words.size()) {
      // An 'o' may be missing at the end of the line. The loop goes on instead of stopping, so a
      // required letter after it still reports too few arguments.
      if (*a == 'o') continue;
      error = name + ": too few arguments";
      return false;
    }
    const std::string_view word = words[next++];
    if (*a == 'T' || *a == 'E' || *a == 'C') {
      if (!SimScriptTarget(word, *a, order.target, error)) return false;
      continue;
    }
    if (*a == 'Y') {
      if (!SimScriptType(word, order, error)) {
        error = name + ": " + error + " \"" + std::string(word) + "\"";
        return false;
      }
      continue;
    }
    if (*a == 'd') {
      // The count is tested before the element is used, so a third decimal is refused, not written
      // past the second. The whole numbers below are held to three in the same way.
      if (decimals >= 2 || !SimScriptDecimal(word, &order.afDecimals[decimals])) {
        error = name + ": bad decimal number \"" + std::string(word) + "\" (-" + std::to_string(kSimMaxDecimal) +
                " to " + std::to_string(kSimMaxDecimal) + ", at most " + std::to_string(kSimMaxDecimalPlaces) +
                " places)";
        return false;
      }
      ++decimals;
      continue;
    }
    unsigned long long value = 0;
    if (numbers >= 3 || !SimScriptNumber(word, 0xFFFFFFFFull, &value)) {
      error = name + ": bad number \"" + std::string(word) + "\"";
      return false;
    }
    order.adwNumbers[numbers++] = static_cast<DWORD>(value);
  }
  // Words beyond the argument letters are an error, so a surplus argument is not silently dropped.
  if (next != words.size()) {
    error = name + ": too many arguments";
    return false;
  }
  return true;
}

}  // namespace

SSimScript ParseSimulationScript(const std::string& text) {
  SSimScript script;
  std::size_t from = 0;
  int line = 0;
  // A newline at the end of the text starts no further line, and an empty text gives neither
  // orders nor errors.
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string_view row(text.data() + from, end - from);
    from = end + 1;
    // Counted before any line is skipped, so blank, comment and faulty lines keep the numbers in
    // step with the text, starting at 1.
    ++line;
    // Lines ending in "\r\n" lose the '\r' here, before the length is measured; otherwise it would
    // stick to the last word.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    // Measured before the comment is cut off, so a long comment can also make a line too long.
    if (row.size() > kSimMaxLineLength) {
      script.errors.push_back({line, "line too long"});
      continue;
    }
    // The order name goes to FindSimOrderKind as a C string, which would end at a zero byte and
    // hide the rest of the word.
    if (row.find('\0') != std::string_view::npos) {
      script.errors.push_back({line, "a zero byte in the line"});
      continue;
    }
    const std::size_t hash = row.find('#');
    if (hash != std::string_view::npos) row = row.substr(0, hash);
    const std::vector<std::string_view> words = SimScriptWords(row);
    if (words.empty()) continue;
    // A new order for each line, so nothing of a refused line carries over into the next.
    SSimOrder order;
    order.iLine = line;
    std::string error;
    if (!SimScriptLine(words, order, error)) {
      script.errors.push_back({line, error});
      continue;
    }
    script.orders.push_back(std::move(order));
  }
  // Frame order; a frame's saves after its orders; otherwise script order.
  std::stable_sort(script.orders.begin(), script.orders.end(), [](const SSimOrder& a, const SSimOrder& b) {
    if (a.iFrame != b.iFrame) return a.iFrame < b.iFrame;
    // Two saves, or two other orders, compare as equal, and the stable sort then keeps them as
    // written. Lines for frame 10 in the order save, answer, chat come out as answer, chat, save,
    // so that save follows all of its frame's orders.
    return !a.bSave && b.bSave;
  });
  return script;
}
