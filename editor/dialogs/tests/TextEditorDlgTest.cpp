// The text editor and the import texts dialog, run modally on the headless
// records with a pump hook playing the user: the preselection and the
// chosen identifier, "Cancel" discarding, renames reaching the trigger
// lines, the line break markers in the edit field, the export pinned by
// hand-made files, and the import of a table and tree pair.
#include "editor/dialogs/tests/DialogPictures.h"
#include "editor/dialogs/TextEditorDlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/dialogs/ImportTextsDlg.h"
#include "editor/dialogs/RenameDlg.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "engine/tests/GoldenPicture.h"
#include "files/TextTable.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"

namespace texteditordlg {

namespace fs = std::filesystem;
// The byte that marks a line break in the edit texts; the tests put it directly before "\r\n". It
// stands apart from the literals because a hex escape takes in every hex digit behind it: written
// inline, "\xABB" would be one escape and not the marker followed by a B.
const std::string M(1, '\xAB');

// The texts of the message boxes in the order they were shown. The list is global because the
// answerer is a plain function without access to the fixture; SetUp empties it, so a test sees its
// own boxes alone.
std::vector<std::string> g_TextEditorBoxes;
// Answers a message box at once with IDOK instead of opening a window, so that a box raised inside
// a modal run does not wait for a user. The text is recorded; owner, caption and type are ignored.
int AnswerTextEditorBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_TextEditorBoxes.emplace_back(text);
  return IDOK;
}

// Reads in binary mode, so that line ends and single bytes reach the comparison as they are on
// disk. A file that cannot be opened gives an empty string and no error.
std::string ReadTextEditorFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string TextEditorFixture(const char* name) {
  return ReadTextEditorFile(VornaSourcePath((std::string("/editor/dialogs/tests/fixtures/") + name).c_str()));
}

// Owns the editor data for one test. Googletest builds a new fixture for each test, so texts,
// scenario and tree data start afresh, while the two editor globals point into this object between
// SetUp and TearDown.
class TextEditorDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_TextEditorBoxes.clear();
    XxxSetMessageBoxAnswerer(&AnswerTextEditorBox, nullptr);
    // The globals' former values are saved before they are redirected; TearDown needs them to
    // leave the process as it was found.
    previous = g_pTriggerEditorData;
    previousStore = g_pLanguageTextStore;
    g_pTriggerEditorData = &data;
    g_pLanguageTextStore = &data.GetLanguageTexts();
    // The parameter types matter to the renames: the argument of WriteLanguageText is a
    // LANGUAGETEXT and follows a renamed identifier, the argument of Delay is a DWORD and does
    // not.
    data.SetCommandCatalogueText("ACTION\nWriteLanguageText LANGUAGETEXT\nDelay DWORD\n");
    // The starting state of the tests: <N> parts the identifier from its text and <F><B> ends the
    // entry, so this gives Intro with "Hello" and Outro with "Bye". Saved() shows it as
    // "Intro=Hello;Outro=Bye;".
    Commit("Intro<N>Hello<F><B>Outro<N>Bye<F><B>");
    data.GetDialog()->scenario = "Trigger\nWriteLanguageText \"Intro\"\nDelay 4\n";
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    folder = fs::temp_directory_path() / ("vorna-texteditor-" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  // Takes out the hooks and puts the globals back while the data is still alive: the member is
  // destroyed after this method, and the globals must not point to it by then.
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_pTriggerEditorData = previous;
    g_pLanguageTextStore = previousStore;
    // With an error code passed in, remove_all reports a failure there instead of throwing, so a
    // folder that is already gone or cannot be removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    XxxMfcFreeTemporaryObjects();
  }
  // Sets the raw text data and the parsed store from the same string. Both are needed, since the
  // tests read them apart: GetTextData() shows the raw form and Saved() walks the store.
  void Commit(const char* texts) {
    data.SetTextData(texts);
    data.GetLanguageTexts().Load(texts);
  }
  // Runs the dialog with the steps, each given the dialog object.
  INT_PTR Run(TextEditorDlg& dialog, std::vector<std::function<void(TextEditorDlg&)>> steps) {
    // The hook's steps take a window handle, the tests' steps the dialog object, so each step is
    // wrapped. The wrapper holds a copy of the step and a reference to the dialog, which the
    // calling test keeps alive until DoModal has returned.
    dialogtest::SUserSteps user;
    for (auto& step : steps) {
      user.steps.push_back([&dialog, step](HWND) { step(dialog); });
    }
    user.Install();
    const INT_PTR result = dialog.DoModal();
    dialogtest::SUserSteps::Remove();
    // A dialog that closes too early leaves steps unplayed, and the expectations inside them would
    // be skipped unnoticed. Comparing the counter with the number of steps turns that into a
    // failure.
    EXPECT_EQ(user.next, user.steps.size());
    return result;
  }
  // Flattens the store into one string of "id=text;" pieces in the store's own order, so that a
  // single comparison covers identifiers, texts, order and the absence of further entries.
  std::string Saved() {
    CXxxString out;
    LanguageTextStore& store = data.GetLanguageTexts();
    for (const LanguageText* e = store.GetFirst(); e != nullptr; e = LanguageTextStore::GetNext(e)) {
      out.Append(e->id.GetText(), e->id.GetLength());
      out.Append("=", 1);
      out.Append(e->text.GetText(), e->text.GetLength());
      out.Append(";", 1);
    }
    return out.GetText();
  }
  static std::string Name(TextEditorDlg& dialog, HTREEITEM item) {
    return dialog.GetTree().GetItemText(item).Str();
  }
  static void Click(TextEditorDlg& dialog, int id) { dialogtest::Command(dialog.GetSafeHwnd(), id); }

  TriggerEditorData data;
  TriggerEditorData* previous = nullptr;
  LanguageTextStore* previousStore = nullptr;
  fs::path folder;
};

