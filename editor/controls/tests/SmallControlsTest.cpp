// The path tree, the movable list, the data combo box and the bitmap
// button.
#include <gtest/gtest.h>

#include "editor/controls/SmallControls.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32TreeView.h"

namespace {

// Checks four small controls against a real parent window, each by calling its methods and reading
// back the items, rows or pixels. The fixture supplies just the parent; each control is a local of
// its test, so it is gone before TearDown destroys the parent.
class SmallControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr));
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    XxxMfcFreeTemporaryObjects();
  }
  CWnd m_parent;
};

// FindOrInsertPath walks the path one name at a time below the given parent, or from the top for
// null, and makes the nodes it does not find. The last argument asks for an exact match of case.
// The item count after each call shows whether something was made.
TEST_F(SmallControlsTest, APathIsMadeOnceAndFoundAgainWithOrWithoutCase) {
  CPathTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(0, 0, 200, 200), &m_parent, 5));
  HTREEITEM c = tree.FindOrInsertPath(nullptr, "a\\b\\c", true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(tree.GetCount(), 3u);
  // Levels count from zero at the top: a is 0, b is 1, c is 2.
  EXPECT_EQ(tree.GetLevel(c), 2);
  EXPECT_EQ(tree.GetItemText(c), CString("c"));
  EXPECT_EQ(tree.GetItemPath(c), CString("a\\b\\c"));
  EXPECT_EQ(tree.GetItemPath(tree.GetRootItem()), CString("a"));
  EXPECT_EQ(tree.GetItemData(c), 0u);
  EXPECT_EQ(tree.FindOrInsertPath(nullptr, "a\\b\\c", true), c);
  EXPECT_EQ(tree.GetCount(), 3u);
  // With case ignored, the path in capitals finds the nodes already there instead of making three
  // more.
  EXPECT_EQ(tree.FindOrInsertPath(nullptr, "A\\B\\C", false), c);
  EXPECT_EQ(tree.GetCount(), 3u);
  // Below a given parent, and the empty path.
  HTREEITEM b = tree.GetParentItem(c);
  EXPECT_EQ(tree.FindOrInsertPath(tree.GetRootItem(), "b\\c", true), c);
  // An empty path has no name to look for and gives the parent itself.
  EXPECT_EQ(tree.FindOrInsertPath(b, "", true), b);
  HTREEITEM d = tree.FindOrInsertPath(b, "d", true);
  EXPECT_EQ(tree.GetItemPath(d), CString("a\\b\\d"));
  // Exact search tells the case apart.
  EXPECT_NE(tree.FindOrInsertPath(nullptr, "A", true), tree.GetRootItem());
  // The nodes a, b, c and d, and a second top node A beside a.
  EXPECT_EQ(tree.GetCount(), 5u);
  // The length of 1 limits the name to its first letter, so "Ab" is searched as "A" and finds the
  // second top node.
  EXPECT_EQ(tree.FindChild(nullptr, "Ab", 1, true), tree.GetNextSiblingItem(tree.GetRootItem()));
}

TEST_F(SmallControlsTest, TheLabelEditOfAPathTreeWantsAllKeys) {
  CPathTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(0, 0, 200, 200), &m_parent, 5));
  HTREEITEM item = tree.FindOrInsertPath(nullptr, "x", true);
  // A tree view starts a label edit only while it has the focus.
  tree.SetFocus();
  CEdit* edit = tree.EditLabel(item);
  ASSERT_NE(edit, nullptr);
  XxxTestPumpMessages();
  ASSERT_NE(tree.GetLabelEdit()->GetSafeHwnd(), nullptr);
  // Without this answer a dialog would take Enter and Escape for its own buttons before the label
  // edit saw them.
  EXPECT_EQ(::SendMessageA(tree.GetLabelEdit()->GetSafeHwnd(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS,
            DLGC_WANTALLKEYS);
  ::SetWindowTextA(tree.GetLabelEdit()->GetSafeHwnd(), "renamed");
  // FALSE ends the edit without cancelling, so the typed text becomes the item's text.
  tree.EndEditLabelNow(FALSE);
  EXPECT_EQ(tree.GetLabelEdit()->GetSafeHwnd(), nullptr);
  EXPECT_EQ(tree.GetItemText(item), CString("renamed"));
}

// A selected row moves up by trading places with the unselected row above it. Rows 0 and 1 are
// already packed at the top and stay; row 3 trades with row 2. Both columns, the item data, the
// selection and the focus must travel with the row.
TEST_F(SmallControlsTest, MovingSelectedRowsUpKeepsTheirStateDataAndTexts) {
  CMovableListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), &m_parent, 6));
  list.InsertColumn(0, "One", LVCFMT_LEFT, 60);
  list.InsertColumn(1, "Two", LVCFMT_LEFT, 60);
  ASSERT_EQ(list.GetColumnCount(), 2);
  // Each row gets texts and data that show its origin, such as r3, r3b and 103, so a part left
  // behind by a move shows up.
  for (int row = 0; row < 5; ++row) {
    const CString one = CString("r") + static_cast<char>('0' + row);
    list.InsertItem(row, one);
    list.SetItemText(row, 1, one + "b");
    list.SetItemData(row, static_cast<DWORD_PTR>(100 + row));
  }
  for (int row : {0, 1, 3}) list.SetRowSelected(row, true);
  list.SetRowFocused(3, true);
  list.MoveSelectedRows(true);
  const char* expected[] = {"r0", "r1", "r3", "r2", "r4"};
  const DWORD_PTR data[] = {100, 101, 103, 102, 104};
  const bool selected[] = {true, true, true, false, false};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(list.GetItemText(row, 0), CString(expected[row])) << row;
    EXPECT_EQ(list.GetItemText(row, 1), CString(expected[row]) + "b") << row;
    EXPECT_EQ(list.GetItemData(row), data[row]) << row;
    EXPECT_EQ(list.IsRowSelected(row), selected[row]) << row;
    EXPECT_EQ(list.IsRowFocused(row), row == 2) << row;
  }
  EXPECT_EQ(list.GetLastSelectedRow(), 2);
  // Down: the run at the bottom stays; 2 goes below 3.
  list.SetRowSelected(0, false);
  list.SetRowSelected(1, false);
  list.SetRowSelected(4, true);
  list.MoveSelectedRows(false);
  EXPECT_EQ(list.GetItemText(3, 0), CString("r3"));
  EXPECT_EQ(list.GetItemText(4, 0), CString("r4"));
  EXPECT_TRUE(list.IsRowSelected(3));
  // Nothing selected: nothing moves.
  for (int row = 0; row < 5; ++row) list.SetRowSelected(row, false);
  list.MoveSelectedRows(true);
  EXPECT_EQ(list.GetItemText(0, 0), CString("r0"));
  // -1 stands for no selection.
  EXPECT_EQ(list.GetLastSelectedRow(), -1);
}

