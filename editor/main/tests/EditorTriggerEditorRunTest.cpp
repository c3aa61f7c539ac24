// The editor's trigger editor command: it runs the dialog of the trigger
// editor's data, a location pick that the stand-in picker answers goes into
// the triggers and the dialog comes back on the picked line; without an
// answer the end code goes to the menu command.
#include <gtest/gtest.h>

#include <string>

#include "editor/dialogs/TriggerEditorDlg.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/EditorCommands.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/win32/Win32MessageBox.h"

namespace editortriggereditorrun {

// The tests run the menu command with scripted user steps in place of a person. One step asks for
// a location, which ends that run of the dialog and passes its end code to the map picker. If the
// picker answers, its text replaces the waiting location and the dialog opens again for the next
// step; if not, the command returns. The data pointer, dialog runner, word converter, message box
// answerer and picker are process-wide, so the fixture sets them up and takes them back around
// each test.
int g_RunPicks = 0;
bool PickFord(int endCode, std::string* picked) {
  // Counted before the end code is looked at, so a refused request counts as well.
  ++g_RunPicks;
  if (endCode != kTriggerEditorEndPickLocation) return false;
  *picked = "'Ford{ActiveItem}'";
  return true;
}

// Passes its arguments on unchanged; it is the function the fixture installs as the word
// converter.
int RunAsWritten(CXxxString& output, const NamedText& catalogue, const NamedText& reader, const NamedText& word,
                 int& position, int mode) {
  return TriggerConvertWordAsWritten(output, catalogue, reader, word, position, mode);
}

class EditorTriggerEditorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = g_pTriggerEditorData;
    // The global points into the fixture itself, so TearDown has to replace it before data_ is
    // destroyed.
    g_pTriggerEditorData = &data_;
    SetTriggerEditorDialogRunner(&RunEditorTriggerEditor);
    SetTriggerConvertWord(&RunAsWritten);
    // Answers each message box with IDOK, so that no test waits for a person.
    XxxSetMessageBoxAnswerer([](void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }, nullptr);
    // The counter is a global and would otherwise carry over from the test before.
    g_RunPicks = 0;
    // One trigger with a single action, whose 'UnknownLocation' is the place a pick fills in.
    g_pTriggerEditorData->GetDialog()->scenario =
        "trigger_start Trigger: \"Move\"\naction_start \"Action\"\nMoveTo 'UnknownLocation'\naction_end "
        "\"Action\"\ntrigger_end Trigger: \"Move\"\n";
  }
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    SetTriggerMapPicker(nullptr);
    SetTriggerConvertWord(nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    SetTriggerEditorDialogRunner(nullptr);
    g_pTriggerEditorData = nullptr;
    // Called for its effect while the data pointer is null; the earlier pointer goes back only
    // afterwards.
    TheTriggerEditorDlg();
    g_pTriggerEditorData = previous_;
    XxxMfcFreeTemporaryObjects();
  }
  TriggerEditorData data_;
  TriggerEditorData* previous_ = nullptr;
};

TEST_F(EditorTriggerEditorRunTest, APickTheStandInAnswersComesBackMarkedAndSelected) {
  SetTriggerMapPicker(&PickFord);
  std::string selected;
  dialogtest::SUserSteps user;
  // The first step asks for the location, and the second runs in the dialog that comes back after
  // the pick.
  user.steps = {[](HWND) { TheTriggerEditorDlg()->PickLocation(); },
                [&](HWND dialog) {
                  CTriggerTreeCtrl* tree = TheTriggerEditorDlg()->GetScenarioTree();
                  ASSERT_NE(tree, nullptr);
                  // The text is copied out now because the next line closes the dialog that holds
                  // the tree.
                  if (HTREEITEM item = tree->GetSelectedItem()) selected = tree->GetItemText(item).Str();
                  dialogtest::Command(dialog, IDOK);
                }};
  user.Install();
  bool changed = false;
  EXPECT_EQ(EditorCommandTargets().RunTriggerEditor(&changed), kTriggerEditorClosed);
  // Both steps were used up, so the dialog did come back after the pick.
  EXPECT_EQ(user.next, user.steps.size());
  EXPECT_EQ(g_RunPicks, 1);
  // The picker answered 'Ford{ActiveItem}'. The mark selects the line and is then dropped, leaving
  // 'Ford' in the tree and in the stored text.
  EXPECT_EQ(selected, "MoveTo 'Ford'");
  EXPECT_TRUE(changed);
  const std::string text = g_pTriggerEditorData->GetDialog()->scenario.GetText();
  EXPECT_NE(text.find("MoveTo 'Ford'\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ActiveItem"), std::string::npos) << text;
}

