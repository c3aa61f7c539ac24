// Dialog records under a display: a dialog made modeless is a wx dialog
// over its owner's frame that leaves the owner enabled, its close box is
// the record's (the dialog hears IDCANCEL) and it goes when the record is
// destroyed; a modal record dialog is a wx dialog too, shown modeless
// (the records' loop keeps the modality).
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cstring>
#include <vector>

#include "platform/tests/DialogTemplateBytes.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kModelessOwnerClass = "DesktopModelessOwner";
int g_OwnerClicks = 0;
std::vector<int> g_ModelessCommands;
bool g_DestroyOnCancel = true;

LRESULT ModelessOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) ++g_OwnerClicks;
  return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR ModelessDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    g_ModelessCommands.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == IDCANCEL && g_DestroyOnCancel) DestroyWindow(dialog);
    return TRUE;
  }
  return FALSE;
}

// A dialog template: a caption, a system menu and one OK button.
std::vector<BYTE> ModelessTemplate(DWORD visible) {
  CTemplateBytes t;
  t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | visible).Dword(0).Word(1);
  t.Word(0).Word(0).Word(100).Word(50).Word(0).Word(0).Text("Tools");
  t.Item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 25, 28, 50, 14, IDOK, 0x80, "OK");
  return t.Bytes();
}

class DesktopModelessDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    WNDCLASSA cls{};
    cls.lpfnWndProc = ModelessOwnerProc;
    cls.lpszClassName = kModelessOwnerClass;
    RegisterClassA(&cls);  // (already there when another test made it)
    g_OwnerClicks = 0;
    g_ModelessCommands.clear();
    g_DestroyOnCancel = true;
    m_hOwner = CreateWindowExA(0, kModelessOwnerClass, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 360, 260,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hOwner, nullptr);
  }
  void TearDown() override {
    if (m_hDialog != nullptr && IsWindow(m_hDialog)) DestroyWindow(m_hDialog);
    if (m_hOwner != nullptr && IsWindow(m_hOwner)) DestroyWindow(m_hOwner);
    XxxDesktopSettle(2);
    XxxStopDesktop();
  }

  HWND MakeModeless(DWORD visible) {
    const std::vector<BYTE> bytes = ModelessTemplate(visible);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    m_hDialog = CreateDialogIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), m_hOwner,
                                           ModelessDialogProc, 0);
    GlobalFree(block);
    return m_hDialog;
  }

  static bool SettleUntil(bool (*done)(HWND), HWND window) {
    for (int round = 0; round < 100; ++round) {
      XxxDesktopSettle(1);
      if (done(window)) return true;
    }
    return false;
  }

  static bool OnScreen(HWND window) {
    wxWindow* shown = XxxWxWindowOf(window);
    return shown != nullptr && !shown->GetChildren().empty() && shown->GetChildren().front()->IsShownOnScreen();
  }

  HWND m_hOwner = nullptr;
  HWND m_hDialog = nullptr;
};

