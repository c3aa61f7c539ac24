// The heights page's selection tool: which presses start a height drag,
// how far a drag moves each selected vertex, the one undo entry of a drag
// and the right button's cancel, and the presses it passes to the terrain
// selection's stroke.
#include "editor/terrain/HeightDrag.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/map/Map.h"

namespace {

// A stand-in of the terrain selection's stroke that takes every press it
// gets and records the calls.
class CStubSelectTool final : public CEditTool {
 public:
  bool OnMouseMove(CEditorView*, int, int, int, int, std::uint32_t, bool) override {
    calls.emplace_back("move");
    return true;
  }
  void OnLButtonUp(CEditorView*, int, int, std::uint32_t, bool) override { calls.emplace_back("up"); }
  std::vector<std::string> calls;
};

// Accepts whatever press it is offered. It writes "begin" into the tool's own list, so that one
// list shows the order of the press, the moves and the release.
class CStubSelectStroke final : public ITerrainSelectStroke {
 public:
  CEditTool& Tool() override { return tool; }
  bool BeginStroke(CEditorView*, const POINT*, int, int, std::uint32_t, bool, bool* taken) override {
    tool.calls.emplace_back("begin");
    *taken = true;
    return true;
  }
  void DrawHover(CEditorView*, const POINT*, int, int) override { ++hovers; }
  int hovers = 0;
  CStubSelectTool tool;
};

// Runs the tool with the stub stroke installed in place of the current one, so a test can tell a
// drag from a press passed on. The map, layer and selection pointers belong to the session and are
// just borrowed.
class HeightDragTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    ResetHeightOptions();
    SetEditCameraHeight(false);
    // The installed stroke is global and has to be read before the stub replaces it; TearDown puts
    // it back.
    installed = TerrainSelectStroke();
    SetTerrainSelectStroke(&stroke);
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    layer = TerrainLayer(map);
    ASSERT_NE(layer, nullptr);
    selection = ViewVertexSelection(view);
    ASSERT_NE(selection, nullptr);
    // Most tests rely on square mode, in which a drag starts on a cell whose four corners have
    // full weight.
    view->Settings().modeWord = kViewSquareMode;
  }
  void TearDown() override {
    // The right button cancels a drag left open by a failed test, and the release ends a stroke
    // still being passed on. Both must come while the stub is still installed, since the fixture
    // owns it.
    tool().OnRButtonDown(view, 0, 0, 0, true);
    tool().OnLButtonUp(view, 0, 0, 0, true);
    SetTerrainSelectStroke(installed);
    selection->Clear(true);
    ClearBrushWeights(view, true);
    view->Settings().modeWord = kViewSquareMode;
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  static CHeightSelectionTool& tool() { return HeightSelectionTool(); }
  // Cell (x, y)'s four corners selected at the weight.
  void SelectCell(LONG x, LONG y, BYTE w) {
    // Set overwrites, so where two cells share corners the later call decides their weight.
    for (LONG cy = y; cy <= y + 1; ++cy)
      for (LONG cx = x; cx <= x + 1; ++cx) selection->Set(cx, cy, w);
  }
  std::vector<BYTE> Diagonals() const {
    std::vector<BYTE> out;
    // Keeps the diagonal bit alone, row by row, so changes to other flags do not disturb a
    // comparison.
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x) out.push_back(map->GetCell(x, y)->ucFlags & MAP_CELL_DIAGONAL);
    return out;
  }
  std::vector<SMapVertex> Vertices() const {
    // A copy, not a view of the map, so it keeps the state from before the edits. Comparing its
    // bytes covers the whole vertex, not just the height.
    return std::vector<SMapVertex>(map->m_pVertices, map->m_pVertices + map->m_dwVertexCount);
  }
  // A drag from cell (x, y) by the pixel moves (negative: up).
  void Drag(int x, int y, const std::vector<int>& moves, bool release = true) {
    // Here x and y are cells, while the moves are pixel steps from one call to the next. A failed
    // press returns from the helper alone and the test goes on.
    ASSERT_TRUE(tool().OnLButtonDownEx(view, nullptr, x, y, kEditKeyLeftButton, false));
    for (int dy : moves) tool().OnMouseMove(view, x, y, 0, dy, kEditKeyLeftButton, true);
    if (release) tool().OnLButtonUp(view, x, y, 0, true);
  }
  float Height(LONG x, LONG y) const { return map->GetVertex(x, y)->fHeight; }

  CStubSelectStroke stroke;
  ITerrainSelectStroke* installed = nullptr;
  CMap* map = nullptr;
  float* layer = nullptr;
  BrushWeightMap* selection = nullptr;
};

