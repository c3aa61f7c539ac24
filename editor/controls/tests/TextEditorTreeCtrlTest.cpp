// The text editor's folder tree on headless tree records: its commands and
// their effect on the text store, its menus, its clipboard, its drag and
// drop, and the rule check the trigger trees share with it.
#include "editor/controls/TextEditorTreeCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/TreeDragDrop.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"

namespace texteditortree {

// Exercises the folder tree through its commands, keys, menus and mouse messages, and checks the
// tree's outline together with the text store. An item and its store entry are tied by name alone,
// so a rename, paste or delete has to change both. A second tree serves as the clipboard, and a
// recording owner notes renames and find requests. The drag-and-drop object is shared by the whole
// process, so it is reset after each test of the text tree. This list collects the message box
// texts and is cleared before each of those tests. The last fixture checks the drop rules alone,
// without moving anything.
std::vector<std::string> g_Boxes;
// Answers OK at once, so a refused rename does not wait for a user.
int AnswerTextTreeBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.emplace_back(text);
  return IDOK;
}

// Stands in for the window that owns the tree; each rename is kept as the old and the new name.
class CRecordingOwner : public ITextEditorTreeOwner {
 public:
  void RecordRename(const char* oldId, const char* newId) override { renames.emplace_back(oldId, newId); }
  void FindText() override { ++finds; }
  std::vector<std::pair<std::string, std::string>> renames;
  int finds = 0;
};

class TextEditorTreeCtrlTest : public ::testing::Test {
 protected:
  // Store, clipboard and owner are connected before any command runs. The items are then inserted
  // by hand under the same names as the loaded texts, since Load fills the store but not the tree.
  void SetUp() override {
    g_Boxes.clear();
    XxxSetMessageBoxAnswerer(&AnswerTextTreeBox, nullptr);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_CHILD | TVS_HASBUTTONS, CRect(0, 0, 300, 300), &parent, 1836));
    // The clipboard is a tree of the same class, hidden and without size, so a cut or copied
    // folder can keep its whole subtree.
    ASSERT_TRUE(clipboard.Create(WS_CHILD, CRect(0, 0, 0, 0), &parent, 1030));
    tree.SetWindowText(kTextEditorTreeName);
    tree.SetStore(&store);
    tree.SetClipboard(&clipboard);
    tree.SetOwner(&owner);
    root = tree.InsertRoot();
    // In each entry <N> separates the name from the text and <F><B> closes it: the first one is
    // Intro with the text Hello.
    store.Load("Intro<N>Hello<F><B>Hint<N>Hurry<F><B>Outro<N>Bye<F><B>");
    folder = Folder(root, "Quests");
    intro = Text(folder, "Intro");
    hint = Text(folder, "Hint");
    outro = Text(root, "Outro");
    tree.Expand(root, TVE_EXPAND);
    // Items below a closed folder have no rectangle, and the mouse test asks for the one of Intro.
    tree.Expand(folder, TVE_EXPAND);
  }
  void TearDown() override {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    // Drops a drag that a test left pending, so it cannot reach the next test through the shared
    // object.
    TheTreeDragDrop().Reset();
    XxxMfcFreeTemporaryObjects();
  }
  HTREEITEM Folder(HTREEITEM under, const char* name) {
    return tree.InsertTreeItem(under, name, TVI_LAST, kTriggerImageFolder, kTriggerImageFolder, kTriggerItemFolder);
  }
  // A text has the kind of an action line, the kind the trigger trees use for their actions.
  HTREEITEM Text(HTREEITEM under, const char* name) {
    return tree.InsertTreeItem(under, name, TVI_LAST, kTriggerImageTextItem, kTriggerImageTextItem,
                               kTriggerItemActionLine);
  }
  std::string Name(HTREEITEM item) { return tree.GetItemText(item).Str(); }
  // The names below an item, depth first, "/" closing each folder.
  std::string Outline(HTREEITEM item) {
    // A folder's children stand in parentheses after its name and neighbours are split by a blank,
    // so the tree from SetUp reads "Quests(Intro Hint) Outro". An empty folder would read
    // "Quests()".
    std::string out;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
      out += Name(child);
      if (tree.GetItemData(child) == static_cast<DWORD_PTR>(kTriggerItemFolder)) out += "(" + Outline(child) + ")";
      out += " ";
    }
    if (!out.empty()) out.pop_back();
    return out;
  }
  // Lists the store's entries in their own order as name=text; so that one comparison covers both
  // the names and the texts left.
  std::string Saved() {
    CXxxString out;
    for (const LanguageText* e = store.GetFirst(); e != nullptr; e = LanguageTextStore::GetNext(e)) {
      out.Append(e->id.GetText(), e->id.GetLength());
      out.Append("=", 1);
      out.Append(e->text.GetText(), e->text.GetLength());
      out.Append(";", 1);
    }
    return out.GetText();
  }
  // Sends the key straight to the tree. Since the keyboard state is not touched, the tree has to
  // learn of Ctrl from its own key messages.
  void Key(UINT key, bool down = true) { tree.SendMessage(down ? WM_KEYDOWN : WM_KEYUP, key, 0); }

  CWnd parent;
  TextEditorTreeCtrl tree;
  TextEditorTreeCtrl clipboard;
  LanguageTextStore store;
  CRecordingOwner owner;
  HTREEITEM root = nullptr, folder = nullptr, intro = nullptr, hint = nullptr, outro = nullptr;
};

