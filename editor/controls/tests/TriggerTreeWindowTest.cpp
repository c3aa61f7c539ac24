// The trigger tree window on headless records: its items and templates,
// undo and redo, the clipboard keys, the catalogue click, the word row
// laid over a hovered line, the click on a word and the inline editors
// with their key filters. Input goes through the layer's test driver.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/controls/tests/TriggerWordFontsForTest.h"
#include "editor/controls/TriggerValueChecks.h"
#include "editor/controls/TriggerWordEditing.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "gamedata/entities/EntityType.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace triggertreewindow {

// The menus' entries as shown (separators left out), answered with the
// entry of a given text ("" closes the menu without a choice).
class CMenuAnswer : public ITriggerMenuTracker {
 public:
  // Answers a menu without showing one: it notes the entries, then returns the command of the
  // first entry whose text equals choose and hands that text back. With choose empty or not in the
  // menu it returns 0 and leaves chosenText as it was, which stands for a menu closed without a
  // choice.
  int Track(CFpmMenu& menu, int, int, std::string* chosenText) override {
    // Emptied on each call, so a test that opens two menus in a row compares the entries of the
    // later one alone.
    shown.clear();
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      if ((menu.GetItem(i).flags & kFpmSeparator) == 0) shown.push_back(menu.GetItem(i).text);
    }
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      // The check for an empty choose comes first, otherwise an entry without a text could be
      // taken for the wanted one.
      if (!choose.empty() && menu.GetItem(i).text == choose) {
        *chosenText = choose;
        return menu.GetItem(i).command;
      }
    }
    return 0;
  }
  std::vector<std::string> shown;
  std::string choose;
};

// Tree notes the parent hears (a key the tree's own handling saw).
class CNoteCounter : public CWnd {
 public:
  // Virtual key codes in the order they arrived. They pile up until a test clears them, so a test
  // clears them before the key it wants to judge.
  std::vector<UINT> keys;
  // Listens without taking anything away: the message still goes to CWnd, whose answer is
  // returned, so the window behaves as it would without the counter.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The code is checked before the cast, since lParam points at the longer NMTVKEYDOWN only
      // for this note.
      if (header != nullptr && header->code == TVN_KEYDOWN) keys.push_back(reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey);
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
  }
};

// The chooser gets no context argument, so the text it was asked with is left here for the test to
// read. It holds the text before the choice, not the answer.
std::string g_ChosenLanguageText;
// The answer is built from the question ("INTRO" gives "INTRO_2"), so one result shows both that
// the word's present text reached the chooser and that its answer was written back.
bool ChooseLanguageTextForTest(const std::string& current, std::string* chosen) {
  *chosen = current + "_2";
  g_ChosenLanguageText = current;
  return true;
}
bool ChooseDataFileForTest(const std::string&, std::string* chosen) {
  *chosen = "maps\\intro.dat";
  return true;
}

// Three trees under one parent window, tied together by m_Owner. The word row and the two value
// editors are reached through global accessors and are shared by the tests, so whatever a test
// hangs on them must be taken off again before the fixture's members are gone.
class TriggerTreeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 500, nullptr,
                                  nullptr));
    // The owner gets its window before the trees are created, because they are created through the
    // owner.
    m_Owner.window = &m_Parent;
    ASSERT_TRUE(m_Tree.Create(&m_Owner, 1001, kTriggerRoleTriggers));
    ASSERT_TRUE(m_Commands.Create(&m_Owner, 1010, kTriggerRoleCommands));
    ASSERT_TRUE(m_Clipboard.Create(&m_Owner, 1020, 2));
    m_Tree.MoveWindow(0, 0, 400, 400);
    // The command tree stands right of the scenario tree (from x = 400), so the two do not overlap
    // and a click meant for one cannot land on the other. The clipboard tree is given no place, as
    // the tests read its items but do not click in it.
    m_Commands.MoveWindow(400, 0, 200, 400);
    m_Owner.scenarioTree = &m_Tree;
    m_Owner.commandTree = &m_Commands;
    m_Owner.clipboardTree = &m_Clipboard;
    m_Fonts.Apply(m_Tree);
    // The argument names of a signature decide what a word of a line is. With this one, "(GetUnits
    // 5 "a b")" has 5 as a number word of kind 7 (DWORD) and "a b" as a text word of kind 2
    // (TEXT); the FLOAT of "Wait" gives kind 8.
    m_CommandList.BuildCommand("GetUnits DWORD TEXT", kTriggerItemConditionLine);
    m_CommandList.BuildCommand("Wait FLOAT seconds", kTriggerItemActionLine);
    m_CommandList.BuildCommand("Spawn MENTITYTYPES", kTriggerItemActionLine, {{"MENTITYTYPES", "ALL"}});
    m_CommandList.BuildCommand("Say TEXT LANGUAGETEXT DATAFILENAME", kTriggerItemActionLine);
    TheLineWordEditor().SetCommands(&m_CommandList);
    SetOperatorMenuTracker(&m_Menu);
    // Each fixture test thus starts with one root folder, which Dump shows as
    // "ScenarioTriggers=4".
    m_Root = m_Tree.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
  }
  // Undoes what SetUp and the tests set on shared state before the windows go. The argument menus,
  // the text checker and renamer and the trigger editor data are not undone here: a test that
  // installs one of them takes it away itself at its end.
  void TearDown() override {
    // The handle is checked first because many tests never open an editor, and its window may then
    // not exist.
    if (TheValueEditDlg().GetSafeHwnd() != nullptr) TheValueEditDlg().ShowWindow(SW_HIDE);
    if (TheTextEditDlg().GetSafeHwnd() != nullptr) TheTextEditDlg().ShowWindow(SW_HIDE);
    // The editors outlive this fixture's tree, so they must not keep pointing at it.
    TheValueEditDlg().m_pTree = nullptr;
    TheTextEditDlg().m_pTree = nullptr;
    SetOperatorMenuTracker(nullptr);
    SetLanguageTextChooser(nullptr);
    SetDataFileChooser(nullptr);
    SetWordEntityTypes(nullptr, 0);
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    TheLineWordEditor().SetCommands(nullptr);
    // Destroying the parent also destroys its child windows, while the C++ objects of the trees
    // still exist. The temporary objects are freed after that, when no window is left to ask for
    // them.
    m_Parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
  }

  std::string Text(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemText(item).GetString(); }
  // Lists the items depth first, a parent before its children, each as text=kind with two spaces
  // of indent per level. Without a parent it starts at the root items; with one it lists only what
  // lies below it, starting again at indent 0. The kinds seen in the tests are 1 trigger, 2
  // condition block, 3 action block, 4 folder and 7 condition line.
  std::vector<std::string> Dump(CTreeCtrl& tree, HTREEITEM parent = nullptr, int depth = 0) {
    std::vector<std::string> out;
    for (HTREEITEM c = parent == nullptr ? tree.GetRootItem() : tree.GetChildItem(parent); c != nullptr;
         c = tree.GetNextSiblingItem(c)) {
      out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + Text(tree, c) + "=" +
                    std::to_string(tree.GetItemData(c)));
      for (const std::string& below : Dump(tree, c, depth + 1)) out.push_back(below);
    }
    return out;
  }
  // Appends the item as the parent's last child. The tree passed in must really be a CTreeCtrlEx,
  // since the cast is not checked.
  HTREEITEM Add(CTreeCtrl& tree, HTREEITEM parent, const char* text, int kind) {
    HTREEITEM item = static_cast<CTreeCtrlEx&>(tree).InsertTreeItem(parent, text, TVI_LAST, 0, 0, kind);
    // Expanded after the insertion, as an item without children has nothing to expand. An item
    // under a collapsed parent has no rectangle, and the mouse helpers need one.
    tree.Expand(parent, TVE_EXPAND);
    return item;
  }
  // Moves the mouse onto word index of the item's line (laid out first to
  // find where the word lies).
  void HoverWord(HTREEITEM item, int index) {
    // Scrolled into view before its rectangle is read, since scrolling would make the coordinates
    // stale.
    m_Tree.EnsureVisible(item);
    CRect text;
    ASSERT_TRUE(m_Tree.GetItemRect(item, &text, TRUE));
    LineWordEditor& words = TheLineWordEditor();
    // This first layout has no pointer position and serves only to learn where the word lies. The
    // mouse move at the end makes the tree lay the row out again and find the word under the
    // pointer.
    words.SetLine(Text(m_Tree, item), static_cast<int>(m_Tree.GetItemData(item)), POINT{text.left, text.top});
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // runs on after the failure is reported.
    ASSERT_LT(index, words.GetWordCount());
    CRect word;
    words.GetWordWindow(index)->GetWindowRect(&word);
    m_Tree.ScreenToClient(&word);
    // One pixel inside the word's left edge, at a height taken from the tree's line. The move is
    // sent to the tree, not to the word's own window.
    XxxTestMouseMove(m_Tree.GetSafeHwnd(), word.left + 1, text.top + 3);
  }
  // Hovers first, so that the row is laid out with this word hit, then clicks in the tree at the
  // word's place. Whatever the click starts (a menu, a chooser, a dialog) has been answered when
  // it returns, except an inline editor, which stays open for the test to type into.
  void ClickWord(HTREEITEM item, int index) {
    HoverWord(item, index);
    CRect text;
    m_Tree.GetItemRect(item, &text, TRUE);
    CRect word;
    TheLineWordEditor().GetWordWindow(index)->GetWindowRect(&word);
    m_Tree.ScreenToClient(&word);
    // (Every other click three pixels on, so that two clicks in a row are
    // not taken for a double click.)
    m_ClickShift = m_ClickShift == 0 ? 3 : 0;
    // The shift starts at 0 and changes before use, so the first click lands 4 pixels right of the
    // word's edge, the second 1, the third 4 again.
    XxxTestClick(m_Tree.GetSafeHwnd(), word.left + 1 + m_ClickShift, text.top + 3);
  }
  // Gives each word as text/kind. The spaces between words are words too, which matters for every
  // index in these tests: "Wait 2.5 seconds" is Wait 0, space 1, 2.5 at 2, space 3, seconds 4.
  std::vector<std::string> Words() {
    std::vector<std::string> out;
    const LineWordEditor& words = TheLineWordEditor();
    for (int i = 0; i < words.GetWordCount(); ++i)
      out.push_back(words.GetWordText(i) + "/" + std::to_string(words.GetWordKind(i)));
    return out;
  }

  CNoteCounter m_Parent;
  // Ties the trees together and holds inlineEditState, by which the tests tell whether the number
  // editor, the text editor or neither is open.
  CTriggerTreeOwner m_Owner;
  CTriggerTreeCtrl m_Tree{"ScenarioTree"};
  CTriggerTreeCtrl m_Commands{"CommandTree"};
  CTriggerTreeCtrl m_Clipboard{"copytree"};
  TriggerCommandList m_CommandList;
  CMenuAnswer m_Menu;
  CTriggerWordFontsForTest m_Fonts;
  // The root as SetUp made it. Tests in which the root is deleted or an undo rebuilds the tree ask
  // for GetRootItem() afterwards instead of using this handle.
  HTREEITEM m_Root = nullptr;
  int m_ClickShift = 0;
};

