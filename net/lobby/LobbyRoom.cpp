/*
 * Keeps the player's stay in one chat room and the list of who is in it, with each chat nick
 * checked against the lobby service. Enter only starts an entry; the chat client's events carry it
 * on through registration and join, and the arrival of the names completes it. Two flags, entering
 * and joined, decide which events still count, and they are cleared together when a stay ends.
 * Players are keyed by lower-case chat nick and stay unconfirmed until a presence answer matches
 * the nick, except the player's own. Chat events come from the chat client, which Think steps.
 */
#include "net/lobby/LobbyRoom.h"

#include "core/errors/XxxLog.h"
#include "net/Lobby.h"
#include "net/lobby/LobbyClient.h"

namespace NGameNet {

namespace {

// Folds only A to Z and leaves other bytes alone, whatever the locale. Each key of m_Players must
// go through it, or lookups miss.
std::string RoomLower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The most players one room keeps.
constexpr size_t kLobbyRoomPlayersMax = 4096;

}  // namespace

// The password sink is not attached here; ConnectChat attaches it only while an entry waits for
// the password.
CLobbyRoom::CLobbyRoom(CLobby& lobby) : m_Lobby(lobby) {
  m_Chat.m_OnRegistered.Add(&m_RegisteredSink);
  m_Chat.m_OnDisconnected.Add(&m_DisconnectedSink);
  m_Chat.m_OnJoined.Add(&m_JoinedSink);
  m_Chat.m_OnParted.Add(&m_PartedSink);
  m_Chat.m_OnQuit.Add(&m_QuitSink);
  m_Chat.m_OnNames.Add(&m_NamesSink);
  m_Chat.m_OnMessage.Add(&m_MessageSink);
  m_Lobby.m_OnPresence.Add(&m_PresenceSink);
}

// These two sinks hang on the lobby's own event lists, so the lobby's lists must still exist when
// the room goes.
CLobbyRoom::~CLobbyRoom() {
  m_PresenceSink.Reconnect(nullptr);
  m_PasswordSink.Reconnect(nullptr);
  m_Chat.Disconnect("");
}

DWORD CLobbyRoom::GetOwnProfile() const { return static_cast<DWORD>(m_Lobby.m_iProfileId); }
std::string CLobbyRoom::GetOwnName() const { return m_Lobby.m_strOwnNickname; }

// A result of 0 means that the entry is under way or the room is already the current one; success
// is told by m_OnRoomEntered once the names have come.
DWORD CLobbyRoom::Enter(const std::string& room) {
  const std::string channel = ChatChannelOfRoom(room);
  if (!IsChatChannel(channel)) return kChatErrBadName;
  if (!m_Lobby.IsOnline()) return kLobbyNotConnected;
  if ((m_bJoined || m_bEntering) && RoomLower(channel) == RoomLower(m_strChannel)) return 0;
  if (m_bJoined) Leave();
  m_strRoom = room;
  m_strChannel = channel;
  m_bEntering = true;
  // A registered chat connection is reused for the new room. One still being set up needs nothing
  // more: OnRegistered joins whatever m_strChannel holds by then.
  if (m_Chat.GetState() == kChatStateRegistered) return m_Chat.Join(channel);
  if (m_Chat.GetState() != kChatStateIdle) return 0;
  return ConnectChat();
}

DWORD CLobbyRoom::ConnectChat() {
  // The chat password comes after the login: until then the room waits.
  if (m_Lobby.ChatPassword().empty()) {
    m_PasswordSink.Reconnect(&m_Lobby.m_OnChatPassword);
    return 0;
  }
  m_PasswordSink.Reconnect(nullptr);
  const std::string address = LobbyConsoleText("inet_ChatServer");
  const DWORD code =
      address.empty() ? kLobbyNotConnected
                      : m_Chat.Connect(address, ChatNickOf(m_Lobby.m_strOwnNickname, GetOwnProfile()), m_Lobby.ChatPassword());
  // Without this, a second Enter for the same room would return 0 as if the entry were still under
  // way.
  if (code != 0) m_bEntering = false;
  return code;
}

INT CLobbyRoom::OnChatPassword() {
  m_PasswordSink.Reconnect(nullptr);
  if (!m_bEntering || m_Chat.GetState() != kChatStateIdle) return 0;
  // Enter returned long ago, so a failure here can reach the front end only through the event.
  const DWORD code = ConnectChat();
  if (code != 0) m_OnRoomEntered.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), code);
  return 0;
}

// Works after a lost connection because EndRoom keeps m_strRoom. The flags are cleared first, or
// Enter would take the old stay for the current one and return at once.
DWORD CLobbyRoom::EnterAgain() {
  if (m_strRoom.empty()) return kLobbyNotConnected;
  const std::string room = m_strRoom;
  m_bJoined = m_bEntering = false;
  return Enter(room);
}

