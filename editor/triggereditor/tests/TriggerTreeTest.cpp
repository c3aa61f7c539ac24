// Trigger texts as trees and back, on headless tree records: the reader,
// the writer and its queries, the tree helpers, the renames and the
// coloured label.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerText.h"
#include "editor/controls/TriggerTree.h"
#include "platform/mfc/MfcControls.h"
#include "platform/win32/Win32GdiDraw.h"

namespace {

// Opened as binary, because text mode on Windows turns "\r\n" into "\n" and would spoil the
// comparisons byte for byte. A file that cannot be opened gives "", so the tests assert that the
// result is not empty.
std::string ReadTreeFixture(const char* path) {
  std::ifstream in(VornaSourcePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the menus a CTreeBuildCursor reads and keeps them as plain lists, so that a test can
// compare them without showing a menu.
class CRecordedMenus : public ITriggerArgumentMenus {
 public:
  struct SEntry {
    int menu;
    std::string text;
    int command;
    double value;
  };
  int CreateMenu(const std::string& name) override {
    names.push_back(name);
    // The number handed back is the index into names. A name that comes twice gets a second
    // number, since no lookup is made.
    return static_cast<int>(names.size()) - 1;
  }
  // Entries of all menus share one list in the order they arrive; the menu number in each tells
  // them apart.
  void AddEntry(int menu, const std::string& text, int command, double value) override {
    entries.push_back({menu, text, command, value});
  }
  std::vector<std::string> names;
  std::vector<SEntry> entries;
};

// Gives each test a parent window with two empty trees, and short helpers to read texts, kinds and
// images from m_tree.
class TriggerTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parent has to exist before the trees, which are its children. An ASSERT that fails in
    // SetUp keeps the test body from running on trees without a window.
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                  nullptr));
    ASSERT_TRUE(m_tree.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &m_parent, 40));
    ASSERT_TRUE(m_other.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &m_parent, 41));
  }
  void TearDown() override { XxxMfcFreeTemporaryObjects(); }

  // The 0, 0 and 4 are the selected image, the image and the item data. Each call adds one more
  // item at the top level; it does not look for an existing one.
  HTREEITEM Root(const char* name) { return m_tree.InsertTreeItem(TVI_ROOT, name, TVI_LAST, 0, 0, 4); }
  // The CString is a temporary that ends with the statement, so its characters are copied into the
  // std::string that is returned.
  std::string Text(HTREEITEM item) { return m_tree.GetItemText(item).GetString(); }
  // An item's kind is kept in its item data, so it survives a change of caption or image.
  int Kind(HTREEITEM item) { return static_cast<int>(m_tree.GetItemData(item)); }
  int Image(HTREEITEM item) {
    int image = 0, selected = 0;
    m_tree.GetItemImage(item, image, selected);
    return image;
  }
  // Direct children in tree order, not their descendants. An item without children gives an empty
  // vector.
  std::vector<HTREEITEM> Children(HTREEITEM parent) {
    std::vector<HTREEITEM> out;
    for (HTREEITEM c = m_tree.GetChildItem(parent); c != nullptr; c = m_tree.GetNextSiblingItem(c)) out.push_back(c);
    return out;
  }
  // Reads the text below a new root and writes that root's content back; the root's own caption is
  // not part of the result. The tree stays filled afterwards, so a test can look at the items, and
  // one that calls this twice clears the tree in between.
  std::string ReadAndWrite(const std::string& text) {
    HTREEITEM root = Root("ScenarioTriggers");
    CTreeBuildCursor cursor(&m_tree);
    cursor.ReadText(root, text.c_str());
    TriggerText written;
    TreeToText(written, m_tree, root);
    return written.text.GetText();
  }

  // Declared ahead of the trees: members are destroyed in reverse order, so the trees go before
  // the window that holds them.
  CWnd m_parent;
  CTreeCtrlEx m_tree;
  CTreeCtrlEx m_other;
};

// ---------------------------------------------------------------------------
// Writer and reader

