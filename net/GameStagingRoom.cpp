/*
 * Runs a game's waiting room over datagrams, with one code path for the host and one for a guest.
 * Packets outside a connection (join request, accept, refusal, LAN query) enter through OnPacket,
 * while messages on a connection enter through OnMessage and are split by role. The host decides:
 * it applies its own and its guests' changes through m_Manager and sends the results out, and a
 * guest mirrors what it is told. m_SlotOfConnection holds the host's guests and m_dwHostConnection
 * a guest's single link, with 0 meaning no connection. Think must be called regularly, because it
 * repeats joins, times them out and ends the countdown.
 */
#include "net/GameStagingRoom.h"

#include <cstring>

#include "core/errors/XxxLog.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "net/NetDatagram.h"
#include "net/StagingRoomMgr.h"

namespace {

// Writes one length byte and then the text, cut to max. A text of 70 bytes with max 63 goes out as
// the byte 63 and its first 63 bytes. The length has a single byte, so max must not exceed 255.
void PutText(std::vector<BYTE>& out, const std::string& text, size_t max) {
  const size_t length = text.size() < max ? text.size() : max;
  out.push_back(static_cast<BYTE>(length));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Whether a join request's password is the room's, looking at every byte
// of the room's password whatever the request holds.
bool StagingSamePassword(const std::string& given, const std::string& room) {
  // The length mark is needed because the loop runs over the room's bytes only: given "abcd"
  // against "abc", each compared byte matches and only this 1 makes the result false. A shorter
  // input is filled up with 0 bytes.
  unsigned differ = given.size() == room.size() ? 0u : 1u;
  for (size_t i = 0; i < room.size(); ++i)
    differ |= static_cast<unsigned>(static_cast<BYTE>(room[i]) ^ static_cast<BYTE>(i < given.size() ? given[i] : 0));
  return differ == 0;
}

// Reads a message field by field; any read past the end marks it bad.
class CRoomReader {
 public:
  // Keeps a pointer to the caller's bytes and copies nothing, so the buffer must outlive the
  // reader. After a failed read the numbers come back as 0 and the texts empty, so callers may
  // read all their fields first and test Done() once before using them.
  CRoomReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}
  BYTE Byte() { return Has(1) ? m_pData[m_dwAt++] : 0; }
  DWORD Dword() {
    if (!Has(4)) return 0;
    const DWORD v = NetGetDword(m_pData + m_dwAt);
    m_dwAt += 4;
    return v;
  }
  // A length byte and that many bytes, at most max, control bytes removed.
  std::string Text(size_t max) {
    const BYTE length = Byte();
    if (length > max || !Has(length)) {
      m_bBad = true;
      return {};
    }
    // The position moves by the length sent, not by the length of the cleaned text. If 5 bytes
    // arrive and one control byte is dropped, the text has 4 bytes but the next field still starts
    // 5 further on.
    std::string text = RoomCleanText(reinterpret_cast<const char*>(m_pData + m_dwAt), length, max);
    m_dwAt += length;
    return text;
  }
  // A length byte and that many bytes, at most max, as they stand (a
  // password is compared byte for byte: no byte is dropped from it).
  std::string RawText(size_t max) {
    const BYTE length = Byte();
    if (length > max || !Has(length)) {
      m_bBad = true;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(m_pData + m_dwAt), length);
    m_dwAt += length;
    return text;
  }
  // Hands out the unread tail without moving the position, so Done() stays false while a tail
  // exists. A caller has to check the message's minimum size itself.
  const BYTE* Rest(DWORD& size) {
    size = m_dwSize - m_dwAt;
    return m_pData + m_dwAt;
  }
  // Every byte read, none past the end.
  bool Done() const { return !m_bBad && m_dwAt == m_dwSize; }

 private:
  // The subtraction cannot wrap, since m_dwAt only advances after a successful check and so never
  // passes m_dwSize. With 5 bytes and position 3, a Dword finds 2 left and fails. The bad mark is
  // never cleared: later reads fail too, even those that would fit.
  bool Has(DWORD n) {
    if (m_dwSize - m_dwAt < n) m_bBad = true;
    return !m_bBad;
  }
  const BYTE* m_pData;
  DWORD m_dwSize;
  DWORD m_dwAt = 0;
  bool m_bBad = false;
};

// Layout: kind, slot (for kRoomMsgPlayerKey only), key, length byte, text. A game key has no slot,
// so the slot argument is ignored for it and callers pass 0. Both message handlers read the fields
// in this order.
std::vector<BYTE> KeyMessage(BYTE kind, int slot, int key, const std::string& text) {
  std::vector<BYTE> m{kind};
  if (kind == kRoomMsgPlayerKey) m.push_back(static_cast<BYTE>(slot));
  m.push_back(static_cast<BYTE>(key));
  PutText(m, text, kRoomKeyTextMax);
  return m;
}

std::vector<BYTE> CodeMessage(BYTE kind, DWORD code) {
  std::vector<BYTE> m{kind};
  NetPutDword(m, code);
  return m;
}

}  // namespace

