// The control wrappers send the records' messages: combo and list boxes by
// prefix, item data after insertions and deletions, multiple selection and
// the item under a point, edits, an owner-drawn button drawing through its
// reflected message, and a tracked pop-up menu's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/MfcControls.h"
#include "platform/win32/Win32TestInput.h"

namespace {

class MfcControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr));
  }
  void TearDown() override { XxxMfcFreeTemporaryObjects(); }
  CWnd m_parent;
};

TEST_F(MfcControlsTest, AComboBoxFindsByPrefixAndKeepsItemDataWithItsItems) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(5, 5, 150, 120), &m_parent, 20));
  for (const char* text : {"Alpha", "Beta", "Bravo", "Charlie"}) combo.AddString(text);
  for (int i = 0; i < 4; ++i) combo.SetItemData(i, 100 + i);
  struct SCase {
    int iStartAfter;
    const char* pszPrefix;
    int iSelected;
  };
  const SCase cases[] = {{-1, "b", 1}, {-1, "BR", 2}, {1, "b", 2}, {2, "b", 1}, {-1, "z", CB_ERR}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszPrefix);
    const int before = combo.GetCurSel();
    EXPECT_EQ(combo.SelectString(c.iStartAfter, c.pszPrefix), c.iSelected);
    EXPECT_EQ(combo.GetCurSel(), c.iSelected == CB_ERR ? before : c.iSelected);
  }
  EXPECT_EQ(combo.InsertString(1, "Able"), 1);
  combo.SetItemData(1, 7);
  EXPECT_EQ(combo.DeleteString(0), 4);
  EXPECT_EQ(combo.GetItemData(0), 7u);
  EXPECT_EQ(combo.GetItemData(1), 101u);
  CString text;
  combo.GetLBText(2, text);
  EXPECT_EQ(text, CString("Bravo"));
  EXPECT_EQ(combo.GetLBTextLen(3), 7);
  EXPECT_EQ(combo.FindStringExact(-1, "charlie"), 3);
  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowDropDown(FALSE);
  EXPECT_FALSE(combo.GetDroppedState());
}

TEST_F(MfcControlsTest, AListBoxSelectsSeveralItemsAndFindsTheItemUnderAPoint) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_EXTENDEDSEL, CRect(5, 5, 150, 105), &m_parent, 21));
  for (const char* text : {"one", "two", "three", "four"}) list.AddString(text);
  list.SetSel(1);
  list.SetSel(3);
  EXPECT_EQ(list.GetSelCount(), 2);
  int items[4] = {-1, -1, -1, -1};
  EXPECT_EQ(list.GetSelItems(4, items), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  EXPECT_GT(list.GetSel(3), 0);
  EXPECT_EQ(list.GetSel(2), 0);
  CRect second;
  ASSERT_NE(list.GetItemRect(1, &second), LB_ERR);
  BOOL outside = TRUE;
  EXPECT_EQ(list.ItemFromPoint(CPoint(second.left + 2, second.top + 1), outside), 1u);
  EXPECT_FALSE(outside);
  EXPECT_EQ(list.ItemFromPoint(CPoint(2, 98), outside), 3u);
  EXPECT_TRUE(outside);
  CString text;
  list.GetText(2, text);
  EXPECT_EQ(text, CString("three"));
}

TEST_F(MfcControlsTest, AnEditTakesItsLimitAndReplacesTheSelection) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 150, 25), &m_parent, 22));
  edit.SetWindowText("hello");
  edit.SetSel(1, 3);
  int start = 0;
  int end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  edit.ReplaceSel("EE");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString("hEElo"));
  edit.LimitText(8);
  EXPECT_EQ(edit.GetLimitText(), 8u);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit.m_hWnd), &edit);
}

std::vector<UINT> g_MfcDrawnItems;

class COwnerButton : public CButton {
 public:
  void DrawItem(DRAWITEMSTRUCT* item) override { g_MfcDrawnItems.push_back(item->CtlID); }
};

