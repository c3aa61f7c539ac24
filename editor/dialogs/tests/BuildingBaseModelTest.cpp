// The building-base editor's records on entity types made in memory: the
// listed types and their folders, the marks, the leaf clipboard, the
// footprint fill, and the table made from the leaves, read back by the
// game's reader and compared with a document written by hand.
#include "editor/dialogs/BuildingBaseModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/BuildingBaseTable.h"

namespace fs = std::filesystem;

namespace {

// A 16 x 16 test map: 17 x 17 vertices, the origin at (8, 8).
constexpr int kGrid = 17;

// Gives each test a small type array and an empty base table. Keep, Farm and Pit are listed
// buildings. Hidden is a building with the not-listed flag, and Soldier has a type class other
// than 2, so each of the two reasons for leaving a type out has its own example.
class BuildingBaseModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Indices 0 to 2 stay default-made, and the named types take 3 to 7.
    types.resize(8);
    Building(3, 301, "Keep", "Buildings\\Human");
    Building(4, 302, "Farm", "Buildings\\Human");
    Building(5, 303, "Pit", "Buildings\\Horde");
    Building(6, 304, "Hidden", "Buildings\\Horde");
    types[6].dwFlags = kBaseTypeNotListed;
    Building(7, 305, "Soldier", "Units");
    // Must follow the Building call, which sets cType to 2.
    types[7].cType = 1;
  }
  void Building(int index, DWORD id, const char* name, const char* group) {
    SEntityType& t = types[static_cast<std::size_t>(index)];
    t.etiIndex.dwUniqueId = id;
    t.szShowName = name;
    t.strGroupName = group;
    t.bShowGroupInScenarioEditor = 1;
    t.cType = 2;
  }
  // The last valid index, not the count: 7 for the 8 entries. Fill and Collect both take it in
  // this form.
  int Highest() const { return static_cast<int>(types.size()) - 1; }
  // Looks at building records only, so a folder or leaf with the same text cannot match. Returns
  // -1 when the building is not in the tree.
  int BuildingRecord(BuildingBaseModel& model, const char* name) {
    for (std::size_t i = 0; i < model.Items().size(); ++i)
      if (model.Items()[i].kind == kBaseItemBuilding && model.Items()[i].text == name) return static_cast<int>(i);
    return -1;
  }
  // One painted vertex, as the tool hands its marks over.
  static void Paint(BuildingBaseModel& model, int leaf, int x, int y) {
    // The grid is stored row by row, 17 vertices to a row, so vertex (9, 7) is at 9 + 7 * 17 =
    // 128.
    std::vector<BYTE> cells(kGrid * kGrid, 0);
    cells[static_cast<std::size_t>(x + y * kGrid)] = 0xFF;
    model.SetLeafCells(leaf, cells.data(), kGrid, kGrid);
  }

  std::vector<SEntityType> types;
  CBuildingBaseTable table;
};

TEST_F(BuildingBaseModelTest, OnlyListedBuildingsAppearUnderTheirGroupFolders) {
  BuildingBaseModel model(kGrid, kGrid);
  model.Fill(types.data(), Highest(), table);
  std::vector<std::string> shown;
  // Season, position and placeholder records are filtered out. Each remaining record is written as
  // its direct parent's text and its own, so "Human/Keep" stands for Buildings, Human, Keep, and
  // the top folder has no prefix.
  for (const SBaseTreeItem& item : model.Items())
    if (item.kind == kBaseItemFolder || item.kind == kBaseItemBuilding)
      shown.push_back((item.parent >= 0 ? model.Item(item.parent).text + "/" : "") + item.text);
  // Folders appear where their first listed building needs them, and buildings keep the order of
  // the type array. Hidden, Soldier and the folder "Units" must not show up.
  EXPECT_EQ(shown, (std::vector<std::string>{"Buildings", "Buildings/Human", "Human/Keep", "Human/Farm",
                                             "Buildings/Horde", "Horde/Pit"}));
  const int keep = BuildingRecord(model, "Keep");
  // Season 2 and position 3, both counted from 0, are the leaf whose texts are checked next.
  const int leaf = model.Leaf(keep, 2, 3);
  ASSERT_GT(leaf, 0);
  EXPECT_EQ(model.Item(leaf).text, "Pos. XY");
  EXPECT_EQ(model.Item(model.Item(leaf).parent).text, "Winter");
  EXPECT_EQ(model.Item(leaf).terrain, kBaseTerrainHuman);
  EXPECT_EQ(model.Item(leaf).grid.size(), std::size_t(kGrid * kGrid));
  // 1 placeholder, 3 folders, and per building 1 + 4 + 16 records.
  EXPECT_EQ(model.Items().size(), 1u + 3u + 3u * 21u);
}