TEST_F(TriggerTreeTest, TheFixtureReadsIntoItemsAndWritesBackByteForByte) {
  const std::string fixture = ReadTreeFixture("/editor/triggereditor/tests/fixtures/TreeText.trig");
  ASSERT_FALSE(fixture.empty());
  // This call also fills m_tree, which the checks below go on to inspect.
  EXPECT_EQ(ReadAndWrite(fixture), fixture);
  HTREEITEM root = m_tree.GetRootItem();
  const std::vector<HTREEITEM> folders = Children(root);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(Text(folders[0]), "Opening");
  EXPECT_EQ(Kind(folders[0]), kTriggerItemFolder);
  EXPECT_TRUE(IsTriggerItemExpanded(m_tree, folders[0]));
  EXPECT_FALSE(IsTriggerItemExpanded(m_tree, folders[1]));
  const std::vector<HTREEITEM> triggers = Children(folders[0]);
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(Text(triggers[0]), "Trigger: \"Start\"");
  EXPECT_EQ(Image(triggers[0]), kTriggerImageTrigger);
  EXPECT_EQ(Image(triggers[1]), kTriggerImageDisabledTrigger);
  // The second trigger is disabled, and its blocks carry the disabled images as well, though their
  // captions and the kinds of their lines are the usual ones.
  const std::vector<HTREEITEM> blocks = Children(triggers[1]);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(Image(blocks[0]), kTriggerImageDisabledCondition);
  EXPECT_EQ(Image(blocks[1]), kTriggerImageDisabledAction);
  EXPECT_EQ(Text(blocks[1]), "Action");
  const std::vector<HTREEITEM> lines = Children(blocks[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Kind(lines[0]), kTriggerItemConditionLine);
  EXPECT_EQ(Kind(Children(blocks[1])[0]), kTriggerItemActionLine);
  // Adding items must not leave one selected, or opening a text would look like a choice made by
  // the user.
  EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
}

TEST_F(TriggerTreeTest, CarriageReturnsAreDroppedBeforeLinesAreSplit) {
  // A "\r" left in place would become part of the captions ("A\r") and be written back with them.
  // Text with "\r\n" therefore comes back with "\n".
  EXPECT_EQ(ReadAndWrite("FOLDER_START A\r\nfolder_start B\r\nfolder_end B\r\nFOLDER_END A\r\n"),
            "FOLDER_START A\nfolder_start B\nfolder_end B\nFOLDER_END A\n");
}

// The game takes the group of a folder's triggers from an "EDITOR" line
// before it: the line is kept in its place; other lines outside a block
// are not read.
TEST_F(TriggerTreeTest, AGroupLineBeforeTheFirstBlockIsKeptAndOtherStrayLinesAreNot) {
  EXPECT_EQ(ReadAndWrite("EDITOR Ford\nFOLDER_START SCENARIOTRIGGERS\nFOLDER_END SCENARIOTRIGGERS\n"),
            "EDITOR Ford\nFOLDER_START SCENARIOTRIGGERS\nFOLDER_END SCENARIOTRIGGERS\n");
  // Clears the root and the items of the first reading, so the second starts on an empty tree.
  m_tree.DeleteAllItems();
  // The lower case "editor ford" is dropped like the stray words, so the keyword of a group line
  // is compared with regard to case.
  EXPECT_EQ(ReadAndWrite("Stray words\neditor ford\nFOLDER_START A\nFOLDER_END A\n"), "FOLDER_START A\nFOLDER_END A\n");
}

TEST_F(TriggerTreeTest, AnExpandedFolderWithACollapsedDisabledTriggerWritesBothCases) {
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  // The flag is the expanded state, and the writer turns it into the case of the keyword: true
  // gives "folder_start", false gives "DISABLEDTRIGGER_START".
  cursor.AddFolder(root, "Group", true);
  // No parent is passed: the trigger goes below the item the cursor stands on, the folder just
  // added. That is why it is written before "folder_end".
  cursor.AddDisabledTrigger("Trigger: \"t\"", false);
  TriggerText text;
  TreeToText(text, m_tree, root);
  EXPECT_STREQ(text.GetText(),
               "folder_start Group\nDISABLEDTRIGGER_START Trigger: \"t\"\nDISABLEDTRIGGER_END Trigger: \"t\"\n"
               "folder_end Group\n");
  // A disabled trigger counts as a trigger too.
  EXPECT_EQ(text.CountTriggers(), 1);
  TriggerText empty;
  EXPECT_EQ(empty.CountTriggers(), 0);
  // A block that does not exist is nullptr, not an empty string, so callers can tell the two
  // apart.
  EXPECT_EQ(empty.GetTriggerBlock(0), nullptr);
}

TEST_F(TriggerTreeTest, AFolderStartThenEndAddsACollapsedFolderAndReturnsToTheRoot) {
  HTREEITEM root = Root("ScenarioTriggers");
  // The root is opened first to show that reading a collapsed folder below it does not close it.
  m_tree.Expand(root, TVE_EXPAND);
  CTreeBuildCursor cursor(&m_tree);
  // The start keyword sets the state, so the lower case end still closes a folder that stays
  // collapsed. "Folder_start" is neither of the two spellings and, outside a block, is dropped.
  cursor.ReadText(root, "FOLDER_START My Folder\nfolder_end My Folder\nFolder_start Nope\n");
  const std::vector<HTREEITEM> children = Children(root);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(Text(children[0]), "My Folder");
  EXPECT_FALSE(IsTriggerItemExpanded(m_tree, children[0]));
  EXPECT_EQ(cursor.GetCurrent(), root);
  EXPECT_TRUE(IsTriggerItemExpanded(m_tree, root));
  EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
}

TEST_F(TriggerTreeTest, ACollapsedTriggerStaysCollapsedAroundAnOpenBlockWithLines) {
  // An open block inside a collapsed trigger. Opening the block or adding its line must not open
  // the trigger above, or it would be written back as "trigger_start".
  const std::string text =
      "TRIGGER_START T\ncondition_start C\n(GameTime) > 1\ncondition_end C\nTRIGGER_END T\n";
  EXPECT_EQ(ReadAndWrite(text), text);
  HTREEITEM trigger = Children(m_tree.GetRootItem())[0];
  EXPECT_EQ(m_tree.GetItemState(trigger, TVIS_EXPANDED), 0u);
}

TEST_F(TriggerTreeTest, MixedCaseKeywordsAreOrdinaryLinesAndLinesTakeTheirKindFromAParenthesis) {
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  // The text ends with the trigger and the block still open; what was read up to there is kept.
  cursor.ReadText(root, "trigger_start T\ncondition_start C\nCondition_start X\n(GameTime) > 1\nDelay 4\n");
  HTREEITEM block = Children(Children(root)[0])[0];
  const std::vector<HTREEITEM> lines = Children(block);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Text(lines[0]), "Condition_start X");
  // Inside a block an unknown line is kept as a line instead of being dropped. It has no leading
  // "(", so it becomes an action line although it stands in a condition block.
  EXPECT_EQ(Kind(lines[0]), kTriggerItemActionLine);
  EXPECT_EQ(Kind(lines[1]), kTriggerItemConditionLine);
  EXPECT_EQ(Image(lines[1]), kTriggerImageConditionLine);
  EXPECT_EQ(Kind(lines[2]), kTriggerItemActionLine);
  EXPECT_EQ(Image(lines[2]), kTriggerImageActionLine);
}