// ---------------------------------------------------------------------------
// Items, templates, delete, undo

TEST_F(TriggerTreeWindowTest, TheTemplatesMakeTriggersWithTheirBlocksAndImages) {
  HTREEITEM trigger = m_Tree.AddNewTrigger(m_Root);
  HTREEITEM team = m_Tree.AddNewTeamTrigger(m_Root);
  // The template made last is the selected item.
  EXPECT_EQ(m_Tree.GetSelectedItem(), team);
  EXPECT_EQ(Dump(m_Tree), (std::vector<std::string>{"ScenarioTriggers=4", "  Trigger: \"unnamed\"=1",
                                                     "    AND \"Condition\"=2", "    \"Action\"=3",
                                                     "  \"Trigger on Team: 0\"=1", "    AND \"Condition\"=2",
                                                     "    \"Action\"=3"}));
  int image = 0, selected = 0;
  m_Tree.GetItemImage(trigger, image, selected);
  EXPECT_EQ(image, kTriggerImageTrigger);
  m_Tree.GetItemImage(m_Tree.GetChildItem(trigger), image, selected);
  EXPECT_EQ(image, kTriggerImageCondition);
  // A condition block added behind the action block moves in front of it.
  m_Tree.AddConditionBlock(trigger);
  // Appending alone would have given the kinds 2, 3, 2; the conditions must stay together in front
  // of the action block.
  EXPECT_EQ(Dump(m_Tree, trigger),
            (std::vector<std::string>{"AND \"Condition\"=2", "AND \"Condition\"=2", "\"Action\"=3"}));
}

TEST_F(TriggerTreeWindowTest, DeletingTheRootFolderLeavesANewEmptyRootOfThatName) {
  m_Tree.AddNewTrigger(m_Root);
  m_Tree.SelectItem(m_Root);
  // XxxTestKey names no window, so the key goes to the one with the focus. Without this line the
  // tree would not get it.
  m_Tree.SetFocus();
  XxxTestKey(VK_DELETE);
  EXPECT_EQ(Dump(m_Tree), (std::vector<std::string>{"ScenarioTriggers=4"}));
}

