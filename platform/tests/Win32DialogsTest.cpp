// Dialogs from in-memory templates written here byte by byte, their
// keyboard interface, the modal loop, the standard controls in them, and
// refused templates.
#include "platform/win32/Win32Dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/tests/DialogTemplateBytes.h"

namespace {

// Numbers a template item can carry in place of a class name to choose a predefined class.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
constexpr int kName = 100, kField = 101, kCheck = 102;

// A static, an edit, a check box, OK and Cancel; dialog units.
std::vector<BYTE> FiveControls(DWORD extraStyle = 0) {
  CTemplateBytes t;
  // The last word is the item count and must match the number of Item calls below. A reader trusts
  // it to know how many items follow.
  t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extraStyle).Dword(0).Word(5);
  t.Word(10).Word(10).Word(200).Word(100);
  // Two zero words mean no menu and the default dialog class, then comes the title. The point size
  // and face name belong here because DS_SETFONT is set; without that style they would be read as
  // the start of the first item.
  t.Word(0).Word(0).Text("Settings").Word(8).Text("MS Sans Serif");
  t.Item(WS_VISIBLE | SS_LEFT, 7, 9, 40, 8, kName, kStatic, "&Name:");
  t.Item(WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 100, 12, kField, kEdit, "");
  t.Item(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 30, 80, 10, kCheck, kButton, "&Check");
  // BS_DEFPUSHBUTTON makes this the button that Enter presses when no other push button has the
  // focus.
  t.Item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 80, 50, 14, IDOK, kButton, "OK");
  t.Item(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 145, 80, 50, 14, IDCANCEL, kButton, "Cancel");
  return t.Bytes();
}

// A movable global block holding the bytes, as programs pass templates.
struct SBlock {
  // A size of 0 stands for the length of the bytes. A larger size leaves a zeroed tail and a
  // smaller one cuts the bytes off. The block's size matters beyond storage, since the dialog code
  // uses it as the template's limit.
  explicit SBlock(const std::vector<BYTE>& bytes, size_t size = 0) {
    if (size == 0) size = bytes.size();
    handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    std::memcpy(GlobalLock(handle), bytes.data(), std::min(size, bytes.size()));
  }
  ~SBlock() { GlobalFree(handle); }
  // The pointer is good for as long as this object lives, because the destructor frees the block.
  const DLGTEMPLATE* Template() const { return static_cast<const DLGTEMPLATE*>(GlobalLock(handle)); }
  HGLOBAL handle;
};

// What the dialog procedures saw: WM_COMMAND's (id, code).
std::vector<std::pair<int, int>> g_Commands;
int g_InitFocus = 1;  // WM_INITDIALOG's answer

// Leaves WM_INITDIALOG's answer to the test and records commands before acting on them, so the one
// that ends a dialog is in the list too. OK and Cancel end the dialog with their own ids, 1 and 2,
// which become the modal result.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return g_InitFocus;
  if (message == WM_COMMAND) {
    g_Commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

class Win32DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Commands.clear();
    g_InitFocus = 1;
  }
  void TearDown() override {
    // The hook and watcher are cleared here as well as in the tests, because a failed ASSERT
    // leaves a test before its own clean-up.
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetRecordWatcher(nullptr, nullptr);
    for (HWND window : m_windows) {
      // Tests may have destroyed some of these windows already, and an owner may have taken its
      // dialogs with it.
      if (IsWindow(window)) DestroyWindow(window);
    }
    XxxTestPumpMessages();
  }
  // The block is freed when this returns while the dialog lives on, so a dialog must have taken
  // what it needs from the template during creation. TearDown destroys the dialog.
  HWND Modeless(const std::vector<BYTE>& bytes, HWND owner = nullptr) {
    SBlock block(bytes);
    HWND dialog = CreateDialogIndirectParamA(nullptr, block.Template(), owner, RecordingProc, 0);
    if (dialog != nullptr) m_windows.push_back(dialog);
    return dialog;
  }
  std::vector<HWND> m_windows;
};