TEST_F(HeightDragTest, TheToolSitsInTheDefaultRowWithItsFlags) {
  EXPECT_EQ(FindTool(kDefaultToolId), &tool());
  // These are the flags at rest; while a drag runs the tool takes kEditToolCellChangeMoves out of
  // them.
  EXPECT_EQ(tool().flags, 0x173011u);
}

TEST_F(HeightDragTest, VertexModeNeedsOneFullVertexAndTheCellModesAllFourCorners) {
  struct SRow {
    DWORD mode;
    BYTE corners[4];  // (10,10), (11,10), (10,11), (11,11)
    bool full;
  };
  const SRow rows[] = {
      {kViewVertexMode, {255, 0, 0, 0}, true},     {kViewVertexMode, {254, 255, 255, 255}, false},
      {kViewSquareMode, {255, 255, 255, 255}, true}, {kViewSquareMode, {255, 255, 255, 254}, false},
      {kViewSquareMode, {255, 0, 0, 0}, false},     {kViewEdgeMode, {255, 255, 255, 255}, true},
  };
  for (const SRow& row : rows) {
    selection->Clear(true);
    selection->Set(10, 10, row.corners[0]);
    selection->Set(11, 10, row.corners[1]);
    selection->Set(10, 11, row.corners[2]);
    selection->Set(11, 11, row.corners[3]);
    view->Settings().modeWord = row.mode;
    EXPECT_EQ(CHeightSelectionTool::IsFullySelectedCell(view, 10, 10), row.full) << row.mode;
  }
  EXPECT_FALSE(CHeightSelectionTool::IsFullySelectedCell(view, -1, 0));
  view->Settings().modeWord = kViewSquareMode;
  // Column 64 exists for vertices, which run from 0 to 64, but not for cells, which end at 63.
  EXPECT_FALSE(CHeightSelectionTool::IsFullySelectedCell(view, 64, 0));
}

TEST_F(HeightDragTest, CtrlOrAltStartASelectionStrokeInsteadOfADrag) {
  SelectCell(20, 20, 255);
  const struct {
    std::uint32_t keys;
    bool drag;
  } rows[] = {{kEditKeyLeftButton, true}, {kEditKeyLeftButton | kEditKeyCtrl, false},
              {kEditKeyLeftButton | kEditKeyAlt, false}};
  for (const auto& row : rows) {
    stroke.tool.calls.clear();
    ASSERT_TRUE(tool().OnLButtonDownEx(view, nullptr, 20, 20, row.keys, false));
    // A press becomes either a drag, shown by leftBusy, or a stroke passed on, shown by
    // Forwarding, but not both.
    EXPECT_EQ(tool().leftBusy != 0, row.drag) << row.keys;
    EXPECT_EQ(tool().Forwarding(), !row.drag) << row.keys;
    // The move has no vertical part, so the drag row changes no height. The stub leaves the
    // selection alone too, and the rows start alike.
    tool().OnMouseMove(view, 21, 20, 1, 0, row.keys, true);
    tool().OnLButtonUp(view, 21, 20, 0, true);
    const std::vector<std::string> forwarded{"begin", "move", "up"};
    EXPECT_EQ(stroke.tool.calls, row.drag ? std::vector<std::string>{} : forwarded) << row.keys;
    EXPECT_FALSE(tool().Forwarding());
  }
  // Off the selection every press goes to the selection stroke.
  stroke.tool.calls.clear();
  ASSERT_TRUE(tool().OnLButtonDownEx(view, nullptr, 40, 40, kEditKeyLeftButton, false));
  EXPECT_TRUE(tool().Forwarding());
  tool().OnLButtonUp(view, 40, 40, 0, true);
  EXPECT_EQ(stroke.tool.calls, (std::vector<std::string>{"begin", "up"}));
}

