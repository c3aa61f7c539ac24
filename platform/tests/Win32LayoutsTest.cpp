/*
 * Compiles window layouts from text and checks the resulting resources from both ends: byte by
 * byte, and by handing them to the dialog, menu and accelerator code that reads them. Dialog bytes
 * are registered as a resource first and then made into a window by their number, while menu and
 * key bytes go straight to their loaders. Layouts with mistakes must fail with an exact message
 * that names the line.
 */
#include "platform/win32/Win32Layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32Accelerators.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// TRUE for WM_INITDIALOG lets the dialog set the first focus itself; FALSE leaves the other
// messages to the default handling.
INT_PTR LayoutDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// Two tests share this text and find the dialog, menu and key table by position as all[0], all[1]
// and all[2], so the order of the blocks matters. It is a raw string: \t and \" arrive as two
// characters each, and the layout compiler has to turn them into a tab and a quote.
const char kLayouts[] = R"(# a dialog, a menu and keys
dialog 28005 10 20 200 100 "New scenario" font=8,"MS Sans Serif"
  Static 65535 7 7 60 8 "&Name:"
  Edit 1001 70 5 120 12 "" style=0x00810000   # WS_TABSTOP | WS_BORDER
  Button 1 90 80 50 14 "OK" style=0x00010001
  CheckList 1002 7 30 60 40 "x\"y"
end
menu 103
  popup "&File"
    item 40001 "&New\tCtrl+N"
    separator
    item 40002 "E&xit" grayed
  end
  item 40003 "&Help"
end
accelerators 12
  key 0x4E 40001 control
  key 0x74 40004
  char "q" 40002 alt
end
)";

// For layouts that must compile. A failure is recorded but does not stop the test, so callers that
// index the result check its size with ASSERT_EQ first.
std::vector<SXxxCompiledResource> Compile(const std::string& text) {
  std::vector<SXxxCompiledResource> out;
  std::string error;
  EXPECT_TRUE(XxxCompileWindowLayouts(text, &out, &error)) << error;
  return out;
}

TEST(Win32LayoutsTest, ADialogLayoutBecomesTheTemplateTheRecordsRead) {
  const std::vector<SXxxCompiledResource> all = Compile(kLayouts);
  ASSERT_EQ(all.size(), 3u);
  const SXxxCompiledResource& dialog = all[0];
  EXPECT_EQ(dialog.type, RT_DIALOG_ID);
  EXPECT_EQ(dialog.id, 28005);
  // The head, as docs/formats.md lays it out: style with DS_SETFONT, no
  // extended style, four items, the rectangle.
  const std::vector<BYTE> head(dialog.bytes.begin(), dialog.bytes.begin() + 18);
  // The dialog line gives no style=, so these bits are supplied by the compiler.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // Numbers are stored low byte first: 4 bytes of style, 4 of extended style, then five 2-byte
  // words, 18 bytes in all.
  const std::vector<BYTE> expected{BYTE(style), BYTE(style >> 8), BYTE(style >> 16), BYTE(style >> 24), 0, 0, 0, 0,
                                   4, 0, 10, 0, 20, 0, 200, 0, 100, 0};
  EXPECT_EQ(head, expected);
  // Registered and made: the controls with their classes, ids and texts.
  XxxRegisterResource(RT_DIALOG_ID, dialog.id, dialog.bytes.data(), static_cast<DWORD>(dialog.bytes.size()));
  // CheckList is not a standard control class, so it is registered before a dialog that contains
  // one is made.
  WNDCLASSA custom{};
  custom.lpfnWndProc = DefWindowProcA;
  custom.lpszClassName = "CheckList";
  RegisterClassA(&custom);
  HWND made = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(28005), nullptr, LayoutDialogProc, 0);
  ASSERT_NE(made, nullptr);
  char text[32] = "";
  GetWindowTextA(made, text, sizeof text);
  EXPECT_EQ(std::string(text), "New scenario");
  HWND edit = GetDlgItem(made, 1001);
  ASSERT_NE(edit, nullptr);
  GetClassNameA(edit, text, sizeof text);
  EXPECT_EQ(std::string(text), "Edit");
  EXPECT_NE(static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE)) & WS_BORDER, 0u);
  // The child's place in its dialog's client area.
  RECT place{};
  GetWindowRect(edit, &place);
  // A RECT is passed as two points, its top left and bottom right corners; nullptr as the source
  // means screen coordinates.
  MapWindowPoints(nullptr, made, reinterpret_cast<POINT*>(&place), 2);
  // Dialog units become pixels with a base of 6 by 13: x 70 * 6 / 4 = 105, y 5 * 13 / 8 = 8
  // (rounded down), width 120 * 6 / 4 = 180.
  EXPECT_EQ(place.left, 70 * 6 / 4);
  EXPECT_EQ(place.top, 5 * 13 / 8);
  EXPECT_EQ(place.right - place.left, 120 * 6 / 4);
  HWND list = GetDlgItem(made, 1002);
  ASSERT_NE(list, nullptr);
  GetWindowTextA(list, text, sizeof text);
  EXPECT_EQ(std::string(text), "x\"y");
  GetWindowTextA(GetDlgItem(made, 1), text, sizeof text);
  EXPECT_EQ(std::string(text), "OK");
  // The window goes before its class, as a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(made);
  UnregisterClassA("CheckList", nullptr);
  XxxUnregisterResource(RT_DIALOG_ID, dialog.id);
}