TEST_F(TriggerTreeTest, ALongLineSplitsAtTheLastParenthesisBefore200AndWritesBackJoined) {
  // Of the parentheses at 50, 150 and 240 the last is beyond 200 and the first has no blank behind
  // it, which leaves 150.
  std::string line(250, 'x');
  line[50] = ')';
  line[150] = ')';
  line[151] = ' ';
  line[240] = ')';
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  cursor.ReadText(root, ("action_start A\n" + line + "\naction_end A\n").c_str());
  HTREEITEM block = Children(root)[0];
  const std::vector<HTREEITEM> lines = Children(block);
  ASSERT_EQ(lines.size(), 1u);
  // Characters 0 to 150, so 151 of them. The blank at 151 is in neither piece; the rest starts at
  // 152 and has 98 characters.
  EXPECT_EQ(Text(lines[0]), line.substr(0, 151));
  const std::vector<HTREEITEM> pieces = Children(lines[0]);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(Text(pieces[0]), line.substr(152));
  EXPECT_EQ(Kind(pieces[0]), kTriggerItemContinuation);
  EXPECT_EQ(Image(pieces[0]), kTriggerImageContinuation);
  TriggerText text;
  // The writer joins the pieces with one blank, which is the one dropped at the cut, so the text
  // comes back unchanged.
  TreeToText(text, m_tree, root);
  EXPECT_EQ(std::string(text.GetText()), "action_start A\n" + line + "\naction_end A\n");
}

TEST_F(TriggerTreeTest, LinesAtTheLimitOrWithoutAParenthesisStayWhole) {
  // 100 + 1 + 99 = 200 characters, the longest line that is not split.
  const std::string at200 = std::string(100, 'a') + ")" + std::string(99, 'b');
  // 100 + 2 + 98 + 1 = 201 characters, one above the limit. The cut falls behind the ")" at 100,
  // and the remaining 99 characters start at 102.
  const std::string at201 = std::string(100, 'a') + ") " + std::string(98, 'b') + ")";
  // Far above the limit, but there is no ")" to cut at, so it stays one item of 400 characters.
  const std::string noParen(400, 'z');
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  cursor.ReadText(root, ("action_start A\n" + at200 + "\n" + at201 + "\n" + noParen + "\n").c_str());
  const std::vector<HTREEITEM> lines = Children(Children(root)[0]);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Text(lines[0]), at200);
  EXPECT_TRUE(Children(lines[0]).empty());
  EXPECT_EQ(Text(lines[1]), at201.substr(0, 101));
  ASSERT_EQ(Children(lines[1]).size(), 1u);
  EXPECT_EQ(Text(Children(lines[1])[0]), at201.substr(102));
  EXPECT_EQ(Text(lines[2]), noParen);
  EXPECT_TRUE(Children(lines[2]).empty());
}

TEST_F(TriggerTreeTest, ALongLineWithoutAParenthesisInItsFirst200IsCutAtItsFirstOne) {
  // There is no ")" among the first 200 characters, so the search goes on to the first one behind
  // them, at 250. The first piece is then 251 characters long, more than the limit, and the other
  // has 58.
  std::string line(310, 'q');
  line[250] = ')';
  line[251] = ' ';
  line[300] = ')';
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  cursor.ReadText(root, ("action_start A\n" + line + "\n").c_str());
  const std::vector<HTREEITEM> lines = Children(Children(root)[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0]), line.substr(0, 251));
  ASSERT_EQ(Children(lines[0]).size(), 1u);
  EXPECT_EQ(Text(Children(lines[0])[0]), line.substr(252));
}

TEST_F(TriggerTreeTest, ALongLineIsCutOnlyAtAParenthesisBeforeABlankSoNothingIsLost) {
  // The last ")" before 200 is followed by another ")" and then a letter:
  // cutting there would drop the letter.
  std::string line(260, 'x');
  line[100] = ')';
  line[101] = ' ';
  // A cut behind 151 would drop the character at 152 as if it were the blank. The ")" at 100 has a
  // real blank behind it, so the pieces are 0 to 100 and 102 to the end.
  line[150] = ')';
  line[151] = ')';
  line[240] = ')';
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  cursor.ReadText(root, ("action_start A\n" + line + "\naction_end A\n").c_str());
  const std::vector<HTREEITEM> lines = Children(Children(root)[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0]), line.substr(0, 101));
  ASSERT_EQ(Children(lines[0]).size(), 1u);
  EXPECT_EQ(Text(Children(lines[0])[0]), line.substr(102));
  TriggerText text;
  TreeToText(text, m_tree, root);
  EXPECT_EQ(std::string(text.GetText()), "action_start A\n" + line + "\naction_end A\n");
}

TEST_F(TriggerTreeTest, LongLinesOfParenthesesBlanksAndLettersWriteBackAsTheyWereRead) {
  // A fixed start value gives the same lines on each run, so a failure can be repeated. The
  // arithmetic is unsigned, where overflow wraps by definition.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 30, a number from 0 to 32767, because the low bits of such a generator
    // repeat after few steps.
    return (seed >> 16) & 0x7FFFu;
  };
  std::string text = "action_start A\n";
  for (int n = 0; n < 60; ++n) {
    // From 150 to 749 characters, so lines on both sides of the limit of 200 occur, some long
    // enough to need several cuts.
    std::string line(150 + next() % 600, 'x');
    for (std::size_t at = 1; at < line.size(); ++at) {
      const unsigned pick = next() % 8;
      // Of the eight values 0 and 1 give ")", 2 and 3 a blank and 4 to 7 the letters e to h. That
      // puts many parentheses next to blanks and next to each other, where a wrong cut loses a
      // character.
      line[at] = pick < 2 ? ')' : pick < 4 ? ' ' : static_cast<char>('a' + pick);
    }
    // No line ends in a blank, so this test says nothing about trailing blanks. The first
    // character stays "x" as well, since the loop starts at 1.
    if (line.back() == ' ') line.back() = 'z';
    text += line + "\n";
  }
  text += "action_end A\n";
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  cursor.ReadText(root, text.c_str());
  TriggerText written;
  TreeToText(written, m_tree, root);
  EXPECT_EQ(std::string(written.GetText()), text);
}

