// Resizing an editor map: the old content at the offset, what falls outside
// dropped or unset, the history cleared, and a failed allocation at any
// point leaving the map and the history as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorMap.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "editor/shell/EditorDocument.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/MapGameData.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
#include "gamedata/tables/TilesetTable.h"

namespace {

// Carries no real change. It exists so that the history can hold an entry, and since its data owns
// nothing, releasing it does nothing.
class CNullAction : public CEditAction {
 public:
  bool ApplyUndoData(CEditorView*, void*, std::int32_t, int) override { return true; }
  void ReleaseUndoData(void*, std::int32_t) override {}
};

// The document's side of a resize, with a real undo history so that tests can see it cleared or
// kept. Locations and start positions are handed out as pointers to the members, so Resize edits
// them in place.
class CResizeDocument : public IEditorMapDocument {
 public:
  CEditorDocument* GetUndoBuffer() override { return &undo; }
  std::vector<SMapLocation>* GetMapLocations() override { return &locations; }
  SStartLocation* GetStartLocations() override { return starts; }
  void CheckStartLocations(bool ask) override { checks.push_back(ask); }
  // Only ever grows; when it does, the old contents are replaced by zeros.
  void ReserveCursorCells(DWORD count) override {
    if (cursorCells.size() < count) cursorCells.assign(count, 0);
  }
  // The parameter hides the member of the same name, hence this->. The terrain is null unless a
  // test sets one.
  void GetFirstTerrain(CEditorMap&, const STextureTileSet** tiles, const STerrain** terrain) override {
    *tiles = &tileSet;
    *terrain = this->terrain;
  }

  CEditorDocument undo;
  std::vector<SMapLocation> locations;
  SStartLocation starts[kScenarioPlayerSlots];
  std::vector<bool> checks;
  std::vector<BYTE> cursorCells;
  const STerrain* terrain = nullptr;
  STextureTileSet tileSet{0.0f, 0.0f, 1.0f, 1.0f, 4, 4, nullptr};
};

// The map id decides whether a resize touches the location: the fixture's map has id 3, and
// entries of other maps must stay as they are.
SMapLocation Location(LONG x, LONG y, DWORD mapId, const char* name) {
  SMapLocation location;
  location.iX = x;
  location.iY = y;
  location.dwMapId = mapId;
  std::strncpy(location.szName, name, sizeof(location.szName) - 1);
  return location;
}

// Rows run along negative z, so row 30 is stored as -30 in afPos[2].
MapLight LightAt(float x, float row) {
  MapLight light;
  light.afPos[0] = x;
  light.afPos[1] = 1.0f;
  light.afPos[2] = -row;
  return light;
}

struct SEnabled {
  std::vector<std::pair<UINT, bool>> calls;
  // Static, so that it can be passed as a plain function pointer; the context brings the object
  // back.
  static void Hook(void* context, UINT command, bool enable) {
    static_cast<SEnabled*>(context)->calls.push_back({command, enable});
  }
};

class EditorMapResizeTest : public ::testing::Test {
 protected:
  // 64 cells a side make 65 vertices a side, which is why vertex rows are 65 long and cell rows
  // 64.
  EditorMapResizeTest() : map(64, 64, &scenario) {
    map.m_dwMapId = 3;
    for (LONG y = 0; y <= 64; ++y)
      for (LONG x = 0; x <= 64; ++x) {
        SMapVertex* vertex = map.GetVertex(x, y);
        // Unique for each vertex, because x stays below 100: (10, 20) gives 2011. The base layer
        // is one lower, so a mix-up of the two layers shows.
        vertex->fHeight = float(1 + x + 100 * y);
        vertex->fHeight2 = float(x);
        map.m_BaseHeights[std::size_t(x + y * 65)] = float(x + 100 * y);
        map.m_pVertexColors[x + y * 65] = {0x00102030u + DWORD(x), 40, 10};
      }
    for (LONG i = 0; i < 64 * 64; ++i) {
      map.m_pCellBytes[i] = 7;
      map.m_pCells[i].wTexCount = 3;
    }
    // Has to follow the loop, which writes the colour of every vertex and would wipe the frame out
    // again.
    map.ApplyEdgeFrame();
    SetEnableCommandHook(&SEnabled::Hook, &enabled);
  }
  // The hook and the armed allocation failure are global. Left in place, the hook would point to a
  // destroyed fixture and the failure could strike in the next test.
  ~EditorMapResizeTest() override {
    SetEnableCommandHook(nullptr, nullptr);
    SetEditorMapAllocFailure(0);
  }