TEST_F(HeightDragTest, AHundredPixelsUpRaiseFullWeightByOneAndLessWeightInProportion) {
  SelectCell(30, 30, 255);
  selection->Set(32, 30, 128);
  selection->Set(33, 30, 1);
  const float low = Height(32, 30), ring = Height(33, 30), outside = Height(40, 40);
  // A pixel is worth 0.01 at weight 255, so 100 pixels up give 1.0. Weight 128 gives 128 / 255,
  // about 0.502. At weight 1 the share would be about 0.004, but the vertex must stay exactly
  // where it was.
  Drag(30, 30, {-100});
  EXPECT_FLOAT_EQ(Height(30, 30), 1.0f);
  EXPECT_FLOAT_EQ(Height(31, 31), 1.0f);
  // The layer must follow the vertex heights. It is indexed x + y * 65, as 64 cells need 65
  // vertices in a row.
  EXPECT_FLOAT_EQ(layer[30 + 30 * 65], 1.0f);
  EXPECT_FLOAT_EQ(Height(32, 30), low + 128.0f / 255.0f);
  EXPECT_EQ(Height(33, 30), ring);
  EXPECT_EQ(Height(40, 40), outside);
  // Pixel by pixel the same distance, and down again.
  Drag(30, 30, std::vector<int>(100, -1));
  // A hundred small additions gather rounding errors, hence the tolerance.
  EXPECT_NEAR(Height(30, 30), 2.0f, 1e-4f);
  Drag(30, 30, {50, 0, 50});
  EXPECT_NEAR(Height(30, 30), 1.0f, 1e-4f);
}

TEST_F(HeightDragTest, HeightsStopAtFifteenEitherWay) {
  SelectCell(5, 5, 255);
  // 2000 pixels would give 20, which is cut to 15. The last drag asks for 40 down from there, to
  // -25, and stops at -15.
  Drag(5, 5, {-2000});
  EXPECT_EQ(Height(5, 5), 15.0f);
  Drag(5, 5, {-10});
  EXPECT_EQ(Height(5, 5), 15.0f);
  Drag(5, 5, {4000});
  EXPECT_EQ(Height(5, 5), -15.0f);
}

TEST_F(HeightDragTest, AFinishedDragIsOneEntryThatUndoAndRedoReplayExactly) {
  SelectCell(13, 12, 200);
  // Must come second: the two cells share the vertices at x = 13, which end at 255 this way. In
  // the other order they would stay at 200 and the press on (12, 12) would not start a drag.
  SelectCell(12, 12, 255);
  const std::vector<SMapVertex> before = Vertices();
  const std::vector<float> layerBefore(layer, layer + map->m_dwVertexCount);
  const std::vector<BYTE> diagonalsBefore = Diagonals();
  const std::uint32_t actions = document->actionCount;
  // The steps add up to 65 pixels up, 0.65 at full weight and about 0.51 at 200, and still make
  // one entry.
  Drag(12, 12, {-30, -40, 5});
  EXPECT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain raising/lowering");
  const std::vector<SMapVertex> after = Vertices();
  const std::vector<BYTE> diagonalsAfter = Diagonals();
  document->Undo();
  // Compared byte for byte, so undo has to put the recorded values back, not compute them by
  // subtracting.
  EXPECT_EQ(std::memcmp(Vertices().data(), before.data(), before.size() * sizeof(SMapVertex)), 0);
  EXPECT_EQ(std::memcmp(layer, layerBefore.data(), layerBefore.size() * sizeof(float)), 0);
  EXPECT_EQ(Diagonals(), diagonalsBefore);
  document->Redo();
  EXPECT_EQ(std::memcmp(Vertices().data(), after.data(), after.size() * sizeof(SMapVertex)), 0);
  EXPECT_EQ(Diagonals(), diagonalsAfter);
}

TEST_F(HeightDragTest, TheRightButtonCancelsTheDragAndEveryHeightAndDiagonalComesBack) {
  SelectCell(50, 50, 255);
  SelectCell(51, 51, 255);
  const std::vector<SMapVertex> before = Vertices();
  const std::vector<BYTE> diagonalsBefore = Diagonals();
  const std::uint32_t actions = document->actionCount;
  // Not released, so the drag is still open for the checks and the cancel below.
  Drag(50, 50, {-120, -60}, false);
  // Shows that the drag did move something, without which the comparison after the cancel would
  // prove nothing.
  EXPECT_NE(Height(51, 51), before[51 + 51 * 65].fHeight);
  EXPECT_EQ(tool().flags & kEditToolCellChangeMoves, 0u);
  EXPECT_EQ(tool().OnRButtonDown(view, 50, 50, kEditKeyRightButton, true), kEditRightReleaseLeft);
  EXPECT_EQ(tool().leftBusy, 0);
  EXPECT_NE(tool().flags & kEditToolCellChangeMoves, 0u);
  EXPECT_EQ(std::memcmp(Vertices().data(), before.data(), before.size() * sizeof(SMapVertex)), 0);
  EXPECT_EQ(Diagonals(), diagonalsBefore);
  // A cancelled drag leaves no entry behind.
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(tool().OnRButtonDown(view, 50, 50, kEditKeyRightButton, true), kEditRightNotHandled);
}