TEST_F(TriggerTreeTest, CatalogueMenusAndCommandsAreReadUnderBasicCommands) {
  // The root's caption matters: below kTriggerCatalogueRoot the text is read as a catalogue of
  // menus and commands, not as triggers.
  HTREEITEM root = Root(kTriggerCatalogueRoot);
  TriggerCommandList commands;
  CRecordedMenus menus;
  CTreeBuildCursor cursor(&m_tree, &commands, &menus);
  cursor.ReadText(root,
                  "MENU MBOOLEAN TRUE 1\nTRUE 1\nFALSE 0\nALONE\nMENU_END MBOOLEAN\nMBOOLEAN\n"
                  "ACTION\nSetFlag DWORD MBOOLEAN\n");
  ASSERT_EQ(menus.names, std::vector<std::string>{"MBOOLEAN"});
  // The "TRUE 1" on the MENU line itself is not an entry; the three come from the lines between
  // MENU and MENU_END.
  ASSERT_EQ(menus.entries.size(), 3u);
  EXPECT_EQ(menus.entries[0].text, "TRUE");
  EXPECT_EQ(menus.entries[0].value, 1.0);
  EXPECT_EQ(menus.entries[0].command, 1);
  EXPECT_EQ(menus.entries[1].text, "FALSE");
  EXPECT_EQ(menus.entries[1].value, 0.0);
  EXPECT_EQ(menus.entries[2].text, "ALONE");
  // An entry without a number gets the value -1, which keeps it apart from "FALSE 0".
  EXPECT_EQ(menus.entries[2].value, -1.0);
  const std::vector<HTREEITEM> top = Children(root);
  ASSERT_EQ(top.size(), 1u);
  const std::vector<HTREEITEM> lines = Children(top[0]);
  // The line "MBOOLEAN" after MENU_END stands before any section heading and gives no item.
  ASSERT_EQ(lines.size(), 1u);
  // The item shows each argument by its starting value: DWORD becomes 0, and MBOOLEAN becomes the
  // TRUE given on its MENU line.
  EXPECT_EQ(Text(lines[0]), "SetFlag 0 TRUE");
  EXPECT_EQ(Kind(lines[0]), kTriggerItemActionLine);
  // Commands are found without regard to case.
  ASSERT_NE(commands.FindCommand("setflag"), nullptr);
  // Counted from the command's own name at 0, word 2 is MBOOLEAN. It was the first menu created,
  // so its kind is kWordFirstMenu itself.
  EXPECT_EQ(commands.FindCommand("SetFlag")->kinds[2], kWordFirstMenu);
}

// Picks the first entry of the shown menu; records what was shown.
class CFirstEntryTracker : public ITriggerMenuTracker {
 public:
  // Answers at once as if the user had taken the first entry, so no popup waits for input.
  int Track(CFpmMenu& menu, int, int, std::string* chosenText) override {
    // Emptied on each call, so shown holds the menu shown last.
    shown.clear();
    for (int i = 0; i < menu.GetItemCount(); ++i) shown.push_back(menu.GetItem(i).text);
    // With no entries there is no item 0 to read, so it returns 0 and leaves chosenText as it was.
    if (menu.GetItemCount() == 0) return 0;
    *chosenText = menu.GetItem(0).text;
    return menu.GetItem(0).command;
  }
  std::vector<std::string> shown;
};

TEST_F(TriggerTreeTest, TheCataloguesMenusBecomeTheDatasArgumentMenusAndReadTheTreeWhenShown) {
  TriggerEditorData data;
  TriggerArgumentMenus& menus = data.GetArgumentMenus();
  EXPECT_EQ(menus.GetCount(), 0);
  EXPECT_EQ(menus.GetPage(), 0);
  HTREEITEM root = Root(kTriggerCatalogueRoot);
  TriggerCommandList commands;
  // The menus of the data object take the place of the recorder used above, so the catalogue fills
  // them directly.
  CTreeBuildCursor cursor(&m_tree, &commands, &menus);
  cursor.ReadText(root,
                  "MENU MBOOLEAN TRUE 1\nTRUE 1\nFALSE 0\nMENU_END MBOOLEAN\n"
                  "MENU MSTARTTRIGGER 'x'\n'x'\nMENU_END MSTARTTRIGGER\n");
  ASSERT_EQ(menus.GetCount(), 2);
  EXPECT_EQ(menus.FindMenu("MSTARTTRIGGER"), 1);
  CFirstEntryTracker tracker;
  menus.SetTracker(&tracker);
  // No tree is passed: the entries of this menu come from the catalogue and need none.
  EXPECT_EQ(menus.ShowMenu(0, 0, 0, nullptr), "TRUE");
  EXPECT_EQ(tracker.shown, (std::vector<std::string>{"TRUE", "FALSE"}));

  CTreeCtrlEx scenario;
  ASSERT_TRUE(scenario.Create(WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &m_parent, 42));
  HTREEITEM folder = scenario.InsertTreeItem(TVI_ROOT, "Folder", TVI_LAST, 0, 0, 4);
  // One trigger inside a folder and one at the top level, so the listing has to go through all
  // depths and leave the folder out.
  scenario.InsertTreeItem(folder, "Trigger: \"Wave\"", TVI_LAST, kTriggerImageTrigger, kTriggerImageTrigger, 1);
  scenario.InsertTreeItem(TVI_ROOT, "Trigger: \"Later\"", TVI_LAST, kTriggerImageTrigger, kTriggerImageTrigger, 1);
  CTriggerMenuTree view(&scenario);
  // The catalogue's own entry 'x' is not shown. The names are taken from the tree at this moment,
  // without "Trigger: " but with their quotes.
  EXPECT_EQ(menus.ShowMenu(1, 0, 0, &view), "\"Wave\"");
  EXPECT_EQ(tracker.shown, (std::vector<std::string>{"\"Wave\"", "\"Later\""}));
}

