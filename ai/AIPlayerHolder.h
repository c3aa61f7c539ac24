// The link of a computer player into the game: the holder that sits in the
// player record of every slot a computer plays, and the AI's message control
// that the game server steps every frame.
#pragma once

#include "platform/win32/Win32Types.h"

class CMessage;
class ServerSide;

class CAIPlayerHolder {
 public:
  CAIPlayerHolder(int slot, ServerSide* serverSide) : m_iSlot(slot), m_pServerSide(serverSide) {}
  CAIPlayerHolder(const CAIPlayerHolder&) = delete;
  CAIPlayerHolder& operator=(const CAIPlayerHolder&) = delete;
  virtual ~CAIPlayerHolder() = default;

  // One think of the computer player.
  virtual void Think() { ++m_dwThinks; }
  // Takes a notification of the game server; the caller keeps the message.
  virtual void Notify(CMessage* message) { ++m_dwNotifications; }

  int m_iSlot;
  ServerSide* m_pServerSide;
  DWORD m_dwThinks = 0;
  DWORD m_dwNotifications = 0;
};

// The AI's message control: the game server's "ServerSide" registers with
// it; stepped once per server frame.
class CAIMessageControl {
 public:
  void Register(ServerSide* side) { m_pServerSide = side; }
  void Unregister(ServerSide* side) {
    if (m_pServerSide == side) m_pServerSide = nullptr;
  }
  void Step() { ++m_dwSteps; }

  ServerSide* m_pServerSide = nullptr;
  DWORD m_dwSteps = 0;
};
extern CAIMessageControl g_AIMessageControl;