// Both ways to rename are tried on the root; neither may change its name or report a rename to the
// owner.
TEST_F(TextEditorTreeCtrlTest, TheRootIsNeverRenamedNeitherByCommandNorByF2) {
  tree.Rename(root);
  tree.SelectItem(root);
  Key(VK_F2);
  EXPECT_EQ(Name(root), kTextEditorRootName);
  EXPECT_TRUE(owner.renames.empty());
}

// A command given on a text works in the folder that holds the text, and one given on a folder
// works inside it. Here both new texts land in Quests, and the second gets #1 because TEXT is
// taken. The new item is also selected.
TEST_F(TextEditorTreeCtrlTest, NewTextsAreNamedTextThenTextOneAndGetAnEntry) {
  HTREEITEM first = tree.AddNewText(intro);
  HTREEITEM second = tree.AddNewText(folder);
  EXPECT_EQ(Name(first), "TEXT");
  EXPECT_EQ(Name(second), "TEXT#1");
  EXPECT_EQ(tree.GetParentItem(first), folder);
  EXPECT_EQ(tree.GetSelectedItem(), second);
  EXPECT_NE(store.Find("TEXT"), nullptr);
  EXPECT_NE(store.Find("TEXT#1"), nullptr);
  // Outro lies directly below the root, so both new folders are neighbours there and the second
  // needs a number.
  EXPECT_EQ(Name(tree.AddNewFolder(outro)), "New Folder");
  EXPECT_EQ(Name(tree.AddNewFolder(root)), "New Folder#1");
}

TEST_F(TextEditorTreeCtrlTest, ACopyPastedOnItsFolderGetsANewNameAndTheSameText) {
  // Copying leaves the name Intro in use, so each paste takes the next free number: Intro#1 in the
  // same folder, then Intro#2 elsewhere. Names are unique across the whole tree, not per folder.
  tree.Copy(intro);
  EXPECT_EQ(std::string(tree.PasteEntryText()), "Paste 'Intro'");
  tree.Paste(folder);
  EXPECT_EQ(Outline(root), "Quests(Intro Hint Intro#1) Outro");
  EXPECT_EQ(std::string(store.GetText("Intro#1")), "Hello");
  // The clipboard keeps its content: the same subtree pastes again.
  tree.Paste(outro);
  EXPECT_EQ(Outline(root), "Quests(Intro Hint Intro#1) Outro Intro#2");
}

