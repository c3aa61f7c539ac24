/*
 * Drives a list view in report mode with messages and simulated input, and checks its state, its
 * geometry and the notes it sends. ListParentProc turns the notes into short texts in g_ListNotes
 * and takes some of its answers from globals that a test sets beforehand. Time is a number,
 * g_ListClock: a test moves it forward and then pumps messages so that due timers run. SetUp
 * resets these globals, and one added later has to be reset there as well.
 */
#include "platform/win32/Win32ListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32HeaderControl.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

// Notes in order of arrival. "changed 0 3>1" means that row 0 went from state 3, selected (2) and
// focused (1), to focused alone.
std::vector<std::string> g_ListNotes;
// The parent's answer to LVN_ENDLABELEDIT: TRUE accepts the new text, FALSE rejects it.
LRESULT g_ListEndAnswer = TRUE;
// Set to CDRF_SKIPDEFAULT, it makes the parent paint row 1 itself.
LRESULT g_ListItemDraw = CDRF_DODEFAULT;
constexpr COLORREF kSkipColour = RGB(10, 200, 30);
// The current time in milliseconds; it stands still unless a test adds to it.
DWORD g_ListClock = 0;
// -2 refuses nothing, since -1 already occurs as the row of a note that says no row is hot.
int g_ListRefusedHot = -2;          // the row whose LVN_HOTTRACK is refused
std::vector<DWORD> g_ListHotDrawn;  // rows that custom draw marked hot

DWORD ListClock(void*) { return g_ListClock; }

// An empty name marks a code that is either handled by its own branch in ListParentProc or not
// recorded at all.
std::string ListNoteName(UINT code) {
  switch (code) {
    case LVN_ITEMCHANGED: return "changed";
    case LVN_BEGINDRAG: return "drag";
    case LVN_COLUMNCLICK: return "column";
    case LVN_ENDLABELEDIT: return "end";
    case LVN_BEGINLABELEDIT: return "begin";
    case LVN_KEYDOWN: return "key";
    case NM_CLICK: return "click";
    case NM_DBLCLK: return "dblclk";
    case LVN_HOTTRACK: return "hot";
    case HDN_TRACK: return "track";
    case HDN_DIVIDERDBLCLICK: return "divider";
    default: return "";
  }
}

