// The campaign editor run modally over the headless editor: its stage
// tree and stage menu, the catalogue it writes and reads back through the
// campaign package, the stages' identities across saves, the recent list,
// the question before a changed tree is dropped, and packages that cannot
// be read.
#include "editor/dialogs/CampaignEditorDlg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "VornaTestPaths.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tools/tests/ToolSession.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "game/gamefiles/CampaignFile.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/profile/PlayerProfile.h"
#include "game/settings/GameSessionLink.h"
#include "game/startup/StartupState.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "menus/CustomGameList.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32TreeView.h"

namespace fs = std::filesystem;
using dialogtest::Command;
using dialogtest::Text;

namespace {

// Compares the raw bytes of two identities, which is enough because a GUID has no padding between
// its fields.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// A GUID of zeros stands for "no identity given yet", which is how a stage that has never been
// saved is told from a saved one.
bool NoGuid(const GUID& a) { return SameGuid(a, GUID{}); }

// The stage menu as the user saw it: which commands were greyed, and the
// command chosen.
struct SStageMenus {
  // Returned for every menu shown until a test changes it, so two right clicks in a row run the
  // same command twice. Zero means the menu was closed without a choice, which lets a test look at
  // the greying alone.
  UINT choice = 0;
  // One map per menu shown, in the order shown.
  std::vector<std::map<UINT, bool>> greyed;
  // Static so that it can be registered as a plain callback; the fixture's object arrives through
  // the context pointer. The states are taken before the choice is returned, so they show the menu
  // as it stood before its command ran.
  static UINT Answer(void* context, HMENU menu, HWND, int, int) {
    auto* self = static_cast<SStageMenus*>(context);
    std::map<UINT, bool> states;
    // Walks the ids as one unbroken run from kStageAdd to kStageExport. The tests compare the
    // whole map with five named commands, so another id inside the run would make those
    // comparisons fail.
    for (UINT id = kStageAdd; id <= kStageExport; ++id)
      states[id] = (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    self->greyed.push_back(states);
    return self->choice;
  }
};
// Takes the menu log's lines and drops them.
void QuietMenu(void*, LPCSTR) {}

// The index counts from zero: 0 gives the first child, and 1 takes one step to its next sibling.
// With too few children the result is null, which the tests check before they use a deeper item.
HTREEITEM Child(CTreeCtrl& tree, HTREEITEM item, int index) {
  HTREEITEM child = tree.GetChildItem(item);
  for (int i = 0; i < index && child != nullptr; ++i) child = tree.GetNextSiblingItem(child);
  return child;
}

class CampaignEditorTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base class leaves just that function, so the failure has to be looked
    // for here before more is built on the session.
    if (HasFatalFailure()) return;
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // of one process share the name, so the folder is emptied before use as well as after it.
    folder_ = fs::temp_directory_path() / ("vorna-campaign-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    files_.Install();
    XxxSetMenuAnswerer(&SStageMenus::Answer, &menus_);
    XxxSetMenuLogger(&QuietMenu, nullptr);
    // With the first slot empty the dialog starts on an untitled campaign; a test that wants a
    // package opened at the start copies its path into recent_[0] before Run.
    std::memset(recent_, 0, sizeof recent_);
    // The contents are plain text, not scenarios: these tests pack the stage files but do not play
    // them. They lie in the folder where the tests save their campaigns, because stage paths are
    // written relative to the package.
    for (const char* name : {"Duel.scn", "Ford.scn", "Hill.scn", "Keep.scn"}) {
      std::ofstream(folder_ / name) << "stage bytes of " << name;
    }
  }
  // The answerer was given the address of menus_, so it is taken out while the fixture still
  // exists.
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    XxxSetMenuAnswerer(nullptr, nullptr);
    XxxSetMenuLogger(nullptr, nullptr);
    fs::remove_all(folder_);
    ToolSessionTest::TearDown();
  }
  // Builds the name alone; nothing is created on disk.
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // Runs the editor with the steps; the dialog object is handed to each.
  INT_PTR Run(std::vector<std::function<void(CCampaignEditorDlg&)>> steps) {
    // The dialog lives on this function's stack, and DoModal returns before it goes, so the steps
    // can hold it by reference. Each step itself is copied into its wrapper.
    CCampaignEditorDlg dialog(&recent_, nullptr);
    std::vector<std::function<void(HWND)>> wrapped;
    for (auto& step : steps) wrapped.push_back([&dialog, step](HWND) { step(dialog); });
    // A step that failed half-way leaves the dialog open: it is ended.
    wrapped.push_back([&dialog](HWND) {
      // Reached when no step before it closed the dialog, for instance when an ASSERT inside a
      // step returned from that step early. Without it the modal loop would have nothing left to
      // end it.
      ADD_FAILURE() << "the dialog was left open";
      dialog.EndDialog(IDABORT);
    });
    user_.steps = std::move(wrapped);
    // Starts again at the first step, since a test may call Run more than once.
    user_.next = 0;
    user_.Install();
    const INT_PTR result = dialog.DoModal();
    dialogtest::SUserSteps::Remove();
    // The guard step must be the single one left over. With one step from the test the list holds
    // two and next has to stop at 1; a guard that ran, or a step never reached, breaks the
    // equality.
    EXPECT_EQ(user_.next + 1, user_.steps.size()) << "steps left";
    return result;
  }
  // Selects the item and then sends the click inside its text. The messages are sent, not posted,
  // so the menu has been answered by SStageMenus and its command carried out by the time this
  // returns. The selection stays on the clicked item, which the checks of enabled fields rely on.
  static void RightClick(CCampaignEditorDlg& dialog, HTREEITEM item) {
    dialog.m_Tree.SelectItem(item);
    RECT place{};
    dialog.m_Tree.GetItemRect(item, &place, TRUE);
    // A point two pixels into the label and half-way down it, in the tree's client coordinates: a
    // label with left 20, top 0 and bottom 16 is clicked at (22, 8).
    const LPARAM at = MAKELPARAM(place.left + 2, (place.top + place.bottom) / 2);
    SendMessageA(dialog.m_Tree.GetSafeHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageA(dialog.m_Tree.GetSafeHwnd(), WM_RBUTTONUP, 0, at);
  }
  // Goes through the dialog's own close command, so a changed tree brings up the question first; a
  // test sets session.boxAnswers before calling this.
  static void Close(CCampaignEditorDlg& dialog) { Command(dialog.GetSafeHwnd(), kCampaignClose, 0); }
  // A package written by the package's own writer: the campaign, a stage
  // "A" with a sub-stage "A1" with a sub-stage "A1a", and a stage "B".
  void WriteThreeLevels(const std::string& path) {
    // Filled through the catalogue classes without the dialog, so that loading is tested against a
    // package the editor did not write. No stage is given a Type here, so a type found after a
    // save came from the editor.
    CCampaignEntry root;
    root.SetTitle("Tale");
    root.Desc = "The whole tale";
    root.Uuid = XxxNewGuid();
    CCampaignEntry* a = root.AddStage();
    a->SetTitle("A");
    a->Path = ".\\Duel.scn";
    a->Uuid = XxxNewGuid();
    CCampaignEntry* a1 = a->AddStage();
    a1->SetTitle("A1");
    a1->SetSubtitle("the first part");
    a1->Path = ".\\Ford.scn";
    a1->Uuid = XxxNewGuid();
    CCampaignEntry* a1a = a1->AddStage();
    a1a->SetTitle("A1a");
    // Written without the leading ".\" that the other stages have. The editor must show the same
    // kind of bare file name for both forms, and saving must bring this one to ".\Hill.scn".
    a1a->Path = "Hill.scn";
    a1a->Uuid = XxxNewGuid();
    CCampaignEntry* b = root.AddStage();
    b->SetTitle("B");
    b->Path = ".\\Keep.scn";
    b->Uuid = XxxNewGuid();
    CCampaignFile package;
    package.Open(path.c_str(), false);
    package.SyncStageFiles(root);
    ASSERT_EQ(package.WriteCatalogue(0, root, EditorFileAppInfo()), XXX_OK);
  }
  static void ReadBack(const std::string& path, CCampaignEntry& root) {
    // A new package object each time, so the checks see what is on disk and not what the writer
    // still holds.
    CCampaignFile package;
    package.Open(path.c_str(), true);
    // ASSERT needs a function returning void, which is why the catalogue comes back through the
    // parameter. A failure leaves just this helper; the calling test runs on with what root holds.
    ASSERT_EQ(package.ReadCatalogue(root), XXX_OK);
  }

  fs::path folder_;
  // Lent to the dialog by address. It outlives the dialog, so tests can read the list that was
  // written back after Run returns.
  EditorRecentList recent_;
  dialogtest::SUserSteps user_;
  // Holds the replies to the file dialogs, used up in order, and keeps each request for later
  // checks.
  dialogtest::SFileDialogs files_;
  SStageMenus menus_;
};

TEST_F(CampaignEditorTest, ANewCampaignOffersOnlySubStagesAndAStageOnlySiblings) {
  std::string title;
  std::string top;
  // Stays at -1 if the step stops before it counts, so that cannot be taken for a count of zero.
  int children = -1;
  const INT_PTR result = Run({[&](CCampaignEditorDlg& dialog) {
                                char caption[256] = "";
                                GetWindowTextA(dialog.GetSafeHwnd(), caption, sizeof caption);
                                title = caption;
                                HTREEITEM root = dialog.m_Tree.GetRootItem();
                                top = dialog.m_Tree.GetItemText(root).GetString();
                                menus_.choice = kStageAddSub;
                                RightClick(dialog, root);
                                HTREEITEM stage = dialog.m_Tree.GetChildItem(root);
                                // Inside a step an ASSERT returns from the lambda alone. The
                                // dialog is then still open, and the guard step in Run ends it.
                                ASSERT_NE(stage, nullptr);
                                // New items are not selected.
                                EXPECT_EQ(dialog.m_Tree.GetSelectedItem(), root);
                                // Shows the stage's menu without running a command, so the tree
                                // keeps the one stage that is counted below.
                                menus_.choice = 0;
                                RightClick(dialog, stage);
                                children = 0;
                                for (HTREEITEM c = dialog.m_Tree.GetChildItem(root); c; c = dialog.m_Tree.GetNextSiblingItem(c))
                                  ++children;
                                // A stage: the file is edited, the description not.
                                EXPECT_TRUE(dialogtest::Enabled(dialog.GetSafeHwnd(), kCampaignFile));
                                EXPECT_FALSE(dialogtest::Enabled(dialog.GetSafeHwnd(), kCampaignDescription));
                                dialog.m_Tree.SelectItem(root);
                                EXPECT_FALSE(dialogtest::Enabled(dialog.GetSafeHwnd(), kCampaignFile));
                                EXPECT_FALSE(dialogtest::Enabled(dialog.GetSafeHwnd(), kCampaignBrowse));
                                EXPECT_TRUE(dialogtest::Enabled(dialog.GetSafeHwnd(), kCampaignDescription));
                                // The added stage makes the tree changed, so closing asks; "No"
                                // drops the change and no file dialog is needed.
                                session.boxAnswers = {IDNO};
                                Close(dialog);
                              }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(title, "Minimalist campaign editor - Untitled");
  EXPECT_EQ(top, "Unnamed");
  EXPECT_EQ(children, 1);
  // One menu for the top item and one for the stage, in that order.
  ASSERT_EQ(menus_.greyed.size(), 2u);
  // The top item can have no siblings and cannot be deleted, so those two commands are greyed
  // there.
  const std::map<UINT, bool> onTop = {{kStageAdd, true}, {kStageAddSub, false}, {kStageRename, false},
                                      {kStageDelete, true}, {kStageExport, true}};
  // The reverse of the top item: a stage takes siblings and can be deleted, but the menu offers no
  // sub-stage under it. Deeper levels reach the tree from a loaded package, as the test of three
  // levels shows.
  const std::map<UINT, bool> onStage = {{kStageAdd, false}, {kStageAddSub, true}, {kStageRename, false},
                                        {kStageDelete, false}, {kStageExport, true}};
  EXPECT_EQ(menus_.greyed[0], onTop);
  EXPECT_EQ(menus_.greyed[1], onStage);
  // The changed tree was asked about.
  ASSERT_EQ(session.boxes.size(), 1u);
  EXPECT_EQ(session.boxes[0].text, "Save changes?");
  // The low four bits of a message box's type hold its button set. Masking them drops the icon
  // bits: 0x23, a question icon with Yes, No and Cancel, becomes 3.
  EXPECT_EQ(session.boxes[0].type & 0xFu, static_cast<UINT>(MB_YESNOCANCEL));
}

TEST_F(CampaignEditorTest, AStageMenuAddsAfterTheStageAndDeletesItWithItsChildren) {
  std::vector<std::string> labels;
  Run({[&](CCampaignEditorDlg& dialog) {
    CCampaignStageTree& tree = dialog.m_Tree;
    HTREEITEM root = tree.GetRootItem();
    menus_.choice = kStageAddSub;
    RightClick(dialog, root);
    RightClick(dialog, root);
    // Both new stages are called "Unnamed", so they are renamed to make the place of the next one
    // visible.
    tree.SetItemText(Child(tree, root, 0), "first");
    tree.SetItemText(Child(tree, root, 1), "last");
    // Adding from "first" must put the new stage between the two, not at the end.
    menus_.choice = kStageAdd;
    RightClick(dialog, Child(tree, root, 0));
    for (HTREEITEM c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c))
      labels.push_back(tree.GetItemText(c).GetString());
    menus_.choice = kStageDelete;
    // Index 1 is now the stage just added. The tree's count includes the top item: four items less
    // the deleted one leaves 3.
    RightClick(dialog, Child(tree, root, 1));
    labels.push_back(std::to_string(tree.GetCount()));
    session.boxAnswers = {IDNO};
    Close(dialog);
  }});
  EXPECT_EQ(labels, (std::vector<std::string>{"first", "Unnamed", "last", "3"}));
}

TEST_F(CampaignEditorTest, ALoadedCatalogueOfThreeLevelsIsShownAndSavedWithItsDepthAndIdentities) {
  const std::string path = Path("Tale.cmp");
  WriteThreeLevels(path);
  // Identities are made anew in WriteThreeLevels, so they are read from the package first to have
  // something to compare with.
  CCampaignEntry before;
  ReadBack(path, before);
  std::strcpy(recent_[0], path.c_str());
  std::vector<std::string> shown;
  std::string description;
  const INT_PTR result = Run({[&](CCampaignEditorDlg& dialog) {
    CCampaignStageTree& tree = dialog.m_Tree;
    HTREEITEM root = tree.GetRootItem();
    description = Text(dialog.GetSafeHwnd(), kCampaignDescription);
    HTREEITEM a1a = Child(tree, Child(tree, Child(tree, root, 0), 0), 0);
    ASSERT_NE(a1a, nullptr);
    // Each entry joins the label and the file from the item's record with a bar, as in
    // "A1|Ford.scn". The ".\" of the stored path is gone, and the top item has no file, which
    // gives "Tale|".
    for (HTREEITEM item : {root, Child(tree, root, 0), Child(tree, Child(tree, root, 0), 0), a1a, Child(tree, root, 1)})
      shown.push_back(std::string(tree.GetItemText(item).GetString()) + "|" + tree.GetRecord(item)->file.GetString());
    // Selecting a stage does not empty its description.
    tree.SelectItem(a1a);
    // Loading and moving the selection fill the dialog's fields; neither may count as a change by
    // the user.
    EXPECT_FALSE(dialog.IsModified());
    // The campaign already has its path from the load, so no file dialog answer was prepared.
    Command(dialog.GetSafeHwnd(), kCampaignSave, 0);
    Close(dialog);
  }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(description, "The whole tale");
  EXPECT_EQ(shown, (std::vector<std::string>{"Tale|", "A|Duel.scn", "A1|Ford.scn", "A1a|Hill.scn", "B|Keep.scn"}));
  // No boxes at all: loading and saving raised no error, and closing after the save asked nothing.
  EXPECT_TRUE(session.boxes.empty());
  CCampaignEntry after;
  ReadBack(path, after);
  ASSERT_EQ(after.GetStageCount(), 2);
  const CCampaignEntry* a1a = after.GetStage(0)->GetStage(0)->GetStage(0);
  ASSERT_NE(a1a, nullptr);
  EXPECT_STREQ(a1a->GetTitle(), "A1a");
  // Stored as the bare "Hill.scn" at the start, and given the ".\" by the save.
  EXPECT_STREQ(a1a->Path.GetText(), ".\\Hill.scn");
  EXPECT_STREQ(after.GetStage(0)->GetStage(0)->GetSubtitle(), "the first part");
  EXPECT_STREQ(after.Desc.GetText(), "The whole tale");
  EXPECT_TRUE(SameGuid(after.Uuid, before.Uuid));
  EXPECT_TRUE(SameGuid(after.GetStage(0)->Uuid, before.GetStage(0)->Uuid));
  EXPECT_TRUE(SameGuid(a1a->Uuid, before.GetStage(0)->GetStage(0)->GetStage(0)->Uuid));
  EXPECT_TRUE(SameGuid(after.GetStage(1)->Uuid, before.GetStage(1)->Uuid));
  // The package was first written without a type for this stage; the save set it from the ".scn"
  // of its file.
  EXPECT_EQ(after.GetStage(1)->Type, kCampaignScenarioStageType);
}

TEST_F(CampaignEditorTest, SavingTwiceKeepsEveryIdentityAndANewStageGetsOneOnce) {
  const std::string path = Path("Tale.cmp");
  WriteThreeLevels(path);
  CCampaignEntry before;
  ReadBack(path, before);
  std::strcpy(recent_[0], path.c_str());
  GUID firstNew{};
  GUID secondNew{};
  Run({[&](CCampaignEditorDlg& dialog) {
    menus_.choice = kStageAdd;
    // Adding after the stage at index 1 makes the new one index 2, which is where the checks after
    // the save look for it.
    RightClick(dialog, Child(dialog.m_Tree, dialog.m_Tree.GetRootItem(), 1));
    HTREEITEM added = Child(dialog.m_Tree, dialog.m_Tree.GetRootItem(), 2);
    ASSERT_NE(added, nullptr);
    dialog.m_Tree.SelectItem(added);
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, "Keep.scn");
    // Inserting a stage gives it no identity; that comes with the first save.
    EXPECT_TRUE(NoGuid(dialog.m_Tree.GetRecord(added)->uuid));
    ASSERT_TRUE(dialog.Save());
    firstNew = dialog.m_Tree.GetRecord(added)->uuid;
    // The second save must find the identity stored in the tree's record and keep it. A new one at
    // each save would cut the link to progress that players have already made.
    ASSERT_TRUE(dialog.Save());
    secondNew = dialog.m_Tree.GetRecord(added)->uuid;
    Close(dialog);
  }});
  EXPECT_FALSE(NoGuid(firstNew));
  EXPECT_TRUE(SameGuid(firstNew, secondNew));
  CCampaignEntry after;
  ReadBack(path, after);
  ASSERT_EQ(after.GetStageCount(), 3);
  EXPECT_TRUE(SameGuid(after.Uuid, before.Uuid));
  EXPECT_TRUE(SameGuid(after.GetStage(0)->Uuid, before.GetStage(0)->Uuid));
  EXPECT_TRUE(SameGuid(after.GetStage(1)->Uuid, before.GetStage(1)->Uuid));
  EXPECT_TRUE(SameGuid(after.GetStage(2)->Uuid, firstNew));
  // The new identity must also differ from the campaign's and from those of the older stages.
  for (const GUID& other : {after.Uuid, after.GetStage(0)->Uuid, after.GetStage(1)->Uuid})
    EXPECT_FALSE(SameGuid(other, firstNew));
}

TEST_F(CampaignEditorTest, TitlesAndSubtitlesAreCutOnSaveAndTheTypeFollowsTheFile) {
  const std::string path = Path("Cut.cmp");
  // The campaign is untitled, so its first save asks for a path; this is the one reply it needs.
  files_.answers = {{true, path, 0, {}}};
  // The lengths sit on both sides of the limits: 31 and 47 characters are kept whole, 32 and 48
  // are the first to lose one, and 40 and 60 lose more. The files cover a capital extension,
  // another extension and no file.
  const struct {
    size_t title;
    size_t subtitle;
    const char* file;
  } stages[] = {{31, 47, "Duel.SCN"}, {32, 48, "Ford.txt"}, {40, 60, ""}};
  Run({[&](CCampaignEditorDlg& dialog) {
    CCampaignStageTree& tree = dialog.m_Tree;
    HTREEITEM root = tree.GetRootItem();
    for (const auto& s : stages) {
      HTREEITEM item = tree.InsertStage(std::string(s.title, 't').c_str(), root);
      tree.SelectItem(item);
      SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignSubtitle, std::string(s.subtitle, 's').c_str());
      SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, s.file);
    }
    // The fixture did not make these two, and a save fails when a stage's file is missing, so they
    // must exist before Save. The stage with an empty file name needs none.
    std::ofstream(folder_ / "Duel.SCN") << "capital stage";
    std::ofstream(folder_ / "Ford.txt") << "text stage";
    ASSERT_TRUE(dialog.Save());
    Close(dialog);
  }});
  CCampaignEntry read;
  ReadBack(path, read);
  ASSERT_EQ(read.GetStageCount(), 3);
  // All three stages come back with 31 and 47 characters. Type 3 goes to "Duel.SCN", whose
  // extension matches in either case; the text file and the empty name get 0.
  const struct {
    size_t title, subtitle;
    int type;
    const char* path;
  } expected[] = {{31, 47, 3, ".\\Duel.SCN"}, {31, 47, 0, ".\\Ford.txt"}, {31, 47, 0, ""}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(read.GetStage(i)->GetTitle()), std::string(expected[i].title, 't'));
    EXPECT_EQ(std::string(read.GetStage(i)->GetSubtitle()), std::string(expected[i].subtitle, 's'));
    EXPECT_EQ(read.GetStage(i)->Type, expected[i].type);
  }
  EXPECT_STREQ(read.GetStage(0)->Path.GetText(), ".\\Duel.SCN");
}

