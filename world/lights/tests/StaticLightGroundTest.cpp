#include <gtest/gtest.h>

#include <vector>

#include "world/lights/StaticLightGround.h"
#include "world/map/Map.h"

namespace {

// A 16 x 16 map whose vertex (x, y) lies at height x + 100 y, with vertex
// values of 0.5.
class StaticLightGroundTest : public ::testing::Test {
 protected:
  SMapChainOwner owner;
  CMap map{16, 16, &owner};

  void SetUp() override {
    for (LONG y = 0; y <= 16; ++y)
      for (LONG x = 0; x <= 16; ++x) {
        map.GetVertex(x, y)->fHeight = static_cast<float>(x + 100 * y);
        map.m_pVertexValues[x + y * 17] = 0.5f;
      }
  }
};

TEST_F(StaticLightGroundTest, ASampleAtTheTopLeftEdgeReadsOnlyTheMap) {
  // A 4 x 4 grid at the map's corner: the origin is (-1, -1).
  const GroundSample s = SampleGround(map, 0.0f, 0.0f, 0.0f, 4, 4, 0, 0);
  EXPECT_EQ(s.iOriginX, -1);
  EXPECT_EQ(s.iOriginY, -1);
  for (LONG i = 0; i < kGroundSampleSide; ++i) {
    EXPECT_EQ(s.afS[0][i], 0.0f);
    EXPECT_EQ(s.afS[i][0], 0.0f);
  }
  EXPECT_EQ(s.afS[1][1], -0.5f);
  EXPECT_EQ(s.afS[2][3], 101.5f);
  EXPECT_EQ(s.afS[7][7], 605.5f);
}

TEST_F(StaticLightGroundTest, ASampleAtTheBottomRightReadsBelowTheMapsSize) {
  // Origin (12, 12): columns and rows 16 and beyond are not read.
  const GroundSample s = SampleGround(map, 13.0f, -13.0f, 0.0f, 4, 4, 0, 0);
  EXPECT_EQ(s.iOriginX, 12);
  EXPECT_EQ(s.iOriginY, 12);
  EXPECT_EQ(s.afS[3][3], 15.0f + 1500.0f - 0.5f);
  EXPECT_EQ(s.afS[3][4], 0.0f);
  EXPECT_EQ(s.afS[4][3], 0.0f);
  // Far away or without a place: nothing read, nothing broken.
  const GroundSample far = SampleGround(map, 1.0e9f, 0.0f, 0.0f, 4, 4, 0, 0);
  EXPECT_EQ(far.afS[0][0], 0.0f);
}

TEST_F(StaticLightGroundTest, TheOriginTurnsWithTheModel) {
  // Translation (6, -6): X = Y = 7; grid 3 x 5 (hw 2, hd 3), offsets (1, 2).
  struct Case {
    float rotation;
    LONG q;
    LONG gx;
    LONG gy;
  } const cases[] = {{0.0f, 0, 6, 2},    {89.4f, 89, 6, 2},  {90.0f, 90, 6, 4},   {180.0f, 180, 4, 6},
                     {-90.0f, 270, 2, 6}, {450.0f, 90, 6, 4}, {-0.4f, 0, 6, 2}, {359.6f, 0, 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const GroundSample s = SampleGround(map, 6.0f, -6.0f, c.rotation, 3, 5, 1, 2);
    EXPECT_EQ(s.iQuarterAngle, c.q);
    EXPECT_EQ(s.iOriginX, c.gx);
    EXPECT_EQ(s.iOriginY, c.gy);
  }
}

TEST(StaticLightGroundTurn, PartsReadTheSampleTurned) {
  GroundSample s;
  for (int r = 0; r < kGroundSampleSide; ++r)
    for (int c = 0; c < kGroundSampleSide; ++c) s.afS[r][c] = static_cast<float>(10 * r + c);
  struct Case {
    LONG q;
    std::vector<float> a;
  } const cases[] = {{0, {0, 1, 2, 10, 11, 12}},
                     {90, {2, 12, 1, 11, 0, 10}},
                     {180, {12, 11, 10, 2, 1, 0}},
                     {270, {10, 0, 11, 1, 12, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    s.iQuarterAngle = c.q;
    EXPECT_EQ(TurnGroundSample(s, 2, 1), c.a);
  }
  // A part that does not follow the ground, or whose grid the sample
  // cannot cover, gets nothing.
  EXPECT_TRUE(TurnGroundSample(s, 0, 3).empty());
  EXPECT_TRUE(TurnGroundSample(s, 8, 1).empty());
  EXPECT_TRUE(TurnGroundSample(s, 2, 8).empty());
  EXPECT_EQ(TurnGroundSample(s, 7, 7).size(), 64u);
}

}  // namespace
