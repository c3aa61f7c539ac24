// The tree list's item model: rows of inserted items, selection, sorting,
// unique numbers, columns, and deletion that leaves nothing pointing into
// a freed subtree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/tests/TreeListTestFixture.h"

namespace {

using treelisttest::TreeListFixture;

// Walks the visible rows from the top, so an item under a collapsed parent is absent from the
// result. The texts are copied into std::string, which lets a list taken earlier be compared after
// its items have been deleted.
std::vector<std::string> RowNames(CTreeListCtrl& list) {
  std::vector<std::string> names;
  for (int row = 0; row < list.GetRowCount(); ++row) names.push_back(list.GetItemAtRow(row)->GetText(0).GetString());
  return names;
}

// Reads one level of the tree through the parent's own child links, without asking for rows.
// Sorting tests use it to check the tree order apart from the row order that RowNames reports.
std::vector<std::string> ChildNames(TLitem* parent) {
  std::vector<std::string> names;
  for (int i = 0; i < parent->GetChildCount(); ++i) names.push_back(parent->GetChild(i)->GetText(0).GetString());
  return names;
}

class TreeListModelTest : public TreeListFixture {};

TEST_F(TreeListModelTest, TheFirstItemIsSelectedAndLaterInsertionsKeepTheSelection) {
  MakeList();
  EXPECT_EQ(m_list.GetSelectedItem(), nullptr);
  TLitem* first = m_list.InsertItem(nullptr, "first", nullptr, true, 0, 0, nullptr);
  // Starts at -1 so that the 0 expected below proves the call wrote the row.
  int row = -1;
  EXPECT_EQ(m_list.GetSelectedItem(&row), first);
  EXPECT_EQ(row, 0);
  m_list.InsertItem(nullptr, "second", nullptr, true, 0, 0, nullptr);
  // The anchor here is the parent itself and not one of its children. The item must still be
  // counted, and the selection must stay on the first item.
  m_list.InsertItemEx(first, TLINSERT_BEFORE, nullptr, "child", first, true, 0, 0, nullptr);
  EXPECT_EQ(m_list.GetSelectedItem(), first);
  EXPECT_EQ(m_list.GetItemCountTotal(), 3);
  EXPECT_EQ(m_list.GetItemCount(), 3);
}

TEST_F(TreeListModelTest, AnItemUnderACollapsedParentGetsARowOnlyWhenTheParentExpands) {
  MakeList();
  TLitem* parent = m_list.InsertItem(nullptr, "parent", nullptr, false, 0, 0, nullptr);
  m_list.InsertItem(nullptr, "other", nullptr, false, 0, 0, nullptr);
  // The parent was inserted collapsed, so the child joins the tree without a row and its row
  // lookup gives -1. Expanding the parent then puts it at row 1, between "parent" and "other", and
  // the item count rises to 3.
  TLitem* child = m_list.InsertItem(nullptr, "child", parent, false, 0, 0, nullptr);
  EXPECT_EQ(m_list.GetRowOfItem(child), -1);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"parent", "other"}));
  m_list.ToggleExpand(parent);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"parent", "child", "other"}));
  EXPECT_EQ(m_list.GetItemCount(), 3);
}

TEST_F(TreeListModelTest, AppendingUnderAnExpandedParentGoesAfterItsLastVisibleDescendant) {
  MakeList();
  TLitem* a = m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
  TLitem* a1 = m_list.InsertItem(nullptr, "a1", a, true, 0, 0, nullptr);
  m_list.InsertItem(nullptr, "a1x", a1, true, 0, 0, nullptr);
  // Inserted collapsed, so "hidden" below it gets no row. A row position worked out from the
  // number of descendants in the tree would therefore come out one too far down.
  TLitem* a1y = m_list.InsertItem(nullptr, "a1y", a1, false, 0, 0, nullptr);
  m_list.InsertItem(nullptr, "hidden", a1y, true, 0, 0, nullptr);
  m_list.InsertItem(nullptr, "b", nullptr, true, 0, 0, nullptr);
  // At this point the rows are a, a1, a1x, a1y, b. The new item must take row 4, after a1y and
  // before b; placing it right after its sibling a1 would split that item's subtree.
  m_list.InsertItem(nullptr, "a2", a, true, 0, 0, nullptr);
  m_list.InsertItemEx(nullptr, TLINSERT_FIRST, nullptr, "a0", a, true, 0, 0, nullptr);
  const std::vector<std::string> expected{"a", "a0", "a1", "a1x", "a1y", "a2", "b"};
  EXPECT_EQ(RowNames(m_list), expected);
  // The rebuild from the tree gives the same rows.
  m_list.Refresh();
  EXPECT_EQ(RowNames(m_list), expected);
}

