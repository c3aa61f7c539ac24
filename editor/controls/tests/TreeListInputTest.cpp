// The tree list under the mouse and the keyboard, its in-place editors
// through the test driver, its header and its painted rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TreeListEditors.h"
#include "editor/controls/tests/TreeListTestFixture.h"
#include "editor/data/EditorRegistrations.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"

namespace {

using treelisttest::CRecordingTreeList;
using treelisttest::EditorPump;
using treelisttest::PressKey;
using treelisttest::TreeListFixture;

// The derived tests address rows by number, so the insertion order in MakeTree matters: with the
// parent expanded, row 0 is the parent, row 1 the child and row 2 the leaf. Folding the parent
// leaves two rows and moves the leaf up to row 1.
class TreeListInputTest : public TreeListFixture {
 protected:
  // parent (expanded) with a valued child, and a childless top-level item.
  void MakeTree(WORD style = 0x0012) {
    MakeList(style);
    m_parentItem = m_list.InsertItem(nullptr, "parent", nullptr, true, 0, 0, nullptr);
    m_child = m_list.InsertItem(nullptr, "child", m_parentItem, true, 6, 0, &m_value);
    // The cell text is set by hand beside the bound variable, and both hold the same number. The
    // editor tests read the result back from the cell text, not from m_value.
    m_child->SetText(1, "12");
    m_leaf = m_list.InsertItem(nullptr, "leaf", nullptr, true, 3, 0, &m_byte);
    m_leaf->SetText(1, "7");
  }
  // These stay null until MakeTree has run, so a test that calls MakeList alone has to keep the
  // items it inserts itself.
  TLitem* m_parentItem = nullptr;
  TLitem* m_child = nullptr;
  TLitem* m_leaf = nullptr;
  int m_value = 12;
  BYTE m_byte = 7;
};

// Column 0 is 100 pixels wide, so x 120 lies in the value column. The first click changes the
// selected row but leaves column 0 current; the second finds the row already selected and opens
// the editor.
TEST_F(TreeListInputTest, AFirstClickSelectsAndASecondOnAValueCellOpensItsEditor) {
  MakeTree();
  XxxTestClick(m_list, 120, RowY(1));
  EXPECT_EQ(m_list.GetSelectedItem(), m_child);
  EXPECT_EQ(m_list.GetCurrentColumn(), 0);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_TRUE(m_list.m_calls.empty());
  Later();
  XxxTestClick(m_list, 120, RowY(1));
  // An entry reads "editor row,column". Comparing the whole vector also proves that the first
  // click asked for no editor.
  EXPECT_EQ(m_list.m_calls, std::vector<std::string>{"editor 1,1"});
  EXPECT_EQ(EditorText(), "12");
  EXPECT_TRUE(m_list.IsEditing());
  // The edit opens holding "12", yet typing gives "34" and not "1234", so the old text has to be
  // selected when the editor opens.
  XxxTestType("34");
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(m_child->GetText(1), CString("34"));
  EXPECT_FALSE(m_list.IsEditing());
  EXPECT_EQ(m_list.m_calls.back(), "text 34");
}

// Two single clicks on the same cell would open the editor under the plain 0x0012 style. Here the
// added style bit holds them back until a real double click comes.
TEST_F(TreeListInputTest, UnderTheDoubleClickStyleASingleClickOpensNothing) {
  MakeTree(0x0012 | TLS_DOUBLECLICKEDIT);
  XxxTestClick(m_list, 120, RowY(1));
  Later();
  XxxTestClick(m_list, 120, RowY(1));
  EXPECT_EQ(Editor(), nullptr);
  Later();
  XxxTestDoubleClick(m_list, 120, RowY(1));
  EXPECT_NE(Editor(), nullptr);
}

TEST_F(TreeListInputTest, AClickOnTheButtonZoneOfAChildlessItemOnlySelectsIt) {
  MakeTree();
  const int rows = m_list.GetRowCount();
  // The leaf is top-level: its button zone is x 5 to 19.
  XxxTestClick(m_list, 10, RowY(2));
  EXPECT_EQ(m_list.GetSelectedItem(), m_leaf);
  EXPECT_EQ(m_list.GetRowCount(), rows);
  // The item was inserted with its expanded flag set. The click on its button zone must leave that
  // flag alone, since there is nothing to fold.
  EXPECT_TRUE(m_leaf->m_bExpanded);
  EXPECT_EQ(Editor(), nullptr);
  // On the parent the same zone folds it.
  Later();
  XxxTestClick(m_list, 10, RowY(0));
  EXPECT_FALSE(m_parentItem->m_bExpanded);
  EXPECT_EQ(m_list.GetRowCount(), rows - 1);
}

// x 60 is in the name column, right of the button zone. Each double click flips the parent once,
// so the row count goes from 3 to 2 and back to 3.
TEST_F(TreeListInputTest, ADoubleClickOnANameTogglesAndOpensNoEditor) {
  MakeTree();
  XxxTestDoubleClick(m_list, 60, RowY(0));
  EXPECT_FALSE(m_parentItem->m_bExpanded);
  EXPECT_EQ(m_list.GetRowCount(), 2);
  EXPECT_EQ(Editor(), nullptr);
  Later();
  XxxTestDoubleClick(m_list, 60, RowY(0));
  EXPECT_TRUE(m_parentItem->m_bExpanded);
  EXPECT_EQ(m_list.GetRowCount(), 3);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(m_list.GetSelectedItem(), m_parentItem);
}

TEST_F(TreeListInputTest, ARightClickOnEmptySpaceAsksForTheMenuWithNoItem) {
  MakeTree();
  // With three rows, RowY(6) lies below the last one. The request is still recorded, with a null
  // item, so a handler of the context menu must accept null.
  XxxTestClick(m_list, 60, RowY(6), 0, XXX_INPUT_RIGHT);
  ASSERT_EQ(m_list.m_contextItems.size(), 1u);
  EXPECT_EQ(m_list.m_contextItems[0], nullptr);
  XxxTestClick(m_list, 60, RowY(2), 0, XXX_INPUT_RIGHT);
  // The size is asserted before the element is read, so a missing call ends the test instead of
  // indexing past the end. The right click on a row also selects it.
  ASSERT_EQ(m_list.m_contextItems.size(), 2u);
  EXPECT_EQ(m_list.m_contextItems[1], m_leaf);
  EXPECT_EQ(m_list.GetSelectedItem(), m_leaf);
}

TEST_F(TreeListInputTest, EnterOpensTheEditorOfColumnOneWhateverTheCurrentColumn) {
  MakeTree();
  m_list.SetFocus();
  // Row 1 is made current in column 0 on purpose: the editor that Enter opens still reports column
  // 1.
  m_list.SelectRow(1, 0, false);
  PressKey(VK_RETURN);
  EXPECT_EQ(m_list.m_calls, std::vector<std::string>{"editor 1,1"});
  EXPECT_EQ(EditorText(), "12");
  // With the editor open the keys go to it, not to the rows.
  PressKey(VK_LEFT);
  PressKey(VK_RIGHT);
  EXPECT_TRUE(m_parentItem->m_bExpanded);
  EXPECT_EQ(m_list.GetSelectedItem(), m_child);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(m_child->GetText(1), CString("12"));
  // The one call is the opening of the editor. A commit would have added a "text" entry, so the
  // unchanged size shows that Escape sent nothing.
  EXPECT_EQ(m_list.m_calls.size(), 1u);
  EXPECT_FALSE(m_list.IsEditing());
  // Without one, Left goes to the parent and folds it.
  PressKey(VK_LEFT);
  EXPECT_EQ(m_list.GetSelectedItem(), m_parentItem);
  PressKey(VK_LEFT);
  EXPECT_FALSE(m_parentItem->m_bExpanded);
  PressKey(VK_RIGHT);
  EXPECT_TRUE(m_parentItem->m_bExpanded);
  PressKey(VK_RIGHT);
  EXPECT_EQ(m_list.GetSelectedItem(), m_child);
}

// The last but one argument pair of InsertItem starts with the item's kind, and the kind decides
// whether a minus can start an edit. Kinds 2, 4, 6 and 10 accept it; 3 and 5 open no editor, which
// EditorText reports as "(none)".
TEST_F(TreeListInputTest, ATypedMinusOpensTheSignedEditOnlyForSignedKinds) {
  struct Case {
    int kind;
    const char* editor;
  };
  const Case cases[] = {{3, "(none)"}, {2, "-"}, {4, "-"}, {6, "-"}, {5, "(none)"}, {10, "-"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.kind);
    MakeList(0x0012);
    int value = 0;
    TLitem* item = m_list.InsertItem(nullptr, "value", nullptr, true, test.kind, 0, &value);
    item->SetText(1, "5");
    m_list.SetFocus();
    // Typing acts on the current cell, so the value column has to be current as well as the row.
    m_list.SelectRow(0, 1, false);
    XxxTestType("-");
    EXPECT_EQ(EditorText(), test.editor);
    // An open editor is closed by moving the focus away, and the messages are pumped, before the
    // list's window goes.
    if (CWnd* editor = Editor()) {
      m_list.SetFocus();
      EditorPump();
    }
    // The same list object is created again in the next round, so the window and the items both
    // have to go first. The item was given the address of the local value, which ends with this
    // round.
    m_list.DestroyWindow();
    EditorPump();
    m_list.DeleteAllItems();
    // Destroying the window leaves the list frozen, so it has to be released before the next
    // MakeList.
    m_list.Freeze(false);
  }
}

TEST_F(TreeListInputTest, TheUnsignedEditShowsRedOutsideItsLimits) {
  MakeTree();
  // The arguments after the item are the starting value 7 and the limits 0 and 255.
  CWnd* editor = m_list.OpenUnsignedEditor(2, 1, m_leaf, 7, 0, 255);
  ASSERT_NE(editor, nullptr);
  auto* edit = static_cast<CTLInPlaceEdit*>(editor);
  struct Case {
    const char* text;
    HBRUSH brush;
  };
  // The limits themselves are allowed: 255 gets the normal brush while 256 and -1 get the error
  // brush. An empty text counts as an error too, because it holds no number.
  const Case cases[] = {{"256", GetInPlaceEditErrorBrush()}, {"-1", GetInPlaceEditErrorBrush()},
                        {"255", GetInPlaceEditBrush()}, {"", GetInPlaceEditErrorBrush()}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    edit->SetWindowText(test.text);
    // An edit control sends this message to its parent to ask for its background brush. Sending it
    // directly tests the choice of colour without waiting for a repaint.
    const LRESULT brush = m_list.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(edit->GetSafeHwnd()));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), test.brush);
  }
  // The last case left the edit empty and so invalid. Losing the focus closes it all the same.
  m_list.SetFocus();
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(TreeListInputTest, ATooLongTextIsRefusedWhenTheFocusLeaves) {
  MakeList();
  char name[8] = "abc";
  TLitem* item = m_list.InsertItem(nullptr, "text", nullptr, true, 14, 0, name);
  // The capacity includes the terminating zero, so 9 allows 8 characters.
  item->m_nTextCapacity = 9;
  item->SetText(1, "abc");
  m_list.SetFocus();
  CWnd* editor = m_list.CreateEditor(0, 1, item, 14, 0);
  ASSERT_NE(editor, nullptr);
  auto* edit = static_cast<CTLInPlaceEdit*>(editor);
  EXPECT_EQ(edit->m_nMaxLength, 8);
  // The old "abc" is cleared first so that the typed characters alone make up the length: eight
  // are valid, the ninth is taken into the edit but makes the text invalid.
  edit->SetWindowText("");
  XxxTestType("12345678");
  EXPECT_TRUE(edit->IsValid());
  XxxTestType("9");
  EXPECT_FALSE(edit->IsValid());
  EXPECT_EQ(reinterpret_cast<HBRUSH>(m_list.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(edit->GetSafeHwnd()))),
            GetInPlaceEditErrorBrush());
  // Enter on an invalid text keeps the edit open; the focus leaving cancels.
  XxxTestKey(VK_RETURN);
  EXPECT_NE(Editor(), nullptr);
  m_list.SetFocus();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(item->GetText(1), CString("abc"));
  EXPECT_FALSE(m_list.IsEditing());
  // The last recorded call is still the opening of the editor in row 0, column 1, so the refused
  // text was never reported.
  EXPECT_EQ(m_list.m_calls.back(), "editor 0,1");
}

