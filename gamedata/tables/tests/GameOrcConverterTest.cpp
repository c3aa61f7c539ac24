// The "Game.orc" converter: XML -> binary -> XML and binary -> XML ->
// binary give back the very bytes they started from, for the sample data
// set and for tables with every section and every entity-type shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameOrcConverter.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"
#include "gamedata/entities/tests/ShellSamples.h"

#include "VornaTestPaths.h"

namespace {

// The sample Game.xml, joined by the build from data/GameOrc/game/.
std::string SampleGameXmlPath() { return VornaGameXmlPath(); }

// A file that cannot be opened gives an empty result, not an error, so callers have to check for
// that. Binary mode keeps line ends as they are, which the byte comparisons need.
Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Converts an image in memory; the code goes to *pResult.
Bytes Convert(const Bytes& input, EGameOrcForm eInput, EGameOrcForm eOutput, DWORD* pResult) {
  CMemoryStream in;
  in.OpenRead(input.data(), static_cast<int>(input.size()));
  CMemoryStream out;
  out.OpenWrite(0, 4096);
  out.Open(STREAM_WRITE);
  *pResult = GameOrcConvert(&in, eInput, &out, eOutput);
  // The bytes are copied out because the stream and its buffer end with this function.
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

Bytes ConvertOk(const Bytes& input, EGameOrcForm eInput, EGameOrcForm eOutput) {
  // The code starts at 1, so a result that was not filled in would count as a failure. EXPECT is
  // used because the fatal ASSERT macros cannot stand in a function that returns a value.
  DWORD result = 1;
  Bytes out = Convert(input, eInput, eOutput, &result);
  EXPECT_EQ(result, 0u);
  return out;
}

constexpr DWORD kConverterSections = GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES;

// The tables own the new entity-type table; the returned pointer is borrowed and ends with them or
// with the next table that is installed.
CEntityTypeTable* InstallEntityTypes(CGameDataTables& tables) {
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  return dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
}

// The sample tables loaded from their XML form.
DWORD LoadSample(CGameDataTables& tables, const Bytes& xml) {
  // Reset empties the tables and chooses the sections to load, so it has to come before the load.
  tables.Reset(kConverterSections);
  InstallEntityTypes(tables);
  return LoadImage(tables, xml, true);
}

TEST(GameOrcConverter, SampleDataSetRoundTripsUnchanged) {
  const Bytes xml = ReadWholeFile(SampleGameXmlPath());
  // A missing sample would otherwise reach the converter as empty input and hide the real cause.
  ASSERT_FALSE(xml.empty()) << SampleGameXmlPath();
  const Bytes binary = ConvertOk(xml, EGameOrcForm::Xml, EGameOrcForm::Binary);
  const Bytes again = ConvertOk(binary, EGameOrcForm::Binary, EGameOrcForm::Xml);
  // XML is compared as text so that a difference can be read in the output. Binary images are
  // compared inside EXPECT_TRUE, which reports a mismatch without printing every byte.
  EXPECT_EQ(AsText(again), AsText(xml));
  EXPECT_TRUE(ConvertOk(again, EGameOrcForm::Xml, EGameOrcForm::Binary) == binary);
}

TEST(GameOrcConverter, SampleDataSetFillsEveryTable) {
  CGameDataTables tables;
  ASSERT_EQ(LoadSample(tables, ReadWholeFile(SampleGameXmlPath())), 0u);
  EXPECT_GT(tables.m_Races.GetCount(), 0);
  EXPECT_GT(tables.m_FirstRDrFpList.GetCount(), 0);
  EXPECT_GT(tables.m_SecondRDrFpList.GetCount(), 0);
  EXPECT_GT(tables.m_DamageResistances.GetCount(), 0);
  EXPECT_GT(tables.m_Seasons.GetCount(), 0);
  EXPECT_GT(tables.m_BuildPhases.GetCount(), 0);
  EXPECT_GT(tables.m_SlotObjectLists.GetCount(), 0);
  EXPECT_GT(tables.m_Tilesets.GetNumTilesets(), 0);
  EXPECT_GT(tables.m_Tilesets.GetNumTerrains(), 0);
  // This one is fatal because the next line uses level 0 without a check.
  ASSERT_GT(tables.m_Tilesets.GetNumLevels(), 0);
  EXPECT_GT(tables.m_Tilesets.GetLevel(0)->CliffLists[0].GetCount(), 0);
  EXPECT_GT(tables.m_Colors.GetCount(), 0);
  EXPECT_GT(tables.m_SoundEvents.GetCount(), 0);
  auto* types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
  ASSERT_NE(types, nullptr);
  // The table holds its reserved records even when nothing was loaded, so only a larger count
  // shows that the file supplied types. The loop below starts behind them for the same reason.
  EXPECT_GT(types->GetCount(), kReservedEntityTypes);
  EXPECT_FALSE(types->Weapons().empty());
  // Every reference between the records leads to a record.
  for (int i = kReservedEntityTypes; i < types->GetCount(); ++i) {
    const SEntityType& t = types->Types()[static_cast<size_t>(i)];
    SCOPED_TRACE(static_cast<const char*>(t.szName));
    EXPECT_NE(types->FindByUniqueId(t.etiIndex.dwUniqueId), nullptr);
    // Shells are optional and null when the type does not carry them, so each is tested before its
    // references are followed.
    if (t.AttackShell) {
      for (const auto& w : t.AttackShell->weapons) EXPECT_NE(w.pWeapon, nullptr);
    }
    if (t.ProduceShell) {
      for (const auto& p : t.ProduceShell->produceableTypes) EXPECT_NE(types->Resolve(p.eti), nullptr);
    }
    if (t.BuildShell) {
      for (const auto& b : t.BuildShell->buildableTypes) EXPECT_NE(types->Resolve(b.eti), nullptr);
    }
  }
}

// Tables that write one section no table here knows (a block with a value
// and a nested block) and one unknown value chunk in "Main".
class CTablesWithForeignSections : public CGameDataTables {
 protected:
  // The hook is called at more than one place in the file, with an id that tells which. Acting on
  // a single id keeps the foreign sections from being written again at the other places.
  void WriteExtraSections(IPropertyArchive* pArchive, DWORD dwAfterSectionId) override {
    if (dwAfterSectionId != 0) return;
    // The ids are hexadecimal here but decimal in the XML: 0x7F0000 appears as pid 8323072, and
    // the loose chunk 0x7F0001 as nid 8323073.
    pArchive->BeginBlock(0x7F0000, "Foreign");
    pArchive->WriteUInt32(10, "dwValue", 0xABCDEF01u);
    pArchive->BeginBlock(20, "Inner");
    pArchive->WriteString(30, "strText", "carried");
    pArchive->EndBlock();
    pArchive->EndBlock();
    const BYTE data[3] = {1, 2, 3};
    pArchive->WriteData(0x7F0001, "Loose", data, sizeof(data));
  }
};

// The sample data set with an entity type carrying every shell and a
// weapon shell of its own, and two sections no table here knows.
Bytes EverySectionImage() {
  CTablesWithForeignSections tables;
  EXPECT_EQ(LoadSample(tables, ReadWholeFile(SampleGameXmlPath())), 0u);
  CEntityTypeTable* types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
  CGameDataShellTables lists(&tables, 4);
  SShellFixture f;
  f.pTables = &lists;
  f.pTypes = types;
  // The weapon comes first because the entity type refers to it by its id 4000. Weapons are held
  // through pointers and keep their address when the list grows, while entity types are stored by
  // value and may move, so their reference is taken after the record is added.
  types->Weapons().push_back(std::make_unique<WeaponShell>());
  FillWeapon(f, *types->Weapons().back(), 4000);
  types->Types().emplace_back();
  FillEntityType(f, types->Types().back(), 4100, 4000);
  return WriteTables(tables);
}

TEST(GameOrcConverter, EverySectionAndShellRoundTripsInBothDirections) {
  const Bytes binary = EverySectionImage();
  const Bytes xml = ConvertOk(binary, EGameOrcForm::Binary, EGameOrcForm::Xml);
  const std::string text = AsText(xml);
  // These keys show that known tables, the added type and both foreign sections reach the XML
  // under their ids. Blocks carry a pid and single values an nid.
  for (const char* key : {"<EntityTypes pid=\"17301504\">", "value=\"Archer\"", "<BuildPhases pid=\"4750\">",
                          "<SlotObjectLists pid=\"4800\">", "pid=\"8323072\"", "nid=\"8323073\""}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
  EXPECT_TRUE(ConvertOk(xml, EGameOrcForm::Xml, EGameOrcForm::Binary) == binary);
  // The second direction starts from the XML: its binary form is turned back and must give the
  // same text.
  const Bytes binaryAgain = ConvertOk(xml, EGameOrcForm::Xml, EGameOrcForm::Binary);
  EXPECT_EQ(AsText(ConvertOk(binaryAgain, EGameOrcForm::Binary, EGameOrcForm::Xml)), text);
}

TEST(GameOrcConverter, RepeatedConversionsKeepTheEntityTypes) {
  Bytes binary = EverySectionImage();
  const Bytes first = binary;
  // Several passes would show a loss or growth that builds up with each conversion. The result is
  // compared with the first image, not with that of the pass before.
  for (int i = 0; i < 3; ++i) {
    binary = ConvertOk(ConvertOk(binary, EGameOrcForm::Binary, EGameOrcForm::Xml), EGameOrcForm::Xml,
                       EGameOrcForm::Binary);
  }
  EXPECT_TRUE(binary == first);
  CGameDataTables tables;
  tables.Reset(kConverterSections);
  InstallEntityTypes(tables);
  ASSERT_EQ(LoadImage(tables, binary), 0u);
  auto* types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
  const SEntityType* archer = types->FindByUniqueId(4100);
  ASSERT_NE(archer, nullptr);
  ASSERT_TRUE(archer->AttackShell);
  // Comparing addresses shows that the reference was tied to the weapon record of these tables,
  // not to a copy with equal contents.
  EXPECT_EQ(archer->AttackShell->weapons[0].pWeapon, types->FindWeaponByUniqueId(4000));
}

struct SBadInputCase {
  const char* pszName;
  EGameOrcForm eInput;
  std::string data;
  DWORD dwExpected;  // 0: any failure code
};

TEST(GameOrcConverter, BadInputGivesACodeAndWritesNothing) {
  const Bytes binary = EverySectionImage();
  // The string holds the raw bytes, zeros included, so the cuts below are made by byte count: one
  // keeps half of the image, the other all but the last two bytes.
  const std::string whole = AsText(binary);
  const std::string xml = AsText(ConvertOk(binary, EGameOrcForm::Binary, EGameOrcForm::Xml));
  const SBadInputCase cases[] = {
      {"empty binary", EGameOrcForm::Binary, "", XXX_E_BADFORMAT},
      {"text as binary", EGameOrcForm::Binary, "not a chunk archive at all", XXX_E_BADFORMAT},
      {"truncated binary", EGameOrcForm::Binary, whole.substr(0, whole.size() / 2), 0},
      {"binary cut before its end", EGameOrcForm::Binary, whole.substr(0, whole.size() - 2), 0},
      {"truncated xml", EGameOrcForm::Xml, xml.substr(0, xml.size() / 2), 0},
      {"binary as xml", EGameOrcForm::Xml, whole, 0},
      {"foreign block without its value", EGameOrcForm::Xml,
       "<?xml version=\"1.0\"?><root><Main pid=\"16777216\"><dwVersion nid=\"303\" value=\"60\"/>"
       "<X pid=\"8323072\"><Y nid=\"5\" value=\"1\"/></X></Main></root>",
       XXX_E_BADFORMAT},
  };
  for (const SBadInputCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Starting at 0 makes a code that was not filled in fail both branches below.
    DWORD result = 0;
    const Bytes out = Convert(Bytes(c.data.begin(), c.data.end()), c.eInput,
                              c.eInput == EGameOrcForm::Xml ? EGameOrcForm::Binary : EGameOrcForm::Xml, &result);
    if (c.dwExpected != 0) {
      EXPECT_EQ(result, c.dwExpected);
    } else {
      EXPECT_NE(result, 0u);
    }
    // The output must be empty even when the fault lies near the end of the input, so a caller
    // cannot mistake a partial result for a whole one.
    EXPECT_TRUE(out.empty());
  }
}

TEST(GameOrcConverter, FilesConvertAndAMissingInputMakesNoOutput) {
  const std::string dir = ::testing::TempDir();
  const std::string xmlPath = dir + "/converter_in.xml";
  const std::string binPath = dir + "/converter_out.orc";
  const std::string backPath = dir + "/converter_back.xml";
  const Bytes xml = ReadWholeFile(SampleGameXmlPath());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the converter opens it.
  std::ofstream(xmlPath, std::ios::binary).write(reinterpret_cast<const char*>(xml.data()),
                                                  static_cast<std::streamsize>(xml.size()));
  // Each step reads the file the step before has written, so a failure here ends the test.
  ASSERT_EQ(GameOrcConvertFile(xmlPath.c_str(), EGameOrcForm::Xml, binPath.c_str(), EGameOrcForm::Binary), 0u);
  ASSERT_EQ(GameOrcConvertFile(binPath.c_str(), EGameOrcForm::Binary, backPath.c_str(), EGameOrcForm::Xml), 0u);
  EXPECT_EQ(AsText(ReadWholeFile(backPath)), AsText(xml));

  const std::string missing = dir + "/converter_missing.orc";
  const std::string never = dir + "/converter_never.xml";
  // The temporary folder can outlast a run. A file left there earlier would make the last check
  // fail although this conversion wrote nothing.
  std::remove(never.c_str());
  EXPECT_NE(GameOrcConvertFile(missing.c_str(), EGameOrcForm::Binary, never.c_str(), EGameOrcForm::Xml), 0u);
  EXPECT_FALSE(std::ifstream(never).good());
}

}  // namespace
