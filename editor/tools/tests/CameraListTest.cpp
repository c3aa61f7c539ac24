// The camera list tool: the names and ids it gives, the renames it takes
// (with case), the deletion that turns the trigger references into
// " CameraList" and whose undo gives back camera, id and texts, the cameras
// of other maps, and the view's camera kept and put back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/shell/tests/SavePathShell.h"
#include "editor/tools/MapLocations.h"
#include "game/players/Player.h"
#include "editor/tools/CameraList.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggers/TriggerReferences.h"
#include "platform/win32/Win32ListView.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// Gives the shared camera list tool a bare list control and a trigger text the tests can read, on
// a document without cameras. Both are lent: the tool and the trigger references keep pointers to
// them, so TearDown takes these back before the control and the fixture go.
class CameraListTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    SetTriggerReferences(&triggers);
    // Ids and default names depend on the cameras present, so the numbering expected in the tests
    // needs an empty list.
    document->m_Cameras.clear();
    list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | LVS_REPORT | LVS_SINGLESEL, 0, 0, 100, 100,
                           EditorMainWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    tool.list = list;
    // The tool must have its list before this call, which brings the rows in line with the emptied
    // document.
    tool.RefreshCameraList(view);
    // The undo count to measure from; steps made before the test are not counted.
    entries = document->undoCount;
  }
  void TearDown() override {
    SetTriggerReferences(nullptr);
    // Cleared before the control is destroyed, so the tool isn't left with a dead handle.
    tool.list = nullptr;
    if (list != nullptr) DestroyWindow(list);
    ToolSessionTest::TearDown();
  }
  std::string Label() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }
  // Selects a row as a click would. The mask names the bits to change and state gives their value;
  // the row goes in wParam, not in the item.
  void Select(int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  std::string Name(int index) { return document->m_Cameras[index].strName.GetText(); }
  // Hands out the document's own vector. Adding or deleting can move its elements, so the tests
  // take the address of an entry afresh for each call.
  std::vector<SScenarioCamera>& Cameras() { return document->m_Cameras; }

  CCameraListTool& tool = CameraListTool();
  CTriggerTextReferences triggers;
  HWND list = nullptr;
  std::uint32_t entries = 0;
};

TEST_F(CameraListTest, NewCamerasAreNumberedAndTheLowestFreeIdIsUsedAgain) {
  LRESULT result = 0;
  // OnCommand returns false here although the camera is added, so its result doesn't tell whether
  // something was done.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(tool.OnCommand(WM_COMMAND, kCameraAddButton, 0, view, &result));
  ASSERT_EQ(Cameras().size(), 3u);
  EXPECT_EQ(Name(0), "Unnamed camera");
  EXPECT_EQ(Name(1), "Unnamed camera #1");
  EXPECT_EQ(Name(2), "Unnamed camera #2");
  EXPECT_EQ(Cameras()[0].dwNumber, 1u);
  EXPECT_EQ(Cameras()[1].dwNumber, 2u);
  EXPECT_EQ(Cameras()[2].dwNumber, 3u);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Label(), "&Undo: Adding camera");
  // Takes out the middle camera, with id 2 and the name ending in #1, which frees both in the
  // middle of the sequence.
  tool.DeleteCamera(view, 1);
  EXPECT_EQ(Label(), "&Undo: Camera deleting");
  tool.AddCamera(view);
  ASSERT_EQ(Cameras().size(), 3u);
  // The lowest free id, 2, is given again instead of 4, but the camera goes to the end of the
  // vector: position and id are independent.
  EXPECT_EQ(Cameras()[2].dwNumber, 2u);
  EXPECT_EQ(Name(2), "Unnamed camera #1");
  // Three adds, one deletion and one more add make five steps, one for each action.
  EXPECT_EQ(document->undoCount, entries + 5);
  document->Undo();
  EXPECT_EQ(Cameras().size(), 2u);
  // The first undo removed the camera added last, which frees id 2; this one puts the deleted
  // camera back at its old index 1 with its id and name.
  document->Undo();
  ASSERT_EQ(Cameras().size(), 3u);
  EXPECT_EQ(Cameras()[1].dwNumber, 2u);
  EXPECT_EQ(Name(1), "Unnamed camera #1");
}

