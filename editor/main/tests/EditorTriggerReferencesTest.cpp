// The program's trigger references: the map locations tool and the camera
// list rename and delete through the trigger editor's data, in all four of
// its texts, and their undo gives the texts back; the texts as a whole are
// stored and put back, a damaged store is refused.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "editor/controls/DataFileDialog.h"
#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "editor/controls/TriggerWordEditing.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/EditorTriggerFiles.h"
#include "editor/terrain/BuildingBase.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/CameraList.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/TerrainReplace.h"
#include "editor/tools/UnitTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggers/TriggerReferences.h"
#include "world/scenario/Scenario.h"

namespace {

// Fixture for the tests of names quoted in the trigger texts. It gives each test new trigger
// editor data, installs the program's references over it and empties the document's locations and
// cameras, so the first one a test adds sits at index 0.
class EditorTriggerReferencesTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
    // asked for here before the session's document and view are used.
    if (HasFatalFailure()) return;
    // The data is a global that may still stand from earlier code in the process; dropping it
    // first means the texts start from a fresh creation.
    DestroyTriggerEditorData();
    ASSERT_EQ(CreateTriggerEditorData(), 0);
    ASSERT_NE(g_pTriggerEditorData->GetDialog(), nullptr);
    // Borrowed from the data. The pointer is dead once DestroyTriggerEditorData has run, so a test
    // that destroys the data must not call Text, PutTexts or ExpectTexts afterwards.
    dialog = g_pTriggerEditorData->GetDialog();
    SetTriggerReferences(&EditorTriggerReferences());
    // The lists are emptied behind the tools' backs, so both tools are told to refresh before a
    // test adds to them.
    document->m_Locations.clear();
    document->m_Cameras.clear();
    locations.RefreshLocationList(view);
    cameras.RefreshCameraList(view);
  }
  void TearDown() override {
    // Uninstalled before the data goes, so no rename can reach the references between the two
    // calls.
    SetTriggerReferences(nullptr);
    DestroyTriggerEditorData();
    // The tool is shared by the whole process. A pick, a drag or a chosen index left standing here
    // would be carried into the next test.
    locations.pickMode = locations.dragging = locations.sizeDragging = false;
    locations.index = -1;
    locations.leftBusy = 0;
    ToolSessionTest::TearDown();
  }
  // The same text in all four.
  void PutTexts(const std::string& text) {
    for (CXxxString* target : Targets()) *target = text.c_str();
  }
  // Built from pointer and length, so the comparison covers the full stored length and does not
  // stop at a zero byte.
  std::string Text(int which) const {
    const CXxxString* text = Targets()[which];
    return std::string(text->GetText(), text->GetLength());
  }
  void ExpectTexts(const std::string& text) const {
    // The index is printed with a failure because the four texts are often equal and the content
    // alone would not tell which one differs.
    for (int which = 0; which < 4; ++which) EXPECT_EQ(Text(which), text) << "text " << which;
  }
  // The order gives Text its numbers: 0 scenario, 1 userDefined, 2 melee, 3 campaign. StoreTexts
  // writes the texts in this same order, which the test of the stored texts relies on.
  std::array<CXxxString*, 4> Targets() const {
    return {&dialog->scenario, &dialog->userDefined, &dialog->melee, &dialog->campaign};
  }

  CMapLocationTool& locations = MapLocationTool();
  CCameraListTool& cameras = CameraListTool();
  TriggerEditorDialogTexts* dialog = nullptr;
};

// One text with the hits and the near misses of a location rename: the whole name in single quotes
// in a condition and in an action, a longer name that begins with it ('... #1'), and the same name
// in double quotes.
const char kLocationText[] =
    "TRIGGER_START Gates\n"
    "CONDITION_START\n"
    "Bring(Player1 'location at 5,7' 'location at 5,7 #1')\n"
    "ACTION_START\n"
    "Order(Player1 'location at 5,7' \"location at 5,7\")\n";

TEST_F(EditorTriggerReferencesTest, ALocationRenameReachesEveryTextAndItsUndoGivesThemBack) {
  locations.AddLocation(view, 5, 7, 4);
  ASSERT_EQ(document->m_Locations.size(), 1u);
  // The name is made from the cell, 5 and 7, and has to agree with the one written in
  // kLocationText, or the rename would find nothing to replace.
  ASSERT_STREQ(document->m_Locations[0].szName, "location at 5,7");
  PutTexts(kLocationText);
  // Two places change. The '#1' name stays because the closing quote does not follow directly, and
  // the double-quoted name stays because locations are matched in single quotes.
  const std::string renamed =
      "TRIGGER_START Gates\n"
      "CONDITION_START\n"
      "Bring(Player1 'Gate' 'location at 5,7 #1')\n"
      "ACTION_START\n"
      "Order(Player1 'Gate' \"location at 5,7\")\n";

  ASSERT_TRUE(locations.RenameLocation(view, "Gate", &document->m_Locations[0], nullptr));
  EXPECT_STREQ(document->m_Locations[0].szName, "Gate");
  ExpectTexts(renamed);
  // A single Undo has to bring back the name and the four texts together. Were they separate
  // actions, one of the two checks below would fail.
  document->Undo();
  EXPECT_STREQ(document->m_Locations[0].szName, "location at 5,7");
  ExpectTexts(kLocationText);
  document->Redo();
  EXPECT_STREQ(document->m_Locations[0].szName, "Gate");
  ExpectTexts(renamed);
}

