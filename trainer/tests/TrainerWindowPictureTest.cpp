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
  char name[] = "trainer_tests";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(window.Open(1, argv));
  XxxDesktopSettle(30);
  const std::string shot = std::string(VORNA_BUILD_DIR) + "/trainer-window." + std::to_string(getpid()) + ".tga";
  const bool taken = XxxDesktopScreenshot(window.GetWindow(), shot.c_str());
  window.Close();
  ASSERT_TRUE(taken);
  SGoldenPicture shown;
  ASSERT_TRUE(GoldenReadTga(shot, &shown));
  std::remove(shot.c_str());
  ASSERT_EQ(shown.width, kTrainerClientWidth);
  ASSERT_EQ(shown.height, kTrainerClientHeight);
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/trainer/tests/fixtures/TrainerWindow.tga";
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure = GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden", "TrainerWindow");
  EXPECT_TRUE(failure.empty()) << failure;
#endif
}

}  // namespace