// The functions under test take plain text, so neither the editor session nor a dialog is needed.
TEST(CampaignStageFields, TypePathAndFileFollowTheTable) {
  // "Duel.scnx" shows that the extension has to match whole, and "scn" that the dot is part of it;
  // both get type 0.
  const struct {
    const char* file;
    int type;
    const char* path;
  } cases[] = {{"Duel.SCN", 3, ".\\Duel.SCN"}, {"duel.scn", 3, ".\\duel.scn"}, {"Duel.scnx", 0, ".\\Duel.scnx"},
               {"scn", 0, ".\\scn"},           {"", 0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(CampaignStageType(c.file), c.type) << c.file;
    // An empty name has its type checked and then leaves the round trip below, where a name gains
    // the ".\" and loses it again.
    if (*c.file == 0) continue;
    EXPECT_EQ(CampaignStagePath(c.file), c.path) << c.file;
    EXPECT_EQ(CampaignStageFileOfPath(c.path), c.file) << c.file;
  }
  // Just a leading ".\" is taken off; a path with another folder in front stays as it is, and the
  // bare prefix leaves an empty name.
  EXPECT_EQ(CampaignStageFileOfPath("Maps\\Duel.scn"), "Maps\\Duel.scn");
  EXPECT_EQ(CampaignStageFileOfPath(".\\"), "");
  EXPECT_EQ(CampaignStageFileOfPath(""), "");
}

TEST_F(CampaignEditorTest, TheRecentListHoldsNineAndAReopenedFileMovesToTheFront) {
  // Fills all nine slots, c0 to c8, so the next new path must push one out.
  for (int i = 0; i < 9; ++i) std::snprintf(recent_[i], kEditorPathSize, "C:\\c%d.cmp", i);
  {
    // The dialog is never shown: the list can be handled without a window, and the paths need not
    // exist. The enclosing block ends the dialog's life before recent_ is read.
    CCampaignEditorDlg dialog(&recent_, nullptr);
    ASSERT_EQ(dialog.GetRecent().size(), 9u);
    // Matches c5.cmp although the case differs, so it moves rather than being added, and takes the
    // new spelling. The list is now C5, c0, c1, c2, c3, c4, c6, c7, c8.
    dialog.AddRecent("C:\\C5.CMP");
    EXPECT_EQ(dialog.GetRecent().size(), 9u);
    EXPECT_EQ(dialog.GetRecent()[0], "C:\\C5.CMP");
    EXPECT_EQ(dialog.GetRecent()[1], "C:\\c0.cmp");
    dialog.AddRecent("C:\\new.cmp");
    EXPECT_EQ(dialog.GetRecent().size(), 9u);
    EXPECT_EQ(dialog.GetRecent()[0], "C:\\new.cmp");
    // The new path went to the front and c8 fell off the end, which leaves c7 last.
    EXPECT_EQ(dialog.GetRecent()[8], "C:\\c7.cmp");
    // A path the shell's store cannot hold whole is not written back cut.
    dialog.AddRecent(std::string(kEditorPathSize, 'x'));
  }
  // The overlong path took the front of the dialog's list and pushed out c7, but was left out of
  // the store. The rest moved up: new, C5, c0, c1, c2, c3, c4, c6. That puts c6 at index 7 and
  // leaves index 8 empty.
  EXPECT_STREQ(recent_[0], "C:\\new.cmp");
  EXPECT_STREQ(recent_[1], "C:\\C5.CMP");
  EXPECT_STREQ(recent_[7], "C:\\c6.cmp");
  EXPECT_STREQ(recent_[8], "");
}

TEST_F(CampaignEditorTest, SaveThenLoadGivesTheSameTree) {
  const std::string path = Path("Round.cmp");
  // The first reply serves Save As and the second serves Open; both name the same file.
  files_.answers = {{true, path, 0, {}}, {true, path, 0, {}}};
  std::string saved;
  std::string loaded;
  Run({[&](CCampaignEditorDlg& dialog) {
    CCampaignStageTree& tree = dialog.m_Tree;
    HTREEITEM root = tree.GetRootItem();
    tree.SetItemText(root, "Round");
    // Has a line break in it, so the description must come through the catalogue with its lines
    // intact.
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignDescription, "line one\r\nline two");
    HTREEITEM one = tree.InsertStage("One", root);
    tree.SelectItem(one);
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignSubtitle, "first");
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, "Duel.scn");
    HTREEITEM two = tree.InsertStage("Two", root);
    tree.SelectItem(two);
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, "Ford.scn");
    Command(dialog.GetSafeHwnd(), kCampaignSaveAs, 0);
    saved = tree.Snapshot();
    Command(dialog.GetSafeHwnd(), kCampaignNew, 0);
    // Makes sure the tree really was replaced; otherwise the last comparison would hold even if
    // Open did nothing.
    EXPECT_NE(tree.Snapshot(), saved);
    Command(dialog.GetSafeHwnd(), kCampaignOpen, 0);
    loaded = tree.Snapshot();
    Close(dialog);
  }});
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(loaded, saved);
  // New, Open and Close each came when nothing was unsaved, so none of them may ask.
  EXPECT_TRUE(session.boxes.empty());
  EXPECT_EQ(files_.requests.size(), 2u);
  EXPECT_EQ(files_.requests[0].filter, "Vorna Campaign Files (.cmp)|*.cmp|");
}

