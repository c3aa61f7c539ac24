/*
 * Checks the general selection, a buffer of one byte per cell in which 255 means selected, at two
 * levels. The CellSelection tests run the free functions on small buffers built by hand, where the
 * expected cells can be counted. The GeneralSelectionToolTest cases drive the tool itself, by
 * direct calls and by window messages, and read the result from the map's own selection bytes. Two
 * rules recur at both levels: brushes and blocks work in 2 x 2 blocks with odd origins, and
 * selecting leaves out the outermost ring of cells. The tool and its options are shared between
 * tests, so they are reset around them.
 */
#include "editor/tools/GeneralSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/shell/EditorCommands.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "world/map/Map.h"

namespace {

// A cell buffer drawn as rows of '#' (255) and '.' (0).
std::string Picture(const std::vector<BYTE>& cells, LONG width, LONG height) {
  // Cells are stored row by row, x + y * width. A value other than 255 also shows as '.', and a
  // '/' closes each row.
  std::string out;
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) out += cells[static_cast<std::size_t>(x + y * width)] == 255 ? '#' : '.';
    out += '/';
  }
  return out;
}

TEST(CellSelection, SelectAllLeavesTheRingAndInvertNeverTouchesIt) {
  const LONG w = 6, h = 5;
  // Starting with all cells set shows that selecting the inner cells also clears the ring.
  std::vector<BYTE> cells(static_cast<std::size_t>(w * h), 255);
  SelectInnerCells(cells.data(), w, h);
  EXPECT_EQ(Picture(cells, w, h), "....../.####./.####./.####./....../");
  cells[0] = 255;         // a ring cell somebody set
  cells[1 + 1 * w] = 0;  // and an inner one cleared
  // Of the 12 inner cells 11 were set and become clear, while the cleared one at (1, 1) becomes
  // set. The ring cell at (0, 0) keeps its 255.
  InvertInnerCells(cells.data(), w, h);
  EXPECT_EQ(Picture(cells, w, h), "#...../.#..../....../....../....../");
}

TEST(CellSelection, SelectAllOfAFourByFourMapSelectsTheFourInnerCells) {
  std::vector<BYTE> cells(16, 0);
  SelectInnerCells(cells.data(), 4, 4);
  EXPECT_EQ(Picture(cells, 4, 4), "..../.##./.##./..../");
}

// The block's origin is the odd cell at or just before the given one, (x - 1) | 1: x = 2 gives 1,
// x = 3 gives 3, x = 0 gives -1. A block is marked only if its origin lies in 1 .. size - 3 on
// both axes, so that its second column and row still miss the ring.
TEST(CellSelection, MarkCellBlockUsesTheOddOriginAndSkipsBlocksOnTheRing) {
  const LONG w = 8, h = 8;
  struct SRow {
    LONG x, y;
    bool marked;
    LONG originX, originY;
  };
  const SRow rows[] = {
      {1, 1, true, 1, 1}, {2, 1, true, 1, 1}, {2, 2, true, 1, 1}, {3, 4, true, 3, 3},
      {5, 5, true, 5, 5},    // origin at width - 3: the last that fits
      {6, 5, true, 5, 5},
      {7, 5, false, 0, 0},   // origin 7 > width - 3
      {0, 3, false, 0, 0},   // origin -1: column 0
      {3, 0, false, 0, 0},   // row 0
      {3, 7, false, 0, 0},   // the last row
  };
  for (const SRow& row : rows) {
    std::vector<BYTE> cells(static_cast<std::size_t>(w * h), 0);
    MarkCellBlock(cells.data(), w, h, row.x, row.y, false);
    int count = 0;
    for (BYTE b : cells) count += b == 255 ? 1 : 0;
    // A block is all or nothing: four cells, or none when it would touch the ring.
    EXPECT_EQ(count, row.marked ? 4 : 0) << row.x << ", " << row.y;
    if (row.marked) {
      EXPECT_EQ(cells[static_cast<std::size_t>(row.originX + row.originY * w)], 255) << row.x << ", " << row.y;
      EXPECT_EQ(cells[static_cast<std::size_t>(row.originX + 1 + (row.originY + 1) * w)], 255);
      // The last argument set to true erases, and must clear exactly what the first call marked.
      MarkCellBlock(cells.data(), w, h, row.x, row.y, true);
      EXPECT_EQ(std::count(cells.begin(), cells.end(), BYTE{255}), 0);
    }
  }
}