  // Puts one finished action into the history. A failed ASSERT leaves only this helper, not the
  // test that called it.
  void RecordAnAction() {
    void* data = nullptr;
    ASSERT_TRUE(doc.undo.BeginUndoAction(&action, 0, false, "Paint"));
    ASSERT_TRUE(doc.undo.AddUndoData(&action, 4, &data, 0, false));
    doc.undo.EndUndoAction();
    ASSERT_NE(doc.undo.newestAction, nullptr);
  }

  // The order of these members matters: the scenario, site and placement are built before the map
  // and destroyed after it, so the map can use them for its whole life.
  SEditorMapTestScenario scenario;
  CFakeEditorMapSite site;
  CFakeCliffPlacement placement;
  CEditorMap map;
  CResizeDocument doc;
  CNullAction action;
  SEnabled enabled;
};

// The offset (16, 8) is added to every old position, so old (10, 20) is found at (26, 28). The old
// land covers columns 16 to 80 and rows 8 to 72; (90, 40) lies outside it and must be blank in
// every layer.
TEST_F(EditorMapResizeTest, GrowingPlacesTheOldMapAtTheOffset) {
  RecordAnAction();
  const float inner = map.GetVertex(10, 20)->fHeight;
  map.Resize(doc, 96, 80, 16, 8);

  EXPECT_EQ(map.m_iWidth, 96);
  EXPECT_EQ(map.m_iHeight, 80);
  EXPECT_EQ(map.m_dwCellCount, 96u * 80u);
  EXPECT_EQ(map.m_dwVertexCount, 97u * 81u);
  EXPECT_EQ(map.GetVertex(16, 8)->fHeight, 1.0f);
  EXPECT_EQ(map.GetVertex(26, 28)->fHeight, inner);
  EXPECT_EQ(map.GetVertex(26, 28)->fHeight2, 10.0f);
  // Vertex rows are now 97 long, and an index worked out with the old 65 would land elsewhere.
  EXPECT_EQ(map.m_BaseHeights[std::size_t(26 + 28 * 97)], 10.0f + 2000.0f);
  EXPECT_EQ(map.GetVertex(90, 40)->fHeight, 0.0f);
  EXPECT_EQ(map.GetVertex(90, 40)->fHeight2, 0.0f);
  EXPECT_EQ(map.m_BaseHeights[std::size_t(90 + 40 * 97)], 0.0f);
  // Colours: the old inside copied, the new land without colour, the old
  // frame gone and the new one at the new edge.
  EXPECT_EQ(map.m_pVertexColors[26 + 28 * 97].dwColor, 0x00102030u + 10u);
  EXPECT_EQ(map.m_pVertexColors[90 + 40 * 97].dwColor, 0u);
  EXPECT_EQ(map.m_pVertexColors[90 + 40 * 97].ucIntensity, 0);
  // Once (0, 32) on the old left edge, where the frame was. Its colour is not carried into the
  // interior.
  EXPECT_EQ(map.m_pVertexColors[16 + 40 * 97].dwColor, 0u);
  EXPECT_EQ(map.m_pVertexColors[0].ucBlend, 100);
  EXPECT_EQ(map.m_pVertexColors[96 + 80 * 97].ucBlend, 100);
  // Every layer has the new vertex count; the cells point at their corners.
  for (std::size_t size : {map.m_BaseHeights.size(), map.m_CliffHeights.size(), map.m_BaseOffsets.size(),
                           map.m_BaseLevels.size(), map.m_CliffToolA.size(), map.m_CliffToolB.size()})
    EXPECT_EQ(size, 97u * 81u);
  // Cells hold pointers to their vertices, which must lead into the new buffer after the switch.
  EXPECT_EQ(map.GetCell(95, 79)->pVertex, map.GetVertex(95, 79));
  // The old rectangle ran from 2 to 62 both ways; 2 + 16 = 18 and 62 + 8 = 70.
  EXPECT_EQ(map.m_PlayRect.x0, 18);
  EXPECT_EQ(map.m_PlayRect.y0, 10);
  EXPECT_EQ(map.m_PlayRect.x1, 78);
  EXPECT_EQ(map.m_PlayRect.y1, 70);
  ASSERT_NE(map.m_pMinimap, nullptr);
  EXPECT_EQ(map.m_pMinimap->GetWidth(), 168);
  EXPECT_GE(doc.cursorCells.size(), 97u * 81u);
  // The order of the outside calls.
  EXPECT_EQ(placement.calls, (std::vector<std::string>{"unregister", "shift 64x64 16,8 cells", "register"}));
  EXPECT_EQ(site.calls, (std::vector<std::string>{"deselect lights", "move 96x80 16,8", "refresh"}));
  EXPECT_EQ(doc.checks, std::vector<bool>{false});
}

TEST_F(EditorMapResizeTest, HistoryIsClearedAndUndoAndRedoDisabled) {
  RecordAnAction();
  // Drops whatever recording the action reported, so that only the calls made by Resize are
  // compared.
  enabled.calls.clear();
  map.Resize(doc, 80, 80, 0, 0);
  EXPECT_EQ(doc.undo.newestAction, nullptr);
  EXPECT_EQ(doc.undo.actionCount, 0u);
  // An empty history must not make the document look saved: the resize itself is a change that
  // cannot be undone.
  EXPECT_TRUE(doc.undo.IsModified());
  EXPECT_EQ(enabled.calls, (std::vector<std::pair<UINT, bool>>{{kCommandUndo, false}, {kCommandRedo, false}}));
}

TEST_F(EditorMapResizeTest, NewCellsTakeTheFirstTextureAndZeroBytes) {
  STerrain grass, sand;
  grass.dwId = 7101;
  grass.ucLayer = 1;
  sand.dwId = 7102;
  sand.ucLayer = 1;
  doc.terrain = &grass;
  // The old ground is sand throughout, while the document offers grass as its first terrain, so
  // each vertex shows where its ground came from.
  map.m_pTerrain->FillWithTerrain(&sand);
  map.Resize(doc, 70, 66, 0, 0);
  ASSERT_NE(map.m_pTerrain, nullptr);
  EXPECT_EQ(map.m_pTerrain->m_iColumns, 71);
  // Reads m_pTerrain at each call, so it sees the terrain that is in place after the resize.
  auto ground = [&](LONG x, LONG y) { return map.m_pTerrain->GetVertex(x, y)->Ground; };
  // One vertex beyond the old right edge, one beyond the bottom, and the far corner beyond both.
  for (auto [x, y] : {std::pair<LONG, LONG>{69, 10}, {10, 66}, {70, 66}}) {
    ASSERT_EQ(ground(x, y).dwCount, 1u) << x << "," << y;
    EXPECT_EQ(ground(x, y).aEntries[0].pTerrain, &grass);
    EXPECT_EQ(ground(x, y).aEntries[0].fWeight, 1.0f);
  }
  EXPECT_EQ(ground(10, 10).aEntries[0].pTerrain, &sand);
  // Ground belongs to vertices, so 64 is still old land; cell bytes belong to cells, and there 63
  // is the last old index.
  EXPECT_EQ(ground(64, 64).aEntries[0].pTerrain, &sand);
  EXPECT_EQ(map.m_pCellBytes[68 + 10 * 70], 0);
  EXPECT_EQ(map.m_pCellBytes[10 + 65 * 70], 0);
  EXPECT_EQ(map.m_pCellBytes[10 + 10 * 70], 7);
  EXPECT_EQ(map.m_pCellBytes[63 + 63 * 70], 7);
  // The cells point at their own corners and the terrain at the map.
  EXPECT_EQ(map.GetCell(69, 65)->pVertex, map.GetVertex(69, 65));
  EXPECT_EQ(map.m_pTerrain->m_pMap, &map);
}

// Everything moves by -8 and must then lie within 48 by 48. An item that has moved exactly to 0 is
// still inside.
TEST_F(EditorMapResizeTest, ShrinkingDropsAndUnsetsWhatFallsOutside) {
  // This reference is read again after the resize, so Resize must keep the stored chunks and
  // change the list in place.
  auto& lights = map.m_pStoredChunks->lights;
  // The first light ends at x -3.5 and the third at row -3, so both are dropped. The second goes
  // to (22.5, 22) and the fourth to (42, 42).
  lights = {LightAt(4.5f, 30.0f), LightAt(30.5f, 30.0f), LightAt(30.5f, 5.0f), LightAt(50.0f, 50.0f)};
  // Of the two entries at (5, 5), only the one of map 3 falls off at -3. The one of map 4 stays
  // without being moved.
  doc.locations = {Location(5, 5, 3, "gone"), Location(20, 20, 3, "moved"), Location(5, 5, 4, "other"),
                   Location(8, 8, 3, "edge")};
  doc.starts[0] = {3, 3, 3};
  doc.starts[1] = {30, 31, 3};
  doc.starts[2] = {3, 3, 4};
  map.Resize(doc, 48, 48, -8, -8);

  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0].afPos[0], 22.5f);
  EXPECT_EQ(lights[0].afPos[2], -22.0f);
  EXPECT_EQ(lights[1].afPos[0], 42.0f);
  EXPECT_EQ(lights[1].afPos[2], -42.0f);
  ASSERT_EQ(doc.locations.size(), 3u);
  EXPECT_STREQ(doc.locations[0].szName, "moved");
  EXPECT_EQ(doc.locations[0].iX, 12);
  EXPECT_STREQ(doc.locations[1].szName, "other");
  EXPECT_EQ(doc.locations[1].iX, 5);
  EXPECT_STREQ(doc.locations[2].szName, "edge");
  EXPECT_EQ(doc.locations[2].iX, 0);
  // A start position cannot be erased from its fixed slot, so x becomes -1 to mark it unset, while
  // y keeps the shifted 3 - 8 = -5.
  EXPECT_EQ(doc.starts[0].iX, -1);
  EXPECT_EQ(doc.starts[0].iY, -5);
  EXPECT_EQ(doc.starts[1].iX, 22);
  EXPECT_EQ(doc.starts[1].iY, 23);
  EXPECT_EQ(doc.starts[2].iX, 3);
  EXPECT_EQ(doc.starts[3].iX, -1);
  // The new light control is empty and of the new size.
  ASSERT_NE(map.m_pStaticLights, nullptr);
  EXPECT_EQ(map.m_pStaticLights->GetVertexWidth(), 49);
  EXPECT_EQ(map.m_pStaticLights->GetEntityLightingCount(), 0u);
  EXPECT_TRUE(map.m_pStaticLights->GetPending().empty());
}