// Cutting takes the item out of the tree, which frees its name; the paste can therefore use Intro
// again without a number.
TEST_F(TextEditorTreeCtrlTest, CutAndPasteKeepsTheNameAndTheText) {
  tree.Cut(intro);
  EXPECT_EQ(Outline(root), "Quests(Hint) Outro");
  // The text can still be read from the store between the cut and the paste.
  EXPECT_EQ(std::string(store.GetText("Intro")), "Hello");
  tree.Paste(outro);
  EXPECT_EQ(Outline(root), "Quests(Hint) Outro Intro");
  EXPECT_EQ(std::string(store.GetText("Intro")), "Hello");
}

TEST_F(TextEditorTreeCtrlTest, RenamedNamesTakeBracketsAndBlanksAndTheStoreFollows) {
  EXPECT_TRUE(tree.ApplyRename(intro, "Intro (first) & more"));
  // Round brackets become square ones and the & becomes a blank. With the blanks on both sides of
  // it, that leaves three blanks before "more".
  EXPECT_EQ(Name(intro), "Intro [first]   more");
  EXPECT_EQ(std::string(store.GetText("Intro [first]   more")), "Hello");
  ASSERT_EQ(owner.renames.size(), 1u);
  // The owner gets the old name first, so it can find and update what still refers to it.
  EXPECT_EQ(owner.renames[0].first, "Intro");
}

TEST_F(TextEditorTreeCtrlTest, ANameInUseIsRefusedWithTheBoxWhateverItsCase) {
  EXPECT_FALSE(tree.ApplyRename(intro, "hint"));
  // The root's own name counts as in use too, and case makes no difference.
  EXPECT_FALSE(tree.ApplyRename(intro, "TEXTEDITORTREE"));
  EXPECT_EQ(Name(intro), "Intro");
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{"hint is in use!", "TEXTEDITORTREE is in use!"}));
  // The item's own name, in other letters, is no clash.
  EXPECT_TRUE(tree.ApplyRename(intro, "INTRO"));
}

// The folder itself has no entry; Intro and Hint, the texts below it, must leave the store with
// it.
TEST_F(TextEditorTreeCtrlTest, DeletingAFolderRemovesTheTextsBelowIt) {
  tree.Delete(folder);
  EXPECT_EQ(Outline(root), "Outro");
  EXPECT_EQ(Saved(), "Outro=Bye;");
}

TEST_F(TextEditorTreeCtrlTest, DeletingTheRootLeavesAnEmptyRootAndAnEmptyStore) {
  tree.SelectItem(root);
  Key(VK_DELETE);
  // Deleting the root makes a new one, so it is asked for again here instead of using the handle
  // kept from SetUp.
  ASSERT_NE(tree.GetRootItem(), nullptr);
  EXPECT_EQ(Name(tree.GetRootItem()), kTextEditorRootName);
  EXPECT_EQ(tree.GetChildItem(tree.GetRootItem()), nullptr);
  EXPECT_EQ(store.GetCount(), 0);
}

TEST_F(TextEditorTreeCtrlTest, TheRootCutAndPastedBackKeepsEveryText) {
  tree.Cut(root);
  // Cutting the root empties the store, so until the paste the texts must be kept with the cut
  // content.
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(tree.GetChildItem(tree.GetRootItem()), nullptr);
  tree.Paste(tree.GetRootItem());
  HTREEITEM pasted = tree.GetChildItem(tree.GetRootItem());
  ASSERT_NE(pasted, nullptr);
  // The new empty root already has the name TextEditorTree, so the pasted one comes in below it as
  // a folder with #1. The names inside it were freed by the cut and stay as they were.
  EXPECT_EQ(Name(pasted), "TextEditorTree#1");
  EXPECT_EQ(Outline(pasted), "Quests(Intro Hint) Outro");
  EXPECT_EQ(std::string(store.GetText("Intro")), "Hello");
  EXPECT_EQ(std::string(store.GetText("Hint")), "Hurry");
  EXPECT_EQ(std::string(store.GetText("Outro")), "Bye");
}

