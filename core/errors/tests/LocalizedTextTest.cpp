// The system's localized texts, the country and region names read through
// them, and the out-of-memory handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/system/Countries.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/XxxSystem.h"
#include "files/LocalizedText.h"
#include "files/PackArchiveReader.h"
#include "files/TextTable.h"
#include "files/XxxLanguage.h"

namespace {

// The value is 1 << 10 | 7: sublanguage 1, Germany, above primary language 7, German.
constexpr LANGID kGerman = 0x0407;

// A folder of workbooks, one per language, written by the table's own
// exporter and read through the folder archive.
class WorkbookFolder {
  // Tests run in parallel processes: every folder is the process's own.
  static std::string UniqueFolder(const char* name) {
    return testing::TempDir() + "vorna-texts-" + std::to_string(getpid()) + "-" + name;
  }

 public:
  explicit WorkbookFolder(const char* name)
      : path(UniqueFolder(name)), archive(path.c_str()), source(&archive, "") {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~WorkbookFolder() { std::filesystem::remove_all(path); }

  // Fills a table in memory, exports it as workbook bytes and stores them under the file name the
  // language record gives. Text and translation are set alike and the state is marked translated.
  // langId has to be one that XxxFindLanguage knows, because its result is dereferenced at once.
  void AddLanguage(LANGID langId, const std::vector<std::pair<const char*, const char*>>& texts) {
    CTextTable table;
    for (const auto& [key, text] : texts) {
      STextEntry entry;
      entry.text = text;
      entry.translation = text;
      entry.state = TEXT_STATE_TRANSLATED;
      table.SetEntry(key, entry);
    }
    std::vector<char> bytes;
    table.ExportExcelXmlToMemory(bytes, false);
    AddFile(XxxFindLanguage(langId)->GetFileName().GetText(), std::string(bytes.begin(), bytes.end()));
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a load reads it. Binary mode keeps the bytes unchanged, and a file of the same
  // name is replaced.
  void AddFile(const std::string& name, const std::string& bytes) {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
  }

  // The declaration order matters: members are initialised in this order, so path exists when
  // archive takes its characters, and archive exists when source takes its address.
  std::string path;
  CFolderArchive archive;
  CArchiveResourceSource source;
};

// The loaded table hangs on the static system object, which outlives a single test. It is dropped
// before and after each test, so none starts with the texts of another.
class LocalizedText : public ::testing::Test {
 protected:
  void SetUp() override { DropTable(); }
  void TearDown() override { DropTable(); }
  // Clears the system's pointer before the delete, so the system never points to a table being
  // destroyed. With no table loaded the delete gets null and does nothing.
  static void DropTable() {
    CTextTable* table = XxxStaticSystem().localizedText;
    XxxStaticSystem().localizedText = nullptr;
    delete table;
  }
};

// With no table at all even the given default is ignored. That differs from a loaded table that
// lacks the key, where the default is returned.
TEST_F(LocalizedText, NothingLoadedGivesTheEmptyTextEvenWithADefault) {
  EXPECT_STREQ(XxxGetLocalizedTextC("Menu.Quit", "Quit"), "");
  EXPECT_STREQ(XxxGetLocalizedText(CXxxString("Menu.Quit"), CXxxString("Quit")), "");
  EXPECT_STREQ(XxxGetCountryName(XxxFindCountryByCode2("de")), "");
}

TEST_F(LocalizedText, LookUpTurnsEscapedLineFeedsIntoLines) {
  WorkbookFolder texts("main");
  // The doubled backslash puts a backslash and the letter n into the text, not a line feed.
  // "a{\\n}b\\nc" is nine characters long and comes back as five, with one line feed for each
  // escape, braced or not.
  texts.AddLanguage(XXX_LANG_ENGLISH_US, {{"Text.Braced", "First{\\n}Second"},
                                           {"Text.Slash", "Left\\nRight"},
                                           {"Text.Both", "a{\\n}b\\nc"},
                                           {"Text.Plain", "Plain"}});
  ASSERT_TRUE(XxxLoadLocalizedText(texts.source, XXX_LANG_ENGLISH_US));
  ASSERT_NE(XxxStaticSystem().localizedText, nullptr);
  EXPECT_STREQ(XxxStaticSystem().localizedText->GetName(), "LocalizedText");
  struct Case {
    const char* key;
    const char* defaultText;
    const char* expected;
  } cases[] = {
      {"Text.Braced", "", "First\nSecond"},   {"Text.Slash", "", "Left\nRight"},
      {"Text.Both", "", "a\nb\nc"},          {"Text.Plain", "Other", "Plain"},
      {"Text.Missing", "Fall\\nback", "Fall\nback"},  // the default is treated alike
      {"text.plain", "", ""},                 // keys keep their case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_STREQ(XxxGetLocalizedTextC(c.key, c.defaultText), c.expected);
  }
  // An empty result has to be the shared empty string as well as compare equal to "", and a null
  // default counts as an empty one.
  EXPECT_TRUE(XxxGetLocalizedTextC("Text.Missing", "").IsSharedEmpty());
  EXPECT_TRUE(XxxGetLocalizedTextC("Text.Missing", nullptr).IsSharedEmpty());
  // A null key is accepted and gives the default, as a missing key does.
  EXPECT_STREQ(XxxGetLocalizedTextC(nullptr, "Default"), "Default");
}

TEST_F(LocalizedText, LanguageFallsBackToEnglishAndReplacesTheOldTable) {
  WorkbookFolder english("english");
  english.AddLanguage(XXX_LANG_ENGLISH_US, {{"Old.Key", "Old"}});
  ASSERT_TRUE(XxxLoadLocalizedText(english.source, XXX_LANG_ENGLISH_US));

  WorkbookFolder texts("main");
  texts.AddLanguage(XXX_LANG_ENGLISH_US, {{"Menu.Plain", "Plain"}, {"Menu.Only", "English only"}});
  // The German workbook leaves out Menu.Only, so that key can only be answered from the English
  // workbook in the same folder.
  texts.AddLanguage(kGerman, {{"Menu.Plain", "Schlicht"}});
  ASSERT_TRUE(XxxLoadLocalizedText(texts.source, kGerman));
  EXPECT_STREQ(XxxGetLocalizedTextC("Menu.Plain", ""), "Schlicht");
  EXPECT_STREQ(XxxGetLocalizedTextC("Menu.Only", ""), "English only");
  // Old.Key was in the first table only. Finding it here would mean that a load merges into the
  // old table instead of replacing it.
  EXPECT_STREQ(XxxGetLocalizedTextC("Old.Key", ""), "");
}

TEST_F(LocalizedText, FailedLoadLeavesNoTable) {
  WorkbookFolder good("good");
  good.AddLanguage(XXX_LANG_ENGLISH_US, {{"Menu.Plain", "Plain"}});
  // A good table is loaded first, so the failing load has something to remove.
  ASSERT_TRUE(XxxLoadLocalizedText(good.source, XXX_LANG_ENGLISH_US));

  WorkbookFolder broken("broken");
  // The XML is well formed but holds a single cell, "Wrong", so the load has to fail on the
  // content of the sheet and not on its syntax.
  broken.AddFile(XxxFindLanguage(XXX_LANG_ENGLISH_US)->GetFileName().GetText(),
                 "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Row><Cell><Data>Wrong</Data></Cell></Row>"
                 "</Table></Worksheet></Workbook>");
  EXPECT_FALSE(XxxLoadLocalizedText(broken.source, XXX_LANG_ENGLISH_US));
  EXPECT_EQ(XxxStaticSystem().localizedText, nullptr);
  EXPECT_STREQ(XxxGetLocalizedTextC("Menu.Plain", "Plain"), "");
}

TEST_F(LocalizedText, CountryAndRegionNamesComeFromTheTexts) {
  WorkbookFolder texts("main");
  texts.AddLanguage(XXX_LANG_ENGLISH_US,
                     {{"Country.DEU.Name", "Germany"}, {"Country.TLS.Name", "Timor-Leste"},
                      {"Region.MiddleEast.Name", "Middle East"}});
  ASSERT_TRUE(XxxLoadLocalizedText(texts.source, XXX_LANG_ENGLISH_US));
  // The two-letter code is given in lower case, while the text key is built on the three-letter
  // code DEU.
  EXPECT_STREQ(XxxGetCountryName(XxxFindCountryByCode2("de")), "Germany");
  // TMP is the former code of the country now coded TLS, and its name is read under the current
  // code.
  EXPECT_STREQ(XxxGetCountryName(XxxFindCountryByCode3("TMP")), "Timor-Leste");
  // An unknown code goes through both calls unchecked and ends as an empty name, just as a region
  // without a text does below.
  EXPECT_STREQ(XxxGetCountryName(XxxFindCountryByCode2("xx")), "");
  EXPECT_STREQ(XxxGetRegionName(XXX_REGION_MIDDLEEAST), "Middle East");
  EXPECT_STREQ(XxxGetRegionName(XXX_REGION_EUROPE), "");
}

// operator new calls its handler again and again until memory is found or the handler throws, so a
// handler that merely returned could loop without end. Returning is therefore counted as a
// failure.
TEST(OutOfMemoryHandler, ThrowsTheOutOfMemoryCode) {
  try {
    XxxOutOfMemoryHandler();
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_OUTOFMEMORY);
    return;
  }
  ADD_FAILURE() << "the handler returned";
}

}  // namespace