// A square marked by its handles (no tileset needed to compare them).
SCliffSquare SquareOf(LevelHandle a, LevelHandle b, BYTE flags) {
  // The braces zero whatever is not set below, so that squares compare predictably.
  SCliffSquare square{};
  square.levels[0] = a;
  square.levels[1] = b;
  square.levelCount = 2;
  square.flags = flags;
  return square;
}

TEST_F(EditorMapResizeTest, CliffSquaresMoveWithTheOffsetAndKeepOnlyTheirLook) {
  *MapCliffSquare(&map, 5, 5) = SquareOf(1, 2, kCliffSquarePlaced | kCliffSquareChanged | kCliffSquareAltLook);
  *MapCliffSquare(&map, 60, 20) = SquareOf(3, 3, kCliffSquareChanged);
  *MapCliffSquare(&map, 8, 30) = SquareOf(4, 1, 0);   // lands on the new map's first column
  *MapCliffSquare(&map, 40, 7) = SquareOf(2, 2, 0);   // lands on its first row
  *MapCliffSquare(&map, 63, 63) = SquareOf(5, 5, 0);  // the old corner, inside the new ring
  // With (-8, -7), (60, 20) goes to (52, 13) and (63, 63) to (55, 56). (8, 30) and (40, 7) land on
  // column 0 and row 0, the outer ring, which takes no old squares.
  map.Resize(doc, 60, 60, -8, -7);
  // Old (5, 5) falls off at (-3, -2).
  const struct {
    LONG x, y;
    int count;
    LevelHandle bottom;
    BYTE flags;
  } rows[] = {{52, 13, 2, 3, 0}, {0, 23, 0, 0, 0}, {32, 0, 0, 0, 0}, {55, 56, 2, 5, 0}, {51, 13, 0, 0, 0}};
  // The square at (52, 13) loses its changed mark, so its flags are 0; (51, 13) next to it shows
  // that nothing was smeared across.
  for (const auto& row : rows) {
    const SCliffSquare* square = MapCliffSquare(&map, row.x, row.y);
    ASSERT_NE(square, nullptr) << row.x << ", " << row.y;
    EXPECT_EQ(square->levelCount, row.count) << row.x << ", " << row.y;
    EXPECT_EQ(square->levels[0], row.bottom) << row.x << ", " << row.y;
    EXPECT_EQ(square->flags, row.flags) << row.x << ", " << row.y;
  }
  ASSERT_EQ(map.m_CliffSquares.size(), 60u * 60u);

  // Growing: the plateau corner moves by the offset and keeps its look.
  map.Resize(doc, 80, 80, 10, 12);
  // (52, 13) plus (10, 12). The second resize starts from the result of the first, so an error
  // there would show up here too.
  const SCliffSquare* corner = MapCliffSquare(&map, 62, 25);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->levelCount, 2);
  EXPECT_EQ(corner->levels[0], 3u);
  EXPECT_EQ(MapCliffSquare(&map, 52, 13)->levelCount, 0);
}

