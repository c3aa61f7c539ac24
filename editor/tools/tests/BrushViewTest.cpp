/*
 * Drives the brushes against an editor view and checks what reaches the weight map, the overlay
 * list, the recorded Direct3D calls and the map's cells. The fixture builds on ToolSessionTest,
 * takes the view's weight map and picks a point inside the visible cells for the stamps. Drawing
 * is checked through the null device, which logs the calls so that they can be read back as draws
 * and vertices. The brush options, the active brush and the brush objects are shared between
 * tests, so the fixture puts them back at the end of each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "editor/shell/EditorCommands.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/BrushPreview.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/RangeBrush.h"
#include "editor/tools/TextureBrush.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"

namespace {

class BrushViewTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this check keeps the
    // lines below from using a view that was not set up.
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    weights = ViewBrushWeights(view);
    ASSERT_NE(weights, nullptr);
    // The four values are left, top, right and bottom. The clamp to 4..58 keeps the point's
    // neighbours on this map of 65 x 65 vertices, so tests may mark cx + 1 or read cx - 1 without
    // a check.
    const LONG* v = view->VisibleRange();
    // A point well inside the visible cells.
    cx = std::clamp<LONG>((v[0] + v[2]) / 2, 4, 58);
    cy = std::clamp<LONG>((v[1] + v[3]) / 2, 4, 58);
  }
  // The view is still needed by the first steps, so the base class is torn down last. The brushes
  // are shared objects: a drag left open by a test that stopped early would carry over into the
  // next one.
  void TearDown() override {
    ClearBrushWeights(view, true);
    ResetOverlay();
    SetEntityPlacementTest(nullptr);
    SetActiveEditBrush(nullptr);
    for (CEditBrush* brush : {static_cast<CEditBrush*>(&TerrainBrush()), static_cast<CEditBrush*>(&TextureBrush()),
                              static_cast<CEditBrush*>(&EntityBrush()), static_cast<CEditBrush*>(&RangeBrush())}) {
      brush->EndDrag(nullptr);
      brush->dragCaptured = 0;
    }
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  // The draws of a call made inside a frame.
  template <typename F>
  std::vector<SXxxD3DDraw> DrawsOf(F&& draw) {
    IDirect3DDevice9* device = CEditorView::Device()->GetD3DDevice();
    // The log is emptied first, so the draws returned belong to this one call and not to SetUp or
    // to an earlier draw of the same test.
    XxxD3DNullClearCalls();
    device->BeginScene();
    draw();
    device->EndScene();
    return XxxD3DNullDraws();
  }
  static std::vector<SViewOverlayVertex> Vertices(const SXxxD3DDraw& draw) {
    // The draw holds raw bytes, which are copied into real vertices rather than read through a
    // cast pointer. An empty draw gives an empty list and skips the copy.
    std::vector<SViewOverlayVertex> out(draw.vertices.size() / sizeof(SViewOverlayVertex));
    if (!out.empty()) std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(SViewOverlayVertex));
    return out;
  }

  BrushWeightMap* weights = nullptr;
  LONG cx = 0, cy = 0;
};

TEST_F(BrushViewTest, TheOutlineOfATwoByTwoBlockIsTheTwelveEdgesAroundIt) {
  for (LONG y : {cy, cy + 1})
    for (LONG x : {cx, cx + 1}) weights->Set(x, y, 255);
  // This vertex, one up and left of the block, is where the first line starts, so its height shows
  // below as 0.5 + 0.1 = 0.6.
  view->GetMap()->GetVertex(cx - 1, cy - 1)->fHeight = 0.5f;
  const std::vector<SXxxD3DDraw> draws = DrawsOf([&] { DrawBrushOutline(view); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_LINELIST);
  // The outline is a square from -1 to 2 around the block, three edges a side: 4 * 3 = 12.
  EXPECT_EQ(draws[0].primitiveCount, 12u);
  EXPECT_EQ(draws[0].stride, 20u);
  EXPECT_EQ(draws[0].fvf, kViewOverlayFvf);
  // No shader, declaration or texture may be bound: the vertex format alone describes these lines
  // to the fixed-function pipeline.
  EXPECT_EQ(draws[0].vertexShader, 0u);
  EXPECT_EQ(draws[0].declaration, 0u);
  EXPECT_EQ(draws[0].textures[0], 0u);
  EXPECT_EQ(draws[0].textures[1], 0u);
  // Each edge as (x0, row0, x1, row1), relative to the block's corner.
  std::set<std::tuple<int, int, int, int>> edges;
  const std::vector<SViewOverlayVertex> v = Vertices(draws[0]);
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    // World z is the negated row, so the sign is turned back before the block's corner is
    // subtracted. The set ignores the order of drawing but not the direction of an edge: each has
    // to start at its left or upper end.
    edges.insert({static_cast<int>(v[i].x) - cx, static_cast<int>(-v[i].z) - cy, static_cast<int>(v[i + 1].x) - cx,
                  static_cast<int>(-v[i + 1].z) - cy});
    EXPECT_EQ(v[i].diffuse >> 24, 0xFFu);
  }
  const std::set<std::tuple<int, int, int, int>> expected = {
      {-1, -1, 0, -1}, {0, -1, 1, -1}, {1, -1, 2, -1}, {-1, 2, 0, 2}, {0, 2, 1, 2}, {1, 2, 2, 2},
      {-1, -1, -1, 0}, {-1, 0, -1, 1}, {-1, 1, -1, 2}, {2, -1, 2, 0}, {2, 0, 2, 1}, {2, 1, 2, 2}};
  EXPECT_EQ(edges, expected);
  // Lines sit 0.1 above the terrain.
  EXPECT_FLOAT_EQ(v[0].y, 0.6f);
  // Lighting is switched on again at the end.
  const std::vector<SXxxD3DCall> lighting = XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState");
  ASSERT_FALSE(lighting.empty());
  EXPECT_EQ(lighting.back().args, (std::vector<DWORD>{D3DRS_LIGHTING, TRUE}));
}

TEST_F(BrushViewTest, LongOutlinesGoInBatchesOfAtMost512Lines) {
  // Every third vertex of the visible area marked alone: four edges each.
  const LONG* r = view->VisibleRange();
  // The expected number is counted with the edge functions and not by a formula, because the
  // visible range and the map's border cut some outlines short. Marks three apart have two free
  // vertices between them, so neighbouring outlines share no edge.
  int expectedLines = 0;
  for (LONG y = std::max<LONG>(r[1], 0); y <= std::min<LONG>(r[3], 64); ++y)
    for (LONG x = std::max<LONG>(r[0], 0); x <= std::min<LONG>(r[2], 64); ++x)
      if (x % 3 == 1 && y % 3 == 1) weights->Set(x, y, 200);
  // The count goes one row and column further than the marking did, since the lines below and to
  // the right of the last marks lie one vertex past them.
  for (LONG i = std::max<LONG>(r[1], 0); i <= std::min<LONG>(r[3] + 1, 64); ++i)
    for (LONG k = std::max<LONG>(r[0], 0); k <= std::min<LONG>(r[2] + 1, 64); ++k)
      expectedLines += OutlineEdgeRight(*weights, k, i) + OutlineEdgeDown(*weights, k, i);
  // With 512 lines or fewer a single draw would do, and the limit would go untested.
  ASSERT_GT(expectedLines, 512);
  const std::vector<SXxxD3DDraw> draws = DrawsOf([&] { DrawBrushOutline(view); });
  int lines = 0;
  for (const SXxxD3DDraw& d : draws) {
    EXPECT_LE(d.primitiveCount, 512u);
    lines += static_cast<int>(d.primitiveCount);
  }
  EXPECT_EQ(lines, expectedLines);
  EXPECT_GE(draws.size(), 2u);
}

// Answers whether the type may stand on a square: true for type 7 on even columns, false on odd
// columns and for other types.
bool BlockOddColumns(CEditorView* /*view*/, DWORD type, LONG x, LONG /*y*/) { return type == 7 && x % 2 == 0; }