LRESULT ListParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    // Each notification structure begins with an NMHDR, so the code can be read first and then
    // decides which type lParam is cast to.
    const auto* head = reinterpret_cast<const NMHDR*>(lParam);
    const std::string name = ListNoteName(head->code);
    if (head->code == LVN_ITEMCHANGED) {
      const auto* note = reinterpret_cast<const NMLISTVIEW*>(lParam);
      g_ListNotes.push_back(name + " " + std::to_string(note->iItem) + " " + std::to_string(note->uOldState) + ">" +
                            std::to_string(note->uNewState));
    } else if (head->code == LVN_ENDLABELEDIT) {
      const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
      // The text is null when the edit was cancelled, and a null pointer must not be appended to a
      // string.
      g_ListNotes.push_back(name + " " + std::to_string(info->item.iItem) + " " +
                            (info->item.pszText != nullptr ? info->item.pszText : "(null)"));
      return g_ListEndAnswer;
    } else if (head->code == LVN_COLUMNCLICK) {
      g_ListNotes.push_back(name + " " + std::to_string(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem));
    } else if (head->code == NM_CLICK || head->code == NM_DBLCLK || head->code == LVN_BEGINDRAG) {
      g_ListNotes.push_back(name + " " + std::to_string(reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem));
    } else if (head->code == LVN_HOTTRACK) {
      const int row = reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem;
      g_ListNotes.push_back(name + " " + std::to_string(row));
      // A nonzero answer refuses the row, and the hot row stays as it was.
      return row == g_ListRefusedHot ? 1 : 0;
    } else if (head->code == HDN_TRACK) {
      g_ListNotes.push_back(name + " " + std::to_string(reinterpret_cast<const NMHEADERA*>(lParam)->pitem->cxy));
    } else if (head->code == LVN_GETDISPINFOA) {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
      const std::string text = "row " + std::to_string(info->item.iItem);
      // The text is written into the buffer that came with the request, cut to cchTextMax with its
      // terminator.
      snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "%s", text.c_str());
    } else if (head->code == NM_CUSTOMDRAW) {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      // Custom draw comes in stages. The calls for single rows arrive only if the first stage is
      // answered with CDRF_NOTIFYITEMDRAW.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (draw->nmcd.uItemState & CDIS_HOT) != 0) {
        g_ListHotDrawn.push_back(static_cast<DWORD>(draw->nmcd.dwItemSpec));
      }
      // Only row 1 is taken over: its whole rectangle is filled, and the answer tells the view to
      // draw nothing of its own there. The other rows are drawn by default.
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && g_ListItemDraw == CDRF_SKIPDEFAULT && draw->nmcd.dwItemSpec == 1) {
        HBRUSH brush = CreateSolidBrush(kSkipColour);
        FillRect(draw->nmcd.hdc, &draw->nmcd.rc, brush);
        DeleteObject(brush);
        return CDRF_SKIPDEFAULT;
      }
      return CDRF_DODEFAULT;
    } else if (!name.empty()) {
      g_ListNotes.push_back(name);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a recording parent window, a clock that it controls, and helpers to build a list
// and find its rows.
class Win32ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ListNotes.clear();
    g_ListEndAnswer = TRUE;
    g_ListItemDraw = CDRF_DODEFAULT;
    g_ListRefusedHot = -2;
    g_ListHotDrawn.clear();
    // Clicks one after another are apart in time, never a double click.
    g_ListClock = 100000;
    // The clock is replaced before any window is made, so that all of a test's input and timers
    // run on g_ListClock.
    XxxSetHeadlessClock(ListClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = ListParentProc;
    cls.lpszClassName = "ListViewTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "ListViewTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                               nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("ListViewTestParent", nullptr);
    // Put back last, so that tests which follow in the same program do not run on this clock.
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  // Moves the clock by a second before the click. Where two clicks must come close together, tests
  // call XxxTestClick themselves.
  static void Click(HWND window, int x, int y, UINT modifiers = 0) {
    g_ListClock += 1000;
    XxxTestClick(window, x, y, modifiers);
  }
  // A report view whose rows area holds exactly 20 rows.
  HWND MakeList(DWORD style) {
    // The two columns, 120 and 100 wide, take up 220 of the 300 pixels; x from 220 on lies beside
    // them.
    HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 0, 0, 300,
                                XXX_HEADER_HEIGHT + 20 * XXX_LISTVIEW_ROW_HEIGHT, m_parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(77)), nullptr, nullptr);
    // The mask names the fields that count, here text and width. The same structure serves for the
    // second column.
    LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPSTR>("Name"), 0, 0};
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<LPSTR>("Value");
    column.cx = 100;
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    return list;
  }
  // Row i gets the text "item i" and the data 100 + i, so that a row can still be recognised after
  // it has moved. The text string ends with each turn of the loop, so a view cannot rely on the
  // pointer later.
  static void AddRows(HWND list, int count) {
    for (int i = 0; i < count; ++i) {
      const std::string text = "item " + std::to_string(i);
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPSTR>(text.c_str());
      item.lParam = 100 + i;
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  // A y inside the given row, 8 pixels below its top, in the view's client area. It counts from
  // the first row shown, so it fits a row's index only while the view is not scrolled.
  static int RowY(int row) { return XXX_HEADER_HEIGHT + row * XXX_LISTVIEW_ROW_HEIGHT + 8; }
  // 0 for neither, 1 for focused, 2 for selected, 3 for both. The mask leaves out other bits, such
  // as the check box image.
  static UINT StateOf(HWND list, int item) {
    return static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED | LVIS_FOCUSED));
  }
  HWND m_parent = nullptr;
};

TEST_F(Win32ListViewTest, AnOwnerDataViewKeepsOnlyItsCountAndStatesAndPagesByTwentyRows) {
  HWND list = MakeList(LVS_OWNERDATA | LVS_SHOWSELALWAYS);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, 1000, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1000);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 20);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  // An owner-data view stores no items: inserting is refused.
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  // -1 stands for no item inserted.
  EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), -1);

  // The cases run in order, and the view moves no further than it must. Row 20 needs top 1 to be
  // the last of 20 rows, and row 999 needs 999 - 19 = 980. Row 980 is then visible already, while
  // 979 lies above and becomes the top itself. Row 1000 does not exist, so the call fails and the
  // top stays.
  struct Case {
    int ensure;
    LRESULT top;
  };
  const Case cases[] = {{19, 0}, {20, 1}, {999, 980}, {980, 980}, {979, 979}, {0, 0}, {1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ensure);
    EXPECT_EQ(SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(c.ensure), FALSE), c.ensure < 1000 ? TRUE : FALSE);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), c.top);
  }
  SendMessageA(list, LVM_ENSUREVISIBLE, 500, FALSE);
  // On the way in, left holds the code of the rectangle wanted; the answer overwrites it.
  RECT rect{LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 500, reinterpret_cast<LPARAM>(&rect)));
  const LRESULT top = SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
  // Coming from the top, row 500 is shown as the last of the page, so top is 481 and the row lies
  // 19 rows below the header.
  EXPECT_EQ(rect.top, XXX_HEADER_HEIGHT + (500 - top) * XXX_LISTVIEW_ROW_HEIGHT);
  EXPECT_EQ(rect.bottom - rect.top, XXX_LISTVIEW_ROW_HEIGHT);
  EXPECT_EQ(rect.right - rect.left, 220);  // the two columns
  // A smaller count with NOSCROLL keeps the top row while it exists.
  SendMessageA(list, LVM_SETITEMCOUNT, 600, LVSICF_NOSCROLL);
  // With 600 rows the last page starts at 580, so 481 is still a valid top.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), top);
  SendMessageA(list, LVM_SETITEMCOUNT, 10, 0);
  // Ten rows fit on one page, which leaves 0 as the only top.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  RECT gone{LVIR_BOUNDS, 0, 0, 0};
  EXPECT_FALSE(SendMessageA(list, LVM_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&gone)));
}

