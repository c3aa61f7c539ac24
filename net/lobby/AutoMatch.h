// The automatic match: the player (or his team's leader) asks the lobby
// service for a game by mode, accepted maps, race and level; the service
// answers with the match it made (the first searcher hosts), the matched
// game is set up, and the screens hear of every step through the events
// below. The player's experience and level come from the statistics web
// page "_player.asp", a team's points from "_team.asp". One object for the
// program (CAutoMatch::Instance), stepped on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "net/lobby/GameListing.h"
#include "platform/win32/Win32Types.h"

struct SLobbyLine;

namespace NGameNet {
class CLobby;
class CWebQuery;
}  // namespace NGameNet

// The automatch's states: idle, a search asked for (1), queued at the
// service (2), asked again with new settings (3), waiting to ask again
// after the service refused (4), a team's search (8); a match found whose
// game is being set up; the match ready; the search failed; in a team.
enum EAutoMatchState {
  kAutoMatchIdle = 0,
  kAutoMatchAsking = 1,
  kAutoMatchQueued = 2,
  kAutoMatchAskingAgain = 3,
  kAutoMatchRetrying = 4,
  kAutoMatchCreating = 5,
  kAutoMatchReady = 6,
  kAutoMatchFailed = 7,
  kAutoMatchTeamSearch = 8,
  kAutoMatchInTeam = 9,
};

inline constexpr int kAutoMatchModes = 8;
// A search the service refused is asked again after this time (ms).
inline constexpr DWORD kAutoMatchRetryMs = 10000;
// The highest level; the experience a level needs (level n from
// 100 * (n - 1)^2).
inline constexpr int kAutoMatchLevelMax = 20;
int AutoMatchLevelOf(long long experience);

// One "EV MATCH" event of the service (docs/lobby.md).
struct SAutoMatchFound {
  std::uint64_t uMatch = 0;
  int iMode = 0;
  int iMap = 0;
  bool bHost = false;
  int iPlayers = 0;
  std::string strHostNick;
  std::string strAddress;
  std::array<BYTE, kLobbyPrivateAddressBytes> privateAddress{};
};
// Reads an "EV MATCH" event: match 1 to 2^53, mode 0-7, map 0-31, host 0 or
// 1, players 2-8, nick 1-30 bytes (bytes below 0x20 removed), addr
// "a.b.c.d:port" (port 1-65535), private 48 hexadecimal digits. False for
// anything else.
bool AutoMatchReadFound(const SLobbyLine& line, SAutoMatchFound& out);
// "xp<n>" of a web reply: n of 1 to 12 digits, false for other lines.
bool AutoMatchReadExperience(const std::string& line, long long& out);

// ---- The team messages of the service (docs/lobby.md).
// The team room's password: this many ASCII letters and digits.
inline constexpr size_t kAutoMatchTeamPasswordBytes = 30;
// The team room's name as the service carries it: at most this many bytes.
inline constexpr size_t kAutoMatchTeamRoomMax = 60;
// A team's members, its leader counted.
inline constexpr int kAutoMatchTeamMembersMax = 4;
// The team room's name of the leader's nick and a number: "##Team##%s_%d".
std::string AutoMatchTeamRoomName(const std::string& nick, int number);
// A new team room password from the system's random source (never the
// game's synchronised numbers): false when the source fails.
bool AutoMatchMakeTeamPassword(std::string& out);

// "EV INVTEAM": a leader invites this player into his team.
struct SAutoMatchInvitation {
  std::uint64_t uTeam = 0;
  std::string strLeader;
  DWORD dwLeaderProfile = 0;
  std::string strRoom;
};
// team 1 to 2^53, nick 1-30 bytes, profile 1 to 2^31 - 1, room 1-60 bytes
// (bytes below 0x20 removed from the texts, which must stay not empty).
bool AutoMatchReadInvitation(const SLobbyLine& line, SAutoMatchInvitation& out);

// "OK TEAMACCEPT": where the team room of an accepted invitation is.
struct SAutoMatchTeamRoom {
  std::uint64_t uTeam = 0;
  std::string strRoom;
  std::string strLeader;
  std::string strAddress;
  std::array<BYTE, kLobbyPrivateAddressBytes> privateAddress{};
  std::string strPassword;
};
// As the invitation, and addr "a.b.c.d:port", private 48 hexadecimal
// digits, password exactly 30 letters and digits.
bool AutoMatchReadTeamRoom(const SLobbyLine& line, SAutoMatchTeamRoom& out);

// A team chat line: at most this many bytes.
inline constexpr size_t kAutoMatchTeamSayMax = 255;

