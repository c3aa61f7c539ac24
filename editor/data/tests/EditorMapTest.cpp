// The editor's map: its layers and the shown heights rebuilt from them, the
// black frame, the boundary mask, the ground queries and the check of old
// cliffs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EditorStatusText.h"
#include "editor/data/MapCellPass.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

namespace {

// Each test gets a fresh 64 x 64 map. The scenario is declared ahead of the map because the map's
// constructor takes its address, and members are built in declaration order and destroyed in
// reverse, so it outlives the map.
class EditorMapTest : public ::testing::Test {
 protected:
  EditorMapTest() : map(64, 64, &scenario) {}

  // Index of a vertex in the per-vertex arrays. A row of 64 cells has 65 corners, hence the
  // stride: V(10, 10) is 10 + 10 * 65 = 660. Cell arrays have a stride of 64, so this index does
  // not fit them.
  LONG V(LONG x, LONG y) const { return x + y * 65; }
  // Reads the height stored in the vertex, the result of a rebuild. Writing a layer such as
  // m_BaseHeights does not change it until RebuildHeights runs.
  float Shown(LONG x, LONG y) const { return map.GetVertex(x, y)->fHeight; }

  SEditorMapTestScenario scenario;
  CFakeEditorMapSite site;
  CEditorMap map;
};

TEST_F(EditorMapTest, NewMapHasCellBoundariesAMinimapAndSixLayers) {
  // The limits lie two in from the near edge and at 64 - 2 = 62 on the far side, the same limits
  // ClampBoundaries enforces.
  EXPECT_EQ(map.m_PlayRect.x0, 2);
  EXPECT_EQ(map.m_PlayRect.y0, 2);
  EXPECT_EQ(map.m_PlayRect.x1, 62);
  EXPECT_EQ(map.m_PlayRect.y1, 62);
  ASSERT_NE(map.m_pMinimap, nullptr);
  EXPECT_EQ(map.m_pMinimap->GetWidth(), 168);
  EXPECT_EQ(map.m_pMapGrid, nullptr);
  // The layers hold one value per vertex, not per cell, so 65 * 65 = 4225 entries for 64 x 64
  // cells.
  for (std::size_t size : {map.m_BaseHeights.size(), map.m_CliffHeights.size(), map.m_BaseOffsets.size(),
                           map.m_BaseLevels.size(), map.m_CliffToolA.size(), map.m_CliffToolB.size()})
    EXPECT_EQ(size, 65u * 65u);
  ASSERT_NE(map.m_pFootprints, nullptr);
  EXPECT_EQ(map.m_pFootprints->GetHalfWidth(), 32);
}

// Flattening must level the base layer only: cliffs stay on top of the levelled ground, and the
// entity stands at the average of both layers plus its own offset.
TEST_F(EditorMapTest, BuildingFlattensTheGroundToTheBaseAverage) {
  SEntityType house;
  // Footprint entries are cell offsets from the entity's cell. These four cover cells 10 to 11
  // both ways and so touch the nine vertices 10 to 12.
  site.footprints[&house] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  SEntity* building = site.Add(&house, 10, 10);
  // The first value holds the entity's flags, none here, and the second is an offset added to its
  // height above the ground.
  site.props[building] = {0, 1.5f};
  // Base heights 0, 1, ..., 8 over the 3 x 3 corners; a cliff of 2 on one
  // corner.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 3; ++x) map.m_BaseHeights[std::size_t(V(10 + x, 10 + y))] = float(x + 3 * y);
  map.m_CliffHeights[std::size_t(V(12, 12))] = 2.0f;
  // A vertex away from the footprint, to show that flattening does not spread.
  map.m_BaseHeights[std::size_t(V(20, 20))] = 5.0f;
  const std::vector<float> base = map.m_BaseHeights;

  map.RebuildHeights(true, nullptr, nullptr);

  // Each cell's four corners, shared corners once per cell: sum 64 over 16.
  const float flat = 64.0f / 16.0f;
  // The weights are 1 for an outer corner, 2 for an edge and 4 for the middle: 0 + 2 + 2 + 6 + 16
  // + 10 + 6 + 14 + 8 = 64. So the ground lies at 4, and at 6 where the cliff of 2 stands.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 3; ++x)
      EXPECT_FLOAT_EQ(Shown(10 + x, 10 + y), flat + map.m_CliffHeights[std::size_t(V(10 + x, 10 + y))]) << x << "," << y;
  // The cliff corner belongs to one of the four cells, so it enters the sum once: 66 / 16 + 1.5 =
  // 5.625.
  EXPECT_FLOAT_EQ(building->fpPos.z, (64.0f + 2.0f) / 16.0f + 1.5f);
  EXPECT_FLOAT_EQ(building->fpCenterPos.z, building->fpPos.z);
  EXPECT_EQ(Shown(20, 20), 5.0f);
  // The base layer is input only. If flattening were written into it, removing the building could
  // not bring the old ground back, and repeated rebuilds would work on levelled heights.
  EXPECT_EQ(map.m_BaseHeights, base);
  // The per-vertex values carry the cliff part alone, without base or flattening.
  EXPECT_EQ(map.m_pVertexValues[V(12, 12)], 2.0f);
  EXPECT_EQ(map.m_bChanged, 1);
  // The cells were recomputed from the new heights.
  EXPECT_FLOAT_EQ(map.GetCellSummary(10, 10)->fAvgHeight, flat);
}

// With this type flag the entity still gets its height from the footprint's average, but the
// vertices keep their layered heights.
TEST_F(EditorMapTest, TypeWithFlatBaseFlagLeavesTheGroundAlone) {
  SEntityType post;
  post.dwFlags = kEditorTypeFlatBase;
  site.footprints[&post] = {{0, 0}};
  SEntity* entity = site.Add(&post, 5, 5);
  map.m_BaseHeights[std::size_t(V(5, 5))] = 4.0f;
  map.RebuildHeights(true, nullptr, nullptr);
  EXPECT_EQ(Shown(5, 5), 4.0f);
  EXPECT_EQ(Shown(6, 5), 0.0f);
  // One cell with corners 4, 0, 0 and 0 averages to 1, although the ground at the entity's own
  // vertex remains 4.
  EXPECT_EQ(entity->fpPos.z, 1.0f);
}

TEST_F(EditorMapTest, EntityThatKeepsItsHeightIsNotMoved) {
  SEntityType tree;
  site.footprints[&tree] = {{0, 0}};
  SEntity* entity = site.Add(&tree, 8, 8);
  entity->fpPos.z = 7.25f;
  // The offset of 3 is set on purpose: a rebuild that ignored the flag would replace 7.25, and one
  // that merely added the offset would give 10.25 and then 13.25 on the second pass.
  site.props[entity] = {kEditorEntityKeepsHeight, 3.0f};
  map.m_BaseHeights[std::size_t(V(8, 8))] = 2.0f;
  for (int pass = 0; pass < 2; ++pass) map.RebuildHeights(true, nullptr, nullptr);
  EXPECT_EQ(entity->fpPos.z, 7.25f);
}

// An entity with an area box has the box's height set instead of its own. The box centre counts in
// half cells, so both coordinates are halved before the layers are sampled.
TEST_F(EditorMapTest, WallRecordTakesTheLayeredHeightAtHalfItsPosition) {
  SEntityType wall;
  site.footprints[&wall] = {{0, 0}};
  SEntity* entity = site.Add(&wall, 4, 4);
  CEntityAreaBox box;
  box.fpCenter = {21.0f, 30.0f, 0.0f};  // half cells: vertex (10.5, 15)
  site.boxes[entity] = &box;
  map.m_BaseHeights[std::size_t(V(10, 15))] = 2.0f;
  map.m_CliffHeights[std::size_t(V(11, 15))] = 4.0f;
  map.RebuildHeights(true, nullptr, nullptr);
  // x = 10.5 lies midway between vertex 10 with base 2 and vertex 11 with cliff 4, so the
  // interpolated sum of the layers is 3.
  EXPECT_FLOAT_EQ(box.fpCenter.z, 3.0f);
  // Nothing else happens to the wall entity.
  EXPECT_EQ(entity->fpPos.z, 0.0f);
}

TEST_F(EditorMapTest, StaticLightFollowsTheCellUnderIt) {
  MapLight light;
  light.afPos[0] = 10.5f;
  // Lights run along negative z, so the sign is turned before the row is taken: 20.7 falls in row
  // 20, and x = 10.5 in column 10.
  light.afPos[2] = -20.7f;  // row 20
  // The stored words hold the bit patterns of floats, so bit_cast is needed; a plain conversion of
  // 0.5f to DWORD would store 0.
  light.adwStored[0] = std::bit_cast<DWORD>(0.5f);
  light.adwStored[1] = std::bit_cast<DWORD>(0.25f);
  map.m_pStoredChunks->lights.push_back(light);
  // All four corners of cell (10, 20) get the same height, so the result does not depend on where
  // in the cell the light stands.
  for (LONG y : {20, 21})
    for (LONG x : {10, 11}) map.m_BaseHeights[std::size_t(V(x, y))] = 4.0f;
  EXPECT_EQ(map.RebuildHeights(true, nullptr, nullptr), 1);
  // Ground 4 plus the two stored floats 0.5 and 0.25 gives 4.75.
  EXPECT_FLOAT_EQ(map.m_pStoredChunks->lights[0].afPos[1], 4.75f);
}

// Passing the heights from before the edit limits the recomputation to cells with a corner that
// differs from them.
TEST_F(EditorMapTest, PreviousHeightsRecomputeOnlyTheChangedCells) {
  map.RebuildHeights(true, nullptr, nullptr);
  std::vector<float> previous(65 * 65);
  for (LONG i = 0; i < 65 * 65; ++i) previous[std::size_t(i)] = map.m_pVertices[i].fHeight;
  // A marker in every cell summary shows which were recomputed.
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) map.GetCellSummary(x, y)->fAvgHeight = -1.0f;
  // Vertex (30, 30) is a corner of cells 29 to 30 in both directions.
  map.m_BaseHeights[std::size_t(V(30, 30))] = 8.0f;
  // NaN compares unequal to everything, so this vertex must count as changed although its height
  // is still 0.
  previous[std::size_t(V(40, 40))] = std::nanf("");
  map.RebuildHeights(true, nullptr, previous.data());
  int recomputed = 0;
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x)
      if (map.GetCellSummary(x, y)->fAvgHeight != -1.0f) ++recomputed;
  // Four cells around each of the two vertices.
  EXPECT_EQ(recomputed, 8);
  // One corner of 8 and three of 0 average to 2. The second cell, around the NaN entry, is
  // recomputed to 0 from the current heights, so the NaN does not leak into the result.
  EXPECT_FLOAT_EQ(map.GetCellSummary(29, 29)->fAvgHeight, 2.0f);
  EXPECT_FLOAT_EQ(map.GetCellSummary(39, 39)->fAvgHeight, 0.0f);
}