TEST_F(TreeListInputTest, AValidTextIsCommittedWhenTheFocusLeaves) {
  MakeTree();
  m_list.SetFocus();
  m_list.SelectRow(2, 1, false);
  CWnd* editor = m_list.CreateEditor(2, 1, m_leaf, 3, 0);
  ASSERT_NE(editor, nullptr);
  // The typed text replaces the old "7", and its trailing spaces are gone from the cell after the
  // commit.
  XxxTestType("200  ");
  m_list.SetFocus();
  EXPECT_EQ(m_leaf->GetText(1), CString("200"));
  // 200 does not fit a signed byte, so reading it back through ParseValue also shows that this
  // kind is treated as unsigned.
  BYTE value = 0;
  EXPECT_TRUE(m_list.ParseValue(m_leaf, 1, &value, 0));
  EXPECT_EQ(value, 200);
}

TEST_F(TreeListInputTest, TheListEditorWithTheAppendFlagCommitsNameAndNumber) {
  MakeTree();
  DefineFile list;
  list.Add("Eleven", 11);
  list.Add("Twelve", 12);
  list.Add("Thirteen", 13);
  m_list.SetFocus();
  // The list preselects by the start of a name: "Tw" matches "Twelve" at index 1 but neither
  // "Eleven" nor "Thirteen".
  m_child->SetText(1, "Tw");
  CWnd* editor = m_list.OpenListEditor(1, 1, m_child, &list, true);
  ASSERT_NE(editor, nullptr);
  auto* combo = static_cast<CTLListEditor*>(editor);
  EXPECT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_TRUE(combo->GetDroppedState());
  XxxTestKey(VK_RETURN);
  // The messages are pumped before the test looks for the editor again, as its closing may not be
  // complete when the key returns.
  EditorPump();
  EXPECT_EQ(Editor(), nullptr);
  CString text = m_child->GetText(1);
  EXPECT_EQ(text, CString("Twelve:12"));
  // SplitNameAndNumber changes its argument: it returns 12 and cuts ":12" off the text, leaving
  // the bare name.
  EXPECT_EQ(CTreeListCtrl::SplitNameAndNumber(text), 12);
  EXPECT_EQ(text, CString("Twelve"));
  EXPECT_FALSE(m_list.IsEditing());
}