TEST_F(Win32DialogsTest, ATemplateMakesItsControlsAtTheRectanglesOfTheFixedBaseUnits) {
  HWND dialog = Modeless(FiveControls(WS_VISIBLE));
  ASSERT_NE(dialog, nullptr);
  RECT client{};
  GetClientRect(dialog, &client);
  // 200 x 100 units: 300 x 163 pixels (from 15, 16 to 315, 179).
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 163);
  char text[32] = "";
  GetWindowTextA(dialog, text, sizeof text);
  EXPECT_STREQ(text, "Settings");
  struct Case {
    int id;
    const char* cls;
    const char* text;
    RECT rect;  // in the dialog's client area
  };
  // x * 6 / 4 and y * 13 / 8, halves rounded away from zero.
  const Case cases[] = {{kName, "Static", "&Name:", {11, 15, 71, 28}},
                        {kField, "Edit", "", {75, 11, 225, 31}},
                        {kCheck, "Button", "&Check", {11, 49, 131, 65}},
                        {IDOK, "Button", "OK", {135, 130, 210, 153}},
                        {IDCANCEL, "Button", "Cancel", {218, 130, 293, 153}}};
  // Starts as null because the first control has no sibling before it. After that each control
  // must follow the one from the row above.
  HWND previous = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    // Made in the template's order.
    EXPECT_EQ(GetWindow(control, GW_HWNDPREV), previous);
    previous = control;
    EXPECT_EQ(GetDlgCtrlID(control), c.id);
    char name[16] = "";
    GetClassNameA(control, name, sizeof name);
    EXPECT_STREQ(name, c.cls);
    GetWindowTextA(control, text, sizeof text);
    EXPECT_STREQ(text, c.text);
    RECT rect{};
    GetWindowRect(control, &rect);
    // GetWindowRect answers in screen coordinates. The rectangle is passed as two points and moved
    // into the dialog's client area, where the expected values are given.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    // For the edit, x 50 gives 50 * 6 / 4 = 75, and y 7 gives 7 * 13 / 8 = 11.375, so 11. For
    // Cancel, x 145 gives 217.5, which becomes 218.
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
  }
  EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  // MapDialogRect converts in place with the same base units: 4 and 8 across become 6 and 12, 8
  // and 16 down become 13 and 26.
  RECT units{4, 8, 8, 16};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.left, 6);
  EXPECT_EQ(units.top, 13);
  EXPECT_EQ(units.right, 12);
  EXPECT_EQ(units.bottom, 26);
}

