/*
 * Drives the edge turning tool, its undo action and the automatic turning on a session's 64 by 64
 * map. The tests set a square's MAP_CELL_DIAGONAL bit directly, act through mouse calls, a
 * recording or a height edit, then read the bit back and check the document's undo entries. A set
 * bit is the split from (x, y) to (x + 1, y + 1), a clear one the split between the other two
 * corners. The tool and the brush options are shared between tests, so the fixture puts them back
 * when a test ends. The last test needs no session: it compares TurnMapEdges with the map's own
 * ChooseDiagonals on random terrain.
 */
#include "editor/terrain/EdgeTurning.h"

#include <cstring>
#include <random>
#include <vector>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"

namespace {

// A height edit as the heightmap tools make one: the four corners of a
// square recorded, raised, and the terrain refreshed over the marked
// corners, which turns the diagonals (recorded in the same action).
struct SStubHeights {
  LONG x, y;
  float heights[4];
};

class CStubHeightAction final : public CEditAction {
 public:
  // The order, x before y, is also the index into SStubHeights::heights. Edit and ApplyUndoData
  // both go through here, so a recorded height returns to the vertex it came from.
  static void Corners(LONG x, LONG y, LONG out[4][2]) {
    const LONG c[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
    std::memcpy(out, c, sizeof(c));
  }
  // Sets the corner heights to the given ones; false when refused.
  bool Edit(CEditorView* view, LONG x, LONG y, const float heights[4]) {
    // The recording must be open before the terrain refresh below, so that the diagonals it turns
    // land in the same action as the heights.
    UndoRecording recording(view->GetDocument(), this, "Raise");
    auto* block = recording.Add<SStubHeights>();
    if (!recording.CanChange() || block == nullptr) return false;
    LONG corners[4][2];
    Corners(x, y, corners);
    block->x = x;
    block->y = y;
    BrushWeightMap* weights = ViewBrushWeights(view);
    // Weights left from earlier work would count as marks in the refresh, so they go first. The
    // same call after it removes the four set here.
    ClearBrushWeights(view, false);
    for (int k = 0; k < 4; ++k) {
      float& h = view->GetMap()->GetVertex(corners[k][0], corners[k][1])->fHeight;
      // The old height has to be saved before the vertex is overwritten; the block then holds what
      // undo puts back.
      block->heights[k] = h;
      h = heights[k];
      weights->Set(corners[k][0], corners[k][1], 255);
    }
    // Covers the nine squares that touch the four corners. For (10, 10) that is 9 to 11 in both
    // directions, since vertex (10, 10) also belongs to square (9, 9) and vertex (11, 11) to
    // square (11, 11).
    const SBrushRect area{x - 1, y - 1, x + 1, y + 1};
    const bool turned = UpdateTerrainArea(view, kAreaBrushMarks, &area);
    ClearBrushWeights(view, false);
    if (!turned) return false;
    recording.End();
    return true;
  }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) override {
    if (!IsBlockMode(mode)) return true;
    auto* block = static_cast<SStubHeights*>(data);
    LONG corners[4][2];
    Corners(block->x, block->y, corners);
    // Swapping leaves the replaced heights in the block, so the same code serves undo and the redo
    // after it.
    for (int k = 0; k < 4; ++k)
      std::swap(block->heights[k], view->GetMap()->GetVertex(corners[k][0], corners[k][1])->fHeight);
    return true;
  }
};

// The document keeps its blocks' owners until it goes: a long-lived one.
CStubHeightAction& StubHeights() {
  static CStubHeightAction stub;
  return stub;
}

class EdgeTurningTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone. Without this check the
    // code below would go on with a view that may not exist.
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
  }
  void TearDown() override {
    // Cancels a stroke that a test left open by stopping at a failed ASSERT. With no stroke
    // running, the tool just answers kEditRightNotHandled. It comes before the base TearDown
    // because it still uses the view.
    EdgeTurnTool().OnRButtonDown(view, 0, 0, 0, true);
    ClearBrushWeights(view, true);
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  bool Diagonal(LONG x, LONG y) const { return (map->GetCell(x, y)->ucFlags & MAP_CELL_DIAGONAL) != 0; }
  // Writes the flag straight into the map, with no undo entry, and leaves the square's other flags
  // as they are.
  void SetDiagonal(LONG x, LONG y, bool on) {
    BYTE& f = map->GetCell(x, y)->ucFlags;
    f = static_cast<BYTE>(on ? f | MAP_CELL_DIAGONAL : f & ~MAP_CELL_DIAGONAL);
  }
  // A stroke over the squares in order.
  void Stroke(const std::vector<POINT>& squares) {
    CEdgeTurnTool& tool = EdgeTurnTool();
    // The press itself flips the first square and the moves flip the following ones, so the list
    // must not be empty. A failed ASSERT here ends the helper, not the calling test.
    ASSERT_TRUE(tool.OnLButtonDown(view, squares[0].x, squares[0].y, kEditKeyLeftButton));
    for (std::size_t i = 1; i < squares.size(); ++i)
      tool.OnMouseMove(view, squares[i].x, squares[i].y, 1, 0, kEditKeyLeftButton, true);
    tool.OnLButtonUp(view, squares.back().x, squares.back().y, 0, true);
  }
  std::vector<bool> Bits(const std::vector<POINT>& squares) const {
    std::vector<bool> out;
    for (const POINT& p : squares) out.push_back(Diagonal(p.x, p.y));
    return out;
  }

  CMap* map = nullptr;
};

