/*
 * Keeps the player's friend records in step with the lobby service. Requests leave through Send
 * with a key such as "FDEL 77", and HandleAnswer takes a request text of that form apart to tell
 * what an answer belongs to. HandleEvent applies changes the service reports unasked. Sending a
 * request does not touch the friend records; answers, events and a disconnection do. After a
 * change Fire tells the listeners: null means that the list as a whole may have changed, a record
 * that only its own data did.
 */
#include "net/lobby/FriendList.h"

#include <algorithm>

#include "core/errors/XxxLog.h"
#include "net/lobby/LobbyClient.h"

namespace NGameNet {

namespace {

// The most friends the client keeps of one list.
constexpr size_t kFriendsMax = 64;

// Only ASCII letters are folded, independent of the locale; all other bytes must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A profile id of the wire: 1 to 2147483647 in decimal; 0 when it is not.
DWORD WireProfile(const std::string* text) {
  // The digit and length checks come before stoll, which would throw on text that is no number.
  // Ten digits fit a long long, so the range test below sees the true value.
  if (text == nullptr || text->empty() || text->size() > 10 || text->find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const long long id = std::stoll(*text);
  return id >= 1 && id <= 0x7FFFFFFF ? static_cast<DWORD>(id) : 0;
}

// A status of the wire: one digit 0 to 5; -1 when it is not.
int WireStatus(const std::string* text) {
  return text != nullptr && text->size() == 1 && (*text)[0] >= '0' && (*text)[0] <= '5' ? (*text)[0] - '0' : -1;
}

// An empty nick passes; Put and HandleEvent then keep the name already known.
bool WireNick(const std::string* text) { return text != nullptr && text->size() <= kLobbyNickMax; }

}  // namespace

bool CFriendList::IsConnected() const { return m_Lobby.IsOnline(); }

SFriendRecord* CFriendList::GetFriend(int n) const {
  // The list owns the record. The pointer survives the adding or erasing of other friends, as the
  // records are held by unique_ptr, but ends with the record's own erasure.
  return n >= 0 && n < GetCount() ? m_Friends[static_cast<size_t>(n)].get() : nullptr;
}

DWORD CFriendList::GetProfile(int n) const {
  const SFriendRecord* record = GetFriend(n);
  return record != nullptr ? record->dwProfile : 0;
}

int CFriendList::GetStatus(int n) const {
  const SFriendRecord* record = GetFriend(n);
  return record != nullptr ? record->iStatus : -1;
}

int CFriendList::GetStatus(const SFriendRecord* record) const {
  // The address is searched in the list before the record is read, so a null pointer or one that
  // matches no kept record gives -1 without being dereferenced.
  return IndexOf(record) >= 0 ? record->iStatus : -1;
}

int CFriendList::IndexOf(const SFriendRecord* record) const {
  for (size_t i = 0; i < m_Friends.size(); ++i)
    if (m_Friends[i].get() == record && record != nullptr) return static_cast<int>(i);
  return -1;
}

int CFriendList::IndexOfProfile(DWORD profile) const {
  for (size_t i = 0; i < m_Friends.size(); ++i)
    if (m_Friends[i]->dwProfile == profile) return static_cast<int>(i);
  return -1;
}

// Records without a nick are skipped, so an empty name finds nobody.
int CFriendList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < m_Friends.size(); ++i)
    if (!m_Friends[i]->strNick.empty() && SameName(m_Friends[i]->strNick, name)) return static_cast<int>(i);
  return -1;
}

const char* CFriendList::GetNick(const SFriendRecord* record) const {
  return IndexOf(record) >= 0 && !record->strNick.empty() ? record->strNick.c_str() : nullptr;
}

// An unknown profile passes through as index -1, then a null record, then a null nick.
const char* CFriendList::GetNickOfProfile(DWORD profile) const { return GetNick(GetFriend(IndexOfProfile(profile))); }

DWORD CFriendList::Send(const std::string& verb, const SLobbyFields& fields, const std::string& key) {
  return m_Lobby.SendRequest(FormatLobbyLine(verb, fields), key);
}

// The friend stays in the list until the service's answer or an FDEL event removes him.
DWORD CFriendList::RemoveFriend(DWORD profile) {
  if (profile == 0 || !IsFriend(profile)) return kLobbyErrBadField;
  return Send("FDEL", {{"profile", std::to_string(profile)}, {"text", kFriendRemovalText}},
              "FDEL " + std::to_string(profile));
}

