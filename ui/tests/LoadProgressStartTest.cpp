// The sample skirmish started as the phase loop starts a game (the load
// screen prepared, the session's start, the load screen hidden) on the
// recording GUI: the load screen's bar rises through the stages and says
// "Starting Game" at the end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/Console.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/settings/GameSessionLink.h"
#include "game/tests/SimulationTestSupport.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "menus/FrontEnd.h"
#include "ui/LoadProgress.h"
#include "ui/UiTextTable.h"

namespace {

// What the bar showed at each screen update: its value and caption.
std::vector<std::pair<int, std::string>> g_Frames;

void RecordFrame() {
  auto* progress = dynamic_cast<CLoadProgress*>(g_pLoadProgress);
  if (progress == nullptr || progress->GetBar() == nullptr) return;
  g_Frames.emplace_back(progress->GetBar()->GetValue(), progress->GetBar()->GetText().GetText());
}

using LoadProgressStartTest = gui_controls_test::GuiControlsFixture;

TEST_F(LoadProgressStartTest, TheSampleSkirmishsStartMovesTheLoadScreensBar) {
  const int answer = SimTestInChild([] {
    if (CreateConsole(0, CONSOLE_VERSION) != 0) return 1;
    ui::InitLoadBenchmark();
    CLoadProgress::SetScreenUpdate(&RecordFrame);
    BuildMenus();
    CGameControl session;
    session.InitGame(true, false);
    if (session.CreateGame("Scenarios\\Skirmish.scn", nullptr, -1, -1, nullptr) != GAMECONTROL_OK) return 2;
    ui::InitLoadGameMenu();
    auto* progress = dynamic_cast<CLoadProgress*>(g_pLoadProgress);
    if (progress == nullptr || progress->GetBar() == nullptr) return 3;
    CGuiProgressBar* bar = progress->GetBar();
    if (session.StartGame() != 0) return 4;
    // The bar never moves back before "End", which steps back by 8.
    if (g_Frames.size() < 8) return 5;
    for (size_t i = 1; i + 1 < g_Frames.size(); ++i) {
      if (g_Frames[i].first < g_Frames[i - 1].first) return 6;
      if (g_Frames[i].second != "Loading...") return 7;
    }
    if (g_Frames.front().first != 0 || g_Frames[g_Frames.size() - 2].first <= g_Frames.front().first) return 8;
    if (bar->GetTotal() != 43 || progress->GetRange() != 43) return 9;
    // The percentage, white, reads over the bar's colour.
    const auto* barColour = static_cast<const DWORD*>(bar->GetPropertyPtr("ProgressColor"));
    const auto* textColour = static_cast<const DWORD*>(bar->GetPropertyPtr("FontColor"));
    if (barColour == nullptr || textColour == nullptr || GuiContrast(*barColour, *textColour) < GUI_LEGIBLE_CONTRAST)
      return 13;
    if (bar->GetText().GetText() != std::string("Starting Game")) return 10;
    // "Initializing" (6), the preload's stages "Loading objects" (24),
    // "Loading textures" (3) and "Finalizing objects" (8), and "Postinit"
    // (10) fill the bar to its end (43); "End" takes 8 off.
    if (bar->GetValue() != 35) return 11;
    ui::HideLoadGameMenu();
    if (g_pLoadProgress != nullptr) return 12;
    session.SetStarted();
    session.LeaveGame(false);
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