TEST_F(EdgeTurningTest, AStrokeOfThreeSquaresIsOneEntryThatUndoAndRedoReplay) {
  const std::vector<POINT> squares = {{10, 10}, {11, 10}, {11, 11}};
  SetDiagonal(10, 10, true);
  SetDiagonal(11, 10, false);
  SetDiagonal(11, 11, true);
  const std::vector<bool> before = Bits(squares);
  const std::uint32_t actions = document->actionCount;
  Stroke(squares);
  // Three squares make one action with three blocks: one undo step for the user, one block for
  // each square entered.
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Bits(squares), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(document->newestAction->blockCount, 3);
  char label[64];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Edge turning");
  document->Undo();
  EXPECT_EQ(Bits(squares), before);
  document->Redo();
  EXPECT_EQ(Bits(squares), (std::vector<bool>{false, true, false}));
  // The brush weights the replay used are cleared again.
  EXPECT_EQ(CountBrushWeights(view, 0, nullptr), 0);
}

TEST_F(EdgeTurningTest, EnteringASquareTwiceFlipsItTwiceAndUndoRestoresTheStart) {
  SetDiagonal(20, 20, false);
  SetDiagonal(21, 20, false);
  // Square (20, 20) goes false, true, false, while (21, 20) is entered once and ends true. The
  // second visit gets its own block, which makes three. Undo has to reach the bits from before the
  // first visit, not those between the two.
  Stroke({{20, 20}, {21, 20}, {20, 20}});
  EXPECT_FALSE(Diagonal(20, 20));
  EXPECT_TRUE(Diagonal(21, 20));
  EXPECT_EQ(document->newestAction->blockCount, 3);
  document->Undo();
  EXPECT_FALSE(Diagonal(20, 20));
  EXPECT_FALSE(Diagonal(21, 20));
}

