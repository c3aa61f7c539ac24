// The list, tree, header and tab wrappers send the records' messages; the
// notifications their parents leave alone come back reflected: a label
// edit's end to a list, a tab change to a tab control, an owner-drawn
// heading to its header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcListCtrl.h"
#include "platform/mfc/MfcTreeCtrl.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"

namespace {

// SetUp sets this to a fixed value and no test moves it, so headless time stands still during a
// test.
DWORD g_MfcListClock = 0;
DWORD MfcListClock(void*) { return g_MfcListClock; }

// A list that takes its label edits' ends itself.
class CEndingList : public CListCtrl {
 public:
  std::vector<std::string> m_ends;

 protected:
  // The text is null when the user gave the edit up. A TRUE result tells the list to keep the new
  // text; the test relies on this when it reads "firstly" back.
  void OnEndLabelEdit(NMHDR* header, LRESULT* result) {
    const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
    m_ends.push_back(info->item.pszText != nullptr ? info->item.pszText : "(null)");
    *result = TRUE;
  }
  XXX_DECLARE_MESSAGE_TABLE()
};

// A reflected entry runs in the control itself, for a notification its parent did not handle. The
// parent in these tests is a plain CWnd without handlers of its own.
XXX_BEGIN_MESSAGE_TABLE(CEndingList, CListCtrl)
XXX_ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
XXX_END_MESSAGE_TABLE()

class CCountingTabs : public CTabCtrl {
 public:
  int m_changes = 0;

 protected:
  void OnChange(NMHDR*, LRESULT* result) {
    ++m_changes;
    *result = 0;
  }
  XXX_DECLARE_MESSAGE_TABLE()
};

XXX_BEGIN_MESSAGE_TABLE(CCountingTabs, CTabCtrl)
XXX_ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnChange)
XXX_END_MESSAGE_TABLE()

class CDrawnHeader : public CHeaderCtrl {
 public:
  std::vector<UINT> m_drawn;
  // Notes the index and draws nothing, so the test can tell which headings were asked for.
  void DrawItem(DRAWITEMSTRUCT* item) override { m_drawn.push_back(item->itemID); }
};

class MfcListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_MfcListClock = 100000;
    XxxSetHeadlessClock(MfcListClock, nullptr);
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                  nullptr));
  }
  void TearDown() override {
    // The edit and header pointers that the wrappers return are not the tests' to delete, so the
    // temporary objects are released here.
    XxxMfcFreeTemporaryObjects();
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  // Outlives the child controls: they are locals of the test bodies and are destroyed first.
  CWnd m_parent;
};

TEST_F(MfcListCtrlTest, AnOwnerDataListPagesAndKeepsItsStatesInTheRecord) {
  CListCtrl list;
  // The height is the heading plus exactly 20 rows, which gives the page count of 20 and the
  // scroll positions checked below.
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                          CRect(0, 0, 300, XXX_HEADER_HEIGHT + 20 * XXX_LISTVIEW_ROW_HEIGHT), &m_parent, 30));
  EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 150), 0);
  EXPECT_EQ(list.InsertColumn(1, "Value", LVCFMT_LEFT, 100), 1);
  EXPECT_EQ(list.GetColumnWidth(1), 100);
  EXPECT_TRUE(list.SetColumnWidth(1, 80));
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetItemCount(), 2);
  // An owner-data list is given a count and no items; the parent would supply the text.
  EXPECT_TRUE(list.SetItemCountEx(1000, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL));
  EXPECT_EQ(list.GetItemCount(), 1000);
  EXPECT_EQ(list.GetCountPerPage(), 20);
  EXPECT_TRUE(list.EnsureVisible(100, FALSE));
  // The list scrolls just far enough to make row 100 the last of the 20 shown: 100 - 20 + 1 = 81.
  // Its top is then 19 rows below the heading.
  EXPECT_EQ(list.GetTopIndex(), 81);
  CRect row;
  ASSERT_TRUE(list.GetItemRect(100, &row, LVIR_BOUNDS));
  EXPECT_EQ(row.top, XXX_HEADER_HEIGHT + 19 * XXX_LISTVIEW_ROW_HEIGHT);
  // A row is as wide as its columns, 150 + 80 after the change of width, and not as wide as the
  // 300 pixel control.
  EXPECT_EQ(row.Width(), 230);
  EXPECT_TRUE(list.SetItemState(100, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(list.GetItemState(100, LVIS_SELECTED), LVIS_SELECTED);
  // Starting from -1 makes the search include row 0.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 100);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.HitTest(CPoint(10, row.top + 2)), 100);
}

TEST_F(MfcListCtrlTest, AListTakesTheReflectedEndOfALabelEditItsParentLeftAlone) {
  CEndingList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(0, 0, 300, 200), &m_parent, 31));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  EXPECT_EQ(list.InsertItem(0, "first"), 0);
  EXPECT_TRUE(list.SetItemText(0, 1, "sub"));
  EXPECT_TRUE(list.SetItemData(0, 55));
  EXPECT_EQ(list.GetItemData(0), 55u);
  EXPECT_EQ(list.GetItemText(0, 1), CString("sub"));
  CEdit* edit = list.EditLabel(0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(list.GetEditControl(), edit);
  // A start past the five letters puts the caret at the end with nothing selected. Typing "ly"
  // then adds to "first" instead of replacing it.
  edit->SetSel(100, 100);
  XxxTestType("ly");
  // Return ends the edit, which sends LVN_ENDLABELEDIT to the parent and from there back to the
  // list.
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(list.m_ends, std::vector<std::string>{"firstly"});
  EXPECT_EQ(list.GetItemText(0, 0), CString("firstly"));  // the reflected handler answered TRUE
  EXPECT_EQ(list.GetEditControl(), nullptr);
}

