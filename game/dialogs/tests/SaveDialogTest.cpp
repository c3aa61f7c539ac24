// The save dialog and its wait box, and the save-replay dialog: the name
// box's rules, the overwrite and delete questions, the save request sent
// only after the box was drawn, the outcome shown with "OK", and the
// replay dialog that ends itself.
#include <gtest/gtest.h>

#include "core/errors/ErrorMessages.h"
#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/SaveDialog.h"
#include "game/dialogs/SaveReplayDialog.h"
#include "game/dialogs/tests/FileDialogsTestSupport.h"
#include "game/session/GameControl.h"
#include "gui/GuiInteraction.h"

namespace {

using filedialog_test::Facts;
using filedialog_test::FileDialogFixture;

// Collects the names a dialog reports through its result event. A null name is stored as "<null>",
// so it cannot pass for the empty name that reports a cancelled or failed save.
struct SaveResults {
  std::vector<std::string> names;
  INT On(CGameDialog*, const char* name) {
    names.emplace_back(name != nullptr ? name : "<null>");
    return 0;
  }
};

// The session's replay save, recorded.
class CReplayRecorder : public gamedialog_test::CMultiplayerSwitch {
 public:
  // Answers within the call itself, so a replay save has its outcome at once and needs no wait
  // box.
  DWORD SaveReplay(const char* name) override {
    names.emplace_back(name);
    return code;
  }
  std::vector<std::string> names;
  // The success code by default. The failure codes used in these tests have the top bit set.
  DWORD code = 0x00048000u;
};

class SaveDialogTest : public FileDialogFixture {
 protected:
  void SetUp() override {
    FileDialogFixture::SetUp();
    // The wait box gives up as failed once the game is no longer running, so the save tests need a
    // running game.
    RunGame(false);
  }
  // Sends the text as key events, so the box's character rules apply; SetGameDialogBoxText puts a
  // whole text in at once.
  static void Type(CGuiTextBox* box, const char* text) {
    GuiSetFocus(box);
    for (const char* p = text; *p != '\0'; ++p) {
      SGuiKeyEvent key;
      // The cast to BYTE keeps characters from 0x80 up from being sign-extended into large values.
      key.chCharacter = static_cast<BYTE>(*p);
      key.dwWideChar = static_cast<BYTE>(*p);
      box->OnKeyEvent(key, 1);
    }
  }
  static SGuiKeyEvent Key(DWORD key) {
    SGuiKeyEvent event;
    event.dwVirtualKey = key;
    return event;
  }
};

TEST_F(SaveDialogTest, TheNameBoxRefusesFolderAndExtensionCharacters) {
  CSaveDialog dialog;
  // The ten refused characters stand between the eleven letters, so exactly the letters must
  // remain. The dot is among them: an extension cannot be typed.
  Type(dialog.GetNameBox(), "a\\b/c:d*e?f\"g<h>i|j.k");
  EXPECT_EQ(GetGameDialogBoxText(dialog.GetNameBox()), "abcdefghijk");
}

TEST_F(SaveDialogTest, BlanksAndEmptyNames) {
  CSaveDialog dialog;
  dialog.SetVisible(true);
  dialog.Draw();
  EXPECT_TRUE(dialog.GetSaveButton()->IsDisabled());
  EXPECT_FALSE(dialog.GetNameBox()->IsMultiline());
  GuiSetFocus(dialog.GetNameBox());
  dialog.GetNameBox()->OnKeyEvent(Key(GAMEDIALOG_KEY_ENTER), 1);
  EXPECT_EQ(dialog.GetMessageBox(), nullptr);
  SetGameDialogBoxText(dialog.GetNameBox(), "   Dusk  ");
  // Drawing is what applies the rules to the text: it strips the leading blanks and sets the Save
  // button. The trailing blanks stay in the box, so that a name of several words can be typed, and
  // are dropped only from the file name.
  dialog.Draw();
  EXPECT_EQ(GetGameDialogBoxText(dialog.GetNameBox()), "Dusk  ");
  EXPECT_FALSE(dialog.GetSaveButton()->IsDisabled());
  EXPECT_EQ(dialog.GetRelativeName(), "Dusk.sav");
  EXPECT_TRUE(dialog.GetFullPath().ends_with("Singleplayer\\Dusk.sav"));
  SetGameDialogBoxText(dialog.GetNameBox(), "    ");
  dialog.Draw();
  EXPECT_TRUE(dialog.GetSaveButton()->IsDisabled());
}

TEST_F(SaveDialogTest, AnExistingNameAsksAndNoSavesNothing) {
  struct Case {
    const char* typed;
  };
  PutSave(SingleFolder(), "Dusk.sav", "");
  // "Dusk.sav" in the box (chosen from the list) is the same file.
  for (const char* typed : {"Dusk", "dusk", "Dusk.sav"}) {
    SCOPED_TRACE(typed);
    CSaveDialog dialog;
    dialog.SetVisible(true);
    SetGameDialogBoxText(dialog.GetNameBox(), typed);
    dialog.GetSaveButton()->Click();
    CGameMessageBox* box = dialog.GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName().GetText(), "SaveConfirmBox");
    EXPECT_EQ(box->GetText(), "Are you sure you want to overwrite existing file?");
    // Answer 1 is No in this box and 0 is Yes. After No the question goes, the dialog stays open
    // for another name and nothing is sent.
    box->m_ResultEvent.Broadcast<CCollectAll<INT>>(box, 1);
    EXPECT_EQ(dialog.GetMessageBox(), nullptr);
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_TRUE(Saves().empty());
  }
}

