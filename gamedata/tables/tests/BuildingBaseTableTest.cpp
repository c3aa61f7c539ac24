#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/entities/EntityType.h"

namespace {

// Written by hand from the keyed form: item 7 with a Summer block (its
// "Pos" list of terrain 2 and two cells, each with one value left out) and
// an empty Winter block; item 8 without blocks; an unknown id at each level.
const char kBaseFixture[] = R"(<?xml version="1.0"?>
<root>
  <iNumItems nid="10" value="2"/>
  <Item pid="20">
    <dwEntityTypeUniqueId nid="10" value="7"/>
    <Unknown nid="99" value="1"/>
    <Summer pid="20">
      <Pos pid="10">
        <TerrainType nid="10" value="2"/>
        <iNumCoordinates nid="20" value="2"/>
        <Coordinate pid="30"><x nid="10" value="-1"/></Coordinate>
        <Coordinate pid="30"><y nid="20" value="3"/><z nid="30" value="9"/></Coordinate>
      </Pos>
      <PosXY pid="40">
        <iNumCoordinates nid="20" value="1"/>
        <Coordinate pid="30"><x nid="10" value="4"/><y nid="20" value="-2"/></Coordinate>
      </PosXY>
    </Summer>
    <Winter pid="40"/>
  </Item>
  <Item pid="20">
    <dwEntityTypeUniqueId nid="10" value="8"/>
  </Item>
  <Later pid="30"><Item pid="20"/></Later>
</root>
)";

DWORD BaseLoad(CBuildingBaseTable& table, const std::string& text) {
  return table.LoadFromMemory(text.data(), static_cast<DWORD>(text.size()));
}

std::vector<SEntityType> BaseTypes(std::initializer_list<DWORD> ids) {
  std::vector<SEntityType> types(ids.size());
  std::size_t i = 0;
  for (DWORD id : ids) types[i++].etiIndex.dwUniqueId = id;
  return types;
}

// Same items, blocks, lists and cells.
bool BaseSame(const CBuildingBaseTable& a, const CBuildingBaseTable& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (int i = 0; i < a.GetCount(); ++i) {
    const SBuildingBaseItem& x = *a.GetAt(i);
    const SBuildingBaseItem& y = *b.GetAt(i);
    if (x.dwEntityTypeUniqueId != y.dwEntityTypeUniqueId) return false;
    for (int s = 0; s < kBuildingBaseSeasons; ++s)
      for (int v = 0; v < kBuildingBaseVariants; ++v) {
        const SBuildingBaseList& l = x.aSeasons[s].aLists[v];
        const SBuildingBaseList& m = y.aSeasons[s].aLists[v];
        if (l.TerrainType != m.TerrainType || l.Cells.size() != m.Cells.size()) return false;
        for (std::size_t c = 0; c < l.Cells.size(); ++c)
          if (l.Cells[c].x != m.Cells[c].x || l.Cells[c].y != m.Cells[c].y) return false;
      }
  }
  return true;
}

}  // namespace

TEST(BuildingBaseTable, ReadsTheKeyedForm) {
  CBuildingBaseTable table;
  ASSERT_EQ(BaseLoad(table, kBaseFixture), XXX_OK);
  ASSERT_EQ(table.GetCount(), 2);
  const SBuildingBaseItem* item = table.FindBuildingBase(7);
  ASSERT_NE(item, nullptr);
  const SBuildingBaseList& pos = item->aSeasons[0].aLists[0];
  EXPECT_EQ(pos.TerrainType, 2u);
  ASSERT_EQ(pos.GetCount(), 2);
  EXPECT_EQ(pos.Cells[0].x, -1);
  EXPECT_EQ(pos.Cells[0].y, 0);
  EXPECT_EQ(pos.Cells[1].x, 0);
  EXPECT_EQ(pos.Cells[1].y, 3);
  // A list without "TerrainType" keeps the default 1.
  EXPECT_EQ(item->aSeasons[0].aLists[3].TerrainType, 1u);
  EXPECT_EQ(item->aSeasons[0].aLists[3].Cells[0].y, -2);
  EXPECT_TRUE(item->aSeasons[0].aLists[1].IsEmpty());
  EXPECT_TRUE(item->aSeasons[2].IsEmpty());
  EXPECT_TRUE(table.FindBuildingBase(8)->IsEmpty());
  EXPECT_EQ(table.FindBuildingBase(9), nullptr);
  // A second load appends.
  ASSERT_EQ(BaseLoad(table, kBaseFixture), XXX_OK);
  EXPECT_EQ(table.GetCount(), 4);
}

