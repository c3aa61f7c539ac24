/*
 * Packs small scenarios into archives held in memory and checks what the package loader, the quick
 * info reader, the preview scanner and the text lookups make of them. The helpers form a chain:
 * SmallStream gives the scenario bytes, Wave and Workbook give attached files, and Package or
 * BuildScenarioPackage wraps them into the bytes that a test loads, scans or writes to a temporary
 * folder. Result codes are part of what is checked, since a bad format and a failed open must stay
 * distinct. Some tests set process-wide state (the scenario sound table, the game data's preloaded
 * files, LC_ALL) and put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors/ResultCodes.h"
#include "files/FileMemory.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "files/TextTable.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "gamedata/tables/GameData.h"
#include "VornaTestPaths.h"
#include "world/scenario/PackageSource.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/scenario/ScenarioPreview.h"
#include "world/scenario/ScenarioTexts.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"
#include "world/scenario/tests/ScenarioFixture.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<BYTE>>>;

// A package of the scenario kind holding the entries.
std::vector<BYTE> Package(const Entries& entries) {
  // The archive writes into this stream and compresses through the packer, so both are set before
  // the first entry is added, and the bytes are taken only after Flush.
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CPackArchive package(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  package.AddPacker(&zlib);
  package.SetDefaultPacker(&zlib);
  package.SetStream(&stream);
  // The vector gets its full size before the loop, because the archive is handed the address of
  // each stream. Growing it entry by entry could move streams that were already added; this way
  // they stay in place until after the flush.
  std::vector<CMemoryStream> inputs(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An entry may be empty: the sound tests pass "cs\e.wav" with no bytes, which opens a stream
    // of size 0.
    inputs[i].OpenRead(entries[i].second.data(), static_cast<int>(entries[i].second.size()));
    package.AddFileFromMemory(entries[i].first.c_str(), &inputs[i], -1, nullptr);
  }
  package.Flush();
  // The result is a copy, since the buffer belongs to the stream and the stream ends with this
  // function.
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// The smallest scenario these tests need: one 8 by 8 map with id 1 and a name that a load can be
// recognised by. It is not attached, so building it leaves the shared sound tables alone.
std::vector<BYTE> SmallStream() {
  CScenario scenario(false);
  AddMap(scenario, 8, 8, 1);
  scenario.m_strName = "Plain";
  return SavedBytes(scenario);
}

// A mono 16-bit 22050 Hz wave file with a few samples.
std::vector<BYTE> Wave() {
  // The numbers are little-endian and depend on each other. The rate is 0x5622 = 22050, the byte
  // rate 0xAC44 = 44100 = 22050 * 2, and the data size 4 covers two samples. The RIFF size 40 is 4
  // for "WAVE", 24 for the format chunk and 12 for the data chunk, so changing the samples means
  // changing both sizes.
  std::vector<BYTE> w = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                         1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                         'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
  return w;
}

// A one-entry translation workbook as spreadsheet XML. The name serves as both source text and
// translation, so a lookup after the import shows which language's workbook was read.
std::vector<BYTE> Workbook(const char* name) {
  CTextTable table;
  table.AddText("Scenario.Name", name, "", "Scenario Data");
  // Works on a copy of the entry: the translation and its state reach the table only through
  // SetEntry.
  STextEntry entry = *table.Find("Scenario.Name");
  entry.translation = name;
  entry.state = TEXT_STATE_TRANSLATED;
  table.SetEntry("Scenario.Name", entry);
  std::vector<char> xml;
  table.ExportExcelXmlToMemory(xml, false);
  return std::vector<BYTE>(xml.begin(), xml.end());
}

// The file name under which a language's workbook is stored. The lookup result is used unchecked,
// so the id must be one the language table knows.
std::string LanguageFile(LANGID id) { return XxxFindLanguage(id)->GetFileName().GetText(); }

// Three ways to fail follow the good load: a readable package without the scenario entry, bytes
// that are no package, and a path that cannot be opened. The first two share the bad format code,
// the last has its own.
TEST(ScenarioPackage, LoadFromMemoryAndFailures) {
  const std::vector<BYTE> package = Package({{"Scenario.scn", SmallStream()}});
  CScenario scenario(false);
  ASSERT_EQ(scenario.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 1033), XXX_OK);
  EXPECT_STREQ(scenario.m_strName, "Plain");
  EXPECT_EQ(scenario.GetMapCount(), 1);

  const std::vector<BYTE> empty = Package({{"other", {1, 2}}});
  CScenario s2(false);
  EXPECT_EQ(s2.LoadFromMemory(empty.data(), static_cast<DWORD>(empty.size()), nullptr, 1033), XXX_E_BADFORMAT);
  // Only four bytes are given; the language fills the other 28 with zeros.
  const BYTE junk[32] = {0xC0, 0x01, 0xB4, 0xB3};
  EXPECT_EQ(s2.LoadFromMemory(junk, sizeof(junk), nullptr, 1033), XXX_E_BADFORMAT);
  EXPECT_EQ(s2.LoadFromFile("/nonexistent/folder/x.scn", nullptr, 1033), XXX_E_OPENFAILED);
}

// Cuts the package at each length from 0 to one byte short of the whole, then loads and scans 200
// damaged copies.
TEST(ScenarioPackage, TruncatedAndCorruptedPackagesFailCleanly) {
  const std::vector<BYTE> package = Package({{"Scenario.scn", SmallStream()}, {"cs\\a.wav", Wave()}});
  for (std::size_t n = 0; n < package.size(); ++n) {
    CScenario s(false);
    // The codes are unsigned, with failures having the top bit set. The cast turns that into a
    // negative number, so any failure code passes here and not just one of them.
    EXPECT_TRUE(static_cast<LONG>(s.LoadFromMemory(package.data(), static_cast<DWORD>(n), nullptr, 1033)) < 0) << n;
  }
  // The fixed start value makes each run damage the same places in the same way, so a failing
  // round can be repeated.
  std::uint32_t seed = 99;
  for (int round = 0; round < 200; ++round) {
    std::vector<BYTE> copy = package;
    seed = seed * 1664525u + 1013904223u;
    // The mask is 1 plus a value from 0 to 254, so it is never 0 and the XOR always changes the
    // byte. A shifted seed of 255, for instance, gives 255 % 255 = 0 and a mask of 1.
    copy[(seed >> 8) % copy.size()] ^= static_cast<BYTE>(1 + (seed >> 24) % 255);
    CScenario s(false);
    // The code is ignored on purpose, as a changed byte may or may not make the load fail. The
    // round passes when the load and the scan both return.
    s.LoadFromMemory(copy.data(), static_cast<DWORD>(copy.size()), nullptr, 1033);
    CScenarioPreview preview;
    preview.ScanBytes(copy.data(), static_cast<DWORD>(copy.size()));
  }
}

// The flag given to the scenario's constructor decides whether its package's "cs\" files reach the
// shared sound table. The same package is loaded both ways to show the difference.
TEST(ScenarioPackage, CustomFilesGoToTheAttachedScenarioOnly) {
  CSoundEventTable events;
  CSoundDescTable table(&events);
  SetScenarioSoundTable(&table);
  const std::vector<BYTE> package =
      Package({{"Scenario.scn", SmallStream()}, {"cs\\a.wav", Wave()}, {"cs\\b.wav", Wave()}, {"cs\\e.wav", {}}});
  {
    // The inner blocks end each scenario before the next one is made, so two attached scenarios
    // never exist together here.
    CScenario other(false);
    ASSERT_EQ(other.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 1033), XXX_OK);
    EXPECT_EQ(table.FindCustomSound("cs\\a.wav"), nullptr);
  }
  {
    CScenario attached(true);
    ASSERT_EQ(attached.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 1033), XXX_OK);
    ASSERT_NE(table.FindCustomSound("cs\\a.wav"), nullptr);
    EXPECT_EQ(table.FindCustomSound("cs\\a.wav")->dwSize, Wave().size());
    EXPECT_NE(table.FindCustomSound("cs\\b.wav"), nullptr);
    // The entry exists in the package but has no bytes, so no sound is registered for it.
    EXPECT_EQ(table.FindCustomSound("cs\\e.wav"), nullptr);
  }
  CScenario second(true);  // a second attached scenario empties them
  EXPECT_EQ(table.FindCustomSound("cs\\a.wav"), nullptr);
  // The table is a local of this test, so the shared pointer must be reset before the table goes
  // away.
  SetScenarioSoundTable(nullptr);
}

// The game's resource root serves the custom names from the game data's
// preloaded files: an attached scenario's package replaces what a former
// one left there with its own non-empty "cs\" files; a scenario that is
// not attached leaves them alone.
TEST(ScenarioPackage, TheGameHandsTheAttachedScenariosCustomFilesToThePreloadedSet) {
  CSoundEventTable events;
  CSoundDescTable table(&events);
  SetScenarioSoundTable(&table);
  // This set belongs to the global game data and outlives the test. It is emptied here and again
  // at the end so that the counts below do not depend on what ran before.
  CResourcePreloadSet& preloaded = g_GameData.GetPreloaded();
  preloaded.RemoveAll();
  // Stands for a file left by an earlier scenario: the unattached load must keep it and the
  // attached one must drop it.
  preloaded.AddPreloaded("cs\\former.wav", "old", 3);
  const std::vector<BYTE> wave = Wave();
  const std::vector<BYTE> package =
      Package({{"Scenario.scn", SmallStream()}, {"cs\\a.wav", wave}, {"cs\\b.wav", wave}, {"cs\\e.wav", {}}});
  {
    CScenario other(false);
    ASSERT_EQ(other.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 1033), XXX_OK);
    EXPECT_EQ(preloaded.GetCount(), 1);
    EXPECT_TRUE(preloaded.HasPreloaded("cs\\former.wav"));
  }
  {
    CScenario attached(true);
    ASSERT_EQ(attached.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 1033), XXX_OK);
    // Two files remain: a.wav and b.wav. The former file is gone and the empty e.wav was passed
    // over.
    EXPECT_EQ(preloaded.GetCount(), 2);
    EXPECT_FALSE(preloaded.HasPreloaded("cs\\former.wav"));
    EXPECT_TRUE(preloaded.HasPreloaded("cs\\b.wav"));
    EXPECT_FALSE(preloaded.HasPreloaded("cs\\e.wav"));
    // TakePreloaded hands the buffer over to the caller, which is why the test frees it with
    // XxxFileFree after comparing the contents.
    BYTE* data = nullptr;
    int size = 0;
    ASSERT_TRUE(preloaded.TakePreloaded("cs\\a.wav", &data, &size));
    EXPECT_EQ(std::vector<BYTE>(data, data + size), wave);
    XxxFileFree(data);
    // The sound table keeps its own copy for the scenario's descriptors.
    EXPECT_NE(table.FindCustomSound("cs\\a.wav"), nullptr);
  }
  preloaded.RemoveAll();
  SetScenarioSoundTable(nullptr);
}

// Loads one package for German (1031) and for US English (1033). Both workbooks are in it, yet
// only the German load fills the text table; for 1033 the table ends up empty.
TEST(ScenarioPackage, TextsForTheGameLanguage) {
  const std::vector<BYTE> package = Package({{"Scenario.scn", SmallStream()},
                                             {"loc\\" + LanguageFile(1033), Workbook("Plain")},
                                             {"loc\\" + LanguageFile(1031), Workbook("Ebene")}});
  for (LANGID language : {LANGID(1031), LANGID(1033)}) {
    CScenario scenario(false);
    CTextTable texts;
    // An entry from before the load, which must be gone in both cases: the table is replaced, not
    // added to.
    texts.AddText("Old", "left over", "", "");
    ASSERT_EQ(scenario.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), &texts, language), XXX_OK);
    if (language == 1033) {
      EXPECT_EQ(texts.GetCount(), 0);
    } else {
      EXPECT_STREQ(texts.Lookup("Scenario.Name", "?"), "Ebene");
      EXPECT_EQ(texts.Find("Old"), nullptr);
    }
  }
}

// Follows the workbooks along their whole way: from the scenario into a package, back into a
// second scenario, and out to a folder as separate files.
TEST(ScenarioPackage, LocalisationFilesRoundTripAndExport) {
  CScenario scenario(false);
  AddMap(scenario, 8, 8, 1);
  scenario.m_LocalisationFiles[LanguageFile(1033)] = Workbook("Plain");
  scenario.m_LocalisationFiles[LanguageFile(1031)] = Workbook("Ebene");
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);

  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(package.data(), static_cast<int>(package.size()));
  reader.SetStream(&stream);
  // The directory can be read only once the packer and the stream are in place, and the lookups
  // below depend on it.
  reader.ReadDirectory();
  // The test never adds these two entries itself; BuildScenarioPackage writes them alongside the
  // scenario.
  EXPECT_TRUE(reader.FileExists("FileHeader.xml"));
  EXPECT_TRUE(reader.FileExists("quickinfo"));
  CScenario loaded(false);
  LoadLocalisationFiles(loaded, &reader);
  EXPECT_EQ(loaded.m_LocalisationFiles, scenario.m_LocalisationFiles);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "scenario_export_test";
  // Removes what an interrupted earlier run may have left, which could otherwise make the
  // existence checks pass or fail wrongly.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ExportScenarioTexts(loaded, folder.c_str());
  CTextTable german;
  german.LoadFile((folder / LanguageFile(1031)).c_str());
  EXPECT_STREQ(german.Lookup("Scenario.Name", "?"), "Ebene");
  EXPECT_TRUE(std::filesystem::exists(folder / LanguageFile(1033)));
  // The scenario holds no workbook for 1036, so the export must not create a file for it.
  EXPECT_FALSE(std::filesystem::exists(folder / LanguageFile(1036)));
  std::filesystem::remove_all(folder);
}

// The title may be stored under either of two keys. The plain one wins when both exist, the longer
// one is used when it stands alone, and the caller's text is returned when neither is there. A
// null in a case means that the key is not added.
TEST(ScenarioPackage, LoadingTitleTakesThePlainKeyFirst) {
  struct Case {
    const char* plain;
    const char* older;
    const char* expected;
  } cases[] = {
      {"Plain", nullptr, "Plain"},
      {nullptr, "Older", "Older"},
      {"Plain", "Older", "Plain"},
      {nullptr, nullptr, "Current"},
  };
  for (const Case& c : cases) {
    CTextTable table;
    if (c.plain != nullptr) table.AddText("Scenario.LoadingTitle", c.plain, "", "Scenario Data");
    if (c.older != nullptr) table.AddText("Scenario.NameScenario.LoadingTitle", c.older, "", "Scenario Data");
    EXPECT_STREQ(LookupScenarioLoadingTitle(table, "Current"), c.expected) << c.expected;
  }
}

// A package source looks names up below a prefix and hands out counted items. The test checks the
// lookup first and then that an item still in use survives the source.
TEST(PackageSource, PrefixItemsAndTheirLifetime) {
  // The bare "x.xml" is a decoy of one byte. Opening "x.xml" through the source must give the
  // three bytes stored under "loc\", which the size check tells apart.
  const std::vector<BYTE> package = Package({{"loc\\x.xml", {1, 2, 3}}, {"loc\\y.xml", {4}}, {"x.xml", {9}}});
  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(package.data(), static_cast<int>(package.size()));
  reader.SetStream(&stream);
  reader.ReadDirectory();

  // Declared outside the block so that it can be used after the source has been destroyed.
  CPackageSource::CItem* kept = nullptr;
  {
    CPackageSource source(&reader, "loc\\", 3);
    EXPECT_STREQ(source.GetPackagePrefix(), "loc\\");
    EXPECT_TRUE(source.Exists("y.xml"));
    EXPECT_FALSE(source.Exists("z.xml"));
    EXPECT_EQ(source.Open("z.xml"), nullptr);
    kept = source.Open("x.xml");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size, 3);
    // The caller holds the one counted reference, and it must be given back with Release, as done
    // after the block.
    EXPECT_EQ(kept->references, 1);
    CPackageSource::CItem* dropped = source.Open("y.xml");
    ASSERT_NE(dropped, nullptr);
    dropped->Release();  // freed with the source
  }
  // The item outlives its source until its last user lets go.
  EXPECT_EQ(kept->data[2], 3);
  kept->Release();
}

// Checks the order of the choice: the exact language, then a name with the same primary language,
// then the language of the environment. With no names at all the selection fails.
TEST(ScenarioQuickInfo, LanguageChoice) {
  CScenarioQuickInfo info;
  EXPECT_FALSE(info.SelectLanguage(1033));
  info.SetName(1033, "Isle");
  info.SetName(1031, "Insel");
  ASSERT_TRUE(info.SelectLanguage(1031));
  EXPECT_STREQ(info.GetSelectedName()->strText, "Insel");
  // The low ten bits of a language id are its primary language: 2055 is 0x0807 and 1031 is 0x0407,
  // both with 7 there, so the German name is taken.
  ASSERT_TRUE(info.SelectLanguage(2055));  // German (Switzerland): same primary language
  EXPECT_STREQ(info.GetSelectedName()->strText, "Insel");

  const char* saved = std::getenv("LC_ALL");
  // Copies the value at once, because the pointer from getenv may become invalid with the first
  // setenv below.
  const std::string restore = saved != nullptr ? saved : "";
  setenv("LC_ALL", "en_US.UTF-8", 1);
  // No name matches French (1036), so LC_ALL decides: the same request gives "Isle" under en_US
  // and "Insel" under de_DE.
  ASSERT_TRUE(info.SelectLanguage(1036));
  EXPECT_STREQ(info.GetSelectedName()->strText, "Isle");
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  ASSERT_TRUE(info.SelectLanguage(1036));
  EXPECT_STREQ(info.GetSelectedName()->strText, "Insel");
  // A variable that was unset before is removed again rather than set to an empty text, which
  // would be a different state for later tests.
  if (saved != nullptr) {
    setenv("LC_ALL", restore.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST(ScenarioQuickInfo, WrittenReadAndOldForm) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "scenario_quickinfo_test";
  // The folder is only removed here, not created, so the read further down can succeed only if
  // SaveScenarioPackage makes it.
  std::filesystem::remove_all(folder);
  CScenario scenario(false);
  AddMap(scenario, 8, 8, 1);
  XxxParseGuid(&scenario.m_ScenarioId, "00000001-0002-0003-0004-000500000006");
  scenario.m_ucUseScenarioSettings = 1;
  scenario.m_ucGameType = 2;
  scenario.m_pQuickInfo->SetName(1033, "Isle");
  scenario.m_pQuickInfo->m_dwPlayerSlots = 4;
  const std::string path = (folder / "Isle.scn").string();
  SaveScenarioPackage(scenario, path.c_str());

  CScenarioQuickInfo info;
  ASSERT_TRUE(ReadScenarioQuickInfo(info, path.c_str()));
  ASSERT_EQ(info.m_Names.size(), 1u);
  EXPECT_STREQ(info.m_Names[0].strText, "Isle");
  EXPECT_EQ(info.m_dwPlayerSlots, 4u);
  EXPECT_EQ(info.m_dwGameType, 2u);
  // Data1 is the first group of the id text, 00000001.
  EXPECT_EQ(info.m_ScenarioId.Data1, 1u);

  // The old form: one name in leaf 20.
  CStreamBuilder b;
  // The length 4 counts the three letters and the terminating zero. The leaf carries no language,
  // so the parser files the name under 1033.
  b.Text(20, "Old", 4);
  b.Leaf<BYTE>(40, 1);
  const std::vector<BYTE> old = b.Finish();
  CScenarioQuickInfo oldInfo;
  oldInfo.Parse(old.data(), static_cast<DWORD>(old.size()));
  ASSERT_EQ(oldInfo.m_Names.size(), 1u);
  EXPECT_EQ(oldInfo.m_Names[0].dwLangId, 1033u);
  EXPECT_EQ(oldInfo.m_ucFlag40, 1);

  // No quick info entry: true, and nothing to select.
  const std::vector<BYTE> bare = Package({{"Scenario.scn", SmallStream()}});
  const std::string barePath = (folder / "Bare.scn").string();
  // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
  // before the file is read.
  std::ofstream(barePath, std::ios::binary).write(reinterpret_cast<const char*>(bare.data()), bare.size());
  CScenarioQuickInfo none;
  EXPECT_TRUE(ReadScenarioQuickInfo(none, barePath.c_str()));
  EXPECT_FALSE(none.SelectLanguage(1033));
  std::filesystem::remove_all(folder);
}

// Builds a stored map picture by hand and follows it through the package into the preview, then
// scans again without pictures and with input that must fail.
TEST(ScenarioPreview, MapNamesSizesAndPictures) {
  CScenario scenario(false);
  // The first map gets no name, so the preview has to make up "1. map" from its position; the
  // second keeps its own.
  CMap* first = AddMap(scenario, 16, 8, 1);
  AddMap(scenario, 8, 8, 2)->SetName("Caves");
  std::vector<BYTE>& picture = first->m_pStoredChunks->preview;
  picture.assign(kMapPreviewChunkSize, 0);
  // Width and height are 16-bit values in bytes 0 to 3, and the pixels follow from byte 4. Bytes 4
  // and 5 make 0xFFFF, bytes 6 and 7 make 0xF800, and the rest stays black.
  picture[0] = 192;
  picture[2] = 100;
  picture[4] = 0xFF;
  picture[5] = 0xFF;
  picture[7] = 0xF8;
  scenario.m_strName = "Preview me";
  scenario.m_dwSelectableOptions = 5;
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);

  CScenarioPreview preview;
  // The first argument asks for the pictures. The later scan passes 0 and gets the same maps with
  // empty pictures.
  preview.Reset(1, nullptr, 0);
  ASSERT_EQ(preview.ScanBytes(package.data(), static_cast<DWORD>(package.size())), XXX_OK);
  EXPECT_EQ(preview.m_ucFailed, 0);
  EXPECT_STREQ(preview.m_strName, "Preview me");
  EXPECT_EQ(preview.m_dwSelectableOptions, 5u);
  ASSERT_EQ(preview.m_Maps.size(), 2u);
  EXPECT_STREQ(preview.m_Maps[0].strName, "1. map");
  EXPECT_STREQ(preview.m_Maps[1].strName, "Caves");
  EXPECT_EQ(preview.m_Maps[0].iWidth, 16);
  EXPECT_EQ(preview.m_Maps[0].iPictureHeight, 100);
  // 0x9000 is 36864 = 192 * 192, so the picture buffer keeps its full square size although this
  // picture is only 100 high.
  ASSERT_EQ(preview.m_Maps[0].picture.size(), 0x9000u);
  // A pixel has 5 red, 6 green and 5 blue bits, each moved to the top of its byte with the low
  // bits left 0. Full red gives 0xF8 and full green 0xFC, so white becomes F8FCF8 rather than
  // FFFFFF.
  EXPECT_EQ(preview.m_Maps[0].picture[0], 0x00F8FCF8u);
  EXPECT_EQ(preview.m_Maps[0].picture[1], 0x00F80000u);
  EXPECT_EQ(preview.m_Maps[0].picture[2], 0u);

  preview.Reset(0, nullptr, 0);
  ASSERT_EQ(preview.ScanBytes(package.data(), static_cast<DWORD>(package.size())), XXX_OK);
  EXPECT_TRUE(preview.m_Maps[0].picture.empty());
  EXPECT_EQ(PreviewPixelToRgb(0xFFFF), 0x00F8FCF8u);

  EXPECT_EQ(preview.ScanBytes(package.data(), 10), XXX_E_FAIL);
  EXPECT_EQ(preview.m_ucFailed, 1);
  EXPECT_EQ(preview.ScanFile("/nonexistent/x.scn"), XXX_E_OPENFAILED);
  // A name that climbs out of its folder gives the same code as a missing file.
  EXPECT_EQ(preview.ScanFile("..\\x.scn"), XXX_E_OPENFAILED);
}

// The player set-up leaf made by hand: one player block (10) per slot type
// with its type leaf (25, u32).
std::vector<BYTE> PlayerSetupBytes(std::initializer_list<DWORD> types) {
  using namespace scenario_bytes;
  std::vector<ChunkBytes> items{ChunkValue<BYTE>(6, 0), ChunkValue<BYTE>(4, 1)};
  // The blocks carry no slot number here; their order in the list is what gives each type its
  // slot.
  for (DWORD type : types) items.push_back(ChunkBlock(10, {ChunkValue<DWORD>(25, type)}));
  return ChunkStream(items);
}

// The set-up bytes go into the package as they are, without being checked, which lets a test pass
// in a damaged set-up as well.
std::vector<BYTE> PackageWithSetup(const std::vector<BYTE>& setup) {
  CScenario scenario(false);
  AddMap(scenario, 8, 8, 1);
  scenario.m_PlayerSetup = setup;
  return BuildScenarioPackage(scenario);
}

TEST(ScenarioPreview, CountsTheSlotsOfHumansAndComputers) {
  struct Case {
    std::vector<BYTE> setup;
    int slots;
  };
  // Types 2, 3, 6 and 7 count as players; 0, 1, 4 and 5 do not. In {2, 0, 1, 4, 5, 3} only the
  // first and last count, giving 2. An empty set-up is accepted and gives 0.
  const Case cases[] = {
      {{}, 0},
      {PlayerSetupBytes({2, 3}), 2},
      // Open, closed, invalid and substitute slots are not counted.
      {PlayerSetupBytes({2, 0, 1, 4, 5, 3}), 2},
      {PlayerSetupBytes({2, 7, 6, 3, 3}), 5},
      {PlayerSetupBytes({2, 2, 2, 2, 2, 2, 2, 2}), 8},
      // A human in slot 12 or 13 reads as a computer and still counts.
      {PlayerSetupBytes({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 7}), 14},
      // At most 14 blocks are read.
      {PlayerSetupBytes({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), 14},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> package = PackageWithSetup(c.setup);
    CScenarioPreview preview;
    ASSERT_EQ(preview.ScanBytes(package.data(), static_cast<DWORD>(package.size())), XXX_OK);
    EXPECT_EQ(preview.m_iPlayerSlots, c.slots) << c.setup.size();
  }
}

TEST(ScenarioPreview, GivenPlayerRecordsTakeTheSetUpAndItsNamesOnlyWhenAsked) {
  const std::vector<BYTE> package = PackageWithSetup(PlayerSetupBytes({2, 3, 0}));
  for (int names : {0, 1}) {
    std::vector<SPlayerRecord> records(kPlayerSlotCount);
    // Each record is told its own slot before the scan, and the array must stay alive during it
    // because the preview fills the caller's records in place.
    for (int i = 0; i < kPlayerSlotCount; ++i) records[static_cast<std::size_t>(i)].ucSlot = static_cast<BYTE>(i);
    CScenarioPreview preview;
    preview.Reset(0, records.data(), names);
    ASSERT_EQ(preview.ScanBytes(package.data(), static_cast<DWORD>(package.size())), XXX_OK);
    EXPECT_EQ(preview.m_iPlayerSlots, 2);
    // The set-up type arrives in both rounds; the names flag affects only dwSlotType, checked
    // last.
    EXPECT_EQ(records[0].setup.dwType, kPlayerTypeHuman) << names;
    EXPECT_EQ(records[1].setup.dwType, kPlayerTypeSkirmishAI) << names;
    // The slot types of the names are set only with the default names.
    EXPECT_EQ(records[1].dwSlotType, names != 0 ? kPlayerTypeSkirmishAI : kPlayerTypeInvalid) << names;
  }
}

TEST(ScenarioPreview, DamagedPlayerSetupFailsTheScan) {
  std::vector<BYTE> setup = PlayerSetupBytes({2, 3});
  // Only the inner set-up is damaged. The package around it is built afterwards and is intact, so
  // the error has to come from reading the set-up.
  setup[0] ^= 0xFF;  // no chunk archive
  const std::vector<BYTE> package = PackageWithSetup(setup);
  CScenarioPreview preview;
  EXPECT_EQ(preview.ScanBytes(package.data(), static_cast<DWORD>(package.size())), XXX_E_BADFORMAT);
  EXPECT_EQ(preview.m_ucFailed, 1);
  EXPECT_EQ(preview.m_iPlayerSlots, 0);
}

// A picture with an impossible width is dropped without failing the scan: the map is still listed,
// with no pixels and a picture width of 0.
TEST(ScenarioPreview, PictureNeedsItsExactLeafAndSizes) {
  CScenario scenario(false);
  CMap* map = AddMap(scenario, 8, 8, 1);
  map->m_pStoredChunks->preview.assign(kMapPreviewChunkSize, 0);
  map->m_pStoredChunks->preview[0] = 193;  // wider than 192
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);
  CScenarioPreview preview;
  preview.Reset(1, nullptr, 0);
  ASSERT_EQ(preview.ScanBytes(package.data(), static_cast<DWORD>(package.size())), XXX_OK);
  EXPECT_TRUE(preview.m_Maps[0].picture.empty());
  EXPECT_EQ(preview.m_Maps[0].iPictureWidth, 0);
}

TEST(ScenarioNames, OnlyBelowTheScenarioFolders) {
  for (const char* good : {"Sample.scn", "Campaign\\One.scn", "a/b.scn"}) EXPECT_TRUE(IsSafeScenarioName(good)) << good;
  // Refused are an empty name, a leading separator of either kind, a drive letter, any step
  // upwards, an empty part between two separators and a "." part.
  for (const char* bad : {"", "/etc/passwd", "\\x.scn", "..\\x.scn", "a\\..\\..\\x", "C:\\x.scn", "a\\\\b", "./x"})
    EXPECT_FALSE(IsSafeScenarioName(bad)) << bad;
  CScenario scenario(false);
  // A refused name reports a failed open, so callers see the same code as for a missing scenario.
  EXPECT_EQ(LoadScenarioByName(scenario, "/tmp", "../etc/x.scn", nullptr, 1033), XXX_E_OPENFAILED);
  EXPECT_EQ(XxxStartUpScenarioCheck("/abs.scn"), XXX_E_OPENFAILED);
}

// Takes the sample description through the whole chain: text to scenario, scenario to package
// file, and a load by name from the folder. Details of the terrain, start places and locations are
// then compared.
TEST(ScenarioSample, SampleDescriptionBuildsAndLoads) {
  std::ifstream in(std::filesystem::path(VORNA_SOURCE_DIR) / "data/scenarios/Sample.txt");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  CScenario scenario(false);
  std::string error;
  ASSERT_TRUE(BuildScenarioFromDescription(text.str().c_str(), scenario, &error)) << error;

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "scenario_sample_test";
  std::filesystem::remove_all(folder);
  const std::string path = (folder / "Sample.scn").string();
  std::filesystem::create_directories(folder);
  SaveScenarioPackage(scenario, path.c_str());

  CScenario loaded(false);
  ASSERT_EQ(LoadScenarioByName(loaded, folder.c_str(), "Sample.scn", nullptr, 1033), XXX_OK);
  ASSERT_EQ(loaded.GetMapCount(), 1);
  EXPECT_EQ(loaded.GetFirstMap()->m_iWidth, 64);
  EXPECT_EQ(loaded.GetFirstMap()->m_iHeight, 64);
  // The terrain is raised at (20, 20) and still flat in the corner, which shows that heights
  // survive the save and that the corner was not touched.
  EXPECT_GT(loaded.GetFirstMap()->GetVertex(20, 20)->fHeight, 6.0f);
  EXPECT_EQ(loaded.GetFirstMap()->GetVertex(0, 0)->fHeight, 0.0f);
  EXPECT_STREQ(loaded.m_strName, "Sample Valley");
  EXPECT_EQ(loaded.m_aStartLocations[1].iX, 54);
  // The result is an index, so 0 means the first location and not a failure.
  EXPECT_EQ(loaded.FindLocationByName("crossing"), 0);

  std::vector<BYTE> bytes;
  LoadFileToBuffer(path.c_str(), bytes);
  EXPECT_EQ(XxxReportScenario(bytes.data(), static_cast<DWORD>(bytes.size()), "Sample.scn"), XXX_OK);
  std::filesystem::remove_all(folder);

  // Each text is a complete description of its own, so the hill and start lines come without any
  // map before them. A fresh scenario is used each time to keep one failure from affecting the
  // next.
  for (const char* bad : {"hill 1 1 1 1", "map 63 64 1", "start 14 1 1 1", "bogus"}) {
    CScenario s(false);
    EXPECT_FALSE(BuildScenarioFromDescription(bad, s, &error)) << bad;
  }
}

}  // namespace
