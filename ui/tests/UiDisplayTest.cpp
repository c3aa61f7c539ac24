// The fonts chosen by language (with the fall-back to English) and the
// display mode handed to the GUI, both on recording stand-ins of the GUI.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/Console.h"
#include "platform/win32/Win32Windows.h"
#include "ui/UiDisplay.h"

namespace {

// Checks which font files a language loads and in what order, and which arguments ApplyDisplayMode
// hands to the GUI. Both go through replaceable functions, so the fixtures install recorders that
// log the calls in globals and return a result chosen by the test. The mode tests supply their
// input through console variables and a simulated screen size. The logs outlive a single call, so
// loops that compare them clear them for each case.
std::vector<std::string> g_FontFiles;
// A path listed here is still recorded but reported as unreadable, which is how a test brings
// about a fall-back.
std::set<std::string> g_Unreadable;

bool RecordFontFile(const char* path) {
  g_FontFiles.push_back(path);
  return g_Unreadable.count(path) == 0;
}

struct SModeCall {
  int width, height;
  bool fullScreen;
  int depth, multiSample;
  bool vSync, capture;
};
std::vector<SModeCall> g_ModeCalls;
DWORD g_dwModeResult = 0;

DWORD RecordMode(INT width, INT height, bool fullScreen, INT depth, INT multiSample, bool vSync, bool capture) {
  g_ModeCalls.push_back({width, height, fullScreen, depth, multiSample, vSync, capture});
  return g_dwModeResult;
}

class UiFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_FontFiles.clear();
    g_Unreadable.clear();
    ui::SetFontFileLoader(&RecordFontFile);
  }
  // Null gives up the recorder, so fonts loaded after this test do not end up in its log.
  void TearDown() override { ui::SetFontFileLoader(nullptr); }
};

constexpr const char* kEng = "Gui\\Fonts_Unicode_Eng.xml";
constexpr const char* kSpecial = "Gui\\SpecialChars.xml";

// 1028 and 2052 share one file. The special characters come last in both runs; when the language's
// own file fails, the English one is tried in between, which makes three paths instead of two.
TEST_F(UiFontsTest, EachLanguageTriesItsFileThenEnglishThenTheSpecialCharacters) {
  const struct {
    LANGID langId;
    const char* first;
  } cases[] = {
      {1028, "Gui\\Fonts_0404.xml"},        {2052, "Gui\\Fonts_0404.xml"},
      {1029, "Gui\\Fonts_Unicode_HPC.xml"}, {1038, "Gui\\Fonts_Unicode_HPC.xml"},
      {1045, "Gui\\Fonts_Unicode_HPC.xml"}, {1031, "Gui\\Fonts_Unicode_Eur.xml"},
      {1036, "Gui\\Fonts_Unicode_Eur.xml"}, {1040, "Gui\\Fonts_Unicode_Eur.xml"},
      {3082, "Gui\\Fonts_Unicode_Eur.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.langId);
    g_FontFiles.clear();
    g_Unreadable.clear();
    ui::LoadFontsForLanguage(c.langId);
    EXPECT_EQ(g_FontFiles, (std::vector<std::string>{c.first, kSpecial}));
    // The language's file cannot be read: English takes its place.
    g_FontFiles.clear();
    g_Unreadable.insert(c.first);
    ui::LoadFontsForLanguage(c.langId);
    EXPECT_EQ(g_FontFiles, (std::vector<std::string>{c.first, kEng, kSpecial}));
  }
}

// The English file is marked unreadable, yet it appears once: it has no further fall-back, and the
// special characters are still loaded after it.
TEST_F(UiFontsTest, EnglishAndUnknownLanguagesLoadTheEnglishFileOnly) {
  for (LANGID langId : {1033, 2057, 1041, 0, 65535}) {
    SCOPED_TRACE(langId);
    g_FontFiles.clear();
    g_Unreadable = {kEng};
    ui::LoadFontsForLanguage(langId);
    EXPECT_EQ(g_FontFiles, (std::vector<std::string>{kEng, kSpecial}));
  }
}

// A failure does not stop the sequence: each of the three files is tried once, in order, and none
// is retried.
TEST_F(UiFontsTest, TheSpecialCharactersHaveNoReplacement) {
  g_Unreadable = {"Gui\\Fonts_Unicode_Eur.xml", kEng, kSpecial};
  ui::LoadFontsForLanguage(1031);
  EXPECT_EQ(g_FontFiles, (std::vector<std::string>{"Gui\\Fonts_Unicode_Eur.xml", kEng, kSpecial}));
}

class UiDisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    g_ModeCalls.clear();
    g_dwModeResult = 0;
    ui::SetDisplayModeSetter(&RecordMode);
  }
  void TearDown() override {
    // The screen size is global and one test shrinks it. Left small, it would turn the windows
    // that other tests expect into full screen.
    XxxSetHeadlessScreenSize(1920, 1080);
    ui::SetDisplayModeSetter(nullptr);
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
  }
  // Returns void because the ASSERT macros need it; a failure ends this helper but not the test
  // that called it.
  static void Variable(const char* name, const char* value) {
    int index = 0;
    g_pConsole->RegisterVariable(name, value, 0, nullptr, nullptr, &index);
    ASSERT_GT(index, 0) << name;
  }
};

