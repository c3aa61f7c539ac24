// The explorer-style file dialog with a hook and a child template: the
// hook sees WM_INITDIALOG, CDN_INITDONE, the script's selections, folder and type changes, and
// CDN_FILEOK, which it may refuse; CDM_GETFILEPATH answers into the
// caller's buffer without writing past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr WORD kHookTemplateId = 60301;
constexpr int kHookPreviewId = 1201;

// The answerers and the hook are plain functions, so what they record and what they are told to do
// lives in these globals. They outlive a single test, which is why SetUp resets them.
std::vector<std::string> g_HookNotes;
std::vector<SXxxCommonDialogAnswer> g_HookScript;
// Index of the next answer in g_HookScript, and so also the number of scripted answers the dialog
// has taken.
size_t g_HookRound = 0;
int g_HookRefusals = 0;  // how many CDN_FILEOKs to refuse
std::vector<int> g_HookBoxAnswers;
HWND g_HookOwner = nullptr;
bool g_HookPlaced = false;

SXxxCommonDialogAnswer HookAnswerer(void*, EXxxCommonDialog, const OPENFILENAMEA*, const CHOOSECOLORA*) {
  // Once the script is used up the index stays at its size and a default answer is returned, which
  // is not a choice and ends the dialog as a cancel.
  return g_HookRound < g_HookScript.size() ? g_HookScript[g_HookRound++] : SXxxCommonDialogAnswer{};
}

void HookQuiet(void*, LPCSTR) {}

int HookBoxAnswerer(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_HookNotes.push_back(std::string("box ") + text);
  // With no scripted reply left a message box is answered yes, so only a test that wants a refusal
  // has to fill the queue.
  if (g_HookBoxAnswers.empty()) return IDYES;
  const int answer = g_HookBoxAnswers.front();
  g_HookBoxAnswers.erase(g_HookBoxAnswers.begin());
  return answer;
}