TEST_F(MfcListCtrlTest, ATreeControlBuildsWalksAndEditsItsItems) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS, CRect(0, 0, 200, 200), &m_parent,
                          32));
  // After the text come the two images (1, 2), the state and its mask (0, 0), and the item's data,
  // 4, which GetItemData returns below.
  HTREEITEM root = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, "ScenarioTriggers", 1, 2, 0, 0,
                                   4, TVI_ROOT, TVI_LAST);
  HTREEITEM first = tree.InsertItem("one", root);
  HTREEITEM second = tree.InsertItem("two", 3, 4, root);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(tree.GetRootItem(), root);
  EXPECT_EQ(tree.GetChildItem(root), first);
  EXPECT_EQ(tree.GetNextSiblingItem(first), second);
  EXPECT_EQ(tree.GetParentItem(second), root);
  EXPECT_EQ(tree.GetItemData(root), 4u);
  int image = 0, selected = 0;
  ASSERT_TRUE(tree.GetItemImage(second, image, selected));
  EXPECT_EQ(image, 3);
  EXPECT_EQ(selected, 4);
  EXPECT_TRUE(tree.ItemHasChildren(root));
  EXPECT_FALSE(tree.ItemHasChildren(first));
  EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));
  EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), TVIS_EXPANDED);
  EXPECT_TRUE(tree.SelectItem(second));
  EXPECT_EQ(tree.GetSelectedItem(), second);
  CEdit* edit = tree.EditLabel(second);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(tree.GetEditControl(), edit);
  // TRUE cancels the edit, so the label stays "two".
  EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
  EXPECT_EQ(tree.GetItemText(second), CString("two"));
  EXPECT_TRUE(tree.SetItemText(second, "deux"));
  EXPECT_EQ(tree.GetItemText(second), CString("deux"));
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  // The handle belongs to a deleted item by now; asking for its text gives an empty string.
  EXPECT_EQ(tree.GetItemText(second), CString(""));
}

TEST_F(MfcListCtrlTest, ATabControlTakesItsReflectedChangeAndAdjustsItsDisplayArea) {
  CCountingTabs tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE | TCS_FIXEDWIDTH, CRect(0, 0, 200, 100), &m_parent, 33));
  const SIZE previous = tabs.SetItemSize(SIZE{30, 30});
  EXPECT_EQ(previous.cy, XXX_TAB_HEIGHT);
  tabs.SetPadding(SIZE{0, 2});
  EXPECT_EQ(tabs.InsertItem(0, "a"), 0);
  EXPECT_EQ(tabs.InsertItem(1, "b"), 1);
  CRect area(0, 0, 200, 100);
  tabs.AdjustRect(FALSE, &area);
  // FALSE turns the window's area into the display area: 4 pixels off the sides and the bottom,
  // and 36 off the top, where the 30 pixel tabs are.
  EXPECT_EQ(area, CRect(4, 36, 196, 96));
  // Tabs are 30 wide, so x = 40 is beyond the first and inside the second.
  XxxTestClick(tabs, 40, 10);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_EQ(tabs.m_changes, 1);
  // SetCurSel returns the tab that was selected before. It sends no change notification, so the
  // count stays at 1.
  EXPECT_EQ(tabs.SetCurSel(0), 1);
  EXPECT_EQ(tabs.m_changes, 1);
}

TEST_F(MfcListCtrlTest, AnOwnerDrawnHeadingDrawsThroughItsHeadersReflectedMessage) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &m_parent, 34));
  list.InsertColumn(0, "A", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "B", LVCFMT_LEFT, 100);
  CDrawnHeader header;
  ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->GetSafeHwnd()));
  // The lookup now finds the test's own object for the window, which shows that reflected messages
  // will reach it as well.
  EXPECT_EQ(list.GetHeaderCtrl(), &header);
  HDITEMA item{};
  item.mask = HDI_FORMAT;
  item.fmt = HDF_OWNERDRAW;
  EXPECT_TRUE(header.SetItem(1, &item));
  header.UpdateWindow();
  // Heading 0 is not owner-drawn, so the list draws it without asking DrawItem.
  EXPECT_EQ(header.m_drawn, std::vector<UINT>{1u});
  // The header object is destroyed before the list, so it lets go of the window here and leaves it
  // to the list.
  header.UnsubclassWindow();
}

}  // namespace