TEST_F(EditorMapTest, BuildingBaseGivesTheGroundHeightOfItsKind) {
  SEntityType tower;
  site.withBase[&tower] = true;
  site.footprints[&tower] = {{0, 0}};
  SEntity* entity = site.Add(&tower, 12, 12);
  entity->fpPos.z = 5.0f;
  // The offset is added to the height the base returns: 5 + 0.5 = 5.5.
  site.props[entity] = {0, 0.5f};
  map.m_BaseHeights[std::size_t(V(12, 12))] = 9.0f;
  map.RebuildHeights(true, nullptr, nullptr);
  // The base (here: keeping the entity's height) decides, not the
  // footprint's flattening.
  EXPECT_EQ(site.baseCalls, 1);
  EXPECT_EQ(entity->fpPos.z, 5.5f);
  // Flattening by the one-cell footprint would have put this vertex at 9 / 4 = 2.25; it keeps 9
  // because the base took over.
  EXPECT_EQ(Shown(12, 12), 9.0f);
}

TEST_F(EditorMapTest, RebuildWithARectangleRecomputesOnlyItsCells) {
  map.RebuildHeights(true, nullptr, nullptr);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) map.GetCellSummary(x, y)->fAvgHeight = -1.0f;
  // Given as x0, y0, x1, y1 with both ends included: columns 5 to 7 and rows 6 to 8, nine cells.
  const CellRect rect{5, 6, 7, 8};
  map.RebuildHeights(true, &rect, nullptr);
  int recomputed = 0;
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x)
      if (map.GetCellSummary(x, y)->fAvgHeight != -1.0f) ++recomputed;
  EXPECT_EQ(recomputed, 3 * 3);
  // The far corner of the rectangle, which an exclusive upper bound would miss.
  EXPECT_EQ(map.GetCellSummary(7, 8)->fAvgHeight, 0.0f);
  // Without the flag no cell is recomputed.
  map.GetCellSummary(7, 8)->fAvgHeight = -1.0f;
  map.RebuildHeights(false, nullptr, nullptr);
  EXPECT_EQ(map.GetCellSummary(7, 8)->fAvgHeight, -1.0f);
}