// A stamp spans centre - size .. centre + size - 1 on each axis. The centre is moved up by one
// where needed to make centre - size odd, so the stamp covers whole blocks. Size 2 at 6 takes
// centre 7 and covers 5..8; size 3 at 15 takes centre 16, spans 13..18 and is cut to 13..14 on a
// map 16 wide.
TEST(CellSelection, TheSquareBrushCoversWholeOddAlignedBlocks) {
  const LONG w = 16, h = 16;
  struct SRow {
    LONG x, y;
    int size;
    LONG left, top, right, bottom;  // inclusive
  };
  const SRow rows[] = {
      {6, 6, 2, 5, 5, 8, 8},   // even size, even x: centre moves to 7
      {7, 7, 2, 5, 5, 8, 8},   // odd x: stays
      {7, 7, 1, 7, 7, 8, 8},   // odd size, odd x: centre 8
      {6, 6, 1, 5, 5, 6, 6},   // odd size, even x: centre 6
      {0, 0, 3, 1, 1, 2, 2},        // centre 0: clipped to start at 1
      {15, 14, 3, 13, 11, 14, 14},  // stops before the last column and row
  };
  for (const SRow& row : rows) {
    std::vector<BYTE> cells(static_cast<std::size_t>(w * h), 0);
    StampCellFootprint(cells.data(), w, h, row.x, row.y, row.size, kBrushSquare, false);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        const bool inside = x >= row.left && x <= row.right && y >= row.top && y <= row.bottom;
        ASSERT_EQ(cells[static_cast<std::size_t>(x + y * w)], inside ? 255 : 0)
            << "stamp " << row.x << "," << row.y << " size " << row.size << " at " << x << "," << y;
      }
    // These two check the table and not the stamp: an expected area that began on an even cell
    // would contradict the block rule.
    EXPECT_EQ(row.left % 2, 1);
    EXPECT_EQ(row.top % 2, 1);
    StampCellFootprint(cells.data(), w, h, row.x, row.y, row.size, kBrushSquare, true);
    // Erasing with the same arguments leaves nothing behind, also for the clipped stamps.
    // Comparing pictures makes a failure readable.
    EXPECT_EQ(Picture(cells, w, h), Picture(std::vector<BYTE>(cells.size(), 0), w, h));
  }
}

TEST(CellSelection, TheCircleBrushStampsOddAlignedBlocksInsideItsRadius) {
  const LONG w = 20, h = 20;
  std::vector<BYTE> cells(static_cast<std::size_t>(w * h), 0);
  // Size 3: R = 4, centre (9, 9) stays (R even, x odd: x - 1 = 8).
  StampCellFootprint(cells.data(), w, h, 9, 9, 3, kBrushCircle, false);
  int count = 0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      if (cells[static_cast<std::size_t>(x + y * w)] == 255) {
        ++count;
        // Every marked cell belongs to a block whose origin is odd.
        const LONG ox = (x - 1) | 1, oy = (y - 1) | 1;
        // The origin formula sends both columns of a block to the same cell: 7 and 8 both give 7.
        // A marked cell whose origin is unmarked would mean that a block was split.
        EXPECT_EQ(cells[static_cast<std::size_t>(ox + oy * w)], 255);
      }
  // Centre 8, radius test (4 - 2.5)^2 = 2.25 >= d^2: blocks at odd c, r with
  // |c - 8| = 1 and |r - 8| = 1: four blocks.
  EXPECT_EQ(count, 16);
  // Size 1 counts as 2: R = 3.
  std::vector<BYTE> small(static_cast<std::size_t>(w * h), 0);
  StampCellFootprint(small.data(), w, h, 9, 9, 1, kBrushCircle, false);
  std::vector<BYTE> two(static_cast<std::size_t>(w * h), 0);
  // For the four blocks counted above d^2 is 1 + 1 = 2, within 2.25; the next one out, c = 5,
  // gives 9 + 1 = 10 and is left out. Below size 2 the radius stops shrinking, so the two buffers
  // must match cell for cell.
  StampCellFootprint(two.data(), w, h, 9, 9, 2, kBrushCircle, false);
  EXPECT_EQ(small, two);
}