DWORD CLobbyRoom::Leave() {
  if (!m_bJoined && !m_bEntering) return kLobbyNotConnected;
  const DWORD code = m_Chat.GetState() == kChatStateRegistered ? m_Chat.Part(m_strChannel) : 0;
  // The stay ends without waiting for the server's answer. When the part comes back, OnParted
  // either ignores it because a new entry is under way, or finds both flags clear and raises
  // nothing.
  EndRoom(true);
  return code;
}

DWORD CLobbyRoom::Send(const char* text, DWORD) {
  if (!m_bJoined) return kLobbyNotConnected;
  return m_Chat.Say(m_strChannel, text != nullptr ? text : "");
}

DWORD CLobbyRoom::SendPrivate(const std::string& nick, const char* text) {
  if (m_Chat.GetState() != kChatStateRegistered) return kLobbyNotConnected;
  return m_Chat.Say(nick, text != nullptr ? text : "");
}

DWORD CLobbyRoom::SetChatHidden(bool hidden) {
  if (!m_bJoined) return kLobbyNotConnected;
  return m_Chat.SetQuiet(m_strChannel, hidden);
}

void CLobbyRoom::Close() {
  m_Chat.Disconnect("");
  EndRoom(m_bJoined);
}

void CLobbyRoom::Think() { m_Chat.Think(); }

// Safe to repeat: the flags are read before they are cleared, so one stay raises the left event at
// most once. Player pointers handed out earlier are invalid afterwards.
void CLobbyRoom::EndRoom(bool raise) {
  m_PasswordSink.Reconnect(nullptr);
  const bool was = m_bJoined || m_bEntering;
  m_bJoined = m_bEntering = false;
  m_Players.clear();
  if (raise && was) m_OnRoomLeft.Broadcast<CCollectAll<INT>>(m_strRoom.c_str());
}

const SLobbyRoomPlayer* CLobbyRoom::FindPlayer(const std::string& nick) const {
  const auto found = m_Players.find(RoomLower(nick));
  return found != m_Players.end() ? found->second.get() : nullptr;
}

SLobbyRoomPlayer* CLobbyRoom::Find(const std::string& nick) {
  const auto found = m_Players.find(RoomLower(nick));
  return found != m_Players.end() ? found->second.get() : nullptr;
}

// The mark keeps an unchecked chat nick from looking like the confirmed nickname it resembles.
std::string CLobbyRoom::PlayerName(const SLobbyRoomPlayer& player) {
  if (player.bConfirmed) return player.strNickname;
  return RemoveChatNickSuffix(player.strChatNick) + kLobbyRoomUnconfirmedMark;
}

std::vector<const SLobbyRoomPlayer*> CLobbyRoom::Players() const {
  std::vector<const SLobbyRoomPlayer*> players;
  for (const auto& entry : m_Players) players.push_back(entry.second.get());
  return players;
}

SLobbyRoomPlayer& CLobbyRoom::Add(const std::string& nick) {
  // Makes an empty slot for an unknown nick; a known player is returned unchanged and not asked
  // about again. The new player is in the map before Ask runs, which is why Ask skips the player
  // itself in its search.
  auto& slot = m_Players[RoomLower(nick)];
  if (!slot) {
    slot = std::make_unique<SLobbyRoomPlayer>();
    slot->strChatNick = nick;
    ChatNickProfile(nick, slot->dwProfile);
    Ask(*slot);
  }
  return *slot;
}

void CLobbyRoom::Ask(SLobbyRoomPlayer& player) {
  // The own nick is the lobby's own login.
  if (RoomLower(player.strChatNick) == RoomLower(m_Chat.GetNick())) {
    player.bConfirmed = true;
    player.strNickname = m_Lobby.m_strOwnNickname;
    player.iStatus = 1;
    return;
  }
  // One question per profile id: a second nick of the same id waits for it.
  for (const auto& entry : m_Players)
    if (entry.second.get() != &player && entry.second->dwProfile == player.dwProfile && entry.second->bAsked) {
      // No request is sent, yet the flag must be set: OnPresence applies an answer only to players
      // that carry it, and to all of them with that profile id.
      player.bAsked = true;
      return;
    }
  // With profile 0, or when the request cannot be sent, the flag stays unset and the player
  // unconfirmed.
  if (player.dwProfile != 0 && m_Lobby.RequestPresence(player.dwProfile) == 0) player.bAsked = true;
}

void CLobbyRoom::Forget(const std::string& nick, bool raise) {
  const auto found = m_Players.find(RoomLower(nick));
  if (found == m_Players.end()) return;
  // Taken out of the map before the events, so listeners no longer find the player, while this
  // pointer keeps the object alive until both have run.
  std::unique_ptr<SLobbyRoomPlayer> gone = std::move(found->second);
  m_Players.erase(found);
  if (raise) {
    m_OnPlayerLeft.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), gone.get());
    m_OnPlayersChanged.Broadcast<CCollectAll<INT>>(m_strRoom.c_str());
  }
}

INT CLobbyRoom::OnRegistered(DWORD code) {
  if (!m_bEntering) return 0;
  if (code == 0) {
    const DWORD joined = m_Chat.Join(m_strChannel);
    // Not yet entered: OnNames reports success, while a refused join falls through and is reported
    // below.
    if (joined == 0) return 0;
    code = joined;
  }
  m_bEntering = false;
  m_OnRoomEntered.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), code);
  return 0;
}