// Calls the shift directly on a 4 by 4 grid put into a 6 by 6 one at (1, 2), so old (1, 1) must
// arrive at (2, 3). The new grid comes first in the arguments, then the old one, then the offset.
TEST(CliffSquareShift, ACornerSquareWithItsLookAndTheRingLeftAsGiven) {
  std::vector<SCliffSquare> old(4 * 4, SCliffSquare{});
  old[1 + 1 * 4] = SquareOf(1, 2, kCliffSquarePlaced | kCliffSquareAltLook);
  old[0] = SquareOf(7, 7, 0);
  std::vector<SCliffSquare> made(6 * 6, SCliffSquare{});
  made[0] = SquareOf(9, 9, kCliffSquareChanged);
  ShiftCliffSquares(made.data(), 6, 6, old.data(), 4, 4, 1, 2);
  EXPECT_EQ(made[2 + 3 * 6].levels[1], 2u);
  // The placed mark is dropped and the alternative look survives.
  EXPECT_EQ(made[2 + 3 * 6].flags, kCliffSquareAltLook);
  // Old (0, 0) goes to (1, 2), inside the ring.
  EXPECT_EQ(made[1 + 2 * 6].levels[0], 7u);
  // The ring keeps what the new map held, without its working marks.
  EXPECT_EQ(made[0].levels[0], 9u);
  // Marks are cleared on the ring as well, although its levels are left alone.
  EXPECT_EQ(made[0].flags, 0);
  EXPECT_EQ(made[5 + 5 * 6].levelCount, 0);
}