TEST_F(CameraListTest, RenamesCompareWithCaseAndRefuseEmptyOrUsedNames) {
  tool.AddCamera(view);
  tool.AddCamera(view);
  tool.AddCamera(view);
  EXPECT_TRUE(tool.RenameCamera(view, "Gate", &Cameras()[0]));
  EXPECT_TRUE(tool.RenameCamera(view, "gate", &Cameras()[1]));
  // Taken after the two accepted renames, so the four refused ones below can be shown to add no
  // undo step.
  const std::uint32_t before = document->undoCount;
  EXPECT_FALSE(tool.RenameCamera(view, "Gate", &Cameras()[2]));
  // Names are compared after cleaning: the outer blanks go, which leaves Gate, already in use. The
  // next two have nothing left once blanks or quotes are removed.
  EXPECT_FALSE(tool.RenameCamera(view, " Gate ", &Cameras()[2]));
  EXPECT_FALSE(tool.RenameCamera(view, "   ", &Cameras()[2]));
  EXPECT_FALSE(tool.RenameCamera(view, "\"'", &Cameras()[2]));
  EXPECT_EQ(document->undoCount, before);
  EXPECT_EQ(Name(2), "Unnamed camera #2");
  // Quotes go, brackets and blanks as for the locations.
  EXPECT_TRUE(tool.RenameCamera(view, " it's \"(a)\" & b ", &Cameras()[2]));
  EXPECT_EQ(Name(2), "its [a]   b");
  EXPECT_EQ(Label(), "&Undo: Camera renaming");
}

TEST_F(CameraListTest, ADeletedCameraBecomesCameraListInTheTextsAndUndoGivesBothBack) {
  tool.AddCamera(view);
  tool.AddCamera(view);
  ASSERT_TRUE(tool.RenameCamera(view, "Tower", &Cameras()[0]));
  triggers.text = "Show \"Tower\" then \"Unnamed camera #1\" and 'Tower'";
  tool.DeleteCamera(view, 0);
  ASSERT_EQ(Cameras().size(), 1u);
  // Only the name in double quotes is replaced; the one in single quotes stays. The blank in front
  // sets the replacement apart from names given by a rename, which loses its outer blanks.
  EXPECT_EQ(triggers.text, "Show \" CameraList\" then \"Unnamed camera #1\" and 'Tower'");
  // A single undo brings back the camera at index 0, its id and the text, so all three belong to
  // one step.
  document->Undo();
  ASSERT_EQ(Cameras().size(), 2u);
  EXPECT_EQ(Name(0), "Tower");
  EXPECT_EQ(Cameras()[0].dwNumber, 1u);
  EXPECT_EQ(triggers.text, "Show \"Tower\" then \"Unnamed camera #1\" and 'Tower'");
  document->Redo();
  ASSERT_EQ(Cameras().size(), 1u);
  EXPECT_EQ(triggers.text, "Show \" CameraList\" then \"Unnamed camera #1\" and 'Tower'");
}

TEST_F(CameraListTest, ARenameRewritesTheTextsAndItsUndoGivesNameAndTextsBack) {
  tool.AddCamera(view);
  // The first name is also the beginning of the second. Only the whole quoted name may match, or
  // the second would turn into Hill #1.
  triggers.text = "\"Unnamed camera\" \"Unnamed camera #1\"";
  ASSERT_TRUE(tool.RenameCamera(view, "Hill", &Cameras()[0]));
  EXPECT_EQ(triggers.text, "\"Hill\" \"Unnamed camera #1\"");
  document->Undo();
  EXPECT_EQ(Name(0), "Unnamed camera");
  EXPECT_EQ(triggers.text, "\"Unnamed camera\" \"Unnamed camera #1\"");
  document->Redo();
  EXPECT_EQ(Name(0), "Hill");
  EXPECT_EQ(triggers.text, "\"Hill\" \"Unnamed camera #1\"");
}

