// The game session: the one object that creates, starts, leaves and ends
// each game the program plays, with the session's flags and the campaign
// it is in. Until the session itself is built every operation answers
// "not available" (GAMECONTROL_E_NOTAVAILABLE) and the flags stay 0, so
// that the program runs its menus and refuses to start a game.
#pragma once

#include "platform/win32/Win32Types.h"

// "Not available": the operation's module is not built yet.
inline constexpr DWORD GAMECONTROL_E_NOTAVAILABLE = 0x80048003u;

// Session flags.
inline constexpr DWORD GAMECONTROL_FLAG_CUSTOM = 0x1u;
inline constexpr DWORD GAMECONTROL_FLAG_TUTORIAL = 0x2u;
inline constexpr DWORD GAMECONTROL_FLAG_RESTART = 0x8u;
inline constexpr DWORD GAMECONTROL_FLAG_RUNNING = 0x200u;
inline constexpr DWORD GAMECONTROL_FLAG_INTERLUDE = 0x40000u;
inline constexpr DWORD GAMECONTROL_FLAG_CAMPAIGN = 0x100000u;

// A campaign stage's kind: a cinematic is played, the others are games.
inline constexpr int GAMECONTROL_STAGE_CINEMATIC = 2;

// The start parameters of a single-player game (filled by the profile).
struct SGameStartParams {
  int difficulty = 0;
  int race = 0;
};

class CGameControl {
 public:
  DWORD Init();
  // A new session: custom game and tutorial as flags.
  DWORD InitGame(bool customGame, bool tutorial);
  // The game of a scenario or saved game by name.
  DWORD CreateGame(const char* name, const SGameStartParams& params);
  DWORD CreateCampaignGame(int campaign, int stage, const SGameStartParams& params);
  DWORD StartGame();
  DWORD SetStarted();
  // leaveKind 0 after a played game, 1 after a cinematic.
  DWORD LeaveGame(int leaveKind);
  DWORD EndGame();
  DWORD RecreateGame();

  DWORD GetFlags() const { return m_dwFlags; }
  // Set by LeaveGame: the stage just left was its campaign's last, and
  // that campaign was the last one.
  bool LeftLastStage() const { return m_bLeftLastStage; }
  bool LeftLastCampaign() const { return m_bLeftLastCampaign; }
  int GetCampaign() const { return m_nCampaign; }
  int GetCurrentStage() const { return m_nStage; }
  // The kind of a stage of the current campaign; -1 when it has no such
  // stage.
  int GetStageKind(int stage) const;
  // The movie of a cinematic stage; "" for none.
  const char* GetStageMovie(int stage) const;
  // The game running is a chess scenario.
  bool IsChessScenario() const { return false; }

 private:
  DWORD m_dwFlags = 0;
  bool m_bLeftLastStage = false;
  bool m_bLeftLastCampaign = false;
  int m_nCampaign = -1;
  int m_nStage = -1;
};

extern CGameControl g_GameControl;
