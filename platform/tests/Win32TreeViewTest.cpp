/*
 * Sends messages, clicks and keys to a tree view and checks its items, its notifications to the
 * parent, its drawing and its scroll range. The fixture puts a ten-row tree into a parent window
 * whose procedure, TreeParentProc, writes each notification it follows as a short string into
 * g_TreeNotes and answers from globals that a test sets beforehand. SetUp resets these globals
 * before the windows exist. Time comes from g_TreeClock, so a test that waits for a timer must
 * move the clock and then pump the messages. Some tests create a second tree in the same parent,
 * whose notifications reach the same procedure.
 */
#include "platform/win32/Win32TreeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

std::vector<std::string> g_TreeNotes;
LRESULT g_TreeRefuse = 0;  // the answer to TVN_ITEMEXPANDINGA
// The answer to TVN_ENDLABELEDITA: TRUE lets the tree store the edited text, FALSE keeps the old
// one.
LRESULT g_TreeEndAnswer = TRUE;
// Counts the requests for a callback text, so that a test can tell whether painting asked for one.
int g_TreeDispInfos = 0;
DWORD g_TreeClock = 0;
bool g_TreeWatchHot = false;        // custom draw notes the items drawn hot
std::vector<LPARAM> g_TreeHotDrawn;

DWORD TreeClock(void*) { return g_TreeClock; }

LRESULT TreeParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY) return DefWindowProcA(window, message, wParam, lParam);
  // Each notification record begins with an NMHDR, so the code can be read before the full type is
  // known. The view as NMTREEVIEWA is used only in the cases whose codes carry that record.
  const auto* head = reinterpret_cast<const NMHDR*>(lParam);
  const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(lParam);
  switch (head->code) {
    case TVN_GETDISPINFOA: {
      auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
      ++g_TreeDispInfos;
      // The text is written into the buffer the tree supplies and cut to its size. The item's data
      // goes into it, so an item with the data 42 shows "asked 42".
      snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "asked %d", static_cast<int>(info->item.lParam));
      return 0;
    }
    // The action is 2 for expanding and 1 for collapsing. An answer other than zero forbids the
    // change, and then no "expanded" note follows.
    case TVN_ITEMEXPANDINGA: g_TreeNotes.push_back("expanding " + std::to_string(tree->action)); return g_TreeRefuse;
    case TVN_ITEMEXPANDEDA: g_TreeNotes.push_back("expanded " + std::to_string(tree->action)); return 0;
    case TVN_SELCHANGEDA:
      // The first number is the cause (0 neither mouse nor key, 1 the mouse, 2 the keyboard), the
      // second the data of the newly selected item.
      g_TreeNotes.push_back("selchanged " + std::to_string(tree->action) + " " + std::to_string(tree->itemNew.lParam));
      return 0;
    case TVN_KEYDOWN: g_TreeNotes.push_back("key"); return 0;
    case TVN_BEGINLABELEDITA: g_TreeNotes.push_back("begin"); return 0;
    case TVN_ENDLABELEDITA: {
      const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
      // A cancelled edit arrives with a null text, which must not reach std::string.
      g_TreeNotes.push_back(std::string("end ") + (info->item.pszText != nullptr ? info->item.pszText : "(null)"));
      return g_TreeEndAnswer;
    }
    case TVN_DELETEITEMA: g_TreeNotes.push_back("delete " + std::to_string(tree->itemOld.lParam)); return 0;
    case TVN_BEGINDRAGA: g_TreeNotes.push_back("drag " + std::to_string(tree->itemNew.lParam)); return 0;
    case NM_CUSTOMDRAW: {
      // The answer 0 means default drawing, so tests that do not watch for hot items get no
      // notification for each item.
      if (!g_TreeWatchHot) return 0;
      const auto* draw = reinterpret_cast<const NMTVCUSTOMDRAW*>(lParam);
      // The item stage below is sent only if the stage before painting is answered with this
      // value.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (draw->nmcd.uItemState & CDIS_HOT) != 0) {
        g_TreeHotDrawn.push_back(draw->nmcd.lItemlParam);
      }
      return CDRF_DODEFAULT;
    }
    default: return 0;
  }
}

