/*
 * Checks the parts of the trainer that need no running game: the key script parser, the refusal of
 * differing ids, the path of the game beside the trainer, and the window's own record of its
 * style, size, place, face and icon. The script tests feed text to ParseTrainerKeyScript and look
 * at the filled script or at the reason it gives. The window tests build a frmMain on a default
 * lookup, hand it to a CTrainerWindow, call Create before they ask for the handle, and Close at
 * the end.
 */
#include <gtest/gtest.h>

#include "trainer/TrainerProgram.h"

namespace {

// The two lines for tick 70 gather in one list in the order written, {1, 4}, so four key lines
// make three entries. A comment line, an empty line, a trailing comment and a carriage return
// before the line end do not disturb the reading.
TEST(TrainerKeyScript, LinesGiveTheKeysOfTheirTicks) {
  STrainerKeyScript script;
  std::string reason;
  ASSERT_TRUE(ParseTrainerKeyScript("# presses\n60 1\n\n70 1  # again\n70 4\r\n10000000 6\n", &script, &reason))
      << reason;
  // Counted before the lookups below, since operator[] on a map would add a missing tick.
  EXPECT_EQ(script.keys.size(), 3u);
  EXPECT_EQ(script.keys[60], std::vector<int>{1});
  EXPECT_EQ(script.keys[70], (std::vector<int>{1, 4}));
  EXPECT_EQ(script.LastTick(), 10000000);
}

TEST(TrainerKeyScript, BadLinesAreRefusedNamingTheLine) {
  const std::string expected = ": not \"<tick 1 to 10000000> <keypad digit 1 to 6>\"";
  struct SCase {
    const char* text;
    int line;
  };
  const SCase cases[] = {{"10000001 1\n", 1}, {"0 1\n", 1}, {"1 0\n", 1}, {"1 7\n", 1},  {"5 1\n-1 2\n", 2},
                         {"1\n", 1},          {"1 1 1\n", 1}, {"x 1\n", 1}, {"1 12\n", 1}};
  for (const SCase& c : cases) {
    STrainerKeyScript script;
    std::string reason;
    EXPECT_FALSE(ParseTrainerKeyScript(c.text, &script, &reason)) << c.text;
    EXPECT_EQ(reason, "line " + std::to_string(c.line) + expected) << c.text;
  }
}

// The same tick and key are repeated, so the limit counts lines and not distinct ticks. The line
// end after the last line does not count as a line more.
TEST(TrainerKeyScript, LineLimitHoldsAtTheLimitAndRefusesOnePast) {
  std::string text;
  for (std::size_t i = 0; i < kTrainerKeyScriptMaxLines; ++i) text += "1 1\n";
  STrainerKeyScript script;
  std::string reason;
  EXPECT_TRUE(ParseTrainerKeyScript(text, &script, &reason)) << reason;
  text += "1 1\n";
  EXPECT_FALSE(ParseTrainerKeyScript(text, &script, &reason));
  EXPECT_EQ(reason, "more than 10000 lines");
}

// The first two arguments are compared with each other, and so are the last two; one differing
// pair is enough. Equal ids of 0 pass, so root as such is not refused.
TEST(TrainerIds, DifferingRealAndEffectiveIdsAreRefused) {
  EXPECT_EQ(TrainerIdRefusal(1000, 1000, 100, 100), "");
  EXPECT_EQ(TrainerIdRefusal(0, 0, 0, 0), "");
  const std::string refusal =
      "Vorna_Trainer: the real and effective user or group ids differ (a setuid or setgid install); "
      "the trainer runs only with the user's own ids.";
  EXPECT_EQ(TrainerIdRefusal(1000, 0, 100, 100), refusal);
  EXPECT_EQ(TrainerIdRefusal(1000, 1000, 100, 0), refusal);
}

TEST(TrainerIds, TheGameIsTheVornaBesideTheTrainer) {
  const std::string game = GameBesideTrainer();
  // Asserted first, because size() - 6 is unsigned and would wrap on a shorter path, and substr
  // would then throw.
  ASSERT_GE(game.size(), 6u);
  EXPECT_EQ(game.substr(game.size() - 6), "/Vorna");
  EXPECT_EQ(game[0], '/');
}

}  // namespace

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "trainer/TrainerWindow.h"
#include "trainer/frmMain.h"