TEST_F(CampaignEditorTest, CancelToTheQuestionKeepsTheEditorOpenAndYesSaves) {
  const std::string path = Path("Ask.cmp");
  // Used when "Yes" leads to a save of the untitled campaign; the cancelled close must not reach a
  // file dialog.
  files_.answers = {{true, path, 0, {}}};
  bool openAfterCancel = false;
  const INT_PTR result = Run({[&](CCampaignEditorDlg& dialog) {
                                dialog.m_Tree.InsertStage("Extra", dialog.m_Tree.GetRootItem());
                                session.boxAnswers = {IDCANCEL};
                                Close(dialog);
                              },
                              [&](CCampaignEditorDlg& dialog) {
                                // Runs as a second step because the cancelled close leaves the
                                // modal loop going. The tree must still count as changed, or the
                                // next close would not ask.
                                openAfterCancel = IsWindow(dialog.GetSafeHwnd()) && dialog.IsModified();
                                session.boxAnswers = {IDYES};
                                Close(dialog);
                              }});
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(openAfterCancel);
  // Two questions and nothing else, so the save after "Yes" reported no error.
  ASSERT_EQ(session.boxes.size(), 2u);
  CCampaignEntry read;
  ReadBack(path, read);
  ASSERT_EQ(read.GetStageCount(), 1);
  EXPECT_STREQ(read.GetStage(0)->GetTitle(), "Extra");
}

