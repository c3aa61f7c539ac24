// The automatch team's room on the game's own network layer: the leader
// hosts a private room of the program's room manager on the game port, a
// member joins it with the address and password the service handed him;
// the members' races (player key 79), the leader's map mask and the team's
// chat lines travel through it, and the leader removes a member from it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/GuiEventSinks.h"
#include "net/lobby/AutoMatch.h"
#include "platform/win32/Win32Types.h"

class CNetRoom;
class CPlayer;
class CStagingRoomMgr;

class CAutoMatchTeamRoom final : public IAutoMatchTeamRoom {
 public:
  // mgr: the room manager the room lives on (null: the program's, with the
  // game socket opened on net_GamePort when the room opens).
  CAutoMatchTeamRoom(CAutoMatch& automatch, CStagingRoomMgr* mgr);
  ~CAutoMatchTeamRoom() override;
  CAutoMatchTeamRoom(const CAutoMatchTeamRoom&) = delete;
  CAutoMatchTeamRoom& operator=(const CAutoMatchTeamRoom&) = delete;

  DWORD Open(const std::string& nick, const std::string& name, const std::string& password) override;
  DWORD Join(const std::string& nick, const std::string& address, const BYTE* privateAddress,
             const std::string& password) override;
  void Close() override;
  bool IsOpen() const override;
  bool IsHost() const override { return m_pMgr != nullptr && m_bHost; }
  void SendRace(int race) override;
  void SendMaps(DWORD mask) override;
  void SendChat(const std::string& text) override;
  bool Kick(const std::string& nick, DWORD code) override;
  // The manager the room is on while open or joining (else null).
  CStagingRoomMgr* Manager() const { return m_pMgr; }

  INT OnPlayerJoined(CStagingRoomMgr* mgr, CPlayer* player);
  INT OnPlayerLeft(CStagingRoomMgr* mgr, CPlayer* player, DWORD code, const char* text);
  INT OnChat(CStagingRoomMgr* mgr, CPlayer* player, const char* text);
  INT OnPlayerKey(CStagingRoomMgr* mgr, CPlayer* player, int key, const char* now, const char* old);
  INT OnTeamMaps(CStagingRoomMgr* mgr, DWORD mask);
  INT OnResult(CStagingRoomMgr* mgr, DWORD code);

 private:
  // The manager to use (the program's made ready), or null.
  CStagingRoomMgr* TakeManager(DWORD& failure);
  // The local player alone in the records, in slot 0, the other slots open.
  void PrepareRecords(CStagingRoomMgr& mgr, const std::string& nick);
  void Bind(CStagingRoomMgr& mgr);
  void Unbind();
  // The room ended itself: the automatch hears it.
  void Ended(DWORD code);
  bool IsLocal(const CPlayer* player) const;

  CAutoMatch& m_AutoMatch;
  CStagingRoomMgr* m_pGivenMgr = nullptr;
  CStagingRoomMgr* m_pMgr = nullptr;
  // The manager's room this one is (the manager may hold another later).
  const CNetRoom* m_pRoom = nullptr;
  bool m_bHost = false;
  bool m_bAdmitted = false;
  // The race and map mask sent last: a member admitted later hears the
  // leader's mask, and a member's race chosen while he was still joining
  // follows his admission.
  int m_iRace = -2;
  bool m_bHasMaps = false;
  DWORD m_dwMaps = 0;
  CEventSink<INT, CStagingRoomMgr*, CPlayer*> m_JoinedSink{this, &CAutoMatchTeamRoom::OnPlayerJoined};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, DWORD, const char*> m_LeftSink{this, &CAutoMatchTeamRoom::OnPlayerLeft};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, const char*> m_ChatSink{this, &CAutoMatchTeamRoom::OnChat};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, int, const char*, const char*> m_KeySink{this,
                                                                                       &CAutoMatchTeamRoom::OnPlayerKey};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_MapsSink{this, &CAutoMatchTeamRoom::OnTeamMaps};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_ResultSink{this, &CAutoMatchTeamRoom::OnResult};
};

// What makes the program's automatch its team room (null: a
// CAutoMatchTeamRoom on the program's room manager). Tests give their own;
// a maker that answers null leaves the team's lines to the service.
using PFN_AUTOMATCH_TEAM_ROOM_MAKER = std::function<std::unique_ptr<IAutoMatchTeamRoom>(CAutoMatch&)>;
void AutoMatchSetTeamRoomMaker(PFN_AUTOMATCH_TEAM_ROOM_MAKER maker);
std::unique_ptr<IAutoMatchTeamRoom> AutoMatchMakeTeamRoom(CAutoMatch& automatch);
