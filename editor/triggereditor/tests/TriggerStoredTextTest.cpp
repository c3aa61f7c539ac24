/*
 * Checks how a TriggerEditorData turns one stored string into its parts (trigger text, language
 * texts, folder tree) and builds the string again. Most tests load with TriggerLoadText, compare
 * the parts and store with TriggerStoreText; the merge and remap tests hand a second string to
 * SetImportText and then apply or rewrite it. Each test makes its own data object. The word
 * conversion step set with SetTriggerConvertWord lies outside that object, so a test that sets one
 * puts nullptr back for the tests after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/triggereditor/TriggerEditorData.h"

namespace {

// Written by hand from the layout: two triggers in tree text form, then
// "<TEXTDATA>", the version tag, three language texts (one with a stored
// line break), "<ENDTEXTDATA>", a newline, "<TEXTEDITORTREEDATA>" and a
// folder tree that files the three texts.
constexpr char kStoredTriggers[] =
    "trigger_start Welcome\n"
    "CONDITION_START AND\n"
    "GameTime) > 10\n"
    "CONDITION_END AND\n"
    "ACTION_START \n\n"
    "WriteLanguageText \"Intro\"\n"
    "ACTION_END \n\n"
    "trigger_end Welcome\n"
    "DISABLEDTRIGGER_START Later\n"
    "ACTION_START \n\n"
    "WriteLanguageText \"Hint1\"\n"
    "ACTION_END \n\n"
    "DISABLEDTRIGGER_END Later\n"
    "<TEXTDATA><TEMPEX_VERSION>"
    "Intro<N>Welcome\xAB\r\nhome<F><B>"
    "Hint1<N>Hurry up<F><B>"
    "Outro<N>Bye<F><B>"
    "<ENDTEXTDATA>\n"
    "<TEXTEDITORTREEDATA>"
    "folder_start Texts\nIntro\nHint1\nOutro\nfolder_end Texts\n";

// The part of kStoredTriggers in front of "<TEXTDATA>", byte for byte. A change to the triggers
// there has to be made here too, or StoreLoadStoreKeepsEveryByte fails.
constexpr char kStoredTriggerPart[] =
    "trigger_start Welcome\nCONDITION_START AND\nGameTime) > 10\nCONDITION_END AND\nACTION_START \n\n"
    "WriteLanguageText \"Intro\"\nACTION_END \n\ntrigger_end Welcome\nDISABLEDTRIGGER_START Later\nACTION_START \n\n"
    "WriteLanguageText \"Hint1\"\nACTION_END \n\nDISABLEDTRIGGER_END Later\n";

// Joins the entries in list order as "id=text;", so one comparison covers ids, texts, order and
// count at once. An empty store gives "".
std::string StoredListed(const LanguageTextStore& store) {
  std::string out;
  for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry))
    out += std::string(entry->id.GetText()) + "=" + entry->text.GetText() + ";";
  return out;
}

TEST(TriggerStoredText, ANewScenarioWithAnEmptyMeleeLibraryStoresTheBareSections) {
  // Even with no triggers and no texts the version tag and both section marks are written, so the
  // result can be loaded again as a versioned text.
  TriggerEditorData data;
  ASSERT_EQ(data.TriggerLoadText(data.GetMeleeFileText().GetText()), 0);
  EXPECT_STREQ(data.TriggerStoreText(), "<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>");
  // The string just returned is also kept in the data, where GetStoredText finds it without
  // storing again.
  EXPECT_STREQ(data.GetStoredText().GetText(), "<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>");
}

// The second load goes into the same object, so texts or tree lines left from the first one would
// show up doubled in the second store.
TEST(TriggerStoredText, StoreLoadStoreKeepsEveryByte) {
  TriggerEditorData data;
  ASSERT_EQ(data.TriggerLoadText(kStoredTriggers), 0);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), kStoredTriggerPart);
  EXPECT_STREQ(data.GetTreeData().GetText(), "folder_start Texts\nIntro\nHint1\nOutro\nfolder_end Texts\n");
  // The text data is what lies between the version tag and the end tag, without either. The line
  // break is three bytes, 0xAB and "\r\n"; the backslash after \xAB also ends the hex escape,
  // which would go on into any hex digit that followed.
  EXPECT_STREQ(data.GetTextData().GetText(),
               "Intro<N>Welcome\xAB\r\nhome<F><B>Hint1<N>Hurry up<F><B>Outro<N>Bye<F><B>");
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "Intro=Welcome\xAB\r\nhome;Hint1=Hurry up;Outro=Bye;");
  // Held as a std::string, so the load below reads from memory that the data object does not own
  // or overwrite.
  const std::string first = data.TriggerStoreText();
  EXPECT_EQ(first, kStoredTriggers);
  ASSERT_EQ(data.TriggerLoadText(first.c_str()), 0);
  EXPECT_EQ(std::string(data.TriggerStoreText()), kStoredTriggers);
}

TEST(TriggerStoredText, ATextWithoutTheVersionTagIsTakenAsEditedAndItsDataStartsAfterTheTag) {
  TriggerEditorData data;
  // "Intro" follows "<TEXTDATA>" directly. A reader that skipped the version tag's length without
  // looking for it would cut into this first record.
  const char* old =
      "TRIGGER_START Old\nTRIGGER_END Old\n<TEXTDATA>Intro<N>Hi<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Intro\n";
  ASSERT_EQ(data.TriggerLoadText(old), 0);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "TRIGGER_START Old\nTRIGGER_END Old\n");
  EXPECT_STREQ(data.GetTextData().GetText(), "Intro<N>Hi<F><B>");
  EXPECT_STREQ(data.GetTreeData().GetText(), "Intro\n");
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "Intro=Hi;");
  // Saved again it gains the tag.
  EXPECT_STREQ(data.TriggerStoreText(),
               "TRIGGER_START Old\nTRIGGER_END Old\n<TEXTDATA><TEMPEX_VERSION>Intro<N>Hi<F><B><ENDTEXTDATA>\n"
               "<TEXTEDITORTREEDATA>Intro\n");
}

TEST(TriggerStoredText, ATextWithoutSectionsIsAllTriggerPartAndKeepsTheTree) {
  TriggerEditorData data;
  ASSERT_EQ(data.TriggerLoadText("<TEXTDATA><TEMPEX_VERSION>A<N>a<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>A\n"), 0);
  ASSERT_STREQ(data.GetTreeData().GetText(), "A\n");
  // With no "<TEXTDATA>" the whole string is the trigger part, and nothing in it replaces the tree
  // or the entries from the load before.
  ASSERT_EQ(data.TriggerLoadText("TRIGGER_START Bare\nTRIGGER_END Bare"), 0);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "TRIGGER_START Bare\nTRIGGER_END Bare");
  EXPECT_STREQ(data.GetTextData().GetText(), "");
  EXPECT_STREQ(data.GetTreeData().GetText(), "A\n");
  // The text data string is empty by now while the store still holds "A", so the two must not be
  // taken as the same state after such a load.
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "A=a;");
  // A null text empties the texts as well.
  ASSERT_EQ(data.TriggerLoadText(nullptr), 0);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "");
  EXPECT_EQ(data.GetLanguageTexts().GetCount(), 0);
}

TEST(TriggerStoredText, ALastLineWithoutNewlineIsStoredAsIfItHadOne) {
  TriggerEditorData data;
  // Such a text is not stored back byte for byte: a newline goes in after "Open", so that
  // "<TEXTDATA>" does not join the last trigger line.
  ASSERT_EQ(data.TriggerLoadText("TRIGGER_START Open\nTRIGGER_END Open"), 0);
  EXPECT_STREQ(data.TriggerStoreText(),
               "TRIGGER_START Open\nTRIGGER_END Open\n<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>");
}

TEST(TriggerStoredText, SectionsWithoutTheirEndKeepTheTriggerPart) {
  TriggerEditorData data;
  // The record of "A" is complete, but without "<ENDTEXTDATA>" no text is taken. The trigger part
  // is still cut off at "<TEXTDATA>".
  ASSERT_EQ(data.TriggerLoadText("TRIGGER_START T\n<TEXTDATA><TEMPEX_VERSION>A<N>a<F><B>"), 0);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "TRIGGER_START T\n");
  EXPECT_STREQ(data.GetTextData().GetText(), "");
  EXPECT_EQ(data.GetLanguageTexts().GetCount(), 0);
  // A tag in a language text is not taken for the version tag.
  ASSERT_EQ(data.TriggerLoadText("<TEXTDATA>A<N>see <TEMPEX_VERSION><F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>A\n"), 0);
  // Here the tag stands inside the text of "A" and not right behind "<TEXTDATA>". Taking the data
  // from behind it would leave just "<F><B>".
  EXPECT_STREQ(data.GetTextData().GetText(), "A<N>see <TEMPEX_VERSION><F><B>");
}

// The words each conversion step is handed, with its mode.
std::vector<std::string> g_StoredConvertSteps;

// Puts a mark in front of each word it is handed and logs the call, then leaves the copying and
// the advance of position to TriggerConvertWordAsWritten, so the conversion runs on as it does
// without the marks.
int StoredConvertMarked(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                        const NamedText& word, int& position, int mode) {
  g_StoredConvertSteps.push_back(std::to_string(mode) + ":" + word.text.GetText());
  // The mark goes out before the word itself: "End" becomes "LEnd" on loading, and that becomes
  // "SLEnd" on storing.
  output.Append(mode == kTriggerConvertStore ? "S" : "L", 1);
  return TriggerConvertWordAsWritten(output, catalogue, reader, word, position, mode);
}

TEST(TriggerStoredText, OnlyVersionedTextsAreConvertedOnLoadingAndEveryLineOnStoring) {
  SetTriggerConvertWord(&StoredConvertMarked);
  TriggerEditorData data;
  // The log is a global, so entries of an earlier run in the same process have to go first.
  g_StoredConvertSteps.clear();
  ASSERT_EQ(data.TriggerLoadText("TRIGGER_START Old\n<TEXTDATA><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>"), 0);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "TRIGGER_START Old\n");
  // No version tag, so the step is not called even once and the trigger part arrives unchanged.
  EXPECT_TRUE(g_StoredConvertSteps.empty());
  ASSERT_EQ(data.TriggerLoadText("(TRIGGER_START New\nEnd\n<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n"
                                 "<TEXTEDITORTREEDATA>"),
            0);
  // The mark stands behind "(", so the leading parenthesis is copied before the step gets its
  // word. "New" has no mark: the step is called once a line, with the line's first word.
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "(LTRIGGER_START New\nLEnd\n");
  EXPECT_STREQ(data.TriggerStoreText(),
               "(SLTRIGGER_START New\nSLEnd\n<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>");
  // Taken out before the comparison below, since the step would otherwise stay set for the tests
  // that follow.
  SetTriggerConvertWord(nullptr);
  // Loading logs mode 0 and storing mode 1. The store is handed the words with their "L", because
  // it converts the text that loading left behind.
  const std::vector<std::string> expected = {"0:TRIGGER_START", "0:End", "1:LTRIGGER_START", "1:LEnd"};
  EXPECT_EQ(g_StoredConvertSteps, expected);
}

// Writes nothing and sets position back to 0, the case in which a loop that waits for position to
// reach the end would run forever.
int StoredConvertStalled(CXxxString& /*output*/, const NamedText& /*catalogue*/, const NamedText& /*reader*/,
                         const NamedText& /*word*/, int& position, int /*mode*/) {
  position = 0;
  return 0;
}

