// List boxes and combo boxes: items and their data, finding by prefix,
// selections by the user and by the program, notifications.
#include "platform/win32/Win32ListControls.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Global because ParentProc is a plain function without access to the fixture. Tests clear it just
// before the step whose notes they compare.
std::vector<std::pair<int, int>> g_Notes;  // (id, code) of WM_COMMAND

// WM_COMMAND carries the control's id in the low word of wParam and the notification code in the
// high word. The message is recorded and still passed on.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_Notes.push_back({LOWORD(wParam), HIWORD(wParam)});
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a visible parent window that records what its controls report.
class Win32ListControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Notes.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = ParentProc;
    cls.lpszClassName = "ListControlsTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "ListControlsTestParent", "", WS_POPUP | WS_VISIBLE, 10, 10, 300, 300, nullptr,
                               nullptr, nullptr, nullptr);
  }
  // Destroying the parent takes its controls along. Messages still waiting are handled before the
  // class is unregistered.
  void TearDown() override {
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("ListControlsTestParent", nullptr);
  }
  // For a child window the menu argument carries the control's id, which comes back in the
  // recorded notes. For a combo box the height of 160 covers the field and its open list together.
  HWND Make(const char* cls, DWORD style, int id) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 120, 160, m_parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
  HWND m_parent = nullptr;
};

// Works for combo boxes only; list boxes have their own LB_ADDSTRING. Returns the index the item
// got.
LRESULT Add(HWND combo, const char* text) { return SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

TEST_F(Win32ListControlsTest, SelectStringFindsTheNextItemStartingWithThePrefix) {
  HWND combo = Make("COMBOBOX", CBS_DROPDOWNLIST, 7);
  ASSERT_NE(combo, nullptr);
  for (const char* text : {"Apple", "banana", "Blueberry", "Cherry"}) Add(combo, text);
  // start is the item before the first one tried, and -1 begins at the top. From 2, "b" passes
  // Cherry and Apple and finds banana at 1; the empty prefix fits the first item tried.
  struct Case {
    int start;
    const char* prefix;
    LRESULT found;
  };
  // Without regard to case, after the start, wrapping round.
  const Case cases[] = {{-1, "b", 1}, {-1, "BL", 2}, {-1, "ch", 3}, {-1, "x", CB_ERR},
                        {1, "b", 2},  {2, "b", 1},   {-1, "", 0},   {3, "apple", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " from " + std::to_string(c.start));
    // Item 3 is selected anew before each search, so that a miss can be told from a hit and no
    // case depends on the one before.
    SendMessageA(combo, CB_SETCURSEL, 3, 0);
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.prefix)),
              c.found);
    // A miss keeps the selection.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.found == CB_ERR ? 3 : c.found);
  }
  char text[16] = "";
  SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("bl"));
  // The field's text follows the selection made by the message.
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "Blueberry");
  // The exact search also ignores case but compares whole texts, so "Ban" does not find "banana".
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BANANA")), 1);
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Ban")), CB_ERR);
  // The program's changes told nobody.
  EXPECT_TRUE(g_Notes.empty());
}

TEST_F(Win32ListControlsTest, ItemDataFollowsItsItemThroughInsertsAndDeletes) {
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST, 7);
  Add(combo, "A");
  Add(combo, "B");
  Add(combo, "C");
  // A, B and C get 10, 20 and 30. With X inserted at 1 the row is A, X, B, C; deleting A leaves X,
  // B, C, and each item must still have its own number.
  for (int i = 0; i < 3; ++i) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 10 * (i + 1));
  EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("X")), 1);
  SendMessageA(combo, CB_SETITEMDATA, 1, 40);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 3);  // the count left
  const struct {
    const char* text;
    LRESULT data;
  } expected[] = {{"X", 40}, {"B", 20}, {"C", 30}};
  for (int i = 0; i < 3; ++i) {
    char text[8] = "";
    // The result is the text's length without the terminator.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_STREQ(text, expected[i].text);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), expected[i].data);
  }
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 3, 0), CB_ERR);
  // Three items are left, so index 4 would leave a gap.
  EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 4, reinterpret_cast<LPARAM>("far")), CB_ERR);
  // Sorted boxes put an added item in its place.
  HWND sorted = Make("ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 8);
  for (const char* text : {"pear", "Apple", "fig"}) Add(sorted, text);
  char text[8] = "";
  // In order the items are Apple, fig, pear, so the one added last stands in the middle.
  SendMessageA(sorted, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "fig");
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(Win32ListControlsTest, SelChangeComesOnlyFromTheUser) {
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST, 7);
  for (const char* text : {"One", "Two", "Three"}) Add(combo, text);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  SetFocus(combo);
  // Taking the focus sends a note of its own, which is dropped here.
  g_Notes.clear();
  XxxTestKey(VK_DOWN);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(g_Notes, (std::vector<std::pair<int, int>>{{7, CBN_SELCHANGE}}));
  // Opened with a click, moved, and given up with Escape: the selection
  // comes back.
  g_Notes.clear();
  XxxTestClick(combo, 5, 5);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  XxxTestKey(VK_DOWN);
  XxxTestKey(VK_ESCAPE);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  // The move to item 2 was already told with CBN_SELCHANGE before Escape took it back. A parent
  // that acts on that note has to heed CBN_SELENDCANCEL as well.
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  const std::vector<std::pair<int, int>> cancelled = {
      {7, CBN_DROPDOWN}, {7, CBN_SELCHANGE}, {7, CBN_SELENDCANCEL}, {7, CBN_CLOSEUP}};
  EXPECT_EQ(g_Notes, cancelled);
  // Extended interface: Down opens; Enter keeps the choice.
  SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
  g_Notes.clear();
  // The first Down only opens the list and leaves item 1 selected; the second moves to item 2.
  // That is why a single CBN_SELCHANGE is expected.
  XxxTestKey(VK_DOWN);
  XxxTestKey(VK_DOWN);
  XxxTestKey(VK_RETURN);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  const std::vector<std::pair<int, int>> accepted = {
      {7, CBN_DROPDOWN}, {7, CBN_SELCHANGE}, {7, CBN_SELENDOK}, {7, CBN_CLOSEUP}};
  EXPECT_EQ(g_Notes, accepted);
}