TEST_F(TreeListInputTest, TheListEditorCancelledWithEscapeSendsNoText) {
  MakeTree();
  DefineFile list;
  list.Add("One", 1);
  m_list.SetFocus();
  // The cell text "12" matches no name in this list, and the editor has to open all the same.
  ASSERT_NE(m_list.OpenListEditor(1, 1, m_child, &list, false), nullptr);
  XxxTestKey(VK_ESCAPE);
  EditorPump();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(m_child->GetText(1), CString("12"));
  EXPECT_FALSE(m_list.IsEditing());
}

TEST_F(TreeListInputTest, TheFlagSetEditorJoinsTheChosenNames) {
  MakeTree();
  DefineFile list;
  list.Add("zero", 0);
  list.Add("a", 1);
  list.Add("b", 2);
  list.Add("c", 4);
  m_list.SetFocus();
  // The value 5 is 1 + 4, so "a" and "c" start out chosen and "b" (2) does not. The entry with
  // value 0 is not chosen either, although it shares no bit that could be missing.
  CWnd* editor = m_list.OpenFlagSetEditor(1, 1, m_child, &list, 5, true);
  ASSERT_NE(editor, nullptr);
  auto* box = static_cast<CTLFlagSetEditor*>(editor);
  EXPECT_EQ(box->GetSel(0), 0);
  // GetSel gives a positive number for a chosen line, 0 for one that is not chosen and a negative
  // one on error, so a test for nonzero would let an error pass.
  EXPECT_GT(box->GetSel(1), 0);
  EXPECT_EQ(box->GetSel(2), 0);
  EXPECT_GT(box->GetSel(3), 0);
  XxxTestKey(VK_RETURN);
  EditorPump();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(m_child->GetText(1), CString("a & c:5"));
  // With the value 0 no line is chosen, and the commit writes the word "Nothing" rather than the
  // name "zero". Here the focus leaving commits, where Enter did so above.
  ASSERT_NE(m_list.OpenFlagSetEditor(1, 1, m_child, &list, 0, false), nullptr);
  m_list.SetFocus();
  EditorPump();
  EXPECT_EQ(m_child->GetText(1), CString("Nothing"));
}