TEST_F(TriggerTreeWindowTest, DeleteSparesTheCatalogueNearItsRootAndLibraryRoots) {
  // Builds a catalogue with one command line three levels below the root (Units, CONDITION, line)
  // and one four levels below it (Units, More, ACTION, line). The delete key spares the first and
  // takes the second.
  HTREEITEM basic = Add(m_Commands, nullptr, kTriggerCatalogueRoot, kTriggerItemCatalogueRoot);
  HTREEITEM folder = Add(m_Commands, basic, "Units", kTriggerItemFolder);
  HTREEITEM block = Add(m_Commands, folder, "CONDITION", kTriggerItemCondition);
  HTREEITEM near = Add(m_Commands, block, "(GetUnits 0 \"text\")", kTriggerItemConditionLine);
  HTREEITEM inner = Add(m_Commands, folder, "More", kTriggerItemFolder);
  HTREEITEM deepBlock = Add(m_Commands, inner, "ACTION", kTriggerItemAction);
  HTREEITEM deep = Add(m_Commands, deepBlock, "Wait 0.00 seconds", kTriggerItemActionLine);
  HTREEITEM library = Add(m_Commands, nullptr, "User Defined", kTriggerItemLibraryRoot);
  struct SCase {
    HTREEITEM item;
    bool deleted;
  };
  m_Commands.SetFocus();
  // The item expected to go has no children, so exactly one line must vanish from the dump. The
  // size is taken anew in each round and the deletable item comes last.
  for (const SCase& c : {SCase{near, false}, SCase{block, false}, SCase{library, false}, SCase{deep, true}}) {
    const size_t before = Dump(m_Commands).size();
    m_Commands.SelectItem(c.item);
    XxxTestKey(VK_DELETE);
    EXPECT_EQ(Dump(m_Commands).size(), before - (c.deleted ? 1 : 0)) << Text(m_Commands, c.item);
  }
  // Folders go anywhere, also right below the catalogue's root.
  m_Commands.SelectItem(inner);
  XxxTestKey(VK_DELETE);
  // The folder took its ACTION block with it; the spared CONDITION block and its line are still
  // there.
  EXPECT_EQ(Dump(m_Commands, folder), (std::vector<std::string>{"CONDITION=2", "  (GetUnits 0 \"text\")=7"}));
}

TEST_F(TriggerTreeWindowTest, UndoTwiceGivesTheTreeBeforeAndThenAfterTheLastChange) {
  HTREEITEM trigger = m_Tree.AddNewTrigger(m_Root);
  const std::vector<std::string> before = Dump(m_Tree);
  m_Tree.SelectItem(m_Tree.GetChildItem(trigger));
  m_Tree.SetFocus();
  XxxTestKey(VK_DELETE);
  const std::vector<std::string> after = Dump(m_Tree);
  ASSERT_NE(before, after);
  // One method does both directions: it puts back the other state and turns the label round, so
  // calling it again and again swings between before and after. Only the first four letters of the
  // label are compared, as the rest names the change.
  m_Tree.UndoRedo();
  EXPECT_EQ(Dump(m_Tree), before);
  EXPECT_EQ(std::string(m_Tree.GetUndoLabel().GetString()).substr(0, 4), "Redo");
  m_Tree.UndoRedo();
  EXPECT_EQ(Dump(m_Tree), after);
  EXPECT_EQ(std::string(m_Tree.GetUndoLabel().GetString()).substr(0, 4), "Undo");
  // A change between an undo and the next step discards the redo: the
  // next step is an undo of that change.
  m_Tree.UndoRedo();
  EXPECT_EQ(Dump(m_Tree), before);
  m_Tree.SelectItem(m_Tree.GetRootItem());
  m_Tree.SetFocus();
  XxxTestKey(VK_DELETE);
  EXPECT_EQ(Dump(m_Tree), (std::vector<std::string>{"ScenarioTriggers=4"}));
  // The new deletion has replaced the pending redo. Had it been kept, the next step would have led
  // to the earlier "after" tree and not back to before.
  EXPECT_FALSE(m_Tree.IsRedoPending());
  m_Tree.UndoRedo();
  EXPECT_EQ(Dump(m_Tree), before);
  m_Tree.UndoRedo();
  EXPECT_EQ(Dump(m_Tree), (std::vector<std::string>{"ScenarioTriggers=4"}));
}

TEST_F(TriggerTreeWindowTest, PastingATakenTriggerNameCountsOnWithAHash) {
  HTREEITEM trigger = m_Tree.AddTriggerItem(m_Root, "Trigger: \"Attack\"");
  Add(m_Tree, trigger, "AND \"Condition\"", kTriggerItemCondition);
  m_Tree.SelectItem(trigger);
  m_Tree.SetFocus();
  XxxTestKey('C', XXX_INPUT_CONTROL);
  // The copy holds the trigger with all that lies below it, at the clipboard's top level and
  // without the folder it came from.
  ASSERT_EQ(Dump(m_Clipboard), (std::vector<std::string>{"Trigger: \"Attack\"=1", "  AND \"Condition\"=2"}));
  // The root is selected before each paste, so both copies become its children whatever the paste
  // itself leaves selected.
  m_Tree.SelectItem(m_Root);
  XxxTestKey('V', XXX_INPUT_CONTROL);
  m_Tree.SelectItem(m_Root);
  XxxTestKey('V', XXX_INPUT_CONTROL);
  std::vector<std::string> triggers;
  for (HTREEITEM c = m_Tree.GetChildItem(m_Root); c != nullptr; c = m_Tree.GetNextSiblingItem(c))
    triggers.push_back(Text(m_Tree, c));
  EXPECT_EQ(triggers, (std::vector<std::string>{"Trigger: \"Attack\"", "Trigger: \"Attack#1\"", "Trigger: \"Attack#2\""}));
  // The tree's name list is empty again once the pastes are done.
  EXPECT_EQ(m_Tree.GetNames().GetCount(), 0);
  // Cut takes the item away into the clipboard, undo brings it back.
  m_Tree.SelectItem(trigger);
  XxxTestKey('X', XXX_INPUT_CONTROL);
  // Three triggers with one condition each make six lines; the cut takes the trigger and its
  // condition, which leaves four, and the undo makes it six again.
  EXPECT_EQ(Dump(m_Tree, m_Root).size(), 4u);
  m_Tree.UndoRedo();
  EXPECT_EQ(Dump(m_Tree, m_Tree.GetRootItem()).size(), 6u);
}

TEST_F(TriggerTreeWindowTest, UniqueTextsKeepTheirClosingQuote) {
  m_Tree.AddTriggerItem(m_Root, "Trigger: \"Attack\"");
  m_Tree.AddTriggerItem(m_Root, "Trigger: \"Attack#1\"");
  // #1 is taken as well, so the count goes on to #2, and it goes in front of the closing quote so
  // that the name stays one quoted text.
  EXPECT_EQ(m_Tree.MakeTextUnique("Trigger: \"Attack\"", nullptr), "Trigger: \"Attack#2\"");
  // Names are compared without regard to case, yet the text keeps the case it was given. A count
  // already there is raised, not added to: #1 becomes #2 and not #1#1.
  EXPECT_EQ(m_Tree.MakeTextUnique("trigger: \"ATTACK#1\"", nullptr), "trigger: \"ATTACK#2\"");
  EXPECT_EQ(m_Tree.MakeTextUnique("Fresh", nullptr), "Fresh");
}