TEST_F(CameraListTest, ACameraOfAnotherMapIsNotListedButBlocksItsNameAndId) {
  SScenarioCamera other;
  other.strName = "Unnamed camera";
  other.dwNumber = 1;
  // Any value other than the view's map will do; the offset makes sure they differ.
  other.dwMapId = view->GetMap()->m_dwMapId + 1000;
  Cameras().push_back(other);
  tool.AddCamera(view);
  ASSERT_EQ(Cameras().size(), 2u);
  // Names and ids are unique across the whole document, so the hidden camera's name and its id 1
  // push the new one to #1 and 2.
  EXPECT_EQ(Name(1), "Unnamed camera #1");
  EXPECT_EQ(Cameras()[1].dwNumber, 2u);
  ASSERT_EQ(tool.ShownCameras().size(), 1u);
  // The shown cameras are indexes into the document's vector, not rows: row 0 stands for index 1
  // here.
  EXPECT_EQ(tool.ShownCameras()[0], 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
}

TEST_F(CameraListTest, SetStoresTheViewsCameraInTheSelectedEntryAndARowPutsItBack) {
  CW3Camera& camera = view->Camera();
  tool.AddCamera(view);
  // A copy, because Set overwrites the entry and the old values are needed for the checks after it
  // and after the undo.
  const SScenarioCamera first = Cameras()[0];
  EXPECT_EQ(first.fRotX, camera.m_fPitch);
  EXPECT_EQ(first.fDistance, camera.m_fDistance);
  // Set without a selected row does nothing.
  const std::uint32_t before = document->undoCount;
  // Moves the view away from the stored position, so a Set that wrongly took effect would change
  // fX.
  camera.SetGroundPosition(12.0f, 14.0f);
  LRESULT result = 0;
  tool.OnCommand(WM_COMMAND, kCameraSetButton, 0, view, &result);
  EXPECT_EQ(document->undoCount, before);
  EXPECT_EQ(Cameras()[0].fX, first.fX);
  Select(0);
  tool.OnCommand(WM_COMMAND, kCameraSetButton, 0, view, &result);
  EXPECT_EQ(Label(), "&Undo: Camera property changing");
  EXPECT_EQ(Cameras()[0].fX, 12.0f);
  EXPECT_EQ(Cameras()[0].fZ, 14.0f);
  // The view must differ from the entry again, or applying it would show nothing.
  camera.SetGroundPosition(30.0f, 31.0f);
  tool.ApplyCameraToView(view, &Cameras()[0]);
  EXPECT_EQ(camera.m_vTarget.x, 12.0f);
  EXPECT_EQ(camera.m_vTarget.z, 14.0f);
  // One undo is enough to take back the Set, so applying a camera to the view has added no step.
  // The camera itself remains, since its adding is an earlier step.
  document->Undo();
  EXPECT_EQ(Cameras()[0].fX, first.fX);
  EXPECT_EQ(Name(0), "Unnamed camera");
}

// Each action needs its undo entry before it may change anything. With the entry refused, the
// cameras, the trigger text and the undo count must stay as they were.
TEST_F(CameraListTest, WhenTheUndoListRefusesNothingChanges) {
  tool.AddCamera(view);
  triggers.text = "\"Unnamed camera\"";
  const std::uint32_t before = document->undoCount;
  {
    // The refusal ends with these braces, so the checks and TearDown run with memory available
    // again.
    CRefusingMemoryScope scope;
    scope.Control().failing = true;
    tool.AddCamera(view);
    EXPECT_FALSE(tool.RenameCamera(view, "Gate", &Cameras()[0]));
    tool.DeleteCamera(view, 0);
  }
  ASSERT_EQ(Cameras().size(), 1u);
  EXPECT_EQ(Name(0), "Unnamed camera");
  EXPECT_EQ(triggers.text, "\"Unnamed camera\"");
  EXPECT_EQ(document->undoCount, before);
}

}  // namespace