TEST_F(EdgeTurningTest, APressOffTheMapStartsNoStrokeAndLeavesNoEntry) {
  const std::uint32_t actions = document->actionCount;
  CEdgeTurnTool& tool = EdgeTurnTool();
  // Squares run from 0 to 63, so 64 is the first column or row outside. The release after a
  // refused press must be harmless too.
  for (POINT p : {POINT{-1, -1}, POINT{64, 3}, POINT{3, 64}}) {
    EXPECT_FALSE(tool.OnLButtonDown(view, p.x, p.y, kEditKeyLeftButton));
    EXPECT_EQ(tool.leftBusy, 0);
    tool.OnLButtonUp(view, p.x, p.y, 0, true);
  }
  // Moves without a stroke flip nothing.
  const bool before = Diagonal(5, 5);
  tool.OnMouseMove(view, 5, 5, 1, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(Diagonal(5, 5), before);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(EdgeTurningTest, TheLastSquareRowAndColumnFlipButNotPastThem) {
  const bool before = Diagonal(63, 63);
  Stroke({{63, 63}});
  EXPECT_NE(Diagonal(63, 63), before);
  document->Undo();
  EXPECT_EQ(Diagonal(63, 63), before);
}

TEST_F(EdgeTurningTest, TheRightButtonCancelsTheStrokeAndFlipsEverySquareBack) {
  SetDiagonal(30, 30, true);
  SetDiagonal(31, 30, true);
  const std::uint32_t actions = document->actionCount;
  CEdgeTurnTool& tool = EdgeTurnTool();
  ASSERT_TRUE(tool.OnLButtonDown(view, 30, 30, kEditKeyLeftButton));
  tool.OnMouseMove(view, 31, 30, 1, 0, kEditKeyLeftButton, true);
  EXPECT_FALSE(Diagonal(31, 30));
  // The first right press ends the stroke and reports that the left button is to be released. The
  // second finds nothing to cancel and is not handled.
  EXPECT_EQ(tool.OnRButtonDown(view, 31, 30, kEditKeyRightButton, true), kEditRightReleaseLeft);
  EXPECT_TRUE(Diagonal(30, 30));
  EXPECT_TRUE(Diagonal(31, 30));
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(tool.OnRButtonDown(view, 31, 30, kEditKeyRightButton, true), kEditRightNotHandled);
}

TEST_F(EdgeTurningTest, TheDiagonalBlockHoldsEachSquareAndItsBitAndEnds) {
  SetDiagonal(2, 3, true);
  SetDiagonal(3, 3, false);
  UndoRecording recording(document, &EdgeSnapshotAction(), "Record");
  ASSERT_TRUE(recording.IsOpen());
  // The bounds are inclusive: x from 2 to 3 in row 3 gives two squares. Record adds its block to
  // the document's open recording, which is why one is begun first.
  const SBrushRect area{2, 3, 3, 3};
  ASSERT_TRUE(EdgeSnapshotAction().Record(view, 0, &area));
  ASSERT_NE(document->recording, nullptr);
  UndoDataBlock* block = document->recording->newestBlock;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->owner, &EdgeSnapshotAction());
  ASSERT_EQ(block->dataSize, 12);
  // Four bytes a square: x as a little-endian 16-bit number, then y with the diagonal in its top
  // bit. Square (2, 3) with the bit set is 2, 0, 3, 0x80. The entry FF FF 00 00 ends the list, so
  // two squares take 12 bytes.
  const BYTE expected[12] = {2, 0, 3, 0x80, 3, 0, 3, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(block->Data(), expected, sizeof(expected)), 0);
  // Replaying puts the recorded bits back and keeps the replaced ones.
  SetDiagonal(2, 3, false);
  SetDiagonal(3, 3, true);
  EXPECT_TRUE(EdgeSnapshotAction().ApplyUndoData(view, block->Data(), 0, kUndoBlock));
  EXPECT_TRUE(Diagonal(2, 3));
  EXPECT_FALSE(Diagonal(3, 3));
  // The block now holds the live bits from just before the replay: clear for (2, 3), set for (3,
  // 3).
  const BYTE swapped[12] = {2, 0, 3, 0, 3, 0, 3, 0x80, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(block->Data(), swapped, sizeof(swapped)), 0);
  // A square whose bit did not change keeps its record's bit: replaying
  // twice gives back the same live bits each time.
  SetDiagonal(3, 3, true);
  EXPECT_TRUE(EdgeSnapshotAction().ApplyUndoData(view, block->Data(), 0, kUndoBlock));
  EXPECT_FALSE(Diagonal(2, 3));
  EXPECT_TRUE(Diagonal(3, 3));
  const BYTE same[12] = {2, 0, 3, 0x80, 3, 0, 3, 0x80, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(block->Data(), same, sizeof(same)), 0);
  EXPECT_TRUE(EdgeSnapshotAction().ApplyUndoData(view, block->Data(), 0, kUndoBlock));
  EXPECT_TRUE(Diagonal(2, 3));
  EXPECT_TRUE(Diagonal(3, 3));
  recording.Cancel();
}

TEST_F(EdgeTurningTest, MarksLimitTheRecordToMarkedSquares) {
  BrushWeightMap* weights = ViewBrushWeights(view);
  weights->Set(5, 5, 255);
  // A weight as low as 3 marks a square just as 255 does. Of the 15 squares in the area two are
  // recorded, 4 bytes each, plus the 4 of the end entry.
  weights->Set(7, 5, 3);
  UndoRecording recording(document, &EdgeSnapshotAction(), "Record");
  const SBrushRect area{4, 4, 8, 6};
  ASSERT_TRUE(EdgeSnapshotAction().Record(view, kAreaBrushMarks, &area));
  EXPECT_EQ(document->recording->newestBlock->dataSize, 4 + 4 * 2);
  recording.Cancel();
  // Without auto turning nothing is recorded.
  BrushOptions().autoTurnEdges = false;
  recording.Begin(document, &EdgeSnapshotAction(), "Record");
  // The flag is 0 here, so missing marks cannot be the reason for the empty recording. Record
  // still returns true: having nothing to do is no failure.
  ASSERT_TRUE(EdgeSnapshotAction().Record(view, 0, &area));
  EXPECT_EQ(document->recording->newestBlock, nullptr);
  recording.Cancel();
}

TEST_F(EdgeTurningTest, UndoOfAHeightEditRestoresTheHeightsAndTheDiagonal) {
  SetDiagonal(10, 10, false);
  // In Corners order this lifts (11, 10), the (x + 1, y) corner, to 2. The split then runs between
  // the two corners beside it, (10, 10) and (11, 11), which sets the bit.
  const float raised[4] = {0.0f, 2.0f, 0.0f, 0.0f};
  const float before = map->GetVertex(11, 10)->fHeight;
  ASSERT_TRUE(StubHeights().Edit(view, 10, 10, raised));
  EXPECT_TRUE(Diagonal(10, 10));
  // One block of heights from the stub and one of diagonals from the refresh.
  EXPECT_EQ(document->newestAction->blockCount, 2);
  document->Undo();
  EXPECT_EQ(map->GetVertex(11, 10)->fHeight, before);
  EXPECT_FALSE(Diagonal(10, 10));
  document->Redo();
  EXPECT_EQ(map->GetVertex(11, 10)->fHeight, 2.0f);
  EXPECT_TRUE(Diagonal(10, 10));
}

TEST_F(EdgeTurningTest, WithoutAutoTurningAHeightEditKeepsTheSplitAndRecordsNoDiagonals) {
  BrushOptions().autoTurnEdges = false;
  SetDiagonal(10, 10, false);
  const float raised[4] = {0.0f, 2.0f, 0.0f, 0.0f};
  ASSERT_TRUE(StubHeights().Edit(view, 10, 10, raised));
  EXPECT_FALSE(Diagonal(10, 10));
  // Just the stub's heights; the refresh added no block.
  EXPECT_EQ(document->newestAction->blockCount, 1);
}

TEST_F(EdgeTurningTest, AFixedDiagonalStaysUnderAutoTurningButFlipsByHand) {
  SetDiagonal(10, 10, false);
  // The fixed flag holds back the automatic choice alone. These heights would otherwise set the
  // bit, as they do in the undo test above, and the stroke afterwards flips it regardless.
  map->GetCell(10, 10)->ucFlags |= MAP_CELL_FIXED_DIAGONAL;
  const float raised[4] = {0.0f, 2.0f, 0.0f, 0.0f};
  ASSERT_TRUE(StubHeights().Edit(view, 10, 10, raised));
  EXPECT_FALSE(Diagonal(10, 10));
  Stroke({{10, 10}});
  EXPECT_TRUE(Diagonal(10, 10));
}

TEST_F(EdgeTurningTest, EachSquareTurnsByItsOwnCorners) {
  // Two squares side by side whose corners ask for opposite splits.
  SetDiagonal(20, 20, true);
  SetDiagonal(22, 20, false);
  map->GetVertex(20, 20)->fHeight = 3.0f;  // (x, y) highest: split from (x + 1, y)
  map->GetVertex(23, 20)->fHeight = 3.0f;  // (x + 1, y) highest: split from (x, y)
  const SBrushRect area{20, 20, 22, 20};
  // No recording is open here, hence kEdgeNoRecord.
  ASSERT_TRUE(AutoTurnEdges(view, kEdgeNoRecord, &area));
  EXPECT_FALSE(Diagonal(20, 20));
  EXPECT_TRUE(Diagonal(22, 20));
}

TEST_F(EdgeTurningTest, TheHoverStripDrawsTheOutlineAndTheCurrentDiagonal) {
  int order[6];
  EdgeStripCorners(true, order);
  // The first five corners walk round the outline and back to the start; the sixth draws the
  // diagonal from there. A clear bit starts at corner 1 instead, so that the last line is 1 to 3.
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{0, 1, 2, 3, 0, 2}));
  EdgeStripCorners(false, order);
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{1, 2, 3, 0, 1, 3}));
  SetDiagonal(8, 9, true);
  // Just one corner is raised, so its height tells in the vertices below whether the strip follows
  // the terrain.
  map->GetVertex(9, 10)->fHeight = 1.5f;
  // The cursor over the view: the strip is drawn only then.
  PutCursor(320, 240);
  XxxD3DNullClearCalls();
  // Inside a frame, as the view calls it.
  IDirect3DDevice9* device = CEditorView::Device()->GetD3DDevice();
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EdgeTurnTool().GetStatusText(view, 8, 9);
  device->EndScene();
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, D3DPT_LINESTRIP);
  // Six vertices in a line strip make five lines: four sides and the diagonal.
  EXPECT_EQ(draws[0].primitiveCount, 5u);
  EXPECT_EQ(draws[0].stride, 20u);
  EXPECT_EQ(draws[0].fvf, kViewOverlayFvf);
  EXPECT_EQ(draws[0].textures[0], 0u);
  EXPECT_EQ(draws[0].textures[1], 0u);
  ASSERT_EQ(draws[0].vertices.size(), 6 * sizeof(SViewOverlayVertex));
  SViewOverlayVertex v[6];
  std::memcpy(v, draws[0].vertices.data(), sizeof(v));
  // 0-1-2-3-0-2: the third and last are corner (9, 10), lifted 0.1.
  EXPECT_EQ(v[2].x, 9.0f);
  EXPECT_EQ(v[2].z, -10.0f);
  EXPECT_FLOAT_EQ(v[2].y, 1.6f);
  EXPECT_EQ(v[5].x, 9.0f);
  EXPECT_EQ(v[0].x, 8.0f);
  EXPECT_EQ(v[0].z, -9.0f);
  EXPECT_EQ(v[0].diffuse >> 24, 0xFFu);
  EXPECT_EQ(v[0].specular, 0xFF000000u);
  // Off the map nothing is drawn.
  XxxD3DNullClearCalls();
  device->BeginScene();
  EdgeTurnTool().GetStatusText(view, -1, 9);
  device->EndScene();
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  // Nor with the cursor off the view.
  PutCursor(-40, -40);
  XxxD3DNullClearCalls();
  device->BeginScene();
  EdgeTurnTool().GetStatusText(view, 8, 9);
  device->EndScene();
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

}  // namespace