TEST_F(Win32ListViewTest, ClicksWithShiftAndControlSelectAndFocusAsTheUserExpects) {
  HWND list = MakeList(LVS_OWNERDATA | LVS_OWNERDRAWFIXED);
  SendMessageA(list, LVM_SETITEMCOUNT, 1000, 0);
  // The cases build on each other. The click on 2 sets the anchor, and Shift on 5 selects 2 to 5.
  // Control on 3 takes it out but still gives it the focus. Control on 7 adds it and moves the
  // anchor, so Shift on 9 selects 7 to 9 only.
  struct Case {
    int row;
    UINT modifiers;
    std::vector<int> selected;
    int focused;
  };
  const Case cases[] = {
      {2, 0, {2}, 2},
      {5, XXX_INPUT_SHIFT, {2, 3, 4, 5}, 5},
      {3, XXX_INPUT_CONTROL, {2, 4, 5}, 3},
      {7, XXX_INPUT_CONTROL, {2, 4, 5, 7}, 7},
      {9, XXX_INPUT_SHIFT, {7, 8, 9}, 9},
      {1, 0, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Click(list, 50, RowY(c.row), c.modifiers);
    std::vector<int> selected;
    // Starting from -1 includes row 0. Each further search begins after the row just found, and -1
    // ends the loop.
    for (int i = SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); i >= 0;
         i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) {
      selected.push_back(i);
    }
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), c.focused);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), static_cast<LRESULT>(c.selected.size()));
  }
  // The last click's notes: the old selection and focus go, then the row.
  EXPECT_EQ(g_ListNotes.back(), "click 1");
  // A click below the rows clears the selection.
  SendMessageA(list, LVM_SETITEMCOUNT, 5, 0);
  // Five rows are left, so the place of row 10 is empty.
  Click(list, 50, RowY(10));
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(Win32ListViewTest, SingleSelectionKeepsOneRowAndKeysMoveItWithNotes) {
  HWND list = MakeList(LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  AddRows(list, 30);
  Click(list, 50, RowY(0));
  // Drops the notes of the first click, which only prepares row 0 as the selected and focused row.
  g_ListNotes.clear();
  SetFocus(list);
  XxxTestKey(VK_DOWN);
  // The key's note first, then the old row's states go and the new row's come.
  const std::vector<std::string> notes{"key", "changed 0 3>0", "changed 1 0>3"};
  EXPECT_EQ(g_ListNotes, notes);
  XxxTestKey(VK_END);
  EXPECT_EQ(StateOf(list, 29), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // Row 29 is the last of 20 visible rows, so the top is 29 - 19 = 10.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 10);
  XxxTestKey(VK_HOME);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(StateOf(list, 0), LVIS_SELECTED | LVIS_FOCUSED);
  // A state set by a message follows the same rule and is told too.
  g_ListNotes.clear();
  // Only the bits in stateMask change, and the focus is not among them. Row 0 loses its selection
  // to row 4 but keeps the focus: 3 becomes 1 there, and 0 becomes 2 on row 4.
  LVITEMA state{};
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(StateOf(list, 0), LVIS_FOCUSED);
  EXPECT_EQ(StateOf(list, 4), LVIS_SELECTED);
  const std::vector<std::string> messageNotes{"changed 0 3>1", "changed 4 0>2"};
  EXPECT_EQ(g_ListNotes, messageNotes);
  // Out of range is refused.
  EXPECT_FALSE(SendMessageA(list, LVM_SETITEMSTATE, 30, reinterpret_cast<LPARAM>(&state)));
}

TEST_F(Win32ListViewTest, ItemsKeepTheirTextsAndDataThroughInsertAndDelete) {
  HWND list = MakeList(0);
  AddRows(list, 3);
  LVITEMA value{};
  value.iSubItem = 1;
  value.pszText = const_cast<LPSTR>("forty");
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&value)));
  // Row 1 moves up to 0, and its data 101 and the "forty" in its second column have to come along.
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
  // Two rows are left, so index 2 is past the end.
  EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 2, 0));
  char text[6] = "";
  LVITEMA read{};
  read.mask = LVIF_TEXT | LVIF_PARAM;
  read.iItem = 0;
  read.iSubItem = 0;
  read.pszText = text;
  read.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read)));
  // Six bytes hold five characters and the terminator.
  EXPECT_EQ(std::string(text), "item ");  // cut to the buffer
  EXPECT_EQ(read.lParam, 101);
  read.iSubItem = 1;
  read.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_EQ(std::string(text), "forty");
  // A text the parent gives.
  LVITEMA callback{};
  callback.mask = LVIF_TEXT;
  callback.iItem = 5;
  // The view keeps no text for this item and asks its parent with LVN_GETDISPINFOA whenever it
  // needs one.
  callback.pszText = LPSTR_TEXTCALLBACKA;
  // Index 5 is past the end of two rows, so the item is appended and gets index 2.
  EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&callback)), 2);
  char asked[16] = "";
  read.iSubItem = 0;
  read.pszText = asked;
  read.cchTextMax = sizeof asked;
  SendMessageA(list, LVM_GETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&read));
  // The parent made this text from the item's real index, not from the 5 it was inserted with.
  EXPECT_EQ(std::string(asked), "row 2");
}