TEST(Win32LayoutsTest, MenuAndKeyLayoutsBecomeTheFormsTheirReadersTake) {
  const std::vector<SXxxCompiledResource> all = Compile(kLayouts);
  ASSERT_EQ(all.size(), 3u);
  HMENU menu = XxxLoadMenuFromBytes(all[1].bytes.data(), all[1].bytes.size());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  // The separator counts as an item, so 40002 stands at position 2.
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 40001u);
  EXPECT_EQ(GetMenuState(file, 40002, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuItemID(menu, 1), 40003u);
  char text[32] = "";
  GetMenuStringA(file, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "&New\tCtrl+N");
  DestroyMenu(menu);
  // The keys: 8 bytes each, the last one marked.
  const std::vector<BYTE> keys{FVIRTKEY | FCONTROL, 0, 0x4E, 0, 0x41, 0x9C, 0, 0, FVIRTKEY, 0, 0x74, 0, 0x44, 0x9C, 0, 0,
                               FALT | XXX_ACCEL_LAST, 0, 'q', 0, 0x42, 0x9C, 0, 0};
  // An entry is the flags, a zero byte, the key and the command as words, and two zero bytes.
  // Command 40001 is 0x9C41 and is stored as 0x41, 0x9C. The "char" entry lacks FVIRTKEY, so its
  // key is a character code.
  EXPECT_EQ(all[2].bytes, keys);
  HACCEL table = XxxLoadAcceleratorsFromBytes(all[2].bytes.data(), all[2].bytes.size());
  ASSERT_NE(table, nullptr);
  // Without a destination the call only returns the number of entries.
  EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 3);
  DestroyAcceleratorTable(table);
}

// A dialog that names its own class: the template carries the name after
// the (empty) menu, and the made dialog belongs to that class.
TEST(Win32LayoutsTest, ADialogMayNameItsOwnWindowClass) {
  const std::vector<SXxxCompiledResource> all =
      Compile("dialog 28011 0 0 40 20 \"\" style=0x80000000 class=LayoutBar\n  Static 5 0 0 10 8 \"a\"\nend\n");
  ASSERT_EQ(all.size(), 1u);
  const std::vector<BYTE>& bytes = all[0].bytes;
  // Style, extended style, count, rectangle (18 bytes), the menu word 0,
  // then the class as a wide text.
  ASSERT_GT(bytes.size(), 40u);
  EXPECT_EQ(bytes[18], 0);
  EXPECT_EQ(bytes[19], 0);
  const char name[] = "LayoutBar";
  // The loop runs to i == strlen, so the terminator is checked too: ten wide characters fill bytes
  // 20 to 39.
  for (std::size_t i = 0; i <= std::strlen(name); ++i) {
    EXPECT_EQ(bytes[20 + 2 * i], BYTE(name[i])) << i;
    EXPECT_EQ(bytes[21 + 2 * i], 0) << i;
  }
  WNDCLASSA bar{};
  bar.lpfnWndProc = DefDlgProcA;
  // A private dialog class must reserve DLGWINDOWEXTRA bytes, where the dialog code keeps its own
  // data for each window.
  bar.cbWndExtra = DLGWINDOWEXTRA;
  bar.lpszClassName = "LayoutBar";
  ASSERT_NE(RegisterClassA(&bar), 0);
  XxxRegisterResource(RT_DIALOG_ID, all[0].id, bytes.data(), static_cast<DWORD>(bytes.size()));
  HWND made = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(28011), nullptr, nullptr, 0);
  ASSERT_NE(made, nullptr);
  char text[32] = "";
  GetClassNameA(made, text, sizeof text);
  EXPECT_EQ(std::string(text), "LayoutBar");
  EXPECT_NE(GetDlgItem(made, 5), nullptr);
  DestroyWindow(made);
  XxxUnregisterResource(RT_DIALOG_ID, all[0].id);
  UnregisterClassA("LayoutBar", nullptr);
}

