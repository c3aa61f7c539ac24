// Shaping cliff tiles: the cliff heights, water and passability marks each
// class of tile writes, inverse levels, the ramp tiles left alone, the
// border copy, the floor heights, the clearing of the marks and the piece
// objects asked for.
#include "editor/terrain/TileShaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

class TileShapingTest : public ::testing::Test {
 protected:
  TileShapingTest() : levels(0, "DQNOB") {
    levels.Mutable('W')->dwFlags |= kLevelWater;
    BuildPieceTables(&levels.Table());
  }
  ~TileShapingTest() override { CliffPieceTables().Clear(); }

  // A map of the size with the grid's squares at (ox, oy).
  CMap* MapWith(LONG width, LONG height, const std::string& grid, LONG ox = 2, LONG oy = 2) {
    return levels.MapWith(scenario, width, height, grid, ox, oy);
  }

  static float Height(CMap* map, LONG i, LONG j) { return CliffHeightGrid(map)[i + j * (map->m_iWidth + 1)]; }
  static void FillHeights(CMap* map, float v) {
    float* grid = CliffHeightGrid(map);
    for (LONG i = 0; i < (map->m_iWidth + 1) * (map->m_iHeight + 1); ++i) grid[i] = v;
  }
  static void FillFlags(CMap* map, BYTE flags) {
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x) map->GetCell(x, y)->ucFlags = flags;
  }
  // The nine heights of the tile at (x, y), rows top to bottom.
  static std::vector<float> TileHeights(CMap* map, LONG x, LONG y) {
    std::vector<float> out;
    for (LONG j = 0; j < 3; ++j)
      for (LONG i = 0; i < 3; ++i) out.push_back(Height(map, x + i, y + j));
    return out;
  }

  CCliffTestLevels levels;
  CScenario scenario{false};
};

TEST_F(TileShapingTest, AnEmptyTileGetsCliffHeightZeroOnlyWithTheHeightsMode) {
  CMap* map = MapWith(8, 8, ". . / . .");
  FillHeights(map, 7.0f);
  ShapeTile(map, 2, 2, kShapeModeCells);
  EXPECT_EQ(Height(map, 3, 3), 7.0f);
  ShapeTile(map, 2, 2, kShapeModeHeights);
  EXPECT_EQ(TileHeights(map, 2, 2), std::vector<float>(9, 0.0f));
  EXPECT_EQ(Height(map, 5, 5), 7.0f);  // the next tile was not shaped
}

TEST_F(TileShapingTest, WaterTilesGetWaterWithoutTheCellsMode) {
  // Full at the water level over rock: base 1.5, water step -1.
  CMap* full = MapWith(8, 8, "RW RW / RW RW");
  ShapeTile(full, 2, 2, kShapeModeHeights);
  EXPECT_EQ(TileHeights(full, 2, 2), std::vector<float>(9, 0.5f));
  for (LONG k = 0; k < 4; ++k) {
    const SMapCellRecord* cell = full->GetCell(2 + (k & 1), 2 + (k >> 1));
    EXPECT_EQ(cell->ucFlags & kCellCliffWater, kCellCliffWater) << k;
    EXPECT_FLOAT_EQ(cell->fValue, 0.75f) << k;
  }
  // Deep water: base of the top, less 1.5; the water 0.25 above the base.
  CMap* deep = MapWith(8, 8, "RWW RWW / RWW RWW");
  ShapeTile(deep, 2, 2, 0);
  EXPECT_EQ(Height(deep, 3, 3), 0.0f);  // no heights without the mode
  EXPECT_EQ(deep->GetCell(3, 3)->ucFlags & kCellCliffWater, kCellCliffWater);
  EXPECT_FLOAT_EQ(deep->GetCell(3, 3)->fValue, 0.5f + 0.25f);
  ShapeTile(deep, 2, 2, kShapeModeHeights);
  EXPECT_EQ(TileHeights(deep, 2, 2), std::vector<float>(9, 0.5f - 1.5f));
  // A full rock tile gets no water.
  CMap* rock = MapWith(8, 8, "R R / R R");
  ShapeTile(rock, 2, 2, kShapeModeHeights | kShapeModeCells);
  EXPECT_EQ(rock->GetCell(2, 2)->ucFlags, 0);
  EXPECT_EQ(TileHeights(rock, 2, 2), std::vector<float>(9, 1.5f));
}

