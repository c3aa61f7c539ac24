// The network game's transport: one UDP socket of the process, and per peer
// a connection with a reliable ordered channel (sequence numbers, a
// cumulative ack with a 32-bit mask, resends whose interval doubles), an
// unreliable channel, and large reliable messages split into fragments.
// Every datagram is checked before anything in it is used; a refused one is
// dropped and counted.
#pragma once

#include <netinet/in.h>

#include <functional>
#include <vector>

#include "net/NetDatagram.h"
#include "platform/win32/Win32Types.h"
#include "platform/winsock/WinSockApi.h"

// The network cannot be started (socket layer or game port).
inline constexpr DWORD kNetErrorStart = 0x8004A036u;
// The connection was lost (silent for the drop time-out, or a leave).
inline constexpr DWORD kNetErrorLost = 0x8004A034u;
inline constexpr DWORD kNetDefaultDropTimeout = 15000;
// The resend interval: at least this, doubled on each resend up to the cap.
inline constexpr QWORD kNetResendMinimum = 100000;
inline constexpr QWORD kNetResendCap = 4000000;
// Datagrams a sender keeps in flight; a receiver buffers as far ahead.
inline constexpr DWORD kNetWindow = 32;
// A connection with nothing to send still speaks this often (us).
inline constexpr QWORD kNetKeepAlive = 1000000;
// An ack rides in the next data datagram of the connection; only when none
// goes out this long (us) after a reliable datagram came does an ack
// datagram of its own carry it.
inline constexpr QWORD kNetAckDelay = 5000;

// The drop time-out: the console variable net_DropTimeout (ms) when set to
// 1 or more, else 15,000.
DWORD net_DropTimeout();

// What the transport hands up.
class INetTransportListener {
 public:
  virtual ~INetTransportListener() = default;
  // A datagram of a kind that needs no connection (join request, join
  // accept, join refuse, LAN query, LAN answer): its header and the bytes
  // of its first message (none: size 0).
  virtual void OnPacket(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body, DWORD size) = 0;
  // A whole message of a connection, reliable ones in order.
  virtual void OnMessage(DWORD connection, bool reliable, const BYTE* data, DWORD size) = 0;
  // The connection is gone (kNetErrorLost); it no longer exists.
  virtual void OnConnectionLost(DWORD connection, DWORD code) = 0;
};

struct SNetTransportCounters {
  DWORD dwReceived = 0;
  // Datagrams refused by the reader or the connection checks.
  DWORD dwDropped = 0;
  DWORD dwDuplicates = 0;
  DWORD dwSent = 0;
  DWORD dwResent = 0;
};

class CNetTransport {
 public:
  // Microseconds from an arbitrary start.
  using PFN_CLOCK = std::function<QWORD()>;

  CNetTransport();
  ~CNetTransport();
  CNetTransport(const CNetTransport&) = delete;
  CNetTransport& operator=(const CNetTransport&) = delete;

  // Opens the socket on every local address at that port (0: any free one).
  // 0, or kNetErrorStart (the last WinSock error tells why).
  DWORD Open(WORD port);
  // Closes the socket and forgets every connection, sending nothing.
  void Close();
  bool IsOpen() const { return m_Socket != INVALID_SOCKET; }
  // The bound port (host order), 0 when closed.
  WORD GetPort() const;

  void SetListener(INetTransportListener* listener) { m_pListener = listener; }
  // Null: the performance counter.
  void SetClock(PFN_CLOCK clock);
  QWORD Now() const;

  // A connection with that id to that address (the id is not 0 and not in use).
  bool AddConnection(DWORD id, const sockaddr_in& address);
  // Sends a leave datagram unless silent, and forgets the connection.
  void RemoveConnection(DWORD id, bool silent);
  // Forgets the connection once everything sent on it is acknowledged (or it
  // is lost).
  void RemoveWhenDelivered(DWORD id);
  bool HasConnection(DWORD id) const { return Find(id) != nullptr; }
  // The connection of that source address, 0 for none.
  DWORD FindConnection(const sockaddr_in& address) const;
  const sockaddr_in* ConnectionAddress(DWORD id) const;
  std::vector<DWORD> Connections() const;
  // A fresh connection id (never 0 nor in use).
  DWORD NewConnectionId();