// One sort and the order expected on both levels. The items go in as b, a, c with z, y under b, so
// a case that expects exactly these orders shows a level that was left alone or was already in
// order.
struct SortCase {
  const char* name;
  WORD style;
  bool selectParent;
  bool descending;
  std::vector<std::string> topAfter;
  std::vector<std::string> childrenAfter;
};

// A flat list sorts its top level. A tree sorts the children of the selected item: with b
// selected, ascending turns z, y into y, z while the top level stays b, a, c. A tree without a
// selection keeps its order on both levels.
TEST_F(TreeListModelTest, SortingOrdersOneLevelAndTheChildrenMoveWithTheirParent) {
  const SortCase cases[] = {
      {"flat list, descending", TLS_FLAT, false, true, {"c", "b", "a"}, {"z", "y"}},
      {"flat list, ascending", TLS_FLAT, false, false, {"a", "b", "c"}, {"z", "y"}},
      {"tree, selected level", 0x0012, true, true, {"b", "a", "c"}, {"z", "y"}},
      {"tree, selected level ascending", 0x0012, true, false, {"b", "a", "c"}, {"y", "z"}},
      {"tree, no selection", 0x0012, false, true, {"b", "a", "c"}, {"z", "y"}},
  };
  for (const SortCase& test : cases) {
    SCOPED_TRACE(test.name);
    MakeList(test.style);
    TLitem* b = m_list.InsertItem(nullptr, "b", nullptr, true, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "c", nullptr, true, 0, 0, nullptr);
    TLitem* z = m_list.InsertItem(nullptr, "z", b, true, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "y", b, true, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "z-child", z, true, 0, 0, nullptr);
    if (test.selectParent) {
      m_list.SelectItem(b, false);
    } else {
      // The first insertion selected b, so the selection has to be cleared for these cases. Index
      // -1 applies the state change to every row of a list view.
      m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Read after the selection was set up, so it is null in the cases without one. The check after
    // the sort then also proves that sorting selects nothing by itself.
    TLitem* selected = m_list.GetSelectedItem();
    m_list.Sort(0, test.descending);
    EXPECT_EQ(ChildNames(m_list.GetRoot()), test.topAfter);
    EXPECT_EQ(ChildNames(b), test.childrenAfter);
    // z changes its place among its siblings in the ascending case, and its own child must travel
    // with it.
    EXPECT_EQ(ChildNames(z), std::vector<std::string>{"z-child"});
    EXPECT_EQ(m_list.GetSelectedItem(), selected);
    // The rows follow the tree: each parent's subtree right below it.
    EXPECT_EQ(m_list.GetRowOfItem(z) > m_list.GetRowOfItem(b), true);
    // The next case calls MakeList on the same list object, so the window, the items and the
    // frozen state are all reset here. Items left over would show up in the next case's expected
    // orders.
    m_list.DestroyWindow();
    m_list.DeleteAllItems();
    m_list.Freeze(false);
  }
}

// Counts the comparisons of each pair, to show equal texts are never
// swapped with each other.
class CEqualTextsList : public CTreeListCtrl {
 public:
  // Counts the call and hands the decision to the base class, so the sort under test behaves as it
  // does in the plain control.
  int CompareItems(TLitem* a, TLitem* b, int column) override {
    ++m_compares;
    return CTreeListCtrl::CompareItems(a, b, column);
  }
  int m_compares = 0;
};

TEST_F(TreeListModelTest, EqualTextsKeepTheirOrder) {
  CEqualTextsList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 150, 200), &m_parent, 78));
  list.Init(1, TLS_FLAT, 0, 16, 16, false, nullptr);
  list.InsertColumn(nullptr, 0, "Name", 100);
  TLitem* first = list.InsertItem(nullptr, "same", nullptr, true, 0, 0, nullptr);
  TLitem* second = list.InsertItem(nullptr, "same", nullptr, true, 0, 0, nullptr);
  // With this third item the order is already the descending one. Any change of order after the
  // sort could come only from exchanging the two equal texts.
  list.InsertItem(nullptr, "aaa", nullptr, true, 0, 0, nullptr);
  list.Sort(0, true);
  EXPECT_EQ(list.GetRoot()->GetChild(0), first);
  EXPECT_EQ(list.GetRoot()->GetChild(1), second);
  EXPECT_EQ(list.GetRoot()->GetChild(2)->GetText(0), CString("aaa"));
  // Proves that the sort did compare items through the override; without this check, a sort that
  // did nothing would pass as well.
  EXPECT_GT(list.m_compares, 0);
  // The list is a local object and the fixture's TearDown destroys only its own m_list, so this
  // window has to go before the object leaves its scope.
  list.DestroyWindow();
}

