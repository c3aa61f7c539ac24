// The options dialog run modally on the headless records over a key-binding
// table of the test's own: the pages, the "&Apply" state, the key capture
// and its assignment, the default keys and a page that cannot be made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ControlKit.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/OptionsDialog.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The script for the next options dialog; Run sets it and TearDown drops it.
std::function<void(HWND)> g_OptionsUser;
bool g_OptionsUserRan = false;

// Plays the script once, on the first call that finds a modal dialog running. The flag is set
// first, so messages pumped by the script cannot start it again.
void PlayOptionsUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_OptionsUserRan) return;
  g_OptionsUserRan = true;
  g_OptionsUser(dialog);
}

std::string ItemText(HWND window, int id) {
  char text[256] = "";
  GetDlgItemTextA(window, id, text, sizeof text);
  return text;
}
bool IsEnabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
void Press(HWND window, int id) { SendDlgItemMessageA(window, id, BM_CLICK, 0, 0); }
// Setting the selection by message sends the page no notice, so the matching SELCHANGE follows by
// hand, as a user's choice would cause it.
void SelectIn(HWND page, int id, int index, bool listBox) {
  SendDlgItemMessageA(page, id, listBox ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, listBox ? LBN_SELCHANGE : CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}
// A key pressed while Control is held, each message taken as it comes.
void PressWithControl(UINT key) {
  // Control goes down first and the messages are pumped before either key is released, so the
  // "Key" field sees the letter while Control is still held.
  XxxTestKeyDown(VK_CONTROL);
  XxxTestKeyDown(key);
  XxxTestPumpMessages();
  XxxTestKeyUp(key);
  XxxTestKeyUp(VK_CONTROL);
  XxxTestPumpMessages();
}
// A command of the dialog while the focus is on OK (not in the "Key" field).
void Finish(HWND dialog, int id) {
  // The focus has to leave the "Key" field first: a command for OK that arrives while the field
  // has the focus is taken as the Enter key and does not close the dialog.
  SetFocus(GetDlgItem(dialog, IDOK));
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Runs the dialog on four bindings that the fixture owns. The dialog writes its result into this
// array, so the tests read bindings_ after Run.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kit as the editor starts it (its buttons need their strip).
    ASSERT_EQ(WXInit(kEditorMenuStrip, 16, 16, 15, kEditorButtonStrip, 16, 16, 16, nullptr), 0u);
    EditorSettingsDefaults();
    // "Grid" F1 and "Zoom" F2 in View (3), "Lower" with the default
    // Ctrl+F3 but unbound, in Terrain (11), "^Marker" hand-set to Ctrl+F3 in
    // Units (14).
    bindings_[0] = {"Grid", 0, VK_F1, 0, VK_F1, 3, 11};
    // After the name come the default modifiers and key, then the current modifiers and key, then
    // the category. VK_F1 + 1 is F2 and VK_F1 + 2 is F3.
    bindings_[1] = {"Zoom", 0, VK_F1 + 1, 0, VK_F1 + 1, 3, 12};
    bindings_[2] = {"Lower", kEditorModCtrl, VK_F1 + 2, 0, 0, 11, 13};
    // The opposite of "Lower": no default, but a current key, and that is the very key which
    // "Lower" has as its default.
    bindings_[3] = {"^Marker", 0, 0, kEditorModCtrl, VK_F1 + 2, 14, 14};
    EditorSetKeyBindingTable(bindings_, 4);
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_OptionsUser = nullptr;
    // The table points into this fixture, so it must be taken out before the array is gone.
    EditorSetKeyBindingTable(nullptr, 0);
    EditorSettingsDefaults();
    WXShutdown();
  }
  // Returns the dialog's own result: 1 after OK, 0 after Cancel. The script must end the dialog,
  // since the call blocks until then.
  INT_PTR Run(std::function<void(HWND)> user) {
    g_OptionsUser = std::move(user);
    g_OptionsUserRan = false;
    XxxSetPumpHook(PlayOptionsUser, nullptr);
    const INT_PTR result = ShowOptionsDialog(nullptr);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_OptionsUserRan);
    return result;
  }
  SEditorKeyBinding bindings_[4];
};

