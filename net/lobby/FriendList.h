// The online friend list: the lobby service's friends of the logged-in
// player with their statuses, kept current from the service's answers and
// pushed events (docs/lobby.md: FRIENDS, FREQ, FACCEPT, FDEL, FMSG and the
// events EV FADD, EV FDEL, EV FSTATUS), with the requests that change it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "net/lobby/LobbyProtocol.h"

namespace NGameNet {

class CLobby;

// One friend: his profile id, nickname (may be empty) and status (0 to 5,
// 1 online).
struct SFriendRecord {
  DWORD dwProfile = 0;
  std::string strNick;
  int iStatus = 0;
};

// The text a removal tells the removed friend.
inline constexpr char kFriendRemovalText[] = "I will delete you from my friendlist.";

class CFriendList {
 public:
  explicit CFriendList(CLobby& lobby) : m_Lobby(lobby) {}
  CFriendList(const CFriendList&) = delete;
  CFriendList& operator=(const CFriendList&) = delete;

  // Whether the service can be asked (the lobby is online).
  bool IsConnected() const;
  int GetCount() const { return static_cast<int>(m_Friends.size()); }
  // Entry n (null, 0 and -1 out of range); records stay where they are
  // until their friend is removed.
  SFriendRecord* GetFriend(int n) const;
  DWORD GetProfile(int n) const;
  int GetStatus(int n) const;
  int GetStatus(const SFriendRecord* record) const;
  // Negative when absent; names compare without regard to case.
  int IndexOf(const SFriendRecord* record) const;
  int IndexOfProfile(DWORD profile) const;
  int IndexOfName(const std::string& name) const;
  // The nickname (null when the record is unknown or has none).
  const char* GetNick(const SFriendRecord* record) const;
  const char* GetNickOfProfile(DWORD profile) const;
  bool IsFriend(DWORD profile) const { return IndexOfProfile(profile) >= 0; }

  // Tells the friend "FDEL" with kFriendRemovalText and ends the
  // friendship; the entry goes when the service has answered.
  DWORD RemoveFriend(DWORD profile);
  DWORD RemoveRecord(const SFriendRecord* record);
  // Ignored (kLobbyErrBadField) unless connected, for id 0, one's own id or
  // a text of 1,024 characters or more; with the record flag the id is kept
  // among the sent requests.
  DWORD SendFriendRequest(DWORD profile, const char* text, bool record);
  bool WasRequested(DWORD profile) const { return m_Requested.count(profile) != 0; }
  // The answer to a friend's request: accepted makes him a friend.
  DWORD AnswerRequest(DWORD profile, bool accept);
  // A message to a friend (1 to 1,023 bytes).
  DWORD SendMessage(DWORD profile, const char* text);
  // Asks the service for the whole list again (with every status).
  DWORD RequestDetails();

  // Called by the lobby: an answer to one of the requests above (its
  // pending key), an event of the friends (whether it changed the list),
  // the connection gone (every friend offline).
  void HandleAnswer(const std::string& request, const SLobbyLine& answer);
  bool HandleEvent(const SLobbyLine& event);
  void OnDisconnected();

  // Fired with the changed record, or null when entries came or went.
  CEventSinkList<INT, SFriendRecord*> m_OnChanged;

 private:
  DWORD Send(const std::string& verb, const SLobbyFields& fields, const std::string& key);
  void Fire(SFriendRecord* record);
  // Adds or updates a friend: the record.
  SFriendRecord* Put(DWORD profile, const std::string& nick, int status, bool& added);
  void Erase(DWORD profile);
  CLobby& m_Lobby;
  std::vector<std::unique_ptr<SFriendRecord>> m_Friends;
  std::set<DWORD> m_Requested;
};

// The online lobby's friend list, or null without an online lobby.
CFriendList* GetFriendList();

}  // namespace NGameNet
