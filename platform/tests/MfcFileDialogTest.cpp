// The file dialog: the filter's parts, the default extension, the flags
// and the chosen path as the common-dialog answerer gives them; the
// dialog's notifications reaching the class's handlers and the caller's
// own hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/MfcFileDialog.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Holds copies rather than the request's own pointers, so a test can check them after DoModal has
// returned.
struct SMfcSeen {
  std::vector<std::string> filterParts;
  std::string initial;
  DWORD dwFlags = 0;
  bool bOpen = false;
};
SMfcSeen g_MfcSeen;
// Null stands for a user who cancels. The pointer is borrowed, so the text behind it must last
// until DoModal returns.
const char* g_pszMfcAnswer = nullptr;

SXxxCommonDialogAnswer MfcAnswerFile(void*, EXxxCommonDialog kind, const OPENFILENAMEA* file, const CHOOSECOLORA*) {
  // Starts from an empty record each time, or the parts of an earlier dialog's filter would still
  // be there when a test runs a second dialog and expects none.
  g_MfcSeen = SMfcSeen{};
  g_MfcSeen.bOpen = kind == EXxxCommonDialog::Open;
  // The filter arrives as strings laid end to end, each closed by a NUL, with an empty string
  // after the last. "GOBJ files (*.gobj)|*.gobj||" thus gives two parts, and a null filter gives
  // none.
  for (const char* part = file->lpstrFilter; part != nullptr && *part != '\0'; part += std::strlen(part) + 1)
    g_MfcSeen.filterParts.push_back(part);
  g_MfcSeen.initial = file->lpstrFile;
  g_MfcSeen.dwFlags = file->Flags;
  SXxxCommonDialogAnswer answer;
  answer.chosen = g_pszMfcAnswer != nullptr;
  if (answer.chosen) answer.path = g_pszMfcAnswer;
  return answer;
}

void MfcQuietLog(void*, LPCSTR) {}

class MfcFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxSetCommonDialogAnswerer(MfcAnswerFile, nullptr);
    XxxSetCommonDialogLogger(MfcQuietLog, nullptr);
  }
  // The answerer, the logger and the answer outlive a test. The answer may still point into a
  // string local to the test body, which is gone by now, so it is cleared too.
  void TearDown() override {
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetCommonDialogLogger(nullptr, nullptr);
    g_pszMfcAnswer = nullptr;
  }
};

TEST_F(MfcFileDialogTest, ASaveDialogGetsTheFilterAndAddsTheDefaultExtension) {
  g_pszMfcAnswer = "C:\\Campaigns\\First";
  // The bars separate the filter's parts and the double bar ends the list; the answerer sees them
  // as NULs.
  CFileDialog dialog(FALSE, ".cmp", "old.cmp", OFN_OVERWRITEPROMPT, "Vorna Campaign Files (.cmp)|*.cmp||");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(g_MfcSeen.bOpen);
  EXPECT_EQ(g_MfcSeen.filterParts, (std::vector<std::string>{"Vorna Campaign Files (.cmp)", "*.cmp"}));
  EXPECT_EQ(g_MfcSeen.initial, "old.cmp");
  // The class adds OFN_EXPLORER and OFN_ENABLEHOOK to the flags the caller passed.
  EXPECT_EQ(g_MfcSeen.dwFlags, OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLEHOOK);
  // The answer has no extension, so the default is added. It was given with its dot, ".cmp", and
  // the result still has a single dot.
  EXPECT_EQ(dialog.GetPathName(), CString("C:\\Campaigns\\First.cmp"));
  EXPECT_EQ(dialog.GetFileName(), CString("First.cmp"));
  EXPECT_EQ(dialog.GetFileTitle(), CString("First"));
  EXPECT_EQ(dialog.GetFileExt(), CString("cmp"));
}