TEST_F(EditorMapTest, EmptyFootprintGivesTheCurrentGroundHeight) {
  SEntityType nothing;
  site.footprints[&nothing] = {};
  map.m_BaseHeights[std::size_t(V(7, 9))] = 3.0f;
  map.m_CliffHeights[std::size_t(V(7, 9))] = 1.0f;
  // A shown height that differs from the layers' sum of 3 + 1, so the test can tell which of the
  // two the function reads. It must also stay unwritten when no cell is flattened.
  map.GetVertex(7, 9)->fHeight = 9.0f;
  EXPECT_EQ(map.FlattenUnderFootprint(&nothing, 7, 9, 0), 4.0f);
  EXPECT_EQ(map.GetVertex(7, 9)->fHeight, 9.0f);
  // A footprint wholly off the map is empty as well.
  site.footprints[&nothing] = {{100, 100}};
  EXPECT_EQ(map.FlattenUnderFootprint(&nothing, 7, 9, 0), 4.0f);
}

// Samples the sum of base and cliff between vertices. On the last row or column there is no next
// vertex, so the sampling must not read beyond the grid there.
TEST_F(EditorMapTest, LayeredGroundHeightIsBilinearAndStaysInsideTheGrid) {
  map.m_BaseHeights[std::size_t(V(10, 10))] = 4.0f;
  map.m_CliffHeights[std::size_t(V(11, 11))] = 8.0f;
  // At the cell's centre each corner weighs a quarter: 4 / 4 + 8 / 4 = 3.
  EXPECT_FLOAT_EQ(map.GetLayeredGroundHeight(10.5f, 10.5f), 3.0f);
  EXPECT_FLOAT_EQ(map.GetLayeredGroundHeight(10.0f, 10.0f), 4.0f);
  map.m_BaseHeights.back() = 3.0f;
  map.m_CliffHeights.back() = 1.0f;
  EXPECT_FLOAT_EQ(map.GetLayeredGroundHeight(64.0f, 64.0f), 4.0f);
  // On the last column, halfway between vertex (64, 63) with 0 and vertex (64, 64) with 3 + 1,
  // hence 2.
  EXPECT_FLOAT_EQ(map.GetLayeredGroundHeight(64.0f, 63.5f), 2.0f);
  EXPECT_FLOAT_EQ(map.GetVertexGroundHeight(65u * 65u - 1u), 4.0f);
  // The index one past the last vertex gives 0 instead of reading beyond the arrays.
  EXPECT_EQ(map.GetVertexGroundHeight(65u * 65u), 0.0f);
}

