// The hosted games of the lobby service and their listing: what each host
// reports of its staging room (room keys, its game port and private address
// block), and the sessions that list games through a filter. The service's
// connections share one table; events for a session wait in its outbox
// until that session's connection thread writes them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/lobby/GameListing.h"
#include "platform/win32/Win32Types.h"

// The most events one session keeps waiting; a session that lets more pile
// up loses its listing (it gets one "cleared" event when it lists again).
inline constexpr size_t kLobbyOutboxMax = 4096;

// A listing filter as the game's custom game list writes it: optionally
// " (region & C) = C", " and country = 'XX'", " and gametypen = N",
// " and observers = N" in that order (the first clause led by one blank
// instead of " and"). A field of -1 is absent.
struct SLobbyGameFilter {
  long long llRegion = -1;
  std::string strCountry;
  long long llGameType = -1;
  long long llObservers = -1;
};
// Parses the filter text: false for anything beyond that grammar.
bool LobbyParseGameFilter(const std::string& text, SLobbyGameFilter& out);

struct SLobbyHostedGame {
  std::uint64_t uId = 0;
  std::uint64_t uSession = 0;
  std::string strNick;
  // The host's country code (upper case, may be empty) and its region bits
  // (the country's region and every region above it).
  std::string strCountry;
  DWORD dwRegion = 0;
  // "a.b.c.d:port" of the host's game port.
  std::string strAddress;
  // 48 hexadecimal digits.
  std::string strPrivate;
  std::map<int, std::string> keys;
};

bool LobbyGameMatches(const SLobbyGameFilter& filter, const SLobbyHostedGame& game);

class CLobbyGames {
 public:
  // A session's id for its life (never 0).
  std::uint64_t AddSession();
  // Removes its listing and its game (the listers see the game go).
  void RemoveSession(std::uint64_t session);
  // Reports or refreshes the session's game: its id.
  std::uint64_t Host(std::uint64_t session, SLobbyHostedGame game);
  void Unhost(std::uint64_t session);
  // Starts (or restarts) the session's listing: a "cleared" event, then an
  // "added" event for every matching game. keys: the ids to send.
  void List(std::uint64_t session, const SLobbyGameFilter& filter, const std::vector<int>& keys);
  void Unlist(std::uint64_t session);
  // The event lines waiting for the session, in order.
  std::vector<std::string> TakeEvents(std::uint64_t session);
  size_t GameCount();

 private:
  struct SLister {
    bool bListing = false;
    SLobbyGameFilter filter;
    std::vector<int> keys;
    std::map<std::uint64_t, bool> listed;
    std::deque<std::string> outbox;
  };
  std::string GameEvent(int kind, const SLobbyHostedGame& game, const SLister& lister) const;
  void Push(SLister& lister, std::string line);
  // Tells every lister what became of the game (null: removed).
  void Announce(std::uint64_t id, const SLobbyHostedGame* game);
  std::mutex m_Lock;
  std::uint64_t m_uNextSession = 1;
  std::uint64_t m_uNextGame = 1;
  std::map<std::uint64_t, SLister> m_Sessions;
  std::map<std::uint64_t, SLobbyHostedGame> m_Games;
};