TEST_F(TreeListInputTest, HeaderClicksAlternateTheSortDirectionAcrossColumns) {
  MakeList(TLS_FLAT);
  m_list.InsertItem(nullptr, "b", nullptr, true, 0, 0, nullptr)->SetText(1, "2");
  m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr)->SetText(1, "3");
  m_list.InsertItem(nullptr, "c", nullptr, true, 0, 0, nullptr)->SetText(1, "1");
  CTreeListHeader& header = m_list.GetTreeHeader();
  ASSERT_NE(header.GetSafeHwnd(), nullptr);
  struct Step {
    int x;
    int column;
    bool descending;
    const char* order;
  };
  // The rows are b/2, a/3 and c/1. Sorting names downwards gives "cba" and upwards "abc"; sorting
  // values downwards (3, 2, 1) gives "abc" and upwards "cba". The direction flips at each of the
  // four clicks, including the one that changes column.
  const Step steps[] = {{40, 0, true, "cba"}, {40, 0, false, "abc"}, {120, 1, true, "abc"}, {120, 1, false, "cba"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.order);
    // The pause keeps two quick clicks on the same heading from being taken as a double click.
    Later();
    XxxTestClick(header, step.x, 10);
    EXPECT_EQ(header.m_iSortColumn, step.column);
    EXPECT_EQ(header.m_bDescending, step.descending);
    std::string order;
    for (int row = 0; row < m_list.GetRowCount(); ++row) order += m_list.GetItemAtRow(row)->GetText(0).GetString();
    EXPECT_EQ(order, step.order);
  }
}

// Records each reported selection in order. OnEmptyClick adds its mark and then passes the click
// on, so the inherited handling still runs.
class CSelectionCountingList : public CRecordingTreeList {
 public:
  void OnSelectionChanged(TLitem* item) override { m_changes.push_back(item); }
  void OnEmptyClick(UINT flags, int x, int y) override {
    m_calls.push_back("empty");
    CRecordingTreeList::OnEmptyClick(flags, x, y);
  }
  std::vector<TLitem*> m_changes;
};