TEST_F(TriggerTreeTest, AMenuWithoutItsEndRunsToTheEndOfTheText) {
  HTREEITEM root = Root(kTriggerCatalogueRoot);
  TriggerCommandList commands;
  CRecordedMenus menus;
  CTreeBuildCursor cursor(&m_tree, &commands, &menus);
  cursor.ReadText(root, "MENU MSIDE\nLEFT 1\nACTION\nDelay DWORD\n");
  // The heading "ACTION" ends the open menu, so the mode is that of actions, "Delay" is a command
  // and LEFT stays the one entry.
  EXPECT_EQ(cursor.GetMode(), 2);
  EXPECT_EQ(menus.entries.size(), 1u);
  cursor.ReadText(root, "MENU MSIDE\nLEFT 1\nDelay DWORD");
  // Without a heading the menu is still open at the end, and mode 3 is the one inside a menu. The
  // list now holds 1 + 2 entries, "Delay" among them although its line has no newline.
  EXPECT_EQ(cursor.GetMode(), 3);
  EXPECT_EQ(menus.entries.size(), 3u);
  EXPECT_EQ(menus.entries[2].text, "Delay");
}

TEST_F(TriggerTreeTest, TheRealCatalogueReadsEveryCommandUnderBasicCommands) {
  const std::string catalogue = ReadTreeFixture("/data/editor/commands.trig");
  ASSERT_FALSE(catalogue.empty());
  // The commands are counted here by a plain scan of the lines, so that the reader is compared
  // with something other than itself. The scan knows no menus: it fits as long as they stand
  // before the first CONDITION or ACTION, where mode is 0.
  int commandLines = 0;
  int mode = 0;
  std::size_t from = 0;
  while (from < catalogue.size()) {
    std::size_t end = catalogue.find('\n', from);
    // The last line may lack its newline; it then ends with the text, and from passes the size,
    // which ends the loop.
    if (end == std::string::npos) end = catalogue.size();
    const std::string line = catalogue.substr(from, end - from);
    from = end + 1;
    // For a line without a blank find gives npos, and substr then takes the whole line.
    const std::string first = line.substr(0, line.find(' '));
    if (first == "CONDITION") mode = 1;
    else if (first == "ACTION") mode = 2;
    else if (!line.empty() && first != "//" && first != "FOLDER" && first != "FOLDER_END" && mode != 0) ++commandLines;
  }
  // Without a lower bound a catalogue that was read as nearly empty could pass the equality below
  // with 0 on both sides.
  ASSERT_GT(commandLines, 50);
  HTREEITEM root = Root(kTriggerCatalogueRoot);
  TriggerCommandList commands;
  CRecordedMenus menus;
  CTreeBuildCursor cursor(&m_tree, &commands, &menus);
  cursor.ReadText(root, catalogue.c_str());
  EXPECT_EQ(commands.GetCount(), commandLines);
  int lineItems = 0;
  m_tree.StartWalkAt(root);
  for (HTREEITEM item = m_tree.NextTreeItem(); item != nullptr; item = m_tree.NextTreeItem()) {
    const int kind = Kind(item);
    if (kind == kTriggerItemConditionLine || kind == kTriggerItemActionLine) ++lineItems;
  }
  EXPECT_EQ(lineItems, commandLines);
  // Everything has to hang below the root; an item beside it would mean the cursor climbed too
  // far.
  EXPECT_EQ(m_tree.GetNextSiblingItem(root), nullptr);
  // Every menu the catalogue opens is closed again.
  EXPECT_EQ(cursor.GetMode() == 3, false);
}

TEST_F(TriggerTreeTest, NestingDeeperThanTheLimitIsReadAsLines) {
  std::string text;
  // One start line more than the limit and no end lines, so each would open a block inside the one
  // before.
  for (int i = 0; i < kTriggerTreeDepthLimit + 1; ++i) text += "condition_start C\n";
  HTREEITEM root = Root("ScenarioTriggers");
  CTreeBuildCursor cursor(&m_tree);
  cursor.ReadText(root, text.c_str());
  int depth = 0;
  HTREEITEM item = root;
  // Goes down by the first child until there is none, which leaves the deepest item in item and
  // the number of steps in depth.
  while (HTREEITEM child = m_tree.GetChildItem(item)) {
    item = child;
    ++depth;
  }
  // The limit's blocks below the root, the last start line as a line in
  // the deepest block.
  EXPECT_EQ(depth, kTriggerTreeDepthLimit + 1);
  EXPECT_EQ(Text(item), "condition_start C");
  EXPECT_EQ(Kind(item), kTriggerItemActionLine);
}

TEST_F(TriggerTreeTest, TheTextEditorsFolderTreeKeepsEveryOtherLineWhole) {
  HTREEITEM root = Root("Texts");
  CTreeBuildCursor cursor(&m_tree);
  // One input for several rules: the "\r" and the empty line go, leading blanks stay,
  // "TRIGGER_START x" is an ordinary line here since just the folder words count, and the last
  // line is read without a newline.
  cursor.ReadTextTree(root, "folder_start A\r\n  line one\n\nFOLDER_START B\nTRIGGER_START x\nFOLDER_END B\nfolder_end A\nlast");
  const std::vector<HTREEITEM> top = Children(root);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(Text(top[0]), "A");
  EXPECT_TRUE(IsTriggerItemExpanded(m_tree, top[0]));
  EXPECT_EQ(Text(top[1]), "last");
  EXPECT_EQ(Image(top[1]), kTriggerImageTextItem);
  const std::vector<HTREEITEM> inA = Children(top[0]);
  ASSERT_EQ(inA.size(), 2u);
  EXPECT_EQ(Text(inA[0]), "  line one");
  // A text line shares the kind of an action line and differs by its image, kTriggerImageTextItem,
  // so the kind alone does not tell which tree an item belongs to.
  EXPECT_EQ(Kind(inA[0]), kTriggerItemActionLine);
  EXPECT_EQ(Text(inA[1]), "B");
  EXPECT_EQ(Kind(inA[1]), kTriggerItemFolder);
  EXPECT_FALSE(IsTriggerItemExpanded(m_tree, inA[1]));
  ASSERT_EQ(Children(inA[1]).size(), 1u);
  EXPECT_EQ(Text(Children(inA[1])[0]), "TRIGGER_START x");
  EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
}