// An identifier that matches no text falls back to the root, and OK on the root answers "TEXT"
// rather than "Missing". OK also writes tree data where none was set: the identifiers, one to a
// line.
TEST_F(TextEditorDlgTest, AnUnknownPreselectionSelectsTheRootAndOkChoosesText) {
  TextEditorDlg dialog(&data);
  dialog.SetChosenId("Missing");
  const INT_PTR result = Run(dialog, {[](TextEditorDlg& d) {
                               TextEditorTreeCtrl& tree = d.GetTree();
                               EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
                               EXPECT_EQ(Name(d, tree.GetChildItem(tree.GetRootItem())), "Intro");
                               Click(d, kTextEditorOk);
                             }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(std::string(dialog.GetChosenId()), "TEXT");
  EXPECT_STREQ(data.GetTreeData().GetText(), "Intro\nOutro\n");
}

// The preselection ignores case: "outro" finds the item Outro and fills the edit field with its
// text. The answer after OK is the stored spelling and not the one passed in.
TEST_F(TextEditorDlgTest, APreselectedTextIsShownAndOkChoosesIt) {
  TextEditorDlg dialog(&data);
  dialog.SetChosenId("outro");
  Run(dialog, {[](TextEditorDlg& d) {
        EXPECT_EQ(Name(d, d.GetTree().GetSelectedItem()), "Outro");
        EXPECT_EQ(dialogtest::Text(d.GetSafeHwnd(), kTextEditorEdit), "Bye");
        Click(d, kTextEditorOk);
      }});
  EXPECT_EQ(std::string(dialog.GetChosenId()), "Outro");
}

// Three kinds of edit are made before Cancel: a changed text, a rename and a new entry. All must
// be gone afterwards, the list of renames must be empty, and the chosen identifier must be Intro
// again although its item was called Greeting in between.
TEST_F(TextEditorDlgTest, CancelRestoresTextsAndIdsAndLeavesTriggerLinesAlone) {
  TextEditorDlg dialog(&data);
  dialog.SetChosenId("Intro");
  const INT_PTR result = Run(dialog, {[](TextEditorDlg& d) {
                               SetDlgItemTextA(d.GetSafeHwnd(), kTextEditorEdit, "Changed");
                               TextEditorTreeCtrl& tree = d.GetTree();
                               EXPECT_TRUE(tree.ApplyRename(tree.GetSelectedItem(), "Greeting"));
                               tree.AddNewText(tree.GetRootItem());
                               // Checked inside the run to show that the edits did set the mark;
                               // otherwise the check for a clear mark after Cancel would prove
                               // nothing.
                               EXPECT_TRUE(d.GetData()->GetDialog()->modified);
                               Click(d, kTextEditorCancel);
                             }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Saved(), "Intro=Hello;Outro=Bye;");
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "Trigger\nWriteLanguageText \"Intro\"\nDelay 4\n");
  EXPECT_FALSE(data.GetDialog()->modified);
  EXPECT_EQ(std::string(dialog.GetChosenId()), "Intro");
  EXPECT_EQ(dialog.GetRenames().GetCount(), 0);
}

// The counterpart of the test above: a mark that was set before the opening survives Cancel. So
// Cancel puts back the earlier value and does not simply clear the mark.
TEST_F(TextEditorDlgTest, CancelKeepsTheTriggerEditorsOwnModifiedMark) {
  data.GetDialog()->modified = true;
  TextEditorDlg dialog(&data);
  Run(dialog, {[](TextEditorDlg& d) { Click(d, kTextEditorCancel); }});
  EXPECT_TRUE(data.GetDialog()->modified);
}

// Intro becomes B and then C, but the list holds one rename, Intro to C, because the trigger lines
// still say Intro until OK. Stored as two steps, the result would depend on the order in which
// they are applied. The "Intro" behind Delay stays, as that parameter is no language text.
TEST_F(TextEditorDlgTest, RenamesChainedBeforeOkReachTheTriggerLinesAsOne) {
  data.GetDialog()->scenario = "Trigger\nWriteLanguageText \"Intro\"\nDelay \"Intro\"\n";
  TextEditorDlg dialog(&data);
  dialog.SetChosenId("Intro");
  Run(dialog, {[](TextEditorDlg& d) {
        TextEditorTreeCtrl& tree = d.GetTree();
        EXPECT_TRUE(tree.ApplyRename(tree.GetSelectedItem(), "B"));
        EXPECT_TRUE(tree.ApplyRename(tree.GetSelectedItem(), "C"));
        EXPECT_EQ(d.GetRenames().GetCount(), 1);
        Click(d, kTextEditorOk);
      }});
  EXPECT_STREQ(data.GetDialog()->scenario.GetText(), "Trigger\nWriteLanguageText \"C\"\nDelay \"Intro\"\n");
  EXPECT_EQ(Saved(), "C=Hello;Outro=Bye;");
  EXPECT_STREQ(data.GetTextData().GetText(), "C<N>Hello<F><B>Outro<N>Bye<F><B>");
  EXPECT_EQ(std::string(dialog.GetChosenId()), "C");
}

// A double click ends the dialog as OK does: the typed text, the rename and the tree data are all
// committed. Intro, which was not touched, keeps its place and its text.
TEST_F(TextEditorDlgTest, ADoubleClickOnATextChoosesItAndCommitsAsOkDoes) {
  TextEditorDlg dialog(&data);
  const INT_PTR result = Run(dialog, {[](TextEditorDlg& d) {
                               TextEditorTreeCtrl& tree = d.GetTree();
                               HTREEITEM outro = tree.FindItemNamed("Outro");
                               tree.SelectItem(outro);
                               // The text is typed while the item is still called Outro and the
                               // rename follows, so the commit must bring the unsaved edit text
                               // over to the new name: "Last<N>Farewell".
                               SetDlgItemTextA(d.GetSafeHwnd(), kTextEditorEdit, "Farewell");
                               EXPECT_TRUE(tree.ApplyRename(outro, "Last"));
                               // The notification a tree control sends to its parent on a double
                               // click, built by hand. SendMessage returns after the handler has
                               // run, so a structure on the stack is enough.
                               NMHDR note{tree.GetSafeHwnd(), static_cast<UINT_PTR>(kTextEditorTree), NM_DBLCLK};
                               SendMessageA(d.GetSafeHwnd(), WM_NOTIFY, kTextEditorTree, reinterpret_cast<LPARAM>(&note));
                             }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(std::string(dialog.GetChosenId()), "Last");
  EXPECT_STREQ(data.GetTextData().GetText(), "Intro<N>Hello<F><B>Last<N>Farewell<F><B>");
  EXPECT_STREQ(data.GetTreeData().GetText(), "Intro\nLast\n");
}

// Closing the window also gives IDCANCEL and restores the texts, yet it differs from Cancel in one
// point: the modified mark set by the edits stays set.
TEST_F(TextEditorDlgTest, ClosingTheWindowDiscardsTheTextsButKeepsTheMark) {
  TextEditorDlg dialog(&data);
  dialog.SetChosenId("Intro");
  const INT_PTR result = Run(dialog, {[](TextEditorDlg& d) {
                               SetDlgItemTextA(d.GetSafeHwnd(), kTextEditorEdit, "Changed");
                               d.GetTree().AddNewText(d.GetTree().GetRootItem());
                               SendMessageA(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
                             }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Saved(), "Intro=Hello;Outro=Bye;");
  EXPECT_TRUE(data.GetDialog()->modified);
}

TEST_F(TextEditorDlgTest, TheEditorsOwnDialogAnswersTheIdentifierChosen) {
  dialogtest::SUserSteps user;
  // One step for each opening: the first run of the dialog ends with OK, the second with Cancel,
  // and the same hook serves both.
  user.steps = {[](HWND running) { dialogtest::Command(running, kTextEditorOk); },
                [](HWND running) { dialogtest::Command(running, kTextEditorCancel); }};
  user.Install();
  // OK answers the stored spelling, "Outro" for "outro". The cancelled opening further down hands
  // back the identifier exactly as it was passed, "intro".
  EXPECT_EQ(RunTextEditorDialog("outro"), "Outro");
  // The same object, kept with the data, between its openings.
  TextEditorDlg* kept = TheTextEditorDlg();
  // The dialog object belongs to the editor data and is reused; the pointer must be the same after
  // a second opening.
  EXPECT_EQ(kept, data.GetTextEditorPart());
  EXPECT_EQ(RunTextEditorDialog("intro"), "intro");
  EXPECT_EQ(TheTextEditorDlg(), kept);
}

TEST_F(TextEditorDlgTest, TheEditFieldKeepsItsLineBreaksMarked) {
  // The offsets used below count bytes: A is 0, the marker 1, the carriage return 2, the line feed
  // 3 and B 4. Offset 2 therefore lies between the marker and its line break.
  Commit(("Intro<N>A" + M + "\r\nB<F><B>").c_str());
  TextEditorDlg dialog(&data);
  dialog.SetChosenId("Intro");
  Run(dialog, {[](TextEditorDlg& d) {
        HWND edit = GetDlgItem(d.GetSafeHwnd(), kTextEditorEdit);
        // A character typed between the marker and its line break.
        SendMessageA(edit, EM_SETSEL, 2, 2);
        // A character put in at offset 2 would part the marker from its break. The field places it
        // behind the pair instead, so x ends up at offset 4, directly before B.
        SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
        EXPECT_EQ(dialogtest::Text(d.GetSafeHwnd(), kTextEditorEdit), "A" + M + "\r\nxB");
        DWORD from = 0, to = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // The caret follows the moved character: x occupies offset 4, so the caret stands at 5 and
        // the next key would continue behind it.
        EXPECT_EQ(to, 5u);
        // Enter at the end gets its marker.
        SendMessageA(edit, EM_SETSEL, 6, 6);
        SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("\r\n"));
        EXPECT_EQ(dialogtest::Text(d.GetSafeHwnd(), kTextEditorEdit), "A" + M + "\r\nxB" + M + "\r\n");
        Click(d, kTextEditorOk);
      }});
  EXPECT_EQ(std::string(data.GetLanguageTexts().GetText("Intro")), "A" + M + "\r\nxB" + M + "\r\n");
}

// The search ignores case and matches inside an identifier: "TRO" is found in Intro and then,
// starting from that selection, in Outro. A text found nowhere gives one message box, and the two
// hits before it give none.
TEST_F(TextEditorDlgTest, FindSelectsTheNextMatchingIdOrSaysSo) {
  TextEditorDlg dialog(&data);
  Run(dialog, {[](TextEditorDlg& d) {
                 SetDlgItemTextA(d.GetSafeHwnd(), kTextEditorFindEdit, "TRO");
                 Click(d, kTextEditorFind);
                 EXPECT_EQ(Name(d, d.GetTree().GetSelectedItem()), "Intro");
                 Click(d, kTextEditorFind);
                 EXPECT_EQ(Name(d, d.GetTree().GetSelectedItem()), "Outro");
                 SetDlgItemTextA(d.GetSafeHwnd(), kTextEditorFindEdit, "zzz");
                 Click(d, kTextEditorFind);
                 Click(d, kTextEditorCancel);
               }});
  EXPECT_EQ(g_TextEditorBoxes, (std::vector<std::string>{"zzz string not found!"}));
}

TEST_F(TextEditorDlgTest, ExportWritesTheHandMadeTableAndTreeBesideTheScenario) {
  // The texts carry the two things an export can easily spoil: a marked line break and a byte
  // above 0x7F. Both files are compared byte by byte with fixtures, so a change in layout or
  // encoding shows up here.
  Commit(("Intro<N>Hello" + M + "\r\nWorld<F><B>Lost<N>caf\xE9<F><B>").c_str());
  data.GetDialog()->scenario = "Trigger\nWriteLanguageMessageDelayed 0 \"Intro\"\n";
  TextEditorDlg dialog(&data);
  // Lost stands outside the folder, so the .trig file must hold an item inside a folder as well as
  // one at the top level.
  ASSERT_EQ(dialog.SetTreeData("folder_start Quests\nIntro\nfolder_end Quests\nLost\n"), 0);
  data.GetDialog()->modified = true;
  // The scenario path gives the folder and the base name; the export writes Map.xml and Map.trig
  // beside it.
  ASSERT_TRUE(dialog.Export((folder / "Map.scn").string().c_str()));
  EXPECT_EQ(ReadTextEditorFile(folder / "Map.xml"), TextEditorFixture("TextEditorExport.xml"));
  EXPECT_EQ(ReadTextEditorFile(folder / "Map.trig"), TextEditorFixture("TextEditorExport.trig"));
  // The trigger editor's mark stays as it was.
  EXPECT_TRUE(data.GetDialog()->modified);
  EXPECT_TRUE(g_TextEditorBoxes.empty());
}

// No tree data is set here, so the .trig file falls back to a plain list of identifiers. The
// extension is cut off whatever its length: "Map.scenario" leads to "Map.xml", and no file is made
// under the scenario's own name.
TEST_F(TextEditorDlgTest, ExportWithoutTreeDataListsTheIdsAndAnyExtensionIsReplaced) {
  TextEditorDlg dialog(&data);
  ASSERT_TRUE(dialog.Export((folder / "Map.scenario").string().c_str()));
  EXPECT_TRUE(fs::exists(folder / "Map.xml"));
  EXPECT_EQ(ReadTextEditorFile(folder / "Map.trig"), "Intro\nOutro\n");
  EXPECT_FALSE(fs::exists(folder / "Map.scenario"));
}

// The parent folder does not exist and the export must not create it. One box is shown, naming the
// .xml and not the scenario path, and neither of the two files may be left behind.
TEST_F(TextEditorDlgTest, AnUnwritableFolderShowsTheErrorAndWritesNothing) {
  TextEditorDlg dialog(&data);
  data.GetDialog()->modified = false;
  const fs::path missing = folder / "missing" / "Map.scn";
  EXPECT_FALSE(dialog.Export(missing.string().c_str()));
  ASSERT_EQ(g_TextEditorBoxes.size(), 1u);
  EXPECT_EQ(g_TextEditorBoxes[0], "The file cannot be written: " + (folder / "missing" / "Map.xml").string());
  EXPECT_FALSE(fs::exists(folder / "missing"));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(data.GetDialog()->modified);
}

TEST_F(TextEditorDlgTest, TheImportDialogProposesTheScenariosXmlAndReadsTheHandMadePair) {
  // The pair is copied under a name that differs from the scenario's, and with an extension in
  // capitals. The import thus has to use the path typed into the dialog, and has to find
  // "Other.trig" beside "Other.XML".
  fs::copy_file(VornaSourcePath("/editor/dialogs/tests/fixtures/TextEditorImport.xml"), folder / "Other.XML");
  fs::copy_file(VornaSourcePath("/editor/dialogs/tests/fixtures/TextEditorImport.trig"), folder / "Other.trig");
  TextEditorDlg dialog(&data);
  dialog.SetScenarioPath((folder / "Untitled.scn").string().c_str());
  dialog.SetChosenId("Intro");
  std::string shown;
  // The steps are set up by hand and not through Run, because they play in two nested modal loops:
  // the first and the third get the text editor's window, the second the import dialog's.
  dialogtest::SUserSteps user;
  user.steps = {
      // Posted: the import dialog's own loop then plays the next step.
      [](HWND editor) {
        PostMessageA(editor, WM_COMMAND, MAKEWPARAM(kTextEditorImport, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, kTextEditorImport)));
      },
      [&](HWND running) {
        // The proposed path is kept before the step overwrites it, and compared after the run:
        // "Untitled.scn" must have become "Untitled.xml" in the same folder.
        shown = dialogtest::Text(running, kImportTextsPath);
        EXPECT_EQ(SendMessageA(GetDlgItem(running, kImportTextsAppend), BM_GETCHECK, 0, 0), BST_CHECKED);
        SetDlgItemTextA(running, kImportTextsPath, (folder / "Other.XML").string().c_str());
        // BM_SETCHECK changes the one button it is sent to and does not clear its neighbour, so
        // Append is cleared and Overwrite set by hand.
        SendMessageA(GetDlgItem(running, kImportTextsAppend), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(GetDlgItem(running, kImportTextsOverwrite), BM_SETCHECK, BST_CHECKED, 0);
        dialogtest::Command(running, IDOK);
      },
      [&](HWND editor) {
        TextEditorTreeCtrl& tree = dialog.GetTree();
        HTREEITEM imported = tree.GetChildItem(tree.GetRootItem());
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(tree.GetItemText(imported).Str(), "Imported");
        dialogtest::Command(editor, kTextEditorOk);
      },
  };
  user.Install();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  dialogtest::SUserSteps::Remove();
  EXPECT_EQ(user.next, 3u);
  EXPECT_EQ(shown, (folder / "Untitled.xml").string());
  // Overwritten: the translations, marked; "te." and foreign entries left out.
  EXPECT_EQ(Saved(), "Hint=Beeil dich;Intro=Hello" + M + "\r\nWorld;");
  // The tree follows the .trig file, where Intro comes before Hint, while the store lists Hint
  // before Intro. The two orders are independent of each other.
  EXPECT_STREQ(data.GetTreeData().GetText(), "folder_start Imported\nIntro\nHint\nfolder_end Imported\n");
}

// The import dialog is made without an editor behind it, which is enough as the path is checked
// first. Although the step presses OK, the missing file ends the dialog with IDCANCEL after one
// box, and the store is untouched.
TEST_F(TextEditorDlgTest, AMissingTableIsReportedAndNothingIsImported) {
  CImportTextsDlg import(nullptr, nullptr);
  const std::string missing = (folder / "None.xml").string();
  dialogtest::SUserSteps user;
  user.steps = {[&](HWND running) {
    SetDlgItemTextA(running, kImportTextsPath, missing.c_str());
    dialogtest::Command(running, IDOK);
  }};
  user.Install();
  EXPECT_EQ(import.DoModal(), IDCANCEL);
  EXPECT_EQ(g_TextEditorBoxes, (std::vector<std::string>{"The file cannot be found: " + missing}));
  EXPECT_EQ(Saved(), "Intro=Hello;Outro=Bye;");
}

TEST_F(TextEditorDlgTest, AppendingGivesTheFirstNewItemAUniqueNameAndKeepsTheOldOne) {
  TextEditorDlg dialog(&data);
  const std::string table = TextEditorFixture("TextEditorImport.xml");
  Run(dialog, {[&](TextEditorDlg& d) {
        std::string error;
        // The argument after the tree text chooses between appending (true) and overwriting
        // (false). Here Intro exists already, so the incoming entry becomes "Intro#1" and goes to
        // the end of the tree, while the old Intro keeps "Hello".
        ASSERT_TRUE(ImportTextFiles(data, &d, table.data(), static_cast<int>(table.size()), "Intro\n", true, &error));
        TextEditorTreeCtrl& tree = d.GetTree();
        HTREEITEM first = tree.GetChildItem(tree.GetRootItem());
        EXPECT_EQ(Name(d, first), "Intro");
        EXPECT_EQ(Name(d, tree.LastItem()), "Intro#1");
        Click(d, kTextEditorOk);
      }});
  EXPECT_EQ(std::string(data.GetLanguageTexts().GetText("Intro")), "Hello");
  EXPECT_EQ(std::string(data.GetLanguageTexts().GetText("Intro#1")), "Hello" + M + "\r\nWorld");
}

TEST_F(TextEditorDlgTest, AMalformedTableIsRefusedWithTheReadersErrorAndChangesNothing) {
  const std::string broken = "<Workbook><Worksheet><Table><Row>";
  std::string expected;
  // The expected message is taken from the table reader itself, fed with the same bytes. The test
  // thus pins that the import passes the message on, not its wording.
  try {
    CTextTable table;
    table.LoadExcelXml(broken.data(), static_cast<int>(broken.size()), true);
  } catch (CXxxException& failure) {
    expected = failure.GetText();
  }
  // Guards the comparison below: had the reader accepted the broken table, both strings could be
  // empty and still agree.
  ASSERT_FALSE(expected.empty());
  std::string error;
  EXPECT_FALSE(ImportTextFiles(data, nullptr, broken.data(), static_cast<int>(broken.size()), "X\n", false, &error));
  EXPECT_EQ(error, expected);
  EXPECT_EQ(Saved(), "Intro=Hello;Outro=Bye;");
}

TEST_F(TextEditorDlgTest, ExportThenOverwritingImportRestoresStoreAndTree) {
  // The store lists Hint before Intro, the tree text has Intro in a folder and Hint after it. The
  // round trip has to bring back both orders.
  Commit(("Hint<N>Hurry<F><B>Intro<N>Hello" + M + "\r\nWorld<F><B>").c_str());
  TextEditorDlg dialog(&data);
  const std::string tree = "folder_start Quests\nIntro\nfolder_end Quests\nHint\n";
  dialog.SetTreeData(tree.c_str());
  ASSERT_TRUE(dialog.Export((folder / "Map.scn").string().c_str()));
  CXxxString before;
  data.GetLanguageTexts().Save(before);
  // Texts and tree are replaced in between, so whatever is found at the end can come from the two
  // exported files alone. "Other" must be gone as well, since the import overwrites.
  Commit("Other<N>x<F><B>");
  dialog.SetTreeData("Other\n");
  const std::string table = ReadTextEditorFile(folder / "Map.xml");
  std::string error;
  // The null pointer stands for the dialog: an import works on the editor data without an open
  // text editor.
  ASSERT_TRUE(ImportTextFiles(data, nullptr, table.data(), static_cast<int>(table.size()),
                              ReadTextEditorFile(folder / "Map.trig"), false, &error));
  CXxxString after;
  data.GetLanguageTexts().Save(after);
  EXPECT_STREQ(after.GetText(), before.GetText());
  EXPECT_EQ(std::string(data.GetTreeData().GetText()), tree);
}

// The name goes in and comes out through m_strName. OK replaces it by the text of the field; after
// Cancel it still holds "Old", although "Typed" was in the field.
TEST_F(TextEditorDlgTest, TheRenamePromptGivesTheNameOrCancels) {
  CRenameDlg rename;
  rename.m_strName = "Old";
  dialogtest::SUserSteps user;
  user.steps = {[](HWND running) {
    EXPECT_EQ(dialogtest::Text(running, kRenameEdit), "Old");
    SetDlgItemTextA(running, kRenameEdit, "New");
    dialogtest::Command(running, IDOK);
  }};
  user.Install();
  EXPECT_EQ(rename.DoModal(), IDOK);
  EXPECT_EQ(std::string(rename.m_strName), "New");
  CRenameDlg escaped;
  escaped.m_strName = "Old";
  dialogtest::SUserSteps cancel;
  cancel.steps = {[](HWND running) {
    SetDlgItemTextA(running, kRenameEdit, "Typed");
    dialogtest::Command(running, IDCANCEL);
  }};
  cancel.Install();
  EXPECT_EQ(escaped.DoModal(), IDCANCEL);
  EXPECT_EQ(std::string(escaped.m_strName), "Old");
}

TEST_F(TextEditorDlgTest, TheGroupRenameKeepsOneLeadingStarOnlyWhenItHadOne) {
  struct SCase {
    const char* group;
    const char* typed;
    const char* result;
  };
  // Stars at the front of the typed name are dropped, and one is put back if the group had one.
  // "*Main" with "**Renamed" gives "*Renamed", "Main" with the same input gives "Renamed", and
  // "*Main" with "Plain" gives "*Plain". So a rename can neither switch a group on nor off.
  const SCase cases[] = {{"*Main", "**Renamed", "*Renamed"}, {"Main", "**Renamed", "Renamed"},
                         {"*Main", "Plain", "*Plain"}};
  for (const SCase& c : cases) {
    CRenameGroupDlg rename(nullptr, &data);
    std::string shown;
    dialogtest::SUserSteps user;
    user.steps = {[&](HWND running) {
      shown = dialogtest::Text(running, kRenameGroupEdit);
      EXPECT_EQ(SendMessageA(GetDlgItem(running, kRenameGroupEdit), EM_GETLIMITTEXT, 0, 0), kRenameGroupLimit);
      SetDlgItemTextA(running, kRenameGroupEdit, c.typed);
      dialogtest::Command(running, IDOK);
    }};
    user.Install();
    EXPECT_EQ(rename.Run(c.group), IDOK);
    // The field shows the name without its star: "*Main" appears as "Main", and "Main" as it is.
    EXPECT_EQ(shown, std::string(c.group).substr(c.group[0] == '*' ? 1 : 0));
    EXPECT_STREQ(data.GetTriggerGroupName().GetText(), c.result);
  }
}

// The dialog as the records draw it, a folder tree with a two-line text
// selected, against the reference picture (made once and looked at;
// remade only with VORNA_EDITOR_GOLDEN_REMAKE=1).
TEST_F(TextEditorDlgTest, TheTextEditorLooksAsItsReferencePicture) {
  Commit(("Intro<N>Welcome to the ford." + M + "\r\nHold the bridge!<F><B>Hint<N>Hurry<F><B>Outro<N>Bye<F><B>").c_str());
  TextEditorDlg dialog(&data);
  dialog.SetTreeData("folder_start Quests\nIntro\nHint\nfolder_end Quests\nOutro\n");
  dialog.SetChosenId("Intro");
  SGoldenPicture picture;
  Run(dialog, {[&](TextEditorDlg& d) {
        HWND window = d.GetSafeHwnd();
        // Paint messages come after all others in a message queue, so dialog, tree and edit field
        // are painted at once here; a capture without that could show them half drawn.
        UpdateWindow(window);
        UpdateWindow(d.GetTree().GetSafeHwnd());
        UpdateWindow(GetDlgItem(window, kTextEditorEdit));
        dialogtest::CaptureDialogPicture(window, &picture);
        Click(d, kTextEditorCancel);
      }});
  // Stops before the comparison when no picture was captured, so that the failure names the cause.
  ASSERT_GT(picture.width, 0);
  dialogtest::ExpectReferencePicture(picture, "TextEditor");
}

}  // namespace texteditordlg
