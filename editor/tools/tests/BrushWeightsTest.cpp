/*
 * Pins down the arithmetic under the weight brushes on bare maps: aligned blocks, rounding,
 * distance, the fall-off profile, stamps and erases, the ring of 1s, clearing, span iteration and
 * overlay alpha. A stamp turns the distance from its centre into an entry of the 256-entry
 * profile, writes weights of 2 or more, and then redraws the ring around them. Small stamps are
 * compared with golden tables, and larger ones with RingByHand, a plain form of the ring rule,
 * over random bytes. The random seeds are fixed, so a failure repeats.
 */
#include "editor/tools/BrushWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"

namespace {

// Entry 0 of the table is the brush's centre and entry 255 its edge. With pinch and bubble left at
// 0 the curved table is a plain raised cosine.
BrushProfile Profile(bool curved, float pinch = 0.0f, float bubble = 0.0f) {
  BrushProfile p{};
  BuildBrushProfile(&p, curved, pinch, bubble);
  return p;
}

// The bytes of the vertices x0..x1, y0..y1 row by row.
std::vector<int> Window(const BrushWeightMap& map, LONG x0, LONG y0, LONG x1, LONG y1) {
  std::vector<int> out;
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) out.push_back(map.At(x, y));
  return out;
}

int CountNonZero(const BrushWeightMap& map) {
  int n = 0;
  for (std::size_t i = 0; i < map.VertexCount(); ++i) n += map.Data()[i] != 0;
  return n;
}

TEST(BrushAlignedBlocks, AreZeroedAndOn64ByteBoundaries) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                           std::size_t{257 * 257}}) {
    auto* block = static_cast<BYTE*>(AllocAligned(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << size;
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << size << " at " << i;
    // Filling the block before it is freed lets a later allocation on the same memory show whether
    // it is zeroed again. A size of 0 gets a block as well, with room for at least the one byte
    // written here.
    std::memset(block, 0xAB, size == 0 ? 1 : size);
    FreeAligned(block);
  }
  // Null is accepted and does nothing, as with free.
  FreeAligned(nullptr);
  // A weight map's bytes, and a copy's, lie in such blocks; the copy is its
  // own.
  BrushWeightMap map(12, 12);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(map.Data()) % 64, 0u);
  map.Set(3, 4, 200);
  // The copy owns its bytes, so clearing the original further down leaves its 200 in place. Once
  // it has been moved from, copy is not read again.
  BrushWeightMap copy = map;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.Data()) % 64, 0u);
  EXPECT_NE(copy.Data(), map.Data());
  EXPECT_EQ(copy.At(3, 4), 200);
  map.Clear(true);
  EXPECT_EQ(copy.At(3, 4), 200);
  BrushWeightMap moved = std::move(copy);
  EXPECT_EQ(moved.At(3, 4), 200);
  // 12 squares a side have 13 vertices, and 13 x 13 = 169.
  EXPECT_EQ(moved.VertexCount(), 169u);
}

TEST(BrushRounding, AddsTheBiasAndRoundsHalvesToEven) {
  const struct {
    float v;
    int expected;
  } cases[] = {{0.0f, 0}, {2.4995f, 2}, {2.49952f, 3}, {126.714f, 127}, {-0.4999f, 0}, {-1.6f, -2}, {254.9f, 255}};
  // The pair 2.4995 and 2.49952 brackets the bias. The first gets no further than 2.5 and goes to
  // the even 2, while the second passes the half and gives 3, so the amount added lies between
  // about 0.00048 and 0.0005.
  for (const auto& c : cases) EXPECT_EQ(RoundBiased(c.v), c.expected) << c.v;
}