// "EV TEAMJOIN", "EV TEAMLEFT" (to the other members), "EV TEAMKICK",
// "EV TEAMEND" (to a member), "EV TEAMSAY", "EV TEAMRACE" (a member's line
// and race), "EV TEAMMAPS" (the leader's maps, to the members).
enum class EAutoMatchTeamNews { Joined, Left, Kicked, Ended, Said, Race, Maps };
struct SAutoMatchTeamNews {
  EAutoMatchTeamNews kind = EAutoMatchTeamNews::Joined;
  std::uint64_t uTeam = 0;
  std::string strNick;
  DWORD dwProfile = 0;
  DWORD dwReason = 0;
  std::string strText;
  int iRace = -1;
  DWORD dwMaps = 0;
};
// Joined and left carry nick and profile, kicked a reason of 8 hexadecimal
// digits, ended only the team; said a nick and a text of 1-255 bytes (bytes
// below 0x20 removed, not empty after), race a nick and -1..2, maps a mask
// of 0-4294967295.
bool AutoMatchReadTeamNews(const SLobbyLine& line, SAutoMatchTeamNews& out);

// One map an automatch mode may be played on: the scenario's name and its
// bit in the map masks.
struct SAutoMatchMap {
  std::string strName;
  int iBit = 0;
};

// The team room itself: a private room of the game's own network layer
// that the leader hosts on his game port and the members join with the
// address and password the service hands them. The game installs it
// (CAutoMatch::SetTeamRoom); the room tells the automatch what its players
// say and choose through the CAutoMatch::OnTeamRoom... calls.
class IAutoMatchTeamRoom {
 public:
  virtual ~IAutoMatchTeamRoom() = default;
  // This player (nick) hosts the room of that name for
  // kAutoMatchTeamMembersMax players with the password: 0, or the failure
  // (nothing open).
  virtual DWORD Open(const std::string& nick, const std::string& name, const std::string& password) = 0;
  // This player joins the room at "a.b.c.d:port" with its password: 0 when
  // the request went out.
  virtual DWORD Join(const std::string& nick, const std::string& address, const BYTE* privateAddress,
                     const std::string& password) = 0;
  // Leaves the room (its signals are no longer heard).
  virtual void Close() = 0;
  // A room hosted, or joined and admitted into, not ended and still the
  // manager's room.
  virtual bool IsOpen() const = 0;
  virtual bool IsHost() const = 0;
  // This player's race (-1 random, 0-2) as his player key 79.
  virtual void SendRace(int race) = 0;
  // The host's map mask to the members.
  virtual void SendMaps(DWORD mask) = 0;
  virtual void SendChat(const std::string& text) = 0;
  // The host removes the member of that nickname with that code; false
  // when no member has it.
  virtual bool Kick(const std::string& nick, DWORD code) = 0;
};

class CAutoMatch {
 public:
  static CAutoMatch& Instance();
  CAutoMatch();
  ~CAutoMatch();
  CAutoMatch(const CAutoMatch&) = delete;
  CAutoMatch& operator=(const CAutoMatch&) = delete;

  // Ends what ran before, clears the state, binds to the online lobby and
  // asks for the player's experience; the change event fires.
  void Begin();
  // Cancels a search and a match being set up, leaves the team, unbinds
  // from the lobby; the change event fires.
  void End();
  // Race 0, every map, experience and level unknown (asked again); a search
  // whose retry time has come is asked again.
  void ResetSearchSettings();
  // Forgets the match, the team points and a web request waiting.
  void ResetSession();

  bool IsSearching() const;
  bool IsCreatingMatch() const { return m_iState == kAutoMatchCreating; }
  int GetState() const { return m_iState; }
  long long GetExperience() const { return m_llExperience; }
  int GetLevel() const { return m_iLevel; }
  int GetRace() const { return m_iRace; }
  DWORD GetMaps() const { return m_dwMaps; }
  int GetMode() const { return m_iMode; }
  // The match the service made (valid from the creating state on).
  const SAutoMatchFound& Found() const { return m_Found; }

  // Starts a search (mode 0-7, map mask, race -1..2, level): 0, or
  // kLobbyNotConnected without an online lobby, or kAutoMatchErrBadSearch
  // for a mode out of range or an empty mask.
  DWORD Search(int mode, DWORD maps, int race, int level);
  void Cancel();
  // The kept mask becomes mask, unless the kept mask is 0.
  void SetMaps(DWORD mask);
  // The kept race becomes race while the kept mask is not 0 and no match is
  // being set up; a running search is asked again with it.
  void SetRace(int race);
  // The text of the state's status key, or empty; the key itself ("" for
  // none).
  std::string GetStatusText() const;
  const char* GetStatusKey() const;
  static const char* GetModeTextKey(int mode);
  // The maps of a mode (none for a mode out of range).
  const std::vector<SAutoMatchMap>& GetMaps(int mode) const;
  void SetMapList(int mode, std::vector<SAutoMatchMap> maps);

