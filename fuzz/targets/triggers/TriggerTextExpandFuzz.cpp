// The texts of a scenario's trigger lines: a key looked up in hostile text
// data (and in a translation table holding one hostile entry), then a
// hostile text expanded with hostile variable names, values and player
// names. Input: parts separated by zero bytes: the text data, the key, the
// translation of "TE." and the key, the text to expand, a player name, then
// variable names, each followed by 4 bytes of its value. The expansion
// must end, stay within the memory its input bounds and never read past a
// text; so must the expanded text as the headless runner prints it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/TextTable.h"
#include "fuzz/FuzzSupport.h"
#include "game/interface/TriggerPresentationState.h"
#include "triggers/TriggerTexts.h"

namespace {

struct SVariable {
  std::string name;
  float value = 0.0f;
};
std::vector<SVariable> g_Variables;
std::string g_PlayerName;

std::string PlayerName(int slot) {
  if (slot < 0 || slot > 14) std::abort();
  return g_PlayerName;
}

bool Variable(const char* name, float& value) {
  for (const SVariable& variable : g_Variables) {
    if (variable.name == name) {
      value = variable.value;
      return true;
    }
  }
  return false;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= size && parts.size() < 5) {
    const void* zero = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
    const std::size_t end = zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data)
                                            : size;
    parts.emplace_back(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
  }
  parts.resize(5);
  g_Variables.clear();
  while (at < size) {
    const void* zero = std::memchr(data + at, 0, size - at);
    const std::size_t end = zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data)
                                            : size;
    SVariable variable;
    variable.name.assign(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
    if (at + 4 <= size) std::memcpy(&variable.value, data + at, 4);
    at += 4;
    g_Variables.push_back(variable);
  }
  g_PlayerName = parts[4];

  CTextTable translations;
  STextEntry entry;
  entry.translation = parts[2].c_str();
  const std::string translationKey = "TE." + parts[1];
  if (!parts[2].empty()) translations.SetEntry(translationKey.c_str(), entry);
  const std::string found = LookUpTriggerText(parts[0], Upper(parts[0]), parts[1].c_str(), &translations);
  const std::string plain = LookUpTriggerText(parts[0], Upper(parts[0]), parts[1].c_str(), nullptr);
  if (plain.size() > parts[0].size()) std::abort();

  STriggerTextSources sources;
  sources.pfnPlayerName = &PlayerName;
  sources.pfnVariable = &Variable;
  for (const std::string* text : {static_cast<const std::string*>(&parts[3]), &found}) {
    const std::string expanded = ExpandTriggerText(*text, sources);
    // Every placeholder is replaced at most once by a name or a number.
    const std::size_t bound = text->size() * (g_PlayerName.size() + 12) + 16;
    if (expanded.size() > bound) std::abort();
    // As the headless runner prints it: a picture's three bytes become at
    // most eight, a line break three.
    if (ShownTextAsRead(expanded).size() > expanded.size() * 3) std::abort();
  }
  char field[64];
  CopyTriggerField(field, sizeof field, found);
  if (std::strlen(field) >= sizeof field) std::abort();
  (void)TriggerTextSeconds(found.size());
  return true;
}

FuzzBytes Seed(const std::vector<std::string>& parts) {
  FuzzBytes bytes;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) bytes.push_back(0);
    bytes.insert(bytes.end(), parts[i].begin(), parts[i].end());
  }
  return bytes;
}

FuzzBytes WithValue(FuzzBytes bytes, const std::string& name, float value) {
  bytes.push_back(0);
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  BYTE raw[4];
  std::memcpy(raw, &value, 4);
  bytes.insert(bytes.end(), raw, raw + 4);
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_text_expand) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_text_expand) {
  const std::string data =
      "<TEXTDATA>\n>Hail<N>Hail {Player 2}, {GOLD} gold\\n<F>\n>Open<N>no end\n>Next<N>x<F>\n";
  return {WithValue(Seed({data, "HAIL", "", "{Player 1} has {GOLD} and {GOLD}", "Mira"}), "{GOLD}", 41.6f),
          WithValue(Seed({data, "hail", "Willkommen {Player 3}", "{ {Player 16} {HALF", "A{Player 1}"}), "{HALF}",
                    2.5f),
          Seed({data, "OPEN", "", "stray \xAB bytes \xC2\xAB kept\\n", ""}),
          Seed({data, "MISSING", "", "{{{}}}{Player }{player 0007}", "{Player 2}"}),
          WithValue(Seed({"", "", "", "{X}{X}{X}", "p"}), "{X}", 3.0e38f),
          Seed({"", "", "", "\bFFFEFEFE\xEE\x80\x8ENOTE\\n\bFFE6D084{Player 1}\t\xEE\x80\x89\v\f\r\xEE\x80\x8F\bFF",
                "Mira"})};
}
