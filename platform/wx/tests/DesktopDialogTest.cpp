// A dialog record shown by the presenter under a display: the test
// support's real click and typing reach its controls as the records'
// notifications, and its picture on the screen matches the reference
// picture (platform/wx/tests/fixtures/, made once and looked at;
// VORNA_EDITOR_GOLDEN_REMAKE=1 writes it again instead of comparing).
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/tests/DialogTemplateBytes.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr WORD kDialogButton = 0x80, kDialogEdit = 0x81, kDialogStatic = 0x82;
constexpr int kDialogName = 100, kDialogField = 101, kDialogGrid = 102;
std::vector<std::pair<int, int>> g_DialogCommands;  // WM_COMMAND's (id, code)

INT_PTR DesktopDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    g_DialogCommands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return TRUE;
  }
  return FALSE;
}

class DesktopDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    g_DialogCommands.clear();
    // "Scenario": a static, an edit, a check box, OK and Cancel (dialog
    // units: 6 pixels across per 4, 13 down per 8).
    CTemplateBytes t;
    t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE).Dword(0).Word(5);
    t.Word(0).Word(0).Word(160).Word(70).Word(0).Word(0).Text("Scenario");
    t.Item(WS_VISIBLE | SS_LEFT, 7, 9, 40, 8, kDialogName, kDialogStatic, "&Name:");
    t.Item(WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 100, 12, kDialogField, kDialogEdit, "Ford");
    t.Item(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 28, 80, 10, kDialogGrid, kDialogButton, "&Grid");
    t.Item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 46, 50, 50, 14, IDOK, kDialogButton, "OK");
    t.Item(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 102, 50, 50, 14, IDCANCEL, kDialogButton, "Cancel");
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, t.Bytes().size());
    std::memcpy(GlobalLock(block), t.Bytes().data(), t.Bytes().size());
    m_hDialog = CreateDialogIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), nullptr,
                                           DesktopDialogProc, 0);
    GlobalFree(block);
    ASSERT_NE(m_hDialog, nullptr);
    SetWindowPos(m_hDialog, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(m_hDialog, SW_SHOW);
    for (int round = 0; round < 40 && !XxxWxWindowOf(m_hDialog)->GetChildren().front()->IsShownOnScreen(); ++round) {
      XxxDesktopSettle(1);
    }
    XxxDesktopSettle(20);
  }
  void TearDown() override {
    if (m_hDialog != nullptr) DestroyWindow(m_hDialog);
    XxxTestPumpMessages();
    XxxStopDesktop();
  }

  bool Commanded(int id, int code) const {
    for (const auto& command : g_DialogCommands) {
      if (command.first == id && command.second == code) return true;
    }
    return false;
  }

  HWND m_hDialog = nullptr;
};

TEST_F(DesktopDialogTest, ARealClickChecksTheBoxAndTypedTextReachesTheEdit) {
  HWND grid = GetDlgItem(m_hDialog, kDialogGrid);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(XxxDesktopClick(grid, 6, 5));
  EXPECT_TRUE(Commanded(kDialogGrid, BN_CLICKED));
  EXPECT_EQ(SendMessageA(grid, BM_GETCHECK, 0, 0), BST_CHECKED);
  HWND field = GetDlgItem(m_hDialog, kDialogField);
  SendMessageA(field, EM_SETSEL, 4, 4);  // the caret at the end
  ASSERT_TRUE(XxxDesktopType(field, " Cinder"));
  char text[64] = "";
  GetWindowTextA(field, text, sizeof text);
  EXPECT_STREQ(text, "Ford Cinder");
  EXPECT_TRUE(Commanded(kDialogField, EN_CHANGE));
  // No key types a character outside printable ASCII: nothing is typed.
  EXPECT_FALSE(XxxDesktopType(field, "\xE9"));
  // A point outside the record's window is no click.
  EXPECT_FALSE(XxxDesktopClick(grid, 5000, 5));
}

TEST_F(DesktopDialogTest, ADisabledButtonCannotBeClickedAndASecondClickSoonAfterIsAClick) {
  HWND ok = GetDlgItem(m_hDialog, IDOK);
  EnableWindow(ok, FALSE);
  ASSERT_TRUE(XxxDesktopClick(ok, 10, 8));
  EXPECT_FALSE(Commanded(IDOK, BN_CLICKED));
  // (At once after the first, at the same place: the toolkit's double
  // click, which the button takes as its press.)
  EnableWindow(ok, TRUE);
  ASSERT_TRUE(XxxDesktopClick(ok, 10, 8));
  EXPECT_TRUE(Commanded(IDOK, BN_CLICKED));
}

// The edit's subclass procedure eats Enter (a key-capture edit does).
WNDPROC g_EditProc = nullptr;
int g_EatenEnters = 0;
LRESULT EatEnterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return CallWindowProcA(g_EditProc, window, message, wParam, lParam) | DLGC_WANTALLKEYS;
  if ((message == WM_KEYDOWN || message == WM_CHAR) && (wParam == VK_RETURN || wParam == '\r')) {
    if (message == WM_KEYDOWN) ++g_EatenEnters;
    return 0;
  }
  return CallWindowProcA(g_EditProc, window, message, wParam, lParam);
}

TEST_F(DesktopDialogTest, ASubclassProcedureThatEatsEnterKeepsTheDialogOpen) {
  HWND field = GetDlgItem(m_hDialog, kDialogField);
  g_EditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EatEnterProc)));
  g_EatenEnters = 0;
  ASSERT_TRUE(XxxDesktopClick(field, 20, 6));
  SetFocus(field);
  wxUIActionSimulator simulator;
  simulator.Char(WXK_RETURN);
  XxxDesktopSettle(20);
  EXPECT_EQ(g_EatenEnters, 1);
  EXPECT_FALSE(Commanded(IDOK, BN_CLICKED));
  EXPECT_TRUE(IsWindow(m_hDialog));
  // Without it, Enter chooses the default button.
  SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_EditProc));
  simulator.Char(WXK_RETURN);
  XxxDesktopSettle(20);
  EXPECT_TRUE(Commanded(IDOK, BN_CLICKED));
}

TEST_F(DesktopDialogTest, TheDialogOnTheScreenMatchesItsReferencePicture) {
  const std::string shot = std::string(VORNA_BUILD_DIR) + "/desktop-dialog." + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(XxxDesktopScreenshot(m_hDialog, shot.c_str()));
  SGoldenPicture shown;
  ASSERT_TRUE(GoldenReadTga(shot, &shown));
  std::remove(shot.c_str());
  RECT client{};
  GetClientRect(m_hDialog, &client);
  ASSERT_EQ(shown.width, client.right);
  ASSERT_EQ(shown.height, client.bottom);
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/platform/wx/tests/fixtures/DesktopDialog.tga";
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure = GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden", "DesktopDialog");
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