// Sends a CDM_ query to the parent, because the hook's window is only a child of the file dialog.
// The result is the size needed with the terminator, so an empty path gives 1 and passes, while 70
// characters give 71, more than the 64 here, and the buffer is not used.
std::string Ask(HWND hook, UINT message) {
  char buffer[64] = "";
  const LRESULT needed = SendMessageA(GetParent(hook), message, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return needed > 0 && static_cast<size_t>(needed) <= sizeof buffer ? std::string(buffer) : "(too long)";
}

// Turns each message into a short note, so a test can compare the whole order of events with one
// list. lParam is the request itself for WM_INITDIALOG but an OFNOTIFYA for WM_NOTIFY, so the
// message must be checked before the cast.
UINT_PTR HookProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* request = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    g_HookNotes.push_back("init " + std::to_string(request->lCustData) + (GetDlgItem(dialog, kHookPreviewId) != nullptr ? " preview" : ""));
    return TRUE;
  }
  if (message != WM_NOTIFY) return 0;
  // Measured at the first notification and not in WM_INITDIALOG, so the "below" note falls between
  // "init" and "done". The flag keeps it to one note per test, even when a test opens the dialog
  // twice.
  if (!g_HookPlaced) {
    // Where the child lies once the dialog runs.
    g_HookPlaced = true;
    RECT place{};
    GetWindowRect(dialog, &place);
    POINT origin{place.left, place.top};
    // GetWindowRect gives screen coordinates; the offset below the standard controls only has
    // meaning relative to the parent's client area.
    ScreenToClient(GetParent(dialog), &origin);
    g_HookNotes.push_back("below " + std::to_string(origin.y));
  }
  const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (note->hdr.code == CDN_INITDONE) g_HookNotes.push_back("done " + Ask(dialog, CDM_GETFOLDERPATH));
  if (note->hdr.code == CDN_SELCHANGE) g_HookNotes.push_back("sel " + Ask(dialog, CDM_GETFILEPATH));
  if (note->hdr.code == CDN_FOLDERCHANGE) g_HookNotes.push_back("folder " + Ask(dialog, CDM_GETFOLDERPATH));
  if (note->hdr.code == CDN_TYPECHANGE) g_HookNotes.push_back("type " + std::to_string(note->lpOFN->nFilterIndex));
  if (note->hdr.code == CDN_FILEOK) {
    g_HookNotes.push_back("fileok " + Ask(dialog, CDM_GETFILEPATH) + (IsWindowEnabled(g_HookOwner) ? "" : " owner off"));
    if (g_HookRefusals > 0) {
      --g_HookRefusals;
      // A dialog procedure's return value only says that the message was handled; the refusal
      // itself is the nonzero DWLP_MSGRESULT. Both are needed to keep the dialog open.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return 0;
}

// A child template written by hand: a control-parent child with one static.
std::vector<BYTE> HookChildTemplate() {
  std::vector<BYTE> bytes;
  // Template fields are little-endian 16-bit words, and a dword is its low word followed by its
  // high word.
  auto word = [&](WORD w) {
    bytes.push_back(static_cast<BYTE>(w));
    bytes.push_back(static_cast<BYTE>(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(static_cast<WORD>(d));
    word(static_cast<WORD>(d >> 16));
  };
  // The header in order: style, extended style, item count, then x, y, width and height in dialog
  // units, and empty menu, class and title. That is 4 + 4 + 2 + 8 + 6 = 24 bytes, already a
  // multiple of 4, so the padding loop adds nothing until a field changes. Items must start on
  // such a boundary.
  dword(WS_CHILD | WS_VISIBLE | DS_CONTROL);
  dword(0);
  word(1);
  for (WORD v : {0, 0, 200, 40}) word(v);
  word(0);
  word(0);
  word(0);
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  dword(WS_CHILD | WS_VISIBLE);
  dword(0);
  for (WORD v : {4, 4, 100, 10}) word(v);
  word(kHookPreviewId);
  // 0xFFFF announces a predefined class given by number instead of by name; 0x82 is the static
  // control.
  word(0xFFFF);
  word(0x82);
  // Template text is UTF-16, so each character takes a word. The cast to BYTE keeps a negative
  // char from being sign-extended. The two zero words that follow are the text's terminator and an
  // empty creation-data block.
  for (char c : std::string("Preview")) word(static_cast<BYTE>(c));
  word(0);
  word(0);
  return bytes;
}

class Win32FileDialogHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_HookNotes.clear();
    g_HookScript.clear();
    g_HookRound = 0;
    g_HookRefusals = 0;
    g_HookBoxAnswers.clear();
    g_HookPlaced = false;
    XxxSetCommonDialogAnswerer(HookAnswerer, nullptr);
    XxxSetCommonDialogLogger(HookQuiet, nullptr);
    XxxSetMessageBoxAnswerer(HookBoxAnswerer, nullptr);
    XxxSetMessageBoxLogger(HookQuiet, nullptr);
    // The bytes are kept in a member so that they stay alive until TearDown has unregistered the
    // resource.
    m_template = HookChildTemplate();
    XxxRegisterResource(RT_DIALOG_ID, kHookTemplateId, m_template.data(), static_cast<DWORD>(m_template.size()));
    m_owner = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    g_HookOwner = m_owner;
    m_request.lStructSize = sizeof m_request;
    m_request.hwndOwner = m_owner;
    m_request.lpstrFile = m_file;
    m_request.nMaxFile = sizeof m_file;
    m_request.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    m_request.lpfnHook = HookProc;
    m_request.lpTemplateName = MAKEINTRESOURCEA(kHookTemplateId);
    m_request.lCustData = 77;
  }
  // The answerers, loggers and the template are registered globally, so they are taken back here
  // to keep them from reaching tests outside this fixture.
  void TearDown() override {
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetCommonDialogLogger(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
    XxxUnregisterResource(RT_DIALOG_ID, kHookTemplateId);
    DestroyWindow(m_owner);
  }
  std::vector<BYTE> m_template;
  HWND m_owner = nullptr;
  char m_file[64] = "";
  OPENFILENAMEA m_request{};
};

TEST_F(Win32FileDialogHookTest, TheHookSeesEachSelectionAndARefusedFileOkKeepsTheDialogOpen) {
  // Two rounds: the first plays three events and chooses b.scn, which the single refusal turns
  // down, so the answerer is asked again and c.scn is taken. There is only one "init" note because
  // the same dialog goes on.
  g_HookScript = {{true, "b.scn", 0, {{false, "a.scn"}, {true, "C:\\Maps"}, {false, "b.scn"}}}, {true, "c.scn", 0, {}}};
  g_HookRefusals = 1;
  ASSERT_TRUE(GetOpenFileNameA(&m_request));
  EXPECT_EQ(std::string(m_file), "c.scn");
  // 120 dialog units of the standard part: 120 * 13 / 8 pixels.
  const std::vector<std::string> notes{"init 77 preview", "below 195",           "done ",               "sel a.scn",
                                       "folder C:\\Maps", "sel b.scn",           "fileok b.scn owner off",
                                       "fileok c.scn owner off"};
  EXPECT_EQ(g_HookNotes, notes);
  EXPECT_EQ(g_HookRound, 2u);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
}

TEST_F(Win32FileDialogHookTest, ACancelAfterSelectionsEndsWithNoPathAndNoFileOk) {
  g_HookScript = {{false, "", 0, {{false, "a.scn"}}}};
  // Without the template the hook still gets a child window, but the preview control is not in it,
  // so the "init" note loses its suffix.
  m_request.Flags &= ~OFN_ENABLETEMPLATE;
  std::snprintf(m_file, sizeof m_file, "untouched");
  EXPECT_FALSE(GetSaveFileNameA(&m_request));
  // Zero tells a cancel from a failure, since both make the call return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::string(m_file), "untouched");
  const std::vector<std::string> notes{"init 77", "below 195", "done ", "sel a.scn"};
  EXPECT_EQ(g_HookNotes, notes);
}

TEST_F(Win32FileDialogHookTest, AHookThatRefusesEveryAnswerEndsAsACancelAfterTheLastRound) {
  // One answer more than the round limit, so that a count equal to the limit shows the dialog
  // stopped by itself and not because the script ran out.
  for (int i = 0; i < XXX_FILE_DIALOG_ROUNDS + 1; ++i) g_HookScript.push_back({true, "x.scn", 0, {}});
  g_HookRefusals = XXX_FILE_DIALOG_ROUNDS;
  EXPECT_FALSE(GetOpenFileNameA(&m_request));
  EXPECT_EQ(g_HookRound, static_cast<size_t>(XXX_FILE_DIALOG_ROUNDS));
  // One refusal fewer: the last round is taken.
  g_HookNotes.clear();
  g_HookRound = 0;
  g_HookRefusals = XXX_FILE_DIALOG_ROUNDS - 1;
  EXPECT_TRUE(GetOpenFileNameA(&m_request));
  EXPECT_EQ(g_HookRound, static_cast<size_t>(XXX_FILE_DIALOG_ROUNDS));
}

TEST_F(Win32FileDialogHookTest, APathLongerThanTheCallersBufferIsAnsweredWithItsSize) {
  const std::string longName(70, 'n');
  g_HookScript = {{true, "short.scn", 0, {{false, longName}}}};
  ASSERT_TRUE(GetOpenFileNameA(&m_request));
  // Index 3 follows the "init", "below" and "done" notes.
  EXPECT_EQ(g_HookNotes[3], "sel (too long)");
  // And a chosen path longer than the request's buffer fails as too small.
  g_HookNotes.clear();
  g_HookRound = 0;
  g_HookScript = {{true, longName, 0, {}}};
  EXPECT_FALSE(GetOpenFileNameA(&m_request));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

TEST_F(Win32FileDialogHookTest, ReplacingAFileThatExistsIsAskedAndNoAsksAgain) {
  const char* existing = "hook-overwrite-test.scn";
  std::FILE* file = std::fopen(existing, "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // Replacing the flags drops the hook, so the notes hold only message box texts. The file must
  // really exist, or no question would be asked.
  m_request.Flags = OFN_OVERWRITEPROMPT;
  g_HookScript = {{true, existing, 0, {}}, {true, existing, 0, {}}};
  g_HookBoxAnswers = {IDNO, IDYES};
  EXPECT_TRUE(GetSaveFileNameA(&m_request));
  EXPECT_EQ(g_HookRound, 2u);
  EXPECT_EQ(std::count_if(g_HookNotes.begin(), g_HookNotes.end(), [](const std::string& n) { return n.rfind("box ", 0) == 0; }), 2);
  std::remove(existing);
}

// An event that carries a 1-based file type and leaves the other fields at their defaults.
SXxxFileDialogEvent PickType(DWORD type) {
  SXxxFileDialogEvent event;
  event.type = type;
  return event;
}

TEST_F(Win32FileDialogHookTest, PickingAnotherFileTypeTellsTheHookWithTheNewIndex) {
  // Three types; the dialog opens on the first.
  m_request.lpstrFilter = "Scenarios\0*.scn\0Campaigns\0*.cmp\0All\0*.*\0";
  // Traced from 1: 2 is told, the second 2 is no change, 4 is past the three types, then 3 and 1
  // are told. The request therefore ends at 1 again.
  m_request.nFilterIndex = 1;
  // The same type again and a type past the filter's last are no change.
  g_HookScript = {{true, "a.cmp", 0,
                   {PickType(2), {false, "a.cmp"}, PickType(2), PickType(4), PickType(3), PickType(1)}}};
  ASSERT_TRUE(GetOpenFileNameA(&m_request));
  const std::vector<std::string> notes{"init 77 preview", "below 195", "done ", "type 2", "sel a.cmp",
                                       "type 3",          "type 1",    "fileok a.cmp owner off"};
  EXPECT_EQ(g_HookNotes, notes);
  EXPECT_EQ(m_request.nFilterIndex, 1u);
}

TEST_F(Win32FileDialogHookTest, ThePickedFileTypeStaysInTheRequestAfterACancelAndWithoutAHook) {
  struct Case {
    const char* name;
    DWORD flags;
    bool chosen;
    DWORD picked;
    DWORD after;
  };
  const DWORD hooked = OFN_EXPLORER | OFN_ENABLEHOOK;
  const Case cases[] = {
      {"hooked, cancelled", hooked, false, 2, 2},
      {"plain, chosen", 0, true, 2, 2},
      {"plain, last type", 0, true, 3, 3},
      {"plain, one past the last", 0, true, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_HookNotes.clear();
    g_HookRound = 0;
    m_request.Flags = c.flags;
    m_request.lpstrFilter = "Scenarios\0*.scn\0Campaigns\0*.cmp\0All\0*.*\0";
    // Reset for each case, because the pick of the case before is still in the request. The
    // out-of-range pick of 4 must leave this 1 in place.
    m_request.nFilterIndex = 1;
    g_HookScript = {{c.chosen, "a.scn", 0, {PickType(c.picked)}}};
    EXPECT_EQ(GetOpenFileNameA(&m_request), c.chosen ? TRUE : FALSE);
    EXPECT_EQ(m_request.nFilterIndex, c.after);
    const bool told = std::find(g_HookNotes.begin(), g_HookNotes.end(), "type 2") != g_HookNotes.end();
    EXPECT_EQ(told, c.flags == hooked);
  }
}

}  // namespace