TEST_F(Win32ListViewTest, APressBecomesADragAfterFourPixelsAndAClickOtherwise) {
  HWND list = MakeList(LVS_OWNERDATA | LVS_OWNERDRAWFIXED);
  SendMessageA(list, LVM_SETITEMCOUNT, 50, 0);
  // Three pixels of movement still make a click, the fourth makes a drag.
  struct Case {
    int moveX;
    std::string last;
  };
  const Case cases[] = {{3, "click 4"}, {4, "drag 4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moveX);
    g_ListNotes.clear();
    // Keeps this press from counting as a double click with the one before.
    g_ListClock += 1000;
    XxxTestMouseDown(list, 50, RowY(4));
    XxxTestMouseMove(list, 50 + c.moveX, RowY(4));
    XxxTestMouseUp(list, 50 + c.moveX, RowY(4));
    ASSERT_FALSE(g_ListNotes.empty());
    EXPECT_EQ(g_ListNotes.back(), c.last);
    // The two counts add up to one: a press gives a click or a drag, never both and never two of
    // them.
    EXPECT_EQ(std::count(g_ListNotes.begin(), g_ListNotes.end(), "click 4") + std::count(g_ListNotes.begin(), g_ListNotes.end(), "drag 4"), 1);
  }
  g_ListNotes.clear();
  g_ListClock += 1000;
  XxxTestDoubleClick(list, 50, RowY(6));
  EXPECT_NE(std::find(g_ListNotes.begin(), g_ListNotes.end(), "dblclk 6"), g_ListNotes.end());
}

TEST_F(Win32ListViewTest, LabelEditingEndsWithTheTextOnEnterAndANullTextOnEscape) {
  HWND list = MakeList(LVS_EDITLABELS);
  AddRows(list, 3);
  // The cases build on each other. Enter stores "item 1x". Escape sends a null text and changes
  // nothing, although the answer is TRUE. In the last case the edit reads "item 1xx", but the
  // parent answers FALSE and "item 1x" stays.
  struct Case {
    UINT key;
    LRESULT answer;
    std::string note;
    std::string stored;
  };
  const Case cases[] = {{VK_RETURN, TRUE, "end 1 item 1x", "item 1x"},
                        {VK_ESCAPE, TRUE, "end 1 (null)", "item 1x"},
                        {VK_RETURN, FALSE, "end 1 item 1xx", "item 1x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    g_ListNotes.clear();
    g_ListEndAnswer = c.answer;
    HWND edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 1, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0)), edit);
    // A position past the end puts the caret behind the last character, so the typed "x" is
    // appended and does not replace selected text.
    SendMessageA(edit, EM_SETSEL, 1000, 1000);
    XxxTestType("x");
    XxxTestKey(c.key);
    // Ending the edit by either key destroys the control, so its handle is of no further use.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
    const std::vector<std::string> notes{"begin", c.note};
    EXPECT_EQ(g_ListNotes, notes);
    char text[32] = "";
    LVITEMA read{};
    read.pszText = text;
    read.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&read));
    EXPECT_EQ(std::string(text), c.stored);
  }
}