TEST_F(TriggerTreeWindowTest, ClickingAConditionCommandMakesANewConditionBlockForIt) {
  HTREEITEM basic = Add(m_Commands, nullptr, kTriggerCatalogueRoot, kTriggerItemCatalogueRoot);
  HTREEITEM folder = Add(m_Commands, basic, "Units", kTriggerItemFolder);
  HTREEITEM block = Add(m_Commands, folder, "CONDITION", kTriggerItemCondition);
  HTREEITEM command = Add(m_Commands, block, "(GetUnits 0 \"text\")", kTriggerItemConditionLine);
  HTREEITEM trigger = m_Tree.AddTriggerItem(m_Root, "Trigger: \"Bare\"");
  Add(m_Tree, trigger, "\"Action\"", kTriggerItemAction);
  // The selected trigger is the one that receives the clicked command.
  m_Tree.SelectItem(trigger);
  m_Commands.EnsureVisible(command);
  CRect text;
  ASSERT_TRUE(m_Commands.GetItemRect(command, &text, TRUE));
  XxxTestClick(m_Commands.GetSafeHwnd(), text.left + 4, (text.top + text.bottom) / 2);
  // The trigger had only an action block. The new condition block is put in front of it, and the
  // command's text becomes a line in the new block.
  EXPECT_EQ(Dump(m_Tree, trigger), (std::vector<std::string>{"AND New Condition=2", "  (GetUnits 0 \"text\")=7",
                                                              "\"Action\"=3"}));
  // A second click (away from the first, not a double click) goes into
  // the block made by the first.
  XxxTestClick(m_Commands.GetSafeHwnd(), text.left + 20, (text.top + text.bottom) / 2);
  // One condition block, two command lines and the action block make four; a second new block
  // would have made five.
  EXPECT_EQ(Dump(m_Tree, trigger).size(), 4u);
}

TEST_F(TriggerTreeWindowTest, TheClipboardKeysAndF2ReachNoDefaultHandlingAndNoKeyWithoutSelection) {
  m_Tree.AddNewTrigger(m_Root);
  m_Tree.SetFocus();
  for (UINT modifiers : {0u, static_cast<UINT>(XXX_INPUT_CONTROL)}) {
    // X stands last because with Control it takes the selected item away, which would change what
    // the other keys act on.
    for (UINT key : {static_cast<UINT>(VK_F2), static_cast<UINT>('C'), static_cast<UINT>('V'), static_cast<UINT>('X')}) {
      m_Parent.keys.clear();
      XxxTestKey(key, modifiers);
      EXPECT_TRUE(m_Parent.keys.empty()) << key << " " << modifiers;
    }
  }
  // Another key goes on to the tree's own handling.
  m_Parent.keys.clear();
  XxxTestKey(VK_HOME);
  EXPECT_EQ(m_Parent.keys, (std::vector<UINT>{VK_HOME}));
  // Without a selection no key does, the arrows included.
  m_Tree.SelectItem(nullptr);
  m_Parent.keys.clear();
  XxxTestKey(VK_DOWN);
  XxxTestKey(VK_F2);
  EXPECT_TRUE(m_Parent.keys.empty());
  // The arrow key was swallowed too, so it has not selected an item either.
  EXPECT_EQ(m_Tree.GetSelectedItem(), nullptr);
}

TEST_F(TriggerTreeWindowTest, TheItemTestsTellConditionsFromActionsAndTheCatalogue) {
  HTREEITEM basic = Add(m_Commands, nullptr, kTriggerCatalogueRoot, kTriggerItemCatalogueRoot);
  HTREEITEM folder = Add(m_Commands, basic, "Units", kTriggerItemFolder);
  HTREEITEM block = Add(m_Commands, folder, "ACTION", kTriggerItemAction);
  HTREEITEM line = Add(m_Commands, block, "Wait 0.00 seconds", kTriggerItemActionLine);
  HTREEITEM deeper = Add(m_Commands, line, "piece", kTriggerItemContinuation);
  // These tests go by the distance to the catalogue's root: the block lies two levels below it and
  // is near, the line three levels below and is not, but counts as its great-grandchild. The piece
  // at four levels is no longer inside the catalogue.
  EXPECT_TRUE(IsNearCatalogueRoot(&m_Commands, block));
  EXPECT_FALSE(IsNearCatalogueRoot(&m_Commands, line));
  EXPECT_TRUE(IsCatalogueGreatGrandchild(&m_Commands, line));
  EXPECT_TRUE(IsInsideCatalogue(&m_Commands, basic));
  EXPECT_FALSE(IsInsideCatalogue(&m_Commands, deeper));
  EXPECT_TRUE(IsActionLike(&m_Commands, line));
  EXPECT_TRUE(IsActionLike(&m_Commands, block));
  EXPECT_FALSE(IsConditionLike(&m_Commands, line));
  EXPECT_TRUE(IsBlockOrTrigger(&m_Commands, folder));
  EXPECT_FALSE(IsBlockOrTrigger(&m_Commands, line));
  // A continuation piece takes its context from the line it hangs under.
  EXPECT_TRUE(IsAssignmentContext(&m_Commands, deeper));
  // A null tree or a null item gives false, so callers may ask about a missing parent.
  EXPECT_FALSE(IsConditionLine(nullptr, line));
  EXPECT_FALSE(IsActionLike(&m_Commands, nullptr));
  HTREEITEM trigger = m_Tree.AddNewTrigger(m_Root);
  HTREEITEM condition = m_Tree.GetChildItem(trigger);
  HTREEITEM test = Add(m_Tree, condition, "(GetUnits 0 \"text\") > 3", kTriggerItemConditionLine);
  EXPECT_TRUE(IsConditionLine(&m_Tree, test));
  EXPECT_TRUE(IsUnderConditionLike(&m_Tree, test));
  // True for a condition line as well, although the operator menu offers such a line comparisons
  // and no assignments. This test alone therefore does not tell which operators fit.
  EXPECT_TRUE(IsAssignmentContext(&m_Tree, test));
  EXPECT_FALSE(IsAssignmentContext(&m_Tree, condition));
}

// ---------------------------------------------------------------------------
// The word row

TEST_F(TriggerTreeWindowTest, LinesShowTheWordsOfTheirKinds) {
  struct SCase {
    const char* line;
    int itemKind;
    std::vector<std::string> words;
  };
  // The kinds behind the slash: 1 fixed text, 2 text value, 4 operator, 6 group operator, 7 whole
  // number, 8 number with a fraction. An unknown command such as "Nope a b" stays one fixed word,
  // a number outside a command has kind 8 even when written -3, and AND counts as an operator only
  // as a whole word, which ANDx is not.
  const SCase cases[] = {
      {"Trigger: \"Intro\"", kTriggerItemTrigger, {"Trigger: /1", "\"Intro\"/2"}},
      {"(GetUnits 5 \"a b\")", kTriggerItemConditionLine,
       {"(/1", "GetUnits/1", " /1", "5/7", " /1", "\"a b\"/2", ")/1"}},
      {"(Nope a b) >= -3", kTriggerItemConditionLine, {"(/1", "Nope a b/1", ")/1", " /1", ">=/4", " /1", "-3/8"}},
      {"AND \"Condition\"", kTriggerItemCondition, {"AND/6", " /1", "\"Condition\"/2"}},
      {"ANDx \"Condition\"", kTriggerItemCondition, {"ANDx \"Condition\"/2"}},
      {"Wait 2.5 seconds", kTriggerItemActionLine, {"Wait/1", " /1", "2.5/8", " /1", "seconds/1"}},
      // An unclosed parenthesis ends the line as one text word.
      {"(GetUnits 5", kTriggerItemConditionLine, {"(GetUnits 5/2"}},
  };
  LineWordEditor& words = TheLineWordEditor();
  for (const SCase& c : cases) {
    words.SetLine(c.line, c.itemKind, POINT{10, 20});
    EXPECT_EQ(Words(), c.words) << c.line;
    // The words put together again must give the line unchanged, since an edited line is written
    // back from its words.
    EXPECT_EQ(words.GetLineText(), c.line);
  }
  // A team trigger's team is a word of the team menu.
  words.SetTeamMenu(4);
  words.SetLine("\"Trigger on Team: 2\"", kTriggerItemTrigger, POINT{10, 20});
  EXPECT_EQ(Words(), (std::vector<std::string>{"\"Trigger on Team: /1", "2\"/105"}));
  // The team menu is a setting of the shared word row, so it is switched off again or it would
  // reach into later tests.
  words.SetTeamMenu(-1);
  words.SetLine("(Nope a b)", kTriggerItemConditionLine, POINT{10, 20});
  // The command name is unknown, so it wears the red of a hovered word on a background of its own
  // although no pointer is on it.
  EXPECT_EQ(words.GetWordWindow(1)->GetTextColor(), kLineWordHovered);
  EXPECT_EQ(words.GetWordWindow(1)->GetBackColor(), kLineWordUnknownBack);
  // The words stand side by side in one 13-pixel row below the origin.
  CRect first, second;
  words.GetWordWindow(0)->GetWindowRect(&first);
  words.GetWordWindow(1)->GetWindowRect(&second);
  m_Tree.ScreenToClient(&first);
  m_Tree.ScreenToClient(&second);
  // From the origin (10, 20) the row begins two pixels to the right and one down, at (12, 21), and
  // the words follow without a gap.
  EXPECT_EQ(first.left, 12);
  EXPECT_EQ(first.top, 21);
  EXPECT_EQ(first.bottom - first.top, kLineWordHeight);
  EXPECT_EQ(second.left, first.right);
}

