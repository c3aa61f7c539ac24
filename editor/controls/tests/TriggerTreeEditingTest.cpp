// Editing in the trigger trees without a display: the drop rules, dropping
// and pasting, the context menus and their commands, the checks and renames
// of a confirmed text value and the choice of a data file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/controls/DataFileDialog.h"
#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "editor/controls/TriggerValueChecks.h"
#include "editor/controls/TriggerWordEditing.h"
#include "editor/controls/tests/TriggerWordFontsForTest.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/triggereditor/FpmMenu.h"
#include "editor/triggereditor/LanguageTextStore.h"
#include "editor/triggereditor/TriggerCommands.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32MessageBox.h"

namespace triggertreeediting {

// The boxes shown, answered with their default button.
std::vector<std::string> g_EditingBoxes;
// Stands in for the message box: it keeps the text in g_EditingBoxes, with a null text stored as
// an empty one, and returns at once so that no test waits for a user.
int EditingBoxAnswer(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_EditingBoxes.emplace_back(text != nullptr ? text : "");
  return IDOK;
}

// The last menu's entries ("text=command", grey entries "text=grey"),
// answered with the entry of g_EditingChoose.
std::vector<std::string> g_EditingShown;
// While this is empty no entry with a text matches, so the menu is answered with 0, as if it had
// been closed without a choice. Tests clear it when they only want to read the entries.
std::string g_EditingChoose;
// Counts the menus shown, which tells a menu that never opened from one that was answered with 0.
int g_EditingMenus = 0;
// Replaces the popup's tracking. It rewrites g_EditingShown on each call, so a test sees only the
// latest menu. The grey flag does not stop a match, so when a test chooses a grey entry and still
// expects nothing to happen, the refusal has to come from the menu code and not from this helper.
int EditingMenuAnswer(CFpmMenu& menu, int, int) {
  ++g_EditingMenus;
  g_EditingShown.clear();
  int chosen = 0;
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    const FpmMenuItem& item = menu.GetItem(i);
    // Separators are left out, so the expected lists hold only entries with a command or a grey
    // mark.
    if ((item.flags & kFpmSeparator) != 0) continue;
    const bool grey = (item.flags & kFpmGrey) != 0;
    g_EditingShown.push_back(item.text + "=" + (grey ? std::string("grey") : std::to_string(item.command)));
    if (item.text == g_EditingChoose) chosen = item.command;
  }
  return chosen;
}

std::string g_EditingRenamedFrom;
// Answers the rename question with a fixed name that already has the leading star, so the test can
// see that the name is stored as given.
bool EditingRenameAnswer(const std::string& name, std::string* newName) {
  g_EditingRenamedFrom = name;
  *newName = "*Defence";
  return true;
}

