#include "editor/terrain/CliffSelection.h"

#include <gtest/gtest.h>

#include "editor/data/EditorMap.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "world/map/Map.h"

namespace {

class CliffSelectionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    CliffSelectionTool().ResetOptions();
    map = view->GetMap();
    mask = CliffSelectionBytes(map);
    ASSERT_NE(mask, nullptr);
    CliffSelectionTool().ClearSelection(view);
  }
  void TearDown() override {
    XxxSetKeyDown(VK_LBUTTON, false);
    XxxSetKeyDown(VK_MENU, false);
    XxxSetKeyDown(VK_CONTROL, false);
    CliffSelectionTool().leftBusy = 0;
    CliffSelectionTool().ResetOptions();
    if (mask != nullptr) CliffSelectionTool().ClearSelection(view);
    SetActiveEditBrush(nullptr);
    ToolSessionTest::TearDown();
  }
  int Selected() const {
    int n = 0;
    for (LONG i = 0; i < map->m_iWidth * map->m_iHeight; ++i) n += mask[i] == 255 ? 1 : 0;
    return n;
  }
  BYTE At(LONG x, LONG y) const { return mask[x + y * map->m_iWidth]; }

  CMap* map = nullptr;
  BYTE* mask = nullptr;
};

TEST_F(CliffSelectionTest, MarkCliffBlockAtOneAndTwoUsesTheSameOrigin) {
  for (LONG x : {1, 2}) {
    CliffSelectionTool().ClearSelection(view);
    CliffSelectionTool().MarkCliffBlock(view, x, 5, false);
    EXPECT_EQ(Selected(), 4) << x;
    EXPECT_EQ(At(1, 5), 255) << x;
    EXPECT_EQ(At(2, 6), 255) << x;
  }
  CliffSelectionTool().MarkCliffBlock(view, 2, 6, true);
  EXPECT_EQ(Selected(), 0);
}

TEST_F(CliffSelectionTest, BlocksTouchingTheOuterRingAreNotMarked) {
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  const POINT refused[] = {{0, 5}, {w - 1, 5}, {5, 0}, {5, h - 1}};
  for (const POINT& p : refused) CliffSelectionTool().MarkCliffBlock(view, p.x, p.y, false);
  EXPECT_EQ(Selected(), 0);
  CliffSelectionTool().MarkCliffBlock(view, w - 2, h - 2, false);  // origin w - 3: fits
  EXPECT_EQ(Selected(), 4);
}

TEST_F(CliffSelectionTest, TheCommandsKeepTheRingAndLeaveTheUndoListAlone) {
  const auto actions = document->actionCount;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  CliffSelectionTool().SelectAll(view);
  EXPECT_EQ(Selected(), (w - 2) * (h - 2));
  EXPECT_TRUE(HasCliffSelection(map));
  mask[w + 1] = 0;
  CliffSelectionTool().InvertSelection(view);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(At(1, 1), 255);
  CliffSelectionTool().ClearSelection(view);
  EXPECT_FALSE(HasCliffSelection(map));
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(CliffSelectionTest, PaintingWithCtrlAddsWithAltRemovesAndPlainStartsAgain) {
  BrushOptions().terrainType = kBrushSquare;
  BrushOptions().terrainSize = 1;
  EXPECT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, 9, 9, 0, false));
  CliffSelectionTool().OnLButtonUp(view, 9, 9, 0, true);
  EXPECT_EQ(CliffSelectionTool().leftBusy, 0);
  EXPECT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, 15, 9, kEditKeyCtrl, false));
  CliffSelectionTool().OnLButtonUp(view, 15, 9, 0, true);
  EXPECT_EQ(Selected(), 8);
  EXPECT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, 9, 9, kEditKeyAlt, false));
  CliffSelectionTool().OnLButtonUp(view, 9, 9, 0, true);
  EXPECT_EQ(Selected(), 4);
  EXPECT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, 21, 21, 0, false));
  CliffSelectionTool().OnLButtonUp(view, 21, 21, 0, true);
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(At(15, 9), 0);
  // A press off the map (x = -1) captures but paints nothing.
  EXPECT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, -1, -1, 0, false));
  EXPECT_EQ(Selected(), 4);
}