TEST_F(TileShapingTest, ASpecialPieceReplacesTheFlagByteOfItsBlockedCorners) {
  // "szikla4-egyenes": the double-rock corners 2 and 3 are blocked.
  CMap* map = MapWith(8, 8, ". . / RR RR");
  FillFlags(map, 0x21);
  ShapeTile(map, 2, 2, kShapeModeCells | kShapeModeHeights);
  EXPECT_EQ(map->GetCell(2, 2)->ucFlags, 0x21);
  EXPECT_EQ(map->GetCell(3, 2)->ucFlags, 0x21);
  EXPECT_EQ(map->GetCell(2, 3)->ucFlags, 0x50);
  EXPECT_EQ(map->GetCell(3, 3)->ucFlags, 0x50);
  // Reference base 1.5: the bare edge at 1.5 - 1.5, the double step at
  // 1.5 + 3.0 - 1.5.
  EXPECT_EQ(TileHeights(map, 2, 2), (std::vector<float>{0, 0, 0, 0, 0, 0, 3, 3, 3}));
  // Turned once: the raised column is on the left, the blocked cells too.
  CMap* turned = MapWith(8, 8, "RR . / RR .");
  FillFlags(turned, 0x21);
  ShapeTile(turned, 2, 2, kShapeModeCells | kShapeModeHeights);
  EXPECT_EQ(TileHeights(turned, 2, 2), (std::vector<float>{3, 0, 0, 3, 0, 0, 3, 0, 0}));
  EXPECT_EQ(turned->GetCell(2, 2)->ucFlags, 0x50);
  EXPECT_EQ(turned->GetCell(3, 2)->ucFlags, 0x21);
  EXPECT_EQ(turned->GetCell(2, 3)->ucFlags, 0x50);
}

TEST_F(TileShapingTest, AGeneralPieceAddsTheMarksToWhatWasThere) {
  CMap* map = MapWith(8, 8, ". . / . R");  // "kulso": corner 3 raised
  FillFlags(map, 0x21);
  ShapeTile(map, 2, 2, kShapeModeCells | kShapeModeHeights);
  EXPECT_EQ(map->GetCell(3, 3)->ucFlags, 0x71);
  EXPECT_EQ(map->GetCell(2, 2)->ucFlags, 0x21);
  EXPECT_EQ(TileHeights(map, 2, 2), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1.5f}));
  // Two adjacent raised corners raise their edge's middle too; a level with
  // the marks flag marks all four cells.
  levels.Mutable('S')->dwFlags |= kLevelBlockAll;
  CMap* edge = MapWith(8, 8, "R R / RS RS");  // "egyenes" at sand over rock
  ShapeTile(edge, 2, 2, kShapeModeCells | kShapeModeHeights);
  EXPECT_EQ(TileHeights(edge, 2, 2), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 2, 2, 2}));
  for (LONG k = 0; k < 4; ++k) EXPECT_EQ(edge->GetCell(2 + (k & 1), 2 + (k >> 1))->ucFlags, 0x50) << k;
}

TEST_F(TileShapingTest, AnInverseLevelSinksTheRaisedCornerOneStepBelowTheBase) {
  const SLevel* inverse = levels.Level('N');
  ASSERT_NE(inverse->dwFlags & kLevelInverse, 0u);
  ASSERT_EQ(inverse->fHeight, -1.0f);
  CMap* map = MapWith(8, 8, "R R / R RN");  // "kulso" at the inverse level
  ShapeTile(map, 2, 2, kShapeModeCells | kShapeModeHeights);
  // Reference base 1.5: corner 3 ends at 0.5, the rest at 1.5.
  EXPECT_EQ(TileHeights(map, 2, 2), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f}));
  // The marks go to the corners that stay at the base.
  EXPECT_EQ(map->GetCell(2, 2)->ucFlags, 0x50);
  EXPECT_EQ(map->GetCell(3, 2)->ucFlags, 0x50);
  EXPECT_EQ(map->GetCell(2, 3)->ucFlags, 0x50);
  EXPECT_EQ(map->GetCell(3, 3)->ucFlags, 0x00);
}

TEST_F(TileShapingTest, ATileWithARampOnTopOfItsFirstSquareIsLeftAlone) {
  CMap* map = MapWith(10, 10, "P R R R / R R R R", 2, 2);
  FillHeights(map, 9.0f);
  ShapeTiles(map, kShapeModeHeights);
  EXPECT_EQ(Height(map, 3, 3), 9.0f);  // the ramp tile's inner vertex
  EXPECT_EQ(Height(map, 2, 2), 9.0f);
  EXPECT_EQ(Height(map, 5, 3), 1.5f);  // the full tile next to it
  EXPECT_EQ(Height(map, 7, 7), 0.0f);  // an empty one
  EXPECT_EQ(Height(map, 1, 1), 9.0f);  // the border is never shaped
}

