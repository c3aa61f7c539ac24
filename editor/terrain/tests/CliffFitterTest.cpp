// The cliff fitter: the corner, edge and top flags of the vertices around
// ramp cells, their slope offsets, the interior smoothing, the shore lift,
// the water cells it marks and the three ramp passes under a vertex mask.
#include "editor/terrain/CliffFitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffCellBits.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

class CliffFitterTest : public ::testing::Test {
 protected:
  CliffFitterTest() { levels.Mutable('W')->dwFlags |= kLevelWater; }

  // A 16 x 16 map of sand with the grid's squares at (ox, oy).
  CMap* MapWith(const std::string& grid, LONG ox, LONG oy) {
    CMap* map = levels.MapWith(scenario, 16, 16, ".", 0, 0);
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) *MapCliffSquare(map, x, y) = levels.Square("S");
    LONG w = 0, h = 0;
    const std::vector<SCliffSquare> squares = levels.Grid(grid, &w, &h);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) *MapCliffSquare(map, ox + x, oy + y) = squares[static_cast<std::size_t>(x + y * w)];
    return map;
  }
  static float Offset(CCliffFitter* f, LONG x, LONG y) { return f->Offsets()[static_cast<std::size_t>(x + y * 17)]; }
  static BYTE Flags(CCliffFitter* f, LONG x, LONG y) { return f->VertexFlags()[static_cast<std::size_t>(x + y * 17)]; }
  // A vertex mask selecting the vertices of the rectangle.
  static std::vector<BYTE> Mask(LONG x0, LONG y0, LONG x1, LONG y1) {
    std::vector<BYTE> mask(17 * 17, 0);
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x) mask[static_cast<std::size_t>(x + y * 17)] = 255;
    return mask;
  }
  int RampCellCount(CMap* map) {
    int n = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x)
        if (IsRampLevel(MapCliffSquare(map, x, y)->Top())) ++n;
    return n;
  }

  CCliffTestLevels levels;
  CScenario scenario{false};
};

TEST_F(CliffFitterTest, ASingleRampCellsCornersTakeTheMeanOfTheirPlainCells) {
  // The ramp cell (5, 5) with a sand-on-sand cell at its upper left.
  CMap* map = MapWith("SS S / S SMP", 4, 4);
  CCliffFitter* fitter = CliffFitterOf(map);
  fitter->Rebuild();
  const float ramp = 0.75f;  // sand, mud and the ramp
  for (const auto& v : {std::pair<LONG, LONG>{5, 5}, {6, 5}, {5, 6}, {6, 6}})
    EXPECT_EQ(kRampCorner | kRampEdge, Flags(fitter, v.first, v.second)) << v.first << "," << v.second;
  EXPECT_FLOAT_EQ((0.5f + 1.0f + 0.5f) / 3.0f - ramp, Offset(fitter, 5, 5));
  EXPECT_FLOAT_EQ(0.5f - ramp, Offset(fitter, 6, 5));
  EXPECT_FLOAT_EQ(0.5f - ramp, Offset(fitter, 6, 6));
  EXPECT_EQ(0, Flags(fitter, 7, 7));
  EXPECT_FLOAT_EQ(0.0f, Offset(fitter, 7, 7));
  // Sunken below its plain cells: the ramp cell is marked water.
  EXPECT_NE(0, map->GetCell(5, 5)->ucFlags & kCellCliffWater);
  EXPECT_FLOAT_EQ(kRampWaterHeight, map->GetCell(5, 5)->fValue);
  EXPECT_EQ(0, map->GetCell(6, 5)->ucFlags & kCellCliffWater);
}

TEST_F(CliffFitterTest, InteriorVerticesTakeTheSweptEdgeValues) {
  // A 3 x 3 ramp block at (3, 3) with raised sand on its left.
  CMap* map = MapWith("SS SP SP SP / SS SP SP SP / SS SP SP SP", 2, 3);
  CCliffFitter* fitter = CliffFitterOf(map);
  fitter->Rebuild();
  EXPECT_EQ(kRampCorner, Flags(fitter, 4, 4));
  // Edges: left 1.0 - 0.5, the others 0.
  EXPECT_FLOAT_EQ(0.5f, Offset(fitter, 3, 4));
  EXPECT_FLOAT_EQ(0.0f, Offset(fitter, 4, 3));
  // (4, 4): down 1, up 1/2, right 1 (from the left edge), left 1/2.
  EXPECT_FLOAT_EQ(0.5f / 3.0f, Offset(fitter, 4, 4));
  // (5, 4): down 1, up 1/2, right 1/2 of the left edge, left 1.
  EXPECT_FLOAT_EQ(0.25f / 3.0f, Offset(fitter, 5, 4));
}

