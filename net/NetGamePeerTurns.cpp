// The game peer of a game between machines: the turn packets, the host's
// checks and combined turns, the frame release, drops, custom records and
// the peer's part of the start block.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/XxxObject.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetPeer.h"
#include "net/NetTransport.h"

namespace {

// Gives the slot a machine is known by: mask 0x0C gives 2. An empty mask gives 27, one past the
// last slot, which callers that index by slot must test for.
BYTE LowestOwnedSlot(DWORD mask) {
  for (BYTE slot = 0; slot <= kNetTurnMaxSlot; ++slot)
    if ((mask >> slot & 1u) != 0) return slot;
  return kNetTurnMaxSlot + 1;
}

// Only the option, queue and default-order bits of an order come from a
// peer: the computer players', the triggers' and the server's never do.
template <class T>
void StripFlagsAs(std::vector<BYTE>& record) {
  T message;
  if (NetDecode(record.data(), static_cast<DWORD>(record.size()), message) != 0) return;
  if ((message.dwFlags & ~kNetOrderFlagsAllowed) == 0) return;
  message.dwFlags &= kNetOrderFlagsAllowed;
  record = NetEncode(message);
}

void StripOrderFlags(std::vector<BYTE>& record) {
  // Reads the kind from the first byte, so the record must not be empty. Kinds not listed here
  // pass unchanged.
  switch (record[0]) {
    case kNetMsgMove: return StripFlagsAs<SNetMsgMove>(record);
    case kNetMsgAttack: return StripFlagsAs<SNetMsgAttack>(record);
    case kNetMsgBuild: return StripFlagsAs<SNetMsgBuild>(record);
    case kNetMsgWall: return StripFlagsAs<SNetMsgWall>(record);
    case kNetMsgBuildTwoSites: return StripFlagsAs<SNetMsgBuildTwoSites>(record);
    case kNetMsgProduce: return StripFlagsAs<SNetMsgProduce>(record);
    case kNetMsgHarvest: return StripFlagsAs<SNetMsgHarvest>(record);
    case kNetMsgGarrison: return StripFlagsAs<SNetMsgGarrison>(record);
    case kNetMsgUnGarrison: return StripFlagsAs<SNetMsgUnGarrison>(record);
    case kNetMsgRally: return StripFlagsAs<SNetMsgRally>(record);
    case kNetMsgActivateWeapon: return StripFlagsAs<SNetMsgActivateWeapon>(record);
    case kNetMsgPatrol: return StripFlagsAs<SNetMsgPatrol>(record);
    case kNetMsgPickUp: return StripFlagsAs<SNetMsgPickUp>(record);
    default: return;
  }
}

static_assert(kNetWaitShownAfter == kNetKeepAlive, "a wait is long after one keep-alive interval");

// Every machine's mask must hold a slot of its own, so 27 slots allow at most 27 machines.
constexpr DWORD kStartDataMaxMachines = kNetTurnMaxSlot + 1;

}  // namespace

// ---------------------------------------------------------------- set-up

void CNetGamePeer::StartNetworkGame(CNetTransport* transport, bool host, DWORD hostConnection,
                                    const std::vector<SNetGameMachine>& guests) {
  LeaveNetwork();
  m_pTransport = transport;
  m_bHost = host;
  m_bHostLost = false;
  m_dwHostConnection = host ? 0 : hostConnection;
  // Connection 0 is the key of the host's own packets in m_Collected, so a guest entry with it is
  // left out, as is a machine that plays no slot.
  m_Guests.clear();
  if (host)
    for (const SNetGameMachine& m : guests)
      if (m.dwConnection != 0 && m.dwOwned != 0) m_Guests.push_back({m.dwConnection, m.dwOwned, true, 0});
  std::memset(m_adwNetLogged, 0, sizeof(m_adwNetLogged));
  m_Counters = SNetPeerCounters{};
  // Last, because it stamps the new guests with the new transport's clock.
  ResetTurns();
}