TEST_F(BrushViewTest, TheEntityOverlayIsRedWhereTheTypeMayNotStand) {
  BrushOptions().entitySize = 2;
  StampEntityBrush(view, cx, cy);
  SetEntityPlacementTest(BlockOddColumns);
  BuildEntityBrushOverlay(view, true, 7);
  std::vector<STerrainCellEntry> quads = CellOverlayList();
  // Size 2 stamps 4 x 4 vertices, and these enclose 3 x 3 squares.
  ASSERT_EQ(quads.size(), 9u);
  for (const STerrainCellEntry& q : quads) {
    const D3DCOLOR expected = q.x % 2 == 0 ? kEntityBrushPlaceable : kEntityBrushBlocked;
    for (D3DCOLOR c : q.colours) EXPECT_EQ(c, expected) << q.x << "," << q.y;
  }
  // Without the check every square is green.
  BuildEntityBrushOverlay(view, false, 7);
  // The placement test is still installed, so it is the false flag alone that turns it off. Red
  // squares from the first build would fail here if the second build added to the list instead of
  // replacing it.
  for (const STerrainCellEntry& q : CellOverlayList()) EXPECT_EQ(q.colours[0], kEntityBrushPlaceable);
  DrawEntityBrushOverlay(view, true, 7);
  // Drawing uses up the list: what it built must not be left over for the next overlay.
  EXPECT_TRUE(CellOverlayList().empty());
}

