// The trigger editor's picks on the map as the designer makes them: the
// dialog ends for a location (or units), its menu command makes the
// location tool (in pick mode) or the entity pick tool current, a click on
// the view picks, the value goes into the line the pick was asked from and
// the dialog comes back with that line selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/dialogs/TriggerEditorDlg.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/EntityPick.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/tests/EntityScreenPoint.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggers/TriggerReferences.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {
namespace trigmappicktest {

int ConvertAsWritten(CXxxString& output, const NamedText& catalogue, const NamedText& reader, const NamedText& word,
                     int& position, int mode) {
  return TriggerConvertWordAsWritten(output, catalogue, reader, word, position, mode);
}

std::string OneTrigger(const std::string& line) {
  return "trigger_start Trigger: \"Gates\"\naction_start \"Action\"\n" + line +
         "\naction_end \"Action\"\ntrigger_end Trigger: \"Gates\"\n";
}

class EditorTriggerMapPickTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    DestroyTriggerEditorData();
    ASSERT_EQ(CreateTriggerEditorData(), 0);
    data = g_pTriggerEditorData;
    SetTriggerEditorDialogRunner(&RunEditorTriggerEditor);
    SetTriggerMapPicker(nullptr);
    SetTriggerConvertWord(&ConvertAsWritten);
    SetTriggerReferences(&EditorTriggerReferences());
    SetTriggerTextPicks(&EditorTriggerPicks());
    document->m_Locations.clear();
    MapLocationTool().RefreshLocationList(view);
  }
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    SetTriggerTextPicks(nullptr);
    SetTriggerReferences(nullptr);
    SetTriggerConvertWord(nullptr);
    SetTriggerEditorDialogRunner(nullptr);
    DestroyTriggerEditorData();
    MapLocationTool().pickMode = false;
    ToolSessionTest::TearDown();
  }
  // The trigger editor's menu command (it returns when the dialog has
  // ended, for a pick or for good).
  void TriggerEditorCommand() { SendMessageA(EditorMainWindow(), WM_COMMAND, 40085, 0); }
  // A click on the view, then the editor's loop until idle (a pick runs
  // the dialog again from the main window's queue).
  void Click(POINT at) {
    Press(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
    Press(WM_LBUTTONUP, at.x, at.y);
    session.RunUntilIdle(2);
  }
  std::string Scenario() const { return data->GetDialog()->scenario.GetText(); }
  // A step of the reopened dialog: its selected line noted, then OK.
  std::function<void(HWND)> NoteSelectionAndConfirm() {
    return [this](HWND dialog) {
      CTriggerTreeCtrl* tree = TheTriggerEditorDlg()->GetScenarioTree();
      ASSERT_NE(tree, nullptr);
      if (HTREEITEM item = tree->GetSelectedItem()) selected = tree->GetItemText(item).Str();
      dialogtest::Command(dialog, IDOK);
    };
  }

  TriggerEditorData* data = nullptr;
  std::string selected;
};

}  // namespace trigmappicktest
}  // namespace

using trigmappicktest::EditorTriggerMapPickTest;

