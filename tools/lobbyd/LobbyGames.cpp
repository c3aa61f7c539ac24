/*
 * Keeps the hosted games and tells each listing session how the games that pass its filter change.
 * Host, Unhost and RemoveSession change m_Games and call Announce, which compares each lister's
 * filter with what that lister was already shown and pushes an event into its outbox; TakeEvents
 * empties the outbox. List sends the starting state. m_Lock guards sessions and games together;
 * Push, GameEvent and Announce do not take it and need it held.
 */
#include "tools/lobbyd/LobbyGames.h"

#include <cstdlib>
#include <set>

#include "core/system/Countries.h"
#include "net/lobby/LobbyProtocol.h"

namespace {

// The filter's numbers: 1 to 10 decimal digits, at most 2^31 - 1.
bool FilterNumber(const std::string& text, size_t& at, long long& out) {
  // The loop stops after ten digits, so an eleventh is found waiting and refused; "2147483648" has
  // ten but fails the range. at may have moved on failure, so the caller must give up then.
  const size_t start = at;
  long long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9') || value > 0x7FFFFFFF) return false;
  out = value;
  return true;
}

// at moves only on a match, which lets the parser try one clause after another at the same place.
// at must not lie beyond the end of the text, or compare throws.
bool Literal(const std::string& text, size_t& at, const char* word) {
  const std::string w(word);
  if (text.compare(at, w.size(), w) != 0) return false;
  at += w.size();
  return true;
}

// A room key's value as a whole number, or false.
bool KeyNumber(const std::map<int, std::string>& keys, int id, long long& out) {
  const auto found = keys.find(id);
  // Eleven characters leave room for a minus sign and ten digits, far within long long.
  if (found == keys.end() || found->second.empty() || found->second.size() > 11) return false;
  size_t at = found->second[0] == '-' ? 1 : 0;
  if (at == found->second.size()) return false;
  long long value = 0;
  for (; at < found->second.size(); ++at) {
    const char c = found->second[at];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = found->second[0] == '-' ? -value : value;
  return true;
}

}  // namespace

// Reads clauses in a fixed order, each optional and used at most once. " country = 'DE' and
// gametypen = 3" sets the country and moves next to 2, then sets the type and moves it to 3; a
// country after that would be refused. An empty text is valid and leaves the filter's defaults.
// out is written only when the whole text reads.
bool LobbyParseGameFilter(const std::string& text, SLobbyGameFilter& out) {
  SLobbyGameFilter filter;
  size_t at = 0;
  // Which clauses may still come: 0 region, 1 country, 2 game type, 3 observers.
  int next = 0;
  while (at < text.size()) {
    if (!Literal(text, at, at == 0 ? " " : " and ")) return false;
    // at is 1 only right after the leading space, so a region can only open the filter. It reads
    // as "(region & 4) = 4", with the same number twice.
    if (next == 0 && at == 1 && Literal(text, at, "(region & ")) {
      long long first = 0;
      long long second = 0;
      if (!FilterNumber(text, at, first) || !Literal(text, at, ") = ") || !FilterNumber(text, at, second) ||
          first != second)
        return false;
      filter.llRegion = first;
      next = 1;
    } else if (next <= 1 && Literal(text, at, "country = '")) {
      if (at + 3 > text.size() || text[at] < 'A' || text[at] > 'Z' || text[at + 1] < 'A' || text[at + 1] > 'Z' ||
          text[at + 2] != '\'')
        return false;
      filter.strCountry = text.substr(at, 2);
      at += 3;
      next = 2;
    } else if (next <= 2 && Literal(text, at, "gametypen = ")) {
      if (!FilterNumber(text, at, filter.llGameType)) return false;
      next = 3;
    } else if (next <= 3 && Literal(text, at, "observers = ")) {
      if (!FilterNumber(text, at, filter.llObservers)) return false;
      next = 4;
    } else {
      return false;
    }
  }
  out = filter;
  return true;
}

bool LobbyGameMatches(const SLobbyGameFilter& filter, const SLobbyHostedGame& game) {
  // A negative number or an empty country means the clause was not given. All bits of the filter's
  // region must be set: a game with 6 passes filter 2 but not filter 10.
  if (filter.llRegion >= 0 && (static_cast<long long>(game.dwRegion) & filter.llRegion) != filter.llRegion) return false;
  if (!filter.strCountry.empty() && filter.strCountry != game.strCountry) return false;
  long long value = 0;
  // A game whose key is absent or not a number fails the clause.
  if (filter.llGameType >= 0 && (!KeyNumber(game.keys, 71, value) || value != filter.llGameType)) return false;
  if (filter.llObservers >= 0 && (!KeyNumber(game.keys, 74, value) || value != filter.llObservers)) return false;
  return true;
}

std::uint64_t CLobbyGames::AddSession() {
  std::lock_guard<std::mutex> hold(m_Lock);
  const std::uint64_t id = m_uNextSession++;
  m_Sessions[id];
  return id;
}

void CLobbyGames::RemoveSession(std::uint64_t session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  // The session goes first, so Announce below queues nothing for it.
  m_Sessions.erase(session);
  for (auto it = m_Games.begin(); it != m_Games.end(); ++it)
    if (it->second.uSession == session) {
      const std::uint64_t id = it->first;
      m_Games.erase(it);
      Announce(id, nullptr);
      break;
    }
}

// A session has at most one game. Hosting again replaces it under the same id, so those who saw it
// get a change and not a second game.
std::uint64_t CLobbyGames::Host(std::uint64_t session, SLobbyHostedGame game) {
  std::lock_guard<std::mutex> hold(m_Lock);
  game.uSession = session;
  // The host's country decides the game's region: its region's bit and the
  // bits of the regions above it.
  const SXxxCountry* country = XxxFindCountryByCode2(game.strCountry.c_str());
  // An unknown country leaves the region at 0, and no filter that asks for a region bit will match
  // the game.
  DWORD region = country != nullptr ? country->region : 0;
  game.dwRegion = 0;
  // The climb ends at a region without a parent, and after four steps in any case.
  for (int depth = 0; region != 0 && depth < 4; ++depth) {
    game.dwRegion |= region;
    region = XxxGetRegionParent(region);
  }
  for (auto& [id, hosted] : m_Games)
    if (hosted.uSession == session) {
      game.uId = id;
      hosted = std::move(game);
      Announce(id, &hosted);
      return id;
    }
  game.uId = m_uNextGame++;
  // The id is copied before game is moved into the map.
  const std::uint64_t id = game.uId;
  const SLobbyHostedGame& stored = m_Games.emplace(id, std::move(game)).first->second;
  Announce(id, &stored);
  return id;
}

void CLobbyGames::Unhost(std::uint64_t session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  for (auto it = m_Games.begin(); it != m_Games.end(); ++it)
    if (it->second.uSession == session) {
      const std::uint64_t id = it->first;
      m_Games.erase(it);
      Announce(id, nullptr);
      return;
    }
}

void CLobbyGames::List(std::uint64_t session, const SLobbyGameFilter& filter, const std::vector<int>& keys) {
  std::lock_guard<std::mutex> hold(m_Lock);
  SLister& lister = m_Sessions[session];
  lister.bListing = true;
  lister.filter = filter;
  lister.keys = keys;
  // A new listing starts from nothing: kind 3 tells the client to clear its list, then each match
  // follows as kind 0.
  lister.listed.clear();
  Push(lister, FormatLobbyLine("EV GAME", {{"kind", "3"}}));
  for (const auto& [id, game] : m_Games)
    if (LobbyGameMatches(filter, game)) {
      lister.listed[id] = true;
      Push(lister, GameEvent(0, game, lister));
    }
}

void CLobbyGames::Unlist(std::uint64_t session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  const auto found = m_Sessions.find(session);
  if (found == m_Sessions.end()) return;
  found->second.bListing = false;
  // Events already in the outbox stay there and are still handed out by TakeEvents.
  found->second.listed.clear();
}

std::vector<std::string> CLobbyGames::TakeEvents(std::uint64_t session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  std::vector<std::string> lines;
  const auto found = m_Sessions.find(session);
  if (found == m_Sessions.end()) return lines;
  lines.assign(found->second.outbox.begin(), found->second.outbox.end());
  found->second.outbox.clear();
  return lines;
}

size_t CLobbyGames::GameCount() {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Games.size();
}

std::string CLobbyGames::GameEvent(int kind, const SLobbyHostedGame& game, const SLister& lister) const {
  SLobbyFields fields{{"kind", std::to_string(kind)}, {"game", std::to_string(game.uId)}};
  if (kind != 2) {
    std::map<int, std::string> keys;
    // Only the keys this lister asked for are sent. Those the game lacks are left out, and a key
    // asked for twice appears once.
    for (int id : lister.keys) {
      const auto found = game.keys.find(id);
      if (found != game.keys.end()) keys.emplace(id, found->second);
    }
    fields.emplace_back("addr", game.strAddress);
    fields.emplace_back("private", game.strPrivate);
    fields.emplace_back("keys", LobbyFormatRoomKeys(keys));
  }
  return FormatLobbyLine("EV GAME", fields);
}

void CLobbyGames::Push(SLister& lister, std::string line) {
  if (lister.outbox.size() >= kLobbyOutboxMax) {
    // The connection does not keep up: its listing ends, and what waits is
    // replaced by one "cleared" event.
    lister.outbox.clear();
    lister.bListing = false;
    lister.listed.clear();
    lister.outbox.push_back(FormatLobbyLine("EV GAME", {{"kind", "3"}}));
    return;
  }
  lister.outbox.push_back(std::move(line));
}

// A null game means it is gone. For each lister, newly matching gives kind 0, still matching kind
// 1, no longer matching kind 2: when a listed game's country turns from DE to FR, a lister
// filtering for DE is told it is gone.
void CLobbyGames::Announce(std::uint64_t id, const SLobbyHostedGame* game) {
  for (auto& [session, lister] : m_Sessions) {
    if (!lister.bListing) continue;
    const bool was = lister.listed.count(id) != 0;
    const bool is = game != nullptr && LobbyGameMatches(lister.filter, *game);
    if (is) {
      // listed is updated before Push, because an overflowing Push clears it; the other order
      // would put the id back into a listing that has ended.
      lister.listed[id] = true;
      Push(lister, GameEvent(was ? 1 : 0, *game, lister));
    } else if (was) {
      lister.listed.erase(id);
      SLobbyHostedGame gone;
      gone.uId = id;
      Push(lister, GameEvent(2, gone, lister));
    }
  }
}