TEST_F(Win32ListViewTest, CheckBoxesStartUncheckedAndAClickOnTheBoxTogglesThem) {
  HWND list = MakeList(0);
  // wParam says which extended bits to change, lParam their new values.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  g_ListNotes.clear();
  AddRows(list, 1);
  // Inserting gives the row its box with an old state of 0.
  ASSERT_EQ(g_ListNotes.size(), 1u);
  // Image 1 is the empty box and image 2 the checked one. The macro shifts the number up 12 bits,
  // so the note ends in 4096.
  EXPECT_EQ(g_ListNotes[0], "changed 0 0>" + std::to_string(INDEXTOSTATEIMAGEMASK(1)));
  // x = 4 lies within the box at the left edge of the row.
  Click(list, 4, RowY(0));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2)));
  EXPECT_EQ(StateOf(list, 0), 0u);  // the box takes the click, not the selection
  Click(list, 4, RowY(0));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
  Click(list, 200, RowY(0));  // full row: the second column selects
  EXPECT_EQ(StateOf(list, 0), LVIS_SELECTED | LVIS_FOCUSED);
}

TEST_F(Win32ListViewTest, TheHeaderTellsOfColumnClicksAndResizesButADividerDoubleClickChangesNothing) {
  HWND list = MakeList(0);
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
  // The second heading covers 120 to 220 and has index 1.
  Click(header, 160, 10);
  EXPECT_EQ(g_ListNotes.back(), "column 1");
  g_ListNotes.clear();
  g_ListClock += 1000;
  // x = 120 is the border between the two headings.
  XxxTestDoubleClick(header, 120, 10);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 120);
  EXPECT_NE(std::find(g_ListNotes.begin(), g_ListNotes.end(), "divider"), g_ListNotes.end());
  g_ListNotes.clear();
  g_ListClock += 1000;
  // The border can be gripped a pixel beside it. Moving by 20 widens the first column from 120 to
  // 140.
  XxxTestMouseDown(header, 119, 10);
  XxxTestMouseMove(header, 139, 10);
  XxxTestMouseUp(header, 139, 10);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 140);
  // The header is a child of the list, yet its note arrives at the list's parent, so the list
  // passes it on. Resizing must not give a column click as well.
  EXPECT_EQ(g_ListNotes, std::vector<std::string>{"track 140"});
  // The second column now starts further right.
  AddRows(list, 1);
  // For this message left holds the code of the rectangle and top the index of the column.
  RECT sub{LVIR_BOUNDS, 1, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(sub.left, 140);
  EXPECT_EQ(sub.right, 240);
  // The columns are 0 and 1, so 2 is refused.
  EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 2, 50));
}

TEST_F(Win32ListViewTest, AnItemThatCustomDrawSkipsKeepsThePixelsItsParentDrew) {
  HWND list = MakeList(LVS_SHOWSELALWAYS);
  AddRows(list, 3);
  // Set before the first painting, as the rows are drawn in UpdateWindow.
  g_ListItemDraw = CDRF_SKIPDEFAULT;
  UpdateWindow(list);
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(list, &pixels, &width, &height));
  // The picture is stored row by row from the top, one DWORD for each pixel.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; };
  // A COLORREF has red in its lowest byte, the picture has blue there: 10, 200, 30 turns into 0A,
  // C8, 1E.
  const DWORD skipped = 0x000AC81Eu;  // kSkipColour as 0x00RRGGBB
  int painted = 0;
  for (int x = 0; x < 220; ++x) {
    for (int y = RowY(1) - 8; y < RowY(1) + 8; ++y) painted += at(x, y) == skipped ? 1 : 0;
  }
  // Each pixel across both columns must have the parent's colour. Text or background drawn over it
  // by the view would lower the count.
  EXPECT_EQ(painted, 220 * XXX_LISTVIEW_ROW_HEIGHT);
  // The rows drawn by default show their text over the window colour.
  int text = 0;
  for (int x = 0; x < 120; ++x) {
    for (int y = RowY(0) - 8; y < RowY(0) + 8; ++y) text += at(x, y) != (GetSysColor(COLOR_WINDOW) & 0xFFFFFFu) ? 1 : 0;
  }
  EXPECT_GT(text, 0);
  // x = 150 is in the second column, where row 2 has no text.
  EXPECT_EQ(at(150, RowY(2)), GetSysColor(COLOR_WINDOW) & 0xFFFFFFu);
}

