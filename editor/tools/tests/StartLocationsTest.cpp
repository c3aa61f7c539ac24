// The start location tool: the 16-byte undo records read from a block made
// by hand, press-drag-release as one undo step, the right click that takes
// the drag back, and the Delete key and the commands on another map.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/shell/EditorCommands.h"
#include "editor/shell/NewScenarioDialog.h"
#include "editor/tools/StartLocations.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

class StartLocationsTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    view->Settings().player = 2;
    entry = &document->m_aStartLocations[2];
    *entry = SStartLocation();
    mapId = view->GetMap()->m_dwMapId;
    entries = document->undoCount;
  }
  void TearDown() override {
    view->Settings().player = 0;
    ToolSessionTest::TearDown();
  }
  void ExpectAt(LONG x, LONG y, DWORD map) {
    EXPECT_EQ(entry->iX, x);
    EXPECT_EQ(entry->iY, y);
    EXPECT_EQ(entry->dwMapId, map);
  }

  CStartLocationTool& tool = StartLocationTool();
  SStartLocation* entry = nullptr;
  DWORD mapId = 0;
  std::uint32_t entries = 0;
};

TEST_F(StartLocationsTest, AHandMadeBlockSwapsEachRecordWithItsPlayersEntryUpToTheEndRecord) {
  const SStartLocation before = document->m_aStartLocations[4];
  // player 2 to (5, 9) on map 0x0102; a record of slot 20 (none) passed
  // over; the end record; a record after the end that is never read.
  BYTE block[64] = {2, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 0x02, 0x01, 0, 0,
                    20, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                    255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    4, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(tool.ApplyUndoData(view, block, 0, kUndoBlock));
  ExpectAt(5, 9, 0x0102);
  const BYTE old[16] = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block, old, sizeof old), 0);
  EXPECT_EQ(block[16 + 4], 1);
  EXPECT_EQ(document->m_aStartLocations[4].iX, before.iX);
  EXPECT_TRUE(tool.ApplyUndoData(view, block, 0, kRedoBlock));
  ExpectAt(-1, 0, 0);
}

TEST_F(StartLocationsTest, PressDragAndReleaseIsOneStepAndARightClickDuringADragLeavesNone) {
  ASSERT_TRUE(tool.OnLButtonDown(view, 10, 10, kEditKeyLeftButton));
  ExpectAt(10, 10, mapId);
  tool.OnMouseMove(view, 20, 15, 1, 1, kEditKeyLeftButton, true);
  tool.OnLButtonUp(view, 20, 15, 0, true);
  ExpectAt(20, 15, mapId);
  EXPECT_EQ(document->undoCount, entries + 1);
  char label[64];
  document->UndoLabel(label, sizeof label);
  EXPECT_STREQ(label, "&Undo: Startlocation placing/moving");
  document->Undo();
  EXPECT_EQ(entry->iX, -1);
  document->Redo();
  ExpectAt(20, 15, mapId);

  ASSERT_TRUE(tool.OnLButtonDown(view, 30, 30, kEditKeyLeftButton));
  tool.OnMouseMove(view, 31, 32, 1, 2, kEditKeyLeftButton, true);
  ExpectAt(31, 32, mapId);
  EXPECT_EQ(tool.OnRButtonDown(view, 31, 32, 0, true), kEditRightReleaseLeft);
  ExpectAt(20, 15, mapId);
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_FALSE(document->IsRecordingUndo());
  // Not pressed: the right button is not the tool's.
  EXPECT_EQ(tool.OnRButtonDown(view, 31, 32, 0, true), kEditRightNotHandled);
}

TEST_F(StartLocationsTest, DeletingOneOnAnotherMapShowsThatMapAndUndoPutsItBackThere) {
  EXPECT_TRUE(tool.OnKeyDown(view, 'A'));
  EXPECT_FALSE(tool.OnKeyDown(view, kStartLocationDeleteKey));  // none: nothing recorded
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FALSE(EditorCommandTargets().HasStartLocation(2));

  SEditorNewScenario values;
  values.width = values.height = 32;
  ASSERT_EQ(EditorAddMap(*document, values), XXX_OK);
  CMap* second = document->GetMap(1);
  ASSERT_NE(second, nullptr);
  view->SelectMap(0, true, false, false);
  ASSERT_NE(view->GetMap(), second);
  *entry = SStartLocation{7, 6, second->m_dwMapId};
  EXPECT_TRUE(EditorCommandTargets().HasStartLocation(2));
  entries = document->undoCount;

  EXPECT_FALSE(tool.OnKeyDown(view, kStartLocationDeleteKey));
  EXPECT_EQ(view->GetMap(), second);
  EXPECT_EQ(entry->iX, -1);
  EXPECT_EQ(document->undoCount, entries + 1);
  view->SelectMap(0, true, false, false);
  document->Undo();
  ExpectAt(7, 6, second->m_dwMapId);
  EXPECT_EQ(view->GetMap(), second);

  // The go-to command shows the map and the cell.
  view->SelectMap(0, true, false, false);
  EditorCommandTargets().RunCommand(kGoToStartLocationCommand);
  EXPECT_EQ(view->GetMap(), second);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.x, 7.5f);
  EditorCommandTargets().RunCommand(kDeleteStartLocationCommand);
  EXPECT_EQ(entry->iX, -1);
  EXPECT_EQ(document->undoCount, entries + 1);  // the redo step made way for it
}

}  // namespace
