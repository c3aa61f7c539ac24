// The editing objects the trigger editor's dialogs share (the font set and
// the row of line words), and the data folder the data file choice is made
// relative to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "editor/controls/DataFileDialog.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerSharedEditing.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerPathSettings.h"
#include "platform/mfc/MfcApp.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Files.h"

namespace {

// Runs one life cycle in order: clear, create, create again, attach the row, destroy, destroy
// twice, and remake the row alone. The objects are shared by the whole process, so each step
// depends on the state the one before left behind.
TEST(TriggerSharedEditingTest, TheFontSetIsMadeOnceAndGoesWithTheRowsWindows) {
  // The expected heights are those of an 8 point font, rounded to the nearest pixel and negated: 8
  // * 96 / 72 = 10.67 gives -11, 8 * 120 / 72 = 13.33 gives -13, and 72 dpi gives -8.
  EXPECT_EQ(TriggerSharedFontHeight(96), -11);
  EXPECT_EQ(TriggerSharedFontHeight(120), -13);
  EXPECT_EQ(TriggerSharedFontHeight(72), -8);
  // (A dialog opened before may have made them.)
  DestroySharedEditingObjects();
  ASSERT_EQ(GetTriggerSharedFont(0), nullptr);

  CreateSharedEditingObjects();
  // A set drops equal handles, so its size of 4 shows that no two indexes share a font.
  std::set<HFONT> fonts;
  for (int i = 0; i < kTriggerSharedFontCount; ++i) {
    ASSERT_NE(GetTriggerSharedFont(i), nullptr) << i;
    fonts.insert(GetTriggerSharedFont(i));
  }
  EXPECT_EQ(fonts.size(), 4u);
  // An index just outside either end of the range gives null instead of a neighbouring font.
  EXPECT_EQ(GetTriggerSharedFont(-1), nullptr);
  EXPECT_EQ(GetTriggerSharedFont(kTriggerSharedFontCount), nullptr);
  const HFONT first = GetTriggerSharedFont(0);
  // A second create must keep the handles, because windows may already have been given them.
  CreateSharedEditingObjects();
  EXPECT_EQ(GetTriggerSharedFont(0), first);

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr));
  parent.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(first), FALSE);
  LineWordEditor& row = TheLineWordEditor();
  row.Create(&parent);
  ASSERT_TRUE(row.IsCreated());
  // The handle is taken now because the row gives up its windows below, and IsWindow needs the old
  // value to show that the window itself is gone.
  const HWND word = row.GetWordWindow(0)->GetSafeHwnd();

  DestroySharedEditingObjects();
  EXPECT_EQ(GetTriggerSharedFont(0), nullptr);
  EXPECT_FALSE(row.IsCreated());
  EXPECT_FALSE(::IsWindow(word));
  EXPECT_EQ(row.GetParent(), nullptr);
  // A second destroy finds nothing; the next dialog makes them again.
  DestroySharedEditingObjects();
  // The row is created here without a call to CreateSharedEditingObjects first.
  row.Create(&parent);
  EXPECT_TRUE(row.IsCreated());
  DestroySharedEditingObjects();
  parent.DestroyWindow();
  XxxMfcFreeTemporaryObjects();
}

TEST(TriggerDataFolderTest, TheFolderAsGivenFindsTheFilesAndItsLowerCaseFormOnlyCompares) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vorna-trigfolder-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Data" / "Maps" / "Sub");
  std::ofstream(root / "Data" / "Maps" / "Sub" / "Intro.TRIG") << "x";
  // The literal holds two backslashes between Data and Maps. The getter returns both, while the
  // comparison key has one, in lower case, and leaves the forward slash as it is.
  const std::string given = root.string() + "/Data\\\\Maps";
  // The object is a temporary, so the folder read back on the next line has outlived it.
  TriggerEditorData(false).SetDataFolder(given.c_str());
  EXPECT_EQ(GetTriggerDataFolder(), given);
  EXPECT_EQ(TriggerPathSettings::GetDataFolderKey(),
            TriggerPathSettings::ComparisonForm(root.string()) + "/data\\maps");
  // The file layer opens the folder through the given spelling.
  std::string resolved;
  EXPECT_TRUE(XxxResolvePath(GetTriggerDataFolder().c_str(), &resolved));
  EXPECT_EQ(resolved, (root / "Data" / "Maps").string());
  std::string below;
  // The path is spelt in a different case from the folders on disk, and the part below comes back
  // in lower case with backslashes.
  ASSERT_TRUE(
      DataFilePathBelow(GetTriggerDataFolder(), (root / "DATA" / "maps" / "SUB" / "intro.trig").string(), &below));
  EXPECT_EQ(below, "sub\\intro.trig");
  EXPECT_FALSE(DataFilePathBelow(GetTriggerDataFolder(), (root / "Data" / "Other.trig").string(), &below));
  // The folder setting would otherwise stay set for later tests and name a directory that is about
  // to be removed.
  SetTriggerDataFolder(nullptr);
  std::filesystem::remove_all(root);
}

}  // namespace