void CNetGamePeer::ResetTurns() {
  // Every turn number counts from this frame, so the machines must reset at the same one. From
  // base 100 the first packet is turn 103, which is also the first turn combined, and frames 100
  // to 102 run without a combined turn.
  const DWORD base = CurrentFrame();
  m_dwTurnCounter = base;
  m_dwBaseFrame = base;
  m_dwNextCombine = base + kNetTurnLead;
  m_dwNextFrame = base;
  m_Collected.clear();
  m_Ready.clear();
  m_PendingControls.clear();
  const QWORD now = m_pTransport != nullptr ? m_pTransport->Now() : 0;
  m_qwWaitingSince = now;
  for (SGuest& g : m_Guests) g.qwLastPacket = now;
}

void CNetGamePeer::LeaveNetwork() {
  if (m_pTransport != nullptr) {
    for (const SGuest& g : m_Guests)
      if (g.bLive) m_pTransport->RemoveConnection(g.dwConnection, false);
    if (m_dwHostConnection != 0) m_pTransport->RemoveConnection(m_dwHostConnection, false);
  }
  m_pTransport = nullptr;
  m_bHost = false;
  m_dwHostConnection = 0;
  m_Guests.clear();
  m_Collected.clear();
  m_Ready.clear();
  m_PendingControls.clear();
}

DWORD CNetGamePeer::CountLiveGuests() const {
  DWORD n = 0;
  for (const SGuest& g : m_Guests) n += g.bLive ? 1 : 0;
  return n;
}

CNetGamePeer::SGuest* CNetGamePeer::FindGuest(DWORD connection) {
  for (SGuest& g : m_Guests)
    if (g.dwConnection == connection) return &g;
  return nullptr;
}

QWORD CNetGamePeer::SlotNetId(DWORD mask) const {
  const BYTE slot = LowestOwnedSlot(mask);
  return slot <= kNetTurnMaxSlot ? m_aqwNetId[slot] : 0;
}

// ---------------------------------------------------------------- the pass

void CNetGamePeer::ThinkNetworked() {
  if (m_bHostLost || m_pTransport == nullptr) {
    m_bWaiting = false;
    return;
  }
  // A connection the transport lost before this peer took it (while the
  // game loaded) is told to nobody: it is lost now, as if just lost.
  if (!m_bHost && !m_pTransport->HasConnection(m_dwHostConnection)) {
    OnTransportLost(m_dwHostConnection, kNetErrorLost);
    m_bWaiting = false;
    return;
  }
  for (SGuest& g : m_Guests)
    if (m_bHost && g.bLive && !m_pTransport->HasConnection(g.dwConnection)) DropGuest(g);
  const DWORD frame = CurrentFrame();
  SendLocalTurns(frame);
  if (m_bHost) {
    // The first call uses up complete turns, so CheckLateGuests looks at the turn that is really
    // stuck. A guest dropped there may have been the one holding it up, and the second call then
    // combines it in the same pass.
    CombineTurns();
    CheckLateGuests();
    CombineTurns();
  }
  if (m_pTransport == nullptr) return;
  // This pass's turn packet or combined turn leaves now, not a pass later.
  m_pTransport->Flush();
  // The frame was released in an earlier pass: after releasing frame 10, m_dwNextFrame is 11, and
  // passes at frame 10 end here once they have sent and combined.
  if (frame < m_dwNextFrame) {
    m_bWaiting = false;
    return;
  }
  if (frame >= m_dwBaseFrame + kNetTurnLead) {
    const auto it = m_Ready.find(frame);
    if (it == m_Ready.end()) {
      // Stamped in the first waiting pass only; a new stamp in each pass would keep GetWaitedUs
      // near zero.
      if (!m_bWaiting) m_qwWaitBegan = m_pTransport->Now();
      m_bWaiting = true;
      return;
    }
    // Taken out of the map before it is dispatched, since a handler that leaves the game clears
    // m_Ready. The erase also removes turns older than this frame.
    const SNetCombinedTurn turn = std::move(it->second);
    m_Ready.erase(m_Ready.begin(), std::next(it));
    DispatchCombined(turn);
    if (!m_bGameMode) return;
  }
  // Reached only with the frame's records applied, or for the first frames that have no turn, so a
  // frame is not released ahead of its turn.
  m_dwNextFrame = frame + 1;
  Release(frame + 1);
  m_bWaiting = false;
}

