// The trigger editor's files: read once per run, the catalogue required,
// the save-folder texts written back only when not empty.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorTriggerFiles.h"

namespace {

namespace fs = std::filesystem;

// Each call that changes something is noted as one line of text in calls, so a test can compare
// both the order and the content. The three text getters add no entry, which is why "stop" can be
// the last entry after a save.
class CRecordingTriggerEditor : public IEditorTriggerEditor {
 public:
  DWORD StartCore() override {
    calls.push_back("start");
    return XXX_OK;
  }
  void StopCore() override { calls.push_back("stop"); }
  void SetFolders(const char* data, const char* key) override {
    calls.push_back(std::string("folders ") + data);
    settingsKey = key;
  }
  DWORD ParseCommands(const std::string& text) override { return Read("commands", text); }
  DWORD ReadUserDefined(const std::string& text) override { return Read("user", text); }
  DWORD ReadMelee(const std::string& text) override { return Read("melee", text); }
  DWORD ReadCampaign(const std::string& text) override { return Read("campaign", text); }
  std::string UserDefinedText() override { return user; }
  std::string MeleeText() override { return melee; }
  std::string CampaignText() override { return campaign; }

  // The entry goes in before the result is chosen, so a file whose parse fails still shows in
  // calls. The comparison is of text, not of pointers, because failOn is a std::string.
  DWORD Read(const char* what, const std::string& text) {
    calls.push_back(std::string(what) + " " + text);
    return failOn == what ? XXX_E_FAIL : XXX_OK;
  }

  std::vector<std::string> calls;
  std::string settingsKey;
  std::string failOn;
  std::string user, melee, campaign;
};

class EditorTriggerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders are a global that the lines below overwrite, so they are kept first and put back
    // in TearDown.
    saved = g_EditorFolders;
    // The process id and the test's name keep test processes that run side by side out of each
    // other's files.
    folder = fs::temp_directory_path() / ("vorna-editor-trig-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "install");
    fs::create_directories(folder / "save");
    std::snprintf(g_EditorFolders.install, sizeof(g_EditorFolders.install), "%s/install/", folder.c_str());
    std::snprintf(g_EditorFolders.save, sizeof(g_EditorFolders.save), "%s/save/", folder.c_str());
    std::snprintf(g_EditorFolders.data, sizeof(g_EditorFolders.data), "%s/data/", folder.c_str());
    // Whether the files were read is remembered outside the fixture, so without this reset an
    // earlier test's load would make this one's do nothing.
    EditorResetTriggerFiles();
    SetEditorTriggerEditor(&editor);
  }
  void TearDown() override {
    // The registered pointer is to a member of this fixture, so it is taken back before the
    // fixture is destroyed.
    SetEditorTriggerEditor(nullptr);
    EditorResetTriggerFiles();
    g_EditorFolders = saved;
    fs::remove_all(folder);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next line runs. The folder must exist already.
  void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A file that is missing gives an empty text, the same as an empty file.
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  SEditorFolders saved{};
  fs::path folder;
  CRecordingTriggerEditor editor;
};

TEST_F(EditorTriggerFilesTest, ReadsEveryFileOncePerRun) {
  Put(folder / "install" / "commands.trig", "C");
  Put(folder / "save" / "userdefined.trig", "U");
  Put(folder / "save" / "meleetriggers.trig", "M");
  Put(folder / "save" / "campaigntriggers.trig", "K");
  ASSERT_EQ(EditorLoadTriggerFiles(), XXX_OK);
  const std::vector<std::string> expected = {"start", "folders " + folder.string() + "/data/", "commands C", "user U",
                                             "melee M", "campaign K"};
  EXPECT_EQ(editor.calls, expected);
  EXPECT_EQ(editor.settingsKey, "Software\\Duskmere\\Morventa Scenario Editor\\Trigger Editor\\Settings\\");
  EXPECT_EQ(EditorLoadTriggerFiles(), XXX_OK);
  // The second load succeeds without a single new call: the count stays at the six of the first.
  EXPECT_EQ(editor.calls.size(), expected.size());
}

TEST_F(EditorTriggerFilesTest, MissingCatalogueRefusesAndALaterCallTriesAgain) {
  EXPECT_EQ(EditorLoadTriggerFiles(), XXX_E_OPENFAILED);
  Put(folder / "install" / "commands.trig", "C");
  // Whatever the refused attempt noted is dropped, so the last entry can come from the second load
  // alone.
  editor.calls.clear();
  ASSERT_EQ(EditorLoadTriggerFiles(), XXX_OK);
  EXPECT_EQ(editor.calls.back(), "commands C");
}

TEST_F(EditorTriggerFilesTest, AMissingUserFileLeavesTheOthersRead) {
  Put(folder / "install" / "commands.trig", "C");
  Put(folder / "save" / "campaigntriggers.trig", "K");
  ASSERT_EQ(EditorLoadTriggerFiles(), XXX_OK);
  EXPECT_EQ(editor.calls.back(), "campaign K");
}

TEST_F(EditorTriggerFilesTest, ParseFailureIsReturned) {
  Put(folder / "install" / "commands.trig", "C");
  Put(folder / "save" / "meleetriggers.trig", "M");
  editor.failOn = "melee";
  EXPECT_EQ(EditorLoadTriggerFiles(), XXX_E_FAIL);
  // The second load reaching "commands" also shows that a failed load is not remembered as done;
  // otherwise it would return XXX_OK here.
  editor.failOn = "commands";
  EXPECT_EQ(EditorLoadTriggerFiles(), XXX_E_FAIL);
}

TEST_F(EditorTriggerFilesTest, WritesTheTextsThatAreNotEmpty) {
  Put(folder / "save" / "meleetriggers.trig", "old melee");
  editor.user = "user text";
  editor.campaign = "campaign text";
  ASSERT_EQ(EditorSaveTriggerFiles(), XXX_OK);
  EXPECT_EQ(Get(folder / "save" / "userdefined.trig"), "user text");
  // The editor's melee text is empty here, so the file from before must survive untouched.
  EXPECT_EQ(Get(folder / "save" / "meleetriggers.trig"), "old melee");
  EXPECT_EQ(Get(folder / "save" / "campaigntriggers.trig"), "campaign text");
  EXPECT_EQ(editor.calls.back(), "stop");
}

TEST_F(EditorTriggerFilesTest, AFolderThatCannotBeWrittenGivesTheCreateFailure) {
  // With the folder gone the file cannot be created, and the save must not make the folder itself.
  // The editor is stopped all the same.
  fs::remove_all(folder / "save");
  editor.melee = "melee";
  EXPECT_EQ(EditorSaveTriggerFiles(), kTriggerFileCreateFailed);
  EXPECT_FALSE(fs::exists(folder / "save"));
  EXPECT_EQ(editor.calls.back(), "stop");
}

TEST_F(EditorTriggerFilesTest, NoTriggerEditorReadsAndWritesNothing) {
  SetEditorTriggerEditor(nullptr);
  // No catalogue was put in place, so this would be XXX_E_OPENFAILED if a trigger editor were
  // registered.
  EXPECT_EQ(EditorLoadTriggerFiles(), XXX_OK);
  EXPECT_EQ(EditorSaveTriggerFiles(), XXX_OK);
  EXPECT_TRUE(fs::is_empty(folder / "save"));
}

}  // namespace
