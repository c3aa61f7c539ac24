// One datagram from another machine through the transport's reader, on the
// null socket backend: the first byte chooses whether it comes from the
// connection's address and whether reliable messages were sent before (so
// that acks have something to acknowledge). Whatever is handed up must fit
// the channel's limits, the counters must add up, and the transport's
// state must still step.
#include <arpa/inet.h>

#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "net/NetTransport.h"

namespace {

// The one connection each run adds to its transport. Seeds use it to get past the lookup by id,
// and one seed carries id + 1 to name a connection that was not added.
constexpr DWORD kFuzzConnection = 0x12345678;

void DatagramFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

// Holds the rules for whatever the transport hands up, during both reads and both steps. iHandedUp
// counts packets and messages but not losses, so it stays 0 as long as no datagram content got
// through.
struct SFuzzListener final : INetTransportListener {
  int iHandedUp = 0;
  void OnPacket(const sockaddr_in&, const SNetDatagramHeader& header, const BYTE*, DWORD size) override {
    DatagramFuzzCheck(header.ucKind >= kNetPacketJoinRequest && header.ucKind <= kNetPacketLastKind);
    DatagramFuzzCheck(size <= kNetMaxDatagram);
    ++iHandedUp;
  }
  // The size limit depends on the channel: reliable messages, which may be joined from fragments,
  // have their own limit, apart from that of messages that arrive whole.
  void OnMessage(DWORD connection, bool reliable, const BYTE*, DWORD size) override {
    DatagramFuzzCheck(connection == kFuzzConnection);
    DatagramFuzzCheck(size <= (reliable ? kNetMaxJoinedMessage : kNetMaxWholeMessage));
    ++iHandedUp;
  }
  void OnConnectionLost(DWORD connection, DWORD code) override {
    DatagramFuzzCheck(connection == kFuzzConnection && code == kNetErrorLost);
  }
};

// Both peers share the loopback address, so the port alone tells them apart: 8871 is the
// connection's, 9000 a stranger's.
sockaddr_in FuzzPeer(WORD port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

bool DatagramFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const BYTE selector = data[0];
  WinSockSetBackend(&WinSockNull());
  CNetTransport transport;
  SFuzzListener listener;
  QWORD now = 1000000;
  // The clock reads now by reference, so raising now later moves the transport's time without any
  // waiting.
  transport.SetClock([&] { return now; });
  transport.SetListener(&listener);
  transport.AddConnection(kFuzzConnection, FuzzPeer(8871));
  const BYTE payload[3] = {1, 2, 3};
  // The low three bits give 0 to 7 reliable messages and bit 3 picks the sender: selector 3 sends
  // three and reads from port 8871, selector 8 sends none and reads from port 9000.
  for (int i = 0; i < (selector & 7); ++i) transport.Send(kFuzzConnection, true, payload, sizeof(payload));
  transport.Think();
  // An input of the selector alone gives length 0, which is read as an empty datagram.
  const DWORD length = static_cast<DWORD>(size - 1);
  SNetDatagramView view;
  // A separate parse of the same bytes gives the expected answer that the transport's counters are
  // held against.
  const bool readable = NetReadDatagram(data + 1, length, view) == ENetDatagramError::kNone;
  transport.ReadDatagram(FuzzPeer((selector & 8) != 0 ? 9000 : 8871), data + 1, length);
  const SNetTransportCounters& c = transport.Counters();
  // One drop may count for the datagram itself and one for each message in it, so a datagram with
  // two messages may add at most 3.
  DatagramFuzzCheck(c.dwReceived == 1 && c.dwDropped <= 1 + static_cast<DWORD>(view.iMessages));
  if (!readable) DatagramFuzzCheck(c.dwDropped == 1 && listener.iHandedUp == 0);
  // The same datagram again is a duplicate or dropped, never trusted twice
  // as new reliable data.
  transport.ReadDatagram(FuzzPeer((selector & 8) != 0 ? 9000 : 8871), data + 1, length);
  // The jump in time lets the last step run whatever has fallen due; if the connection is given up
  // there, the listener checks its id and code.
  now += 5000000;
  transport.Think();
  WinSockSetBackend(nullptr);
  return readable;
}

// Builds a seed with the transport's own writers, header first and then the messages in order.
// Nothing is checked against the kind, so seeds can pair any header with any body; one passes
// version 7.
FuzzBytes Datagram(BYTE selector, BYTE kind, DWORD connection, DWORD sequence, DWORD ack, DWORD mask,
                   const std::vector<std::pair<BYTE, std::vector<BYTE>>>& messages, BYTE version = kNetProtocolVersion) {
  std::vector<BYTE> d;
  SNetDatagramHeader h;
  h.ucVersion = version;
  h.ucKind = kind;
  h.dwConnection = connection;
  h.dwSequence = sequence;
  h.dwAck = ack;
  h.dwAckMask = mask;
  NetWriteDatagramHeader(d, h);
  for (const auto& [channel, bytes] : messages) NetAppendMessage(d, channel, bytes.data(), static_cast<DWORD>(bytes.size()));
  return FuzzWithSelector(selector, d);
}

// The total and offset are written as given, whatever the size: (20, 0, 10) and (20, 10, 10)
// together cover bytes 0-19, while (2000000, 0, 10) claims a huge message but carries ten bytes.
std::vector<BYTE> FragmentBody(DWORD total, DWORD offset, DWORD size) {
  std::vector<BYTE> f;
  NetPutDword(f, total);
  NetPutDword(f, offset);
  f.insert(f.end(), size, 0x41);
  return f;
}

}  // namespace