TEST_F(CampaignEditorTest, AMalformedCatalogueIsRefusedWithItsCodeAndTheTreeStays) {
  // A package of the game file kind whose catalogue is not one.
  const std::string bad = Path("Bad.cmp");
  {
    CMemoryStream image;
    image.OpenWrite(0x1000, 0x1000);
    CZlibPacker packer;
    // Uses the game file's own keys and packer, so the package itself opens and the failure comes
    // from its catalogue.
    CPackArchive archive(XxxGameFileKey1(), XxxGameFileKey2(), bad.c_str());
    archive.AddPacker(&packer);
    archive.SetDefaultPacker(&packer);
    archive.SetStream(&image);
    archive.ReadDirectory();
    const char garbage[] = "<Campaign><Stage><Title>cut";
    CMemoryStream input;
    // The array's closing zero is left out, so the entry holds just the text, which breaks off
    // inside a tag.
    input.OpenRead(garbage, static_cast<int>(sizeof garbage - 1));
    archive.AddFileFromMemory("Campaign.xml", &input, -1, nullptr);
    // Must come before the image's bytes are copied out, since it completes the archive in the
    // stream.
    archive.Flush();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog opens it.
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(image.GetBuffer()), image.GetSize());
  }
  std::strcpy(recent_[0], bad.c_str());
  std::string before;
  std::string after;
  Run({[&](CCampaignEditorDlg& dialog) {
    // The failed load from the recent list left a new campaign.
    EXPECT_EQ(dialog.GetCurrentPath(), "");
    EXPECT_TRUE(dialog.GetRecent().empty());
    // Puts something in the tree that a failed load could destroy; the two snapshots then show
    // whether it did.
    dialog.m_Tree.InsertStage("Kept", dialog.m_Tree.GetRootItem());
    before = dialog.m_Tree.Snapshot();
    EXPECT_FALSE(dialog.Load(bad, false));
    after = dialog.m_Tree.Snapshot();
    session.boxAnswers = {IDNO};
    Close(dialog);
  }});
  EXPECT_EQ(after, before);
  // The first box comes from the load at the start and the second from the explicit Load. The
  // question at closing follows them, so the count is given as a minimum.
  ASSERT_GE(session.boxes.size(), 2u);
  const std::string expected =
      "Error at loading " + bad + ".\n" + XxxGetErrorText(XXX_E_FAIL) + " (0x80048001)";
  EXPECT_EQ(session.boxes[0].text, expected);
  EXPECT_EQ(session.boxes[1].text, expected);
  EXPECT_NE(session.boxes[1].type & MB_ICONERROR, 0u);
  // The path that could not be loaded was also dropped from the list written back.
  EXPECT_STREQ(recent_[0], "");
}

