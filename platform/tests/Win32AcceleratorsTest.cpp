/*
 * Feeds key and character messages to TranslateAcceleratorA and checks which WM_COMMAND, if any,
 * comes back. The fixture registers a four-entry table as a resource and creates a window whose
 * procedure writes what it receives into g_AccelNotes; a test sends a message through Translate
 * and compares the return value and the notes. Held keys and the notes outlive a single case, so
 * they are reset between cases and tests. The last test hands damaged tables to the loaders
 * instead and compares the last error.
 */
#include "platform/win32/Win32Accelerators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

std::vector<std::string> g_AccelNotes;

LRESULT AccelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The high word is 1 when an accelerator caused the command. The message is sent, not posted, so
  // the note is there once TranslateAcceleratorA returns.
  if (message == WM_COMMAND) g_AccelNotes.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  if (message == WM_INITMENU) g_AccelNotes.push_back("initmenu");
  return DefWindowProcA(window, message, wParam, lParam);
}

// Entries in the resource form, written by hand: flags, key, command, 0.
std::vector<BYTE> AccelBytes(const std::vector<std::vector<WORD>>& entries) {
  std::vector<BYTE> bytes;
  for (const std::vector<WORD>& entry : entries) {
    // Low byte first, eight bytes an entry: command 40009 (0x9C49) becomes 0x49, 0x9C. An entry
    // must have its three words, as they are read by index.
    for (WORD w : {entry[0], entry[1], entry[2], WORD{0}}) {
      bytes.push_back(static_cast<BYTE>(w));
      bytes.push_back(static_cast<BYTE>(w >> 8));
    }
  }
  return bytes;
}

class Win32AcceleratorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_AccelNotes.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = AccelWindowProc;
    cls.lpszClassName = "AcceleratorsTestWindow";
    RegisterClassA(&cls);
    m_window = CreateWindowExA(0, "AcceleratorsTestWindow", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    // The two Z entries differ in FSHIFT alone, which shows whether modifiers match exactly. 'q'
    // has no FVIRTKEY, so it stands for a character from WM_CHAR, not for a key. The bytes are a
    // member so that they stay in place until TearDown unregisters them.
    m_bytes = AccelBytes({{FVIRTKEY | FCONTROL, 'Z', 40009},
                          {FVIRTKEY, VK_F5, 101},
                          {FVIRTKEY | FSHIFT | FCONTROL, 'Z', 40010},
                          {XXX_ACCEL_LAST, 'q', 102}});
    XxxRegisterResource(RT_ACCELERATOR_ID, 60201, m_bytes.data(), static_cast<DWORD>(m_bytes.size()));
  }
  void TearDown() override {
    for (UINT key : {VK_SHIFT, VK_CONTROL, VK_MENU}) XxxSetKeyDown(key, false);
    XxxUnregisterResource(RT_ACCELERATOR_ID, 60201);
    // The window goes first, since a class with a window left cannot be unregistered.
    DestroyWindow(m_window);
    UnregisterClassA("AcceleratorsTestWindow", nullptr);
  }
  int Translate(HACCEL table, UINT message, WPARAM key) {
    MSG msg{m_window, message, key, 0, 0, POINT{0, 0}};
    return TranslateAcceleratorA(m_window, table, &msg);
  }
  HWND m_window = nullptr;
  std::vector<BYTE> m_bytes;
};