// Builds two trigger trees, a command catalogue and a clipboard tree below one parent window, and
// replaces the message box and the menu by the recorders above. The item handles are kept as
// members, so tests name their sources and targets directly. Tests that change a tree start from
// the same fresh content each time.
class TriggerTreeEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 500, nullptr,
                                  nullptr));
    m_Owner.window = &m_Parent;
    ASSERT_TRUE(m_A.Create(&m_Owner, 1001, kTriggerRoleTriggers));
    ASSERT_TRUE(m_B.Create(&m_Owner, 1002, kTriggerRoleTriggers));
    ASSERT_TRUE(m_C.Create(&m_Owner, 1010, kTriggerRoleCommands));
    ASSERT_TRUE(m_Clipboard.Create(&m_Owner, 1020, 2));
    // The owner is how the menu commands reach the other trees: a Copy in one tree is expected to
    // turn up in m_Clipboard. These links are set before any test opens a menu.
    m_Owner.scenarioTree = &m_A;
    m_Owner.commandTree = &m_C;
    m_Owner.clipboardTree = &m_Clipboard;
    // The first tree is mostly the target. Its texts differ in just the points the drop rules look
    // at: a line with parentheses, "Wait (2)", beside one without, "Say hello", and a condition
    // block that already starts with AND.
    rootA = Add(m_A, nullptr, kTriggerRootFolder, kTriggerItemFolder);
    folderA = Add(m_A, rootA, "\"Folder\"", kTriggerItemFolder);
    subA = Add(m_A, folderA, "\"Sub\"", kTriggerItemFolder);
    trigA = Add(m_A, folderA, "Trigger: \"Intro\"", kTriggerItemTrigger, kTriggerImageOn);
    condA = Add(m_A, trigA, "AND \"c\"", kTriggerItemCondition, kConditionImageOn);
    clineA = Add(m_A, condA, "(B) > 2", kTriggerItemConditionLine);
    actA = Add(m_A, trigA, "\"Action\"", kTriggerItemAction, kActionImageOn);
    alineA = Add(m_A, actA, "Wait (2)", kTriggerItemActionLine);
    sayA = Add(m_A, actA, "Say hello", kTriggerItemActionLine);
    trigA2 = Add(m_A, rootA, "Trigger: \"Other\"", kTriggerItemTrigger, kTriggerImageOn);

    // The second tree is mostly the source. It has its own trigger "Intro", so copying it into the
    // first tree brings about a name clash, and its condition lines cover the forms with AND, with
    // parentheses, plain and with a number placeholder.
    rootB = Add(m_B, nullptr, kTriggerRootFolder, kTriggerItemFolder);
    trigB = Add(m_B, rootB, "Trigger: \"Intro\"", kTriggerItemTrigger, kTriggerImageOn);
    condB = Add(m_B, trigB, "\"plain\"", kTriggerItemCondition);
    clAnd = Add(m_B, condB, "AND X", kTriggerItemConditionLine);
    clPar = Add(m_B, condB, "(A) < 1", kTriggerItemConditionLine);
    clPlain = Add(m_B, condB, "X", kTriggerItemConditionLine);
    numB = Add(m_B, condB, "(NUMBER)", kTriggerItemConditionLine);
    condAndB = Add(m_B, trigB, "AND \"z\"", kTriggerItemCondition);
    actB = Add(m_B, trigB, "\"Action\"", kTriggerItemAction);
    alineB = Add(m_B, actB, "Wait 3", kTriggerItemActionLine);

    // The catalogue has two roots side by side. Items below "Basic Commands" are protected by the
    // rules, while "Library" takes dropped folders like an ordinary root.
    bc = Add(m_C, nullptr, "Basic Commands", kTriggerItemCatalogueRoot);
    cat = Add(m_C, bc, "Conditions", kTriggerItemFolder);
    blk = Add(m_C, cat, "AND New Condition", kTriggerItemCondition);
    cmd = Add(m_C, blk, "GetUnits 1 \"x\"", kTriggerItemConditionLine);
    lib = Add(m_C, nullptr, "Library", kTriggerItemLibraryRoot);
    Add(m_C, lib, "Trigger: \"Lib\"", kTriggerItemTrigger);

    // The recorders are globals and keep their content from the test before, so they are emptied
    // before the answerers are installed.
    g_EditingBoxes.clear();
    g_EditingShown.clear();
    g_EditingChoose.clear();
    g_EditingMenus = 0;
    XxxSetMessageBoxAnswerer(&EditingBoxAnswer, nullptr);
    SetTriggerTreeMenuTracker(&EditingMenuAnswer);
  }
  // Takes back what tests may have set outside the fixture. The hooks, the data folder and the
  // shared text editor outlive the test, while the trees they refer to do not, so the links are
  // cleared before the parent window is destroyed.
  void TearDown() override {
    SetTriggerTreeMenuTracker(nullptr);
    SetTriggerGroupRenamer(nullptr);
    SetTriggerGroupTrees(nullptr, 0);
    SetTriggerDataFolder(nullptr);
    SetDataFileChooser(nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    TheTextEditDlg().m_pTree = nullptr;
    TheTextEditDlg().m_hItem = nullptr;
    // Only some tests create the editor data, so its presence is checked first.
    if (g_pTriggerEditorData != nullptr) DestroyTriggerEditorData();
    m_Parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
  }

  // A null parent stands for the top level. TVI_LAST keeps the items in the order of the calls,
  // which the expected lists of Children rely on, and one image serves both the normal and the
  // selected state.
  static HTREEITEM Add(CTriggerTreeCtrl& tree, HTREEITEM parent, const char* text, int kind, int image = 0) {
    return tree.InsertTreeItem(parent != nullptr ? parent : TVI_ROOT, text, TVI_LAST, image, image, kind);
  }
  static std::string Text(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemText(item).GetString(); }
  // Returns the texts of the direct children only, in tree order. Comparing the whole list checks
  // position and number at once, and shows that nothing else was added.
  static std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM c = tree.GetChildItem(parent); c != nullptr; c = tree.GetNextSiblingItem(c)) {
      out.push_back(Text(tree, c));
    }
    return out;
  }
  // The control hands out both images together; the selected one is read and dropped.
  static int Image(CTreeCtrl& tree, HTREEITEM item) {
    int image = 0, selected = 0;
    tree.GetItemImage(item, image, selected);
    return image;
  }

  CWnd m_Parent;
  CTriggerTreeOwner m_Owner;
  CTriggerTreeCtrl m_A{"ScenarioTree"};
  CTriggerTreeCtrl m_B{"GroupTree"};
  CTriggerTreeCtrl m_C{"CommandTree"};
  CTriggerTreeCtrl m_Clipboard{"copytree"};
  HTREEITEM rootA{}, folderA{}, subA{}, trigA{}, condA{}, clineA{}, actA{}, alineA{}, sayA{}, trigA2{};
  HTREEITEM rootB{}, trigB{}, condB{}, clAnd{}, clPar{}, clPlain{}, numB{}, condAndB{}, actB{}, alineB{};
  HTREEITEM bc{}, cat{}, blk{}, cmd{}, lib{};
};

// ---------------------------------------------------------------------------
// The drop rules