TEST_F(TextEditorTreeCtrlTest, TheCtrlKeysCopyCutAndPaste) {
  // Ctrl is pressed once and held over several keys, so the tree must remember it from the
  // key-down message until the key-up message.
  tree.SelectItem(hint);
  Key(VK_CONTROL);
  Key('C');
  Key(VK_CONTROL, false);
  EXPECT_FALSE(tree.m_bCtrl);
  Key('V');  // without Ctrl: the tree's own key
  EXPECT_EQ(Outline(root), "Quests(Intro Hint) Outro");
  tree.SelectItem(outro);
  Key(VK_CONTROL);
  Key('V');
  // Pasting on a text puts the copy right after it; Hint still exists, so the copy is Hint#1.
  EXPECT_EQ(Outline(root), "Quests(Intro Hint) Outro Hint#1");
  tree.SelectItem(intro);
  // Ctrl is still held from the paste above, so X cuts.
  Key('X');
  EXPECT_EQ(Outline(root), "Quests(Hint) Outro Hint#1");
  // 0x72 is the F3 key, which asks the owner to find text.
  Key(0x72);
  EXPECT_EQ(owner.finds, 1);
}

TEST_F(TextEditorTreeCtrlTest, TheMenusOfFoldersAndTexts) {
  // Writes each entry as text:command and a separator as "-", so a whole menu compares as one
  // list.
  auto texts = [](CFpmMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      const FpmMenuItem& item = menu.GetItem(i);
      out.push_back((item.flags & kFpmSeparator) != 0 ? "-" : item.text + ":" + std::to_string(item.command));
    }
    return out;
  };
  CFpmMenu folderMenu;
  ASSERT_TRUE(tree.BuildMenu(folderMenu, folder));
  // The clipboard is still empty, so Paste has command 0, the mark of an entry that cannot be
  // used.
  EXPECT_EQ(texts(folderMenu), (std::vector<std::string>{"Rename:1", "-", "Add New Folder:2", "Add New Text:3", "-",
                                                          "Expand:4", "Collapse:5", "-", "Cut:6", "Copy:7", "Paste:0",
                                                          "Delete:9"}));
  tree.Copy(hint);
  CFpmMenu textMenu;
  ASSERT_TRUE(tree.BuildMenu(textMenu, intro));
  // The text's menu has no Expand and Collapse, and Paste now names the copied item and has its
  // command 8.
  EXPECT_EQ(texts(textMenu), (std::vector<std::string>{"Rename:1", "-", "Add New Folder:2", "Add New Text:3", "-",
                                                        "Cut:6", "Copy:7", "Paste 'Hint':8", "Delete:9"}));
  // A text at the top of the tree cannot be cut or deleted.
  tree.DeleteAllItems();
  HTREEITEM top = Text(TVI_ROOT, "Alone");
  CFpmMenu topMenu;
  ASSERT_TRUE(tree.BuildMenu(topMenu, top));
  // Entry 5 is Cut and entry 8 is Delete, counted with the two separators before them.
  EXPECT_EQ(topMenu.GetItem(5).command, 0);
  EXPECT_EQ(topMenu.GetItem(8).command, 0);
}

TEST_F(TextEditorTreeCtrlTest, DropsInTheTextTree) {
  TreeDragDrop& drag = TheTreeDragDrop();
  // A folder on a text is refused; a folder into its own subtree too.
  drag.Prepare(&tree, folder);
  EXPECT_FALSE(drag.Check(&tree, outro, kTreeDropTexts));
  EXPECT_FALSE(drag.Check(&tree, intro, kTreeDropTexts));
  // A refused drop leaves the tree as it was but still ends the pending drag.
  drag.Drop(&tree, outro, kTreeDropTexts);
  EXPECT_EQ(Outline(root), "Quests(Intro Hint) Outro");
  EXPECT_FALSE(drag.IsPending());
  // A text on a text lands right after it.
  drag.Prepare(&tree, outro);
  // Prepare marks a drag as pending; the first movement turns it into a real one.
  drag.OnMove();
  EXPECT_TRUE(drag.IsDragging());
  drag.Drop(&tree, intro, kTreeDropTexts);
  EXPECT_EQ(Outline(root), "Quests(Intro Outro Hint)");
  EXPECT_FALSE(drag.IsDragging());
  // Anything on a folder becomes its last child.
  HTREEITEM moved = tree.FindItemNamed("Intro");
  drag.Prepare(&tree, moved);
  // No movement came before this drop: a prepared drag is enough for it to take effect.
  drag.Drop(&tree, root, kTreeDropTexts);
  EXPECT_EQ(Outline(tree.GetRootItem()), "Quests(Outro Hint) Intro");
  EXPECT_EQ(std::string(store.GetText("Intro")), "Hello");
}