TEST_F(BuildingBaseModelTest, PaintingOneCellMarksTheLeafItsSeasonAndTheBuildingAlone) {
  BuildingBaseModel model(kGrid, kGrid);
  model.Fill(types.data(), Highest(), table);
  const int keep = BuildingRecord(model, "Keep");
  // The table is empty, so nothing may be marked before the painting; otherwise the checks below
  // would prove nothing.
  for (const SBaseTreeItem& item : model.Items()) EXPECT_FALSE(item.marked) << item.text;
  const int leaf = model.Leaf(keep, 1, 2);
  Paint(model, leaf, 9, 7);
  EXPECT_TRUE(model.Item(leaf).marked);
  EXPECT_TRUE(model.Item(model.Item(leaf).parent).marked);
  EXPECT_TRUE(model.Item(keep).marked);
  // The neighbours that must stay unmarked: another position of the same season, the same
  // position's parent in another season, and another building.
  EXPECT_FALSE(model.Item(model.Leaf(keep, 1, 1)).marked);
  EXPECT_FALSE(model.Item(model.Item(model.Leaf(keep, 0, 2)).parent).marked);
  EXPECT_FALSE(model.Item(BuildingRecord(model, "Farm")).marked);
  // Marks climb from the leaf to its season and building and stop there, so the folders above stay
  // unmarked.
  for (const SBaseTreeItem& item : model.Items())
    if (item.kind == kBaseItemFolder) EXPECT_FALSE(item.marked);
  // Clearing the only painted leaf must take the mark off the building too, so marks follow the
  // cells and do not merely accumulate.
  model.Clear(leaf);
  EXPECT_FALSE(model.Item(keep).marked);
}

TEST_F(BuildingBaseModelTest, PasteBeforeAnyCopyLeavesNoCellAndTerrainHuman) {
  BuildingBaseModel model(kGrid, kGrid);
  model.Fill(types.data(), Highest(), table);
  const int leaf = model.Leaf(BuildingRecord(model, "Pit"), 0, 0);
  // The leaf gets a cell and a terrain other than human first, so the empty grid and human terrain
  // checked below can only come from Paste.
  Paint(model, leaf, 4, 4);
  model.SetTerrain(leaf, kBaseTerrainHorde);
  model.Paste(leaf);
  EXPECT_EQ(model.Item(leaf).grid, std::vector<BYTE>(kGrid * kGrid, 0));
  EXPECT_EQ(model.Item(leaf).terrain, kBaseTerrainHuman);
  EXPECT_FALSE(model.Item(leaf).marked);
  // A copy then carries cells and terrain to another leaf.
  Paint(model, leaf, 5, 6);
  model.SetTerrain(leaf, kBaseTerrainDaravezaz);
  model.Copy(leaf);
  // The target differs from the source in building, season and position, so a paste is not tied to
  // where the copy was made.
  const int other = model.Leaf(BuildingRecord(model, "Keep"), 3, 1);
  model.Paste(other);
  EXPECT_EQ(model.Item(other).grid, model.Item(leaf).grid);
  EXPECT_EQ(model.Item(other).terrain, kBaseTerrainDaravezaz);
  EXPECT_TRUE(model.Item(other).marked);
}

TEST_F(BuildingBaseModelTest, SpaceFillsTheSameVerticesForAllFourPositions) {
  BuildingBaseModel model(kGrid, kGrid);
  model.Fill(types.data(), Highest(), table);
  const int keep = BuildingRecord(model, "Keep");
  // Footprint cells are offsets from the origin vertex (8, 8), and the third one checks a negative
  // offset.
  const std::vector<POINT> footprint = {{0, 0}, {1, 0}, {-1, 2}};
  for (int p = 0; p < 4; ++p) model.FillFootprint(model.Leaf(keep, 0, p), footprint);
  const std::vector<BYTE>& first = model.Item(model.Leaf(keep, 0, 0)).grid;
  for (int p = 1; p < 4; ++p) EXPECT_EQ(model.Item(model.Leaf(keep, 0, p)).grid, first) << p;
  // 2 x 2 vertices per cell: (8..10, 8..9) and (7..8, 10..11).
  int marked = 0;
  // Each filled vertex holds 1, so the sum of the bytes is the number of vertices. The first two
  // cells share the two vertices at x = 9, giving 4 + 4 - 2 = 6, and the third cell lies apart and
  // adds 4.
  for (BYTE b : first) marked += b;
  EXPECT_EQ(marked, 6 + 4);
  // Corners of the filled areas: (8, 8) and (10, 9) end the joined cells, and (7, 11) belongs to
  // the third. The vertex (11, 8) lies just past the joined cells and must stay 0.
  EXPECT_EQ(first[8 + 8 * kGrid], 1);
  EXPECT_EQ(first[10 + 9 * kGrid], 1);
  EXPECT_EQ(first[7 + 11 * kGrid], 1);
  EXPECT_EQ(first[11 + 8 * kGrid], 0);
}