namespace {

// Works on the base session alone, as the checks look at the document and the shown indexes and
// need no list control.
class LocationsAndCamerasSaveTest : public ToolSessionTest {};

TEST_F(LocationsAndCamerasSaveTest, ASavedScenarioKeepsItsLocationsAndCameras) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vorna-locations-" + std::to_string(getpid()) + ".scn")).string();
  CSavePathShell shell(path);
  // The shell is a local object, so it has to be taken out again before the test returns.
  SetEditorDocumentShell(&shell);
  SPlayerSetup& first = CPlayer::Get(0)->ScenarioDefinition();
  // Kept to be put back, since the player's definition is shared beyond this test.
  const DWORD kind = first.dwType;
  first.dwType = kEditorUserKindA;
  document->m_Locations.clear();
  document->m_Cameras.clear();
  MapLocationTool().AddLocation(view, 5, 7, 6);
  MapLocationTool().AddLocation(view, 9, 2, 30);
  // Moved before the cameras are added, as each takes the view's camera at that moment; the
  // position read back is thus one set here.
  view->Camera().SetGroundPosition(12.0f, 13.0f);
  CameraListTool().AddCamera(view);
  CameraListTool().AddCamera(view);
  ASSERT_TRUE(CameraListTool().RenameCamera(view, "Hill", &document->m_Cameras[1]));
  // Copied out because opening the file replaces the document's contents.
  const SScenarioCamera written = document->m_Cameras[1];
  const bool saved = document->Save(true);
  // Opening is tried only after a good save. The -1 stands for not tried, and since 0 is success
  // it also fails the check below.
  const int opened = saved ? EditorOpenScenario(path.c_str()) : -1;
  // The fixture's pointers belong to the document before the opening, so both are fetched again,
  // with null kept as a possible answer until the check.
  document = g_pActiveDocument;
  view = document != nullptr ? document->GetView() : nullptr;
  // Shell, player type and file are put back before the first ASSERT, because a fatal check leaves
  // the test at once and would skip them.
  SetEditorDocumentShell(nullptr);
  first.dwType = kind;
  std::error_code error;
  std::filesystem::remove(path, error);
  ASSERT_TRUE(saved);
  ASSERT_EQ(opened, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(document->m_Locations.size(), 2u);
  EXPECT_STREQ(document->m_Locations[0].szName, "location at 5,7");
  EXPECT_EQ(document->m_Locations[0].ucRange, 6);
  EXPECT_EQ(document->m_Locations[1].iX, 9);
  EXPECT_EQ(document->m_Locations[1].iY, 2);
  EXPECT_EQ(document->m_Locations[1].ucRange, 30);
  EXPECT_EQ(document->m_Locations[1].dwMapId, view->GetMap()->m_dwMapId);
  ASSERT_EQ(document->m_Cameras.size(), 2u);
  const SScenarioCamera& read = document->m_Cameras[1];
  EXPECT_STREQ(read.strName.GetText(), "Hill");
  EXPECT_EQ(read.dwNumber, 2u);
  EXPECT_EQ(read.dwMapId, view->GetMap()->m_dwMapId);
  // Compared for equality and not nearness: the floats must come back from the file unchanged.
  EXPECT_EQ(read.fX, written.fX);
  EXPECT_EQ(read.fZ, written.fZ);
  EXPECT_EQ(read.fRotX, written.fRotX);
  EXPECT_EQ(read.fDistance, written.fDistance);
  EXPECT_EQ(read.fFourth, written.fFourth);
  // The panel lists show the opened scenario's records.
  EXPECT_EQ(MapLocationTool().ShownLocations().size(), 2u);
  EXPECT_EQ(CameraListTool().ShownCameras().size(), 2u);
}

}  // namespace