DWORD CFriendList::RemoveRecord(const SFriendRecord* record) {
  return IndexOf(record) >= 0 ? RemoveFriend(record->dwProfile) : kLobbyErrBadField;
}

DWORD CFriendList::SendFriendRequest(DWORD profile, const char* text, bool record) {
  const std::string said = text != nullptr ? text : "";
  // The upper bound matches what WireProfile accepts, and the player's own profile is refused.
  if (!IsConnected() || profile == 0 || profile > 0x7FFFFFFFu || profile == static_cast<DWORD>(m_Lobby.m_iProfileId) ||
      said.size() >= kLobbyFriendTextMax + 1)
    return kLobbyErrBadField;
  const DWORD code = Send("FREQ", {{"profile", std::to_string(profile)}, {"text", said}}, "FREQ " + std::to_string(profile));
  // Noted only once the request was sent without an error; Put drops the note when the person
  // becomes a friend.
  if (code == 0 && record) m_Requested.insert(profile);
  return code;
}

// Accepting adds nobody yet: the record is made when the OK answer brings the nick and status.
DWORD CFriendList::AnswerRequest(DWORD profile, bool accept) {
  if (profile == 0 || profile > 0x7FFFFFFFu) return kLobbyErrBadField;
  return Send("FACCEPT", {{"profile", std::to_string(profile)}, {"accept", accept ? "1" : "0"}},
              "FACCEPT " + std::to_string(profile));
}

DWORD CFriendList::SendMessage(DWORD profile, const char* text) {
  const std::string said = text != nullptr ? text : "";
  if (profile == 0 || profile > 0x7FFFFFFFu || said.empty() || said.size() > kLobbyFriendTextMax) return kLobbyErrBadField;
  return Send("FMSG", {{"profile", std::to_string(profile)}, {"text", said}}, "FMSG " + std::to_string(profile));
}

DWORD CFriendList::RequestDetails() { return Send("FRIENDS", {}, "FRIENDS"); }

void CFriendList::Fire(SFriendRecord* record) { m_OnChanged.Broadcast<CCollectAll<INT>>(record); }

// Updates the friend's record or appends a new one. Null means the list is full; added is true
// only for a new record, which callers use to choose what Fire reports.
SFriendRecord* CFriendList::Put(DWORD profile, const std::string& nick, int status, bool& added) {
  added = false;
  const int index = IndexOfProfile(profile);
  if (index >= 0) {
    SFriendRecord* record = m_Friends[static_cast<size_t>(index)].get();
    if (!nick.empty()) record->strNick = nick;
    record->iStatus = status;
    return record;
  }
  if (m_Friends.size() >= kFriendsMax) {
    XxxLog("lobby: the friend list is full, a friend is not shown");
    return nullptr;
  }
  m_Friends.push_back(std::make_unique<SFriendRecord>(SFriendRecord{profile, nick, status}));
  m_Requested.erase(profile);
  added = true;
  return m_Friends.back().get();
}

// Destroys the record, so pointers to it are dead afterwards. Callers follow with Fire(nullptr) to
// make holders look again.
void CFriendList::Erase(DWORD profile) {
  const int index = IndexOfProfile(profile);
  if (index >= 0) m_Friends.erase(m_Friends.begin() + index);
}

