/*
 * Feeds text maps from memory to the loader and checks the size, codes and name that come out,
 * along with the inputs that must give no map. The fixture installs LoadTextMapFile as the
 * data-file loader, so the reader's opens are answered from the TextMapFiles table. The table is
 * emptied before and after each test, and the loader is removed at the end so that it does not
 * outlast the test. Loaded maps go into a unique_ptr because the caller owns them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/map/Map.h"
#include "world/math/DataTextReader.h"
#include "world/textmaps/TextMap.h"

namespace {

// The files the data-file reader serves while a test runs.
std::map<std::string, std::string>& TextMapFiles() {
  // The loader callback has no context argument, so it and the tests share this one table.
  static std::map<std::string, std::string> files;
  return files;
}

bool LoadTextMapFile(const char* relativePath, std::string* bytes) {
  // Paths are compared byte for byte, so case and backslashes must match the key exactly.
  const auto found = TextMapFiles().find(relativePath);
  if (found == TextMapFiles().end()) return false;
  *bytes = found->second;
  return true;
}

class TextMap : public ::testing::Test {
 protected:
  void SetUp() override {
    TextMapFiles().clear();
    SetDataFileLoader(&LoadTextMapFile);
  }
  void TearDown() override {
    SetDataFileLoader(nullptr);
    TextMapFiles().clear();
  }
  std::unique_ptr<CMap> Load(const std::string& text, const char* name = "bridge") {
    // Each call overwrites the same entry, so one test can load several texts in turn.
    TextMapFiles()["Game Data\\bridges\\t.txt"] = text;
    return std::unique_ptr<CMap>(TextMapFormat("Game Data\\bridges\\t.txt", name));
  }
  // The coordinates are grid cells, two per map cell each way. GetCell answers null outside the
  // grid, so this must be asked only for stored cells.
  static BYTE Code(const CMap& map, LONG x, LONG y) { return map.m_pMapGrid->GetCell(0, x, y)->ucTerrainClass; }
};

TEST_F(TextMap, FourByTwoGivesATwoByOneMapWithTheRowsCodes) {
  const auto map = Load("4,2\n0120\n3333\n", "BridgeA");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_iWidth, 2);
  EXPECT_EQ(map->m_iHeight, 1);
  ASSERT_NE(map->m_pMapGrid, nullptr);
  EXPECT_EQ(map->m_pMapGrid->m_dwColumns, 4u);
  EXPECT_EQ(map->m_pMapGrid->m_dwRows, 2u);
  const BYTE expected[2][4] = {{0, 1, 2, 0}, {3, 3, 3, 3}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(Code(*map, x, y), expected[y][x]) << x << "," << y;
  EXPECT_STREQ(map->m_szName, "BridgeA");
}

TEST_F(TextMap, BlanksBeforeTheSizeAndTheRowsAndAfterTheWordAreAllowed) {
  // Only the first word of a row counts, so " comment" is dropped and the codes stay 0120.
  const auto map = Load("  4,2\r\n   0120 comment\r\n\t3333\r\n");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Code(*map, 1, 0), 1);
  EXPECT_EQ(Code(*map, 3, 1), 3);
}

TEST_F(TextMap, OddSizesCheckTheLastColumnAndRowButStoreNoCellsForThem) {
  // Sizes 5 and 3 halve to 2 and 1, leaving 4 columns and 2 rows of cells: the 8 in the second row
  // is the last one stored, and column 4 has no cell.
  const auto map = Load("5,3\n01234\n56789\n99999\n");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_iWidth, 2);
  EXPECT_EQ(map->m_iHeight, 1);
  EXPECT_EQ(Code(*map, 3, 1), 8);
  EXPECT_EQ(map->m_pMapGrid->GetCell(0, 4, 0), nullptr);
}

TEST_F(TextMap, ALongNameIsCutToTheNameField) {
  const std::string name(100, 'n');
  const auto map = Load("2,2\n00\n00\n", name.c_str());
  ASSERT_NE(map, nullptr);
  // One character less than the field, which leaves room for the terminating null.
  EXPECT_EQ(std::string(map->m_szName), std::string(sizeof(map->m_szName) - 1, 'n'));
}

TEST_F(TextMap, TheLargestSizeIsReadAndOnePastItIsRefused) {
  std::string rows;
  for (int y = 0; y < 255; ++y) rows += std::string(255, '1') + "\n";
  auto map = Load("255,255\n" + rows);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_iWidth, 127);
  // 255 / 2 is 127 map cells, hence 254 grid columns and rows, and 253 is the last stored index.
  EXPECT_EQ(Code(*map, 253, 253), 1);
  map.reset();
  EXPECT_EQ(Load("256,2\n" + std::string(256, '1') + "\n" + std::string(256, '1') + "\n"), nullptr);
  // The rows need no line breaks here, because a height of 256 is refused before any row is read.
  EXPECT_EQ(Load("2,256\n" + std::string(256 * 3, '1')), nullptr);
}

TEST_F(TextMap, BadFilesGiveNoMap) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no comma", "4 2\n0000\n0000\n"},
      {"width 1", "1,2\n0\n0\n"},
      {"height 1", "4,1\n0000\n"},
      {"negative", "-4,2\n0000\n0000\n"},
      {"huge", "4,99999999999\n0000\n"},
      {"row missing", "4,2\n0000\n"},
      {"row short", "4,2\n0000\n000\n"},
      {"blank row", "4,2\n0000\n   \n"},
      {"row past the buffer", "4,2\n0000\n" + std::string(256, '0') + "\n"},
      {"letter", "4,2\n0000\n00a0\n"},
      {"sign", "4,2\n0000\n-000\n"},
  };
  // Each text breaks one rule. The 256-character row fails although the width is only 4, and
  // "-000" has the right length but fails at the digit check.
  for (const Case& c : cases) EXPECT_EQ(Load(c.text), nullptr) << c.what;
  EXPECT_EQ(TextMapFormat("Game Data\\bridges\\missing.txt", "x"), nullptr);
  EXPECT_EQ(TextMapFormat(nullptr, "x"), nullptr);
}

TEST_F(TextMap, BridgeMapsOpenOnlyPlainNamesBelowTheBridgeFolder) {
  TextMapFiles()["Game Data\\bridges\\Stone"] = "2,2\n11\n11\n";
  // This entry exists in the table, so a null answer for "..\secret" comes from the name check and
  // not from a file that cannot be found.
  TextMapFiles()["Game Data\\bridges\\..\\secret"] = "2,2\n11\n11\n";
  std::unique_ptr<CMap> map(LoadBridgeTextMap("Stone"));
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->m_szName, "Stone");
  // The caller's next step runs on the new grid.
  UpdateAllEdgeMasks(map->m_pMapGrid);
  EXPECT_EQ(Code(*map, 1, 1), 1);
  const char* refused[] = {"..\\secret", "..", "a..b", "sub\\Stone", "sub/Stone", "\\Stone", "/etc/passwd",
                           "C:Stone", "C:\\Stone", "", nullptr};
  for (const char* name : refused) {
    // The name is tested on the check and on the loader, which shows that the loader applies the
    // check. Null is replaced in the message because streaming a null char pointer is undefined.
    EXPECT_FALSE(IsPlainBridgeMapName(name)) << (name != nullptr ? name : "null");
    EXPECT_EQ(LoadBridgeTextMap(name), nullptr) << (name != nullptr ? name : "null");
  }
  EXPECT_TRUE(IsPlainBridgeMapName(std::string(63, 'b').c_str()));
  EXPECT_FALSE(IsPlainBridgeMapName(std::string(64, 'b').c_str()));
  // Single dots and underscores are part of a plain name.
  EXPECT_TRUE(IsPlainBridgeMapName("Stone.bridge_2"));
}

}  // namespace