class Win32TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_TreeNotes.clear();
    g_TreeRefuse = 0;
    g_TreeEndAnswer = TRUE;
    g_TreeDispInfos = 0;
    g_TreeWatchHot = false;
    g_TreeHotDrawn.clear();
    g_TreeClock = 100000;
    XxxSetHeadlessClock(TreeClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = TreeParentProc;
    cls.lpszClassName = "TreeViewTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "TreeViewTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                               nullptr, nullptr);
    m_tree = CreateWindowExA(0, "SysTreeView32", "",
                             WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS |
                                 TVS_SHOWSELALWAYS,
                             0, 0, 200, 10 * XXX_TREEVIEW_ITEM_HEIGHT, m_parent, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys its child windows too, so the tree needs no call of its own.
    // The class can be unregistered only after that.
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("TreeViewTestParent", nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  HTREEITEM Insert(HTREEITEM parent, const char* text, LPARAM data, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  // The item may be null for the codes that start from the tree itself, such as TVGN_ROOT and
  // TVGN_CARET.
  HTREEITEM Next(HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  std::string Text(HTREEITEM item) {
    char text[32] = "";
    TVITEMA read{};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    // A refused handle gives a text of its own, so that it cannot be mistaken for an item with an
    // empty label.
    if (SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read)) == FALSE) return "(refused)";
    return text;
  }
  // The record starts zeroed, so a refused handle reads as 0. Tests that compare the result use
  // data other than 0.
  LPARAM DataOf(HTREEITEM item) {
    TVITEMA read{};
    read.mask = TVIF_PARAM;
    read.hItem = item;
    SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
    return read.lParam;
  }
  void Click(int x, int y) {
    // A second passes before each click, so that two calls in a row are not paired into a double
    // click.
    g_TreeClock += 1000;
    XxxTestClick(m_tree, x, y);
  }
  // The middle of the row, at the text of an item of the level.
  static int TextX(int level) { return (level + 1) * XXX_TREEVIEW_INDENT + 6; }
  static int RowY(int row) { return row * XXX_TREEVIEW_ITEM_HEIGHT + 8; }
  HWND m_parent = nullptr;
  HWND m_tree = nullptr;
};

TEST_F(Win32TreeViewTest, ItemsAreFoundByTheirPlacesAndDeletingTheSelectionMovesItToTheNextSibling) {
  HTREEITEM a = Insert(TVI_ROOT, "a", 1);
  HTREEITEM c = Insert(TVI_ROOT, "c", 3);
  // TVI_SORT places "b" by its text between "a" and "c", although it is inserted last. With
  // "first" put in front, the top level then reads first, a, b, c.
  HTREEITEM b = Insert(TVI_ROOT, "b", 2, TVI_SORT);
  HTREEITEM first = Insert(TVI_ROOT, "first", 0, TVI_FIRST);
  HTREEITEM child = Insert(b, "b1", 21);
  HTREEITEM after = Insert(b, "b0", 20, TVI_FIRST);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(SendMessageA(m_tree, TVM_GETCOUNT, 0, 0), 6);
  struct Case {
    HTREEITEM from;
    UINT code;
    HTREEITEM to;
  };
  // Each row is one step: the item to start from, the relation asked for and the item expected,
  // with null where there is none.
  const Case cases[] = {{nullptr, TVGN_ROOT, first}, {first, TVGN_NEXT, a},      {a, TVGN_NEXT, b},
                        {b, TVGN_NEXT, c},          {c, TVGN_NEXT, nullptr},    {c, TVGN_PREVIOUS, b},
                        {b, TVGN_CHILD, after},     {after, TVGN_NEXT, child},  {child, TVGN_PARENT, b},
                        {a, TVGN_CHILD, nullptr},   {b, TVGN_NEXTVISIBLE, c}};  // b is collapsed
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(Next(k.from, k.code), k.to);
  }
  // The selection goes inside "b" on purpose: deleting "b" below then removes the selected item
  // along with its parent.
  EXPECT_TRUE(SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)));
  // Selecting a hidden item expands its parent.
  EXPECT_EQ(Next(b, TVGN_NEXTVISIBLE), after);
  g_TreeNotes.clear();
  EXPECT_TRUE(SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  // The selection leaves first, to "c" with the data 3 and the cause 0, while the old items still
  // exist. Then the children go in their order, 20 and 21, and their parent 2 comes last. Three of
  // the six items remain.
  const std::vector<std::string> notes{"selchanged 0 3", "delete 20", "delete 21", "delete 2"};
  EXPECT_EQ(g_TreeNotes, notes);
  EXPECT_EQ(Next(nullptr, TVGN_CARET), c);
  EXPECT_EQ(SendMessageA(m_tree, TVM_GETCOUNT, 0, 0), 3);
  // Deleted handles are refused from then on.
  EXPECT_EQ(Text(child), "(refused)");
  // A deleted parent gives no item at all; the new item does not fall back to the top level.
  EXPECT_EQ(Insert(b, "orphan", 9), nullptr);
  EXPECT_FALSE(SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  EXPECT_FALSE(SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)));
}