// The limits are 2 and the size minus 2. Moving by 10 gives 12 to 72, cut to 62. Moving that
// result by -20 gives -8 to 42, and the -8 is raised to 2.
TEST_F(EditorMapResizeTest, BoundariesAreClampedIntoTheNewMap) {
  map.Resize(doc, 64, 64, 10, 10);
  EXPECT_EQ(map.m_PlayRect.x0, 12);
  EXPECT_EQ(map.m_PlayRect.y0, 12);
  EXPECT_EQ(map.m_PlayRect.x1, 62);
  EXPECT_EQ(map.m_PlayRect.y1, 62);
  map.Resize(doc, 64, 64, -20, -20);
  EXPECT_EQ(map.m_PlayRect.x0, 2);
  EXPECT_EQ(map.m_PlayRect.y0, 2);
  EXPECT_EQ(map.m_PlayRect.x1, 42);
  EXPECT_EQ(map.m_PlayRect.y1, 42);
}

TEST_F(EditorMapResizeTest, WithoutBlackFrameTheOldFrameColoursAreCopied) {
  // Set after the fixture has drawn its frame, so the old map has frame colours to copy.
  map.m_dwFlags |= MAP_FLAG_NO_BLACK_FRAME;
  // Taken by value, because the resize replaces the colour array.
  const SMapVertexColor corner = map.m_pVertexColors[0];
  const SMapVertexColor edge = map.m_pVertexColors[1 + 30 * 65];
  map.Resize(doc, 70, 70, 0, 0);
  EXPECT_EQ(map.m_pVertexColors[0].dwColor, corner.dwColor);
  EXPECT_EQ(map.m_pVertexColors[0].ucBlend, corner.ucBlend);
  // The same vertex, (1, 30), with rows of 71 instead of 65.
  EXPECT_EQ(map.m_pVertexColors[1 + 30 * 71].ucBlend, edge.ucBlend);
  // No frame at the new edge.
  EXPECT_EQ(map.m_pVertexColors[70 + 70 * 71].dwColor, 0u);
  EXPECT_EQ(map.m_pVertexColors[70 + 70 * 71].ucBlend, 0);
}