TEST_F(TriggerTreeWindowTest, OnlyAnEditableWordUnderTheMouseTurnsRed) {
  HTREEITEM trigger = m_Tree.AddTriggerItem(m_Root, "Trigger: \"Intro\"");
  LineWordEditor& words = TheLineWordEditor();
  HoverWord(trigger, 0);
  // The hit index and the hovered word are two things: "Trigger: " is hit but cannot be edited, so
  // GetHoveredWord gives null and the text stays black.
  EXPECT_EQ(words.GetHitIndex(), 0);
  EXPECT_EQ(words.GetHoveredWord(), nullptr);
  EXPECT_EQ(words.GetWordWindow(0)->GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(words.GetWordWindow(1)->GetTextColor(), kLineWordEditable);
  EXPECT_EQ(GetCursor(), TriggerTreeCursor(0));
  HoverWord(trigger, 1);
  EXPECT_EQ(GetCursor(), TriggerTreeCursor(kTriggerCursorWord));
  EXPECT_EQ(words.GetHoveredWord(), words.GetWordWindow(1));
  EXPECT_EQ(words.GetWordWindow(1)->GetTextColor(), kLineWordHovered);
  EXPECT_EQ(words.GetWordWindow(1)->GetBackColor(), kLineWordBackground);
  EXPECT_TRUE(words.GetWordWindow(1)->IsWindowVisible());
  // The line has two words, 0 and 1. The windows are reused from line to line, so the ones a line
  // does not need must be hidden or they would show words of an earlier line.
  EXPECT_FALSE(words.GetWordWindow(2)->IsWindowVisible());
}

TEST_F(TriggerTreeWindowTest, TheWordRowOutlivesTheTreeItWasOn) {
  LineWordEditor& words = TheLineWordEditor();
  words.AttachTo(&m_Commands);
  ASSERT_EQ(::GetParent(words.GetWordWindow(0)->GetSafeHwnd()), m_Commands.GetSafeHwnd());
  EXPECT_EQ(words.GetWordWindow(98)->GetDlgCtrlID(), kLineWordFirstId + 98);
  // The word windows are children of the tree they are laid over and are destroyed with it. The
  // row has to notice this, or it would go on using dead handles.
  m_Commands.DestroyWindow();
  EXPECT_FALSE(words.IsCreated());
  HTREEITEM trigger = m_Tree.AddTriggerItem(m_Root, "Trigger: \"Intro\"");
  CRect text;
  ASSERT_TRUE(m_Tree.GetItemRect(trigger, &text, TRUE));
  // The next hover creates the windows anew, this time on the other tree.
  XxxTestMouseMove(m_Tree.GetSafeHwnd(), text.left + 2, text.top + 3);
  EXPECT_TRUE(words.IsCreated());
  HoverWord(trigger, 1);
  EXPECT_EQ(::GetParent(words.GetWordWindow(0)->GetSafeHwnd()), m_Tree.GetSafeHwnd());
  EXPECT_EQ(words.GetHoveredIndex(), 1);
}

TEST_F(TriggerTreeWindowTest, LongLinesLayOutAtMost94WordsWithinTheWindows) {
  LineWordEditor& words = TheLineWordEditor();
  std::string hundred;
  // Each "1 " makes two words, the number and the space, so fifty of them ask for 100 words and
  // the row has to stop at its limit.
  for (int i = 0; i < 50; ++i) hundred += "1 ";
  words.SetLine(hundred, kTriggerItemActionLine, POINT{0, 0});
  EXPECT_EQ(words.GetWordCount(), kLineWordLimit);
  std::string huge;
  for (int i = 0; i < 10000; ++i) huge += "(Nope) ";
  words.SetLine(huge, kTriggerItemConditionLine, POINT{0, 0}, 50);
  EXPECT_LE(words.GetWordCount(), kLineWordWindows);
  // What was laid out is the beginning of the line, cut short but not altered.
  EXPECT_EQ(huge.compare(0, words.GetLineText().size(), words.GetLineText()), 0);
  // A long signature that starts near the limit stops at the last window.
  std::string signature = "Big";
  for (int i = 0; i < 29; ++i) signature += " DWORD";
  m_CommandList.BuildCommand(signature, kTriggerItemActionLine);
  std::string line;
  // Forty-six pairs make 92 words; "(" and "Big" bring it to 94, and the 29 arguments with their
  // spaces would add 58 more. The command is begun below the word limit, so only the check against
  // the number of windows stops it.
  for (int i = 0; i < 46; ++i) line += "1 ";
  line += "(Big";
  for (int i = 0; i < 29; ++i) line += " 7";
  line += ")";
  words.SetLine(line, kTriggerItemConditionLine, POINT{0, 0});
  EXPECT_EQ(words.GetWordCount(), kLineWordWindows);
}

TEST_F(TriggerTreeWindowTest, DeletingTheClickedArgumentTakesItsCommandOut) {
  LineWordEditor& words = TheLineWordEditor();
  words.SetLine("(GetUnits 5 \"a\") AND (GetUnits 6 \"b\")", kTriggerItemConditionLine, POINT{0, 0});
  // The hit: the first word of the second command.
  const std::vector<std::string> all = Words();
  // The first command takes words 0 to 6, then come a space, AND, a space and "(" as 7 to 10, so
  // the second GetUnits is word 11.
  ASSERT_EQ(all[11], "GetUnits/1");
  CRect word;
  words.GetWordWindow(11)->GetWindowRect(&word);
  m_Tree.ScreenToClient(&word);
  // The last argument is the pointer's x. Only with it does SetLine find a hit; the layout above
  // served to learn where the word lies.
  words.SetLine("(GetUnits 5 \"a\") AND (GetUnits 6 \"b\")", kTriggerItemConditionLine, POINT{0, 0}, word.left + 1);
  ASSERT_EQ(words.GetHitIndex(), 11);
  // The AND that joined the two commands goes as well, so no operator is left hanging at the end.
  EXPECT_EQ(words.DeleteClickedArgument(), "(GetUnits 5 \"a\")");
  words.SetLine("Trigger: \"x\"", kTriggerItemTrigger, POINT{0, 0});
  EXPECT_EQ(words.DeleteClickedArgument(), "");
}

// ---------------------------------------------------------------------------
// A click on a word

TEST_F(TriggerTreeWindowTest, ALiteralWordChangesNothing) {
  HTREEITEM line = Add(m_Tree, m_Root, "Wait 2.5 seconds", kTriggerItemActionLine);
  ClickWord(line, 4);
  EXPECT_EQ(GetClickedWordKind(), kWordNone);
  // The empty text means that there is no new line, which is why the item keeps its text.
  EXPECT_EQ(EditClickedWord(&m_Tree, line), "");
  EXPECT_EQ(Text(m_Tree, line), "Wait 2.5 seconds");
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNone);
}

