// The unit deleting tool on the real view and document: the category
// switches, one undo action per drag that brings the entities back with
// their numbers and properties, the right click that takes the drag back,
// and the cliff pieces the brush never takes.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

class UnitDeletingTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    UnitDeletingOptions() = SUnitDeletingOptions();
    BrushOptions().entitySize = 2;
    BrushOptions().entityType = kBrushSquare;
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    building = FindType(2, 0);
    unit = FindType(1, 0);
    object = FindType(3, 0);
    ASSERT_TRUE(building != 0 && unit != 0 && object != 0);
    tool.Activate(view, true);
  }
  void TearDown() override {
    tool.Activate(view, false);
    UnitDeletingOptions() = SUnitDeletingOptions();
    BrushOptions().entitySize = 1;
    ToolSessionTest::TearDown();
  }
  // A plain type of the sample data of the kind and layer.
  static WORD FindType(BYTE kind, BYTE layer) {
    for (WORD i = 3; i <= g_wEntityTypeCount; ++i) {
      const SEntityType* type = GetEditorPlayerEntityType(1, i);
      if (type != nullptr && type->cType == kind && type->cTerrainIndex == layer &&
          (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0 &&
          (type->dwFlags2 & kTypeFlag2AmbientSound) == 0)
        return i;
    }
    return 0;
  }
  SEntity* Place(WORD type, float x, float y) {
    return EditorCreateEntity(grid, type, x, y, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
  }
  void Press(int x, int y) {
    tool.OnMouseMove(view, x, y, 0, 0, 0, true);
    tool.OnLButtonDown(view, x, y, kEditKeyLeftButton);
  }
  void Drag(int x, int y) { tool.OnMouseMove(view, x, y, 1, 1, kEditKeyLeftButton, true); }

  CUnitDeletingTool tool;
  DimensionGrid* grid = nullptr;
  WORD building = 0, unit = 0, object = 0;
};

TEST_F(UnitDeletingTest, WithBuildingsOffTheDragTakesTheOthersAndUndoBringsThemBack) {
  SEntity* base = Place(building, 30.0f, 30.0f);
  SEntity* soldier = Place(unit, 31.0f, 31.0f);
  SEntity* tree = Place(object, 32.0f, 30.0f);
  SEntity* outside = Place(object, 34.0f, 31.0f);  // off the 3 x 3 squares
  ASSERT_TRUE(base && soldier && tree && outside);
  soldier->fHp = 3.0f;
  const DWORD soldierId = soldier->Id.uqId, treeId = tree->Id.uqId;
  const std::uint32_t entries = document->undoCount;
  UnitDeletingOptions().buildings = false;
  Press(31, 31);
  EXPECT_TRUE(tool.Touched());
  tool.OnLButtonUp(view, 31, 31, 0, true);
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(g_pEditorWorld->FindById(soldierId), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(treeId), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(base->Id.uqId), base);
  EXPECT_EQ(g_pEditorWorld->FindById(outside->Id.uqId), outside);
  EXPECT_EQ(grid->CountCell(31, 31), 0);

  document->Undo();
  SEntity* back = g_pEditorWorld->FindById(soldierId);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->fHp, 3.0f);
  EXPECT_EQ(back->wTypeIndex, unit);
  EXPECT_EQ(back->spPos.x, 31);
  EXPECT_NE(g_pEditorWorld->FindById(treeId), nullptr);
  EXPECT_EQ(grid->CountCell(31, 31), 1);
  document->Redo();
  EXPECT_EQ(g_pEditorWorld->FindById(soldierId), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(treeId), nullptr);
  EXPECT_NE(g_pEditorWorld->FindById(base->Id.uqId), nullptr);
}