// The split is made at the last colon: "a:b:-3" gives -3 and leaves "a:b". Without a colon the
// whole text is read as the number and nothing is left, so "12" gives 12 and "Knight" gives 0,
// both with an empty rest. "x:" gives 0 and keeps "x".
TEST(TreeListSplitTest, TheNumberAfterTheLastColonIsReadAndCutOff) {
  struct Case {
    const char* text;
    int number;
    const char* rest;
  };
  const Case cases[] = {
      {"Knight:7", 7, "Knight"}, {"Knight", 0, ""}, {"12", 12, ""}, {"a:b:-3", -3, "a:b"}, {"Twelve:12", 12, "Twelve"},
      {"x:", 0, "x"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    // The call shortens the string it is given, so each case works on a copy of its own.
    CString text(test.text);
    EXPECT_EQ(CTreeListCtrl::SplitNameAndNumber(text), test.number);
    EXPECT_EQ(text, CString(test.rest));
  }
}

TEST_F(TreeListModelTest, UniqueNumbersRiseByOneAndAreNeverHandedOutAgain) {
  MakeList();
  TLitem* a = m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
  TLitem* b = m_list.InsertItem(nullptr, "b", a, true, 0, 0, nullptr);
  EXPECT_EQ(a->m_dwUniqueNumber, 1u);
  EXPECT_EQ(b->m_dwUniqueNumber, 2u);
  // The root is outside the numbering that starts at 1 for the first inserted item.
  EXPECT_EQ(m_list.GetRoot()->m_dwUniqueNumber, 0u);
  // Removes a together with b below it, which frees the numbers 1 and 2. The next item must still
  // get 3, so a number kept from a deleted item finds nothing instead of finding a different item.
  m_list.DeleteItem(a, true);
  TLitem* c = m_list.InsertItem(nullptr, "c", nullptr, true, 0, 0, nullptr);
  EXPECT_EQ(c->m_dwUniqueNumber, 3u);
  EXPECT_EQ(m_list.FindItemByNumber(3), c);
  EXPECT_EQ(m_list.FindItemByNumber(1), nullptr);
  EXPECT_EQ(m_list.SelectItemByNumber(3, false), c);
}

TEST_F(TreeListModelTest, AColumnBeyondTheRememberedWidthsTakesItsDefault) {
  // Created by hand because MakeList sets up two columns, and this test needs a third one beyond
  // the remembered widths.
  ASSERT_TRUE(m_list.Create(WS_VISIBLE, CRect(0, 0, 300, 200), &m_parent, 79));
  m_list.Init(3, 0x0012, 0, 16, 16, false, nullptr);
  // Holds widths for columns 0 and 1. They win over the defaults 100 and 70, while column 2 has no
  // entry and takes its default of 80.
  CXxxDArray<int> remembered;
  remembered.Add(40);
  remembered.Add(55);
  m_list.InsertColumn(&remembered, 0, "A", 100);
  m_list.InsertColumn(&remembered, 1, "B", 70);
  m_list.InsertColumn(&remembered, 2, "C", 80);
  EXPECT_EQ(m_list.GetColumnWidth(0), 40);
  EXPECT_EQ(m_list.GetColumnWidth(1), 55);
  EXPECT_EQ(m_list.GetColumnWidth(2), 80);
  // Returns to the defaults passed to InsertColumn, not to the remembered widths: column 0 goes
  // from 40 to 100 and column 1 from 55 to 70.
  m_list.ResetColumnWidths();
  EXPECT_EQ(m_list.GetColumnWidth(0), 100);
  EXPECT_EQ(m_list.GetColumnWidth(1), 70);
}

TEST_F(TreeListModelTest, RowsOutsideTheVisibleRowsGiveNull) {
  MakeList();
  m_list.InsertItem(nullptr, "only", nullptr, true, 0, 0, nullptr);
  // With a single row, 1 is the first index past the end. Both the lookup and the selection must
  // answer such a row with null.
  for (int row : {-1, 1, 1000}) {
    EXPECT_EQ(m_list.GetItemAtRow(row), nullptr) << row;
    EXPECT_EQ(m_list.SelectRow(row, 0, false), nullptr) << row;
  }
  EXPECT_NE(m_list.GetItemAtRow(0), nullptr);
  // The inner call runs first and makes the collapsed parent, then "hidden" is put under it.
  // Having no row, it cannot be selected, and SelectItem reports that with null instead of
  // expanding the parent.
  TLitem* hidden = m_list.InsertItem(nullptr, "hidden", m_list.InsertItem(nullptr, "closed", nullptr, false, 0, 0, nullptr),
                                     true, 0, 0, nullptr);
  EXPECT_EQ(m_list.SelectItem(hidden, false), nullptr);
}

TEST_F(TreeListModelTest, SearchesWalkTheTree) {
  MakeList();
  TLitem* a = m_list.InsertItem(nullptr, "Alpha", nullptr, true, 5, 0, nullptr);
  TLitem* b = m_list.InsertItem(nullptr, "Beta", a, true, 6, 0, nullptr);
  b->m_nUserData = 42;
  // The items form a chain, Alpha over Beta over Gamma, and the last two share kind 6. Searches by
  // kind can therefore tell the first match from all matches.
  TLitem* c = m_list.InsertItem(nullptr, "Gamma", b, true, 6, 0, nullptr);
  EXPECT_EQ(m_list.FindItemByData(m_list.GetRoot(), 42), b);
  EXPECT_EQ(m_list.FindChildByKind(a, 6), b);
  // The plain text search respects case, so "beta" does not match "Beta". The extended search
  // below takes a flag for this: false ignores case and true respects it.
  EXPECT_EQ(m_list.FindChildByText(a, "beta", 0), nullptr);
  EXPECT_EQ(m_list.FindChildByTextEx(a, "beta", 4, false, 0), b);
  EXPECT_EQ(m_list.FindChildByTextEx(a, "beta", 4, true, 0), nullptr);
  TLitemArray all;
  m_list.CollectSubtree(a, all);
  // Stops the test on a wrong count, because the next line indexes the third entry. The subtree
  // includes its starting item, hence 3 and not 2.
  ASSERT_EQ(all.GetCount(), 3);
  EXPECT_EQ(all[2]->m_nDepth, 2);
  TLitemArray kinds;
  m_list.CollectByKind(a, kinds, 6);
  EXPECT_EQ(kinds.GetCount(), 2);
  // Depth counts from 0 at the top level: Alpha is 0, Beta 1, Gamma 2.
  EXPECT_EQ(CTreeListCtrl::GetDepth(c), 2);
  // The possible descendant comes first and the possible ancestor second; swapping them reverses
  // the question, as the next line shows.
  EXPECT_TRUE(CTreeListCtrl::IsAncestor(c, a));
  EXPECT_FALSE(CTreeListCtrl::IsAncestor(a, c));
  // Although b is itself the parent of c, the answer is a: an item does not count as its own
  // ancestor here.
  EXPECT_EQ(CTreeListCtrl::CommonAncestor(c, b), a);
}

TEST_F(TreeListModelTest, InsertingAtAnAnchorAndMovingKeepTheRowsInTreeOrder) {
  MakeList();
  TLitem* a = m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
  TLitem* c = m_list.InsertItem(nullptr, "c", a, true, 0, 0, nullptr);
  m_list.InsertItemEx(c, TLINSERT_BEFORE, nullptr, "b", a, true, 0, 0, nullptr);
  m_list.InsertItemEx(c, TLINSERT_AFTER, nullptr, "d", a, true, 0, 0, nullptr);
  // A null parent means the root, even though the anchor c lies under a. The new item ends up on
  // the top level behind the whole subtree of a.
  TLitem* e = m_list.InsertItemEx(c, TLINSERT_FIRST, nullptr, "e", nullptr, true, 0, 0, nullptr);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(e->m_pParent, m_list.GetRoot());
  // The moved item becomes the first child of a and is selected afterwards. It keeps its number 5,
  // so the numbers that others hold for it stay valid across a move.
  m_list.MoveItem(nullptr, TLINSERT_FIRST, e, a, false, false, nullptr);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a", "e", "b", "c", "d"}));
  EXPECT_EQ(m_list.GetSelectedItem(), e);
  EXPECT_EQ(e->m_dwUniqueNumber, 5u);
  // Moving an item into its own subtree is refused.
  m_list.MoveItem(nullptr, 0, a, e, false, false, nullptr);
  EXPECT_EQ(a->m_pParent, m_list.GetRoot());
  // This static call receives no list and changes the order among the siblings, e, b, c, d
  // becoming c, b, e, d. The rows show it after the Refresh that follows.
  CTreeListCtrl::SwapSiblings(e, c);
  m_list.Refresh();
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a", "c", "b", "e", "d"}));
}

TEST_F(TreeListModelTest, ExpandingASubtreeAndShowingAHiddenItem) {
  MakeList();
  TLitem* a = m_list.InsertItem(nullptr, "a", nullptr, false, 0, 0, nullptr);
  TLitem* b = m_list.InsertItem(nullptr, "b", a, false, 0, 0, nullptr);
  TLitem* c = m_list.InsertItem(nullptr, "c", b, false, 0, 0, nullptr);
  m_list.SetSubtreeExpanded(a);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a", "b", "c"}));
  // The same call works as a switch: the first one opened the whole subtree and this one closes
  // it. The nested item b is closed too, so expanding a alone later would not bring c back.
  m_list.SetSubtreeExpanded(a);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a"}));
  EXPECT_FALSE(b->m_bExpanded);
  // Both a and b are collapsed here, so each ancestor of c has to be opened before c can have a
  // row. The call also moves the selection to c.
  m_list.EnsureItemVisible(c, true);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m_list.GetSelectedItem(), c);
  // While frozen the tree changes and the rows wait for the refresh.
  m_list.Freeze(true);
  m_list.ToggleExpand(a);
  EXPECT_EQ(m_list.GetRowCount(), 3);
  m_list.Freeze(false);
  m_list.Refresh();
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"a"}));
}