TEST_F(Win32TreeViewTest, ACallbackTextShowsWhatTheParentAnswers) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  insert.item.lParam = 42;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  EXPECT_EQ(Text(item), "asked 42");
  // Reading the text above has already asked the parent, so the count restarts to measure painting
  // alone.
  g_TreeDispInfos = 0;
  UpdateWindow(m_tree);
  EXPECT_GE(g_TreeDispInfos, 1);  // painting asks too
  RECT rect{};
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it will fill.
  // Copying the bytes avoids writing a pointer through a RECT of another type and alignment.
  std::memcpy(&rect, &item, sizeof item);
  // TRUE asks for the rectangle of the label alone, not for the whole row.
  ASSERT_TRUE(SendMessageA(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  EXPECT_EQ(rect.left, XXX_TREEVIEW_INDENT);
  EXPECT_EQ(rect.top, 0);
  EXPECT_GT(rect.right, rect.left + 20);  // as wide as the text asked for
}

TEST_F(Win32TreeViewTest, TheButtonExpandsWithNotesThatMayRefuseButTheMessageSendsNone) {
  HTREEITEM parent = Insert(TVI_ROOT, "parent", 1);
  Insert(parent, "child", 2);
  struct Case {
    LRESULT refuse;
    std::vector<std::string> notes;
    bool expanded;
  };
  // The cases run in this order on one item, each from the state the last one left. The refused
  // click leaves it closed, the second opens it (action 2), and the third closes it again (action
  // 1).
  const Case cases[] = {{1, {"expanding 2"}, false},
                        {0, {"expanding 2", "expanded 2"}, true},
                        {0, {"expanding 1", "expanded 1"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes.size());
    g_TreeRefuse = c.refuse;
    g_TreeNotes.clear();
    Click(XXX_TREEVIEW_INDENT / 2, RowY(0));  // the button of a top item
    EXPECT_EQ(g_TreeNotes, c.notes);
    EXPECT_EQ(SendMessageA(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(parent), TVIS_EXPANDED) != 0, c.expanded);
  }
  g_TreeNotes.clear();
  // The last click left the item closed, so the message has a real change to make, and it still
  // sends no notification.
  EXPECT_TRUE(SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent)));
  EXPECT_TRUE(g_TreeNotes.empty());
  EXPECT_NE(SendMessageA(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(parent), TVIS_EXPANDED), 0);
  // The child's row now lies under the parent's.
  TVHITTESTINFO hit{POINT{TextX(1), RowY(1)}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
            Next(parent, TVGN_CHILD));
  EXPECT_EQ(hit.flags, TVHT_ONITEMLABEL);
}