TEST_F(TreeListInputTest, ArrowKeysMoveTheSelectionAndReportIt) {
  CSelectionCountingList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 150, 200), &m_parent, 81));
  list.Init(2, 0x0012, 0, 16, 16, false, nullptr);
  list.InsertColumn(nullptr, 0, "Name", 100);
  list.InsertColumn(nullptr, 1, "Value", 50);
  TLitem* a = list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
  TLitem* b = list.InsertItem(nullptr, "b", nullptr, true, 0, 0, nullptr);
  list.SetFocus();
  // Nothing has been selected by hand, yet Down lands on the second row: the list starts from row
  // 0.
  PressKey(VK_DOWN);
  EXPECT_EQ(list.GetSelectedItem(), b);
  PressKey(VK_UP);
  // Two key presses give exactly two reports, b and then a; neither inserting the items nor taking
  // the focus may add one.
  EXPECT_EQ(list.m_changes, (std::vector<TLitem*>{b, a}));
  // A click on empty space under style 0x0080 reads the selection again.
  list.SetTreeStyle(0x0012 | TLS_EMPTYCLICK);
  XxxTestClick(list, 60, RowY(8));
  EXPECT_EQ(list.m_calls, std::vector<std::string>{"empty"});
  // The list is local to the test while its parent window belongs to the fixture, so its window is
  // destroyed here, before the object ends.
  list.DestroyWindow();
}

TEST_F(TreeListInputTest, UnderTheClickEditStyleTheFirstClickOpensTheCellsEditor) {
  MakeTree(0x0012 | TLS_CLICKEDIT);
  XxxTestClick(m_list, 120, RowY(2));
  EXPECT_EQ(m_list.GetSelectedItem(), m_leaf);
  // Unlike under the plain style, the first click also makes the clicked column current, here
  // column 1.
  EXPECT_EQ(m_list.GetCurrentColumn(), 1);
  EXPECT_EQ(EditorText(), "7");
  m_list.SetFocus();
}

TEST_F(TreeListInputTest, TheCellUnderTheCursorShowsItsTooltipUntilTheCursorLeaves) {
  MakeTree();
  m_child->m_ToolTip = "child tip";
  XxxTestMouseMove(m_list, 60, RowY(1));
  EXPECT_EQ(m_list.GetToolTipItem(), m_child);
  EXPECT_EQ(m_list.GetShownToolTip(), CString("child tip"));
  // The leaf was given no tooltip text, so moving onto it takes the child's tip away and puts none
  // in its place.
  XxxTestMouseMove(m_list, 60, RowY(2));
  EXPECT_EQ(m_list.GetToolTipItem(), nullptr);
  XxxTestMouseMove(m_list, 60, RowY(1));
  EXPECT_EQ(m_list.GetToolTipItem(), m_child);
  XxxTestMouseMove(m_parent, 300, 300);
  EXPECT_EQ(m_list.GetToolTipItem(), nullptr);
  EXPECT_TRUE(m_list.GetShownToolTip().IsEmpty());
  // No tooltips while an editor is open.
  m_list.SetFocus();
  ASSERT_NE(m_list.CreateEditor(1, 1, m_child, 6, 0), nullptr);
  XxxTestMouseMove(m_list, 60, RowY(1));
  EXPECT_EQ(m_list.GetToolTipItem(), nullptr);
  m_list.SetFocus();
}

// Plays the user at the header's menu. It picks the entry only when the menu holds exactly one;
// otherwise it returns 0, for no choice, and the width checks of the test below fail.
UINT ChooseResetWidths(void*, HMENU menu, HWND, int, int) {
  return GetMenuItemCount(menu) == 1 ? GetMenuItemID(menu, 0) : 0;
}

TEST_F(TreeListInputTest, ADividerDoubleClickKeepsTheWidthsAndTheMenuRestoresTheDefaults) {
  MakeList();
  CTreeListHeader& header = m_list.GetTreeHeader();
  // x 99 is the last pixel of the 100-pixel column 0, on its divider. A header control commonly
  // fits the column to its contents here; this one must keep the width.
  XxxTestDoubleClick(header, 99, 10);
  EXPECT_EQ(m_list.GetColumnWidth(0), 100);
  // Both widths are moved away from their defaults of 100 and 50, so that a reset of one column
  // alone would show.
  m_list.SetColumnWidth(0, 30);
  m_list.SetColumnWidth(1, 90);
  XxxSetMenuAnswerer(ChooseResetWidths, nullptr);
  Later();
  XxxTestClick(header, 10, 10, 0, XXX_INPUT_RIGHT);
  // The answerer is not tied to the list, so it is taken out again before the checks and cannot
  // answer a later menu.
  XxxSetMenuAnswerer(nullptr, nullptr);
  EXPECT_EQ(m_list.GetColumnWidth(0), 100);
  EXPECT_EQ(m_list.GetColumnWidth(1), 50);
}