TEST_F(Win32ListViewTest, TheBarAndTheWheelScrollWholeRowsWithinTheCount) {
  HWND list = MakeList(LVS_OWNERDATA);
  SendMessageA(list, LVM_SETITEMCOUNT, 100, 0);
  // Each case starts where the last one ended: a line adds 1, a page 20, a wheel notch 3, so two
  // notches up lead from 24 to 18. The bottom is 100 - 20 = 80. The end of a scroll moves nothing,
  // and a line up at 0 stays at 0.
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT top;
  };
  const Case cases[] = {{WM_VSCROLL, SB_LINEDOWN, 1},
                        {WM_VSCROLL, SB_PAGEDOWN, 21},
                        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 24},
                        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2 * WHEEL_DELTA)), 18},
                        {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), 50},
                        {WM_VSCROLL, SB_BOTTOM, 80},
                        {WM_VSCROLL, SB_ENDSCROLL, 80},
                        {WM_VSCROLL, SB_TOP, 0},
                        {WM_VSCROLL, SB_LINEUP, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    SendMessageA(list, c.message, c.wParam, 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), c.top);
  }
  SCROLLINFO bar{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &bar));
  // nMax is the index of the last row, not the count. The highest top row is nMax - nPage + 1 =
  // 80.
  EXPECT_EQ(bar.nMax, 99);
  EXPECT_EQ(bar.nPage, 20u);
}