TEST_F(MfcControlsTest, AnOwnerDrawnButtonDrawsThroughTheReflectedMessage) {
  g_MfcDrawnItems.clear();
  COwnerButton button;
  ASSERT_TRUE(button.Create("Go", WS_VISIBLE | BS_OWNERDRAW, CRect(5, 5, 80, 30), &m_parent, 23));
  DRAWITEMSTRUCT item{};
  item.CtlType = 4;  // a button
  item.CtlID = 23;
  item.hwndItem = button.m_hWnd;
  EXPECT_EQ(m_parent.SendMessage(WM_DRAWITEM, 23, reinterpret_cast<LPARAM>(&item)), TRUE);
  EXPECT_EQ(g_MfcDrawnItems, (std::vector<UINT>{23}));
  // A menu's item is not a control's: nothing is reflected.
  item.CtlType = ODT_MENU;
  EXPECT_EQ(m_parent.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(g_MfcDrawnItems.size(), 1u);
}

UINT MfcChooseSecond(void*, HMENU menu, HWND, int, int) { return GetMenuItemID(menu, 1); }

TEST_F(MfcControlsTest, ATrackedPopupMenuAnswersTheChosenCommand) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 40056, "Cut");
  menu.AppendMenu(MF_STRING, 40057, "Copy");
  EXPECT_EQ(menu.GetMenuItemCount(), 2);
  XxxSetMenuAnswerer(MfcChooseSecond, nullptr);
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &m_parent), 40057);
  XxxSetMenuAnswerer(nullptr, nullptr);
}

// A spin button of a range slider: it refuses steps past a limit of its
// own through the reflected notification.
class CLimitedSpin : public CSpinButtonCtrl {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  void OnDeltaPos(NMHDR* header, LRESULT* result) {
    const NMUPDOWN* change = reinterpret_cast<const NMUPDOWN*>(header);
    m_deltas.push_back(change->iDelta);
    *result = change->iPos + change->iDelta > m_iLimit ? 1 : 0;
  }
  int m_iLimit = 12;
  std::vector<int> m_deltas;
};

XXX_BEGIN_MESSAGE_TABLE(CLimitedSpin, CSpinButtonCtrl)
XXX_ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltaPos)
XXX_END_MESSAGE_TABLE()

TEST_F(MfcControlsTest, ASpinButtonRefusesAStepThroughItsReflectedNotification) {
  CLimitedSpin spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE, CRect(5, 5, 21, 45), &m_parent, 24));
  spin.SetRange32(0, 20);
  int lower = -1;
  int upper = -1;
  spin.GetRange32(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 20);
  EXPECT_EQ(spin.SetPos32(11), 0);
  // The upper half steps up: to 12, then refused at 12.
  XxxTestClick(spin.m_hWnd, 8, 5);
  EXPECT_EQ(spin.GetPos32(), 12);
  XxxTestClick(spin.m_hWnd, 8, 5);
  EXPECT_EQ(spin.GetPos32(), 12);
  XxxTestClick(spin.m_hWnd, 8, 35);
  EXPECT_EQ(spin.GetPos32(), 11);
  EXPECT_EQ(spin.m_deltas, (std::vector<int>{1, 1, -1}));
  EXPECT_TRUE(spin.IsKindOf(RUNTIME_CLASS(CSpinButtonCtrl)));
  EXPECT_STREQ(spin.GetRuntimeClass()->m_lpszClassName, "CSpinButtonCtrl");
}

TEST_F(MfcControlsTest, ASliderKeepsItsRangeAndPositionInTheRecord) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_AUTOTICKS, CRect(5, 5, 205, 35), &m_parent, 25));
  slider.SetRange(-10, 50);
  int minimum = 0;
  int maximum = 0;
  slider.GetRange(minimum, maximum);
  EXPECT_EQ(minimum, -10);
  EXPECT_EQ(maximum, 50);
  slider.SetPos(40);
  EXPECT_EQ(slider.GetPos(), 40);
  slider.SetPos(99);
  EXPECT_EQ(slider.GetPos(), 50);
  EXPECT_EQ(SendMessageA(slider.m_hWnd, TBM_GETPOS, 0, 0), 50);
}

}  // namespace
