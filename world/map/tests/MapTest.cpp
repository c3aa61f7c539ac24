/*
 * Exercises CMap from construction and chain walking to camera limits, fog shading, ownership of
 * shared arrays and the ground surface. The surface tests mostly set vertex heights first, call
 * RecalcCells or a narrower recalculation, and then query heights, normals or picks, because
 * summaries and flags are derived from the vertices. Some fog tests replace the globals
 * g_iShadingMode and g_pfnGameServerFrame and must put them back, since a later test relies on the
 * default mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"

#include "engine/camera/W3Camera.h"
#include "world/map/WorldRenderGlobals.h"
#include "gameserver/grid/MapGrid.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"

namespace {

// Stands in wherever a test only needs a map with a non-null owner. Tests that walk a chain use a
// local owner, so their pFirstMap does not outlive their maps here.
SMapChainOwner g_MapOwner;

// Sets the four corners of cell (x, y), so x and y must be below the map's width and height. Only
// fHeight changes: fHeight2, the cell summaries and the normals stay as they were until they are
// recalculated.
void SetHeights(CMap& map, LONG x, LONG y, float h00, float h10, float h01, float h11) {
  map.GetVertex(x, y)->fHeight = h00;
  map.GetVertex(x + 1, y)->fHeight = h10;
  map.GetVertex(x, y + 1)->fHeight = h01;
  map.GetVertex(x + 1, y + 1)->fHeight = h11;
}

TEST(MapObject, ConstructionDefaults) {
  // The playable rectangle counts half cells: 64 cells are 128 halves, and a border of 4 halves (2
  // cells) leaves 4 to 124. Vertices outnumber cells by one in each direction, hence 65 x 65.
  CMap map(64, 64, &g_MapOwner);
  EXPECT_EQ(map.m_PlayRect.x0, 4);
  EXPECT_EQ(map.m_PlayRect.y0, 4);
  EXPECT_EQ(map.m_PlayRect.x1, 124);
  EXPECT_EQ(map.m_PlayRect.y1, 124);
  EXPECT_EQ(map.m_PlayRect2.x1, 124);
  EXPECT_EQ(map.m_dwVertexCount, 65u * 65u);
  EXPECT_EQ(map.m_dwTilesetColor, kMapTilesetColorNone);
  EXPECT_EQ(map.m_dwPreviewRenderFlags, kMapPreviewRenderFlags);
  EXPECT_EQ(map.m_Signals.m_dwFreeCount, 15u);
  EXPECT_NE(map.m_pVertexColors, nullptr);
  EXPECT_EQ(map.GetCell(3, 2)->pVertex, map.GetVertex(3, 2));
  EXPECT_FLOAT_EQ(map.m_afCameraFactors[0], 4.0f);
}

// A null owner makes a template map: the per-scenario arrays and stored chunks are not allocated,
// so code that uses them needs a map built with an owner.
TEST(MapObject, TemplateMapHasNoScenarioParts) {
  CMap map(8, 8, nullptr);
  EXPECT_EQ(map.m_pVertexColors, nullptr);
  EXPECT_EQ(map.m_pCellBytes, nullptr);
  EXPECT_EQ(map.m_pVertexBytes, nullptr);
  EXPECT_EQ(map.m_pStoredChunks, nullptr);
  EXPECT_EQ(map.m_dwPreviewRenderFlags, 0u);
}

TEST(MapObject, BadSizesAreRefused) {
  // Zero, a negative size and one past the maximum must all throw from the constructor;
  // ADD_FAILURE is reached only if construction succeeds.
  for (LONG size : {0, -8, kMapMaxCells + 8}) {
    try {
      CMap map(size, 8, nullptr);
      ADD_FAILURE() << size;
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), 0x80048811u);
    }
  }
}

// A lone map has no next map but is its own previous one. With two maps the walk wraps: the last
// map has a null link, and the owner's pFirstMap leads back to the start. The constructor does not
// link maps, so the test sets the links by hand.
TEST(MapObject, ChainOfOneAndTwoMaps) {
  SMapChainOwner owner;
  CMap a(8, 8, &owner);
  owner.pFirstMap = &a;
  EXPECT_EQ(a.GetNextMap(), nullptr);
  EXPECT_EQ(a.GetPrevMap(), &a);
  CMap b(8, 8, &owner);
  a.m_pNextMap = &b;
  EXPECT_EQ(a.GetNextMap(), &b);
  EXPECT_EQ(b.GetNextMap(), &a);
  EXPECT_EQ(a.GetPrevMap(), &b);
  EXPECT_EQ(b.GetPrevMap(), &a);
}

TEST(MapObject, SelectableSteps) {
  SMapChainOwner owner;
  CMap a(8, 8, &owner), b(8, 8, &owner), c(8, 8, &owner);
  owner.pFirstMap = &a;
  a.m_pNextMap = &b;
  b.m_pNextMap = &c;
  // With b passed over, a and c become each other's neighbours in both directions, the step back
  // from a wrapping round to c.
  b.m_dwFlags = MAP_FLAG_NOT_SELECTABLE;
  EXPECT_EQ(a.GetNextSelectableMap(), &c);
  EXPECT_EQ(a.GetPrevSelectableMap(), &c);
  EXPECT_EQ(c.GetNextSelectableMap(), &a);
  EXPECT_EQ(a.CountSelectableMaps(), 2);
  // Now only b is left, and it is not selectable either. The search must end with null after one
  // turn round the chain instead of looping.
  a.m_dwFlags = c.m_dwFlags = MAP_FLAG_NOT_SELECTABLE;
  EXPECT_EQ(a.GetNextSelectableMap(), nullptr);
  EXPECT_EQ(b.GetPrevSelectableMap(), nullptr);
  EXPECT_EQ(a.CountSelectableMaps(), 0);
}

TEST(MapObject, ClampCamera) {
  // The playable rectangle spans cells 2 to 62. The camera target stays 10 cells inside it in x
  // (12 to 52) and 6 in z (8 to 56).
  CMap map(64, 64, nullptr);
  CW3Camera camera;
  map.ClampCamera(&camera);
  EXPECT_FLOAT_EQ(camera.m_vTargetMin.x, 12.0f);
  EXPECT_FLOAT_EQ(camera.m_vTargetMax.x, 52.0f);
  EXPECT_FLOAT_EQ(camera.m_vTargetMin.z, 8.0f);
  EXPECT_FLOAT_EQ(camera.m_vTargetMax.z, 56.0f);
  map.SetPlayableRect({20, 4, 50, 124});  // 15 cells wide: limits 20 and 15
  map.ClampCamera(&camera);
  // Limits that cross are both replaced by their midpoint, (20 + 15) / 2 = 17.5, so the minimum
  // never exceeds the maximum.
  EXPECT_FLOAT_EQ(camera.m_vTargetMin.x, camera.m_vTargetMax.x);
  EXPECT_FLOAT_EQ(camera.m_vTargetMin.x, 17.5f);
  CW3Camera free;
  free.m_bFree = 1;
  map.ClampCamera(&free);
  EXPECT_EQ(free.m_vTargetMax.x, CW3Camera().m_vTargetMax.x);  // left as it was
}

// Edges are halved to whole cells before the margins of 10 in x and 6 in z are applied. For 11 to
// 119 that gives cells 5 and 59, so limits 15 and 49. For 20 to 59 it gives 10 and 29, so limits
// 20 and 19, which cross and meet at 19.5.
TEST(MapObject, SetCameraLimitsFromThePlayableRectangle) {
  struct SCase {
    LONG x0, y0, x1, y1;
    DWORD flags;
    BOOL locked;
    float minX, maxX, minZ, maxZ;
  };
  // A value no case can produce, so a limit that still holds it was not written.
  constexpr float kNone = 12345.0f;
  const SCase cases[] = {
      {10, 10, 118, 118, 0, 0, 15, 49, 11, 53},
      {11, 13, 119, 117, 0, 0, 15, 49, 12, 52},                  // odd edges halve downwards
      {20, 40, 59, 63, 0, 0, 19.5f, 19.5f, 25.5f, 25.5f},        // crossed pairs meet at their midpoints
      {20, 40, 60, 64, 0, 0, 20, 20, 26, 26},                    // exactly meeting
      {10, 10, 118, 118, MAP_FLAG_NOT_SELECTABLE, 0, kNone, kNone, kNone, kNone},
      {10, 10, 118, 118, 0, 1, kNone, kNone, kNone, kNone},      // a locked camera keeps its limits
  };
  for (const SCase& c : cases) {
    CMap map(128, 128, nullptr);
    map.SetPlayableRect({c.x0, c.y0, c.x1, c.y1});
    map.m_dwFlags = c.flags;
    CW3Camera camera;
    camera.m_vTargetMin = D3DXVECTOR3(kNone, kNone, kNone);
    camera.m_vTargetMax = D3DXVECTOR3(kNone, kNone, kNone);
    camera.m_bLocked = c.locked;
    map.SetCameraLimits(&camera);
    EXPECT_EQ(camera.m_vTargetMin.x, c.minX) << c.x0 << " " << c.x1;
    EXPECT_EQ(camera.m_vTargetMax.x, c.maxX) << c.x0 << " " << c.x1;
    EXPECT_EQ(camera.m_vTargetMin.z, c.minZ) << c.y0 << " " << c.y1;
    EXPECT_EQ(camera.m_vTargetMax.z, c.maxZ) << c.y0 << " " << c.y1;
    // Only x and z are limited; the target's height range is left alone in all the cases.
    EXPECT_EQ(camera.m_vTargetMin.y, kNone);
  }
}

TEST(MapObject, FogShadeCategories) {
  CMap map(64, 64, nullptr);
  // The grid attaches itself to the map it is given, as the last check of this test confirms;
  // GetFogShade finds the player views through it.
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(1u);
  CPlayerVisibilityLayer* view = grid->GetPlayerView(0);
  // Both globals are saved here and restored at the end. The checks between are EXPECTs, which do
  // not leave the test, so a failed one cannot skip the restore.
  const int mode = g_iShadingMode;
  g_iShadingMode = 2;
  const PFN_XXXGAMESERVERFRAME frameReader = g_pfnGameServerFrame;
  // Freezes the frame counter at 100, which makes the ages below exact: age is 100 - stamp + 1.
  g_pfnGameServerFrame = []() -> DWORD { return 100; };
  EXPECT_EQ(map.GetFogShade(1, 1, 0), 0);  // outside the playable rectangle
  EXPECT_EQ(map.GetFogShade(2, 2, 0), 0);  // unexplored, hard mode: 0
  g_iShadingMode = 1;
  EXPECT_EQ(map.GetFogShade(2, 2, 0), 127);  // unexplored, soft mode: 0.5
  view->MarkExplored(2, 2);
  // Explored ground is shown at 0.6 of full brightness: 0.6 * 255 = 153.
  EXPECT_EQ(map.GetFogShade(2, 2, 0), 153);  // explored, age 0
  view->GetCell(2, 2)->ucLitCount = 1;
  EXPECT_EQ(map.GetFogShade(2, 2, 0), 255);  // lit now
  view->GetCell(2, 2)->ucStamp = 91;  // age 10: l = 0.25
  // A lit cell brightens from half: (1 + l) * 0.5 with l = 0.25 gives 0.625, cut to 159.
  EXPECT_EQ(map.GetFogShade(2, 2, 0), static_cast<BYTE>(1.25f * 0.5f * 255.0f));
  view->GetCell(2, 2)->ucLitCount = 0;
  // A cell no longer lit dims from full towards the explored level: 1 - 0.4 * l is 0.9 here, cut
  // to 229. At l = 1 it would reach 0.6, the 153 of explored ground, so the fade ends without a
  // jump.
  EXPECT_EQ(map.GetFogShade(2, 2, 0), static_cast<BYTE>((1.0f - 0.4f * 0.25f) * 255.0f));
  view->GetCell(2, 2)->ucStamp = 50;  // age 51: stamp cleared
  EXPECT_EQ(map.GetFogShade(2, 2, 0), 153);
  // Reading the shade has a side effect: once the fade is over the query itself resets the stamp,
  // and 0 means no fade is running.
  EXPECT_EQ(view->GetCell(2, 2)->ucStamp, 0);
  g_pfnGameServerFrame = frameReader;
  g_iShadingMode = mode;
  EXPECT_EQ(map.m_pMapGrid, grid);
}

TEST(MapObject, FillFogShadeImage) {
  CMap map(16, 16, nullptr);
  (new CMapGrid(&map))->InitPlayerViews(0);  // default view: all explored
  const int mode = g_iShadingMode;
  g_iShadingMode = 1;
  BYTE buffer[4 * 4];
  // The fill value differs from the results expected below, so a byte that was not written shows
  // up.
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  // The cell rectangle starts at x = -1, so image column i shows cell i - 1. Column 1 is cell 0,
  // inside the grid but before the playable area, which starts at cell 2; column 3 is cell 2.
  map.FillFogShadeImage({-1, 0, 3, 4}, buffer, 4, 4, 0, {0, 0, 4, 4});
  EXPECT_EQ(buffer[0], 0);    // outside the grid
  EXPECT_EQ(buffer[1], 51);   // outside the playable rectangle
  EXPECT_EQ(buffer[3 + 3 * 4], 153);  // explored, not lit
  BYTE small[2] = {7, 7};
  // A 2 x 2 target does not fit a 1 x 1 image, so the call must leave the buffer untouched.
  map.FillFogShadeImage({0, 0, 4, 4}, small, 1, 1, 0, {0, 0, 2, 2});
  EXPECT_EQ(small[0], 7);
  g_iShadingMode = mode;
}

// With the game's shading the fog of war's three states stand apart on the
// ground: never seen black, explored at 0.4, in sight whole.
TEST(MapObject, TheDefaultShadingKeepsTheThreeFogStatesApart) {
  // Relies on the default mode, so a test that changes g_iShadingMode without restoring it would
  // fail this one when run in the same process.
  ASSERT_EQ(g_iShadingMode, 2);
  CMap map(16, 16, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(1u);
  CPlayerVisibilityLayer* view = grid->GetPlayerView(0);
  // 32 half cells cover the whole 16 x 16 map. With the usual border, cells 0 and 1 would count as
  // outside the playable area and not show their fog state.
  map.m_PlayRect = SPlayableRect{0, 0, 32, 32};
  view->MarkExplored(1, 0);
  view->MarkExplored(2, 0);
  view->GetCell(2, 0)->ucLitCount = 1;
  BYTE row[3] = {7, 7, 7};
  map.FillFogShadeImage({0, 0, 3, 1}, row, 3, 1, 0, {0, 0, 3, 1});
  EXPECT_EQ(row[0], 0);
  // 0.4 * 255 = 102, darker than the 153 that explored ground gets in mode 1.
  EXPECT_EQ(row[1], 102);
  EXPECT_EQ(row[2], 255);
}

// Stacks are listed from bottom to top. IsTopKindA also accepts a kind B on top, unless another B
// lies below it: that pair is the double B case. A B buried under another kind counts for neither,
// and an empty stack is plain ground.
TEST(MapObject, CellStackTests) {
  static const STerrainKind kA{kMapTerrainKindA}, kB{kMapTerrainKindB}, kOther{42};
  struct Case {
    std::vector<const STerrainKind*> stack;
    bool topA, doubleB;
  } cases[] = {
      {{}, false, false},
      {{&kA}, true, false},
      {{&kOther, &kB}, true, false},
      {{&kB, &kB}, false, true},
      {{&kB}, true, false},
      {{&kB, &kOther}, false, false},
  };
  CMap map(8, 8, nullptr);
  for (const Case& c : cases) {
    SCellStack& s = map.m_pCellStacks[map.GetCellIndex(2, 3)];
    s = {};
    // The count is both the write index and the new size, so it must start from the cleared stack
    // above.
    for (const STerrainKind* k : c.stack) s.apKinds[s.ucCount++] = k;
    EXPECT_EQ(map.IsTopKindA(2, 3), c.topA);
    EXPECT_EQ(map.IsDoubleKindB(2, 3), c.doubleB);
    EXPECT_EQ(map.IsPlainGround(2, 3), !c.topA && !c.doubleB);
    EXPECT_EQ(map.IsNotDoubleKindB(2, 3), !c.doubleB);
  }
  // A cell outside the map answers false instead of reading past the stacks.
  EXPECT_FALSE(map.IsTopKindA(-1, 99));
}

// Shelter copies share the template's grids; the rule of the destructor
// decides who frees them.
TEST(MapObject, ShelterCopyOwnership) {
  CEntityManager manager;
  manager.Init();
  auto templ = std::make_unique<CMap>(8, 8, &g_MapOwner);
  templ->m_dwFlags = MAP_FLAG_OWNS_SHARED;
  templ->m_strCameraName = "cam";
  templ->m_Tracks.m_Shadow[0].fBrightness = 0.25f;
  SEntity* carrier = manager.NewEntityOf(&manager.GetTable()[1], 5, 0);
  SOnShelterData shelter{};
  // Only a non-null marker: it does not point at a real CMapGrid and must not be followed.
  shelter.pMapGrid = reinterpret_cast<CMapGrid*>(&shelter);
  carrier->apData[ED_ONSHELTER] = &shelter;
  {
    CMap copy(*templ);
    // The copy constructor brings the owning flag along. Left set, this copy would free the arrays
    // at the end of the block while the template still uses them.
    copy.m_dwFlags &= ~MAP_FLAG_OWNS_SHARED;
    copy.m_eidOwn = carrier->Id;
    EXPECT_EQ(copy.m_pVertices, templ->m_pVertices);
    EXPECT_STREQ(copy.m_strCameraName.GetText(), "cam");
    EXPECT_FLOAT_EQ(copy.m_Tracks.m_Shadow[0].fBrightness, 0.25f);
    EXPECT_EQ(copy.m_pMapGrid, nullptr);
  }
  templ->GetVertex(8, 8)->fHeight = 3.0f;  // still alive (ASan would report otherwise)
  {
    CMap copy(*templ);
    copy.m_eidOwn = carrier->Id;  // flag 0x01 still set: the copy frees
    // Ownership passes to the copy, so the template must give up its flag and name the shelter
    // carrier before it is destroyed; otherwise the shared arrays would be freed a second time.
    templ->m_dwFlags = 0;
    templ->m_eidOwn = carrier->Id;
  }
  templ.reset();  // carrier is a shelter carrier and the flag is clear: nothing freed twice
  // shelter is declared after manager and is therefore destroyed first, so the entity must not
  // keep a pointer to it.
  carrier->apData[ED_ONSHELTER] = nullptr;
}

// One map of a chain copied into another: the chain keeps all its maps in
// their order, and the copy has ground arrays of its own with the other's
// contents (each map frees only its own).
TEST(MapObject, CopyingOneMapOfAChainIntoAnotherKeepsTheChainAndSharesNoGrid) {
  SMapChainOwner owner;
  auto a = std::make_unique<CMap>(8, 8, &owner);
  auto b = std::make_unique<CMap>(4, 4, &owner);
  auto c = std::make_unique<CMap>(8, 8, &owner);
  owner.pFirstMap = a.get();
  a->m_pNextMap = b.get();
  b->m_pNextMap = c.get();
  a->GetVertex(3, 3)->fHeight = 5.0f;
  a->m_strCameraName = "cam";
  // The target is 4 x 4 and the source 8 x 8, so b needs new arrays of the source's size. Its own
  // link and owner must survive the copy: taking over a's link would make b point to itself and
  // drop c from the chain.
  b->CopyFrom(*a);
  EXPECT_EQ(a->GetNextMap(), b.get());
  EXPECT_EQ(b->GetNextMap(), c.get());
  EXPECT_EQ(c->GetNextMap(), a.get());
  EXPECT_EQ(b->m_pScenario, &owner);
  EXPECT_EQ(b->m_iWidth, 8);
  EXPECT_TRUE(b->OwnsGrids());
  EXPECT_NE(b->m_pVertices, a->m_pVertices);
  EXPECT_NE(b->m_pCells, a->m_pCells);
  EXPECT_NE(b->m_pCellStacks, a->m_pCellStacks);
  EXPECT_NE(b->m_pCellSummaries, a->m_pCellSummaries);
  // Cells hold pointers to vertices. Copied as they are, they would still point into a's array, so
  // they have to be aimed at b's own.
  EXPECT_EQ(b->GetCell(3, 3)->pVertex, b->GetVertex(3, 3));
  EXPECT_FLOAT_EQ(b->GetVertex(3, 3)->fHeight, 5.0f);
  EXPECT_STREQ(b->m_strCameraName.GetText(), "cam");
  // A change of one map is not seen in the other.
  b->GetVertex(3, 3)->fHeight = 1.0f;
  EXPECT_FLOAT_EQ(a->GetVertex(3, 3)->fHeight, 5.0f);
  // Each frees its own grids (ASan reports a double free otherwise).
  a->m_pNextMap = c.get();
  // a already links past b to c, so no link to the freed map remains. The write to a's last vertex
  // afterwards shows that b freed only its own arrays.
  b.reset();
  a->GetVertex(8, 8)->fHeight = 2.0f;
  a.reset();
  c.reset();
}

TEST(MapSurface, HeightQueries) {
  CMap map(4, 4, nullptr);
  SetHeights(map, 1, 1, 1.0f, 2.0f, 3.0f, 4.0f);
  // Height queries use per-cell data derived from the vertices, such as the flat flag and the
  // average, so this must follow a change of heights.
  map.RecalcCells(nullptr, nullptr);
  EXPECT_FLOAT_EQ(map.GetHeightAt(1.5f, 1.5f, 0), 2.5f);
  EXPECT_FLOAT_EQ(map.GetHeightAt(1.25f, 1.0f, 0), 1.25f);
  // The vector form takes half cells: (3, 2) becomes (1.5, 1.0), halfway along the edge between
  // heights 1 and 2.
  EXPECT_FLOAT_EQ(map.GetHeightAtVec({3.0f, 2.0f, 0.0f}, 0), 1.5f);
  EXPECT_EQ(map.GetHeightAt(4.0f, 1.0f, 0), 0.0f);
  EXPECT_EQ(map.GetHeightAt(-0.1f, 1.0f, 0), 0.0f);
  EXPECT_EQ(map.GetHeightAt(4.0f - 0.0004f, 1.0f, 0), 0.0f);
  // A flat cell answers its average even when the second heights differ.
  SetHeights(map, 3, 3, 2.0f, 2.0f, 2.0f, 2.0f);
  map.GetVertex(3, 3)->fHeight2 = 9.0f;
  map.RecalcCells(nullptr, nullptr);
  EXPECT_FLOAT_EQ(map.GetHeightAt(3.2f, 3.2f, 0), 2.0f);
  // The last argument selects the height set. With 1 the second heights count, so the flat cell's
  // average of 2 no longer decides.
  EXPECT_GT(map.GetHeightAt(3.2f, 3.2f, 1), 2.0f);
}

TEST(MapSurface, CellSummariesAndRange) {
  CMap map(4, 4, nullptr);
  SetHeights(map, 0, 0, 0.0f, 1.0f, 0.0f, 0.0f);
  map.RecalcCells(nullptr, nullptr);
  // One corner of four at height 1 averages 0.25, and a rise of 1 over one cell is a slope of 45
  // degrees.
  EXPECT_FLOAT_EQ(map.GetCellSummary(0, 0)->fAvgHeight, 0.25f);
  EXPECT_EQ(map.GetCellSummary(0, 0)->ucSlope, 45);
  EXPECT_FLOAT_EQ(map.m_fHighestHeight, 1.0f);
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i) map.m_pVertices[i].fHeight = -2.0f;
  // RecalcCells only widens the height range: the old peak of 1 stays the highest although no
  // vertex has it any more. RecalcHeightRange starts afresh and is needed to narrow the range.
  map.RecalcCells(nullptr, nullptr);
  EXPECT_FLOAT_EQ(map.m_fHighestHeight, 1.0f);  // never shrinks
  EXPECT_FLOAT_EQ(map.m_fLowestHeight, -2.0f);
  map.RecalcHeightRange();
  EXPECT_FLOAT_EQ(map.m_fHighestHeight, -2.0f);
  map.m_bChanged = 0;
  // y0 = 3 lies beyond y1 = 1, so the rectangle holds no cells, yet the map is still marked as
  // changed.
  SMapCellRect empty{0, 3, 3, 1};
  map.RecalcCells(&empty, nullptr);
  EXPECT_EQ(map.m_bChanged, 1);
}

// With the bit set the cell is split from (0, 0) to (1, 1), otherwise from (1, 0) to (0, 1). A
// single highest corner is kept off the split: 9 at (1, 0) sets the bit, 9 at (0, 0) clears it.
// When (0, 0) and (1, 1) are the high pair, the split joins them. Level cells get a clear bit.
TEST(MapSurface, DiagonalRule) {
  struct Case {
    float h[4];
    BYTE bit;
  } cases[] = {{{9, 2, 3, 4}, 0}, {{2, 9, 3, 4}, 1}, {{2, 3, 9, 4}, 1}, {{2, 3, 4, 9}, 0},
               {{1, 1, 1, 1}, 0}, {{0, 0, 0, 0}, 0}, {{4, 0, 0, 4}, 1}};
  for (const Case& c : cases) {
    CMap map(4, 4, nullptr);
    SetHeights(map, 0, 0, c.h[0], c.h[1], c.h[2], c.h[3]);
    SMapCellRect first{0, 0, 0, 0};
    map.ChooseDiagonals(&first, nullptr);
    EXPECT_EQ(map.GetCell(0, 0)->ucFlags & MAP_CELL_DIAGONAL, c.bit) << c.h[0] << c.h[1] << c.h[2] << c.h[3];
  }
  // The first cell's corners decide for the whole rectangle; fixed cells keep theirs.
  CMap map(4, 4, nullptr);
  // The 9 at (1, 0) sets the bit for the whole map, even for cell (3, 3), whose own corners are
  // level. Cell (2, 2) is marked fixed and keeps its clear bit.
  SetHeights(map, 0, 0, 2, 9, 3, 4);
  map.GetCell(2, 2)->ucFlags = MAP_CELL_FIXED_DIAGONAL;
  map.ChooseDiagonals(nullptr, nullptr);
  EXPECT_EQ(map.GetCell(3, 3)->ucFlags & MAP_CELL_DIAGONAL, 1);
  EXPECT_EQ(map.GetCell(2, 2)->ucFlags & MAP_CELL_DIAGONAL, 0);
}

TEST(MapSurface, TrianglesAndNormals) {
  CMap map(1, 1, nullptr);
  // Corners run round the cell: 0 is (0, 0), 1 is (1, 0), 2 is (1, 1), 3 is (0, 1). With the bit
  // set the triangles share corners 0 and 2, so triangle 0 lacks 3 and triangle 1 lacks 1. With it
  // clear they share 1 and 3.
  map.GetCell(0, 0)->ucFlags = MAP_CELL_DIAGONAL;
  EXPECT_FALSE(map.TriangleHasCorner(0, 1, 1));
  EXPECT_FALSE(map.TriangleHasCorner(0, 0, 3));
  EXPECT_TRUE(map.TriangleHasCorner(0, 0, 1));
  map.GetCell(0, 0)->ucFlags = 0;
  EXPECT_FALSE(map.TriangleHasCorner(0, 1, 2));
  EXPECT_FALSE(map.TriangleHasCorner(0, 0, 0));
  // A slope rising along +x by 1 per cell.
  SetHeights(map, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f);
  Vec3 n;
  map.GetTriangleNormal(0, 0, &n, 0);
  // In normals y points up. A rise of 1 per cell along x gives (-1, 1, 0), which has length
  // sqrt(2).
  const float k = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(n.x, -k, 1e-6);
  EXPECT_NEAR(n.y, k, 1e-6);
  EXPECT_NEAR(n.z, 0.0f, 1e-6);
  // Corner 0 lies in one triangle (diagonal clear), corner 1 in both.
  map.GetVertexNormal(&n, 0, 0, 0);
  EXPECT_NEAR(n.x, -k, 1e-6);
  map.GetVertexNormal(&n, 1, 0, 0);
  EXPECT_NEAR(n.x, -k, 1e-6);
  // With the last argument at 1, a cell marked flat gives a vertical normal whatever its corner
  // heights; here they still slope.
  map.GetCell(0, 0)->ucFlags = MAP_CELL_FLAT;
  map.GetVertexNormal(&n, 1, 1, 1);
  EXPECT_TRUE(n.Equals({0.0f, 1.0f, 0.0f}));
  map.RecalcCells(nullptr, nullptr);
  EXPECT_EQ(map.GetVertex(0, 0)->aNormal[1], 255);
  BYTE packed[4];
  // A component v is stored as 128 + 127 * v, cut to a whole number: 0 gives 128, -1 gives 1, and
  // 0.5 gives 191. Unpacking 191 returns about 0.496, hence the tolerance.
  PackNormal({0.0f, -1.0f, 0.5f}, packed);
  EXPECT_EQ(packed[0], 128);
  EXPECT_EQ(packed[1], 1);
  EXPECT_EQ(packed[2], 191);
  EXPECT_NEAR(UnpackNormal(packed).z, 0.5f, 0.01f);
}

// The rectangle form works each triangle's normal out once for the four
// vertices that share it; its packed bytes are the ones each vertex gets on
// its own, over every kind of cell, at the map's edges and corners, with
// and without the flat rule.
TEST(MapSurface, RecalcNormalsPacksWhatEachVertexGetsOnItsOwn) {
  CMap map(9, 7, nullptr);
  // A fixed seed makes the heights and cell kinds the same on each run, so a failure can be
  // repeated. The arithmetic is unsigned because it is meant to wrap.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFFu;
  };
  for (LONG y = 0; y <= 7; ++y)
    for (LONG x = 0; x <= 9; ++x) map.GetVertex(x, y)->fHeight = static_cast<float>(next() % 2000) / 97.0f - 10.0f;
  const BYTE kinds[] = {0, MAP_CELL_DIAGONAL, MAP_CELL_FLAT, MAP_CELL_FIXED_DIAGONAL,
                        MAP_CELL_FIXED_DIAGONAL | MAP_CELL_DIAGONAL, MAP_CELL_FLAT | MAP_CELL_DIAGONAL};
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 9; ++x) map.GetCell(x, y)->ucFlags = kinds[next() % 6];
  // Cell rectangles with both ends included: the whole map, one reaching past all the edges, an
  // inner one, the last corner cell, one cell on the left edge, and a strip that ends one column
  // outside.
  const SMapCellRect rects[] = {{0, 0, 8, 6}, {-3, -2, 20, 20}, {2, 1, 4, 3}, {8, 6, 8, 6}, {0, 3, 0, 3}, {5, 0, 9, 0}};
  for (BYTE flat : {BYTE{0}, BYTE{1}})
    for (const SMapCellRect& r : rects) {
      // Presetting the bytes to 7 reveals vertices written outside the rectangle.
      for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
        for (BYTE& b : map.m_pVertices[i].aNormal) b = 7;
      map.RecalcNormals(r, flat);
      for (LONG y = 0; y <= 7; ++y)
        for (LONG x = 0; x <= 9; ++x) {
          BYTE got[4];
          // The result must be saved first, because UpdateVertexNormal below overwrites the same
          // bytes with the value to compare against.
          std::memcpy(got, map.GetVertex(x, y)->aNormal, 4);
          // Cells x0 to x1 touch vertices x0 to x1 + 1, clipped to the map. Rectangle {2, 1, 4, 3}
          // therefore changes vertices 2 to 5 in x and 1 to 4 in y.
          const bool inside = x >= std::max<LONG>(r.x0, 0) && x <= std::min<LONG>(r.x1 + 1, 9) &&
                              y >= std::max<LONG>(r.y0, 0) && y <= std::min<LONG>(r.y1 + 1, 7);
          if (inside) map.UpdateVertexNormal(x, y, flat);
          const BYTE* want = map.GetVertex(x, y)->aNormal;
          for (int k = 0; k < 4; ++k)
            ASSERT_EQ(got[k], inside ? want[k] : 7)
                << "vertex " << x << "," << y << " flat " << int(flat) << " rect " << r.x0 << "," << r.y0;
        }
    }
}

TEST(MapSurface, VertexColors) {
  DWORD color, alpha;
  // The two numbers are percentages. 50 halves each channel, rounding down: 0xFF becomes 0x7F,
  // 0x80 becomes 0x40 and 0x40 becomes 0x20. The second works inversely: 100 gives alpha 0, and 0
  // gives 0xFF000000.
  VertexColorToRgba(0x00FF8040u, 50, 100, &color, &alpha);
  EXPECT_EQ(color, 0x007F4020u);
  EXPECT_EQ(alpha, 0u);
  VertexColorToRgba(0x00FFFFFFu, 250, 100, &color, &alpha);
  EXPECT_EQ(color, 0x00FFFFFFu);  // saturates
  VertexColorToRgba(0x00FFFFFFu, 100, 0, &color, &alpha);
  EXPECT_EQ(color, 0u);
  EXPECT_EQ(alpha, 0xFF000000u);
  // An owner is needed here, as a template map has no vertex colours. The map has 3 vertices per
  // row, so index 2 is the last column of the first row.
  CMap map(2, 2, &g_MapOwner);
  map.m_pVertexColors[0] = {0x00FF0000u, 100, 100};
  map.m_pVertexColors[2] = {0x00FF0000u, 100, 100};  // last column: not written
  map.UpdateVertexColors(nullptr, nullptr);
  EXPECT_EQ(map.m_pVertices[0].dwColor, 0x00FF0000u);
  EXPECT_EQ(map.m_pVertices[1].dwAlpha, 0xFF000000u);
  EXPECT_EQ(map.m_pVertices[2].dwColor, 0u);
}

TEST(MapSurface, TextureCoordinates) {
  STextureTileSet set{0.5f, 0.0f, 0.5f, 0.5f, 2, 2, nullptr};
  STextureItem item{0, 0, 0, 0, 0, &set};
  // The set and its item point at each other, so this link can only be made once both exist.
  set.pItem = &item;
  CMap map(4, 4, nullptr);
  // The set starts at (0.5, 0), is 0.5 wide and high, and holds 2 x 2 tiles, so a tile measures
  // 0.25. Cell (1, 0) takes column 1, from 0.75 to 1.0; cell (2, 0) wraps back to column 0 at 0.5.
  // The 200 goes into the first byte of the corner.
  map.FillTextureEntry(&set, 200, 0);
  const SMapTextureEntry& e = map.GetCell(1, 0)->aTex[0];
  EXPECT_EQ(map.GetCell(1, 0)->wTexCount, 1);
  EXPECT_EQ(e.aCorner[0][0], 200);
  EXPECT_EQ(e.aCorner[0][1], static_cast<BYTE>(0.75f * 255.0f));
  EXPECT_EQ(e.aCorner[1][1], 255);
  EXPECT_EQ(map.GetCell(2, 0)->aTex[0].aCorner[0][1], static_cast<BYTE>(0.5f * 255.0f));  // wrapped
  // Spoils one stored coordinate to show that RecalcTextureCoords works it out again. Column 3
  // wraps to 1, which gives 0.75; row 3 also wraps to 1, and its far edge is at 0.5.
  map.GetCell(3, 3)->aTex[0].aCorner[0][1] = 0;
  map.RecalcTextureCoords();
  EXPECT_EQ(map.GetCell(3, 3)->aTex[0].aCorner[0][1], static_cast<BYTE>(0.75f * 255.0f));
  EXPECT_EQ(map.GetCell(3, 3)->aTex[0].aCorner[2][2], static_cast<BYTE>(0.5f * 255.0f));
  // This item has no tile set: the coordinates come from its own four numbers, not from the cell's
  // place in a repeating pattern.
  STextureItem rect{1, 0.1f, 0.2f, 0.3f, 0.4f, nullptr};
  map.GetCell(0, 0)->aTex[0].pItem = &rect;
  map.RecalcTextureCoords();
  EXPECT_EQ(map.GetCell(0, 0)->aTex[0].aCorner[2][1], static_cast<BYTE>(0.4f * 255.0f));
}

TEST(MapSurface, RayPick) {
  CMap map(8, 8, nullptr);
  // A single peak under the ray. Ray vectors have y up, so map position (3, 4) is x = 3, z = 4.
  map.GetVertex(3, 4)->fHeight = 1.0f;
  map.RecalcCells(nullptr, nullptr);
  LONG x = -1, y = -1;
  // Rays that go up or stay level above the ground never meet it, and the pick reports failure.
  EXPECT_FALSE(map.PickVertexAlongRay({3.0f, 10.0f, 4.0f}, {0.0f, 1.0f, 0.0f}, &x, &y));
  EXPECT_FALSE(map.PickVertexAlongRay({3.0f, 10.0f, 4.0f}, {1.0f, 0.0f, 0.0f}, &x, &y));
  ASSERT_TRUE(map.PickVertexAlongRay({3.0f, 10.0f, 4.0f}, {0.0f, -1.0f, 0.0f}, &x, &y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

TEST(MapSurface, HeightsFromGrid) {
  CMap map(4, 4, nullptr);
  const float grid[4] = {1, 2, 3, 4};
  // The 2 x 2 grid is laid at vertex (1, 1) and its values are added to the base: 10 + 1 there and
  // 10 + 4 at (2, 2). Vertices outside it get the base alone.
  map.InitHeightsFromGrid(10.0f, grid, 2, 2);
  EXPECT_FLOAT_EQ(map.GetVertex(1, 1)->fHeight, 11.0f);
  EXPECT_FLOAT_EQ(map.GetVertex(2, 2)->fHeight, 14.0f);
  EXPECT_FLOAT_EQ(map.GetVertex(0, 0)->fHeight, 10.0f);
  // The array holds 4 values, so a 9-wide grid has to be refused before it is read. The 1.5 found
  // afterwards is not the base plus one of the grid's values, which would be 2 to 5.
  map.InitHeightsFromGrid(1.0f, grid, 9, 1);  // does not fit
  EXPECT_FLOAT_EQ(map.GetVertex(2, 2)->fHeight, 1.5f);
}

}  // namespace
