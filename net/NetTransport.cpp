/*
 * Carries messages between peers over one non-blocking UDP socket, with connections looked up by
 * id. Reliable messages go from Send into a byte queue, from which FillWindow packs numbered
 * datagrams into a window of 32 slots, and Think resends them until TakeAck finds them
 * acknowledged. Incoming datagrams pass the checks in ReadDatagram, wait in a slot until their
 * turn, and reach the listener through Deliver. The listener may remove connections from inside
 * its callbacks, so the receive path looks the connection up again after each one. Resends,
 * keep-alives and time-outs advance only when Think is called.
 */
#include "net/NetTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "files/Console.h"
#include "platform/win32/Win32Time.h"

// Read anew on each call, so a change in the console takes effect at the next Think. The value is
// rounded to whole milliseconds, so 1500.4 gives 1500.
DWORD net_DropTimeout() {
  if (g_pConsole == nullptr) return kNetDefaultDropTimeout;
  const int index = g_pConsole->FindVariable("net_DropTimeout");
  if (index <= 0) return kNetDefaultDropTimeout;
  const float value = std::round(g_pConsole->GetVariableFloat(index));
  // Written as a negated range test so that NaN, which fails every comparison, also ends in the
  // default. The upper bound is one day in milliseconds.
  if (!(value >= 1.0f && value <= 86400000.0f)) return kNetDefaultDropTimeout;
  return static_cast<DWORD>(value);
}

namespace {

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

QWORD PerformanceMicroseconds() {
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  if (frequency.QuadPart <= 0) return 0;
  return static_cast<QWORD>(counter.QuadPart) / (static_cast<QWORD>(frequency.QuadPart) / 1000000u);
}

}  // namespace

CNetTransport::CNetTransport() {
  // m_Scratch is the shared build buffer for datagrams that are not kept for resending, and its
  // contents last only until the next one is built. m_Receive gets its full size because recvfrom
  // writes straight into it.
  m_Scratch.reserve(kNetMaxDatagram);
  m_Receive.resize(kNetMaxDatagram);
}

CNetTransport::~CNetTransport() { Close(); }