TEST_F(TriggerTreeEditingTest, DropRulesDecideByTheFirstMatchingRow) {
  // S and s are the source tree and item, T and t the target, and mode is 0 for trigger trees and
  // 1 for a text tree. Several rows differ in one property only, which shows what decides.
  struct SCase {
    const char* label;
    CTreeCtrl* S;
    HTREEITEM s;
    CTreeCtrl* T;
    HTREEITEM t;
    int mode;
    bool accepted;
  };
  // The order of the rules matters where two could apply. A folder on a folder is accepted, yet
  // folderA on subA is refused because subA lies inside it. Likewise "X" may go on the condition
  // line "(B) > 2" but "(A) < 1" may not, and "AND X" is refused on an action line but accepted on
  // the block condA.
  const SCase cases[] = {
      {"an item on itself", &m_A, trigA, &m_A, trigA, 0, false},
      {"no target", &m_A, trigA, &m_A, nullptr, 0, false},
      {"a folder onto its own descendant", &m_A, folderA, &m_A, subA, 0, false},
      {"text tree: a folder onto its own descendant", &m_A, folderA, &m_A, subA, 1, false},
      {"text tree: a folder on a text", &m_A, subA, &m_A, alineA, 1, false},
      {"text tree: a text on a text", &m_B, alineB, &m_A, alineA, 1, true},
      {"a folder on a folder", &m_A, subA, &m_A, rootA, 0, true},
      {"a folder on a library root", &m_A, subA, &m_C, lib, 0, true},
      {"a line dropped below Basic Commands", &m_A, clineA, &m_C, cmd, 0, false},
      {"a block taken out of Basic Commands", &m_C, blk, &m_A, trigA, 0, false},
      {"a line taken out of Basic Commands", &m_C, cmd, &m_A, condA, 0, true},
      {"a condition with AND on an action line", &m_B, clAnd, &m_A, alineA, 0, false},
      {"a parenthesised condition on a condition line", &m_B, clPar, &m_A, clineA, 0, false},
      {"a parenthesised condition on a condition block", &m_B, clPar, &m_A, condA, 0, false},
      {"an AND block on a parenthesised line", &m_B, condAndB, &m_A, alineA, 0, false},
      {"an action line on a condition block", &m_B, alineB, &m_A, condA, 0, false},
      {"a plain condition on a condition line", &m_B, clPlain, &m_A, clineA, 0, true},
      {"an action line on an action line", &m_B, alineB, &m_A, alineA, 0, true},
      {"the catalogue root", &m_C, bc, &m_A, trigA, 0, false},
      {"a folder on a trigger", &m_A, subA, &m_A, trigA2, 0, false},
      {"a library root on a trigger", &m_C, lib, &m_A, trigA, 0, true},
      {"a condition block on a trigger", &m_B, condB, &m_A, trigA, 0, true},
      {"a condition block on a folder", &m_B, condB, &m_A, folderA, 0, false},
      {"a trigger on a trigger", &m_B, trigB, &m_A, trigA2, 0, false},
      {"a trigger on a folder", &m_B, trigB, &m_A, folderA, 0, true},
      {"a condition line starting AND on a block", &m_B, clAnd, &m_A, condA, 0, true},
      {"a condition block on a condition block", &m_B, condB, &m_A, condA, 0, true},
      {"an action block on an action block", &m_B, actB, &m_A, actA, 0, true},
      {"an action line on an action block", &m_B, alineB, &m_A, actA, 0, true},
      {"an action block on a trigger", &m_B, actB, &m_A, trigA, 0, true},
      {"a trigger on a condition line", &m_B, trigB, &m_A, clineA, 0, false},
  };
  for (const SCase& c : cases) {
    // The label is printed on failure, since all rows share this one line.
    EXPECT_EQ(AcceptsTreeDrop(c.S, c.s, c.T, c.t, c.mode), c.accepted) << c.label;
  }
  // A tree object whose window was never created, with a null item as source, has to be refused
  // and not looked into.
  CTriggerTreeCtrl unmade("Unmade");
  EXPECT_FALSE(AcceptsTreeDrop(&unmade, nullptr, &m_A, trigA, 0));
}

// ---------------------------------------------------------------------------
// Dropping and pasting

TEST_F(TriggerTreeEditingTest, AnActionLineLandsRightAfterTheTargetLine) {
  // The target is the first of two action lines, so the expected order tells an insert after the
  // target from an append at the end of the block. The returned handle is the new copy, which is
  // also selected.
  HTREEITEM inserted = InsertDropped(m_B, alineB, m_A, alineA);
  EXPECT_EQ(Children(m_A, actA), (std::vector<std::string>{"Wait (2)", "Wait 3", "Say hello"}));
  EXPECT_EQ(m_A.GetItemData(inserted), static_cast<DWORD_PTR>(kTriggerItemActionLine));
  EXPECT_EQ(m_A.GetSelectedItem(), inserted);
  EXPECT_EQ(Children(m_B, actB), std::vector<std::string>{"Wait 3"});  // a copy
}

TEST_F(TriggerTreeEditingTest, AConditionJoinsIntoTheTargetLine) {
  // Source and target lie in the same tree, so this is a move. No new item is made: the call
  // returns the target line itself, the source line is gone, and "X" is joined without
  // parentheses.
  HTREEITEM moved = Add(m_A, condA, "X", kTriggerItemConditionLine);
  EXPECT_EQ(InsertDropped(m_A, moved, m_A, clineA), clineA);
  EXPECT_EQ(Children(m_A, condA), std::vector<std::string>{"(B) > 2 + X"});
  // From another tree the condition gets its parentheses.
  m_A.SetItemText(clineA, "(B) > 2");
  // "X" now comes from the other tree and is joined as " + (X)". The source keeps its line because
  // this is a copy.
  InsertDropped(m_B, clPlain, m_A, clineA);
  EXPECT_EQ(Text(m_A, clineA), "(B) > 2 + (X)");
  EXPECT_EQ(Text(m_B, clPlain), "X");
}

TEST_F(TriggerTreeEditingTest, ANumberPlaceholderNeedsAParenthesisInTheTarget) {
  // "Say hello" has no parenthesis, so the drop returns null and leaves the block as it was. On
  // "Wait (2)" the same source is accepted and becomes a line of its own, "0", right after the
  // target.
  EXPECT_EQ(InsertDropped(m_B, numB, m_A, sayA), nullptr);
  EXPECT_EQ(Children(m_A, actA), (std::vector<std::string>{"Wait (2)", "Say hello"}));
  InsertDropped(m_B, numB, m_A, alineA);
  EXPECT_EQ(Children(m_A, actA), (std::vector<std::string>{"Wait (2)", "0", "Say hello"}));
}