VORNA_FUZZ_TARGET(net_datagram) {
  FuzzRunReader([&] { return DatagramFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(net_datagram) {
  const DWORD id = kFuzzConnection;
  const std::vector<BYTE> name = {4, 'C', 'o', 'r', 'a'};
  return {
      Datagram(0, kNetPacketJoinRequest, 0, 0, 0, 0, {{kNetChannelUnreliable, name}}),
      Datagram(0, kNetPacketJoinRequest, 0, 0, 0, 0, {{kNetChannelUnreliable, name}}, 7),
      Datagram(0, kNetPacketJoinAccept, id, 0, 0, 0, {{kNetChannelUnreliable, {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0}}}),
      Datagram(0, kNetPacketJoinRefuse, 0, 0, 0, 0, {{kNetChannelUnreliable, {0x30, 0xA0, 0x04, 0x80}}}),
      Datagram(0, kNetPacketData, id, 1, 0, 0, {{kNetChannelReliable, {1, 1, 81, 1, '3'}}, {kNetChannelReliable, {12}}}),
      Datagram(0, kNetPacketData, id, 2, 0, 0, {{kNetChannelReliable, {1}}}),
      Datagram(0, kNetPacketData, id, 0, 0, 0, {{kNetChannelUnreliable, {9, 9, 9}}}),
      Datagram(0, kNetPacketData, id, 1, 0, 0, {{kNetChannelFragment, FragmentBody(20, 0, 10)}, {kNetChannelFragment, FragmentBody(20, 10, 10)}}),
      Datagram(0, kNetPacketData, id, 1, 0, 0, {{kNetChannelFragment, FragmentBody(2000000, 0, 10)}}),
      Datagram(3, kNetPacketAck, id, 0, 2, 0x5, {}),
      Datagram(3, kNetPacketAck, id, 0, 9, 0, {}),
      Datagram(0, kNetPacketLeave, id, 0, 0, 0, {}),
      Datagram(8, kNetPacketLeave, id, 0, 0, 0, {}),
      Datagram(0, kNetPacketPing, id, 0, 0, 0, {}),
      Datagram(0, kNetPacketLanQuery, 0, 0, 0, 0, {}),
      Datagram(0, kNetPacketLanAnswer, 0, 0, 0, 0, {{kNetChannelUnreliable, {3, 'E', 'v', 'e', 4, 'A', 'l', 'd', 'a', 1, 2, 0, 0}}}),
      Datagram(0, kNetPacketData, id + 1, 1, 0, 0, {{kNetChannelReliable, {1}}}),
      Datagram(0, kNetPacketData, id, 40, 0, 0, {{kNetChannelReliable, {1}}}),
  };
}
