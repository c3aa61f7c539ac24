// The end-game statistics window's header after the sample skirmish, with
// the sample layouts: the map the game was played on and the game's
// difficulty as a player reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/dialogs/StatisticsMenu.h"
#include "game/session/GameControl.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/settings/GameSettings.h"
#include "game/tests/SimulationTestSupport.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace {

std::vector<BYTE> StatReadSource(const char* relative) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::string StatLabelText(const CGuiObject* object) {
  if (object == nullptr) return "<none>";
  const char* text = static_cast<const CGuiLabel*>(object)->GetText().GetText();
  return text != nullptr ? text : "";
}

class StatisticsSkirmishTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    m_Files.Put(STATISTICSMENU_LAYOUT, StatReadSource("data/gui/Statistics/EndGameMenu1280.xml"));
    m_Files.Put(STATISTICSROW_LAYOUT, StatReadSource("data/gui/Statistics/PlayerRow.xml"));
  }
};

TEST_F(StatisticsSkirmishTest, TheHeaderNamesTheMapAndTheDifficulty) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartSessionSkirmish(1000000));
    // A skirmish has no game name; its difficulty is unset (each computer
    // player has his own).
    CHILD_CHECK(g_GameControl.GetGameSettings().GetGameName()[0] == '\0');
    CHILD_CHECK(g_GameControl.GetGameSettings().GetDifficulty() == -1);
    struct SCase {
      int difficulty;
      const char* shown;
    };
    // Values no level is known by (a peer's or a saved game's) show nothing.
    const SCase cases[] = {{-1, "Selectable"}, {0, "Easy"}, {2, "Hard"}, {3, ""}, {-2, ""}};
    for (const SCase& c : cases) {
      g_GameControl.GetGameSettings().SetDifficulty(c.difficulty);
      CStatisticsMenu menu;
      CHILD_CHECK(menu.Fill());
      CHILD_CHECK(StatLabelText(menu.FindChild("MapNameLbl", true)) == "Skirmish Meadow");
      if (StatLabelText(menu.FindChild("Difficulty", true)) != c.shown) {
        std::fprintf(stderr, "difficulty %d shows \"%s\"\n", c.difficulty,
                     StatLabelText(menu.FindChild("Difficulty", true)).c_str());
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