TEST_F(TriggerTreeEditingTest, ALongJoinGoesIntoContinuationPieces) {
  // 196 characters + " + (X)" is 202: a new piece.
  const std::string longLine = "(B) > 2" + std::string(189, 'a');
  m_A.SetItemText(clineA, longLine.c_str());
  InsertDropped(m_B, clPlain, m_A, clineA);
  // The new piece starts with the plus sign and not with the space before it, so it is 5
  // characters long.
  ASSERT_EQ(Children(m_A, clineA), std::vector<std::string>{"+ (X)"});
  HTREEITEM piece = m_A.GetChildItem(clineA);
  EXPECT_EQ(m_A.GetItemData(piece), static_cast<DWORD_PTR>(kTriggerItemContinuation));
  EXPECT_EQ(Image(m_A, piece), 1);
  // The last piece full: the first piece with room takes it.
  Add(m_A, clineA, ("+ " + std::string(196, 'b')).c_str(), kTriggerItemContinuation, 1);
  // The last piece has 2 + 196 = 198 characters and would grow to 204, so the search goes back to
  // the first piece, where 5 + 6 = 11 fits easily.
  InsertDropped(m_B, clPlain, m_A, clineA);
  EXPECT_EQ(Text(m_A, piece), "+ (X) + (X)");
  // Exactly 200 characters still fit.
  m_A.SetItemText(piece, ("+ " + std::string(192, 'c')).c_str());
  // The piece was set to 2 + 192 = 194 characters, so the join ends at exactly 200 and no further
  // piece is made.
  InsertDropped(m_B, clPlain, m_A, clineA);
  EXPECT_EQ(Text(m_A, piece).size(), 200u);
  // Now the line has 196 characters and its pieces 200 and 198, so none has room for 6 more and a
  // third piece is added. The line itself keeps its text through all these drops.
  InsertDropped(m_B, clPlain, m_A, clineA);
  EXPECT_EQ(Children(m_A, clineA).size(), 3u);
  EXPECT_EQ(Text(m_A, clineA), longLine);
}

TEST_F(TriggerTreeEditingTest, BlocksFindTheirPlaceInTheTrigger) {
  // The block is dropped on the trigger, not on a block, and still lands after the last condition
  // block and before the action block. Its text "plain" had no group word, so it gets AND in
  // front.
  InsertDropped(m_B, condB, m_A, trigA);
  EXPECT_EQ(Children(m_A, trigA), (std::vector<std::string>{"AND \"c\"", "AND \"plain\"", "\"Action\""}));
  // The new block is found by its place after condA. Of its lines, "AND X" stays as it is, while
  // "(A) < 1" becomes "AND (A) < 1", so a group word is added only where none stands.
  HTREEITEM block = m_A.GetNextSiblingItem(condA);
  // The copied block's lines each start with a group word in the target.
  EXPECT_EQ(Children(m_A, block), (std::vector<std::string>{"AND X", "AND (A) < 1", "AND X", "AND (NUMBER)"}));
  // Dropped on an action block, the copy goes behind that block, so the block after actA is the
  // new one with "Wait 3".
  InsertDropped(m_B, actB, m_A, actA);
  EXPECT_EQ(Children(m_A, trigA),
            (std::vector<std::string>{"AND \"c\"", "AND \"plain\"", "\"Action\"", "\"Action\""}));
  EXPECT_EQ(Children(m_A, m_A.GetNextSiblingItem(actA)), std::vector<std::string>{"Wait 3"});
}

TEST_F(TriggerTreeEditingTest, RootsMergeAndCopiedNamesBecomeUnique) {
  // "Intro" is already a name in the target tree, so the copy is called "Intro#1".
  InsertDropped(m_B, trigB, m_A, folderA);
  EXPECT_EQ(Children(m_A, folderA),
            (std::vector<std::string>{"\"Sub\"", "Trigger: \"Intro\"", "Trigger: \"Intro#1\""}));
  // A root dropped on a root hands over its children and does not become a second root. "Intro"
  // and "Intro#1" are both taken by now, so this copy gets "Intro#2".
  InsertDropped(m_B, rootB, m_A, rootA);
  EXPECT_EQ(m_A.GetNextSiblingItem(rootA), nullptr);
  EXPECT_EQ(Children(m_A, rootA),
            (std::vector<std::string>{"\"Folder\"", "Trigger: \"Other\"", "Trigger: \"Intro#2\""}));
}

TEST_F(TriggerTreeEditingTest, AMoveWithinTheTreeDeletesTheSource) {
  // Within one tree the drop is a move, and the name "Other" stays without a counter: the trigger
  // does not clash with itself.
  InsertDropped(m_A, trigA2, m_A, subA);
  EXPECT_EQ(Children(m_A, rootA), std::vector<std::string>{"\"Folder\""});
  EXPECT_EQ(Children(m_A, subA), std::vector<std::string>{"Trigger: \"Other\""});
}

// ---------------------------------------------------------------------------
// Context menus

TEST_F(TriggerTreeEditingTest, TheCatalogueIsProtected) {
  // For these two items the menu is not opened at all, which the count of 0 below shows; a result
  // of 0 alone could also mean an unanswered menu.
  EXPECT_EQ(ShowItemMenu(0, 0, m_C, bc), 0);
  EXPECT_EQ(ShowItemMenu(0, 0, m_C, blk), 0);  // a block near the root
  EXPECT_EQ(g_EditingMenus, 0);
  // A category below the root does get a menu, but its editing entries are grey. Paste carries no
  // item name here because the clipboard tree is still empty.
  ShowItemMenu(0, 0, m_C, cat);
  EXPECT_EQ(g_EditingShown,
            (std::vector<std::string>{"Add New Scenario Trigger=1", "Add New Team Trigger=2", "Add New Folder=3",
                                      "Expand=18", "Collapse=19", "Cut=grey", "Copy=grey", "Paste=grey",
                                      "Delete=grey"}));
  // A command line may be copied out of the catalogue but not cut, deleted or pasted over.
  ShowItemMenu(0, 0, m_C, cmd);
  EXPECT_EQ(g_EditingShown, (std::vector<std::string>{"Cut=grey", "Copy=11", "Paste=grey", "Delete=grey"}));
  // The helper picks the grey Delete on purpose. The call has to return 0, and the line must still
  // be there.
  g_EditingChoose = "Delete";
  EXPECT_EQ(ShowItemMenu(0, 0, m_C, cmd), 0);
  EXPECT_EQ(Children(m_C, blk).size(), 1u);
}