CGameStagingRoom::CGameStagingRoom(CStagingRoomMgr& manager, CNetTransport& transport, bool host)
    : CNetRoom(manager), m_Transport(transport), m_bHost(host) {}

// Closes whatever connections the room still holds. After Leave or ReleaseConnections both records
// are empty and nothing is closed here. The transport is held by reference and must outlive the
// room.
CGameStagingRoom::~CGameStagingRoom() {
  for (const auto& [connection, slot] : m_SlotOfConnection) m_Transport.RemoveConnection(connection, false);
  if (m_dwHostConnection != 0) m_Transport.RemoveConnection(m_dwHostConnection, false);
}

void CGameStagingRoom::SendTo(DWORD connection, const std::vector<BYTE>& message) {
  m_Transport.Send(connection, true, message.data(), static_cast<DWORD>(message.size()));
}

// Sends to each guest in m_SlotOfConnection other than except. A guest that must not get the
// message any more has to be erased from the map first, as Kick and DropGuest do.
void CGameStagingRoom::SendToGuests(const std::vector<BYTE>& message, DWORD except) {
  for (const auto& [connection, slot] : m_SlotOfConnection)
    if (connection != except) SendTo(connection, message);
}

// Searches the map by its value. It returns 0 for an empty slot and for the host's own slot, which
// has no entry, and callers use that as "no such guest".
DWORD CGameStagingRoom::ConnectionOfSlot(int slot) const {
  for (const auto& [connection, s] : m_SlotOfConnection)
    if (s == slot) return connection;
  return 0;
}

// ---------------------------------------------------------------- operations

void CGameStagingRoom::Leave(DWORD reason, DWORD result) {
  (void)reason;
  (void)result;
  // A second call does nothing, and neither does one after the room has ended or released its
  // connections.
  if (!m_bActive) return;
  m_bActive = false;
  for (const auto& [connection, slot] : m_SlotOfConnection) m_Transport.RemoveConnection(connection, false);
  m_SlotOfConnection.clear();
  if (m_dwHostConnection != 0) m_Transport.RemoveConnection(m_dwHostConnection, false);
  m_dwHostConnection = 0;
  m_bJoining = false;
}

// Forgets the connections without removing them from the transport, unlike Leave. They stay open
// there, and since the records are now empty, neither Leave nor the destructor will close them
// afterwards.
void CGameStagingRoom::ReleaseConnections() {
  m_SlotOfConnection.clear();
  m_dwHostConnection = 0;
  m_bJoining = false;
  m_bActive = false;
}

void CGameStagingRoom::SendChat(const char* text, DWORD flag) {
  (void)flag;
  if (!m_bActive || text == nullptr || *text == 0) return;
  const std::string clean = RoomCleanText(text, std::strlen(text), kRoomChatMax);
  const int slot = m_Manager.LocalSlot();
  // The sender's own line is shown here because it never comes back: the host passes a guest's
  // chat on to the other guests only.
  m_Manager.m_OnChatMessage.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(slot), clean.c_str());
  std::vector<BYTE> m{kRoomMsgChat, static_cast<BYTE>(slot)};
  PutText(m, clean, kRoomChatMax);
  if (m_bHost)
    SendToGuests(m);
  else if (m_dwHostConnection != 0)
    SendTo(m_dwHostConnection, m);
}

// Only the host's call has an effect. Guests raise m_OnTeamMaps with the mask when the message
// arrives.
void CGameStagingRoom::SendTeamMaps(DWORD mask) {
  if (!m_bActive || !m_bHost) return;
  std::vector<BYTE> m{kRoomMsgTeamMaps};
  NetPutDword(m, mask);
  SendToGuests(m);
}

// A negative iSlot marks a change of a game key, any other value a change of that slot's player
// key. Each change goes to all guests, including the one who asked for it.
void CGameStagingRoom::SendKeyChanges(const std::vector<SRoomKeyChange>& changes) {
  for (const SRoomKeyChange& c : changes)
    SendToGuests(c.iSlot < 0 ? KeyMessage(kRoomMsgGameKey, 0, c.iKey, c.strText)
                             : KeyMessage(kRoomMsgPlayerKey, c.iSlot, c.iKey, c.strText));
}