// The blend depends on the distance to the nearest edge in vertices: 100, 66, 33 and 0 for 0, 1, 2
// and 3. The far side mirrors this from vertex 64, so 62 is at distance 2.
TEST_F(EditorMapTest, BlackFrameFadesFromTheEdge) {
  map.ApplyEdgeFrame();
  auto color = [&](LONG x, LONG y) { return map.m_pVertexColors[V(x, y)]; };
  EXPECT_EQ(color(0, 0).ucBlend, 100);
  EXPECT_EQ(color(1, 1).ucBlend, 66);
  EXPECT_EQ(color(2, 2).ucBlend, 33);
  EXPECT_EQ(color(3, 3).ucBlend, 0);
  EXPECT_EQ(color(64, 64).ucBlend, 100);
  EXPECT_EQ(color(63, 63).ucBlend, 66);
  EXPECT_EQ(color(1, 32).ucBlend, 66);
  EXPECT_EQ(color(32, 62).ucBlend, 33);
  // The larger fade of the two directions holds in the corner band.
  EXPECT_EQ(color(0, 2).ucBlend, 100);
  EXPECT_EQ(color(2, 1).ucBlend, 66);
  // The frame is four vertices wide. The innermost has blend 0 but still carries the frame's
  // colour and intensity; vertex 4 is the first one left alone.
  EXPECT_EQ(color(3, 32).dwColor, kEditorFrameColor);
  EXPECT_EQ(color(3, 32).ucIntensity, kEditorFrameIntensity);
  EXPECT_EQ(color(4, 32).dwColor, 0u);
  EXPECT_EQ(color(4, 32).ucIntensity, 0);

  map.ClearEdgeFrame(map.m_pVertexColors, 65, 65, false);
  for (LONG i = 0; i < 65 * 65; ++i) {
    EXPECT_EQ(map.m_pVertexColors[i].dwColor, 0u);
    EXPECT_EQ(map.m_pVertexColors[i].ucBlend, 0);
  }
}

// The map flag turns off painting, clipping and the normal clear. The last argument of
// ClearEdgeFrame overrides it, so a frame already painted can still be removed.
TEST_F(EditorMapTest, NoBlackFrameKeepsColoursAndMasksButForcedClearClears) {
  map.m_dwFlags |= MAP_FLAG_NO_BLACK_FRAME;
  for (LONG i = 0; i < 65 * 65; ++i) map.m_pVertexColors[i] = {0x123456u, 50, 20};
  map.ApplyEdgeFrame();
  EXPECT_EQ(map.m_pVertexColors[V(0, 0)].dwColor, 0x123456u);
  EXPECT_EQ(map.m_pVertexColors[V(1, 1)].ucBlend, 20);
  std::vector<BYTE> mask(64 * 64, 9);
  map.ClipToFrame({0, 0, 63, 63}, mask.data());
  EXPECT_EQ(mask, std::vector<BYTE>(64 * 64, 9));
  map.ClearEdgeFrame(map.m_pVertexColors, 65, 65, false);
  EXPECT_EQ(map.m_pVertexColors[V(0, 0)].dwColor, 0x123456u);
  map.ClearEdgeFrame(map.m_pVertexColors, 65, 65, true);
  // The forced clear covers the same four vertices from each edge as the painting does: 0 to 3 and
  // 61 to 64.
  for (LONG k = 0; k < 4; ++k) {
    EXPECT_EQ(map.m_pVertexColors[V(k, 30)].dwColor, 0u);
    EXPECT_EQ(map.m_pVertexColors[V(64 - k, 30)].ucIntensity, 0);
    EXPECT_EQ(map.m_pVertexColors[V(30, k)].ucBlend, 0);
    EXPECT_EQ(map.m_pVertexColors[V(30, 64 - k)].dwColor, 0u);
  }
  // Vertices 4 and 60 are the first inside the frame at either end and must keep their colours.
  EXPECT_EQ(map.m_pVertexColors[V(4, 30)].dwColor, 0x123456u);
  EXPECT_EQ(map.m_pVertexColors[V(60, 60)].ucBlend, 20);
}

// The mask has one byte per cell of the given rectangle, row by row, so its stride is the
// rectangle's width and not the map's.
TEST_F(EditorMapTest, ClipToFrameClearsThreeNearAndTwoFarRowsAndColumns) {
  // A rectangle across the near corner and one across the far corner.
  std::vector<BYTE> near(6 * 6, 1);
  // A cell already 0 inside the kept area: clipping clears bytes and must not set any.
  near[std::size_t(4 + 4 * 6)] = 0;
  map.ClipToFrame({0, 0, 5, 5}, near.data());
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 6; ++x) {
      const bool kept = x >= 3 && y >= 3 && !(x == 4 && y == 4);
      EXPECT_EQ(near[std::size_t(x + y * 6)], kept ? 1 : 0) << x << "," << y;
    }
  std::vector<BYTE> far(4 * 4, 5);
  map.ClipToFrame({60, 60, 63, 63}, far.data());
  // The last two of 64 cells are 62 and 63. Kept bytes hold their value of 5, so the mask is not
  // reduced to 0 and 1.
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x)
      EXPECT_EQ(far[std::size_t(x + y * 4)], (60 + x < 62 && 60 + y < 62) ? 5 : 0) << x << "," << y;
}