// ---------------------------------------------------------------------------
// Queries

TEST_F(TriggerTreeTest, BlocksNamesAndPartsOfTheFixture) {
  TriggerText text;
  text.text = ReadTreeFixture("/editor/triggereditor/tests/fixtures/TreeText.trig").c_str();
  EXPECT_EQ(text.CountTriggers(), 3);
  ASSERT_NE(text.GetTriggerName(1), nullptr);
  // GetTriggerName leaves the bare name in the member name, without "Trigger: " and the quotes.
  EXPECT_STREQ(text.name.GetText(), "Off");
  ASSERT_NE(text.GetTriggerBlock(2), nullptr);
  // rfind with position 0 tries the start alone, so this asks whether the block begins with that
  // line.
  EXPECT_EQ(std::string(text.block.GetText()).rfind("TRIGGER_START Trigger: \"Late\"", 0), 0u);
  // Indexes start at 0, so with three triggers 3 is the first that does not exist.
  EXPECT_EQ(text.GetTriggerBlock(3), nullptr);
  const std::string part = text.GetTriggerConditionFreePart(0);
  // The part comes back in lower case, so searches in it have to be in lower case too. The
  // condition block is cut out, and the action follows directly on the start line.
  EXPECT_EQ(part.find("gametime"), std::string::npos);
  EXPECT_EQ(part.rfind("trigger_start trigger: \"start\"\naction_start", 0), 0u);
  const std::string whole = text.GetText();
  // The fixture opens with a folder line, so position 0 is ahead of the first trigger and has no
  // name.
  EXPECT_EQ(text.GetTriggerNameAt(0), "");
  // Unlike GetTriggerName this gives all that follows the keyword, with the leading blank, the
  // prefix and the quotes.
  EXPECT_EQ(text.GetTriggerNameAt(static_cast<int>(whole.find("(Check 1)"))), " Trigger: \"Off\"");
  // A position beyond the end falls to the last trigger.
  EXPECT_EQ(text.GetTriggerNameAt(100000), " Trigger: \"Late\"");
  EXPECT_EQ(text.GetTriggerNameContaining("GameTime"), " Trigger: \"Start\"");
  EXPECT_EQ(text.GetTriggerNameContaining("\"Off\""), " Trigger: \"Off\"");
  // The queries fill name and block but must leave the text itself as it was.
  EXPECT_EQ(text.GetText(), whole);
}

TEST_F(TriggerTreeTest, TheFirstUnknownLocationSkipsApostrophesInMessages) {
  TriggerText text;
  // If the apostrophe in "Don't" opened a name, the first location would run from there to the
  // quote before Ford, and each pair after it would be shifted by one.
  text.text = "WriteSimpleText \"Don't go\" 'Ford' 'Hill'\nMove 'Gate'\n";
  EXPECT_EQ(text.FirstUnknownLocation({"Ford", "Hill"}), "Gate");
  // The known names are passed in and the first one in the text that is not among them is
  // returned; "" means that all are known.
  EXPECT_EQ(text.FirstUnknownLocation({"Hill"}), "Ford");
  EXPECT_EQ(text.FirstUnknownLocation({"Ford", "Hill", "Gate"}), "");
}

// ---------------------------------------------------------------------------
// Tree helpers

TEST_F(TriggerTreeTest, CopyTreeLeavesOnlyTheCopiedItemsWithTheirFields) {
  HTREEITEM root = Root("Source");
  // The three numbers differ so that a mix-up would show: 7 is the selected image, 6 the image and
  // 8 the item data.
  HTREEITEM child = m_tree.InsertTreeItem(root, "line", TVI_LAST, 7, 6, 8);
  m_tree.InsertTreeItem(child, "piece", TVI_LAST, 1, 1, 9);
  m_tree.Expand(root, TVE_EXPAND);
  // An item already in the target tree. It has to go, which the count of 3 below confirms.
  m_other.InsertTreeItem(TVI_ROOT, "old", TVI_LAST, 0, 0, 1);
  CopyTree(m_tree, m_other);
  HTREEITEM copy = m_other.GetRootItem();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(m_other.GetCount(), 3u);
  EXPECT_EQ(m_other.GetItemText(copy), CString("Source"));
  EXPECT_EQ(m_other.GetNextSiblingItem(copy), nullptr);
  EXPECT_EQ(m_other.GetItemState(copy, 0xFF) & TVIS_EXPANDED, TVIS_EXPANDED);
  HTREEITEM line = m_other.GetChildItem(copy);
  int image = 0, selected = 0;
  m_other.GetItemImage(line, image, selected);
  EXPECT_EQ(image, 6);
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(m_other.GetItemData(line), 8u);
  EXPECT_EQ(m_other.GetItemText(m_other.GetChildItem(line)), CString("piece"));
}