TEST(BrushDistanceTest, StaysWithinFifteenBitsOfTheTrueRoot) {
  std::mt19937 random(5833);
  // The argument is a squared distance; the upper end is the diagonal of a 512 x 512 square, 512 *
  // 512 taken twice.
  std::uniform_real_distribution<float> values(0.0f, 2.0f * 512.0f * 512.0f);
  for (int i = 0; i < 100000; ++i) {
    float v = values(random);
    // The error is divided by the root, so 0 has to be kept out of the loop. It gets a check of
    // its own at the end, which asks for a tiny result and not for exactly 0.
    if (v <= 0.0f) v = 1.0f;
    const double exact = std::sqrt(static_cast<double>(v));
    ASSERT_LT(std::fabs(BrushDistance(v) - exact) / exact, 1.0 / 32768.0) << v;
  }
  EXPECT_EQ(BrushDistance(1.0f), 1.0f);
  EXPECT_EQ(BrushDistance(4.0f), 2.0f);
  EXPECT_LT(BrushDistance(0.0f), 1e-15f);
}

TEST(BrushProfileTest, StraightWhenNotCurved) {
  // Pinch and bubble are passed to show that they have no effect on the straight table.
  const BrushProfile p = Profile(false, 0.7f, 0.3f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p.weights[i], 255 - i) << i;
}

TEST(BrushProfileTest, RaisedCosineWithoutPinchOrBubble) {
  const BrushProfile p = Profile(true);
  EXPECT_EQ(p.weights[0], 255);
  EXPECT_EQ(p.weights[128], RoundBiased(255.0f * (std::cos(3.14159265f * 128.0f / 255.0f) + 1.0f) / 2.0f));
  // The cosine gives about 126.71 here and rounds to 127; entry 180 gives about 50.7 and becomes
  // 51.
  EXPECT_EQ(p.weights[128], 127);
  EXPECT_EQ(p.weights[180], 51);
  EXPECT_EQ(p.weights[255], 0);
  // From the centre outwards the weight may stay level, as it does near the flat ends, but it must
  // not rise.
  for (int i = 1; i < 256; ++i) ASSERT_LE(p.weights[i], p.weights[i - 1]) << i;
}

TEST(BrushProfileTest, FullPinchAndBubbleEnds) {
  const BrushProfile p = Profile(true, 1.0f, -1.0f);
  // With pinch at its upper end and bubble at its lower one the weight drops steeply: it has
  // reached 0 by entry 64, a quarter of the way out.
  const int expected[][2] = {{0, 255}, {1, 238}, {2, 224}, {64, 0}, {128, 0}, {255, 0}};
  for (const auto& e : expected) EXPECT_EQ(p.weights[e[0]], e[1]) << e[0];
}

TEST(BrushProfileTest, PinchAndBubbleOutsideTheirRangesAreTheEnds) {
  BrushOptions().pinch = 7.0f;
  BrushOptions().bubble = -9.0f;
  EXPECT_EQ(BrushPinch(), 1.0f);
  EXPECT_EQ(BrushBubble(), -1.0f);
  // NaN fails every ordered comparison, so a plain clamp could let it through into the profile; it
  // has to be read as 0.
  BrushOptions().pinch = std::nanf("");
  EXPECT_EQ(BrushPinch(), 0.0f);
  // The options are shared and this test has no fixture to reset them, so the values set above are
  // taken back here.
  ResetBrushOptions();
  EXPECT_EQ(BrushPinch(), 0.0f);
  EXPECT_EQ(BrushBubble(), 0.0f);
}

// Golden stamps on a 12 x 12 map at (6, 6) with the curved profile, read
// over a window around the footprint (the ring of 1s included).
struct SStampCase {
  const char* name;
  int size;
  DWORD mode;
  int type;
  // The window's ends are inclusive, so expected needs (x1 - x0 + 1) * (y1 - y0 + 1) values: 49
  // for 3..9 both ways.
  LONG x0, y0, x1, y1;
  std::vector<int> expected;
};