TEST_F(EditorMapTest, BoundaryMaskOfTheWholeMap) {
  std::vector<BYTE> image(64 * 64, 1);
  map.RenderBoundaryMask({0, 0, 63, 63}, image.data(), 64, 64, {0, 0, 63, 63});
  int inside = 0, band = 0, other = 0;
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) {
      const BYTE v = image[std::size_t(x + y * 64)];
      // Both limits count as inside, so 2 to 62 makes 61 cells each way: 3721 inside and 4096 -
      // 3721 = 375 in the band.
      const bool in = x >= 2 && x <= 62 && y >= 2 && y <= 62;
      if (v == 255 && in) ++inside;
      else if (v == 127 && !in) ++band;
      else ++other;
    }
  EXPECT_EQ(inside, 61 * 61);
  EXPECT_EQ(band, 64 * 64 - 61 * 61);
  EXPECT_EQ(other, 0);
}

TEST_F(EditorMapTest, BoundaryMaskSamplesAndRefusesTargetsBeyondTheImage) {
  // Half size, starting two cells before the map: the first pixel samples
  // cell -2, the next cell 0.
  std::vector<BYTE> image(40 * 40, 1);
  // 64 source cells go onto 32 pixels, so pixel p samples cell 2p - 2: pixel 0 gives -2, pixel 1
  // gives 0 and pixel 3 gives 4. Pixel (1, 0) is outside because its row is -2, while (1, 1) is
  // cell (0, 0) in the band.
  map.RenderBoundaryMask({-2, -2, 61, 61}, image.data(), 40, 40, {0, 0, 31, 31});
  EXPECT_EQ(image[0], kBoundaryMaskOutside);
  EXPECT_EQ(image[1], kBoundaryMaskOutside);
  EXPECT_EQ(image[1 + 40], kBoundaryMaskBand);
  EXPECT_EQ(image[3 + 3 * 40], kBoundaryMaskInside);
  EXPECT_EQ(image[32], 1);  // beyond the target
  const std::vector<BYTE> before = image;
  // Target limits are inclusive, so 40 is one past a 40-pixel image. Such a target is refused as a
  // whole, with nothing drawn, rather than cut to size; 39 is the largest limit accepted.
  map.RenderBoundaryMask({0, 0, 63, 63}, image.data(), 40, 40, {0, 0, 40, 10});
  map.RenderBoundaryMask({0, 0, 63, 63}, image.data(), 40, 40, {0, 0, 10, 40});
  EXPECT_EQ(image, before);
  map.RenderBoundaryMask({0, 0, 63, 63}, image.data(), 40, 40, {0, 0, 39, 39});
  EXPECT_NE(image, before);
}

TEST_F(EditorMapTest, ClampBoundariesKeepsTwoCellsFromEachEdge) {
  // All four sides break their limit, two off the map and two on it but too near the edge, so -5
  // and 1 go to 2, and 70 and 63 to 62.
  map.m_PlayRect = {-5, 1, 70, 63};
  map.ClampBoundaries();
  EXPECT_EQ(map.m_PlayRect.x0, 2);
  EXPECT_EQ(map.m_PlayRect.y0, 2);
  EXPECT_EQ(map.m_PlayRect.x1, 62);
  EXPECT_EQ(map.m_PlayRect.y1, 62);
}

// The kind must lie in 1 to 4 and the entity must have a type. Having a base does not rescue a
// cliff piece: basedPiece is refused, while based is taken.
TEST_F(EditorMapTest, WalkTakesKindsOneToFourAndSkipsBaselessCliffAndDecorations) {
  SEntityType plain, cliffElement, cliffPiece, based, basedPiece;
  cliffElement.dwFlags = kEditorTypeCliffElement;
  cliffPiece.dwFlags = kCliffPieceTypeFlag;
  based.dwFlags = 0x8000;
  basedPiece.dwFlags = kCliffPieceTypeFlag;
  site.withBase[&based] = true;
  site.withBase[&basedPiece] = true;
  struct SCase {
    const SEntityType* type;
    signed char kind;
    bool taken;
  } cases[] = {{&plain, 1, true},         {&plain, 4, true},        {&plain, 0, false},
               {&plain, 5, false},        {&cliffElement, 2, false}, {&cliffPiece, 2, false},
               {&based, 2, true},         {&basedPiece, 2, false},  {nullptr, 2, false}};
  for (const SCase& c : cases) {
    SEntity* e = site.Add(c.type, 1, 1, c.kind);
    EXPECT_EQ(CEditorMap::WalkTakes(e, &site), c.taken) << int(c.kind);
  }
}