TEST_F(Win32AcceleratorsTest, AKeyWithExactlyItsModifiersBecomesItsCommand) {
  HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(60201));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 4);
  struct Case {
    std::vector<UINT> held;
    UINT message;
    WPARAM key;
    int taken;
    std::string note;
  };
  const Case cases[] = {{{VK_CONTROL}, WM_KEYDOWN, 'Z', 1, "command 40009 1"},
                        {{VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'Z', 1, "command 40010 1"},
                        {{}, WM_KEYDOWN, 'Z', 0, ""},
                        {{}, WM_KEYDOWN, VK_F5, 1, "command 101 1"},
                        {{VK_SHIFT}, WM_KEYDOWN, VK_F5, 0, ""},
                        {{}, WM_CHAR, 'q', 1, "command 102 1"},
                        {{}, WM_KEYDOWN, 'Q', 0, ""},
                        {{VK_CONTROL}, WM_KEYUP, 'Z', 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    for (UINT key : c.held) XxxSetKeyDown(key, true);
    g_AccelNotes.clear();
    EXPECT_EQ(Translate(table, c.message, c.key), c.taken);
    EXPECT_EQ(g_AccelNotes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
    for (UINT key : {VK_SHIFT, VK_CONTROL, VK_MENU}) XxxSetKeyDown(key, false);
  }
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  // The error is cleared first, so the check below cannot pass on a code left by an earlier call.
  // F5 was in the table, so a result of 0 shows that the handle is dead.
  SetLastError(0);
  EXPECT_EQ(Translate(table, WM_KEYDOWN, VK_F5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(Win32AcceleratorsTest, AGreyedMenuItemTakesTheKeyWithoutACommand) {
  const ACCEL entries[] = {{FVIRTKEY, VK_F5, 101}};
  HACCEL table = CreateAcceleratorTableA(entries, 1);
  ASSERT_NE(table, nullptr);
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING | MF_GRAYED, 101, "Refresh");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "View");
  SetMenu(m_window, bar);
  // The result 1 keeps a message loop from handling the key again, although the grey item gets no
  // WM_COMMAND. WM_INITMENU still arrives, which gives a program the chance to update its items
  // first.
  EXPECT_EQ(Translate(table, WM_KEYDOWN, VK_F5), 1);
  EXPECT_EQ(g_AccelNotes, std::vector<std::string>{"initmenu"});
  // By command, the search goes from the bar into its popup, where item 101 is.
  EnableMenuItem(bar, 101, MF_BYCOMMAND | MF_ENABLED);
  g_AccelNotes.clear();
  EXPECT_EQ(Translate(table, WM_KEYDOWN, VK_F5), 1);
  const std::vector<std::string> notes{"initmenu", "command 101 1"};
  EXPECT_EQ(g_AccelNotes, notes);
  DestroyAcceleratorTable(table);
}

TEST_F(Win32AcceleratorsTest, BadTablesAreRefusedWithTheirErrors) {
  std::vector<BYTE> full;
  for (int i = 0; i < 4096; ++i) {
    const std::vector<BYTE> one = AccelBytes({{static_cast<WORD>(FVIRTKEY | (i == 4095 ? XXX_ACCEL_LAST : 0)), 'A', 1}});
    full.insert(full.end(), one.begin(), one.end());
  }
  HACCEL most = XxxLoadAcceleratorsFromBytes(full.data(), full.size());
  EXPECT_NE(most, nullptr);  // 4,096 entries, the most a table holds
  DestroyAcceleratorTable(most);
  std::vector<BYTE> tooMany = full;
  // 4095 * 8 = 32760 is where the flags of the 4,096th entry start.
  tooMany[4095 * 8] = FVIRTKEY;  // the last mark moves one entry on
  const std::vector<BYTE> extra = AccelBytes({{FVIRTKEY | XXX_ACCEL_LAST, 'B', 2}});
  tooMany.insert(tooMany.end(), extra.begin(), extra.end());
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  // The four entries take 32 bytes, so this leaves 31 and cuts into the last one.
  std::vector<BYTE> cut = m_bytes;
  cut.pop_back();
  std::vector<BYTE> unmarked = AccelBytes({{FVIRTKEY, 'A', 1}, {FVIRTKEY, 'B', 2}});
  std::vector<BYTE> unknownFlag = AccelBytes({{0x20 | XXX_ACCEL_LAST, 'A', 1}});
  const Case cases[] = {{"one byte short", cut}, {"no last entry", unmarked}, {"unknown flag", unknownFlag},
                        {"4,097 entries", tooMany}, {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    // The empty case passes size 0 and perhaps a null pointer, and must fail in the same way.
    EXPECT_EQ(XxxLoadAcceleratorsFromBytes(c.bytes.data(), c.bytes.size()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(60299)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(CreateAcceleratorTableA(nullptr, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
