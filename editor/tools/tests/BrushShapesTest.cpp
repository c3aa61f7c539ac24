/*
 * Checks on bare weight maps, with no view, the footprints that the texture and entity stamps
 * write and the outline edges read from such marks. The stamp tests start from an empty
 * BrushWeightMap, stamp once and read the bytes back through ShapeWindow, ShapeMarkCount or the
 * written box. A map of w x h squares holds (w + 1) x (h + 1) vertices, so the last valid column
 * equals the width. A byte of 255 is full weight, and the outline functions pass over a byte of 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/TextureBrush.h"

namespace {

std::vector<int> ShapeWindow(const BrushWeightMap& map, LONG x0, LONG y0, LONG x1, LONG y1) {
  std::vector<int> out;
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) out.push_back(map.At(x, y));
  return out;
}

// Counts the bytes that are not 0, so the 1s of a border ring are included and not only the strong
// marks.
int ShapeMarkCount(const BrushWeightMap& map) {
  int n = 0;
  for (std::size_t i = 0; i < map.VertexCount(); ++i) n += map.Data()[i] != 0;
  return n;
}

TEST(TextureBrushStamp, SizeOneMarksOnlyTheVertexUnderTheCursor) {
  for (int type : {kBrushSquare, kBrushCircle}) {
    BrushWeightMap map(12, 12);
    StampTextureWeights(map, 5, 7, 1, 4, type, 0);
    EXPECT_EQ(map.At(5, 7), 255) << type;
    EXPECT_EQ(ShapeMarkCount(map), 1) << type;
  }
}

TEST(TextureBrushStamp, SizeTwoAndUpCoversTwiceTheSizeLessTwoAroundTheSquaresMiddle) {
  const struct {
    int size, transition, type;
  } cases[] = {{2, 4, kBrushSquare}, {3, 1, kBrushSquare}, {5, 2, kBrushSquare}, {2, 1, kBrushCircle}};
  for (const auto& c : cases) {
    BrushWeightMap map(20, 20);
    StampTextureWeights(map, 9, 9, c.size, c.transition, c.type, 0);
    SBrushRect box{};
    ASSERT_TRUE(map.WrittenBox(&box));
    // For size 3 this is 4 vertices: centred on 9.5 they run from 8 to 11, and 8 + 11 gives the
    // sum of 19 tested below.
    const LONG across = 2 * c.size - 2;
    EXPECT_EQ(box.right - box.left + 1, across) << c.size;
    // Centred on (9.5, 9.5).
    EXPECT_EQ(box.left + box.right, 19) << c.size;
    EXPECT_EQ(box.top + box.bottom, 19) << c.size;
    EXPECT_EQ(ShapeMarkCount(map), c.type == kBrushSquare ? across * across : 4) << c.size;
  }
}

TEST(TextureBrushStamp, LongTransitionFallsLinearlyFromAOneVertexCore) {
  BrushWeightMap map(12, 12);
  // Size 4 covers 2 * 4 - 2 = 6 vertices a side, here 4 to 9 around 6.5. The four corners of that
  // window lie beyond the circle and stay 0, which leaves 36 - 4 = 32 marks.
  StampTextureWeights(map, 6, 6, 4, 4, kBrushCircle, 0);
  const std::vector<int> expected = {0, 67, 98, 98, 67, 0,
                                     67, 135, 181, 181, 135, 67,
                                     98, 181, 255, 255, 181, 98,
                                     98, 181, 255, 255, 181, 98,
                                     67, 135, 181, 181, 135, 67,
                                     0, 67, 98, 98, 67, 0};
  EXPECT_EQ(ShapeWindow(map, 4, 4, 9, 9), expected);
  EXPECT_EQ(ShapeMarkCount(map), 32);
  // A transition as long or longer changes nothing.
  BrushWeightMap longer(12, 12);
  StampTextureWeights(longer, 6, 6, 4, 40, kBrushCircle, 0);
  EXPECT_EQ(ShapeWindow(longer, 4, 4, 9, 9), expected);
}

TEST(TextureBrushStamp, BorderRadiusSetsTheRingWidth) {
  BrushWeightMap map(30, 30);
  // One marked vertex with a ring of radius 5 fills 10 to 20 in both directions: 11 x 11 = 121
  // bytes that are not 0.
  StampTextureWeights(map, 15, 15, 1, 1, kBrushSquare, 5);
  EXPECT_EQ(map.At(15, 15), 255);
  EXPECT_EQ(map.At(10, 10), 1);
  EXPECT_EQ(map.At(20, 15), 1);
  EXPECT_EQ(map.At(9, 15), 0);
  EXPECT_EQ(ShapeMarkCount(map), 121);
}

TEST(TextureBrushStamp, SizesOutsideTheRangeAreClamped) {
  BrushWeightMap big(100, 100), limit(100, 100);
  StampTextureWeights(big, 50, 50, 41, 41, kBrushSquare, 0);
  StampTextureWeights(limit, 50, 50, 40, 40, kBrushSquare, 0);
  EXPECT_EQ(ShapeWindow(big, 0, 0, 100, 100), ShapeWindow(limit, 0, 0, 100, 100));
  // At size 40 the square is 2 * 40 - 2 = 78 vertices a side, from 12 to 89, so the map's border
  // cuts nothing off and the count is exact.
  EXPECT_EQ(ShapeMarkCount(limit), 78 * 78);
  BrushWeightMap zero(12, 12);
  StampTextureWeights(zero, 5, 5, 0, 0, kBrushSquare, 0);
  EXPECT_EQ(ShapeMarkCount(zero), 1);
}

TEST(EntityBrushStamp, SquareAndCircleFootprints) {
  const struct {
    int size, type, count, weight;
  } cases[] = {{1, kBrushSquare, 4, 255}, {1, kBrushCircle, 4, 128}, {2, kBrushSquare, 16, 255},
               {2, kBrushCircle, 12, 128}};
  for (const auto& c : cases) {
    BrushWeightMap map(12, 12);
    StampEntityWeights(map, 3, 3, c.size, c.type);
    // The footprint is 2 * size vertices a side: size 2 gives 4 x 4 = 16, and the circle drops the
    // four corners to leave 12.
    EXPECT_EQ(ShapeMarkCount(map), c.count) << c.size << " " << c.type;
    EXPECT_EQ(map.At(3, 3), c.weight);
    EXPECT_EQ(map.At(4, 4), c.weight);
  }
  // Size 1: exactly the four corners of square (3, 3).
  BrushWeightMap one(12, 12);
  StampEntityWeights(one, 3, 3, 1, kBrushSquare);
  EXPECT_EQ(ShapeWindow(one, 3, 3, 4, 4), (std::vector<int>{255, 255, 255, 255}));
}

// A 2 x 2 block of marked vertices on a 4 x 4 map: the outline runs just
// outside it, along the square from (0, 0) to (3, 3).
TEST(BrushOutlineEdges, RunJustOutsideTheMarkedBlock) {
  BrushWeightMap map(4, 4);
  for (LONG y : {1, 2})
    for (LONG x : {1, 2}) map.Set(x, y, 255);
  std::vector<std::vector<LONG>> right, down;
  // An edge is named by its start: OutlineEdgeRight(map, k, i) runs from vertex (k, i) to (k + 1,
  // i), OutlineEdgeDown to (k, i + 1). Rows are the outer loop and the vectors compare in order,
  // so the expected lists must be sorted by row first.
  for (LONG i = 0; i <= 4; ++i)
    for (LONG k = 0; k <= 4; ++k) {
      if (OutlineEdgeRight(map, k, i)) right.push_back({k, i});
      if (OutlineEdgeDown(map, k, i)) down.push_back({k, i});
    }
  const std::vector<std::vector<LONG>> expectedRight = {{0, 0}, {1, 0}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  const std::vector<std::vector<LONG>> expectedDown = {{0, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2}};
  EXPECT_EQ(right, expectedRight);
  EXPECT_EQ(down, expectedDown);
}

TEST(BrushOutlineEdges, FollowTheMapBorderWhereMarksTouchIt) {
  BrushWeightMap map(4, 4);
  map.Set(0, 0, 255);
  map.Set(1, 0, 255);
  EXPECT_TRUE(OutlineEdgeRight(map, 0, 0));   // along the top border
  EXPECT_TRUE(OutlineEdgeRight(map, 1, 0));
  EXPECT_TRUE(OutlineEdgeDown(map, 0, 0));    // along the left border
  EXPECT_FALSE(OutlineEdgeDown(map, 1, 0));   // inside, next to a mark
  EXPECT_TRUE(OutlineEdgeDown(map, 2, 0));    // just right of the marks
  EXPECT_TRUE(OutlineEdgeRight(map, 0, 1));   // just below
  // Column 4 is the last vertex column of a map 4 squares wide; an edge to the right would end at
  // column 5.
  EXPECT_FALSE(OutlineEdgeRight(map, 4, 0));  // no edge past the last column
  EXPECT_FALSE(OutlineEdgeDown(map, 0, 4));
  // A 1 (the ring) is not a mark.
  BrushWeightMap ring(4, 4);
  ring.Set(2, 2, 1);
  for (LONG i = 0; i <= 4; ++i)
    for (LONG k = 0; k <= 4; ++k) EXPECT_FALSE(OutlineEdgeRight(ring, k, i) || OutlineEdgeDown(ring, k, i));
}

}  // namespace
