// What the interface's tests share: the GUI on the recording backend, a
// console with the interface's variables and commands and the bind groups
// they switch, the player table and session flags restored after every
// test, a recorder of the loop's calls and a map view that records.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/startup/StartupState.h"
#include "gui/controls/tests/GuiControlsFixture.h"

namespace gameui_test {

// The loop's calls: the pump answers from a list (then true), every pass
// runs the pass hook inside the session's step, and the game time is set
// by the test.
class CLoopRecorder : public IGameUiLoopCalls {
 public:
  bool PumpMessages() override {
    ++pumps;
    if (pumpAnswers.empty()) return true;
    const bool answer = pumpAnswers.front();
    pumpAnswers.erase(pumpAnswers.begin());
    return answer;
  }
  void GameControlThink() override {
    ++passes;
    if (onPass) onPass(passes);
    if (passes >= maxPasses && g_pGameUi != nullptr) g_pGameUi->ShowConfirmBox(GAMEUI_END_MAINMENU, false);
  }
  void RenderFrame() override { ++frames; }
  DWORD GameTime() override { return gameTime; }
  bool GameServerDumped() override { return dumped; }

  std::vector<bool> pumpAnswers;
  std::function<void(int pass)> onPass;
  int pumps = 0;
  int passes = 0;
  int frames = 0;
  // A loop that the test does not end stops here (with end code 0).
  int maxPasses = 1000;
  DWORD gameTime = 0;
  bool dumped = false;
};

class CMapViewRecorder : public IUiMapView {
 public:
  int GetMode() override { return mode; }
  void SetMode(int m) override {
    mode = m;
    calls.push_back("SetMode " + std::to_string(m));
  }
  bool IsOperationInProgress() override { return busy; }
  bool HasEntityUnderMouse() override { return entityUnderMouse; }
  void EndSpellTargeting() override { calls.emplace_back("EndSpellTargeting"); }
  void ClearPlacement() override { calls.emplace_back("ClearPlacement"); }
  void ShowStartMap(bool keepCamera) override { calls.push_back(keepCamera ? "FirstMap" : "StartMap"); }
  void MoveCamera(float sideways, float forward) override {
    moves.push_back({sideways, forward});
  }
  bool IsCameraLocked() override { return locked; }
  void RotateCamera(float yaw, float pitch) override {
    calls.push_back("Rotate " + std::to_string(static_cast<int>(yaw)) + " " + std::to_string(static_cast<int>(pitch)));
  }
  void ZoomCamera(float step) override { calls.push_back("Zoom " + std::to_string(static_cast<int>(step))); }
  void SetBackgroundColor(DWORD argb) override { background = argb; }

  int mode = 0;
  bool busy = false;
  bool entityUnderMouse = false;
  bool locked = false;
  DWORD background = 0;
  std::vector<std::string> calls;
  std::vector<std::pair<float, float>> moves;
};

// Collects what the console prints.
class CConsoleOutput : public IConsoleOutputListener {
 public:
  void OnConsoleOutput(const char* text) override { lines.emplace_back(text != nullptr ? text : ""); }
  bool Printed(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

// The console's bind groups the interface switches.
inline void CreateGameBindGroups() {
  CBindGroup* game = g_pConsole->CreateBindGroup("Game", nullptr);
  g_pConsole->CreateBindGroup("GameUnits", game);
  g_pConsole->CreateBindGroup("Control", game);
  for (const char* name : {"Pause", "IngameMovie", "PrefixKeys", "FindCommands"}) {
    g_pConsole->CreateBindGroup(name, nullptr);
  }
}

class GameUiFixture : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    ASSERT_EQ(g_pConsole, nullptr);
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    CreateGameBindGroups();
    g_pConsole->GetOutputListeners().Add(&m_Output);
    ui::InitConsoleVariables();
    CPlayer::InitGame();
    m_dwSavedFlags = g_GameControl.GetFlags();
    m_SavedCommandLine = g_Startup.commandLine;
    SetGameUiLoopCalls(&m_Loop);
  }

  void TearDown() override {
    ui::globals::DeleteGameUi();
    ui::globals::DeleteOptionsDialog();
    SetGameUiLoopCalls(nullptr);
    ui::ReleaseConsoleVariables();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    g_pConsole = nullptr;
    g_GameControl.SetFlag(~0u, false);
    g_GameControl.SetFlag(m_dwSavedFlags, true);
    g_Startup.commandLine = m_SavedCommandLine;
    CPlayer::InitGame();
    GuiControlsFixture::TearDown();
  }

  // The interface made, with a map view that records.
  GameUI& MakeUi() {
    ui::globals::CreateGameUi(1280, 1024);
    EXPECT_NE(g_pGameUi, nullptr);
    g_pGameUi->Hud().pMapViewCalls = &m_MapView;
    return *g_pGameUi;
  }

  static void SetFlags(DWORD bits, bool on) { g_GameControl.SetFlag(bits, on); }
  static void Run(const char* line) { g_pConsole->Execute("%s", line); }
  static std::string Value(const char* name) {
    const int index = g_pConsole->FindVariable(name);
    const char* text = index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
    return text != nullptr ? text : "<none>";
  }
  static void SetSilent(const char* name, const char* value) {
    g_pConsole->SetVariableSilent(g_pConsole->FindVariable(name), "%s", value);
  }
  // A second player who plays from another machine.
  static void AddRemotePlayer(int id = 1) {
    CPlayer* player = CPlayer::Get(id);
    player->SetType(kPlayerTypeHuman);
    player->SetLocation(kPlayerRemote);
    player->SetExisting(true);
  }
  static std::string LogSince(std::size_t start) { return XxxMainLogText().substr(start); }

  CLoopRecorder m_Loop;
  CMapViewRecorder m_MapView;
  CConsoleOutput m_Output;
  DWORD m_dwSavedFlags = 0;
  SStartupCommandLine m_SavedCommandLine;
};

}  // namespace gameui_test