TEST_F(EditorMapTest, CameraHeightEditingNeedsTheOptionAndTheMapFlag) {
  // All four combinations are tried; just the one with both the option and the map flag set allows
  // editing.
  for (bool option : {false, true})
    for (DWORD flags : {0u, MAP_FLAG_CAMERA_HEIGHTMAP}) {
      SetEditCameraHeight(option);
      map.m_dwFlags = flags;
      EXPECT_EQ(IsCameraHeightEditing(&map), option && flags != 0);
    }
  // The option is set through a free function and not on the map, so it would carry over into
  // later tests if left on.
  SetEditCameraHeight(false);
  EXPECT_FALSE(IsCameraHeightEditing(nullptr));
}

// Collects status texts. The hook is a plain function pointer, so the log travels as the context;
// each text is copied into a string because the pointer need not stay valid after the call.
struct SStatusLog {
  std::vector<std::string> texts;
  static void Hook(void* context, DWORD, const char* text) { static_cast<SStatusLog*>(context)->texts.push_back(text); }
};

TEST_F(EditorMapTest, OldCliffsWarnAndTheLoadGoesOn) {
  SStatusLog log;
  SetEditorStatusTextHook(&SStatusLog::Hook, &log);
  CFakeCliffPlacement placement;
  SCliffShapeTable table;
  table.aQuadrants[0] = {0, 0, 1, 1, {1}};
  placement.table = &table;
  SEntityType oldPiece;
  oldPiece.etiIndex.dwUniqueId = 137100065u;
  SEntityType piece;
  piece.dwFlags = kCliffPieceTypeFlag;
  map.SetName("North");
  site.Add(&oldPiece, 3, 3);

  // With version 16 and just the unflagged piece on the map there is neither a mark on the map nor
  // a message.
  map.CheckLegacyCliffs(16);
  EXPECT_FALSE(map.m_bLegacyCliffs);
  EXPECT_TRUE(log.texts.empty());

  site.Add(&piece, 6, 6);
  map.CheckLegacyCliffs(15);
  EXPECT_TRUE(map.m_bLegacyCliffs);
  ASSERT_EQ(log.texts.size(), 1u);
  EXPECT_EQ(log.texts[0], "Map \"North\" holds cliffs of an old scenario version.");
  // The grid holds the one piece of the cliff flag.
  EXPECT_EQ(map.m_pFootprints->GetRecordCount(), 1u);
  EXPECT_NE(map.m_pFootprints->GetMark(6, 6), nullptr);
  // The hook points to the log on this test's stack, so it must not stay registered after the
  // test.
  SetEditorStatusTextHook(nullptr, nullptr);
}

}  // namespace

// The editor map's own cell recomputations against the map's plain passes:
// on maps of random heights (flat patches, steps, signed zeros) and random
// cell flags both must leave the same bytes in every vertex normal and cell
// summary, and the same height range.
namespace editor_map_cells {


// One set-up for the comparison tests: map size in cells and the seed that gives both maps of a
// pair the same content.
struct SShape {
  LONG width, height;
  unsigned seed;
  bool nanBefore;  // a previous height that is NaN (counts as changed)
};

class EditorMapCellsTest : public ::testing::TestWithParam<SShape> {
 protected:
  // Heights: flat terraces with steps, a sloped band, signed zeros on the
  // flat ground; cell flags: a random mix of the diagonal, the fixed
  // diagonal and the flat bits.
  static void Roughen(CEditorMap& map, unsigned seed) {
    // The generator is local and seeded anew, so two calls with the same seed and size draw the
    // same numbers and fill both maps alike.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 99);
    const LONG row = map.m_iWidth + 1;
    for (LONG y = 0; y <= map.m_iHeight; ++y)
      for (LONG x = 0; x < row; ++x) {
        // Terraces 7 vertices wide and 5 deep at heights 0, 1.5 and 3: at (7, 5) the steps add up
        // to 2, which gives 3.
        float h = static_cast<float>((x / 7 + y / 5) % 3) * 1.5f;
        if (x > map.m_iWidth / 2 && y > map.m_iHeight / 2) h += static_cast<float>(pick(random)) * 0.037f;
        // -0.0f equals 0.0f in a comparison but differs in its bytes, so this catches a pass that
        // handles the sign of zero differently.
        if (h == 0.0f && pick(random) < 30) h = -0.0f;
        map.GetVertex(x, y)->fHeight = h;
      }
    for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
      BYTE flags = 0;
      const int r = pick(random);
      // The ranges do not overlap, so a cell gets at most one bit: 0 to 39 diagonal, 85 to 89
      // fixed diagonal, 90 to 99 flat, and 40 to 84 none.
      if (r < 40) flags |= MAP_CELL_DIAGONAL;
      if (r >= 90) flags |= MAP_CELL_FLAT;
      if (r >= 85 && r < 90) flags |= MAP_CELL_FIXED_DIAGONAL;
      map.m_pCells[i].ucFlags = flags;
    }
  }

