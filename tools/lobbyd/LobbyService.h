// What the lobby service answers: one connection's session of the line
// protocol (docs/lobby.md) and the statistics
// web pages, against the store. No I/O here: the server hands in lines and
// requests and writes out the answers.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyAutoMatch.h"
#include "tools/lobbyd/LobbyGames.h"
#include "tools/lobbyd/LobbyStore.h"
#include "tools/lobbyd/LobbyTeams.h"

struct SLobbyServiceConfig {
  // "host:port" to listen on (port 0: the system chooses).
  std::string strListen = "127.0.0.1:0";
  std::string strDataFolder;
  std::string strCertFile;
  std::string strKeyFile;
  int iIterations = 100000;
  // LOGIN with create=1 may make an account.
  bool bAllowCreate = false;
  // Requests a connection may make per second (a burst of as many).
  int iRequestsPerSecond = 20;
  // At most this many connections at once.
  int iMaxClients = 64;
  // The chat server's password, handed to logged-in sessions (CHAT).
  std::string strChatPassword;
  // The lobby's rooms (ROOMS): name and two flags, in the order given.
  struct SRoom {
    std::string strName;
    bool bFlag1 = false;
    bool bFlag2 = false;
  };
  std::vector<SRoom> rooms;
};

// Reads "name = value" lines ("#" starts a comment) into the config:
// listen, data, cert, key, iterations, allow_create, requests_per_second,
// max_clients, chat_password (no blank or control byte, at most 64), room
// ("<flag 0/1>,<flag 0/1>,<name>", once per room, at most 24 rooms, names
// of 1 to 40 bytes without control bytes or commas). False with the line's number and reason for an unknown
// name or a bad value.
bool LobbyReadConfig(const std::string& text, SLobbyServiceConfig& config, std::string& error);

// Result codes of the friends' requests.
// Another account's friend list, or a message to someone who is no friend.
inline constexpr DWORD kLobbyErrRefused = 0x8004A04Eu;
// FACCEPT of a request that is not waiting, FDEL of someone who is no friend.
inline constexpr DWORD kLobbyErrNoRequest = 0x8004A04Fu;
// A friendship past kLobbyStoreFriendsMax of either side.
inline constexpr DWORD kLobbyErrFriendsFull = 0x8004A054u;
// The most waiting friend requests handed to a session at its login.
inline constexpr size_t kLobbyLoginRequestsMax = 64;

class CLobbySession;

// The logged-in sessions of the service, by account, so that one session
// can push an event line to another's connection (each session's thread
// writes its own events out).
class CLobbyHub {
 public:
  void Add(std::int64_t account, CLobbySession* session);
  void Remove(CLobbySession* session);
  // Queues the line on every session of the account: how many got it.
  int Push(std::int64_t account, const std::string& line);
  bool Online(std::int64_t account);

 private:
  std::mutex m_Lock;
  std::multimap<std::int64_t, CLobbySession*> m_Sessions;
};

class CLobbySession {
 public:
  // Joins the service's table of hosted games (HOST, UNHOST, LIST and
  // UNLIST need it); peer: the connection's IPv4 address, the public
  // address of a game this session hosts.
  void AttachGames(CLobbyGames& games, const std::string& peer);
  // The game listing's event lines waiting for this session.
  std::vector<std::string> TakeEvents();
  // Joins the service's automatic matching (AMSEARCH and AMCANCEL need it;
  // the searcher's address is the peer given to AttachGames).
  void AttachAutoMatch(CLobbyAutoMatch& autoMatch) { m_pAutoMatch = &autoMatch; }
  // Joins the service's automatch teams (the TEAM requests need it; the
  // team room's address is the peer given to AttachGames).
  void AttachTeams(CLobbyTeams& teams) { m_pTeams = &teams; }
  CLobbySession(CLobbyStore& store, const SLobbyServiceConfig& config, CLobbyHub* hub = nullptr)
      : m_Store(store), m_Config(config), m_pHub(hub) {}
  ~CLobbySession();
  CLobbySession(const CLobbySession&) = delete;
  CLobbySession& operator=(const CLobbySession&) = delete;
  // Event lines queued for this session's connection (other sessions push
  // them through the hub); false when none waits.
  bool TakeEvent(std::string& line);
  void QueueEvent(const std::string& line);
  // The connection ended: the player goes offline (his friends are told)
  // and the session leaves the hub; its token still opens the web pages.
  void Disconnected();
  // One request line (its line feed removed) at that time: the answer
  // line. close is set when the connection ends after the answer.
  std::string Handle(const std::string& line, std::uint64_t nowMs, bool& close);
  bool LoggedIn() const { return !m_strToken.empty(); }
  const std::string& Token() const { return m_strToken; }
  const SLobbyAccount& Account() const { return m_Account; }

 private:
  std::string Login(const SLobbyLine& request);
  std::string Status(const SLobbyLine& request);
  std::string Presence(const SLobbyLine& request);
  std::string Profile(const SLobbyLine& request);
  std::string Friends(const SLobbyLine& request);
  std::string FriendRequest(const SLobbyLine& request);
  std::string FriendAnswer(const SLobbyLine& request);
  std::string FriendRemove(const SLobbyLine& request);
  std::string FriendMessage(const SLobbyLine& request);
  // Tells every online friend this player's status.
  void TellFriendsStatus(int status);
  bool TakeRequest(std::uint64_t nowMs);
  // The hosted games' requests.
  std::string HostGame(const SLobbyLine& request);
  std::string ListGames(const SLobbyLine& request);
  // The automatic matching's requests.
  std::string AutoSearch(const SLobbyLine& request);
  CLobbyAutoMatch* m_pAutoMatch = nullptr;
  CLobbyTeams* m_pTeams = nullptr;
  CLobbyGames* m_pGames = nullptr;
  std::uint64_t m_uGamesSession = 0;
  std::string m_strPeer;
  std::string m_strCountry;
  CLobbyStore& m_Store;
  const SLobbyServiceConfig& m_Config;
  CLobbyHub* m_pHub = nullptr;
  std::mutex m_EventLock;
  std::deque<std::string> m_Events;
  std::string m_strToken;
  SLobbyAccount m_Account;
  double m_dAllowance = -1;
  std::uint64_t m_uLastMs = 0;
};

// One HTTP request of the web pages.
struct SLobbyWebRequest {
  std::string strMethod;
  std::string strPath;
  std::string strCookieSession;
  std::string strBody;
};
struct SLobbyWebAnswer {
  int iStatus = 200;
  std::string strBody;
};
// The page's answer: POST only, a session cookie of a live session
// required; "/_cusnum.asp" counts the session's account's custom game and
// answers "cusnum<n>" and "end" lines; "/_player.asp" (cmd=1&tid=<profile
// id>) and "/_team.asp" (cmd=1&tid=<profile ids joined by ",", at most
// four>) answer the experience "xp<n>" and "end"; "/_report.asp" keeps a
// finished game's report (LobbyReports.h); "/_clan.asp" is the clan
// page of the session's account (LobbyClans.h).
SLobbyWebAnswer LobbyAnswerWeb(CLobbyStore& store, const SLobbyWebRequest& request);
