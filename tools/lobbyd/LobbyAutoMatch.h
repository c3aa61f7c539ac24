// Automatic matches of the lobby service: sessions that search a game by
// mode, accepted maps, race and level, and the matching that puts enough
// searchers of one mode with a map in common into one game. The first of
// them hosts it; each searcher is told by an "EV MATCH" event queued on its
// session (docs/lobby.md).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CLobbySession;
class CLobbyTeams;

// The automatch modes: 0 free for all, 1-4 one against one to four against
// four, 5-7 two teams of two, three or four that search together.
inline constexpr int kLobbyAutoMatchModes = 8;
// How many searches one match of the mode takes (a team's search counts
// once).
int LobbyAutoMatchSearches(int mode);
// How many players a team's search of the mode stands for (1 for the modes
// of single players).
int LobbyAutoMatchTeamSize(int mode);

struct SLobbyAutoSearch {
  CLobbySession* pSession = nullptr;
  std::string strNick;
  int iMode = 0;
  DWORD dwMaps = 0;
  int iRace = -1;
  int iLevel = -1;
  // "a.b.c.d:port" of the searcher's game port, and its private address
  // block as 48 hexadecimal digits.
  std::string strAddress;
  std::string strPrivate;
};

// The matching itself: the searches of one mode in the order they came,
// and the searches a new match takes (their indices), or none. The oldest
// search that can be matched leads; each later one joins while the maps
// all of them accept stay not empty. map: the lowest map bit they share.
std::vector<size_t> LobbyFindAutoMatch(const std::vector<SLobbyAutoSearch>& searches, int mode, int& map);

class CLobbyAutoMatch {
 public:
  // Starts or replaces the session's search (it goes to the end of the
  // queue) and matches what can be matched: the id of the search.
  std::uint64_t Search(SLobbyAutoSearch search);
  // The session's search ends (nothing when it has none): whether one ran.
  bool Cancel(CLobbySession* session);
  bool IsSearching(CLobbySession* session);
  size_t SearchCount();
  // The teams whose members hear of their leaders' matches (none: only
  // the searchers do).
  void AttachTeams(CLobbyTeams* teams) { m_pTeams = teams; }

 private:
  void Match(int mode);
  std::mutex m_Lock;
  std::vector<SLobbyAutoSearch> m_Searches;
  std::uint64_t m_uNextSearch = 1;
  std::uint64_t m_uNextMatch = 1;
  CLobbyTeams* m_pTeams = nullptr;
};