TEST_F(UnitDeletingTest, ARightClickDuringTheDragBringsBackEverythingItTook) {
  std::vector<DWORD> ids;
  for (float x : {20.0f, 21.0f, 40.0f, 41.0f}) {
    SEntity* tree = Place(object, x, 20.0f);
    ASSERT_NE(tree, nullptr);
    ids.push_back(tree->Id.uqId);
  }
  const std::uint32_t entries = document->undoCount;
  Press(20, 20);
  Drag(40, 20);
  for (DWORD id : ids) EXPECT_EQ(g_pEditorWorld->FindById(id), nullptr) << id;
  EXPECT_EQ(tool.OnRButtonDown(view, 40, 20, 0, true), kEditRightReleaseLeft);
  EXPECT_EQ(tool.leftBusy, 0);
  for (DWORD id : ids) EXPECT_NE(g_pEditorWorld->FindById(id), nullptr) << id;
  EXPECT_EQ(grid->CountCell(41, 20), 1);
  EXPECT_EQ(document->undoCount, entries);
  // Not pressed: the right button is not the tool's.
  EXPECT_EQ(tool.OnRButtonDown(view, 40, 20, 0, true), kEditRightNotHandled);
}

TEST_F(UnitDeletingTest, EachSwitchKeepsItsCategoryAndCliffPiecesAlwaysStay) {
  struct SCase {
    bool SUnitDeletingOptions::*option;
    WORD* type;
  };
  const SCase cases[] = {
      {&SUnitDeletingOptions::buildings, &building},
      {&SUnitDeletingOptions::groundUnits, &unit},
      {&SUnitDeletingOptions::objects, &object},
  };
  for (const SCase& c : cases) {
    SEntity* kept = Place(*c.type, 32.0f, 32.0f);
    ASSERT_NE(kept, nullptr);
    const DWORD id = kept->Id.uqId;
    UnitDeletingOptions() = SUnitDeletingOptions();
    UnitDeletingOptions().*c.option = false;
    Press(32, 32);
    tool.OnLButtonUp(view, 32, 32, 0, true);
    EXPECT_NE(g_pEditorWorld->FindById(id), nullptr) << *c.type;
    UnitDeletingOptions().*c.option = true;
    Press(32, 32);
    tool.OnLButtonUp(view, 32, 32, 0, true);
    EXPECT_EQ(g_pEditorWorld->FindById(id), nullptr) << *c.type;
  }
  UnitDeletingOptions() = SUnitDeletingOptions();
  SEntity* cliff = Place(object, 32.0f, 32.0f);
  ASSERT_NE(cliff, nullptr);
  SEntityType* type = GetEditorPlayerEntityType(1, object);
  const DWORD flags = type->dwFlags;
  type->dwFlags |= kTypeFlagCliffPiece;
  const std::uint32_t entries = document->undoCount;
  Press(32, 32);
  tool.OnLButtonUp(view, 32, 32, 0, true);
  type->dwFlags = flags;
  EXPECT_NE(g_pEditorWorld->FindById(cliff->Id.uqId), nullptr);
  EXPECT_EQ(document->undoCount, entries);  // a drag that took nothing leaves no entry
}

}  // namespace

