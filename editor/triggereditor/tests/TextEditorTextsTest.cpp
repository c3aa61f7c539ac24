// The text editor's window-free work: the edit field's line break markers,
// the marks an imported text gets, the use of a text in trigger lines, the
// export rows, the table read back, the export files' names and the renames
// carried into trigger lines.
#include "editor/triggereditor/TextEditorTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/triggereditor/LanguageTextStore.h"
#include "files/TextTable.h"

namespace texteditortexts {

// The marker is one byte right before a "\r\n", so a caret counts it as one place.
const std::string M(1, '\xAB');

// The text before an edit, the text and caret just after it, and what the adjusting must turn
// these two into.
struct SEditCase {
  const char* what;
  std::string before;
  std::string typed;
  int caret;
  std::string after;
  int caretAfter;
};

// The first and third case are typed to the same "A\r\nB". Only the text before tells Enter, which
// gets a marker, from a deleted marker, which takes its break along. In the second case the x
// lands between marker and break: it is moved behind the "\r\n", from place 2 to 4, and the caret
// goes from 3 to 5 to stay behind it.
TEST(TextEditorTexts, EditFieldChangesKeepEveryLineBreakMarked) {
  const std::vector<SEditCase> cases = {
      {"Enter gets its marker", "AB", "A\r\nB", 3, "A" + M + "\r\nB", 4},
      {"a character typed between marker and break moves to the next line", "A" + M + "\r\nB",
       "A" + M + "x\r\nB", 3, "A" + M + "\r\nxB", 5},
      {"deleting a marker deletes its line break", "A" + M + "\r\nB", "A\r\nB", 1, "AB", 1},
      {"the second of two breaks loses its marker", "A" + M + "\r\nB" + M + "\r\nC", "A" + M + "\r\nB\r\nC", 5,
       "A" + M + "\r\nBC", 5},
      {"a stray marker goes", "AB", "A" + M + "B", 2, "AB", 1},
      {"a marked text stays as it is", "A" + M + "\r\nB", "A" + M + "\r\nBC", 5, "A" + M + "\r\nBC", 5},
      {"a marker at the very start is kept", "", M + "A", 2, M + "A", 2},
  };
  for (const SEditCase& c : cases) {
    std::string text = c.typed;
    int caret = c.caret;
    AdjustLineBreakMarkers(c.before, text, caret);
    EXPECT_EQ(text, c.after) << c.what;
    EXPECT_EQ(caret, c.caretAfter) << c.what;
  }
}

// A break already marked gets no second marker, and a marker parted from its break is joined to it
// again. A line feed at the very start stays bare, with neither marker nor carriage return.
TEST(TextEditorTexts, ImportedTextsGetTheirMarkers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hello\r\nWorld", "Hello" + M + "\r\nWorld"},
      // The table's reader gives bare line feeds: they become whole breaks.
      {"Hello\nWorld", "Hello" + M + "\r\nWorld"},
      {"A" + M + "\r\nB", "A" + M + "\r\nB"},
      {"A" + M + "x\r\nB", "A" + M + "\r\nxB"},
      {"\nA", "\nA"},
      {"one\r\ntwo\r\n", "one" + M + "\r\ntwo" + M + "\r\n"},
  };
  for (const auto& [text, marked] : cases) {
    std::string work = text;
    MarkLineBreaks(work);
    EXPECT_EQ(work, marked);
  }
}

// The id counts only as a whole quoted word, so "Introduction" is no use of Intro. A leading "!"
// means that the label is the line itself. Elsewhere the command picks the label, helped by the
// number (0 is a failed quest, 12 a hint) or by whether the id stands behind Title: or
// Description:. A command that takes no language text, such as Delay, gives an empty label.
TEST(TextEditorTexts, UseLabelsFollowTheLinesCommand) {
  struct SCase {
    const char* line;
    const char* label;
  };
  const SCase cases[] = {
      {"WriteLanguageText \"Intro\" 'Ford'", "!WriteLanguageText \"Intro\" 'Ford'"},
      {"WriteLanguageTextDelayed 4 \"Intro\"", "Conversation"},
      {"WriteLanguageMessageDelayed 0 \"Intro\"", "Quest Failed"},
      {"WriteLanguageMessageDelayed 12 \"Intro\"", "Scenario Hint"},
      {"WriteLanguageCounter \"Intro\" 3", "Scenario Counter"},
      {"CreateQuest 1 Title: \"Intro\" Description: \"Other\"", "Quest Title"},
      {"CreateQuest 1 Title: \"Other\" Description: \"Intro\"", "Quest Description"},
      {"AddObjective 1 Description: \"Intro\"", "Quest Objective"},
      {"PerformTransmission \"Intro\"", "Conversation"},
      {"Delay \"Intro\"", ""},
      {"WriteLanguageText \"Introduction\"", ""},
      {"(Chatmessage written by 1) is \"Intro\"", "!(Chatmessage written by 1) is \"Intro\""},
  };
  for (const SCase& c : cases) EXPECT_EQ(LanguageTextUseLabel(c.line, "Intro"), c.label) << c.line;
}

