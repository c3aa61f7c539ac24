// The trigger language's words and the command list built from signature
// lines.
#include <gtest/gtest.h>

#include <string>

#include "editor/triggereditor/TriggerCommands.h"
#include "editor/triggereditor/TriggerVocabulary.h"

namespace {

TEST(TriggerVocabulary, ElementIdsAndTokenTypes) {
  const int gameTime = ElementIdFromName("GameTime");
  EXPECT_EQ(gameTime, 12);
  struct SCase {
    const char* word;
    int id;
  };
  const SCase elements[] = {{"gametime", gameTime}, {"GAMETIME", gameTime}, {" GameTime)", gameTime},
                            {"NUMBER", 2},          {"12", 0},             {"AntiHideTheFarm", 62},
                            {"EntitiesActionOnMap", 64}, {"PerformTransmission", 229}, {"", 0},
                            {"GameTim", 0},         {"\x80\x01StartLightSet", ElementIdFromName("StartLightSet")}};
  for (const SCase& c : elements) EXPECT_EQ(ElementIdFromName(c.word), c.id) << c.word;
  EXPECT_EQ(ElementIdFromName(std::string(256, 'A').c_str()), 0);
  EXPECT_EQ(ElementNameFromId(63), nullptr);
  EXPECT_STREQ(ElementNameFromId(229), "PerformTransmission");
  // Every word of the table maps back to its own id.
  int known = 0;
  for (int id = 0; id < 300; ++id) {
    if (const char* name = ElementNameFromId(id)) {
      ++known;
      EXPECT_EQ(ElementIdFromName(name), id) << name;
    }
  }
  EXPECT_EQ(known, kTriggerElementWordCount);

  const struct {
    const char* word;
    std::uint32_t type;
  } tokens[] = {{"MBOOLEAN", 10}, {"mboolean", 10}, {"MBoolean", 10}, {"MBOOL", 0},          {"NUMBER", 0},
                {"MENTITYTYPES", 1}, {"DWORD", 51}, {" \tVARIABLETEXT", 57}, {"MCHANNELLIST", 48}, {"DWORD)", 0}};
  for (const auto& c : tokens) EXPECT_EQ(SignatureTokenTypeFromName(c.word), c.type) << c.word;
}

TEST(TriggerCommandList, SignatureLinesGiveKindsAndDefaultTexts) {
  TriggerCommandList list;
  const std::vector<TriggerArgumentMenuName> menus = {{"MENTITYTYPES", "ALL"}, {"MSOUNDLIST", "SOUNDLIST"},
                                                      {"MBOOLEAN", "TRUE"}};
  EXPECT_EQ(list.BuildCommand("Cmd DWORD", 7, menus), "Cmd 0");
  TriggerCommand* cmd = list.FindCommand("cmd");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->count, 2);
  EXPECT_EQ(cmd->kinds[0], kWordLiteral);
  EXPECT_EQ(cmd->kinds[1], kWordWholeNumber);

  EXPECT_EQ(list.BuildCommand("\t\tDelay DWORD seconds", 8, menus), "Delay 0 seconds");
  EXPECT_EQ(list.FindCommand("Delay")->kinds[2], kWordLiteral);
  EXPECT_EQ(list.BuildCommand("PlaySound MSOUNDLIST FLOAT", 8, menus), "PlaySound SOUNDLIST 0.00");
  EXPECT_EQ(list.FindCommand("PlaySound")->kinds[1], 102);
  EXPECT_EQ(list.BuildCommand("All TEXT LANGUAGETEXT LOCATION UNITTYPES DATAFILENAME COLOR VARIABLETEXT", 8, menus),
            "All \"text\" \"TEXT\" Location <UnitTypes> Filename FFFFFFFF {variabletext}");
  // Type words are compared with case respected.
  EXPECT_EQ(list.BuildCommand("Low dword", 8, menus), "Low dword");
  EXPECT_EQ(list.FindCommand("Low")->kinds[1], kWordLiteral);

  // A second signature of a name is kept but never found.
  EXPECT_EQ(list.BuildCommand("Cmd FLOAT", 7, menus), "Cmd 0.00");
  EXPECT_EQ(list.FindCommand("CMD"), cmd);
  EXPECT_EQ(list.FindCommand("Missing"), nullptr);

  // 29 argument words are the limit; one more is refused.
  std::string limit = "Long";
  for (int i = 0; i < kTriggerSignatureArguments; ++i) limit += " DWORD";
  const int before = list.GetCount();
  EXPECT_FALSE(list.BuildCommand(limit, 8, menus).empty());
  EXPECT_EQ(list.FindCommand("Long")->count, kTriggerCommandKinds);
  EXPECT_TRUE(list.BuildCommand("TooLong" + limit.substr(4) + " DWORD", 8, menus).empty());
  EXPECT_EQ(list.GetCount(), before + 1);
  EXPECT_EQ(list.FindCommand("TooLong"), nullptr);
}

TEST(TriggerWordHelpers, TokensParenthesesAndGroupWords) {
  struct SCase {
    const char* text;
    const char* token;
    const char* left;
  };
  const SCase cases[] = {{"\"a b\" c", "\"a b\"", "c"},   {"plain rest of it", "plain", "rest of it"},
                         {"alone", "alone", ""},           {"<5-Unit at 1,2> x", "<5-Unit at 1,2>", "x"},
                         {"'Loc one'", "'Loc one'", ""},   {"{var text} y", "{var text}", "y"},
                         {"\"open", "", "open"},           {"", "", ""}};
  for (const SCase& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(TakeToken(text), c.token) << c.text;
    EXPECT_EQ(text, c.left) << c.text;
  }
  std::string line = "(GameTime 5) >= 3";
  EXPECT_EQ(TakeParenthesized(line), "GameTime 5");
  EXPECT_EQ(line, " >= 3");
  std::string none = "no parenthesis";
  EXPECT_EQ(TakeParenthesized(none), "");
  EXPECT_EQ(none, "no parenthesis");
  EXPECT_TRUE(HasLeadingAnd("AND (GameTime)"));
  EXPECT_TRUE(HasLeadingAnd("0123456789AND"));
  EXPECT_FALSE(HasLeadingAnd("01234567890AND"));
  EXPECT_TRUE(ContainsAnd("x NAND y"));
  EXPECT_TRUE(ContainsOr("NOR"));
  EXPECT_FALSE(ContainsOr("and or"));
  std::string first, second;
  EXPECT_EQ(SplitTwoWords("  one two three", first, second), 2);
  EXPECT_EQ(first + "|" + second, "one|two");
  std::string quoted = "\"x\"";
  StripDoubleQuotes(quoted);
  EXPECT_EQ(quoted, "x");
  EXPECT_EQ(QuotedPart("say \"hi\" now"), "\"hi\"");
  EXPECT_EQ(QuotedPart("say \"hi"), "");
}

}  // namespace