TEST_F(TreeListInputTest, DestroyingTheWindowRemembersTheColumnWidths) {
  MakeList();
  m_list.SetColumnWidth(0, 77);
  m_list.DestroyWindow();
  // The widths are kept in the list object and can be read after its window is gone: the changed
  // 77 and the untouched 50.
  ASSERT_EQ(m_list.GetRememberedWidths().GetCount(), 2);
  EXPECT_EQ(m_list.GetRememberedWidths()[0], 77);
  EXPECT_EQ(m_list.GetRememberedWidths()[1], 50);
  EXPECT_TRUE(m_list.IsFrozen());
}

// Shadow-coloured pixels of a header row between x 78 and 95.
int HeaderShadowPixels(HWND header, int y) {
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  // -1 can't be mistaken for a count, so a failed capture or a row below the picture fails the
  // comparison, even one with 0.
  if (!XxxCaptureWindowPicture(header, &pixels, &width, &height) || y >= height) return -1;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // A COLORREF holds red in its lowest byte, a captured pixel holds blue there, so the two outer
  // bytes are swapped before comparing.
  const DWORD wanted = (GetRValue(shadow) << 16) | (GetGValue(shadow) << 8) | GetBValue(shadow);
  int count = 0;
  for (int x = 78; x <= 95 && x < width; ++x) {
    if ((pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) == wanted) ++count;
  }
  return count;
}

TEST_F(TreeListInputTest, TheSortColumnsTrianglePointsDownWhenDescending) {
  MakeList(TLS_FLAT);
  m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
  CTreeListHeader& header = m_list.GetTreeHeader();
  header.UpdateWindow();
  // Without a sort there must be no shadow pixel in this row, so the counts below come from the
  // triangle alone.
  EXPECT_EQ(HeaderShadowPixels(header, 7), 0);
  // A 20-pixel heading: the triangle's box x 80 to 90, y 6 to 14; the
  // shadow one pixel right and down of the light edge, its flat edge 11
  // pixels (both ends drawn), its point one.
  m_list.Sort(0, true);
  header.UpdateWindow();
  // Descending puts the flat edge at the top, at y 6 + 1 = 7, and the point at y 14 + 1 = 15.
  // Ascending swaps the two rows.
  EXPECT_EQ(HeaderShadowPixels(header, 7), 11);
  EXPECT_EQ(HeaderShadowPixels(header, 15), 1);
  m_list.Sort(0, false);
  header.UpdateWindow();
  EXPECT_EQ(HeaderShadowPixels(header, 15), 11);
  EXPECT_EQ(HeaderShadowPixels(header, 7), 1);
}

// Lets a test choose the drop mark flags that the list asks for; a change shows only after the
// list is painted again.
class CDropMarkList : public CRecordingTreeList {
 public:
  BYTE GetDropMarkFlags() override { return m_flags; }
  BYTE m_flags = 0;
};

DWORD PixelAt(HWND window, int x, int y) {
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  // A real pixel is masked to 24 bits, so 0xFFFFFFFF never equals one and marks a failed capture
  // or a point outside the picture.
  if (!XxxCaptureWindowPicture(window, &pixels, &width, &height) || x >= width || y >= height) return 0xFFFFFFFF;
  return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF;
}