TEST_F(MfcFileDialogTest, AnOpenDialogKeepsTheChosenExtensionAndACancelIsCancel) {
  g_pszMfcAnswer = "units.gobj";
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "GOBJ files (*.gobj)|*.gobj||");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(g_MfcSeen.bOpen);
  // A null initial name reaches the answerer as an empty string, not as a null pointer.
  EXPECT_EQ(g_MfcSeen.initial, "");
  EXPECT_EQ(dialog.GetPathName(), CString("units.gobj"));
  g_pszMfcAnswer = nullptr;
  CFileDialog cancelled(TRUE);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_TRUE(g_MfcSeen.filterParts.empty());
  // A path longer than the dialog's buffer is refused, never cut.
  const std::string longPath(MAX_PATH * 4 + 10, 'a');
  // MAX_PATH is 260, so the path has 1050 characters. The string lives to the end of the test,
  // past the DoModal that reads it.
  g_pszMfcAnswer = longPath.c_str();
  CFileDialog tooLong(TRUE);
  EXPECT_EQ(tooLong.DoModal(), IDCANCEL);
  // DoModal returns IDCANCEL both for a user's cancel and for this refusal; the extended error
  // tells them apart.
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

// A scripted user for the hooked run: one answer per round, each with the
// user's selections, folder changes and picked file types before it.
std::vector<SXxxCommonDialogAnswer> g_MfcScript;
size_t g_MfcRound = 0;
std::vector<std::string> g_MfcNotes;

SXxxCommonDialogAnswer MfcScriptedUser(void*, EXxxCommonDialog, const OPENFILENAMEA*, const CHOOSECOLORA*) {
  // Counts rounds even past the end of the script, where a default answer is given instead of
  // reading outside the vector.
  const size_t round = g_MfcRound++;
  return round < g_MfcScript.size() ? g_MfcScript[round] : SXxxCommonDialogAnswer{};
}

// A picked type is set by name here, while the scripts write selections and folder changes as a
// flag and a text.
SXxxFileDialogEvent MfcPickType(DWORD type) {
  SXxxFileDialogEvent event;
  event.type = type;
  return event;
}

// Writes to the same list as MfcUserHook, so a test sees the order between the class's handlers
// and the caller's hook as well as the calls themselves.
class CNotedFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  int m_nRefusals = 0;  // how many chosen paths OnFileNameOK refuses

 protected:
  void OnInitDone() override { g_MfcNotes.push_back("init " + std::string(GetFolderPath().GetString())); }
  void OnFileNameChange() override { g_MfcNotes.push_back("name " + std::string(GetPathName().GetString())); }
  void OnFolderChange() override { g_MfcNotes.push_back("folder " + std::string(GetFolderPath().GetString())); }
  void OnTypeChange() override { g_MfcNotes.push_back("type " + std::to_string(m_ofn.nFilterIndex)); }
  // TRUE refuses the name and keeps the dialog open, FALSE accepts it. With m_nRefusals at 1, the
  // first name is noted as refused and returns TRUE; the second finds 0 and is accepted.
  BOOL OnFileNameOK() override {
    g_MfcNotes.push_back("ok " + std::string(GetPathName().GetString()) + (m_nRefusals > 0 ? " refused" : ""));
    if (m_nRefusals == 0) return FALSE;
    --m_nRefusals;
    return TRUE;
  }
};

int g_MfcUserRefusals = 0;
// What lParam points to depends on the message: the OPENFILENAMEA for WM_INITDIALOG, a
// notification header for WM_NOTIFY. The message must therefore be checked before the cast.
UINT_PTR MfcUserHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_MfcNotes.push_back("user init " + std::to_string(reinterpret_cast<const OPENFILENAMEA*>(lParam)->lCustData));
    return TRUE;
  }
  if (message != WM_NOTIFY) return 0;
  const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
  // The codes are small negative numbers kept in a UINT; the cast prints CDN_INITDONE as -601
  // rather than as a value near four billion.
  g_MfcNotes.push_back("user " + std::to_string(static_cast<int>(code)));
  if (code == CDN_FILEOK && g_MfcUserRefusals > 0) {
    --g_MfcUserRefusals;
    // A dialog hook hands back a notification's result through DWLP_MSGRESULT. The nonzero value
    // there refuses the name, and the TRUE returned below says that the result was set.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  return 0;
}

