// The object ground shapes: the table's rows, the turns, the choice of turn
// by facing, and writing and clearing the marks on a map.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/tools/TerrainShapes.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// Two separate bits of a cell's flag byte, so both can be set together and beside others such as
// 0x01. The expected grids below are written with them.
constexpr BYTE A = 0x40;
constexpr BYTE B = 0x10;

// Footprints are stored row by row. With a width of 8, row 4 is the bytes 32 to 39. The row must
// be less than the turn's height.
std::vector<BYTE> Row(const STerrainShapeRotation& turn, int row) {
  return std::vector<BYTE>(turn.footprint.begin() + row * turn.width, turn.footprint.begin() + (row + 1) * turn.width);
}

TEST(TerrainShapes, TheTableHoldsEachShapeOnceWithItsSizeAndRows) {
  ASSERT_EQ(TerrainShapes().size(), static_cast<size_t>(kTerrainShapeCount));
  ASSERT_EQ(TerrainShapeTypeIds().size(), TerrainShapes().size());
  const STerrainShape* descent = FindTerrainShape("Sziklalejaro");
  ASSERT_NE(descent, nullptr);
  EXPECT_EQ(descent->rotations[0].width, 8);
  EXPECT_EQ(descent->rotations[0].height, 8);
  EXPECT_EQ(descent->heightMode, kShapeLevelledGround);
  EXPECT_EQ(Row(descent->rotations[0], 4), (std::vector<BYTE>{0, 0, A, A, A, A, 0, 0}));
  for (int row : {0, 3, 5, 7}) EXPECT_EQ(Row(descent->rotations[0], row), std::vector<BYTE>(8, 0)) << row;
  // Heights belong to corners, not cells: 8 by 8 cells have 9 by 9 = 81 corners. Corner (4, 5) is
  // therefore index 5 * 9 + 4 = 49.
  ASSERT_EQ(descent->rotations[0].heights.size(), 81u);
  EXPECT_FLOAT_EQ(descent->rotations[0].heights[4 * 9 + 4], 1.0f);
  EXPECT_FLOAT_EQ(descent->rotations[0].heights[5 * 9 + 4], -1.2f);

  const STerrainShape* corner = FindTerrainShape("Varfal2_kanyar01");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->rotations[0].footprint, (std::vector<BYTE>{B, B, A, B}));
  EXPECT_EQ(corner->heightMode, kShapeFootprintOnly);
  // A shape that only marks its footprint carries no heights, so code that reads them must allow
  // for an empty list.
  EXPECT_TRUE(corner->rotations[0].heights.empty());

  const STerrainShape* ramp = FindTerrainShape("Szikla2RampaJobbC");
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->rotations[0].width, 2);
  EXPECT_EQ(ramp->rotations[0].height, 6);
  // A quarter turn swaps the sides: 2 by 6 becomes 6 by 2.
  EXPECT_EQ(ramp->rotations[1].width, 6);
  EXPECT_EQ(Row(ramp->rotations[0], 0), (std::vector<BYTE>{0, 0}));
  EXPECT_EQ(Row(ramp->rotations[0], 5), (std::vector<BYTE>{0, A}));

  const STerrainShape* hole = FindTerrainShape("Hole");
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->specialType, kHoleTypeId);
  // Both shapes cover the same cells. What sets the hole apart is its special type, which decides
  // on which maps it may be written.
  EXPECT_EQ(hole->rotations[0].footprint, FindTerrainShape("Cave_EntranceBig")->rotations[0].footprint);
  EXPECT_EQ(FindTerrainShape("Nothing of the kind"), nullptr);

  // "Creek general" is the one shape of five types.
  size_t creek = 0;
  // The type ids sit in a second table that runs parallel to the shapes, so the shape's index is
  // needed. It is found by comparing addresses, as the lookup returns a pointer into the first
  // table.
  for (size_t i = 0; i < TerrainShapes().size(); ++i)
    if (&TerrainShapes()[i] == FindTerrainShape("Creek general")) creek = i;
  EXPECT_EQ(TerrainShapeTypeIds()[creek],
            (std::vector<DWORD>{123410023, 123410019, 123410025, 123410017, 123410033}));
}