TEST_F(TreeListInputTest, AFlatListStretchesATallImageAndMarksTheDropRow) {
  CDropMarkList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 150, 200), &m_parent, 82));
  list.Init(2, TLS_FLAT, 0, 16, 20, false, nullptr);
  list.InsertColumn(nullptr, 0, "Name", 100);
  list.InsertColumn(nullptr, 1, "Value", 50);
  list.SetColors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 128), RGB(255, 255, 255), 0x804020, 0x0000C0, 0xFFC000,
                 0x00FF00, 0x00FFFF);
  CClientDC screen(&list);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  CBitmap strip;
  // The bitmap is made from the window's DC because a new memory DC holds a monochrome bitmap, and
  // one made compatible with it would lose the green.
  ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 16, 20));
  CBitmap* old = memory.SelectObject(&strip);
  memory.FillSolidRect(0, 0, 16, 20, RGB(0, 160, 0));
  // The bitmap has to be out of the DC before it is added to the image list, which can't take one
  // that is still selected.
  memory.SelectObject(old);
  ASSERT_TRUE(list.GetImageList().Create(16, 20, ILC_COLOR24 | ILC_MASK, 0, 1));
  list.GetImageList().Add(&strip, RGB(255, 255, 255));
  // Image numbers on items start at 1: the list's first image has index 0, and an item with 0 has
  // no image.
  list.InsertItem(nullptr, "", nullptr, true, 0, 1, nullptr);
  list.InsertItem(nullptr, "", nullptr, true, 0, 0, nullptr);
  // The selected and focused states are cleared on all rows, so that the selection colour can't
  // cover the pixels checked below.
  list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // Hit zones in flat mode: the margin, the image, the text.
  int row = -1;
  int column = -1;
  // The 16-pixel image spans x 2 to 17, so 1 and 19 fall outside it. Row 1 has no image, and there
  // x 10 belongs to the plain cell.
  EXPECT_EQ(list.HitTest(CPoint(1, RowY(0)), &row, &column), TLHIT_CELL);
  EXPECT_EQ(list.HitTest(CPoint(10, RowY(0)), &row, &column), TLHIT_IMAGE);
  EXPECT_EQ(list.HitTest(CPoint(19, RowY(0)), &row, &column), TLHIT_CELL);
  EXPECT_EQ(list.HitTest(CPoint(10, RowY(1)), &row, &column), TLHIT_CELL);
  EXPECT_EQ(list.HitTest(CPoint(120, RowY(1)), &row, &column), TLHIT_CELL);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(list.HitTest(CPoint(60, RowY(5)), &row, &column), TLHIT_NONE);
  EXPECT_EQ(row, -1);
  // The upper half of the drop row in the second drop colour.
  list.m_flags = 0x01 | 0x08;
  list.SetDropHighlightRow(1);
  list.Invalidate(FALSE);
  list.UpdateWindow();
  const int top1 = XXX_HEADER_HEIGHT + 16;
  // The COLORREF 0xFFC000 appears as 0x00C0FF in the picture. Two pixels into the 16-pixel row is
  // its upper half; twelve pixels in is the lower half, which stays white.
  EXPECT_EQ(PixelAt(list, 50, top1 + 2), 0x00C0FFu);
  EXPECT_EQ(PixelAt(list, 50, top1 + 12), 0xFFFFFFu);
  // The image squeezed into the 16-pixel row, from x 2.
  EXPECT_EQ(PixelAt(list, 2, XXX_HEADER_HEIGHT + 1), 0x00A000u);
  // The image is 20 pixels high and the row 16. Green at both opposite corners, with white at x 1
  // and x 18, shows that it is fitted in height and keeps its width.
  EXPECT_EQ(PixelAt(list, 17, XXX_HEADER_HEIGHT + 15), 0x00A000u);
  EXPECT_EQ(PixelAt(list, 1, XXX_HEADER_HEIGHT + 8), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(list, 18, XXX_HEADER_HEIGHT + 8), 0xFFFFFFu);
  list.DestroyWindow();
}

// The expected picture, drawn pixel by pixel.
class CPicture {
 public:
  CPicture(int width, int height, DWORD fill) : m_width(width), m_pixels(static_cast<size_t>(width * height), fill) {}
  // Right and bottom are exclusive: Fill(21, t, 37, t + 16) colours 16 by 16 pixels. The
  // coordinates must lie inside the picture, as Set uses them directly as an index.
  void Fill(int left, int top, int right, int bottom, DWORD colour) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) Set(x, y, colour);
    }
  }
  // Both ends included.
  void HLine(int x0, int x1, int y, DWORD colour) { Fill(x0, y, x1 + 1, y + 1, colour); }
  void VLine(int x, int y0, int y1, DWORD colour) { Fill(x, y0, x + 1, y1 + 1, colour); }
  void Set(int x, int y, DWORD colour) { m_pixels[static_cast<size_t>(y * m_width + x)] = colour; }
  DWORD At(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }

 private:
  int m_width;
  std::vector<DWORD> m_pixels;
};

