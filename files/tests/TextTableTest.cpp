/*
 * Checks the table of translated texts, which is read from and written to Excel XML workbooks, and
 * the language functions that pick a workbook for a language id or locale. Cell, Row and Book
 * assemble workbook text that LoadXml feeds straight to the parser, while MemorySource serves
 * named workbooks so that Load can choose a language and fall back to English without touching the
 * disk. The resource test takes the longer path through an encrypted pack file and a registered
 * program resource. The language tests change the process's locale variables, so their results
 * depend on the order of the setenv calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/TextTable.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/win32/Win32Resources.h"

namespace {

// Workbook files held in memory by name.
class MemorySource : public CTextResourceSource {
 public:
  // Keys are complete file names, compared exactly, so a test decides which languages exist by the
  // names it fills in.
  std::map<std::string, std::string> files;
  bool Exists(const char* name) override { return files.count(name) != 0; }
  // A missing name gives null and a size of zero. Otherwise the block is not freed here: it goes
  // to the caller along with the pointer.
  void* Open(const char* name, DWORD* size) override {
    *size = 0;
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    // One byte more than the content keeps the request above zero for an empty file; the reported
    // size leaves that byte out.
    void* block = XxxFileAlloc(it->second.size() + 1, "Test");
    std::memcpy(block, it->second.data(), it->second.size());
    *size = static_cast<DWORD>(it->second.size());
    return block;
  }
};

// The row is left open on purpose: Book appends headerEnd, which either closes it or adds a fourth
// title first.
const char* const kHeader =
    "<Row><Cell><Data>Text to translate</Data></Cell><Cell><Data>Translated text (Edit only this column)</Data>"
    "</Cell><Cell><Data>Text identifier</Data></Cell>";

// The text goes in without XML escaping, so callers must pass text that is already valid inside an
// element.
std::string Cell(const std::string& text, const std::string& style = "") {
  return "<Cell" + (style.empty() ? "" : " ss:StyleID=\"" + style + "\"") + "><Data ss:Type=\"String\">" + text +
         "</Data></Cell>";
}

// The style goes on the first cell alone, since the colour of the source text is what gives an
// entry its state.
std::string Row(const std::string& a, const std::string& b, const std::string& c, const std::string& style = "") {
  return "<Row>" + Cell(a, style) + Cell(b) + Cell(c) + "</Row>";
}

// A workbook the way Excel writes one: header, notes row, empty row, rows.
std::string Book(const std::string& rows, const std::string& headerEnd = "</Row>",
                 const std::string& yellow = "#FFFF00", const std::string& blue = "#0000FF") {
  // Style s2 is the yellow font and s3 the blue one; passing other colours changes what the styles
  // mean without touching the rows. The notes row has a single cell and would fail as a short row
  // if it were read as an entry.
  return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Styles>"
         "<Style ss:ID=\"s2\"><Font ss:Color=\"" + yellow + "\"/></Style>"
         "<Style ss:ID=\"s3\"><Font ss:Color=\"" + blue + "\"/></Style></Styles>"
         "<Worksheet ss:Name=\"Sheet1\"><Table>" + std::string(kHeader) + headerEnd +
         "<Row><Cell><Data>Notes</Data></Cell></Row><Row/>" + rows + "</Table></Worksheet></Workbook>";
}

void LoadXml(CTextTable& table, const std::string& xml, bool clear = true) {
  table.LoadExcelXml(xml.data(), static_cast<int>(xml.size()), clear);
}

// Returns -1 for a missing identifier, so a lost entry shows as a failed comparison and not as a
// null dereference.
int StateOf(const CTextTable& table, const char* id) {
  const STextEntry* entry = table.Find(id);
  return entry != nullptr ? entry->state : -1;
}

// These names must equal what GetFileName builds for 0x0409 and 0x0407, with the language id as
// four hex digits in braces.
const std::string kEnglishFile = "English (United States) {0409}.xml";
const std::string kGermanFile = "German (Germany) {0407}.xml";

}  // namespace

TEST(TextTable, ReadsRowsWithStatesDescriptionsAndCategories) {
  CTextTable table("LocalizedText");
  LoadXml(table,
          Book("<Row><Cell ss:StyleID=\"s2\"><Data>Quit?</Data><Comment><Data>menu</Data></Comment></Cell>"
               + Cell("Beenden?") + Cell("Menu.Quit") + Cell("Menus") + "</Row>" +
               Row("Yes", "Ja", "Menu.Yes", "s3") + Row("No", "Nein", "Menu.No") + Row("skip", "me", ""),
               Cell("Category") + "</Row>"));
  // Four rows follow the notes, but the last has an empty identifier and makes no entry.
  EXPECT_EQ(table.GetCount(), 3);
  const STextEntry* quit = table.Find("Menu.Quit");
  ASSERT_NE(quit, nullptr);
  EXPECT_STREQ(quit->text, "Quit?");
  EXPECT_STREQ(quit->translation, "Beenden?");
  // The description comes from the comment attached to the source cell, and the category from the
  // fourth column.
  EXPECT_STREQ(quit->description, "menu");
  EXPECT_STREQ(quit->category, "Menus");
  // Yellow means the translation needs an update, blue that it is untranslated, and a cell without
  // a style that it is translated.
  EXPECT_EQ(quit->state, TEXT_STATE_UPDATE);
  EXPECT_EQ(StateOf(table, "Menu.Yes"), TEXT_STATE_UNTRANSLATED);
  EXPECT_EQ(StateOf(table, "Menu.No"), TEXT_STATE_TRANSLATED);
  EXPECT_STREQ(table.Lookup("Menu.No", "dflt"), "Nein");
  EXPECT_STREQ(table.Lookup("menu.no", "dflt"), "dflt") << "identifiers are case-sensitive";
}

TEST(TextTable, BadHeadersAndShortRowsFailAsFormatErrors) {
  // A fourth title has to be exactly "Category", so a trailing space is refused just like another
  // word. The other cases are a row with text in only two cells, a header with nothing after it, a
  // header of one cell and a table without rows.
  const std::string cases[] = {
      Book("", Cell("Category ") + "</Row>"),
      Book("", Cell("Kategorie") + "</Row>"),
      Book(Row("a", "b", "c").substr(0, 0) + "<Row>" + Cell("text") + Cell("only two") + "</Row>"),
      "<Workbook><Worksheet><Table>" + std::string(kHeader) + "</Row></Table></Worksheet></Workbook>",
      "<Workbook><Worksheet><Table><Row>" + Cell("Text to translate") + "</Row></Table></Worksheet></Workbook>",
      "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>",
  };
  for (const std::string& xml : cases) {
    CTextTable table;
    EXPECT_EQ(ThrownCode([&] { LoadXml(table, xml); }), XXX_E_BADFORMAT) << xml;
  }
}

// LoadExcelXml adds entries as it goes and does not undo them when a later row fails. Load, in
// contrast, leaves the table as it was.
TEST(TextTable, EntriesReadBeforeAFailureStay) {
  CTextTable table;
  std::string xml = Book(Row("one", "eins", "A.One") + "<Row>" + Cell("broken") + "</Row>");
  EXPECT_EQ(ThrownCode([&] { LoadXml(table, xml); }), XXX_E_BADFORMAT);
  EXPECT_STREQ(table.Lookup("A.One", ""), "eins");
}

TEST(TextTable, BlankAndSkippedRowsAreSkipped) {
  CTextTable table;
  // Three kinds of gap: a row without cells, a row whose cells hold no text, and an ss:Index that
  // jumps ahead. A short row is an error only when it has text, so the two empty cells here pass.
  LoadXml(table, Book(Row("one", "eins", "A.One") + "<Row ss:Height=\"12.8\"/>" +
                      "<Row><Cell ss:StyleID=\"s2\"/><Cell><Data></Data></Cell></Row>" +
                      "<Row ss:Index=\"9\">" + Cell("two") + Cell("zwei") + Cell("A.Two") + "</Row>"));
  EXPECT_EQ(table.GetCount(), 2);
  EXPECT_STREQ(table.Lookup("A.Two", ""), "zwei");
}

TEST(TextTable, FontColoursMatchWithoutRegardToCase) {
  CTextTable table;
  // Source and translation are equal in both rows, so the states can come only from the lower-case
  // colours.
  LoadXml(table, Book(Row("a", "a", "Id.Yellow", "s2") + Row("b", "b", "Id.Blue", "s3"), "</Row>", "#ffff00",
                      "#0000ff"));
  EXPECT_EQ(StateOf(table, "Id.Yellow"), TEXT_STATE_UPDATE);
  EXPECT_EQ(StateOf(table, "Id.Blue"), TEXT_STATE_UNTRANSLATED);
}

TEST(TextTable, PrefixedWorkbookWithAllDifferencesLoads) {
  // Lower-case colours, prefixed elements, a blank row and a row skipped
  // by index, as a desktop spreadsheet other than the original one saves it.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ss:Workbook "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"
      "<ss:Styles><ss:Style ss:ID=\"Default\"/><ss:Style ss:ID=\"ce1\"><ss:Font ss:Color=\"#ffff00\"/></ss:Style>"
      "<ss:Style ss:ID=\"ce2\"><ss:Font ss:Color=\"#0000ff\"/></ss:Style></ss:Styles>"
      "<ss:Worksheet ss:Name=\"Sheet1\"><ss:Table ss:StyleID=\"ta1\">"
      "<ss:Row><ss:Cell><ss:Data ss:Type=\"String\">Text to translate</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Translated text (Edit only this column)</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Text identifier</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Category</ss:Data></ss:Cell></ss:Row>"
      "<ss:Row><ss:Cell><ss:Data ss:Type=\"String\">Notes</ss:Data>"
      "<ss:Comment><ss:Data><html:Font>You don't have to translate this.</html:Font></ss:Data></ss:Comment>"
      "</ss:Cell></ss:Row>"
      "<ss:Row ss:Index=\"4\"><ss:Cell ss:StyleID=\"ce1\"><ss:Data ss:Type=\"String\">Old</ss:Data>"
      "<ss:Comment><ss:Data><html:Font>hint</html:Font></ss:Data></ss:Comment></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Alt</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Id.Old</ss:Data></ss:Cell></ss:Row>"
      "<ss:Row ss:Height=\"12.8\"/>"
      "<ss:Row ss:Index=\"8\"><ss:Cell ss:StyleID=\"ce2\"><ss:Data ss:Type=\"String\">New</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">New</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Id.New</ss:Data></ss:Cell>"
      "<ss:Cell><ss:Data ss:Type=\"String\">Cat</ss:Data></ss:Cell></ss:Row>"
      "</ss:Table></ss:Worksheet></ss:Workbook>";
  CTextTable table;
  LoadXml(table, xml);
  // The notes row has a comment of its own and still makes no entry. The Id.Old row has three
  // cells under a four-column header, so the category cell may be left out.
  EXPECT_EQ(table.GetCount(), 2);
  EXPECT_EQ(StateOf(table, "Id.Old"), TEXT_STATE_UPDATE);
  // The comment text sits in an html:Font element inside ss:Data, so the reader has to take text
  // from nested elements.
  EXPECT_STREQ(table.Find("Id.Old")->description, "hint");
  EXPECT_EQ(StateOf(table, "Id.New"), TEXT_STATE_UNTRANSLATED);
  EXPECT_STREQ(table.Find("Id.New")->category, "Cat");
}

TEST(TextTable, ExportOrdersByStateThenIdentifierAndReadsBack) {
  CTextTable table;
  table.AddText("B.Untranslated", "b", "", "");
  table.AddText("A.Untranslated", "a", "note", "Cat");
  table.AddText("Ignored", "", "", "");
  STextEntry done;
  done.text = "d";
  done.translation = "D";
  done.state = TEXT_STATE_TRANSLATED;
  // The table keeps its own copy of the entry: done is changed and stored again below, yet Z.Done
  // must read back as translated.
  table.SetEntry("Z.Done", done);
  done.state = TEXT_STATE_UPDATE;
  table.SetEntry("C.Update", done);
  std::vector<char> bytes;
  table.ExportExcelXmlToMemory(bytes, true);
  std::string xml(bytes.begin(), bytes.end());
  size_t z = xml.find("Z.Done"), c = xml.find("C.Update"), a = xml.find("A.Untranslated"),
         b = xml.find("B.Untranslated");
  ASSERT_NE(b, std::string::npos);
  // State is the first sort key: Z.Done precedes C.Update despite its identifier. The identifier
  // comes second: A precedes B although B was added first.
  EXPECT_LT(z, c);
  EXPECT_LT(c, a);
  EXPECT_LT(a, b);
  EXPECT_EQ(xml.find("Ignored"), std::string::npos);
  EXPECT_NE(xml.find("Notes:&amp;&amp;#10;~ Always set"), std::string::npos);

  // The project's own export reads back the same, also with lower-cased
  // colours and prefixed elements as another spreadsheet program saves it.
  std::string relabelled = xml;
  for (const char* colour : {"#FFFF00", "#0000FF"}) {
    std::string lower = colour;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Each colour has to occur in the export, because replace throws std::out_of_range when find
    // returns npos.
    relabelled.replace(relabelled.find(colour), lower.size(), lower);
  }
  for (const char* tag : {"Row", "Cell", "Data", "Table", "Worksheet"}) {
    for (std::string from : {std::string("<") + tag, std::string("</") + tag}) {
      // Keeps the "<" or "</" and puts the prefix before the tag. For "</Row", 5 - 3 = 2
      // characters stay and the result is "</ss:Row".
      std::string to = from.substr(0, from.size() - std::strlen(tag)) + "ss:" + tag;
      // Searching with the following ">" or space keeps a tag from matching a longer name that
      // starts the same way. The search can resume at the same place, since "<ss:Row>" no longer
      // matches "<Row>".
      for (size_t at = relabelled.find(from + ">"); at != std::string::npos; at = relabelled.find(from + ">", at))
        relabelled.replace(at, from.size(), to);
      for (size_t at = relabelled.find(from + " "); at != std::string::npos; at = relabelled.find(from + " ", at))
        relabelled.replace(at, from.size(), to);
    }
  }
  for (const std::string& source : {xml, relabelled}) {
    CTextTable back;
    LoadXml(back, source);
    // Four of the five texts return; the one with an empty source text was not exported.
    EXPECT_EQ(back.GetCount(), 4);
    EXPECT_EQ(StateOf(back, "Z.Done"), TEXT_STATE_TRANSLATED);
    EXPECT_EQ(StateOf(back, "C.Update"), TEXT_STATE_UPDATE);
    EXPECT_EQ(StateOf(back, "A.Untranslated"), TEXT_STATE_UNTRANSLATED);
    EXPECT_STREQ(back.Find("A.Untranslated")->description, "note");
    EXPECT_STREQ(back.Find("A.Untranslated")->category, "Cat");
    EXPECT_STREQ(back.Lookup("Z.Done", ""), "D");
  }
}

TEST(TextTable, ValidatedExportRejectsInvalidUtf8AndWritesNothing) {
  ScratchFolder folder;
  CTextTable table;
  // The byte 0xFF cannot occur anywhere in valid UTF-8.
  table.AddText("Bad", "a\xFF", "", "");
  std::string path = folder / "out.xml";
  EXPECT_EQ(ThrownCode([&] { table.ExportExcelXml(path.c_str(), true); }), XXX_E_BADROOTKEY);
  // The check has to come before the file is created, or a refused export would leave a partial
  // file behind. Without validation the same text is written.
  EXPECT_FALSE(FileExists(path.c_str()));
  table.ExportExcelXml(path.c_str(), false);
  EXPECT_TRUE(FileExists(path.c_str()));
}

TEST(TextTable, MergeSetsStatesFromTheOtherSide) {
  CTextTable mine, theirs;
  mine.AddText("Changed", "new text", "", "");
  mine.AddText("Same", "same", "", "");
  mine.AddText("Mine", "only mine", "", "");
  STextEntry entry;
  entry.text = "old text";
  entry.translation = "alter Text";
  entry.state = TEXT_STATE_TRANSLATED;
  theirs.SetEntry("Changed", entry);
  entry.text = "same";
  entry.translation = "gleich";
  theirs.SetEntry("Same", entry);
  // The table merged into keeps its own source texts and takes translations from the other. A
  // changed source text keeps the old translation but is marked for update, an equal one takes
  // over the translated state, and a text the other side lacks stays untranslated.
  mine.Merge(theirs, false);
  EXPECT_EQ(StateOf(mine, "Changed"), TEXT_STATE_UPDATE);
  EXPECT_STREQ(mine.Find("Changed")->text, "new text");
  EXPECT_STREQ(mine.Lookup("Changed", ""), "alter Text");
  EXPECT_EQ(StateOf(mine, "Same"), TEXT_STATE_TRANSLATED);
  EXPECT_EQ(StateOf(mine, "Mine"), TEXT_STATE_UNTRANSLATED);
}

TEST(TextTable, GermanFallsBackToEnglish) {
  MemorySource source;
  source.files[kEnglishFile] = Book(Row("Yes", "Yes", "Y") + Row("No", "No", "N") + Row("Only", "Only", "O"));
  source.files[kGermanFile] = Book(Row("Yes", "Ja", "Y") + Row("No", "", "N"));
  CTextTable table;
  // The last argument fills identifiers missing from the German file with the English entries;
  // plain below passes false and has no entry for O.
  table.Load(source, 0x0407, true);
  EXPECT_STREQ(table.Lookup("Y", ""), "Ja");
  EXPECT_STREQ(table.Lookup("N", ""), "No") << "an empty translation reads as its source text";
  EXPECT_STREQ(table.Lookup("O", ""), "Only");

  CTextTable plain;
  plain.Load(source, 0x0407, false);
  EXPECT_EQ(plain.Find("O"), nullptr);
  // Austrian German is served by the German file.
  CTextTable austrian;
  // The low ten bits of a language id are the primary language. 0x0C07 and 0x0407 both give 0x07,
  // so the German file is chosen although no file carries 0x0C07.
  austrian.Load(source, 0x0C07, true);
  EXPECT_STREQ(austrian.Lookup("Y", ""), "Ja");
}

TEST(TextTable, BrokenLanguageFileKeepsTheTableAsItWas) {
  MemorySource source;
  source.files[kEnglishFile] = Book(Row("Yes", "Yes", "Y"));
  // The first 200 characters end among the style definitions, long before any row, so the workbook
  // is not well formed.
  source.files[kGermanFile] = Book(Row("Yes", "Ja", "Y")).substr(0, 200);
  CTextTable table;
  table.Load(source, 0x0409, true);
  ASSERT_STREQ(table.Lookup("Y", ""), "Yes");
  EXPECT_EQ(ThrownCode([&] { table.Load(source, 0x0407, true); }), XXX_E_BADFORMAT);
  // A failed Load changes nothing: the entry from the earlier English load is still there, neither
  // cleared nor replaced.
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_STREQ(table.Lookup("Y", ""), "Yes");
}

TEST(TextTable, SourceWithoutLanguagesLeavesTableUnchanged) {
  MemorySource source;
  CTextTable table;
  table.AddText("K", "v", "", "");
  // With no language file to choose, Load returns without an error and without clearing the table.
  table.Load(source, 0x0407, true);
  EXPECT_STREQ(table.Lookup("K", ""), "v");
}

TEST(TextTable, LoadsFromAProgramResource) {
  ScratchFolder folder;
  SArchiveKey first{}, second{};
  // Fills two different keys with simple patterns. The same pair has to be passed for writing the
  // pack and for loading it.
  for (int i = 0; i < 16; ++i) {
    first.bytes[i] = static_cast<BYTE>(i * 7 + 1);
    second.bytes[i] = static_cast<BYTE>(i * 3 + 5);
  }
  std::string path = folder / "table.pak";
  {
    // The inner scope ends the archive before the pack file is read back as resource data.
    CPackArchive archive(first, second, path.c_str());
    CZlibPacker zlib;
    archive.AddPacker(&zlib);
    std::string xml = Book(Row("Yes", "Yes", "Y"));
    CMemoryStream in;
    in.OpenRead(xml.data(), static_cast<int>(xml.size()));
    archive.AddFileFromMemory(kEnglishFile.c_str(), &in, -1, &zlib);
    archive.Flush();
  }
  std::vector<unsigned char> bytes = ReadBytes(path);
  XxxRegisterResource(RT_RCDATA_ID, 4321, bytes.data(), static_cast<DWORD>(bytes.size()));
  CTextTable table;
  // Language 0 names no particular language. The pack holds just the English file, so the result
  // does not depend on the locale of the machine.
  table.LoadFromResource(4321, 0, first, second, nullptr, true);
  XxxUnregisterResource(RT_RCDATA_ID, 4321);
  EXPECT_STREQ(table.Lookup("Y", ""), "Yes");
  // Once unregistered, the resource fails with the Win32 error in HRESULT form, 0x80070000
  // combined with the error number.
  EXPECT_EQ(ThrownCode([&] { table.LoadFromResource(4321, 0, first, second, nullptr, true); }),
            0x80070000u | ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(Languages, TableAndFileNames) {
  ASSERT_EQ(XxxGetLanguageCount(), XXX_LANGUAGE_COUNT);
  const SXxxLanguage* all = XxxGetLanguages();
  for (int i = 1; i < XxxGetLanguageCount(); ++i) {
    // Names must rise strictly, which also rules out two entries with the same English name.
    EXPECT_LT(std::strcmp(all[i - 1].englishName, all[i].englishName), 0) << all[i].englishName;
  }
  // An unknown id gives the Afrikaans entry, not null, so callers can use the result directly.
  // XxxFindLanguageOfFile falls back the same way, while the OrNull form reports the miss.
  EXPECT_STREQ(XxxFindLanguage(0x9999)->englishName, "Afrikaans");
  EXPECT_STREQ(XxxFindLanguage(0x040E)->englishName, "Hungarian");
  EXPECT_STREQ(XxxFindLanguage(0x0804)->englishName, "Chinese (Simplified)");
  EXPECT_STREQ(all[XXX_LANGUAGE_COUNT - 1].cultureName, "Zulu");
  EXPECT_STREQ(XxxFindLanguage(0x0409)->GetFileName(), "English (United States) {0409}.xml");
  EXPECT_STREQ(XxxFindLanguage(0x0407)->GetDisplayName(), "German (Germany) {0407}");
  // A folder before the name does not matter, and a bare hex id without braces is accepted too.
  EXPECT_EQ(XxxFindLanguageOfFile("x/German (Germany) {0407}.xml")->langId, 0x0407);
  EXPECT_EQ(XxxFindLanguageOfFile("0419")->langId, 0x0419);
  EXPECT_EQ(XxxFindLanguageOfFile("{zz}")->langId, 0x0436);
  EXPECT_EQ(XxxFindLanguageOfFileOrNull("{9999}"), nullptr);
}

TEST(Languages, LocaleGivesTheUserLanguage) {
  struct Case {
    const char* locale;
    LANGID langId;
  } cases[] = {{"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07}, {"de", 0x0C07},  {"hu_HU.utf8@x", 0x040E},
               {"en_GB", 0x0809},       {"sr_CS", 0x0C1A}, {"C", 0},        {"POSIX", 0},
               {"xx_YY", 0},            {"", 0}};
  // Encoding and modifier suffixes are ignored. A bare "de" gives 0x0C07, as de_AT does, and not
  // the 0x0407 of de_DE. The names C and POSIX, an unknown locale and an empty one give 0.
  for (const Case& c : cases) EXPECT_EQ(XxxLangIdOfLocale(c.locale), c.langId) << c.locale;

  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(names[i]);
    // Remembers whether the variable existed, because an unset variable and an empty one must be
    // restored differently.
    had[i] = value != nullptr;
    if (had[i]) saved[i] = value;
  }
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
  setenv("LANG", "fr_FR.UTF-8", 1);
  // An empty LC_ALL counts as not set, so LC_MESSAGES decides the user's language. The system
  // language comes from LANG even though LC_MESSAGES is set.
  EXPECT_EQ(XxxUserDefaultLangId(), 0x0419);
  EXPECT_EQ(XxxSystemDefaultLangId(), 0x040C);
  setenv("LC_MESSAGES", "C", 1);
  // A locale of "C" gives English and does not pass on to the French in LANG.
  EXPECT_EQ(XxxUserDefaultLangId(), 0x0409);
  for (int i = 0; i < 3; ++i) {
    if (had[i]) setenv(names[i], saved[i].c_str(), 1); else unsetenv(names[i]);
  }
}

TEST(Languages, ChooserPrefersExactThenPrimaryThenEnglishThenLast) {
  const SXxxLanguage* de = XxxFindLanguage(0x0807);  // Switzerland
  const SXxxLanguage* deAt = XxxFindLanguage(0x0C07);
  const SXxxLanguage* en = XxxFindLanguage(0x0409);
  const SXxxLanguage* hu = XxxFindLanguage(0x040E);
  // Japanese is not among the candidates, so the user's language cannot decide the choices that
  // follow.
  setenv("LC_ALL", "ja_JP", 1);
  const SXxxLanguage* some[] = {deAt, de, en, hu};
  EXPECT_EQ(XxxChooseLanguage(some, 4, 0x040E), hu);
  // The sublanguage is the id shifted right by ten bits: 2 for 0x0807 and 3 for 0x0C07. The Swiss
  // entry wins although the Austrian one stands first in the list.
  EXPECT_EQ(XxxChooseLanguage(some, 4, 0x0407), de) << "lowest sublanguage of the same primary language";
  EXPECT_EQ(XxxChooseLanguage(some, 4, 0x0419), en);
  const SXxxLanguage* noEnglish[] = {deAt, hu};
  // With no match and no English the last candidate is taken, and an empty list gives null.
  EXPECT_EQ(XxxChooseLanguage(noEnglish, 2, 0x0419), hu);
  EXPECT_EQ(XxxChooseLanguage(noEnglish, 0, 0x0419), nullptr);
  setenv("LC_ALL", "hu_HU", 1);
  // A wanted id of 0 goes by the user's language, now Hungarian.
  EXPECT_EQ(XxxChooseLanguage(some, 4, 0), hu);
  EXPECT_EQ(XxxChooseLanguage(some, 4, 0x0419), hu) << "the user's language before English";
  unsetenv("LC_ALL");
}