DWORD CNetTransport::Open(WORD port) {
  // Opening again starts from nothing: the old socket and all connections go first, and a failed
  // Open leaves the transport closed.
  Close();
  WSADATA data;
  if (WSAStartup(0x0202, &data) != 0) return kNetErrorStart;
  m_bStarted = true;
  m_Socket = winsock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  // Non-blocking mode is essential, since ReadSocket reads until recvfrom fails and would
  // otherwise stall the game once the socket is empty.
  u_long on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (m_Socket == INVALID_SOCKET || ioctlsocket(m_Socket, FIONBIO, &on) != 0 ||
      winsock::bind(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // The error is saved around Close, whose own socket calls can overwrite it, so the caller can
    // still read why the open failed.
    const int error = WSAGetLastError();
    Close();
    WSASetLastError(error);
    return kNetErrorStart;
  }
  return 0;
}

void CNetTransport::Close() {
  if (m_Socket != INVALID_SOCKET) closesocket(m_Socket);
  m_Socket = INVALID_SOCKET;
  // WSACleanup must balance a successful WSAStartup, which m_bStarted records even when creating
  // the socket failed afterwards.
  if (m_bStarted) WSACleanup();
  m_bStarted = false;
  // The listener is not told about these connections; a caller that tracks them has to forget them
  // itself.
  for (SConnection* c : m_Connections) delete c;
  m_Connections.clear();
  m_bHeld = false;
}

// Asks the socket instead of remembering Open's argument, so after Open(0) it gives the port the
// system picked.
WORD CNetTransport::GetPort() const {
  if (m_Socket == INVALID_SOCKET) return 0;
  sockaddr_in address{};
  int length = sizeof(address);
  if (winsock::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// Stored times are compared with later readings by unsigned subtraction, so the clock should be
// set before connections exist and must not run backwards.
void CNetTransport::SetClock(PFN_CLOCK clock) { m_Clock = std::move(clock); }

QWORD CNetTransport::Now() const { return m_Clock ? m_Clock() : PerformanceMicroseconds(); }

CNetTransport::SConnection* CNetTransport::Find(DWORD id) {
  for (SConnection* c : m_Connections)
    if (c->dwId == id) return c;
  return nullptr;
}

const CNetTransport::SConnection* CNetTransport::Find(DWORD id) const {
  for (const SConnection* c : m_Connections)
    if (c->dwId == id) return c;
  return nullptr;
}

bool CNetTransport::AddConnection(DWORD id, const sockaddr_in& address) {
  // Only the id has to be unique. Two connections may share an address, and FindConnection then
  // returns the one added first.
  if (id == 0 || Find(id) != nullptr) return false;
  auto* c = new SConnection;
  c->dwId = id;
  c->address = address;
  // Counting as heard from at creation gives a new peer the full drop time-out before its first
  // datagram must arrive.
  c->qwLastHeard = c->qwLastSent = Now();
  m_Connections.push_back(c);
  return true;
}

void CNetTransport::RemoveConnection(DWORD id, bool silent) {
  SConnection* c = Find(id);
  if (c == nullptr) return;
  // The leave has to go out while the connection still exists, as its header carries the
  // connection's id and acks. It is sent once and not resent; if it is lost, the peer notices
  // through its own time-out.
  if (!silent) SendControl(*c, kNetPacketLeave);
  m_Connections.erase(std::find(m_Connections.begin(), m_Connections.end(), c));
  delete c;
}

// Only sets a mark. Think does the removal, silently, once the queue is empty and the window fully
// acknowledged; until then the connection works as usual.
void CNetTransport::RemoveWhenDelivered(DWORD id) {
  if (SConnection* c = Find(id)) c->bRemoveWhenDelivered = true;
}

DWORD CNetTransport::FindConnection(const sockaddr_in& address) const {
  for (const SConnection* c : m_Connections)
    if (SameAddress(c->address, address)) return c->dwId;
  return 0;
}

const sockaddr_in* CNetTransport::ConnectionAddress(DWORD id) const {
  const SConnection* c = Find(id);
  // Each connection is its own heap object, so the pointer survives the list growing and ends only
  // with that connection.
  return c != nullptr ? &c->address : nullptr;
}

// The ids are a copy, so a caller can remove connections while walking them.
std::vector<DWORD> CNetTransport::Connections() const {
  std::vector<DWORD> ids;
  for (const SConnection* c : m_Connections) ids.push_back(c->dwId);
  return ids;
}

// Draws random numbers until one is neither 0 nor in use. The id is not reserved: it counts as
// taken only after AddConnection.
DWORD CNetTransport::NewConnectionId() {
  static std::random_device source;
  for (;;) {
    const DWORD id = source();
    if (id != 0 && Find(id) == nullptr) return id;
  }
}

QWORD CNetTransport::RoundTrip(DWORD id) const {
  const SConnection* c = Find(id);
  return c != nullptr ? c->qwRoundTrip : 0;
}

DWORD CNetTransport::InFlight(DWORD id) const {
  const SConnection* c = Find(id);
  if (c == nullptr) return 0;
  DWORD count = 0;
  for (const SInFlight& f : c->aInFlight) count += f.bUsed ? 1 : 0;
  return count;
}

// Restarts the count and discards a datagram still held back for swapping.
void CNetTransport::SetTestLoss(DWORD dropEvery, bool swapPairs) {
  m_dwDropEvery = dropEvery;
  m_bSwapPairs = swapPairs;
  m_dwTestCount = 0;
  m_bHeld = false;
}

// The option belongs to the current socket, so it has to be set again after each Open.
bool CNetTransport::EnableBroadcast() {
  const int on = 1;
  return m_Socket != INVALID_SOCKET &&
         winsock::setsockopt(m_Socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on)) == 0;
}

// ---------------------------------------------------------------- sending

void CNetTransport::Transmit(const sockaddr_in& to, const std::vector<BYTE>& bytes) {
  if (m_Socket == INVALID_SOCKET) return;
  // Counted before the test hooks, so a datagram dropped on purpose still counts as sent. The
  // result of sendto is not looked at either: a failed send is like a loss on the way, which the
  // resends make good for reliable data.
  ++m_Counters.dwSent;
  auto send = [&](const sockaddr_in& address, const std::vector<BYTE>& datagram) {
    winsock::sendto(m_Socket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
                    reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  };
  ++m_dwTestCount;
  // With m_dwDropEvery 3, datagrams 3, 6, 9 and so on vanish here.
  if (m_dwDropEvery != 0 && m_dwTestCount % m_dwDropEvery == 0) return;
  if (!m_bSwapPairs) {
    send(to, bytes);
    return;
  }
  if (!m_bHeld) {
    // A copy is needed because the caller's buffer is usually m_Scratch, which the next datagram
    // overwrites. The first of a pair stays here until another datagram goes out, to whichever
    // address.
    m_Held.assign(bytes.begin(), bytes.end());
    m_HeldTo = to;
    m_bHeld = true;
    return;
  }
  send(to, bytes);
  send(m_HeldTo, m_Held);
  m_bHeld = false;
}

// Bit i stands for sequence dwReceivedThrough + 1 + i. With everything up to 10 handed up and 12
// waiting, the mask is 0x2, which tells the sender that only 11 is missing.
DWORD CNetTransport::ReceiveMask(const SConnection& c) const {
  DWORD mask = 0;
  for (DWORD i = 0; i < kNetWindow; ++i)
    if (c.abWaiting[(c.dwReceivedThrough + 1 + i) % kNetWindow]) mask |= 1u << i;
  return mask;
}

void CNetTransport::SendControl(SConnection& c, BYTE kind) {
  SNetDatagramHeader header;
  header.ucKind = kind;
  header.dwConnection = c.dwId;
  header.dwAck = c.dwReceivedThrough;
  header.dwAckMask = ReceiveMask(c);
  NetWriteDatagramHeader(m_Scratch, header);
  Transmit(c.address, m_Scratch);
  c.qwLastSent = Now();
  // The header has just carried the current ack, so no separate one is owed. Each path that sends
  // a connection's datagram clears this flag and renews qwLastSent in the same way.
  c.bAckDue = false;
}

bool CNetTransport::SendPacket(const sockaddr_in& to, BYTE kind, DWORD connection, const BYTE* body, DWORD size,
                               BYTE version) {
  if (m_Socket == INVALID_SOCKET) return false;
  SNetDatagramHeader header;
  header.ucVersion = version;
  header.ucKind = kind;
  header.dwConnection = connection;
  NetWriteDatagramHeader(m_Scratch, header);
  // A body that does not fit makes the call fail before anything is sent.
  if (size > 0 && !NetAppendMessage(m_Scratch, kNetChannelUnreliable, body, size)) return false;
  Transmit(to, m_Scratch);
  return true;
}

bool CNetTransport::Send(DWORD id, bool reliable, const BYTE* data, DWORD size) {
  SConnection* c = Find(id);
  if (c == nullptr || (size > 0 && data == nullptr)) return false;
  // Unreliable messages skip the queue and the window and leave at once, one per datagram, so they
  // can overtake reliable ones sent earlier. They are not kept, so a lost one stays lost.
  if (!reliable) {
    if (size > kNetMaxWholeMessage) return false;
    SNetDatagramHeader header;
    header.ucKind = kNetPacketData;
    header.dwConnection = id;
    header.dwAck = c->dwReceivedThrough;
    header.dwAckMask = ReceiveMask(*c);
    NetWriteDatagramHeader(m_Scratch, header);
    NetAppendMessage(m_Scratch, kNetChannelUnreliable, data, size);
    Transmit(c->address, m_Scratch);
    c->qwLastSent = Now();
    c->bAckDue = false;
    return true;
  }
  if (size > kNetMaxJoinedMessage) return false;
  std::vector<BYTE>& q = c->queue;
  // Reliable messages are only queued here, in the same channel, length and bytes layout they have
  // in a datagram; Think or Flush sends them.
  if (size <= kNetMaxWholeMessage) {
    q.push_back(kNetChannelReliable);
    NetPutWord(q, static_cast<WORD>(size));
    q.insert(q.end(), data, data + size);
    return true;
  }
  // Each fragment carries the total size and its own offset. A message of two full fragments and
  // 10 bytes gives three entries, the last with 10 bytes at offset 2 * kNetMaxFragment. They are
  // queued in one go because Deliver abandons a joined message when a whole one arrives in its
  // midst.
  for (DWORD offset = 0; offset < size; offset += kNetMaxFragment) {
    const DWORD part = std::min(kNetMaxFragment, size - offset);
    q.push_back(kNetChannelFragment);
    NetPutWord(q, static_cast<WORD>(kNetFragmentHeaderSize + part));
    NetPutDword(q, size);
    NetPutDword(q, offset);
    q.insert(q.end(), data + offset, data + offset + part);
  }
  return true;
}

void CNetTransport::FillWindow(SConnection& c, QWORD now) {
  // Keeping at most kNetWindow sequences past dwAckedThrough guarantees that the slot is free.
  // With nothing acknowledged, 1 to 32 go out and 33, which would share slot 1 with sequence 1,
  // waits.
  while (c.queueRead < c.queue.size() && c.dwNextSequence <= c.dwAckedThrough + kNetWindow) {
    SInFlight& f = c.aInFlight[c.dwNextSequence % kNetWindow];
    SNetDatagramHeader header;
    header.ucKind = kNetPacketData;
    header.dwConnection = c.dwId;
    header.dwSequence = c.dwNextSequence;
    header.dwAck = c.dwReceivedThrough;
    header.dwAckMask = ReceiveMask(c);
    NetWriteDatagramHeader(f.bytes, header);
    // Packs as many queued messages as fit, up to the count limit. One that does not fit stays at
    // queueRead and opens the next datagram.
    for (int count = 0; count < kNetMaxMessagesPerDatagram && c.queueRead < c.queue.size(); ++count) {
      const BYTE* m = c.queue.data() + c.queueRead;
      const DWORD length = NetGetWord(m + 1);
      if (!NetAppendMessage(f.bytes, m[0], m + kNetMessageHeaderSize, length)) break;
      c.queueRead += kNetMessageHeaderSize + length;
    }
    f.bUsed = true;
    f.bResent = false;
    f.dwSequence = c.dwNextSequence++;
    f.qwSentAt = now;
    // Before the first round-trip sample this gives the minimum of 100 ms; a round trip of 80 ms
    // gives 160 ms.
    f.qwInterval = std::max<QWORD>(2 * c.qwRoundTrip, kNetResendMinimum);
    f.qwNextResend = now + f.qwInterval;
    Transmit(c.address, f.bytes);
    c.qwLastSent = now;
    c.bAckDue = false;
  }
  // The read part is given up only when the whole queue has been read, which avoids moving bytes
  // after each datagram. Think relies on the queue being empty then.
  if (c.queueRead == c.queue.size()) {
    c.queue.clear();
    c.queueRead = 0;
  }
}

// ---------------------------------------------------------------- receiving

void CNetTransport::Acknowledge(SConnection& c, DWORD sequence, QWORD now) {
  SInFlight& f = c.aInFlight[sequence % kNetWindow];
  // The slot may be acknowledged already or hold a later sequence by now, so a repeated or late
  // ack must match the stored number.
  if (!f.bUsed || f.dwSequence != sequence) return;
  // A resent datagram gives no sample, because its ack could belong to either sending. The first
  // sample is raised to at least 1, since 0 means none yet; later ones weigh one eighth: 80,000
  // and a sample of 160,000 give 90,000.
  if (!f.bResent) {
    const QWORD sample = now - f.qwSentAt;
    c.qwRoundTrip = c.qwRoundTrip == 0 ? std::max<QWORD>(sample, 1) : (7 * c.qwRoundTrip + sample) / 8;
  }
  f.bUsed = false;
}

// With dwAckedThrough 4, next sequence 9, ack 5 and mask 0x2, sequences 5 and 7 are freed and
// dwAckedThrough moves to 5. Sequence 6 still holds the window back, though 7 will not be resent.
// The caller has checked that ack is below dwNextSequence.
void CNetTransport::TakeAck(SConnection& c, DWORD ack, DWORD mask, QWORD now) {
  for (DWORD s = c.dwAckedThrough + 1; s <= ack; ++s) Acknowledge(c, s, now);
  for (DWORD i = 0; i < kNetWindow; ++i)
    if ((mask & (1u << i)) != 0 && ack + 1 + i < c.dwNextSequence) Acknowledge(c, ack + 1 + i, now);
  while (c.dwAckedThrough + 1 < c.dwNextSequence && !c.aInFlight[(c.dwAckedThrough + 1) % kNetWindow].bUsed)
    ++c.dwAckedThrough;
}

bool CNetTransport::TakeReliable(SConnection& c, const SNetDatagramView& view, QWORD now) {
  const DWORD sequence = view.header.dwSequence;
  // Set even for a duplicate, whose sender probably missed the earlier ack. The start time is kept
  // while an ack is already due, so a steady stream cannot keep postponing it.
  if (!c.bAckDue) c.qwAckDueSince = now;
  c.bAckDue = true;
  if (sequence <= c.dwReceivedThrough) {
    ++m_Counters.dwDuplicates;
    return true;
  }
  // Beyond the window the slot could belong to an earlier sequence that is still missing. The
  // datagram is refused, and the sender will offer it again.
  if (sequence > c.dwReceivedThrough + kNetWindow) return false;
  const DWORD slot = sequence % kNetWindow;
  if (c.abWaiting[slot]) {
    ++m_Counters.dwDuplicates;
    return true;
  }
  // Copies the messages with their channel and length headers, which Deliver walks again later.
  // The copy is needed because the view points into the receive buffer. The caller has ruled out a
  // reliable datagram without messages.
  const BYTE* first = view.iMessages > 0 ? view.aMessages[0].pData - kNetMessageHeaderSize : nullptr;
  const SNetMessageView& last = view.aMessages[view.iMessages - 1];
  c.aWaiting[slot].assign(first, last.pData + last.dwSize);
  c.abWaiting[slot] = true;
  return true;
}

void CNetTransport::Deliver(SConnection& c, const BYTE* messages, DWORD size) {
  // The id is kept because the reference may dangle after the first callback; each round finds the
  // connection afresh and stops when it is gone.
  const DWORD id = c.dwId;
  for (DWORD at = 0; at < size;) {
    const BYTE channel = messages[at];
    const DWORD length = NetGetWord(messages + at + 1);
    const BYTE* data = messages + at + kNetMessageHeaderSize;
    at += kNetMessageHeaderSize + length;
    SConnection* now = Find(id);
    if (now == nullptr) return;
    if (channel == kNetChannelReliable) {
      if (!now->assembly.empty()) {
        // A whole message inside a fragmented one breaks the order.
        now->assembly.clear();
        Drop();
      }
      if (m_pListener != nullptr) m_pListener->OnMessage(id, true, data, length);
      continue;
    }
    const DWORD total = NetGetDword(data);
    const DWORD offset = NetGetDword(data + 4);
    const DWORD part = length - kNetFragmentHeaderSize;
    const bool starts = offset == 0 && now->assembly.empty();
    // A fragment must continue exactly where the assembly ends and name the same total as the
    // first. The part is compared with total - offset, not added to the offset, so large values
    // cannot wrap around.
    if (total > kNetMaxJoinedMessage || part > total || offset != now->assembly.size() ||
        (!starts && total != now->dwAssemblyTotal) || part > total - offset) {
      now->assembly.clear();
      Drop();
      continue;
    }
    now->dwAssemblyTotal = total;
    now->assembly.insert(now->assembly.end(), data + kNetFragmentHeaderSize, data + length);
    if (now->assembly.size() == total) {
      // Taken out of the connection, which the listener may remove; the
      // buffer goes back to it (with its capacity) when it is still there.
      std::vector<BYTE> joined;
      joined.swap(now->assembly);
      if (m_pListener != nullptr) m_pListener->OnMessage(id, true, joined.data(), total);
      if (SConnection* again = Find(id)) {
        joined.clear();
        again->assembly.swap(joined);
      }
    }
  }
}

void CNetTransport::Lose(DWORD id, DWORD code) {
  SConnection* c = Find(id);
  if (c == nullptr) return;
  // Removed before the listener hears of it, so a callback that asks for the id finds nothing and
  // may add a new connection.
  m_Connections.erase(std::find(m_Connections.begin(), m_Connections.end(), c));
  delete c;
  if (m_pListener != nullptr) m_pListener->OnConnectionLost(id, code);
}

void CNetTransport::ReadDatagram(const sockaddr_in& from, const BYTE* data, DWORD size) {
  ++m_Counters.dwReceived;
  SNetDatagramView view;
  if (NetReadDatagram(data, size, view) != ENetDatagramError::kNone) return Drop();
  const SNetDatagramHeader& h = view.header;
  switch (h.ucKind) {
    case kNetPacketJoinRequest:
    case kNetPacketJoinAccept:
    case kNetPacketJoinRefuse:
    case kNetPacketLanQuery:
    case kNetPacketLanAnswer: {
      // These kinds work without a connection and carry at most one message, on the unreliable
      // channel.
      if (view.iMessages > 1 || (view.iMessages == 1 && view.aMessages[0].ucChannel != kNetChannelUnreliable))
        return Drop();
      if (m_pListener != nullptr)
        m_pListener->OnPacket(from, h, view.iMessages == 1 ? view.aMessages[0].pData : nullptr,
                              view.iMessages == 1 ? view.aMessages[0].dwSize : 0);
      return;
    }
    default:
      break;
  }
  SConnection* c = Find(h.dwConnection);
  // The id alone is not enough: the datagram must also come from the address the connection was
  // made with.
  if (c == nullptr || !SameAddress(c->address, from)) return Drop();
  // An ack of something never sent is not believed.
  if (h.dwAck >= c->dwNextSequence) return Drop();
  // Sequence 0 marks unreliable data, which is why numbering starts at 1. The two kinds may not be
  // mixed in one datagram.
  const bool reliable = h.ucKind == kNetPacketData && h.dwSequence != 0;
  for (int i = 0; i < view.iMessages; ++i) {
    const BYTE channel = view.aMessages[i].ucChannel;
    if (h.ucKind != kNetPacketData || (reliable ? channel == kNetChannelUnreliable : channel != kNetChannelUnreliable))
      return Drop();
  }
  if (h.ucKind != kNetPacketData && h.dwSequence != 0) return Drop();
  if (reliable && view.iMessages == 0) return Drop();
  const QWORD now = Now();
  // Reached only after the checks above, so a refused datagram does not keep a silent connection
  // alive.
  c->qwLastHeard = now;
  TakeAck(*c, h.dwAck, h.dwAckMask, now);
  if (h.ucKind == kNetPacketLeave) return Lose(c->dwId, kNetErrorLost);
  if (h.ucKind != kNetPacketData) return;
  const DWORD id = c->dwId;
  if (!reliable) {
    for (int i = 0; i < view.iMessages && Find(id) != nullptr; ++i)
      if (m_pListener != nullptr) m_pListener->OnMessage(id, false, view.aMessages[i].pData, view.aMessages[i].dwSize);
    return;
  }
  if (!TakeReliable(*c, view, now)) return Drop();
  // Hand up everything that is now in order.
  for (SConnection* d = Find(id); d != nullptr; d = Find(id)) {
    const DWORD slot = (d->dwReceivedThrough + 1) % kNetWindow;
    if (!d->abWaiting[slot]) break;
    d->abWaiting[slot] = false;
    // Advanced before delivery, so that anything the listener sends from its callback already
    // acknowledges this datagram. If 11 arrives while 12 and 13 wait, the loop hands up all three.
    ++d->dwReceivedThrough;
    std::vector<BYTE> bytes;
    // Moved out of the connection so the bytes outlive it if the listener removes it during
    // Deliver. The emptied buffer goes back to the slot afterwards to save allocations.
    bytes.swap(d->aWaiting[slot]);
    Deliver(*d, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (SConnection* e = Find(id)) {
      bytes.clear();
      e->aWaiting[slot].swap(bytes);
    }
  }
}

void CNetTransport::ReadSocket() {
  if (m_Socket == INVALID_SOCKET) return;
  // The limit keeps a flood of datagrams from holding the game in this loop; the rest wait for the
  // next Think.
  for (int i = 0; i < 4096; ++i) {
    sockaddr_in from{};
    int length = sizeof(from);
    const int got = winsock::recvfrom(m_Socket, reinterpret_cast<char*>(m_Receive.data()), static_cast<int>(m_Receive.size()),
                                      0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      // Neither error means the socket is empty. WSAEMSGSIZE is a datagram larger than the buffer,
      // and WSAECONNRESET reports that an earlier send found no open port at its target. Any other
      // error, usually that nothing is waiting, ends the reading.
      if (error == WSAEMSGSIZE || error == WSAECONNRESET) {
        if (error == WSAEMSGSIZE) Drop();
        continue;
      }
      return;
    }
    ReadDatagram(from, m_Receive.data(), static_cast<DWORD>(got));
  }
}

void CNetTransport::Think() {
  // Reading comes first so that acks already waiting prevent needless resends and time-outs.
  ReadSocket();
  const QWORD now = Now();
  const QWORD timeout = static_cast<QWORD>(net_DropTimeout()) * 1000;
  for (size_t i = 0; i < m_Connections.size();) {
    SConnection& c = *m_Connections[i];
    if (now - c.qwLastHeard > timeout) {
      Lose(c.dwId, kNetErrorLost);
      // The index stays, because the next connection has moved into this place; the same holds
      // after RemoveConnection below.
      continue;
    }
    for (SInFlight& f : c.aInFlight) {
      if (!f.bUsed || now < f.qwNextResend) continue;
      if (m_ResendObserver) m_ResendObserver(c.dwId, f.dwSequence, f.qwInterval);
      // The wait doubles per resend: 100, 200, 400, 800, 1600 and 3200 ms, then 4000 ms from there
      // on. The observer above has been given the interval that just ran out.
      f.qwInterval = std::min(f.qwInterval * 2, kNetResendCap);
      f.qwNextResend = now + f.qwInterval;
      f.bResent = true;
      // The stored bytes still hold the ack of their first sending, so the current one is written
      // over it.
      NetPatchDatagramAck(f.bytes, c.dwReceivedThrough, ReceiveMask(c));
      ++m_Counters.dwResent;
      Transmit(c.address, f.bytes);
      c.qwLastSent = now;
      c.bAckDue = false;
    }
    FillWindow(c, now);
    if (c.bRemoveWhenDelivered && c.queue.empty() && c.dwAckedThrough + 1 == c.dwNextSequence) {
      RemoveConnection(c.dwId, true);
      continue;
    }
    // A due ack waits a little for a data datagram to carry it.
    const bool ackNow = c.bAckDue && now - c.qwAckDueSince >= kNetAckDelay;
    // Judged after the resends and FillWindow, since any datagram they sent has carried the ack
    // and renewed qwLastSent. A ping goes out only when no ack is due.
    if (ackNow || (!c.bAckDue && now - c.qwLastSent >= kNetKeepAlive))
      SendControl(c, ackNow ? kNetPacketAck : kNetPacketPing);
    ++i;
  }
}

// Does no reading, resending or time-out work, and calls no listener, so the list cannot change
// during the loop.
void CNetTransport::Flush() {
  const QWORD now = Now();
  for (SConnection* c : m_Connections)
    if (c->queueRead < c->queue.size()) FillWindow(*c, now);
}