TEST_F(Win32TreeViewTest, KeysMoveTheSelectionAfterTheKeyNote) {
  HTREEITEM one = Insert(TVI_ROOT, "one", 1);
  Insert(one, "one.a", 11);
  Insert(TVI_ROOT, "two", 2);
  // The keys below go to whichever window has the focus, so this click is needed to focus the tree
  // as well as to select the first item.
  Click(TextX(0), RowY(0));
  EXPECT_EQ(g_TreeNotes.back(), "selchanged 1 1");  // by the mouse
  struct Case {
    UINT key;
    std::vector<std::string> notes;
  };
  // Each key starts from the state the one before left. The first Right opens "one" and the second
  // enters its child; the first Left returns to the parent and the second closes it. End then goes
  // to the last visible item, "two". The "key" note comes first each time, before the tree acts.
  const Case cases[] = {{VK_DOWN, {"key", "selchanged 2 2"}},
                        {VK_UP, {"key", "selchanged 2 1"}},
                        {VK_RIGHT, {"key", "expanding 2", "expanded 2"}},
                        {VK_RIGHT, {"key", "selchanged 2 11"}},
                        {VK_LEFT, {"key", "selchanged 2 1"}},
                        {VK_LEFT, {"key", "expanding 1", "expanded 1"}},
                        {VK_END, {"key", "selchanged 2 2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    g_TreeNotes.clear();
    XxxTestKey(c.key);
    EXPECT_EQ(g_TreeNotes, c.notes);
  }
}

TEST_F(Win32TreeViewTest, ALabelEditSendsTheNewTextOrANullTextOnEscape) {
  HTREEITEM item = Insert(TVI_ROOT, "name", 5);
  struct Case {
    UINT key;
    LRESULT answer;
    std::string note;
    std::string stored;
  };
  // The stored text carries over from case to case. "name" becomes "name2"; Escape then leaves it
  // so. The third edit offers "name22", but the answer FALSE keeps "name2".
  const Case cases[] = {{VK_RETURN, TRUE, "end name2", "name2"},
                        {VK_ESCAPE, TRUE, "end (null)", "name2"},
                        {VK_RETURN, FALSE, "end name22", "name2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    g_TreeEndAnswer = c.answer;
    HWND edit = reinterpret_cast<HWND>(SendMessageA(m_tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)));
    ASSERT_NE(edit, nullptr);
    // Opening the edit has already sent "begin", which is dropped here so that only the note of
    // its end is compared.
    g_TreeNotes.clear();
    // A position past the end puts the caret behind the last character with nothing selected. The
    // typed "2" is then appended instead of replacing a selected label.
    SendMessageA(edit, EM_SETSEL, 100, 100);
    XxxTestType("2");
    XxxTestKey(c.key);
    EXPECT_EQ(g_TreeNotes, std::vector<std::string>{c.note});
    // The edit window is gone after both keys, even where the parent rejected the text.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Text(item), c.stored);
  }
}

TEST_F(Win32TreeViewTest, ADragOfFourPixelsFromAnItemStartsADrag) {
  Insert(TVI_ROOT, "dragged", 7);
  g_TreeClock += 1000;
  XxxTestMouseDown(m_tree, TextX(0), RowY(0));
  // The button is still down here, and the move stays within the row, so only the four pixels
  // sideways can start the drag.
  XxxTestMouseMove(m_tree, TextX(0) + 4, RowY(0));
  XxxTestMouseUp(m_tree, TextX(0) + 4, RowY(0));
  // Checked after the button is released: the release adds no note behind the drag.
  EXPECT_EQ(g_TreeNotes.back(), "drag 7");
}

TEST_F(Win32TreeViewTest, ASecondClickOnTheSelectedLabelEditsItAfterTheDoubleClickTime) {
  Insert(TVI_ROOT, "first", 1);
  HTREEITEM second = Insert(TVI_ROOT, "second", 2);
  enum class EThen { Nothing, DoubleClick, OtherClick, Key };
  struct Case {
    const char* name;
    int x;           // where the second click lands on the selected row
    UINT modifiers;
    EThen then;      // what follows it within the double-click time
    bool edits;
  };
  // Only a plain click on the label of the item already selected leads to an edit, and only if
  // nothing else happens while it waits. The other rows each break one of these conditions.
  const Case cases[] = {
      {"label", TextX(0), 0, EThen::Nothing, true},
      {"with Control", TextX(0), XXX_INPUT_CONTROL, EThen::Nothing, false},
      {"left of the label", 2, 0, EThen::Nothing, false},
      {"then a double click", TextX(0), 0, EThen::DoubleClick, false},
      {"then a click on the other item", TextX(0), 0, EThen::OtherClick, false},
      {"then a key", TextX(0), 0, EThen::Key, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Selecting the second item first makes the click below a change of selection in every case,
    // whatever the last case left selected.
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
    Click(TextX(0), RowY(0));  // selects "first" and focuses the tree: no edit
    // Time passes and the messages are pumped, so that nothing of the first click is still waiting
    // when the case proper begins.
    g_TreeClock += 1000;
    XxxTestPumpMessages();
    ASSERT_EQ(DataOf(Next(nullptr, TVGN_CARET)), 1);
    g_TreeNotes.clear();
    if (c.then == EThen::DoubleClick) {
      g_TreeClock += 1000;
      XxxTestDoubleClick(m_tree, c.x, RowY(0), c.modifiers);
    } else {
      g_TreeClock += 1000;
      XxxTestClick(m_tree, c.x, RowY(0), c.modifiers);
      // The clock stands still between the two clicks, so this one falls within the waiting time.
      // It selects the other item, and the waiting edit is dropped.
      if (c.then == EThen::OtherClick) XxxTestClick(m_tree, TextX(0), RowY(1));
      // Shift moves no selection, so this case shows that a key press by itself calls the edit
      // off.
      if (c.then == EThen::Key) XxxTestKey(VK_SHIFT);
    }
    // The wait is checked on both sides of its end: one millisecond before the double-click time
    // no edit has begun, and at the full time it has. Both checks need the pump, since the clock
    // alone runs no timer.
    g_TreeClock += GetDoubleClickTime() - 1;
    XxxTestPumpMessages();
    EXPECT_EQ(std::count(g_TreeNotes.begin(), g_TreeNotes.end(), "begin"), 0);
    g_TreeClock += 1;
    XxxTestPumpMessages();
    EXPECT_EQ(std::count(g_TreeNotes.begin(), g_TreeNotes.end(), "begin"), c.edits ? 1 : 0);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(m_tree, TVM_GETEDITCONTROL, 0, 0));
    EXPECT_EQ(edit != nullptr, c.edits);
    if (edit != nullptr) {
      // The edit is closed before the next case, which would otherwise start with an open edit
      // holding the focus.
      XxxTestKey(VK_ESCAPE);
      EXPECT_EQ(g_TreeNotes.back(), "end (null)");
    }
  }
}

TEST_F(Win32TreeViewTest, WithTrackSelectTheItemUnderTheCursorIsDrawnHot) {
  g_TreeWatchHot = true;
  // (Below the fixture's tree, so that the cursor over it is over it alone.)
  HWND tracking = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD | WS_VISIBLE | TVS_TRACKSELECT, 0,
                                  10 * XXX_TREEVIEW_ITEM_HEIGHT, 200, 6 * XXX_TREEVIEW_ITEM_HEIGHT, m_parent, nullptr,
                                  nullptr, nullptr);
  for (HWND tree : {m_tree, tracking}) {
    // Both trees get the same three items, with the data 1 to 3 in rows 0 to 2, so that a hot item
    // is known by its data.
    for (LPARAM data : {1, 2, 3}) {
      TVINSERTSTRUCTA insert{};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM;
      insert.item.pszText = const_cast<LPSTR>("item");
      insert.item.lParam = data;
      SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
    }
  }
  // (No lines or buttons in the tracking tree: its texts start at the left.)
  struct Case {
    HWND tree;
    int x;
    int y;
    std::vector<LPARAM> hot;
  };
  // Row 5 is inside the six-row tree but past its three items, and x = 190 is inside its width of
  // 200 but past the short label. Neither point has a label under it, so nothing is drawn hot.
  const Case cases[] = {
      {tracking, 6, RowY(1), {2}},
      {tracking, 6, RowY(2), {3}},
      {tracking, 6, RowY(5), {}},  // below the last item
      {tracking, 190, RowY(0), {}},  // right of the label
      {tracking, 6, RowY(0), {1}},
      {m_tree, TextX(0), RowY(1), {}},  // without TVS_TRACKSELECT
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    XxxTestMouseMove(c.tree, c.x, c.y);
    // Cleared after the move, because the move itself may already have caused drawing.
    g_TreeHotDrawn.clear();
    // The whole tree is marked for drawing, so each of its items is offered to the custom draw and
    // not only the rows the move touched.
    InvalidateRect(c.tree, nullptr, TRUE);
    UpdateWindow(c.tree);
    EXPECT_EQ(g_TreeHotDrawn, c.hot);
  }
  // Leaving the tree clears its hot item.
  XxxTestMouseMove(tracking, 6, RowY(0));
  // Both trees are 200 wide, so x = 280 lies on the parent alone.
  XxxTestMouseMove(m_parent, 280, 280);
  g_TreeHotDrawn.clear();
  InvalidateRect(tracking, nullptr, TRUE);
  UpdateWindow(tracking);
  EXPECT_TRUE(g_TreeHotDrawn.empty());
}


// A state image list: an item that names a state picture shows it before
// its label (which moves right by the picture's width) and a point on it
// hits its state icon; an item naming none keeps its label at the start.
TEST_F(Win32TreeViewTest, AStatePictureStandsBeforeTheLabelWhereItsItemNamesOne) {
  // Without buttons or lines a top item's label starts at x = 0, so any shift seen below comes
  // from the state picture alone.
  HWND plain = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD | WS_VISIBLE, 0, 10 * XXX_TREEVIEW_ITEM_HEIGHT, 200,
                               4 * XXX_TREEVIEW_ITEM_HEIGHT, m_parent, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  constexpr int kSide = 10;
  // The place in this array is the picture's number in the list. Number 0 is never shown, because
  // a state of 0 means that there is no picture; number 2 is the green one.
  const COLORREF colours[3] = {RGB(255, 255, 255), RGB(220, 0, 0), RGB(0, 180, 0)};
  HIMAGELIST states = ImageList_Create(kSide, kSide, ILC_COLOR24 | ILC_MASK, 3, 0);
  ASSERT_NE(states, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSide * 3;
  // A negative height stores the rows from the top down, so row y begins at y times the strip's
  // width of 30 pixels.
  info.bmiHeader.biHeight = -kSide;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
  ASSERT_NE(strip, nullptr);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide * 3; ++x) {
      const COLORREF c = colours[x / kSide];
      // A COLORREF keeps red in its lowest byte, while a 32-bit pixel keeps blue there, so the
      // parts are put together anew. RGB(0, 180, 0) becomes 0x00B400, the value looked for in the
      // captured picture below.
      pixels[y * kSide * 3 + x] = (DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c);
    }
  // The strip of 30 pixels is cut into three pictures of 10, and the result is the number of the
  // first. The mask colour does not occur in the strip, so no pixel becomes transparent.
  ASSERT_EQ(ImageList_AddMasked(states, strip, RGB(255, 0, 255)), 0);
  // The image list keeps its own copy of the pixels, so the strip can go at once.
  DeleteObject(strip);
  SendMessageA(plain, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(states));
  HTREEITEM items[2] = {};
  for (int i = 0; i < 2; ++i) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_STATE;
    insert.item.pszText = const_cast<LPSTR>("item");
    // The number of the state picture is kept in bits 12 to 15 of the state. 2 shifted by 12 is
    // 0x2000 and names picture 2. The mask limits the change to these bits.
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    insert.item.state = i == 0 ? 2u << 12 : 0u;  // the green picture; none
    items[i] = reinterpret_cast<HTREEITEM>(SendMessageA(plain, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    ASSERT_NE(items[i], nullptr);
  }
  RECT labels[2] = {};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(&labels[i], &items[i], sizeof items[i]);
    ASSERT_NE(SendMessageA(plain, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&labels[i])), 0);
  }
  EXPECT_EQ(labels[0].left, labels[1].left + kSide);
  struct Case {
    int x;
    int row;
    HTREEITEM item;
    UINT flags;
  };
  // In the first row x = 0 and x = 9 are the outermost columns of the picture, and x = 11 is
  // already in the label. In the second row the label is hit at x = 0, since no room is kept for a
  // missing picture.
  const Case cases[] = {
      {0, 0, items[0], TVHT_ONITEMSTATEICON},
      {kSide - 1, 0, items[0], TVHT_ONITEMSTATEICON},
      {kSide + 1, 0, items[0], TVHT_ONITEMLABEL},
      {0, 1, items[1], TVHT_ONITEMLABEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TVHITTESTINFO hit{};
    hit.pt = POINT{c.x, c.row * XXX_TREEVIEW_ITEM_HEIGHT + 4};
    SendMessageA(plain, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.hItem, c.item);
    EXPECT_EQ(hit.flags, c.flags);
  }
  // Drawn there: the first row starts green, the second does not.
  InvalidateRect(plain, nullptr, TRUE);
  UpdateWindow(plain);
  std::vector<DWORD> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(plain, &shown, &width, &height));
  // The lower of the two pixels read below is in row 1, four pixels down, so the capture must
  // reach that far for its index to be in range.
  ASSERT_GT(height, XXX_TREEVIEW_ITEM_HEIGHT + 4);
  // The capture is one array, row after row, so the pixel at x = 4, y = 4 is at 4 * width + 4.
  // That is within the 10-pixel picture.
  EXPECT_EQ(shown[static_cast<size_t>(4 * width + 4)], 0x00B400u);
  EXPECT_NE(shown[static_cast<size_t>((XXX_TREEVIEW_ITEM_HEIGHT + 4) * width + 4)], 0x00B400u);
  // The list is taken from the tree before it is destroyed, so the tree does not keep a handle to
  // a list that is gone. The tree does not destroy a state list itself.
  SendMessageA(plain, TVM_SETIMAGELIST, TVSIL_STATE, 0);
  ImageList_Destroy(states);
  DestroyWindow(plain);
}