TEST_F(CampaignEditorTest, AFileThatIsNoPackageIsRefusedAndAMissingStageFailsTheSave) {
  const std::string bad = Path("Text.cmp");
  std::ofstream(bad) << "just some text, not a package";
  const std::string target = Path("Out.cmp");
  files_.answers = {{true, target, 0, {}}};
  std::string before;
  std::string after;
  bool saved = true;
  Run({[&](CCampaignEditorDlg& dialog) {
    before = dialog.m_Tree.Snapshot();
    EXPECT_FALSE(dialog.Load(bad, false));
    after = dialog.m_Tree.Snapshot();
    HTREEITEM stage = dialog.m_Tree.InsertStage("Gone", dialog.m_Tree.GetRootItem());
    dialog.m_Tree.SelectItem(stage);
    // This name is not among the files the fixture wrote, so the save has no stage to pack.
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, "Missing.scn");
    saved = dialog.Save();
    session.boxAnswers = {IDNO};
    Close(dialog);
  }});
  EXPECT_EQ(after, before);
  EXPECT_FALSE(saved);
  // A failed save must not leave a package behind at the chosen path.
  EXPECT_FALSE(fs::exists(target));
  ASSERT_GE(session.boxes.size(), 2u);
  // rfind from position 0 tests whether the text starts with the given line. The reason after it
  // is left open, since it depends on what failed.
  EXPECT_EQ(session.boxes[0].text.rfind("Error at loading " + bad + ".\n", 0), 0u) << session.boxes[0].text;
  EXPECT_EQ(session.boxes[1].text.rfind("Error at saving " + target + ".\n", 0), 0u) << session.boxes[1].text;
}

