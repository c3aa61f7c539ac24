// The about box on the headless records: its texts with and without the
// program's version block, the notice's font and closing by OK and Escape.
#include <gtest/gtest.h>

#include <string>

#include "editor/shell/AboutBox.h"
#include "editor/shell/EditorMain.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"

namespace {

struct SAboutSeen {
  bool ran = false;
  std::string texts[4];
  bool noticeHasFont = false;
  bool escape = false;
};

void ReadAbout(void* context) {
  auto* seen = static_cast<SAboutSeen*>(context);
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || seen->ran) return;
  seen->ran = true;
  for (int i = 0; i < 4; ++i) {
    char text[256] = "";
    GetDlgItemTextA(dialog, kAboutDescription + i, text, sizeof text);
    seen->texts[i] = text;
  }
  seen->noticeHasFont = SendDlgItemMessageA(dialog, kAboutNotice, WM_GETFONT, 0, 0) !=
                        SendDlgItemMessageA(dialog, kAboutDescription, WM_GETFONT, 0, 0);
  if (seen->escape)
    XxxTestKey(VK_ESCAPE);
  else
    SendDlgItemMessageA(dialog, IDCANCEL, BM_CLICK, 0, 0);
}

SAboutSeen RunAbout(bool escape) {
  SAboutSeen seen;
  seen.escape = escape;
  XxxSetPumpHook(ReadAbout, &seen);
  ShowAboutBox(nullptr);
  XxxSetPumpHook(nullptr, nullptr);
  return seen;
}

TEST(AboutBox, WithoutAVersionBlockTheTextsKeepTheirResourceWording) {
  XxxSetProgramVersionStrings({});
  const SAboutSeen seen = RunAbout(false);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.texts[0], "FileDescription");
  EXPECT_EQ(seen.texts[1], "FileVersion");
  EXPECT_EQ(seen.texts[2], "LegalCopyright");
  EXPECT_TRUE(seen.noticeHasFont);
}

TEST(AboutBox, TheVersionBlockGivesTheDescriptionTheCopyrightAndTheFormattedVersion) {
  EditorRegisterVersionStrings();
  const SAboutSeen seen = RunAbout(true);
  XxxSetProgramVersionStrings({});
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.texts[0], kEditorTitle);
  EXPECT_EQ(seen.texts[1], "1.0b.743");
  EXPECT_EQ(seen.texts[2], "Copyright (C) Duskmere. All rights reserved.");
}

TEST(AboutBox, TheNoticeFontIsSevenPointsAtTheDisplaysPixelsPerInch) {
  EXPECT_EQ(AboutNoticeFontHeight(96), -9);
  EXPECT_EQ(AboutNoticeFontHeight(72), -7);
  EXPECT_EQ(AboutNoticeFontHeight(120), -12);
}

}  // namespace