// The vertical bar shows while the items are more than a page, and goes
// when they fit again; TVS_NOSCROLL never shows it.
TEST_F(Win32TreeViewTest, TheVerticalBarShowsWhileTheItemsAreMoreThanAPage) {
  // The same steps run for both styles; only the tree without TVS_NOSCROLL is expected to show a
  // bar.
  for (const DWORD style : {DWORD{0}, TVS_NOSCROLL}) {
    SCOPED_TRACE(style);
    HWND tree = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200,
                                4 * XXX_TREEVIEW_ITEM_HEIGHT, m_parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
    // The style is read anew at each call, because the bar's bit comes and goes with the number of
    // items.
    const auto barShown = [tree] { return (static_cast<DWORD>(GetWindowLongA(tree, GWL_STYLE)) & WS_VSCROLL) != 0; };
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 5; ++i) {
      TVINSERTSTRUCTA insert{};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT;
      insert.item.pszText = const_cast<LPSTR>("item");
      items.push_back(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
      // With i = 4 the fifth item goes in, one more than the four rows of the window, and the bar
      // appears at that moment and not before.
      EXPECT_EQ(barShown(), style == 0 && i == 4) << i;  // (four rows fit)
    }
    RECT client{};
    GetClientRect(tree, &client);
    // The bar takes its width from the client area. The height stays at four full rows, so no
    // horizontal bar has appeared.
    EXPECT_EQ(client.right, style == 0 ? 200 - XXX_HEADLESS_SCROLLBAR_SIZE : 200);
    EXPECT_EQ(client.bottom, 4 * XXX_TREEVIEW_ITEM_HEIGHT);
    // Back to four items, which fit again.
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items.back()));
    EXPECT_FALSE(barShown());
    DestroyWindow(tree);
  }
}