// Deleting a subtree takes its rows and every reference into it at once,
// even while frozen; painting, hovering and the hover timer that follow
// read nothing freed (AddressSanitizer would report it).
TEST_F(TreeListModelTest, DeletingASubtreeLeavesNoRowOrReferenceToIt) {
  MakeList();
  TLitem* keep = m_list.InsertItem(nullptr, "keep", nullptr, true, 0, 0, nullptr);
  TLitem* gone = m_list.InsertItem(nullptr, "gone", nullptr, true, 0, 0, nullptr);
  TLitem* child = m_list.InsertItem(nullptr, "child", gone, true, 0, 0, nullptr);
  TLitem* grandchild = m_list.InsertItem(nullptr, "grandchild", child, true, 0, 0, nullptr);
  m_list.InsertItem(nullptr, "after", nullptr, true, 0, 0, nullptr);
  grandchild->m_ToolTip = "tip";
  // Rows are keep 0, gone 1, child 2, grandchild 3, after 4. The mouse move below aims at row 3,
  // so a wrong row here would make the later checks meaningless.
  ASSERT_EQ(m_list.GetRowOfItem(grandchild), 3);
  // From here to the mouse move, the list is given a selection, a hover item and a tooltip item
  // inside the doomed subtree, plus a running timer. Each could be left pointing at freed memory.
  m_list.SelectItem(child, false);
  m_list.SetHoverItem(grandchild);
  m_list.SetTimer(1, 500);
  XxxTestMouseMove(m_list, 50, RowY(3));
  ASSERT_EQ(m_list.GetToolTipItem(), grandchild);
  // Expanding while frozen leaves the rows for a later refresh, but a deletion cannot wait: stale
  // rows would still hold freed items.
  m_list.Freeze(true);
  m_list.DeleteItem(gone, false);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"keep", "after"}));
  EXPECT_EQ(m_list.GetItemCount(), 2);
  EXPECT_EQ(m_list.GetSelectedItem(), nullptr);
  EXPECT_EQ(m_list.GetHoverItem(), nullptr);
  EXPECT_EQ(m_list.GetToolTipItem(), nullptr);
  m_list.Invalidate(FALSE);
  m_list.UpdateWindow();
  // Row 1 now belongs to "after", while row 3 lies below the last row. The moves cover both a
  // surviving item and the empty area where the deleted one was.
  XxxTestMouseMove(m_list, 50, RowY(1));
  XxxTestMouseMove(m_list, 50, RowY(3));
  m_list.SendMessage(WM_TIMER, 1, 0);
  // Steps past the timer's 500 milliseconds, so the timer can also come due through the message
  // loop and not just through the message sent directly above.
  treelisttest::g_Clock += 1000;
  treelisttest::EditorPump();
  EXPECT_EQ(m_list.GetRowOfItem(keep), 0);
  m_list.Freeze(false);
  m_list.Refresh();
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"keep", "after"}));
}