TEST_F(TriggerTreeWindowTest, TheOperatorMenuOffersTheGroupsOfTheLinesPlace) {
  HTREEITEM trigger = m_Tree.AddNewTrigger(m_Root);
  HTREEITEM condition = m_Tree.GetChildItem(trigger);
  HTREEITEM action = m_Tree.GetNextSiblingItem(condition);
  HTREEITEM assignment = Add(m_Tree, action, "5 + 3", kTriggerItemActionLine);
  HTREEITEM comparison = Add(m_Tree, condition, "(GetUnits 5 \"a\") > 3", kTriggerItemConditionLine);
  m_Menu.choose = "-=";
  ClickWord(assignment, 2);
  // An action line gets the arithmetic operators followed by the assignments; a condition line,
  // further down, gets the same arithmetic operators followed by the comparisons.
  EXPECT_EQ(m_Menu.shown, (std::vector<std::string>{"+", "-", "*", "/", "=", "+=", "-=", "*=", "/="}));
  EXPECT_EQ(Text(m_Tree, assignment), "5 -= 3");
  m_Menu.choose = "<=";
  ClickWord(comparison, 9);
  EXPECT_EQ(m_Menu.shown, (std::vector<std::string>{"+", "-", "*", "/", ">", ">=", "==", "!=", "<=", "<"}));
  EXPECT_EQ(Text(m_Tree, comparison), "(GetUnits 5 \"a\") <= 3");
  // Closed without a choice: the line stays.
  m_Menu.choose.clear();
  ClickWord(comparison, 9);
  EXPECT_EQ(Text(m_Tree, comparison), "(GetUnits 5 \"a\") <= 3");
  // The group operator of a block.
  m_Menu.choose = "NOR";
  ClickWord(condition, 0);
  EXPECT_EQ(m_Menu.shown, (std::vector<std::string>{"AND", "OR", "NAND", "NOR"}));
  EXPECT_EQ(Text(m_Tree, condition), "NOR \"Condition\"");
}

TEST_F(TriggerTreeWindowTest, AContinuationPieceIsJudgedByTheLinesFirstPiece) {
  HTREEITEM trigger = m_Tree.AddNewTrigger(m_Root);
  HTREEITEM condition = m_Tree.GetChildItem(trigger);
  // (An action line under a condition block: its piece alone would be an
  // assignment.)
  HTREEITEM first = Add(m_Tree, condition, "Wait 1.0 seconds", kTriggerItemActionLine);
  HTREEITEM piece = Add(m_Tree, first, "5 + 3", kTriggerItemContinuation);
  m_Menu.choose = ">";
  ClickWord(piece, 2);
  EXPECT_EQ(m_Menu.shown, (std::vector<std::string>{"+", "-", "*", "/", ">", ">=", "==", "!=", "<=", "<"}));
  EXPECT_EQ(Text(m_Tree, piece), "5 > 3");
  EXPECT_EQ(Text(m_Tree, first), "Wait 1.0 seconds");
}

TEST_F(TriggerTreeWindowTest, ANumberWordOpensTheNumberEditorAndTheLineWaitsForIt) {
  HTREEITEM line = Add(m_Tree, m_Root, "Wait 2.5 seconds", kTriggerItemActionLine);
  HoverWord(line, 2);
  // The editor is only opened here and has no answer yet, so the line comes back unchanged, unlike
  // the empty text for a word that cannot be edited. The new value is written later, when the
  // editor is confirmed.
  EXPECT_EQ(EditClickedWord(&m_Tree, line), "Wait 2.5 seconds");
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNumber);
  CValueEditDlg& editor = TheValueEditDlg();
  EXPECT_TRUE(editor.IsWindowVisible());
  // The word is a FLOAT argument, so the field also takes a decimal stop.
  EXPECT_EQ(editor.m_Edit.m_bInteger, 0);
  CString shown;
  editor.m_Edit.GetWindowText(shown);
  EXPECT_STREQ(shown.GetString(), "2.5");
  editor.OnCancel();
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNone);
  EXPECT_EQ(Text(m_Tree, line), "Wait 2.5 seconds");
}

TEST_F(TriggerTreeWindowTest, TheEntityTypeWordTakesTheSelectorsChoice) {
  std::vector<SEntityType> types(4);
  types[3].strGroupName = "Human\\Units";
  types[3].szShowName = "Foot Soldier";
  types[3].szName = "footman";
  types[3].bShowGroupInScenarioEditor = 1;
  types[3].etiIndex.index = 3;
  // The unique id (12) differs from the index (3) on purpose of the comparison below: the line
  // must end in -12.
  types[3].etiIndex.dwUniqueId = 12;
  SetWordEntityTypes(types.data(), static_cast<int>(types.size()));
  HTREEITEM line = Add(m_Tree, m_Root, "Spawn ALL", kTriggerItemActionLine);
  bool picked = false;
  struct SPick {
    bool* picked;
  } pick{&picked};
  // The selector is a modal dialog, so the click below does not return until it is closed. The
  // choice is made from this hook, which runs while the dialog pumps messages; it simply returns
  // until the dialog and its items are there.
  XxxSetPumpHook(
      [](void* context) {
        HWND dialog = XxxRunningModalDialog();
        if (dialog == nullptr) return;
        auto* tree = static_cast<CTreeCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, 1836)));
        if (tree == nullptr) return;
        HTREEITEM human = tree->GetRootItem();
        HTREEITEM units = tree->GetChildItem(human);
        HTREEITEM soldier = tree->GetChildItem(units);
        if (soldier == nullptr) return;
        // Both levels are opened because an item under a closed one has no rectangle to click on.
        tree->Expand(human, TVE_EXPAND);
        tree->Expand(units, TVE_EXPAND);
        tree->SelectItem(soldier);
        CRect rect;
        tree->GetItemRect(soldier, &rect, TRUE);
        *static_cast<SPick*>(context)->picked = true;
        XxxTestDoubleClick(tree->GetSafeHwnd(), rect.left + 3, (rect.top + rect.bottom) / 2);
      },
      &pick);
  ClickWord(line, 2);
  XxxSetPumpHook(nullptr, nullptr);
  // Shows that the dialog really came up, so a wrong text below is not simply a choice that never
  // took place.
  EXPECT_TRUE(picked);
  // Group path, shown name and unique id are joined, and the space in "Foot Soldier" becomes an
  // underscore so that the value stays one word of the line.
  EXPECT_EQ(Text(m_Tree, line), "Spawn Human\\Units\\Foot_Soldier-12");
}