void CGameStagingRoom::SetGameKey(int key, const char* text) {
  if (!m_bActive) return;
  if (!m_bHost) {
    // A guest only asks here and leaves its own copy of the key alone.
    if (m_dwHostConnection != 0) SendTo(m_dwHostConnection, KeyMessage(kRoomMsgGameKey, 0, key, text ? text : ""));
    return;
  }
  if (m_Manager.HostChangeGameKey(SRoomAsker{true, -1}, key, text) == 0)
    SendKeyChanges({SRoomKeyChange{-1, key, text}});
}

// On a guest this sends a request and stores nothing; the new value arrives as a kRoomMsgPlayerKey
// message once the host has accepted it. On the host the change is applied at once and then sent
// to the guests.
void CGameStagingRoom::SetPlayerKey(int slot, int key, const char* text) {
  if (!m_bActive) return;
  if (!m_bHost) {
    if (m_dwHostConnection != 0) SendTo(m_dwHostConnection, KeyMessage(kRoomMsgPlayerKey, slot, key, text ? text : ""));
    return;
  }
  // One request may yield several changes, so the manager fills a list and the guests are sent
  // what is in it, not the request itself.
  std::vector<SRoomKeyChange> changes;
  if (m_Manager.HostChangePlayerKey(SRoomAsker{true, -1}, slot, key, text, changes) == 0) SendKeyChanges(changes);
  // A changed player key can break what the start depends on, so a running countdown is kept only
  // while the conditions still hold.
  if (IsCountdownRunning() && !m_Manager.StartConditionsHold()) CancelCountdown();
}

void CGameStagingRoom::Kick(const DWORD (&netId)[2], const char* text, DWORD code) {
  if (!m_bActive) return;
  const int slot = m_Manager.SlotOfNetId(netId);
  if (!m_bHost) {
    // The host answers this request with an error in HandleGuestMessage, as only the host may
    // remove a player.
    if (m_dwHostConnection != 0 && slot >= 0)
      SendTo(m_dwHostConnection, std::vector<BYTE>{kRoomMsgKickRequest, static_cast<BYTE>(slot)});
    return;
  }
  const DWORD connection = ConnectionOfSlot(slot);
  // Covers an unknown net id (slot below 0) and the host's own slot: neither has a connection, so
  // nobody is removed.
  if (connection == 0) return;
  SendTo(connection, CodeMessage(kRoomMsgKicked, code));
  // The kick notice has just been queued, so the connection is left to close after delivery;
  // closing it at once could lose the notice. The map entry goes right away, which keeps the
  // "left" message from the kicked guest and makes OnMessage ignore anything he still sends.
  m_Transport.RemoveWhenDelivered(connection);
  m_SlotOfConnection.erase(connection);
  std::vector<BYTE> left{kRoomMsgPlayerLeft, static_cast<BYTE>(slot)};
  NetPutDword(left, code);
  SendToGuests(left);
  m_Manager.RemovePlayer(slot, code, text != nullptr ? text : "");
  if (IsCountdownRunning()) CancelCountdown();
}

// Returns 0 once started and kRoomErrorRefused for a guest, an inactive room or a countdown
// already running. The message is the kind byte, two 4-byte numbers and then data to the end, so a
// guest needs at least 9 bytes to read it.
DWORD CGameStagingRoom::StartCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data) {
  if (!m_bHost || !m_bActive || IsCountdownRunning()) return kRoomErrorRefused;
  BeginCountdown(total, lock, data, m_Manager.Now());
  std::vector<BYTE> m{kRoomMsgCountdown};
  NetPutDword(m, total);
  NetPutDword(m, lock);
  m.insert(m.end(), data.begin(), data.end());
  SendToGuests(m);
  m_Manager.m_OnCountdownStarted.Broadcast<CCollectAll<INT>>(&m_Manager, total);
  return 0;
}

void CGameStagingRoom::CancelCountdown() {
  // Once the start is announced the guests build the game: a guest that
  // is missing now is the game peer's to drop, and a change of a key
  // cannot take the start back on the host alone.
  if (!m_bHost || !IsCountdownRunning() || m_bStartAnnounced) return;
  ClearCountdown();
  SendToGuests(std::vector<BYTE>{kRoomMsgCountdownCancel});
  m_Manager.m_OnCountdownCancelled.Broadcast<CCollectAll<INT>>(&m_Manager);
}