TEST(TriggerStoredText, AStepThatDoesNotMoveOnEndsTheConversion) {
  SetTriggerConvertWord(&StoredConvertStalled);
  TriggerEditorData data;
  // The load still reports 0, and as the step wrote nothing the trigger part comes out empty.
  EXPECT_EQ(data.TriggerLoadText("A B\nC\n<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>"), 0);
  SetTriggerConvertWord(nullptr);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "");
}

// The numbered name "Intro#1" is taken as well, so a further "Intro" has to go on to "#2". There
// is no trigger part, which is why the merge tests expect an empty scenario text.
constexpr char kStoredCurrent[] =
    "<TEXTDATA><TEMPEX_VERSION>Intro<N>ours<F><B>Intro#1<N>ours too<F><B><ENDTEXTDATA>\n"
    "<TEXTEDITORTREEDATA>Intro\nIntro#1\n";

TEST(TriggerStoredTextMerge, AnImportedLineThatClashesTakesTheFirstFreeNumber) {
  TriggerEditorData data;
  ASSERT_EQ(data.LoadUserDefinedTriggers("TRIGGER_START Mine\nTRIGGER_END Mine\n", kTriggerConvertCheck), 0);
  ASSERT_EQ(data.TriggerLoadText(kStoredCurrent), 0);
  data.SetImportText(
      "TRIGGER_START Theirs\nTRIGGER_END Theirs\n<TEXTDATA><TEMPEX_VERSION>Intro<N>theirs<F><B>Rock<N>r<F><B>"
      "<ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Intro\nRock\n");
  // With false the import is added to what is there; with true, as in the replacing test, it takes
  // the place of the scenario's text.
  data.ApplyImportedTriggers(false);
  // "Intro" and "Intro#1" are in use, so the imported "Intro" becomes "Intro#2", while "Rock"
  // clashes with nothing and keeps its name. Tree, text data and store must all show the same new
  // name, or the tree would point to the wrong text.
  EXPECT_STREQ(data.GetTreeData().GetText(), "Intro\nIntro#1\nIntro#2\nRock\n");
  EXPECT_STREQ(data.GetTextData().GetText(),
               "Intro<N>ours<F><B>Intro#1<N>ours too<F><B>Intro#2<N>theirs<F><B>Rock<N>r<F><B>");
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "Intro=ours;Intro#1=ours too;Intro#2=theirs;Rock=r;");
  // The triggers join the user-defined library; the scenario's stay.
  EXPECT_STREQ(data.GetDialog()->userDefined.GetText(),
               "TRIGGER_START Mine\nTRIGGER_END Mine\nTRIGGER_START Theirs\nTRIGGER_END Theirs\n");
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "");
}

