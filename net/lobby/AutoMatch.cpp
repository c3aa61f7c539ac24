/*
 * Searches for an automatic match through the online lobby and keeps the player's team, its
 * invitations and its room. Requests go out as text lines; answers and events come back through
 * OnLobbyLine and OnTeamLobbyLine, where strict readers check an event's fields before it is acted
 * on. A search moves from asking to queued, then to creating when a match event fits, and
 * MatchSetUp ends it as ready or failed; a refused search waits until Think sends it again. Begin
 * binds both kinds of lobby lines, and End gives up the search and the team. Experience and team
 * points arrive separately, through web queries.
 */
#include "net/lobby/AutoMatch.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "net/Lobby.h"
#include "net/NetAddress.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/lobby/WebQuery.h"
#include "platform/win32/Win32Time.h"

namespace {

// Takes both letter cases. The -1 for any other character lets the readers below spot bad input by
// its sign.
int AutoMatchHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole number of 1 to digits decimal digits without a leading zero
// (0 itself allowed) within low..high.
bool AutoMatchNumber(const std::string* text, size_t digits, long long low, long long high, long long& out) {
  // The length cap and the digit test come before the conversion: std::stoll throws on text it
  // cannot read or hold, and the callers' caps of at most 16 digits fit a long long. A sign or a
  // blank is refused as well, and so is "007", while "0" passes.
  if (text == nullptr || text->empty() || text->size() > digits ||
      text->find_first_not_of("0123456789") != std::string::npos || (text->size() > 1 && (*text)[0] == '0'))
    return false;
  const long long value = std::stoll(*text);
  if (value < low || value > high) return false;
  // Written only on success, so a caller's earlier value survives a refused text.
  out = value;
  return true;
}

// "a.b.c.d:port", each part a number of 1-3 digits up to 255, the port 1-65535.
bool AutoMatchAddress(const std::string& text) {
  if (text.size() > 21) return false;
  size_t at = 0;
  // Each pass reads a run of digits and then the separator that must follow it: a dot after parts
  // 0 to 2, a colon after part 3. An empty run, as in "1..2.3:80", fails in AutoMatchNumber.
  for (int part = 0; part < 5; ++part) {
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    const std::string number = text.substr(start, at - start);
    long long value = 0;
    if (!AutoMatchNumber(&number, part == 4 ? 5 : 3, part == 4 ? 1 : 0, part == 4 ? 65535 : 255, value)) return false;
    if (part < 3 && (at >= text.size() || text[at++] != '.')) return false;
    if (part == 3 && (at >= text.size() || text[at++] != ':')) return false;
  }
  // Text left over after the port makes the address invalid.
  return at == text.size();
}

std::string AutoMatchText(const char* key) {
  return XxxGetLocalizedTextC(key, key).GetText();
}

// GetMaps returns a reference, so an unknown mode needs an empty list that outlives the call.
const std::vector<SAutoMatchMap> kNoAutoMatchMaps;

}  // namespace

// Level n + 1 begins at 100 * n * n points: 0 to 99 give level 1, 100 gives 2 and 400 gives 3.
// With 250 points the loop passes 100, stops at 400 and returns 2. Negative experience gives -1,
// and the level never passes kAutoMatchLevelMax.
int AutoMatchLevelOf(long long experience) {
  if (experience < 0) return -1;
  int level = 1;
  while (level < kAutoMatchLevelMax && experience >= 100LL * level * level) ++level;
  return level;
}