void CGameStagingRoom::Think(DWORD now) {
  if (!m_bActive) return;
  if (m_bJoining) {
    // The unsigned difference stays right when the tick count wraps: started at 0xFFFFFFF0 and now
    // at 0x10 gives 0x20, or 32 ticks.
    if (now - m_dwJoinStarted >= kRoomJoinTimeout) {
      m_bJoining = false;
      m_bActive = false;
      m_Manager.RaiseResult(kRoomErrorNoAnswer);
      m_Manager.RoomEnded();
      return;
    }
    // Requests are repeated until kRoomMsgReady arrives, even after the accept. The host answers a
    // repeat with the same connection, and OnPacket drops that second accept.
    if (now - m_dwJoinSent >= kRoomJoinRepeat) BeginJoin(m_HostAddress, m_strJoinName.c_str(), m_ucJoinVersion);
  }
  // StepCountdown comes first in the test so that a guest's countdown advances too. Only the host
  // turns its end into a start; a guest waits for kRoomMsgGameStarts, so differing clocks cannot
  // start the game at different decisions.
  if (StepCountdown(now) && m_bHost) {
    m_bStartAnnounced = true;
    SendToGuests(std::vector<BYTE>{kRoomMsgGameStarts});
    m_Manager.m_OnGameStarts.Broadcast<CCollectAll<INT>>(&m_Manager);
  }
}

// ---------------------------------------------------------------- joining

void CGameStagingRoom::BeginJoin(const sockaddr_in& host, const char* name, BYTE version) {
  // The start time is set by the first attempt only. Think calls this method again for each
  // repeat, and resetting the time there would keep the timeout from ever being reached.
  if (!m_bJoining) m_dwJoinStarted = m_Manager.Now();
  m_bJoining = true;
  m_HostAddress = host;
  // On a repeat, name points into m_strJoinName itself. That works because the cleaned text is
  // built as a separate string before the assignment replaces the old one.
  m_strJoinName = RoomCleanText(name, name != nullptr ? std::strlen(name) : 0, kRoomNameMax);
  m_ucJoinVersion = version;
  m_dwJoinSent = m_Manager.Now();
  std::vector<BYTE> body;
  PutText(body, m_strJoinName, kRoomNameMax);
  // A room's password follows the name only where the room has one.
  if (!m_Manager.RoomPassword().empty()) PutText(body, m_Manager.RoomPassword(), kRoomPasswordMax);
  m_Transport.SendPacket(host, kNetPacketJoinRequest, 0, body.data(), static_cast<DWORD>(body.size()), version);
}

// A refused sender has no connection, so the packet carries connection 0 and only the 4-byte code.
void CGameStagingRoom::Refuse(const sockaddr_in& to, DWORD code, BYTE version) {
  (void)version;
  std::vector<BYTE> body;
  NetPutDword(body, code);
  m_Transport.SendPacket(to, kNetPacketJoinRefuse, 0, body.data(), static_cast<DWORD>(body.size()));
}

// Sends one player's whole state: slot, net id as low and high half, name, and six key texts.
// HandleHostMessage reads these fields by position, so the key order here and its keys array must
// change together. With connection 0 the record goes to all guests except the one in that slot.
void CGameStagingRoom::SendPlayerRecord(DWORD connection, int slot) {
  const CPlayer* p = m_Manager.Player(slot);
  std::vector<BYTE> m{kRoomMsgPlayerJoined, static_cast<BYTE>(slot)};
  NetPutDword(m, p->m_adwNetId[0]);
  NetPutDword(m, p->m_adwNetId[1]);
  PutText(m, p->GetName(), kRoomNameMax);
  for (int key : {RoomKeys::kType, RoomKeys::kNation, RoomKeys::kColor, RoomKeys::kHandicap, RoomKeys::kTeam,
                  RoomKeys::kHasGameFiles})
    PutText(m, m_Manager.PlayerKeyText(slot, key), kRoomKeyTextMax);
  if (connection != 0)
    SendTo(connection, m);
  else
    SendToGuests(m, ConnectionOfSlot(slot));
}