TEST(TriggerStoredTextMerge, AnEmptyImportChangesNothing) {
  TriggerEditorData data;
  ASSERT_EQ(data.LoadUserDefinedTriggers("TRIGGER_START Mine\n", kTriggerConvertCheck), 0);
  ASSERT_EQ(data.TriggerLoadText(kStoredCurrent), 0);
  // The library, the tree and the texts are all filled beforehand, so a merge that cleared or
  // doubled one of them would be seen.
  data.SetImportText("");
  data.ApplyImportedTriggers(false);
  EXPECT_STREQ(data.GetDialog()->userDefined.GetText(), "TRIGGER_START Mine\n");
  EXPECT_STREQ(data.GetTreeData().GetText(), "Intro\nIntro#1\n");
  EXPECT_STREQ(data.GetTextData().GetText(), "Intro<N>ours<F><B>Intro#1<N>ours too<F><B>");
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "Intro=ours;Intro#1=ours too;");
  // Texts without a tree section are not merged.
  data.SetImportText("T\n<TEXTDATA><TEMPEX_VERSION>New<N>n<F><B><ENDTEXTDATA>\n");
  data.MergeImportedTexts();
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "Intro=ours;Intro#1=ours too;");
}

TEST(TriggerStoredTextMerge, ReplacingLoadsTheImportAsTheScenariosText) {
  TriggerEditorData data;
  ASSERT_EQ(data.TriggerLoadText(kStoredCurrent), 0);
  data.SetImportText("TRIGGER_START Theirs\n<TEXTDATA><TEMPEX_VERSION>Rock<N>r<F><B><ENDTEXTDATA>\n"
                     "<TEXTEDITORTREEDATA>Rock\n");
  data.ApplyImportedTriggers(true);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "TRIGGER_START Theirs\n");
  // "Intro" and "Intro#1" are gone: replacing does not number clashing names, it drops the old
  // texts.
  EXPECT_EQ(StoredListed(data.GetLanguageTexts()), "Rock=r;");
  EXPECT_STREQ(data.GetTreeData().GetText(), "Rock\n");
  // Replacing with no imported triggers empties the scenario's.
  data.SetImportText("");
  data.ApplyImportedTriggers(true);
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "");
  // The one text left is "Rock". An import without sections empties the triggers but not the
  // texts, as with TriggerLoadText.
  EXPECT_EQ(data.GetLanguageTexts().GetCount(), 1);
}