TEST_F(TreeListInputTest, APaintedTreeMatchesItsPicture) {
  // The window is created here instead of through MakeList, because the comparison needs a known
  // size of 150 by 120.
  ASSERT_TRUE(m_list.Create(WS_VISIBLE, CRect(0, 0, 150, 120), &m_parent, 80));
  m_list.Init(2, 0x0012, 0, 16, 16, false, nullptr);
  m_list.InsertColumn(nullptr, 0, "Name", 100);
  m_list.InsertColumn(nullptr, 1, "Value", 50);
  const COLORREF back = RGB(255, 255, 255);
  const COLORREF lines = RGB(0, 0, 0);
  const COLORREF selection = RGB(0, 0, 128);
  m_list.SetColors(back, lines, selection, RGB(255, 255, 255), 0x804020, 0x0000C0, 0xFFC000, 0x00FF00, 0x00FFFF);
  // One 16 x 16 image of plain green.
  CClientDC screen(&m_list);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  CBitmap strip;
  ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 16, 16));
  CBitmap* old = memory.SelectObject(&strip);
  memory.FillSolidRect(0, 0, 16, 16, RGB(0, 160, 0));
  memory.SelectObject(old);
  ASSERT_TRUE(m_list.GetImageList().Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1));
  ASSERT_EQ(m_list.GetImageList().Add(&strip, RGB(255, 255, 255)), 0);
  TLitem* parent = m_list.InsertItem(nullptr, "", nullptr, true, 0, 1, nullptr);
  m_list.InsertItem(nullptr, "", parent, true, 0, 0, nullptr);
  TLitem* last = m_list.InsertItem(nullptr, "", parent, true, 0, 0, nullptr);
  m_list.SelectItem(last, false);
  m_list.Invalidate(FALSE);
  m_list.UpdateWindow();
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(m_list, &pixels, &width, &height));
  ASSERT_EQ(width, 150);
  ASSERT_EQ(height, 120);

  // These are the colours set above in the byte order of the captured pixels, red highest: RGB(0,
  // 0, 128) becomes 0x000080.
  const DWORD white = 0xFFFFFF, black = 0x000000, green = 0x00A000, blue = 0x000080;
  CPicture expected(150, 120, white);
  const int top0 = XXX_HEADER_HEIGHT;
  // Row 0: the parent, last at the top level, expanded, with its image.
  {
    const int t = top0, m = t + 8;
    // The line comes down from the row's top and stops just above the button box. Nothing
    // continues below it, because no top-level item follows.
    expected.VLine(9, t, m - 5, black);
    expected.HLine(5, 13, m - 4, black);
    expected.HLine(5, 13, m + 4, black);
    expected.VLine(5, m - 4, m + 4, black);
    expected.VLine(13, m - 4, m + 4, black);
    expected.HLine(13, 17, m, black);
    // The sign in the 9 by 9 box is a single horizontal stroke, since the parent is expanded.
    expected.HLine(7, 11, m, black);
    expected.Fill(21, t, 37, t + 16, green);
  }
  // Row 1: a child with a sibling after it.
  {
    const int t = top0 + 16, m = t + 8;
    // The line runs through all 16 pixels of the row to reach the next sibling. For the last child
    // it stops at the middle, where the branch to the right begins.
    expected.VLine(23, t, t + 15, black);
    expected.HLine(23, 30, m, black);
  }
  // Row 2: the last child, selected.
  {
    const int t = top0 + 32, m = t + 8;
    expected.VLine(23, t, m - 1, black);
    expected.HLine(23, 30, m, black);
    // The selection starts after the branch and ends with column 0, so the value cell of the
    // selected row stays white.
    expected.Fill(33, t, 100, t + 16, blue);
  }
  // The grid (style 0x0002) over every row: its top edge, the end of
  // column 0 and the right edge; the last row's bottom edge stays.
  const DWORD grid = 0x204080;
  // The grid has to go on last: it overwrites the top pixel of the tree lines and the last column
  // of the blue selection.
  for (int row = 0; row < 3; ++row) {
    const int t = top0 + 16 * row;
    expected.HLine(0, 149, t, grid);
    expected.VLine(99, t, t + 15, grid);
    expected.VLine(149, t, t + 15, grid);
  }
  expected.HLine(0, 149, top0 + 48, grid);
  int wrong = 0;
  std::string first;
  // The comparison leaves the header out but runs to the bottom of the window, so stray drawing
  // below the three rows is caught too.
  for (int y = top0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const DWORD got = pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF;
      if (got != expected.At(x, y)) {
        // All differences are counted, but just the first is described; its colour is printed in
        // decimal.
        if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first difference at " << first;
}

TEST_F(TreeListInputTest, TheNameIsDrawnInTheTextColourAfterTheTreeLines) {
  MakeList();
  m_list.SetColors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 128), RGB(255, 255, 255), 0x804020, 0x0000C0,
                   0xFFC000, 0x00FF00, 0x00FFFF);
  TLitem* item = m_list.InsertItem(nullptr, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", nullptr, true, 0, 0, nullptr);
  // RGB(200, 0, 0) is 0xC80000 in the picture. Just pixels of exactly this colour are counted, so
  // blended edge pixels of the letters are left out.
  item->SetTextColor(0, RGB(200, 0, 0));
  // A selected row would have its name drawn in the selection's text colour, so the state is
  // cleared before painting.
  m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.Invalidate(FALSE);
  m_list.UpdateWindow();
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(m_list, &pixels, &width, &height));
  int red = 0, outside = 0;
  for (int y = XXX_HEADER_HEIGHT; y < XXX_HEADER_HEIGHT + 16; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) == 0xC80000) {
        ++red;
        // The name may use x 21 to 99: right of the button and tree lines, and within the 100
        // pixels of column 0.
        if (x < 21 || x >= 100) ++outside;
      }
    }
  }
  // Without this check a name that was not drawn at all would pass, as it would leave no pixel
  // outside either.
  EXPECT_GT(red, 0);
  // The long name ends in an ellipsis inside column 0.
  EXPECT_EQ(outside, 0);
}

}  // namespace