// The profile entry is the distance times 255 / (size - 1). For size 3 a neighbour at distance 1
// takes entry 128, which is 127, and a diagonal one at 1.414 takes entry 180, which is 51. The
// square type uses the larger of the two axis distances, so its diagonals are 127 too. Square mode
// measures from (6.5, 6.5) less the distance of the four middle vertices: for the circle, 1.581 -
// 0.707 = 0.874 gives 153. A weight that would come out as 0 inside the footprint is written as 2,
// which keeps it apart from the ring.
TEST(BrushStamp, GoldenTablesOnATwelveByTwelveMap) {
  const SStampCase cases[] = {
      {"size 1 circle vertex", 1, kBrushVertexMode, kBrushCircle, 3, 3, 9, 9,
       {0, 0, 0, 0, 0, 0, 0,
        0, 1, 1, 1, 1, 1, 0,
        0, 1, 1, 1, 1, 1, 0,
        0, 1, 1, 255, 1, 1, 0,
        0, 1, 1, 1, 1, 1, 0,
        0, 1, 1, 1, 1, 1, 0,
        0, 0, 0, 0, 0, 0, 0}},
      {"size 1 square vertex", 1, kBrushVertexMode, kBrushSquare, 4, 4, 8, 8,
       {1, 1, 1, 1, 1,
        1, 1, 1, 1, 1,
        1, 1, 255, 1, 1,
        1, 1, 1, 1, 1,
        1, 1, 1, 1, 1}},
      {"size 1 circle square mode", 1, kBrushSquareMode, kBrushCircle, 4, 4, 9, 9,
       {1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1,
        1, 1, 255, 255, 1, 1,
        1, 1, 255, 255, 1, 1,
        1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1}},
      {"size 1 square square mode", 1, kBrushSquareMode, kBrushSquare, 4, 4, 9, 9,
       {1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1,
        1, 1, 255, 255, 1, 1,
        1, 1, 255, 255, 1, 1,
        1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1}},
      {"size 3 circle vertex", 3, kBrushVertexMode, kBrushCircle, 2, 2, 10, 10,
       {0, 1, 1, 1, 1, 1, 1, 1, 0,
        1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 2, 2, 2, 1, 1, 1,
        1, 1, 2, 51, 127, 51, 2, 1, 1,
        1, 1, 2, 127, 255, 127, 2, 1, 1,
        1, 1, 2, 51, 127, 51, 2, 1, 1,
        1, 1, 1, 2, 2, 2, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1,
        0, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"size 3 circle square mode", 3, kBrushSquareMode, kBrushCircle, 2, 2, 11, 11,
       {0, 1, 1, 1, 1, 1, 1, 1, 1, 0,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 2, 4, 4, 2, 1, 1, 1,
        1, 1, 2, 51, 153, 153, 51, 2, 1, 1,
        1, 1, 4, 153, 255, 255, 153, 4, 1, 1,
        1, 1, 4, 153, 255, 255, 153, 4, 1, 1,
        1, 1, 2, 51, 153, 153, 51, 2, 1, 1,
        1, 1, 1, 2, 4, 4, 2, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        0, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"size 3 square vertex", 3, kBrushVertexMode, kBrushSquare, 4, 4, 8, 8,
       {2, 2, 2, 2, 2,
        2, 127, 127, 127, 2,
        2, 127, 255, 127, 2,
        2, 127, 127, 127, 2,
        2, 2, 2, 2, 2}},
      {"size 3 square square mode", 3, kBrushSquareMode, kBrushSquare, 4, 4, 9, 9,
       {2, 2, 2, 2, 2, 2,
        2, 127, 127, 127, 127, 2,
        2, 127, 255, 255, 127, 2,
        2, 127, 255, 255, 127, 2,
        2, 127, 127, 127, 127, 2,
        2, 2, 2, 2, 2, 2}},
  };
  const BrushProfile profile = Profile(true);
  for (const SStampCase& c : cases) {
    BrushWeightMap map(12, 12);
    StampBrushWeights(map, 6, 6, c.size, c.mode, c.type, profile, false);
    EXPECT_EQ(Window(map, c.x0, c.y0, c.x1, c.y1), c.expected) << c.name;
    // Nothing outside the window but the ring's outer 1s.
    int inside = 0;
    for (int v : c.expected) inside += v != 0;
    // The count over the whole map is compared only where the window is wide enough for the size.
    // Size 3 needs a span of 9, which the window 2..11 has.
    const bool ringReachesOut = c.x1 - c.x0 < 6 + c.size;
    if (!ringReachesOut) EXPECT_EQ(CountNonZero(map), inside) << c.name;
    // The same stamp erased leaves nothing, the ring included.
    StampBrushWeights(map, 6, 6, c.size, c.mode, c.type, profile, true);
    EXPECT_EQ(CountNonZero(map), 0) << c.name;
  }
}

TEST(BrushStamp, ClippedAtTheCornerButStillFallingFromTheCentre) {
  BrushWeightMap map(12, 12);
  // The result is the lower right quarter of the size 3 circle table above. The distance is taken
  // from the brush's own centre, not from the middle of the part left on the map.
  StampBrushWeights(map, 0, 0, 3, kBrushVertexMode, kBrushCircle, Profile(true), false);
  const std::vector<int> expected = {255, 127, 2, 1, 1,
                                     127, 51, 2, 1, 1,
                                     2, 2, 1, 1, 1,
                                     1, 1, 1, 1, 1,
                                     1, 1, 1, 1, 0};
  EXPECT_EQ(Window(map, 0, 0, 4, 4), expected);
  EXPECT_EQ(CountNonZero(map), 24);
}

TEST(BrushStamp, ErasingOneOfTwoStampsKeepsTheOtherAndItsRing) {
  BrushWeightMap map(12, 12);
  const BrushProfile profile = Profile(true);
  // With their rings the two stamps fill columns 0 to 4 and 7 to 11, so columns 5 and 6 stay 0
  // throughout. What remains after the erase is the second block alone, 5 x 5 = 25.
  StampBrushWeights(map, 2, 6, 1, kBrushVertexMode, kBrushSquare, profile, false);
  StampBrushWeights(map, 9, 6, 1, kBrushVertexMode, kBrushSquare, profile, false);
  StampBrushWeights(map, 2, 6, 1, kBrushVertexMode, kBrushSquare, profile, true);
  EXPECT_EQ(map.At(2, 6), 0);
  EXPECT_EQ(map.At(9, 6), 255);
  // The first stamp's ring is gone up to where the second's begins.
  EXPECT_EQ(map.At(4, 6), 0);
  EXPECT_EQ(map.At(6, 6), 0);
  EXPECT_EQ(map.At(7, 6), 1);
  EXPECT_EQ(CountNonZero(map), 25);
}

TEST(BrushStamp, SizeOutsideTheMapWritesNothing) {
  BrushWeightMap map(12, 12);
  StampBrushWeights(map, 40, 40, 3, kBrushVertexMode, kBrushCircle, Profile(true), false);
  EXPECT_EQ(CountNonZero(map), 0);
  // The box may be asked for with null when only the answer matters. A stamp that misses the map
  // must not widen it.
  EXPECT_FALSE(map.WrittenBox(nullptr));
}

TEST(BrushWeightMapTest, ClearVisitsOnlyTheWrittenBox) {
  BrushWeightMap map(64, 64);
  // A byte written behind the map's back stays: the clear does not visit it.
  map.Data()[60 * 65 + 60] = 9;
  StampBrushWeights(map, 10, 10, 4, kBrushVertexMode, kBrushCircle, Profile(true), false);
  SBrushRect box{};
  ASSERT_TRUE(map.WrittenBox(&box));
  // Size 4 reaches 3 vertices from its centre and the ring 2 more, so the box runs from 5 to 15.
  // Its 11 x 11 = 121 vertices are far below a quarter of 65 x 65, which keeps the clear to the
  // box.
  EXPECT_EQ(box.left, 10 - 3 - 2);
  EXPECT_EQ(box.right, 10 + 3 + 2);
  map.Clear();
  EXPECT_FALSE(map.LastClearWasFull());
  // The one left is the 9 written through Data(). Code that writes that way has to call Touch if
  // Clear is to reach the bytes.
  EXPECT_EQ(CountNonZero(map), 1);
  EXPECT_FALSE(map.WrittenBox(nullptr));
}

TEST(BrushWeightMapTest, ABoxOverAQuarterOfTheMapFillsItWhole) {
  BrushWeightMap map(12, 12);
  map.Data()[12 * 13 + 12] = 9;
  // 169 vertices: a box of 6 x 7 = 42 is within a quarter (42), 7 x 7 is not.
  map.Touch({0, 0, 5, 6});
  map.Clear();
  EXPECT_FALSE(map.LastClearWasFull());
  EXPECT_EQ(map.At(12, 12), 9);
  map.Touch({0, 0, 6, 6});
  map.Clear();
  // 7 x 7 = 49 is over the limit of 42, so the whole map is filled, and the 9 at (12, 12) goes
  // although it lies in neither box.
  EXPECT_TRUE(map.LastClearWasFull());
  EXPECT_EQ(map.At(12, 12), 0);
}

TEST(BrushRing, WiderRadiusReachesFurther) {
  const struct {
    int radius;
    int ringCount;
  } cases[] = {{0, 0}, {1, 8}, {2, 24}, {5, 120}};
  for (const auto& c : cases) {
    BrushWeightMap map(20, 20);
    map.Set(10, 10, 200);
    UpdateBorderRing(map, {10, 10, 10, 10}, c.radius);
    // The ring fills a square of 2 * radius + 1 vertices a side around the mark: for radius 2 that
    // is 25 - 1 = 24, and for radius 0 nothing.
    EXPECT_EQ(CountNonZero(map) - 1, c.ringCount) << c.radius;
  }
}

// The ring rule vertex by vertex: over the area, a byte of 0 or 1 becomes 1
// when a byte of 2 or more lies within radius in both directions, else 0.
void RingByHand(std::vector<BYTE>& bytes, LONG width, LONG height, SBrushRect area, int radius) {
  // Neighbours are looked up in a copy, so the result cannot depend on the order in which vertices
  // are visited.
  const std::vector<BYTE> before = bytes;
  const LONG stride = width + 1;
  for (LONG y = area.top; y <= area.bottom; ++y)
    for (LONG x = area.left; x <= area.right; ++x) {
      BYTE& b = bytes[static_cast<std::size_t>(y * stride + x)];
      if (b > 1) continue;
      bool near = false;
      // The search is cut to the map and not to the area: a strong byte outside the area but
      // within the radius still puts a 1 inside it.
      for (LONG v = std::max(y - radius, 0); v <= std::min(y + radius, height) && !near; ++v)
        for (LONG u = std::max(x - radius, 0); u <= std::min(x + radius, width) && !near; ++u)
          near = before[static_cast<std::size_t>(v * stride + u)] >= 2;
      b = near ? 1 : 0;
    }
}

// Bytes mostly 0 and 1 with a few strong ones, as a stroke leaves them.
void FillLikeAStroke(BrushWeightMap& map, std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 99);
  for (std::size_t i = 0; i < map.VertexCount(); ++i) {
    const int p = pick(random);
    // 55 in 100 bytes are 0, 30 are 1 and 7 are 2, the lowest weight that counts as a mark. 92 to
    // 96 give 236 to 248, and the last three 255.
    map.Data()[i] = static_cast<BYTE>(p < 55 ? 0 : p < 85 ? 1 : p < 92 ? 2 : p < 97 ? 3 * p - 40 : 255);
  }
}

TEST(BrushRing, MatchesTheRuleVertexByVertex) {
  // Widths below, at and past a word of 64 columns and a group of 16, odd
  // and even, so that rows end at every place in a group and the last row
  // ends the map's bytes.
  const struct {
    LONG width, height;
  } maps[] = {{1, 1}, {5, 3}, {14, 9}, {15, 16}, {63, 7}, {64, 20}, {70, 66}, {129, 12}};
  std::mt19937 random(5833);
  for (const auto& m : maps) {
    // The corners may lie up to 3 outside the map, so that clipped bounds and bounds wholly off
    // the map both occur.
    std::uniform_int_distribution<LONG> xs(-3, m.width + 3), ys(-3, m.height + 3);
    for (int round = 0; round < 40; ++round) {
      BrushWeightMap map(m.width, m.height);
      FillLikeAStroke(map, random);
      LONG x0 = xs(random), x1 = xs(random), y0 = ys(random), y1 = ys(random);
      if (x0 > x1) std::swap(x0, x1);
      if (y0 > y1) std::swap(y0, y1);
      // Mostly 0 to 5, but 40 in every eighth round, which is wider than the smaller maps. At
      // radius 0 a vertex has only itself to look at, so the 1s in the area become 0.
      const int radius = round % 8 == 7 ? 40 : round % 6;
      const SBrushRect bounds{x0, y0, x1, y1};
      std::vector<BYTE> expected(map.Data(), map.Data() + map.VertexCount());
      SBrushRect area{x0 - radius, y0 - radius, x1 + radius, y1 + radius};
      // When nothing of the widened area lies on the map, expected stays as it was and
      // UpdateBorderRing must write nothing. On the map 1 wide, bounds at column 4 with radius 1
      // cover 3 to 5, past the last column, 1.
      if (ClampBrushRect(&area, m.width, m.height)) RingByHand(expected, m.width, m.height, area, radius);
      UpdateBorderRing(map, bounds, radius);
      ASSERT_EQ(std::vector<BYTE>(map.Data(), map.Data() + map.VertexCount()), expected)
          << m.width << " x " << m.height << " bounds " << x0 << "," << y0 << " " << x1 << "," << y1 << " radius "
          << radius;
    }
  }
}

TEST(BrushStamp, OverEarlierBytesTakesTheLargerAndErasesByTheWeight) {
  // What one stamp writes, from a map without anything on it: its weights
  // (2 or more) and the box the ring pass covers; and what an erase takes
  // off, from a map of 255s. Then over bytes a stroke left: the larger of
  // byte and weight (erase: the byte less the weight and 2, down to 0) and
  // the ring rule over the box.
  const struct {
    int size;
    DWORD mode;
    int type;
    LONG x, y;
  } cases[] = {
      {1, kBrushVertexMode, kBrushSquare, 5, 5},  {1, kBrushSquareMode, kBrushCircle, 39, 22},
      {3, kBrushVertexMode, kBrushCircle, 0, 0},  {4, kBrushSquareMode, kBrushSquare, 38, 21},
      {9, kBrushSquareMode, kBrushCircle, 20, 11}, {12, kBrushVertexMode, kBrushCircle, 36, 2},
      {16, kBrushSquareMode, kBrushCircle, 30, 18}, {40, kBrushVertexMode, kBrushSquare, 19, 12},
  };
  constexpr LONG kWidth = 40, kHeight = 23;
  const BrushProfile profile = Profile(true, 0.3f, -0.2f);
  std::mt19937 random(5833);
  for (const auto& c : cases) {
    BrushWeightMap fresh(kWidth, kHeight);
    // This stamp on an empty map supplies the weights and the box that the expected bytes are
    // built from.
    StampBrushWeights(fresh, c.x, c.y, c.size, c.mode, c.type, profile, false);
    SBrushRect box{};
    ASSERT_TRUE(fresh.WrittenBox(&box)) << c.size;
    BrushWeightMap full(kWidth, kHeight);
    std::fill(full.Data(), full.Data() + full.VertexCount(), BYTE{255});
    StampBrushWeights(full, c.x, c.y, c.size, c.mode, c.type, profile, true);
    for (const bool erase : {false, true}) {
      BrushWeightMap map(kWidth, kHeight);
      FillLikeAStroke(map, random);
      std::vector<BYTE> expected(map.Data(), map.Data() + map.VertexCount());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        // Less than 2 means that the vertex lies outside the footprint, so the erase must have
        // left its 255 alone.
        if (fresh.Data()[i] < 2) {
          ASSERT_EQ(full.Data()[i], 255) << c.size << " " << i;
          continue;
        }
        // Where the erase brought a 255 down to 0, the ring pass may have put a 1 back, and this
        // comes out as 254 instead of 255. That can only turn an expected 0 into a 1, and
        // RingByHand decides those bytes afresh below.
        const int takenOff = 255 - full.Data()[i];
        expected[i] = erase ? static_cast<BYTE>(std::max(expected[i] - takenOff, 0))
                            : std::max(expected[i], fresh.Data()[i]);
      }
      // The box is the stamp's clipped bounds widened by the ring's 2.
      RingByHand(expected, kWidth, kHeight, box, 2);
      StampBrushWeights(map, c.x, c.y, c.size, c.mode, c.type, profile, erase);
      ASSERT_EQ(std::vector<BYTE>(map.Data(), map.Data() + map.VertexCount()), expected)
          << "size " << c.size << " at " << c.x << "," << c.y << (erase ? " erased" : " stamped");
    }
  }
}

