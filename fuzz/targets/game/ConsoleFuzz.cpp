// The console on untrusted text: a script run as a whole and its first line
// typed by the user. The commands that reach files (Exec, SaveConfig) are
// removed first, so the console has no file access.
#include <memory>
#include <string>

#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "files/DebugCentre.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/server/WeatherControl.h"
#include "game/interface/UiCommander.h"
#include "game/interface/DynCamera.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"
#include "net/NetGamePeer.h"

namespace {

DWORD Ping(int argc, const char** argv, void* userData) { return 0; }

// What the chat command sends goes nowhere.
void DropMessage(BYTE, const BYTE*, DWORD, DWORD) {}

bool Run(const std::string& text) {
  if (CreateConsole(0, CONSOLE_VERSION) != 0 || g_pConsole == nullptr) return false;
  CConsole* console = g_pConsole;
  console->RemoveCommand("Exec");
  console->RemoveCommand("SaveConfig");
  console->SetScriptFolder("/nonexistent-vorna-scripts");
  console->SetDataFolder("/nonexistent-vorna-data");
  // A few entries of the kinds the game registers.
  console->RegisterVariable("Volume", "3", 0, nullptr, nullptr, nullptr);
  console->RegisterVariable("PlayerName", "Player", 0, nullptr, nullptr, nullptr);
  console->RegisterCommand("Ping", &Ping, nullptr, 0, nullptr);
  // The graphics settings with their change callbacks and corrections.
  g_W3Config.RegisterVariables();
  // The in-game interface's variables and commands, with no game running.
  ui::InitConsoleVariables();
  // The weather's tester commands, with a few frames for their ramps.
  auto* weather = new CWeatherControl();
  // The group commands, as the key bindings register them.
  UiRegisterGroupCommandHandlers();
  CNetGamePeer::SetMessageSink(&DropMessage);
  // The camera commands: the script runs once while no map view binds them
  // (each is refused), then as a typed first line and whole while a camera
  // is bound.
  CDynCamera::InitConsoleCommands();
  // The debug centre's commands, over a small tree of pages.
  CreateDebugCenter();
  auto units = std::make_unique<CDebugNode>("Units", nullptr);
  auto moves = std::make_unique<CDebugNode>("Moves", units.get());
  auto listing = std::make_unique<CDebugTextElement>("Listing", moves.get(), true, 4);
  console->ExecuteScript(text.c_str(), "", 0, false, false);
  CDynCamera camera;
  camera.BindConsoleCommands();
  const std::string firstLine = text.substr(0, text.find('\n'));
  console->ExecuteScript(firstLine.c_str(), "", 0, true, true);
  console->ExecuteScript(text.c_str(), "", 0, false, false);
  camera.UnbindConsoleCommands();
  if (g_pDebugControl != nullptr) g_pDebugControl->Think();
  for (int frame = 0; frame < 3; ++frame) weather->Step();
  delete weather;
  listing.reset();
  moves.reset();
  units.reset();
  ReleaseDebugCenter();
  console->Shutdown();
  CNetGamePeer::SetMessageSink(nullptr);
  ui::ReleaseConsoleVariables();
  ui::globals::DeleteOptionsDialog();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(console) {
  // The console's texts end at their zero, as every caller hands them over.
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzRunReader([&] { return Run(text.c_str()); });
  return 0;
}

VORNA_FUZZ_SEEDS(console) {
  return {
      FuzzBytesOf("Alias Greet \"Ping hello; Ping world\"\nGreet\nSet Volume 5\nToggle Volume\nAliasList\n"),
      FuzzBytesOf("Bind Ctrl+Alt+F1 \"Ping bound\"\nUnbind Ctrl+Alt+F1\nBindList\nCmdBindList\nKeyNameList\n"),
      FuzzBytesOf("Alias Loop \"Loop\"\nLoop\nCmdList\nVarList\nUnaliasAll\n"),
      FuzzBytesOf("PlayerName \"quoted; text\" // a comment\nReset Volume\nResetAll\nUnbindAll\n"),
      FuzzBytesOf("gfx_Gamma 1.4\ngfx_ShadowLevel nan\ngfx_ShadowLevel inf\ngfx_TextureDetail 7\n"
                  "gfx_TextureDetail -1\ngfx_Gf2Compatible 1\ngfx_MipBias x\nReset gfx_Gamma\nVarList\n"),
      // The interface's entries, one line each, with arguments of every kind.
      FuzzBytesOf("gfx_Fogshader 0\nui_LoadGameRequest x\nui_DisableMapScroll 1\nui_MinimapView 3\n"
                  "ui_MinimapView2 -1\nui_AllyColorMode -4\nui_Formation 9\nui_CameraLock 1\nui_HideHUD 1\n"
                  "ui_BuildCommand 2\nui_FindCommand 1\nui_Resolution 1152\nui_FullScreen 1\ng_GameSpeed 40\n"
                  "ui_CameraGoLeft 1\nui_MultipleCommand 1\nui_HideBridges 1\n"),
      FuzzBytesOf("gui_Resize 1024 768 1\ngui_Resize 1024\ngui_Resize 0 0\ngui_Command savefont ../../x\n"
                  "gui_Command savefont\nui_SkipIngameMovie\nui_ShowIngameMenu\nui_ShowOptions\n"
                  "ui_ShowQuestWindow\nui_ShowAllyWindow\nui_ShowLeaderBoard\nui_ShowChatLog\nPause\n"
                  "cmd_FindNextIdleWorker\ncmd_FindAllIdleWorker\ncmd_FindSelection\ncmd_SelectNextType\n"),
      FuzzBytesOf("ui_Esc\nui_PutSignal\nui_ChatTo\nui_ChatTo 12\nui_ChatTo Name\nui_ChatToAllies\n"
                  "ui_ChatToEveryone\nui_ChatToObservers\nui_SkyboxColor FF8000\nui_SkyboxColor 1 2 3\n"
                  "ui_SkyboxColor 1 2\nui_CameraCenter\nui_CameraUp\nui_CameraZoomOut\nui_FocusLastMessage\n"
                  "ui_ToggleMap\ng_ToggleMap\nui_ToggleMapPrevStraight\nui_ToggleSecondMinimap\nRestart\nQuit\n"
                  "QuitNow\nExit\ng_SpecEntityCmd 25\ng_SpecEntityCmd 99999999999\n"),
      FuzzBytesOf("SnowParticleNumber abc\nSnowParticleNumber -5\nSnowParticleNumber 99999999999\n"
                  "RainParticleNumber 600 -3\nRainParticleNumber 600 nan\nSnowParticleNumber 600 1e40\n"
                  "SmokeParticleNumber 600\nSnowParticleNumber\nRainParticleNumber 10000 1e40\n"),
      // Chat and the group commands, with and without their arguments.
      FuzzBytesOf("Chat allies hello there\nChat 3 hi\nChat 0x3 hi\nChat 0 hi\nChat foo hi\nChat 13 hi\n"
                  "Chat -1 x\nChat 99999999999999999999 x\nChat\ng_CreateGroup\ng_CreateGroup 3\n"
                  "g_CreateGroup 10\ng_SetActiveGroup 3\ng_SetActiveGroup x\nui_SelectSuperGroup 1\n"
                  "ui_SelectSuperGroup 4\n"),
      // The camera's commands with missing, extra and non-numeric arguments.
      FuzzBytesOf("cam_SetAngle\ncam_SetAngle 45 30\ncam_SetAngle x 1e40\ncam_SetAngle nan\ncam_GetAngle\n"
                  "cam_HigherLimits\ncam_HigherLimits 1\ncam_HigherLimits 0x\ncam_SetPos 17 23\ncam_SetPos 5\n"
                  "cam_SetPos 1e30 -1e30\ncam_SetIdleMoveMaxPos 1 2 3\ncam_SetIdleMoveMaxPos 1 2\n"
                  "cam_SetIdleMovePosSpeed 4 5 6 7\ncam_SetIdleMoveMaxAngle 1\ncam_SetIdleMoveAngleSpeed\n"
                  "cam_SetRotationXSensitivity 2\ncam_SetRotationZSensitivity\ncam_LimitsEnable 0\n"
                  "cam_DynamicCamera 0\ncam_IdleMove 1\n"),
      // The debug centre's selection and toggling, by number and by name.
      FuzzBytesOf("dbg_Toggle\ndbg_Select 1\ndbg_Select 1\ndbg_Select 2\ndbg_Select 0\ndbg_Select -1\n"
                  "dbg_Select x\ndbg_Select 99999999999999999999\ndbg_Select\ndbg_Toggle\ndbg_Toggle listing\n"
                  "dbg_Toggle\ndbg_Toggle Nowhere\n"),
  };
}