// Resizes again and again, making the first allocation fail, then the second and so on, until a
// run meets no failure. The same map serves every round, so one that was left half changed would
// also spoil the rounds after it.
TEST_F(EditorMapResizeTest, FailedAllocationAtAnyPointLeavesTheMapAndHistoryWhole) {
  RecordAnAction();
  SEntityType house;
  SEntity* entity = site.Add(&house, 10, 10);
  map.m_pStoredChunks->lights = {LightAt(4.5f, 30.0f)};
  doc.starts[0] = {3, 3, 3};
  // The address is kept as well as the contents: a failed resize must not even have exchanged the
  // buffer.
  SMapVertex* const vertices = map.m_pVertices;
  const std::vector<float> base = map.m_BaseHeights;
  int failures = 0;
  for (int nth = 1;; ++nth) {
    SetEditorMapAllocFailure(nth);
    DWORD code = 0;
    try {
      map.Resize(doc, 96, 80, 16, 8);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    // Disarmed before the checks, so that nothing later in the round can trip it.
    SetEditorMapAllocFailure(0);
    // No exception means that nth lies beyond the last allocation, and the map now has its new
    // size.
    if (code == 0) break;
    ++failures;
    EXPECT_EQ(code, XXX_E_OUTOFMEMORY) << nth;
    EXPECT_EQ(map.m_iWidth, 64) << nth;
    EXPECT_EQ(map.m_iHeight, 64) << nth;
    EXPECT_EQ(map.m_dwVertexCount, 65u * 65u) << nth;
    EXPECT_EQ(map.m_pVertices, vertices) << nth;
    EXPECT_EQ(map.GetVertex(10, 20)->fHeight, float(1 + 10 + 2000)) << nth;
    EXPECT_EQ(map.m_BaseHeights, base) << nth;
    EXPECT_EQ(map.m_pStoredChunks->lights.size(), 1u) << nth;
    EXPECT_EQ(entity->spPos.x, 10) << nth;
    EXPECT_EQ(doc.starts[0].iX, 3) << nth;
    EXPECT_NE(doc.undo.newestAction, nullptr) << nth;
    // The editor's ties cannot be rolled back, so none of them may be called until every
    // allocation has succeeded.
    EXPECT_TRUE(placement.calls.empty()) << nth;
    EXPECT_TRUE(site.calls.empty()) << nth;
    // Ends the loop should Resize keep failing for good.
    ASSERT_LT(nth, 100);
  }
  // Every buffer of the new size was one of the failure points.
  EXPECT_GE(failures, 15);
  EXPECT_EQ(map.m_iWidth, 96);
  EXPECT_EQ(entity->spPos.x, 26);
  EXPECT_EQ(doc.undo.newestAction, nullptr);
}

// A tie of the editor that fails after the switch-over: the map still
// finishes every step of its own at the new size, and the failure is raised.
TEST_F(EditorMapResizeTest, AFailureAfterTheSwitchLeavesTheMapWholeAtItsNewSize) {
  // Each row makes one or two ties throw and names the code expected outside. When move and shift
  // both fail, a single exception still comes out.
  const struct {
    const char* name;
    bool move, shift, refresh;
    DWORD code;
  } cases[] = {{"move", true, false, false, XXX_E_OUTOFMEMORY},
               {"shift", false, true, false, XXX_E_OUTOFMEMORY},
               {"refresh", false, false, true, XXX_E_FAIL},
               {"move and shift", true, true, false, XXX_E_OUTOFMEMORY}};
  for (const auto& c : cases) {
    // Each case needs an untouched map, since the resize goes through in spite of the failure. The
    // document, site and placement are shared, so their records are reset below.
    SEditorMapTestScenario owner;
    CEditorMap fresh(64, 64, &owner);
    fresh.m_dwMapId = 3;
    for (LONG y = 0; y <= 64; ++y)
      for (LONG x = 0; x <= 64; ++x) fresh.GetVertex(x, y)->fHeight = float(x + 100 * y);
    fresh.m_pStoredChunks->lights = {LightAt(4.5f, 30.0f)};
    doc.locations = {Location(5, 5, 3, "a")};
    doc.starts[0] = {3, 3, 3};
    doc.checks.clear();
    site.calls.clear();
    placement.calls.clear();
    site.failMove = c.move;
    site.failRefresh = c.refresh;
    placement.failShift = c.shift;
    DWORD code = 0;
    try {
      fresh.Resize(doc, 96, 80, 16, 8);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    // Switched off at once, so that a failure meant for this case cannot reach the next.
    site.failMove = site.failRefresh = placement.failShift = false;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(fresh.m_iWidth, 96) << c.name;
    EXPECT_EQ(fresh.m_dwVertexCount, 97u * 81u) << c.name;
    // The cells were recalculated from the moved vertices.
    const float corners = fresh.GetVertex(26, 28)->fHeight + fresh.GetVertex(27, 28)->fHeight +
                          fresh.GetVertex(26, 29)->fHeight + fresh.GetVertex(27, 29)->fHeight;
    // Cell (26, 28) was (10, 20): its corners 2010, 2011, 2110 and 2111 average 2060.5.
    EXPECT_FLOAT_EQ(fresh.GetCellSummary(26, 28)->fAvgHeight, corners / 4.0f) << c.name;
    EXPECT_EQ(fresh.m_PlayRect.x0, 18) << c.name;
    EXPECT_EQ(fresh.m_PlayRect.y1, 70) << c.name;
    ASSERT_EQ(fresh.m_pStoredChunks->lights.size(), 1u) << c.name;
    // The offset is applied exactly once despite the exception: 4.5 + 16 here, 5 + 16 for the
    // location and 3 + 16 for the start position.
    EXPECT_FLOAT_EQ(fresh.m_pStoredChunks->lights[0].afPos[0], 20.5f) << c.name;
    ASSERT_EQ(doc.locations.size(), 1u) << c.name;
    EXPECT_EQ(doc.locations[0].iX, 21) << c.name;
    EXPECT_EQ(doc.starts[0].iX, 19) << c.name;
    EXPECT_EQ(doc.checks, std::vector<bool>{false}) << c.name;
    // The new frame and a minimap for the new size.
    EXPECT_EQ(fresh.m_pVertexColors[96 + 80 * 97].ucBlend, 100) << c.name;
    ASSERT_NE(fresh.m_pMinimap, nullptr) << c.name;
    EXPECT_EQ(fresh.m_pMinimap->GetWidth(), 168) << c.name;
    // The cliff placement has the map again and the view was refreshed.
    ASSERT_FALSE(placement.calls.empty()) << c.name;
    // Unregistering must be paired with registering even when the shift between them throws.
    EXPECT_EQ(placement.calls.back(), "register") << c.name;
    ASSERT_FALSE(site.calls.empty()) << c.name;
    // The refresh comes last and is reached even when the move or the shift has failed.
    EXPECT_EQ(site.calls.back(), "refresh") << c.name;
  }
}

// One cell too many and a height of 0 both throw and leave the width as it was, while the limit
// itself is accepted.
TEST_F(EditorMapResizeTest, ASizeBeyondTheLimitIsRefused) {
  EXPECT_THROW(map.Resize(doc, kMapMaxCells + 1, 64, 0, 0), CXxxException);
  EXPECT_THROW(map.Resize(doc, 64, 0, 0, 0), CXxxException);
  EXPECT_EQ(map.m_iWidth, 64);
  map.Resize(doc, kMapMaxCells, 64, 0, 0);
  EXPECT_EQ(map.m_iWidth, kMapMaxCells);
}

}  // namespace