TEST(TriggerStoredTextRemap, EveryReferenceToTheOldIdTakesTheEntitysNewToken) {
  TriggerEditorData data;
  // The id alone decides: "<5-Other" is rewritten although its name differs, while "<15-X" stays
  // because "<" must stand right before the 5. "<5-Tail" has no ">" and runs to the end of the
  // text; its new token is closed.
  data.SetImportText("A <5-Old_Type at 1,2> B <5-Old_Type at 1,2> C <5-Other at 3,4> D <15-X at 1,1> E <5-Tail");
  // The new id comes first in the braces, then the type name and the two coordinates; the 5 is the
  // old id. The blank in "Type Name" is written as "_".
  data.RemapEntityReference({12, "Type Name", 40, 17}, 5);
  EXPECT_STREQ(data.GetImportText().GetText(),
               "A <12-Type_Name at 40,17> B <12-Type_Name at 40,17> C <12-Type_Name at 40,17> D <15-X at 1,1> "
               "E <12-Type_Name at 40,17>");
}

TEST(TriggerStoredTextRemap, IdsAreUnsignedAndANewTokenWithTheOldPrefixIsNotReadAgain) {
  TriggerEditorData data;
  // 3000000000 is above 2147483647, the largest signed 32-bit value, and would turn negative if
  // read as signed. The coordinates are signed, as the -5 below shows.
  data.SetImportText("<3000000000-Keep at 1,1> <3000000001-Not at 1,1>");
  data.RemapEntityReference({4000000000u, "Keep", -5, 7}, 3000000000u);
  EXPECT_STREQ(data.GetImportText().GetText(), "<4000000000-Keep at -5,7> <3000000001-Not at 1,1>");
  data.SetImportText("<5-Tower at 1,1> <5-Tower at 2,2>");
  // The new token starts with "<5-" again. The search has to go on behind it, since a search from
  // its start would find the same token without end.
  data.RemapEntityReference({5, "Tower", 9, 9}, 5);
  EXPECT_STREQ(data.GetImportText().GetText(), "<5-Tower at 9,9> <5-Tower at 9,9>");
}

}  // namespace

