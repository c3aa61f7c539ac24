// The online lobby's client: the connection to the lobby service (TLS, the
// line protocol of docs/lobby.md), its state
// machine, the login and its stored data, and the events the front end
// listens to, raised from the per-frame step (CNet::Think) on the main
// thread. The connection's reading and writing run on a worker thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/Lobby.h"
#include "net/lobby/GameListing.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyProtocol.h"

namespace NGameNet {

class CLobbyRoom;
struct SLobbyRoomPlayer;

// The lobby's states.
inline constexpr int kLobbyStateIdle = 0;
inline constexpr int kLobbyStateConnecting = 5;
inline constexpr int kLobbyStateConnected = 6;
inline constexpr int kLobbyStateLoggingIn = 7;
inline constexpr int kLobbyStateOnline = 8;

// A connection is already in progress.
inline constexpr DWORD kLobbyBusy = 0x80048003u;
// The lobby's ordinary success code of a login request.
inline constexpr DWORD kLobbyLoginStarted = 0x00048000u;
// The connection to the service failed or was lost.
inline constexpr DWORD kLobbyConnectionLost = 0x8004A034u;
// The service's certificate or name did not check.
inline constexpr DWORD kLobbyCertificateRefused = 0x8004A04Bu;
// No password is kept for a relogon.
inline constexpr DWORD kLobbyNoStoredLogin = 0x8004A04Cu;

// The most friend messages kept until the front end takes them; more are
// dropped (and logged).
inline constexpr size_t kLobbyFriendMessagesMax = 64;

// The most listed games kept; the service's further ones are dropped.
inline constexpr size_t kLobbyListedGamesMax = 4096;

// One of the lobby's rooms (the service's room list).
struct SLobbyRoomRecord {
  std::string strName;
  bool bFlag1 = false;
  bool bFlag2 = false;
};

// A friend's message or friendship request, as the service pushed it.
struct SLobbyFriendMessage {
  // Removal: the friend ended the friendship ("FDEL"), his text with it.
  enum EKind { Message = 0, Request = 1, Removal = 2 };
  EKind eKind = Message;
  DWORD dwProfile = 0;
  // Bytes below 0x20 removed.
  std::string strNick;
  std::string strText;
};

// The line connection under the lobby: a TLS connection on a worker thread
// (tests put in their own).
class ILobbyConnection {
 public:
  virtual ~ILobbyConnection() = default;
  // Sends one line (a line feed is added).
  virtual void Send(const std::string& line) = 0;
  // Takes what arrived: lines, and once the connection is up or has
  // failed, its outcome (0 up, else a code with its text). False when
  // nothing is waiting.
  virtual bool TakeLine(std::string& line) = 0;
  virtual bool TakeOutcome(DWORD& code, std::string& text) = 0;
};

// A TLS connection to host:port on a worker thread; the certificate must
// chain to the CA file (empty: the system's) and name the host.
std::unique_ptr<ILobbyConnection> OpenLobbyTlsConnection(const std::string& host, int port, const std::string& caFile);

class CLobby : public ::CLobby {
 public:
  CLobby();
  ~CLobby() override;

  DWORD Connect() override;
  bool IsOnline() const override { return m_iState == kLobbyStateOnline; }
  void Think() override;

  int GetState() const { return m_iState; }
  bool UsesAccountService() const;
  // Stores the login's data and logs in (connecting first when needed):
  // kLobbyLoginStarted, or the first failing check's code (kLobbyBusy while
  // a login is under way or done). The outcome arrives through the
  // login-result event.
  DWORD Login(const char* nickname, const char* email, const char* password, const char* country, bool create);
  // Ends the connection (disconnected event with 0 and an empty text) and
  // wipes the password.
  void CancelLogin();
  // A new login with the stored data.
  DWORD Relogon();
  // The chat connection of the online session's room ended without being
  // asked to: the session ends with it (disconnected event with the code),
  // so that the relogon brings back both and enters the room again.
  void OnChatLost(DWORD code, const char* text);
  // Status 1 is online; without a text the status's name is sent.
  DWORD SetStatus(int status, const char* text, const char* detail);
  // Wipes the stored password (the lobby's release does too).
  void WipePassword();