TEST_F(TriggerTreeTest, CopyTreeKeepsEveryItemsStateTheSelectionAndTheDropTarget) {
  HTREEITEM root = Root("Source");
  HTREEITEM open = m_tree.InsertTreeItem(root, "open", TVI_LAST, 0, 0, 1);
  HTREEITEM closed = m_tree.InsertTreeItem(root, "closed", TVI_LAST, 0, 0, 2);
  HTREEITEM bold = m_tree.InsertTreeItem(open, "bold", TVI_LAST, 0, 0, 3);
  HTREEITEM chosen = m_tree.InsertTreeItem(open, "chosen", TVI_LAST, 0, 0, 4);
  HTREEITEM target = m_tree.InsertTreeItem(closed, "target", TVI_LAST, 0, 0, 5);
  m_tree.Expand(root, TVE_EXPAND);
  m_tree.Expand(open, TVE_EXPAND);
  m_tree.SetItemState(bold, TVIS_BOLD, TVIS_BOLD);
  // "chosen" lies below items that are expanded already. Selecting a child of a collapsed item
  // would open that item and change the states to be compared.
  m_tree.SelectItem(chosen);
  m_tree.SetItemState(target, TVIS_DROPHILITED, TVIS_DROPHILITED);
  CopyTree(m_tree, m_other);
  // The copies in the walk's order, with the source's states.
  std::vector<HTREEITEM> sources{root, open, bold, chosen, closed, target};
  std::vector<HTREEITEM> copies;
  // The walk goes depth first, so "bold" and "chosen" come before "closed"; sources is written in
  // the same order, and the pairs match by index.
  for (HTREEITEM item = m_other.FirstTreeItem(); item != nullptr; item = m_other.NextTreeItem()) copies.push_back(item);
  ASSERT_EQ(copies.size(), sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(m_other.GetItemText(copies[i]), m_tree.GetItemText(sources[i])) << i;
    EXPECT_EQ(m_other.GetItemState(copies[i], 0xFF), m_tree.GetItemState(sources[i], 0xFF)) << i;
    EXPECT_EQ(m_other.GetItemData(copies[i]), m_tree.GetItemData(sources[i])) << i;
  }
  // Index 3 is "chosen" and index 5 "target". The selection and the drop target belong to the tree
  // as a whole, so they are checked apart from the item states.
  EXPECT_EQ(m_other.GetSelectedItem(), copies[3]);
  EXPECT_EQ(m_other.GetDropHilightItem(), copies[5]);
}

TEST_F(TriggerTreeTest, FindChildRunEndOverATableOfChildren) {
  struct SCase {
    std::vector<int> data;
    int value;
    int expected;  // child index, -1 none
  };
  // In {2, 5, 5, 7} the run of 5 ends at index 2. In {5, 5} it reaches the last child, and the
  // answer is nullptr. The value 9 does not occur, and the first child comes back; with no
  // children there is nothing to return.
  const SCase cases[] = {{{2, 5, 5, 7}, 5, 2}, {{5, 5}, 5, -1}, {{2, 5, 5, 7}, 9, 0}, {{}, 5, -1}, {{5, 7}, 5, 0}};
  for (const SCase& c : cases) {
    m_tree.DeleteAllItems();
    HTREEITEM parent = Root("P");
    std::vector<HTREEITEM> kids;
    for (int d : c.data) kids.push_back(m_tree.InsertTreeItem(parent, "c", TVI_LAST, 0, 0, d));
    HTREEITEM found = m_tree.FindChildRunEnd(parent, static_cast<DWORD_PTR>(c.value));
    EXPECT_EQ(found, c.expected < 0 ? nullptr : kids[static_cast<std::size_t>(c.expected)]) << c.value;
  }
}

TEST_F(TriggerTreeTest, ReplaceInItemTextsReplacesEveryOccurrenceAndLeavesOthers) {
  HTREEITEM root = Root("R");
  HTREEITEM both = m_tree.InsertTreeItem(root, "'Ford' and 'Ford'", TVI_LAST, 0, 0, 8);
  HTREEITEM other = m_tree.InsertTreeItem(root, "'Hill'", TVI_LAST, 0, 0, 8);
  // The quotes belong to the search text, so a location whose name merely begins with Ford would
  // not match.
  m_tree.ReplaceInItemTexts("'Ford'", "'Ford Two'");
  EXPECT_EQ(Text(both), "'Ford Two' and 'Ford Two'");
  EXPECT_EQ(Text(other), "'Hill'");
}

TEST_F(TriggerTreeTest, TheWalkVisitsDepthFirstAndEndsAtOnceOnAnEmptyTree) {
  EXPECT_EQ(m_tree.FirstTreeItem(), nullptr);
  EXPECT_EQ(m_tree.NextTreeItem(), nullptr);
  HTREEITEM root = Root("R");
  HTREEITEM a = m_tree.InsertTreeItem(root, "a", TVI_LAST, 0, 0, 1);
  HTREEITEM a1 = m_tree.InsertTreeItem(a, "a1", TVI_LAST, 0, 0, 1);
  HTREEITEM b = m_tree.InsertTreeItem(root, "b", TVI_LAST, 0, 0, 1);
  std::vector<HTREEITEM> seen;
  ASSERT_EQ(m_tree.FirstTreeItem(), root);
  // The tree itself remembers where the walk stands, so another walk started inside this loop
  // would move it.
  for (HTREEITEM item = m_tree.NextTreeItem(); item != nullptr; item = m_tree.NextTreeItem()) seen.push_back(item);
  EXPECT_EQ(seen, (std::vector<HTREEITEM>{a, a1, b}));
  m_tree.DeleteChildItems(root);
  // The children go together with their own descendants, while the root stays.
  EXPECT_EQ(m_tree.GetCount(), 1u);
}

// ---------------------------------------------------------------------------
// Renames