TEST_F(TriggerTreeEditingTest, PasteIsOfferedOnlyWhereTheRulesAllow) {
  g_EditingChoose = "Copy";
  // Copy puts the trigger into the clipboard tree, from which the next menus take the name shown
  // in the Paste entry.
  EXPECT_EQ(ShowItemMenu(0, 0, m_B, trigB), kTreeMenuCopy);
  ASSERT_NE(m_Clipboard.GetRootItem(), nullptr);
  g_EditingChoose.clear();
  // A trigger cannot go into a condition block, so Paste names the item but stays grey, while the
  // other commands of the block are open.
  ShowItemMenu(0, 0, m_A, condA);
  EXPECT_EQ(g_EditingShown,
            (std::vector<std::string>{"Add New Condition Group=1", "Expand=18", "Collapse=19", "Cut=10", "Copy=11",
                                      "Paste 'Trigger: \"Intro\"'=grey", "Delete=13",
                                      "Disable Condition Group=5"}));
  // The choice is matched by its full text, so the name of the copied item is part of it.
  g_EditingChoose = "Paste 'Trigger: \"Intro\"'";
  EXPECT_EQ(ShowItemMenu(0, 0, m_A, folderA), kTreeMenuPaste);
  // Paste follows the same naming as a drop: "Intro" exists in this tree, so the copy becomes
  // "Intro#1".
  EXPECT_EQ(Children(m_A, folderA).back(), "Trigger: \"Intro#1\"");
  // The undo label names the item that was pasted onto, not the one that was pasted.
  EXPECT_EQ(std::string(m_A.GetUndoLabel().GetString()), "Undo Paste '\"Folder\"'");
}

TEST_F(TriggerTreeEditingTest, CutAndDeleteTakeAnUndoStep) {
  g_EditingChoose = "Cut";
  // Cut does two things that are checked apart: the trigger becomes the root of the clipboard
  // tree, and it leaves its own tree with an undo step behind it.
  ShowItemMenu(0, 0, m_A, trigA2);
  EXPECT_EQ(std::string(m_A.GetUndoLabel().GetString()), "Undo Cut 'Trigger: \"Other\"'");
  EXPECT_EQ(Text(m_Clipboard, m_Clipboard.GetRootItem()), "Trigger: \"Other\"");
  EXPECT_EQ(Children(m_A, rootA), std::vector<std::string>{"\"Folder\""});
  m_A.UndoRedo();
  // The root is asked for again after the undo, so the check does not depend on a handle taken
  // before it.
  EXPECT_EQ(Children(m_A, m_A.GetRootItem()), (std::vector<std::string>{"\"Folder\"", "Trigger: \"Other\""}));
  // Deleting the root leaves an empty root.
  g_EditingChoose = "Delete";
  // With a null item Delete works on the root. The tree must not end up without one, so a new root
  // with the usual text and kind and no children is expected.
  ShowItemMenu(0, 0, m_A, nullptr);
  HTREEITEM root = m_A.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(m_A, root), kTriggerRootFolder);
  EXPECT_EQ(m_A.GetChildItem(root), nullptr);
  EXPECT_EQ(m_A.GetItemData(root), static_cast<DWORD_PTR>(kTriggerItemFolder));
}

// Delete on a condition line depends on which word was clicked. The shared word row remembers that
// word, so the test first sets the hit there and then opens the menu.
TEST_F(TriggerTreeEditingTest, DeleteOnALineTakesTheClickedArgumentGroupOut) {
  CTriggerWordFontsForTest fonts;
  fonts.Apply(m_A);
  TriggerCommandList commands;
  // The row needs a command with this name and these arguments to split the line into the words
  // that are counted below.
  commands.BuildCommand("GetUnits DWORD TEXT", kTriggerItemConditionLine);
  LineWordEditor& words = TheLineWordEditor();
  words.SetCommands(&commands);
  const std::string line = "(GetUnits 5 \"a\") AND (GetUnits 6 \"b\")";
  // Two passes are needed. The first lays the line out so that the place of word 11, the second
  // GetUnits, can be read; the second passes an x position one pixel inside that word, as a click
  // would. The rectangle comes in screen coordinates and is turned into those of the tree first.
  const auto hitSecondCommand = [&] {
    words.SetLine(line, kTriggerItemConditionLine, POINT{0, 0});
    CRect word;
    words.GetWordWindow(11)->GetWindowRect(&word);
    m_A.ScreenToClient(&word);
    words.SetLine(line, kTriggerItemConditionLine, POINT{0, 0}, word.left + 1);
    return words.GetHitIndex();
  };
  ASSERT_EQ(hitSecondCommand(), 11);
  // The tree item gets the same text as the row, since the word index only has a meaning for that
  // line.
  m_A.SetItemText(clineA, line.c_str());
  g_EditingChoose = "Delete";
  EXPECT_EQ(ShowItemMenu(0, 0, m_A, clineA), kTreeMenuDelete);
  // The second group goes together with the AND that joined it, so no loose group word stays at
  // the end of the line.
  EXPECT_EQ(Text(m_A, clineA), "(GetUnits 5 \"a\")");
  // The label holds the line as it was before the delete.
  EXPECT_EQ(std::string(m_A.GetUndoLabel().GetString()), "Undo Delete '" + line + "'");
  // With nothing of more than 5 characters left the line goes.
  ASSERT_EQ(hitSecondCommand(), 11);
  // The row is laid out again with a single group, and the click is found in the same two passes.
  // Its GetUnits is word 1.
  words.SetLine("(GetUnits 6 \"b\")", kTriggerItemConditionLine, POINT{0, 0});
  CRect word;
  words.GetWordWindow(1)->GetWindowRect(&word);
  m_A.ScreenToClient(&word);
  words.SetLine("(GetUnits 6 \"b\")", kTriggerItemConditionLine, POINT{0, 0}, word.left + 1);
  ASSERT_EQ(words.GetHitIndex(), 1);
  ShowItemMenu(0, 0, m_A, clineA);
  // Taking out the only group leaves nothing worth keeping, so the item itself is removed and the
  // condition block is empty.
  EXPECT_EQ(m_A.GetChildItem(condA), nullptr);
  // The command list is a local of this test while the row is shared, so the row has to let go of
  // it before the list is destroyed.
  words.SetCommands(nullptr);
}