void CGameStagingRoom::HandleJoinRequest(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body,
                                         DWORD size) {
  // The version is checked before the body is read, since another version's body may be laid out
  // differently.
  if (header.ucVersion != kNetProtocolVersion) return Refuse(from, kRoomErrorVersion, header.ucVersion);
  CRoomReader reader(body != nullptr ? body : reinterpret_cast<const BYTE*>(""), size);
  const std::string name = reader.Text(kRoomNameMax);
  std::string password;
  // Bytes left after the name are the password; without any, it stays empty and matches only a
  // room that has none. A damaged name also gets here, but the reader's bad mark makes the next
  // test drop the request without an answer.
  if (!reader.Done()) password = reader.RawText(kRoomPasswordMax);
  if (!reader.Done()) return;
  if (!StagingSamePassword(password, m_Manager.RoomPassword())) return Refuse(from, kRoomErrorRefused, header.ucVersion);
  // This lookup comes before the countdown and open-slot tests, so a guest already admitted gets
  // his accept again even when the room has since filled up or begun to count down.
  if (const DWORD known = m_Transport.FindConnection(from); known != 0) {
    // The accept was lost: answer again with the same connection.
    const auto it = m_SlotOfConnection.find(known);
    if (it == m_SlotOfConnection.end()) {
      // A connection of an earlier room (a kicked guest) from this address.
      m_Transport.RemoveConnection(known, true);
      return HandleJoinRequest(from, header, body, size);
    }
    const CPlayer* p = m_Manager.Player(it->second);
    // Must have the same layout as the first accept below, because the guest reads both with the
    // same code: 4 + 4 + 1 + 1 + 1 = 11 bytes.
    std::vector<BYTE> accept;
    NetPutDword(accept, p->m_adwNetId[0]);
    NetPutDword(accept, p->m_adwNetId[1]);
    accept.push_back(static_cast<BYTE>(it->second));
    accept.push_back(static_cast<BYTE>(m_Manager.LocalSlot()));
    accept.push_back(static_cast<BYTE>(m_Manager.m_iGameKind));
    m_Transport.SendPacket(from, kNetPacketJoinAccept, known, accept.data(), static_cast<DWORD>(accept.size()));
    return;
  }
  if (IsCountdownRunning()) return Refuse(from, kRoomErrorStarted, header.ucVersion);
  const int slot = m_Manager.FindOpenSlot();
  if (slot < 0) return Refuse(from, kRoomErrorFull, header.ucVersion);
  const DWORD connection = m_Transport.NewConnectionId();
  // No refusal is sent when the connection cannot be added; the guest's next repeat tries again.
  if (!m_Transport.AddConnection(connection, from)) return;
  const QWORD netId = m_Manager.NewNetId();
  m_Manager.AdmitPlayer(slot, name.empty() ? "Player" : name.c_str(), netId, true, false);
  m_SlotOfConnection[connection] = slot;
  std::vector<BYTE> accept;
  // The 64-bit id travels as two halves, low first: 0x0000000100000002 is sent as 2 and then 1,
  // and the guest joins them with (high << 32) | low.
  NetPutDword(accept, static_cast<DWORD>(netId));
  NetPutDword(accept, static_cast<DWORD>(netId >> 32));
  accept.push_back(static_cast<BYTE>(slot));
  accept.push_back(static_cast<BYTE>(m_Manager.LocalSlot()));
  accept.push_back(static_cast<BYTE>(m_Manager.m_iGameKind));
  m_Transport.SendPacket(from, kNetPacketJoinAccept, connection, accept.data(), static_cast<DWORD>(accept.size()));
  // The full state, then the mark that it is complete.
  for (int s = m_Manager.m_iFirstSlot; s <= m_Manager.m_iLastSlot; ++s) {
    // The newcomer's own record follows after the loop.
    if (s == slot) continue;
    if (m_Manager.Player(s)->HasFlag(kPlayerFlagExisting)) {
      SendPlayerRecord(connection, s);
    } else {
      // An empty slot is told by its type alone: open, closed, or not in
      // the scenario at all (the guest starts with every slot open).
      const std::string type = std::to_string(m_Manager.Player(s)->GetType() & 0xFF);
      SendTo(connection, KeyMessage(kRoomMsgPlayerKey, s, RoomKeys::kType, type));
    }
  }
  SendPlayerRecord(connection, slot);
  for (int key : {RoomKeys::kGameType, RoomKeys::kNumTeams, RoomKeys::kSpeed, RoomKeys::kObservers,
                  RoomKeys::kVisibility, RoomKeys::kSharedUnitControl, RoomKeys::kLockTeams, RoomKeys::kTeamChange,
                  RoomKeys::kCampaignSize})
    SendTo(connection, KeyMessage(kRoomMsgGameKey, 0, key, m_Manager.GameKeyText(key)));
  // Must come last of the state messages: on this mark the guest ends its join and reports
  // success, so anything sent later would be missing at that moment.
  SendTo(connection, std::vector<BYTE>{kRoomMsgReady});
  // Now the other guests learn of the newcomer; with connection 0 his own connection is left out,
  // as he has his record already.
  SendPlayerRecord(0, slot);
  m_Manager.m_OnPlayerJoined.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(slot));
}

// Stays silent during a countdown as well, when a join would be refused anyway. The answer holds
// game name, host name, player count, maximum, game type and scenario id, in that order.
void CGameStagingRoom::AnswerLanQuery(const sockaddr_in& from) {
  // A room behind a password (a team room) is private: not listed.
  if (!m_bHost || !m_bActive || IsCountdownRunning() || !m_Manager.RoomPassword().empty()) return;
  std::vector<BYTE> body;
  PutText(body, m_Manager.m_strGameName, 63);
  PutText(body, m_Manager.Player(m_Manager.LocalSlot())->GetName(), kRoomNameMax);
  body.push_back(static_cast<BYTE>(m_Manager.CountPlayers()));
  body.push_back(static_cast<BYTE>(m_Manager.m_iMaxPlayers));
  body.push_back(static_cast<BYTE>(m_Manager.Settings().GetType()));
  PutText(body, m_Manager.m_strScenarioId, 63);
  m_Transport.SendPacket(from, kNetPacketLanAnswer, 0, body.data(), static_cast<DWORD>(body.size()));
}