TEST_F(BrushViewTest, TheWeightOverlayCoversTheCellsWithAStrongCorner) {
  weights->Set(cx, cy, 255);
  weights->Set(cx + 1, cy, 1);
  BuildWeightOverlay(view, false, weights, 0x00102030);
  const std::vector<STerrainCellEntry> quads = CellOverlayList();
  // These are the four squares that share vertex (cx, cy). The squares that touch only (cx + 1,
  // cy) are left out, because a weight of 1 is ring and no strong corner.
  ASSERT_EQ(quads.size(), 4u);
  for (const STerrainCellEntry& q : quads) {
    // Corners are numbered clockwise from the top left. In the square up and left of the vertex,
    // (cx, cy) is the bottom right corner, number 2; in the square that starts at the vertex it is
    // number 0.
    const bool left = q.x == cx - 1, top = q.y == cy - 1;
    // The corner at (cx, cy) carries the full half alpha.
    const int corner = left ? (top ? 2 : 1) : (top ? 3 : 0);
    EXPECT_EQ(q.colours[corner], 0x7F102030u) << q.x << "," << q.y;
  }
  ResetOverlay();
}

TEST_F(BrushViewTest, CountingTakesEitherMapAndTheRectangle) {
  BrushWeightMap* selection = ViewVertexSelection(view);
  weights->Set(3, 3, 1);
  weights->Set(10, 10, 200);
  selection->Set(10, 10, 5);
  selection->Set(64, 64, 5);
  // Flags of 0 count the brush weights, as kAreaBrushMarks does, and a ring byte of 1 counts as
  // much as a 200.
  EXPECT_EQ(CountBrushWeights(view, 0, nullptr), 2);
  EXPECT_EQ(CountBrushWeights(view, kAreaBrushMarks, nullptr), 2);
  EXPECT_EQ(CountBrushWeights(view, kAreaSelectionMarks, nullptr), 2);
  // (10, 10) is marked in both maps but counts once: 2 + 2 - 1 = 3.
  EXPECT_EQ(CountBrushWeights(view, kAreaBrushMarks | kAreaSelectionMarks, nullptr), 3);
  const SBrushRect rect{0, 0, 9, 9};
  EXPECT_EQ(CountBrushWeights(view, kAreaBrushMarks, &rect), 1);
  // The rectangle reaches past the map and is cut to it. Its ends are inclusive, so the last
  // vertex, 64, is still counted.
  const SBrushRect last{64, 64, 70, 70};
  EXPECT_EQ(CountBrushWeights(view, kAreaSelectionMarks, &last), 1);
  selection->Clear(true);
}