  // Compares bytes and not values, so a zero of the other sign fails as well. The assertions
  // return from this helper alone; a caller that must stop has to check for the failure itself.
  static void ExpectSameCells(const CEditorMap& a, const CEditorMap& b) {
    for (LONG y = 0; y <= a.m_iHeight; ++y)
      for (LONG x = 0; x <= a.m_iWidth; ++x)
        ASSERT_EQ(0, std::memcmp(a.GetVertex(x, y)->aNormal, b.GetVertex(x, y)->aNormal, 4))
            << "normal of vertex " << x << "," << y;
    for (LONG y = 0; y < a.m_iHeight; ++y)
      for (LONG x = 0; x < a.m_iWidth; ++x)
        ASSERT_EQ(0, std::memcmp(a.GetCellSummary(x, y), b.GetCellSummary(x, y), sizeof(SMapCellSummary)))
            << "summary of cell " << x << "," << y;
    EXPECT_EQ(0, std::memcmp(&a.m_fLowestHeight, &b.m_fLowestHeight, sizeof(float)));
    EXPECT_EQ(0, std::memcmp(&a.m_fHighestHeight, &b.m_fHighestHeight, sizeof(float)));
  }

  SEditorMapTestScenario scenario;
};

TEST_P(EditorMapCellsTest, WholeMapRecomputationEqualsTheMapsOwn) {
  const SShape shape = GetParam();
  CEditorMap fast(shape.width, shape.height, &scenario);
  CEditorMap plain(shape.width, shape.height, &scenario);
  Roughen(fast, shape.seed);
  Roughen(plain, shape.seed);
  // Cleared first to show that the recomputation sets the flag itself.
  fast.m_bChanged = 0;
  fast.RecalcAllCells();
  plain.RecalcCells(nullptr, nullptr);
  EXPECT_EQ(fast.m_bChanged, 1);
  ExpectSameCells(fast, plain);
  // Flat ground somewhere, a slope somewhere: both paths were taken.
  bool up = false, tilted = false;
  for (DWORD i = 0; i < fast.m_dwVertexCount; ++i) {
    const BYTE* n = fast.m_pVertices[i].aNormal;
    // Bytes centred on 128 encode the normal, so 128, 255, 128 points straight up.
    if (n[0] == 128 && n[1] == 255 && n[2] == 128) up = true;
    else tilted = true;
  }
  // 9 x 2 = 18 is the smallest size checked here; the single-cell map is too small to promise both
  // flat and sloped ground.
  if (shape.width * shape.height >= 18) {
    EXPECT_TRUE(up);
    EXPECT_TRUE(tilted);
  }
}

TEST_P(EditorMapCellsTest, ChangedCellsRecomputationEqualsTheCornerByCornerOne) {
  const SShape shape = GetParam();
  CEditorMap fast(shape.width, shape.height, &scenario);
  CEditorMap plain(shape.width, shape.height, &scenario);
  Roughen(fast, shape.seed);
  Roughen(plain, shape.seed);
  fast.RecalcCells(nullptr, nullptr);
  plain.RecalcCells(nullptr, nullptr);
  std::vector<float> previous(fast.m_dwVertexCount);
  // The heights are kept before the edits, so they match the cell data both maps hold at this
  // point.
  for (DWORD i = 0; i < fast.m_dwVertexCount; ++i) previous[i] = fast.m_pVertices[i].fHeight;
  if (shape.nanBefore) previous[previous.size() / 2] = std::numeric_limits<float>::quiet_NaN();
  // A few vertices move, one of them on the last row and one on the last
  // column, and one zero changes its sign only.
  const LONG row = shape.width + 1;
  const DWORD moved[] = {static_cast<DWORD>(5 + 4 * row), static_cast<DWORD>(shape.width + 2 * row),
                         static_cast<DWORD>(3 + shape.height * row), static_cast<DWORD>(row * (shape.height / 2) + 1)};
  for (CEditorMap* map : {&fast, &plain})
    for (DWORD v : moved) map->m_pVertices[v % map->m_dwVertexCount].fHeight += 2.25f;
  for (CEditorMap* map : {&fast, &plain}) {
    SMapVertex& zero = map->m_pVertices[0];
    // The flipped zero still equals its previous value, so by itself it must not cause a
    // recomputation.
    zero.fHeight = zero.fHeight == 0.0f ? -zero.fHeight : zero.fHeight;
  }
  fast.RecalcChangedCells(previous.data());
  for (LONG y = 0; y < shape.height; ++y)
    for (LONG x = 0; x < shape.width; ++x) {
      const LONG at = x + y * row;
      bool changed = false;
      // Written as a negated equality so that a NaN counts as changed.
      for (LONG c : {at, at + 1, at + row, at + row + 1})
        if (!(plain.m_pVertices[c].fHeight == previous[static_cast<std::size_t>(c)])) changed = true;
      if (changed) plain.RecalcCell(plain.GetVertex(x, y), &plain.GetCellSummary(x, y)->fAvgHeight, x, y);
    }
  ExpectSameCells(fast, plain);
}