TEST(GridIteration, WalksEveryCellOfTheSpansRowByRow) {
  SGridSpanSet set;
  set.firstRow = 3;
  // Row 3 holds columns 2 to 4. Row 4 begins after it ends and is therefore empty, and the
  // iterator has to step over it to row 5 with columns 0 and 1: 3 + 0 + 2 = 5 cells.
  set.spans = {{2, 4}, {5, 4}, {0, 1}};
  set.cellCount = 5;
  GridRectIterator it;
  std::vector<std::pair<LONG, LONG>> cells;
  for (it.Init(&set); !it.IsDone(); it.Next()) cells.emplace_back(it.Column(), it.Row());
  const std::vector<std::pair<LONG, LONG>> expected = {{2, 3}, {3, 3}, {4, 3}, {0, 5}, {1, 5}};
  EXPECT_EQ(cells, expected);
  const SGridSpanSet rect = SpansOfRect({1, 1, 2, 2});
  EXPECT_EQ(rect.cellCount, 4u);
  GridRectIterator none;
  // A null set counts as empty, so the walk is over before its first cell.
  none.Init(nullptr);
  EXPECT_TRUE(none.IsDone());
}

TEST(WeightOverlay, AlphaFollowsTheWeights) {
  const struct {
    bool solid;
    BYTE corners[4];
    bool drawn;
    D3DCOLOR colours[4];
  } cases[] = {
      {false, {1, 1, 0, 1}, false, {}},
      {false, {255, 128, 2, 0}, true, {0x7F112233, 0x40112233, 0x01112233, 0x00112233}},
      {false, {255, 255, 255, 255}, true, {0x7F112233, 0x7F112233, 0x7F112233, 0x7F112233}},
      {true, {255, 255, 255, 255}, true, {0x9F112233, 0x9F112233, 0x9F112233, 0x9F112233}},
      {true, {255, 255, 255, 254}, true, {0x7F112233, 0x7F112233, 0x7F112233, 0x7F112233}},
  };
  for (const auto& c : cases) {
    D3DCOLOR out[4] = {};
    // Alpha is half the weight: 255 gives 0x7F, 128 gives 0x40 and 2 gives 0x01; the alpha of the
    // colour passed in is dropped. With no corner of 2 or more the square is not drawn. Solid
    // raises the alpha to 0x9F only when the four corners are 255, so a single 254 brings it back
    // to 0x7F.
    ASSERT_EQ(WeightQuadColours(0xFF112233, c.solid, c.corners, out), c.drawn);
    if (!c.drawn) continue;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.colours[k]) << k;
  }
  // A COLORREF keeps red in its lowest byte and a D3DCOLOR keeps blue there, so the two swap
  // places; the alpha stays 0.
  EXPECT_EQ(MarkColourToArgb(0x00332211), 0x00112233u);
}

}  // namespace
