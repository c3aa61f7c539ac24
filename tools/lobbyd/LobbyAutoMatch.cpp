/*
 * Keeps one queue of searches and turns it into games as soon as enough of them fit together.
 * Search appends to the queue and runs Match for that mode at once; Match asks LobbyFindAutoMatch
 * for indices, queues the events and rebuilds the queue without the searches it took. The public
 * calls take m_Lock, and Match relies on its caller holding it. Sessions are held as bare
 * pointers, so a session's search has to be cancelled before the session goes away.
 */
#include "tools/lobbyd/LobbyAutoMatch.h"

#include <algorithm>

#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyTeams.h"

int LobbyAutoMatchSearches(int mode) {
  // Free for all is played by four; the modes of single players by two to
  // eight; the team modes by two teams.
  static const int kSearches[kLobbyAutoMatchModes] = {4, 2, 4, 6, 8, 2, 2, 2};
  return mode >= 0 && mode < kLobbyAutoMatchModes ? kSearches[mode] : 0;
}

int LobbyAutoMatchTeamSize(int mode) {
  // Modes 5, 6 and 7 give teams of 2, 3 and 4; an unknown mode falls back to 1.
  return mode >= 5 && mode < kLobbyAutoMatchModes ? mode - 3 : 1;
}

std::vector<size_t> LobbyFindAutoMatch(const std::vector<SLobbyAutoSearch>& searches, int mode, int& map) {
  const size_t wanted = static_cast<size_t>(LobbyAutoMatchSearches(mode));
  if (wanted == 0) return {};
  for (size_t lead = 0; lead < searches.size(); ++lead) {
    if (searches[lead].iMode != mode || searches[lead].dwMaps == 0) continue;
    std::vector<size_t> taken{lead};
    // common holds the maps that all searches taken so far accept. With 0b0110 leading and 0b1100
    // joining it becomes 0b0100, so map ends as 2; a search with 0b0010 would then be passed over,
    // not end the attempt.
    DWORD common = searches[lead].dwMaps;
    for (size_t next = lead + 1; next < searches.size() && taken.size() < wanted; ++next) {
      if (searches[next].iMode != mode || (common & searches[next].dwMaps) == 0) continue;
      common &= searches[next].dwMaps;
      taken.push_back(next);
    }
    if (taken.size() == wanted) {
      // common cannot be zero here, since the leader has a map and each join was tested for
      // overlap, so the loop ends at bit 31 at the latest.
      map = 0;
      while ((common & (1u << map)) == 0) ++map;
      return taken;
    }
  }
  return {};
}

std::uint64_t CLobbyAutoMatch::Search(SLobbyAutoSearch search) {
  std::lock_guard<std::mutex> hold(m_Lock);
  m_Searches.erase(std::remove_if(m_Searches.begin(), m_Searches.end(),
                                  [&](const SLobbyAutoSearch& one) { return one.pSession == search.pSession; }),
                   m_Searches.end());
  // The mode is copied out before the move below.
  const int mode = search.iMode;
  m_Searches.push_back(std::move(search));
  const std::uint64_t id = m_uNextSearch++;
  Match(mode);
  return id;
}

bool CLobbyAutoMatch::Cancel(CLobbySession* session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  const size_t before = m_Searches.size();
  m_Searches.erase(std::remove_if(m_Searches.begin(), m_Searches.end(),
                                  [&](const SLobbyAutoSearch& one) { return one.pSession == session; }),
                   m_Searches.end());
  return m_Searches.size() != before;
}

bool CLobbyAutoMatch::IsSearching(CLobbySession* session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  return std::any_of(m_Searches.begin(), m_Searches.end(),
                     [&](const SLobbyAutoSearch& one) { return one.pSession == session; });
}

size_t CLobbyAutoMatch::SearchCount() {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Searches.size();
}

void CLobbyAutoMatch::Match(int mode) {
  int map = 0;
  const std::vector<size_t> taken = LobbyFindAutoMatch(m_Searches, mode, map);
  if (taken.empty()) return;
  const std::uint64_t match = m_uNextMatch++;
  // host points into m_Searches, so the queue must stay unchanged until the last line is built.
  const SLobbyAutoSearch& host = m_Searches[taken[0]];
  // Two searches of mode 6 make 2 * 3 = 6 players.
  const int players = static_cast<int>(taken.size()) * LobbyAutoMatchTeamSize(mode);
  for (size_t i = 0; i < taken.size(); ++i) {
    const SLobbyAutoSearch& one = m_Searches[taken[i]];
    auto line = [&](bool hosts) {
      return FormatLobbyLine("EV MATCH", {{"match", std::to_string(match)},
                                          {"mode", std::to_string(mode)},
                                          {"map", std::to_string(map)},
                                          {"host", hosts ? "1" : "0"},
                                          {"players", std::to_string(players)},
                                          {"nick", host.strNick},
                                          {"addr", host.strAddress},
                                          {"private", host.strPrivate}});
    };
    one.pSession->QueueEvent(line(i == 0));
    // A team's leader searched for his team: its members join the game too.
    if (m_pTeams != nullptr && LobbyAutoMatchTeamSize(mode) > 1) m_pTeams->TellMembers(one.pSession, line(false));
  }
  // The indices in taken refer to the old queue, so the rest is moved to a new one in its old
  // order instead of being erased piece by piece.
  std::vector<SLobbyAutoSearch> left;
  for (size_t i = 0; i < m_Searches.size(); ++i)
    if (std::find(taken.begin(), taken.end(), i) == taken.end()) left.push_back(std::move(m_Searches[i]));
  m_Searches = std::move(left);
}