TEST_F(BrushViewTest, TheBrushRectangleIsTheVisibleCellsWidenedAndClamped) {
  SBrushRect rect{};
  ASSERT_TRUE(GetBrushRect(view, &rect, 2));
  const LONG* v = view->VisibleRange();
  // The margin is the size plus one, here 3. A size of 0, used below, takes the margin of the
  // largest size, 40 + 1 = 41. The upper limit is 63 and not 64 because the rectangle holds cells
  // and not vertices.
  EXPECT_EQ(rect.left, std::max<LONG>(v[0] - 3, 0));
  EXPECT_EQ(rect.right, std::min<LONG>(v[2] + 3, 63));
  ASSERT_TRUE(GetBrushRect(view, &rect, 0));
  EXPECT_EQ(rect.left, std::max<LONG>(v[0] - 41, 0));
  EXPECT_EQ(rect.bottom, std::min<LONG>(v[3] + 41, 63));
}

TEST_F(BrushViewTest, TheTerrainRefreshTurnsDiagonalsUnlessAReplayRuns) {
  CMap* map = view->GetMap();
  // This is a reference into the cell, so the checks below see the map as each refresh leaves it.
  // The flag starts cleared so that a turn can show.
  BYTE& flags = map->GetCell(12, 12)->ucFlags;
  flags &= static_cast<BYTE>(~MAP_CELL_DIAGONAL);
  map->GetVertex(13, 12)->fHeight = 2.0f;
  const SBrushRect square{12, 12, 12, 12};
  // The replay pass comes first, since the ordinary pass changes the flag. It has to report
  // success and still leave the diagonal as it stands.
  document->stateFlags |= kDocUndoing;
  EXPECT_TRUE(UpdateTerrainArea(view, 0, &square));
  document->stateFlags &= ~kDocUndoing;
  EXPECT_EQ(flags & MAP_CELL_DIAGONAL, 0);
  EXPECT_TRUE(UpdateTerrainArea(view, 0, &square));
  EXPECT_EQ(flags & MAP_CELL_DIAGONAL, MAP_CELL_DIAGONAL);
}

TEST_F(BrushViewTest, ARefusedDiagonalBlockFailsTheRefreshAndTurnsNothing) {
  CMap* map = view->GetMap();
  BYTE& flags = map->GetCell(12, 12)->ucFlags;
  flags &= static_cast<BYTE>(~MAP_CELL_DIAGONAL);
  map->GetVertex(13, 12)->fHeight = 2.0f;
  UndoRecording recording(document, &EdgeSnapshotAction(), "Raise");
  // The recording is opened before the document is set to refuse blocks, so that the refusal meets
  // an action already in progress.
  ASSERT_TRUE(recording.IsOpen());
  // The document has stopped taking blocks for this action.
  document->stateFlags |= kDocRecordingFailed;
  const SBrushRect area{10, 10, 14, 14};
  // The old diagonals must be recorded before one is turned. Turning them after a refused block
  // would leave a change that undo cannot take back.
  EXPECT_FALSE(UpdateTerrainArea(view, 0, &area));
  EXPECT_EQ(flags & MAP_CELL_DIAGONAL, 0);
  document->stateFlags &= ~kDocRecordingFailed;
  recording.Cancel();
}

TEST_F(BrushViewTest, TheSizeDragGrowsTheBrushTwentyPixelsAStepAndRestampsAtTheAnchor) {
  CTerrainBrush& brush = TerrainBrush();
  SetActiveEditBrush(&brush);
  const POINT anchor{cx, cy};
  brush.BeginDrag(view, &anchor);
  ASSERT_EQ(brush.dragging, 1);
  EXPECT_EQ(TerrainBrushSize(), 8);
  // Moving up is negative and grows the brush. 19 pixels fall short of a step but are kept; one
  // more makes 20, the size goes from 8 to 9 and dragY returns to 0. The 45 pixels down further on
  // hold two whole steps: 9 - 2 = 7.
  brush.OnMouseMove(view, 0, 0, 0, -19, 0, true);
  EXPECT_EQ(TerrainBrushSize(), 8);
  brush.OnMouseMove(view, 0, 0, 0, -1, 0, true);
  EXPECT_EQ(TerrainBrushSize(), 9);
  EXPECT_EQ(brush.dragY, 0);
  // Nothing was stamped before the drag, so this weight comes from the resize itself, at the
  // anchor handed to BeginDrag.
  EXPECT_EQ(weights->At(cx, cy), 255);
  brush.OnMouseMove(view, 0, 0, 0, 45, 0, true);
  EXPECT_EQ(TerrainBrushSize(), 7);
  // Clamped at the ends.
  brush.SetBrushSize(view, 0);
  EXPECT_EQ(TerrainBrushSize(), 1);
  brush.SetBrushSize(view, 41);
  EXPECT_EQ(TerrainBrushSize(), 40);
  EXPECT_TRUE(brush.OnMouseLeave(view));
  brush.EndDrag(view);
  EXPECT_EQ(brush.dragging, 0);
  EXPECT_FALSE(brush.OnMouseMove(view, 0, 0, 0, -40, 0, true));
  EXPECT_EQ(TerrainBrushSize(), 40);
}