TEST_F(Win32ListControlsTest, AnExtendedListBoxSelectsWithShiftAndControlClicks) {
  HWND list = Make("ListBox", LBS_NOTIFY | LBS_EXTENDEDSEL, 9);
  for (int i = 0; i < 6; ++i) {
    const std::string text = "Item " + std::to_string(i);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Returns the selected indexes in the order the list box gives them. The vector has room for
  // more than the six items and is then cut to the number filled in.
  const auto selected = [&] {
    std::vector<int> items(8, -1);
    const LRESULT count = SendMessageA(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items.data()));
    items.resize(static_cast<size_t>(count));
    return items;
  };
  // The cases build on each other. The click on 1 sets the anchor, and Shift on 4 selects 1 to 4.
  // Control on 2 takes 2 out but makes it the new anchor, so Shift on 5 selects 2 to 5 and drops
  // 1. A plain click starts afresh.
  struct Case {
    int item;
    UINT modifiers;
    std::vector<int> selection;
  };
  // Rows of 16 pixels: the click at 16 * item + 4.
  const Case cases[] = {{1, 0, {1}},
                        {4, XXX_INPUT_SHIFT, {1, 2, 3, 4}},
                        {2, XXX_INPUT_CONTROL, {1, 3, 4}},
                        {5, XXX_INPUT_SHIFT, {2, 3, 4, 5}},
                        {0, 0, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    g_Notes.clear();
    XxxTestClick(list, 10, 16 * c.item + 4, c.modifiers);
    EXPECT_EQ(selected(), c.selection);
    EXPECT_EQ(g_Notes.back(), (std::pair<int, int>{9, LBN_SELCHANGE}));
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), c.item);
  }
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
  // The item under a point; past the last item the high word says outside.
  EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 16 * 3 + 2)), MAKELONG(3, 0));
  // Six rows end at y = 96, so 150 lies below them: the low word names the nearest item, 5, and
  // the high word is 1.
  EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 150)), MAKELONG(5, 1));
  g_Notes.clear();
  XxxTestDoubleClick(list, 10, 20);
  EXPECT_EQ(g_Notes.back(), (std::pair<int, int>{9, LBN_DBLCLK}));
}

TEST_F(Win32ListControlsTest, ASortedSingleListBoxFindsExactlyAndTellsOnlyUserChanges) {
  HWND list = Make("ListBox", LBS_NOTIFY | LBS_SORT, 9);
  for (const char* text : {"delta", "Alpha", "charlie", "Bravo"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("CHARLIE")), 2);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("char")), LB_ERR);
  // The message returns the new index, and the parent is not told.
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_TRUE(g_Notes.empty());
  // y = 49 is in row 3, "delta" in sorted order. This first click also brings the focus, hence
  // LBN_SETFOCUS ahead of the change.
  XxxTestClick(list, 5, 16 * 3 + 1);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(g_Notes, (std::vector<std::pair<int, int>>{{9, LBN_SETFOCUS}, {9, LBN_SELCHANGE}}));
  // Clicked again at once: a double click, and no change of selection.
  g_Notes.clear();
  XxxTestClick(list, 5, 16 * 3 + 1);
  EXPECT_EQ(g_Notes, (std::vector<std::pair<int, int>>{{9, LBN_DBLCLK}}));
  char text[16] = "";
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "delta");
}

TEST_F(Win32ListControlsTest, AnItemOfTheOpenListIsChosenWithTheMouse) {
  // Made 160 high: the open list holds up to 139 pixels below the 21 of the field.
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST, 7);
  for (const char* text : {"One", "Two", "Three", "Four"}) Add(combo, text);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  XxxTestClick(combo, 5, 5);
  ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT field{};
  GetWindowRect(combo, &field);  // the field on the screen
  // The list lies below the field, its rows 16 pixels high from its top.
  const POINT third{field.left + 20, field.bottom + 2 * 16 + 8};
  // The open list is a window of its own, found here by a point on the screen. 40 pixels below the
  // field is the third row, which covers 32 to 47.
  HWND list = WindowFromPoint(third);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list, combo);
  RECT listRect{};
  GetWindowRect(list, &listRect);
  EXPECT_EQ(listRect.top, field.bottom);
  EXPECT_EQ(listRect.right - listRect.left, field.right - field.left);
  // The list is only as high as its four rows, 64 pixels, although it could have 139.
  EXPECT_EQ(listRect.bottom - listRect.top, 4 * 16);
  POINT inList = third;
  // The click helper takes positions in the client area of the window it is given.
  ScreenToClient(list, &inList);
  // Drops the notes sent while the list was opened.
  g_Notes.clear();
  XxxTestClick(list, inList.x, inList.y);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  // Closing destroys the list window, so its handle must not be kept from one opening to the next.
  EXPECT_FALSE(IsWindow(list));
  const std::vector<std::pair<int, int>> chosen = {{7, CBN_SELCHANGE}, {7, CBN_SELENDOK}, {7, CBN_CLOSEUP}};
  EXPECT_EQ(g_Notes, chosen);
  char text[16] = "";
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_EQ(std::string(text), "Three");
}

}  // namespace