void CGameStagingRoom::OnPacket(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body,
                                DWORD size) {
  if (!m_bActive) return;
  if (m_bHost) {
    if (header.ucKind == kNetPacketJoinRequest) HandleJoinRequest(from, header, body, size);
    if (header.ucKind == kNetPacketLanQuery) AnswerLanQuery(from);
    return;
  }
  // A guest hears only the host it asked.
  if (!m_bJoining || from.sin_addr.s_addr != m_HostAddress.sin_addr.s_addr || from.sin_port != m_HostAddress.sin_port)
    return;
  CRoomReader reader(body != nullptr ? body : reinterpret_cast<const BYTE*>(""), size);
  if (header.ucKind == kNetPacketJoinRefuse) {
    const DWORD code = reader.Dword();
    // Only the four codes a host uses to refuse are believed; any other code is dropped and the
    // join goes on.
    if (!reader.Done() || (code != kRoomErrorFull && code != kRoomErrorStarted && code != kRoomErrorVersion &&
                           code != kRoomErrorRefused))
      return;
    m_bJoining = false;
    m_bActive = false;
    m_Manager.RaiseResult(code);
    m_Manager.RoomEnded();
    return;
  }
  if (header.ucKind != kNetPacketJoinAccept) return;
  const DWORD low = reader.Dword();
  const DWORD high = reader.Dword();
  const BYTE slot = reader.Byte();
  const BYTE hostSlot = reader.Byte();
  const BYTE kind = reader.Byte();
  // The test for an existing host connection stands before UseGameKind, so a repeated accept is
  // dropped without touching the game kind.
  if (!reader.Done() || m_dwHostConnection != 0 || !m_Manager.UseGameKind(kind)) return;
  // Both slots must lie in the manager's range and differ, and connection 0 is rejected because
  // here it means "none". All this is checked before the connection is added, so a bad accept
  // leaves no connection behind.
  if (slot < m_Manager.m_iFirstSlot || slot > m_Manager.m_iLastSlot || hostSlot == slot ||
      hostSlot < m_Manager.m_iFirstSlot || hostSlot > m_Manager.m_iLastSlot || header.dwConnection == 0)
    return;
  if (!m_Transport.AddConnection(header.dwConnection, from)) return;
  m_iHostSlot = hostSlot;
  m_dwHostConnection = header.dwConnection;
  m_Manager.AdmitPlayer(slot, m_strJoinName.c_str(), (static_cast<QWORD>(high) << 32) | low, false, false);
  m_Manager.SetLocalSlot(slot);
  // Joined once the host's state has arrived (kRoomMsgReady).
}

// ---------------------------------------------------------------- messages

void CGameStagingRoom::OnMessage(DWORD connection, const BYTE* data, DWORD size) {
  if (!m_bActive) return;
  if (m_bHost) {
    // A guest that was kicked or dropped is no longer in the map, so his late messages end here.
    if (m_SlotOfConnection.count(connection) != 0) HandleGuestMessage(connection, data, size);
    return;
  }
  if (connection == m_dwHostConnection) HandleHostMessage(data, size);
}

void CGameStagingRoom::HandleGuestMessage(DWORD connection, const BYTE* data, DWORD size) {
  const auto it = m_SlotOfConnection.find(connection);
  if (it == m_SlotOfConnection.end() || size == 0) return;
  // The asker's slot comes from the connection, not from the message, so a guest cannot ask in
  // another player's name.
  const SRoomAsker asker{false, it->second};
  CRoomReader reader(data + 1, size - 1);
  // Logs the refusal and tells the guest which key was refused. For a message too short to hold a
  // key, the key read is 0.
  auto refuse = [&](int key) {
    m_Manager.LogRefusal(connection, key, kRoomErrorRefused);
    std::vector<BYTE> m = CodeMessage(kRoomMsgError, kRoomErrorRefused);
    m.push_back(static_cast<BYTE>(key));
    SendTo(connection, m);
  };
  switch (data[0]) {
    case kRoomMsgPlayerKey: {
      const int slot = reader.Byte();
      const int key = reader.Byte();
      const std::string text = reader.Text(kRoomKeyTextMax);
      if (!reader.Done()) return refuse(key);
      std::vector<SRoomKeyChange> changes;
      if (m_Manager.HostChangePlayerKey(asker, slot, key, text.c_str(), changes) != 0) return refuse(key);
      SendKeyChanges(changes);
      if (IsCountdownRunning() && !m_Manager.StartConditionsHold()) CancelCountdown();
      return;
    }
    case kRoomMsgGameKey: {
      const int key = reader.Byte();
      const std::string text = reader.Text(kRoomKeyTextMax);
      if (!reader.Done() || m_Manager.HostChangeGameKey(asker, key, text.c_str()) != 0) return refuse(key);
      return;
    }
    case kRoomMsgKickRequest:
      // Only the host kicks.
      return refuse(0);
    case kRoomMsgChat: {
      const int slot = reader.Byte();
      const std::string text = reader.Text(kRoomChatMax);
      // The slot in the message must be the sender's own; otherwise the line is dropped without an
      // error.
      if (!reader.Done() || slot != asker.iSlot || text.empty()) return;
      m_Manager.m_OnChatMessage.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(slot), text.c_str());
      std::vector<BYTE> m{kRoomMsgChat, static_cast<BYTE>(slot)};
      PutText(m, text, kRoomChatMax);
      SendToGuests(m, connection);
      return;
    }
    default:
      return;
  }
}