// The document the game reads for the leaves painted below, written by
// hand from the layout: "iNumItems" (10), one "Item" (20) per building with
// its type id (10), its seasons (20 + 10 s) and positions (10 + 10 p), each
// with "TerrainType" (10), "iNumCoordinates" (20) and its "Coordinate"
// blocks (30) of signed offsets x (10) and y (20), a zero left out.
const char kExpectedBases[] = R"(<?xml version="1.0"?>
<root>
  <iNumItems nid="10" value="2"/>
  <Item pid="20">
    <dwEntityTypeUniqueId nid="10" value="301"/>
    <Fall pid="30">
      <PosY pid="30">
        <TerrainType nid="10" value="0"/>
        <iNumCoordinates nid="20" value="2"/>
        <Coordinate pid="30"><x nid="10" value="1"/><y nid="20" value="-1"/></Coordinate>
        <Coordinate pid="30"/>
      </PosY>
    </Fall>
  </Item>
  <Item pid="20">
    <dwEntityTypeUniqueId nid="10" value="303"/>
    <Summer pid="20">
      <Pos pid="10">
        <TerrainType nid="10" value="1"/>
        <iNumCoordinates nid="20" value="1"/>
        <Coordinate pid="30"><x nid="10" value="-8"/><y nid="20" value="8"/></Coordinate>
      </Pos>
    </Summer>
  </Item>
</root>
)";

// Compares items and cells by index, so their order matters. The counts use ASSERT because the
// loops index both tables by them. A failed ASSERT leaves this helper only, and the calling test
// goes on.
void ExpectSameTables(const CBuildingBaseTable& a, const CBuildingBaseTable& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (int i = 0; i < a.GetCount(); ++i) {
    EXPECT_EQ(a.GetAt(i)->dwEntityTypeUniqueId, b.GetAt(i)->dwEntityTypeUniqueId);
    for (int s = 0; s < kBuildingBaseSeasons; ++s)
      for (int v = 0; v < kBuildingBaseVariants; ++v) {
        const SBuildingBaseList& x = a.GetAt(i)->aSeasons[s].aLists[v];
        const SBuildingBaseList& y = b.GetAt(i)->aSeasons[s].aLists[v];
        ASSERT_EQ(x.GetCount(), y.GetCount()) << i << " " << s << " " << v;
        // The terrain of an empty list is not compared: the expected document has no element for
        // an unpainted position, so there is no stored terrain to match.
        if (x.IsEmpty()) continue;
        EXPECT_EQ(x.TerrainType, y.TerrainType);
        for (int c = 0; c < x.GetCount(); ++c) {
          EXPECT_EQ(x.Cells[std::size_t(c)].x, y.Cells[std::size_t(c)].x);
          EXPECT_EQ(x.Cells[std::size_t(c)].y, y.Cells[std::size_t(c)].y);
        }
      }
  }
}

TEST_F(BuildingBaseModelTest, TheSavedTableHoldsOneItemPerPaintedBuildingAsTheGameReadsIt) {
  BuildingBaseModel model(kGrid, kGrid);
  model.Fill(types.data(), Highest(), table);
  const int keep = BuildingRecord(model, "Keep");
  // Season 1 and position 2 correspond to the elements Fall and PosY of the expected document.
  const int keepLeaf = model.Leaf(keep, 1, 2);
  std::vector<BYTE> cells(kGrid * kGrid, 0);
  // Offsets are taken from the origin (8, 8): vertex (9, 7) becomes (1, -1), and (8, 8) becomes
  // (0, 0), which is the Coordinate block without children. The cells are expected in grid order,
  // index 128 before 144.
  cells[9 + 7 * kGrid] = 0xFF;
  cells[8 + 8 * kGrid] = 0xFF;
  model.SetLeafCells(keepLeaf, cells.data(), kGrid, kGrid);
  model.SetTerrain(keepLeaf, kBaseTerrainHorde);
  // A corner of the grid, which gives the offset (-8, 8). The terrain is left alone, so Pit is
  // expected with the default human value 1 against Keep's 0.
  Paint(model, model.Leaf(BuildingRecord(model, "Pit"), 0, 0), 0, 16);
  // A stale item from before goes.
  table.Append(999);
  // No type in the array has the id 999, so Collect drops that item, and just Keep and Pit remain.
  model.Collect(table, types.data(), Highest());
  // The table goes through its saved bytes and the game's reader, so the comparison covers the
  // written file and not only the table in memory.
  const std::vector<BYTE> written = table.SaveToMemory();
  CBuildingBaseTable read;
  ASSERT_EQ(read.LoadFromMemory(written.data(), static_cast<DWORD>(written.size())), XXX_OK);
  CBuildingBaseTable expected;
  // The length leaves out the string's terminating null.
  ASSERT_EQ(expected.LoadFromMemory(kExpectedBases, static_cast<DWORD>(std::strlen(kExpectedBases))), XXX_OK);
  ExpectSameTables(read, expected);
  // Opened again, the editor shows the same cells.
  BuildingBaseModel again(kGrid, kGrid);
  // Filled from the table that was read back, which closes the circle: cells to offsets, to bytes,
  // and back to the same cells and marks.
  again.Fill(types.data(), Highest(), read);
  EXPECT_EQ(again.Item(again.Leaf(BuildingRecord(again, "Keep"), 1, 2)).grid, model.Item(keepLeaf).grid);
  EXPECT_EQ(again.Item(again.Leaf(BuildingRecord(again, "Keep"), 1, 2)).terrain, kBaseTerrainHorde);
  EXPECT_TRUE(again.Item(BuildingRecord(again, "Pit")).marked);
  EXPECT_FALSE(again.Item(BuildingRecord(again, "Farm")).marked);
}