TEST_F(Win32DialogsTest, TabWalksTheTabStopsAndPassesOverDisabledOnes) {
  HWND dialog = Modeless(FiveControls(WS_VISIBLE));
  ASSERT_NE(dialog, nullptr);
  HWND field = GetDlgItem(dialog, kField), check = GetDlgItem(dialog, kCheck);
  HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
  // WM_INITDIALOG answered TRUE: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), field);
  // Starts after the edit and ends on it again, so the walk wraps round. The static has no
  // WS_TABSTOP and is not visited.
  const HWND forward[] = {check, ok, cancel, field};
  for (HWND expected : forward) {
    XxxTestKey(VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
  // Going back from the first tab stop wraps to the last.
  XxxTestKey(VK_TAB, XXX_INPUT_SHIFT);
  EXPECT_EQ(GetFocus(), cancel);
  // Returns the focus to the edit, so that the check box would be next if it were not disabled.
  XxxTestKey(VK_TAB);
  EnableWindow(check, FALSE);
  XxxTestKey(VK_TAB);
  EXPECT_EQ(GetFocus(), ok);
  // The typed tab characters reached no control.
  EXPECT_TRUE(g_Commands.empty() || g_Commands.back().second != EN_CHANGE);
}

// One modal round: key, focus and owner tell the hook what to do, while ownerDisabled and presses
// are what it reports back.
struct SModalRun {
  UINT key;
  int focus;  // the control given the focus first (0: as the dialog chose)
  HWND owner;
  bool ownerDisabled;
  int presses;
};
SModalRun* g_Run = nullptr;

void PressKeyOnce(void*) {
  // The pump may call the hook many times during one dialog. The count lets the first call through
  // and turns the rest away, so the key is pressed once.
  if (g_Run == nullptr || g_Run->presses++ > 0) return;
  // This has to be read while the dialog runs, since the owner is enabled again by the time the
  // modal call returns.
  g_Run->ownerDisabled = IsWindowEnabled(g_Run->owner) == FALSE;
  HWND dialog = XxxRunningModalDialog();
  // The test is blocked inside the modal call and holds no handle to the dialog, so the hook finds
  // the control through the running dialog.
  if (g_Run->focus != 0) SetFocus(GetDlgItem(dialog, g_Run->focus));
  XxxTestKey(g_Run->key);
}

TEST_F(Win32DialogsTest, EnterEndsAModalDialogThroughTheDefaultButtonAndEscapeCancels) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.lpszClassName = "DialogsTestOwner";
  RegisterClassA(&cls);
  HWND owner = CreateWindowExA(0, "DialogsTestOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  m_windows.push_back(owner);
  struct Case {
    UINT key;
    int focus;
    INT_PTR result;
  };
  // Enter presses a push button that has the focus, so Cancel wins in the third row. A check box
  // is not a push button, so in the last row Enter falls back to the default button, OK.
  const Case cases[] = {{VK_RETURN, 0, IDOK}, {VK_ESCAPE, 0, IDCANCEL}, {VK_RETURN, IDCANCEL, IDCANCEL},
                        {VK_RETURN, kCheck, IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SCOPED_TRACE(c.focus);
    SModalRun run{c.key, c.focus, owner, false, 0};
    g_Run = &run;
    // The hook must be in place before the modal call, which does not return until the dialog has
    // ended.
    XxxSetPumpHook(PressKeyOnce, nullptr);
    SBlock block(FiveControls());
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), owner, RecordingProc, 0), c.result);
    XxxSetPumpHook(nullptr, nullptr);
    // The pointer refers to a local of this round and must not outlive it.
    g_Run = nullptr;
    EXPECT_TRUE(run.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  // The owner goes first so that its class can be unregistered. TearDown finds its handle dead and
  // passes over it.
  DestroyWindow(owner);
  UnregisterClassA("DialogsTestOwner", nullptr);
}

TEST_F(Win32DialogsTest, TypingIntoAnEditNotifiesUpdateThenChangeAndTheLimitRefusesTheNextCharacter) {
  HWND dialog = Modeless(FiveControls(WS_VISIBLE));
  ASSERT_NE(dialog, nullptr);
  // Drops whatever creation and the first focus reported, so the list holds just the typing.
  g_Commands.clear();
  XxxTestType("12a");
  char text[32] = "";
  GetDlgItemTextA(dialog, kField, text, sizeof text);
  EXPECT_STREQ(text, "12a");
  // Three characters give three pairs, with EN_UPDATE before EN_CHANGE in each.
  const std::vector<std::pair<int, int>> expected = {{kField, EN_UPDATE}, {kField, EN_CHANGE}, {kField, EN_UPDATE},
                                                     {kField, EN_CHANGE}, {kField, EN_UPDATE}, {kField, EN_CHANGE}};
  EXPECT_EQ(g_Commands, expected);
  // Eight characters fit, the ninth is refused.
  SetDlgItemTextA(dialog, kField, "");
  SendDlgItemMessageA(dialog, kField, EM_LIMITTEXT, 8, 0);
  g_Commands.clear();
  XxxTestType("123456789");
  GetDlgItemTextA(dialog, kField, text, sizeof text);
  EXPECT_STREQ(text, "12345678");
  ASSERT_FALSE(g_Commands.empty());
  // The refused ninth character is reported as EN_MAXTEXT and is the last thing the dialog hears.
  EXPECT_EQ(g_Commands.back(), (std::pair<int, int>{kField, EN_MAXTEXT}));
  // Backspace, selection and replacing it.
  XxxTestKey(VK_BACK);
  // Backspace has left "1234567". Selecting 0 to 2 covers "12", and the typed x replaces it, which
  // gives "x34567".
  SendDlgItemMessageA(dialog, kField, EM_SETSEL, 0, 2);
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(dialog, kField, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  XxxTestType("x");
  GetDlgItemTextA(dialog, kField, text, sizeof text);
  EXPECT_STREQ(text, "x34567");
}

TEST_F(Win32DialogsTest, ACheckBoxToggledByTheUserTellsTheDialogAndTheNumbersRoundTrip) {
  HWND dialog = Modeless(FiveControls(WS_VISIBLE));
  ASSERT_NE(dialog, nullptr);
  HWND check = GetDlgItem(dialog, kCheck);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
  g_Commands.clear();
  // The point is in the check box's own coordinates, near its top left corner.
  XxxTestClick(check, 3, 3);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  // The click takes the focus from the edit first.
  EXPECT_EQ(g_Commands, (std::vector<std::pair<int, int>>{{kField, EN_KILLFOCUS}, {kCheck, BN_CLICKED}}));
  EXPECT_EQ(GetFocus(), check);
  // Set by the program: no notification.
  g_Commands.clear();
  CheckDlgButton(dialog, kCheck, BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
  EXPECT_TRUE(g_Commands.empty());
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  // The rows stand at the limits: 4294967295 is the largest UINT and one more fails, while
  // 2147483648 is one past the largest signed value. Leading spaces are passed over, but a
  // trailing letter, an empty text or a minus sign in an unsigned read fails the whole conversion
  // and gives 0.
  const Case cases[] = {{"42", FALSE, 42, TRUE},          {"  -7", TRUE, static_cast<UINT>(-7), TRUE},
                        {"-7", FALSE, 0, FALSE},          {"4294967295", FALSE, 4294967295u, TRUE},
                        {"4294967296", FALSE, 0, FALSE},  {"2147483648", TRUE, 0, FALSE},
                        {"12a", FALSE, 0, FALSE},         {"", FALSE, 0, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetDlgItemTextA(dialog, kField, c.text);
    // 2 is neither TRUE nor FALSE, so the check below also shows that the flag was written.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dialog, kField, &translated, c.isSigned), c.value);
    EXPECT_EQ(translated, c.translated);
  }
  // The value travels as a UINT, and the last argument makes it be written as signed, so the text
  // is "-12".
  SetDlgItemInt(dialog, kField, static_cast<UINT>(-12), TRUE);
  char text[16] = "";
  GetDlgItemTextA(dialog, kField, text, sizeof text);
  EXPECT_STREQ(text, "-12");
}

// The report dialog's template: style 0x80CC00C0 at the start of a zeroed
// block of 1,024 bytes, no controls.
INT_PTR ClosingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetWindowTextA(dialog, "Error");
    // Posted, not sent, so the close waits in the queue until the dialog is set up and its modal
    // loop takes it.
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return TRUE;
  }
  // The WM_CLOSE posted above reaches this procedure as a Cancel command, through the dialog's
  // default handling.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 2);
    return TRUE;
  }
  return FALSE;
}

TEST_F(Win32DialogsTest, TheReportTemplateWithoutControlsRunsModally) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  const DWORD style = 0x80CC00C0u;
  // Four bytes are written and the rest of the block stays zero, so the item count, menu, class
  // and title all read as none.
  std::memcpy(bytes, &style, 4);
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), nullptr, ClosingProc, 0),
            2);
  GlobalFree(block);
}