TEST_F(TriggerTreeWindowTest, TheLanguageTextAndDataFileWordsAskTheirChoosers) {
  HTREEITEM line = Add(m_Tree, m_Root, "Say \"hi\" \"INTRO\" Filename", kTriggerItemActionLine);
  // Without a chooser nothing is chosen.
  HoverWord(line, 4);
  // The words are Say 0, "hi" 2, "INTRO" 4 and Filename 6, with spaces between them. No chooser is
  // set yet, so the answer is the empty text for no change.
  EXPECT_EQ(EditClickedWord(&m_Tree, line), "");
  SetLanguageTextChooser(&ChooseLanguageTextForTest);
  SetDataFileChooser(&ChooseDataFileForTest);
  ClickWord(line, 4);
  // The chooser gets the text without its quotes, and the quotes are put round its answer again.
  // The data file's name is written without any.
  EXPECT_EQ(g_ChosenLanguageText, "INTRO");
  EXPECT_EQ(Text(m_Tree, line), "Say \"hi\" \"INTRO_2\" Filename");
  ClickWord(line, 6);
  EXPECT_EQ(Text(m_Tree, line), "Say \"hi\" \"INTRO_2\" maps\\intro.dat");
}

TEST_F(TriggerTreeWindowTest, AnArgumentMenuWordTakesTheChosenEntryAndNoChoiceLeavesTheLine) {
  TriggerArgumentMenus menus;
  for (const char* name : {"MENTITYTYPES", "MSOUNDLIST", "MBOOLEAN"}) menus.CreateMenu(name);
  // Menus are addressed by the order of their creation, so 2 is MBOOLEAN; a word of that menu has
  // the kind kWordFirstMenu + 2.
  menus.AddEntry(2, "TRUE", 1, 1.0);
  menus.AddEntry(2, "FALSE", 1, 0.0);
  menus.SetTracker(&m_Menu);
  SetWordArgumentMenus(&menus);
  m_CommandList.BuildCommand("Flag MBOOLEAN", kTriggerItemActionLine,
                             {{"MENTITYTYPES", "ALL"}, {"MSOUNDLIST", "SOUNDLIST"}, {"MBOOLEAN", "TRUE"}});
  HTREEITEM line = Add(m_Tree, m_Root, "Flag TRUE", kTriggerItemActionLine);
  HoverWord(line, 2);
  EXPECT_EQ(TheLineWordEditor().GetWordKind(2), kWordFirstMenu + 2);
  m_Menu.choose.clear();
  ClickWord(line, 2);
  EXPECT_EQ(m_Menu.shown, (std::vector<std::string>{"TRUE", "FALSE"}));
  EXPECT_EQ(Text(m_Tree, line), "Flag TRUE");
  m_Menu.choose = "FALSE";
  ClickWord(line, 2);
  EXPECT_EQ(Text(m_Tree, line), "Flag FALSE");
  // The menus are a local of this test and must be taken back before they go out of scope, as
  // TearDown does not do it.
  SetWordArgumentMenus(nullptr);
}

// ---------------------------------------------------------------------------
// The inline editors

TEST_F(TriggerTreeWindowTest, TheNumberEditorsKeyFilterTakesWhatANumberMayHold) {
  // A key as the display gives it: pressed, then the character it types
  // (none for Backspace, whose character comes with the press).
  struct SKey {
    UINT key;
    const char* typed;
  };
  const SKey k5{'5', "5"}, k7{'7', "7"}, k0{'0', "0"}, k1{'1', "1"}, k2{'2', "2"}, k3{'3', "3"}, k4{'4', "4"};
  const SKey kStop{0xBE, "."}, kPadStop{VK_DECIMAL, "."}, kPadMinus{VK_SUBTRACT, "-"}, kBack{VK_BACK, nullptr};
  const SKey kA{'A', "a"}, kSpace{VK_SPACE, " "};
  struct SCase {
    const char* line;
    int word;
    std::vector<SKey> keys;
    const char* typed;
    const char* written;
  };
  // The first key replaces the old number. A second stop is refused, a minus is taken only at the
  // start, and letters and spaces are dropped. A whole-number word refuses stop and minus and
  // holds eight digits: of the nine keys 1 2 3 4 5 7 0 1 2 the last is lost. On confirming, 7.0 is
  // written as 7 and an empty field as 0.
  const SCase cases[] = {
      {"Wait 2.5 seconds", 2, {k5, kStop, k5}, "5.5", "Wait 5.5 seconds"},
      {"Wait 2.5 seconds", 2, {k5, kStop, k5, kStop, kPadStop}, "5.5", "Wait 5.5 seconds"},
      {"Wait 2.5 seconds", 2, {kPadMinus, k4}, "-4", "Wait -4 seconds"},
      {"Wait 2.5 seconds", 2, {k4, kPadMinus}, "4", "Wait 4 seconds"},
      {"Wait 2.5 seconds", 2, {k7, kStop, k0}, "7.0", "Wait 7 seconds"},
      {"Wait 2.5 seconds", 2, {kBack}, "", "Wait 0 seconds"},
      {"Wait 2.5 seconds", 2, {kA, kSpace, k3}, "3", "Wait 3 seconds"},
      {"(GetUnits 5 \"a\")", 3, {kPadMinus, k1, kStop, kPadStop, k2}, "12", "(GetUnits 12 \"a\")"},
      {"(GetUnits 5 \"a\")", 3, {k1, k2, k3, k4, k5, k7, k0, k1, k2}, "12345701", "(GetUnits 12345701 \"a\")"},
  };
  for (const SCase& c : cases) {
    HTREEITEM line = Add(m_Tree, m_Root, c.line, kTriggerItemConditionLine);
    ClickWord(line, c.word);
    ASSERT_EQ(m_Owner.inlineEditState, kInlineEditNumber) << c.line;
    for (const SKey& key : c.keys) {
      XxxTestKeyDown(key.key);
      if (key.typed != nullptr) XxxTestType(key.typed);
      XxxTestKeyUp(key.key);
    }
    CString typed;
    TheValueEditDlg().m_Edit.GetWindowText(typed);
    EXPECT_STREQ(typed.GetString(), c.typed) << c.line;
    XxxTestKey(VK_RETURN);
    EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNone);
    EXPECT_EQ(Text(m_Tree, line), c.written);
    // Removed so that the next case starts with the root alone.
    m_Tree.DeleteItem(line);
  }
}

