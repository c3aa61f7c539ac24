// Trigger lines between their stored and edited forms over a small
// catalogue and small value lists.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerLineConverter.h"

namespace {

std::string ReadFixture(const char* path) {
  std::ifstream in(VornaSourcePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CSmallLists : public ITriggerValueLists {
 public:
  std::vector<std::string> ColorNames() override { return {"Red", "Blue"}; }
  std::vector<std::string> MapNames() override { return {"North", "Cinder Ford"}; }
  const std::vector<STriggerListedType>& EntityTypes() override { return types; }
  const std::vector<STriggerListedSound>& Sounds() override { return sounds; }
  bool FindLiveEntityTypeName(DWORD id, std::string* name) override {
    if (id != 5) return false;
    *name = "Foot Soldier Two";
    return true;
  }
  std::vector<STriggerListedType> types = {{12, "Human\\Units", "Foot Soldier"}, {0, "", "Nothing"}};
  std::vector<STriggerListedSound> sounds = {{7, "Battle", "Horn Call"}, {9, "", "Bell"}};
};

class TriggerLineConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue.text = ReadFixture("/editor/triggereditor/tests/fixtures/SmallCommands.trig").c_str();
    ASSERT_GT(catalogue.text.GetLength(), 0);
    SetTriggerValueLists(&lists);
    SetTriggerUsedSounds(&usedSounds);
    ResetTriggerConvertReport();
  }
  void TearDown() override {
    SetTriggerValueLists(nullptr);
    SetTriggerUsedSounds(nullptr);
  }
  // One pass over the text as the trigger editor's data runs it.
  std::string Convert(const std::string& text, int mode) {
    TriggerEditorData data;
    data.SetCommandCatalogueText(catalogue.text.GetText());
    EXPECT_EQ(data.LoadUserDefinedTriggers(text.c_str(), mode), 0);
    return data.GetDialog()->userDefined.GetText();
  }

  NamedText catalogue;
  CSmallLists lists;
  std::vector<DWORD> usedSounds;
};

TEST_F(TriggerLineConverterTest, SignaturesAreFoundOnSignatureLinesWithTheirSection) {
  TriggerLineConverter converter;
  EXPECT_STREQ(converter.LookupCommand(catalogue, "delay", ElementIdFromName("Delay")).GetText(), " DWORD");
  EXPECT_EQ(converter.tokenCount, 1);
  EXPECT_EQ(converter.tokenTypes[0], 51u);
  EXPECT_FALSE(converter.condition);
  EXPECT_EQ(catalogue.flag, 0);
  converter.LookupCommand(catalogue, "Resource", ElementIdFromName("Resource"));
  EXPECT_TRUE(converter.condition);
  EXPECT_EQ(catalogue.flag, 1);
  EXPECT_EQ(converter.tokenCount, 2);
  EXPECT_EQ(converter.tokenTypes[1], 24u);
  // Before any section word: a condition.
  converter.LookupCommand(catalogue, "Check", ElementIdFromName("Check"));
  EXPECT_TRUE(converter.found);
  EXPECT_TRUE(converter.condition);
  // A number has no arguments; a menu entry or a type word is no signature.
  EXPECT_STREQ(converter.LookupCommand(catalogue, "12", 0).GetText(), "");
  EXPECT_EQ(converter.tokenCount, 0);
  converter.LookupCommand(catalogue, "ALLY", 0);
  EXPECT_FALSE(converter.found);
  converter.LookupCommand(catalogue, "MRELATION", 0);
  EXPECT_FALSE(converter.found);
}

TEST_F(TriggerLineConverterTest, ValuesConvertByTypeAndMode) {
  struct SCase {
    std::uint32_t type;
    int mode;
    const char* value;
    const char* result;
    bool invalid;
  };
  const SCase cases[] = {
      {kTokenBoolean, 0, "0", "FALSE", false},
      {kTokenBoolean, 1, "true", "1", false},
      {kTokenBoolean, 2, "true", "TRUE", false},
      {kTokenBoolean, 1, "maybe", "1", true},
      {kTokenBoolean, 0, "5", "TRUE", true},
      // A choice's number where its word belongs.
      {kTokenBoolean, 1, "0", "0", false},
      {kTokenBoolean, 2, "0", "FALSE", false},
      {kTokenBoolean, 1, "2", "1", true},
      {24, 1, " 2", "2", false},
      // The relation block, not the one whose type word holds it.
      {24, 1, "ally", "2", false},
      {24, 0, "1", "NEUTRAL", false},
      {35, 1, "HIGHER", "9", false},
      // A menu type without its block.
      {30, 1, "EASY", "", true},
      {kTokenColorMenu, 0, "-1", "DEFAULT", false},
      {kTokenColorMenu, 1, "DEFAULT", "-1", false},
      {kTokenColorMenu, 0, "1", "BLUE", false},
      {kTokenColorMenu, 1, "blue", "1", false},
      {kTokenColorMenu, 0, "2", "DEFAULT", false},
      {kTokenEntityTypes, 0, "0", "ALL", false},
      {kTokenEntityTypes, 1, "ALL", "0", false},
      {kTokenEntityTypes, 0, "12", "Human\\Units\\Foot_Soldier-12", false},
      {kTokenEntityTypes, 1, "human\\units\\foot_soldier-12", "12", false},
      {kTokenEntityTypes, 2, "human\\units\\foot_soldier-12", "Human\\Units\\Foot_Soldier-12", false},
      {kTokenEntityTypes, 0, "13", "ALL", false},
      // A listed number where its word belongs; an unlisted one is no entry.
      {kTokenEntityTypes, 1, "12", "12", false},
      {kTokenEntityTypes, 2, "12", "Human\\Units\\Foot_Soldier-12", false},
      {kTokenEntityTypes, 1, "13", "0", false},
      // A sound's stored value is its position in the sound list (from
      // 1), not its identifier: 7 names no entry of the two.
      {kTokenSoundList, 1, "1", "1", false},
      {kTokenSoundList, 1, "7", "0", false},
      {kTokenWorlds, 2, "1", "\"CINDER FORD\"", false},
      {kTokenSoundList, 0, "0", "SOUNDLIST", false},
      {kTokenSoundList, 1, "SOUNDLIST", "0", false},
      {kTokenSoundList, 0, "1", "Battle\\Horn_Call", false},
      {kTokenSoundList, 0, "2", "Bell", false},
      {kTokenSoundList, 0, "3", "SOUNDLIST", false},
      {kTokenSoundList, 0, "9", "SOUNDLIST", false},
      {kTokenSoundList, 1, "Bell", "2", false},
      {kTokenSoundList, 2, "2", "Bell", false},
      {kTokenWorlds, 0, "1", "\"CINDER FORD\"", false},
      {kTokenWorlds, 1, "\"cinder ford\"", "1", false},
      {kTokenWorlds, 1, "North", "0", false},
      {kTokenWorlds, 1, "\"South\"", "0", false},
      {kTokenWorlds, 0, "9", "\"NORTH\"", false},
      {kTokenStartTrigger, 1, "\"Intro\"", "\"Intro\"", false},
      {kTokenText, 1, "bare", "\"text\"", true},
      {kTokenLanguageText, 0, "\"Id\"", "\"Id\"", false},
      {kTokenLanguageText, 2, "Id", "\"TEXT\"", true},
      {kTokenDword, 1, "12", "12", false},
      {kTokenDword, 1, "x", "0", true},
      {kTokenDword, 1, "", "", false},
      {kTokenFloat, 0, "2.5", "2.5", false},
      {kTokenFloat, 0, "inf", "0.00", true},
      {kTokenDataFileName, 1, "Video", "Filename", true},
      {kTokenDataFileName, 1, "Video.bik", "Video.bik", false},
      {kTokenLocation, 1, "'Ford'", "'Ford'", false},
      {kTokenLocation, 1, "Ford", "'UnknownLocation'", true},
      {kTokenColor, 1, "FFFFFF", "FFFFFFFF", true},
      {kTokenColor, 1, "zz00zz00", "zz00zz00", false},
      {kTokenVariableText, 1, "{a}", "{a}", false},
      {kTokenVariableText, 1, "a", "{variabletext}", true},
      {kTokenUnitTypes, 1, "Soldier", "<Unittypes>", true},
      {kTokenUnitTypes, 1, "<Unittypes>", "<Unittypes>", false},
      {kTokenUnitTypes, 0, "<5-Foot_Soldier", "<5-Foot_Soldier_Two", false},
      {kTokenUnitTypes, 0, "<6-Foot_Soldier", "<6-Foot_Soldier", false},
      {kTokenUnitTypes, 0, "<4294967296-X", "<4294967296-X", false},
      {kTokenLiteral, 1, "seconds", "", false},
  };
  for (const SCase& c : cases) {
    TriggerLineConverter converter;
    EXPECT_STREQ(converter.ConvertArgument(c.value, c.type, c.mode, catalogue), c.result)
        << "type " << c.type << " mode " << c.mode << " value " << c.value;
    EXPECT_EQ(converter.invalid, c.invalid) << "type " << c.type << " mode " << c.mode << " value " << c.value;
  }
  // Sounds found by number or name are the ones the scenario uses, by
  // their identifiers.
  EXPECT_EQ(usedSounds, (std::vector<DWORD>{7, 9, 9}));
}

TEST_F(TriggerLineConverterTest, WithoutListsListValuesStayAsWritten) {
  SetTriggerValueLists(nullptr);
  TriggerLineConverter converter;
  EXPECT_STREQ(converter.ConvertArgument("12", kTokenEntityTypes, 0, catalogue), "12");
  EXPECT_STREQ(converter.ConvertArgument("Human\\X-12", kTokenEntityTypes, 1, catalogue), "Human\\X-12");
  EXPECT_STREQ(converter.ConvertArgument("7", kTokenSoundList, 0, catalogue), "7");
  EXPECT_STREQ(converter.ConvertArgument("3", kTokenColorMenu, 0, catalogue), "3");
  EXPECT_STREQ(converter.ConvertArgument("1", kTokenWorlds, 0, catalogue), "1");
  EXPECT_FALSE(converter.invalid);
}

// Lists installed but empty (a scenario open before its game data, say).
class CEmptyLists : public ITriggerValueLists {
 public:
  std::vector<std::string> ColorNames() override { return {}; }
  std::vector<std::string> MapNames() override { return {}; }
  const std::vector<STriggerListedType>& EntityTypes() override { return types; }
  const std::vector<STriggerListedSound>& Sounds() override { return sounds; }
  bool FindLiveEntityTypeName(DWORD, std::string*) override { return false; }
  std::vector<STriggerListedType> types;
  std::vector<STriggerListedSound> sounds;
};

TEST_F(TriggerLineConverterTest, EmptyListsKeepValuesAsWrittenRatherThanDefaults) {
  CEmptyLists empty;
  SetTriggerValueLists(&empty);
  TriggerLineConverter converter;
  struct SCase {
    const char* value;
    int token;
    int mode;
  };
  const SCase cases[] = {
      {"12", kTokenEntityTypes, 0}, {"Human\\X-12", kTokenEntityTypes, 1}, {"7", kTokenSoundList, 0},
      {"Battle\\Horn", kTokenSoundList, 1}, {"3", kTokenColorMenu, 0},      {"RED", kTokenColorMenu, 1},
      {"1", kTokenWorlds, 0},             {"\"NORTH\"", kTokenWorlds, 1},
  };
  for (const SCase& c : cases) {
    EXPECT_STREQ(converter.ConvertArgument(c.value, c.token, c.mode, catalogue), c.value) << c.value;
  }
  EXPECT_FALSE(converter.invalid);
  EXPECT_TRUE(usedSounds.empty());
}

TEST_F(TriggerLineConverterTest, MenuBlocksAreFoundByWholeWords) {
  const std::string text(catalogue.text.GetText());
  const std::string block = FindTriggerMenuBlock(text, "MRELATION");
  EXPECT_EQ(block.rfind("MRELATION ENEMY 0\n", 0), 0u) << block;
  EXPECT_EQ(FindTriggerMenuBlock("MPLAYERSLOT A 1\nMPLAYERSLOT", "MPLAYERS"), "");
  EXPECT_EQ(FindTriggerMenuBlock("x MUNITCOMMAND2 y MUNITCOMMAND A 1\nMENU_END MUNITCOMMAND", "MUNITCOMMAND"),
            "MUNITCOMMAND A 1\nMENU_END MUNITCOMMAND");
}

TEST_F(TriggerLineConverterTest, LinesConvertWordByWord) {
  struct SCase {
    int mode;
    const char* source;
    const char* result;
  };
  const SCase cases[] = {
      // A condition without arguments at the end of its line.
      {1, "(GameTime\n", "(GameTime)\n"},
      {0, "(GameTime) >= 5\n", "(GameTime) >= 5\n"},
      {1, "(Resource 3 ALLY) > 100\n", "(Resource 3 2) > 100\n"},
      {0, "(Resource 3 2) > 100\n", "(Resource 3 ALLY) > 100\n"},
      {0, "(GetPlayerRelation 1 2 8)\n", "(GetPlayerRelation 1 2 SAME)\n"},
      {1, "SetPlayerRelation 1 2 neutral false\n", "SetPlayerRelation 1 2 1 0\n"},
      {2, "SetPlayerRelation 1 2 neutral false\n", "SetPlayerRelation 1 2 NEUTRAL FALSE\n"},
      // A bad menu word gives the default; a missing argument its default.
      {1, "SetPlayerRelation 1 2 friends\n", "SetPlayerRelation 1 2 0 1\n"},
      {1, "Delay\n", "Delay 0\n"},
      {0, "CreateEntity 12 1 1 1\n", "CreateEntity Human\\Units\\Foot_Soldier-12 BLUE Battle\\Horn_Call \"CINDER FORD\"\n"},
      {1, "CreateEntity Human\\Units\\Foot_Soldier-12 BLUE Battle\\Horn_Call \"CINDER FORD\"\n", "CreateEntity 12 1 1 1\n"},
      {1, "WriteSimpleText \"two words\"\n", "WriteSimpleText \"two words\"\n"},
      {0, "PlaySound a.wav 00FF00FF <5-Foot_Soldier at 40,17> 'Ford Crossing'\n",
       "PlaySound a.wav 00FF00FF <5-Foot_Soldier_Two at 40,17> 'Ford Crossing'\n"},
      // The literal a signature demands is put back.
      {0, "Delayms 5 seconds\n", "Delayms 5 milliseconds\n"},
      {0, "Delayms 5 x milliseconds\n", "Delayms 5 milliseconds\n"},
      {1, "Delayms 5 milliseconds\n", "Delayms 5 milliseconds\n"},
      // The renamed command, in every mode; other spellings stay.
      {0, "StartLightSet 3\n", "StartWeatherSet 3\n"},
      {1, "StartLightSet 3\n", "StartWeatherSet 3\n"},
      {2, "StartLightSet 3\n", "StartWeatherSet 3\n"},
      {1, "startlightset 3\n", "startlightset 3\n"},
      // Structure lines and group operators.
      {1, "CONDITION_START AND CONDITION\n", "CONDITION_START AND CONDITION\n"},
      {1, "AND\n(GameTime) > 1\n", "AND (GameTime) > 1\n"},
      {1, "TRIGGER_END\n", "TRIGGER_END \n\n"},
      {1, "TRIGGER \"Start\"\nACTION_START \nDelay 5\nACTION_END \n",
       "TRIGGER \"Start\"\nACTION_START \n\nDelay 5\nACTION_END \n\n"},
      // A "<" word first on the line after an element stays on its line.
      {1, "(GameTime)\n< 5\n", "(GameTime)\n< 5\n"},
      // An operator without a value ends its line; a dropped word keeps the
      // end of its line.
      {1, "(GameTime) >\nDelay 1\n", "(GameTime) >\nDelay 1\n"},
      {1, "Delay 1 junk\nDelay 2\n", "Delay 1\nDelay 2\n"},
      // Lines of commands the catalogue does not hold are kept as written.
      {1, "PlayEffect 1 2 three\nDelay 4\n", "PlayEffect 1 2 three\nDelay 4\n"},
      {1, "Frobnicate a b\n", "Frobnicate a b\n"},
      {1, "AND (Frobnicate a)\n", "AND (Frobnicate a)\n"},
      // The last line counts as ended where the text ends.
      {1, "TRIGGER_END", "TRIGGER_END \n\n"},
  };
  for (const SCase& c : cases) EXPECT_EQ(Convert(c.source, c.mode), c.result) << "mode " << c.mode << ": " << c.source;
}

// A line of a word no command has is counted for the save's warning; a
// command of the game's trigger reader that the catalogue lacks (its line
// kept as written as well) is not.
TEST_F(TriggerLineConverterTest, LinesOfWordsNoCommandHasAreCountedAndBadValuesReported) {
  Convert("PlayEffect 1\nFrobnicate\nWobble 2\nDelay x\n", 1);
  EXPECT_EQ(TriggerConvertReport().unknownLines, 2);
  EXPECT_EQ(TriggerConvertReport().firstUnknown, "Frobnicate");
  EXPECT_EQ(TriggerConvertReport().invalidArguments, 1);
}

// A folder's group line ("EDITOR <group>", which the game reads) is kept as
// written and is not counted as a command the catalogue lacks.
TEST_F(TriggerLineConverterTest, AGroupLineIsKeptAndNotCountedAsAnUnknownCommand) {
  EXPECT_EQ(Convert("EDITOR Ford\nDelay 4\n", 1), "EDITOR Ford\nDelay 4\n");
  EXPECT_EQ(TriggerConvertReport().unknownLines, 0);
  EXPECT_EQ(Convert("EDITOR Ford\nFrobnicate a\n", 1), "EDITOR Ford\nFrobnicate a\n");
  EXPECT_EQ(TriggerConvertReport().unknownLines, 1);
  EXPECT_EQ(TriggerConvertReport().firstUnknown, "Frobnicate");
}

TEST_F(TriggerLineConverterTest, StoreThenLoadGivesTheEditedScriptBack) {
  const std::string edited =
      "FOLDER \"Main\"\n"
      "TRIGGER \"Start\"\n"
      "CONDITION_START \n\n"
      "(GameTime) >= 5\n"
      "AND (Resource 3 ALLY) > 100\n"
      "(GetPlayerRelation 1 2 HIGHER)\n"
      "CONDITION_END \n\n"
      "ACTION_START \n\n"
      "SetPlayerRelation 1 2 NEUTRAL FALSE\n"
      "CreateEntity Human\\Units\\Foot_Soldier-12 BLUE Battle\\Horn_Call \"CINDER FORD\"\n"
      "CreateEntity ALL DEFAULT SOUNDLIST \"NORTH\"\n"
      "WriteSimpleText \"two words\"\n"
      "PlaySound a.wav 00FF00FF <5-Foot_Soldier_Two at 40,17> 'Ford Crossing'\n"
      "Delayms 5 milliseconds\n"
      "StartWeatherSet 2\n"
      "PlayEffect 1 2 three\n"
      "ACTION_END \n\n"
      "TRIGGER_END \n\n"
      "FOLDER_END \n\n";
  const std::string stored = Convert(edited, 1);
  EXPECT_NE(stored.find("SetPlayerRelation 1 2 1 0\n"), std::string::npos) << stored;
  EXPECT_EQ(Convert(stored, 0), edited);
  EXPECT_EQ(Convert(edited, 2), edited);
  EXPECT_EQ(Convert(Convert(edited, 2), 2), edited);
}

TEST_F(TriggerLineConverterTest, OverlongAndUnclosedWordsConvertInBoundedTime) {
  const std::string longWord(5000, 'x');
  EXPECT_EQ(Convert("WriteSimpleText \"open\n" + longWord + "\n", 1), "WriteSimpleText \"open\n" + longWord + "\n");
  // An unclosed reference runs to its line's end and is no file name; the
  // arguments behind it are missing and get their defaults.
  EXPECT_EQ(Convert("PlaySound <5-A at\nDelay 1\n", 1),
            "PlaySound Filename FFFFFFFF <Unittypes> 'UnknownLocation'\nDelay 1\n");
}

// The last choice of a menu block: its word and its value.
void LastChoice(const std::string& block, std::string* word, std::string* value) {
  std::size_t start = 0;
  bool first = true;
  while (start < block.size()) {
    const std::size_t end = block.find('\n', start);
    if (end == std::string::npos) break;
    std::string line = block.substr(start, end - start);
    start = end + 1;
    if (first) line = line.substr(line.find(' ') + 1);  // behind the type word
    first = false;
    const std::size_t blank = line.find(' ');
    if (line.empty() || line.rfind("MENU_END", 0) == 0 || blank == std::string::npos) continue;
    *word = line.substr(0, blank);
    *value = line.substr(blank + 1);
  }
}

// A stored trigger text made by hand as the game reads it: sounds by their
// number in the sound list (1 the horn call, 2 the bell), each sound line
// ending with the animation-only value. It loads to the sounds' words
// with the program's catalogue, and stores back to the same numbers; a
// number past the list names no sound.
TEST_F(TriggerLineConverterTest, StoredSoundLinesCarryTheSoundsNumberInTheList) {
  catalogue.text = ReadFixture("/data/editor/commands.trig").c_str();
  const std::string stored =
      "PlaySound 2 InGameAnim: 0\n"
      "StopSound Sound: 1 Immediately: 1 InGameAnim: 1\n"
      "SetSoundVolume Sound: 2 Volume: 40 % InGameAnim: 0\n"
      "ResetChannelVolume Channel: 3 InGameAnim: 0\n";
  const std::string edited =
      "PlaySound Bell InGameAnim: 0\n"
      "StopSound Sound: Battle\\Horn_Call Immediately: TRUE InGameAnim: 1\n"
      "SetSoundVolume Sound: Bell Volume: 40 % InGameAnim: 0\n"
      "ResetChannelVolume Channel: 3 InGameAnim: 0\n";
  EXPECT_EQ(Convert(stored, kTriggerConvertLoad), edited);
  EXPECT_EQ(Convert(edited, kTriggerConvertStore), stored);
  EXPECT_EQ(Convert("PlaySound 3 InGameAnim: 0\n", kTriggerConvertLoad), "PlaySound SOUNDLIST InGameAnim: 0\n");
  EXPECT_EQ(Convert("PlaySound SOUNDLIST InGameAnim: 0\n", kTriggerConvertStore), "PlaySound 0 InGameAnim: 0\n");
  // A line written before the animation-only value gets its default.
  EXPECT_EQ(Convert("PlaySound Bell\n", kTriggerConvertStore), "PlaySound 2 InGameAnim: 0\n");
  EXPECT_EQ(TriggerConvertReport().unknownLines, 0);
}

// Every signature of the program's catalogue: a line with a sample value
// for each argument (the last choice of each menu, an entry of each list)
// stores to the numbers the game reads and loads back to itself, and the
// catalogue has no line the reader refuses.
TEST_F(TriggerLineConverterTest, EverySignatureOfTheProgramsCatalogueRoundTrips) {
  const std::string real = ReadFixture("/data/editor/commands.trig");
  catalogue.text = real.c_str();
  std::string edited;
  std::string stored;
  std::set<std::uint32_t> menusSeen;
  int lines = 0;
  bool inMenu = false;
  std::size_t start = 0;
  while (start < real.size()) {
    std::size_t end = real.find('\n', start);
    if (end == std::string::npos) end = real.size();
    const std::string line = real.substr(start, end - start);
    start = end + 1;
    const std::string first = line.substr(0, line.find(' '));
    if (first.empty() || first.rfind("//", 0) == 0 || first.rfind("FOLDER", 0) == 0 || first == "CONDITION" ||
        first == "ACTION")
      continue;
    if (first == "MENU" || first == "MENU_END") {
      inMenu = first == "MENU";
      continue;
    }
    if (inMenu) continue;
    TriggerLineConverter converter;
    converter.LookupCommand(catalogue, first.c_str(), ElementIdFromName(first.c_str()));
    ASSERT_TRUE(converter.found) << first;
    std::string editedLine = converter.condition ? "(" + first : first;
    std::string storedLine = editedLine;
    auto add = [&](const std::string& editedWord, const std::string& storedWord) {
      editedLine += " " + editedWord;
      storedLine += " " + storedWord;
    };
    for (int i = 0; i < converter.tokenCount; ++i) {
      const std::uint32_t type = converter.tokenTypes[i];
      switch (type) {
        case kTokenDword: add("3", "3"); break;
        case kTokenFloat: add("1.5", "1.5"); break;
        case kTokenText: add("\"Some text\"", "\"Some text\""); break;
        case kTokenLanguageText: add("\"Intro\"", "\"Intro\""); break;
        case kTokenLocation: add("'Ford Crossing'", "'Ford Crossing'"); break;
        case kTokenUnitTypes: add("<5-Foot_Soldier_Two at 1,2>", "<5-Foot_Soldier_Two at 1,2>"); break;
        case kTokenLocationMenu: add("Name", "Name"); break;
        case kTokenLiteral: {
          const std::string& literal = converter.tokenWords[static_cast<std::size_t>(i)];
          add(literal, literal);
          break;
        }
        case kTokenEntityTypes: add("Human\\Units\\Foot_Soldier-12", "12"); break;
        case kTokenColorMenu: add("BLUE", "1"); break;
        case kTokenSoundList: add("Battle\\Horn_Call", "1"); break;
        case kTokenWorlds: add("\"CINDER FORD\"", "1"); break;
        default: {
          ASSERT_TRUE(type >= kTokenBoolean && type <= kTokenLastMenu) << first << " names token type " << type;
          std::string word, value;
          LastChoice(FindTriggerMenuBlock(real, SignatureTokenTypeName(type)), &word, &value);
          ASSERT_FALSE(word.empty()) << first << ": no block for " << SignatureTokenTypeName(type);
          add(word, value);
        }
      }
      menusSeen.insert(type);
    }
    editedLine += converter.condition ? ") >= 2\n" : "\n";
    storedLine += converter.condition ? ") >= 2\n" : "\n";
    edited += editedLine;
    stored += storedLine;
    ++lines;
  }
  EXPECT_GT(lines, 200);
  // The value lists and the menu blocks the game's elements give numbers.
  for (const char* menu : {"MENTITYTYPES", "MCOLOR", "MSOUNDLIST", "MWORLDS", "MBOOLEAN", "MRELATION",
                           "MLEVELRELATION", "MRESOURCE", "MUNITCOMMAND", "MENDSCENARIORESULT", "MPLAYERTYPE",
                           "MAIDIFFICULTY"})
    EXPECT_EQ(menusSeen.count(SignatureTokenTypeFromName(menu)), 1u) << menu;
  EXPECT_EQ(TriggerConvertReport().refusedLines, 0);
  EXPECT_EQ(Convert(edited, kTriggerConvertStore), stored);
  EXPECT_EQ(Convert(stored, kTriggerConvertLoad), edited);
  EXPECT_EQ(Convert(edited, kTriggerConvertCheck), edited);
  EXPECT_EQ(TriggerConvertReport().unknownLines, 0) << TriggerConvertReport().firstUnknown;
  EXPECT_EQ(TriggerConvertReport().invalidArguments, 0);
}

}  // namespace
