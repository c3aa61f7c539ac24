// Automatch teams of the lobby service: a leader registers his team room
// (its name, game port, private address block and the room's password),
// invites online players by nickname, and removes members; an invited
// player accepts only his own invitation and then learns the room's
// address and password. Every request acts for the session's own account.
// The password lives in memory while the team does and is never logged or
// stored. Requests and events: docs/lobby.md.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CLobbySession;
class CLobbyHub;
class CLobbyStore;
struct SLobbyAccount;
struct SLobbyLine;

// The most members of a team, its leader counted.
inline constexpr size_t kLobbyTeamMembersMax = 4;
// The team room's name: 1 to this many bytes, none below 0x20.
inline constexpr size_t kLobbyTeamRoomMax = 60;
// The room's password: exactly this many ASCII letters and digits.
inline constexpr size_t kLobbyTeamPasswordBytes = 30;
// The most invitations a team keeps waiting (the oldest goes first).
inline constexpr size_t kLobbyTeamInvitesMax = 16;

// A team chat line: 1 to this many bytes, none below 0x20.
inline constexpr size_t kLobbyTeamSayMax = 255;

// The session leads no team (TEAMINV, TEAMKICK).
inline constexpr DWORD kLobbyErrNotTeamLeader = 0x8004A06Au;
// The team has kLobbyTeamMembersMax members (TEAMINV, TEAMACCEPT).
inline constexpr DWORD kLobbyErrTeamFull = 0x8004A06Bu;
// No such member (TEAMKICK), or the session is in no team (TEAMLEAVE).
inline constexpr DWORD kLobbyErrNotInTeam = 0x8004A06Cu;
// The reason a removed member is told (the team room's kick code).
inline constexpr DWORD kLobbyTeamKickReason = 0x8004A010u;

class CLobbyTeams {
 public:
  // The answer line to one of the requests TEAMCREATE, TEAMINV,
  // TEAMACCEPT, TEAMKICK, TEAMLEAVE, TEAMSAY, TEAMRACE and TEAMMAPS of a
  // logged-in session; peer: its
  // connection's IPv4 address (the room's public address).
  std::string Handle(CLobbySession& session, const SLobbyAccount& account, const std::string& peer,
                     CLobbyStore& store, CLobbyHub* hub, const SLobbyLine& request);
  // The session leaves its team (a leader's team ends; its members are
  // told): when its connection ends, and before it makes or joins another.
  // Whether it was in one.
  bool Leave(CLobbySession* session);
  size_t TeamCount();
  // Queues the event line to the members of the team the session leads
  // (nothing when it leads none).
  void TellMembers(CLobbySession* leader, const std::string& line);
  // The members of the team the session is in (leader first), or none.
  std::vector<std::string> MembersOf(CLobbySession* session);

 private:
  struct SMember {
    CLobbySession* pSession = nullptr;
    std::int64_t iAccount = 0;
    std::string strNick;
  };
  struct STeam {
    std::uint64_t uId = 0;
    std::string strRoom;
    std::string strAddress;
    std::string strPrivate;
    std::string strPassword;
    // The leader first.
    std::vector<SMember> members;
    std::vector<std::int64_t> invited;
  };
  STeam* FindTeam(CLobbySession* session, size_t* member);
  bool LeaveLocked(CLobbySession* session);
  // Queues the event line to every member of the team but from.
  static void TellOthers(const STeam& team, const CLobbySession* from, const std::string& line);
  std::mutex m_Lock;
  std::vector<STeam> m_Teams;
  std::uint64_t m_uNextTeam = 1;
};
