// Menus: items and their states, tracked pop-ups answered headless, owner
// drawing, the menu bar chosen as the user would, and menu resources.
#include "platform/win32/Win32Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

// The owner's messages and the answerer's question go into one list, so a test can check their
// order against each other as well as their presence.
std::vector<std::string> g_Events;

LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENU: g_Events.push_back("init"); return 0;
    // lParam is recorded whole: its low word is the pop-up's position and its high word marks the
    // window menu, so "popup 0" says both are zero.
    case WM_INITMENUPOPUP: g_Events.push_back("popup " + std::to_string(lParam)); return 0;
    case WM_COMMAND: g_Events.push_back("command " + std::to_string(LOWORD(wParam))); return 0;
    // The size given here is what the draw step is later checked against: a height of 12 comes
    // back as rcItem.bottom in the "draw" event.
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_Events.push_back("measure " + std::to_string(measure->itemID) + " " + std::to_string(measure->itemData));
      measure->itemWidth = 40;
      measure->itemHeight = 12;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* drawing = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // GetPixel gives CLR_INVALID for a bad device context or a point outside its clipping
      // region, so " dc" shows that the context can be used at the item's top edge.
      g_Events.push_back("draw " + std::to_string(drawing->itemID) + " " + std::to_string(drawing->rcItem.bottom) +
                         (GetPixel(drawing->hDC, 0, drawing->rcItem.top) != CLR_INVALID ? " dc" : " no dc"));
      return TRUE;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

UINT g_Choice = 0;
// Stands in for the user at a tracked pop-up. It returns g_Choice unchecked, so a test can also
// answer with a disabled or unknown command and see how the caller treats it.
UINT ChoosingAnswerer(void*, HMENU, HWND, int, int) {
  g_Events.push_back("asked");
  return g_Choice;
}

std::vector<std::string> g_Log;
void KeepLog(void*, LPCSTR line) { g_Log.push_back(line); }

class Win32MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Events.clear();
    g_Log.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = OwnerProc;
    cls.lpszClassName = "MenusTestOwner";
    RegisterClassA(&cls);
    m_owner = CreateWindowExA(0, "MenusTestOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    XxxSetMenuAnswerer(ChoosingAnswerer, nullptr);
    XxxSetMenuLogger(KeepLog, nullptr);
  }
  // The hooks go first, so nothing during the window's end reaches them. The class goes last,
  // because a class can't be unregistered while a window of it exists.
  void TearDown() override {
    XxxSetMenuAnswerer(nullptr, nullptr);
    XxxSetMenuLogger(nullptr, nullptr);
    // A test may already have destroyed its window, as the menu bar test does; this call then
    // merely fails.
    DestroyWindow(m_owner);
    XxxTestPumpMessages();
    UnregisterClassA("MenusTestOwner", nullptr);
  }
  HWND m_owner = nullptr;
};