TEST_F(CampaignEditorTest, APlayersProgressIsStillFoundAfterTheCampaignWasSavedAgain) {
  const std::string path = Path("Road.cmp");
  files_.answers = {{true, path, 0, {}}};
  Run({[&](CCampaignEditorDlg& dialog) {
    CCampaignStageTree& tree = dialog.m_Tree;
    for (const char* file : {"Duel.scn", "Ford.scn"}) {
      HTREEITEM stage = tree.InsertStage(file, tree.GetRootItem());
      tree.SelectItem(stage);
      SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, file);
    }
    ASSERT_TRUE(dialog.Save());
    Close(dialog);
  }});
  CCampaignEntry first;
  ReadBack(path, first);
  ASSERT_EQ(first.GetStageCount(), 2);
  // The player finished stage 1 of the campaign.
  CPlayerProfile profile;
  // Progress is kept for the campaign the stage belongs to.
  ASSERT_EQ(XxxCampaignOfNode(first.GetStage(0)), &first);
  CCampaignData* progress = profile.AddCampaignData(&first);
  ASSERT_NE(progress, nullptr);
  // Stages are counted from zero: 0 marks the first as finished, so the second is not yet.
  progress->StageCompleted = 0;
  ASSERT_TRUE(profile.IsStageCompleted(first.GetStage(0)));
  ASSERT_FALSE(profile.IsStageCompleted(first.GetStage(1)));
  // The designer opens the campaign again, changes a subtitle and saves.
  std::strcpy(recent_[0], path.c_str());
  // This run loads the package from recent_[0], so its save needs no further file dialog answer.
  Run({[&](CCampaignEditorDlg& dialog) {
    HTREEITEM stage = Child(dialog.m_Tree, dialog.m_Tree.GetRootItem(), 1);
    dialog.m_Tree.SelectItem(stage);
    SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignSubtitle, "the ford at dawn");
    ASSERT_TRUE(dialog.Save());
    Close(dialog);
  }});
  CCampaignEntry second;
  ReadBack(path, second);
  ASSERT_EQ(second.GetStageCount(), 2);
  EXPECT_STREQ(second.GetStage(1)->GetSubtitle(), "the ford at dawn");
  // The catalogue is a new object read from the rewritten package, so the profile can match it
  // just by what was saved. A changed campaign identity would lose the progress here.
  EXPECT_TRUE(profile.IsStageCompleted(second.GetStage(0)));
  EXPECT_FALSE(profile.IsStageCompleted(second.GetStage(1)));
  // With the first stage finished the second is open to the player, though not completed.
  EXPECT_TRUE(profile.IsStageReached(second.GetStage(1)));
}