TEST_F(Win32ListViewTest, TheRowUnderTheCursorIsHotAndIsSelectedAfterTheHoverTime) {
  HWND list = MakeList(LVS_SHOWSELALWAYS);
  AddRows(list, 10);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_TRACKSELECT, LVS_EX_TRACKSELECT);
  // The default is reported as the HOVER_DEFAULT value itself, not as a number of milliseconds.
  EXPECT_EQ(SendMessageA(list, LVM_GETHOVERTIME, 0, 0), static_cast<LRESULT>(HOVER_DEFAULT));
  EXPECT_EQ(SendMessageA(list, LVM_GETHOTITEM, 0, 0), -1);
  // The cases build on each other: the hot row left by one is the start of the next.
  struct Case {
    int row;           // where the cursor goes (-1: below the rows)
    int refused;       // the row whose note the parent refuses
    LRESULT hot;       // the hot row after the move
    const char* note;  // the note the move sends (empty: none)
  };
  const Case cases[] = {
      {3, -2, 3, "hot 3"},
      {3, -2, 3, ""},        // the same row again
      {5, 5, 3, "hot 5"},    // refused: the old row stays
      {5, -2, 5, "hot 5"},
      {12, -2, -1, "hot -1"},  // below the last row
      {5, -2, 5, "hot 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    g_ListNotes.clear();
    g_ListRefusedHot = c.refused;
    XxxTestMouseMove(list, 50, RowY(c.row));
    EXPECT_EQ(SendMessageA(list, LVM_GETHOTITEM, 0, 0), c.hot);
    const std::vector<std::string> notes = *c.note != '\0' ? std::vector<std::string>{c.note} : std::vector<std::string>{};
    EXPECT_EQ(g_ListNotes, notes);
  }
  // Custom draw marks the hot row alone.
  g_ListHotDrawn.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  EXPECT_EQ(g_ListHotDrawn, std::vector<DWORD>{5});
  // Resting on it: selected once the hover time has passed, not before.
  g_ListNotes.clear();
  // The clock has stood still since the cursor came to row 5, so the whole hover time is still to
  // run; one millisecond short of it nothing may happen.
  g_ListClock += XXX_LISTVIEW_HOVER_TIME - 1;
  XxxTestPumpMessages();
  EXPECT_EQ(StateOf(list, 5), 0u);
  g_ListClock += 1;
  XxxTestPumpMessages();
  EXPECT_EQ(StateOf(list, 5), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(g_ListNotes, std::vector<std::string>{"changed 5 0>3"});
  // Leaving the view clears the hot row; a shorter hover time is kept.
  XxxTestMouseMove(m_parent, 350, 380);
  EXPECT_EQ(SendMessageA(list, LVM_GETHOTITEM, 0, 0), -1);
  // The call returns the previous time.
  EXPECT_EQ(SendMessageA(list, LVM_SETHOVERTIME, 0, 100), static_cast<LRESULT>(HOVER_DEFAULT));
  XxxTestMouseMove(list, 50, RowY(7));
  g_ListClock += 100;
  XxxTestPumpMessages();
  EXPECT_EQ(StateOf(list, 7), LVIS_SELECTED | LVIS_FOCUSED);
  // Hovering selects like a plain click: the row selected before gives up both states.
  EXPECT_EQ(StateOf(list, 5), 0u);
  // LVM_SETHOTITEM sends no note; a row past the last is none.
  g_ListNotes.clear();
  // The call returns the previous hot row: 7 first, then 2.
  EXPECT_EQ(SendMessageA(list, LVM_SETHOTITEM, 2, 0), 7);
  EXPECT_EQ(SendMessageA(list, LVM_SETHOTITEM, 10, 0), 2);
  EXPECT_EQ(SendMessageA(list, LVM_GETHOTITEM, 0, 0), -1);
  EXPECT_TRUE(g_ListNotes.empty());
}

TEST_F(Win32ListViewTest, WithoutTrackSelectNoRowIsHot) {
  HWND list = MakeList(0);
  AddRows(list, 5);
  XxxTestMouseMove(list, 50, RowY(2));
  // Time passes with the cursor at rest, which must neither select the row nor send a note.
  g_ListClock += 2000;
  XxxTestPumpMessages();
  EXPECT_EQ(SendMessageA(list, LVM_GETHOTITEM, 0, 0), -1);
  EXPECT_EQ(StateOf(list, 2), 0u);
  EXPECT_TRUE(g_ListNotes.empty());
}

TEST_F(Win32ListViewTest, ASecondClickOnTheSelectedLabelEditsItAfterTheDoubleClickTime) {
  // Each case clicks once to select row 1 and then a second time, in its own way. Only a plain
  // click on the label of the selected row may start an edit.
  struct Case {
    const char* name;
    DWORD style;
    int x;            // where the second click lands on row 1
    UINT modifiers;
    bool doubleClick;  // the second click is a double click
    bool edits;
  };
  const Case cases[] = {
      {"label", LVS_EDITLABELS, 20, 0, false, true},
      {"without LVS_EDITLABELS", 0, 20, 0, false, false},
      {"on the second column", LVS_EDITLABELS | LVS_EX_FULLROWSELECT, 150, 0, false, false},
      {"with Control", LVS_EDITLABELS, 20, XXX_INPUT_CONTROL, false, false},
      {"a double click", LVS_EDITLABELS, 20, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case table mixes an extended style into style. It is taken out here, because the same
    // bit has another meaning among the ordinary list view styles, and is set by its own message
    // below.
    HWND list = MakeList(c.style & ~LVS_EX_FULLROWSELECT);
    if ((c.style & LVS_EX_FULLROWSELECT) != 0) {
      SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    }
    AddRows(list, 3);
    Click(list, 20, RowY(1));  // selects row 1 and focuses the view: no edit
    // Gives the first click more than enough time, to show that it starts no edit by itself.
    g_ListClock += 1000;
    XxxTestPumpMessages();
    ASSERT_EQ(StateOf(list, 1), LVIS_SELECTED | LVIS_FOCUSED);
    g_ListNotes.clear();
    if (c.doubleClick) {
      g_ListClock += 1000;
      XxxTestDoubleClick(list, c.x, RowY(1), c.modifiers);
    } else {
      Click(list, c.x, RowY(1), c.modifiers);
    }
    // One millisecond before the double click time is over, no case may have begun an edit.
    g_ListClock += GetDoubleClickTime() - 1;
    XxxTestPumpMessages();
    EXPECT_EQ(std::count(g_ListNotes.begin(), g_ListNotes.end(), "begin"), 0);
    g_ListClock += 1;
    XxxTestPumpMessages();
    EXPECT_EQ(std::count(g_ListNotes.begin(), g_ListNotes.end(), "begin"), c.edits ? 1 : 0);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0));
    EXPECT_EQ(edit != nullptr, c.edits);
    if (edit != nullptr) {
      // Ends the edit before the list is destroyed, and checks that it reports a cancel.
      XxxTestKey(VK_ESCAPE);
      EXPECT_EQ(g_ListNotes.back(), "end 1 (null)");
    }
    // The next case makes its list at the same place with the same id, so this one has to go
    // first.
    DestroyWindow(list);
  }
}

