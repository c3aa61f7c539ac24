// The program on a real display (Xvfb with Mesa in CI): the main menu's
// "Skirmish" starts the sample skirmish behind the load screen (a click
// after the load goes on), whose server frames run under the in-game
// loop; closing the window shows the exit box, and its first button ends
// the program with status 0. Skipped without a display or
// without the X libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "VornaTestPaths.h"
#include "game/tests/XDisplayProbe.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The menu's screen colour and its "Skirmish" button (data/gui/Menus).
constexpr unsigned long kScreenColour = 0x182838;
// The load screen's map description pane (data/gui/Load), where the menu's
// title stood.
constexpr unsigned long kLoadPaneColour = 0x101820;

TEST(GameUiWindow, SkirmishFromTheMenuRunsUntilTheExitBoxEndsTheProgram) {
  CXDisplayProbe x;
  if (!x.Ready()) GTEST_SKIP() << "no display or no X libraries";
  if (x.ScreenWidth() < 1280 || x.ScreenHeight() < 1024) GTEST_SKIP() << "the screen is smaller than 1280 x 1024";
  if (!x.CanCountPictures()) GTEST_SKIP() << "the display does not report drawing (no DAMAGE extension)";
  const std::string work = ::testing::TempDir() + "gameui_window_" + std::to_string(getpid());
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const pid_t child = StartVornaInFolder(work, VORNA_BUILD_DIR);
  ASSERT_GT(child, 0);
  const auto finish = [&]() {
    for (int i = 0; i < 300; ++i) {
      int raw = 0;
      if (waitpid(child, &raw, WNOHANG) == child) return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  };
  // The menu, then its first button's top edge (the picture may sit a
  // little lower than its layout on some servers).
  const bool menu = x.WaitFor(640, 330, kScreenColour, 120);
  int shift = -1;
  for (int y = 380; menu && y < 460 && shift < 0; ++y) {
    if (x.Pixel(640, y) != kScreenColour) shift = y - 400;
  }
  if (!menu || shift < 0) {
    x.CloseWindows();
    finish();
    FAIL() << "no main menu";
  }
  x.Click(640, shift + 420);
  // The load screen (its dark map pane where the menu's title stood)
  // waits for a key or a click once the game has loaded: clicks below the
  // pane go on. Then the game runs a while, however slowly the machine
  // runs it: its world shows (the menu's and the load screen's colours and
  // then the loading's black leave the points above and below the
  // buttons), then the window shows 30 pictures of it, each at least one
  // pass of the game's loop (and a server frame while a pass takes longer
  // than a frame), during a second at least (30 frames at the server's rate
  // while the passes are quicker).
  bool loadScreen = false, world = false;
  for (int i = 0; i < 1200 && !world; ++i) {
    const unsigned long p = x.Pixel(640, 330), q = x.Pixel(640, 600);
    world = p != kScreenColour && p != kLoadPaneColour && p != 0 && p != ~0ul && q != kScreenColour;
    if (p == kLoadPaneColour) {
      loadScreen = true;
      if (i % 3 == 0) x.Click(640, 600);
    }
    if (!world) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(loadScreen) << "no load screen";
  EXPECT_TRUE(world) << "no world behind the load screen";
  const auto shown = std::chrono::steady_clock::now();
  x.CountPictures(1280, 1024, 30, 120);
  std::this_thread::sleep_until(shown + std::chrono::seconds(1));
  // The close request then shows the exit box over the world: its buttons
  // are the first gold pixels below the box's text that were far from
  // their colour before the box (the world's ground is green, its red well
  // below its green).
  const auto gold = [](unsigned long p) {
    const unsigned long r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 0xB0 && g > 0x80 && r > b + 0x60 && r + 0x10 > g;
  };
  const auto far = [](unsigned long p, unsigned long q) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF);
      most = std::max(most, d < 0 ? -d : d);
    }
    return most > 0x30;
  };
  std::vector<unsigned long> before;
  for (int y = shift + 520; y < shift + 640; y += 2)
    for (int bx = 380; bx < 640; bx += 4) before.push_back(x.Pixel(bx, y));
  ASSERT_GE(x.CloseWindows(), 1);
  // The first button is the left one of the box's row.
  int buttonX = -1, buttonY = -1;
  for (int i = 0; i < 100 && buttonY < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::size_t k = 0;
    for (int y = shift + 520; y < shift + 640 && buttonY < 0; y += 2) {
      for (int bx = 380; bx < 640 && buttonY < 0; bx += 4, ++k) {
        const unsigned long p = x.Pixel(bx, y);
        // A button is a gold block (130 x 30 pixels): the box's gold frame
        // and the rule under its text are lines.
        if (gold(p) && far(p, before[k]) && gold(x.Pixel(bx + 20, y + 10)) && gold(x.Pixel(bx + 40, y + 20))) {
          buttonX = bx, buttonY = y;
        }
      }
    }
  }
  EXPECT_GE(buttonY, 0) << "no exit box";
  if (buttonY >= 0) x.Click(buttonX + 8, buttonY + 6);
  const int status = finish();
  EXPECT_EQ(status, 0) << "the exit box's first button clicked at " << buttonX + 8 << ", " << buttonY + 6;
  const std::string log = ReadFile(VornaLogIn(work));
  EXPECT_NE(log.find("Step: ui::globals::EnterGameUi"), std::string::npos) << log.substr(0, 3000);
  std::smatch match;
  const std::regex end("GameUI::EndGameUi: end code 6 after ([0-9]+) passes, server frame ([0-9]+)");
  ASSERT_TRUE(std::regex_search(log, match, end)) << log.substr(0, 3000);
  EXPECT_GT(std::stol(match[1]), 10);
  EXPECT_GT(std::stol(match[2]), 10);
  EXPECT_EQ(log.find("Main exception"), std::string::npos) << log;
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
}

}  // namespace