// A base stored for a type the panel leaves out (flagged, or a unit) has
// no leaf to be made again from: saving keeps it whole, after the panel's.
TEST_F(BuildingBaseModelTest, TheBasesOfTypesThePanelDoesNotListAreKeptAsTheyWere) {
  SBuildingBaseItem* hidden = table.Append(304);
  // The offset 40 would be vertex 48, far outside the 17 x 17 grid, so this cell could not survive
  // a trip through a leaf. Finding it unchanged shows that the item itself was kept.
  hidden->aSeasons[2].aLists[1].Cells = {{40, -3}, {0, 0}};
  hidden->aSeasons[2].aLists[1].TerrainType = 4;
  table.Append(305)->aSeasons[0].aLists[0].Cells = {{1, 1}};
  // A listed type's stored base comes from its leaves: cleared there, gone.
  table.Append(302)->aSeasons[0].aLists[0].Cells = {{0, 1}};
  BuildingBaseModel model(kGrid, kGrid);
  model.Fill(types.data(), Highest(), table);
  // Farm's stored base was loaded into this leaf by Fill. Once it is cleared, Farm has no painted
  // leaf left, and Collect makes no item for it.
  model.Clear(model.Leaf(BuildingRecord(model, "Farm"), 0, 0));
  // Painting the origin vertex gives Keep the offset (0, 0) and so a new item, although the table
  // held none for 301.
  Paint(model, model.Leaf(BuildingRecord(model, "Keep"), 0, 0), 8, 8);
  model.Collect(table, types.data(), Highest());
  ASSERT_EQ(table.GetCount(), 3);
  // The item made from the leaves comes first, then the kept ones in their earlier order.
  EXPECT_EQ(table.GetAt(0)->dwEntityTypeUniqueId, 301u);
  EXPECT_EQ(table.GetAt(1)->dwEntityTypeUniqueId, 304u);
  EXPECT_EQ(table.GetAt(2)->dwEntityTypeUniqueId, 305u);
  const SBuildingBaseList& kept = table.GetAt(1)->aSeasons[2].aLists[1];
  ASSERT_EQ(kept.GetCount(), 2);
  EXPECT_EQ(kept.Cells[0].x, 40);
  EXPECT_EQ(kept.Cells[0].y, -3);
  EXPECT_EQ(kept.TerrainType, 4u);
  EXPECT_EQ(table.FindBuildingBase(302), nullptr);
}

TEST_F(BuildingBaseModelTest, SavingIntoAFolderThatCannotTakeTheFileFailsAndKeepsTheTable) {
  // The process id keeps test runs at the same time apart, and the folder is emptied first in case
  // an earlier run left files under the same id.
  const fs::path folder = fs::temp_directory_path() / ("vorna-bases-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  table.Append(301)->aSeasons[0].aLists[0].Cells.push_back({1, 2});
  // The folder is passed without a trailing slash, and the file must still land inside it, where
  // it is read next.
  EXPECT_EQ(SaveBuildingBaseFile(table, folder.string().c_str()), XXX_OK);
  std::ifstream in(folder / kBuildingBaseFileName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CBuildingBaseTable read;
  ASSERT_EQ(read.LoadFromMemory(text.data(), static_cast<DWORD>(text.size())), XXX_OK);
  ExpectSameTables(read, table);
  // A plain file where the folder should be: the write fails.
  const fs::path notFolder = folder / "plain";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next save.
  std::ofstream(notFolder) << "x";
  // The target path runs through a regular file as if it were a directory, so it cannot be opened,
  // and the save must report that with a code other than XXX_OK.
  EXPECT_NE(SaveBuildingBaseFile(table, (notFolder.string() + "/").c_str()), XXX_OK);
  EXPECT_EQ(table.GetCount(), 1);
  fs::remove_all(folder);
}

}  // namespace