// The game's side of the folders: the install and save folders given, the
// application records the game's own (filled as at its start-up).
class CFolderSessionLink : public IGameSessionLink {
 public:
  // The data folder gives the same answer as the install folder, and the profile folder the same
  // as the save folder. The test sets both strings with a closing "/".
  std::string GetInstallFolder() const override { return install; }
  std::string GetDataFolder() const override { return install; }
  std::string GetSaveFolder() const override { return save; }
  std::string GetProfileFolder() const override { return save; }
  std::string install, save;
};

// Reads in binary so that no line ends are changed. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A campaign of two stages saved here, in a single-player campaign folder
// of the game's save folder with its stage scenarios beside it: the game's
// campaign list finds it by its identity, the game's reader takes it as a
// campaign with both stages present and reads stage 1's scenario from the
// package, and that scenario, given to the game's headless runner, plays.
TEST_F(CampaignEditorTest, TheGameListsASavedCampaignAndItsFirstStagePlays) {
  const fs::path save = folder_ / "save";
  const fs::path campaigns = save / "Campaign" / "Singleplayer";
  fs::create_directories(campaigns);
  fs::create_directories(folder_ / "install");
  // Real scenarios from the build tree, since this time the game has to read one and play it.
  const fs::path stages = fs::path(VORNA_BUILD_DIR) / "data-stage" / "Scenarios";
  for (const char* name : {"CinderFord.scn", "Sample.scn"}) {
    ASSERT_TRUE(fs::exists(stages / name)) << (stages / name);
    fs::copy_file(stages / name, campaigns / name);
  }
  const std::string path = (campaigns / "Road.cmp").string();
  files_.answers = {{true, path, 0, {}}};
  Run({[&](CCampaignEditorDlg& dialog) {
    CCampaignStageTree& tree = dialog.m_Tree;
    tree.SetItemText(tree.GetRootItem(), "Road");
    const std::pair<const char*, const char*> chosen[] = {{"The ford", "CinderFord.scn"}, {"The meadow", "Sample.scn"}};
    for (const auto& [title, file] : chosen) {
      HTREEITEM stage = tree.InsertStage(title, tree.GetRootItem());
      tree.SelectItem(stage);
      SetDlgItemTextA(dialog.GetSafeHwnd(), kCampaignFile, file);
    }
    ASSERT_TRUE(dialog.Save());
    Close(dialog);
  }});
  EXPECT_TRUE(session.boxes.empty());
  CCampaignEntry saved;
  ReadBack(path, saved);
  ASSERT_EQ(saved.GetStageCount(), 2);

  // The game's records of its own and the editor's programs, as its
  // start-up fills them; the folders this test's.
  const CXxxAppInfo keptApp = g_Startup.appInfo;
  // The start-up records are global to the test program. Copies are kept because ObtainAppInfo
  // overwrites both, and they are put back once the game's side has run.
  const CXxxAppInfo keptEditor = g_Startup.editorAppInfo;
  ObtainAppInfo();
  CFolderSessionLink link;
  link.install = (folder_ / "install").string() + "/";
  link.save = save.string() + "/";
  XxxSetGameSessionLink(&link);
  // Called once the new folders are in place, and again before they are withdrawn, so that a list
  // made for one set of folders is not used with another.
  CustomGameForgetOwnFiles();
  char identity[64] = {};
  XxxFormatGuid(saved.Uuid, identity, sizeof identity);
  const std::string listed = CustomGameOwnFile(2, identity);
  CCampaignEntry catalogue;
  CGameFile campaign;
  bool scenarioMissing = true, gameFileMissing = true, campaignMissing = true;
  // Stage index -1 asks for the campaign as a whole; the second load passes 0 for its first stage.
  // Both results are kept in locals and checked further down.
  const DWORD read = campaign.Load(path.c_str(), nullptr, kGameFileScenario, -1, false, &catalogue, &scenarioMissing,
                                   &gameFileMissing, &campaignMissing, true);
  const bool isCampaign = campaign.IsCampaign();
  const bool sameIdentity = SameGuid(campaign.GetCampaignUuid(), saved.Uuid);
  const std::vector<bool> present = campaign.GetStagePresence();
  CGameFile first;
  const DWORD stageRead = first.Load(path.c_str(), nullptr, kGameFileScenario, 0, false, &catalogue, &scenarioMissing,
                                     &gameFileMissing, &campaignMissing, true);
  const bool fromPackage = first.IsScenarioFromCampaign();
  // The stage's scenario as the game takes it out of the package.
  std::string stageBytes;
  CGameFileArchive reader;
  // An exception becomes a test failure here, so the lines that put the global state back still
  // run.
  try {
    reader.ReadArchiveHeader(path.c_str());
    reader.OpenBinaryEntry("CinderFord.scn", false);
    stageBytes.assign(reader.GetEntryBytes().begin(), reader.GetEntryBytes().end());
  } catch (CXxxException& e) {
    ADD_FAILURE() << "the package's stage does not read: " << std::hex << e.GetCode();
  }
  reader.Close();
  CustomGameForgetOwnFiles();
  // The link is a local object and must be withdrawn before the test returns. That is why no
  // ASSERT stands between setting it and this point: a failed one would leave the test at once,
  // with the global state still changed.
  XxxSetGameSessionLink(nullptr);
  g_Startup.appInfo = keptApp;
  g_Startup.editorAppInfo = keptEditor;

  std::error_code error;
  // Compares the files themselves, so differences in how the two paths are spelled do not matter.
  // The error code overload reports a missing file without throwing, and an empty answer is ruled
  // out first.
  EXPECT_TRUE(!listed.empty() && fs::equivalent(listed, path, error)) << "listed as \"" << listed << "\"";
  ASSERT_EQ(read, kGameFileLoaded) << std::hex << read;
  EXPECT_TRUE(isCampaign);
  EXPECT_TRUE(sameIdentity);
  ASSERT_EQ(catalogue.GetStageCount(), 2);
  EXPECT_STREQ(catalogue.GetStage(0)->GetTitle(), "The ford");
  EXPECT_STREQ(catalogue.GetStage(1)->GetTitle(), "The meadow");
  EXPECT_EQ(present, (std::vector<bool>{true, true}));
  EXPECT_EQ(stageRead, kGameFileLoaded) << std::hex << stageRead;
  EXPECT_TRUE(fromPackage);
  // Stops the test here unless the packed scenario equals its source byte for byte, so the run
  // below plays the same stage.
  ASSERT_EQ(stageBytes, FileBytes(stages / "CinderFord.scn"));

  // The first stage played headless by the game, among the user's own
  // scenarios, for a few hundred frames.
  const fs::path home = folder_ / "home";
  // The runner is given this home folder, and the scenario is named on the command line by its
  // file name alone, so it has to lie in the save folder below it.
  const fs::path scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
  fs::create_directories(scenarios);
  std::ofstream(scenarios / "RoadStage1.scn", std::ios::binary) << stageBytes;
  const auto [status, output] =
      editortest::RunGameProgram(home,
                                 {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "RoadStage1.scn",
                                  "-frames", "300"},
                                 300);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("simulate:"), std::string::npos) << output;
  // It ran to the last frame with the stage's two players.
  EXPECT_NE(output.find("\nstate 300: player 0 units "), std::string::npos) << output;
  EXPECT_NE(output.find("; player 1 units "), std::string::npos) << output;
}

}  // namespace