TEST_F(TriggerTreeWindowTest, AConfirmedNumberGivesTheLinesVariablesTheirSlotsText) {
  ASSERT_EQ(CreateTriggerEditorData(), 0);
  // Slot 3 is registered as {Hoard} while the line below still says {Gold}. Confirming the number
  // rewrites the whole line, and the variable takes the text registered for its slot.
  g_pTriggerEditorData->GetVariables().RegisterVariableReference("ScenarioVariable[ 3 ] {Hoard}", false, false);
  HTREEITEM line = Add(m_Tree, m_Root, "(ScenarioVariable[ 3 ] {Gold}) + 5", kTriggerItemActionLine);
  ClickWord(line, 6);
  ASSERT_EQ(m_Owner.inlineEditState, kInlineEditNumber);
  XxxTestKeyDown('7');
  XxxTestType("7");
  XxxTestKeyUp('7');
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(Text(m_Tree, line), "(ScenarioVariable[ 3 ] {Hoard}) + 7");
  // The data is a global, so it is taken down here and not left for the next test.
  DestroyTriggerEditorData();
}

TEST_F(TriggerTreeWindowTest, AClickInTheTreeConfirmsTheOpenNumberEditor) {
  HTREEITEM line = Add(m_Tree, m_Root, "Wait 2.5 seconds", kTriggerItemActionLine);
  ClickWord(line, 2);
  XxxTestKeyDown('9');
  XxxTestType("9");
  XxxTestKeyUp('9');
  // The point lies in the tree (400 by 400) but below its two lines, so the click hits no word and
  // only ends the editor, keeping the typed 9.
  XxxTestClick(m_Tree.GetSafeHwnd(), 300, 300);
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNone);
  EXPECT_EQ(Text(m_Tree, line), "Wait 9 seconds");
}

TEST_F(TriggerTreeWindowTest, TheTextEditorWritesATextValueAndEscapeRestoresTheLine) {
  HTREEITEM trigger = m_Tree.AddTriggerItem(m_Root, "Trigger: \"Intro\"");
  ClickWord(trigger, 1);
  ASSERT_EQ(m_Owner.inlineEditState, kInlineEditText);
  CString shown;
  TheTextEditDlg().m_Edit.GetWindowText(shown);
  // The field shows the name without its quotes; they are put back when the value is written.
  EXPECT_STREQ(shown.GetString(), "Intro");
  XxxTestType("Rock & (Roll)");
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNone);
  // The ampersand becomes a space, which with the spaces on both sides makes three, and the round
  // brackets become square ones, since round ones mark commands in a line.
  EXPECT_EQ(Text(m_Tree, trigger), "Trigger: \"Rock   [Roll]\"");
  // A double quote is refused and the editor stays open.
  std::vector<std::string> boxes;
  // The box is answered at once, as nobody is there to press its button, and its text and type are
  // kept for the comparison.
  XxxSetMessageBoxAnswerer(
      [](void* context, HWND, LPCSTR text, LPCSTR, UINT type) {
        static_cast<std::vector<std::string>*>(context)->push_back(std::string(text) + "/" + std::to_string(type));
        return IDOK;
      },
      &boxes);
  ClickWord(trigger, 1);
  XxxTestType("a\"b");
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid Character: \"/" +
                                             std::to_string(MB_ICONEXCLAMATION | MB_SYSTEMMODAL)}));
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditText);
  // Escape: the line as it was when the editor opened.
  XxxTestKey(VK_ESCAPE);
  EXPECT_EQ(m_Owner.inlineEditState, kInlineEditNone);
  EXPECT_EQ(Text(m_Tree, trigger), "Trigger: \"Rock   [Roll]\"");
}

TEST_F(TriggerTreeWindowTest, AConfirmedTriggerNameIsCheckedAndFollowsIntoItsStartLines) {
  ASSERT_EQ(CreateTriggerEditorData(), 0);
  // The catalogue must know StartTrigger and its trigger argument, or the line below would not be
  // recognised as one that names a trigger.
  g_pTriggerEditorData->SetCommandCatalogueText("StartTrigger MSTARTTRIGGER\n");
  InstallTextValueChecks();
  std::vector<std::string> boxes;
  XxxSetMessageBoxAnswerer(
      [](void* context, HWND, LPCSTR text, LPCSTR, UINT) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(text);
        return IDOK;
      },
      &boxes);
  HTREEITEM trigger = m_Tree.AddTriggerItem(m_Root, "Trigger: \"Intro\"");
  m_Tree.AddTriggerItem(m_Root, "Trigger: \"Other\"");
  HTREEITEM start = m_Tree.InsertTreeItem(m_Root, "StartTrigger \"Intro\"", TVI_LAST, 0, 0, kTriggerItemActionLine);
  ClickWord(trigger, 1);
  XxxTestType("Other");
  XxxTestKey(VK_RETURN);
  // A name in use is refused with a box, and neither the trigger nor the line that starts it is
  // touched.
  EXPECT_EQ(boxes, std::vector<std::string>{"Trigger: \"Other\" is in use!"});
  EXPECT_EQ(Text(m_Tree, trigger), "Trigger: \"Intro\"");
  EXPECT_EQ(Text(m_Tree, start), "StartTrigger \"Intro\"");
  ClickWord(trigger, 1);
  XxxTestType("Boss");
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(Text(m_Tree, trigger), "Trigger: \"Boss\"");
  // With a free name the trigger and the line that starts it change together, and no second box
  // appears.
  EXPECT_EQ(Text(m_Tree, start), "StartTrigger \"Boss\"");
  EXPECT_EQ(boxes.size(), 1u);
  // The checker and the renamer were put in by InstallTextValueChecks and work on the editor data,
  // so they are taken off before it is destroyed.
  SetTextValueChecker(nullptr);
  SetTextValueRenamer(nullptr);
  DestroyTriggerEditorData();
}

TEST(TriggerTreeWindowValues, TheTreesCursorsAreTheEditorsOwnPictures) {
  const HCURSOR arrow = TriggerTreeCursor(0);
  ASSERT_NE(arrow, nullptr);
  for (int id : {kTriggerCursorDrop, kTriggerCursorNoDrop, kTriggerCursorImage, kTriggerCursorWord}) {
    // A picture that could not be found and fell back to the arrow would show up here.
    EXPECT_NE(TriggerTreeCursor(id), arrow) << id;
  }
}

TEST(TriggerTreeWindowValues, ConfirmedValuesAreWrittenInTheirStoredForms) {
  struct SCase {
    const char* typed;
    const char* number;
  };
  // Trailing zeros of the fraction go, and a text that is no number, the empty one included,
  // becomes 0.
  for (const SCase& c : {SCase{"3.0", "3"}, SCase{"", "0"}, SCase{"abc", "0"}, SCase{"2.5", "2.5"},
                         SCase{"-4", "-4"}, SCase{"12", "12"}}) {
    EXPECT_EQ(NormalizeNumberValue(c.typed), c.number) << c.typed;
  }
  // The second argument picks the form: 0 puts the text in quotes and replaces the ampersand and
  // round brackets, 2 puts it in braces, and a value such as 7 leaves it bare.
  EXPECT_EQ(WrapTextValue("a&b (c)", 0), "\"a b [c]\"");
  EXPECT_EQ(WrapTextValue("Gold", 2), "{Gold}");
  EXPECT_EQ(WrapTextValue("x", 7), "x");
}

}  // namespace triggertreewindow
