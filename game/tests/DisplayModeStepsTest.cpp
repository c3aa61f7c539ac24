// The start-up's display mode through the interface: the language's fonts
// before each attempt, the heights of the widths, and the change the main
// menu asks for (fonts again after it, or the GUI folder back when the
// first menu's change fails).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartupTestSupport.h"
#include "files/Console.h"
#include "game/startup/StartupState.h"
#include "game/startup/StartupSteps.h"
#include "gamedata/tables/GameData.h"
#include "ui/UiDisplay.h"

namespace {

std::vector<std::string> g_Calls;
int g_FailWidth = 0;  // this width is refused

bool RecordFonts(const char* path) {
  g_Calls.push_back(std::string("fonts ") + path);
  return true;
}

DWORD RecordMode(INT width, INT height, bool, INT, INT, bool, bool) {
  g_Calls.push_back("mode " + std::to_string(width) + "x" + std::to_string(height));
  return width == g_FailWidth ? 0x80049005u : 0;
}

class DisplayModeSteps : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    m_Folder = g_GameData.m_GuiSource.GetResolutionFolder();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    g_Calls.clear();
    g_FailWidth = 0;
    ui::SetFontFileLoader(&RecordFonts);
    ui::SetDisplayModeSetter(&RecordMode);
  }
  void TearDown() override {
    ui::SetFontFileLoader(nullptr);
    ui::SetDisplayModeSetter(nullptr);
    // Back to the folder the other tests found.
    const std::string digits = m_Folder.substr(m_Folder.find('\\') + 1);
    g_GameData.m_GuiSource.SetResolution(digits.empty() ? 1280 : std::stoi(digits));
    StartupTest::TearDown();
  }
  static void Resolution(int width) {
    int index = g_pConsole->FindVariable("ui_Resolution");
    if (index <= 0) g_pConsole->RegisterVariable("ui_Resolution", "1280", 0, nullptr, nullptr, &index);
    g_pConsole->SetVariable(index, "%d", width);
  }

  std::string m_Folder;
};

TEST_F(DisplayModeSteps, EachAttemptLoadsTheFontsThenAppliesTheWidth) {
  SetDisplayModeFunctions([] { return 1920; }, nullptr);
  g_Startup.bFirstRun = true;
  g_FailWidth = 1280;
  InitDisplayMode();
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"fonts Gui\\Fonts_Unicode_Eng.xml", "fonts Gui\\SpecialChars.xml",
                                               "mode 1280x1024", "fonts Gui\\Fonts_Unicode_Eng.xml",
                                               "fonts Gui\\SpecialChars.xml", "mode 1024x768"}));
  EXPECT_EQ(g_pConsole->GetVariableFloat(g_pConsole->FindVariable("ui_Resolution")), 1024.0f);
  EXPECT_EQ(g_GameData.m_GuiSource.GetResolutionFolder(), "gui\\1024\\");
}

TEST_F(DisplayModeSteps, AChangeFromTheMenuAppliesTheResolutionAndLoadsTheFontsAgain) {
  const struct {
    const char* name;
    bool withFallBack;
    int failWidth;
    std::vector<std::string> calls;
  } cases[] = {
      {"first menu, accepted", true, 0,
       {"mode 800x600", "fonts Gui\\Fonts_Unicode_Eng.xml", "fonts Gui\\SpecialChars.xml"}},
      {"first menu, refused", true, 800, {"mode 800x600"}},
      {"after a game, refused", false, 800,
       {"mode 800x600", "fonts Gui\\Fonts_Unicode_Eng.xml", "fonts Gui\\SpecialChars.xml"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Resolution(800);
    g_Calls.clear();
    g_FailWidth = c.failWidth;
    ApplyDisplayModeChange(c.withFallBack);
    EXPECT_EQ(g_Calls, c.calls);
    // Without a GUI there is no desktop width to go back to.
    EXPECT_EQ(g_GameData.m_GuiSource.GetResolutionFolder(), "gui\\800\\");
  }
}

}  // namespace
