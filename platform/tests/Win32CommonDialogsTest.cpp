/*
 * Runs the open, save and colour dialogs without a user: an installed answerer supplies the choice
 * and a logger keeps the line written about it. A test fills the shared answer, calls the dialog
 * function, then checks the result, the caller's record, the extended error and the log. The
 * answer must be set before the call, because the answerer is asked during it.
 */
#include "platform/win32/Win32CommonDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

SXxxCommonDialogAnswer g_Answer;
EXxxCommonDialog g_Kind = EXxxCommonDialog::Open;
SXxxCommonDialogAnswer Answer(void*, EXxxCommonDialog kind, const OPENFILENAMEA*, const CHOOSECOLORA*) {
  // The kind is kept so that a test can tell which dialog function asked.
  g_Kind = kind;
  return g_Answer;
}
std::vector<std::string> g_DialogLog;
void KeepDialogLog(void*, LPCSTR line) { g_DialogLog.push_back(line); }

class Win32CommonDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_DialogLog.clear();
    XxxSetCommonDialogAnswerer(Answer, nullptr);
    XxxSetCommonDialogLogger(KeepDialogLog, nullptr);
  }
  void TearDown() override {
    // The answerer and logger are set for the whole process, so they are taken out again before
    // another test runs.
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetCommonDialogLogger(nullptr, nullptr);
  }
};

TEST_F(Win32CommonDialogsTest, TheAnswerersPathComesBackInTheCallersBufferOrFailsWhenItDoesNotFit) {
  const std::string path = "C:\\Maps\\island.scn";  // 18 characters
  g_Answer = SXxxCommonDialogAnswer{true, path, 0};
  struct Case {
    DWORD size;
    BOOL result;
    DWORD error;
  };
  // The size counts the terminating null, so 18 characters need 19 and a size of 18 fails by one.
  // A size of 2 just holds the WORD that reports the size needed.
  const Case cases[] = {{19, TRUE, 0}, {18, FALSE, FNERR_BUFFERTOOSMALL}, {2, FALSE, FNERR_BUFFERTOOSMALL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The buffer is longer than any size given and filled with 'x', so a write past nMaxFile shows
    // up.
    std::vector<char> buffer(32, 'x');
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.lpstrFile = buffer.data();
    request.nMaxFile = c.size;
    request.lpstrTitle = "Open scenario";
    EXPECT_EQ(GetOpenFileNameA(&request), c.result);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    if (c.result) {
      EXPECT_STREQ(buffer.data(), path.c_str());
      // "C:\Maps\" is 8 characters, so the name starts at 8. "island." adds 7, which puts the
      // extension at 15.
      EXPECT_EQ(request.nFileOffset, 8);
      EXPECT_EQ(request.nFileExtension, 15);
    } else {
      WORD needed = 0;
      std::memcpy(&needed, buffer.data(), 2);
      EXPECT_EQ(needed, 19);
      // Nothing past the size given.
      for (size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 'x') << i;
    }
  }
  EXPECT_EQ(g_DialogLog.front(), "GetOpenFileName \"Open scenario\" -> C:\\Maps\\island.scn");
}

TEST_F(Win32CommonDialogsTest, ACancelAMissingFileAndABadRecordAreTold) {
  char buffer[64] = "";
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.lpstrFile = buffer;
  request.nMaxFile = sizeof buffer;
  // A default answer means cancel. The extended error stays 0, which tells a cancel from a failed
  // call.
  g_Answer = SXxxCommonDialogAnswer{};
  EXPECT_FALSE(GetSaveFileNameA(&request));
  EXPECT_EQ(g_Kind, EXxxCommonDialog::Save);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(g_DialogLog.back(), "GetSaveFileName \"\" -> cancel");
  g_Answer = SXxxCommonDialogAnswer{true, "/no/such/folder/file.scn", 0};
  // With this flag a chosen path that does not exist ends like a cancel: FALSE and no error.
  request.Flags = OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  request.lStructSize = sizeof request - 4;
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  // Without an answerer every dialog is cancelled.
  XxxSetCommonDialogAnswerer(nullptr, nullptr);
  request.lStructSize = sizeof request;
  request.Flags = 0;
  EXPECT_FALSE(GetOpenFileNameA(&request));
}

TEST_F(Win32CommonDialogsTest, TheChosenColourComesBack) {
  CHOOSECOLORA request{};
  request.lStructSize = sizeof request;
  request.rgbResult = RGB(1, 2, 3);
  g_Answer = SXxxCommonDialogAnswer{true, "", RGB(10, 20, 30)};
  ASSERT_TRUE(ChooseColorA(&request));
  EXPECT_EQ(g_Kind, EXxxCommonDialog::Colour);
  EXPECT_EQ(request.rgbResult, RGB(10, 20, 30));
  // A COLORREF keeps red in its lowest byte: 30, 20, 10 for blue, green, red are 1E, 14, 0A.
  EXPECT_EQ(g_DialogLog.back(), "ChooseColor -> 0x001E140A");
  g_Answer = SXxxCommonDialogAnswer{};
  EXPECT_FALSE(ChooseColorA(&request));
  // A cancelled dialog leaves the caller's earlier colour in place.
  EXPECT_EQ(request.rgbResult, RGB(10, 20, 30));
}

}  // namespace
