// The program on a real display (Xvfb with Mesa in CI): the splash window's
// pixels, and a whole run that opens on the main menu, whose buttons are
// probed on the screen and whose "Quit" is clicked through the X test
// extension. Skipped without a display or without the X libraries.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "StartupTestSupport.h"
#include "game/phases/StartupScreens.h"
#include "game/tests/XDisplayProbe.h"
#include "platform/d3d9/D3D9Backend.h"

namespace {

class VornaWindow : public StartupTest {};

TEST_F(VornaWindow, TheSplashShowsItsPictureInTheMiddleOfTheScreen) {
  CXDisplayProbe x;
  if (!x.Ready()) GTEST_SKIP() << "no display or no X libraries";
  const EXxxD3DBackend before = XxxGetD3DBackend();
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  ShowSplashScreen(VornaBuildPath("/").c_str());
  ASSERT_TRUE(IsSplashScreenShown());
  // The picture the build makes beside the program (data/Splash.picture.txt):
  // a gold border of 6 pixels, the emblem's red shield about (112, 176) on
  // the left, the dark blue ground; centred on the screen.
  const int left = (x.ScreenWidth() - 460) / 2, top = (x.ScreenHeight() - 336) / 2;
  EXPECT_TRUE(x.WaitFor(left + 112, top + 176, 0x96221E, 10)) << std::hex << x.Pixel(left + 112, top + 176);
  EXPECT_EQ(x.Pixel(left, top), 0xC8A040u);
  EXPECT_EQ(x.Pixel(left + 459, top + 335), 0xC8A040u);
  EXPECT_EQ(x.Pixel(left + 20, top + 20), 0x0E1428u);
  CloseSplashScreen();
  CloseSplashScreen();
  XxxSetD3DBackend(before);
}

TEST_F(VornaWindow, TheProgramOpensOnTheMainMenuAndQuitEndsIt) {
  CXDisplayProbe x;
  if (!x.Ready()) GTEST_SKIP() << "no display or no X libraries";
  // The probes follow the menu's layout for a screen of 1280 x 1024.
  if (x.ScreenWidth() < 1280 || x.ScreenHeight() < 1024) GTEST_SKIP() << "the screen is smaller than 1280 x 1024";
  const std::string work = m_folder + "/work";
  std::filesystem::create_directories(work);
  const pid_t child = StartVornaInFolder(work, VORNA_BUILD_DIR);
  ASSERT_GT(child, 0);
  // The buttons of data/gui/Menus/MainMenu.xml: 200 x 40 at x 540, y 400,
  // 460 and 520, gold on the dark blue screen; probed left of their texts.
  int left = 0, top = 0;
  bool shown = false;
  for (int i = 0; i < 1200 && !shown; ++i) {
    shown = x.FindWindow(1280, 1024, left, top);
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(shown) << "no window";
  // The menu is up once the middle of the screen has the screen's colour.
  const bool menu = x.WaitFor(left + 640, top + 330, 0x182838, 120);
  EXPECT_TRUE(menu) << std::hex << x.Pixel(left + 640, top + 330);
  SCOPED_TRACE("window at " + std::to_string(left) + ", " + std::to_string(top));
  // The picture may sit a little lower in the window than its layout says
  // (the window's frame on some servers): the first button's top edge
  // gives the shift.
  int shift = -1;
  if (menu) {
    for (int y = 380; y < 460 && shift < 0; ++y) {
      if (x.Pixel(left + 640, top + y) != 0x182838u) shift = y - 400;
    }
    EXPECT_GE(shift, 0) << "no button below the title";
  }
  if (shift >= 0) {
    const int y0 = top + shift;
    const unsigned long skirmish = x.Pixel(left + 570, y0 + 420);
    EXPECT_EQ(x.Pixel(left + 570, y0 + 480), skirmish);
    EXPECT_EQ(x.Pixel(left + 570, y0 + 540), skirmish);
    EXPECT_GT((skirmish >> 16) & 0xFF, (skirmish & 0xFF) + 0x40) << std::hex << skirmish;  // gold
    // Between and beside the buttons, the screen.
    EXPECT_EQ(x.Pixel(left + 570, y0 + 450), 0x182838u);
    EXPECT_EQ(x.Pixel(left + 520, y0 + 420), 0x182838u);
  }
  // "Quit", clicked again every few seconds while the program runs: a
  // frame of the menu may be on the screen before the title screens end.
  int status = -1;
  for (int i = 0; i < 900; ++i) {
    if (shift >= 0 && i % 50 == 0) x.Click(left + 640, top + shift + 600);
    int raw = 0;
    if (waitpid(child, &raw, WNOHANG) == child) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (status == -1) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  EXPECT_EQ(status, 0);
  const std::string log = StartupReadFile(VornaLogIn(work));
  EXPECT_EQ(log.find("Main exception"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_NE(log.find("Step: Main menu loop (initial)"), std::string::npos) << log.substr(0, 3000);
}

}  // namespace
