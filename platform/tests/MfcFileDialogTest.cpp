// The file dialog: the filter's parts, the default extension, the flags
// and the chosen path as the common-dialog answerer gives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/MfcFileDialog.h"

namespace {

struct SMfcSeen {
  std::vector<std::string> filterParts;
  std::string initial;
  DWORD dwFlags = 0;
  bool bOpen = false;
};
SMfcSeen g_MfcSeen;
const char* g_pszMfcAnswer = nullptr;

SXxxCommonDialogAnswer MfcAnswerFile(void*, EXxxCommonDialog kind, const OPENFILENAMEA* file, const CHOOSECOLORA*) {
  g_MfcSeen = SMfcSeen{};
  g_MfcSeen.bOpen = kind == EXxxCommonDialog::Open;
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
  void TearDown() override {
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetCommonDialogLogger(nullptr, nullptr);
    g_pszMfcAnswer = nullptr;
  }
};

TEST_F(MfcFileDialogTest, ASaveDialogGetsTheFilterAndAddsTheDefaultExtension) {
  g_pszMfcAnswer = "C:\\Campaigns\\First";
  CFileDialog dialog(FALSE, ".cmp", "old.cmp", OFN_OVERWRITEPROMPT, "Vorna Campaign Files (.cmp)|*.cmp||");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(g_MfcSeen.bOpen);
  EXPECT_EQ(g_MfcSeen.filterParts, (std::vector<std::string>{"Vorna Campaign Files (.cmp)", "*.cmp"}));
  EXPECT_EQ(g_MfcSeen.initial, "old.cmp");
  EXPECT_EQ(g_MfcSeen.dwFlags, OFN_OVERWRITEPROMPT);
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
  EXPECT_EQ(g_MfcSeen.initial, "");
  EXPECT_EQ(dialog.GetPathName(), CString("units.gobj"));
  g_pszMfcAnswer = nullptr;
  CFileDialog cancelled(TRUE);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_TRUE(g_MfcSeen.filterParts.empty());
  // A path longer than the dialog's buffer is refused, never cut.
  const std::string longPath(MAX_PATH * 4 + 10, 'a');
  g_pszMfcAnswer = longPath.c_str();
  CFileDialog tooLong(TRUE);
  EXPECT_EQ(tooLong.DoModal(), IDCANCEL);
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

}  // namespace