// Fills a local record and moves it to out only after the last check, so a refused line leaves the
// caller's record as it was.
bool AutoMatchReadFound(const SLobbyLine& line, SAutoMatchFound& out) {
  if (line.strVerb != "EV" || line.strName != "MATCH") return false;
  SAutoMatchFound found;
  long long value = 0;
  if (!AutoMatchNumber(line.Field("match"), 16, 1, 1LL << 53, value)) return false;
  found.uMatch = static_cast<std::uint64_t>(value);
  if (!AutoMatchNumber(line.Field("mode"), 1, 0, kAutoMatchModes - 1, value)) return false;
  found.iMode = static_cast<int>(value);
  // The map is a bit number in the 32-bit map mask. OnLobbyLine shifts 1u by it, which is defined
  // only for 0 to 31.
  if (!AutoMatchNumber(line.Field("map"), 2, 0, 31, value)) return false;
  found.iMap = static_cast<int>(value);
  if (!AutoMatchNumber(line.Field("host"), 1, 0, 1, value)) return false;
  found.bHost = value == 1;
  if (!AutoMatchNumber(line.Field("players"), 1, 2, 8, value)) return false;
  found.iPlayers = static_cast<int>(value);
  const std::string* nick = line.Field("nick");
  if (nick == nullptr || nick->size() > kLobbyNickMax) return false;
  // The size limit applies to the nickname as received; cleaning can then leave nothing, which is
  // refused too.
  found.strHostNick = LobbyPlainText(*nick);
  if (found.strHostNick.empty()) return false;
  const std::string* address = line.Field("addr");
  if (address == nullptr || !AutoMatchAddress(*address)) return false;
  found.strAddress = *address;
  const std::string* block = line.Field("private");
  // Two hex digits make one byte, high digit first: "1F" becomes 1 * 16 + 15 = 31. The exact
  // length is checked first because the loop indexes the text without further bounds tests.
  if (block == nullptr || block->size() != 2 * kLobbyPrivateAddressBytes) return false;
  for (size_t i = 0; i < kLobbyPrivateAddressBytes; ++i) {
    const int high = AutoMatchHexDigit((*block)[2 * i]);
    const int low = AutoMatchHexDigit((*block)[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    found.privateAddress[i] = static_cast<BYTE>(high * 16 + low);
  }
  out = std::move(found);
  return true;
}

namespace {

// A text field of 1 to most bytes that keeps a byte after cleaning.
bool AutoMatchPlainField(const std::string* text, size_t most, std::string& out) {
  if (text == nullptr || text->empty() || text->size() > most) return false;
  out = LobbyPlainText(*text);
  return !out.empty();
}

// The team id has the same range as a match id. Zero is refused, which keeps 0 free to mean "no
// team" in m_uTeam.
bool AutoMatchTeamId(const SLobbyLine& line, std::uint64_t& out) {
  long long value = 0;
  if (!AutoMatchNumber(line.Field("team"), 16, 1, 1LL << 53, value)) return false;
  out = static_cast<std::uint64_t>(value);
  return true;
}

// The upper bound is the largest positive 32-bit signed number, and 0 is not accepted as a
// profile.
bool AutoMatchProfileField(const std::string* text, DWORD& out) {
  long long value = 0;
  if (!AutoMatchNumber(text, 10, 1, 0x7FFFFFFF, value)) return false;
  out = static_cast<DWORD>(value);
  return true;
}

// Accepts exactly the characters of the alphabet below; the two must change together, or a member
// would refuse the password that a leader made.
bool AutoMatchIsPasswordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

const char kAutoMatchPasswordAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

std::string AutoMatchTeamRoomName(const std::string& nick, int number) {
  char name[128];
  // The nickname is cut to the lobby's limit, and snprintf ends the name within the buffer even if
  // it would run longer.
  std::snprintf(name, sizeof(name), "##Team##%s_%d", nick.substr(0, kLobbyNickMax).c_str(), number);
  return name;
}

bool AutoMatchMakeTeamPassword(std::string& out) {
  // The terminating zero does not count, which leaves 62 letters. 256 % 62 is 8, so kBelow is 248
  // and the bytes 248 to 255 are passed over; otherwise the first eight letters would come up more
  // often.
  constexpr unsigned kLetters = sizeof(kAutoMatchPasswordAlphabet) - 1;
  // Bytes at or above the last whole multiple of the alphabet are drawn
  // again, so that every letter is as likely.
  constexpr unsigned kBelow = 256 - 256 % kLetters;
  std::string made;
  while (made.size() < kAutoMatchTeamPasswordBytes) {
    unsigned char bytes[64];
    // If the random source fails there is no password at all: the function returns false and out
    // stays untouched, rather than falling back to weaker numbers.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
      OPENSSL_cleanse(bytes, sizeof(bytes));
      return false;
    }
    // Surplus bytes of a draw are ignored once the password is full. A draw that yields too few
    // usable bytes is followed by another.
    for (unsigned char b : bytes)
      if (b < kBelow && made.size() < kAutoMatchTeamPasswordBytes) made += kAutoMatchPasswordAlphabet[b % kLetters];
    OPENSSL_cleanse(bytes, sizeof(bytes));
  }
  out.swap(made);
  return true;
}

bool AutoMatchReadInvitation(const SLobbyLine& line, SAutoMatchInvitation& out) {
  if (line.strVerb != "EV" || line.strName != "INVTEAM") return false;
  SAutoMatchInvitation read;
  if (!AutoMatchTeamId(line, read.uTeam)) return false;
  if (!AutoMatchPlainField(line.Field("nick"), kLobbyNickMax, read.strLeader)) return false;
  if (!AutoMatchProfileField(line.Field("profile"), read.dwLeaderProfile)) return false;
  if (!AutoMatchPlainField(line.Field("room"), kAutoMatchTeamRoomMax, read.strRoom)) return false;
  out = std::move(read);
  return true;
}

bool AutoMatchReadTeamRoom(const SLobbyLine& line, SAutoMatchTeamRoom& out) {
  if (line.strVerb != "OK" || line.strName != "TEAMACCEPT") return false;
  SAutoMatchTeamRoom read;
  if (!AutoMatchTeamId(line, read.uTeam)) return false;
  if (!AutoMatchPlainField(line.Field("room"), kAutoMatchTeamRoomMax, read.strRoom)) return false;
  if (!AutoMatchPlainField(line.Field("nick"), kLobbyNickMax, read.strLeader)) return false;
  const std::string* address = line.Field("addr");
  if (address == nullptr || !AutoMatchAddress(*address)) return false;
  read.strAddress = *address;
  const std::string* block = line.Field("private");
  if (block == nullptr || block->size() != 2 * kLobbyPrivateAddressBytes) return false;
  for (size_t i = 0; i < kLobbyPrivateAddressBytes; ++i) {
    const int high = AutoMatchHexDigit((*block)[2 * i]);
    const int low = AutoMatchHexDigit((*block)[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    read.privateAddress[i] = static_cast<BYTE>(high * 16 + low);
  }
  const std::string* password = line.Field("password");
  // The length must match exactly, since AutoMatchMakeTeamPassword makes passwords of just this
  // size.
  if (password == nullptr || password->size() != kAutoMatchTeamPasswordBytes) return false;
  for (char c : *password)
    if (!AutoMatchIsPasswordByte(c)) return false;
  read.strPassword = *password;
  out = std::move(read);
  return true;
}

// The event's name picks the kind, and the kind decides which further fields are required. The
// team id is required for each kind, because OnTeamLobbyLine compares it with the player's own
// team.
bool AutoMatchReadTeamNews(const SLobbyLine& line, SAutoMatchTeamNews& out) {
  if (line.strVerb != "EV") return false;
  SAutoMatchTeamNews read;
  if (line.strName == "TEAMJOIN") read.kind = EAutoMatchTeamNews::Joined;
  else if (line.strName == "TEAMLEFT") read.kind = EAutoMatchTeamNews::Left;
  else if (line.strName == "TEAMKICK") read.kind = EAutoMatchTeamNews::Kicked;
  else if (line.strName == "TEAMEND") read.kind = EAutoMatchTeamNews::Ended;
  else if (line.strName == "TEAMSAY") read.kind = EAutoMatchTeamNews::Said;
  else if (line.strName == "TEAMRACE") read.kind = EAutoMatchTeamNews::Race;
  else if (line.strName == "TEAMMAPS") read.kind = EAutoMatchTeamNews::Maps;
  else return false;
  if (!AutoMatchTeamId(line, read.uTeam)) return false;
  if (read.kind == EAutoMatchTeamNews::Said || read.kind == EAutoMatchTeamNews::Race) {
    if (!AutoMatchPlainField(line.Field("nick"), kLobbyNickMax, read.strNick)) return false;
  }
  if (read.kind == EAutoMatchTeamNews::Said &&
      !AutoMatchPlainField(line.Field("text"), kAutoMatchTeamSayMax, read.strText))
    return false;
  if (read.kind == EAutoMatchTeamNews::Race) {
    const std::string* race = line.Field("race");
    if (race == nullptr) return false;
    // Handled apart because AutoMatchNumber takes digits only and would refuse the minus sign.
    if (*race == "-1") {
      read.iRace = -1;
    } else {
      long long value = 0;
      if (!AutoMatchNumber(race, 1, 0, 2, value)) return false;
      read.iRace = static_cast<int>(value);
    }
  }
  if (read.kind == EAutoMatchTeamNews::Maps) {
    long long value = 0;
    // Ten digits can exceed 32 bits, so the upper bound ensures that the cast to DWORD loses
    // nothing. An empty mask of 0 is accepted.
    if (!AutoMatchNumber(line.Field("maps"), 10, 0, 0xFFFFFFFFLL, value)) return false;
    read.dwMaps = static_cast<DWORD>(value);
  }
  if (read.kind == EAutoMatchTeamNews::Joined || read.kind == EAutoMatchTeamNews::Left) {
    if (!AutoMatchPlainField(line.Field("nick"), kLobbyNickMax, read.strNick)) return false;
    if (!AutoMatchProfileField(line.Field("profile"), read.dwProfile)) return false;
  }
  if (read.kind == EAutoMatchTeamNews::Kicked) {
    const std::string* reason = line.Field("reason");
    // Eight hex digits fill a DWORD exactly, so no digit is shifted out in the loop below.
    // "0000001F", for example, gives 31.
    if (reason == nullptr || reason->size() != 8) return false;
    DWORD code = 0;
    for (char c : *reason) {
      const int digit = AutoMatchHexDigit(c);
      if (digit < 0) return false;
      code = code * 16 + static_cast<DWORD>(digit);
    }
    read.dwReason = code;
  }
  out = std::move(read);
  return true;
}

bool AutoMatchReadExperience(const std::string& line, long long& out) {
  if (line.size() < 5 || line.compare(0, 3, "xp<") != 0 || line.back() != '>') return false;
  // The prefix takes three characters and the closing bracket one, so size - 4 remain: "xp<1234>"
  // has 8 characters and yields "1234". The minimum of 5 above leaves room for at least one digit.
  const std::string number = line.substr(3, line.size() - 4);
  return AutoMatchNumber(&number, 12, 0, 999999999999LL, out);
}

CAutoMatch& CAutoMatch::Instance() {
  static CAutoMatch instance;
  return instance;
}

// The index is the mode, and modes not listed here start with an empty list. A scenario keeps its
// bit across modes, as SkirmishFour does with 5, because one mask is used whatever the mode.
CAutoMatch::CAutoMatch() {
  // The sample data's scenarios, each with its bit.
  m_Maps[0] = {{"ThreeBanks", 4}, {"SkirmishFour", 5}};
  m_Maps[1] = {{"Skirmish", 0}, {"CinderFord", 1}, {"Sample", 2}, {"MeleeTrial", 3}};
  m_Maps[2] = {{"SkirmishFour", 5}};
  m_Maps[5] = {{"SkirmishFour", 5}};
}

// ForgetTeam closes a team room that is still set, so that room must outlive this object or be
// taken off first with SetTeamRoom(nullptr).
CAutoMatch::~CAutoMatch() {
  DropWebQueries();
  ForgetTeam();
}

// A lobby set on the object goes before the shared online one. The result can be null, so callers
// test it before use.
NGameNet::CLobby* CAutoMatch::Lobby() const { return m_pLobby != nullptr ? m_pLobby : NGameNet::GetOnlineLobby(); }

// Also sets the count of open search requests to zero. The idle event is sent if any were open, so
// that a listener who heard the busy event is not left waiting.
void CAutoMatch::DropWebQueries() {
  delete m_pExperienceQuery;
  m_pExperienceQuery = nullptr;
  delete m_pTeamQuery;
  m_pTeamQuery = nullptr;
  if (m_iRequests > 0) {
    m_iRequests = 0;
    m_OnIdle.Broadcast<CCollectAll<INT>>();
  }
}

void CAutoMatch::Begin() {
  // Comes before the state is reset, because Cancel tells the service only while the state still
  // counts as searching.
  if (IsSearching() || IsCreatingMatch()) Cancel();
  m_iState = kAutoMatchIdle;
  m_Found = SAutoMatchFound();
  m_bRetryDue = false;
  // The sink is added only while it is in no list, so calling Begin again does not add it twice.
  if (m_LobbySink.GetList() == nullptr)
    if (NGameNet::CLobby* lobby = Lobby()) lobby->m_OnAutoMatchLine.Add(&m_LobbySink);
  BindTeamLines(Lobby());
  RequestExperience();
  m_OnChange.Broadcast<CCollectAll<INT>>();
}

void CAutoMatch::End() {
  if (IsSearching() || IsCreatingMatch()) Cancel();
  // LeaveTeam, unlike ForgetTeam alone, also tells the service when a team id is held.
  LeaveTeam();
  m_LobbySink.Reconnect(nullptr);
  m_TeamLobbySink.Reconnect(nullptr);
  m_OnChange.Broadcast<CCollectAll<INT>>();
}

void CAutoMatch::ResetSearchSettings() {
  m_iRace = 0;
  m_dwMaps = 0xFFFFFFFFu;
  // -1 stands for "not known" until OnWebLine reads the page requested below.
  m_llExperience = -1;
  m_iLevel = -1;
  RequestExperience();
  // The flag is still set when the wait ran out but Think could not send. The search then goes out
  // at once, with the settings just reset.
  if (m_iState == kAutoMatchRetrying && m_bRetryDue) {
    m_bRetryDue = false;
    SendSearch();
  }
}

// A running search and the team itself are kept; only the two finished states, ready and failed,
// return to idle.
void CAutoMatch::ResetSession() {
  DropWebQueries();
  m_Found = SAutoMatchFound();
  m_llTeamPoints = -1;
  if (m_iState == kAutoMatchReady || m_iState == kAutoMatchFailed) m_iState = kAutoMatchIdle;
}

bool CAutoMatch::IsSearching() const {
  // The range test relies on the order of the state constants: a state placed between asking and
  // retrying counts as searching. The team search lies outside that range and is named separately.
  return (m_iState >= kAutoMatchAsking && m_iState <= kAutoMatchRetrying) || m_iState == kAutoMatchTeamSearch;
}

void CAutoMatch::SetState(int state) {
  // The start time is stored before the broadcast, so listeners who hear of the creating state can
  // already read it.
  if (state == kAutoMatchCreating) m_dwCreatingSince = GetTickCount();
  m_iState = state;
  m_OnChange.Broadcast<CCollectAll<INT>>();
}

DWORD CAutoMatch::Search(int mode, DWORD maps, int race, int level) {
  // An empty map mask could match nothing and is refused along with a bad mode or race. Races run
  // from -1 to 2.
  if (mode < 0 || mode >= kAutoMatchModes || maps == 0 || race < -1 || race > 2) return kAutoMatchErrBadSearch;
  m_iMode = mode;
  m_dwMaps = maps;
  m_iRace = race;
  // A level outside 1 to kAutoMatchLevelMax is not an error; it is sent as -1.
  m_iSearchLevel = level >= 1 && level <= kAutoMatchLevelMax ? level : -1;
  m_Found = SAutoMatchFound();
  const DWORD sent = SendSearch();
  // When sending fails the state does not change, but the new mode, maps and race stay stored.
  if (sent != 0) return sent;
  SetState(kAutoMatchAsking);
  return 0;
}

// Sends the stored settings and leaves the state to the callers, since a first search, a changed
// race and a retry each lead to a different one or come from a different one.
DWORD CAutoMatch::SendSearch() {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  if (m_LobbySink.GetList() == nullptr) lobby->m_OnAutoMatchLine.Add(&m_LobbySink);
  // The private address block: the address on this network is not known
  // here (0), the game port high byte first.
  std::array<BYTE, kLobbyPrivateAddressBytes> block{};
  const WORD port = net_GamePort();
  // Port 2000, for example, is stored as 7 and 208, since 7 * 256 + 208 = 2000. Bytes 0 to 3 keep
  // the zeros of the initialiser.
  block[4] = static_cast<BYTE>(port >> 8);
  block[5] = static_cast<BYTE>(port & 0xFF);
  const std::string line = FormatLobbyLine("AMSEARCH", {{"mode", std::to_string(m_iMode)},
                                                        {"maps", std::to_string(m_dwMaps)},
                                                        {"race", std::to_string(m_iRace)},
                                                        {"level", std::to_string(m_iSearchLevel)},
                                                        {"port", std::to_string(port)},
                                                        {"private", LobbyPrivateAddressText(block)}});
  const DWORD sent = lobby->SendRequest(line, "AMSEARCH");
  if (sent != 0) return sent;
  // Counts searches awaiting an answer. The busy event goes out only on the step from 0 to 1;
  // OnLobbyLine counts back down and sends the idle event at 0.
  if (m_iRequests++ == 0) m_OnBusy.Broadcast<CCollectAll<INT>>();
  return 0;
}

// Ends in idle whether or not the service could be told. The count of open requests is left alone,
// because answers to searches already sent may still arrive and are counted down then.
void CAutoMatch::Cancel() {
  if (IsSearching()) {
    if (NGameNet::CLobby* lobby = Lobby()) lobby->SendRequest("AMCANCEL", "AMCANCEL");
  }
  m_bRetryDue = false;
  m_iState = kAutoMatchIdle;
  m_OnChange.Broadcast<CCollectAll<INT>>();
}

void CAutoMatch::SetMaps(DWORD mask) {
  // A mask of 0 sticks: later calls here change nothing, and SetRace returns early, until Search
  // or ResetSearchSettings stores a new mask.
  if (m_dwMaps != 0) m_dwMaps = mask;
}

void CAutoMatch::SetRace(int race) {
  if (m_dwMaps == 0 || IsCreatingMatch() || race < -1 || race > 2) return;
  m_iRace = race;
  // A search that is asking or queued is sent again with the new race. While retrying nothing is
  // sent, as Think's next attempt carries the stored race anyway.
  if (IsSearching() && m_iState != kAutoMatchRetrying && SendSearch() == 0) SetState(kAutoMatchAskingAgain);
}

std::string CAutoMatch::GetStatusText() const {
  const char* key = GetStatusKey();
  return key[0] != '\0' ? AutoMatchText(key) : std::string();
}

// Idle has no text and gives an empty string, which GetStatusText tests for to skip the lookup. It
// never returns null.
const char* CAutoMatch::GetStatusKey() const {
  if (m_iState == kAutoMatchFailed) return "Menu.AutoMacth.Status.AutoMatchFailed";
  if (IsSearching() || IsCreatingMatch()) return "Menu.AutoMatch.Status.MatchCreation";
  if (m_iState == kAutoMatchReady) return "Menu.AutoMacth.Status.Ready";
  if (m_iState == kAutoMatchInTeam) return "Menu.AutoMatch.Status.InTeam";
  return "";
}

const char* CAutoMatch::GetModeTextKey(int mode) {
  // The position is the mode number. The Team modes are 5 to 7, which is what the test iMode >= 5
  // in OnLobbyLine relies on.
  static const char* const kKeys[kAutoMatchModes] = {
      "Menu.AutoMatch.Mode.FFA",     "Menu.AutoMatch.Mode.1v1",     "Menu.AutoMatch.Mode.2v2",
      "Menu.AutoMatch.Mode.3v3",     "Menu.AutoMatch.Mode.4v4",     "Menu.AutoMatch.Mode.2v2Team",
      "Menu.AutoMatch.Mode.3v3Team", "Menu.AutoMatch.Mode.4v4Team"};
  return mode >= 0 && mode < kAutoMatchModes ? kKeys[mode] : "";
}

const std::vector<SAutoMatchMap>& CAutoMatch::GetMaps(int mode) const {
  return mode >= 0 && mode < kAutoMatchModes ? m_Maps[mode] : kNoAutoMatchMaps;
}

void CAutoMatch::SetMapList(int mode, std::vector<SAutoMatchMap> maps) {
  if (mode < 0 || mode >= kAutoMatchModes) return;
  // Keeps the bit within a 32-bit mask: 33, for example, becomes 1.
  for (SAutoMatchMap& map : maps) map.iBit &= 31;
  m_Maps[mode] = std::move(maps);
}

// Takes both match events (EV) and answers to the search requests. An event can start the creation
// of a match; an answer moves the search on to queued or to retrying.
INT CAutoMatch::OnLobbyLine(const SLobbyLine* line) {
  if (line == nullptr) return 0;
  if (line->strVerb == "EV") {
    SAutoMatchFound found;
    if (!AutoMatchReadFound(*line, found)) {
      XxxLog("automatch: a match event that does not check is dropped");
      return 0;
    }
    // Only a search of this mode waits for a match; a team's member takes
    // the match of a team mode his leader's search made.
    const bool member = HasTeamRoom() && !m_bTeamLeader && found.iMode >= 5 && !found.bHost && !IsCreatingMatch() &&
                        m_iState != kAutoMatchReady;
    // Without the member's exception, the event must fit a running search: same mode, and a map
    // whose bit is in the mask. Map 5, for example, needs the bit of value 32. This drops an event
    // that arrives after Cancel.
    if (!member && (!IsSearching() || found.iMode != m_iMode || (m_dwMaps & (1u << found.iMap)) == 0)) return 0;
    // A member did not start the search himself, so he takes over the mode of the match.
    if (member) m_iMode = found.iMode;
    m_Found = found;
    SetState(kAutoMatchCreating);
    // The matched game's room takes the program's room manager: the team
    // room is left first.
    if (m_pTeamRoom != nullptr) m_pTeamRoom->Close();
    // With no setup function there is nothing to wait for, and the match is ready at once.
    if (!m_Setup) {
      MatchSetUp(0);
      return 0;
    }
    // Zero means that the setup is under way: the state stays at creating until MatchSetUp is
    // called with the outcome. Another code is passed on right here.
    const DWORD started = m_Setup(m_Found);
    if (started != 0) MatchSetUp(started);
    return 0;
  }
  // An answer to AMSEARCH or AMCANCEL.
  const bool search = line->strName == "AMSEARCH" || (line->strVerb == "ERR" && m_iRequests > 0);
  if (!search) return 0;
  if (m_iRequests > 0 && --m_iRequests == 0) m_OnIdle.Broadcast<CCollectAll<INT>>();
  if (line->strVerb == "OK" && line->strName == "AMSEARCH") {
    // An OK that arrives after Cancel finds the idle state and does not put the player back in the
    // queue.
    if (m_iState == kAutoMatchAsking || m_iState == kAutoMatchAskingAgain) SetState(kAutoMatchQueued);
    return 0;
  }
  if (line->strVerb == "ERR" && IsSearching()) {
    // The service refused the search: it is asked again after a while.
    m_dwRetryAt = GetTickCount() + kAutoMatchRetryMs;
    m_bRetryDue = false;
    SetState(kAutoMatchRetrying);
  }
  return 0;
}

void CAutoMatch::MatchSetUp(DWORD result) {
  // A result that comes late, twice or after Cancel is ignored, so the ready event goes out once
  // per creation.
  if (m_iState != kAutoMatchCreating) return;
  if (XxxFailed(result)) {
    m_iState = kAutoMatchFailed;
    m_OnChange.Broadcast<CCollectAll<INT>>();
    return;
  }
  // The automatch stops before the event.
  m_iState = kAutoMatchReady;
  m_OnChange.Broadcast<CCollectAll<INT>>();
  m_OnMatchReady.Broadcast<CCollectAll<INT>>();
}

void CAutoMatch::Think(DWORD now) {
  // The signed difference keeps working when the tick count wraps to 0. With a due time of 0x10
  // and now at 0xFFFFFFF0 the difference is -32, so it waits; at 0x20 it is 16 and the search is
  // due.
  if (m_iState != kAutoMatchRetrying || static_cast<LONG>(now - m_dwRetryAt) < 0) return;
  m_bRetryDue = true;
  // If sending fails, the state stays at retrying with the time already past, so the next call
  // tries again.
  if (SendSearch() == 0) {
    m_bRetryDue = false;
    SetState(kAutoMatchAsking);
  }
}

DWORD CAutoMatch::ExperienceQueryId() const {
  return m_pExperienceQuery != nullptr ? m_pExperienceQuery->GetId() : 0;
}

DWORD CAutoMatch::TeamPointsQueryId() const { return m_pTeamQuery != nullptr ? m_pTeamQuery->GetId() : 0; }

void CAutoMatch::RequestExperience() {
  NGameNet::CLobby* lobby = Lobby();
  // Without a lobby or a signed-in profile there is nobody to ask about, and the known experience
  // stays as it is.
  if (lobby == nullptr || lobby->m_iProfileId <= 0) return;
  // A newer request replaces one still running. OnWebLine compares ids, so it takes lines from the
  // current query alone.
  delete m_pExperienceQuery;
  m_pExperienceQuery = new NGameNet::CWebQuery();
  m_pExperienceQuery->m_OnReplyLine.Add(&m_WebLineSink);
  m_pExperienceQuery->m_OnDone.Add(&m_WebDoneSink);
  const std::string body = "cmd=1&tid=" + std::to_string(lobby->m_iProfileId);
  if (NGameNet::WebPostRequest(*m_pExperienceQuery, "_player.asp", body.c_str()) != 0) {
    delete m_pExperienceQuery;
    m_pExperienceQuery = nullptr;
  }
}

INT CAutoMatch::OnWebLine(DWORD id, const char* line) {
  if (m_pExperienceQuery == nullptr || id != m_pExperienceQuery->GetId() || line == nullptr) return 0;
  long long experience = 0;
  // Lines that are not of the form xp<number> are skipped, so the page may hold other text around
  // the value.
  if (!AutoMatchReadExperience(line, experience)) return 0;
  m_llExperience = experience;
  m_iLevel = AutoMatchLevelOf(experience);
  m_OnChange.Broadcast<CCollectAll<INT>>();
  return 0;
}

INT CAutoMatch::OnWebDone(DWORD, DWORD result) {
  if (result != 0) XxxLog("automatch: the experience page did not answer");
  return 0;
}

DWORD CAutoMatch::RequestTeamPoints(const std::vector<DWORD>& members) {
  // A team has one to four members here; the query is not sent for an empty or longer list.
  if (members.empty() || members.size() > 4) return kAutoMatchErrBadSearch;
  std::string ids;
  // The comma goes before each id but the first: 12 and 7 become "12,7". FormEncode below then
  // prepares the list for the form body.
  for (DWORD id : members) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  delete m_pTeamQuery;
  m_pTeamQuery = new NGameNet::CWebQuery();
  m_pTeamQuery->m_OnReplyLine.Add(&m_TeamLineSink);
  const std::string body = "cmd=1&tid=" + FormEncode(ids);
  const DWORD sent = NGameNet::WebPostRequest(*m_pTeamQuery, "_team.asp", body.c_str());
  // A query that could not be sent is dropped at once, so TeamPointsQueryId returns 0 instead of
  // an id that will bring no lines.
  if (sent != 0) {
    delete m_pTeamQuery;
    m_pTeamQuery = nullptr;
  }
  return sent;
}

INT CAutoMatch::OnTeamLine(DWORD id, const char* line) {
  if (m_pTeamQuery == nullptr || id != m_pTeamQuery->GetId() || line == nullptr) return 0;
  long long points = 0;
  if (!AutoMatchReadExperience(line, points)) return 0;
  m_llTeamPoints = points;
  m_OnChange.Broadcast<CCollectAll<INT>>();
  return 0;
}

// ---- Teams.

namespace {

// Clears a secret's bytes before the text is dropped.
void AutoMatchWipe(std::string& text) {
  // Clearing a string only resets its length and can leave the characters in memory.
  // OPENSSL_cleanse overwrites them in a way the compiler does not optimise away.
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  text.clear();
}

}  // namespace

void CAutoMatch::BindTeamLines(NGameNet::CLobby* lobby) {
  if (lobby != nullptr && m_TeamLobbySink.GetList() == nullptr) lobby->m_OnTeamLine.Add(&m_TeamLobbySink);
}

// Stores the pointer without owning it: the previous room is closed but not deleted. Passing null
// takes the room off.
void CAutoMatch::SetTeamRoom(IAutoMatchTeamRoom* room) {
  if (m_pTeamRoom != nullptr && m_pTeamRoom != room) m_pTeamRoom->Close();
  m_pTeamRoom = room;
}

// Drops the team on this side only and tells the service nothing; LeaveTeam does that first when
// needed. Invitations from other teams are kept.
void CAutoMatch::ForgetTeam() {
  // The team room goes with the team.
  if (m_pTeamRoom != nullptr) m_pTeamRoom->Close();
  // The points were the team's.
  delete m_pTeamQuery;
  m_pTeamQuery = nullptr;
  m_llTeamPoints = -1;
  m_uTeam = 0;
  m_bTeamLeader = false;
  // Wiped before the record is replaced, since the assignment alone would not overwrite the old
  // characters.
  AutoMatchWipe(m_TeamRoom.strPassword);
  m_TeamRoom = SAutoMatchTeamRoom();
  m_TeamMembers.clear();
}

bool CAutoMatch::HasGamePort() const { return net_GamePort() != 0; }

// Leaves the old team, opens the room and then asks the service. On success the team has no id
// yet: m_uTeam stays 0 until OnTeamLobbyLine reads the answer to TEAMCREATE.
DWORD CAutoMatch::CreateTeam() {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  LeaveTeam();
  BindTeamLines(lobby);
  SAutoMatchTeamRoom room;
  if (!AutoMatchMakeTeamPassword(room.strPassword)) return kAutoMatchErrTeam;
  // The rising number gives each room made by this object a name of its own, even under the same
  // nickname.
  room.strRoom = AutoMatchTeamRoomName(lobby->m_strOwnNickname, ++m_iTeamRooms);
  room.strLeader = lobby->m_strOwnNickname;
  std::array<BYTE, kLobbyPrivateAddressBytes> block{};
  const WORD port = net_GamePort();
  block[4] = static_cast<BYTE>(port >> 8);
  block[5] = static_cast<BYTE>(port & 0xFF);
  room.privateAddress = block;
  // The leader hosts the room before the service hands out its address.
  if (m_pTeamRoom != nullptr) {
    const DWORD opened = m_pTeamRoom->Open(lobby->m_strOwnNickname, room.strRoom, room.strPassword);
    if (opened != 0) {
      XxxLog("automatch: the team room did not open (%#010x)", static_cast<unsigned>(opened));
      AutoMatchWipe(room.strPassword);
      return opened;
    }
  }
  std::string line = FormatLobbyLine("TEAMCREATE", {{"room", room.strRoom},
                                                    {"port", std::to_string(port)},
                                                    {"private", LobbyPrivateAddressText(block)},
                                                    {"password", room.strPassword}});
  const DWORD sent = lobby->SendRequest(line, "TEAMCREATE");
  // The formatted line holds a second copy of the password, so it is wiped whether or not the send
  // worked.
  AutoMatchWipe(line);
  if (sent != 0) {
    AutoMatchWipe(room.strPassword);
    // The room was opened before the request, so a failed request has to close it again.
    if (m_pTeamRoom != nullptr) m_pTeamRoom->Close();
    return sent;
  }
  m_TeamRoom = std::move(room);
  // Being leader with an id of 0 marks a team that is still being created; the TEAMCREATE answer
  // is accepted in just that condition.
  m_bTeamLeader = true;
  return 0;
}

void CAutoMatch::LeaveTeam() {
  // Read before ForgetTeam clears both values. It keeps the change event quiet when there was no
  // team, and counts a team still being created.
  const bool had = m_uTeam != 0 || m_bTeamLeader;
  if (m_uTeam != 0)
    if (NGameNet::CLobby* lobby = Lobby()) lobby->SendRequest("TEAMLEAVE", "TEAMLEAVE");
  ForgetTeam();
  if (had) m_OnChange.Broadcast<CCollectAll<INT>>();
}

DWORD CAutoMatch::InviteToTeam(const std::string& nick) {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  if (!IsTeamLeader() || !HasGamePort() || nick.empty() || nick.size() > kLobbyNickMax) return kAutoMatchErrTeam;
  return lobby->SendRequest(FormatLobbyLine("TEAMINV", {{"nick", nick}}), "TEAMINV");
}

DWORD CAutoMatch::KickTeamMember(const std::string& nick) {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  if (!IsTeamLeader() || nick.empty() || nick.size() > kLobbyNickMax) return kAutoMatchErrTeam;
  // Out of the room at once; the service's answer takes him off the team.
  if (UsesTeamRoom()) m_pTeamRoom->Kick(nick, kAutoMatchTeamKicked);
  return lobby->SendRequest(FormatLobbyLine("TEAMKICK", {{"nick", nick}}), "TEAMKICK");
}

DWORD CAutoMatch::SetTeamRace(int race) {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  if (!HasTeamRoom() || race < -1 || race > 2) return kAutoMatchErrTeam;
  // The room keeps the race for a member still joining it; until he is
  // in, the service carries it too.
  if (m_pTeamRoom != nullptr) m_pTeamRoom->SendRace(race);
  // Once the room is in use it has carried the race, and the service need not be asked as well.
  if (UsesTeamRoom()) return 0;
  return lobby->SendRequest(FormatLobbyLine("TEAMRACE", {{"race", std::to_string(race)}}), "TEAMRACE");
}

DWORD CAutoMatch::SendTeamMaps(DWORD mask) {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  if (!IsTeamLeader()) return kAutoMatchErrTeam;
  // The room hands the mask to members who join it later.
  if (m_pTeamRoom != nullptr) m_pTeamRoom->SendMaps(mask);
  // As with the race, the service carries the mask only while the room is not in use.
  if (UsesTeamRoom()) return 0;
  return lobby->SendRequest(FormatLobbyLine("TEAMMAPS", {{"maps", std::to_string(mask)}}), "TEAMMAPS");
}

DWORD CAutoMatch::SendTeamChat(const std::string& text) {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  // The length limit applies to the text as given, while the cleaned text is what gets sent. Text
  // that cleans to nothing is refused.
  if (!HasTeamRoom() || LobbyPlainText(text).empty() || text.size() > kAutoMatchTeamSayMax) return kAutoMatchErrTeam;
  if (UsesTeamRoom()) {
    m_pTeamRoom->SendChat(LobbyPlainText(text));
    return 0;
  }
  return lobby->SendRequest(FormatLobbyLine("TEAMSAY", {{"text", LobbyPlainText(text)}}), "TEAMSAY");
}

DWORD CAutoMatch::AcceptTeamInvitation(std::uint64_t team) {
  NGameNet::CLobby* lobby = Lobby();
  if (lobby == nullptr) return kLobbyNotConnected;
  // Only an invitation still in the list can be accepted. It stays there until the service's OK
  // arrives, so a failed request can be repeated.
  const bool kept = std::any_of(m_Invitations.begin(), m_Invitations.end(),
                                [team](const SAutoMatchInvitation& one) { return one.uTeam == team; });
  if (!kept) return kAutoMatchErrTeam;
  BindTeamLines(lobby);
  return lobby->SendRequest(FormatLobbyLine("TEAMACCEPT", {{"team", std::to_string(team)}}), "TEAMACCEPT");
}

INT CAutoMatch::OnTeamLobbyLine(const std::string* key, const SLobbyLine* line) {
  if (key == nullptr || line == nullptr) return 0;
  // An empty key marks an event that answers no request; otherwise the key names the request that
  // the line answers.
  if (key->empty()) {
    SAutoMatchInvitation invitation;
    if (AutoMatchReadInvitation(*line, invitation)) {
      // A new invitation from the same team replaces the old one. This comes before the limit is
      // checked, so a repeated invitation does not push out another team's; after that the oldest
      // goes first.
      m_Invitations.erase(std::remove_if(m_Invitations.begin(), m_Invitations.end(),
                                         [&](const SAutoMatchInvitation& one) { return one.uTeam == invitation.uTeam; }),
                          m_Invitations.end());
      if (m_Invitations.size() >= kAutoMatchInvitationsMax) m_Invitations.erase(m_Invitations.begin());
      m_Invitations.push_back(invitation);
      // The pointer leads into the vector and is good only until the list changes, so a listener
      // who needs the invitation later has to copy it.
      m_OnTeamInvitation.Broadcast<CCollectAll<INT>>(&m_Invitations.back());
      return 0;
    }
    SAutoMatchTeamNews news;
    // News of another team than this player's is stale: dropped.
    if (!AutoMatchReadTeamNews(*line, news) || news.uTeam != m_uTeam) {
      XxxLog("automatch: a team event that does not check is dropped");
      return 0;
    }
    switch (news.kind) {
      case EAutoMatchTeamNews::Said:
        m_OnTeamChat.Broadcast<CCollectAll<INT>>(news.strNick.c_str(), news.strText.c_str());
        return 0;
      case EAutoMatchTeamNews::Race:
        m_OnMemberRace.Broadcast<CCollectAll<INT>>(news.strNick.c_str(), news.iRace);
        return 0;
      case EAutoMatchTeamNews::Maps:
        // Only the leader's mask counts; the leader keeps his own.
        if (!m_bTeamLeader) m_OnLeaderMaps.Broadcast<CCollectAll<INT>>(news.dwMaps);
        return 0;
      case EAutoMatchTeamNews::Joined:
        // The list holds the others but not this player, hence the + 1: with a maximum of four,
        // three entries already fill the team.
        if (m_TeamMembers.size() + 1 >= static_cast<size_t>(kAutoMatchTeamMembersMax)) return 0;
        for (const auto& one : m_TeamMembers)
          if (one.second == news.dwProfile) return 0;
        m_TeamMembers.emplace_back(news.strNick, news.dwProfile);
        m_OnTeamPlayerJoined.Broadcast<CCollectAll<INT>>(news.strNick.c_str(), news.dwProfile);
        break;
      case EAutoMatchTeamNews::Left: {
        const size_t before = m_TeamMembers.size();
        m_TeamMembers.erase(std::remove_if(m_TeamMembers.begin(), m_TeamMembers.end(),
                                           [&](const std::pair<std::string, DWORD>& one) { return one.second == news.dwProfile; }),
                            m_TeamMembers.end());
        // The event goes out only if an entry was really removed, so a member already taken off is
        // not reported twice.
        if (m_TeamMembers.size() != before) m_OnTeamPlayerLeft.Broadcast<CCollectAll<INT>>(news.strNick.c_str(), news.dwProfile);
        break;
      }
      case EAutoMatchTeamNews::Kicked:
      case EAutoMatchTeamNews::Ended:
        // These two events concern members; a leader gives up his team through LeaveTeam.
        if (m_bTeamLeader) return 0;
        // Done before the event, so listeners already see the player without a team. A team that
        // ended, rather than a kick, is reported with code 0.
        ForgetTeam();
        m_OnTeamRoomLost.Broadcast<CCollectAll<INT>>(news.kind == EAutoMatchTeamNews::Kicked ? news.dwReason : 0u);
        break;
    }
    m_OnChange.Broadcast<CCollectAll<INT>>();
    return 0;
  }
  if (*key == "TEAMCREATE") {
    long long id = 0;
    // Needs a creation still waiting for its id. An answer that comes after the team was left, or
    // once the id is set, changes nothing.
    if (line->strVerb == "OK" && line->strName == "TEAMCREATE" && m_bTeamLeader && m_uTeam == 0 &&
        AutoMatchNumber(line->Field("team"), 16, 1, 1LL << 53, id)) {
      m_uTeam = static_cast<std::uint64_t>(id);
      m_OnChange.Broadcast<CCollectAll<INT>>();
    } else if (line->strVerb == "ERR" && m_bTeamLeader && m_uTeam == 0) {
      DWORD code = kAutoMatchErrTeam;
      long long given = 0;
      // A name of exactly eight hex digits is read as the error code. If the length or a single
      // digit is wrong, the general team error is reported instead.
      if (line->strName.size() == 8) {
        given = 0;
        bool hex = true;
        for (char c : line->strName) {
          const int digit = AutoMatchHexDigit(c);
          if (digit < 0) hex = false;
          given = given * 16 + (digit < 0 ? 0 : digit);
        }
        if (hex) code = static_cast<DWORD>(given);
      }
      // The refusal also closes the room that CreateTeam opened in advance.
      ForgetTeam();
      m_OnTeamRoomLost.Broadcast<CCollectAll<INT>>(code);
      m_OnChange.Broadcast<CCollectAll<INT>>();
    }
    return 0;
  }
  if (*key == "TEAMKICK") {
    const std::string* nick = line->Field("nick");
    if (line->strVerb != "OK" || line->strName != "TEAMKICK" || nick == nullptr) return 0;
    for (size_t i = 0; i < m_TeamMembers.size(); ++i) {
      if (m_TeamMembers[i].first != *nick) continue;
      // Copied because the erase below destroys the entry, while the event still needs its
      // nickname and profile.
      const std::pair<std::string, DWORD> gone = m_TeamMembers[i];
      m_TeamMembers.erase(m_TeamMembers.begin() + static_cast<std::ptrdiff_t>(i));
      m_OnTeamPlayerLeft.Broadcast<CCollectAll<INT>>(gone.first.c_str(), gone.second);
      m_OnChange.Broadcast<CCollectAll<INT>>();
      break;
    }
    return 0;
  }
  if (*key == "TEAMACCEPT") {
    SAutoMatchTeamRoom room;
    // An answer that cannot be read leaves the present team and the invitations as they are.
    if (!AutoMatchReadTeamRoom(*line, room)) return 0;
    m_Invitations.erase(std::remove_if(m_Invitations.begin(), m_Invitations.end(),
                                       [&](const SAutoMatchInvitation& one) { return one.uTeam == room.uTeam; }),
                        m_Invitations.end());
    // The service left the team this player was in.
    ForgetTeam();
    m_uTeam = room.uTeam;
    m_TeamRoom = std::move(room);
    // Listeners to the next two events may leave or change the team. The id kept here lets the
    // join below go ahead only if the team is still the one just accepted.
    const std::uint64_t team = m_uTeam;
    m_OnChange.Broadcast<CCollectAll<INT>>();
    m_OnShowTeamScreen.Broadcast<CCollectAll<INT>>();
    // The room is joined once the team screen took the place of the panel
    // shown before (a staging room's screen leaves its room as it hides).
    NGameNet::CLobby* lobby = Lobby();
    if (m_pTeamRoom != nullptr && lobby != nullptr && m_uTeam == team) {
      const DWORD joined = m_pTeamRoom->Join(lobby->m_strOwnNickname, m_TeamRoom.strAddress,
                                             m_TeamRoom.privateAddress.data(), m_TeamRoom.strPassword);
      // A failed join is only logged. The player stays in the team, and chat and race can still
      // travel through the service.
      if (joined != 0) XxxLog("automatch: the team room could not be joined (%#010x)", static_cast<unsigned>(joined));
    }
    return 0;
  }
  return 0;
}

// ---- What the team room heard.

void CAutoMatch::OnTeamRoomChat(const std::string& nick, const std::string& text) {
  // Room messages carry no team id, so having a team room is what qualifies them. They raise the
  // same event as TEAMSAY lines, and listeners need not know which way a text came.
  if (!HasTeamRoom() || nick.empty() || text.empty()) return;
  m_OnTeamChat.Broadcast<CCollectAll<INT>>(nick.c_str(), text.c_str());
}

void CAutoMatch::OnTeamRoomRace(const std::string& nick, int race) {
  // Repeats the range that SetTeamRace applies on sending, since this value comes from another
  // player's side.
  if (!HasTeamRoom() || nick.empty() || race < -1 || race > 2) return;
  m_OnMemberRace.Broadcast<CCollectAll<INT>>(nick.c_str(), race);
}

void CAutoMatch::OnTeamRoomMaps(DWORD mask) {
  // Only the leader's mask counts; the leader keeps his own.
  if (!HasTeamRoom() || m_bTeamLeader) return;
  m_OnLeaderMaps.Broadcast<CCollectAll<INT>>(mask);
}

void CAutoMatch::OnTeamRoomEnded(DWORD code) {
  // A member the leader removed is out of the team; any other end of the
  // room (the leader's room lost or closed for the matched game) leaves the
  // team as the service keeps it, its lines travelling through the service.
  XxxLog("automatch: the team room ended (%#010x)", static_cast<unsigned>(code));
  if (code != kAutoMatchTeamKicked || !HasTeamRoom() || m_bTeamLeader) return;
  // The team is cleared before the events, in the same order as for a TEAMKICK event, so listeners
  // find no team left when they ask.
  ForgetTeam();
  m_OnTeamRoomLost.Broadcast<CCollectAll<INT>>(code);
  m_OnChange.Broadcast<CCollectAll<INT>>();
}