TEST_F(SmallControlsTest, FindItemDataGivesTheFirstOfEqualValues) {
  CDataComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &m_parent, 7));
  const DWORD_PTR values[] = {5, 7, 7};
  // AddString returns the new index, which SetItemData uses directly. The texts are all alike, so
  // only the data can tell the entries apart.
  for (DWORD_PTR value : values) combo.SetItemData(combo.AddString("x"), value);
  EXPECT_EQ(combo.FindItemData(7), 1);
  EXPECT_EQ(combo.FindItemData(5), 0);
  // A value no entry holds gives -1, not an index.
  EXPECT_EQ(combo.FindItemData(9), -1);
}

// Centring halves both sizes in whole numbers before subtracting: 21 / 2 - 5 / 2 = 8 across and 20
// / 2 - 4 / 2 = 8 down.
TEST_F(SmallControlsTest, TheBitmapButtonDrawsItsBitmapCentredWithoutTheTransparentColour) {
  CBitmapPushButton button;
  ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 21, 20), &m_parent, 8));
  CClientDC screen(&button);
  CDC source;
  ASSERT_TRUE(source.CreateCompatibleDC(&screen));
  // A 5 x 4 bitmap: red with a white (transparent) column at x = 0.
  ASSERT_TRUE(button.GetBitmap().CreateCompatibleBitmap(&screen, 5, 4));
  CBitmap* old = source.SelectObject(&button.GetBitmap());
  source.FillSolidRect(0, 0, 5, 4, RGB(255, 0, 0));
  source.FillSolidRect(0, 0, 1, 4, RGB(255, 255, 255));
  // The bitmap must leave this context before the button draws it, as a bitmap can be selected
  // into one device context at a time.
  source.SelectObject(old);
  CDC target;
  ASSERT_TRUE(target.CreateCompatibleDC(&screen));
  CBitmap picture;
  ASSERT_TRUE(picture.CreateCompatibleBitmap(&screen, 21, 20));
  CBitmap* oldPicture = target.SelectObject(&picture);
  // The expected picture: the bare frame, then the bitmap's red pixels at
  // left = 10 - 2 = 8, top = 10 - 2 = 8.
  CDC expected;
  ASSERT_TRUE(expected.CreateCompatibleDC(&screen));
  CBitmap expectedPicture;
  ASSERT_TRUE(expectedPicture.CreateCompatibleBitmap(&screen, 21, 20));
  CBitmap* oldExpected = expected.SelectObject(&expectedPicture);
  RECT frame{0, 0, 21, 20};
  DrawFrameControl(expected.GetSafeHdc(), &frame, DFC_BUTTON, DFCS_BUTTONPUSH);
  // The bitmap starts at x = 8, but its first column is transparent, so red begins at 9 and is 4
  // pixels wide.
  expected.FillSolidRect(9, 8, 4, 4, RGB(255, 0, 0));
  // The item state stays zero, so the button is drawn neither pressed, focused nor disabled.
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_BUTTON;
  draw.hwndItem = button.GetSafeHwnd();
  draw.hDC = target.GetSafeHdc();
  draw.rcItem = RECT{0, 0, 21, 20};
  button.SetTransparentForTest(RGB(255, 255, 255));
  button.DrawItem(&draw);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 21; ++x) {
      ASSERT_EQ(target.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
    }
  }
  target.SelectObject(oldPicture);
  expected.SelectObject(oldExpected);
}

}  // namespace
