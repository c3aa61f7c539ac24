// The list parts of the unit page and the lights and cameras page, on the
// palette's own sheets: the check boxes and the hidden flags, the label
// edit with its sanitised text, a click that moves the camera or answers a
// pick, F2, and the lists' Delete key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/shell/EditorWindows.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/CameraList.h"
#include "editor/tools/LightCameraPage.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/PageProcedures.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggers/TriggerReferences.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32ListView.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

class PageProceduresTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    // The picks a list answers are collected in this member, and TearDown takes the pointer back
    // before it goes.
    SetTriggerReferences(&triggers);
    unitPage = EditorPalette().m_ahSheets[PaletteSheetIndex(kUnitPage)];
    cameraPage = EditorPalette().m_ahSheets[PaletteSheetIndex(kLightCameraPage)];
    ASSERT_NE(unitPage, nullptr);
    ASSERT_NE(cameraPage, nullptr);
    locations = FindPaletteControl(unitPage, kMapLocationList);
    cameras = FindPaletteControl(cameraPage, kCameraListControl);
    ASSERT_NE(locations, nullptr);
    ASSERT_NE(cameras, nullptr);
    // Clearing the records does not touch the controls, so both lists are refreshed afterwards to
    // start empty.
    document->m_Locations.clear();
    document->m_Cameras.clear();
    MapLocationTool().RefreshLocationList(view);
    CameraListTool().RefreshCameraList(view);
  }
  void TearDown() override {
    SetTriggerReferences(nullptr);
    // The tool is shared and outlives the test, so a pick left waiting would change what a click
    // does in the next one.
    MapLocationTool().pickMode = false;
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  // Adds the record to the document only; RefreshLocationList has to follow before the list has a
  // row for it. A flag of 1 means hidden.
  void AddLocation(int x, int y, const char* name, bool hidden) {
    SMapLocation record;
    record.iX = x;
    record.iY = y;
    record.ucRange = 3;
    record.dwMapId = view->GetMap()->m_dwMapId;
    // snprintf cuts a name that is too long and still terminates it.
    std::snprintf(record.szName, sizeof record.szName, "%s", name);
    record.ucFlag = hidden ? 1 : 0;
    document->m_Locations.push_back(record);
  }
  static UINT StateImage(HWND list, int row) {
    // The state image index sits in bits 12 to 15. A checked row gives 0x2000, which shifts down
    // to 2; an unchecked one gives 0x1000, so 1.
    return static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK)) >> 12;
  }
  static void SetStateImage(HWND list, int row, UINT image) {
    LVITEMA item{};
    // The mask limits the change to the check box, so the row's selection is left alone.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(image);
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  static void Select(HWND list, int row) {
    LVITEMA item{};
    // Only the selected bit is in the mask, so selecting a row does not alter its check box.
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  // A notification of the list as its page receives it.
  static LRESULT Notify(PFNPALETTESHEETPROC proc, HWND page, HWND list, int id, NMHDR* header, UINT code) {
    // The header is the first member of the larger notification structures, so the page can turn
    // the LPARAM back into the full record. Callers must therefore pass the header inside the
    // structure that fits the code.
    header->hwndFrom = list;
    header->idFrom = static_cast<UINT_PTR>(id);
    header->code = code;
    return proc(page, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(header));
  }
  // The text is edited in place by the page, so it must be a writable buffer and not a literal.
  // Null stands for a cancelled edit.
  LRESULT EndLocationEdit(int row, char* text) {
    NMLVDISPINFOA info{};
    info.item.iItem = row;
    info.item.pszText = text;
    return Notify(UnitPageProc, unitPage, locations, kMapLocationList, &info.hdr, LVN_ENDLABELEDITA);
  }
  LRESULT ClickLocation(int row) {
    NMITEMACTIVATE click{};
    click.iItem = row;
    return Notify(UnitPageProc, unitPage, locations, kMapLocationList, &click.hdr, NM_CLICK);
  }

  CTriggerTextReferences triggers;
  HWND unitPage = nullptr;
  HWND cameraPage = nullptr;
  HWND locations = nullptr;
  HWND cameras = nullptr;
};

TEST_F(PageProceduresTest, FillingTheListSetsTheCheckBoxesAndChangesNoFlag) {
  AddLocation(2, 2, "Shown", false);
  AddLocation(4, 4, "Hidden", true);
  MapLocationTool().RefreshLocationList(view);
  ASSERT_EQ(SendMessageA(locations, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(StateImage(locations, 0), 2u);
  EXPECT_EQ(StateImage(locations, 1), 1u);
  // Setting a check box while the list is being filled must not be mistaken for a user's click, so
  // both flags keep their values.
  EXPECT_EQ(document->m_Locations[0].ucFlag, 0);
  EXPECT_EQ(document->m_Locations[1].ucFlag, 1);
  const auto extended = static_cast<DWORD>(SendMessageA(locations, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_EQ(extended & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
}

TEST_F(PageProceduresTest, ClearingARowsCheckBoxHidesTheLocationAndSettingItShowsIt) {
  AddLocation(2, 2, "Gate", false);
  MapLocationTool().RefreshLocationList(view);
  // The change is made on the control and reaches the record through the list's notification to
  // its page. Image 1 clears the box and sets the hidden flag, and image 2 does the reverse.
  SetStateImage(locations, 0, 1);
  EXPECT_EQ(document->m_Locations[0].ucFlag, 1);
  SetStateImage(locations, 0, 2);
  EXPECT_EQ(document->m_Locations[0].ucFlag, 0);
  LRESULT result = 0;
  // The button commands go straight to the tool, yet they must change both the row's image and the
  // record's flag.
  MapLocationTool().OnCommand(WM_COMMAND, kMapLocationUncheckAll, 0, view, &result);
  EXPECT_EQ(StateImage(locations, 0), 1u);
  EXPECT_EQ(document->m_Locations[0].ucFlag, 1);
  MapLocationTool().OnCommand(WM_COMMAND, kMapLocationCheckAll, 0, view, &result);
  EXPECT_EQ(document->m_Locations[0].ucFlag, 0);
}

TEST_F(PageProceduresTest, TheLabelEditIsSanitisedBeforeTheToolChecksIt) {
  AddLocation(2, 2, "Gate", false);
  AddLocation(3, 3, "Wall", false);
  MapLocationTool().RefreshLocationList(view);
  char typed[] = "it's (a) & b";
  EXPECT_EQ(EndLocationEdit(0, typed), TRUE);
  // The apostrophe becomes a double quote, the round brackets become square ones and the ampersand
  // a space, which together with its neighbours makes three spaces.
  EXPECT_STREQ(typed, "it\"s [a]   b");
  EXPECT_STREQ(document->m_Locations[0].szName, "it\"s [a]   b");
  // The reserved name is written in odd case to show that the comparison ignores case.
  char reserved[] = "anyWhere";
  EXPECT_EQ(EndLocationEdit(1, reserved), FALSE);
  // Differs from the first row's new name only in case, which is enough to count as taken. The
  // refused row keeps its old name.
  char used[] = "IT\"S [A]   B";
  EXPECT_EQ(EndLocationEdit(1, used), FALSE);
  EXPECT_STREQ(document->m_Locations[1].szName, "Wall");
  // A cancelled edit (no text) answers 0 and changes nothing.
  EXPECT_EQ(EndLocationEdit(1, nullptr), 0);
  // F2 edits the selected row.
  Select(locations, 1);
  NMLVKEYDOWN key{};
  key.wVKey = VK_F2;
  Notify(UnitPageProc, unitPage, locations, kMapLocationList, &key.hdr, LVN_KEYDOWN);
  auto* edit = reinterpret_cast<HWND>(SendMessageA(locations, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  // Escape ends the edit without a new text, so the name stays and no edit control is left open
  // for the checks that follow.
  SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_STREQ(document->m_Locations[1].szName, "Wall");
}

TEST_F(PageProceduresTest, AClickedRowMovesTheCameraAndAnswersAWaitingPick) {
  AddLocation(20, 30, "Gate", false);
  MapLocationTool().RefreshLocationList(view);
  ClickLocation(0);
  // The record's x and y become the camera target's x and z, as height is the y axis of the world.
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.x, 20.0f);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, 30.0f);
  EXPECT_TRUE(triggers.picks.empty());
  // The same click now also answers the waiting pick, once, and ends the pick mode.
  MapLocationTool().pickMode = true;
  ClickLocation(0);
  ASSERT_EQ(triggers.picks.size(), 1u);
  EXPECT_EQ(triggers.picks[0], "Gate{ActiveItem}");
  EXPECT_FALSE(MapLocationTool().pickMode);
  // A click past the rows does nothing.
  ClickLocation(1);
  // Row 1 does not exist in a list of one, so no further pick is added.
  EXPECT_EQ(triggers.picks.size(), 1u);
}

TEST_F(PageProceduresTest, DeleteWithoutASelectedRowIsTakenAndDoesNothing) {
  AddLocation(2, 2, "Gate", false);
  AddLocation(3, 3, "Wall", false);
  MapLocationTool().RefreshLocationList(view);
  const std::uint32_t before = document->undoCount;
  // The key is sent to the list itself, not to the page procedure, so this goes through the list's
  // own key handling.
  EXPECT_EQ(SendMessageA(locations, WM_KEYDOWN, VK_DELETE, 0), 0);
  EXPECT_EQ(document->m_Locations.size(), 2u);
  EXPECT_EQ(document->undoCount, before);
  Select(locations, 1);
  EXPECT_EQ(SendMessageA(locations, WM_KEYDOWN, VK_DELETE, 0), 0);
  // Asserted, because the next line reads the first element.
  ASSERT_EQ(document->m_Locations.size(), 1u);
  EXPECT_STREQ(document->m_Locations[0].szName, "Gate");
  EXPECT_EQ(SendMessageA(locations, LVM_GETITEMCOUNT, 0, 0), 1);
  char label[64];
  document->UndoLabel(label, sizeof label);
  EXPECT_STREQ(label, "&Undo: Map location deleting");
}

TEST_F(PageProceduresTest, TheCameraListRenamesAppliesAndDeletesThroughItsPage) {
  CCameraListTool& tool = CameraListTool();
  tool.AddCamera(view);
  // The camera is moved between the two additions, so the records hold different positions and a
  // click on the wrong row would show.
  view->Camera().SetGroundPosition(10.0f, 11.0f);
  tool.AddCamera(view);
  ASSERT_EQ(SendMessageA(cameras, LVM_GETITEMCOUNT, 0, 0), 2);
  NMLVDISPINFOA info{};
  char typed[] = "Say \"hi\" (now)";
  info.item.iItem = 0;
  info.item.pszText = typed;
  EXPECT_EQ(Notify(LightCameraPageProc, cameraPage, cameras, kCameraListControl, &info.hdr, LVN_ENDLABELEDITA), TRUE);
  // In camera names the double quotes are dropped, while the round brackets become square as in
  // the location list.
  EXPECT_STREQ(document->m_Cameras[0].strName.GetText(), "Say hi [now]");
  // Moves the view away from the second camera's position first, so being back at (10, 11) is the
  // click's doing.
  view->Camera().SetGroundPosition(40.0f, 41.0f);
  NMITEMACTIVATE click{};
  click.iItem = 1;
  Notify(LightCameraPageProc, cameraPage, cameras, kCameraListControl, &click.hdr, NM_CLICK);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.x, 10.0f);
  EXPECT_FLOAT_EQ(view->Camera().m_vTarget.z, 11.0f);
  // Delete: nothing without a selected row, the selected camera with one.
  EXPECT_EQ(SendMessageA(cameras, WM_KEYDOWN, VK_DELETE, 0), 0);
  EXPECT_EQ(document->m_Cameras.size(), 2u);
  Select(cameras, 0);
  EXPECT_EQ(SendMessageA(cameras, WM_KEYDOWN, VK_DELETE, 0), 0);
  ASSERT_EQ(document->m_Cameras.size(), 1u);
  // Row 0 was the renamed camera, so the one left is the second, still under the name it was given
  // when added.
  EXPECT_STREQ(document->m_Cameras[0].strName.GetText(), "Unnamed camera #1");
}

}  // namespace
