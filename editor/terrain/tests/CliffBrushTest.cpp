/*
 * Checks how the cliff brush stamps marks into a weight map and how a facing angle becomes a
 * quarter turn. The stamps go into fresh maps of 12 x 12 cells, so vertices run from 0 to 12, and
 * CliffMarks reads them back in row order, the order the expected lists must have.
 */
#include "editor/terrain/CliffBrush.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::pair<LONG, LONG>> CliffMarks(const BrushWeightMap& map) {
  std::vector<std::pair<LONG, LONG>> out;
  for (LONG y = 0; y <= map.Height(); ++y)
    for (LONG x = 0; x <= map.Width(); ++x)
      if (map.At(x, y) != 0) {
        EXPECT_EQ(map.At(x, y), 255);
        out.emplace_back(x, y);
      }
  return out;
}

TEST(CliffBrushStamp, CircleOfSizeTwoAtAnEvenVertexMarksOneCliffVertex) {
  BrushWeightMap map(12, 12);
  int used = 0;
  StampCliffWeights(map, 4, 4, 2, kBrushCircle, SCliffBrushState{}, &used);
  EXPECT_EQ(used, 2);
  std::vector<std::pair<LONG, LONG>> expected;
  for (LONG y = 3; y <= 5; ++y)
    for (LONG x = 3; x <= 5; ++x) expected.emplace_back(x, y);
  EXPECT_EQ(CliffMarks(map), expected);
}

// Size 1 stays a single vertex in one case alone, same level with a nonzero cliff set mask;
// otherwise it grows to size 2 and its nine marks.
TEST(CliffBrushStamp, SizeOneIsSizeTwoUnlessSameLevelWithACliffSet) {
  const struct {
    int levelMode;
    std::uint32_t mask;
    int used;
    std::size_t marks;
  } cases[] = {{kCliffDecreaseLevel, 0, 2, 9}, {kCliffIncreaseLevel, 3, 2, 9}, {kCliffSameLevel, 0, 2, 9},
               {kCliffSameLevel, 1, 1, 1}};
  for (const auto& c : cases) {
    BrushWeightMap map(12, 12);
    SCliffBrushState state;
    state.levelMode = c.levelMode;
    state.cliffSetMask = c.mask;
    int used = 0;
    StampCliffWeights(map, 4, 4, 1, kBrushSquare, state, &used);
    EXPECT_EQ(used, c.used) << c.levelMode << " " << c.mask;
    EXPECT_EQ(CliffMarks(map).size(), c.marks) << c.levelMode << " " << c.mask;
  }
  // The single vertex sits at the centre shifted to the size's parity.
  BrushWeightMap map(12, 12);
  SCliffBrushState state;
  state.levelMode = kCliffSameLevel;
  state.cliffSetMask = 1;
  StampCliffWeights(map, 4, 4, 1, kBrushSquare, state, nullptr);
  EXPECT_EQ(CliffMarks(map), (std::vector<std::pair<LONG, LONG>>{{5, 5}}));
}

TEST(CliffBrushStamp, NeverMarksTheLastVertexColumnOrRow) {
  for (int type : {kBrushSquare, kBrushCircle})
    for (int size : {2, 3, 6}) {
      BrushWeightMap map(12, 12);
      StampCliffWeights(map, 11, 11, size, type, SCliffBrushState{}, nullptr);
      for (LONG i = 0; i <= 12; ++i) {
        EXPECT_EQ(map.At(12, i), 0) << type << " " << size;
        EXPECT_EQ(map.At(i, 12), 0) << type << " " << size;
      }
    }
  // The even size shifts 11 to 12, whose block would be 11 to 13; only (11, 11) lies before the
  // last column and row.
  BrushWeightMap square(12, 12);
  StampCliffWeights(square, 11, 11, 2, kBrushSquare, SCliffBrushState{}, nullptr);
  EXPECT_EQ(CliffMarks(square), (std::vector<std::pair<LONG, LONG>>{{11, 11}}));
}

// Rounding has to come first: 359.9 becomes 360 and wraps to quarter 0, where a plain division by
// 90 would give 3. Negative angles wrap upward, so -450 is 270, quarter 3.
TEST(FacingQuadrantTest, RoundsThenWrapsIntoQuarters) {
  const struct {
    float angle;
    int quadrant;
  } cases[] = {{-90.0f, 3}, {90.0f, 1}, {359.9f, 0}, {0.0f, 0},   {89.4f, 0},    {89.6f, 1},  {179.0f, 1},
               {179.6f, 2}, {269.0f, 2}, {270.0f, 3}, {-450.0f, 3}, {720.0f, 0}, {-0.2f, 0}};
  for (const auto& c : cases) EXPECT_EQ(FacingQuadrant(c.angle), c.quadrant) << c.angle;
}

}  // namespace
