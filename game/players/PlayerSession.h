// What the player table reads of the running session: its flags, game mode,
// the game settings' type, observers mode and switches, and whether the
// table was sent by the host of a staging room. The session fills the view;
// until it does, every value is that of a new single-player game.
#pragma once

#include "platform/win32/Win32Types.h"

class CTextTable;

// Bits of the session flags the player table reads.
inline constexpr DWORD kSessionCustomGame = 0x1;
inline constexpr DWORD kSessionGameCreated = 0x4;
inline constexpr DWORD kSessionRecreated = 0x8;
inline constexpr DWORD kSessionStarting = 0x40;
inline constexpr DWORD kSessionRunning = 0x200;
// The game control's flag of a campaign game.
inline constexpr DWORD kSessionCampaignGame = 0x100000;

// Game modes of the session.
inline constexpr int kSessionNewGame = 0;
inline constexpr int kSessionSavedGame = 1;
inline constexpr int kSessionReplay = 2;

// Game types of the settings.
inline constexpr int kGameTypeUss = 0;
inline constexpr int kGameTypeMelee = 1;
inline constexpr int kGameTypeTeamMelee = 2;

// Observers modes of the settings.
inline constexpr int kObserversNone = 0;
inline constexpr int kObserversOnDefeat = 1;
inline constexpr int kObserversFull = 2;
inline constexpr int kObserversReferees = 3;

struct SPlayerSessionView {
  DWORD dwFlags = 0;
  int iGameMode = kSessionNewGame;
  int iGameType = kGameTypeMelee;
  int iObservers = kObserversNone;
  bool bLockTeams = false;
  bool bFullSharedUnitControl = false;
  // A staging room exists and another machine hosts it: the records are as
  // the host sent them.
  bool bJoinedStagingRoom = false;
  // The text table of the player names and team names; none: the keys
  // themselves.
  const CTextTable* pTexts = nullptr;
  // The network set-up was started from the multiplayer menu.
  bool bMultiplayer = false;
  // The current profile's name and identity.
  const char* pszProfileName = "";
  GUID profileUuid = {};

  bool IsCustomGame() const { return (dwFlags & kSessionCustomGame) != 0; }
  bool IsStartingOrRunning() const { return (dwFlags & (kSessionStarting | kSessionRunning)) != 0; }
  bool IsRunning() const { return (dwFlags & kSessionRunning) != 0; }
  bool IsSavedGame() const { return iGameMode == kSessionSavedGame; }
  bool IsReplay() const { return iGameMode == kSessionReplay; }
  bool IsUss() const { return iGameType == kGameTypeUss; }
  bool IsTeamMelee() const { return iGameType == kGameTypeTeamMelee; }
  bool IsCampaignGame() const { return (dwFlags & kSessionCampaignGame) != 0; }
};

extern SPlayerSessionView g_PlayerSession;