TEST_F(TriggerTreeEditingTest, SwitchingOffChangesOnlyTheImages) {
  // On and off are held in the item's image alone. The checks of the text and the item data show
  // that neither changes, so code that needs the state has to read the image.
  g_EditingChoose = "Disable Trigger";
  EXPECT_EQ(ShowItemMenu(0, 0, m_A, trigA), kTreeMenuDisable);
  EXPECT_EQ(Image(m_A, trigA), kTriggerImageOff);
  EXPECT_EQ(Text(m_A, trigA), "Trigger: \"Intro\"");
  EXPECT_EQ(m_A.GetItemData(trigA), static_cast<DWORD_PTR>(kTriggerItemTrigger));
  g_EditingChoose = "Enable Trigger";
  EXPECT_EQ(ShowItemMenu(0, 0, m_A, trigA), kTreeMenuEnable);
  EXPECT_EQ(Image(m_A, trigA), kTriggerImageOn);
  g_EditingChoose = "Disable Condition Group";
  ShowItemMenu(0, 0, m_A, condA);
  EXPECT_EQ(Image(m_A, condA), kConditionImageOff);
  g_EditingChoose = "Disable Action Group";
  ShowItemMenu(0, 0, m_A, actA);
  EXPECT_EQ(Image(m_A, actA), kActionImageOff);
  // The action block is switched off at this point, and a new group can still be added from it:
  // one condition block and two action blocks make 3.
  g_EditingChoose = "Add New Action Group";
  ShowItemMenu(0, 0, m_A, actA);
  EXPECT_EQ(Children(m_A, trigA).size(), 3u);
}

TEST_F(TriggerTreeEditingTest, TheGroupMenuStoresTheNewName) {
  // The group menu writes the name into the editor data, so that object must exist before the menu
  // is opened.
  ASSERT_EQ(CreateTriggerEditorData(), 0);
  std::string name;
  g_EditingChoose = "Disable TriggerGroup";
  // A star in front of the name marks a group as disabled. Disable turns "Attack" into "*Attack",
  // in the out parameter and in the stored name alike, and Enable takes the star off again.
  EXPECT_EQ(ShowTriggerGroupMenu(0, 0, "Attack", &name), kGroupMenuDisable);
  EXPECT_EQ(name, "*Attack");
  EXPECT_STREQ(g_pTriggerEditorData->GetTriggerGroupName().GetText(), "*Attack");
  g_EditingChoose = "Enable TriggerGroup";
  EXPECT_EQ(ShowTriggerGroupMenu(0, 0, "*Attack", &name), kGroupMenuEnable);
  EXPECT_EQ(name, "Attack");
  // This is the menu shown for "*Attack": the star decides that Enable is offered in place of
  // Disable.
  EXPECT_EQ(g_EditingShown, (std::vector<std::string>{"Rename=1", "Enable TriggerGroup=2"}));
  // The renamer stands in for the question to the user. It is handed the name with its star, and
  // what it returns is stored unchanged.
  SetTriggerGroupRenamer(&EditingRenameAnswer);
  g_EditingChoose = "Rename";
  EXPECT_EQ(ShowTriggerGroupMenu(0, 0, "*Attack", &name), kGroupMenuRename);
  EXPECT_EQ(g_EditingRenamedFrom, "*Attack");
  EXPECT_STREQ(g_pTriggerEditorData->GetTriggerGroupName().GetText(), "*Defence");
}

// ---------------------------------------------------------------------------
// Checks and renames of a confirmed value

class TriggerValueCheckTest : public TriggerTreeEditingTest {
 protected:
  // The edit of item from opening to newLine: true when rejected.
  bool Confirm(HTREEITEM item, const std::string& opening, const std::string& newLine, const std::string& value) {
    // The editor is one shared object, so its tree, item and opening line are set anew for each
    // confirmation.
    CTextEditDlg& editor = TheTextEditDlg();
    editor.m_pTree = &m_A;
    editor.m_hItem = item;
    editor.m_strOpeningLine = opening.c_str();
    // The item already shows the new line when the check runs. A rejected value therefore has to
    // be undone by the check, which the tests see in the item's text afterwards.
    m_A.SetItemText(item, newLine.c_str());
    return editor.CheckConfirmedValue(newLine, opening, value);
  }
};