  // Queues a message on the connection: reliable ones of any size up to
  // kNetMaxJoinedMessage, unreliable ones up to kNetMaxWholeMessage.
  // False for an unknown connection or a message too large.
  bool Send(DWORD id, bool reliable, const BYTE* data, DWORD size);
  // Sends a datagram of a kind that needs no connection, with the body as
  // its one message (none for size 0). False when it could not be sent.
  bool SendPacket(const sockaddr_in& to, BYTE kind, DWORD connection, const BYTE* body, DWORD size,
                  BYTE version = kNetProtocolVersion);
  // Allows sending to the broadcast address.
  bool EnableBroadcast();

  // Reads every waiting datagram, then resends, acknowledges, keeps alive
  // and drops silent connections.
  void Think();
  // Sends the queued reliable messages of every connection now, as far as
  // the window allows, instead of at the next Think.
  void Flush();
  // The reader of one datagram (the socket's or a test's).
  void ReadDatagram(const sockaddr_in& from, const BYTE* data, DWORD size);

  const SNetTransportCounters& Counters() const { return m_Counters; }
  // The smoothed round trip of the connection (us), 0 before a sample.
  QWORD RoundTrip(DWORD id) const;
  // Outgoing datagrams still waiting for their ack.
  DWORD InFlight(DWORD id) const;

  // Test hooks on outgoing datagrams: drop every n-th (0: none) and send
  // each pair in swapped order; the observer sees every resend with the
  // interval that led to it.
  void SetTestLoss(DWORD dropEvery, bool swapPairs);
  void SetResendObserver(std::function<void(DWORD id, DWORD sequence, QWORD interval)> observer) {
    m_ResendObserver = std::move(observer);
  }

 private:
  struct SInFlight {
    bool bUsed = false;
    bool bResent = false;
    DWORD dwSequence = 0;
    QWORD qwSentAt = 0;
    QWORD qwNextResend = 0;
    QWORD qwInterval = 0;
    std::vector<BYTE> bytes;
  };
  struct SConnection {
    DWORD dwId = 0;
    sockaddr_in address{};
    QWORD qwLastHeard = 0;
    QWORD qwLastSent = 0;
    QWORD qwRoundTrip = 0;
    bool bAckDue = false;
    // When the ack that is due became due.
    QWORD qwAckDueSince = 0;
    bool bRemoveWhenDelivered = false;
    // Sending: the next sequence, everything up to dwAckedThrough is acked.
    DWORD dwNextSequence = 1;
    DWORD dwAckedThrough = 0;
    SInFlight aInFlight[kNetWindow];
    // Queued reliable messages: channel, 16-bit length, bytes each.
    std::vector<BYTE> queue;
    size_t queueRead = 0;
    // Receiving: everything up to dwReceivedThrough is handed up; later
    // datagrams wait in their slot.
    DWORD dwReceivedThrough = 0;
    bool abWaiting[kNetWindow] = {};
    std::vector<BYTE> aWaiting[kNetWindow];
    // A message being joined from fragments.
    std::vector<BYTE> assembly;
    DWORD dwAssemblyTotal = 0;
  };

  SConnection* Find(DWORD id);
  const SConnection* Find(DWORD id) const;
  DWORD ReceiveMask(const SConnection& c) const;
  void Transmit(const sockaddr_in& to, const std::vector<BYTE>& bytes);
  void SendControl(SConnection& c, BYTE kind);
  void FillWindow(SConnection& c, QWORD now);
  void TakeAck(SConnection& c, DWORD ack, DWORD mask, QWORD now);
  void Acknowledge(SConnection& c, DWORD sequence, QWORD now);
  bool TakeReliable(SConnection& c, const SNetDatagramView& view, QWORD now);
  // Hands up the messages of a reliable datagram; fragments that break the
  // joining rules are dropped with the message they belong to.
  void Deliver(SConnection& c, const BYTE* messages, DWORD size);
  void Lose(DWORD id, DWORD code);
  void Drop() { ++m_Counters.dwDropped; }
  void ReadSocket();

  SOCKET m_Socket = INVALID_SOCKET;
  bool m_bStarted = false;
  INetTransportListener* m_pListener = nullptr;
  PFN_CLOCK m_Clock;
  std::vector<SConnection*> m_Connections;
  SNetTransportCounters m_Counters;
  std::vector<BYTE> m_Scratch;
  std::vector<BYTE> m_Receive;
  DWORD m_dwDropEvery = 0;
  bool m_bSwapPairs = false;
  DWORD m_dwTestCount = 0;
  bool m_bHeld = false;
  sockaddr_in m_HeldTo{};
  std::vector<BYTE> m_Held;
  std::function<void(DWORD, DWORD, QWORD)> m_ResendObserver;
};