class MfcFileDialogHookTest : public MfcFileDialogTest {
 protected:
  void SetUp() override {
    // The base goes first, since it installs MfcAnswerFile, which the scripted user then replaces.
    // The base's TearDown removes whichever answerer is set.
    MfcFileDialogTest::SetUp();
    XxxSetCommonDialogAnswerer(MfcScriptedUser, nullptr);
    g_MfcScript.clear();
    g_MfcRound = 0;
    g_MfcNotes.clear();
    g_MfcUserRefusals = 0;
  }
};

TEST_F(MfcFileDialogHookTest, TheHandlersSeeEachNotificationAndARefusedNameKeepsTheDialogOpen) {
  // In an event, true marks a folder change and false a selection. Round one ends with b.scn,
  // which the dialog refuses; round two picks the second file type and chooses "c".
  g_MfcScript = {{true, "b.scn", 0, {{false, "a.scn"}, {true, "C:\\Maps"}, {false, "b.scn"}}},
                 {true, "c", 0, {MfcPickType(2)}}};
  CNotedFileDialog dialog(TRUE, ".scn", nullptr, OFN_HIDEREADONLY,
                          "Vorna Scenarios (.scn)|*.scn|Vorna Campaigns (.cmp)|*.cmp||");
  // Fields of m_ofn set between construction and DoModal take part in the run.
  dialog.m_ofn.lpstrInitialDir = "C:\\Start";
  dialog.m_nRefusals = 1;
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const std::vector<std::string> notes{"init C:\\Start", "name a.scn", "folder C:\\Maps", "name b.scn",
                                       "ok b.scn refused", "type 2", "ok c"};
  EXPECT_EQ(g_MfcNotes, notes);
  EXPECT_EQ(g_MfcRound, 2u);
  // After the run the path is the chosen one with its default extension.
  EXPECT_EQ(dialog.GetPathName(), CString("c.scn"));
  // The folder is known while the dialog is up, as the "init" and "folder" notes show; after the
  // run it is empty.
  EXPECT_EQ(dialog.GetFolderPath(), CString());
  EXPECT_EQ(dialog.m_ofn.lpfnHook, nullptr);
  // The type picked during the run is written back to the caller's structure.
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, 2u);
}

TEST_F(MfcFileDialogHookTest, TheCallersHookGetsEveryMessageAfterTheHandlersAndMayRefuseToo) {
  // Three rounds for two refusals: the class turns down a.scn, the caller's hook turns down b.scn,
  // and c.scn passes both.
  g_MfcScript = {{true, "a.scn", 0, {{false, "a.scn"}}}, {true, "b.scn", 0, {}}, {true, "c.scn", 0, {}}};
  g_MfcUserRefusals = 1;
  CNotedFileDialog dialog(TRUE);
  dialog.m_ofn.lpfnHook = MfcUserHook;
  dialog.m_ofn.lCustData = 41;
  dialog.m_nRefusals = 1;
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const auto code = [](UINT c) { return "user " + std::to_string(static_cast<int>(c)); };
  // The class's refusal ends the note there: the caller's hook never sees
  // that CDN_FILEOK. The caller's own refusal of the next is kept.
  const std::vector<std::string> notes{"user init 41",    "init ",          code(CDN_INITDONE), "name a.scn",
                                       code(CDN_SELCHANGE), "ok a.scn refused", "ok b.scn",        code(CDN_FILEOK),
                                       "ok c.scn",          code(CDN_FILEOK)};
  EXPECT_EQ(g_MfcNotes, notes);
  EXPECT_EQ(dialog.GetPathName(), CString("c.scn"));
  // The caller's hook is its own again, and a second run hooks the same way.
  EXPECT_EQ(dialog.m_ofn.lpfnHook, &MfcUserHook);
  g_MfcNotes.clear();
  // The first run left the round at 3. Without the rewind the scripted user would look past the
  // new one-entry script.
  g_MfcRound = 0;
  g_MfcScript = {{false, "", 0, {}}};
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const std::vector<std::string> cancelled{"user init 41", "init ", code(CDN_INITDONE)};
  EXPECT_EQ(g_MfcNotes, cancelled);
}

}  // namespace