void CFriendList::HandleAnswer(const std::string& request, const SLobbyLine& answer) {
  const size_t blank = request.find(' ');
  const std::string verb = request.substr(0, blank);
  // "FDEL 77" splits into the verb "FDEL" and 77, while "FRIENDS" has no blank and gives 0. Text
  // behind a blank must start with a number, since stoul throws otherwise.
  const DWORD asked = blank == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(request.substr(blank + 1)));
  if (answer.strVerb == "ERR") {
    // A removal of someone the service holds no friend of us: he goes too.
    if (verb == "FDEL" && answer.strName == "8004A04F" && IsFriend(asked)) {
      Erase(asked);
      Fire(nullptr);
    }
    XxxLog("lobby: a friends' request was refused");
    return;
  }
  if (answer.strVerb != "OK" || answer.strName != verb) return;
  if (verb == "FRIENDS") {
    const std::string* list = answer.Field("list");
    if (list == nullptr) return;
    // The answer is read completely before m_Friends is touched, so the erasing below can compare
    // against the full new list.
    std::vector<SFriendRecord> read;
    size_t at = 0;
    while (at < list->size() && read.size() < kFriendsMax) {
      size_t end = list->find('\n', at);
      if (end == std::string::npos) end = list->size();
      const std::string entry = list->substr(at, end - at);
      at = end + 1;
      // "<id> <status> <nick>"
      const size_t first = entry.find(' ');
      // Only the first two blanks separate fields, so "77 2 Ann Lee" gives profile 77, status 2
      // and the nick "Ann Lee".
      const size_t second = first == std::string::npos ? std::string::npos : entry.find(' ', first + 1);
      if (second == std::string::npos) continue;
      const std::string id = entry.substr(0, first);
      const std::string status = entry.substr(first + 1, second - first - 1);
      const std::string nick = entry.substr(second + 1);
      const DWORD profile = WireProfile(&id);
      const int state = WireStatus(&status);
      // A bad entry is skipped alone and the rest of the list still counts. Of entries with the
      // same profile the first wins.
      if (profile == 0 || state < 0 || !WireNick(&nick)) continue;
      if (std::any_of(read.begin(), read.end(), [&](const SFriendRecord& one) { return one.dwProfile == profile; }))
        continue;
      read.push_back(SFriendRecord{profile, LobbyPlainText(nick), state});
    }
    // Records of friends that stay keep their place (the screens hold them).
    for (size_t i = m_Friends.size(); i-- > 0;)
      if (std::none_of(read.begin(), read.end(),
                       [&](const SFriendRecord& one) { return one.dwProfile == m_Friends[i]->dwProfile; }))
        m_Friends.erase(m_Friends.begin() + static_cast<std::ptrdiff_t>(i));
    bool added = false;
    // Only friends found in read are left by now, and read holds at most kFriendsMax, so Put does
    // not meet a full list here.
    for (const SFriendRecord& one : read) Put(one.dwProfile, one.strNick, one.iStatus, added);
    Fire(nullptr);
    return;
  }
  if (verb == "FACCEPT") {
    // A declined request is answered with OK too, but brings no friend.
    if (answer.Field("accept") == nullptr || *answer.Field("accept") != "1") return;
    const DWORD profile = WireProfile(answer.Field("profile"));
    const int status = WireStatus(answer.Field("status"));
    if (profile == 0 || profile != asked || status < 0 || !WireNick(answer.Field("nick"))) return;
    bool added = false;
    SFriendRecord* record = Put(profile, LobbyPlainText(*answer.Field("nick")), status, added);
    if (record != nullptr) Fire(added ? nullptr : record);
    return;
  }
  if (verb == "FDEL") {
    // When an FDEL event has already removed the friend, the answer ends here and listeners are
    // not told twice.
    if (WireProfile(answer.Field("profile")) != asked || !IsFriend(asked)) return;
    Erase(asked);
    Fire(nullptr);
  }
}

// Returns true only when the event was applied; malformed fields, an unknown name, a stranger's
// FDEL or FSTATUS, or a full list give false.
bool CFriendList::HandleEvent(const SLobbyLine& event) {
  const DWORD profile = WireProfile(event.Field("profile"));
  if (profile == 0 || !WireNick(event.Field("nick"))) return false;
  const std::string nick = LobbyPlainText(*event.Field("nick"));
  if (event.strName == "FDEL") {
    if (!IsFriend(profile)) return false;
    Erase(profile);
    Fire(nullptr);
    return true;
  }
  // Read only after the FDEL branch, because a removal needs no status.
  const int status = WireStatus(event.Field("status"));
  if (status < 0) return false;
  if (event.strName == "FADD") {
    bool added = false;
    SFriendRecord* record = Put(profile, nick, status, added);
    if (record == nullptr) return false;
    Fire(added ? nullptr : record);
    return true;
  }
  if (event.strName != "FSTATUS") return false;
  const int index = IndexOfProfile(profile);
  // A status alone makes no friend; FADD is the event that adds one.
  if (index < 0) return false;
  SFriendRecord* record = m_Friends[static_cast<size_t>(index)].get();
  record->iStatus = status;
  if (!nick.empty()) record->strNick = nick;
  Fire(record);
  return true;
}

// Friends stay listed with status 0, and those already at 0 cause no call. Listeners run inside
// this loop over m_Friends, so they must not add or erase friends from there.
void CFriendList::OnDisconnected() {
  for (const std::unique_ptr<SFriendRecord>& record : m_Friends) {
    if (record->iStatus == 0) continue;
    record->iStatus = 0;
    Fire(record.get());
  }
}

// Null while there is no online lobby, so callers must test the result.
CFriendList* GetFriendList() {
  CLobby* lobby = GetOnlineLobby();
  return lobby != nullptr ? &lobby->Friends() : nullptr;
}

}  // namespace NGameNet