TEST(CellSelection, TheLayerOptionsAndTheirBits) {
  CGeneralSelectionTool& tool = GeneralSelectionTool();
  // The options are globals that other tests may have changed, so the defaults are set before they
  // are read.
  tool.ResetOptions();
  EXPECT_EQ(GeneralCopyLayers(), 0xFDFu);
  EXPECT_FALSE(g_bGeneralCliffLevelSelect);
  EXPECT_TRUE(g_bRotateFacing);
  EXPECT_FALSE(g_bKeepCliffVariations);
  g_bCopyLights = false;
  g_bCopyHeights = false;
  // The mask is built from the current flags at the call. Clearing these two removes 0x40 and
  // 0x04, which leaves 0xF9B.
  EXPECT_EQ(GeneralCopyLayers(), 0xFDFu & ~0x44u);
  bool found = false;
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions)
    if (option.control == 1846) {
      EXPECT_STREQ(option.text, "Lights");
      EXPECT_EQ(option.layer, kCopyLights);
      found = true;
    }
  // Without this flag the test would pass even if no option had that control.
  EXPECT_TRUE(found);
  // An option that copies entities must carry no other layer's bit, so switching it cannot change
  // a terrain layer as well.
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions) {
    if ((option.layer & kCopyAnyEntity) != 0) {
      EXPECT_EQ(option.layer & ~kCopyAnyEntity, 0u) << option.text;
    }
  }
  tool.ResetOptions();
  EXPECT_EQ(GeneralCopyLayers(), 0xFDFu);
}

// Fixture for the tool on the session's map. The cells pointer refers to the map's selection bytes
// and is not freed here; tests write through it to set up cells that the tool would not select
// itself.
class GeneralSelectionToolTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    GeneralSelectionTool().ResetOptions();
    map = view->GetMap();
    cells = GeneralSelectionBytes(map);
    ASSERT_NE(cells, nullptr);
    ClearCellWeights(view, cells);
  }
  void TearDown() override {
    // The key state and the tool outlive the test, and a failed ASSERT can leave a test in the
    // middle of a stroke, so the key and leftBusy are reset here whatever happened. The cells are
    // still null if SetUp stopped early. The base TearDown comes last because the clearing needs
    // the view.
    XxxSetKeyDown(VK_MENU, false);
    GeneralSelectionTool().leftBusy = 0;
    GeneralSelectionTool().ResetOptions();
    SetGeneralSelectionReceivers(nullptr, nullptr);
    if (cells != nullptr) ClearCellWeights(view, cells);
    SetActiveEditBrush(nullptr);
    ToolSessionTest::TearDown();
  }
  int Selected() const {
    int n = 0;
    for (LONG i = 0; i < map->m_iWidth * map->m_iHeight; ++i) n += cells[i] == 255 ? 1 : 0;
    return n;
  }
  BYTE At(LONG x, LONG y) const { return cells[x + y * map->m_iWidth]; }

  CMap* map = nullptr;
  BYTE* cells = nullptr;
};

