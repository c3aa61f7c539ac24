// What a map maker meets in the "Game.orc" converter: sizes that lie,
// values the game's reader passes over, texts of any bytes, floats that
// "%g" would round, and numbers in the XML form that are no numbers or do
// not fit their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameOrcConverter.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

namespace {

struct SConverted {
  DWORD dwResult = 1;
  std::string strMessage;
  Bytes output;
};

SConverted Convert(const Bytes& input, EGameOrcForm eInput) {
  CMemoryStream in;
  in.OpenRead(input.data(), static_cast<int>(input.size()));
  CMemoryStream out;
  out.OpenWrite(0, 4096);
  out.Open(STREAM_WRITE);
  SConverted c;
  const EGameOrcForm eOutput = eInput == EGameOrcForm::Xml ? EGameOrcForm::Binary : EGameOrcForm::Xml;
  c.dwResult = GameOrcConvert(&in, eInput, &out, eOutput, "Game.xml", &c.strMessage);
  c.output.assign(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  return c;
}

Bytes ConvertOk(const Bytes& input, EGameOrcForm eInput) {
  SConverted c = Convert(input, eInput);
  EXPECT_EQ(c.dwResult, 0u) << c.strMessage;
  return c.output;
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Binary -> XML -> binary.
Bytes Cycle(const Bytes& binary) { return ConvertOk(ConvertOk(binary, EGameOrcForm::Binary), EGameOrcForm::Xml); }

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A chunk archive whose "Main" (a block of 4-byte identifier 0x1000000)
// holds the given items. Header byte: bits 0-1 type, 2-3 identifier width
// minus 1, 4-5 size width minus 1; a block's size counts every byte after
// it up to and including its end marker 0x02.
Bytes MainHolding(const Bytes& items) {
  Bytes b = {0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00, 0x3D, 0x00, 0x00, 0x00, 0x01};
  const DWORD size = static_cast<DWORD>(items.size()) + 1;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(size >> (8 * i)));
  b.insert(b.end(), items.begin(), items.end());
  b.push_back(0x02);  // end of "Main"
  b.push_back(0x02);  // end of the archive
  return b;
}

TEST(Converter, ASizeBeyondTheInputIsRefusedBeforeAnythingIsMade) {
  // 26 bytes: "Main" holds a data chunk (header 0x30: one-byte identifier,
  // four-byte size) of identifier 0x99 announcing 0x7FFFFFF0 bytes.
  const Bytes binary = MainHolding({0x30, 0x99, 0xF0, 0xFF, 0xFF, 0x7F, 0x00});
  ASSERT_EQ(binary.size(), 26u);
  SConverted c = Convert(binary, EGameOrcForm::Binary);
  EXPECT_EQ(c.dwResult, XXX_E_BADFORMAT);
  EXPECT_NE(c.strMessage.find("section 153"), std::string::npos) << c.strMessage;
  EXPECT_TRUE(c.output.empty());

  // The same trick in the XML form: a "length" no document of this size holds.
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<root><Main pid=\"16777216\">\n"
      "<X nid=\"153\" value=\"00\" length=\"2000000000\"/></Main></root>\n";
  c = Convert(FromText(xml), EGameOrcForm::Xml);
  EXPECT_EQ(c.dwResult, XXX_E_BADFORMAT);
  EXPECT_EQ(c.strMessage, "Game.xml:3: <X nid=\"153\">: a length of 2000000000 bytes is more than the file holds");
  EXPECT_TRUE(c.output.empty());
}

// An XML form that does not parse is refused with the file, the line and
// what the XML parser found there.
TEST(Converter, AnXmlSyntaxErrorNamesTheFileLineAndWhatWasFound) {
  struct SCase {
    const char* text;
    const char* message;
  };
  const SCase cases[] = {
      {"<?xml version=\"1.0\"?>\n<root>\n<Main pid=\"16777216\">\n<dwVersion nid=\"303\" value=\"60\"/>\n"
       "<Races pid=\"1000\">\n<iNumRaces nid=\"1000\" value=\"0\"/>\n</Main>\n</root>\n",
       "Game.xml:7: Opening and ending tag mismatch: Races line 5 and Main"},
      {"<?xml version=\"1.0\"?>\n<root>\n<Main pid=\"16777216\" pid=\"1\"/>\n</root>\n",
       "Game.xml:3: Attribute pid redefined"},
      {"<?xml version=\"1.0\"?>\n<root>\n<Main pid=\"16777216\">\n",
       "Game.xml:4: Premature end of data in tag Main line 3"},
  };
  for (const SCase& c : cases) {
    SConverted converted = Convert(FromText(c.text), EGameOrcForm::Xml);
    EXPECT_EQ(converted.dwResult, XXX_E_BADFORMAT) << c.text;
    EXPECT_EQ(converted.strMessage, c.message);
    EXPECT_TRUE(converted.output.empty());
  }
}

TEST(Converter, AnUnclosedForeignBlockIsRefused) {
  // Block 0x7F0000 (header 0x39: three-byte identifier) with the size a
  // writer leaves when it never closes the block.
  const Bytes binary = MainHolding({0x39, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x02});
  SConverted c = Convert(binary, EGameOrcForm::Binary);
  EXPECT_EQ(c.dwResult, XXX_E_BADFORMAT);
  EXPECT_TRUE(c.output.empty());
}

TEST(Converter, ACutShortInputGivesTheFormatCode) {
  const Bytes whole = MainHolding({0x00, 0x2F, 0x01, 0x04, 0x3C, 0x00, 0x00, 0x00});
  for (size_t cut : {whole.size() - 1, whole.size() - 3, size_t{12}}) {
    SCOPED_TRACE(cut);
    SConverted c = Convert(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), EGameOrcForm::Binary);
    EXPECT_EQ(c.dwResult, XXX_E_BADFORMAT);
    EXPECT_TRUE(c.output.empty());
  }
}

TEST(Converter, ForeignBlocksKeepTheirSizeOverManyCycles) {
  // Two foreign blocks: one of proper items, one whose bytes are no items
  // at all (the game skips both by their size).
  const Bytes proper = {0x39, 0x00, 0x00, 0x7F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x2A, 0x02};
  const Bytes odd = {0x39, 0x01, 0x00, 0x7F, 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
  Bytes items = proper;
  items.insert(items.end(), odd.begin(), odd.end());
  Bytes binary = Cycle(MainHolding(items));
  const Bytes first = binary;
  EXPECT_TRUE(Contains(first, proper));
  EXPECT_TRUE(Contains(first, odd));
  for (int i = 0; i < 4; ++i) binary = Cycle(binary);
  EXPECT_TRUE(binary == first);
  // An empty foreign value survives as well.
  const Bytes empty = {0x00, 0x7E, 0x00};
  EXPECT_TRUE(Contains(Cycle(Cycle(MainHolding(empty))), empty));
}

TEST(Converter, WhatTheGameSkipsComesBack) {
  const std::string xml = R"(<?xml version="1.0"?>
<root>
  <Main pid="16777216">
    <EntityTypes pid="17301504">
      <iNumEntityTypes nid="1000" value="1"/>
      <EntityType pid="5000">
        <GeneralShell pid="1000">
          <dwUniqueId nid="1000" value="4100"/>
        </GeneralShell>
        <RandomEntityTypeShell pid="28000">
          <wNumItems nid="1000" value="2"/>
          <pItems pid="2000">
            <fChance nid="1000" value="0.25"/>
            <eti pid="2000"><dwUniqueId nid="1000" value="4100"/></eti>
          </pItems>
          <pItems pid="2000">
            <eti pid="2000"><dwUniqueId nid="1000" value="4101"/></eti>
          </pItems>
        </RandomEntityTypeShell>
      </EntityType>
      <EditorAfter pid="6000">
        <iTopIndex nid="3000" value="7"/>
        <iCursorY nid="4000" value="-9"/>
      </EditorAfter>
    </EntityTypes>
  </Main>
</root>
)";
  const Bytes binary = ConvertOk(FromText(xml), EGameOrcForm::Xml);
  const std::string back = AsText(ConvertOk(binary, EGameOrcForm::Binary));
  for (const char* part : {"<RandomEntityTypeShell pid=\"28000\">", "<wNumItems nid=\"1000\" value=\"2\"/>",
                           "<fChance nid=\"1000\" value=\"0.25\"/>", "<dwUniqueId nid=\"1000\" value=\"4101\"/>",
                           "<iTopIndex nid=\"3000\" value=\"7\"/>", "<iCursorY nid=\"4000\" value=\"-9\"/>"}) {
    EXPECT_NE(back.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(Cycle(binary) == binary);
}

TEST(Converter, TextsOfAnyBytesAndExactFloatsSurviveBothWays) {
  CGameDataTables tables;
  tables.Reset(GAMEDATA_LOAD_TABLES);
  SRace race;
  const char name[] = "A\x01\tB\xE9\x7F<&\"";
  std::memcpy(race.szName, name, sizeof(name));
  race.dwUniqueId = 5;
  race.fXpMultiplier[0] = 0.1f + 1e-8f;  // "%g" gives 0.1, which is another float
  race.fXpMultiplier[1] = 1.0f / 3.0f;
  tables.m_Races.Add(race);
  SRDrFpItem item;
  item.pszName = CXxxString("\x80\xFF code page");
  tables.m_FirstRDrFpList.Add(item);
  SDamageResistanceType* types = tables.m_DamageResistances.Resize(1);
  types[0].strName = CXxxString("line\nbreak\r");
  types[0].strTooltip = CXxxString("plain & simple <ok>");
  // Once through the converter, which always writes an entity-type section.
  const Bytes binary = Cycle(WriteTables(tables));

  const Bytes xml = ConvertOk(binary, EGameOrcForm::Binary);
  const std::string text = AsText(xml);
  // Plain texts stay readable; others become their bytes.
  EXPECT_NE(text.find("value=\"plain &amp; simple &lt;ok&gt;\""), std::string::npos) << text;
  EXPECT_NE(text.find("value=\"41010942e97f3c2622\" length=\"9\""), std::string::npos) << text;
  EXPECT_TRUE(ConvertOk(xml, EGameOrcForm::Xml) == binary);

  CGameDataTables back;
  back.Reset(GAMEDATA_LOAD_TABLES);
  ASSERT_EQ(LoadImage(back, ConvertOk(xml, EGameOrcForm::Xml)), 0u);
  EXPECT_STREQ(back.m_Races.GetAt(0)->szName, name);
  EXPECT_EQ(back.m_Races.GetAt(0)->fXpMultiplier[0], race.fXpMultiplier[0]);
  EXPECT_EQ(back.m_Races.GetAt(0)->fXpMultiplier[1], race.fXpMultiplier[1]);
  EXPECT_STREQ(back.m_FirstRDrFpList.GetAt(0)->pszName.GetText(), "\x80\xFF code page");
  EXPECT_STREQ(back.m_DamageResistances.GetAt(0)->strName.GetText(), "line\nbreak\r");
}

struct SBadNumber {
  const char* pszSection;  // the section element around the value
  const char* pszValue;    // the value element
  const char* pszMessage;  // empty: accepted
};

// A field of a shell that is no count: the die shell's morph form.
constexpr const char* kTypes = "EntityTypes pid=\"17301504\"";
#define MORPH_FORM_OPEN "<iNumEntityTypes nid=\"1000\" value=\"1\"/><EntityType pid=\"5000\"><DieShell pid=\"9000\"><MorphForm pid=\"3000\">"
#define MORPH_FORM_CLOSE "</MorphForm></DieShell></EntityType>"

TEST(Converter, NumbersThatAreNoNumbersOrDoNotFitAreRefusedWithFileLineAndElement) {
  const SBadNumber cases[] = {
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"abc\"/>",
       "Game.xml:4: <iNumRaces nid=\"1000\">: \"abc\" is not a 32-bit signed number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"\"/>",
       "Game.xml:4: <iNumRaces nid=\"1000\">: \"\" is not a 32-bit signed number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"2147483648\"/>",
       "Game.xml:4: <iNumRaces nid=\"1000\">: \"2147483648\" is not a 32-bit signed number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\" 1\"/>",
       "Game.xml:4: <iNumRaces nid=\"1000\">: \" 1\" is not a 32-bit signed number"},
      {kTypes, MORPH_FORM_OPEN "<wEntityType nid=\"2000\" value=\"65535\"/>" MORPH_FORM_CLOSE, ""},
      {kTypes, MORPH_FORM_OPEN "<wEntityType nid=\"2000\" value=\"65536\"/>" MORPH_FORM_CLOSE,
       "Game.xml:4: <wEntityType nid=\"2000\">: \"65536\" is not a 16-bit unsigned number"},
      {kTypes, MORPH_FORM_OPEN "<cFlags nid=\"1000\" value=\"255\"/>" MORPH_FORM_CLOSE, ""},
      {kTypes, MORPH_FORM_OPEN "<cFlags nid=\"1000\" value=\"256\"/>" MORPH_FORM_CLOSE,
       "Game.xml:4: <cFlags nid=\"1000\">: \"256\" is not an 8-bit unsigned number"},
      {"R_Dr_Fp pid=\"2000\"", "<wNum nid=\"1000\" value=\"65536\"/>",
       "Game.xml:4: <wNum nid=\"1000\">: \"65536\" is not a 16-bit unsigned number"},
      {"R_Dr_Fp pid=\"2000\"", "<wNum nid=\"1000\" value=\"70000\"/>",
       "Game.xml:4: <wNum nid=\"1000\">: \"70000\" is not a 16-bit unsigned number"},
      {"dwId pid=\"16908288\"", "<ucNum nid=\"1001\" value=\"256\"/>",
       "Game.xml:4: <ucNum nid=\"1001\">: \"256\" is not an 8-bit unsigned number"},
      {"dwId pid=\"16908288\"", "<ucNum nid=\"1001\" value=\"300\"/>",
       "Game.xml:4: <ucNum nid=\"1001\">: \"300\" is not an 8-bit unsigned number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\"><dwUniqueId nid=\"2000\" value=\"-1\"/></Race>",
       "Game.xml:4: <dwUniqueId nid=\"2000\">: \"-1\" is not a 32-bit unsigned number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\"><dwUniqueId nid=\"2000\" value=\"-0\"/></Race>",
       "Game.xml:4: <dwUniqueId nid=\"2000\">: \"-0\" is not a 32-bit unsigned number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\"><dwUniqueId nid=\"2000\" value=\"4294967295\"/></Race>", ""},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\"><dwUniqueId nid=\"2000\" value=\"4294967296\"/></Race>",
       "Game.xml:4: <dwUniqueId nid=\"2000\">: \"4294967296\" is not a 32-bit unsigned number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\"><fXpMultiplier1 nid=\"100\" value=\"1.5x\"/></Race>",
       "Game.xml:4: <fXpMultiplier1 nid=\"100\">: \"1.5x\" is not a number"},
      {"Races pid=\"1500\"", "<iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\"><fXpMultiplier1 nid=\"100\" value=\"-2.5e-3\"/></Race>", ""},
  };
  for (const SBadNumber& c : cases) {
    SCOPED_TRACE(c.pszValue);
    std::string xml = std::string("<?xml version=\"1.0\"?>\n<root><Main pid=\"16777216\">\n<") + c.pszSection +
                            ">\n" + c.pszValue + "\n</" +
                            std::string(c.pszSection).substr(0, std::string(c.pszSection).find(' ')) +
                            "></Main></root>\n";
    SConverted result = Convert(FromText(xml), EGameOrcForm::Xml);
    if (*c.pszMessage == '\0') {
      EXPECT_EQ(result.dwResult, 0u) << result.strMessage;
      EXPECT_FALSE(result.output.empty());
    } else {
      EXPECT_EQ(result.dwResult, XXX_E_BADFORMAT);
      EXPECT_EQ(result.strMessage, c.pszMessage);
      EXPECT_TRUE(result.output.empty());
    }
  }
}

}  // namespace

