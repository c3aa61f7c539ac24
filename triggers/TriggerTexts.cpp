/*
 * Finds the text of a key, fills in its placeholders and cuts the result to fit a field. A lookup
 * searches an upper-cased copy of the text data but takes the text from the copy as written, then
 * lets a translation replace it. Expansion runs later, just before showing: it swaps player names
 * and variable values in, then drops stray 0xAB bytes and turns backslash-n into line feeds. The
 * helpers for the game's names and variables are passed in as function pointers, so the expansion
 * itself does not touch the game's state.
 */
#include "triggers/TriggerTexts.h"

#include <cctype>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "files/TextTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"

const CTextTable* g_pTriggerTranslations = nullptr;

namespace {

std::string TextKeyUpper(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The length of the valid UTF-8 character at i (1 for a plain byte), or 0
// when no valid character begins there.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned int least = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  // A character cut off by the end of the text counts as invalid, which also keeps the loop below
  // inside the string.
  if (i + length > s.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. The bytes C3 AB give 3, then (3 << 6) | 0x2B = 0xEB.
  unsigned int code = c & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  // Refuses overlong forms, surrogates and codes past the Unicode range. E0 80 80 has the right
  // shape but yields 0, below the least 0x800 of a three-byte character.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Valid characters are copied whole, so the 0xAB in C3 AB survives while one standing alone is
// dropped. Other invalid bytes pass through unchanged.
std::string DropStrayAb(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    if (static_cast<unsigned char>(text[i]) != 0xAB) out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::string LineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The slot number of "{... Player N...}": the number right behind the word
// "Player " (any case); false when none is written there.
bool ReadPlayerNumber(const std::string& placeholder, long& number) {
  const std::string upper = TextKeyUpper(placeholder.c_str());
  const std::size_t word = upper.find("PLAYER ");
  if (word == std::string::npos) return false;
  // Seven is the length of "PLAYER ". In "{Player 3}" the word is found at 1, so the digits start
  // at 8.
  std::size_t at = word + 7;
  if (at >= placeholder.size() || !std::isdigit(static_cast<unsigned char>(placeholder[at]))) return false;
  number = 0;
  while (at < placeholder.size() && std::isdigit(static_cast<unsigned char>(placeholder[at]))) {
    number = number * 10 + (placeholder[at] - '0');
    // Stopping here also keeps a long row of digits from overflowing the number; the caller's
    // range check then turns it down.
    if (number > 1000) return true;  // far out of range; the digits left change nothing
    ++at;
  }
  return true;
}

std::string GamePlayerName(int slot) {
  if (slot < 0 || slot >= kPlayerSlotCount) return {};
  return static_cast<const char*>(g_aPlayerRecords[slot].strDisplayName);
}

bool GameVariable(const char* name, float& value) {
  if (g_pScenarioTriggers == nullptr || g_pScenarioTriggers->GetVariables() == nullptr) return false;
  const TriggerVariableTable& table = *g_pScenarioTriggers->GetVariables();
  const LONG slot = table.FindVariable(name);
  if (slot == kNoTriggerVariable) return false;
  value = table.GetValue(slot);
  return true;
}

}  // namespace

std::string LookUpTriggerText(const std::string& text, const std::string& upper, const char* key,
                              const CTextTable* translations) {
  // The ">" and "<N>" around the key force a whole match: INTRO does not find ">INTRO2<N>" or
  // ">MYINTRO<N>".
  const std::string wanted = ">" + TextKeyUpper(key) + "<N>";
  std::string found;
  std::string writtenKey = key != nullptr ? key : "";
  // Positions found in the upper-cased copy are used to cut the written one, so texts of different
  // lengths are not searched at all.
  const std::size_t entry = upper.size() == text.size() ? upper.find(wanted) : std::string::npos;
  if (entry != std::string::npos) {
    // Takes the key in the table's own spelling: for ">Intro<N>" the wanted string has 9
    // characters, and 9 - 4 = 5 gives "Intro". Without an entry the caller's spelling is used for
    // the translation.
    writtenKey = text.substr(entry + 1, wanted.size() - 4);
    const std::size_t start = entry + wanted.size();
    const std::size_t end = upper.find("<F>", start);
    const std::size_t other = upper.find("<N>", start);
    // An "<N>" before the "<F>" means this entry was never closed, and the text would run on into
    // the next one.
    if (end != std::string::npos && (other == std::string::npos || other > end))
      found = text.substr(start, end - start);
  }
  if (translations == nullptr) return found;
  const std::string translationKey = "TE." + writtenKey;
  const char* translated = translations->Lookup(translationKey.c_str(), found.c_str());
  return translated != nullptr ? std::string(translated) : found;
}

std::string GetTriggerText(const char* key) {
  if (g_pScenarioTriggers == nullptr) return {};
  return LookUpTriggerText(g_pScenarioTriggers->m_Text, g_pScenarioTriggers->m_TextUpper, key,
                           g_pTriggerTranslations);
}

std::string ExpandTriggerText(const std::string& source, const STriggerTextSources& sources) {
  // One pass over the text: every occurrence of a placeholder becomes the
  // same name or number, and what is put in is never searched again (a
  // name holding a placeholder stays as it is).
  std::string text;
  text.reserve(source.size());
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = source.find('{', from);
    if (open == std::string::npos) break;
    const std::size_t close = source.find('}', open + 1);
    if (close == std::string::npos) break;
    const std::string placeholder = source.substr(open, close - open + 1);
    long number = 0;
    float value = 0.0f;
    // The player form is tried first, so a variable named "{Player 1}" is hidden by the player's
    // name whenever a name source is set.
    if (sources.pfnPlayerName != nullptr && ReadPlayerNumber(placeholder, number) && number >= 1 &&
        number <= kPlayerSlotCount) {
      text.append(source, from, open - from);
      text += sources.pfnPlayerName(static_cast<int>(number) - 1);
      from = close + 1;
    } else if (sources.pfnVariable != nullptr && sources.pfnVariable(placeholder.c_str(), value)) {
      text.append(source, from, open - from);
      text += std::to_string(XxxCheckedFloatToInt(value + kXxxRoundBias));
      from = close + 1;
    } else {
      // Only the brace is passed over, so a placeholder further in still gets its turn: in "{a
      // {gold}" the whole is no variable, but the next search starts at "{gold}".
      text.append(source, from, open + 1 - from);
      from = open + 1;
    }
  }
  text.append(source, from, std::string::npos);
  // The clean-up runs after the filling in, so it also covers the inserted player names.
  return LineFeeds(DropStrayAb(text));
}

std::string ExpandTriggerText(const std::string& text) {
  STriggerTextSources sources;
  sources.pfnPlayerName = &GamePlayerName;
  sources.pfnVariable = &GameVariable;
  return ExpandTriggerText(text, sources);
}

LONG TriggerTextSeconds(std::size_t length) {
  const std::size_t tenth = length / 10;
  return tenth < 3 ? 3 : static_cast<LONG>(tenth > 0x7FFFFFFF ? 0x7FFFFFFF : tenth);
}

void CopyTriggerField(char* field, int size, const std::string& text) {
  if (field == nullptr || size <= 0) return;
  // One byte is kept back for the zero: a field of 64 takes at most 63 bytes of text.
  const std::size_t count = text.size() < static_cast<std::size_t>(size - 1) ? text.size() : size - 1;
  std::memcpy(field, text.data(), count);
  field[count] = '\0';
}
