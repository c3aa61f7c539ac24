// The trigger editor dialog on a display: a scenario of two groups, the
// "Basic Commands" catalogue open and the pointer resting on a line of the
// scenario tree, read off the screen and compared with its reference
// picture (made once and looked at; remade only with
// VORNA_EDITOR_GOLDEN_REMAKE=1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VornaTestPaths.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/dialogs/TriggerEditorDlg.h"
#include "editor/dialogs/tests/DialogPictures.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/mfc/MfcApp.h"
#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"

namespace triggereditordlgpicture {

// Hands the word on unchanged to the conversion that keeps it as written, so that the lines in the
// tree read exactly like the scenario text of the test.
int TrigPictureConvertAsWritten(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                                const NamedText& word, int& position, int mode) {
  return TriggerConvertWordAsWritten(output, catalogue, reader, word, position, mode);
}

class TriggerEditorDlgPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a display the test is skipped. Googletest still calls TearDown then, which is why
    // that method asks started_ before it undoes anything.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
    environment_.Start("vorna-trgpic", {"XDG_CONFIG_HOME", "HOME"});
    setenv("XDG_CONFIG_HOME", (environment_.Folder() + "/config").c_str(), 1);
    setenv("HOME", environment_.Folder().c_str(), 1);
    // Comes after both variables point to the test's own folder; TearDown does the same again
    // before it ends that environment.
    TriggerEditorSettings::ResetSettingsKey();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    // Reached after the desktop has started, since a failed ASSERT leaves SetUp. TearDown
    // therefore never stops a desktop that did not start.
    started_ = true;
    XxxSetMessageBoxAnswerer([](void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }, nullptr);
    SetTriggerConvertWord(&TrigPictureConvertAsWritten);
    previous_ = g_pTriggerEditorData;
    g_pTriggerEditorData = &data_;
  }
  void TearDown() override {
    if (!started_) return;
    dialogtest::SUserSteps::Remove();
    SetTriggerConvertWord(nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_pTriggerEditorData = previous_;
    // Messages still waiting are handled while the desktop exists; it is stopped two lines further
    // down.
    XxxTestPumpMessages();
    XxxMfcFreeTemporaryObjects();
    XxxStopDesktop();
    TriggerEditorSettings::ResetSettingsKey();
    environment_.Finish();
  }

  bool started_ = false;
  TriggerEditorData data_;
  TriggerEditorData* previous_ = nullptr;
  CTempFolderEnvironment environment_;
};

TEST_F(TriggerEditorDlgPictureTest, TwoGroupsTheOpenCatalogueAndAHoveredLineLookAsTheirReferencePicture) {
  data_.SetCommandCatalogueText(
      "FOLDER Basic\nFOLDER Conditions\nCONDITION\nGameTime\nCheck FLOAT\nFOLDER_END\n"
      "FOLDER Actions\nACTION\nDelay DWORD\nWriteText TEXT\nStartTriggerGroup TEXT\nFOLDER_END\nFOLDER_END\n");
  // One name to a line for the six tabs. "Attack" matches the group folder of the scenario below,
  // and "*Later" shows how a starred name looks on a tab.
  data_.GetStartGroupNames() = "Common\nAttack\n*Later\nD\nE\nF\n";
  data_.GetDialog()->scenario =
      "trigger_start Trigger: \"Intro\"\n"
      "condition_start AND \"Condition\"\n(GameTime) >= 5\ncondition_end AND \"Condition\"\n"
      "action_start \"Action\"\nDelay 4\nStartTriggerGroup \"Attack\"\naction_end \"Action\"\n"
      "trigger_end Trigger: \"Intro\"\n"
      "FOLDER_START Attack\nfolder_start ScenarioTriggers\n"
      "trigger_start Trigger: \"Strike\"\naction_start \"Action\"\nWriteText \"Now\"\naction_end \"Action\"\n"
      "trigger_end Trigger: \"Strike\"\n"
      "folder_end ScenarioTriggers\nFOLDER_END Attack\n";
  CTriggerEditorDlg dialog(&data_);
  SGoldenPicture shown;
  bool hovered = false;
  // (Put back where it was at the end: a program shown later on this
  // display must not find the pointer over its window.)
  struct SPointerBack {
    int x = 0, y = 0;
    // Must stay below x and y: members are initialised in the order of their declaration, and the
    // call writes the position into both. Declared first, its result would be overwritten by their
    // zeros.
    bool kept = XxxDesktopPointerOnScreen(&x, &y);
    // A destructor does the putting back, so it also happens when one of the ASSERT lines further
    // down leaves the test early.
    ~SPointerBack() {
      if (kept) XxxDesktopMovePointerOnScreen(x, y);
    }
  } pointerBack;
  dialogtest::SUserSteps user;
  user.steps = {[&](HWND window) {
    // A place and size of the test's own, inside any screen of the tests.
    dialog.MoveWindow(20, 20, 960, 640);
    CTriggerTreeCtrl& tree = *dialog.GetScenarioTree();
    tree.ExpandAll(TVE_EXPAND);
    dialog.GetCommandTree()->ExpandAll(TVE_EXPAND);
    // Takes the selection away, so that its highlight does not appear in the picture beside the
    // hovered word.
    tree.SelectItem(nullptr);
    XxxDesktopSettle(20);
    HTREEITEM line = nullptr;
    bool moved = false;
    for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem())
      if (tree.GetItemText(item).Str() == "Delay 4") line = item;
    CRect text;
    if (line != nullptr && tree.GetItemRect(line, &text, TRUE)) {
      // The pointer along the line until it rests on one of its words.
      LineWordEditor& words = TheLineWordEditor();
      // Starts 2 pixels inside the text and goes on in steps of 3 to a little beyond its right
      // edge, until the line editor reports a word under the pointer. The test needs no knowledge
      // of the font's widths that way.
      for (int x = text.left + 2; x < text.right + 20 && !hovered; x += 3) {
        // The move comes first in the "or", so it is carried out on every turn; with moved in
        // front, the first success would keep the pointer from moving again.
        moved = XxxDesktopMovePointer(tree.GetSafeHwnd(), x, text.top + text.Height() / 2) || moved;
        hovered = words.GetHoveredWord() != nullptr;
      }
      XxxDesktopSettle(10);
    }
    const std::string shot = std::string(VORNA_BUILD_DIR) + "/desktop-triggereditor." + std::to_string(getpid()) + ".tga";
    const bool taken = XxxDesktopScreenshot(window, shot.c_str());
    // An EXPECT and not an ASSERT: the step has to go on to the command that closes the dialog, or
    // the modal loop would not end.
    EXPECT_TRUE(taken);
    EXPECT_TRUE(moved);
    if (taken) GoldenReadTga(shot, &shown);
    std::remove(shot.c_str());
    dialogtest::Command(window, IDCANCEL);
  }};
  user.Install();
  dialog.DoModal();
  dialogtest::SUserSteps::Remove();
  EXPECT_EQ(user.next, user.steps.size());
  EXPECT_TRUE(hovered);
  // The dialog was sized to 960 by 640, so a much smaller picture means that the screenshot failed
  // or was not read. The comparison is not attempted then.
  ASSERT_GT(shown.width, 600);
  ASSERT_GT(shown.height, 400);
  dialogtest::ExpectReferencePicture(shown, "TriggerEditorDialog");
}

}  // namespace triggereditordlgpicture