TEST_F(TextEditorTreeCtrlTest, AMouseDragInTheImageBandMovesTheItem) {
  RECT outroLabel{};
  RECT introLabel{};
  // TRUE asks for the rectangle of the label's text alone, so ten pixels left of it is the item's
  // image, where a drag may start.
  ASSERT_TRUE(tree.GetItemRect(outro, &outroLabel, TRUE));
  ASSERT_TRUE(tree.GetItemRect(intro, &introLabel, TRUE));
  const LPARAM press = MAKELPARAM(outroLabel.left - 10, (outroLabel.top + outroLabel.bottom) / 2);
  const LPARAM over = MAKELPARAM(introLabel.left + 2, (introLabel.top + introLabel.bottom) / 2);
  tree.SendMessage(WM_MOUSEMOVE, 0, press);
  // Hovering over the image without a button already shows that the item can be grabbed.
  EXPECT_EQ(TheTreeDragDrop().GetShownCursor(), ETreeDragCursor::Grab);
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, press);
  // The press alone just prepares the drag; the moves that follow start it.
  EXPECT_TRUE(TheTreeDragDrop().IsPending());
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, over);
  tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, over);
  EXPECT_EQ(TheTreeDragDrop().GetShownCursor(), ETreeDragCursor::Drag);
  // The item under the mouse is highlighted as the target, and the release drops Outro right after
  // it.
  EXPECT_EQ(tree.GetDropHilightItem(), intro);
  tree.SendMessage(WM_LBUTTONUP, 0, over);
  EXPECT_EQ(Outline(root), "Quests(Intro Outro Hint)");
  EXPECT_EQ(TheTreeDragDrop().GetShownCursor(), ETreeDragCursor::Arrow);
}

// The search goes from the last child to its own last child until there are none left: Outro at
// first, then Inner inside the new last folder.
TEST_F(TextEditorTreeCtrlTest, TheLastItemIsTheDeepestLast) {
  EXPECT_EQ(tree.LastItem(), outro);
  HTREEITEM sub = Folder(root, "Later");
  HTREEITEM inner = Text(sub, "Inner");
  EXPECT_EQ(tree.LastItem(), inner);
}

