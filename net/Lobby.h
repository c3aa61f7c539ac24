// The online lobby as the front end reaches it: one lobby object for the
// program, made on first use by the installed backend and released when
// the player leaves the online road. Without an online service configured
// (inet_LobbyServer empty, or no backend installed) the lobby is offline:
// its Connect fails at once with 0x8004A008 ("not connected"), and LAN play
// is unaffected.
#pragma once

#include "gui/GuiEventSinks.h"
#include "platform/win32/Win32Types.h"

// The lobby is not connected (no online service, or the connection ended).
inline constexpr DWORD kLobbyNotConnected = 0x8004A008u;
// The user declined a step of the login.
inline constexpr DWORD kLobbyUserDeclined = 0x8004800Fu;

class CLobby {
 public:
  CLobby() = default;
  virtual ~CLobby() = default;
  CLobby(const CLobby&) = delete;
  CLobby& operator=(const CLobby&) = delete;

  // Starts connecting to the lobby: 0 when started (the connect-result
  // event tells the outcome later), or a negative code when it cannot be
  // started (nothing was started, no event follows).
  virtual DWORD Connect() = 0;
  // Whether the lobby is connected now.
  virtual bool IsOnline() const { return false; }
  // The per-frame step (answers arrive here).
  virtual void Think() {}

  // The outcome of a Connect: (code, text); a negative code failed.
  CEventSinkList<INT, DWORD, const char*> m_OnConnectResult;
};

// The lobby without an online service: Connect fails with 0x8004A008.
class COfflineLobby : public CLobby {
 public:
  DWORD Connect() override { return kLobbyNotConnected; }
};

// What makes the program's lobby (null: the offline lobby). Tests install
// their stand-ins; the online client installs its own.
using PFN_MAKE_LOBBY = CLobby* (*)();
void SetLobbyMaker(PFN_MAKE_LOBBY make);
// The program's lobby, made on first use.
CLobby* GetLobby();
// The lobby when one was made, else null.
CLobby* PeekLobby();
// Deletes the lobby (abandoning a connection or login in progress); the
// next GetLobby makes a new one. Nothing without one.
void ReleaseLobby();
// How many lobbies were made (tests of a fresh start).
int GetLobbyCount();
