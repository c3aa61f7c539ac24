// The lit structure's light grid: the block corner for each quarter of the
// rotation with grid offsets, and the block read from a small grid with
// zeros where it reaches past the grid.
#include <gtest/gtest.h>

#include <vector>

#include "engine/world/LitStructureGrid.h"

TEST(LitStructureGrid, TheBlockCornerFollowsTheRotationsQuarter) {
  // A structure at (10, -20): X0 = 11, Y0 = 21; a grid of 5 x 3 cells
  // gives w1 = 3, d1 = 2; offsets ox = 1, oz = 0.5.
  struct SCase {
    float rotation;
    LONG x, y;
  } cases[] = {
      {0.0f, 9, 18},      // X = 11 + 1 - 3 = 9, Y = 21 - (2 + 0.5) = 18.5
      {89.4f, 9, 18},     // rounds to 89
      {89.5f, 9, 17},     // rounds to 90: X = 11 + 0.5 - 2 = 9.5, Y = 21 - (3 + 1) = 17
      {135.0f, 9, 17},
      {180.0f, 7, 19},    // X = 11 - (3 + 1) = 7, Y = 21 + 0.5 - 2 = 19.5
      {269.0f, 7, 19},
      {270.0f, 8, 19},    // X = 11 - (2 + 0.5) = 8.5, Y = 21 + 1 - 3 = 19
      {-90.0f, 8, 19},    // -90 + 360 = 270
      {-180.0f, 7, 19},   // 180
      {-1.0f, 8, 19},     // 359
  };
  for (const SCase& c : cases) {
    const POINT corner = LitStructureBlockCorner(10.0f, -20.0f, c.rotation, 5, 3, 1.0f, 0.5f);
    EXPECT_EQ(corner.x, c.x) << c.rotation;
    EXPECT_EQ(corner.y, c.y) << c.rotation;
  }
  // Corners below zero round down.
  const POINT low = LitStructureBlockCorner(0.5f, 0.5f, 0.0f, 4, 4, 0.0f, 0.0f);
  EXPECT_EQ(low.x, -1);  // 1.5 - 2 = -0.5
  EXPECT_EQ(low.y, -2);  // 0.5 - 2 = -1.5
}

TEST(LitStructureGrid, TheBlockIsLightMinusShadowAndZeroOutsideTheGrid) {
  // A grid of 10 x 9 vertices: light = 100 + index, shadow = index / 2.
  const LONG width = 10, height = 9;
  std::vector<float> light(width * height), shadow(width * height);
  for (LONG i = 0; i < width * height; ++i) {
    light[i] = 100.0f + static_cast<float>(i);
    shadow[i] = static_cast<float>(i) * 0.5f;
  }
  const auto expected = [&](LONG gx, LONG gy) {
    if (gx < 0 || gy < 0 || gx >= width || gy >= height) return 0.0f;
    const LONG i = gy * width + gx;
    return light[i] - shadow[i];
  };
  // Inside, over the last columns and rows, and before the first.
  for (const POINT corner : {POINT{1, 1}, POINT{5, 4}, POINT{-3, -2}, POINT{9, 8}, POINT{10, 0}}) {
    float block[64];
    LitStructureLightBlock(light.data(), shadow.data(), width, height, corner, block);
    for (LONG r = 0; r < 8; ++r) {
      for (LONG c = 0; c < 8; ++c) {
        EXPECT_EQ(block[r * 8 + c], expected(corner.x + c, corner.y + r)) << corner.x << "," << corner.y << " " << r << c;
      }
    }
  }
  float block[64];
  LitStructureLightBlock(nullptr, shadow.data(), width, height, POINT{0, 0}, block);
  for (float v : block) EXPECT_EQ(v, 0.0f);
}

TEST(LitStructureGrid, QueuedDecalsOfTheFirstThreeKindsAreProjectedUnlessForBasesAlone) {
  struct SCase {
    DWORD key;
    bool projected;
  };
  // Blend bits (4-15) and the pass (2-3) do not matter.
  const SCase cases[] = {{0x0, true},     {0x1, true},     {0x2, true},     {0x3, false},
                         {0x5651, true},  {0x5653, false}, {0x10000, false}, {0x10002, false},
                         {0x2000D, true}, {0x1000F, false}};
  for (const SCase& c : cases) EXPECT_EQ(DecalProjectsOntoStructures(c.key), c.projected) << std::hex << c.key;
}