TEST_F(EditorTriggerReferencesTest, ADeletedLocationBecomesUnknownAndItsUndoGivesTheTextsBack) {
  locations.AddLocation(view, 5, 7, 4);
  ASSERT_EQ(document->m_Locations.size(), 1u);
  PutTexts(kLocationText);
  // The library differs from the scenario: each keeps its own text.
  dialog->userDefined = "Wait('location at 5,7')\n";

  locations.DeleteLocation(view, 0);
  ASSERT_TRUE(document->m_Locations.empty());
  // Deletion follows the same matching as a rename, with UnknownLocation as the new name, so the
  // '#1' name and the double-quoted one are again left alone.
  EXPECT_EQ(Text(0),
            "TRIGGER_START Gates\n"
            "CONDITION_START\n"
            "Bring(Player1 'UnknownLocation' 'location at 5,7 #1')\n"
            "ACTION_START\n"
            "Order(Player1 'UnknownLocation' \"location at 5,7\")\n");
  EXPECT_EQ(Text(1), "Wait('UnknownLocation')\n");
  // The texts differ by now, so an undo that kept one copy for all four would show up in Text(1).
  document->Undo();
  ASSERT_EQ(document->m_Locations.size(), 1u);
  EXPECT_STREQ(document->m_Locations[0].szName, "location at 5,7");
  EXPECT_EQ(Text(0), kLocationText);
  EXPECT_EQ(Text(1), "Wait('location at 5,7')\n");
  EXPECT_EQ(Text(3), kLocationText);
}

// Four lines of which just the first may change: the second names a longer camera, the third is
// another command, and the fourth uses single quotes.
const char kCameraText[] =
    "TRIGGER_START Views\n"
    "ACTION_START\n"
    "SetCamera(\"Unnamed camera\" 4)\n"
    "SetCamera(\"Unnamed camera #1\" 4)\n"
    "Say(\"Unnamed camera\")\n"
    "SetCamera('Unnamed camera')\n";

TEST_F(EditorTriggerReferencesTest, ACameraRenameReachesTheCameraLinesOfEveryTextAndItsUndoGivesThemBack) {
  cameras.AddCamera(view);
  ASSERT_EQ(document->m_Cameras.size(), 1u);
  PutTexts(kCameraText);
  // Only "SetCamera" lines, only the name in double quotes.
  const std::string renamed =
      "TRIGGER_START Views\n"
      "ACTION_START\n"
      "SetCamera(\"Hill\" 4)\n"
      "SetCamera(\"Unnamed camera #1\" 4)\n"
      "Say(\"Unnamed camera\")\n"
      "SetCamera('Unnamed camera')\n";

  // The camera lives in the document's list, so its name is read through the list again after each
  // undo and redo and no pointer to it is kept.
  ASSERT_TRUE(cameras.RenameCamera(view, "Hill", &document->m_Cameras[0]));
  EXPECT_STREQ(document->m_Cameras[0].strName.GetText(), "Hill");
  ExpectTexts(renamed);
  document->Undo();
  EXPECT_STREQ(document->m_Cameras[0].strName.GetText(), "Unnamed camera");
  ExpectTexts(kCameraText);
  document->Redo();
  ExpectTexts(renamed);
}

TEST_F(EditorTriggerReferencesTest, ADeletedCameraBecomesCameraListAndItsUndoGivesTheTextsBack) {
  cameras.AddCamera(view);
  ASSERT_EQ(document->m_Cameras.size(), 1u);
  PutTexts(kCameraText);
  cameras.DeleteCamera(view, 0);
  ASSERT_TRUE(document->m_Cameras.empty());
  // The placeholder for a camera is " CameraList" with a leading space inside the quotes; the
  // space is part of the expected text.
  ExpectTexts(
      "TRIGGER_START Views\n"
      "ACTION_START\n"
      "SetCamera(\" CameraList\" 4)\n"
      "SetCamera(\"Unnamed camera #1\" 4)\n"
      "Say(\"Unnamed camera\")\n"
      "SetCamera('Unnamed camera')\n");
  document->Undo();
  ASSERT_EQ(document->m_Cameras.size(), 1u);
  ExpectTexts(kCameraText);
}