TEST_F(TileShapingTest, ShapingTwiceGivesTheSameHeightsAndFlags) {
  CMap* map = MapWith(12, 12, ". . R R R . / . R R RR RR . / R R RW RW RR . / R RN RW RW . . / . . . . . .", 2, 2);
  FillFlags(map, 0x05);
  ComputeFloorHeights(map);
  ShapeTiles(map, kShapeModeHeights | kShapeModeCells);
  CopyCliffHeightBorder(map);
  const std::vector<float> heights(CliffHeightGrid(map), CliffHeightGrid(map) + 13 * 13);
  std::vector<BYTE> flags;
  std::vector<float> water;
  for (LONG i = 0; i < 144; ++i) {
    flags.push_back(map->m_pCells[i].ucFlags);
    water.push_back(map->m_pCells[i].fValue);
  }
  ShapeTiles(map, kShapeModeHeights | kShapeModeCells);
  CopyCliffHeightBorder(map);
  for (LONG i = 0; i < 13 * 13; ++i) EXPECT_EQ(CliffHeightGrid(map)[i], heights[static_cast<std::size_t>(i)]) << i;
  for (LONG i = 0; i < 144; ++i) {
    EXPECT_EQ(map->m_pCells[i].ucFlags, flags[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(map->m_pCells[i].fValue, water[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(TileShapingTest, TheTwoOuterRingsCopyTheRingInside) {
  CMap* map = MapWith(8, 6, ". .");
  float* grid = CliffHeightGrid(map);
  const LONG S = 9, R = 7;
  for (LONG i = 0; i < S * R; ++i) grid[i] = static_cast<float>(i);
  CopyCliffHeightBorder(map);
  auto at = [&](LONG i, LONG j) { return grid[i + j * S]; };
  auto clamp = [](LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; };
  for (LONG j = 0; j < R; ++j)
    for (LONG i = 0; i < S; ++i) {
      const LONG ci = clamp(i, 2, S - 3), cj = clamp(j, 2, R - 3);
      EXPECT_EQ(at(i, j), static_cast<float>(ci + cj * S)) << i << ", " << j;
    }
}

TEST_F(TileShapingTest, FloorHeightsAreTheLowestStackAroundEachVertex) {
  CMap* map = MapWith(6, 6, "R R . / R RR . / . . .", 1, 1);
  FillHeights(map, 5.0f);
  ComputeFloorHeights(map);
  EXPECT_EQ(Height(map, 2, 2), 1.5f);  // cells (1..2, 1..2): R R R RR
  EXPECT_EQ(Height(map, 3, 3), 0.0f);  // next to empty cells
  EXPECT_EQ(Height(map, 0, 0), 0.0f);
  CMap* high = MapWith(2, 2, "RR RR / RR R", 0, 0);
  ComputeFloorHeights(high);
  EXPECT_EQ(Height(high, 0, 0), 3.0f);  // the corner vertex has one cell
  EXPECT_EQ(Height(high, 1, 1), 1.5f);
  EXPECT_EQ(Height(high, 2, 2), 1.5f);
}

TEST_F(TileShapingTest, ClearingTheMarksKeepsTheOtherBitsInItsScope) {
  CMap* map = MapWith(8, 8, "R .", 0, 0);  // a level at tile (0, 0)
  *MapCliffSquare(map, 4, 4) = levels.Square("R");
  struct SCase {
    ETileMarkScope scope;
    BYTE tile00, tile44, tile22;
  } cases[] = {{ETileMarkScope::AllTiles, 0x2F, 0x2F, 0x2F},
               {ETileMarkScope::TilesWithLevels, 0x2F, 0x2F, 0xFF},
               {ETileMarkScope::InnerTilesWithLevels, 0xFF, 0x2F, 0xFF}};
  for (const SCase& c : cases) {
    FillFlags(map, 0xFF);
    ClearTileMarks(map, c.scope);
    EXPECT_EQ(map->GetCell(1, 1)->ucFlags, c.tile00) << static_cast<int>(c.scope);
    EXPECT_EQ(map->GetCell(5, 4)->ucFlags, c.tile44) << static_cast<int>(c.scope);
    EXPECT_EQ(map->GetCell(2, 3)->ucFlags, c.tile22) << static_cast<int>(c.scope);
  }
}

// The objects asked for.
class CObjectLog : public ICliffObjectSink {
 public:
  struct SObject {
    LONG x, y;
    WORD type;
    float facing, z;
  };
  void CreateCliffObject(CMap* /*map*/, LONG x, LONG y, WORD typeIndex, float facing, float z) override {
    objects.push_back({x, y, typeIndex, facing, z});
  }
  std::vector<SObject> objects;
};

TEST_F(TileShapingTest, APieceObjectIsAskedForOnlyWhereACornerChanged) {
  SEntityType* oldTypes = g_pEntityTypes;
  const WORD oldCount = g_wEntityTypeCount;
  std::vector<SEntityType> types(4);
  types[1].etiIndex.dwUniqueId = 800u;
  types[2].etiIndex.dwUniqueId = 801u;
  types[3].etiIndex.dwUniqueId = 170119u;  // "szikla4-2m-B"
  SetGlobalEntityTypes(types.data(), 3);
  SCliffItem item;
  item.Eti.dwUniqueId = 800u;
  levels.Mutable('R')->CliffLists[0].Items.Add(item);
  item.Eti.dwUniqueId = 801u;
  levels.Mutable('B')->CliffLists[2].Items.Add(item);
  BuildPieceTables(&levels.Table());
  CObjectLog log;
  SShapeContext context;
  context.objects = &log;

  CMap* map = MapWith(8, 8, "R . / . .");  // "kulso" turned twice, base 0
  ShapeTile(map, 2, 2, kShapeModeObjects, context);
  EXPECT_TRUE(log.objects.empty());  // nothing changed
  MapCliffSquare(map, 3, 2)->flags |= kCliffSquareChanged;
  ShapeTile(map, 2, 2, kShapeModeObjects, context);
  ASSERT_EQ(log.objects.size(), 1u);
  EXPECT_EQ(log.objects[0].type, 1);
  EXPECT_EQ(log.objects[0].facing, -180.0f);
  EXPECT_EQ(log.objects[0].z, 0.0f);
  EXPECT_NE(MapCliffSquare(map, 3, 3)->flags & kCliffSquareChanged, 0);

  // The alternative look takes list 2 from the alternative rock level.
  CMap* alt = MapWith(8, 8, ". R / R R");  // "belso", list 2
  MapCliffSquare(alt, 3, 2)->flags |= kCliffSquareAltLook | kCliffSquareChanged;
  ShapeTile(alt, 2, 2, kShapeModeObjects, context);
  ASSERT_EQ(log.objects.size(), 2u);
  EXPECT_EQ(log.objects[1].type, 2);

  // A special piece's own type, at the reference base plus its offset.
  CMap* special = MapWith(8, 8, ". . / RR R");  // "szikla4-2m-B": 0, 0, 8, 4
  MapCliffSquare(special, 2, 2)->flags |= kCliffSquareChanged;
  const STileClassification c = CliffPieceTables().ClassifyTile(special, 2, 2);
  ASSERT_EQ(c.tileClass, ETileClass::Special);
  EXPECT_STREQ(c.special->name, "szikla4-2m-B");
  ShapeTile(special, 2, 2, kShapeModeObjects, context);
  ASSERT_EQ(log.objects.size(), 3u);
  EXPECT_EQ(log.objects[2].type, 3);
  EXPECT_EQ(log.objects[2].facing, 0.0f);
  EXPECT_EQ(log.objects[2].z, 0.0f);  // base 1.5 less the rock step
  // List 0 comes from the alternative rock only between two "belso" tiles
  // of the same rotation and stack.
  levels.Mutable('B')->CliffLists[0].Items.Add(item);
  BuildPieceTables(&levels.Table());
  for (const bool both : {true, false}) {
    CMap* corner = MapWith(8, 8, both ? ". . . R / . R R R / . R . . / R R . ." : ". . . R / . R R . / . R . . / R R . .");
    MapCliffSquare(corner, 3, 3)->flags |= kCliffSquareAltLook | kCliffSquareChanged;
    const std::size_t before = log.objects.size();
    ShapeTile(corner, 2, 2, kShapeModeObjects, context);
    ASSERT_EQ(log.objects.size(), before + 1) << both;
    EXPECT_EQ(log.objects.back().type, both ? 2 : 1) << both;
  }
  levels.Mutable('R')->CliffLists[0].Items.DestroyAll();
  levels.Mutable('B')->CliffLists[0].Items.DestroyAll();
  levels.Mutable('B')->CliffLists[2].Items.DestroyAll();
  FreeEntityTypeHash();
  SetGlobalEntityTypes(oldTypes, oldCount);
}

}  // namespace
