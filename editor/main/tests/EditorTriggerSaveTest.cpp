// The document's save over the program's trigger editor: a scenario whose
// triggers name a placeholder or a missing location is refused before
// anything is written, until the placeholder is given a name; lines of
// commands the catalogue does not hold are saved as written after one
// warning; the location tool's pick reaches the edited line; the shell's
// start-up hands the data folder and settings key over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/controls/DataFileDialog.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "editor/triggereditor/TriggerPathSettings.h"
#include "editor/triggers/TriggerReferences.h"
#include "game/players/Player.h"
#include "editor/triggereditor/tests/TriggerBoxRecorder.h"
#include "world/scenario/Scenario.h"

namespace {
namespace trigsavetest {

using triggerboxes::SShownBox;

// The program's shell with the user's answers: the save path chosen, the
// players and the author accepted.
class CAnsweringProgramShell : public CEditorProgramShell {
 public:
  bool CheckPlayerSettings(CEditorDocument&) override { return true; }
  bool AuthorUnknownChangeLater(CEditorDocument&) override { return true; }
  bool ChooseSavePath(const char*, const char*, const char*, std::string* chosen) override {
    *chosen = path;
    return true;
  }
  std::string path;
};

const char kGatesWithPlaceholder[] =
    "TRIGGER_START Trigger: \"Gates\"\n"
    "ACTION_START \n"
    "MoveCameraToPosition 'UnknownLocation' Time: 5 ms\n"
    "ACTION_END \n"
    "TRIGGER_END Trigger: \"Gates\"\n";

class EditorTriggerSaveTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    DestroyTriggerEditorData();
    ASSERT_EQ(CreateTriggerEditorData(), 0);
    data = g_pTriggerEditorData;
    ASSERT_EQ(data->SetCommandCatalogueText("ACTION\nDelay DWORD\nMoveCameraToPosition LOCATION Time: DWORD ms\n"), 0);
    SetTriggerReferences(&EditorTriggerReferences());
    shell.path =
        (std::filesystem::temp_directory_path() / ("vorna-trigsave-" + std::to_string(getpid()) + ".scn")).string();
    std::filesystem::remove(shell.path);
    SetEditorDocumentShell(&shell);
    triggerboxes::InstallBoxRecorder(&boxes);
    SPlayerSetup& first = CPlayer::Get(0)->ScenarioDefinition();
    kind = first.dwType;
    first.dwType = kEditorUserKindA;
    document->m_Locations.clear();
    MapLocationTool().RefreshLocationList(view);
  }
  void TearDown() override {
    CPlayer::Get(0)->ScenarioDefinition().dwType = kind;
    triggerboxes::RemoveBoxRecorder();
    SetEditorDocumentShell(nullptr);
    SetTriggerReferences(nullptr);
    DestroyTriggerEditorData();
    std::error_code error;
    std::filesystem::remove(shell.path, error);
    MapLocationTool().pickMode = false;
    ToolSessionTest::TearDown();
  }
  bool Written() const { return std::filesystem::exists(shell.path); }
  std::string Stored() const { return data->GetStoredText().GetText(); }

  CAnsweringProgramShell shell;
  TriggerEditorData* data = nullptr;
  std::vector<SShownBox> boxes;
  DWORD kind = 0;
};

using triggerboxes::kWarningType;

}  // namespace trigsavetest

using trigsavetest::EditorTriggerSaveTest;

TEST_F(EditorTriggerSaveTest, APlaceholderLocationRefusesTheSaveUntilItIsNamed) {
  MapLocationTool().AddLocation(view, 5, 7, 4);
  ASSERT_EQ(document->m_Locations.size(), 1u);
  data->GetDialog()->scenario = trigsavetest::kGatesWithPlaceholder;
  EXPECT_FALSE(document->Save(true));
  EXPECT_FALSE(Written());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid location in  Trigger: \"Gates\" trigger!");
  EXPECT_EQ(boxes[0].type, trigsavetest::kWarningType);
  // Nothing was asked of the stored text.
  EXPECT_EQ(Stored(), "");

  // The line the designer picked for is the edited one.
  data->GetDialog()->scenarioBlock = "MoveCameraToPosition 'UnknownLocation' Time: 5 ms";
  data->ReplaceUnknownLocation("location at 5,7");
  boxes.clear();
  EXPECT_TRUE(document->Save(true));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(Written());
  EXPECT_NE(Stored().find("MoveCameraToPosition 'location at 5,7' Time: 5 ms"), std::string::npos) << Stored();
}