TEST_F(BrushViewTest, TheResizeBindingCapturesTheMouseAndHidesTheCursor) {
  CTextureBrush& brush = TextureBrush();
  // ShowCursor works with a counter and not a flag, so the test compares with the count found
  // here. A hide without its matching show would keep the cursor hidden after the drag.
  const int shown = XxxCursorShowCount();
  LRESULT result = 0;
  // The high word tells press from release: 1 starts the drag and 0, sent further down, ends it.
  EXPECT_TRUE(brush.OnCommand(WM_COMMAND, MAKEWPARAM(kBrushResizeCommand, 1), 0, view, &result));
  EXPECT_EQ(brush.dragging, 1);
  EXPECT_EQ(brush.dragCaptured, 1);
  EXPECT_EQ(GetCapture(), window);
  EXPECT_EQ(XxxCursorShowCount(), shown - 1);
  // Right by 40 pixels widens the transition by two, left by 60 narrows it
  // by three, and left past it leaves 1; up by 20 the size grows by one.
  brush.OnMouseMove(view, 0, 0, 40, 0, 0, true);
  EXPECT_EQ(TextureTransition(), 6);
  brush.OnMouseMove(view, 0, 0, -60, 0, 0, true);
  EXPECT_EQ(TextureTransition(), 3);
  brush.OnMouseMove(view, 0, 0, -19, 0, 0, true);
  EXPECT_EQ(TextureTransition(), 3);
  // 61 pixels are at least three steps, which would take the transition from 3 to 0 or lower; it
  // stops at 1.
  brush.OnMouseMove(view, 0, 0, -61, 0, 0, true);
  EXPECT_EQ(TextureTransition(), 1);
  brush.OnMouseMove(view, 0, 0, 0, -20, 0, true);
  EXPECT_EQ(TextureBrushSize(), 5);
  EXPECT_TRUE(brush.OnCommand(WM_COMMAND, MAKEWPARAM(kBrushResizeCommand, 0), 0, view, &result));
  EXPECT_EQ(brush.dragging, 0);
  EXPECT_EQ(brush.dragCaptured, 0);
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(XxxCursorShowCount(), shown);
  // A command that is not the brush's own comes back as not handled.
  EXPECT_FALSE(brush.OnCommand(WM_COMMAND, MAKEWPARAM(1315, 1), 0, view, &result));
}

TEST_F(BrushViewTest, TheOtherBrushesClampTheirSizes) {
  EntityBrush().SetBrushSize(view, 99);
  // The limits differ by brush: entities go from 1 to 40, map locations only up to 30.
  EXPECT_EQ(EntityBrushSize(), 40);
  EntityBrush().SetBrushSize(view, -3);
  EXPECT_EQ(EntityBrushSize(), 1);
  RangeBrush().SetBrushSize(view, 30);
  EXPECT_EQ(MapLocationSize(), 30);
  RangeBrush().SetBrushSize(view, 31);
  EXPECT_EQ(MapLocationSize(), 30);
  // Written past the setter, so the limits have to hold on reading as well: MapLocationSize and
  // TextureBrushSize clamp whatever the option contains.
  BrushOptions().mapLocationSize = 500;
  EXPECT_EQ(MapLocationSize(), 30);
  BrushOptions().textureSize = -2;
  EXPECT_EQ(TextureBrushSize(), 1);
}

}  // namespace

