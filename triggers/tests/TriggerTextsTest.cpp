// The look-up of texts by key in the text data of the trigger text and in
// the scenario's translations, and the filling in of placeholders.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "files/TextTable.h"
#include "triggers/TriggerTexts.h"

namespace {

std::string UpperCopyOf(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string LookUpIn(const std::string& data, const char* key, const CTextTable* translations = nullptr) {
  return LookUpTriggerText(data, UpperCopyOf(data), key, translations);
}

TEST(TriggerTextLookUp, EntriesAndTheirFaults) {
  struct Case {
    const char* data;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"<TEXTDATA>\n>Intro<N>Welcome, Lord.<F>\n", "INTRO", "Welcome, Lord."},
      {"<TEXTDATA>\n>intro<N>Mixed Case Kept<F>\n", "InTrO", "Mixed Case Kept"},
      {"<TEXTDATA>\n>Intro<N>Welcome<F>\n", "OUTRO", ""},
      // No "<F>" after the text.
      {"<TEXTDATA>\n>Intro<N>Welcome\n", "INTRO", ""},
      // The next entry's "<N>" comes before any "<F>".
      {"<TEXTDATA>\n>Intro<N>Welcome\n>Next<N>Other<F>\n", "INTRO", ""},
      // The markers are found whatever their case.
      {"<TEXTDATA>\n>Intro<n>small markers<f>\n", "INTRO", "small markers"},
      // A key that is only the start of another key is not that key.
      {"<TEXTDATA>\n>IntroLong<N>long<F>\n>Intro<N>short<F>\n", "INTRO", "short"},
      {"<TEXTDATA>\n>Empty<N><F>\n", "EMPTY", ""},
      {"", "INTRO", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LookUpIn(c.data, c.key), c.expected) << c.data;
}

TEST(TriggerTextLookUp, ATranslationWinsOverTheTextData) {
  CTextTable translations;
  STextEntry entry;
  entry.translation = "Willkommen";
  // The translation key keeps the key as the text data writes it.
  translations.SetEntry("TE.Intro", entry);
  const std::string data = "<TEXTDATA>\n>Intro<N>Welcome<F>\n>Other<N>Untranslated<F>\n";
  EXPECT_EQ(LookUpIn(data, "INTRO", &translations), "Willkommen");
  EXPECT_EQ(LookUpIn(data, "OTHER", &translations), "Untranslated");
}

TEST(TriggerTextLookUp, CopiesAreCutToTheirField) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  CopyTriggerField(field, sizeof field, "abcdefghij");
  EXPECT_STREQ(field, "abcdefg");
  CopyTriggerField(field, sizeof field, "abcdefg");
  EXPECT_STREQ(field, "abcdefg");
  CopyTriggerField(field, sizeof field, "");
  EXPECT_STREQ(field, "");
}

TEST(TriggerTextLookUp, ShowTimeIsATenthOfTheLengthAtLeastThree) {
  const std::pair<std::size_t, LONG> cases[] = {{0, 3}, {25, 3}, {39, 3}, {40, 4}, {95, 9}, {1000, 100}};
  for (const auto& [length, seconds] : cases) EXPECT_EQ(TriggerTextSeconds(length), seconds) << length;
}

// ---- Expansion --------------------------------------------------------------

std::string TestPlayerName(int slot) { return slot == 1 ? "Mira" : "P" + std::to_string(slot); }

bool TestVariable(const char* name, float& value) {
  const std::string n = name;
  if (n == "{GOLD}") value = 41.6f;
  else if (n == "{HALF}") value = 2.5f;
  else if (n == "{LOSS}") value = -7.2f;
  else if (n == "{HUGE}") value = 1e30f;
  else return false;
  return true;
}

std::string ExpandForTest(const std::string& text) {
  STriggerTextSources sources;
  sources.pfnPlayerName = &TestPlayerName;
  sources.pfnVariable = &TestVariable;
  return ExpandTriggerText(text, sources);
}

TEST(TriggerTextExpansion, Placeholders) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Hail {Player 2}!", "Hail Mira!"},
      {"{player 2} and {PLAYER 2}", "Mira and Mira"},
      {"{Player 15}", "P14"},
      // Numbers outside 1 to 15 stay.
      {"{Player 0} {Player 16} {Player x}", "{Player 0} {Player 16} {Player x}"},
      {"Gold: {GOLD}", "Gold: 42"},
      {"{HALF}", "3"},
      {"{LOSS}", "-7"},
      // Both occurrences go in one step.
      {"{GOLD}/{GOLD}", "42/42"},
      {"{unknown} {GOLD}", "{unknown} 42"},
      {"{{GOLD}}", "{42}"},
      // An opening brace without a closing one leaves the rest as it is.
      {"{GOLD} then {GOLD", "42 then {GOLD"},
      {"{", "{"},
      {"no braces", "no braces"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandForTest(c.text), c.expected) << c.text;
}

TEST(TriggerTextExpansion, AValueBeyondTheIntegersPrintsTheOutOfRangeInteger) {
  EXPECT_EQ(ExpandForTest("{HUGE}"), "-2147483648");
}

TEST(TriggerTextExpansion, LineFeedsAndStrayBytes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"one\\ntwo", "one\ntwo"},
      {"\\n\\n", "\n\n"},
      {"end\\", "end\\"},
      {"a\xAB"
       "b",
       "ab"},
      {"\xAB\xAB", ""},
      // 0xAB inside a valid character ("\xC2\xAB" is a quotation mark) stays.
      {"\xC2\xAB", "\xC2\xAB"},
      {"\xE2\x80\xAB", "\xE2\x80\xAB"},
      // A lead byte without its continuation: the lead byte stays, the
      // stray 0xAB goes.
      {"\xC2X\xAB", "\xC2X"},
      // Other invalid bytes are kept.
      {"\xFF\xFE", "\xFF\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandForTest(c.text), c.expected) << c.text;
}

TEST(TriggerTextExpansion, PlayerNamesHoldingPlaceholdersAreNotExpandedAgain) {
  STriggerTextSources sources;
  sources.pfnPlayerName = [](int) { return std::string("{Player 1}{Player 1}"); };
  sources.pfnVariable = &TestVariable;
  EXPECT_EQ(ExpandTriggerText("{Player 1} {Player 1}", sources), "{Player 1}{Player 1} {Player 1}{Player 1}");
  sources.pfnPlayerName = [](int) { return std::string("{GOLD}"); };
  EXPECT_EQ(ExpandTriggerText("{Player 1}{GOLD}", sources), "{GOLD}42");
}

}  // namespace
