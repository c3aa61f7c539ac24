// The load dialog: what its list shows and refuses (hostile files among
// them), the choice it reports, the notice for a file gone meanwhile and
// the delete question; and the checks that keep its paths in the folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "VornaTestPaths.h"

#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/tests/FileDialogsTestSupport.h"
#include "gui/GuiInteraction.h"

namespace {

using filedialog_test::Facts;
using filedialog_test::FileDialogFixture;

// Runs CLoadDialog over real files in the fixture's folders, mostly with small "PREVIEW" texts in
// place of packed saves. Constructing the dialog reads the folder, so files and Facts() must be in
// place before that. A click then sets the chosen file, GetFullPath() shows it, and the load
// button reports it through m_ResultEvent to a sink that writes into Results. Questions and
// notices appear as the dialog's message box, which the tests answer by its button or by
// broadcasting its result. The two plain tests check the name, path and note functions without a
// dialog.
class LoadDialogTest : public FileDialogFixture {
 protected:
  // The handlers' results: the names reported.
  struct Results {
    std::vector<std::string> names;
    // Records null as "<null>", which keeps it apart from an empty name and avoids building a
    // string from a null pointer.
    INT On(CGameDialog*, const char* name) {
      names.emplace_back(name != nullptr ? name : "<null>");
      return 0;
    }
  };
  // Does both halves of a click: SelectRow() moves the selection, OnSelect() makes the row the
  // dialog's choice. A missing row ends only this helper, so the calling test goes on with the
  // failure recorded.
  void Click(CLoadDialog& dialog, const char* text) {
    CGuiFileList* list = dialog.GetList();
    const INT row = RowOf(list, text);
    ASSERT_GE(row, 0) << text;
    list->SelectRow(row);
    dialog.OnSelect(list, list->GetEntry(row));
  }
};

TEST(GameFileNames, BareNamesAndFolders) {
  struct Case {
    const char* name;
    bool bare;
  };
  // A bare name has no separator of either kind, no colon and no control character, 0x7f included.
  // Two dots in a row are refused anywhere, so "a..b" fails although it would not climb.
  const Case cases[] = {
      {"Evening.sav", true}, {"a", true},           {"", false},        {".", false},
      {"..", false},         {"..\\..\\x", false},  {"a/b", false},     {"a\\b", false},
      {"C:x", false},        {"/etc/passwd", false}, {"x\x01y", false},  {"x\x7fy", false},
      {"a..b", false},       {"Last Replay", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBareGameFileName(c.name), c.bare) << c.name;
  // The limit itself is still accepted; one character more is refused.
  EXPECT_TRUE(IsBareGameFileName(std::string(kGameFileNameMax, 'n').c_str()));
  EXPECT_FALSE(IsBareGameFileName(std::string(kGameFileNameMax + 1, 'n').c_str()));

  struct Inside {
    const char* path;
    bool inside;
  };
  // Both separators count and case is ignored. The folder alone is not inside itself, a
  // subfolder's file is, and any path that climbs out is refused. "/p/Savex/a.sav" shows that the
  // match must end at a separator, not just share the letters "/p/Save".
  const Inside paths[] = {
      {"/p/Save\\A.sav", true},          {"/P/SAVE/a.sav", true},          {"/p/Save/", false},
      {"/p/Save/../x.sav", false},       {"/p/Save/sub/../../x", false},   {"/p/Other/a.sav", false},
      {"/p/Save/sub/a.sav", true},       {"/p/Savex/a.sav", false},
  };
  for (const Inside& c : paths) EXPECT_EQ(IsPathInsideFolder(c.path, "/p/Save/"), c.inside) << c.path;
  EXPECT_TRUE(EndsWithNoCase("X.SAV", ".sav"));
  // Two letters give 2 x 2 = 4 masks, the first letter changing fastest. They let a case-sensitive
  // file search find each spelling.
  EXPECT_EQ(AnyCaseMask(".sa"), "*.sa,*.Sa,*.sA,*.SA");
  // The text has three characters and the ending four, so the comparison must give up before it
  // reaches in front of the text.
  EXPECT_FALSE(EndsWithNoCase("sav", ".sav"));
}

TEST_F(LoadDialogTest, ListsTheSavesOfTheGamesKindAndRefusesTheOthers) {
  struct Case {
    bool multiplayer;
    std::vector<std::string> rows;
  };
  // The number after the title decides the order first: rows with 1 stand above rows with 2. Equal
  // numbers go by title without regard to case, so "alpha" comes before "Bravo".
  PutSave(SingleFolder(), "b.sav", "Bravo", 2);
  PutSave(SingleFolder(), "a.sav", "alpha", 2);
  PutSave(SingleFolder(), "z.sav", "Zulu", 1);
  // An empty title normally shows the file's name, but LastReplay is shown as "Last Replay".
  PutSave(SingleFolder(), "LastReplay.sav", "", 1);
  // A save of the wrong kind is left out even in the folder that is being listed: this network
  // save here, and "Solo" among the multiplayer ones below.
  PutSave(SingleFolder(), "net.sav", "Network", 1, true);
  Write(SingleFolder() / "text.sav", "just some text\n");
  Write(SingleFolder() / "cut.sav", "PREVIEW 1");
  PutSave(SingleFolder(), "notes.txt", "Notes");
  std::filesystem::create_directories(SingleFolder() / "Old");
  PutSave(MultiFolder(), "m.sav", "Match", 1, true);
  PutSave(MultiFolder(), "s.sav", "Solo", 1);
  // The folder leads its list in brackets. The unreadable text.sav and cut.sav and the file
  // without the .sav ending give no row.
  const Case cases[] = {
      {false, {"[Old]", "Last Replay", "Zulu", "alpha", "Bravo"}},
      {true, {"Match"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multiplayer);
    // Set before the dialog is built, because the constructor picks the folder and fills the list.
    Facts().bMultiplayer = c.multiplayer;
    CLoadDialog dialog;
    EXPECT_EQ(Rows(dialog.GetList()), c.rows);
    const std::string folder = dialog.GetFolder().GetText();
    EXPECT_TRUE(folder.ends_with(c.multiplayer ? "SavedGame\\Multiplayer\\" : "SavedGame\\Singleplayer\\")) << folder;
    EXPECT_FALSE(dialog.GetNameBox()->IsVisible());
  }
}

TEST_F(LoadDialogTest, HostileFilesListOnlyAcceptableItemsAndNoPathLeavesTheFolder) {
  struct Case {
    std::string file;
    std::string preview;  // file contents
    std::string row;      // "" when refused
  };
  // The file name decides whether a file is listed, the title only what is shown. A control
  // character in the name refuses the file, while one in the title becomes "?". The first name has
  // 250 + 4 = 254 characters: short enough to create on common Linux file systems, yet refused.
  const Case cases[] = {
      {std::string(250, 'L') + ".sav", "PREVIEW 1 sp Long", ""},
      {"ctl\x01name.sav", "PREVIEW 1 sp Control", ""},
      {"cut.sav", "PREVIEW 1", ""},
      {"junk.sav", "\x89PNG\r\n", ""},
      {"climb.sav", "PREVIEW 1 sp ..\\..\\x", "..\\..\\x"},
      {"bell.sav", "PREVIEW 14 sp ring\x07here", "ring?here"},
      {"plain.sav", "PREVIEW 1 sp ", "plain"},
  };
  for (const Case& c : cases) Write(SingleFolder() / c.file, c.preview + "\n");
  CLoadDialog dialog;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    if (!c.row.empty()) expected.push_back(c.row);
  }
  std::vector<std::string> rows = Rows(dialog.GetList());
  // Both sides are sorted because this test is about which files are listed, not about their
  // order.
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  // The item shown as "..\..\x" loads its own file.
  Click(dialog, "..\\..\\x");
  // The path is built from the file's name, climb.sav, so the dots and backslashes in its title
  // never reach it.
  const std::string path = dialog.GetFullPath();
  EXPECT_TRUE(path.ends_with("Singleplayer\\climb.sav")) << path;
  EXPECT_TRUE(IsPathInsideFolder(path, dialog.GetFolder().GetText()));
}

TEST(UnreadableGameFiles, TheNoteCountsTheFilesLeftOutAndNamesTheFirstThree) {
  struct Case {
    std::vector<std::string> names;
    const char* note;
  };
  // The name has 45 + 4 = 49 characters, so the note cuts it and neither its end nor ".sav"
  // appears. In the expected text the first n after the backslash belongs to the line break.
  const std::string longName = std::string(45, 'n') + ".sav";
  // Names are sorted before the first three are taken: with five files a, b and c are named and 5
  // - 3 = 2 are left as "and 2 more". Exactly three files need no such ending. Each control byte
  // becomes one "?", and no files give an empty text.
  const Case cases[] = {
      {{}, ""},
      {{"cut.sav"}, "1 file left out, it cannot be read (damaged or empty):\ncut.sav"},
      {{"b.sav", "A.sav"}, "2 files left out, they cannot be read (damaged or empty):\nA.sav, b.sav"},
      {{"d.sav", "c.sav", "b.sav"}, "3 files left out, they cannot be read (damaged or empty):\nb.sav, c.sav, d.sav"},
      {{"e.rep", "d.sav", "c.sav", "b.sav", "a.sav"},
       "5 files left out, they cannot be read (damaged or empty):\na.sav, b.sav, c.sav and 2 more"},
      {{"ctl\x01\x7f.sav"}, "1 file left out, it cannot be read (damaged or empty):\nctl??.sav"},
      {{longName}, "1 file left out, it cannot be read (damaged or empty):\nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnreadableGameFilesText(c.names), c.note);
}

TEST_F(LoadDialogTest, DamagedSavedGamesAreNamedUnderTheListAndNeverListed) {
  // Made by hand from the packed archive's layout (docs/formats.md), read
  // by the game-file record itself: an empty file, one cut short inside
  // its header, and one whose directory lies past its end.
  SetGameFilePreviewReader(nullptr);
  // The data set's layout, which places the note and starts its label
  // afresh when the dialog is first shown.
  std::ifstream layout(VornaSourcePath("/data/gui/GameUi/LoadDialog.xml"), std::ios::binary);
  // The extra parentheses around the first iterator keep this line from being read as the
  // declaration of a function.
  const std::vector<BYTE> layoutBytes((std::istreambuf_iterator<char>(layout)), std::istreambuf_iterator<char>());
  // A layout file that could not be opened reads as empty, so this stops the test before an empty
  // layout is staged.
  ASSERT_FALSE(layoutBytes.empty());
  m_Files.Put(LOADDIALOG_LAYOUT, layoutBytes);
  // The length is passed because the text contains zero bytes; without it the string would end at
  // the first one. The same holds for the 8 in Broken.sav.
  const std::string magic("\xC0\x01\xB4\xB3\x02\x00\x00\x00\x02\x00\x00\x00", 12);
  Write(SingleFolder() / "Empty.sav", "");
  Write(SingleFolder() / "Cut.sav", magic);
  Write(SingleFolder() / "Broken.sav", magic + std::string("\x01\x00\x00\x00\xFF\xFF\x00\x00", 8) + "rest");
  // The dialog has two forms, and both must name the damaged files.
  for (const bool mainMenu : {false, true}) {
    SCOPED_TRACE(mainMenu ? "the main menu's list" : "the in-game list");
    CLoadDialog dialog(mainMenu);
    // The note is filled along with the list, before the layout is applied, so its text and
    // visibility have to survive this first showing.
    dialog.SetVisible(true);
    EXPECT_TRUE(Rows(dialog.GetList()).empty());
    CGuiLabel* note = dialog.GetUnreadableLabel();
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(note->GetName().GetText(), "UnreadableLbl");
    EXPECT_EQ(note->GetParent(), &dialog);
    EXPECT_EQ(dialog.FindChild("UnreadableLbl", false), note);  // the layout placed the program's label
    EXPECT_EQ(note->GetObjectRect().top, 340);
    EXPECT_TRUE(note->IsVisible());
    EXPECT_STREQ(note->GetText().GetText(),
                 "3 files left out, they cannot be read (damaged or empty):\nBroken.sav, Cut.sav, Empty.sav");
    // Nothing to choose: the load button finds no file to report.
    EXPECT_EQ(dialog.GetFullPath(), "");
  }
  // A replay among them is named in the main menu's list only, which lists
  // the replays' folder.
  Write(ReplayFolderPath() / "LastReplay.rep", magic);
  // Three saves and one replay make four files. Sorted by name the replay comes last, so it is the
  // one behind "and 1 more".
  CLoadDialog both(true);
  EXPECT_NE(std::string(both.GetUnreadableLabel()->GetText().GetText()).find("4 files"), std::string::npos);
  EXPECT_NE(std::string(both.GetUnreadableLabel()->GetText().GetText()).find("Broken.sav, Cut.sav, Empty.sav and 1 more"),
            std::string::npos);
}

TEST_F(LoadDialogTest, TheNoteIsHiddenWhileEveryFileReadsAndFollowsTheListsRefresh) {
  PutSave(SingleFolder(), "a.sav", "Alpha");
  PutSave(SingleFolder(), "b.sav", "Bravo");
  {
    // The block ends this dialog before the damaged file is written. A later dialog has to be
    // built to see that file, since the folder is read on construction.
    CLoadDialog dialog;
    EXPECT_FALSE(dialog.GetUnreadableLabel()->IsVisible());
    EXPECT_STREQ(dialog.GetUnreadableLabel()->GetText().GetText(), "");
  }
  Write(SingleFolder() / "cut.sav", "PREVIEW 1");
  CLoadDialog dialog;
  EXPECT_EQ(Rows(dialog.GetList()), (std::vector<std::string>{"Alpha", "Bravo"}));
  EXPECT_TRUE(dialog.GetUnreadableLabel()->IsVisible());
  // Deleting a readable one refreshes the list: the note stays and counts
  // the same file once.
  Click(dialog, "Alpha");
  dialog.GetDeleteButton()->Click();
  // Broadcasts the box's answer without pressing its button; 0 confirms the deletion. This makes
  // the dialog read the folder again.
  dialog.GetMessageBox()->m_ResultEvent.Broadcast<CCollectAll<INT>>(dialog.GetMessageBox(), 0);
  EXPECT_EQ(Rows(dialog.GetList()), (std::vector<std::string>{"Bravo"}));
  // A refresh that added to the earlier count would say 2 files here.
  EXPECT_STREQ(dialog.GetUnreadableLabel()->GetText().GetText(),
               "1 file left out, it cannot be read (damaged or empty):\ncut.sav");
}

TEST_F(LoadDialogTest, AFolderItemDisablesDeleteAndLeavesTheName) {
  PutSave(SingleFolder(), "a.sav", "Alpha");
  std::filesystem::create_directories(SingleFolder() / "Old");
  CLoadDialog dialog;
  dialog.SetVisible(true);
  Click(dialog, "Alpha");
  // Draws once between the click and the check, so the button is tested as it stands after a drawn
  // frame.
  dialog.Draw();
  EXPECT_FALSE(dialog.GetDeleteButton()->IsDisabled());
  EXPECT_EQ(GetGameDialogBoxText(dialog.GetNameBox()), "Alpha");
  // A folder is no file to delete or load, so only the delete button changes. The name and the
  // path still belong to Alpha, chosen before.
  Click(dialog, "[Old]");
  EXPECT_TRUE(dialog.GetDeleteButton()->IsDisabled());
  EXPECT_EQ(GetGameDialogBoxText(dialog.GetNameBox()), "Alpha");
  EXPECT_TRUE(dialog.GetFullPath().ends_with("\\a.sav"));
}

TEST_F(LoadDialogTest, MovingTheSelectionAfterAClickKeepsTheChosenFile) {
  PutSave(SingleFolder(), "a.sav", "Alpha");
  PutSave(SingleFolder(), "b.sav", "Bravo");
  PutSave(SingleFolder(), "c.sav", "Charlie");
  CLoadDialog dialog;
  Click(dialog, "Alpha");
  // Arrow keys move the selection through the selection event only.
  dialog.GetList()->SelectRow(RowOf(dialog.GetList(), "Charlie"));
  // Charlie is now the selected row, but OnSelect() was not called for it, so the choice is still
  // Alpha's file.
  EXPECT_TRUE(dialog.GetFullPath().ends_with("\\a.sav"));
  Results results;
  CGameFileDialogEventSink sink(&results, &Results::On);
  dialog.m_ResultEvent.Add(&sink);
  dialog.GetLoadButton()->Click();
  // The handler gets the bare file name, neither the row's title nor the full path.
  EXPECT_EQ(results.names, (std::vector<std::string>{"a.sav"}));
}

TEST_F(LoadDialogTest, CloseReportsAnEmptyNameAndEscapeReportsNothing) {
  PutSave(SingleFolder(), "a.sav", "Alpha");
  CLoadDialog dialog;
  Results results;
  CGameFileDialogEventSink sink(&results, &Results::On);
  dialog.m_ResultEvent.Add(&sink);
  dialog.SetVisible(true);
  // With no control focused, the Escape sent below does not depend on what the showing gave the
  // focus to.
  GuiSetFocus(nullptr);
  SGuiKeyEvent escape;
  escape.dwVirtualKey = GAMEDIALOG_KEY_ESCAPE;
  dialog.OnKeyEvent(escape, 1);
  EXPECT_FALSE(dialog.IsVisible());
  // Escape hides the dialog without a call to the sink, so an owner cannot count on a report for
  // each time the dialog goes away.
  EXPECT_TRUE(results.names.empty());
  dialog.SetVisible(true);
  // A file is chosen first, so the empty name below shows that Close drops the choice instead of
  // reporting it.
  Click(dialog, "Alpha");
  dialog.GetCloseButton()->Click();
  // The name is an empty string and not null, which Results would have recorded as "<null>".
  EXPECT_EQ(results.names, (std::vector<std::string>{""}));
}

TEST_F(LoadDialogTest, CapitalExtensionLoadsTheFileAsItIs) {
  PutSave(SingleFolder(), "X.SAV", "");
  CLoadDialog dialog;
  // The ending is cut from the shown name in capitals too.
  Click(dialog, "X");
  const std::string path = dialog.GetFullPath();
  // The path must keep the file's own spelling: on a case-sensitive file system "X.sav" would be
  // another file, and the load button would show the notice instead.
  EXPECT_TRUE(path.ends_with("Singleplayer\\X.SAV")) << path;
  Results results;
  CGameFileDialogEventSink sink(&results, &Results::On);
  dialog.m_ResultEvent.Add(&sink);
  dialog.GetLoadButton()->Click();
  EXPECT_EQ(results.names, (std::vector<std::string>{"X.SAV"}));
  EXPECT_EQ(dialog.GetMessageBox(), nullptr);
}

TEST_F(LoadDialogTest, AFileGoneMeanwhileGivesTheNoticeAndTheDialogStays) {
  PutSave(SingleFolder(), "a.sav", "Alpha");
  CLoadDialog dialog;
  Results results;
  CGameFileDialogEventSink sink(&results, &Results::On);
  dialog.m_ResultEvent.Add(&sink);
  dialog.SetVisible(true);
  Click(dialog, "Alpha");
  // The file goes after the choice and before the button, so the dialog has to look for it again
  // when "Load" is pressed.
  std::filesystem::remove(SingleFolder() / "a.sav");
  dialog.GetLoadButton()->Click();
  CGameMessageBox* box = dialog.GetMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->GetName().GetText(), "SaveNotFoundBox");
  EXPECT_EQ(box->GetText(), "The saved game file cannot be found");
  // A notice has no question to answer, so it has only the second button, labelled "OK".
  EXPECT_FALSE(box->HasButton(0));
  EXPECT_TRUE(box->HasButton(1));
  EXPECT_STREQ(box->GetButton(1).GetText().GetText(), "OK");
  // The notice does not hold the game by itself.
  EXPECT_EQ(box->GetDialogFlags() & GAMEDIALOG_HOLD_GAME, 0u);
  // Nothing is reported for the missing file, so the owner does not act on it and the player can
  // choose another.
  EXPECT_TRUE(results.names.empty());
  EXPECT_TRUE(dialog.IsVisible());
  box->GetButton(1).Click();
  EXPECT_EQ(dialog.GetMessageBox(), nullptr);
  EXPECT_TRUE(dialog.IsVisible());
}

TEST_F(LoadDialogTest, DeleteAsksAndYesRemovesTheFile) {
  struct Case {
    INT answer;
    bool removed;
  };
  // Answer 1 keeps the file and 0 deletes it. The files are written anew in each round, so both
  // rounds start from the same list.
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.answer);
    PutSave(SingleFolder(), "a.sav", "Alpha");
    PutSave(SingleFolder(), "b.sav", "Bravo");
    CLoadDialog dialog;
    Click(dialog, "Alpha");
    dialog.GetDeleteButton()->Click();
    CGameMessageBox* box = dialog.GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName().GetText(), "LoadDeleteConfirmBox");
    EXPECT_EQ(box->GetText(), "Are you sure you want to delete file?");
    box->m_ResultEvent.Broadcast<CCollectAll<INT>>(box, c.answer);
    EXPECT_EQ(dialog.GetMessageBox(), nullptr);
    EXPECT_EQ(std::filesystem::exists(SingleFolder() / "a.sav"), !c.removed);
    // RowOf() gives a negative number when there is no such row, so this checks that the list
    // follows the disk in both rounds.
    EXPECT_EQ(RowOf(dialog.GetList(), "Alpha") < 0, c.removed);
    // Only the chosen file may go; its neighbour stays whichever answer is given.
    EXPECT_TRUE(std::filesystem::exists(SingleFolder() / "b.sav"));
  }
}

}  // namespace