TEST_F(TreeListModelTest, DeletingAllItemsLeavesNoRowSelectionOrReference) {
  MakeList();
  m_list.InsertItem(nullptr, "first", nullptr, true, 0, 0, nullptr);
  TLitem* second = m_list.InsertItem(nullptr, "second", nullptr, true, 0, 0, nullptr);
  TLitem* child = m_list.InsertItem(nullptr, "child", second, true, 0, 0, nullptr);
  child->m_ToolTip = "tip";
  // Adds a closed parent with an item that has no row, so that the deletion must also reach items
  // which the rows do not show.
  m_list.InsertItem(nullptr, "hidden", m_list.InsertItem(nullptr, "closed", nullptr, false, 0, 0, nullptr), true, 0, 0,
                    nullptr);
  ASSERT_EQ(RowNames(m_list), (std::vector<std::string>{"first", "second", "child", "closed"}));
  m_list.SelectItem(child, false);
  m_list.SetHoverItem(child);
  m_list.SetDropHighlightRow(2);
  XxxTestMouseMove(m_list, 50, RowY(2));
  ASSERT_EQ(m_list.GetToolTipItem(), child);
  m_list.DeleteAllItems();
  EXPECT_EQ(m_list.GetRowCount(), 0);
  EXPECT_EQ(m_list.GetItemCount(), 0);
  EXPECT_EQ(m_list.GetItemCountTotal(), 0);
  EXPECT_EQ(m_list.GetRoot()->GetChildCount(), 0);
  EXPECT_EQ(m_list.GetSelectedItem(), nullptr);
  // Asks the list view for its own selected row, in addition to the selected item the control
  // reports.
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), -1);
  EXPECT_EQ(m_list.GetHoverItem(), nullptr);
  EXPECT_EQ(m_list.GetToolTipItem(), nullptr);
  EXPECT_EQ(m_list.GetDropHighlightRow(), -1);
  // The list fills again as a new one does: the first item is selected.
  TLitem* again = m_list.InsertItem(nullptr, "again", nullptr, true, 0, 0, nullptr);
  EXPECT_EQ(m_list.GetSelectedItem(), again);
  EXPECT_EQ(RowNames(m_list), (std::vector<std::string>{"again"}));
}