// The visible items counted as the record keeps them (the scroll range)
// against the rows listed one by one, after each kind of change.
TEST_F(Win32TreeViewTest, TheScrollRangeFollowsTheVisibleItemsThroughEveryKindOfChange) {
  // The range runs from 0 to nMax inclusive, so the number of rows is nMax + 1. An empty tree has
  // nMax 0 and therefore gives 1, which is why the comparisons below use at least 1.
  const auto rangeCount = [this] {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(m_tree, SB_VERT, &info);
    return info.nMax + 1;
  };
  // Counts by walking from the first top item through the rows that expansion leaves visible,
  // including rows scrolled out of the window. It does not use the range, so the two counts check
  // each other.
  const auto listedCount = [this] {
    int count = 0;
    for (HTREEITEM item = Next(nullptr, TVGN_ROOT); item != nullptr; item = Next(item, TVGN_NEXTVISIBLE)) ++count;
    return count;
  };
  // Opens or closes an item by writing its state, a different way in from TVM_EXPAND. The mask
  // confines the change to the expanded bit.
  const auto setState = [this](HTREEITEM item, UINT state) {
    TVITEMA change{};
    change.mask = TVIF_STATE;
    change.hItem = item;
    change.state = state;
    change.stateMask = TVIS_EXPANDED;
    SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
  };
  HTREEITEM a = Insert(TVI_ROOT, "a", 1);
  HTREEITEM b = Insert(TVI_ROOT, "b", 2);
  HTREEITEM a1 = Insert(a, "a1", 11);  // a closed: hidden
  Insert(a1, "a11", 111);
  Insert(b, "b1", 21);
  struct SStep {
    const char* what;
    std::function<void()> change;
    int visible;
  };
  // Each step works on the tree the earlier ones left. Closing "a" hides four rows, 6 to 2, but
  // "a1" stays open inside it. Opening "a" again therefore shows "a1" with its three children and
  // "a2" at once, 3 to 8. Deleting "a1" then takes four rows away.
  const SStep steps[] = {
      {"inserted", [] {}, 2},
      {"a opened", [&] { SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)); }, 3},
      {"a child into the open a", [&] { Insert(a, "a2", 12); }, 4},
      {"a1 opened by its state", [&] { setState(a1, TVIS_EXPANDED); }, 5},
      {"a child into the open a1", [&] { Insert(a1, "a12", 112); }, 6},
      {"a closed", [&] { SendMessageA(m_tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a)); }, 2},
      {"a child into a1 inside the closed a", [&] { Insert(a1, "a13", 113); }, 2},
      {"b1 shown by its selection", [&] {
         // Asked for when the step runs, not when the table is built. Selecting the hidden child
         // opens "b", so one more row shows.
         SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Next(b, TVGN_CHILD)));
       }, 3},
      {"a opened by its state", [&] { setState(a, TVIS_EXPANDED); }, 8},
      {"a1 deleted with its children", [&] { SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)); }, 4},
      {"everything deleted", [&] { SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }, 0},
  };
  for (const SStep& step : steps) {
    step.change();
    EXPECT_EQ(listedCount(), step.visible) << step.what;
    EXPECT_EQ(rangeCount(), std::max(1, step.visible)) << step.what;
  }
}