// Random strokes: each step moves the heights of a random box (with the
// odd signed zero), turns a few of its diagonals and flags, and
// recomputes a random box around it; the box pass and the map's own leave
// the same bytes everywhere, boxes on the map's edges and past them
// included.
TEST_P(EditorMapCellsTest, BoxRecomputationEqualsTheMapsOwnOverRandomStrokes) {
  const SShape shape = GetParam();
  CEditorMap fast(shape.width, shape.height, &scenario);
  CEditorMap plain(shape.width, shape.height, &scenario);
  Roughen(fast, shape.seed);
  Roughen(plain, shape.seed);
  fast.RecalcCells(nullptr, nullptr);
  plain.RecalcCells(nullptr, nullptr);
  std::mt19937 random(shape.seed * 31u + 5u);
  auto pick = [&](LONG low, LONG high) { return std::uniform_int_distribution<LONG>(low, high)(random); };
  const LONG row = shape.width + 1;
  for (int step = 0; step < 60; ++step) {
    // Boxes may start up to three cells before the map or just past its last cell, so some hold no
    // cell of the map at all. The changed flag is expected even then.
    const LONG x0 = pick(-3, shape.width), y0 = pick(-3, shape.height);
    const SMapCellRect box{x0, y0, x0 + pick(0, 20), y0 + pick(0, 20)};
    // A box of cells up to x1 has vertices up to x1 + 1, clamped to the map's last vertex.
    for (LONG y = std::max<LONG>(box.y0, 0); y <= std::min<LONG>(box.y1 + 1, shape.height); ++y)
      for (LONG x = std::max<LONG>(box.x0, 0); x <= std::min<LONG>(box.x1 + 1, shape.width); ++x) {
        const LONG kind = pick(0, 99);
        float h = fast.m_pVertices[x + y * row].fHeight;
        // 60 of 100 vertices move by up to 40 * 0.0137 = 0.548, three become -0.0f and the rest
        // keep their height.
        if (kind < 60) h += static_cast<float>(pick(-40, 40)) * 0.0137f;
        else if (kind < 63) h = -0.0f;
        fast.m_pVertices[x + y * row].fHeight = plain.m_pVertices[x + y * row].fHeight = h;
      }
    for (int k = 0; k < 4; ++k) {
      // Flags flip anywhere on the map, also outside the box. Cells there must keep their old
      // results in both maps, so a pass that reached beyond its box would show up as a difference.
      const LONG x = pick(0, shape.width - 1), y = pick(0, shape.height - 1);
      const BYTE bit = std::array<BYTE, 3>{MAP_CELL_DIAGONAL, MAP_CELL_FLAT, MAP_CELL_FIXED_DIAGONAL}[pick(0, 2)];
      fast.GetCell(x, y)->ucFlags ^= bit;
      plain.GetCell(x, y)->ucFlags ^= bit;
    }
    fast.m_bChanged = 0;
    RecalcMapCellsIn(fast, box);
    plain.RecalcCells(&box, nullptr);
    EXPECT_EQ(fast.m_bChanged, 1);
    // Stops at the first differing step; without the wrapper the loop would go on after a failed
    // assertion in the helper.
    ASSERT_NO_FATAL_FAILURE(ExpectSameCells(fast, plain)) << "step " << step;
  }
}

// Besides the even square there are an odd-sized map with a NaN, a single cell, and a strip two
// cells high where nearly everything is an edge.
INSTANTIATE_TEST_SUITE_P(Maps, EditorMapCellsTest,
                         ::testing::Values(SShape{64, 64, 1u, false}, SShape{65, 47, 2u, true},
                                           SShape{1, 1, 3u, false}, SShape{9, 2, 4u, false}));

// The whole-map rebuild without entities: the layers summed once and the
// cells as the map's own pass gives them.
TEST(EditorMapCellsRebuildTest, RebuildWithoutEntitiesMatchesThePlainSumAndCells) {
  SEditorMapTestScenario scenario;
  CEditorMap map(40, 30, &scenario);
  CEditorMap plain(40, 30, &scenario);
  std::mt19937 random(7u);
  std::uniform_int_distribution<int> pick(0, 9);
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i) {
    // One draw decides both layers, so the zeros fall in different places: 0 to 2 give a negative
    // zero in the base, 5 gives one in the cliffs.
    const int r = pick(random);
    map.m_BaseHeights[i] = r < 3 ? -0.0f : static_cast<float>(r) * 0.3f;
    map.m_CliffHeights[i] = r == 5 ? -0.0f : static_cast<float>(r % 4) * 1.5f;
    map.m_BaseOffsets[i] = 9.0f;  // stale: the rebuild clears them
  }
  map.RebuildHeights(true, nullptr, nullptr);
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i) {
    // The added zeros matter for the byte comparison: -0.0f + 0.0f is +0.0f, so a sum that keeps a
    // negative zero would fail.
    const float sum = map.m_BaseHeights[i] + 0.0f + map.m_CliffHeights[i] + 0.0f;
    ASSERT_EQ(0, std::memcmp(&sum, &map.m_pVertices[i].fHeight, sizeof(float))) << i;
    // The plain map gets the expected sum, so its cells are computed independently of the rebuild.
    plain.m_pVertices[i].fHeight = sum;
    EXPECT_EQ(map.m_BaseOffsets[i], 0.0f);
  }
  plain.RecalcCells(nullptr, nullptr);
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
    ASSERT_EQ(0, std::memcmp(map.m_pVertices[i].aNormal, plain.m_pVertices[i].aNormal, 4)) << i;
  for (DWORD i = 0; i < map.m_dwCellCount; ++i)
    ASSERT_EQ(0, std::memcmp(&map.m_pCellSummaries[i], &plain.m_pCellSummaries[i], sizeof(SMapCellSummary))) << i;
}

}  // namespace editor_map_cells