TEST_F(TreeListModelTest, ANewItemIsEmptyWhateverTheDeletedOneHeld) {
  MakeList();
  // The second round starts from a list that DeleteAllItems has emptied, so the new item is
  // checked after both ways of deleting.
  for (int round = 0; round < 2; ++round) {
    // Each property is given a value unlike the default one, since a leftover would otherwise go
    // unnoticed. The list's address serves merely as a value pointer that is not null.
    TLitem* old = m_list.InsertItem(nullptr, "old", nullptr, true, 7, 2, &m_list);
    old->SetText(1, "value");
    old->m_ToolTip = "tip";
    old->m_nUserData = 5;
    old->m_nTextCapacity = 9;
    old->SetTextColor(0, 0x123456);
    old->SetBackColor(1, 0x654321);
    m_list.InsertItem(nullptr, "child", old, true, 0, 0, nullptr);
    m_list.DeleteItem(old, true);
    // The item comes back without a parent and is not yet in the tree. Its number of texts follows
    // the columns of the list, and its colours read as the control's own.
    TLitem* fresh = m_list.NewItem();
    EXPECT_STREQ(fresh->GetText(0), "");
    EXPECT_STREQ(fresh->GetText(1), "");
    EXPECT_STREQ(fresh->m_ToolTip, "");
    EXPECT_EQ(fresh->m_nNumTexts, m_list.GetNumColumns());
    EXPECT_EQ(fresh->m_nKind, 0);
    EXPECT_EQ(fresh->m_wImage, 0);
    EXPECT_EQ(fresh->m_bExpanded, 0);
    EXPECT_EQ(fresh->m_nUserData, 0);
    EXPECT_EQ(fresh->m_nTextCapacity, 0);
    EXPECT_EQ(fresh->m_pValue, nullptr);
    EXPECT_EQ(fresh->m_pParent, nullptr);
    EXPECT_EQ(fresh->GetChildCount(), 0);
    EXPECT_EQ(fresh->m_dwFlags, 0x00010101u);
    EXPECT_EQ(fresh->GetTextColor(0), m_list.GetTextColorOfControl());
    EXPECT_EQ(fresh->GetBackColor(1), m_list.GetBackgroundColor());
    // Linked as a new item is, it counts and shows.
    m_list.InsertItem(fresh, "fresh", nullptr, true, 0, 0, nullptr);
    EXPECT_EQ(m_list.GetItemCountTotal(), 1);
    m_list.DeleteAllItems();
  }
}