TEST(TerrainShapes, TheFacingPicksItsQuarterTurn) {
  const struct {
    float facing;
    int turn;
  } cases[] = {{0.0f, 0},   {89.4f, 0},   {89.9995f, 1}, {90.0f, 1},  {179.6f, 2}, {269.0f, 2},
               {270.0f, 3}, {359.4f, 3}, {359.6f, 0}, {-90.0f, 3},   {-180.0f, 2}, {-0.4f, 0},  {720.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(STerrainShape::GetRotation(c.facing), c.turn) << c.facing;
}

TEST(TerrainShapes, TurnsMoveEachCellAsAQuarterTurn) {
  STerrainShape shape;
  shape.Init("test", 3, 2, kShapeFootprintOnly, 0);
  // 1 2 3 / 4 5 6
  for (BYTE v = 1; v <= 6; ++v) shape.AddFootprint(v);
  shape.AddFootprint(9);  // past the grid: ignored
  // A grid of 3 by 2 cells has 4 * 3 = 12 corners, and each gets its own index as height, so a
  // moved corner can be recognised.
  for (int i = 0; i < 12; ++i) shape.AddHeight(static_cast<float>(i));
  // The other three turns are derived from turn 0, so the footprint and the heights must be filled
  // in before this call.
  shape.BuildRotations();
  EXPECT_EQ(shape.rotations[0].footprint, (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(shape.rotations[1].width, 2);
  ASSERT_EQ(shape.rotations[1].height, 3);
  // (x, y) to (y, 2 - x): 3 6 / 2 5 / 1 4.
  EXPECT_EQ(shape.rotations[1].footprint, (std::vector<BYTE>{3, 6, 2, 5, 1, 4}));
  // A half turn of a grid stored row by row is the same list read backwards.
  EXPECT_EQ(shape.rotations[2].footprint, (std::vector<BYTE>{6, 5, 4, 3, 2, 1}));
  // (x, y) to (1 - y, x): 4 1 / 5 2 / 6 3.
  EXPECT_EQ(shape.rotations[3].footprint, (std::vector<BYTE>{4, 1, 5, 2, 6, 3}));
  // Corners: 4 x 3, turned to 3 x 4; corner (3, 0) lands at (0, 0).
  ASSERT_EQ(shape.rotations[1].heights.size(), 12u);
  EXPECT_FLOAT_EQ(shape.rotations[1].heights[0], 3.0f);
  // After the half turn the first corner is the old last one, index 11.
  EXPECT_FLOAT_EQ(shape.rotations[2].heights[0], 11.0f);
}

class TerrainShapesMapTest : public ::testing::Test {
 protected:
  // Declared before the map, which is given its address. It is thus built first and destroyed
  // last.
  SMapChainOwner m_Owner;
  CMap m_Map{32, 32, &m_Owner};
  // Returns a reference, so the tests can both set up a cell and read it back.
  BYTE& Flags(LONG x, LONG y) { return m_Map.GetCell(x, y)->ucFlags; }
};

TEST_F(TerrainShapesMapTest, ApplyClearsBothMarksUnderEveryCellAndRemoveOnlyItsOwn) {
  const STerrainShape* straight = FindTerrainShape("Varfal2_egyenes");  // 0 0 / B B
  ASSERT_NE(straight, nullptr);
  // The 0x01 bit belongs to neither mark. It shows that applying and removing leave the cell's
  // other flags alone.
  Flags(10, 10) = static_cast<BYTE>(A | B | 0x01);
  Flags(11, 10) = A;
  Flags(10, 11) = A;
  EXPECT_FLOAT_EQ(straight->Apply(m_Map, 10, 10, 0.0f, 3.5f), 3.5f);
  EXPECT_EQ(Flags(10, 10), 0x01);  // cleared though the footprint is 0 there
  EXPECT_EQ(Flags(11, 10), 0);
  EXPECT_EQ(Flags(10, 11), B);
  EXPECT_EQ(Flags(11, 11), B);
  // Removing leaves the cells with a 0 byte alone.
  Flags(10, 10) = static_cast<BYTE>(A | 0x01);
  // Removing is narrower than applying: a cell whose footprint byte is 0 is not touched, so a mark
  // set there by something else survives.
  straight->Remove(m_Map, 10, 10, 0.0f);
  EXPECT_EQ(Flags(10, 10), A | 0x01);
  EXPECT_EQ(Flags(10, 11), 0);
  EXPECT_EQ(Flags(11, 11), 0);
}

TEST_F(TerrainShapesMapTest, ATurnedShapeWritesItsTurnedFootprint) {
  const STerrainShape* ramp = FindTerrainShape("Szikla2RampaBal");  // 2 x 4: 0 0 / 0 0 / A 0 / A A
  ASSERT_NE(ramp, nullptr);
  ramp->Apply(m_Map, 4, 4, 90.0f, 0.0f);
  // Turn 1 is 4 x 2: (x, y) to (y, 1 - x): row 0 = 0 0 0 A, row 1 = 0 0 A A.
  const BYTE expected[2][4] = {{0, 0, 0, A}, {0, 0, A, A}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Flags(4 + x, 4 + y), expected[y][x]) << x << "," << y;
  // Unturned, the shape's third row would put its mark on this cell. The 0 shows that just the
  // turned footprint was written.
  EXPECT_EQ(Flags(4, 6), 0);
  // Removing picks the footprint by facing as well, so it needs the same facing that was applied
  // to hit the same cells.
  ramp->Remove(m_Map, 4, 4, 90.0f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Flags(4 + x, 4 + y), 0);
}

TEST_F(TerrainShapesMapTest, TheHoleLeavesCaveMapsAlone) {
  const STerrainShape* hole = FindTerrainShape("Hole");
  ASSERT_NE(hole, nullptr);
  // Either bit alone is enough to keep the hole off the map.
  for (DWORD mapFlags : {0x2u, 0x40u}) {
    m_Map.m_dwFlags = mapFlags;
    Flags(6, 6) = A;
    Flags(5, 5) = A;
    EXPECT_FALSE(hole->AllowsFootprint(m_Map));
    hole->Apply(m_Map, 5, 5, 0.0f, 0.0f);
    EXPECT_EQ(Flags(5, 5), A) << mapFlags;  // not cleared either
    hole->Remove(m_Map, 5, 5, 0.0f);
    // The footprint covers this cell with a mark, so on another map the removal would have cleared
    // it. A blocked shape does nothing in either direction.
    EXPECT_EQ(Flags(6, 6), A) << mapFlags;
  }
  // Both cells still hold the mark from the loop. Now (5, 5) is cleared, as its footprint byte is
  // 0, and (6, 6) is written anew.
  m_Map.m_dwFlags = 0x4;
  EXPECT_TRUE(hole->AllowsFootprint(m_Map));
  hole->Apply(m_Map, 5, 5, 0.0f, 0.0f);
  EXPECT_EQ(Flags(5, 5), 0);
  EXPECT_EQ(Flags(6, 6), A);
  // The cave entrance is no special shape: always written.
  m_Map.m_dwFlags = 0x2;
  EXPECT_TRUE(FindTerrainShape("Cave_EntranceBig")->AllowsFootprint(m_Map));
}

TEST_F(TerrainShapesMapTest, CellsOffTheMapAreSkippedAndRelativeShapesStandOnTheGround) {
  const STerrainShape* creek = FindTerrainShape("Creek general");
  ASSERT_NE(creek, nullptr);
  // On a map of 32 by 32 just the shape's first two columns and rows fit here, so cell (31, 31)
  // gets the footprint byte at (1, 1).
  creek->Apply(m_Map, 30, 30, 0.0f, 0.0f);
  EXPECT_EQ(Flags(31, 31), A);
  // With a negative origin the shape's cell (2, 2) falls on (0, 0), and the cells before it must
  // be skipped.
  creek->Remove(m_Map, -2, -2, 0.0f);
  EXPECT_EQ(Flags(0, 0), 0);
  m_Map.GetVertex(7, 8)->fHeight = 2.25f;
  // This shape takes its base from the ground at the given vertex, while the next one ignores the
  // same vertex and starts from 0.
  EXPECT_FLOAT_EQ(creek->BaseHeight(m_Map, 7, 8), 2.25f);
  EXPECT_FLOAT_EQ(FindTerrainShape("Varfal4_ferde02")->BaseHeight(m_Map, 7, 8), 0.0f);
}

TEST(TerrainShapes, ShapesAttachOnlyToTypesTheGameDataHas) {
  std::vector<SEntityType> types(3);
  types[1].etiIndex.dwUniqueId = 123410019;  // a creek piece
  types[2].etiIndex.dwUniqueId = 555;
  // The count is 2 for three records because the empty record 0 is not included in it.
  SetGlobalEntityTypes(types.data(), 2);
  // Of the creek's five type ids this data has one, so a single attachment is made.
  EXPECT_EQ(BuildTerrainShapeTable(), 1);
  EXPECT_EQ(TerrainShapeOfType(&types[1]), FindTerrainShape("Creek general"));
  EXPECT_EQ(TerrainShapeOfType(&types[2]), nullptr);
  EXPECT_EQ(TerrainShapeOfType(&types[0]), nullptr);  // the empty record 0 gets nothing
  // No record has the hole's own type id, so attaching by it fails. The id 555 exists, and the
  // same shape can be attached to that.
  EXPECT_FALSE(AttachTerrainShape(FindTerrainShape("Hole"), kHoleTypeId));
  EXPECT_TRUE(AttachTerrainShape(FindTerrainShape("Hole"), 555));
  EXPECT_EQ(TerrainShapeOfType(&types[2]), FindTerrainShape("Hole"));
  ClearTerrainShapeAttachments();
  EXPECT_EQ(TerrainShapeOfType(&types[1]), nullptr);
  // The hash and the global table refer to the local records, so both are let go before the vector
  // is destroyed at the end of the test.
  FreeEntityTypeHash();
  SetGlobalEntityTypes(nullptr, 0);
}

}  // namespace