QWORD CNetGamePeer::GetWaitedUs() const {
  if (!m_bWaiting || m_pTransport == nullptr) return 0;
  return m_pTransport->Now() - m_qwWaitBegan;
}

void CNetGamePeer::SendLocalTurns(DWORD frame) {
  // One packet per frame, however many passes the frame takes. With base 100 the pass at frame 100
  // sends turn 103 and moves the counter to 101, which stops the loop until frame 101. After a
  // jump of several frames the first packet carries the whole queue.
  while (m_dwTurnCounter <= frame) {
    SNetTurnPacket packet;
    packet.dwTurn = BeginTurn();
    if (m_pDispatcher != nullptr) m_pDispatcher->BuildTurnReport(packet.report);
    for (SQueued& q : m_Queue) packet.records.push_back({q.ucSender, std::move(q.record)});
    m_Queue.clear();
    std::memset(m_adwOutgoing, 0, sizeof(m_adwOutgoing));
    if (m_bHost) {
      FilterRecords(nullptr, packet.records);
      m_Collected[packet.dwTurn][0] = std::move(packet);
    } else {
      // The guest keeps no copy of its records. They come back in the host's combined turn, so
      // each machine applies them in the same place among the others'.
      const std::vector<BYTE> bytes = NetWriteTurnPacket(packet);
      m_pTransport->Send(m_dwHostConnection, true, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
  }
}

void CNetGamePeer::CombineTurns() {
  for (;;) {
    // Turns are combined strictly in number order. The loop ends at the first turn that lacks the
    // host's own packet or a live guest's, even when later turns are complete.
    const auto it = m_Collected.find(m_dwNextCombine);
    if (it == m_Collected.end()) return;
    std::map<DWORD, SNetTurnPacket>& packets = it->second;
    if (packets.count(0) == 0) return;
    for (const SGuest& g : m_Guests)
      if (g.bLive && packets.count(g.dwConnection) == 0) return;
    SNetCombinedTurn turn;
    turn.dwTurn = m_dwNextCombine;
    // Drops noted since the last turn travel in this one, so all machines carry them out at the
    // same frame.
    turn.controls.swap(m_PendingControls);
    for (auto& [connection, packet] : packets) {
      const SGuest* guest = connection != 0 ? FindGuest(connection) : nullptr;
      if (connection != 0 && (guest == nullptr || !guest->bLive)) continue;
      // The report is filed under the machine's lowest slot, so a machine with slots 2 and 3
      // reports as slot 2.
      const BYTE slot = LowestOwnedSlot(guest != nullptr ? guest->dwOwned : (m_dwOwned != 0 ? m_dwOwned : 1u << GetLocalSlot()));
      if (slot <= kNetTurnMaxSlot) turn.reports.push_back({slot, packet.report});
      for (SNetTurnRecord& r : packet.records) turn.records.push_back(std::move(r));
    }
    // Slot order, then the order each machine queued them in.
    std::stable_sort(turn.records.begin(), turn.records.end(),
                     [](const SNetTurnRecord& a, const SNetTurnRecord& b) { return a.ucSender < b.ucSender; });
    std::sort(turn.reports.begin(), turn.reports.end(),
              [](const SNetSlotReport& a, const SNetSlotReport& b) { return a.ucSlot < b.ucSlot; });
    // Written out before the next line moves the turn's contents into m_Ready, where the host
    // itself picks it up at that frame.
    SendToGuests(NetWriteCombinedTurn(turn));
    m_Ready[turn.dwTurn] = std::move(turn);
    m_Collected.erase(it);
    ++m_dwNextCombine;
    m_qwWaitingSince = m_pTransport->Now();
  }
}

void CNetGamePeer::CheckLateGuests() {
  const auto it = m_Collected.find(m_dwNextCombine);
  // Only a host that has its own turn waits for the others'.
  if (it == m_Collected.end() || it->second.count(0) == 0) return;
  const QWORD now = m_pTransport->Now();
  const QWORD limit = static_cast<QWORD>(net_DropTimeout()) * 1000;
  for (SGuest& g : m_Guests) {
    if (!g.bLive || it->second.count(g.dwConnection) != 0) continue;
    // The silence counts from the later of the guest's last packet and the moment the host began
    // to need this turn. With the last packet at 10 s, a wait since 14 s and now at 20 s, it is 6
    // s and not 10.
    const QWORD since = std::max(g.qwLastPacket, m_qwWaitingSince);
    if (now - since > limit) DropGuest(g);
  }
}

void CNetGamePeer::SendToGuests(const std::vector<BYTE>& message) {
  for (const SGuest& g : m_Guests)
    if (g.bLive) m_pTransport->Send(g.dwConnection, true, message.data(), static_cast<DWORD>(message.size()));
}

void CNetGamePeer::DropGuest(SGuest& guest) {
  if (!guest.bLive) return;
  // Set first, so a second report of the same loss returns above and the slots are announced once.
  guest.bLive = false;
  for (BYTE slot = 0; slot <= kNetTurnMaxSlot; ++slot)
    if ((guest.dwOwned >> slot & 1u) != 0) {
      // Nobody is told yet. The host too hears of the drop through the combined turn, in
      // DispatchCombined.
      m_PendingControls.push_back({kNetControlSlotDropped, slot});
      XxxLog("net: slot %u dropped", static_cast<unsigned>(slot));
    }
  // Packets sent ahead for turns not yet combined go as well, so no record of the guest follows
  // its drop.
  for (auto& [turn, packets] : m_Collected) packets.erase(guest.dwConnection);
  if (m_pTransport->HasConnection(guest.dwConnection)) m_pTransport->RemoveConnection(guest.dwConnection, false);
}

// ---------------------------------------------------------------- dispatch

void CNetGamePeer::DispatchCombined(const SNetCombinedTurn& turn) {
  // Drops come first, then reports, then records, and the order must be the same on all machines:
  // a record is applied to a game that already knows of the drops.
  for (const SNetTurnControl& c : turn.controls) {
    if (c.ucKind != kNetControlSlotDropped) continue;
    if (m_pDispatcher != nullptr) m_pDispatcher->OnPlayerDropped(c.ucSlot);
  }
  if (m_pDispatcher != nullptr && !turn.reports.empty()) {
    for (const SNetSlotReport& r : turn.reports) {
      // A guest passes its own round trip to the host for each slot, in milliseconds; the host
      // passes 0.
      const DWORD connection = m_bHost ? 0 : m_dwHostConnection;
      DWORD roundTrip = 0;
      if (m_pTransport != nullptr && connection != 0) roundTrip = static_cast<DWORD>(m_pTransport->RoundTrip(connection) / 1000);
      m_pDispatcher->OnTurnReport(r.ucSlot, r.report, roundTrip);
    }
    m_pDispatcher->OnTurnReportsDone();
  }
  for (const SNetTurnRecord& r : turn.records) {
    DispatchTrusted(r.ucSender, r.record);
    // A handler may end the game.
    if (!m_bGameMode) return;
  }
}

void CNetGamePeer::DispatchTrusted(BYTE sender, const std::vector<BYTE>& record) {
  const DWORD size = static_cast<DWORD>(record.size());
  // No ownership test here: a combined turn carries the records of all machines' players, which
  // the host has filtered by slot. The kind is checked again, since a guest takes these bytes from
  // the network.
  DWORD code = sender < kNetPlayerCount ? NetCheckRecord(record.data(), size) : kNetRecordBad;
  if (code == 0) {
    m_Recording.push_back({CurrentFrame(), sender, record});
    if (m_pDispatcher != nullptr) code = m_pDispatcher->Apply(sender, record.data(), size, false);
  }
  if (code != 0) LogRefusal(size > 0 ? record[0] : 0, sender, code);
}

// ---------------------------------------------------------------- the host's checks

void CNetGamePeer::LogNetRefusal(const SGuest* guest, BYTE kind, BYTE claimed, const char* what) {
  // Counted for each refusal, while the log line and the sink are limited to one per peer slot and
  // kind.
  ++m_Counters.dwRefusedRecords;
  const BYTE slot = guest != nullptr ? LowestOwnedSlot(guest->dwOwned) : GetLocalSlot();
  const DWORD bit = 1u << (slot < 32 ? slot : 31);
  if ((m_adwNetLogged[kind] & bit) != 0) return;
  m_adwNetLogged[kind] |= bit;
  const sockaddr_in* address =
      guest != nullptr && m_pTransport != nullptr ? m_pTransport->ConnectionAddress(guest->dwConnection) : nullptr;
  char line[160];
  std::snprintf(line, sizeof line, "net: refused kind %u from %s (slot %u) for slot %u%s", static_cast<unsigned>(kind),
                address != nullptr ? FormatSockAddr(*address) : "this machine", static_cast<unsigned>(slot),
                static_cast<unsigned>(claimed), what);
  XxxLog("%s", line);
  if (s_pfnRefusalSink != nullptr) s_pfnRefusalSink(line);
}

void CNetGamePeer::FilterRecords(const SGuest* guest, std::vector<SNetTurnRecord>& records) {
  // A bit per slot: mask 0x06 lets senders 1 and 2 through and refuses 3. The range test in the
  // loop comes before the shift, which keeps the shift below 32 bits.
  const DWORD mask = guest != nullptr ? guest->dwOwned : (m_dwOwned != 0 ? m_dwOwned : 1u << GetLocalSlot());
  std::vector<SNetTurnRecord> kept;
  for (SNetTurnRecord& r : records) {
    const BYTE kind = r.record.empty() ? 0 : r.record[0];
    if (r.ucSender > kNetTurnMaxSlot || (mask >> r.ucSender & 1u) == 0) {
      LogNetRefusal(guest, kind, r.ucSender, "");
      continue;
    }
    const DWORD code = NetCheckRecord(r.record.data(), static_cast<DWORD>(r.record.size()));
    if (code != 0) {
      LogNetRefusal(guest, kind, r.ucSender, code == kNetRecordCut ? " (cut short)" : " (bad)");
      continue;
    }
    if (kind == kNetMsgCheat && !m_bCheatsAllowed) {
      LogNetRefusal(guest, kind, r.ucSender, " (cheats are off)");
      continue;
    }
    // The frame control's tuning commands come from the host's machine.
    if (kind == kNetMsgTurnReport && guest != nullptr) {
      LogNetRefusal(guest, kind, r.ucSender, " (tuning)");
      continue;
    }
    // Done on the host before the turn is combined, so every machine gets the same stripped order.
    // Kept records stay in the order they came.
    StripOrderFlags(r.record);
    kept.push_back(std::move(r));
  }
  records.swap(kept);
}

// ---------------------------------------------------------------- messages

void CNetGamePeer::OnTransportMessage(DWORD connection, const BYTE* data, DWORD size) {
  if (m_pTransport == nullptr || data == nullptr || size == 0) {
    ++m_Counters.dwDroppedMessages;
    return;
  }
  if (m_bHost) {
    SGuest* guest = FindGuest(connection);
    if (guest == nullptr || !guest->bLive) {
      ++m_Counters.dwDroppedMessages;
      return;
    }
    switch (data[0]) {
      case kNetPeerTurnPacket: return HandleTurnPacket(*guest, data, size);
      case kNetPeerCustomRecord: return HandleCustom(guest, data, size);
      case kNetPeerLoaded: {
        if (size != 1) break;
        // The id comes from the host's table, not from the guest. The message built below is nine
        // bytes, the kind and two 32-bit halves with the low one first, which is the size guests
        // insist on.
        const QWORD id = SlotNetId(guest->dwOwned);
        std::vector<BYTE> m{kNetPeerLoadedBroadcast};
        NetPutDword(m, static_cast<DWORD>(id));
        NetPutDword(m, static_cast<DWORD>(id >> 32));
        SendToGuests(m);
        m_OnPlayerLoaded.Broadcast<CCollectAll<INT>>(id);
        return;
      }
      default: break;
    }
    ++m_Counters.dwDroppedMessages;
    return;
  }
  if (connection != m_dwHostConnection) {
    ++m_Counters.dwDroppedMessages;
    return;
  }
  switch (data[0]) {
    case kNetPeerCombinedTurn: return HandleCombinedTurn(data, size);
    case kNetPeerCustomBroadcast: return HandleCustom(nullptr, data, size);
    case kNetPeerLoadedBroadcast:
      if (size != 9) break;
      m_OnPlayerLoaded.Broadcast<CCollectAll<INT>>(NetGetDword(data + 1) |
                                                   (static_cast<QWORD>(NetGetDword(data + 5)) << 32));
      return;
    default: break;
  }
  ++m_Counters.dwDroppedMessages;
}

void CNetGamePeer::HandleTurnPacket(SGuest& guest, const BYTE* data, DWORD size) {
  SNetTurnPacket packet;
  // The order of the tests matters: a turn below m_dwNextCombine is already combined and is turned
  // away first, so the unsigned difference cannot wrap. The window bounds how far ahead
  // m_Collected may grow.
  if (NetReadTurnPacket(data, size, packet) != 0 || packet.dwTurn < m_dwNextCombine ||
      packet.dwTurn - m_dwNextCombine >= kNetTurnWindow) {
    ++m_Counters.dwDroppedMessages;
    return;
  }
  std::map<DWORD, SNetTurnPacket>& packets = m_Collected[packet.dwTurn];
  // The first packet of a turn stands; a repeat neither replaces it nor counts as a sign of life,
  // since the stamp below is set for accepted packets only.
  if (packets.count(guest.dwConnection) != 0) {
    ++m_Counters.dwDroppedMessages;
    return;
  }
  guest.qwLastPacket = m_pTransport->Now();
  FilterRecords(&guest, packet.records);
  packets[guest.dwConnection] = std::move(packet);
}

void CNetGamePeer::HandleCombinedTurn(const BYTE* data, DWORD size) {
  SNetCombinedTurn turn;
  // At most one combined turn per frame, inside the window ahead of the
  // frame being run.
  if (NetReadCombinedTurn(data, size, turn) != 0 || turn.dwTurn < m_dwBaseFrame + kNetTurnLead ||
      turn.dwTurn < m_dwNextFrame || turn.dwTurn - m_dwNextFrame >= kNetTurnWindow || m_Ready.count(turn.dwTurn) != 0) {
    ++m_Counters.dwDroppedMessages;
    return;
  }
  m_Ready[turn.dwTurn] = std::move(turn);
}

void CNetGamePeer::OnTransportLost(DWORD connection, DWORD code) {
  if (m_pTransport == nullptr) return;
  if (m_bHost) {
    if (SGuest* guest = FindGuest(connection)) DropGuest(*guest);
    return;
  }
  if (connection != m_dwHostConnection) return;
  XxxLog("net: the connection to the host was lost [%#010x]", static_cast<unsigned>(code));
  m_dwHostConnection = 0;
  m_pTransport = nullptr;
  m_Ready.clear();
  // Set before the handler runs: if it ends the game, EndGame clears the flag, and setting it
  // afterwards would keep Think on the networked path.
  m_bHostLost = true;
  m_bWaiting = false;
  if (m_pDispatcher != nullptr) m_pDispatcher->OnHostLost(code);
}

// ---------------------------------------------------------------- custom records

bool CNetGamePeer::BroadcastCustomRecord(const CXxxObject& record) {
  // The buffer is the limit: a record whose Save needs more throws, and the answer is false with
  // nothing sent.
  BYTE buffer[kNetCustomRecordMax];
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeWrite, sizeof(buffer), buffer);
  try {
    record.Save(&stream);
  } catch (CXxxCException&) {
    // More than the largest custom record.
    return false;
  }
  return BroadcastCustomBytes(buffer, stream.GetPosition());
}

bool CNetGamePeer::BroadcastCustomBytes(const BYTE* record, DWORD size) {
  if (!m_bGameMode || record == nullptr || size == 0 || size > kNetCustomRecordMax) return false;
  // A guest does not tell its own listeners here. They hear the record when the host's broadcast
  // comes back, as the other guests' listeners do.
  if (m_pTransport != nullptr && !m_bHost) {
    const std::vector<BYTE> m = NetWriteCustomRecord(record, size);
    return m_pTransport->Send(m_dwHostConnection, true, m.data(), static_cast<DWORD>(m.size()));
  }
  const QWORD id = GetNetId(GetLocalSlot());
  if (m_pTransport != nullptr) SendToGuests(NetWriteCustomBroadcast(id, record, size));
  DeliverCustom(id, record, size);
  return true;
}

void CNetGamePeer::HandleCustom(SGuest* guest, const BYTE* data, DWORD size) {
  std::vector<BYTE> record;
  QWORD id = 0;
  const DWORD code = guest != nullptr ? NetReadCustomRecord(data, size, record)
                                      : NetReadCustomBroadcast(data, size, id, record);
  // Custom records belong to the in-game state.
  if (code != 0 || !m_bGameMode) {
    ++m_Counters.dwDroppedMessages;
    return;
  }
  if (guest != nullptr) {
    // The sender's net id as this host knows it, never as the record says.
    id = SlotNetId(guest->dwOwned);
    // Goes to the sender as well, which has not delivered its record yet.
    SendToGuests(NetWriteCustomBroadcast(id, record.data(), static_cast<DWORD>(record.size())));
  }
  DeliverCustom(id, record.data(), static_cast<DWORD>(record.size()));
}

void CNetGamePeer::DeliverCustom(QWORD netId, const BYTE* record, DWORD size) {
  // The stream and its bytes last for the broadcast only, so a listener must copy what it wants to
  // keep.
  std::vector<BYTE> copy(record, record + size);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, size, copy.data());
  m_OnCustomRecord.Broadcast<CCollectAll<INT>>(netId, &stream);
}

