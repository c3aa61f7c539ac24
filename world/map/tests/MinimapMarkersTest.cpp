/*
 * Checks what the minimap draws: start crosses, fog factors, blinking, point clusters, clipped
 * lines, entity rectangles, images and smoothing. The first tests call free functions on small
 * DWORD buffers and compare the pixels, often as rows of text. The fixture tests go through
 * W3Minimap: they set its state, run Update with chosen flags and read back the markers or objects
 * layer. The display colours in g_aPlayerRecords are global, so code that changes them here keeps
 * the old values and writes them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/world/PackedPixels.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/MinimapMarkers.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/tests/ScenarioFixture.h"

namespace {

// The layer as rows of '#' (the colour given) and '.' (anything else).
std::vector<std::string> Picture(const std::vector<DWORD>& pixels, LONG w, LONG h, DWORD color) {
  std::vector<std::string> rows;
  for (LONG y = 0; y < h; ++y) {
    std::string row;
    // Rows follow each other without padding, so pixel (x, y) is at y * w + x. The whole DWORD has
    // to match, alpha included.
    for (LONG x = 0; x < w; ++x) row += pixels[static_cast<std::size_t>(y * w + x)] == color ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(MinimapMarkers, StartCrossMatchesItsPatternPixelForPixel) {
  // The pattern is 10 x 10. Drawn at (1, 1) in a 12 x 12 layer it leaves a border one pixel wide,
  // where a cell drawn too far out would show.
  std::vector<DWORD> pixels(12 * 12, 0);
  MinimapDrawStartCross({pixels.data(), 12, 12}, 1, 1, 0xFF112233u);
  const std::vector<std::string> expected = {
      "............",  //
      ".##......##.",  // row 0
      ".###....###.",  // row 1
      "..###..###..",  // row 2
      "...######...",  // row 3
      "....####....",  // row 4
      "....####....",  // row 5
      "...######...",  // row 6
      "..###..###..",  // row 7
      ".###....###.",  // row 8
      ".##......##.",  // row 9
      "............",
  };
  EXPECT_EQ(Picture(pixels, 12, 12, 0xFF112233u), expected);
}

TEST(MinimapMarkers, StartCrossNearTheEdgeDrawsOnlyTheCellsInside) {
  struct Case {
    // Where the pattern's top left cell goes, which may be outside the layer. With left -7 and top
    // -6, pixel (0, 0) shows column 7 of pattern row 6, the last '#' of that row.
    LONG left, top;
    std::vector<std::string> expected;
  } cases[] = {
      // Rows 6 to 9 and columns 7 to 9 of the pattern.
      {-7, -6, {"#...", "##..", "###.", ".##."}},
      // Rows 0 and 1, columns 0 to 3, at the bottom right.
      {2, 2, {"....", "....", "..##", "..##"}},
      // Wholly outside.
      {-10, 0, {"....", "....", "....", "...."}},
  };
  for (const Case& c : cases) {
    std::vector<DWORD> pixels(16, 0);
    MinimapDrawStartCross({pixels.data(), 4, 4}, c.left, c.top, 7);
    EXPECT_EQ(Picture(pixels, 4, 4, 7), c.expected) << c.left << "," << c.top;
  }
}

TEST(MinimapMarkers, FogFactorsByVisibilitySightAndClass) {
  // The rule behind the rows: an unseen object of type 1 is skipped, an unseen one of type 2 or 3
  // is drawn as remembered. A seen object keeps its colour, except at visibility 1 on unexplored
  // ground, where type 1 is skipped and types 2 and 3 get the unexplored factor.
  struct Case {
    int visibility;
    bool seen, explored;
    BYTE type;
    DWORD factor;
  } cases[] = {
      {2, true, false, 1, kMinimapFogKeep},          {2, true, true, 2, kMinimapFogKeep},
      {0, true, false, 3, kMinimapFogKeep},          {2, false, true, 1, kMinimapFogSkip},
      {2, false, true, 2, kMinimapFogRemembered},    {0, false, false, 3, kMinimapFogRemembered},
      {1, false, true, 1, kMinimapFogSkip},          {1, false, true, 2, kMinimapFogRemembered},
      {1, false, false, 3, kMinimapFogRemembered},   {1, true, true, 1, kMinimapFogKeep},
      {1, true, true, 3, kMinimapFogKeep},           {1, true, false, 1, kMinimapFogSkip},
      {1, true, false, 2, kMinimapFogUnexplored},    {1, true, false, 3, kMinimapFogUnexplored},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MinimapFogFactor(c.visibility, c.seen, c.explored, c.type), c.factor)
        << c.visibility << c.seen << c.explored << int(c.type);
  // The table compares against the constants by name and would follow a changed value; these two
  // lines pin the numbers themselves.
  EXPECT_EQ(kMinimapFogRemembered, 0xFFA0A0A0u);
  EXPECT_EQ(kMinimapFogUnexplored, 0xFF808080u);
}

TEST(MinimapMarkers, AttackedUnitsBlinkRedInTheOddQuarters) {
  for (DWORD elapsed = 0; elapsed < 70; ++elapsed) {
    // A quarter is 15 ticks and elapsed / 15 numbers it: 0 to 14 is quarter 0 and plain, 15 to 29
    // is quarter 1 and red. The loop runs to 69 to see the colour return after the fourth quarter.
    const bool red = (elapsed >= 15 && elapsed <= 29) || (elapsed >= 45 && elapsed <= 59);
    EXPECT_EQ(MinimapBlinkColor(0xFF00FF00u, elapsed, true), red ? 0xFFFF0000u : 0xFF00FF00u) << elapsed;
    EXPECT_EQ(MinimapBlinkColor(0xFF00FF00u, elapsed, false), 0xFF00FF00u) << elapsed;
  }
  // A count close to the DWORD limit must not turn red. Parity agrees: 4294967280 / 15 =
  // 286331152, an even quarter.
  EXPECT_EQ(MinimapBlinkColor(0xFF00FF00u, 0xFFFFFFF0u, true), 0xFF00FF00u);
}

TEST(MinimapMarkers, ClustersJoinWithinSixCells) {
  struct Case {
    // Points join when their squared distance is at most 36: (10, 10) and (16, 10) give exactly 36
    // and join, (17, 10) gives 49 and starts its own cluster.
    std::vector<SMinimapPoint> points;
    // Members are listed in the order they join, not in input order. In the chain case (20, 0) is
    // the second input point but comes last, since it is first reached from (15, 0).
    std::vector<std::vector<SMinimapPoint>> members;
  } cases[] = {
      {{{10, 10}, {16, 10}}, {{{10, 10}, {16, 10}}}},
      {{{10, 10}, {17, 10}}, {{{10, 10}}, {{17, 10}}}},
      // Squared distance 49 apart, both within 36 of a third.
      {{{10, 10}, {17, 10}, {13, 12}}, {{{10, 10}, {13, 12}, {17, 10}}}},
      // A member added later reaches further points.
      {{{0, 0}, {20, 0}, {5, 0}, {10, 0}, {15, 0}}, {{{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}}},
      // Diagonal: 4^2 + 4^2 = 32 joins, 5^2 + 4^2 = 41 does not.
      {{{0, 0}, {4, 4}, {30, 30}, {35, 34}}, {{{0, 0}, {4, 4}}, {{30, 30}}, {{35, 34}}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<SMinimapCluster> clusters = BuildMinimapClusters(c.points);
    // Stops the test on a wrong count, because the loop below indexes c.members by cluster.
    ASSERT_EQ(clusters.size(), c.members.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      EXPECT_EQ(clusters[i].members, c.members[i]) << i;
      EXPECT_EQ(clusters[i].bMarked, 0);
    }
  }
  // The bounds include their end points and must grow both ways: the lowest x, 8, comes from the
  // third point and the highest, 13, from the second.
  const std::vector<SMinimapCluster> one = BuildMinimapClusters({{10, 20}, {13, 24}, {8, 22}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].x0, 8);
  EXPECT_EQ(one[0].y0, 20);
  EXPECT_EQ(one[0].x1, 13);
  EXPECT_EQ(one[0].y1, 24);
}

TEST(MinimapMarkers, LinesAreClippedToTheLayer) {
  struct Case {
    // Both end points are drawn, so a line from (3, 3) to itself is one pixel. In the last two
    // cases the ends lie 4294967294 apart, more than a LONG holds, so the difference has to be
    // taken in a wider type.
    LONG x0, y0, x1, y1;
    std::vector<std::string> expected;
  } cases[] = {
      {0, 0, 4, 4, {"#....", ".#...", "..#..", "...#.", "....#"}},
      {-3, 2, 9, 2, {".....", ".....", "#####", ".....", "....."}},
      {2, -5, 2, 20, {"..#..", "..#..", "..#..", "..#..", "..#.."}},
      {-1, -1, -1, 9, {".....", ".....", ".....", ".....", "....."}},
      {6, 0, 6, 4, {".....", ".....", ".....", ".....", "....."}},
      {3, 3, 3, 3, {".....", ".....", ".....", "...#.", "....."}},
      {0, 4, 4, 0, {"....#", "...#.", "..#..", ".#...", "#...."}},
      // End points as far as a LONG reaches.
      {-2147483647, 2, 2147483647, 2, {".....", ".....", "#####", ".....", "....."}},
      {-2147483647, -2147483647, 2147483647, 2147483647, {"#....", ".#...", "..#..", "...#.", "....#"}},
  };
  for (const Case& c : cases) {
    std::vector<DWORD> pixels(25, 0);
    MinimapDrawLine({pixels.data(), 5, 5}, c.x0, c.y0, c.x1, c.y1, 9);
    EXPECT_EQ(Picture(pixels, 5, 5, 9), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST(MinimapMarkers, EntityRectanglesOfAProjection) {
  SMinimapProjection projection = {};
  // Before the first update: nothing.
  const SMinimapRect none = MinimapEntityRect(projection, 2, 2, 5, 5, true);
  // An empty rectangle has its right end left of its left end; equal ends would still mean one
  // pixel.
  EXPECT_LT(none.x1, none.x0);
  // The matrix leads from pixels to cells, so the rectangle needs the inverse: x = 5.7 becomes
  // (5.7 - 1) / 0.5 = 9.4, pixel 9.
  projection.m[0][0] = 0.5f;  // two pixels a cell
  projection.m[1][1] = 0.5f;
  projection.m[3][0] = 1.0f;
  projection.m[3][1] = 2.0f;
  struct Case {
    // A sized entity spreads half its size to each side of its centre. Size 2 x 1 at (5, 6) has
    // its centre at pixel (8, 8) and reaches 2 pixels sideways and 1 up and down, giving 6 to 10
    // and 7 to 9. Huge coordinates are held to 1000000 either way, as converting 1e30 to an
    // integer is undefined.
    float sizeX, sizeY, x, y;
    bool point;
    SMinimapRect rect;
  } cases[] = {
      {0, 0, 5.7f, 6.2f, true, {9, 8, 9, 8}},
      {2, 1, 5, 6, false, {6, 7, 10, 9}},
      {0, 0, 5, 6, false, {8, 8, 8, 8}},
      {0, 0, 1e30f, -1e30f, true, {1000000, -1000000, 1000000, -1000000}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MinimapEntityRect(projection, c.sizeX, c.sizeY, c.x, c.y, c.point), c.rect) << c.x << "," << c.y;
}

TEST(MinimapMarkers, FilledRectanglesIncludeBothEndsAndClip) {
  std::vector<DWORD> pixels(16, 0);
  // Without an image the rectangle is filled with the colour. Columns -2 to 1 leave 0 and 1 inside
  // the layer, rows 1 to 9 leave 1 to 3.
  MinimapBlit({pixels.data(), 4, 4}, {-2, 1, 1, 9}, nullptr, 5);
  EXPECT_EQ(Picture(pixels, 4, 4, 5), (std::vector<std::string>{"....", "##..", "##..", "##.."}));
}

TEST(MinimapMarkers, ImagesAreCentredAndSkipClearTexels) {
  // A 2 x 2 picture in A8R8G8B8: one clear texel.
  const DWORD texels[4] = {0xFF102030u, 0x00FFFFFFu, 0x80405060u, 0xFF708090u};
  SMinimapTexels image;
  image.pBits = reinterpret_cast<const BYTE*>(texels);
  image.dwSize = sizeof(texels);
  image.iWidth = 2;
  image.iHeight = 2;
  image.iPitch = 8;
  image.dwFormat = D3DFMT_A8R8G8B8;
  // Each texel written is made opaque and tinted by the colour.
  const auto tinted = [](DWORD texel, DWORD tint) {
    DWORD out = 0;
    // The expected value comes from the same multiply routine, so its rounding need not be
    // repeated here.
    MmxMulColor(texel | 0xFF000000u, tint, &out);
    return out;
  };
  const DWORD tint = 0xFF80FF40u;
  // Filled with 1 rather than 0, so that a skipped texel can be told from one written as 0.
  std::vector<DWORD> pixels(9, 1);
  // The rectangle gives the place, not the size: the 2 x 2 image around pixel (1, 1) covers
  // columns and rows 0 and 1. The clear texel is white, so its zero alpha decides the skip; the
  // half transparent one is still drawn.
  MinimapBlit({pixels.data(), 3, 3}, {1, 1, 1, 1}, &image, tint);
  EXPECT_EQ(pixels, (std::vector<DWORD>{tinted(texels[0], tint), 1, 1, tinted(texels[2], tint),
                                        tinted(texels[3], tint), 1, 1, 1, 1}));
  // Shows that the tint changes the texel; otherwise an untinted copy would pass as well.
  EXPECT_NE(tinted(texels[0], tint), texels[0]);
  // At the corner only the texel inside is written.
  std::vector<DWORD> corner(9, 1);
  MinimapBlit({corner.data(), 3, 3}, {0, 0, 0, 0}, &image, tint);
  EXPECT_EQ(corner, (std::vector<DWORD>{tinted(texels[3], tint), 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(MinimapMarkers, SmoothingAveragesInnerPixelsInPlace) {
  std::vector<DWORD> pixels = {0, 0, 0, 0,  //
                               0, 0, 0, 0,  //
                               0, 0, 0x04040404u, 0,  //
                               0, 0, 0, 0};
  // Each byte is averaged by itself over the four direct neighbours: one neighbour of 4 gives 4 /
  // 4 = 1.
  MinimapSmoothLayer({pixels.data(), 4, 4});
  // (2, 1) sees the bright pixel below it; (1, 2) sees it to its right;
  // (2, 2) then averages its neighbours, (2, 1) and (1, 2) already smoothed.
  EXPECT_EQ(pixels[1 * 4 + 1], 0u);
  EXPECT_EQ(pixels[1 * 4 + 2], 0x01010101u);
  EXPECT_EQ(pixels[2 * 4 + 1], 0x01010101u);
  // Two neighbours of 1 sum to 2, and 2 / 4 is cut to 0. The pixel's own 4 takes no part.
  EXPECT_EQ(pixels[2 * 4 + 2], 0u);
  // The border is left.
  EXPECT_EQ(pixels[0], 0u);
}

// A 16 x 16 map with a minimap of one pixel per cell, so map coordinates in these tests are also
// pixel coordinates.
class MinimapMarkerPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kPlayerSlotCount; ++i) m_SavedColors[i] = g_aPlayerRecords[i].dwDisplayColor;
    // A different colour for each start slot, with alpha 0: player 0 gets 0x00100000, player 3
    // gets 0x00400000. A cross in another player's colour would therefore show.
    for (int i = 0; i < kMinimapStartCount; ++i) g_aPlayerRecords[i].dwDisplayColor = 0x00100000u * (i + 1);
    m_Map.m_dwMapId = 7;
    ASSERT_EQ(m_Minimap.Create(&m_Map, 16, 16, 1), XXX_OK);
  }
  void TearDown() override { for (int i = 0; i < kPlayerSlotCount; ++i) g_aPlayerRecords[i].dwDisplayColor = m_SavedColors[i]; }

  std::vector<DWORD> Markers(DWORD flags) {
    std::vector<DWORD> out(16 * 16);
    // The pitch is 16 pixels of 4 bytes. EXPECT is used because the ASSERT macros return without a
    // value and cannot stand in a function that returns one.
    EXPECT_EQ(m_Minimap.Update(out.data(), 16, 16, 64, D3DFMT_A8R8G8B8, flags, nullptr), XXX_OK);
    const DWORD* layer = m_Minimap.GetMarkersLayer();
    // A copy, since the next Update clears and redraws the layer behind this pointer.
    return std::vector<DWORD>(layer, layer + 16 * 16);
  }

  DWORD m_SavedColors[kPlayerSlotCount] = {};
  // Declared before the minimap that is created on it, so it is destroyed after it.
  CMap m_Map{16, 16, nullptr};
  W3Minimap m_Minimap;
};

TEST_F(MinimapMarkerPasses, StartLocationsOfThisMapDrawTheirPlayersCross) {
  SMinimapStart starts[kMinimapStartCount];
  starts[0] = {8, 8, 7};
  starts[1] = {-1, 3, 7};   // not set
  starts[2] = {4, 4, 8};    // another map
  starts[3] = {15, 2, 7};   // near the right edge
  m_Minimap.SetStartLocations(starts, kMinimapStartCount);
  const std::vector<DWORD> markers = Markers(MINIMAP_STARTS);
  std::vector<DWORD> expected(16 * 16, 0);
  // The cross starts 5 pixels left of and above its start cell: (8, 8) gives (3, 3), and (15, 2)
  // gives (10, -3), cut off at the top and right. The colour is the player's with the alpha set to
  // full.
  MinimapDrawStartCross({expected.data(), 16, 16}, 3, 3, 0xFF100000u);
  MinimapDrawStartCross({expected.data(), 16, 16}, 10, -3, 0xFF400000u);
  EXPECT_EQ(markers, expected);
  // Without the flag nothing is drawn, and the layer is cleared each update.
  EXPECT_EQ(Markers(0), std::vector<DWORD>(16 * 16, 0));
}

TEST_F(MinimapMarkerPasses, TheViewOutlineJoinsTheFourCorners) {
  // The corners go round the outline; each is joined to the next and the last back to the first.
  const float corners[4][2] = {{2, 2}, {12, 2}, {12, 9}, {2, 9}};
  m_Minimap.SetViewCorners(corners);
  const std::vector<DWORD> markers = Markers(MINIMAP_VIEW);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      const bool edge = ((y == 2 || y == 9) && x >= 2 && x <= 12) || ((x == 2 || x == 12) && y >= 2 && y <= 9);
      EXPECT_EQ(markers[static_cast<std::size_t>(y * 16 + x)], edge ? kMinimapViewLineColor : 0u) << x << "," << y;
    }
  // A view reaching past the picture is clipped to it.
  const float wide[4][2] = {{-5, 4}, {30, 4}, {30, 40}, {-5, 40}};
  m_Minimap.SetViewCorners(wide);
  const std::vector<DWORD> clipped = Markers(MINIMAP_VIEW);
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(clipped[static_cast<std::size_t>(4 * 16 + x)], kMinimapViewLineColor);
  // The other three edges lie at x = -5, x = 30 and y = 40, outside the picture, so nothing but
  // row 4 is drawn.
  EXPECT_EQ(clipped[5 * 16 + 5], 0u);
  // Corners near the horizon are drawn as far as the picture reaches.
  const float horizon[4][2] = {{-1e30f, 4}, {1e30f, 4}, {8, 1e30f}, {8, -1e30f}};
  m_Minimap.SetViewCorners(horizon);
  const std::vector<DWORD> far = Markers(MINIMAP_VIEW);
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(far[static_cast<std::size_t>(4 * 16 + x)], kMinimapViewLineColor);
}

TEST_F(MinimapMarkerPasses, ObjectsLayerIsRebuiltOnlyWhenDirty) {
  EXPECT_TRUE(m_Minimap.AreObjectsDirty());
  Markers(MINIMAP_OBJECTS);
  EXPECT_FALSE(m_Minimap.AreObjectsDirty());
  // A mark that no drawing made: it survives an Update that leaves the layer alone and disappears
  // when the layer is rebuilt.
  m_Minimap.GetObjectsLayer()[5 * 16 + 5] = 0xFF123456u;
  Markers(MINIMAP_OBJECTS);
  EXPECT_EQ(m_Minimap.GetObjectsLayer()[5 * 16 + 5], 0xFF123456u);
  m_Minimap.Invalidate();
  Markers(MINIMAP_OBJECTS);
  EXPECT_EQ(m_Minimap.GetObjectsLayer()[5 * 16 + 5], 0u);
}

TEST(MinimapGameStart, EachMapDrawsTheStartLocationsOnIt) {
  CScenario scenario(false);
  CMap* a = AddMap(scenario, 16, 8, 1);
  CMap* b = AddMap(scenario, 8, 8, 2);
  scenario.m_aStartLocations[0] = {5, 6, 2};
  scenario.m_aStartLocations[3] = {3, 3, 99};  // no such map
  const DWORD saved = g_aPlayerRecords[0].dwDisplayColor;
  g_aPlayerRecords[0].dwDisplayColor = 0x00102030u;
  // Comes after the start locations are set, because this call hands them to the minimaps; the
  // test itself never calls SetStartLocations.
  scenario.PrepareForGame(0);
  for (CMap* map : {a, b}) {
    W3Minimap& minimap = map->GetMinimap();
    // Sized from the minimap, not from the map's cells: a whole cross is 10 pixels wide and would
    // not fit in 8.
    std::vector<DWORD> out(static_cast<std::size_t>(minimap.GetWidth() * minimap.GetHeight()));
    ASSERT_EQ(minimap.Update(out.data(), minimap.GetWidth(), minimap.GetHeight(), minimap.GetWidth() * 4,
                             D3DFMT_A8R8G8B8, MINIMAP_STARTS, nullptr),
              XXX_OK);
    const DWORD* layer = minimap.GetMarkersLayer();
    LONG crossCells = 0;
    // The pattern's rows hold 4, 6, 6, 6, 4, 4, 6, 6, 6 and 4 cells, 52 together.
    for (LONG i = 0; i < minimap.GetWidth() * minimap.GetHeight(); ++i) crossCells += layer[i] == 0xFF102030u ? 1 : 0;
    // The whole cross of 52 cells on map 2, nothing on map 1.
    EXPECT_EQ(crossCells, map == b ? 52 : 0) << map->m_dwMapId;
    // No cluster without resources.
    EXPECT_TRUE(minimap.GetClusters().empty());
  }
  g_aPlayerRecords[0].dwDisplayColor = saved;
}

}  // namespace