// Both ways of picking with the location tool: a click on a location of
// the map names it; a click on a cell without one adds a location there
// (one undo action) and names the new one.
TEST_F(EditorTriggerMapPickTest, ALocationPickedOnTheMapGoesIntoTheLineOfTheReopenedDialog) {
  POINT cell{320, 240};
  ASSERT_TRUE(view->PickCell(&cell));
  const std::string name = "location at " + std::to_string(cell.x) + "," + std::to_string(cell.y);
  for (const bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "a placed location" : "a new location");
    document->m_Locations.clear();
    MapLocationTool().RefreshLocationList(view);
    if (placed) MapLocationTool().AddLocation(view, cell.x, cell.y, MapLocationSize());
    ASSERT_EQ(document->m_Locations.size(), placed ? 1u : 0u);
    const std::uint32_t undoBefore = document->undoCount;
    data->GetDialog()->scenario = trigmappicktest::OneTrigger("MoveCameraToPosition 'UnknownLocation' Time: 5 ms").c_str();
    data->GetDialog()->modified = false;
    document->MarkSaved();
    SelectEditTool(kDefaultToolId);
    selected.clear();

    dialogtest::SUserSteps user;
    user.steps = {[](HWND) { TheTriggerEditorDlg()->PickLocation(); }, NoteSelectionAndConfirm()};
    user.Install();
    TriggerEditorCommand();
    // The dialog ended for the pick: the location tool waits for it.
    EXPECT_EQ(user.next, 1u);
    EXPECT_EQ(PendingTriggerEditorPick(), kTriggerEditorPlaceLocation);
    EXPECT_EQ(GetCurrentToolId(), kMapLocationButton);
    EXPECT_TRUE(MapLocationTool().pickMode);
    EXPECT_NE(Scenario().find("'UnknownLocation'"), std::string::npos) << Scenario();

    Click(POINT{320, 240});
    // The dialog came back on the picked line and was confirmed.
    EXPECT_EQ(user.next, 2u);
    EXPECT_EQ(selected, "MoveCameraToPosition '" + name + "' Time: 5 ms");
    EXPECT_NE(Scenario().find("\nMoveCameraToPosition '" + name + "' Time: 5 ms\n"), std::string::npos) << Scenario();
    EXPECT_EQ(Scenario().find("ActiveItem"), std::string::npos) << Scenario();
    EXPECT_EQ(Scenario().find("UnknownLocation"), std::string::npos) << Scenario();
    EXPECT_FALSE(MapLocationTool().pickMode);
    EXPECT_EQ(PendingTriggerEditorPick(), kTriggerEditorClosed);
    EXPECT_TRUE(document->IsModified());
    ASSERT_EQ(document->m_Locations.size(), 1u);
    EXPECT_EQ(std::string(document->m_Locations[0].szName), name);
    EXPECT_EQ(document->undoCount, undoBefore + (placed ? 0u : 1u));
    dialogtest::SUserSteps::Remove();
  }
}

// A pick the designer gives up (a right click on the location tool ends
// its pick mode) leaves the placeholder; a later click on the map adds a
// location without running the trigger editor.
TEST_F(EditorTriggerMapPickTest, AnAbandonedLocationPickLeavesThePlaceholderAndTheDialogClosed) {
  data->GetDialog()->scenario = trigmappicktest::OneTrigger("MoveCameraToPosition 'UnknownLocation' Time: 5 ms").c_str();
  dialogtest::SUserSteps user;
  user.steps = {[](HWND) { TheTriggerEditorDlg()->PickLocation(); }};
  user.Install();
  TriggerEditorCommand();
  ASSERT_EQ(user.next, 1u);
  ASSERT_TRUE(MapLocationTool().pickMode);
  Press(WM_LBUTTONDOWN, 320, 240, MK_LBUTTON);
  Press(WM_RBUTTONDOWN, 320, 240, MK_LBUTTON | MK_RBUTTON);
  Press(WM_RBUTTONUP, 320, 240, MK_LBUTTON);
  Press(WM_LBUTTONUP, 320, 240);
  EXPECT_FALSE(MapLocationTool().pickMode);
  Click(POINT{320, 240});
  EXPECT_EQ(user.next, 1u);
  EXPECT_EQ(document->m_Locations.size(), 1u);
  EXPECT_NE(Scenario().find("'UnknownLocation'"), std::string::npos) << Scenario();
}

