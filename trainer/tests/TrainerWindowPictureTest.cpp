// The trainer's window on the display: its client area as the X server
// shows it matches the reference picture (trainer/tests/fixtures/, made
// once and looked at; VORNA_EDITOR_GOLDEN_REMAKE=1 writes it again instead
// of comparing).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/win32/Win32Windows.h"
#if VORNA_TRAINER_TEST_DESKTOP
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#endif
#include "trainer/TrainerWindow.h"
#include "trainer/frmMain.h"

namespace {

TEST(TrainerWindowPicture, TheWindowOnTheScreenMatchesItsReferencePicture) {
#if !VORNA_TRAINER_TEST_DESKTOP
  GTEST_SKIP() << "the build has no desktop presenter";
#else
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  frmMain form(modMemory::SGameLookup{});
  CTrainerWindow window(form);
  // argv takes pointers to writable characters and ends with a null pointer, hence the local array
  // instead of a literal.
  char name[] = "trainer_tests";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(window.Open(1, argv));
  // The shot takes what the display shows, so the window gets time to appear and paint first.
  XxxDesktopSettle(30);
  // The process id in the name keeps test programs that run at the same time from overwriting each
  // other's shot.
  const std::string shot = std::string(VORNA_BUILD_DIR) + "/trainer-window." + std::to_string(getpid()) + ".tga";
  const bool taken = XxxDesktopScreenshot(window.GetWindow(), shot.c_str());
  // A failed ASSERT returns from the test at once, so the window is closed before the result is
  // checked.
  window.Close();
  ASSERT_TRUE(taken);
  SGoldenPicture shown;
  ASSERT_TRUE(GoldenReadTga(shot, &shown));
  // Reached only after a successful read; a shot that cannot be read stays in the build folder.
  std::remove(shot.c_str());
  ASSERT_EQ(shown.width, kTrainerClientWidth);
  ASSERT_EQ(shown.height, kTrainerClientHeight);
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/trainer/tests/fixtures/TrainerWindow.tga";
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  // Only the exact value "1" writes the reference. The size checks come first, so a shot of the
  // wrong size cannot replace it, and the test ends as skipped because nothing was compared.
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure = GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden", "TrainerWindow");
  EXPECT_TRUE(failure.empty()) << failure;
#endif
}

// The window on the display shows the form's coin as its icon.
TEST(TrainerWindowPicture, TheWindowOnTheScreenShowsTheCoinAsItsIcon) {
#if !VORNA_TRAINER_TEST_DESKTOP
  GTEST_SKIP() << "the build has no desktop presenter";
#else
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  frmMain form(modMemory::SGameLookup{});
  CTrainerWindow window(form);
  char name[] = "trainer_tests";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(window.Open(1, argv));
  XxxDesktopSettle(5);
  // GetIcon belongs to top-level windows; the cast gives null both for another kind of window and
  // for no window at all.
  auto* shown = dynamic_cast<wxTopLevelWindow*>(XxxWxWindowOf(window.GetWindow()));
  ASSERT_NE(shown, nullptr);
  const wxIcon icon = shown->GetIcon();
  ASSERT_TRUE(icon.IsOk());
  wxBitmap bitmap;
  bitmap.CopyFromIcon(icon);
  // The image holds its own copy of the pixels, so the window can be closed before they are
  // checked.
  const wxImage image = bitmap.ConvertToImage();
  window.Close();
  ASSERT_EQ(image.GetWidth(), kTrainerIconSize);
  ASSERT_EQ(image.GetHeight(), kTrainerIconSize);
  // The first three points are the coin's corner, rim and plus that the face test reads at an
  // offset of 12, 12. The corner has the header band's colour, 0x2C4460, split here into its three
  // bytes.
  const struct {
    int x, y;
    unsigned char r, g, b;
  } kPoints[] = {{0, 0, 0x2C, 0x44, 0x60}, {2, 16, 0xB0, 0x78, 0x18}, {15, 15, 0x5A, 0x3A, 0x10}, {24, 20, 0xE8, 0xB8, 0x30}};
  for (const auto& point : kPoints) {
    EXPECT_EQ(image.GetRed(point.x, point.y), point.r) << point.x << " " << point.y;
    EXPECT_EQ(image.GetGreen(point.x, point.y), point.g) << point.x << " " << point.y;
    EXPECT_EQ(image.GetBlue(point.x, point.y), point.b) << point.x << " " << point.y;
  }
#endif
}

}  // namespace