namespace {

// A trigger text as a scenario description writes it, made by hand: the
// trigger part, "<TEXTDATA>" and the texts in the game's form (">" id
// "<N>" text "<F>", one a line), no version tag, no end tag, no tree.
constexpr char kStoredGameFormTriggers[] =
    "TRIGGER_START \"Hello\"\nACTION_START\nWRITELANGUAGETEXT \"Welcome\"\nACTION_END\nTRIGGER_END\n"
    "<TEXTDATA>\n"
    ">Welcome<N>{Player 2} holds the bank.<F>\n"
    ">FordTitle<N>The ford<F>\n";

// Has its own name because all unnamed namespaces of one source file are the same namespace, where
// StoredListed already exists.
std::string StoredGameFormListed(const LanguageTextStore& store) {
  std::string out;
  for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry))
    out += std::string(entry->id.GetText()) + "=" + entry->text.GetText() + ";";
  return out;
}

TEST(TriggerStoredText, TheTextsOfTheGamesFormAreKeptAndStoredInTheEditorsForm) {
  TriggerEditorData data;
  ASSERT_EQ(data.TriggerLoadText(kStoredGameFormTriggers), 0);
  EXPECT_EQ(StoredGameFormListed(data.GetLanguageTexts()), "Welcome={Player 2} holds the bank.;FordTitle=The ford;");
  // The leading ">" and the newline between records are dropped and each record gains "<B>", which
  // makes this the form the end of the stored string is checked against.
  EXPECT_STREQ(data.GetTextData().GetText(), "Welcome<N>{Player 2} holds the bank.<F><B>FordTitle<N>The ford<F><B>");
  EXPECT_STREQ(data.GetTreeData().GetText(), "");
  const std::string stored = data.TriggerStoreText();
  const std::string sections =
      "<TEXTDATA><TEMPEX_VERSION>Welcome<N>{Player 2} holds the bank.<F><B>FordTitle<N>The ford<F><B>"
      "<ENDTEXTDATA>\n<TEXTEDITORTREEDATA>";
  // Guards the subtraction below: with a shorter string the unsigned result would wrap around and
  // substr would throw.
  ASSERT_GE(stored.size(), sections.size());
  EXPECT_EQ(stored.substr(stored.size() - sections.size()), sections);
  // Each text still stands behind a ">" (the tags' closing ones), where the
  // game looks for it; loaded again the store is the same.
  EXPECT_NE(stored.find(">Welcome<N>"), std::string::npos);
  // The ">" in front of "FordTitle" is the last character of the "<B>" that closes the "Welcome"
  // record.
  EXPECT_NE(stored.find(">FordTitle<N>"), std::string::npos);
  ASSERT_EQ(data.TriggerLoadText(stored.c_str()), 0);
  EXPECT_EQ(StoredGameFormListed(data.GetLanguageTexts()), "Welcome={Player 2} holds the bank.;FordTitle=The ford;");
  EXPECT_EQ(std::string(data.TriggerStoreText()), stored);
}