// Three widths have a height of their own. The others tried here are passed on with height 0, and
// the call still counts as a success.
TEST_F(UiDisplayModeTest, TheHeightBelongsToTheWidth) {
  const struct {
    int width, height;
  } cases[] = {{800, 600}, {1024, 768}, {1280, 1024}, {1152, 0}, {640, 0}, {1600, 0}};
  for (const auto& c : cases) {
    g_ModeCalls.clear();
    EXPECT_TRUE(ui::ApplyDisplayMode(c.width));
    ASSERT_EQ(g_ModeCalls.size(), 1u);
    EXPECT_EQ(g_ModeCalls[0].width, c.width);
    EXPECT_EQ(g_ModeCalls[0].height, c.height) << c.width;
  }
}

// Depth and multisampling are handed over as numbers, while full screen, vertical sync and capture
// become flags for which nonzero means on: capture 2 and sync 7 both arrive as true.
TEST_F(UiDisplayModeTest, WidthZeroReadsTheResolutionAndTheSettingsArePassedAsRead) {
  Variable("ui_Resolution", "1024");
  Variable("gfx_Multisample", "4");
  Variable("gfx_Depth", "24");
  Variable("gfx_UseVSync", "0");
  Variable("gfx_AllowCapture", "2");
  Variable("ui_FullScreen", "1");
  EXPECT_TRUE(ui::ApplyDisplayMode(0));
  ASSERT_EQ(g_ModeCalls.size(), 1u);
  // Refers into the log, so it holds only until the next ApplyDisplayMode appends a call; the
  // checks after that index the log again.
  const SModeCall& call = g_ModeCalls[0];
  EXPECT_EQ(call.width, 1024);
  EXPECT_EQ(call.height, 768);
  EXPECT_TRUE(call.fullScreen);
  EXPECT_EQ(call.multiSample, 4);
  EXPECT_EQ(call.depth, 24);
  EXPECT_FALSE(call.vSync);
  EXPECT_TRUE(call.capture);

  g_pConsole->SetVariable(g_pConsole->FindVariable("ui_FullScreen"), "%d", 0);
  g_pConsole->SetVariable(g_pConsole->FindVariable("gfx_UseVSync"), "%d", 7);
  g_pConsole->SetVariable(g_pConsole->FindVariable("gfx_AllowCapture"), "%d", 0);
  EXPECT_TRUE(ui::ApplyDisplayMode(0));
  ASSERT_EQ(g_ModeCalls.size(), 2u);
  EXPECT_FALSE(g_ModeCalls[1].fullScreen);
  EXPECT_TRUE(g_ModeCalls[1].vSync);
  EXPECT_FALSE(g_ModeCalls[1].capture);
}

// A screen of exactly 1286 x 1049 still holds the window, and one pixel less either way does not.
// By the same sum 1024 x 768 needs 1030 x 793, which fits a 1280 x 1024 screen but not one of 1024
// x 768.
TEST_F(UiDisplayModeTest, AWindowThatWouldNotFitTheScreenIsFullScreen) {
  // The window's frame (platform/win32: 3 pixels and a 19-pixel caption)
  // around the client area: 1280 x 1024 needs 1286 x 1049.
  struct Case {
    int screenWidth, screenHeight;
    int width;
    bool fullScreen;
  };
  const Case cases[] = {
      {1280, 1024, 1280, true},  {1280, 1024, 1024, false}, {1600, 1200, 1280, false},
      {1286, 1049, 1280, false}, {1285, 1049, 1280, true},  {1286, 1048, 1280, true},
      {1024, 768, 1024, true},   {1024, 768, 800, false},   {800, 600, 800, true},
  };
  Variable("ui_FullScreen", "0");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight) + ", " +
                 std::to_string(c.width));
    XxxSetHeadlessScreenSize(c.screenWidth, c.screenHeight);
    g_ModeCalls.clear();
    EXPECT_TRUE(ui::ApplyDisplayMode(c.width));
    ASSERT_EQ(g_ModeCalls.size(), 1u);
    EXPECT_EQ(g_ModeCalls[0].fullScreen, c.fullScreen);
  }
  // Full screen asked for stays full screen on any screen.
  g_pConsole->SetVariable(g_pConsole->FindVariable("ui_FullScreen"), "%d", 1);
  XxxSetHeadlessScreenSize(1920, 1080);
  g_ModeCalls.clear();
  EXPECT_TRUE(ui::ApplyDisplayMode(800));
  ASSERT_EQ(g_ModeCalls.size(), 1u);
  EXPECT_TRUE(g_ModeCalls[0].fullScreen);
}

TEST_F(UiDisplayModeTest, UnregisteredSettingsTakeTheirDefaultsAndAWindow) {
  EXPECT_TRUE(ui::ApplyDisplayMode(800));
  ASSERT_EQ(g_ModeCalls.size(), 1u);
  EXPECT_FALSE(g_ModeCalls[0].fullScreen);
  EXPECT_EQ(g_ModeCalls[0].depth, 16);
  EXPECT_EQ(g_ModeCalls[0].multiSample, 0);
  EXPECT_TRUE(g_ModeCalls[0].vSync);
  EXPECT_FALSE(g_ModeCalls[0].capture);
}

// The top bit decides, as in an HRESULT: 0x7FFFFFFF is the largest result accepted and 0x80000000
// the smallest refused, so a nonzero result such as 1 is still a success.
TEST_F(UiDisplayModeTest, OnlyANegativeGuiResultIsAFailure) {
  const struct {
    DWORD result;
    bool accepted;
  } cases[] = {{0, true}, {1, true}, {0x7FFFFFFFu, true}, {0x80000000u, false}, {XXX_E_DISPLAYMODE, false}};
  for (const auto& c : cases) {
    g_dwModeResult = c.result;
    EXPECT_EQ(ui::ApplyDisplayMode(1280), c.accepted) << std::hex << c.result;
  }
}

}  // namespace