  // Fields the screens read.
  char m_szNickname[61] = {};
  char m_szEmail[51] = {};
  int m_iProfileId = 0;
  std::string m_strOwnNickname;
  const std::string& Password() const { return m_strPassword; }
  // The session's token while logged in (the web pages' cookie), else empty.
  const std::string& SessionToken() const { return m_strToken; }

  // The chat server's password the service handed this session (asked for
  // after each login; empty until it came).
  const std::string& ChatPassword() const { return m_strChatPassword; }
  // Asks the service whether a profile is logged in and under which
  // nickname: 0, or kLobbyNotConnected while not online. The answer comes
  // through the presence event.
  DWORD RequestPresence(DWORD profile);

  // Asks the service for its room list: 0, or kLobbyNotConnected while not
  // online. The list comes through the rooms event.
  DWORD RequestRooms();
  const std::vector<SLobbyRoomRecord>& GetRooms() const { return m_Rooms; }
  // The room of that name (case ignored), or null.
  const SLobbyRoomRecord* FindRoom(const std::string& name) const;

  // The lobby's chat room, made on first use and stepped by Think.
  CLobbyRoom* GetRoom();
  // Passes the flag to the chat room: a room in its channel sets the
  // channel's quiet mode ("+q" for true, "-q" for false); the server's
  // answer is not waited for.
  void SetChatHidden(bool hidden);
  // The player of that chat nick or shown name (case ignored) in the chat
  // room, or null; his status (-1 when not found).
  const SLobbyRoomPlayer* FindPlayer(const std::string& name);
  int GetPlayerStatus(const std::string& name);

  // The friend list of the logged-in player (asked for after each login).
  CFriendList& Friends() { return m_FriendList; }
  // Sends a request line whose answer the key routes (the friend list's
  // requests): 0, or kLobbyNotConnected while not online.
  DWORD SendRequest(const std::string& line, const std::string& key);

  // ---- The profiles (net/lobby/NetPlayerInfo.h).
  // Sends a profile request whose answer comes back through the profile
  // answer event with the key ("PROFILE ..." or "SETPROFILE ..."): 0, or
  // kLobbyNotConnected while not online. A password change gives its new
  // password here: it is held (and the line's copy wiped) until the answer
  // tells whether it replaced the relogon copy.
  DWORD SendProfileRequest(std::string& line, const std::string& key, std::string* newPassword = nullptr);
  // (the request's key, the service's answer).
  CEventSinkList<INT, const std::string*, const SLobbyLine*> m_OnProfileAnswer;

  // The oldest friend message not yet taken; false when none waits.
  bool TakeFriendMessage(SLobbyFriendMessage& message);
  size_t FriendMessageCount() const { return m_FriendMessages.size(); }

  // ---- The listing of hosted games.
  // Starts (or restarts) the listing with the filter and the room keys to
  // list: ignored (kLobbyNotConnected) unless online. The service answers
  // with a "cleared" event and an "added" one per matching game, then keeps
  // the listing current.
  DWORD StartListing(const std::string& filter, const std::vector<int>& keys);
  // Stops the listing; the games listed so far are dropped (with a
  // "cleared" event).
  void StopListing();
  bool IsListing() const { return m_bListing; }
  // The games listed now, by the service's id.
  const std::map<std::uint64_t, std::unique_ptr<SLobbyListedGame>>& ListedGames() const { return m_Listed; }
  // Reports (or refreshes) the game this player hosts: its game port, its
  // private address block and its room keys (key 1 the service sets to the
  // account's nickname). kLobbyNotConnected unless online.
  DWORD ReportGame(int port, const std::array<BYTE, kLobbyPrivateAddressBytes>& privateAddress,
                   const std::map<int, std::string>& keys);
  // The game is no longer listed.
  void StopReporting();
  bool IsReporting() const { return m_bReporting; }