TEST_F(TriggerValueCheckTest, TriggerNamesAndIdentifiersMustBeFree) {
  // Confirming the old name again is accepted, although the tree does hold that name: the edited
  // trigger itself is not counted as a clash.
  EXPECT_FALSE(Confirm(trigA2, "Trigger: \"Other\"", "Trigger: \"Other\"", "\"Other\""));
  EXPECT_FALSE(Confirm(trigA2, "Trigger: \"Other\"", "Trigger: \"Boss\"", "\"Boss\""));
  EXPECT_EQ(Text(m_A, trigA2), "Trigger: \"Boss\"");
  EXPECT_TRUE(g_EditingBoxes.empty());
  // "Intro" belongs to another trigger, so one box is shown and the item goes back to its opening
  // line, "Boss".
  EXPECT_TRUE(Confirm(trigA2, "Trigger: \"Boss\"", "Trigger: \"Intro\"", "\"Intro\""));
  EXPECT_EQ(g_EditingBoxes, std::vector<std::string>{"Trigger: \"Intro\" is in use!"});
  EXPECT_EQ(Text(m_A, trigA2), "Trigger: \"Boss\"");

  Add(m_A, actA, "AddObjective ID: \"Gold\" ID: \"o1\"", kTriggerItemActionLine);
  HTREEITEM quest = Add(m_A, actA, "CreateQuest ID: \"q\"", kTriggerItemActionLine);
  g_EditingBoxes.clear();
  // No other line uses the identifier "text", and it is refused all the same. It is also the
  // identifier a pasted quest gets when lines are already listed.
  EXPECT_TRUE(Confirm(quest, "CreateQuest ID: \"q\"", "CreateQuest ID: \"text\"", "\"text\""));
  // "Gold" is the identifier of an objective, so quests and objectives share one set of names.
  EXPECT_TRUE(Confirm(quest, "CreateQuest ID: \"q\"", "CreateQuest ID: \"Gold\"", "\"Gold\""));
  EXPECT_EQ(g_EditingBoxes, (std::vector<std::string>{"ID: \"text\" is in use!", "ID: \"Gold\" is in use!"}));
  EXPECT_EQ(Text(m_A, quest), "CreateQuest ID: \"q\"");
  // A free identifier is accepted without a box, and the new line stays in the item.
  EXPECT_FALSE(Confirm(quest, "CreateQuest ID: \"q\"", "CreateQuest ID: \"Silver\"", "\"Silver\""));
  EXPECT_EQ(Text(m_A, quest), "CreateQuest ID: \"Silver\"");
}

TEST_F(TriggerValueCheckTest, ARenamedTriggerReachesItsStartLinesOnly) {
  ASSERT_EQ(CreateTriggerEditorData(), 0);
  // The catalogue tells which command takes a trigger's name: StartTrigger has an argument of type
  // MSTARTTRIGGER, while Say takes plain text.
  g_pTriggerEditorData->SetCommandCatalogueText("\tStartTrigger MSTARTTRIGGER\nSay TEXT\n");
  HTREEITEM start = Add(m_A, actA, "StartTrigger \"Other\"", kTriggerItemActionLine);
  HTREEITEM say = Add(m_A, actA, "Say \"Other\"", kTriggerItemActionLine);
  CTextEditDlg& editor = TheTextEditDlg();
  editor.m_pTree = &m_A;
  editor.m_hItem = trigA2;
  m_A.SetItemText(trigA2, "Trigger: \"Boss\"");
  // The rename is passed on directly, without the check before it. Both lines hold "Other" in
  // quotes, but only the argument of the matching type is changed, so spoken text that happens to
  // equal a trigger's name is kept.
  editor.PropagateRename("Trigger: \"Boss\"", "Trigger: \"Other\"", "\"Boss\"", "MSTARTTRIGGER");
  EXPECT_EQ(Text(m_A, start), "StartTrigger \"Boss\"");
  EXPECT_EQ(Text(m_A, say), "Say \"Other\"");
}

TEST_F(TriggerValueCheckTest, VariableTextsMustBeFreeAndFollowARename) {
  ASSERT_EQ(CreateTriggerEditorData(), 0);
  TriggerVariableTable& variables = g_pTriggerEditorData->GetVariables();
  // The reference itself carries the slot number and the text, so these calls fill slots 3 and 4
  // with {Gold} and {Wood}.
  variables.RegisterVariableReference("ScenarioVariable[ 3 ] {Gold}", false, false);
  variables.RegisterVariableReference("ScenarioVariable[ 4 ] {Wood}", false, false);
  // Loads one language text, T1, that mentions the variable, so the rename can be followed outside
  // the trees as well.
  ASSERT_EQ(g_pTriggerEditorData->TriggerLoadText("<TEXTDATA><TEMPEX_VERSION>T1<N>{Wood} left<F><B><ENDTEXTDATA>\n"
                                                 "<TEXTEDITORTREEDATA>T1\n"),
            0);
  const std::string opening = "SetVariable (ScenarioVariable[ 4 ] {Wood}) 5";
  HTREEITEM set = Add(m_A, actA, opening.c_str(), kTriggerItemActionLine);
  HTREEITEM say = Add(m_A, actA, "Say {Wood} left", kTriggerItemActionLine);
  HTREEITEM other = Add(m_A, actA, "If (ScenarioVariable[ 4 ] {Wood}) > 1", kTriggerItemActionLine);
  CTriggerTreeCtrl group("Group2");
  ASSERT_TRUE(group.Create(&m_Owner, 1030, kTriggerRoleTriggers));
  HTREEITEM groupLine = Add(group, nullptr, "Say {Wood} there", kTriggerItemActionLine);
  // The first place is left null, which shows that the walk over the group trees skips an empty
  // place and still reaches the second.
  CTreeCtrlEx* groups[kTriggerGroupTreeCount] = {nullptr, &group};
  SetTriggerGroupTrees(groups, kTriggerGroupTreeCount);

  // {Gold} belongs to slot 3, so slot 4 may not take it. The refusal leaves both the line and the
  // variable table at {Wood}.
  EXPECT_TRUE(Confirm(set, opening, "SetVariable (ScenarioVariable[ 4 ] {Gold}) 5", "{Gold}"));
  EXPECT_EQ(g_EditingBoxes, std::vector<std::string>{"Variable {Gold} is in use!"});
  EXPECT_EQ(Text(m_A, set), opening);
  EXPECT_STREQ(variables.Slot(4).scenarioText.GetText(), "{Wood}");

  // {Timber} is free. The accepted rename changes the table first checked here, then the other
  // lines of the same tree, the group tree and the language text, whether the variable is written
  // with its slot or only as {Wood}.
  EXPECT_FALSE(Confirm(set, opening, "SetVariable (ScenarioVariable[ 4 ] {Timber}) 5", "{Timber}"));
  EXPECT_STREQ(variables.Slot(4).scenarioText.GetText(), "{Timber}");
  EXPECT_EQ(Text(m_A, say), "Say {Timber} left");
  EXPECT_EQ(Text(m_A, other), "If (ScenarioVariable[ 4 ] {Timber}) > 1");
  EXPECT_EQ(Text(group, groupLine), "Say {Timber} there");
  EXPECT_STREQ(g_pLanguageTextStore->GetText("T1").GetText(), "{Timber} left");

  g_EditingBoxes.clear();
  HTREEITEM plain = Add(m_A, actA, "Say {Nope}", kTriggerItemActionLine);
  // A text that names no registered variable cannot be a rename, so the user is told to create the
  // variable first.
  EXPECT_TRUE(Confirm(plain, "Say {x}", "Say {Nope}", "{Nope}"));
  EXPECT_EQ(g_EditingBoxes, std::vector<std::string>{"Create {Nope} ScenarioVariable before this!"});
}