TEST_F(Win32DialogsTest, AModalDialogThatNothingCanEndEndsWithATimeoutInsteadOfHanging) {
  SBlock block(FiveControls());
  SetLastError(0);
  // No hook presses a key and no message is waiting, so nothing could end this dialog. The call
  // fails with -1, and ERROR_TIMEOUT tells this from a refused template.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

// The idle hook of the modal loops: it runs once the queue is empty (the
// message posted before the dialog is taken first), inside the running
// dialog; it may open a dialog of its own, whose loop runs the hook too,
// and end the dialogs. Removed, a loop with nothing to do times out again.
struct SIdleRun {
  // One line for each hook call, in order, with the inner dialog's result added between them.
  std::vector<std::string> seen;
  int calls = 0;
  bool nested = false;
};
SIdleRun* g_Idle = nullptr;

void IdleHook(void*) {
  // Runs twice in a nested way. The first call, in the outer dialog, opens the inner one and stays
  // on the stack while the inner loop calls the hook again. That second call posts Cancel, the
  // inner dialog ends, and the first call goes on to end the outer dialog with OK.
  SIdleRun& run = *g_Idle;
  HWND dialog = XxxRunningModalDialog();
  ++run.calls;
  char caption[64] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  // The command list is shared by both dialogs, so the inner one also reads "after command"
  // because of the message the outer one handled.
  run.seen.push_back(std::string(caption) + (g_Commands.empty() ? "" : " after command"));
  if (!run.nested) {
    // Set before the inner dialog opens. Its loop calls this hook again, and that call would
    // otherwise open yet another dialog.
    run.nested = true;
    SBlock inner(FiveControls());
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, inner.Template(), dialog, RecordingProc, 0);
    run.seen.push_back("inner ended " + std::to_string(result));
    // Sent straight to the outer dialog, so EndDialog has been called by the time the hook returns
    // to the outer loop.
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return;
  }
  // Inside the inner dialog: it is ended with Cancel.
  if (run.seen.size() == 2) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

INT_PTR PostingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowTextA(dialog, "Outer");
    // This is in the queue before the modal loop starts. The hook must find it already handled,
    // which shows that the queue is emptied first.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kCheck, BN_CLICKED), 0);
    return TRUE;
  }
  return RecordingProc(dialog, message, wParam, lParam);
}