  // The matched game is set up (0) or could not be (a code): with 0 the
  // automatch stops and the match-ready event fires; else the search
  // failed. The set-up function below calls it when its work is done.
  void MatchSetUp(DWORD result);
  // What sets the matched game up (opens the host's room or joins it);
  // null: the match counts as set up at once. Its result: 0 when the work
  // started (MatchSetUp follows), else a failure.
  void SetMatchSetup(std::function<DWORD(const SAutoMatchFound&)> setup) { m_Setup = std::move(setup); }
  // The per-frame step: a refused search is asked again after its time.
  void Think(DWORD now);

  // The id of the experience page's query while one waits, else 0; the
  // same of the team points' page.
  DWORD ExperienceQueryId() const;
  DWORD TeamPointsQueryId() const;

  // ---- Teams. The team's registration at the lobby service: the leader's
  // team room, its invitations, members and removals (docs/lobby.md).
  // A team room registered (leader) or joined (member).
  bool HasTeamRoom() const { return m_uTeam != 0; }
  bool IsTeamLeader() const { return m_uTeam != 0 && m_bTeamLeader; }
  // The game port the team room and the search use is known.
  bool HasGamePort() const;
  // Leaves any team and registers a new team room "##Team##<nick>_<n>" on
  // the game port with a new password: 0, kLobbyNotConnected, or
  // kAutoMatchErrTeam when no password could be made. HasTeamRoom follows
  // the service's answer.
  DWORD CreateTeam();
  // Leaves the team (a leader's ends); nothing without one.
  void LeaveTeam();
  // Invites an online player by nickname: ignored (kAutoMatchErrTeam)
  // unless this player leads a team room and the game port is known.
  DWORD InviteToTeam(const std::string& nick);
  // Removes a member by nickname: the leader only (else kAutoMatchErrTeam).
  DWORD KickTeamMember(const std::string& nick);
  // Tells the team this player's race (-1 random, 0-2): kAutoMatchErrTeam
  // without a team or for another race.
  DWORD SetTeamRace(int race);
  // The leader hands the team his map mask (kAutoMatchErrTeam unless he
  // leads a team).
  DWORD SendTeamMaps(DWORD mask);
  // A chat line to the team (1 to kAutoMatchTeamSayMax bytes):
  // kAutoMatchErrTeam without a team or for another text.
  DWORD SendTeamChat(const std::string& text);
  // Accepts a kept invitation of that team: kAutoMatchErrTeam for one not
  // kept. The team room follows the service's answer.
  DWORD AcceptTeamInvitation(std::uint64_t team);
  // The invitations heard and not yet accepted (the newest last, at most
  // kAutoMatchInvitationsMax).
  const std::vector<SAutoMatchInvitation>& Invitations() const { return m_Invitations; }
  // The team room this member joined (valid while HasTeamRoom and not the
  // leader); the leader's own room name and password.
  const SAutoMatchTeamRoom& TeamRoom() const { return m_TeamRoom; }
  // The other members the service reported: nick and profile id.
  const std::vector<std::pair<std::string, DWORD>>& TeamMembers() const { return m_TeamMembers; }
  // The team room on the game's network layer (null: none; the team's
  // race, maps and chat lines then travel through the service). Not owned.
  void SetTeamRoom(IAutoMatchTeamRoom* room);
  IAutoMatchTeamRoom* GetTeamRoom() const { return m_pTeamRoom; }
  // Whether the team's race, maps, chat and removals go through the room.
  bool UsesTeamRoom() const { return m_pTeamRoom != nullptr && m_pTeamRoom->IsOpen(); }
  // What the team room heard: a member's chat line, a member's race (key
  // 79), the host's map mask, and the room's end (removed by the
  // leader with kAutoMatchTeamKicked, lost, refused).
  void OnTeamRoomChat(const std::string& nick, const std::string& text);
  void OnTeamRoomRace(const std::string& nick, int race);
  void OnTeamRoomMaps(DWORD mask);
  void OnTeamRoomEnded(DWORD code);
  // The team lines of the lobby (tests feed them here too).
  INT OnTeamLobbyLine(const std::string* key, const SLobbyLine* line);
  // The team's points, -1 until the "_team.asp" reply (and again once the
  // team is left); its level from them, -1 unknown.
  long long GetTeamPoints() const { return m_llTeamPoints; }
  int GetTeamLevel() const { return m_llTeamPoints < 0 ? -1 : AutoMatchLevelOf(m_llTeamPoints); }
  // Asks "_team.asp" for the points of these members (one to four
  // profile ids): 0, or the web request's refusal.
  DWORD RequestTeamPoints(const std::vector<DWORD>& members);