TEST_F(CliffSelectionTest, TheDragPaintsOnlyWhileTheButtonIsPhysicallyDown) {
  BrushOptions().terrainType = kBrushSquare;
  BrushOptions().terrainSize = 1;
  ASSERT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, 9, 9, 0, false));
  CliffSelectionTool().OnMouseMove(view, 15, 9, 6, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(Selected(), 4);  // the button is not down for the keyboard state
  XxxSetKeyDown(VK_LBUTTON, true);
  CliffSelectionTool().OnMouseMove(view, 15, 9, 0, 0, kEditKeyLeftButton, true);  // no movement
  EXPECT_EQ(Selected(), 4);
  CliffSelectionTool().OnMouseMove(view, 15, 9, 6, 0, kEditKeyLeftButton, false);  // outside the view
  EXPECT_EQ(Selected(), 4);
  CliffSelectionTool().OnMouseMove(view, 15, 9, 6, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(Selected(), 8);
}

TEST_F(CliffSelectionTest, ARightClickWhilePaintingEndsTheDragWithoutTheDefaultTool) {
  ASSERT_TRUE(CliffSelectionTool().OnLButtonDownEx(view, nullptr, 9, 9, 0, false));
  const int painted = Selected();
  EXPECT_EQ(CliffSelectionTool().OnRButtonDown(view, 9, 9, 0, true), kEditRightReleaseLeft);
  EXPECT_EQ(CliffSelectionTool().leftBusy, 0);
  EXPECT_EQ(Selected(), painted);
  EXPECT_EQ(CliffSelectionTool().OnRButtonDown(view, 9, 9, 0, true), kEditRightNotHandled);
}

TEST_F(CliffSelectionTest, ACliffLevelClickSelectsTheRegionOfTheClickedStack) {
  CCliffTestLevels levels;
  // The cell under the view's middle, and a rock plateau of 6 x 6 cells
  // around it starting on an even cell: the fill stops at its edge.
  POINT middle{320, 240};
  ASSERT_TRUE(view->PickCell(&middle));
  const LONG sx = (middle.x - 3) & ~1L, sy = (middle.y - 3) & ~1L;
  ASSERT_GE(sx, 2);
  ASSERT_GE(sy, 2);
  ASSERT_LE(sx + 5, map->m_iWidth - 3);
  ASSERT_LE(sy + 5, map->m_iHeight - 3);
  for (LONG y = sy; y < sy + 6; ++y)
    for (LONG x = sx; x < sx + 6; ++x) ASSERT_TRUE(MapCliffSquare(map, x, y)->Push(levels.Level('R')));
  g_bCliffSelectionCliffLevel = true;
  CliffSelectionTool().Activate(view, true);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  const POINT hit{320, 240};
  EXPECT_FALSE(CliffSelectionTool().OnLButtonDownEx(view, &hit, 0, 0, 0, false));
  EXPECT_EQ(CliffSelectionTool().leftBusy, 0);
  // The plateau's cells mark the blocks with origins sx - 1 .. sx + 5.
  EXPECT_EQ(Selected(), 8 * 8);
  EXPECT_EQ(At(sx - 1, sy - 1), 255);
  EXPECT_EQ(At(sx + 6, sy + 6), 255);
  EXPECT_EQ(At(sx + 7, sy + 2), 0);
  // Alt takes it away, Ctrl adds it again to a painted block.
  XxxSetKeyDown(VK_MENU, true);
  CliffSelectionTool().OnLButtonDownEx(view, &hit, 0, 0, kEditKeyAlt, false);
  XxxSetKeyDown(VK_MENU, false);
  EXPECT_EQ(Selected(), 0);
  CliffSelectionTool().MarkCliffBlock(view, 3, 3, false);
  XxxSetKeyDown(VK_CONTROL, true);
  CliffSelectionTool().OnLButtonDownEx(view, &hit, 0, 0, kEditKeyCtrl, false);
  XxxSetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(Selected(), 8 * 8 + 4);
  for (LONG y = sy; y < sy + 6; ++y)
    for (LONG x = sx; x < sx + 6; ++x) MapCliffSquare(map, x, y)->Truncate(0);
}

TEST_F(CliffSelectionTest, TheCheckBoxIsTheOnlyCommandHandled) {
  LRESULT result = 0;
  g_pCurrentEditTool = &CliffSelectionTool();
  EXPECT_TRUE(CliffSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(kCliffSelectionCliffLevelCheck, BN_CLICKED), 0,
                                             view, &result));
  EXPECT_EQ(ActiveEditBrush(), &CellBrush());
  EXPECT_FALSE(CliffSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(kCliffSelectionCliffLevelCheck, 5), 0, view,
                                              &result));
  EXPECT_FALSE(CliffSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(1374, BN_CLICKED), 0, view, &result));
  EXPECT_FALSE(CliffSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(kCliffSelectionCliffLevelCheck, BN_CLICKED), 0,
                                              nullptr, &result));
}

TEST_F(CliffSelectionTest, TheEditorMapHoldsASquareAndTwoSelectionBytesPerCell) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  ASSERT_NE(editorMap, nullptr);
  const std::size_t cells = static_cast<std::size_t>(map->m_iWidth * map->m_iHeight);
  EXPECT_EQ(editorMap->m_CliffSquares.size(), cells);
  EXPECT_EQ(editorMap->m_GeneralSelection.size(), cells);
  EXPECT_EQ(editorMap->m_CliffSelectionMask.size(), cells);
  EXPECT_EQ(MapCliffSquare(map, -1, 0), nullptr);
  EXPECT_EQ(MapCliffSquare(map, map->m_iWidth, 0), nullptr);
  EXPECT_NE(MapCliffSquare(map, map->m_iWidth - 1, map->m_iHeight - 1), nullptr);
  EXPECT_TRUE(IsShapedTile(map, 2, 2));
  EXPECT_FALSE(IsShapedTile(map, 1, 2));
  EXPECT_FALSE(IsShapedTile(map, map->m_iWidth - 2, 2));
  EXPECT_TRUE(IsShapedTile(map, map->m_iWidth - 3, map->m_iHeight - 3));
}

}  // namespace