namespace {

// A document whose one visual set announces the given number of items
// (six digits, so that the document's size does not depend on it).
std::string VisualSetDocument(int iCount) {
  char count[16];
  std::snprintf(count, sizeof(count), "%06d", iCount);
  return std::string("<?xml version=\"1.0\"?>\n<root><Main pid=\"16777216\"><EntityTypes pid=\"17301504\">"
                     "<iNumEntityTypes nid=\"1000\" value=\"1\"/><EntityType pid=\"5000\"><vsDefault pid=\"3000\">"
                     "<iNumItems nid=\"30\" value=\"") +
         count + "\"/></vsDefault></EntityType></EntityTypes></Main></root>\n";
}

// The one entity type counts too: its items may number the size less one.
TEST(Converter, ShellCountsTogetherStayWithinTheSizeOfTheInput) {
  const int size = static_cast<int>(VisualSetDocument(0).size());
  EXPECT_EQ(Convert(FromText(VisualSetDocument(size - 1)), EGameOrcForm::Xml).dwResult, 0u);
  const SConverted past = Convert(FromText(VisualSetDocument(size)), EGameOrcForm::Xml);
  EXPECT_EQ(past.dwResult, XXX_E_BADFORMAT);
  EXPECT_TRUE(past.output.empty());
}

}  // namespace