TEST_F(Win32MenusTest, TrackPopupMenuReturnsTheAnswerersChoiceWhenItIsAnEnabledCommand) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "&Open");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "&Save");
  // Command 20 lies only in this submenu, so the case that chooses it shows that the answer is
  // looked up below the top level too.
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 20, "Deep");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  struct Case {
    UINT choice;
    UINT answer;
  };
  // A disabled item, a separator's 0 and a command of no item count as none.
  const Case cases[] = {{10, 10}, {20, 20}, {11, 0}, {0, 0}, {99, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    g_Choice = c.choice;
    g_Events.clear();
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 5, 6, 0, m_owner, nullptr)),
              c.answer);
    // The owner hears of the menu before the choice is asked for.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init", "popup 0", "asked"}));
  }
  // The four items are Open, the separator, Save and More; Deep belongs to the submenu and isn't
  // counted. The 0 is the result of the last case, choice 99.
  EXPECT_EQ(g_Log.back(), "TrackPopupMenu (4 items) at (5, 6) -> 0");
  // Without TPM_RETURNCMD the command is posted to the owner.
  g_Choice = 10;
  g_Events.clear();
  // The result here means success and isn't the command. The command waits in the queue, so the
  // messages must be pumped before "command 10" can be seen.
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, m_owner, nullptr));
  XxxTestPumpMessages();
  EXPECT_EQ(g_Events.back(), "command 10");
  // TPM_NONOTIFY: no messages at all.
  g_Events.clear();
  // g_Choice is still 10, an enabled command, so the missing "command 10" comes from the flag and
  // not from an empty choice.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_NONOTIFY, 0, 0, 0, m_owner, nullptr));
  XxxTestPumpMessages();
  EXPECT_EQ(g_Events, std::vector<std::string>{"asked"});
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(sub));  // went with its menu
  // The handle is stale by now. The call fails before the answerer can matter, and the error code
  // tells this 0 from a menu closed without a choice.
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_owner, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(Win32MenusTest, AnOwnerDrawnItemIsMeasuredThenDrawn) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "Plain");
  // With MF_OWNERDRAW the last argument is no text but a value kept with the item. 77 comes back
  // as dwItemData and in the measure message.
  AppendMenuA(menu, MF_OWNERDRAW, 2, reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(77)));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
  // TRUE makes the 1 a position, so this reads the second item, whose command is 2.
  ASSERT_TRUE(GetMenuItemInfoA(menu, 1, TRUE, &info));
  EXPECT_EQ(info.fType, MFT_OWNERDRAW);
  EXPECT_EQ(info.dwItemData, 77u);
  EXPECT_EQ(info.wID, 2u);
  g_Choice = 0;
  TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, m_owner, nullptr);
  // Only item 2 is measured and drawn; the plain item causes no message. Both steps come before
  // the question, and the 12 is the height that OwnerProc gave.
  EXPECT_EQ(g_Events, (std::vector<std::string>{"init", "popup 0", "measure 2 77", "draw 2 12 dc", "asked"}));
  DestroyMenu(menu);
}