// The trigger trees' rules, on a tree of every kind.
class TreeDragRulesTest : public ::testing::Test {
 protected:
  // The last argument of Add is the item's kind: 4 is a folder, 1 a trigger, 2 a condition block,
  // 3 an action block, 7 a condition line, 8 an action line and 0 the catalogue's root. The
  // windows are never shown, as the rules need just the items.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 400, 400, nullptr, nullptr));
    ASSERT_TRUE(tree.Create(WS_CHILD, CRect(0, 0, 300, 300), &parent, 50));
    ASSERT_TRUE(catalogue.Create(WS_CHILD, CRect(0, 0, 300, 300), &parent, 51));
    catalogue.SetWindowText(kCommandTreeName);
    top = Add(tree, TVI_ROOT, "Scenario", 4);
    other = Add(tree, top, "Other", 4);
    trigger = Add(tree, top, "Trigger: \"T\"", 1);
    trigger2 = Add(tree, top, "Trigger: \"U\"", 1);
    conditions = Add(tree, trigger, "AND", 2);
    actions = Add(tree, trigger, "Action", 3);
    // This line and the next have the same kind and differ in their text alone: the one that opens
    // with a parenthesis must be refused as a source.
    andLine = Add(tree, conditions, "AND (GameTime) >= 5", 7);
    plainCondition = Add(tree, conditions, "(GameTime) >= 5", 7);
    actionLine = Add(tree, actions, "Delay 4", 8);
    basic = Add(catalogue, TVI_ROOT, kTriggerCatalogueRoot, 0);
    catalogueFolder = Add(catalogue, basic, "Units", 4);
    catalogueLine = Add(catalogue, catalogueFolder, "Delay DWORD", 8);
  }
  void TearDown() override { XxxMfcFreeTemporaryObjects(); }
  static HTREEITEM Add(CTreeCtrlEx& on, HTREEITEM under, const char* text, int kind) {
    return on.InsertTreeItem(under, text, TVI_LAST, 0, 0, kind);
  }
  CWnd parent;
  CTreeCtrlEx tree;
  CTreeCtrlEx catalogue;
  HTREEITEM top, other, trigger, trigger2, conditions, actions, andLine, plainCondition, actionLine, basic,
      catalogueFolder, catalogueLine;
};

TEST_F(TreeDragRulesTest, TheRulesOfTheTriggerTrees) {
  struct SCase {
    const char* what;
    CTreeCtrl* sourceTree;
    HTREEITEM source;
    CTreeCtrl* targetTree;
    HTREEITEM target;
    bool accepted;
  };
  // Each case asks whether the source may be dropped on the target. A block goes on a trigger, a
  // line on a block of its own sort, and a trigger on a folder. Nothing goes into the catalogue,
  // and a null target is refused.
  const SCase cases[] = {
      {"a condition block on a trigger", &tree, conditions, &tree, trigger2, true},
      {"a condition block on a folder", &tree, conditions, &tree, other, false},
      {"a trigger on a trigger", &tree, trigger, &tree, trigger2, false},
      {"a trigger on a folder", &tree, trigger, &tree, other, true},
      {"an AND line on a condition block", &tree, andLine, &tree, conditions, true},
      {"a parenthesised line on a condition block", &tree, plainCondition, &tree, conditions, false},
      {"a parenthesised line on a condition line", &tree, plainCondition, &tree, andLine, false},
      {"an action line on a condition block", &tree, actionLine, &tree, conditions, false},
      {"an AND line on an action line", &tree, andLine, &tree, actionLine, false},
      {"an action line on an action block", &tree, actionLine, &tree, actions, true},
      {"a folder into its own subtree", &tree, top, &tree, other, false},
      {"a folder on a folder", &tree, other, &tree, other, false},
      {"the catalogue's folder out of Basic Commands", &catalogue, catalogueFolder, &tree, trigger, false},
      {"a catalogue line into an action block", &catalogue, catalogueLine, &tree, actions, true},
      {"anything into Basic Commands", &tree, actionLine, &catalogue, catalogueLine, false},
      {"the Basic Commands root", &catalogue, basic, &tree, actions, false},
      {"a missing target", &tree, actionLine, &tree, nullptr, false},
  };
  for (const SCase& c : cases) {
    // Accepts only judges; nothing is prepared or moved, so the cases can share the same trees in
    // any order.
    EXPECT_EQ(TreeDragDrop::Accepts(c.sourceTree, c.source, c.targetTree, c.target, kTreeDropTriggers), c.accepted)
        << c.what;
  }
  // In the text tree everything but a folder on a text.
  EXPECT_TRUE(TreeDragDrop::Accepts(&tree, actionLine, &tree, plainCondition, kTreeDropTexts));
  // The mode decides, not the tree: under the text rules an item that is no folder counts as a
  // text, so the folder is refused on the action line.
  EXPECT_FALSE(TreeDragDrop::Accepts(&tree, other, &tree, actionLine, kTreeDropTexts));
}

}  // namespace texteditortree