  // One line from the service, as the per-frame step handles it (tests and
  // the fuzz target feed lines here).
  void HandleLine(const std::string& line);
  // The connection tests use instead of TLS (before Connect).
  using PFN_OPEN_CONNECTION = std::unique_ptr<ILobbyConnection> (*)(const std::string& host, int port,
                                                                     const std::string& caFile);
  static void SetConnectionOpener(PFN_OPEN_CONNECTION open);

  CEventSinkList<INT, DWORD, const char*> m_OnLoginResult;
  CEventSinkList<INT, DWORD, const char*> m_OnDisconnected;
  CEventSinkList<INT, const char*, const char*> m_OnPrivateMessage;
  // (profile id, nickname, status 0 to 5); status -1 and an empty nickname
  // when the service knows no such player or the answer did not check.
  CEventSinkList<INT, DWORD, const char*, int> m_OnPresence;
  // The chat password arrived.
  CEventSinkList<INT> m_OnChatPassword;
  // The room list arrived (GetRooms).
  CEventSinkList<INT> m_OnRooms;
  // The game listing: (entry, kind 0 added, 1 updated, 2 removed, 3
  // cleared; null with kind 3). A removed entry is deleted after the event.
  CEventSinkList<INT, const SLobbyListedGame*, int> m_OnGameListing;
  // The service's answer to a game report (0, or its refusal's code).
  CEventSinkList<INT, DWORD> m_OnReportResult;
  // The automatic matching's lines: the answers to AMSEARCH and AMCANCEL
  // (sent through SendRequest with the verb as key) and the "EV MATCH"
  // events; the automatch reads them.
  CEventSinkList<INT, const SLobbyLine*> m_OnAutoMatchLine;
  // The automatch teams' lines: (the request's key, the answer) for the
  // answers to the TEAM requests (sent through SendRequest with a key that
  // begins with "TEAM"), (empty, the event) for "EV INVTEAM", "EV TEAMJOIN",
  // "EV TEAMLEFT", "EV TEAMKICK" and "EV TEAMEND".
  CEventSinkList<INT, const std::string*, const SLobbyLine*> m_OnTeamLine;

 private:
  // False once the lobby is destroyed: a listener of its events may
  // release the program's lobby from inside them (a failed connect), and
  // the step that raised the event must not go on with it.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
  void SendLogin();
  void QueueFriendMessage(const SLobbyLine& event);
  void HandleGameEvent(const SLobbyLine& event);
  void ClearListedGames(bool raise);
  void Drop(DWORD code, const char* text, bool raise);
  std::unique_ptr<ILobbyConnection> m_Connection;
  std::deque<std::string> m_Pending;
  std::deque<SLobbyFriendMessage> m_FriendMessages;
  std::unique_ptr<CLobbyRoom> m_pRoom;
  CFriendList m_FriendList{*this};
  std::vector<SLobbyRoomRecord> m_Rooms;
  std::map<std::uint64_t, std::unique_ptr<SLobbyListedGame>> m_Listed;
  bool m_bListing = false;
  bool m_bReporting = false;
  std::string m_strPassword;
  // A changed password awaiting the service's answer, and its request's key.
  std::string m_strChangedPassword;
  std::string m_strChangeKey;
  std::string m_strCountry;
  std::string m_strToken;
  std::string m_strChatPassword;
  bool m_bCreate = false;
  bool m_bLoginWanted = false;
  int m_iState = kLobbyStateIdle;
};

// The program's lobby when it is the online one, else null.
CLobby* GetOnlineLobby();

}  // namespace NGameNet

// Registers the internet road's console variables (inet_LobbyServer,
// inet_WebServer, inet_ChatServer, inet_CaFile, inet_RankingUrl,
// inet_UseAccountService; saved with the configuration, all empty or 0)
// and installs the online lobby as the program's lobby maker: with
// inet_LobbyServer empty its Connect fails with 0x8004A008.
DWORD LobbyRegisterConsoleVariables();
// A console variable's text ("" when unknown).
std::string LobbyConsoleText(const char* name);
