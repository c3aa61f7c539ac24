// The main menu's load: whether the menu enables "Load", the one list of
// saved games and replays, the chosen file handed to the game's creation,
// and the box a refused file leaves for the menu.
#include <gtest/gtest.h>

#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/MainMenuLoad.h"
#include "game/dialogs/tests/FileDialogsTestSupport.h"
#include "game/phases/MainPhases.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "menus/FrontEnd.h"

namespace {

using filedialog_test::FileDialogFixture;

// Follows the main menu's load from the check for files to the creation of the game. OpenDialog()
// passes a creation callback to OpenMainMenuLoadDialog() and looks the dialog up on the active
// desktop; Choose() picks a row and runs the load handler, which calls the callback with the full
// path. A result of 0 accepts the file, an error code leaves a pending message box. The open
// dialog and that box live outside the fixture, so each test has to end without them.
class MainMenuLoadTest : public FileDialogFixture {
 protected:
  // Closes the dialog even when a failed assertion left it open, and does so before the base
  // fixture takes down what it set up.
  void TearDown() override {
    CloseMainMenuLoadDialog();
    ui::ReleaseFrontEnd();
    FileDialogFixture::TearDown();
  }
  // Gives null when there is no active desktop, no child named "LoadDialog", or one of another
  // type, so callers check the result before using it.
  static CLoadDialog* OpenDialog(MainMenuCreateGame create) {
    OpenMainMenuLoadDialog(std::move(create));
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    return desktop != nullptr ? dynamic_cast<CLoadDialog*>(desktop->FindChild("LoadDialog", true)) : nullptr;
  }
  // Loading ends the dialog, so the reference must not be used once this returns. A missing row
  // ends only this helper and nothing is loaded.
  static void Choose(CLoadDialog& dialog, const char* text) {
    CGuiFileList* list = dialog.GetList();
    const INT row = RowOf(list, text);
    ASSERT_GE(row, 0) << text;
    list->SelectRow(row);
    dialog.OnSelect(list, list->GetEntry(row));
    dialog.OnLoadButton(dialog.GetLoadButton());
  }
};

TEST_F(MainMenuLoadTest, LoadIsOfferedForASavedGameOrAReplayOnly) {
  struct Case {
    const char* what;
    const char* file;  // relative to the save folder
    bool offered;
  };
  // A file counts only with the right ending in the right folder: a .rep among the saves does not,
  // nor does a network save. The trailing slash in the last row asks for a folder, which must not
  // count although its name ends in .sav.
  const Case cases[] = {
      {"nothing", nullptr, false},
      {"a saved game", "Profile1/SavedGame/Singleplayer/a.sav", true},
      {"a saved game in capitals", "Profile1/SavedGame/Singleplayer/A.SAV", true},
      {"a replay", "Replay/LastReplay.rep", true},
      {"a network game's save", "Profile1/SavedGame/Multiplayer/m.sav", false},
      {"a replay among the saved games", "Profile1/SavedGame/Singleplayer/r.rep", false},
      {"another file", "Profile1/SavedGame/Singleplayer/notes.txt", false},
      {"a folder named as a save", "Profile1/SavedGame/Singleplayer/old.sav/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each row with empty folders, or the file of an earlier row would still make the load
    // available.
    std::filesystem::remove_all(m_Root);
    std::filesystem::create_directories(SingleFolder());
    std::filesystem::create_directories(MultiFolder());
    std::filesystem::create_directories(ReplayFolderPath());
    if (c.file != nullptr) {
      const std::string file = c.file;
      if (file.back() == '/') {
        std::filesystem::create_directories(m_Root / file);
      } else {
        Write(m_Root / file, "PREVIEW 1 sp x\n");
      }
    }
    EXPECT_EQ(HasMainMenuGameFiles(), c.offered);
  }
}

TEST_F(MainMenuLoadTest, TheListHoldsBothAndTheChosenReplayIsCreatedFromItsFolder) {
  PutSave(SingleFolder(), "evening.sav", "Evening");
  PutSave(ReplayFolderPath(), "LastReplay.rep", "");
  PutSave(MultiFolder(), "m.sav", "Match", 1, true);
  std::vector<std::string> created;
  // Returning 0 reports success, so no message box may be left behind.
  CLoadDialog* dialog = OpenDialog([&created](const char* path) {
    created.emplace_back(path);
    return DWORD{0};
  });
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsMainMenuLoadDialogOpen());
  std::vector<std::string> rows = Rows(dialog->GetList());
  std::sort(rows.begin(), rows.end());
  // One list holds the saves and the replays; the network save "Match" is missing from it.
  EXPECT_EQ(rows, (std::vector<std::string>{"Evening", "Last Replay"}));
  Choose(*dialog, "Last Replay");
  ASSERT_EQ(created.size(), 1u);
  // The replay's path leads to the replay folder, not to the saves' folder, so each row must keep
  // the folder it came from.
  EXPECT_TRUE(created[0].ends_with("Replay\\LastReplay.rep")) << created[0];
  EXPECT_FALSE(IsMainMenuLoadDialogOpen());
  EXPECT_FALSE(ui::HasPendingMessageBox());
  // The saved game the same way.
  dialog = OpenDialog([&created](const char* path) {
    created.emplace_back(path);
    return DWORD{0};
  });
  ASSERT_NE(dialog, nullptr);
  Choose(*dialog, "Evening");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_TRUE(created[1].ends_with("SavedGame\\Singleplayer\\evening.sav")) << created[1];
}

TEST_F(MainMenuLoadTest, ARefusedFileLeavesTheLoadBoxForTheMenuAndCloseCreatesNothing) {
  PutSave(SingleFolder(), "broken.sav", "Broken");
  int calls = 0;
  const auto refuse = [&calls](const char*) {
    ++calls;
    return DWORD{0x80048005u};
  };
  CLoadDialog* dialog = OpenDialog(refuse);
  ASSERT_NE(dialog, nullptr);
  // Close comes first, so the count of 0 shows that creation is not even tried without a chosen
  // file.
  dialog->OnClose(dialog->GetCloseButton());
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(IsMainMenuLoadDialogOpen());
  EXPECT_FALSE(ui::HasPendingMessageBox());

  dialog = OpenDialog(refuse);
  ASSERT_NE(dialog, nullptr);
  Choose(*dialog, "Broken");
  EXPECT_EQ(calls, 1);
  // The dialog goes even though creation failed; the error is left for the menu to show.
  EXPECT_FALSE(IsMainMenuLoadDialogOpen());
  ASSERT_TRUE(ui::HasPendingMessageBox());
  // The text belongs to the very code the callback returned, so that code must reach the box
  // unchanged.
  EXPECT_EQ(ui::GetPendingMessageText(), XxxGetErrorText(0x80048005u));
}

}  // namespace