TEST_F(Win32ListViewTest, AClickOnAnotherRowOrAKeyBeforeTheTimeEditsNothing) {
  HWND list = MakeList(LVS_EDITLABELS);
  AddRows(list, 3);
  Click(list, 20, RowY(1));
  // The second click on row 1, then at once a click on row 2: nothing edits.
  g_ListClock += 1000;
  XxxTestClick(list, 20, RowY(1));
  // Only 100 milliseconds pass, so the wait begun by the second click on row 1 is still running.
  g_ListClock += 100;
  XxxTestClick(list, 20, RowY(2));
  g_ListNotes.clear();
  g_ListClock += 2000;
  XxxTestPumpMessages();
  // The click on row 2 only selects it, so it begins no wait of its own either.
  EXPECT_TRUE(g_ListNotes.empty());
  // A key pressed meanwhile ends the wait too.
  Click(list, 20, RowY(2));
  // Shift alone changes no selection; the key press itself is what ends the wait.
  XxxTestKey(VK_SHIFT);
  g_ListClock += 2000;
  XxxTestPumpMessages();
  // Only edits are counted, as the clicks and the key leave notes of their own.
  EXPECT_EQ(std::count(g_ListNotes.begin(), g_ListNotes.end(), "begin"), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(Win32ListViewTest, TheColumnsLieInTheHeadersOrderWhichADragOfAHeadingChanges) {
  HWND list = MakeList(0);
  AddRows(list, 2);
  // "Name" (120) and "Value" (100), the second one shown first.
  const int order[] = {1, 0};
  // The array goes by place from left to right and holds column indexes: {1, 0} shows "Value"
  // first.
  ASSERT_TRUE(SendMessageA(list, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
  int read[2] = {-1, -1};
  ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(read)));
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], 0);
  RECT sub{LVIR_BOUNDS, 1, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub)));
  // Column 1 keeps its index and its width of 100 but now starts at the left edge.
  EXPECT_EQ(sub.left, 0);
  EXPECT_EQ(sub.right, 100);
  RECT label{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
  // The label belongs to column 0, which follows "Value" and so covers 100 to 220.
  EXPECT_EQ(label.left, 100);
  EXPECT_EQ(label.right, 220);
  struct Case {
    int x;
    int subItem;
  };
  for (const Case& c : {Case{50, 1}, Case{150, 0}}) {
    SCOPED_TRACE(c.x);
    // The indexes start at -1, so a hit test that fills in nothing cannot pass.
    LVHITTESTINFO hit{{c.x, RowY(1)}, 0, -1, -1};
    EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.iSubItem, c.subItem);
  }
  // A press on the first column's text (now on the right) selects the row.
  Click(list, 150, RowY(1));
  EXPECT_EQ(StateOf(list, 1), LVIS_SELECTED | LVIS_FOCUSED);
  // With LVS_EX_HEADERDRAGDROP the user drags "Name" back to the left.
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(GetWindowLongA(header, GWL_STYLE) & static_cast<LONG>(HDS_DRAGDROP), 0);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
  EXPECT_NE(GetWindowLongA(header, GWL_STYLE) & static_cast<LONG>(HDS_DRAGDROP), 0);
  g_ListClock += 1000;
  // x = 150 is on "Name". Dropped at 20, over "Value", it takes the first place and the order is
  // {0, 1} again.
  XxxTestMouseDown(header, 150, 10);
  XxxTestMouseMove(header, 20, 10);
  XxxTestMouseUp(header, 20, 10);
  ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(read)));
  EXPECT_EQ(read[0], 0);
  EXPECT_EQ(read[1], 1);
  EXPECT_EQ(std::count(g_ListNotes.begin(), g_ListNotes.end(), "column 0"), 0);  // a drag is no click
  // Set up again because the first answer overwrote left, which must hold the code of the
  // rectangle wanted.
  label = RECT{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
  EXPECT_EQ(label.left, 0);
  EXPECT_EQ(label.right, 120);
}

TEST_F(Win32ListViewTest, PressesOnTheViewsOwnBarScrollItsRows) {
  HWND list = MakeList(LVS_OWNERDATA | WS_VSCROLL);
  SendMessageA(list, LVM_SETITEMCOUNT, 100, 0);
  RECT client{};
  GetClientRect(list, &client);
  // The bar takes its width from the client area, not from the window.
  ASSERT_EQ(client.right, 300 - XXX_HEADLESS_SCROLLBAR_SIZE);
  // The middle of the bar. It lies outside the client area but is given in client coordinates, as
  // the click helper expects.
  const int barX = client.right + XXX_HEADLESS_SCROLLBAR_SIZE / 2;
  // Each case starts where the last one ended: an arrow moves one row and the channel beside the
  // thumb a page of 20, so the top goes 0, 1, 21, 20, 0.
  struct Case {
    const char* name;
    int y;
    LRESULT top;
  };
  const Case cases[] = {
      {"down arrow", client.bottom - 8, 1},
      {"below the thumb", client.bottom - 40, 21},
      {"up arrow", 8, 20},
      {"above the thumb", 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(list, barX, c.y);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), c.top);
  }
  // The thumb dragged to the channel's end shows the last page.
  g_ListClock += 1000;
  // With the view back at the top, y = 30 is on the thumb; in the last case it was still above it.
  XxxTestMouseDown(list, barX, 30);
  XxxTestMouseMove(list, barX, client.bottom);
  XxxTestMouseUp(list, barX, client.bottom);
  // The last page of 100 rows starts at 100 - 20 = 80.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 80);
  // Once the button is up, no window may still hold the mouse, or later input would go to the bar.
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
