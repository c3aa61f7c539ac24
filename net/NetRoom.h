// The rooms of the staging-room manager: the common operations, and the
// local room of a game set up on this machine alone (host only, no socket).
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CStagingRoomMgr;

inline constexpr DWORD kRoomCountdownIdle = 0x7FFFFFFFu;

class CNetRoom {
 public:
  explicit CNetRoom(CStagingRoomMgr& manager) : m_Manager(manager) {}
  virtual ~CNetRoom() = default;
  CNetRoom(const CNetRoom&) = delete;
  CNetRoom& operator=(const CNetRoom&) = delete;

  virtual void Leave(DWORD reason, DWORD result) = 0;
  virtual bool IsHost() const = 0;
  // Nothing for an empty text or an inactive room; else the chat signal for
  // the local player and the text goes to the other players.
  virtual void SendChat(const char* text, DWORD flag) = 0;
  // The host stores the value; a guest asks the host.
  virtual void SetGameKey(int key, const char* text) = 0;
  virtual void SetPlayerKey(int slot, int key, const char* text) = 0;
  // The player with that network id pair leaves with the code.
  virtual void Kick(const DWORD (&netId)[2], const char* text, DWORD code) = 0;
  virtual bool HasRelay() const { return false; }
  virtual const char* RelayAddress() const { return ""; }
  // Host only, with no countdown running: keeps the times, sends them with
  // the start data. 0, or kRoomErrorRefused.
  virtual DWORD StartCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data) = 0;
  virtual void CancelCountdown() = 0;
  bool IsCountdownRunning() const { return m_dwRemaining != kRoomCountdownIdle; }
  virtual bool KeepLobbyGame() const { return false; }
  DWORD CountdownTotal() const { return m_dwTotal; }
  DWORD LockTime() const { return m_dwLock; }
  DWORD CountdownElapsed() const { return m_dwElapsed; }
  DWORD CountdownRemaining() const { return m_dwRemaining; }
  // The busy query: a countdown field differs from the idle value.
  bool IsBusy() const { return m_dwRemaining != kRoomCountdownIdle; }
  // The per-frame step at the manager's clock (ms).
  virtual void Think(DWORD now) = 0;
  // The start-parameters block of the running or finished countdown.
  const std::vector<BYTE>& StartData() const { return m_StartData; }
  bool IsActive() const { return m_bActive; }

 protected:
  // Keeps a countdown's times from now on.
  void BeginCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data, DWORD now);
  void ClearCountdown();
  // Steps the countdown; true once when it reaches 0.
  bool StepCountdown(DWORD now);

  CStagingRoomMgr& m_Manager;
  bool m_bActive = true;
  DWORD m_dwTotal = 0;
  DWORD m_dwLock = 0;
  DWORD m_dwElapsed = 0;
  DWORD m_dwRemaining = kRoomCountdownIdle;
  DWORD m_dwStartedAt = 0;
  std::vector<BYTE> m_StartData;
};

// The single-player room: this machine is the host and the only peer.
class CLocalStagingRoom final : public CNetRoom {
 public:
  using CNetRoom::CNetRoom;
  void Leave(DWORD reason, DWORD result) override;
  bool IsHost() const override { return true; }
  void SendChat(const char* text, DWORD flag) override;
  void SetGameKey(int key, const char* text) override;
  void SetPlayerKey(int slot, int key, const char* text) override;
  void Kick(const DWORD (&netId)[2], const char* text, DWORD code) override;
  DWORD StartCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data) override;
  void CancelCountdown() override;
  void Think(DWORD now) override;
};