TEST_F(GeneralSelectionToolTest, TheMenuCommandsKeepTheRingAndRecordNothing) {
  const auto actions = document->actionCount;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  GeneralSelectionTool().SelectAll(view);
  // Both outer columns and both outer rows are left out: 62 x 62 = 3844 cells on a 64 x 64 map.
  EXPECT_EQ(Selected(), (w - 2) * (h - 2));
  EXPECT_EQ(At(0, 5), 0);
  // Set by hand on the ring. The invert clears the inner cells and leaves this one, so the count
  // is 1; the clear that follows removes it too.
  cells[0] = 255;
  GeneralSelectionTool().InvertSelection(view);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(At(0, 0), 255);
  GeneralSelectionTool().ClearSelection(view);
  EXPECT_EQ(Selected(), 0);
  EXPECT_FALSE(HasGeneralSelection(view, cells));
  // Changing the selection adds no action to the document, so it leaves no undo step.
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(GeneralSelectionToolTest, TheMainMenusSelectionCommandsReachTheCurrentTool) {
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  g_pCurrentEditTool = nullptr;
  SendMessageA(EditorMainWindow(), WM_COMMAND, 40126, 0);
  EXPECT_EQ(Selected(), 0);  // no tool: nothing
  // The menu command acts on whichever tool is current, so the same message that did nothing
  // before now selects the inner cells.
  EditorCommandTargets().SelectEditTool(kGeneralSelectionButton);
  ASSERT_EQ(g_pCurrentEditTool, &GeneralSelectionTool());
  SendMessageA(EditorMainWindow(), WM_COMMAND, 40126, 0);
  EXPECT_EQ(Selected(), (w - 2) * (h - 2));
  SendMessageA(EditorMainWindow(), WM_COMMAND, 15, 0);
  EXPECT_EQ(Selected(), 0);
  cells[0] = 255;
  SendMessageA(EditorMainWindow(), WM_COMMAND, 15, 0);
  // The second 15 fills the inner cells again and the ring cell set by hand stays, hence the one
  // extra.
  EXPECT_EQ(Selected(), (w - 2) * (h - 2) + 1);
  SendMessageA(EditorMainWindow(), WM_COMMAND, 14, 0);
  EXPECT_EQ(Selected(), 0);
}

TEST_F(GeneralSelectionToolTest, APlainPressStartsANewSelectionCtrlAddsAltRemoves) {
  BrushOptions().terrainType = kBrushSquare;
  // Size 1 at (7, 7) takes centre 8 and marks 7..8 on both axes, so one press is one block of four
  // cells. The block at (11, 7) covers 11..12 and shares no cell with it, which lets the counts be
  // added and subtracted.
  BrushOptions().terrainSize = 1;
  const auto actions = document->actionCount;
  EXPECT_TRUE(GeneralSelectionTool().OnLButtonDownEx(view, nullptr, 7, 7, 0, false));
  GeneralSelectionTool().OnLButtonUp(view, 7, 7, 0, true);
  EXPECT_EQ(Selected(), 4);
  EXPECT_TRUE(GeneralSelectionTool().OnLButtonDownEx(view, nullptr, 11, 7, kEditKeyCtrl, false));
  GeneralSelectionTool().OnLButtonUp(view, 11, 7, 0, true);
  EXPECT_EQ(Selected(), 8);
  EXPECT_TRUE(GeneralSelectionTool().OnLButtonDownEx(view, nullptr, 7, 7, kEditKeyAlt, false));
  GeneralSelectionTool().OnLButtonUp(view, 7, 7, 0, true);
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(At(11, 7), 255);
  // With no modifier the old selection is dropped first, so the count is 4 again and not 8.
  EXPECT_TRUE(GeneralSelectionTool().OnLButtonDownEx(view, nullptr, 21, 21, 0, false));
  GeneralSelectionTool().OnLButtonUp(view, 21, 21, 0, true);
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(At(11, 7), 0);
  EXPECT_TRUE(HasGeneralSelection(view, cells));
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(GeneralSelectionToolTest, ARightPressDuringAStrokeKeepsWhatWasPainted) {
  BrushOptions().terrainType = kBrushSquare;
  BrushOptions().terrainSize = 1;
  ASSERT_TRUE(GeneralSelectionTool().OnLButtonDownEx(view, nullptr, 7, 7, 0, false));
  // The stroke goes on at the new cell and adds a second block of four.
  GeneralSelectionTool().OnMouseMove(view, 11, 7, 4, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(Selected(), 8);
  // The right press ends the stroke but does not undo it: both blocks stay. The return value tells
  // the caller to release the left button. The same press again finds no stroke and is reported as
  // not handled.
  EXPECT_EQ(GeneralSelectionTool().OnRButtonDown(view, 11, 7, 0, true), kEditRightReleaseLeft);
  EXPECT_EQ(GeneralSelectionTool().leftBusy, 0);
  EXPECT_EQ(Selected(), 8);
  EXPECT_EQ(GeneralSelectionTool().OnRButtonDown(view, 11, 7, 0, true), kEditRightNotHandled);
  // Moves after the stroke paint nothing.
  GeneralSelectionTool().OnMouseMove(view, 21, 21, 4, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(Selected(), 8);
}

TEST_F(GeneralSelectionToolTest, ACliffLevelClickSelectsBlocksButNotThoseOnTheRing) {
  g_bGeneralCliffLevelSelect = true;
  // In cliff level mode the tool has no brush, since a click takes a whole region and not a stamp.
  GeneralSelectionTool().Activate(view, true);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  const POINT at{320, 240};
  // False although the click has done its work: the region is selected by the press itself, so no
  // stroke begins and leftBusy stays 0.
  EXPECT_FALSE(GeneralSelectionTool().OnLButtonDownEx(view, &at, 0, 0, 0, false));
  EXPECT_EQ(GeneralSelectionTool().leftBusy, 0);
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  // A new map is one region: every block with origin 1 .. size - 3.
  // On the 64 x 64 map the blocks start at 1, 3, ..., 61 = width - 3.
  ASSERT_EQ(w % 2, 0);
  // 31 blocks on each axis make 961 blocks of four cells, 3844 in all, the same cells that
  // selecting all gives.
  EXPECT_EQ(Selected(), (w - 2) * (h - 2));
  EXPECT_EQ(At(0, 10), 0);
  EXPECT_EQ(At(w - 1, 10), 0);
  EXPECT_EQ(At(10, h - 1), 0);
  EXPECT_EQ(At(1, 1), 255);
  EXPECT_EQ(At(w - 2, h - 2), 255);
  // Alt takes the region away again.
  XxxSetKeyDown(VK_MENU, true);
  // Alt is given both as the key's state and in the flags. The key is let go at once so that it
  // does not affect later steps.
  GeneralSelectionTool().OnLButtonDownEx(view, &at, 0, 0, kEditKeyAlt, false);
  XxxSetKeyDown(VK_MENU, false);
  EXPECT_EQ(Selected(), 0);
  g_bGeneralCliffLevelSelect = false;
  // Activate picks the brush from the option's current value, so it is called again after the
  // option changes.
  GeneralSelectionTool().Activate(view, true);
  EXPECT_EQ(ActiveEditBrush(), &CellBrush());
  GeneralSelectionTool().Activate(view, false);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
}

TEST_F(GeneralSelectionToolTest, TheFlipAndRotateButtonsHandTheirTransformOn) {
  // The receivers are lambdas that capture nothing, so what they record has to be static. Statics
  // keep their values if the test is run again in the same process, hence the reset.
  static std::vector<int> transforms;
  static int mirrorings = 0;
  transforms.clear();
  mirrorings = 0;
  SetGeneralSelectionReceivers([](CEditorView*, int t) { transforms.push_back(t); }, [](CEditorView*) { ++mirrorings; });
  LRESULT result = 0;
  // The first four ids send transforms 0 to 3 in this order. The last one, 1443, calls the second
  // receiver and sends no transform. OnCommand answers false even for the ids it acts on.
  for (int id : {kGeneralHorizontalFlip, kGeneralVerticalFlip, kGeneralRotateLeft, kGeneralRotateRight, 1443})
    EXPECT_FALSE(GeneralSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, view, &result));
  EXPECT_EQ(transforms, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(mirrorings, 1);
  // Without a view nothing goes out.
  GeneralSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(kGeneralHorizontalFlip, BN_CLICKED), 0, nullptr, &result);
  // Still the four from before: the command without a view added none.
  EXPECT_EQ(transforms.size(), 4u);
}

}  // namespace