TEST_F(SaveDialogTest, ChoosingAListedSaveTakesItsOwnFileName) {
  // The last argument is the title shown in the list and differs from the file name. The title
  // comes from the save's contents, so it must not become the path to write to.
  PutSave(SingleFolder(), "Dusk.sav", "..\\..\\elsewhere");
  CSaveDialog dialog;
  CGuiFileList* list = dialog.GetList();
  const INT row = RowOf(list, "..\\..\\elsewhere");
  ASSERT_GE(row, 0);
  dialog.OnSelect(list, list->GetEntry(row));
  EXPECT_EQ(GetGameDialogBoxText(dialog.GetNameBox()), "Dusk");
  EXPECT_EQ(dialog.GetRelativeName(), "Dusk.sav");
}

TEST_F(SaveDialogTest, TheWaitBoxSendsAfterItsFirstDrawingAndShowsTheOutcome) {
  struct Case {
    DWORD code;
    std::string text;
    std::string reported;
  };
  // The error table knows one of the two failure codes.
  const PFN_XXXERRORTABLELOOKUP oldLookup = g_pfnXxxErrorTableLookup;
  // Returns null for other codes, and the dialog then falls back to "Save failed.". The key is
  // built by XxxErrorMessageKey, so the test does not depend on its format.
  g_pfnXxxErrorTableLookup = [](const char* key) -> const char* {
    char known[64];
    XxxErrorMessageKey(0x80048806u, known, sizeof(known));
    return std::string(key) == known ? "The file could not be found." : nullptr;
  };
  // The box shows the table's text for a code it knows. Just the success reports the file name; a
  // failure reports an empty one.
  const Case cases[] = {
      {0x00048000u, "Successfully saved.", "Evening.sav"},
      {0x80048806u, "The file could not be found.", ""},
      {0x8004880fu, "Save failed.", ""},
      {0x8badf00du, "Save failed.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Saves().clear();
    CSaveDialog dialog;
    SaveResults results;
    CGameFileDialogEventSink sink(&results, &SaveResults::On);
    dialog.m_ResultEvent.Add(&sink);
    dialog.SetVisible(true);
    Type(dialog.GetNameBox(), "Evening");
    dialog.GetNameBox()->OnKeyEvent(Key(GAMEDIALOG_KEY_ENTER), 1);
    // The cast tells the wait box from the overwrite question, which does not come up because no
    // "Evening.sav" exists.
    auto* box = dynamic_cast<CSavingMessageBox*>(dialog.GetMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "Saving, please wait...");
    for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) EXPECT_FALSE(box->HasButton(i));
    EXPECT_EQ(box->GetDialogFlags() & GAMEDIALOG_HOLD_GAME, 0u);
    EXPECT_TRUE(Saves().empty());
    // The first drawing sends the request; later ones only look for the result, so the list still
    // has one entry at the end.
    box->Draw();
    EXPECT_EQ(Saves(), (std::vector<std::string>{"Evening.sav"}));
    // Escape and Enter do not end the wait.
    box->OnKeyEvent(Key(GAMEDIALOG_KEY_ESCAPE), 1);
    box->OnKeyEvent(Key(GAMEDIALOG_KEY_ENTER), 1);
    box->Draw();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(box->IsAnswered());
    // Stands in for the session's answer. The box does not change until its next drawing picks the
    // result up.
    PostSaveResult(c.code);
    box->Draw();
    EXPECT_EQ(box->GetText(), c.text);
    EXPECT_TRUE(box->HasButton(1));
    EXPECT_STREQ(box->GetButton(1).GetText().GetText(), "OK");
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(Saves().size(), 1u);
    box->GetButton(1).Click();
    EXPECT_EQ(dialog.GetMessageBox(), nullptr);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(results.names, (std::vector<std::string>{c.reported}));
    // Closed boxes are only retired at first; this frees them before the next case.
    FlushRetiredGameObjects();
  }
  g_pfnXxxErrorTableLookup = oldLookup;
}