  // ---- Events.
  CEventSinkList<INT> m_OnChange;
  CEventSinkList<INT> m_OnBusy;
  CEventSinkList<INT> m_OnIdle;
  CEventSinkList<INT> m_OnMatchReady;
  CEventSinkList<INT> m_OnDisableScreen;
  CEventSinkList<INT> m_OnEnableScreen;
  CEventSinkList<INT> m_OnGameStart;
  CEventSinkList<INT, DWORD> m_OnLeaderMaps;
  CEventSinkList<INT, const char*, int> m_OnMemberRace;
  // A member's chat line: (nick, text).
  CEventSinkList<INT, const char*, const char*> m_OnTeamChat;
  // Team events: an invitation heard; a member joined or left (nick,
  // profile id); the team room lost (removed by the leader, the team ended,
  // or its registration refused: the code); an accepted invitation's team
  // room joined (the team screen shows).
  CEventSinkList<INT, const SAutoMatchInvitation*> m_OnTeamInvitation;
  CEventSinkList<INT, const char*, DWORD> m_OnTeamPlayerJoined;
  CEventSinkList<INT, const char*, DWORD> m_OnTeamPlayerLeft;
  CEventSinkList<INT, DWORD> m_OnTeamRoomLost;
  CEventSinkList<INT> m_OnShowTeamScreen;

  // The lobby it speaks through (null: the program's online lobby).
  void SetLobby(NGameNet::CLobby* lobby) { m_pLobby = lobby; }
  NGameNet::CLobby* Lobby() const;

  // The lobby's lines, as the lobby raises them (tests feed them here too).
  INT OnLobbyLine(const SLobbyLine* line);

 private:
  DWORD SendSearch();
  void SetState(int state);
  void RequestExperience();
  INT OnWebLine(DWORD id, const char* line);
  INT OnWebDone(DWORD id, DWORD result);
  INT OnTeamLine(DWORD id, const char* line);
  void DropWebQueries();
  void BindTeamLines(NGameNet::CLobby* lobby);
  void ForgetTeam();
  std::uint64_t m_uTeam = 0;
  bool m_bTeamLeader = false;
  int m_iTeamRooms = 0;
  SAutoMatchTeamRoom m_TeamRoom;
  std::vector<SAutoMatchInvitation> m_Invitations;
  std::vector<std::pair<std::string, DWORD>> m_TeamMembers;
  IAutoMatchTeamRoom* m_pTeamRoom = nullptr;
  CEventSink<INT, const std::string*, const SLobbyLine*> m_TeamLobbySink{this, &CAutoMatch::OnTeamLobbyLine};
  NGameNet::CLobby* m_pLobby = nullptr;
  int m_iState = kAutoMatchIdle;
  int m_iMode = 1;
  DWORD m_dwMaps = 0xFFFFFFFFu;
  int m_iRace = 0;
  int m_iSearchLevel = -1;
  long long m_llExperience = -1;
  int m_iLevel = -1;
  long long m_llTeamPoints = -1;
  DWORD m_dwCreatingSince = 0;
  DWORD m_dwRetryAt = 0;
  bool m_bRetryDue = false;
  int m_iRequests = 0;
  SAutoMatchFound m_Found;
  std::function<DWORD(const SAutoMatchFound&)> m_Setup;
  std::array<std::vector<SAutoMatchMap>, kAutoMatchModes> m_Maps;
  NGameNet::CWebQuery* m_pExperienceQuery = nullptr;
  NGameNet::CWebQuery* m_pTeamQuery = nullptr;
  CEventSink<INT, const SLobbyLine*> m_LobbySink{this, &CAutoMatch::OnLobbyLine};
  CEventSink<INT, DWORD, const char*> m_WebLineSink{this, &CAutoMatch::OnWebLine};
  CEventSink<INT, DWORD, DWORD> m_WebDoneSink{this, &CAutoMatch::OnWebDone};
  CEventSink<INT, DWORD, const char*> m_TeamLineSink{this, &CAutoMatch::OnTeamLine};
};

// A search with a mode out of range or no map.
inline constexpr DWORD kAutoMatchErrBadSearch = 0x8004A063u;
// The code a member removed from the team room hears.
inline constexpr DWORD kAutoMatchTeamKicked = 0x8004A010u;
// A team request this player may not make now (no team room, not its
// leader, no game port, no such invitation).
inline constexpr DWORD kAutoMatchErrTeam = 0x8004A065u;
// The most invitations kept.
inline constexpr size_t kAutoMatchInvitationsMax = 8;