// Intro is used by the second and third line, and the later one sets its category. Marker and
// carriage return are dropped on the way out, and an empty text is written as one blank.
TEST(TextEditorTexts, ExportRowsCarryTheLastUseAndUnusedTextsSaySo) {
  LanguageTextStore store;
  store.Load(("Intro<N>Hello" + M + "\r\nWorld<F><B>Lost<N>x<F><B>Blank<N><F><B>").c_str());
  CTextTable table;
  ExportLanguageTexts(table, store,
                      "ignored WriteLanguageText \"Lost\"\nWriteLanguageText \"Intro\"\n"
                      "WriteLanguageMessageDelayed 0 \"Intro\"\n");
  ASSERT_EQ(table.GetCount(), 3);
  const STextEntry* intro = table.Find("TE.Intro");
  ASSERT_NE(intro, nullptr);
  EXPECT_STREQ(intro->text.GetText(), "Hello\nWorld");
  EXPECT_STREQ(intro->translation.GetText(), "Hello\nWorld");
  EXPECT_STREQ(intro->category.GetText(), "Quest Failed");
  EXPECT_EQ(intro->state, TEXT_STATE_UNTRANSLATED);
  // The first line follows no line feed: it is no use.
  EXPECT_STREQ(table.Find("TE.Lost")->category.GetText(), "Unusable");
  EXPECT_STREQ(table.Find("TE.Blank")->text.GetText(), " ");
}

// The store holds one byte per character, the table UTF-8: E9 becomes C3 A9 in the row's key as
// well as in texts, and the way back must give the very bytes that were loaded.
TEST(TextEditorTexts, ExportTurnsTheEditorsBytesIntoUtf8AndTheImportBack) {
  LanguageTextStore store;
  store.Load("Caf\xE9<N>na\xEFve<F><B>");
  CTextTable table;
  ExportLanguageTexts(table, store, "");
  const STextEntry* row = table.Find("TE.Caf\xC3\xA9");
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->text.GetText(), "na\xC3\xAFve");
  EXPECT_EQ(BuildLanguageTextFromTable(table), "Caf\xE9<N>na\xEFve<F><B>");
}

// The "TE." prefix counts letter case, so te.Lower is left out like Menu.Quit. Blank was set after
// Intro but comes first, and its empty translation is replaced by its source text.
TEST(TextEditorTexts, OnlyTeEntriesComeBackInTheOrderOfTheirIds) {
  CTextTable table;
  STextEntry entry;
  entry.text = "Hello\r\nWorld";
  entry.translation = "Hello\r\nWorld";
  table.SetEntry("TE.Intro", entry);
  entry.translation = "";
  entry.text = "source";
  table.SetEntry("TE.Blank", entry);
  table.SetEntry("te.Lower", entry);
  table.SetEntry("Menu.Quit", entry);
  EXPECT_EQ(BuildLanguageTextFromTable(table),
            "Blank<N>source<F><B>Intro<N>Hello" + M + "\r\nWorld<F><B>");
}

// The limit counts the id without its "TE." prefix. "<B>" is taken out of the text because it ends
// a record: left in, "t<B>x" would be cut in two when the store loads it.
TEST(TextEditorTexts, ImportedIdsAreCutAtTheLimitAndLoseTheStoresMarkers) {
  CTextTable table;
  STextEntry entry;
  entry.translation = "t<B>x";
  table.SetEntry(("TE." + std::string(kImportedTextIdLimit, 'a')).c_str(), entry);
  table.SetEntry(("TE." + std::string(kImportedTextIdLimit + 1, 'b')).c_str(), entry);
  const std::string out = BuildLanguageTextFromTable(table);
  EXPECT_EQ(out, std::string(kImportedTextIdLimit, 'a') + "<N>tx<F><B>" + std::string(kImportedTextIdLimit, 'b') +
                     "<N>tx<F><B>");
}

// Only a dot behind the last slash or backslash starts an extension, so the dot of "My.Maps" is
// kept and the new extension is appended.
TEST(TextEditorTexts, TheFinalExtensionIsReplacedWhateverItsLength) {
  EXPECT_EQ(ReplaceFinalExtension("Maps\\Map.scn", "xml"), "Maps\\Map.xml");
  EXPECT_EQ(ReplaceFinalExtension("Maps/Map.scenario", "xml"), "Maps/Map.xml");
  EXPECT_EQ(ReplaceFinalExtension("Maps/Map.XML", "trig"), "Maps/Map.trig");
  EXPECT_EQ(ReplaceFinalExtension("My.Maps/Map", "trig"), "My.Maps/Map.trig");
  EXPECT_EQ(ReplaceFinalExtension("Map", "xml"), "Map.xml");
}

// In a matching line only the first quoted "A" is the argument; the second one stays. Delay takes
// a DWORD, so its "A" is no text id, and "AB" is not the whole id.
TEST(TextEditorTexts, RenamesReachOnlyLinesWhoseCommandTakesALanguageText) {
  const char* catalogue = "ACTION\nWriteLanguageText LANGUAGETEXT\nDelay DWORD\n";
  CXxxString text("WriteLanguageText \"A\" \"A\"\nDelay \"A\"\nUnknownCommand \"A\"\nWriteLanguageText \"AB\"\n");
  EXPECT_TRUE(CarryTextRenameIntoLines(text, catalogue, "A", "C"));
  // A command the catalogue does not know counts as found at its start.
  EXPECT_STREQ(text.GetText(),
               "WriteLanguageText \"C\" \"A\"\nDelay \"A\"\nUnknownCommand \"C\"\nWriteLanguageText \"AB\"\n");
  // This catalogue does not know WriteLanguageText, so the command counts as found at the start,
  // where Delay takes no language text. Nothing is renamed and the answer is false.
  EXPECT_FALSE(CarryTextRenameIntoLines(text, "Delay DWORD", "AB", "D"));
}

}  // namespace texteditortexts
