// The program's shell over the trigger editor's data: the trigger files
// feed it, a scenario's trigger text is taken apart on load and put
// together for saving, and the shutdown lets it go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/errors/ResultCodes.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorTriggerFiles.h"
#include "editor/triggereditor/TriggerEditorData.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder tree and starts with no trigger editor data. The data then comes
// from one of two routes, the trigger files being loaded or the trigger editor's core being
// started, and the shell's calls are checked against it. The folders, the data pointer and the
// registered trigger editor are globals shared by the whole process, so set-up clears them and
// tear-down clears them again and puts the folders back.
class EditorProgramShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the global is overwritten below, as TearDown restores the folders from this
    // copy.
    saved = g_EditorFolders;
    // The process id and the test's name together keep test processes running side by side out of
    // each other's files.
    folder = fs::temp_directory_path() / ("vorna-editor-shell-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "install");
    fs::create_directories(folder / "save");
    // The folder strings end in a slash. The data folder is only named here, never created.
    std::snprintf(g_EditorFolders.install, sizeof(g_EditorFolders.install), "%s/install/", folder.c_str());
    std::snprintf(g_EditorFolders.save, sizeof(g_EditorFolders.save), "%s/save/", folder.c_str());
    std::snprintf(g_EditorFolders.data, sizeof(g_EditorFolders.data), "%s/data/", folder.c_str());
    DestroyTriggerEditorData();
    EditorResetTriggerFiles();
    SetEditorTriggerEditor(&triggerEditor);
  }
  void TearDown() override {
    // The registered pointer is to a member of this fixture, so it has to be withdrawn before the
    // fixture is destroyed.
    SetEditorTriggerEditor(nullptr);
    EditorResetTriggerFiles();
    DestroyTriggerEditorData();
    g_EditorFolders = saved;
    fs::remove_all(folder);
  }
  // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the statement,
  // so the file is complete when Put returns.
  void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A file that can't be opened reads as an empty string, which then fails the comparison with the
  // expected text.
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  SEditorFolders saved{};
  fs::path folder;
  CEditorProgramShell shell;
  CEditorTriggerEditor triggerEditor;
};

TEST_F(EditorProgramShellTest, TheTriggerFilesFeedTheDataAndTheShutdownWritesItBack) {
  Put(folder / "install" / kTriggerCommandsFile, "ACTION\nDelay DWORD\n");
  // This is the one file with CR LF line ends, so the missing CR can be followed through the load
  // and the save.
  Put(folder / "save" / kTriggerMeleeFile, "TRIGGER \"Melee\"\r\nACTION_START\r\n");
  Put(folder / "save" / kTriggerUserDefinedFile, "TRIGGER \"Mine\"\n");
  ASSERT_EQ(EditorLoadTriggerFiles(), XXX_OK);
  ASSERT_NE(g_pTriggerEditorData, nullptr);
  EXPECT_STREQ(g_pTriggerEditorData->GetCommandCatalogueText().GetText(), "ACTION\nDelay DWORD\n");
  // A new scenario starts with the melee text, its CR characters gone.
  EXPECT_EQ(shell.MeleeTriggerText(), "TRIGGER \"Melee\"\nACTION_START\n");
  EXPECT_EQ(triggerEditor.UserDefinedText(), "TRIGGER \"Mine\"\n");

  ASSERT_EQ(EditorSaveTriggerFiles(), XXX_OK);
  // Saving also releases the data, so nothing may use the pointer after this call.
  EXPECT_EQ(g_pTriggerEditorData, nullptr);
  // The file went in with "\r\n" and now holds "\n" alone, which shows that the save really
  // rewrote it.
  EXPECT_EQ(Get(folder / "save" / kTriggerMeleeFile), "TRIGGER \"Melee\"\nACTION_START\n");
  EXPECT_EQ(Get(folder / "save" / kTriggerUserDefinedFile), "TRIGGER \"Mine\"\n");
}

TEST_F(EditorProgramShellTest, AScenarioTextIsTakenApartOnLoadAndPutTogetherForSaving) {
  ASSERT_EQ(triggerEditor.StartCore(), XXX_OK);
  TriggerEditorData* first = g_pTriggerEditorData;
  // A second start keeps the data.
  ASSERT_EQ(triggerEditor.StartCore(), XXX_OK);
  EXPECT_EQ(g_pTriggerEditorData, first);

  // Three parts in one string: the trigger text up to <TEXTDATA>, the language texts (key "Intro",
  // text "Hello") and, after <TEXTEDITORTREEDATA>, the tree.
  const std::string stored =
      "TRIGGER \"T\"\n<TEXTDATA><TEMPEX_VERSION>Intro<N>Hello<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Intro\n";
  ASSERT_EQ(shell.TriggerLoadText(stored.c_str()), XXX_OK);
  EXPECT_STREQ(first->GetDialog()->scenario.GetText(), "TRIGGER \"T\"\n");
  EXPECT_STREQ(first->GetLanguageTexts().GetText("Intro").GetText(), "Hello");
  // Putting the parts together must give back the loaded string byte for byte.
  EXPECT_EQ(shell.TriggerStoreText(), stored);

  // An older text without sections gains them at the save; the texts of
  // the scenario before are gone.
  ASSERT_EQ(shell.TriggerLoadText("TRIGGER \"Old\"\n"), XXX_OK);
  EXPECT_EQ(shell.TriggerStoreText(),
            "TRIGGER \"Old\"\n<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>");

  // Clearing leaves an empty scenario text and tree.
  ASSERT_EQ(shell.TriggerLoadText(stored.c_str()), XXX_OK);
  shell.ClearTriggerEditor();
  // Clearing empties the contents but keeps the data object, so first can still be read here.
  EXPECT_STREQ(first->GetDialog()->scenario.GetText(), "");
  EXPECT_STREQ(first->GetTreeData().GetText(), "");
  EXPECT_FALSE(first->GetLanguageTexts().IsKnown("Intro", false, true));
}

TEST_F(EditorProgramShellTest, WithoutTheDataALoadFailsAndASaveStoresNothing) {
  // This test neither loads files nor starts the core, so the pointer is still null from SetUp.
  ASSERT_EQ(g_pTriggerEditorData, nullptr);
  EXPECT_EQ(shell.TriggerLoadText("TRIGGER \"T\"\n"), kEditorTriggerLoadFailed);
  EXPECT_EQ(shell.TriggerStoreText(), "");
  EXPECT_EQ(shell.MeleeTriggerText(), "");
  EXPECT_EQ(triggerEditor.ParseCommands("ACTION\n"), XXX_E_FAIL);
}

}  // namespace