// ---------------------------------------------------------------------------
// The data file

class DataFileChoiceTest : public ::testing::Test {
 protected:
  // Makes a data folder with one file and a neighbour called data2. The two names share their
  // first letters, so a comparison of the bare path start would wrongly take data2 for a part of
  // data.
  void SetUp() override {
    m_Root = std::filesystem::temp_directory_path() / ("datafile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_Root / "data" / "Maps");
    std::filesystem::create_directories(m_Root / "data2");
    std::ofstream(m_Root / "data" / "Maps" / "Intro.DAT") << "x";
    std::ofstream(m_Root / "data2" / "x.dat") << "x";
    SetTriggerDataFolder((m_Root / "data").string().c_str());
    g_EditingBoxes.clear();
    XxxSetMessageBoxAnswerer(&EditingBoxAnswer, nullptr);
    // From here on file dialogs take their answers from the list that Answer fills, and keep the
    // requests made to them.
    m_Dialogs.Install();
  }
  void TearDown() override {
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    SetTriggerDataFolder(nullptr);
    SetDataFileChooser(nullptr);
    std::filesystem::remove_all(m_Root);
  }
  // Queues one chosen path. Answers are used up one by one, and a dialog that finds none left
  // counts as cancelled.
  void Answer(const std::string& path) {
    SXxxCommonDialogAnswer answer;
    answer.chosen = true;
    answer.path = path;
    m_Dialogs.answers.push_back(answer);
  }
  std::filesystem::path m_Root;
  dialogtest::SFileDialogs m_Dialogs;
};

TEST_F(DataFileChoiceTest, AFileInsideTheDataFolderIsWrittenBelowIt) {
  // The path differs in case from the folder that was set, and is still found inside it. The
  // result is in lower case, with a backslash, and starts below the data folder.
  Answer((m_Root / "DATA" / "maps" / "INTRO.dat").string());
  EXPECT_EQ(ChooseDataFile(), "maps\\intro.dat");
  ASSERT_EQ(m_Dialogs.requests.size(), 1u);
  // The dialog must be one for opening, with no filter for file types.
  EXPECT_FALSE(m_Dialogs.requests[0].save);
  EXPECT_EQ(m_Dialogs.requests[0].filter, "");
  EXPECT_TRUE(g_EditingBoxes.empty());
  // Puts the real chooser behind the form of ChooseDataFile that takes the old value and an out
  // parameter.
  InstallDataFileChooser();
  // The ".." is resolved before the comparison, so this detour gives the same short path as the
  // direct one.
  Answer((m_Root / "data" / "Maps" / ".." / "Maps" / "Intro.DAT").string());
  std::string chosen = "old";
  EXPECT_TRUE(ChooseDataFile("old", &chosen));
  EXPECT_EQ(chosen, "maps\\intro.dat");
}

TEST_F(DataFileChoiceTest, AFileOutsideIsRefusedAndCancelChoosesNothing) {
  InstallDataFileChooser();
  std::string chosen = "keep";
  Answer((m_Root / "data2" / "x.dat").string());
  // A file outside gives a warning and false, and the out parameter keeps its old value.
  EXPECT_FALSE(ChooseDataFile("keep", &chosen));
  EXPECT_EQ(g_EditingBoxes, std::vector<std::string>{kDataFileOutsideWarning});
  // This path begins with the data folder as text but leads out of it through "..", so it has to
  // be resolved before it is judged.
  Answer((m_Root / "data" / ".." / "data2" / "x.dat").string());
  EXPECT_FALSE(ChooseDataFile("keep", &chosen));
  EXPECT_FALSE(ChooseDataFile("keep", &chosen));  // cancelled: no answer left
  // Three dialogs were opened but only two boxes shown: cancelling is silent.
  EXPECT_EQ(g_EditingBoxes.size(), 2u);
  EXPECT_EQ(chosen, "keep");
  EXPECT_EQ(m_Dialogs.requests.size(), 3u);
  std::string below;
  // The folder itself is not a file below it, so there is nothing to return.
  EXPECT_FALSE(DataFilePathBelow((m_Root / "data").string(), (m_Root / "data").string(), &below));
  // An empty folder contains nothing, although any path starts with an empty text.
  EXPECT_FALSE(DataFilePathBelow("", (m_Root / "data" / "a").string(), &below));
  SetTriggerDataFolder(nullptr);
  Answer((m_Root / "data" / "Maps" / "Intro.DAT").string());
  // Without a data folder there is nothing to make the path relative to, so even an existing file
  // gives an empty result.
  EXPECT_EQ(ChooseDataFile(), "");
}

}  // namespace triggertreeediting