TEST_F(EditorTriggerMapPickTest, AUnitPickedOnTheMapGoesIntoTheLineAndTheToolOfBeforeComesBack) {
  DimensionGrid* grid = EditorMapGrid(view->GetMap(), true);
  ASSERT_NE(grid, nullptr);
  WORD type = 0;
  for (WORD i = 3; i <= g_wEntityTypeCount && type == 0; ++i) {
    const SEntityType* t = GetEditorPlayerEntityType(1, i);
    if (t != nullptr && t->cType == 2 && (t->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece)) == 0) type = i;
  }
  ASSERT_NE(type, 0);
  const D3DXVECTOR3& target = view->Camera().m_vTarget;
  SEntity* entity = EditorCreateEntity(grid, type, static_cast<float>(static_cast<int>(target.x)),
                                       static_cast<float>(static_cast<int>(target.z)), 0.0f, true, 0.0f, 1, 0, 0,
                                       nullptr);
  ASSERT_NE(entity, nullptr);
  const std::string reference = EntityPickReference(entity);
  data->GetDialog()->scenario = trigmappicktest::OneTrigger("Select Unittypes").c_str();
  SelectEditTool(kUnitDeletingButton);

  dialogtest::SUserSteps user;
  user.steps = {[](HWND) {
                  // The click on the unit word writes the placeholder into
                  // the line, then asks for the pick.
                  CTriggerTreeCtrl* tree = TheTriggerEditorDlg()->GetScenarioTree();
                  ASSERT_NE(tree, nullptr);
                  HTREEITEM line = tree->FirstTreeItem();
                  while (line != nullptr && tree->GetItemText(line).Str() != "Select Unittypes") line = tree->NextTreeItem();
                  ASSERT_NE(line, nullptr);
                  tree->SetItemText(line, "Select <Unittypes>");
                  TheTriggerEditorDlg()->PickUnits();
                },
                NoteSelectionAndConfirm()};
  user.Install();
  TriggerEditorCommand();
  EXPECT_EQ(user.next, 1u);
  EXPECT_EQ(PendingTriggerEditorPick(), kTriggerEditorPickUnit);
  EXPECT_EQ(GetCurrentToolId(), kEntityPickButton);

  Click(EntityScreenPoint(view, entity));
  EXPECT_EQ(user.next, 2u);
  EXPECT_EQ(selected, "Select <" + reference + ">");
  EXPECT_NE(Scenario().find("\nSelect <" + reference + ">\n"), std::string::npos) << Scenario();
  EXPECT_EQ(Scenario().find("ActiveItem"), std::string::npos) << Scenario();
  EXPECT_EQ(GetCurrentToolId(), kUnitDeletingButton);
  EXPECT_EQ(PendingTriggerEditorPick(), kTriggerEditorClosed);
  EXPECT_TRUE(document->IsModified());
  SetEditorEntitySelected(entity, false);
}

// The dialog's opening renews unit references from the editor's world:
// a reference to a placed entity shows where it stands now, one to a
// number no entity has becomes the placeholder.
TEST_F(EditorTriggerMapPickTest, OpeningRenewsUnitReferencesFromTheEditorsWorld) {
  DimensionGrid* grid = EditorMapGrid(view->GetMap(), true);
  ASSERT_NE(grid, nullptr);
  WORD type = 0;
  for (WORD i = 3; i <= g_wEntityTypeCount && type == 0; ++i) {
    const SEntityType* t = GetEditorPlayerEntityType(1, i);
    if (t != nullptr && t->cType == 2 && (t->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece)) == 0) type = i;
  }
  ASSERT_NE(type, 0);
  SEntity* entity = EditorCreateEntity(grid, type, 21.0f, 17.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
  ASSERT_NE(entity, nullptr);
  const std::string number = std::to_string(entity->Id.uqId);
  data->GetDialog()->scenario =
      trigmappicktest::OneTrigger("Select <" + number + "-Old_Name at 1,1>\nKill <999999-Gone at 2,2>").c_str();
  std::vector<std::string> lines;
  dialogtest::SUserSteps user;
  user.steps = {[&](HWND dialog) {
    CTriggerTreeCtrl* tree = TheTriggerEditorDlg()->GetScenarioTree();
    ASSERT_NE(tree, nullptr);
    for (HTREEITEM item = tree->FirstTreeItem(); item != nullptr; item = tree->NextTreeItem())
      lines.push_back(tree->GetItemText(item).Str());
    dialogtest::Command(dialog, IDCANCEL);
  }};
  user.Install();
  TriggerEditorCommand();
  ASSERT_EQ(user.next, 1u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Select " + std::string("<") + EntityPickReference(entity) + ">"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Kill <UnitTypes>"), lines.end());
  EXPECT_EQ(PendingTriggerEditorPick(), kTriggerEditorClosed);
}