TEST_F(TriggerTreeTest, RenamesFollowTheirLinesTable) {
  struct SCase {
    const char* what;
    const char* before;
    const char* after;
  };
  TriggerEditorData data;
  // An empty catalogue: the renames below have to work without any command being known from it.
  ASSERT_EQ(data.SetCommandCatalogueText(""), 0);
  const STriggerListedSound bell{1, "", "Bell"};
  const STriggerListedSound gong{2, "", "Gong"};
  // Id, group and name. A sound in a group is written in the text as group, backslash and name,
  // with blanks in the name turned into "_".
  const STriggerListedSound grouped{3, "Ambient", "Bell"};
  const STriggerListedSound groupedNew{3, "Ambient", "Big Bell"};
  // The first column also picks the rename to call, by the comparisons below; a row with a name
  // not listed there ends up in the location rename. "sound twice" shows that one match a line is
  // replaced, and "longer name" that "Bells" is not a match for "Bell".
  const SCase cases[] = {
      {"sound twice", "PlaySound 1 Bell Bell 2\n", "PlaySound 1 Gong Bell 2\n"},
      {"longer name", "PlaySound 1 Bells 2\nStopSound Bell 0\n", "PlaySound 1 Bells 2\nStopSound Gong 0\n"},
      {"no sound command", "WriteSimpleText Bell Bell \n", "WriteSimpleText Bell Bell \n"},
      {"last word", "PlaySound Bell\nPlaySound Bells\nPlaySound Bell \n", "PlaySound Gong\nPlaySound Bells\nPlaySound Gong \n"},
      {"grouped last", "PlaySound Ambient\\Bell\n", "PlaySound Ambient\\Big_Bell\n"},
      {"entity type last", "Delay Type: Foot_Soldier\n", "Delay Type: Pike_Man\n"},
      {"grouped", "PlaySound3D Ambient\\Bell 1\n", "PlaySound3D Ambient\\Big_Bell 1\n"},
      {"deleted", "ResetSound Bell 1\n", "ResetSound SOUNDLIST 1\n"},
      {"entity type", "Create Type: Foot_Soldier 2\nDelay Foot_Soldier 2\n", "Create Type: Pike_Man 2\nDelay Foot_Soldier 2\n"},
      {"camera", "SetCamera \"North\" North\nMoveCamera \"North\"\n", "SetCamera \"South\" North\nMoveCamera \"North\"\n"},
      {"location", "Move 'Ford' to 'Ford Two'\n", "Move 'Ferry' to 'Ford Two'\n"},
  };
  for (const SCase& c : cases) {
    // Set anew for each case, as the rename works in place. The same text goes into the scenario
    // and the melee triggers, because a rename has to reach both.
    data.GetDialog()->scenario = c.before;
    data.GetDialog()->melee = c.before;
    const std::string what = c.what;
    if (what == "sound twice" || what == "longer name" || what == "no sound command" || what == "last word")
      data.RenameSoundInTriggers(bell, &gong);
    else if (what == "grouped" || what == "grouped last") data.RenameSoundInTriggers(grouped, &groupedNew);
    else if (what == "deleted") data.RenameSoundInTriggers(bell, nullptr);
    else if (what == "entity type" || what == "entity type last")
      data.RenameEntityTypeInTriggers("Foot Soldier", "Pike Man");
    else if (what == "camera") data.RenameCameraInTriggerTexts("North", "South");
    else data.RenameInTriggerTexts("Ford", "Ferry");
    EXPECT_STREQ(data.GetDialog()->scenario.GetText(), c.after) << what;
    EXPECT_STREQ(data.GetDialog()->melee.GetText(), c.after) << what;
  }
}

TEST_F(TriggerTreeTest, TriggersWithShortCaptionsAreCountedEachAsABlock) {
  TriggerText text;
  text.text = "TRIGGER_START A\nDelay 1\nTRIGGER_END A\nTRIGGER_START B\nTRIGGER_END B\ntrigger_start C\ntrigger_end C\n";
  EXPECT_EQ(text.CountTriggers(), 3);
  ASSERT_NE(text.GetTriggerBlock(0), nullptr);
  // A block runs from its start line through its end line, with the newline, so blocks put one
  // after another give valid text again.
  EXPECT_STREQ(text.block.GetText(), "TRIGGER_START A\nDelay 1\nTRIGGER_END A\n");
  ASSERT_NE(text.GetTriggerBlock(2), nullptr);
  EXPECT_STREQ(text.block.GetText(), "trigger_start C\ntrigger_end C\n");
}

TEST_F(TriggerTreeTest, TheAngleWordOfTheBlockIsPutBackIntoTheText) {
  TriggerText text;
  text.text = "TRIGGER_START A\nCount <Unittypes> 2\nTRIGGER_END A\nTRIGGER_START B\nCount <Unittypes> 3\nTRIGGER_END B\n";
  // The call chooses the block that the rename below works on, so it has to come first. The same
  // word in trigger A stays as it is.
  ASSERT_NE(text.GetTriggerBlock(1), nullptr);
  text.RenameAngleWordInBlock("Unittypes", "Archer");
  EXPECT_STREQ(text.GetText(),
               "TRIGGER_START A\nCount <Unittypes> 2\nTRIGGER_END A\nTRIGGER_START B\nCount <Archer> 3\nTRIGGER_END B\n");
}

// ---------------------------------------------------------------------------
// The coloured label

TEST_F(TriggerTreeTest, TheColouredLabelPaintsItsColoursAndAnswersItsBrush) {
  CColorLabel label;
  ASSERT_TRUE(label.Create("WWWW", WS_VISIBLE | WS_CHILD, CRect(0, 0, 80, 20), &m_parent, 50));
  label.SetTextColor(RGB(0, 0, 255));
  // Paints now, as no message loop runs here that would deliver the paint before the pixels are
  // read.
  label.UpdateWindow();
  CClientDC dc(&label);
  // The last pixel of the 80 by 20 label, away from the text, so it shows the background.
  EXPECT_EQ(dc.GetPixel(79, 19), RGB(192, 192, 192));
  // Where the strokes of the letters fall depends on the font, so the whole area is searched for
  // one pixel of the exact text colour.
  bool textPainted = false;
  for (int y = 0; y < 20 && !textPainted; ++y) {
    for (int x = 0; x < 80 && !textPainted; ++x) textPainted = dc.GetPixel(x, y) == RGB(0, 0, 255);
  }
  EXPECT_TRUE(textPainted);
  // A device context of the parent, not of the label, so the text colour found in it below cannot
  // come from the painting above.
  CClientDC other(&m_parent);
  // The question a static control asks its parent before it paints. MFC passes it back to the
  // control, so the label itself sets the colours and supplies the brush.
  const LRESULT brush = m_parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(other.GetSafeHdc()),
                                             reinterpret_cast<LPARAM>(label.GetSafeHwnd()));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), label.GetBackBrush());
  EXPECT_EQ(::GetTextColor(other.GetSafeHdc()), RGB(0, 0, 255));
}

}  // namespace