TEST_F(Win32TreeViewTest, TheScrollRangeStaysRightThroughFoldersOpenedAndClosedByTheirStateAtAnyDepth) {
  // Three levels of folders; random opening and closing through the item
  // state, in open and in closed folders, the selected item among them.
  std::vector<HTREEITEM> folders;
  // Gives 4 top, 12 middle and 24 low folders, 40 in all, with two leaves in each low one. Only
  // folders go into the list, since a leaf has nothing to open.
  for (int i = 0; i < 4; ++i) {
    HTREEITEM top = Insert(TVI_ROOT, "top", i);
    folders.push_back(top);
    for (int j = 0; j < 3; ++j) {
      HTREEITEM middle = Insert(top, "middle", 10 * i + j);
      folders.push_back(middle);
      for (int k = 0; k < 2; ++k) {
        HTREEITEM low = Insert(middle, "low", 100 * i + 10 * j + k);
        folders.push_back(low);
        Insert(low, "leaf", 1000 + k);
        Insert(low, "leaf", 2000 + k);
      }
    }
  }
  // The start value is fixed, so each run makes the same sequence of changes, and the step named
  // in a failure can be reached again.
  unsigned seed = 12345u;
  const auto random = [&seed](unsigned n) {
    // Unsigned arithmetic wraps around by definition, so the overflow is harmless. The result is
    // taken from the upper bits because the lowest bits of such a generator repeat after a few
    // steps.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 300; ++step) {
    HTREEITEM folder = folders[random(static_cast<unsigned>(folders.size()))];
    TVITEMA change{};
    change.mask = TVIF_STATE;
    change.hItem = folder;
    change.state = random(2) != 0 ? TVIS_EXPANDED : 0u;
    // About one change in four writes the whole low byte of the state. The other bits in it are
    // then set to zero along with the expanded bit, and the count must hold for that too.
    change.stateMask = random(4) == 0 ? 0xFFu : TVIS_EXPANDED;
    SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
    int listed = 0;
    for (HTREEITEM item = Next(nullptr, TVGN_ROOT); item != nullptr; item = Next(item, TVGN_NEXTVISIBLE)) ++listed;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(m_tree, SB_VERT, &info);
    // Stops at the first difference, since later steps would build on a count that is already
    // wrong.
    ASSERT_EQ(info.nMax + 1, std::max(1, listed)) << "step " << step;
  }
}