INT CLobbyRoom::OnChatDisconnected(DWORD code, const char* text) {
  // Copied first: the text may live in the chat client's buffers.
  const std::string reason = text != nullptr ? text : "";
  // Listeners hear that the room is left before the lobby session ends.
  EndRoom(true);
  m_Lobby.OnChatLost(code, reason.c_str());
  return 0;
}

INT CLobbyRoom::OnJoined(const char* channel, const char* nick) {
  if (RoomLower(channel) != RoomLower(m_strChannel)) return 0;
  if (RoomLower(nick) == RoomLower(m_Chat.GetNick())) return 0;  // the names follow
  if (!m_bJoined || Find(nick) != nullptr) return 0;
  if (m_Players.size() >= kLobbyRoomPlayersMax) {
    XxxLog("lobby room: too many players, one is not listed");
    return 0;
  }
  const SLobbyRoomPlayer& player = Add(nick);
  m_OnPlayerJoined.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), &player);
  m_OnPlayersChanged.Broadcast<CCollectAll<INT>>(m_strRoom.c_str());
  return 0;
}

// Members are added before the entered event, so its listeners see a filled list. They raise no
// joined event of their own. A later names list adds just the nicks not yet known.
INT CLobbyRoom::OnNames(const char* channel) {
  if (RoomLower(channel) != RoomLower(m_strChannel)) return 0;
  const std::set<std::string>* members = m_Chat.Members(channel);
  if (members == nullptr) return 0;
  for (const std::string& nick : *members)
    if (Find(nick) == nullptr && m_Players.size() < kLobbyRoomPlayersMax) Add(nick);
  if (m_bEntering) {
    m_bEntering = false;
    m_bJoined = true;
    m_OnRoomEntered.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), DWORD{0});
  }
  m_OnPlayersChanged.Broadcast<CCollectAll<INT>>(m_strRoom.c_str());
  return 0;
}

INT CLobbyRoom::OnParted(const char* channel, const char* nick) {
  if (RoomLower(channel) != RoomLower(m_strChannel)) return 0;
  if (RoomLower(nick) == RoomLower(m_Chat.GetNick())) {
    // The answer to the part of a stay that is over: the room is being
    // entered again and its join follows.
    if (m_bEntering && !m_bJoined) return 0;
    EndRoom(true);
    return 0;
  }
  Forget(nick, true);
  return 0;
}

// A quit names no channel; nicks that are not in the room are ignored by Forget.
INT CLobbyRoom::OnQuit(const char* nick) {
  Forget(nick, true);
  return 0;
}

INT CLobbyRoom::OnChatMessage(const char* target, const char* from, const char* text) {
  // Room messages pass even from unconfirmed players, but private ones need a confirmed sender who
  // is in the room.
  SLobbyRoomPlayer* player = Find(from);
  if (RoomLower(target) == RoomLower(m_strChannel)) {
    if (m_bJoined && player != nullptr) m_OnMessage.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), player, text);
    return 0;
  }
  if (player == nullptr || !player->bConfirmed) {
    XxxLog("lobby room: a private message of an unconfirmed nick is dropped");
    return 0;
  }
  m_OnPrivateMessage.Broadcast<CCollectAll<INT>>(m_strRoom.c_str(), player, text);
  return 0;
}

INT CLobbyRoom::OnPresence(DWORD profile, const char* nickname, int status) {
  const std::string name = nickname != nullptr ? nickname : "";
  std::vector<std::string> told;
  for (auto& entry : m_Players) {
    SLobbyRoomPlayer& player = *entry.second;
    // The lobby's presence event also carries answers to other callers' questions; players not
    // waiting for one keep their state.
    if (player.dwProfile != profile || !player.bAsked) continue;
    player.bAsked = false;
    player.iStatus = status;
    // Logged in, and under the nickname whose chat nick this is.
    player.bConfirmed = status > 0 && !name.empty() && RoomLower(ChatNickOf(name, profile)) == RoomLower(player.strChatNick);
    // Status 0 or -1, or a nickname that yields another chat nick, leaves the player unconfirmed
    // and the name empty.
    player.strNickname = player.bConfirmed ? name : "";
    // Keys are kept instead of pointers, since a listener may cause a player to be deleted.
    told.push_back(entry.first);
  }
  // A listener may change the room: each player is looked up again.
  for (const std::string& key : told) {
    const SLobbyRoomPlayer* player = Find(key);
    if (player == nullptr) continue;
    m_OnPlayerInfo.Broadcast<CCollectAll<INT>>(
        m_strRoom.c_str(), player, player->bConfirmed ? kLobbyRoomInfoConfirmed : kLobbyRoomInfoUnconfirmed);
  }
  if (!told.empty()) m_OnPlayersChanged.Broadcast<CCollectAll<INT>>(m_strRoom.c_str());
  return 0;
}

}  // namespace NGameNet
