// Cliff footprints: the templates' turned grids, the fit test's parity,
// level and edge rules, the occupancy check against the claimed tiles and
// the choice between a type's footprint and its inverse footprint.
#include "editor/terrain/CliffFootprints.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr DWORD kDwarfBigDoor = 283440033u;

class CliffFootprintsTest : public ::testing::Test {
 protected:
  CliffFootprintsTest() : levels(0, "FGH") { BuildFootprints(); }
  ~CliffFootprintsTest() override { ClearFootprints(); }

  // A 20 x 20 map of sand with the door's back rows: columns [x0, x1) of
  // rows 5 and 6 hold the 1024 footprint level on the sand.
  CMap* DoorMap(LONG x0, LONG x1) {
    auto* map = new CEditorMap(20, 20, &scenario);
    scenario.AppendMap(map);
    for (LONG y = 0; y < 20; ++y)
      for (LONG x = 0; x < 20; ++x)
        *MapCliffSquare(map, x, y) = levels.Square((y == 5 || y == 6) && x >= x0 && x < x1 ? "SF" : "S");
    return map;
  }
  const SCliffFootprint& Door() {
    const SCliffFootprint* door = FindFootprint("Dwarf big door");
    EXPECT_NE(door, nullptr);
    return *door;
  }

  CCliffTestLevels levels;
  CScenario scenario{false};
};

TEST_F(CliffFootprintsTest, ElevenTemplatesAreBuiltAndAttached) {
  ASSERT_EQ(11u, Footprints().size());
  EXPECT_EQ(&Door(), FootprintOfType(kDwarfBigDoor, false));
  EXPECT_EQ(nullptr, FootprintOfType(kDwarfBigDoor, true));
  EXPECT_EQ(FindFootprint("Cellar door"), FootprintOfType(75885524u, false));
  EXPECT_EQ(FindFootprint("Cellar door inverse"), FootprintOfType(75885524u, true));
  // The creek's river is an inverse template only.
  EXPECT_EQ(nullptr, FootprintOfType(123410021u, false));
  EXPECT_EQ(FindFootprint("Creek_River"), FootprintOfType(123410021u, true));
  // Heights from the levels: 512's and minus the rock's.
  EXPECT_FLOAT_EQ(0.75f, FindFootprint("Cellar door inverse")->heightOffset);
  EXPECT_FLOAT_EQ(-1.5f, FindFootprint("Creek_Start_szikla4")->heightOffset);
}

TEST_F(CliffFootprintsTest, TheTurnedGridsFollowRotationZero) {
  const SCliffFootprint& door = Door();
  const SFootprintRotation& r0 = door.rotations[0];
  EXPECT_EQ(8, r0.width);
  EXPECT_EQ(3, r0.height);
  // The first type-0 cell in row order.
  EXPECT_EQ(0, r0.refX);
  EXPECT_EQ(2, r0.refY);
  EXPECT_EQ(1024, r0.Cell(0, 1).cornerType);
  EXPECT_EQ(1, r0.Cell(0, 1).levelClass);
  EXPECT_FALSE(r0.Cell(0, 1).clearObjects);
  EXPECT_TRUE(r0.Cell(1, 1).clearObjects);
  EXPECT_EQ(0, r0.Cell(3, 2).levelClass);
  // Rotation 1: (x, y) -> (y, w - 1 - x), 3 x 8.
  const SFootprintRotation& r1 = door.rotations[1];
  EXPECT_EQ(3, r1.width);
  EXPECT_EQ(8, r1.height);
  EXPECT_EQ(2, r1.refX);
  EXPECT_EQ(7, r1.refY);
  EXPECT_EQ(1, r1.heightX);
  EXPECT_EQ(6, r1.heightY);
  // Rotation 2: (w - 1 - x, h - 1 - y); rotation 3: (h - 1 - y, x).
  EXPECT_EQ(7, door.rotations[2].refX);
  EXPECT_EQ(0, door.rotations[2].refY);
  EXPECT_EQ(0, door.rotations[3].refX);
  EXPECT_EQ(0, door.rotations[3].refY);
  EXPECT_EQ(-2, r1.offsetX);
  EXPECT_EQ(-4, r1.offsetY);
  // The grid's shape claims the clearing cells.
  const SCliffShapeQuadrant& shape = door.shapes.aQuadrants[0];
  EXPECT_EQ(-4, shape.iOffsetX);
  EXPECT_FALSE(shape.IsClaimed(0, 2));
  EXPECT_TRUE(shape.IsClaimed(1, 2));
}

TEST_F(CliffFootprintsTest, TheDoorFitsWhereItsBackRowsStandOneLevelHigher) {
  CMap* map = DoorMap(3, 17);
  float height = -1.0f;
  // Grid at (5, 5): the entity's cell is (9, 7).
  EXPECT_TRUE(FootprintFits(map, 9, 7, Door(), 0, &height, true));
  EXPECT_FLOAT_EQ(0.5f, height);  // the sand under the height cell's top
  // The grid must start on odd cells in rotation 0.
  EXPECT_FALSE(FootprintFits(map, 10, 7, Door(), 0, &height, true));
  EXPECT_TRUE(FootprintFits(map, 11, 7, Door(), 0, &height, true));
  EXPECT_FALSE(FootprintFits(map, 9, 8, Door(), 0, &height, true));
  // One row lower the front row stands on the raised level.
  EXPECT_FALSE(FootprintFits(map, 9, 9, Door(), 0, &height, true));
}