namespace {

TEST_F(BrushViewTest, TheResizeAndTypeCommandsReachTheActiveBrush) {
  SetActiveEditBrush(&EntityBrush());
  // SendMessageA returns only after the window has handled the command, so the brush can be
  // checked on the next line.
  SendMessageA(EditorMainWindow(), WM_COMMAND, MAKEWPARAM(kBrushResizeCommand, 1), 0);
  EXPECT_EQ(EntityBrush().dragging, 1);
  SendMessageA(EditorMainWindow(), WM_COMMAND, MAKEWPARAM(kBrushResizeCommand, 0), 0);
  EXPECT_EQ(EntityBrush().dragging, 0);
  EXPECT_EQ(EditorCommandTargets().CurrentBrush(), kBrushUnits);
  EXPECT_EQ(BrushOptions().entityType, kBrushSquare);
  SendMessageA(EditorMainWindow(), WM_COMMAND, MAKEWPARAM(1334, 0), 0);
  EXPECT_EQ(BrushOptions().entityType, kBrushCircle);
  // Without an active brush nothing changes.
  SetActiveEditBrush(nullptr);
  EXPECT_EQ(EditorCommandTargets().CurrentBrush(), 0);
  SendMessageA(EditorMainWindow(), WM_COMMAND, MAKEWPARAM(1334, 0), 0);
  EXPECT_EQ(BrushOptions().entityType, kBrushCircle);
  EXPECT_EQ(BrushOptions().terrainType, kBrushCircle);
}

}  // namespace

namespace {

TEST_F(BrushViewTest, ThePagesTypeButtonsSetTheBrushTypes) {
  LRESULT result = 0;
  const struct {
    CEditBrush* brush;
    int square, circle;
    // Points into the shared options, so the loop reads what the command has just written.
    int* type;
  } pages[] = {{&TextureBrush(), 1267, 1268, &BrushOptions().textureType},
               {&EntityBrush(), 1274, 1275, &BrushOptions().entityType}};
  for (const auto& page : pages) {
    EXPECT_TRUE(page.brush->OnCommand(WM_COMMAND, MAKEWPARAM(page.square, BN_CLICKED), 0, view, &result));
    EXPECT_EQ(*page.type, kBrushSquare) << page.square;
    EXPECT_TRUE(page.brush->OnCommand(WM_COMMAND, MAKEWPARAM(page.circle, BN_CLICKED), 0, view, &result));
    EXPECT_EQ(*page.type, kBrushCircle) << page.circle;
    // For the texture page this id is 1268 + 7 = 1275, the circle button of the entity page: a
    // brush must not take another page's button for its own.
    EXPECT_FALSE(page.brush->OnCommand(WM_COMMAND, MAKEWPARAM(page.circle + 7, BN_CLICKED), 0, view, &result));
  }
  EXPECT_EQ(TerrainBrushPageProc(window, WM_COMMAND, MAKEWPARAM(157, BN_CLICKED), 0), 0);
  EXPECT_EQ(BrushOptions().terrainType, kBrushSquare);
  EXPECT_EQ(TerrainBrushPageProc(window, WM_COMMAND, MAKEWPARAM(158, BN_CLICKED), 0), 0);
  EXPECT_EQ(BrushOptions().terrainType, kBrushCircle);
  // "Curved" switches the terrain profile between the curve and the line.
  TerrainBrushPageProc(window, WM_COMMAND, MAKEWPARAM(146, BN_CLICKED), 0);
  EXPECT_FALSE(BrushOptions().curved);
  // The straight table is 255 - i. The curved one also has 127 at entry 128, so entry 100 is what
  // tells them apart: 155 on the line against about 170 on the curve.
  EXPECT_EQ(TerrainBrushProfile().weights[128], 127);
  EXPECT_EQ(TerrainBrushProfile().weights[100], 155);
}

TEST_F(BrushViewTest, ClosingTheViewLetsItsWeightsGo) {
  weights->Set(4, 4, 255);
  // The map behind the fixture's weights pointer is given up here, so the pointer must not be used
  // afterwards and the test asks the view again.
  TerrainBrush().OnViewClosed(view);
  // The view's next use makes them again, zeroed.
  BrushWeightMap* again = ViewBrushWeights(view);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->At(4, 4), 0);
  EXPECT_EQ(again->VertexCount(), 65u * 65u);
}

}  // namespace
