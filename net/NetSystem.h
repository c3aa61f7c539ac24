// The network side as the program's start and end and the running game see
// it: the console variables, the network manager (CNet) with its one game
// peer, its measure groups, and the multiplayer flag of the session.
#pragma once

#include "platform/win32/Win32Types.h"

class CMeasure;
class CNetGamePeer;

// Registers net_GamePort ("8871"), net_ForceConnectAddress ("") and
// net_DropTimeout ("15000", ms) with the console. 0, or the console's
// failure code (0x8004800C without a console).
DWORD NetRegisterConsoleVariables();
// Makes every network object leave its session, then releases the lobby.
void NetLeaveAll();
// Releases the network manager's objects.
void NetRelease();
// Whether a network session is active (none can be yet).
bool NetIsSessionActive();

// Sets the multiplayer flag (networking started from the multiplayer
// menu) and begins a new network session (NetShutdownSession). With true
// it also creates the staging-room manager on first use, makes its rooms
// LAN rooms and opens the process's game socket on net_GamePort once: 0,
// or 0x8004A036 when the socket layer or the port cannot be had. With
// false an existing manager's rooms are local ones again.
DWORD NetInitialize(bool multiplayer);
bool NetIsMultiplayer();
// The slot the local machine plays (the game peer's).
BYTE NetGetImpersonatedPlayer();
// Set for internet games, clear for LAN games.
extern bool g_bInternetGame;

// The online connection time-out while a game runs (ms).
inline constexpr DWORD kNetGameOnlineTimeout = 45000;

class CNet {
 public:
  // The program's game peer (never null).
  static CNetGamePeer* GetPeer();
  // The network manager's pass: with skipLobby the lobby step is left out;
  // the staging-room manager, when one exists, takes its step.
  // While the peer is in game mode the online time-out is held at 45,000 ms.
  static void Think(bool skipLobby);
  static DWORD GetOnlineTimeout();
  static void SetOnlineTimeout(DWORD ms);
  // While a game is saved the time-out is held at ms (0 ends the hold; the
  // caller then puts its old value back).
  static void HoldSaveTimeout(DWORD ms);
};

// Creates the network manager's measure groups "NetMgr", "GameNet" and
// "StagingRoom" under the session's "Net" measure; NetReleaseManager
// deletes them.
void NetSetupManager(CMeasure* net);
void NetReleaseManager();
// The group of that name, or null.
CMeasure* NetGetManagerMeasure(const char* name);