TEST_F(TreeListModelTest, ABulkInsertionEndsWithTheRowsCountAndSelectionOfPlainOnes) {
  MakeList();
  // Both runs share this one sequence, so a difference in the results can come only from the bulk
  // mode. It includes a collapsed parent and an insertion at the front.
  auto fill = [&]() {
    TLitem* a = m_list.InsertItem(nullptr, "a", nullptr, true, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "a1", a, true, 0, 0, nullptr);
    TLitem* b = m_list.InsertItem(nullptr, "b", nullptr, false, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "b1", b, true, 0, 0, nullptr);
    m_list.InsertItemEx(a, TLINSERT_FIRST, nullptr, "a0", a, true, 0, 0, nullptr);
    m_list.InsertItem(nullptr, "c", nullptr, true, 0, 0, nullptr);
  };
  fill();
  const std::vector<std::string> plain = RowNames(m_list);
  ASSERT_EQ(plain, (std::vector<std::string>{"a", "a0", "a1", "b", "c"}));
  // Six items were inserted, but b1 sits under the collapsed b, so the count is that of the five
  // rows.
  ASSERT_EQ(m_list.GetItemCount(), 5);
  m_list.DeleteAllItems();
  m_list.BeginBulkInsert();
  // Bulk insertions nest: two begins need two ends, and the results are checked after the outer
  // one.
  m_list.BeginBulkInsert();
  fill();
  m_list.EndBulkInsert();
  m_list.EndBulkInsert();
  EXPECT_EQ(RowNames(m_list), plain);
  EXPECT_EQ(m_list.GetItemCount(), 5);
  int row = -1;
  // Stops the test if nothing is selected, because a later line reads the text through this
  // pointer.
  ASSERT_NE(m_list.GetSelectedItem(&row), nullptr);
  EXPECT_EQ(row, 0);
  EXPECT_STREQ(m_list.GetSelectedItem()->GetText(0), "a");
  // An unmatched end changes nothing; later insertions set the count again.
  m_list.EndBulkInsert();
  m_list.InsertItem(nullptr, "d", nullptr, true, 0, 0, nullptr);
  EXPECT_EQ(m_list.GetItemCount(), 6);
}

}  // namespace
