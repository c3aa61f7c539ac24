// The console on untrusted text: a script run as a whole and its first line
// typed by the user. The commands that reach files (Exec, SaveConfig) are
// removed first, so the console has no file access.
#include <string>

#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "fuzz/FuzzSupport.h"
#include "game/interface/DynCamera.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"

namespace {

DWORD Ping(int argc, const char** argv, void* userData) { return 0; }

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
  // The camera commands, bound to a camera as while a map view exists.
  CDynCamera::InitConsoleCommands();
  CDynCamera camera;
  camera.BindConsoleCommands();
  console->ExecuteScript(text.c_str(), "", 0, false, false);
  const std::string firstLine = text.substr(0, text.find('\n'));
  console->ExecuteScript(firstLine.c_str(), "", 0, true, true);
  camera.UnbindConsoleCommands();
  console->Shutdown();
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
      // The camera's commands with missing, extra and non-numeric arguments.
      FuzzBytesOf("cam_SetAngle\ncam_SetAngle 45 30\ncam_SetAngle x 1e40\ncam_SetAngle nan\ncam_GetAngle\n"
                  "cam_HigherLimits\ncam_HigherLimits 1\ncam_HigherLimits 0x\ncam_SetPos 17 23\ncam_SetPos 5\n"
                  "cam_SetPos 1e30 -1e30\ncam_SetIdleMoveMaxPos 1 2 3\ncam_SetIdleMoveMaxPos 1 2\n"
                  "cam_SetIdleMovePosSpeed 4 5 6 7\ncam_SetIdleMoveMaxAngle 1\ncam_SetIdleMoveAngleSpeed\n"
                  "cam_SetRotationXSensitivity 2\ncam_SetRotationZSensitivity\ncam_LimitsEnable 0\n"
                  "cam_DynamicCamera 0\ncam_IdleMove 1\n"),
  };
}