TEST_F(Win32DialogsTest, TheIdleHookRunsInEachModalLoopOnceItsQueueIsEmpty) {
  SIdleRun run;
  g_Idle = &run;
  XxxSetModalIdleHook(IdleHook, nullptr);
  SBlock block(FiveControls());
  const INT_PTR result = DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, PostingProc, 0);
  XxxSetModalIdleHook(nullptr, nullptr);
  g_Idle = nullptr;
  EXPECT_EQ(result, IDOK);
  // The outer dialog renamed itself "Outer", while the inner one keeps the template's title
  // "Settings". It ends with IDCANCEL, which is 2.
  const std::vector<std::string> expected{"Outer after command", "Settings after command", "inner ended 2"};
  EXPECT_EQ(run.seen, expected);
  EXPECT_EQ(XxxRunningModalDialog(), nullptr);
  SetLastError(0);
  // The same template is run again with a procedure that posts nothing, so without the hook the
  // loop has no work left.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

int g_Live = 0;
// Keeps the number of windows alive. A window made and then destroyed again balances to 0, so a
// count of 0 after a refusal means that none was left behind.
void CountRecords(void*, HWND, EXxxRecordChange change) {
  if (change == EXxxRecordChange::Created) ++g_Live;
  if (change == EXxxRecordChange::Destroyed) --g_Live;
}

TEST_F(Win32DialogsTest, ATemplateThatRunsPastItsBlockIsRefusedAndMakesNoWindow) {
  const std::vector<BYTE> good = FiveControls();
  // The whole template fits its block exactly: accepted.
  {
    SBlock block(good);
    HWND dialog = CreateDialogIndirectParamA(nullptr, block.Template(), nullptr, RecordingProc, 0);
    EXPECT_NE(dialog, nullptr);
    DestroyWindow(dialog);
  }
  CTemplateBytes countOnly;
  // The count says one item, but the block ends right after the empty title.
  countOnly.Dword(WS_POPUP).Dword(0).Word(1).Word(0).Word(0).Word(10).Word(10).Word(0).Word(0).Word(0);
  CTemplateBytes openTitle;
  // The title is the two letters A and B with no zero word after them, so its end would lie beyond
  // the block.
  openTitle.Dword(WS_POPUP).Dword(0).Word(0).Word(0).Word(0).Word(10).Word(10).Word(0).Word(0).Word('A').Word('B');
  CTemplateBytes unknownClass;
  unknownClass.Dword(WS_POPUP).Dword(0).Word(1).Word(0).Word(0).Word(10).Word(10).Word(0).Word(0).Word(0);
  unknownClass.Item(WS_VISIBLE, 0, 0, 5, 5, 1, 0x99, "");
  CTemplateBytes pastData;
  pastData.Dword(WS_POPUP).Dword(0).Word(1).Word(0).Word(0).Word(10).Word(10).Word(0).Word(0).Word(0);
  pastData.Item(WS_VISIBLE, 0, 0, 5, 5, 1, kStatic, "");
  // The two bytes taken off are the item's closing word, the length of its creation data. It is
  // replaced by 40 with nothing behind it.
  pastData.Bytes().pop_back();
  pastData.Bytes().pop_back();
  pastData.Word(40);  // 40 creation bytes that are not there
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> oneShort = good;
  oneShort.pop_back();
  // The fixed head is 18 bytes: two DWORDs and five WORDs. 17 is therefore one byte short.
  const Case cases[] = {{"the head cut short", std::vector<BYTE>(good.begin(), good.begin() + 17)},
                        {"the last byte missing", oneShort},
                        {"an item counted but absent", countOnly.Bytes()},
                        {"a title without its end", openTitle.Bytes()},
                        {"an unknown class number", unknownClass.Bytes()},
                        {"creation bytes past the block", pastData.Bytes()}};
  // Installed after the accepted dialog above, so the count covers just the refused templates.
  XxxSetRecordWatcher(CountRecords, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Live = 0;
    // The block is made exactly as long as the bytes, so that reading past them means reading past
    // the block.
    SBlock block(c.bytes);
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, block.Template(), nullptr, RecordingProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(g_Live, 0);
    // The modal call fails with the same error and not with a timeout, so the template is refused
    // before a loop starts.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, RecordingProc, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  XxxSetRecordWatcher(nullptr, nullptr);
  // Bytes that lie in no block cannot be bounded: refused.
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, reinterpret_cast<const DLGTEMPLATE*>(good.data()), nullptr,
                                       RecordingProc, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