// The session's own answer: a save it refuses is shown as failed, never as
// saved.
TEST_F(SaveDialogTest, TheSessionsRefusalEndsTheWaitAsAFailure) {
  Saves().clear();
  CSaveDialog dialog;
  dialog.SetVisible(true);
  Type(dialog.GetNameBox(), "Evening");
  dialog.GetNameBox()->OnKeyEvent(Key(GAMEDIALOG_KEY_ENTER), 1);
  auto* box = dynamic_cast<CSavingMessageBox*>(dialog.GetMessageBox());
  ASSERT_NE(box, nullptr);
  box->Draw();
  ASSERT_EQ(Saves(), (std::vector<std::string>{"Evening.sav"}));
  // The recorder only noted the request, so the test calls the session itself, with a name it
  // refuses. No result is posted by hand: the refusal alone has to reach the waiting box.
  EXPECT_EQ(g_GameControl.SaveGame("..\\Evening.sav", nullptr), static_cast<DWORD>(GAMECONTROL_E_BADSAVENAME));
  box->Draw();
  EXPECT_TRUE(box->IsAnswered());
  EXPECT_EQ(box->GetText(), "Save failed.");
  box->GetButton(1).Click();
  FlushRetiredGameObjects();
}

TEST_F(SaveDialogTest, AWaitWithoutAnswerEndsWhenTheGameIsLeft) {
  struct Case {
    DWORD set;
    DWORD clear;
  };
  // Either change ends the wait: the leaving flag being set or the running flag being cleared.
  for (const Case& c : {Case{GAMECONTROL_FLAG_LEAVING, 0}, Case{0, GAMECONTROL_FLAG_RUNNING}}) {
    // Restores both flags, as the pass before has changed one of them.
    RunGame(false);
    SetFlags(GAMECONTROL_FLAG_LEAVING, false);
    CSavingMessageBox box("Evening.sav");
    box.SetMessage("Saving, please wait...", nullptr, nullptr, nullptr);
    box.Draw();
    // The first drawing sends, the second finds no answer and must go on waiting.
    box.Draw();
    EXPECT_FALSE(box.IsAnswered());
    if (c.set != 0) SetFlags(c.set, true);
    if (c.clear != 0) SetFlags(c.clear, false);
    box.Draw();
    EXPECT_TRUE(box.IsAnswered());
    EXPECT_EQ(box.GetText(), "Save failed.");
    EXPECT_TRUE(box.HasButton(1));
  }
}

TEST_F(SaveDialogTest, AnUnsafeNameIsNeverSent) {
  CSavingMessageBox box("..\\..\\x.sav");
  box.Draw();
  box.Draw();
  EXPECT_TRUE(Saves().empty());
  EXPECT_TRUE(box.IsAnswered());
  // The top bit marks a failure: the box ends by itself with an error, with no session involved.
  EXPECT_NE(box.GetResult() & 0x80000000u, 0u);
}

TEST_F(SaveDialogTest, DeleteAsksAndYesRemovesTheFile) {
  // Answer 1 is No and keeps the file, 0 is Yes and removes it from both the disk and the list.
  for (INT answer : {1, 0}) {
    PutSave(SingleFolder(), "Dusk.sav", "");
    CSaveDialog dialog;
    CGuiFileList* list = dialog.GetList();
    const INT row = RowOf(list, "Dusk");
    ASSERT_GE(row, 0);
    list->SelectRow(row);
    dialog.GetDeleteButton()->Click();
    CGameMessageBox* box = dialog.GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName().GetText(), "DeleteConfirmBox");
    box->m_ResultEvent.Broadcast<CCollectAll<INT>>(box, answer);
    EXPECT_EQ(std::filesystem::exists(SingleFolder() / "Dusk.sav"), answer != 0);
    EXPECT_EQ(RowOf(list, "Dusk") >= 0, answer != 0);
  }
}