TEST_F(OptionsDialogTest, ItOpensOnTheRememberedPageWithApplyDisabled) {
  // The setting that holds the last page; 2 is the keyboard page.
  EditorSetting(10, 60)->number = 2;
  const INT_PTR result = Run([](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageA(dialog, kOptionsTabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(dialog, kOptionsTabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(IsWindowVisible(OptionsPage(0)));
    EXPECT_TRUE(IsWindowVisible(OptionsPage(2)));
    EXPECT_FALSE(IsEnabled(dialog, kOptionsApply));
    // Filling the pages must not count as a change by the user, or "&Apply" would be enabled from
    // the start. The walk covers each direct child of all three pages.
    for (HWND page : {OptionsPage(0), OptionsPage(1), OptionsPage(2)})
      for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (WXIsBoundValueChanged(child, nullptr)) ADD_FAILURE() << GetDlgCtrlID(child);
    EXPECT_EQ(ItemText(OptionsPage(0), 1061), "100");
    EXPECT_EQ(SendDlgItemMessageA(OptionsPage(0), kOptionsStartup, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(OptionsPage(2), kOptionsCategories, CB_GETCOUNT, 0, 0), 17);
    // "All": every binding, a leading "^" left out.
    EXPECT_EQ(SendDlgItemMessageA(OptionsPage(2), kOptionsCommands, LB_GETCOUNT, 0, 0), 4);
    char name[64] = "";
    // Index 3 is the fourth row of the table, so the list keeps the table's order: by name,
    // "Marker" would come before "Zoom".
    SendDlgItemMessageA(OptionsPage(2), kOptionsCommands, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Marker");
    Finish(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
}

TEST_F(OptionsDialogTest, UncheckingSizeLimitDisablesTheSizeFieldAndItsSpinner) {
  // Starts with the limit on, so that the one click below turns it off.
  EditorSetting(30, 20)->number = 1;
  const INT_PTR result = Run([](HWND dialog) {
    HWND general = OptionsPage(0);
    for (int id : {kOptionsSizeField, kOptionsSizeSpin, kOptionsSizeLabel}) EXPECT_TRUE(IsEnabled(general, id)) << id;
    Press(general, kOptionsSizeLimit);
    for (int id : {kOptionsSizeField, kOptionsSizeSpin, kOptionsSizeLabel}) EXPECT_FALSE(IsEnabled(general, id)) << id;
    EXPECT_TRUE(IsEnabled(dialog, kOptionsApply));
    Finish(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(EditorSetting(30, 20)->number, 0u);
}

TEST_F(OptionsDialogTest, EnterInTheKeyFieldIsReservedAndKeepsTheDialogOpen) {
  // Kept outside the script because the dialog no longer exists once Run returns.
  bool stillOpen = false;
  const INT_PTR result = Run([&](HWND dialog) {
    HWND keyboard = OptionsPage(2);
    // Choosing "Grid" shows its current key and moves the focus to the "Key" field, which is what
    // makes the following key presses land there.
    SelectIn(keyboard, kOptionsCommands, 0, true);
    EXPECT_EQ(GetFocus(), GetDlgItem(keyboard, kOptionsKey));
    EXPECT_EQ(ItemText(keyboard, kOptionsKey), KeyBindingText(0, VK_F1, false));
    XxxTestKey(VK_RETURN);
    XxxTestPumpMessages();
    EXPECT_EQ(ItemText(keyboard, kOptionsMessage), "This key is reserved.");
    EXPECT_FALSE(IsEnabled(keyboard, kOptionsAssign));
    // OK while the field has the focus is the Enter key too.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    stillOpen = IsWindow(dialog) && XxxRunningModalDialog() == dialog;
    Finish(dialog, IDCANCEL);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bindings_[0].key, static_cast<std::uint32_t>(VK_F1));
}

TEST_F(OptionsDialogTest, AKeyAnotherCommandUsesNamesItAndAssignMovesTheKey) {
  const INT_PTR result = Run([](HWND dialog) {
    HWND keyboard = OptionsPage(2);
    SelectIn(keyboard, kOptionsCommands, 0, true);
    // This is F2, the current key of "Zoom".
    XxxTestKey(VK_F1 + 1);
    XxxTestPumpMessages();
    EXPECT_EQ(ItemText(keyboard, kOptionsMessage), "This is key currently assigned to Zoom");
    EXPECT_TRUE(IsEnabled(keyboard, kOptionsAssign));
    Press(keyboard, kOptionsAssign);
    EXPECT_FALSE(IsEnabled(keyboard, kOptionsAssign));
    EXPECT_TRUE(IsEnabled(dialog, kOptionsApply));
    Finish(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  // "Grid" went from F1 to F2, and "Zoom" is left with no key at all, so no two commands share
  // one.
  EXPECT_EQ(bindings_[0].key, static_cast<std::uint32_t>(VK_F1 + 1));
  EXPECT_EQ(bindings_[1].key, 0u);
  EXPECT_EQ(bindings_[1].modifiers, 0u);
}

TEST_F(OptionsDialogTest, CancelAfterApplyKeepsWhatApplyStored) {
  const INT_PTR result = Run([](HWND dialog) {
    HWND general = OptionsPage(0);
    // This field edits setting (30, 10), whose default is 100.
    SetDlgItemTextA(general, 1061, "7");
    SendMessageA(general, WM_COMMAND, MAKEWPARAM(1061, EN_CHANGE), 0);
    HWND keyboard = OptionsPage(2);
    SelectIn(keyboard, kOptionsCommands, 1, true);
    PressWithControl('Z');
    Press(keyboard, kOptionsAssign);
    // The focus is put on "&Apply" on purpose: the button disables itself when it is done, and the
    // focus has to pass on to OK.
    SetFocus(GetDlgItem(dialog, kOptionsApply));
    Press(dialog, kOptionsApply);
    EXPECT_FALSE(IsEnabled(dialog, kOptionsApply));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    EXPECT_EQ(EditorSetting(30, 10)->number, 7u);
    // Changed again, then cancelled.
    SetDlgItemTextA(general, 1061, "9");
    // The second round, with 9 and Ctrl+Y, must be lost on Cancel, while 7 and Ctrl+Z from the
    // first round stay.
    SelectIn(keyboard, kOptionsCommands, 1, true);
    PressWithControl('Y');
    Press(keyboard, kOptionsAssign);
    Finish(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(EditorSetting(30, 10)->number, 7u);
  EXPECT_EQ(bindings_[1].key, static_cast<std::uint32_t>('Z'));
  EXPECT_EQ(bindings_[1].modifiers, kEditorModCtrl);
}

TEST_F(OptionsDialogTest, SetDefaultKeysClearsAHandAssignedCollisionInAnotherCategory) {
  const INT_PTR result = Run([](HWND dialog) {
    HWND keyboard = OptionsPage(2);
    // Entry 11 is Terrain, whose one command is "Lower".
    SelectIn(keyboard, kOptionsCategories, 11, false);
    EXPECT_EQ(SendDlgItemMessageA(keyboard, kOptionsCommands, LB_GETCOUNT, 0, 0), 1);
    // "Lower" gets its default Ctrl+F3 back. "^Marker" holds that key in Units, a category that is
    // not shown, and has to give it up.
    Press(keyboard, kOptionsSetDefaults);
    Finish(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(bindings_[2].key, static_cast<std::uint32_t>(VK_F1 + 2));
  EXPECT_EQ(bindings_[2].modifiers, kEditorModCtrl);
  EXPECT_EQ(bindings_[3].key, 0u);
  EXPECT_EQ(bindings_[3].modifiers, 0u);
  // The chosen category is remembered by its name.
  EXPECT_EQ(EditorSetting(30, 70)->text, "Terrain");
}

TEST_F(OptionsDialogTest, APageThatCannotBeMadeEndsTheDialogWithMinusOne) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(1063), RT_DIALOG);
  ASSERT_NE(resource, nullptr);
  // The template's bytes and size are fetched while it is still registered; they are needed to put
  // it back.
  const void* bytes = LockResource(LoadResource(nullptr, resource));
  const DWORD size = SizeofResource(nullptr, resource);
  XxxUnregisterResource(RT_DIALOG_ID, 1063);
  // No script is needed, since this dialog ends by itself before a user could act.
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_EQ(ShowOptionsDialog(nullptr), -1);
  // The resource table is shared by the whole program, so the page must be back before another
  // test opens the dialog.
  XxxRegisterResource(RT_DIALOG_ID, 1063, bytes, size);
  EXPECT_EQ(EditorSetting(30, 10)->number, 100u);
}

}  // namespace