TEST_F(CliffFootprintsTest, AMissingBackLevelOrAWrongCountRefusesTheFit) {
  CMap* map = DoorMap(3, 17);
  *MapCliffSquare(map, 12, 5) = levels.Square("S");
  EXPECT_FALSE(FootprintFits(map, 9, 7, Door(), 0, nullptr, false));
  *MapCliffSquare(map, 12, 5) = levels.Square("SSF");
  EXPECT_FALSE(FootprintFits(map, 9, 7, Door(), 0, nullptr, false));
  *MapCliffSquare(map, 12, 5) = levels.Square("MF");
  EXPECT_TRUE(FootprintFits(map, 9, 7, Door(), 0, nullptr, false));
}

TEST_F(CliffFootprintsTest, NoFitWithinTwoCellsOfTheEdge) {
  CMap* map = DoorMap(0, 20);
  // Left: the grid at column 3 fits, at column 1 it does not.
  EXPECT_TRUE(FootprintFits(map, 7, 7, Door(), 0, nullptr, false));
  EXPECT_FALSE(FootprintFits(map, 5, 7, Door(), 0, nullptr, false));
  // Right: columns 9..16 end at 17 <= 18; columns 11..18 do not.
  EXPECT_TRUE(FootprintFits(map, 13, 7, Door(), 0, nullptr, false));
  EXPECT_FALSE(FootprintFits(map, 15, 7, Door(), 0, nullptr, false));
  // Top: the door's rows moved to 1 and 2 put the grid at row 1.
  for (LONG x = 0; x < 20; ++x) {
    *MapCliffSquare(map, x, 1) = levels.Square("SF");
    *MapCliffSquare(map, x, 2) = levels.Square("SF");
    *MapCliffSquare(map, x, 3) = levels.Square("S");
  }
  EXPECT_FALSE(FootprintFits(map, 9, 3, Door(), 0, nullptr, false));
}

TEST_F(CliffFootprintsTest, AClaimedTileRefusesTheFitOnlyWithTheOccupancyCheck) {
  CMap* map = DoorMap(3, 17);
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  // Another door whose clearing cells claim the tile of cell (6, 6).
  ASSERT_NE(nullptr, editorMap->m_pFootprints->Add(9, 7, nullptr, &Door().shapes, 0));
  EXPECT_FALSE(FootprintFits(map, 9, 7, Door(), 0, nullptr, true));
  EXPECT_TRUE(FootprintFits(map, 9, 7, Door(), 0, nullptr, false));
  // A door four columns on still touches a claimed tile (its clearing cells
  // 10 to 15 against 6 to 11); six columns beside the claimer it does not.
  EXPECT_FALSE(FootprintFits(map, 13, 7, Door(), 0, nullptr, true));
  CMap* other = DoorMap(3, 17);
  dynamic_cast<CEditorMap*>(other)->m_pFootprints->Add(7, 7, nullptr, &Door().shapes, 0);
  EXPECT_TRUE(FootprintFits(other, 13, 7, Door(), 0, nullptr, true));
  EXPECT_FALSE(FootprintFits(other, 11, 7, Door(), 0, nullptr, true));
}

TEST_F(CliffFootprintsTest, TheNormalFootprintWinsWhenBothFit) {
  SCliffFootprint normal;
  normal.name = "normal";
  SCliffFootprint other;
  other.name = "other";
  other.inverse = true;
  for (SCliffFootprint* f : {&normal, &other})
    for (SFootprintRotation& r : f->rotations) {
      r.width = r.height = 1;
      r.cells.assign(1, SFootprintCell());
    }
  constexpr DWORD kType = 77001u;
  AttachFootprint(kType, &normal);
  AttachFootprint(kType, &other);
  CMap* map = DoorMap(0, 0);
  bool inverse = true;
  EXPECT_TRUE(FitFootprint(map, 5, 5, kType, 0.0f, nullptr, &inverse, false));
  EXPECT_FALSE(inverse);
  // Where only the inverse one has the right parity, it is taken.
  EXPECT_TRUE(FitFootprint(map, 5, 6, kType, 0.0f, nullptr, &inverse, false));
  EXPECT_TRUE(inverse);
  // Neither: an even column in rotation 0.
  EXPECT_FALSE(FitFootprint(map, 6, 6, kType, 0.0f, nullptr, &inverse, false));
  // A facing picks the rotation: 180 degrees wants x odd and y even of a
  // normal template.
  EXPECT_TRUE(FitFootprint(map, 5, 6, kType, 180.0f, nullptr, &inverse, false));
  EXPECT_FALSE(inverse);
}

}  // namespace