void CGameStagingRoom::HandleHostMessage(const BYTE* data, DWORD size) {
  if (size == 0) return;
  CRoomReader reader(data + 1, size - 1);
  switch (data[0]) {
    case kRoomMsgPlayerKey: {
      const int slot = reader.Byte();
      const int key = reader.Byte();
      const std::string text = reader.Text(kRoomKeyTextMax);
      if (reader.Done()) m_Manager.StorePlayerKey(slot, key, text.c_str());
      return;
    }
    case kRoomMsgGameKey: {
      const int key = reader.Byte();
      const std::string text = reader.Text(kRoomKeyTextMax);
      if (reader.Done()) m_Manager.StoreGameKey(key, text.c_str());
      return;
    }
    case kRoomMsgPlayerJoined: {
      const int slot = reader.Byte();
      const DWORD low = reader.Dword();
      const DWORD high = reader.Dword();
      const std::string name = reader.Text(kRoomNameMax);
      std::string texts[6];
      for (std::string& t : texts) t = reader.Text(kRoomKeyTextMax);
      if (!reader.Done() || slot < m_Manager.m_iFirstSlot || slot > m_Manager.m_iLastSlot) return;
      const bool self = slot == m_Manager.LocalSlot();
      // The guest admitted itself when the accept came, so its own record only fills in the keys
      // and raises no join event.
      if (!self) m_Manager.AdmitPlayer(slot, name.c_str(), (static_cast<QWORD>(high) << 32) | low, true, false);
      const int keys[6] = {RoomKeys::kType, RoomKeys::kNation, RoomKeys::kColor, RoomKeys::kHandicap, RoomKeys::kTeam,
                           RoomKeys::kHasGameFiles};
      for (int i = 0; i < 6; ++i) m_Manager.StorePlayerKey(slot, keys[i], texts[i].c_str());
      if (!self) m_Manager.m_OnPlayerJoined.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(slot));
      return;
    }
    case kRoomMsgPlayerLeft: {
      const int slot = reader.Byte();
      const DWORD code = reader.Dword();
      // A guest never removes itself on this message; its own removal comes as kRoomMsgKicked.
      if (!reader.Done() || slot == m_Manager.LocalSlot() || slot < m_Manager.m_iFirstSlot || slot > m_Manager.m_iLastSlot)
        return;
      m_Manager.RemovePlayer(slot, code, "");
      return;
    }
    case kRoomMsgKicked: {
      const DWORD code = reader.Dword();
      if (!reader.Done()) return;
      EndAsGuest(code, false);
      return;
    }
    case kRoomMsgChat: {
      const int slot = reader.Byte();
      const std::string text = reader.Text(kRoomChatMax);
      if (!reader.Done() || slot < m_Manager.m_iFirstSlot || slot > m_Manager.m_iLastSlot) return;
      m_Manager.m_OnChatMessage.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(slot), text.c_str());
      return;
    }
    case kRoomMsgError: {
      const DWORD code = reader.Dword();
      const int key = reader.Byte();
      if (!reader.Done()) return;
      const std::string detail = std::to_string(key);
      m_Manager.RaiseRoomError(code, detail.c_str());
      return;
    }
    case kRoomMsgCountdown: {
      const DWORD total = reader.Dword();
      const DWORD lock = reader.Dword();
      DWORD rest = 0;
      const BYTE* block = reader.Rest(rest);
      // The tail may have any length, so Done() cannot be used and the size is tested instead:
      // kind 1 + total 4 + lock 4 = 9. A message of 12 bytes carries a block of 3.
      if (size < 9 || IsCountdownRunning()) return;
      BeginCountdown(total, lock, std::vector<BYTE>(block, block + rest), m_Manager.Now());
      m_Manager.m_OnCountdownStarted.Broadcast<CCollectAll<INT>>(&m_Manager, total);
      return;
    }
    case kRoomMsgCountdownCancel:
      // After the start was announced a cancel is ignored, matching the host, which sends none
      // from then on.
      if (!reader.Done() || !IsCountdownRunning() || m_bStartAnnounced) return;
      ClearCountdown();
      m_Manager.m_OnCountdownCancelled.Broadcast<CCollectAll<INT>>(&m_Manager);
      return;
    case kRoomMsgGameStarts: {
      // Once: a repeated start builds nothing again.
      if (!reader.Done() || m_bStartAnnounced) return;
      m_bStartAnnounced = true;
      // The host's word ends the countdown, even if this machine's own count still has time left.
      m_dwRemaining = 0;
      // A guest that cannot build the host's game leaves the room instead.
      // A saved game or replay: the block names the host's file (a host that
      // names none leaves the guest's own set-up as it is).
      const DWORD code = m_Manager.m_iGameKind == 0 ? m_Manager.BuildGuestGame(StartData())
                         : StartData().empty()      ? 0
                                                    : m_Manager.BuildGuestStoredGame(StartData());
      // The game has to be built before m_OnGameStarts is raised. On a failure the listeners hear
      // of the player leaving instead of a start, and the host is told.
      if (code != 0) {
        XxxLog("net: the room's game cannot start here (%#x)", static_cast<unsigned>(code));
        EndAsGuest(code, true);
        return;
      }
      m_Manager.m_OnGameStarts.Broadcast<CCollectAll<INT>>(&m_Manager);
      return;
    }
    case kRoomMsgReady:
      // A second ready mark is ignored, so the join's success is reported once.
      if (!reader.Done() || !m_bJoining) return;
      m_bJoining = false;
      m_Manager.RaiseResult(0);
      return;
    case kRoomMsgTeamMaps: {
      const DWORD mask = reader.Dword();
      if (!reader.Done()) return;
      m_Manager.m_OnTeamMaps.Broadcast<CCollectAll<INT>>(&m_Manager, mask);
      return;
    }
    default:
      return;
  }
}