void CNetGamePeer::AnnounceLoaded() {
  const QWORD id = GetNetId(GetLocalSlot());
  if (m_pTransport != nullptr && !m_bHost) {
    const BYTE m = kNetPeerLoaded;
    m_pTransport->Send(m_dwHostConnection, true, &m, 1);
    return;
  }
  if (m_pTransport != nullptr) {
    std::vector<BYTE> m{kNetPeerLoadedBroadcast};
    NetPutDword(m, static_cast<DWORD>(id));
    NetPutDword(m, static_cast<DWORD>(id >> 32));
    SendToGuests(m);
  }
  m_OnPlayerLoaded.Broadcast<CCollectAll<INT>>(id);
}

// ---------------------------------------------------------------- start data

void CNetGamePeer::WriteStartTable(CXxxMemStream& stream) const {
  for (QWORD id : m_aqwNetId) {
    XxxWriteDword(stream, static_cast<DWORD>(id));
    XxxWriteDword(stream, static_cast<DWORD>(id >> 32));
  }
  std::vector<DWORD> masks = m_MachineMasks;
  // With no masks set the host lists itself first and then its live guests; otherwise the set
  // masks are written as they are.
  if (masks.empty() && m_pTransport != nullptr && m_bHost) {
    masks.push_back(m_dwOwned != 0 ? m_dwOwned : 1u << GetLocalSlot());
    for (const SGuest& g : m_Guests)
      if (g.bLive) masks.push_back(g.dwOwned);
  }
  XxxWriteDword(stream, static_cast<DWORD>(masks.size()));
  for (DWORD mask : masks) XxxWriteDword(stream, mask);
}

