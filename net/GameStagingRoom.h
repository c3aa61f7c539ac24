// The LAN room over the transport, as host or as guest. The host owns the
// truth: guests send their key changes, kicks and chat as requests, the host
// judges each against the room's rules, stores it and sends it to every
// guest. Guests take room messages only from the host's connection.
#pragma once

#include <netinet/in.h>

#include <map>
#include <string>

#include "net/NetRoom.h"
#include "net/NetTransport.h"

// The room messages on the reliable channel (docs/formats.md).
enum ERoomMessage : BYTE {
  kRoomMsgPlayerKey = 1,
  kRoomMsgGameKey = 2,
  kRoomMsgKickRequest = 3,
  kRoomMsgKicked = 4,
  kRoomMsgChat = 5,
  kRoomMsgError = 6,
  kRoomMsgPlayerJoined = 7,
  kRoomMsgPlayerLeft = 8,
  kRoomMsgCountdown = 9,
  kRoomMsgCountdownCancel = 10,
  kRoomMsgGameStarts = 11,
  kRoomMsgReady = 12,
  kRoomMsgTeamMaps = 13,
};
inline constexpr int kRoomChatMax = 255;
// A guest waits this long for the host's answer to its join request (ms),
// repeating the request every kRoomJoinRepeat ms.
inline constexpr DWORD kRoomJoinTimeout = 5000;
inline constexpr DWORD kRoomJoinRepeat = 500;

class CGameStagingRoom final : public CNetRoom {
 public:
  CGameStagingRoom(CStagingRoomMgr& manager, CNetTransport& transport, bool host);
  ~CGameStagingRoom() override;

  void Leave(DWORD reason, DWORD result) override;
  bool IsHost() const override { return m_bHost; }
  bool IsStartAnnounced() const { return m_bStartAnnounced; }
  void SendChat(const char* text, DWORD flag) override;
  void SetGameKey(int key, const char* text) override;
  void SetPlayerKey(int slot, int key, const char* text) override;
  void Kick(const DWORD (&netId)[2], const char* text, DWORD code) override;
  DWORD StartCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data) override;
  void CancelCountdown() override;
  void Think(DWORD now) override;
  // The host hands its guests a team room's map mask.
  void SendTeamMaps(DWORD mask);

  // Guest: sends the join request to the host (with that protocol version).
  void BeginJoin(const sockaddr_in& host, const char* name, BYTE version);
  // The transport's events (the manager forwards them).
  void OnPacket(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body, DWORD size);
  void OnMessage(DWORD connection, const BYTE* data, DWORD size);
  void OnConnectionLost(DWORD connection, DWORD code);
  // The host's handling of one room message from a guest's connection.
  void HandleGuestMessage(DWORD connection, const BYTE* data, DWORD size);
  // The host takes a connection as the guest of that slot (harnesses).
  void BindGuest(DWORD connection, int slot) { m_SlotOfConnection[connection] = slot; }
  // The slot of each guest's connection (the game peer takes it over).
  const std::map<DWORD, int>& SlotsOfConnections() const { return m_SlotOfConnection; }
  DWORD HostConnection() const { return m_dwHostConnection; }
  // Forgets the room's connections without closing them (the game peer
  // took them over); the room is no longer active.
  void ReleaseConnections();
  // Whether one slot plays here and this machine holds a connection to the
  // other's machine.
  bool IsConnectedPair(int a, int b) const;

 private:
  void HandleHostMessage(const BYTE* data, DWORD size);
  void HandleJoinRequest(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body, DWORD size);
  void AnswerLanQuery(const sockaddr_in& from);
  void Refuse(const sockaddr_in& to, DWORD code, BYTE version);
  void SendTo(DWORD connection, const std::vector<BYTE>& message);
  void SendToGuests(const std::vector<BYTE>& message, DWORD except = 0);
  void SendPlayerRecord(DWORD connection, int slot);
  void SendKeyChanges(const std::vector<struct SRoomKeyChange>& changes);
  void DropGuest(DWORD connection, DWORD code, bool kicked);
  // The guest leaves the room (telling the host, or silently).
  void EndAsGuest(DWORD code, bool tellHost);
  DWORD ConnectionOfSlot(int slot) const;

  CNetTransport& m_Transport;
  bool m_bHost = false;
  std::map<DWORD, int> m_SlotOfConnection;
  // Guest: the host, the join state.
  sockaddr_in m_HostAddress{};
  DWORD m_dwHostConnection = 0;
  bool m_bJoining = false;
  // The host told the room that the game starts (the guest heard it): the
  // countdown is no longer the room's to cancel.
  bool m_bStartAnnounced = false;
  DWORD m_dwJoinStarted = 0;
  DWORD m_dwJoinSent = 0;
  std::string m_strJoinName;
  BYTE m_ucJoinVersion = 0;
  int m_iHostSlot = -1;
};