TEST_F(Win32MenusTest, ItemsKeepTheirStatesTextsAndRadioMarks) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "One");
  AppendMenuA(menu, MF_STRING, 2, "Two");
  AppendMenuA(menu, MF_STRING, 3, "Three");
  // The result is the state before the call: 0 for enabled, then MF_GRAYED on the way back, and -1
  // when no item has the command.
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_GRAYED), 0u);
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 9, MF_BYCOMMAND), static_cast<UINT>(-1));
  // Position 0 is command 1, which is how the next line reads the mark back.
  EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED), 0u);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // The range 1 to 3 is one group: marking 3 clears the check that item 1 got above.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 1, 3, 3, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
  // Room for two characters and the closing zero, so "Three" can't fit.
  char text[3] = "";
  info.dwTypeData = text;
  info.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 3, FALSE, &info));
  EXPECT_EQ(info.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
  EXPECT_EQ(info.fState & MFS_CHECKED, MFS_CHECKED);
  // Cut to the buffer, the length whole.
  EXPECT_STREQ(text, "Th");
  EXPECT_EQ(info.cch, 5u);
  info.fMask = MIIM_STRING;
  // cch still holds 5 from the read above, yet the new text has 4 characters: the text is taken up
  // to its zero.
  info.dwTypeData = const_cast<LPSTR>("Zwei");
  ASSERT_TRUE(SetMenuItemInfoA(menu, 2, FALSE, &info));
  char buffer[16] = "";
  EXPECT_EQ(GetMenuStringA(menu, 2, buffer, sizeof buffer, MF_BYCOMMAND), 4);
  EXPECT_STREQ(buffer, "Zwei");
  // Removing position 0 takes out command 1, and command 2 moves up into its place.
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 0), 2u);
  EXPECT_FALSE(DeleteMenu(menu, 7, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
  DestroyMenu(menu);
}

// The menu form, written word by word: a bar "File" holding "Open" (5) and
// a grayed "Exit" (6), and a bar item "Help" (7).
std::vector<BYTE> MenuBytes() {
  std::vector<BYTE> bytes;
  // Low byte first, the order in which the loader reads its 16-bit words.
  const auto word = [&](unsigned value) {
    bytes.push_back(static_cast<BYTE>(value));
    bytes.push_back(static_cast<BYTE>(value >> 8));
  };
  const auto text = [&](const char* value) {
    for (const char* at = value; *at != '\0'; ++at) bytes.push_back(static_cast<BYTE>(*at));
    bytes.push_back(0);
  };
  // Two header words of zero, four bytes in all; the first is the version.
  word(0);
  word(0);
  // A pop-up's entry has no command word: its text follows the flags at once, and then come its
  // own items.
  word(MF_POPUP);
  text("&File");
  word(0);
  word(5);
  text("&Open");
  // MF_END marks the last item of a level, here that of "File", so the next entry belongs to the
  // bar again.
  word(MF_END | MF_GRAYED);
  word(6);
  text("E&xit");
  word(MF_END);
  word(7);
  text("&Help");
  return bytes;
}

TEST_F(Win32MenusTest, AMenuBarFromItsBytesIsChosenFromAsTheUserWould) {
  const std::vector<BYTE> bytes = MenuBytes();
  HMENU bar = XxxLoadMenuFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 2);
  EXPECT_EQ(GetMenuItemID(file, 1), 6u);
  // Command 6 is found from the bar although it lies in the "File" pop-up.
  EXPECT_EQ(GetMenuState(bar, 6, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  RECT before{};
  GetClientRect(m_owner, &before);
  ASSERT_TRUE(SetMenu(m_owner, bar));
  EXPECT_EQ(GetMenu(m_owner), bar);
  RECT after{};
  GetClientRect(m_owner, &after);
  EXPECT_EQ(after.bottom, before.bottom - XXX_HEADLESS_MENU_HEIGHT);
  g_Events.clear();
  EXPECT_TRUE(XxxTestChooseMenu(m_owner, 5));
  // No pumping is needed here: the command has reached the owner by the time the call returns.
  EXPECT_EQ(g_Events, (std::vector<std::string>{"init", "popup 0", "command 5"}));
  g_Events.clear();
  EXPECT_FALSE(XxxTestChooseMenu(m_owner, 6));  // grayed
  // The pop-up is still announced, since the user has to open it to find the item grayed; only the
  // command is missing.
  EXPECT_EQ(g_Events, (std::vector<std::string>{"init", "popup 0"}));
  g_Events.clear();
  EXPECT_TRUE(XxxTestChooseMenu(m_owner, 7));  // on the bar itself
  EXPECT_EQ(g_Events, (std::vector<std::string>{"init", "command 7"}));
  // The bar goes with its window.
  DestroyWindow(m_owner);
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(Win32MenusTest, BadMenuBytesAreRefused) {
  const std::vector<BYTE> good = MenuBytes();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> noEnd = good;
  // The last entry takes 10 bytes: two for flags, two for the command and six for "&Help" with its
  // zero. So size - 10 is the low byte of its flags.
  noEnd[noEnd.size() - 10] = 0;  // "Help" loses MF_END: the level never ends
  std::vector<BYTE> unknownFlag = good;
  // Offset 4 is the first flags word, just past the header.
  unknownFlag[4] |= 0x40;
  std::vector<BYTE> version = good;
  version[0] = 1;
  // Pop-ups inside pop-ups, the innermost holding one item.
  const auto nested = [](int levels) {
    std::vector<BYTE> bytes = {0, 0, 0, 0};
    for (int level = 0; level < levels; ++level) {
      // Each pop-up is the only item of its level, so it carries MF_END as well and no further
      // entries are needed to close the levels.
      bytes.insert(bytes.end(), {static_cast<BYTE>(MF_POPUP | MF_END), 0, 'p', 0});
    }
    bytes.insert(bytes.end(), {static_cast<BYTE>(MF_END), 0, 1, 0, 'x', 0});
    return bytes;
  };
  // Eight levels are the most that load; nine are refused below. The two temporaries have equal
  // contents and both live until the call returns.
  HMENU eight = XxxLoadMenuFromBytes(nested(8).data(), nested(8).size());
  EXPECT_NE(eight, nullptr);
  DestroyMenu(eight);
  const std::vector<BYTE> deep = nested(9);
  const Case cases[] = {{"the last byte missing", std::vector<BYTE>(good.begin(), good.end() - 1)},
                        {"no end to the bar", noEnd},
                        {"an unknown flag", unknownFlag},
                        {"another version", version},
                        {"pop-ups nested too deep", deep},
                        {"nothing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each time, so an error left by the previous case can't pass for this one's.
    SetLastError(0);
    EXPECT_EQ(XxxLoadMenuFromBytes(c.bytes.data(), c.bytes.size()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(4321)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

std::vector<HWND> g_MenuChanges;
void WatchMenuChanges(void*, HWND window, EXxxRecordChange change) {
  if (change == EXxxRecordChange::Menu) g_MenuChanges.push_back(window);
}

TEST_F(Win32MenusTest, TheWatcherHearsOfChangesToTheItemsOfABarsPopUps) {
  HMENU file = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  AppendMenuA(recent, MF_STRING, 20, "one.scn");
  AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
  AppendMenuA(file, MF_STRING, 21, "&Grid");
  AppendMenuA(file, MF_STRING, 22, "&Lines");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HMENU loose = CreatePopupMenu();  // on no bar
  AppendMenuA(loose, MF_STRING, 30, "Loose");
  ASSERT_TRUE(SetMenu(m_owner, bar));
  // The bar is attached before the watcher is set, so only the changes to items are counted.
  g_MenuChanges.clear();
  XxxSetRecordWatcher(WatchMenuChanges, nullptr);
  EnableMenuItem(recent, 20, MF_BYCOMMAND | MF_GRAYED);  // two levels down
  CheckMenuItem(file, 21, MF_BYCOMMAND | MF_CHECKED);
  CheckMenuRadioItem(file, 21, 22, 22, MF_BYCOMMAND);
  CheckMenuItem(loose, 30, MF_BYCOMMAND | MF_CHECKED);
  // One entry for each of the first three calls: the radio call counts once though it touches two
  // items, and the loose menu adds none.
  EXPECT_EQ(g_MenuChanges, (std::vector<HWND>{m_owner, m_owner, m_owner}));
  // Items added and removed, two levels down too; nothing for a menu on
  // no bar or an item that is not there.
  g_MenuChanges.clear();
  AppendMenuA(recent, MF_STRING, 23, "two.scn");
  InsertMenuA(file, 0, MF_BYPOSITION | MF_STRING, 24, "&New");
  DeleteMenu(recent, 20, MF_BYCOMMAND);
  RemoveMenu(file, 0, MF_BYPOSITION);
  AppendMenuA(loose, MF_STRING, 31, "Loose too");
  DeleteMenu(loose, 31, MF_BYCOMMAND);
  EXPECT_FALSE(DeleteMenu(file, 99, MF_BYCOMMAND));
  XxxSetRecordWatcher(nullptr, nullptr);
  // The four are the append, the insert, the delete and the remove on the bar's pop-ups.
  EXPECT_EQ(g_MenuChanges, (std::vector<HWND>{m_owner, m_owner, m_owner, m_owner}));
  EXPECT_EQ(GetMenuItemCount(recent), 1);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuState(file, 22, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(file, 21, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // A window destroys the bar it holds, so the bar is taken off before the test destroys it
  // itself.
  SetMenu(m_owner, nullptr);
  DestroyMenu(bar);
  DestroyMenu(loose);
}

TEST_F(Win32MenusTest, TheSystemMenuHoldsTheWindowCommands) {
  HMENU system = GetSystemMenu(m_owner, FALSE);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(GetSystemMenu(m_owner, FALSE), system);
  for (UINT command : {static_cast<UINT>(SC_MINIMIZE), static_cast<UINT>(SC_MAXIMIZE), static_cast<UINT>(SC_CLOSE)}) {
    EXPECT_NE(GetMenuState(system, command, MF_BYCOMMAND), static_cast<UINT>(-1)) << command;
  }
  EXPECT_EQ(EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), 0u);
  // TRUE puts the default menu back and returns null; the handle got earlier is dead afterwards
  // and must be fetched anew.
  EXPECT_EQ(GetSystemMenu(m_owner, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(system));
}

}  // namespace
