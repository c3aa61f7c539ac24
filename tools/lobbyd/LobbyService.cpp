/*
 * Runs one player's side of the lobby line protocol, answers the web pages' POST requests and
 * reads the service's settings. A line given to CLobbySession::Handle is checked for length and
 * request rate, parsed, and passed by its verb to a method that validates the fields, works on the
 * store and returns one answer line. News for other players goes through CLobbyHub, which finds
 * the sessions of an account and queues the event on them for their own connections to take. Login
 * must succeed before the hub knows a session, and the session must be withdrawn from the hub, the
 * teams and the automatic matches before it is destroyed, since they are handed its bare pointer.
 * The web pages use no CLobbySession: LobbyAnswerWeb finds the account from the session token in
 * the cookie.
 */
#include "tools/lobbyd/LobbyService.h"

#include "tools/lobbyd/LobbyClans.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tools/lobbyd/LobbyProfiles.h"
#include "tools/lobbyd/LobbyReports.h"

namespace {

// Strips blanks, tabs and carriage returns from both ends, so settings with CRLF line ends read
// the same as those with LF. Text made of nothing else gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Takes plain digits only, with no sign or blanks. out is written only on success, so a refused
// value leaves the caller's number alone.
bool ParseConfigInt(const std::string& text, int low, int high, int& out) {
  // Nine digits make at most 999999999, which fits an int, so atoi below cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int value = std::atoi(text.c_str());
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// Reads an optional minus and digits from a request field; a null pointer, meaning the field was
// not sent, is refused like bad text. Leading zeros pass, so "007" gives 7, and callers that mind
// them check for themselves. out changes only on success.
bool ParseNumberField(const std::string* text, int low, int high, int& out) {
  // Six characters, the sign included, keep the sum below within 999999, so it cannot overflow.
  if (text == nullptr || text->empty() || text->size() > 6) return false;
  size_t i = 0;
  bool negative = false;
  if ((*text)[0] == '-') {
    negative = true;
    i = 1;
  }
  // A lone "-" has no digits left after the sign and would otherwise read as 0.
  if (i == text->size()) return false;
  int value = 0;
  for (; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// Both limits are inclusive and count bytes, not characters. A missing field fails even when low
// is 0.
bool LengthIn(const std::string* text, size_t low, size_t high) {
  return text != nullptr && text->size() >= low && text->size() <= high;
}

// A profile id field: 1 to 2147483647 in decimal.
bool ParseProfileField(const std::string* text, std::int64_t& out) {
  // Ten digits hold 2147483647, the highest id, and the digit check comes before stoll, which
  // would throw on text without a number. Ten digits can still exceed the limit, as "9999999999"
  // does, so the range is checked again after the conversion.
  if (text == nullptr || text->empty() || text->size() > 10 || text->find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long long id = std::stoll(*text);
  if (id < 1 || id > 0x7FFFFFFF) return false;
  out = id;
  return true;
}

// Events one session keeps for its connection; more are dropped.
constexpr size_t kSessionEventsMax = 256;

}  // namespace

// Reads "name = value" lines over the settings already in config, so names that do not appear keep
// their present values and rooms are added to those already there. On failure error names the
// line, counted from 1 with blank and comment lines included.
bool LobbyReadConfig(const std::string& text, SLobbyServiceConfig& config, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Works on a copy, so a bad line halfway through leaves the caller's config untouched.
  SLobbyServiceConfig read = config;
  while (std::getline(in, line)) {
    ++number;
    // A "#" starts a comment anywhere in a line, so no value can contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = Trimmed(line);
    if (line.empty()) continue;
    // The split is at the first "=", so a value may hold further ones: "key=a=b" gives the value
    // "a=b".
    const size_t equals = line.find('=');
    const std::string name = equals == std::string::npos ? line : Trimmed(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    bool ok = equals != std::string::npos;
    // A line without "=" skips all the names and ends in the "bad value" error below, even when
    // its name is unknown.
    if (!ok) {
    } else if (name == "listen") {
      read.strListen = value;
    } else if (name == "data") {
      read.strDataFolder = value;
    } else if (name == "cert") {
      read.strCertFile = value;
    } else if (name == "key") {
      read.strKeyFile = value;
    } else if (name == "iterations") {
      ok = ParseConfigInt(value, 1, 100000000, read.iIterations);
    } else if (name == "allow_create") {
      int flag = 0;
      ok = ParseConfigInt(value, 0, 1, flag);
      read.bAllowCreate = flag != 0;
    } else if (name == "requests_per_second") {
      ok = ParseConfigInt(value, 1, 100000, read.iRequestsPerSecond);
    } else if (name == "max_clients") {
      ok = ParseConfigInt(value, 1, 10000, read.iMaxClients);
    } else if (name == "room") {
      SLobbyServiceConfig::SRoom room;
      // A room is two flags and a name split by commas: "1,0,Duel" sets bFlag1, clears bFlag2 and
      // names the room "Duel". Five characters are the least, which leaves one for the name. The
      // size test comes first because the others index into the value.
      ok = value.size() >= 5 && (value[0] == '0' || value[0] == '1') && value[1] == ',' &&
           (value[2] == '0' || value[2] == '1') && value[3] == ',' && read.rooms.size() < kLobbyRoomsMax;
      if (ok) {
        room.strName = value.substr(4);
        room.bFlag1 = value[0] == '1';
        room.bFlag2 = value[2] == '1';
        ok = room.strName.size() <= kLobbyRoomNameMax;
        // Control characters and commas are refused in the name. ROOMS sends one room per line, so
        // a line break in a name would split its entry. The cast to unsigned lets bytes from 0x80
        // up pass.
        for (char c : room.strName) ok = ok && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != ',';
      }
      if (ok) read.rooms.push_back(room);
    } else if (name == "chat_password") {
      ok = value.size() <= kLobbyChatPasswordMax;
      // Stricter than a room name: the blank is refused too. An empty password passes, as the loop
      // then has nothing to check.
      for (char c : value) ok = ok && static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
      if (ok) read.strChatPassword = value;
    } else {
      error = "line " + std::to_string(number) + ": unknown setting \"" + name + "\"";
      return false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": bad value for \"" + name + "\"";
      return false;
    }
  }
  config = read;
  return true;
}

// Called at the end of a successful login. From here on Push can reach the session from other
// connections' threads, so its account data must be set before.
void CLobbyHub::Add(std::int64_t account, CLobbySession* session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  m_Sessions.emplace(account, session);
}

// Searches by pointer rather than by account, so it works whatever the account, and a session that
// was never added is simply not found. Push queues while holding the same lock, so once this
// returns no other thread is still using the session through the hub.
void CLobbyHub::Remove(CLobbySession* session) {
  std::lock_guard<std::mutex> hold(m_Lock);
  // erase gives the next valid iterator; stepping on from an erased one would be undefined.
  for (auto it = m_Sessions.begin(); it != m_Sessions.end();)
    it = it->second == session ? m_Sessions.erase(it) : std::next(it);
}

// Queues the line on every session entered under the account and returns how many there were, 0
// when the player is not connected. The hub's lock is held while QueueEvent takes the session's
// event lock, so code holding an event lock must not call into the hub.
int CLobbyHub::Push(std::int64_t account, const std::string& line) {
  std::lock_guard<std::mutex> hold(m_Lock);
  int count = 0;
  const auto range = m_Sessions.equal_range(account);
  for (auto it = range.first; it != range.second; ++it, ++count) it->second->QueueEvent(line);
  return count;
}

bool CLobbyHub::Online(std::int64_t account) {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Sessions.count(account) != 0;
}

// Withdraws the session from everything that may hold its pointer or its games id. Unlike
// Disconnected it neither writes a status nor tells friends.
CLobbySession::~CLobbySession() {
  if (m_pAutoMatch != nullptr) m_pAutoMatch->Cancel(this);
  if (m_pTeams != nullptr) m_pTeams->Leave(this);
  if (m_pHub != nullptr) m_pHub->Remove(this);
  if (m_pGames != nullptr) m_pGames->RemoveSession(m_uGamesSession);
}

// Runs on the thread of whichever connection pushes, while TakeEvent empties the queue for this
// one, hence the lock. When the queue is full the new line is dropped and the older ones stay.
void CLobbySession::QueueEvent(const std::string& line) {
  std::lock_guard<std::mutex> hold(m_EventLock);
  if (m_Events.size() < kSessionEventsMax) m_Events.push_back(line);
}

// Gives the oldest event first and returns false without touching line when none waits. These are
// the hub's events and the friend requests queued at login; game events come through TakeEvents.
bool CLobbySession::TakeEvent(std::string& line) {
  std::lock_guard<std::mutex> hold(m_EventLock);
  if (m_Events.empty()) return false;
  line = std::move(m_Events.front());
  m_Events.pop_front();
  return true;
}

// For a connection that ended without LOGOUT. The search and the team are dropped in any case, the
// rest only when logged in, so friends are not told twice after a proper LOGOUT.
void CLobbySession::Disconnected() {
  if (m_pAutoMatch != nullptr) m_pAutoMatch->Cancel(this);
  if (m_pTeams != nullptr) m_pTeams->Leave(this);
  if (!LoggedIn()) return;
  if (m_pHub != nullptr) m_pHub->Remove(this);
  // The status is stored as 0 before friends are told, so one who asks PRESENCE on hearing the
  // event does not read the old value.
  m_Store.SetStatus(m_strToken, 0, "");
  TellFriendsStatus(0);
}

// Pushes the new status to this account's friends; those not connected miss it and see the stored
// one when they ask. It relies on m_Account, so it works after the session has left the hub. If
// the friend list cannot be read, nothing is sent and the caller's request still succeeds.
void CLobbySession::TellFriendsStatus(int status) {
  if (m_pHub == nullptr) return;
  std::vector<SLobbyFriend> friends;
  if (m_Store.ListFriends(m_Account.iId, friends) != ELobbyStore::Ok) return;
  const std::string line = FormatLobbyLine("EV FSTATUS", {{"profile", std::to_string(m_Account.iId)},
                                                          {"nick", m_Account.strNick},
                                                          {"status", std::to_string(status)}});
  for (const SLobbyFriend& one : friends) m_pHub->Push(one.iId, line);
}

// An allowance that refills with time: it grows by the configured rate per second, never above one
// second's worth, and each request takes 1. At 10 a second a new session may send 10 at once, and
// 250 ms later 2 more, as 2.5 have come back.
bool CLobbySession::TakeRequest(std::uint64_t nowMs) {
  const double rate = m_Config.iRequestsPerSecond;
  // A negative allowance marks a session that has made no request yet. Later it cannot go below 0,
  // since 1 is taken only when at least 1 is there.
  if (m_dAllowance < 0) {
    m_dAllowance = rate;
    m_uLastMs = nowMs;
  }
  // The times are unsigned, so a clock that stood still or stepped back must skip the subtraction,
  // which would wrap to a huge refill.
  if (nowMs > m_uLastMs) {
    m_dAllowance = std::min(rate, m_dAllowance + static_cast<double>(nowMs - m_uLastMs) * rate / 1000.0);
    m_uLastMs = nowMs;
  }
  if (m_dAllowance < 1.0) return false;
  m_dAllowance -= 1.0;
  return true;
}

// Answers one request line. The caller sends the returned line and then ends the connection if
// close is set, which happens for an overlong line and for LOGOUT. Verbs are compared exactly, and
// those of games, automatic matches and teams count as unknown while the matching object is not
// attached.
std::string CLobbySession::Handle(const std::string& line, std::uint64_t nowMs, bool& close) {
  close = false;
  // An overlong line is refused before it is counted or parsed, and ends the connection.
  if (line.size() > kLobbyLineMax) {
    close = true;
    return FormatLobbyError(kLobbyErrLineTooLong, "line too long");
  }
  // Every line of allowed length costs one request, even PING, a failed LOGIN or an unknown verb.
  if (!TakeRequest(nowMs)) return FormatLobbyError(kLobbyErrTooManyRequests, "too many requests");
  SLobbyLine request;
  const DWORD parsed = ParseLobbyRequest(line, request);
  // The parser's result is itself the protocol error number, 0 meaning success.
  if (parsed != 0) return FormatLobbyError(parsed, "bad field encoding");
  if (request.strVerb == "PING") return FormatLobbyOk("PING", {});
  if (request.strVerb == "LOGIN") return Login(request);
  // The hosted games and their listing.
  if (m_pGames != nullptr && (request.strVerb == "HOST" || request.strVerb == "UNHOST" || request.strVerb == "LIST" ||
                              request.strVerb == "UNLIST")) {
    if (!LoggedIn()) return FormatLobbyError(kLobbyErrNotLoggedIn, "not logged in");
    if (request.strVerb == "HOST") return HostGame(request);
    if (request.strVerb == "LIST") return ListGames(request);
    if (request.strVerb == "UNHOST") {
      m_pGames->Unhost(m_uGamesSession);
      return FormatLobbyOk("UNHOST", {});
    }
    m_pGames->Unlist(m_uGamesSession);
    return FormatLobbyOk("UNLIST", {});
  }
  // The player's own profile.
  if (request.strVerb == "SETPROFILE") {
    if (!LoggedIn()) return FormatLobbyError(kLobbyErrNotLoggedIn, "not logged in");
    return LobbySaveProfile(m_Store, m_Account, request);
  }
  // Automatic matches.
  if (m_pAutoMatch != nullptr && (request.strVerb == "AMSEARCH" || request.strVerb == "AMCANCEL")) {
    if (!LoggedIn()) return FormatLobbyError(kLobbyErrNotLoggedIn, "not logged in");
    if (request.strVerb == "AMSEARCH") return AutoSearch(request);
    m_pAutoMatch->Cancel(this);
    return FormatLobbyOk("AMCANCEL", {});
  }
  // Automatch teams.
  if (m_pTeams != nullptr && (request.strVerb == "TEAMCREATE" || request.strVerb == "TEAMINV" ||
                              request.strVerb == "TEAMACCEPT" || request.strVerb == "TEAMKICK" ||
                              request.strVerb == "TEAMLEAVE" || request.strVerb == "TEAMSAY" ||
                              request.strVerb == "TEAMRACE" || request.strVerb == "TEAMMAPS")) {
    if (!LoggedIn()) return FormatLobbyError(kLobbyErrNotLoggedIn, "not logged in");
    // The team code gets the session itself and the hub, which may be null, as events to other
    // members go to other connections.
    return m_pTeams->Handle(*this, m_Account, m_strPeer, m_Store, m_pHub, request);
  }
  // One list for the verbs that need a login, so the check stands once. A new verb must be added
  // here as well as below, and one listed here but not handled below would run as LOGOUT.
  if (request.strVerb == "STATUS" || request.strVerb == "LOGOUT" || request.strVerb == "CHAT" ||
      request.strVerb == "PRESENCE" || request.strVerb == "ROOMS" || request.strVerb == "PROFILE" ||
      request.strVerb == "FRIENDS" || request.strVerb == "FREQ" || request.strVerb == "FACCEPT" ||
      request.strVerb == "FDEL" || request.strVerb == "FMSG") {
    if (!LoggedIn()) return FormatLobbyError(kLobbyErrNotLoggedIn, "not logged in");
    if (request.strVerb == "PROFILE") return Profile(request);
    if (request.strVerb == "FRIENDS") return Friends(request);
    if (request.strVerb == "FREQ") return FriendRequest(request);
    if (request.strVerb == "FACCEPT") return FriendAnswer(request);
    if (request.strVerb == "FDEL") return FriendRemove(request);
    if (request.strVerb == "FMSG") return FriendMessage(request);
    if (request.strVerb == "STATUS") return Status(request);
    if (request.strVerb == "CHAT") return FormatLobbyOk("CHAT", {{"password", m_Config.strChatPassword}});
    if (request.strVerb == "PRESENCE") return Presence(request);
    if (request.strVerb == "ROOMS") {
      std::string list;
      // One line per room: both flags as digits, a blank, then the name to the end of the line, as
      // in "10 Duel".
      for (const SLobbyServiceConfig::SRoom& room : m_Config.rooms)
        list += std::string(room.bFlag1 ? "1" : "0") + (room.bFlag2 ? "1" : "0") + " " + room.strName + "\n";
      return FormatLobbyOk("ROOMS", {{"list", list}});
    }
    // What is left is LOGOUT. The hub entry goes first so no more events arrive, and the token is
    // cleared only after EndSession has used it. TellFriendsStatus needs m_Account, which stays
    // filled.
    if (m_pHub != nullptr) m_pHub->Remove(this);
    if (m_pTeams != nullptr) m_pTeams->Leave(this);
    m_Store.EndSession(m_strToken);
    TellFriendsStatus(0);
    m_strToken.clear();
    close = true;
    return FormatLobbyOk("LOGOUT", {});
  }
  return FormatLobbyError(kLobbyErrUnknownVerb, "unknown request");
}

// Checks all fields, creates the account if asked, then logs on through the same password check as
// an existing account. The members change only after the store has made a session, so a failure on
// the way leaves the session logged out and the client may try again.
std::string CLobbySession::Login(const SLobbyLine& request) {
  if (LoggedIn()) return FormatLobbyError(kLobbyErrAlreadyLoggedIn, "already logged in");
  const std::string* nick = request.Field("nick");
  const std::string* email = request.Field("email");
  const std::string* pass = request.Field("pass");
  const std::string* country = request.Field("country");
  const std::string* create = request.Field("create");
  const std::string* service = request.Field("service");
  // With service "1" the email field may be missing, and one that is sent is still checked for
  // length but not compared at login. Otherwise it is required.
  const bool accountService = service != nullptr && *service == "1";
  if (service != nullptr && *service != "0" && *service != "1")
    return FormatLobbyError(kLobbyErrBadField, "bad field: service");
  if (create != nullptr && *create != "0" && *create != "1") return FormatLobbyError(kLobbyErrBadField, "bad field: create");
  if (!LengthIn(nick, 1, kLobbyNickMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: nick");
  if (!LengthIn(pass, 1, kLobbyPasswordMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: pass");
  if (email != nullptr && email->size() > kLobbyEmailMax) return FormatLobbyError(kLobbyErrBadField, "bad field: email");
  if (!accountService && !LengthIn(email, 1, kLobbyEmailMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: email");
  if (country != nullptr && country->size() > kLobbyCountryMax)
    return FormatLobbyError(kLobbyErrBadField, "bad field: country");
  // Blanks and control characters are refused, since the friend list puts the nickname in
  // blank-separated text lines. Bytes from 0x80 up pass.
  for (char c : *nick)
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return FormatLobbyError(kLobbyErrBadField, "bad field: nick");
  const std::string mail = email != nullptr ? *email : "";
  if (create != nullptr && *create == "1") {
    if (!m_Config.bAllowCreate) return FormatLobbyError(kLobbyErrNoCreate, "accounts are not created here");
    // The minimum of four characters holds for new accounts only; logging on needs just one, so an
    // older short password still works.
    if (pass->size() <= 3) return FormatLobbyError(kLobbyErrShortPassword, "password too short");
    const size_t at = mail.find('@');
    if (at == std::string::npos || mail.find('.', at) == std::string::npos)
      return FormatLobbyError(kLobbyErrBadEmail, "bad e-mail address");
    const ELobbyStore made = m_Store.AddAccount(*nick, mail, *pass, nullptr);
    if (made == ELobbyStore::Exists) return FormatLobbyError(kLobbyErrAccountExists, "the nickname is taken");
    if (made != ELobbyStore::Ok) return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  SLobbyAccount account;
  // Runs for a new account too, which fills account from the store. A disabled account gets its
  // own error, and any result not listed is reported as a store failure.
  switch (m_Store.CheckLogin(*nick, accountService ? "" : mail, *pass, account)) {
    case ELobbyStore::Ok: break;
    case ELobbyStore::Disabled: return FormatLobbyError(kLobbyErrNoRelogon, "the account may not log on");
    case ELobbyStore::WrongPassword: return FormatLobbyError(kLobbyErrLoginFailed, "wrong nickname or password");
    default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  std::string token;
  if (m_Store.CreateSession(account.iId, token) != ELobbyStore::Ok)
    return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  m_strToken = token;
  m_Account = account;
  m_strCountry.clear();
  if (country != nullptr)
    for (char c : *country) m_strCountry += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  // Anything but two letters is dropped without an error, so "DEU" logs on with no country.
  // HostGame later shows this value with the player's games.
  if (m_strCountry.size() != 2 || m_strCountry.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
    m_strCountry.clear();
  if (m_pHub != nullptr) {
    // The requests that waited for this player, then his friends learn he is online.
    std::vector<SLobbyFriendRequest> waiting;
    // Queued before the session joins the hub, so stored requests come out ahead of any live
    // event. If the list cannot be read the login still succeeds without them.
    if (m_Store.ListFriendRequests(account.iId, kLobbyLoginRequestsMax, waiting) == ELobbyStore::Ok)
      for (const SLobbyFriendRequest& one : waiting)
        QueueEvent(FormatLobbyLine("EV FRIEND", {{"kind", "request"},
                                                 {"profile", std::to_string(one.iSender)},
                                                 {"nick", one.strSenderNick},
                                                 {"text", one.strText}}));
    m_pHub->Add(account.iId, this);
    TellFriendsStatus(1);
  }
  return FormatLobbyOk("LOGIN", {{"profile", std::to_string(account.iId)},
                                 {"nick", account.strNick},
                                 {"email", account.strEmail},
                                 {"token", token}});
}

// The store is written before friends are told, so a status that could not be kept is not
// announced. A missing text is stored as empty.
std::string CLobbySession::Status(const SLobbyLine& request) {
  int status = 0;
  if (!ParseNumberField(request.Field("status"), 0, 5, status))
    return FormatLobbyError(kLobbyErrBadField, "bad field: status");
  const std::string* text = request.Field("text");
  const std::string* detail = request.Field("detail");
  if ((text != nullptr && text->size() > kLobbyStatusTextMax) || (detail != nullptr && detail->size() > kLobbyStatusTextMax))
    return FormatLobbyError(kLobbyErrBadField, "bad field: text");
  if (m_Store.SetStatus(m_strToken, status, text != nullptr ? *text : "") != ELobbyStore::Ok)
    return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  TellFriendsStatus(status);
  return FormatLobbyOk("STATUS", {{"status", std::to_string(status)}});
}

std::string CLobbySession::Presence(const SLobbyLine& request) {
  const std::string* profile = request.Field("profile");
  if (profile == nullptr || profile->empty() || profile->size() > 10 ||
      profile->find_first_not_of("0123456789") != std::string::npos)
    return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  const long long id = std::stoll(*profile);
  if (id < 1 || id > 0x7FFFFFFF) return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  SLobbyAccount account;
  int status = 0;
  // Works for players who are not connected, as the status comes from the store and not from the
  // hub.
  switch (m_Store.FindPresence(id, account, status)) {
    case ELobbyStore::Ok: break;
    case ELobbyStore::NotFound: return FormatLobbyError(kLobbyErrNoPlayer, "no such player");
    default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  // A stored value outside 0 to 5, or a disabled account, is shown as 0, the same value friends
  // get when a player leaves.
  if (status < 0 || status > 5 || account.bDisabled) status = 0;
  // Only the public fields: the e-mail address stays here.
  return FormatLobbyOk("PRESENCE",
                       {{"profile", std::to_string(account.iId)}, {"nick", account.strNick}, {"status", std::to_string(status)}});
}

// Must run before HOST and LIST can work. Attaching again first gives back the old games id, which
// would otherwise stay registered with no owner. The games object is kept by pointer and must
// outlive the session, whose destructor still uses it.
void CLobbySession::AttachGames(CLobbyGames& games, const std::string& peer) {
  if (m_pGames != nullptr) m_pGames->RemoveSession(m_uGamesSession);
  m_pGames = &games;
  m_uGamesSession = games.AddSession();
  m_strPeer = peer;
}

// Game events, kept by the shared games under this session's id and taken in one go. Without
// attached games the result is empty.
std::vector<std::string> CLobbySession::TakeEvents() {
  if (m_pGames == nullptr) return {};
  return m_pGames->TakeEvents(m_uGamesSession);
}

// Handle has already made sure that games are attached and the player is logged in; m_pGames is
// used here without a test.
std::string CLobbySession::HostGame(const SLobbyLine& request) {
  int port = 0;
  if (!ParseNumberField(request.Field("port"), 1, 65535, port)) return FormatLobbyError(kLobbyErrBadField, "bad field: port");
  const std::string* block = request.Field("private");
  // Two hex digits per byte, exactly the full block; a shorter or longer one is refused.
  if (block == nullptr || block->size() != 2 * kLobbyPrivateAddressBytes ||
      block->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return FormatLobbyError(kLobbyErrBadField, "bad field: private");
  const std::string* keysText = request.Field("keys");
  SLobbyHostedGame game;
  if (keysText == nullptr || !LobbyParseRoomKeys(*keysText, game.keys, false))
    return FormatLobbyError(kLobbyErrBadRoomKeys, "bad room keys");
  // The host's name is the account's, whatever the report says.
  game.keys[1] = m_Account.strNick;
  // Every listing event must fit one line.
  if (FormEncode(LobbyFormatRoomKeys(game.keys)).size() > kLobbyLineMax - 512)
    return FormatLobbyError(kLobbyErrBadRoomKeys, "bad room keys");
  game.strNick = m_Account.strNick;
  game.strCountry = m_strCountry;
  // The address is the one the connection came from, so a client chooses only the port.
  game.strAddress = m_strPeer + ":" + std::to_string(port);
  // Hex digits are stored in lower case, so the same block has one spelling however the client
  // wrote it.
  for (char c : *block) game.strPrivate += c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  const std::uint64_t id = m_pGames->Host(m_uGamesSession, std::move(game));
  return FormatLobbyOk("HOST", {{"game", std::to_string(id)}});
}

// Checks the search fields and passes them on with this session as owner. The answer carries only
// the search's number. As pSession is a bare pointer, Cancel must run before the session goes,
// which Disconnected and the destructor see to.
std::string CLobbySession::AutoSearch(const SLobbyLine& request) {
  SLobbyAutoSearch search;
  int port = 0;
  if (!ParseNumberField(request.Field("mode"), 0, kLobbyAutoMatchModes - 1, search.iMode))
    return FormatLobbyError(kLobbyErrBadField, "bad field: mode");
  const std::string* maps = request.Field("maps");
  // The map set is a nonzero 32-bit number in decimal: "4294967295" passes, "4294967296" does not.
  // Refusing a leading zero also excludes 0 itself. The digit and length tests come first, so
  // stoull cannot throw.
  if (maps == nullptr || maps->empty() || maps->size() > 10 || maps->find_first_not_of("0123456789") != std::string::npos ||
      (*maps)[0] == '0' || std::stoull(*maps) > 0xFFFFFFFFull)
    return FormatLobbyError(kLobbyErrBadField, "bad field: maps");
  search.dwMaps = static_cast<DWORD>(std::stoull(*maps));
  if (!ParseNumberField(request.Field("race"), -1, 2, search.iRace))
    return FormatLobbyError(kLobbyErrBadField, "bad field: race");
  if (!ParseNumberField(request.Field("level"), -1, 20, search.iLevel))
    return FormatLobbyError(kLobbyErrBadField, "bad field: level");
  if (!ParseNumberField(request.Field("port"), 1, 65535, port)) return FormatLobbyError(kLobbyErrBadField, "bad field: port");
  const std::string* block = request.Field("private");
  if (block == nullptr || block->size() != 2 * kLobbyPrivateAddressBytes ||
      block->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return FormatLobbyError(kLobbyErrBadField, "bad field: private");
  for (char c : *block) search.strPrivate += c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  search.pSession = this;
  search.strNick = m_Account.strNick;
  search.strAddress = m_strPeer + ":" + std::to_string(port);
  const std::uint64_t id = m_pAutoMatch->Search(std::move(search));
  return FormatLobbyOk("AMSEARCH", {{"search", std::to_string(id)}});
}

// Both fields may be left out: the filter then stays as constructed and the key list is empty. The
// OK answer carries no games; the session's game events are fetched with TakeEvents.
std::string CLobbySession::ListGames(const SLobbyLine& request) {
  const std::string* filterText = request.Field("filter");
  SLobbyGameFilter filter;
  if (filterText != nullptr && !LobbyParseGameFilter(*filterText, filter))
    return FormatLobbyError(kLobbyErrBadFilter, "bad filter");
  const std::string* keysText = request.Field("keys");
  std::vector<int> keys;
  if (keysText != nullptr && !keysText->empty()) {
    size_t at = 0;
    // The "<=" lets a trailing comma produce one more, empty piece, which is refused. For "5,12"
    // the pieces are "5" and "12", then at is 5, past the size of 4, and the loop ends. For "5,"
    // the second piece is empty and fails.
    while (at <= keysText->size()) {
      size_t comma = keysText->find(',', at);
      if (comma == std::string::npos) comma = keysText->size();
      int id = 0;
      const std::string number = keysText->substr(at, comma - at);
      // Leading zeros are refused because the number parser would accept them. A key may appear
      // once, and the count is tested before adding, so the list ends with at most
      // kLobbyRoomKeysMax entries.
      if (!ParseNumberField(&number, 1, kLobbyRoomKeyIdMax, id) || number[0] == '-' || number[0] == '0' ||
          std::find(keys.begin(), keys.end(), id) != keys.end() || keys.size() >= kLobbyRoomKeysMax)
        return FormatLobbyError(kLobbyErrBadRoomKeys, "bad room keys");
      keys.push_back(id);
      at = comma + 1;
    }
  }
  m_pGames->List(m_uGamesSession, filter, keys);
  return FormatLobbyOk("LIST", {});
}

std::string CLobbySession::Profile(const SLobbyLine& request) {
  std::int64_t id = 0;
  if (!ParseProfileField(request.Field("profile"), id)) return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  SLobbyProfile profile;
  SLobbyAccount account;
  int status = 0;
  // Two lookups make the answer: the profile here, then the status and the disabled flag from
  // FindPresence. The player was just found, so any failure of the second counts as a store error.
  switch (m_Store.FindProfile(id, profile)) {
    case ELobbyStore::Ok: break;
    case ELobbyStore::NotFound: return FormatLobbyError(kLobbyErrNoPlayer, "no such player");
    default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  if (m_Store.FindPresence(id, account, status) != ELobbyStore::Ok)
    return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  if (status < 0 || status > 5 || account.bDisabled) status = 0;
  // The owner sees all of his profile; anyone else only what its mask makes public.
  const bool own = id == m_Account.iId;
  // The mask opens email, homepage and country one by one, and a hidden field is left out rather
  // than sent empty. Nickname, status, first and last name go out whatever the mask says.
  const int mask = profile.iPublicMask;
  SLobbyFields fields = {{"profile", std::to_string(id)},
                         {"nick", profile.account.strNick},
                         {"status", std::to_string(status)},
                         {"mask", std::to_string(mask)},
                         {"firstname", profile.strFirstName},
                         {"lastname", profile.strLastName}};
  if (own || (mask & kLobbyPublicEmail) != 0) fields.emplace_back("email", profile.account.strEmail);
  if (own || (mask & kLobbyPublicHomepage) != 0) fields.emplace_back("homepage", profile.strHomepage);
  if (own || (mask & kLobbyPublicCountry) != 0) fields.emplace_back("country", profile.strCountry);
  return FormatLobbyOk("PROFILE", fields);
}

std::string CLobbySession::Friends(const SLobbyLine& request) {
  const std::string* profile = request.Field("profile");
  // The field is optional and may only repeat the player's own id; another player's list is
  // refused.
  if (profile != nullptr) {
    std::int64_t id = 0;
    if (!ParseProfileField(profile, id)) return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
    if (id != m_Account.iId) return FormatLobbyError(kLobbyErrRefused, "not your friend list");
  }
  std::vector<SLobbyFriend> friends;
  if (m_Store.ListFriends(m_Account.iId, friends) != ELobbyStore::Ok)
    return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  std::string list;
  // Each friend is "id status nick" on a line, for example "17 1 Ace". The nickname comes last, so
  // it runs to the end of the line.
  for (const SLobbyFriend& one : friends)
    list += std::to_string(one.iId) + " " + std::to_string(one.iStatus) + " " + one.strNick + "\n";
  return FormatLobbyOk("FRIENDS", {{"list", list}});
}

std::string CLobbySession::FriendRequest(const SLobbyLine& request) {
  std::int64_t id = 0;
  // Asking oneself is refused here, before the store is touched.
  if (!ParseProfileField(request.Field("profile"), id) || id == m_Account.iId)
    return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  const std::string* text = request.Field("text");
  if (text != nullptr && text->size() > kLobbyFriendTextMax) return FormatLobbyError(kLobbyErrBadField, "bad field: text");
  SLobbyAccount target;
  int status = 0;
  // Only checks that the player exists; the status read is not used.
  switch (m_Store.FindPresence(id, target, status)) {
    case ELobbyStore::Ok: break;
    case ELobbyStore::NotFound: return FormatLobbyError(kLobbyErrNoPlayer, "no such player");
    default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  const SLobbyFields answer = {{"profile", std::to_string(id)}};
  // Friends already: nothing to ask.
  if (m_Store.AreFriends(m_Account.iId, id)) return FormatLobbyOk("FREQ", answer);
  const std::string said = text != nullptr ? LobbyPlainText(*text) : "";
  // Stored first, pushed second: a player who is offline gets the request from the store at his
  // next login, so the result of Push does not matter.
  if (m_Store.AddFriendRequest(m_Account.iId, id, said) != ELobbyStore::Ok)
    return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  if (m_pHub != nullptr)
    m_pHub->Push(id, FormatLobbyLine("EV FRIEND", {{"kind", "request"},
                                                   {"profile", std::to_string(m_Account.iId)},
                                                   {"nick", m_Account.strNick},
                                                   {"text", said}}));
  return FormatLobbyOk("FREQ", answer);
}

// Answers a waiting request. With accept "0" it is taken from the store and the sender is not
// told; with "1" a friendship is made and both sides learn the other's nickname and status.
std::string CLobbySession::FriendAnswer(const SLobbyLine& request) {
  std::int64_t id = 0;
  if (!ParseProfileField(request.Field("profile"), id) || id == m_Account.iId)
    return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  const std::string* accept = request.Field("accept");
  if (accept == nullptr || (*accept != "0" && *accept != "1")) return FormatLobbyError(kLobbyErrBadField, "bad field: accept");
  SLobbyAccount sender;
  int status = 0;
  const ELobbyStore found = m_Store.FindPresence(id, sender, status);
  // A sender who does not exist cannot have asked, so this gives the same error as a missing
  // request.
  if (found == ELobbyStore::NotFound) return FormatLobbyError(kLobbyErrNoRequest, "no such request");
  if (found != ELobbyStore::Ok) return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  if (status < 0 || status > 5 || sender.bDisabled) status = 0;
  if (*accept == "0") {
    switch (m_Store.TakeFriendRequest(id, m_Account.iId)) {
      case ELobbyStore::Ok: return FormatLobbyOk("FACCEPT", {{"profile", std::to_string(id)}, {"accept", "0"}});
      case ELobbyStore::NotFound: return FormatLobbyError(kLobbyErrNoRequest, "no such request");
      default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
    }
  }
  // The request must wait; a friendship is made only by its answer.
  std::vector<SLobbyFriendRequest> waiting;
  // Half the range of size_t stands for "no limit" and still fits a signed number of the same
  // width. A smaller limit could hide the request being answered and refuse it wrongly.
  if (m_Store.ListFriendRequests(m_Account.iId, static_cast<size_t>(-1) >> 1, waiting) != ELobbyStore::Ok)
    return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  if (std::none_of(waiting.begin(), waiting.end(), [&](const SLobbyFriendRequest& one) { return one.iSender == id; }))
    return FormatLobbyError(kLobbyErrNoRequest, "no such request");
  switch (m_Store.AddFriendship(m_Account.iId, id)) {
    case ELobbyStore::Ok: break;
    case ELobbyStore::Full: return FormatLobbyError(kLobbyErrFriendsFull, "too many friends");
    default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  SLobbyAccount self;
  // The player is connected, so 1 is sent if his own status cannot be read. A failed lookup must
  // not undo the answer, as the friendship is already stored.
  int own = 1;
  if (m_Store.FindPresence(m_Account.iId, self, own) != ELobbyStore::Ok || own < 0 || own > 5) own = 1;
  if (m_pHub != nullptr)
    m_pHub->Push(id, FormatLobbyLine("EV FADD", {{"profile", std::to_string(m_Account.iId)},
                                                 {"nick", m_Account.strNick},
                                                 {"status", std::to_string(own)}}));
  return FormatLobbyOk("FACCEPT", {{"profile", std::to_string(id)},
                                   {"accept", "1"},
                                   {"nick", sender.strNick},
                                   {"status", std::to_string(status)}});
}

// Ends the friendship at once, without asking the other side. The other player is told only if
// connected; the text is not stored.
std::string CLobbySession::FriendRemove(const SLobbyLine& request) {
  std::int64_t id = 0;
  if (!ParseProfileField(request.Field("profile"), id)) return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  const std::string* text = request.Field("text");
  if (text != nullptr && text->size() > kLobbyFriendTextMax) return FormatLobbyError(kLobbyErrBadField, "bad field: text");
  switch (m_Store.RemoveFriendship(m_Account.iId, id)) {
    case ELobbyStore::Ok: break;
    case ELobbyStore::NotFound: return FormatLobbyError(kLobbyErrNoRequest, "no such friend");
    default: return FormatLobbyError(kLobbyErrStore, "the service cannot store");
  }
  if (m_pHub != nullptr)
    m_pHub->Push(id, FormatLobbyLine("EV FDEL", {{"profile", std::to_string(m_Account.iId)},
                                                 {"nick", m_Account.strNick},
                                                 {"text", text != nullptr ? LobbyPlainText(*text) : ""}}));
  return FormatLobbyOk("FDEL", {{"profile", std::to_string(id)}});
}

std::string CLobbySession::FriendMessage(const SLobbyLine& request) {
  std::int64_t id = 0;
  if (!ParseProfileField(request.Field("profile"), id)) return FormatLobbyError(kLobbyErrBadField, "bad field: profile");
  const std::string* text = request.Field("text");
  if (!LengthIn(text, 1, kLobbyFriendTextMax)) return FormatLobbyError(kLobbyErrBadField, "bad field: text");
  // Messages pass between friends only. An id that does not exist gets the same error as a player
  // who is not a friend.
  if (!m_Store.AreFriends(m_Account.iId, id)) return FormatLobbyError(kLobbyErrRefused, "not a friend");
  // A message lives only in the event queues of connected sessions and is not stored. delivered
  // "0" tells the sender that no session of the friend was there to take it.
  const int got = m_pHub != nullptr ? m_pHub->Push(id, FormatLobbyLine("EV FRIEND", {{"kind", "message"},
                                                                                   {"profile", std::to_string(m_Account.iId)},
                                                                                   {"nick", m_Account.strNick},
                                                                                   {"text", LobbyPlainText(*text)}}))
                                    : 0;
  return FormatLobbyOk("FMSG", {{"profile", std::to_string(id)}, {"delivered", got > 0 ? "1" : "0"}});
}

namespace {

// The experience pages: the body "cmd=1&tid=<ids>", one profile id for the
// player's page, one to four joined by "," for a team's. Every account's
// experience is 0 until the service keeps the results of rated games.
SLobbyWebAnswer LobbyAnswerExperience(CLobbyStore& store, const SLobbyAccount& viewer, const SLobbyWebRequest& request) {
  SLobbyLine form;
  // A verb is put before the body so the line protocol's parser can read the form's fields too.
  if (ParseLobbyRequest("WEB " + request.strBody, form) != 0) return {400, "error<Request>\r\n"};
  const std::string* cmd = form.Field("cmd");
  const std::string* tid = form.Field("tid");
  if (cmd == nullptr || *cmd != "1" || tid == nullptr) return {400, "error<Request>\r\n"};
  // Four ids for the team page, one for the player's page, the only other path that gets here.
  const size_t most = request.strPath == "/_team.asp" ? 4 : 1;
  std::vector<std::int64_t> ids;
  size_t at = 0;
  while (at <= tid->size()) {
    size_t comma = tid->find(',', at);
    if (comma == std::string::npos) comma = tid->size();
    const std::string one = tid->substr(at, comma - at);
    std::int64_t id = 0;
    // An empty piece, a repeated id or one too many spoils the whole request. The loop runs at
    // least once and either adds an id or returns, so ids.front() below is valid.
    if (!ParseProfileField(&one, id) || ids.size() >= most || std::find(ids.begin(), ids.end(), id) != ids.end())
      return {400, "error<Request>\r\n"};
    ids.push_back(id);
    at = comma + 1;
  }
  long long experience = 0;
  // Only confirms that each player exists; the first one missing turns the whole answer into a
  // 404.
  for (std::int64_t id : ids) {
    SLobbyAccount player;
    int status = 0;
    const ELobbyStore found = store.FindPresence(id, player, status);
    if (found == ELobbyStore::NotFound) return {404, "error<Player>\r\n"};
    if (found != ELobbyStore::Ok) return {500, "error<Store>\r\n"};
  }
  // A player's page adds his web status: his public fields only.
  std::string status;
  if (request.strPath == "/_player.asp") {
    status = LobbyPlayerWebLines(store, viewer.iId, ids.front());
    // Every id was found above, so empty lines here mean the store failed and not that the player
    // is unknown.
    if (status.empty()) return {500, "error<Store>\r\n"};
  }
  return {200, "xp<" + std::to_string(experience) + ">\r\n" + status + "end\r\n"};
}

}  // namespace

// Answers one page request, testing method, path and session in that order, so an unknown page
// gives 404 even without a session. Pages past the session check work for the account found there,
// never for one named by the client.
SLobbyWebAnswer LobbyAnswerWeb(CLobbyStore& store, const SLobbyWebRequest& request) {
  if (request.strMethod != "POST") return {405, "error<Method>\r\n"};
  if (request.strPath != "/_cusnum.asp" && request.strPath != "/_player.asp" && request.strPath != "/_team.asp" &&
      request.strPath != "/_clan.asp" && request.strPath != "/_report.asp")
    return {404, "error<Page>\r\n"};
  SLobbyAccount account;
  // The length is tested first, so a missing or cut cookie costs no store lookup. Any result other
  // than Ok, a store failure included, is answered with 403.
  if (request.strCookieSession.size() != kLobbyTokenHex ||
      store.FindSession(request.strCookieSession, account) != ELobbyStore::Ok)
    return {403, "error<Session>\r\n"};
  // The clan page answers for the session's own account.
  if (request.strPath == "/_clan.asp") return LobbyAnswerClan(store, account.iId, request.strBody);
  // A finished game's report, kept under the reporting account.
  if (request.strPath == "/_report.asp") return LobbyAnswerReport(store, account.iId, request.strBody);
  // The player and team pages are what remains here besides the counter page below. A new path
  // must be added to the list above and branch off before this line, or it would get the
  // experience answer.
  if (request.strPath != "/_cusnum.asp") return LobbyAnswerExperience(store, account, request);
  int count = 0;
  if (store.CountCustomGame(account.iId, count) != ELobbyStore::Ok) return {500, "error<Store>\r\n"};
  // The number stands between angle brackets and a line "end" closes the body: a count of 3 gives
  // "cusnum<3>" and then "end".
  return {200, "cusnum<" + std::to_string(count) + ">\r\nend\r\n"};
}