// ---- the save-replay dialog ----------------------------------------------------

class SaveReplayDialogTest : public SaveDialogTest {
 protected:
  void SetUp() override {
    SaveDialogTest::SetUp();
    // Installed after the base set-up, so that the dialogs' replay saves reach the recorder.
    SetGameControlCalls(&m_Replays);
  }
  CReplayRecorder m_Replays;
};

TEST_F(SaveReplayDialogTest, ListsTheReplaysOfTheSaveFolder) {
  PutSave(SingleFolder(), "Game.sav", "A saved game");
  PutSave(ReplayFolderPath(), "Match.rep", "");
  // Created with new because the dialog retires itself on closing; the flush then destroys it, so
  // the test must not delete it.
  auto* dialog = new CSaveReplayDialog();
  EXPECT_EQ(Rows(dialog->GetList()), (std::vector<std::string>{"Match"}));
  EXPECT_STREQ(dialog->GetName().GetText(), "SaveRepDialog");
  EXPECT_STREQ(dialog->GetLayoutFile().GetText(), SAVEREPDIALOG_LAYOUT);
  EXPECT_STREQ(dialog->GetBindGroupName().GetText(), "SaveDialog");
  EXPECT_STREQ(dialog->GetExtension().GetText(), ".rep");
  // Overwriting asks first.
  SetGameDialogBoxText(dialog->GetNameBox(), "Match");
  dialog->GetSaveButton()->Click();
  ASSERT_NE(dialog->GetMessageBox(), nullptr);
  EXPECT_STREQ(dialog->GetMessageBox()->GetName().GetText(), "SaveConfirmBox");
  EXPECT_TRUE(m_Replays.names.empty());
  dialog->GetCloseButton()->Click();
  EXPECT_EQ(RetiredGameObjectCount(), 1u);
  FlushRetiredGameObjects();
  EXPECT_EQ(RetiredGameObjectCount(), 0u);
}

TEST_F(SaveReplayDialogTest, ASaveEndsTheDialogByItself) {
  struct Case {
    bool close;
    DWORD code;
    std::vector<std::string> saved;
    std::vector<std::string> reported;
    bool failedBox;
  };
  // A success reports the file name, Cancel saves nothing and reports an empty name, and a failure
  // reports an empty name after its box.
  const Case cases[] = {
      {false, 0x00048000u, {"Final.rep"}, {"Final.rep"}, false},
      {true, 0x00048000u, {}, {""}, false},
      {false, 0x8badf00du, {"Final.rep"}, {""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    m_Replays.names.clear();
    m_Replays.code = c.code;
    auto* dialog = new CSaveReplayDialog();
    SaveResults results;
    CGameFileDialogEventSink sink(&results, &SaveResults::On);
    dialog->m_ResultEvent.Add(&sink);
    dialog->SetVisible(true);
    SetGameDialogBoxText(dialog->GetNameBox(), "Final");
    if (c.close) {
      dialog->GetCloseButton()->Click();
    } else {
      dialog->GetSaveButton()->Click();
    }
    EXPECT_EQ(m_Replays.names, c.saved);
    if (c.failedBox) {
      CGameMessageBox* box = dialog->GetMessageBox();
      ASSERT_NE(box, nullptr);
      EXPECT_STREQ(box->GetName().GetText(), "SaveRepFailedBox");
      EXPECT_EQ(box->GetText(), "Save failed.");
      // The result is held back until the failure box is answered, and the dialog is not retired
      // before that.
      EXPECT_TRUE(results.names.empty());
      EXPECT_EQ(RetiredGameObjectCount(), 0u);
      box->GetButton(1).Click();
    }
    EXPECT_EQ(results.names, c.reported);
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_GE(RetiredGameObjectCount(), 1u);
    // The sink and its results are locals of this pass, so the event lets go of them before the
    // dialog is destroyed.
    dialog->m_ResultEvent.Clear();
    FlushRetiredGameObjects();
  }
}

}  // namespace