TEST_F(EditorTriggerReferencesTest, TheStoredTextsComeBackWholeAndADamagedStoreChangesNothing) {
  // The texts hold digits, colons and line ends, and one is empty. A reader that searched for
  // separators instead of counting bytes would cut them in the wrong places.
  dialog->scenario = "S 12:3\n";
  dialog->userDefined = "";
  dialog->melee = "melee:\n";
  dialog->campaign = "c";
  ITriggerReferences& references = EditorTriggerReferences();
  const std::string stored = references.StoreTexts();
  // Each text is its length in bytes, a colon and then its bytes, with nothing between one text
  // and the next. "S 12:3\n" is 7 bytes, the empty text is a bare "0:".
  EXPECT_EQ(stored, "7:S 12:3\n0:7:melee:\n1:c");
  PutTexts("changed\n");
  references.RestoreTexts(stored);
  EXPECT_EQ(Text(0), "S 12:3\n");
  EXPECT_EQ(Text(1), "");
  EXPECT_EQ(Text(2), "melee:\n");
  EXPECT_EQ(Text(3), "c");

  // Several of these begin with fields that read well, such as "1:a1:b1:c" before the fault, so
  // RestoreTexts has to check the whole store before it changes the first text.
  const char* const damaged[] = {
      "",                          // nothing
      "1:a1:b1:c",                 // three texts
      "1:a1:b1:c1:dx",             // something behind the fourth
      "1:a1:b1:c2:d",              // the fourth shorter than its length
      ":a1:b1:c1:d",               // no length
      "1:a1:b1:c-1:d",             // not a number
      "99999999999:a1:b1:c1:d",    // a length of eleven digits
  };
  PutTexts("kept\n");
  for (const char* text : damaged) {
    references.RestoreTexts(text);
    ExpectTexts("kept\n");
  }
  // A sound store is still taken after the refusals, which shows that the texts above were kept
  // because of the damage.
  references.RestoreTexts("1:a1:b1:c1:d");
  EXPECT_EQ(Text(0), "a");
  EXPECT_EQ(Text(3), "d");
}

TEST_F(EditorTriggerReferencesTest, WithoutTheDataNothingIsRenamedStoredOrPutBack) {
  // From here on dialog points at destroyed data, so the test looks at return values and the
  // document alone.
  DestroyTriggerEditorData();
  ITriggerReferences& references = EditorTriggerReferences();
  EXPECT_EQ(references.StoreTexts(), "");
  // These three calls have no result to compare; they must simply return while there is no data to
  // change.
  references.RestoreTexts("1:a1:b1:c1:d");
  references.RenameQuotedLocation("a", "b");
  references.RenameQuotedCamera("a", "b");
  // A location rename without the data is still one undo step of the name.
  locations.AddLocation(view, 5, 7, 4);
  ASSERT_TRUE(locations.RenameLocation(view, "Gate", &document->m_Locations[0], nullptr));
  // Adding the location came before the rename, so one Undo takes back the rename and leaves the
  // location in place under its first name.
  document->Undo();
  EXPECT_STREQ(document->m_Locations[0].szName, "location at 5,7");
  EXPECT_EQ(g_pTriggerEditorData, nullptr);
}

// A plain TEST without the fixture, since it looks at the program's own wiring and needs no map or
// view.
TEST(EditorProgramWiringTest, TheProgramShellInstallsTheTriggerReferences) {
  // Cleared first, so the pointer found below can only have been set by InstallEditorProgramShell.
  SetTriggerReferences(nullptr);
  InstallEditorProgramShell();
  EXPECT_EQ(TriggerReferences(), &EditorTriggerReferences());
  // And the scenarios' sound table the documents take over.
  EXPECT_NE(GetScenarioSoundTable(), nullptr);
  // The hooks belong to the process and would stay set for the tests that run later. The checks
  // above are EXPECTs, so this clean-up is reached even when one of them fails.
  SetTriggerReferences(nullptr);
  SetEditorTriggerEditor(nullptr);
  SetEditorDocumentShell(nullptr);
  SetScenarioSoundTable(nullptr);
  SetEntityPropertiesDialog(nullptr);
  SetTerrainStatisticDialog(nullptr);
  SetEntityTreeDialogFactory(nullptr);
  SetWeatherPresetsDialog(nullptr);
  SetLanguageTextChooser(nullptr);
  SetTextValueChecker(nullptr);
  SetTextValueRenamer(nullptr);
  SetDataFileChooser(nullptr);
  SetTriggerGroupRenamer(nullptr);
}

}  // namespace