TEST_F(Win32TreeViewTest, TheContentStampGrowsWithEachChangeOfItemsAndTheirTextsOrData) {
  const unsigned long long start = XxxTreeViewContentStamp(m_tree);
  // Zero is the answer for a window without a stamp, so a real stamp has to differ from it.
  ASSERT_NE(start, 0u);
  HTREEITEM a = Insert(TVI_ROOT, "a", 1);
  HTREEITEM b = Insert(TVI_ROOT, "b", 2);
  EXPECT_EQ(XxxTreeViewContentStamp(m_tree), start + 2);
  // Selection, expansion and states leave it.
  Insert(a, "a1", 11);
  // Taken after the third insertion, as the base for both comparisons that follow.
  const unsigned long long inserted = XxxTreeViewContentStamp(m_tree);
  SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
  SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
  TVITEMA change{};
  change.mask = TVIF_STATE | TVIF_IMAGE;
  change.hItem = b;
  change.state = TVIS_BOLD;
  change.stateMask = TVIS_BOLD;
  change.iImage = 3;
  SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(XxxTreeViewContentStamp(m_tree), inserted);
  // Starting from an empty record keeps the state and the image of the last change out of this
  // one.
  change = TVITEMA{};
  change.mask = TVIF_TEXT;
  change.hItem = b;
  change.pszText = const_cast<LPSTR>("B");
  SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
  // The mask now names the data alone, so the text still in the record is not written a second
  // time.
  change.mask = TVIF_PARAM;
  change.lParam = 7;
  SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
  SendMessageA(m_tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
  // One each for the text, the data, the sorting and the deletion. Deleting "a" takes its child
  // "a1" along and still counts once.
  EXPECT_EQ(XxxTreeViewContentStamp(m_tree), inserted + 4);
  // A refused deletion changes nothing.
  SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(XxxTreeViewContentStamp(m_tree), inserted + 4);
  // Another tree never shares a stamp; a window that is no tree has none.
  HWND other = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD, 0, 0, 100, 100, m_parent, nullptr, nullptr, nullptr);
  // The upper 32 bits differ from tree to tree, so two stamps cannot be equal, whatever counts the
  // lower halves hold.
  EXPECT_NE(XxxTreeViewContentStamp(other) >> 32, start >> 32);
  EXPECT_EQ(XxxTreeViewContentStamp(m_parent), 0u);
  // Texts the parent gives change unseen: no stamp from then on.
  TVINSERTSTRUCTA insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(other, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
  // Zero again, this time from a real tree: one item with a callback text is enough.
  EXPECT_EQ(XxxTreeViewContentStamp(other), 0u);
  DestroyWindow(other);
}

TEST_F(Win32TreeViewTest, AVisitHandsOverTheItemsInTheOrderOfTheWalkUntilItIsStopped) {
  HTREEITEM a = Insert(TVI_ROOT, "a", 1);
  HTREEITEM a1 = Insert(a, "a1", 11);
  Insert(a1, "a11", 111);
  Insert(a, "a2", 12);
  Insert(TVI_ROOT, "b", 2);
  HTREEITEM c = Insert(TVI_ROOT, "c", 3);
  Insert(c, "c1", 31);
  // What a visit collects. The limit of 100 is far above the seven items here, so a visit goes
  // through the whole tree unless a test lowers it.
  struct SVisited {
    std::vector<std::string> texts;
    std::vector<LPARAM> data;
    size_t stopAfter = 100;
  } visited;
  // Captures nothing, so all it keeps goes through the context pointer. The text is copied into a
  // string of its own and does not depend on the facts after the call.
  const auto visit = [](const SXxxTreeItemFacts& facts, void* context) {
    auto* into = static_cast<SVisited*>(context);
    into->texts.push_back(facts.text);
    into->data.push_back(facts.data);
    // The answer false ends the visit, but the item just handed over has been kept. With a limit
    // of 3 the third item gives 3 < 3, so exactly three are collected.
    return into->texts.size() < into->stopAfter;
  };
  ASSERT_TRUE(XxxTreeViewVisitItems(m_tree, visit, &visited));
  EXPECT_EQ(visited.texts, (std::vector<std::string>{"a", "a1", "a11", "a2", "b", "c", "c1"}));
  EXPECT_EQ(visited.data, (std::vector<LPARAM>{1, 11, 111, 12, 2, 3, 31}));
  // The same order as the messages' walk: child, else next sibling, else up.
  std::vector<std::string> walked;
  for (HTREEITEM item = Next(nullptr, TVGN_ROOT); item != nullptr;) {
    walked.push_back(Text(item));
    HTREEITEM next = Next(item, TVGN_CHILD);
    // Climbs until an item has a next sibling. From "a11", which has none, it goes up to "a1" and
    // finds "a2". From "c1" it climbs past "c" to the top, finds nothing, and the outer loop ends.
    for (HTREEITEM up = item; next == nullptr && up != nullptr; up = Next(up, TVGN_PARENT)) next = Next(up, TVGN_NEXT);
    item = next;
  }
  EXPECT_EQ(walked, visited.texts);
  SVisited stopped;
  stopped.stopAfter = 3;
  // A visit stopped by its visitor still returns true; false is left for a window that cannot be
  // visited.
  ASSERT_TRUE(XxxTreeViewVisitItems(m_tree, visit, &stopped));
  EXPECT_EQ(stopped.texts, (std::vector<std::string>{"a", "a1", "a11"}));
  EXPECT_FALSE(XxxTreeViewVisitItems(m_parent, visit, &stopped));
  // A tree whose parent gives a text is not visited.
  TVINSERTSTRUCTA insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
  SVisited none;
  EXPECT_FALSE(XxxTreeViewVisitItems(m_tree, visit, &none));
  // The refusal comes before the first item is handed over, even though the seven earlier items
  // have texts of their own.
  EXPECT_TRUE(none.texts.empty());
}

}  // namespace