TEST_F(DesktopModelessDialogTest, AModelessDialogIsAWxDialogOverItsOwnerThatLeavesTheOwnerEnabled) {
  for (const DWORD visible : {DWORD{WS_VISIBLE}, DWORD{0}}) {  // shown by its template, or later
    SCOPED_TRACE(visible);
    ASSERT_NE(MakeModeless(visible), nullptr);
    if (visible == 0) ShowWindow(m_hDialog, SW_SHOW);
    ASSERT_TRUE(SettleUntil(OnScreen, m_hDialog));
    auto* dialog = dynamic_cast<wxDialog*>(XxxWxWindowOf(m_hDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->GetParent(), XxxWxWindowOf(m_hOwner));
    // The owner stays a frame, enabled, and takes the user's clicks.
    wxWindow* owner = XxxWxWindowOf(m_hOwner);
    ASSERT_NE(dynamic_cast<wxFrame*>(owner), nullptr);
    EXPECT_TRUE(IsWindowEnabled(m_hOwner));
    EXPECT_TRUE(owner->IsThisEnabled());
    g_OwnerClicks = 0;
    ASSERT_TRUE(XxxDesktopClick(m_hOwner, 330, 230));
    EXPECT_EQ(g_OwnerClicks, 1);
    // The dialog's OK is a real button of the records: clicked, it
    // commands; the dialog stays.
    HWND ok = GetDlgItem(m_hDialog, IDOK);
    ASSERT_TRUE(XxxDesktopClick(ok, 10, 8));
    EXPECT_EQ(g_ModelessCommands, std::vector<int>{IDOK});
    EXPECT_EQ(XxxWxWindowOf(m_hDialog), dialog);
    DestroyWindow(m_hDialog);
    XxxDesktopSettle(2);
    EXPECT_EQ(XxxWxWindowOf(m_hDialog), nullptr);
    g_ModelessCommands.clear();
  }
}

TEST_F(DesktopModelessDialogTest, TheCloseBoxIsTheRecordsAndTheDialogGoesWithTheRecord) {
  ASSERT_NE(MakeModeless(WS_VISIBLE), nullptr);
  ASSERT_TRUE(SettleUntil(OnScreen, m_hDialog));
  auto* dialog = dynamic_cast<wxDialog*>(XxxWxWindowOf(m_hDialog));
  ASSERT_NE(dialog, nullptr);
  // A dialog that keeps itself open on Cancel: closing does not hide it.
  g_DestroyOnCancel = false;
  dialog->Close();
  XxxDesktopSettle(3);
  EXPECT_EQ(g_ModelessCommands, std::vector<int>{IDCANCEL});
  EXPECT_TRUE(IsWindow(m_hDialog));
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(XxxWxWindowOf(m_hDialog), dialog);
  // Escape is the records' key too: it reaches the dialog as IDCANCEL and
  // the toolkit's dialog neither cancels nor hides itself.
  g_ModelessCommands.clear();
  wxUIActionSimulator simulator;
  ASSERT_TRUE(XxxDesktopClick(m_hDialog, 5, 5));  // (the keys come to the dialog)
  simulator.Char(WXK_ESCAPE);
  for (int round = 0; round < 100 && g_ModelessCommands.empty(); ++round) XxxDesktopSettle(1);
  EXPECT_EQ(g_ModelessCommands, std::vector<int>{IDCANCEL});
  EXPECT_TRUE(dialog->IsShown());
  // One that destroys itself on Cancel: its wx dialog goes with it.
  g_ModelessCommands.clear();
  g_DestroyOnCancel = true;
  dialog->Close();
  XxxDesktopSettle(3);
  EXPECT_EQ(g_ModelessCommands, std::vector<int>{IDCANCEL});
  EXPECT_FALSE(IsWindow(m_hDialog));
  EXPECT_EQ(XxxWxWindowOf(m_hDialog), nullptr);
  for (wxWindow* top : wxTopLevelWindows) EXPECT_NE(top, static_cast<wxWindow*>(dialog));
}

// A modal dialog notes what the presenter shows for it while it runs.
constexpr UINT kModalLook = WM_USER + 32;
bool g_ModalWasWxDialog = false;
bool g_ModalWasWxModal = true;

INT_PTR ModalLookProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    PostMessageA(dialog, kModalLook, 0, 0);
    return TRUE;
  }
  if (message == kModalLook) {
    auto* shown = dynamic_cast<wxDialog*>(XxxWxWindowOf(dialog));
    g_ModalWasWxDialog = shown != nullptr && shown->IsShown();
    g_ModalWasWxModal = shown != nullptr && shown->IsModal();
    EndDialog(dialog, 3);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DesktopModelessDialogTest, AModalRecordDialogIsAWxDialogShownModeless) {
  const std::vector<BYTE> bytes = ModelessTemplate(WS_VISIBLE);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), m_hOwner,
                                    ModalLookProc, 0),
            3);
  GlobalFree(block);
  EXPECT_TRUE(g_ModalWasWxDialog);
  EXPECT_FALSE(g_ModalWasWxModal);
}

}  // namespace