// Common end for a guest that was kicked, lost the host or cannot build the game. The room is made
// inactive before anything is raised, so a listener that calls Leave finds nothing left to do.
// RoomEnded comes last, after the listeners have been handed the local player.
void CGameStagingRoom::EndAsGuest(DWORD code, bool tellHost) {
  const int self = m_Manager.LocalSlot();
  m_bActive = false;
  m_bJoining = false;
  if (m_dwHostConnection != 0) m_Transport.RemoveConnection(m_dwHostConnection, !tellHost);
  m_dwHostConnection = 0;
  m_Manager.m_OnPlayerLeft.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(self), code, "");
  m_Manager.RoomEnded();
}

// Takes out a guest whose connection is lost and tells the others. A connection not in the map is
// ignored, so a kicked guest whose link ends later is not announced a second time. CancelCountdown
// does nothing once the start was announced.
void CGameStagingRoom::DropGuest(DWORD connection, DWORD code, bool kicked) {
  (void)kicked;
  const auto it = m_SlotOfConnection.find(connection);
  if (it == m_SlotOfConnection.end()) return;
  const int slot = it->second;
  m_SlotOfConnection.erase(it);
  std::vector<BYTE> left{kRoomMsgPlayerLeft, static_cast<BYTE>(slot)};
  NetPutDword(left, code);
  SendToGuests(left);
  m_Manager.RemovePlayer(slot, code, "");
  if (IsCountdownRunning()) CancelCountdown();
}

void CGameStagingRoom::OnConnectionLost(DWORD connection, DWORD code) {
  if (!m_bActive) return;
  if (m_bHost) return DropGuest(connection, code, false);
  if (connection != m_dwHostConnection) return;
  // Cleared first so that EndAsGuest does not remove a connection that is already gone.
  m_dwHostConnection = 0;
  // The host is gone: this machine leaves the room.
  EndAsGuest(code, false);
}

// Answers only for pairs that include this machine, in either order. With the host in slot 0 and
// guests in 1 and 2, the guest in slot 1 gets true for (0, 1) and (1, 0), but false for (1, 2),
// because guests are linked to the host alone.
bool CGameStagingRoom::IsConnectedPair(int a, int b) const {
  if (a < 0 || b < 0 || a == b || !m_bActive) return false;
  const int local = m_Manager.LocalSlot();
  if (a != local && b != local) return false;
  const int other = a == local ? b : a;
  if (m_bHost) return ConnectionOfSlot(other) != 0;
  return other == m_iHostSlot && m_dwHostConnection != 0 && m_Transport.HasConnection(m_dwHostConnection);
}