TEST(BuildingBaseTable, SeasonsFallBackToSummerAndEmptyVariantsToPos) {
  CBuildingBaseTable table;
  ASSERT_EQ(BaseLoad(table, kBaseFixture), XXX_OK);
  std::vector<SEntityType> types = BaseTypes({7, 8, 9});
  const SBuildingBaseBlock& summer = table.FindBuildingBase(7)->aSeasons[0];
  for (int season = 0; season < kBuildingBaseSeasons; ++season) {
    table.AssignBuildingBases(types.data(), 3, season);
    EXPECT_EQ(table.FindTypeBase(&types[0], 1, 0), &summer.aLists[0]) << season;
    EXPECT_EQ(table.FindTypeBase(&types[0], 1, 3), &summer.aLists[3]) << season;
    // "PosX" and "PosY" are empty: "Pos" stands in.
    EXPECT_EQ(table.FindTypeBase(&types[0], 1, 1), &summer.aLists[0]) << season;
    EXPECT_EQ(table.FindTypeBase(&types[0], 1, 2), &summer.aLists[0]) << season;
    EXPECT_EQ(table.FindTypeBase(&types[1], 1, 0), nullptr) << season;  // item without blocks
    EXPECT_EQ(table.FindTypeBase(&types[2], 1, 0), nullptr) << season;  // no item
  }
  // Only the first reference is assigned; other kinds find nothing.
  for (int kind : {0, 2, 3, 4}) EXPECT_EQ(table.FindTypeBase(&types[0], kind, 0), nullptr) << kind;
  // A season block of its own is taken over Summer.
  table.FindBuildingBase(7)->aSeasons[2].aLists[0].Cells.push_back({5, 5});
  table.AssignBuildingBases(types.data(), 3, 2);
  EXPECT_EQ(table.FindTypeBase(&types[0], 1, 0), &table.FindBuildingBase(7)->aSeasons[2].aLists[0]);
  // PosXY of the winter block is empty: its own Pos, not Summer's PosXY.
  EXPECT_EQ(table.FindTypeBase(&types[0], 1, 3), &table.FindBuildingBase(7)->aSeasons[2].aLists[0]);
  // A player's own copy of the type (another array, the same unique id)
  // finds the same bases.
  SEntityType copy;
  copy.etiIndex.dwUniqueId = 7;
  EXPECT_EQ(table.FindTypeBase(&copy, 1, 0), &table.FindBuildingBase(7)->aSeasons[2].aLists[0]);
  // An item naming a type the assigned array lacks gives no reference, and
  // the next assignment clears the earlier ones.
  table.AssignBuildingBases(types.data() + 1, 2, 0);
  EXPECT_EQ(table.FindTypeBase(&copy, 1, 0), nullptr);
  EXPECT_EQ(table.FindTypeBase(&types[0], 1, 0), nullptr);
}

TEST(BuildingBaseTable, SavedAndReadBackIsTheSameExceptEmptyBlocksAndLists) {
  CBuildingBaseTable table;
  ASSERT_EQ(BaseLoad(table, kBaseFixture), XXX_OK);
  SBuildingBaseItem* extra = table.Append(11);
  extra->aSeasons[3].aLists[2].Cells = {{-300, 300}, {0, 0}, {32767, -32768}};
  extra->aSeasons[3].aLists[2].TerrainType = 4;
  extra->aSeasons[1].aLists[1].TerrainType = 3;  // no cells: not stored
  CBuildingBaseTable back;
  const std::vector<BYTE> saved = table.SaveToMemory();
  ASSERT_EQ(back.LoadFromMemory(saved.data(), static_cast<DWORD>(saved.size())), XXX_OK);
  extra->aSeasons[1].aLists[1].TerrainType = 1;
  EXPECT_TRUE(BaseSame(table, back));
  // An empty table writes no item count and reads back empty.
  CBuildingBaseTable empty, emptyBack;
  const std::vector<BYTE> none = empty.SaveToMemory();
  EXPECT_EQ(std::string(none.begin(), none.end()).find("iNumItems"), std::string::npos);
  ASSERT_EQ(emptyBack.LoadFromMemory(none.data(), static_cast<DWORD>(none.size())), XXX_OK);
  EXPECT_EQ(emptyBack.GetCount(), 0);
}