// Each square's split against the map's own rule for a one-square
// rectangle: heights with ties of magnitude, signed zeros, negatives and
// ridges, fixed diagonals kept, and a mask that leaves squares out.
TEST(TurnMapEdgesRule, EverySquareSplitsAsTheMapsRuleForItAlone) {
  // Both maps get the same heights and flags. One is turned by TurnMapEdges in a single call, the
  // other square by square.
  CMap turned(23, 17, nullptr), plain(23, 17, nullptr);
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(11u);
  std::uniform_int_distribution<int> pick(0, 99);
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, 3.25f, -3.25f, 0.75f};
  for (DWORD i = 0; i < turned.m_dwVertexCount; ++i) {
    const int r = pick(random);
    // Half the vertices draw from ten values, which makes equal heights and equal magnitudes
    // common. The rest run from -2.825 (r = 50) to 2.712 (r = 99).
    const float h = r < 50 ? values[r % 10] : static_cast<float>(r - 75) * 0.113f;
    turned.m_pVertices[i].fHeight = plain.m_pVertices[i].fHeight = h;
  }
  std::vector<BYTE> mask(turned.m_dwVertexCount);
  for (BYTE& m : mask) m = pick(random) < 90 ? 200 : 0;
  for (DWORD i = 0; i < turned.m_dwCellCount; ++i) {
    const int r = pick(random);
    const BYTE flags = static_cast<BYTE>((r < 50 ? MAP_CELL_DIAGONAL : 0) | (r >= 92 ? MAP_CELL_FIXED_DIAGONAL : 0));
    turned.m_pCells[i].ucFlags = plain.m_pCells[i].ucFlags = flags;
  }
  for (const BYTE* marks : {static_cast<const BYTE*>(nullptr), static_cast<const BYTE*>(mask.data())}) {
    // The rectangle reaches past the map on all four sides, so TurnMapEdges has to clip it.
    TurnMapEdges(turned, {-2, -1, 30, 40}, marks);
    for (LONG y = 0; y < plain.m_iHeight; ++y)
      for (LONG x = 0; x < plain.m_iWidth; ++x) {
        const SMapCellRect one{x, y, x, y};
        plain.ChooseDiagonals(&one, marks);
      }
    // Compares the whole flag byte, so a lost or added fixed flag fails as well as a wrong split.
    for (DWORD i = 0; i < turned.m_dwCellCount; ++i)
      ASSERT_EQ(turned.m_pCells[i].ucFlags, plain.m_pCells[i].ucFlags) << "cell " << i << (marks ? " masked" : "");
  }
  int diagonals = 0;
  for (DWORD i = 0; i < turned.m_dwCellCount; ++i) diagonals += (turned.m_pCells[i].ucFlags & MAP_CELL_DIAGONAL) != 0;
  // Guards the comparison itself: both splits must occur more than 50 times, or agreement would
  // say little.
  EXPECT_GT(diagonals, 50);
  EXPECT_LT(diagonals, static_cast<int>(turned.m_dwCellCount) - 50);
}