DWORD CNetGamePeer::ReadStartTable(CXxxMemStream& stream, QWORD (&netIds)[kNetTurnMaxSlot + 1],
                                   std::vector<DWORD>& masks) {
  QWORD ids[kNetTurnMaxSlot + 1] = {};
  std::vector<DWORD> read;
  try {
    for (QWORD& id : ids) {
      // Read in its own statement: within a single expression the two reads could happen in either
      // order.
      const DWORD low = XxxReadDword(stream);
      id = low | (static_cast<QWORD>(XxxReadDword(stream)) << 32);
    }
    const DWORD count = XxxReadDword(stream);
    if (count > kStartDataMaxMachines) return kNetRecordBad;
    DWORD all = 0;
    for (DWORD i = 0; i < count; ++i) {
      const DWORD mask = XxxReadDword(stream);
      // Masks must not be empty, name a slot above 26 or overlap. After 0x03 a mask of 0x06 is
      // refused, because both hold slot 1.
      if (mask == 0 || (mask >> (kNetTurnMaxSlot + 1)) != 0 || (mask & all) != 0) return kNetRecordBad;
      all |= mask;
      read.push_back(mask);
    }
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  std::memcpy(netIds, ids, sizeof(ids));
  masks = std::move(read);
  return 0;
}

void CNetGamePeer::SetStartTable(const GUID& scenario, const QWORD (&netIds)[kNetTurnMaxSlot + 1],
                                 std::vector<DWORD> masks) {
  m_StartScenario = scenario;
  std::memcpy(m_aqwNetId, netIds, sizeof(m_aqwNetId));
  m_MachineMasks = std::move(masks);
  m_bStartTable = true;
}

void CNetGamePeer::ClearStartTable() {
  m_bStartTable = false;
  m_StartScenario = GUID{};
}

void CNetGamePeer::SerializeStartData(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    if (!m_bStartTable) return;
    // Built apart first, because its length goes in front of it.
    CXxxDArrayBase array;
    CXxxMemStream part(CXxxMemStream::kModeWrite, &array);
    XxxWriteDword(part, m_StartScenario.Data1);
    const BYTE words[4] = {static_cast<BYTE>(m_StartScenario.Data2), static_cast<BYTE>(m_StartScenario.Data2 >> 8),
                           static_cast<BYTE>(m_StartScenario.Data3), static_cast<BYTE>(m_StartScenario.Data3 >> 8)};
    part.Write(words, 4);
    part.Write(m_StartScenario.Data4, 8);
    WriteStartTable(part);
    // Two machines give 236 fixed bytes and two masks, 244 in all, written as 0xF4 0x00.
    const BYTE head[3] = {kNetStartPartMarker, static_cast<BYTE>(array.count), static_cast<BYTE>(array.count >> 8)};
    stream.Write(head, 3);
    stream.Write(array.items, static_cast<DWORD>(array.count));
    return;
  }
  // A block of one machine: its rule switches follow at once.
  if (stream.GetRemaining() == 0 || *stream.cursor != kNetStartPartMarker) {
    ClearStartTable();
    return;
  }
  stream.Skip(1);
  BYTE length[2] = {};
  stream.Read(length, 2);
  const DWORD size = length[0] | static_cast<DWORD>(length[1]) << 8;
  // Takes the whole part out of the outer stream, whatever the reader below uses of it, so the
  // next field starts in the right place.
  const BYTE* bytes = stream.ReadPointer(size);
  if (size < kNetStartPartFixed) throw CXxxException(kNetRecordBad);
  CXxxMemStream part;
  // The part's own stream ends with the part, so a wrong count of masks cannot read into the
  // fields behind it.
  part.Open(CXxxMemStream::kModeRead, size, const_cast<BYTE*>(bytes));
  GUID scenario{};
  scenario.Data1 = XxxReadDword(part);
  BYTE words[4] = {};
  part.Read(words, 4);
  scenario.Data2 = static_cast<WORD>(words[0] | words[1] << 8);
  scenario.Data3 = static_cast<WORD>(words[2] | words[3] << 8);
  part.Read(scenario.Data4, 8);
  QWORD ids[kNetTurnMaxSlot + 1] = {};
  std::vector<DWORD> masks;
  const DWORD read = ReadStartTable(part, ids, masks);
  // A masks count past the part's end is a damaged part, not a short block.
  if (read != 0) throw CXxxException(kNetRecordBad);
  // Bytes behind the masks are later fields: skipped.
  SetStartTable(scenario, ids, std::move(masks));
}