TEST_F(EditorTriggerEditorRunTest, WithoutAnAnswerTheEndCodeGoesToTheMenuCommand) {
  dialogtest::SUserSteps user;
  // No picker is installed in this test, so the request has no answer and the single step is the
  // whole run.
  user.steps = {[](HWND) { TheTriggerEditorDlg()->PickLocation(); }};
  user.Install();
  bool changed = false;
  EXPECT_EQ(EditorCommandTargets().RunTriggerEditor(&changed), kTriggerEditorPlaceLocation);
  EXPECT_EQ(user.next, user.steps.size());
  // The waiting location stays in the text, unfilled.
  EXPECT_NE(std::string(g_pTriggerEditorData->GetDialog()->scenario.GetText()).find("'UnknownLocation'"),
            std::string::npos);
}


// Two lines wait for a location: the pick goes into the one it was asked
// from (the line last edited), not into the first of the text.
TEST_F(EditorTriggerEditorRunTest, APickGoesIntoTheLineItWasAskedFrom) {
  // The line to be filled is the second one, so a plain replacement of the first 'UnknownLocation'
  // would change MoveTo and fail the checks below.
  g_pTriggerEditorData->GetDialog()->scenario =
      "trigger_start Trigger: \"Move\"\naction_start \"Action\"\nMoveTo 'UnknownLocation'\naction_end "
      "\"Action\"\ntrigger_end Trigger: \"Move\"\ntrigger_start Trigger: \"Back\"\naction_start "
      "\"Action\"\nWalkTo 'UnknownLocation'\naction_end \"Action\"\ntrigger_end Trigger: \"Back\"\n";
  SetTriggerMapPicker(&PickFord);
  std::string selected;
  dialogtest::SUserSteps user;
  user.steps = {[](HWND) {
                  CTriggerEditorDlg* dialog = TheTriggerEditorDlg();
                  ASSERT_NE(dialog->scenarioText, nullptr);
                  // What the word editing leaves when the designer clicks
                  // the second line's location.
                  dialog->scenarioText->SetBlock("WalkTo 'UnknownLocation'");
                  dialog->PickLocation();
                },
                [&](HWND dialog) {
                  CTriggerTreeCtrl* tree = TheTriggerEditorDlg()->GetScenarioTree();
                  ASSERT_NE(tree, nullptr);
                  if (HTREEITEM item = tree->GetSelectedItem()) selected = tree->GetItemText(item).Str();
                  dialogtest::Command(dialog, IDOK);
                }};
  user.Install();
  bool changed = false;
  EXPECT_EQ(EditorCommandTargets().RunTriggerEditor(&changed), kTriggerEditorClosed);
  EXPECT_EQ(user.next, user.steps.size());
  EXPECT_EQ(selected, "WalkTo 'Ford'");
  EXPECT_TRUE(changed);
  const std::string text = g_pTriggerEditorData->GetDialog()->scenario.GetText();
  // The other waiting line must be left as it was.
  EXPECT_NE(text.find("MoveTo 'UnknownLocation'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WalkTo 'Ford'\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ActiveItem"), std::string::npos) << text;
}

}  // namespace editortriggereditorrun
