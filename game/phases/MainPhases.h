// The main phases: after start-up the program lives in a loop that carries
// out the phase code the main menu or the in-game interface returned
// (start, restart, continue a campaign, play a cinematic, load a saved
// game, back to the menu) and asks again, until the code is 1 (quit).
//
// Everything the loop asks of the rest of the program goes through one
// interface, IMainPhaseCalls: the program passes the real calls
// (MainPhaseProgramCalls), the tests a recording double.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// Phase codes.
enum EMainPhase : int {
  kPhaseQuit = 1,
  kPhaseStartGame = 2,
  kPhaseRestartGame = 3,
  kPhaseReturnToMainMenu = 4,
  kPhaseContinueCampaign = 5,
  kPhasePlayCinematic = 6,
  kPhaseLoadGameRequest = 7,
};

// The screens the main menu can open on.
enum EMenuScreen : int {
  kMenuScreenOwnChoice = 0,
  kMenuScreenCredits = 1,
  kMenuScreenCampaign = 2,
};

// The captions of the boxes a failed start and a failed load leave.
inline constexpr DWORD MAINPHASE_E_STARTFAILED = 0x8004A80Cu;
inline constexpr DWORD MAINPHASE_E_LOADFAILED = 0x8004A809u;
// The exit code before any game was started.
inline constexpr DWORD MAINPHASE_EXIT_NONE = 0x48000u;

class IMainPhaseCalls {
 public:
  virtual ~IMainPhaseCalls() = default;
  // Front end.
  virtual void InitLoadGameMenu() = 0;
  virtual void HideLoadGameMenu() = 0;
  virtual bool ShowEndGameMenu() = 0;
  // The skip-statistics-screen flag, cleared as it is read.
  virtual bool TakeSkipStatistics() = 0;
  virtual void FadeScreen(bool fade, bool up, int milliseconds) = 0;
  virtual void ShowPleaseWait() = 0;
  virtual void HidePleaseWait() = 0;
  virtual void ShowScreenMovie(const char* movie, int minimumMs, bool filmGrain, bool logo) = 0;
  virtual void SetPendingMessageBox(const char* text, const char* caption) = 0;
  virtual void SetNextMenuScreen(int screen) = 0;
  // One run of the main menu: its phase code; displayModeChanged set when
  // the menu asks for the display mode to be applied and the menu run
  // again.
  virtual int RunMainMenuLoop(bool& displayModeChanged) = 0;
  virtual void ApplyDisplayModeChange() = 0;
  // GUI: pending input dropped, the cursor shown or hidden, the in-game
  // texture groups unloaded and the menu cursor loaded.
  virtual void FlushInput() = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void UnloadIngameGuiTextures() = 0;
  virtual void LoadMenuCursor() = 0;
  // Session.
  virtual DWORD StartGame() = 0;
  virtual void SetStarted() = 0;
  virtual void LeaveGame(int leaveKind) = 0;
  virtual void EndGame() = 0;
  virtual void RecreateGame() = 0;
  virtual DWORD InitGame(bool customGame, bool tutorial) = 0;
  virtual DWORD CreateGame(const char* name) = 0;
  virtual DWORD CreateCampaignGame(int campaign, int stage) = 0;
  virtual DWORD GetSessionFlags() = 0;
  virtual bool LeftLastStage() = 0;
  virtual bool LeftLastCampaign() = 0;
  virtual int GetCampaign() = 0;
  virtual int GetCurrentStage() = 0;
  virtual int GetStageKind(int stage) = 0;  // -1: no such stage
  virtual std::string GetStageMovie(int stage) = 0;
  virtual bool IsChessScenario() = 0;
  // In-game interface.
  virtual int EnterGameUi() = 0;
  virtual void DeleteGameUi() = 0;
  // Campaign progress of the current profile.
  virtual void RecordStage(int campaign, int stage) = 0;
  virtual bool ProfileReachedStage(int campaign, int stage) = 0;
  // 3-D device: group 1 holds the game's objects and textures.
  virtual void TempUnloadAllObjects() = 0;
  virtual void DeleteGameObjects() = 0;
  virtual void LoadAllObjects() = 0;
  virtual void UnloadGameTextures() = 0;
  // Sound: the loading flag that holds back part of the per-frame update.
  virtual void SetSoundLoading(bool loading) = 0;
  // The saved game the console variable ui_LoadGameRequest names.
  virtual std::string GetLoadGameRequestName() = 0;
  virtual std::string ErrorText(DWORD code) = 0;
  virtual void Log(const char* line) = 0;
};

// Runs the passes from the first phase code (the first main menu's) until
// the code is 1. exitCode keeps the result of the last game start.
void RunMainPhases(IMainPhaseCalls& calls, int firstPhase, DWORD& exitCode);

// The real calls: the session, the front end, the in-game interface, the
// device, the GUI and the sound engine.
IMainPhaseCalls& MainPhaseProgramCalls();