TEST_F(CliffFitterTest, AnAllRampVertexStaysZeroWhenNoEdgeCarriesAValue) {
  CMap* map = MapWith("SP SP / SP SP", 5, 5);
  CCliffFitter* fitter = CliffFitterOf(map);
  fitter->Rebuild();
  EXPECT_EQ(kRampCorner, Flags(fitter, 6, 6));
  EXPECT_FLOAT_EQ(0.0f, Offset(fitter, 6, 6));
  EXPECT_EQ(kRampCorner | kRampEdge, Flags(fitter, 5, 6));
}

TEST_F(CliffFitterTest, TopsTakeTheirShareAndALiftBesideWater) {
  // Ramp cells at count 2 beside rock and water at count 2.
  CMap* map = MapWith("SR SP / SW SP", 4, 4);
  CCliffFitter* fitter = CliffFitterOf(map);
  fitter->Rebuild();
  // Vertex (5, 4): cells (5, 4) ramp, (4, 4) rock, the row above plain.
  EXPECT_EQ(kRampCorner | kRampEdge | kRampTop, Flags(fitter, 5, 4));
  EXPECT_FLOAT_EQ((2.0f - 0.5f) * kRampTopShare, Offset(fitter, 5, 4));
  // Vertex (5, 5): rock and water at the ramp's count, water beside it.
  EXPECT_EQ(kRampCorner | kRampEdge | kRampTop, Flags(fitter, 5, 5));
  EXPECT_FLOAT_EQ(((2.0f - 0.5f) / 2.0f - 0.5f) * kRampTopShare + kRampShoreLift, Offset(fitter, 5, 5));
  // Vertex (6, 4): only sand at count 1 beside it, not a top.
  EXPECT_EQ(kRampCorner | kRampEdge, Flags(fitter, 6, 4));
  // The water level's cell is a water cell.
  EXPECT_NE(0, map->GetCell(4, 5)->ucFlags & kCellCliffWater);
}

TEST_F(CliffFitterTest, TheIncreasePassBuildsARampFromAStepDown) {
  // Rock one level up north of the masked master (5, 5).
  CMap* map = MapWith("SR SR / SR SR", 5, 3);
  CCliffFitter* fitter = CliffFitterOf(map);
  const std::vector<BYTE> mask = Mask(5, 5, 6, 6);
  fitter->BuildRamps(mask.data());
  // The seed and two steps south, each a block of four cells.
  EXPECT_EQ(12, RampCellCount(map));
  for (LONG y = 5; y <= 10; ++y) EXPECT_TRUE(IsRampLevel(MapCliffSquare(map, 6, y)->Top())) << y;
  EXPECT_FALSE(IsRampLevel(MapCliffSquare(map, 6, 11)->Top()));
  EXPECT_EQ(2, MapCliffSquare(map, 5, 5)->levelCount);
  EXPECT_NE(0, MapCliffSquare(map, 5, 5)->flags & kCliffSquareChanged);
}

TEST_F(CliffFitterTest, TheIncreasePassGivesUpACandidateBesideThreeLevelsMore) {
  CMap* map = MapWith("SR SR / SR SR", 5, 3);
  *MapCliffSquare(map, 3, 5) = levels.Square("SSSS");
  CCliffFitter* fitter = CliffFitterOf(map);
  const std::vector<BYTE> mask = Mask(5, 5, 6, 6);
  fitter->BuildRamps(mask.data());
  EXPECT_EQ(0, RampCellCount(map));
}

TEST_F(CliffFitterTest, TheSameLevelPassPushesARampOnEveryBlockCellAndDecreaseTakesItOff) {
  CMap* map = MapWith(".", 0, 0);
  CCliffFitter* fitter = CliffFitterOf(map);
  const std::vector<BYTE> mask = Mask(5, 5, 6, 6);
  fitter->AddRamps(mask.data());
  EXPECT_EQ(4, RampCellCount(map));
  EXPECT_EQ(2, MapCliffSquare(map, 6, 6)->levelCount);
  EXPECT_EQ(1, fitter->RampCells()[static_cast<std::size_t>(6 + 6 * 16)]);
  // Again: the block's cells already carry the ramp.
  fitter->AddRamps(mask.data());
  EXPECT_EQ(2, MapCliffSquare(map, 6, 6)->levelCount);
  fitter->RemoveRamps(mask.data());
  EXPECT_EQ(0, RampCellCount(map));
  EXPECT_EQ(1, MapCliffSquare(map, 6, 6)->levelCount);
  // A mask that covers no cell changes no stack.
  const std::vector<BYTE> none = Mask(5, 5, 5, 6);
  fitter->AddRamps(none.data());
  EXPECT_EQ(0, RampCellCount(map));
}

}  // namespace