// An unclosed block is reported at the line that opened it, an empty key table at its "end". Bad
// numbers are found as their line is read, so "menu 0" gets the number error although its "end" is
// absent too.
TEST(Win32LayoutsTest, ALayoutThatCannotBeReadNamesItsLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"dialog 1 0 0 10 10 \"t\"\n", "line 1: a block without its \"end\""},
      {"window 1\n", "line 1: \"dialog\", \"menu\" or \"accelerators\" expected, not \"window\""},
      {"menu 0\n", "line 1: a resource number from 1 to 65535"},
      {"menu 65536\n", "line 1: a resource number from 1 to 65535"},
      {"menu 3\n item 1 \"a\"\nend\nmenu 3\n", "line 4: resource 3 given twice"},
      {"dialog 1 0 0 10 10 \"t\"\n  Edit 1 0 0 10 \"x\"\nend\n", "line 2: <class> <id> <x> <y> <cx> <cy> \"<text>\""},
      {"dialog 1 0 0 10 10 \"t\n", "line 1: a text without its closing quote"},
      {"accelerators 2\n key 0xFF 1\nend\n", "line 2: key <virtual key> <command>"},
      {"accelerators 2\nend\n", "line 2: an accelerator table without keys"},
      {"menu 4\n item 1 \"a\" bold\nend\n", "line 2: an unknown option \"bold\""},
      {"dialog 1 0 0 10 10 \"t\" font=8\nend\n", "line 1: a bad font (font=<points>,\"<face>\")"},
      {"dialog 1 0 0 10 10 \"t\" class=\nend\n", "line 1: a bad class (class=<name>)"},
      {"dialog 1 0 0 10 10 \"t\"\n  Edit 1 0 0 10 10 \"x\" class=Bar\nend\n",
       "line 2: a control takes no class= (its class comes first)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // One entry put in beforehand shows whether a failed compile changes the caller's list.
    std::vector<SXxxCompiledResource> out{{1, 1, {}}};
    EXPECT_FALSE(XxxCompileWindowLayouts(c.text, &out, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out.size(), 1u);  // untouched
  }
  // The same resource number for two kinds is allowed.
  EXPECT_EQ(Compile("menu 7\n item 1 \"a\"\nend\naccelerators 7\n key 0x41 1\nend\n").size(), 2u);
}

TEST(Win32LayoutsTest, MenuLevelsAndDialogControlsStopAtTheirLimits) {
  std::string deep = "menu 9\n";
  for (int i = 0; i < 7; ++i) deep += "popup \"p\"\n";
  deep += "item 1 \"a\"\n";
  // Seven "end" lines close the pop-ups; the one after them closes the menu itself.
  for (int i = 0; i < 7; ++i) deep += "end\n";
  deep += "end\n";
  EXPECT_EQ(Compile(deep).size(), 1u);  // 8 levels: the bar and 7 pop-ups
  std::string deeper = "menu 9\n";
  for (int i = 0; i < 8; ++i) deeper += "popup \"p\"\n";
  std::string error;
  EXPECT_FALSE(XxxCompileWindowLayouts(deeper, nullptr, &error));
  EXPECT_EQ(error, "line 9: more than 8 levels of pop-ups");
  std::string most = "dialog 5 0 0 10 10 \"t\"\n";
  for (int i = 0; i < 1024; ++i) most += "Static 1 0 0 1 1 \"\"\n";
  EXPECT_EQ(Compile(most + "end\n").size(), 1u);
  EXPECT_FALSE(XxxCompileWindowLayouts(most + "Static 1 0 0 1 1 \"\"\nend\n", nullptr, &error));
  EXPECT_EQ(error, "line 1026: more than 1,024 controls");
}

}  // namespace
