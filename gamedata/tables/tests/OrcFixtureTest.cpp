// Known-good bytes: "Game.orc" fixtures written by hand from the file's byte
// layout (tests/fixtures/*.hex), read and written back byte for byte, so
// that one mistake made alike in the reader and the writer cannot pass.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

#include "VornaTestPaths.h"

namespace {

// The bytes of a hex fixture: pairs of hexadecimal digits, blanks between
// them, "#" to the end of the line a comment.
Bytes ReadHexFixture(const std::string& name) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/gamedata/tests/fixtures/" + name);
  EXPECT_TRUE(in.good()) << name;
  Bytes bytes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) {
      EXPECT_EQ(word.size(), 2u) << word;
      bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

void ExpectSameBytes(const Bytes& actual, const Bytes& expected) {
  ASSERT_FALSE(expected.empty());
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  EXPECT_TRUE(i == actual.size() && i == expected.size())
      << "first difference at byte " << i << " of " << expected.size() << " (written " << actual.size() << ")";
}

constexpr DWORD kEverySection = GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES;

TEST(OrcFixture, EverySectionReadsAndWritesBackByteForByte) {
  const Bytes fixture = ReadHexFixture("GameOrcEverySection.hex");
  CGameDataTables tables;
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  tables.Reset(kEverySection);
  ASSERT_EQ(LoadImage(tables, fixture), 0u);
  ExpectSameBytes(WriteTables(tables), fixture);

  // What the bytes mean.
  ASSERT_EQ(tables.m_Races.GetCount(), 1);
  EXPECT_STREQ(tables.m_Races.GetAt(0)->szName, "Human");
  EXPECT_EQ(tables.m_Races.GetAt(0)->dwMaxHeadRoom, 0u);
  EXPECT_EQ(tables.m_Races.GetAt(0)->fXpMultiplier[0], 1.5f);
  EXPECT_EQ(tables.m_Races.GetAt(0)->fXpMultiplier[1], 1.0f);
  EXPECT_EQ(tables.m_FirstRDrFpList.GetCount(), 1);
  EXPECT_EQ(tables.m_SecondRDrFpList.GetCount(), 0);
  EXPECT_STREQ(tables.GetTexturePath(tables.m_DamageResistances.GetAt(0)->Icon.iTextureIndex), "pierce.dds");
  EXPECT_EQ(tables.m_Seasons.GetCount(), 1);
  EXPECT_EQ(tables.m_BuildPhases.GetCount(), 1);
  EXPECT_EQ(tables.m_SlotObjectLists.GetCount(), 1);
  ASSERT_EQ(tables.m_Tilesets.GetNumTerrains(), 1);
  // The fifth "BorderTexture" block goes to border list 0 and sets the
  // terrain's border flag.
  const STerrain* grass = tables.m_Tilesets.GetTerrain(0);
  ASSERT_EQ(grass->BorderTextures[0].GetCount(), 1);
  EXPECT_EQ(grass->BorderTextures[0].Items[0].dwId, 3u);
  EXPECT_EQ(grass->ucHasBorder, 1);
  EXPECT_EQ(tables.m_Tilesets.GetLevel(0)->CliffLists[0].GetCount(), 1);
  EXPECT_EQ(tables.m_Colors.GetCount(), 1);
  EXPECT_EQ(tables.m_Colors.GetAt(0)->dwColor, 0x40A0FFu);
  ASSERT_EQ(tables.m_SoundEvents.GetCount(), 1);
  auto* types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
  ASSERT_NE(types, nullptr);
  EXPECT_NE(types->FindByUniqueId(4100), nullptr);
}

}  // namespace