namespace {

// The tool as the map maker takes it: its button on the unit page, then a
// press and a drag on the view over two entities.
TEST_F(UnitDeletingTest, ThePagesButtonTakesTheToolAndADragOnTheViewDeletes) {
  tool.Activate(view, false);
  HWND sheet = EditorPalette().m_ahSheets[kToolHostSheet231 - kToolHostSheet26];
  HWND group = GetDlgItem(sheet, 1276);
  ASSERT_NE(group, nullptr);
  HWND button = GetDlgItem(group, kUnitDeletingButton);
  ASSERT_NE(button, nullptr);
  LONG x = -1, y = -1;
  ASSERT_TRUE(view->PickSquare(320, 240, &x, &y));
  SEntity* tree = Place(object, static_cast<float>(x), static_cast<float>(y));
  SEntity* soldier = Place(unit, static_cast<float>(x + 1), static_cast<float>(y));
  ASSERT_TRUE(tree && soldier);
  const DWORD treeId = tree->Id.uqId, soldierId = soldier->Id.uqId;
  BrushOptions().entitySize = 1;  // the page's default
  // The button's click, as the kit's button sends it.
  SendMessageA(group, WM_COMMAND, MAKEWPARAM(kUnitDeletingButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  ASSERT_EQ(g_pCurrentEditTool, &UnitDeletingTool());
  EXPECT_TRUE(IsToolActive());
  const std::uint32_t entries = document->undoCount;
  // Moves reach the tool only in the active view of the active editor.
  ASSERT_TRUE(view->IsActive());
  // The drag ends on a pixel to the right that lies over the soldier's
  // square, whatever the camera's zoom (the press point may lie on a
  // corner of the squares: the rows beside it are tried too).
  int right = 640, row = 240;
  for (int dy : {0, -2, 2, -4, 4, -8, 8}) {
    for (int px = 321; px < 480 && right == 640; ++px) {
      LONG cx = -1, cy = -1;
      if (view->PickSquare(px, 240 + dy, &cx, &cy) && cx == x + 1 && cy == y) {
        right = px;
        row = 240 + dy;
      }
    }
    if (right != 640) break;
  }
  ASSERT_LT(right, 640);
  MoveTo(320, 240);
  ToolSessionTest::Press(WM_LBUTTONDOWN, 320, 240, MK_LBUTTON);
  PutCursor(right, row);
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(right, row));
  ToolSessionTest::Press(WM_LBUTTONUP, right, row);
  EXPECT_EQ(g_pEditorWorld->FindById(treeId), nullptr);
  EXPECT_EQ(g_pEditorWorld->FindById(soldierId), nullptr);
  EXPECT_EQ(document->undoCount, entries + 1);
  SelectEditTool(kDefaultToolId);
}

}  // namespace

namespace {

// The page's boxes show the switches and a click on one takes it into its
// switch: with "Delete buildings" cleared the brush leaves the building.
TEST_F(UnitDeletingTest, ThePagesBoxesShowAndSetTheSwitchesAndForcePlace) {
  HWND group = GetDlgItem(EditorPalette().m_ahSheets[kToolHostSheet231 - kToolHostSheet26], kUnitPageGroup);
  ASSERT_NE(group, nullptr);
  std::vector<HWND> boxes;
  for (int id : kUnitDeletingBoxes) {
    HWND box = GetDlgItem(group, id);
    ASSERT_NE(box, nullptr) << id;
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED) << id;  // all on
    boxes.push_back(box);
  }
  HWND force = GetDlgItem(group, kForcePlaceBox);
  ASSERT_NE(force, nullptr);
  EXPECT_EQ(SendMessageA(force, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  bool SUnitDeletingOptions::*switches[5] = {&SUnitDeletingOptions::buildings, &SUnitDeletingOptions::groundUnits,
                                             &SUnitDeletingOptions::airUnits, &SUnitDeletingOptions::objects,
                                             &SUnitDeletingOptions::ambientSounds};
  for (int i = 0; i < 5; ++i) {
    SendMessageA(boxes[static_cast<size_t>(i)], BM_CLICK, 0, 0);
    EXPECT_FALSE(UnitDeletingOptions().*switches[i]) << i;
    SendMessageA(boxes[static_cast<size_t>(i)], BM_CLICK, 0, 0);
    EXPECT_TRUE(UnitDeletingOptions().*switches[i]) << i;
  }
  SendMessageA(force, BM_CLICK, 0, 0);
  EXPECT_TRUE(g_bForcePlace);
  SendMessageA(force, BM_CLICK, 0, 0);
  EXPECT_FALSE(g_bForcePlace);

  SEntity* base = Place(building, 30.0f, 30.0f);
  SEntity* tree = Place(object, 31.0f, 31.0f);
  ASSERT_TRUE(base && tree);
  const DWORD treeId = tree->Id.uqId;
  SendMessageA(boxes[0], BM_CLICK, 0, 0);
  Press(31, 31);
  tool.OnLButtonUp(view, 31, 31, 0, true);
  EXPECT_EQ(g_pEditorWorld->FindById(base->Id.uqId), base);
  EXPECT_EQ(g_pEditorWorld->FindById(treeId), nullptr);
  SendMessageA(boxes[0], BM_CLICK, 0, 0);
  EXPECT_TRUE(UnitDeletingOptions().buildings);
}

}  // namespace