// A tree kept from the scenario before files the taken texts at its end,
// so that storing does not drop them as orphans.
TEST(TriggerStoredText, TextsOfTheGamesFormAreFiledInAKeptTree) {
  TriggerEditorData data;
  // The tree ends without a newline, so filing further names has to add one first, or "Other" and
  // "Welcome" would become one line.
  ASSERT_EQ(data.TriggerLoadText("<TEXTDATA><TEMPEX_VERSION>Other<N>o<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Other"), 0);
  ASSERT_STREQ(data.GetTreeData().GetText(), "Other");
  ASSERT_EQ(data.TriggerLoadText(kStoredGameFormTriggers), 0);
  EXPECT_STREQ(data.GetTreeData().GetText(), "Other\nWelcome\nFordTitle\n");
  const std::string stored = data.TriggerStoreText();
  // "Welcome" stands right behind the version tag, so the text of "Other" is gone although the
  // tree still lists that name.
  EXPECT_NE(stored.find("<TEMPEX_VERSION>Welcome<N>{Player 2} holds the bank.<F><B>FordTitle<N>The ford<F><B><ENDTEXTDATA>"),
            std::string::npos)
      << stored;
}

// The editor's own form is never read as the game's: a text with the
// record marks keeps the old reading (no end tag: no texts).
TEST(TriggerStoredText, TextsWithRecordMarksAreNotReadInTheGamesForm) {
  TriggerEditorData data;
  // "A" is in the editor's form and "B" in the game's. The "<B>" of the first rules out the game's
  // form for the whole section, so "B" is not taken either.
  ASSERT_EQ(data.TriggerLoadText("T\n<TEXTDATA>A<N>x<F><B>\n>B<N>y<F>\n"), 0);
  EXPECT_EQ(StoredGameFormListed(data.GetLanguageTexts()), "");
}

}  // namespace