TEST_F(HeightDragTest, CameraModeDragsTheCameraHeightsUnderItsOwnName) {
  SelectCell(8, 8, 255);
  map->m_dwFlags |= MAP_FLAG_CAMERA_HEIGHTMAP;
  SetEditCameraHeight(true);
  const float ground = Height(8, 8);
  // Starting from 0 makes the expected height after 100 pixels exactly the distance dragged.
  map->GetVertex(8, 8)->fHeight2 = 0.0f;
  Drag(8, 8, {-100});
  EXPECT_FLOAT_EQ(map->GetVertex(8, 8)->fHeight2, 1.0f);
  // The ground height of the same vertex must not move with the camera height.
  EXPECT_EQ(Height(8, 8), ground);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Camera heightmap raising/lowering");
  document->Undo();
  EXPECT_EQ(map->GetVertex(8, 8)->fHeight2, 0.0f);
  // The mode is set through a global function and would otherwise last beyond this test's own
  // edits.
  SetEditCameraHeight(false);
  map->m_dwFlags &= ~MAP_FLAG_CAMERA_HEIGHTMAP;
}

}  // namespace

namespace {

// The tool with the terrain selection tool itself behind it, as the editor
// installs it.
class HeightDragSelectionTest : public HeightDragTest {
 protected:
  void SetUp() override {
    // The base goes first: it saves the installed stroke and puts in the stub, which the real
    // selection stroke then replaces. It also resets the brush options, so the size set here has
    // to follow it.
    HeightDragTest::SetUp();
    if (HasFatalFailure()) return;
    SetTerrainSelectStroke(&TerrainSelectToolStroke());
    BrushOptions().terrainSize = 1;
  }
  // Presses on cell x0 and moves one cell at a time to x1. The press must be one that starts no
  // drag, with Ctrl or Alt held or off the selection, or the Forwarding check fails.
  void Stroke(int x0, int x1, int y, std::uint32_t keys) {
    ASSERT_TRUE(tool().OnLButtonDownEx(view, nullptr, x0, y, kEditKeyLeftButton | keys, false));
    EXPECT_TRUE(tool().Forwarding());
    for (int x = x0 + 1; x <= x1; ++x) tool().OnMouseMove(view, x, y, 1, 0, kEditKeyLeftButton | keys, true);
    tool().OnLButtonUp(view, x1, y, keys, true);
    EXPECT_FALSE(tool().Forwarding());
  }
};

TEST_F(HeightDragSelectionTest, CtrlOrAltOnTheSelectionPaintsTheSelectionAndMovesNoHeight) {
  SelectCell(10, 10, 255);
  const std::vector<SMapVertex> before = Vertices();
  const std::uint32_t actions = document->actionCount;
  // Ctrl adds to the selection along the stroke.
  Stroke(10, 16, 10, kEditKeyCtrl);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(selection->At(16, 10), 255);
  EXPECT_EQ(selection->At(10, 10), 255);
  EXPECT_EQ(selection->At(11, 11), 255);
  EXPECT_EQ(std::memcmp(Vertices().data(), before.data(), before.size() * sizeof(SMapVertex)), 0);
  document->Undo();
  EXPECT_EQ(selection->At(16, 10), 0);
  EXPECT_EQ(selection->At(10, 10), 255);
  // Alt takes it away.
  Stroke(10, 11, 10, kEditKeyAlt);
  // Still one more than at the start: the Alt stroke's entry takes the place of the undone Ctrl
  // entry.
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_LT(selection->At(10, 10), 255);
  EXPECT_EQ(std::memcmp(Vertices().data(), before.data(), before.size() * sizeof(SMapVertex)), 0);
}

TEST_F(HeightDragSelectionTest, APlainPressBesideTheSelectionReplacesIt) {
  SelectCell(10, 10, 255);
  Stroke(20, 22, 20, 0);
  EXPECT_EQ(selection->At(10, 10), 0);
  EXPECT_EQ(selection->At(21, 20), 255);
  // A plain press on the new selection drags its heights instead.
  SelectCell(21, 20, 255);
  const float h = Height(21, 20);
  Drag(21, 20, {-50});
  EXPECT_GT(Height(21, 20), h);
  EXPECT_FALSE(tool().Forwarding());
}

}  // namespace