TEST_F(EditorTriggerSaveTest, AMissingLocationRefusesTheSaveAndIsKeptForTheNextPick) {
  data->GetDialog()->scenario =
      "TRIGGER_START Trigger: \"Gates\"\n"
      "ACTION_START \n"
      "MoveCameraToPosition 'Bridge' Time: 5 ms\n"
      "ACTION_END \n"
      "TRIGGER_END Trigger: \"Gates\"\n";
  EXPECT_FALSE(document->Save(true));
  EXPECT_FALSE(Written());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Bridge is invalid location in  Trigger: \"Gates\" trigger!");
  EXPECT_STREQ(data->GetDialog()->lastInvalidLocation.GetText(), "Bridge");
  // The location tool's pick names the edited line's location.
  data->GetDialog()->scenarioBlock = "MoveCameraToPosition 'Bridge' Time: 5 ms";
  MapLocationTool().AddLocation(view, 5, 7, 4);
  MapLocationTool().PickLocation("location at 5,7");
  EXPECT_STREQ(data->GetDialog()->scenarioBlock.GetText(),
               "MoveCameraToPosition 'location at 5,7{ActiveItem}' Time: 5 ms");
  EXPECT_NE(std::string(data->GetDialog()->scenario.GetText()).find("'location at 5,7{ActiveItem}'"),
            std::string::npos);
}

TEST_F(EditorTriggerSaveTest, LinesOfUnknownCommandsAreSavedAsWrittenAfterOneWarning) {
  data->GetDialog()->scenario =
      "TRIGGER_START Trigger: \"T\"\n"
      "ACTION_START \n"
      "Delay 5\n"
      "Frobnicate a b\n"
      "Wobble 1\n"
      "ACTION_END \n"
      "TRIGGER_END Trigger: \"T\"\n";
  EXPECT_TRUE(document->Save(true));
  EXPECT_TRUE(Written());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "2 trigger line(s) begin with a word that is no trigger command (the first: Frobnicate). They are saved "
            "as written.");
  EXPECT_EQ(boxes[0].type, trigsavetest::kWarningType);
  EXPECT_NE(Stored().find("\nFrobnicate a b\nWobble 1\n"), std::string::npos) << Stored();
  EXPECT_NE(Stored().find("\nDelay 5\n"), std::string::npos) << Stored();
}

// Only the save tells of the kept lines: the stored text taken for
// another reason (an import's join, a dump) shows no box.
TEST_F(EditorTriggerSaveTest, TheStoredTextTakenOutsideASaveShowsNoWarning) {
  data->GetDialog()->scenario =
      "TRIGGER_START Trigger: \"T\"\n"
      "ACTION_START \n"
      "Frobnicate a b\n"
      "ACTION_END \n"
      "TRIGGER_END Trigger: \"T\"\n";
  const std::string stored = GetEditorDocumentShell().TriggerStoreText();
  EXPECT_NE(stored.find("\nFrobnicate a b\n"), std::string::npos) << stored;
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(document->Save(true));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(EditorTriggerSaveTest, TheShellsStartUpHandsOverTheDataFolderAndTheSettingsKey) {
  CEditorTriggerEditor triggerEditor;
  triggerEditor.SetFolders("Data\\\\Maps", "Software\\Duskmere\\Test Editor\\Trigger Editor\\Settings\\");
  EXPECT_EQ(GetTriggerDataFolder(), "Data\\\\Maps");
  EXPECT_EQ(TriggerPathSettings::GetDataFolderKey(), "data\\maps");
  EXPECT_EQ(TriggerEditorSettings::GetSettingsKey(), "Software\\Duskmere\\Test Editor\\Trigger Editor\\Settings\\");
  TriggerEditorSettings::ResetSettingsKey();
  SetTriggerDataFolder(nullptr);
}

}  // namespace