namespace {

TEST(TrainerWindowRecord, CaptionSizeBorderAndPlaceAreTheForms) {
  frmMain form(modMemory::SGameLookup{});
  CTrainerWindow window(form);
  ASSERT_TRUE(window.Create());
  const HWND hwnd = window.GetWindow();
  char caption[64] = {};
  GetWindowTextA(hwnd, caption, sizeof(caption));
  EXPECT_STREQ(caption, "Mvt v1.2b +4 Resources Trainer");
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  EXPECT_NE(style & static_cast<LONG>(WS_CAPTION), 0);
  EXPECT_NE(style & static_cast<LONG>(WS_MINIMIZEBOX), 0);
  EXPECT_EQ(style & static_cast<LONG>(WS_MAXIMIZEBOX | WS_THICKFRAME), 0);  // fixed single border, no maximise
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, 358);
  EXPECT_EQ(client.bottom - client.top, 237);
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  // For a centred window left + right equals the screen width; the 1 allows for halving an odd
  // remainder. A window 361 wide on a screen of 1024 starts at 331 and ends at 692, a sum of 1023.
  EXPECT_LE(std::abs((outer.left + outer.right) - GetSystemMetrics(SM_CXSCREEN)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - GetSystemMetrics(SM_CYSCREEN)), 1);
  window.Close();
  EXPECT_EQ(window.GetWindow(), nullptr);
}

}  // namespace

#include <vector>

#include "platform/win32/Win32Paint.h"

namespace {

// The form's face as the record paints it, without a display: the
// background picture (its frame, field and signs), the coin on the header
// band and the hot key lines in light text; the coin is the window's icon.
TEST(TrainerWindowRecord, FaceShowsTheBackgroundTheCoinAndTheKeyLines) {
  frmMain form(modMemory::SGameLookup{});
  CTrainerWindow window(form);
  ASSERT_TRUE(window.Create());
  const HWND hwnd = window.GetWindow();
  UpdateWindow(hwnd);
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(hwnd, &pixels, &width, &height));
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The captured picture takes in the border and caption, so client coordinates are shifted by
  // these offsets before they index it.
  const int left = origin.x - outer.left, top = origin.y - outer.top;
  // The lambda below indexes without a bounds check, so a smaller picture must end the test here.
  ASSERT_GE(width, left + kTrainerClientWidth);
  ASSERT_GE(height, top + kTrainerClientHeight);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(top + y) * width + left + x]; };
  const struct {
    const char* what;
    int x, y;
    DWORD colour;
  } kPoints[] = {
      {"frame, top left", 3, 3, 0xC8A050},        {"frame, right", 354, 120, 0xC8A050},
      {"field", 300, 180, 0x1E2A38},              {"header band", 300, 40, 0x2C4460},
      {"foot band", 300, 225, 0x16202C},          {"gold sign", 30, 62, 0xB07818},
      {"mana sign", 31, 122, 0x4090E0},           {"headroom sign", 40, 150, 0x50B060},
      {"coin's corner (header colour)", 12, 12, 0x2C4460},
      {"coin's rim", 12 + 2, 12 + 16, 0xB07818},  {"coin's plus", 12 + 15, 12 + 15, 0x5A3A10},
  };
  for (const auto& point : kPoints) {
    EXPECT_EQ(at(point.x, point.y), point.colour) << point.what << std::hex << " " << at(point.x, point.y);
  }
  // Each key line puts light text on the field beside its sign.
  for (int line = 0; line < 4; ++line) {
    // A pixel counts as light when its low byte is above 0x90; the bare field, 0x1E2A38, has 0x38
    // there and adds nothing.
    int light = 0;
    for (int y = kTrainerFirstLineTop + line * kTrainerLineStep; y < kTrainerFirstLineTop + line * kTrainerLineStep + 16; ++y)
      for (int x = kTrainerLineLeft; x < kTrainerLineLeft + 120; ++x) light += (at(x, y) & 0xFF) > 0x90 ? 1 : 0;
    EXPECT_GT(light, 20) << "line " << line;
  }
  // The coin is the window's icon, big and small.
  const LRESULT big = SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0);
  EXPECT_NE(big, 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0), big);
  window.Close();
}

}  // namespace