TEST(BuildingBaseTable, SavesToAFolderAsBuildingBaseXml) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorna-bases-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  CBuildingBaseTable table;
  ASSERT_EQ(BaseLoad(table, kBaseFixture), XXX_OK);
  ASSERT_EQ(table.SaveBuildingBases(folder.string().c_str()), XXX_OK);
  std::ifstream in(folder / "BuildingBase.xml", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CBuildingBaseTable back;
  EXPECT_EQ(BaseLoad(back, text), XXX_OK);
  EXPECT_TRUE(BaseSame(table, back));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // A folder that does not exist: the file layer's failure.
  EXPECT_NE(table.SaveBuildingBases((folder / "missing" / "deeper").string().c_str()), XXX_OK);
}

TEST(BuildingBaseTable, DamagedDocumentsAreRefusedAndAddNothing) {
  CBuildingBaseTable table;
  ASSERT_EQ(BaseLoad(table, kBaseFixture), XXX_OK);
  const char* const damaged[] = {
      "",
      "<root><Item pid=\"20\">",
      "<other/>",
      "<root><Item pid=\"x\"/></root>",
      "<root><Item pid=\"20\"><Summer pid=\"0\"/></Item></root>",
  };
  for (const char* text : damaged) {
    EXPECT_EQ(BaseLoad(table, text), XXX_E_BADFORMAT) << text;
    EXPECT_EQ(table.GetCount(), 2) << text;
  }
  // Values where blocks belong and blocks where values belong are passed over.
  ASSERT_EQ(BaseLoad(table, "<root><Item nid=\"20\" value=\"1\"/><iNumItems pid=\"10\"><a nid=\"1\" value=\"2\"/>"
                            "</iNumItems><Item pid=\"20\"><dwEntityTypeUniqueId pid=\"10\"/><Summer nid=\"20\" "
                            "value=\"3\"/></Item></root>"),
            XXX_OK);
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_TRUE(table.GetAt(2)->IsEmpty());
}

TEST(BuildingBaseTable, CountsReserveNoMoreThanTheDocumentCanHold) {
  // The limit is the document's size over 8: a count up to it is reserved,
  // a larger one stops there.
  auto document = [](const std::string& items, const std::string& coordinates) {
    std::string text = "<root><iNumItems nid=\"10\" value=\"" + items +
                       "\"/><Item pid=\"20\"><Summer pid=\"20\"><Pos pid=\"10\"><iNumCoordinates nid=\"20\" value=\"" +
                       coordinates + "\"/><Coordinate pid=\"30\"/></Pos></Summer></Item></root>";
    text.resize(800, ' ');  // limit 100
    return text;
  };
  struct SCase {
    const char* items;
    const char* coordinates;
    std::size_t itemCapacity;
    std::size_t cellCapacity;
  };
  const SCase cases[] = {
      {"100", "100", 100, 100},
      {"101", "101", 100, 100},
      {"4294967295", "4294967295", 100, 100},
      {"3", "2", 3, 2},
  };
  for (const SCase& c : cases) {
    CBuildingBaseTable table;
    ASSERT_EQ(BaseLoad(table, document(c.items, c.coordinates)), XXX_OK);
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetCapacity(), c.itemCapacity) << c.items;
    EXPECT_EQ(table.GetAt(0)->aSeasons[0].aLists[0].Cells.capacity(), c.cellCapacity) << c.coordinates;
    EXPECT_EQ(table.GetAt(0)->aSeasons[0].aLists[0].GetCount(), 1);
  }
}

TEST(BuildingBaseTable, MissingFileLoadsNothingWithoutError) {
  CBuildingBaseTable table;
  EXPECT_EQ(table.LoadBuildingBases(), XXX_OK);
  EXPECT_EQ(table.GetCount(), 0);
}
