/*
 * Tests the datagram reader and writer against bytes laid out by hand, and the transport built on
 * them by letting two instances talk over loopback sockets. The fixture joins transports A and B
 * under one connection id and gives both the same fake clock, so resends, ack delays and time-outs
 * can be checked to the microsecond. Reliable messages queued with Send leave and arrive as the
 * transports Think, and recorders keep what reaches each listener. Tests of refused input hand B
 * its datagrams directly and watch its drop counter. The open and listener tests at the end make
 * their own transports.
 */
#include "net/NetTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace {

// A datagram written by hand from the documented layout: a reliable data
// datagram of connection 0x12345678, sequence 1, ack 0 with mask 0x5, and
// one message "abc" on channel 0.
const std::vector<BYTE> kDataDatagram = {0x56, 0x4E, 0x01, 0x04, 0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x03,
                                         0x00, 'a',  'b',  'c'};

// The same 26 bytes are checked in both directions. Fields are little-endian, so 78 56 34 12 reads
// as 0x12345678; after the 20 header bytes come the channel, a two-byte length and the text.
TEST(NetDatagram, ReadsAndWritesTheDocumentedLayout) {
  SNetDatagramView view;
  ASSERT_EQ(NetReadDatagram(kDataDatagram.data(), static_cast<DWORD>(kDataDatagram.size()), view),
            ENetDatagramError::kNone);
  EXPECT_EQ(view.header.ucKind, kNetPacketData);
  EXPECT_EQ(view.header.dwConnection, 0x12345678u);
  EXPECT_EQ(view.header.dwSequence, 1u);
  EXPECT_EQ(view.header.dwAck, 0u);
  EXPECT_EQ(view.header.dwAckMask, 5u);
  ASSERT_EQ(view.iMessages, 1);
  EXPECT_EQ(view.aMessages[0].ucChannel, kNetChannelReliable);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.aMessages[0].pData), view.aMessages[0].dwSize), "abc");
  std::vector<BYTE> written;
  // dwAck is not set below, so the comparison also needs its default to be 0, as bytes 12 to 15
  // are.
  SNetDatagramHeader header;
  header.ucKind = kNetPacketData;
  header.dwConnection = 0x12345678;
  header.dwSequence = 1;
  header.dwAckMask = 5;
  NetWriteDatagramHeader(written, header);
  ASSERT_TRUE(NetAppendMessage(written, kNetChannelReliable, reinterpret_cast<const BYTE*>("abc"), 3));
  EXPECT_EQ(written, kDataDatagram);
}

// Keeps the valid header and pushes the messages byte by byte, so the reader's limits are tested
// without the writer. The length goes low byte first: 1377 is 0x0561, pushed as 0x61, 0x05.
std::vector<BYTE> WithMessages(int count, BYTE channel, WORD length) {
  std::vector<BYTE> d(kDataDatagram.begin(), kDataDatagram.begin() + kNetHeaderSize);
  for (int i = 0; i < count; ++i) {
    d.push_back(channel);
    d.push_back(static_cast<BYTE>(length));
    d.push_back(static_cast<BYTE>(length >> 8));
    d.insert(d.end(), length, 0);
  }
  return d;
}

TEST(NetDatagram, RefusesMalformedDatagrams) {
  struct SCase {
    const char* what;
    std::vector<BYTE> bytes;
    ENetDatagramError expected;
  };
  std::vector<SCase> cases;
  // Each case changes one byte of a copy of the valid datagram, so the expected error can come
  // from that byte alone.
  auto changed = [](size_t at, BYTE value) {
    std::vector<BYTE> d = kDataDatagram;
    d[at] = value;
    return d;
  };
  cases.push_back({"header only", WithMessages(0, 0, 0), ENetDatagramError::kNone});
  cases.push_back({"one byte short of a header", std::vector<BYTE>(kDataDatagram.begin(), kDataDatagram.begin() + 19),
                   ENetDatagramError::kShort});
  cases.push_back({"magic", changed(1, 0x4F), ENetDatagramError::kMagic});
  cases.push_back({"version of a data datagram", changed(2, 2), ENetDatagramError::kVersion});
  // The version is not checked on a join request: version 9 reads without error here, while
  // version 2 on a data datagram is refused.
  std::vector<BYTE> join = changed(3, kNetPacketJoinRequest);
  join[2] = 9;
  cases.push_back({"version of a join request", join, ENetDatagramError::kNone});
  cases.push_back({"kind 0", changed(3, 0), ENetDatagramError::kKind});
  cases.push_back({"kind 10", changed(3, 10), ENetDatagramError::kKind});
  // Byte 21 is the low byte of the message length: it claims 4 bytes where 3 are left.
  cases.push_back({"message past the end", changed(21, 4), ENetDatagramError::kLength});
  // 22 bytes end after the channel and the first length byte, inside the three-byte message
  // header.
  cases.push_back({"message header cut", std::vector<BYTE>(kDataDatagram.begin(), kDataDatagram.begin() + 22),
                   ENetDatagramError::kLength});
  cases.push_back({"channel 3", changed(20, 3), ENetDatagramError::kChannel});
  // A fragment's body starts with two DWORDs, its total and its offset. Eight bytes would carry no
  // data, so nine is the least that is accepted.
  cases.push_back({"fragment of 8 bytes", WithMessages(1, kNetChannelFragment, 8), ENetDatagramError::kLength});
  cases.push_back({"fragment of 9 bytes", WithMessages(1, kNetChannelFragment, 9), ENetDatagramError::kNone});
  // 64 empty messages take 20 + 64 * 3 = 212 bytes, far below the size limit, so the next case
  // fails on the count and not on the size.
  cases.push_back({"64 messages", WithMessages(64, 0, 0), ENetDatagramError::kNone});
  cases.push_back({"65 messages", WithMessages(65, 0, 0), ENetDatagramError::kTooMany});
  // The 23 bytes taken off are the 20 of the header and the 3 of the message header, which makes
  // the whole datagram exactly 1400 bytes long.
  cases.push_back({"1400 bytes", WithMessages(1, 0, 1400 - 23), ENetDatagramError::kNone});
  cases.push_back({"1401 bytes", WithMessages(1, 0, 1401 - 23), ENetDatagramError::kLength});
  for (const SCase& c : cases) {
    SNetDatagramView view;
    EXPECT_EQ(NetReadDatagram(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), view), c.expected) << c.what;
  }
}

// Two transports on 127.0.0.1, one fake clock (us).
struct SRecorder : INetTransportListener {
  std::vector<std::string> messages;
  std::vector<std::pair<DWORD, DWORD>> lost;
  std::vector<BYTE> lastHeader;
  // A packet without a message may come with a null body; the empty text stands in for it, as a
  // string must not be built from a null pointer.
  void OnPacket(const sockaddr_in&, const SNetDatagramHeader& header, const BYTE* body, DWORD size) override {
    messages.push_back("packet " + std::to_string(header.ucKind) + " " +
                       std::string(reinterpret_cast<const char*>(body != nullptr ? body : reinterpret_cast<const BYTE*>("")), size));
  }
  // The prefix r or u records whether the message came as reliable, so one comparison covers kind,
  // order and content.
  void OnMessage(DWORD, bool reliable, const BYTE* data, DWORD size) override {
    messages.push_back(std::string(reliable ? "r " : "u ") + std::string(reinterpret_cast<const char*>(data), size));
  }
  void OnConnectionLost(DWORD id, DWORD code) override { lost.emplace_back(id, code); }
};

// Each transport has the other as its peer under kId. Both must be open before the connections are
// added, since port 0 lets the system choose and GetPort then tells the peer's address.
class NetTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (CNetTransport* t : {&m_A, &m_B}) {
      ASSERT_EQ(t->Open(0), 0u);
      // The lambda reads m_qwNow at each call, so moving that member moves time for both
      // transports at once.
      t->SetClock([this] { return m_qwNow; });
    }
    m_A.SetListener(&m_ARecords);
    m_B.SetListener(&m_BRecords);
    ASSERT_TRUE(m_A.AddConnection(kId, Local(m_B.GetPort())));
    ASSERT_TRUE(m_B.AddConnection(kId, Local(m_A.GetPort())));
  }
  static sockaddr_in Local(WORD port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }
  // A thinks before B, so what A sends in a round can be read by B in the same round, while B's
  // answer reaches A a round later.
  void Step(int rounds, QWORD us) {
    for (int i = 0; i < rounds; ++i) {
      m_qwNow += us;
      m_A.Think();
      m_B.Think();
    }
  }
  bool SendText(const std::string& text, bool reliable = true) {
    return m_A.Send(kId, reliable, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
  }
  // Hands B a datagram as if it came from A.
  void Inject(const std::vector<BYTE>& bytes) {
    m_B.ReadDatagram(Local(m_A.GetPort()), bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  // Builds a datagram with one message and any ids and numbers, including combinations that the
  // reader must refuse.
  std::vector<BYTE> Data(DWORD id, DWORD sequence, DWORD ack, BYTE channel, const std::vector<BYTE>& body) {
    std::vector<BYTE> d;
    SNetDatagramHeader h;
    h.ucKind = kNetPacketData;
    h.dwConnection = id;
    h.dwSequence = sequence;
    h.dwAck = ack;
    NetWriteDatagramHeader(d, h);
    NetAppendMessage(d, channel, body.data(), static_cast<DWORD>(body.size()));
    return d;
  }
  // The total and the offset are free of the real size, so a test can describe fragments that do
  // not fit together.
  static std::vector<BYTE> Fragment(DWORD total, DWORD offset, DWORD size) {
    std::vector<BYTE> f;
    NetPutDword(f, total);
    NetPutDword(f, offset);
    f.insert(f.end(), size, 'x');
    return f;
  }

  static constexpr DWORD kId = 0x0BADF00D;
  QWORD m_qwNow = 1000000;
  CNetTransport m_A;
  CNetTransport m_B;
  SRecorder m_ARecords;
  SRecorder m_BRecords;
};

TEST_F(NetTransportTest, ReliableAndUnreliableMessagesArrive) {
  ASSERT_TRUE(SendText("one"));
  ASSERT_TRUE(SendText("two"));
  ASSERT_TRUE(SendText("turn", false));
  Step(3, 1000);
  // The unreliable message comes first although it was sent last: it leaves within Send, while
  // reliable ones wait for the next Think. Order is kept among the reliable ones.
  EXPECT_EQ(m_BRecords.messages, (std::vector<std::string>{"u turn", "r one", "r two"}));
  // B has nothing to send: its ack goes alone once the ack delay passed.
  Step(static_cast<int>(kNetAckDelay / 1000), 1000);
  EXPECT_EQ(m_A.InFlight(kId), 0u);
  EXPECT_GT(m_A.RoundTrip(kId), 0u);
  EXPECT_EQ(m_B.Counters().dwDropped, 0u);
}

TEST_F(NetTransportTest, LargeMessagesAreSplitAndJoined) {
  std::string big(300000, 0);
  // The repeating alphabet makes a lost or misplaced piece show in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(SendText(big));
  ASSERT_TRUE(SendText("after"));
  // The number of rounds is not fixed, as the pieces need several; the bound of 200 keeps a
  // stalled transfer from looping forever.
  for (int i = 0; i < 200 && m_BRecords.messages.size() < 2; ++i) Step(1, 1000);
  ASSERT_EQ(m_BRecords.messages.size(), 2u);
  EXPECT_EQ(m_BRecords.messages[0], "r " + big);
  // The short message was queued behind the large one and must not overtake its pieces.
  EXPECT_EQ(m_BRecords.messages[1], "r after");
  // The limits, at the limit and one past it.
  std::vector<BYTE> limit(kNetMaxJoinedMessage);
  EXPECT_TRUE(m_A.Send(kId, true, limit.data(), kNetMaxJoinedMessage));
  EXPECT_FALSE(m_A.Send(kId, true, limit.data(), kNetMaxJoinedMessage + 1));
  // Unreliable messages have the smaller limit of one whole message, where reliable ones may be
  // split up to the joined limit.
  EXPECT_TRUE(m_A.Send(kId, false, limit.data(), kNetMaxWholeMessage));
  EXPECT_FALSE(m_A.Send(kId, false, limit.data(), kNetMaxWholeMessage + 1));
  EXPECT_FALSE(m_A.Send(kId + 1, true, limit.data(), 1));
}

TEST_F(NetTransportTest, ReaderDropsWhatItCannotTrust) {
  struct SCase {
    const char* what;
    std::vector<BYTE> bytes;
    bool fromOther;
  };
  const std::vector<BYTE> hello = {'h', 'i'};
  const SCase cases[] = {
      {"unknown connection", Data(kId + 1, 1, 0, kNetChannelReliable, hello), false},
      {"known connection from another address", Data(kId, 1, 0, kNetChannelReliable, hello), true},
      {"sequence past the window", Data(kId, kNetWindow + 1, 0, kNetChannelReliable, hello), false},
      {"ack of a datagram never sent", Data(kId, 1, 5, kNetChannelReliable, hello), false},
      {"unreliable message in a sequenced datagram", Data(kId, 1, 0, kNetChannelUnreliable, hello), false},
      {"reliable message without a sequence", Data(kId, 0, 0, kNetChannelReliable, hello), false},
      {"bad magic", std::vector<BYTE>(20, 0), false},
  };
  for (const SCase& c : cases) {
    const DWORD before = m_B.Counters().dwDropped;
    if (c.fromOther)
      m_B.ReadDatagram(Local(1), c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    else
      Inject(c.bytes);
    // Each refused datagram counts once. It must also leave the expected sequence alone: sequence
    // 1, used by several cases, is still accepted below.
    EXPECT_EQ(m_B.Counters().dwDropped, before + 1) << c.what;
  }
  EXPECT_TRUE(m_BRecords.messages.empty());
  // The last sequence inside the window waits; the gap's filling hands both up.
  Inject(Data(kId, kNetWindow, 0, kNetChannelReliable, hello));
  EXPECT_TRUE(m_BRecords.messages.empty());
  for (DWORD s = 1; s < kNetWindow; ++s) Inject(Data(kId, s, 0, kNetChannelReliable, {static_cast<BYTE>('0' + s % 10)}));
  // Sequences 1 to kNetWindow have now all arrived, one message each. The one that came first,
  // with the highest sequence, is handed up last.
  ASSERT_EQ(m_BRecords.messages.size(), kNetWindow);
  EXPECT_EQ(m_BRecords.messages.back(), "r hi");
  // A repeat is a duplicate, handed up no more.
  Inject(Data(kId, 3, 0, kNetChannelReliable, hello));
  EXPECT_EQ(m_BRecords.messages.size(), kNetWindow);
  EXPECT_EQ(m_B.Counters().dwDuplicates, 1u);
}

TEST_F(NetTransportTest, FragmentsOutsideTheirMessageAreDropped) {
  struct SCase {
    const char* what;
    std::vector<std::vector<BYTE>> fragments;
    size_t handedUp;
  };
  const DWORD limit = kNetMaxJoinedMessage;
  const SCase cases[] = {
      {"total past 1 MiB", {Fragment(limit + 1, 0, 10)}, 0},
      {"first fragment not at 0", {Fragment(20, 10, 10)}, 0},
      {"gap between fragments", {Fragment(30, 0, 10), Fragment(30, 20, 10)}, 0},
      {"total changes", {Fragment(20, 0, 10), Fragment(21, 10, 10)}, 0},
      {"past the total", {Fragment(15, 0, 10), Fragment(15, 10, 10)}, 0},
      {"whole", {Fragment(20, 0, 10), Fragment(20, 10, 10)}, 1},
  };
  // Runs on through all cases, because they share one connection and a reused number would be
  // taken as a duplicate.
  DWORD sequence = 0;
  for (const SCase& c : cases) {
    m_BRecords.messages.clear();
    const DWORD before = m_B.Counters().dwDropped;
    for (const std::vector<BYTE>& f : c.fragments) Inject(Data(kId, ++sequence, 0, kNetChannelFragment, f));
    // A whole message after a broken one clears what was joined so far.
    Inject(Data(kId, ++sequence, 0, kNetChannelReliable, {'z'}));
    // The extra one is the closing z. It arrives even after a refused fragment, so such a fragment
    // still uses up its sequence; otherwise z would wait behind a gap.
    EXPECT_EQ(m_BRecords.messages.size(), c.handedUp + 1) << c.what;
    EXPECT_EQ(m_BRecords.messages.back(), "r z") << c.what;
    // A lower bound for broken messages: at least one fragment must be dropped, however many
    // follow it.
    EXPECT_GE(m_B.Counters().dwDropped, before + (c.handedUp == 0 ? 1 : 0)) << c.what;
  }
}

TEST_F(NetTransportTest, ResendsDoubleFromTheMinimumUpToTheCap) {
  std::vector<QWORD> intervals;
  std::vector<QWORD> times;
  m_A.SetResendObserver([&](DWORD, DWORD, QWORD interval) {
    intervals.push_back(interval);
    times.push_back(m_qwNow);
  });
  // With B closed no ack comes back, so each resend is due to the timer alone.
  m_B.Close();
  const QWORD start = m_qwNow;
  ASSERT_TRUE(SendText("anyone?"));
  m_A.Think();
  for (int i = 0; i < 14900; ++i) {
    m_qwNow += 1000;
    m_A.Think();
  }
  // The waits add up to 14.3 s, and a ninth resend would come at 18.3 s, so the 14.9 s stepped
  // above hold exactly these eight.
  const std::vector<QWORD> expected = {100000, 200000, 400000, 800000, 1600000, 3200000, 4000000, 4000000};
  EXPECT_EQ(intervals, expected);
  QWORD at = start;
  for (size_t i = 0; i < times.size() && i < expected.size(); ++i) {
    // The reported interval is the wait that has just ended: the first resend is at start + 100
    // ms, the second at start + 300 ms, the third at start + 700 ms.
    at += expected[i];
    EXPECT_EQ(times[i], at) << i;
  }
  EXPECT_TRUE(m_ARecords.lost.empty());
  // Silent for the drop time-out: lost.
  for (int i = 0; i < 200; ++i) {
    m_qwNow += 1000;
    m_A.Think();
  }
  // The 200 further steps take the silence from 14.9 s to 15.1 s, so the loss must fall between
  // the two.
  EXPECT_EQ(m_ARecords.lost, (std::vector<std::pair<DWORD, DWORD>>{{kId, kNetErrorLost}}));
  EXPECT_FALSE(m_A.HasConnection(kId));
}

TEST_F(NetTransportTest, ResendsStartFromTwiceTheRoundTrip) {
  // A round trip of 80 ms measured, then the peer falls silent.
  ASSERT_TRUE(SendText("ping"));
  m_A.Think();
  // B reads the ping one ack delay before the 80 ms are over and sends its ack when the delay has
  // passed, so A reads it exactly 80 ms after sending. The round trip thus includes the peer's ack
  // delay.
  m_qwNow += 80000 - kNetAckDelay;
  m_B.Think();
  m_qwNow += kNetAckDelay;
  m_B.Think();
  m_A.Think();
  ASSERT_EQ(m_A.RoundTrip(kId), 80000u);
  std::vector<QWORD> intervals;
  m_A.SetResendObserver([&](DWORD, DWORD, QWORD interval) { intervals.push_back(interval); });
  m_B.Close();
  ASSERT_TRUE(SendText("again"));
  // The message leaves in the first step, so the resends fall at 161 ms and 481 ms, both within
  // these 500 ms; the next would come 640 ms later.
  for (int i = 0; i < 500; ++i) {
    m_qwNow += 1000;
    m_A.Think();
  }
  ASSERT_GE(intervals.size(), 2u);
  EXPECT_EQ(intervals[0], 160000u);
  EXPECT_EQ(intervals[1], 320000u);
}

// A due ack rides in the next data datagram; alone it goes only when no
// data goes out within the ack delay.
TEST_F(NetTransportTest, AcksRideInDataDatagramsAndGoAloneOnlyAfterTheDelay) {
  ASSERT_TRUE(SendText("ping"));
  m_A.Think();
  m_B.Think();
  ASSERT_EQ(m_BRecords.messages, std::vector<std::string>{"r ping"});
  const DWORD bSent = m_B.Counters().dwSent;
  // One microsecond before the ack is due, B must stay silent and A's datagram stays in flight.
  m_qwNow += kNetAckDelay - 1;
  m_B.Think();
  EXPECT_EQ(m_B.Counters().dwSent, bSent);
  m_A.Think();
  EXPECT_EQ(m_A.InFlight(kId), 1u);
  // B's answer carries the ack: one datagram for both.
  ASSERT_TRUE(m_B.Send(kId, true, reinterpret_cast<const BYTE*>("pong"), 4));
  m_B.Think();
  EXPECT_EQ(m_B.Counters().dwSent, bSent + 1);
  m_A.Think();
  EXPECT_EQ(m_A.InFlight(kId), 0u);
  EXPECT_EQ(m_ARecords.messages, std::vector<std::string>{"r pong"});
  // A has nothing to answer with: its ack goes alone at the delay, not before.
  const DWORD aSent = m_A.Counters().dwSent;
  m_qwNow += kNetAckDelay - 1;
  m_A.Think();
  EXPECT_EQ(m_A.Counters().dwSent, aSent);
  // The last microsecond makes the delay complete: the ack goes when the time is reached, not
  // after it.
  m_qwNow += 1;
  m_A.Think();
  EXPECT_EQ(m_A.Counters().dwSent, aSent + 1);
  m_B.Think();
  EXPECT_EQ(m_B.InFlight(kId), 0u);
  // An unreliable message carries a due ack as well.
  ASSERT_TRUE(SendText("again"));
  m_A.Think();
  m_B.Think();
  ASSERT_TRUE(m_B.Send(kId, false, reinterpret_cast<const BYTE*>("turn"), 4));
  // B has not thought since its Send, so the unreliable message went out at once and took the ack
  // along.
  m_A.Think();
  EXPECT_EQ(m_A.InFlight(kId), 0u);
  const DWORD bAfter = m_B.Counters().dwSent;
  m_qwNow += kNetAckDelay;
  m_B.Think();
  // The ack was already carried, so nothing is left to send when the delay runs out.
  EXPECT_EQ(m_B.Counters().dwSent, bAfter);
}

TEST_F(NetTransportTest, FlushSendsQueuedMessagesBeforeTheNextThink) {
  ASSERT_TRUE(SendText("now"));
  // Read after Send, so the count shows that the reliable message was only queued and that Flush
  // sent it.
  const DWORD sent = m_A.Counters().dwSent;
  m_A.Flush();
  EXPECT_EQ(m_A.Counters().dwSent, sent + 1);
  m_B.Think();
  EXPECT_EQ(m_BRecords.messages, std::vector<std::string>{"r now"});
  // Nothing queued: nothing goes.
  m_A.Flush();
  // The first message is still unacknowledged at A, yet Flush does not send it again.
  EXPECT_EQ(m_A.Counters().dwSent, sent + 1);
}

TEST_F(NetTransportTest, LeaveDatagramLosesTheConnectionAtOnce) {
  m_A.RemoveConnection(kId, false);
  // One microsecond is far below the drop time-out, so the loss can come only from the leave
  // datagram.
  Step(1, 1);
  EXPECT_EQ(m_BRecords.lost, (std::vector<std::pair<DWORD, DWORD>>{{kId, kNetErrorLost}}));
}

TEST_F(NetTransportTest, PacketsWithoutConnection) {
  const std::string body = "who";
  ASSERT_TRUE(m_A.SendPacket(Local(m_B.GetPort()), kNetPacketLanQuery, 0, reinterpret_cast<const BYTE*>(body.data()),
                             static_cast<DWORD>(body.size())));
  Step(1, 1);
  EXPECT_EQ(m_BRecords.messages, std::vector<std::string>{"packet 8 who"});
  // Such a packet carries at most one message, on the unreliable channel.
  std::vector<BYTE> two;
  SNetDatagramHeader h;
  h.ucKind = kNetPacketLanAnswer;
  NetWriteDatagramHeader(two, h);
  NetAppendMessage(two, kNetChannelUnreliable, reinterpret_cast<const BYTE*>("a"), 1);
  NetAppendMessage(two, kNetChannelUnreliable, reinterpret_cast<const BYTE*>("b"), 1);
  const DWORD before = m_B.Counters().dwDropped;
  Inject(two);
  EXPECT_EQ(m_B.Counters().dwDropped, before + 1);
}

TEST(NetTransportOpen, PortInUseFails) {
  CNetTransport a;
  CNetTransport b;
  ASSERT_EQ(a.Open(0), 0u);
  EXPECT_EQ(b.Open(a.GetPort()), kNetErrorStart);
  // Read right after the failed Open, before another socket call can replace the error.
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(b.GetPort(), 0);
}

TEST(NetTransportOpen, NullBackendFailsWithNetworkDown) {
  WinSockSetBackend(&WinSockNull());
  CNetTransport t;
  // These checks are EXPECT and not ASSERT, so a failure does not return before the backend is put
  // back.
  EXPECT_EQ(t.Open(0), kNetErrorStart);
  EXPECT_EQ(WSAGetLastError(), WSAENETDOWN);
  // The backend is not tied to one transport; without this reset the next tests could not open
  // their sockets.
  WinSockSetBackend(nullptr);
}

}  // namespace

namespace {

// A listener that ends the connection on the message it is handed.
struct SRemover final : INetTransportListener {
  // Not owned; it must be set before the first message arrives.
  CNetTransport* pTransport = nullptr;
  int iMessages = 0;
  void OnPacket(const sockaddr_in&, const SNetDatagramHeader&, const BYTE*, DWORD) override {}
  void OnMessage(DWORD id, bool, const BYTE*, DWORD) override {
    ++iMessages;
    // Removes the connection while the transport is still in the middle of handing up its message,
    // so the transport must not use that connection's state after the callback returns.
    pTransport->RemoveConnection(id, true);
  }
  void OnConnectionLost(DWORD, DWORD) override {}
};

TEST(NetTransportListener, MayRemoveTheConnectionOfAJoinedMessage) {
  CNetTransport a;
  CNetTransport b;
  ASSERT_EQ(a.Open(0), 0u);
  ASSERT_EQ(b.Open(0), 0u);
  sockaddr_in toB{};
  toB.sin_family = AF_INET;
  toB.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  toB.sin_port = htons(b.GetPort());
  sockaddr_in toA = toB;
  toA.sin_port = htons(a.GetPort());
  ASSERT_TRUE(a.AddConnection(7, toB));
  ASSERT_TRUE(b.AddConnection(7, toA));
  SRemover remover;
  remover.pTransport = &b;
  b.SetListener(&remover);
  // 5000 bytes do not fit a datagram of 1400, so the message travels as fragments and the callback
  // comes from the joining path.
  std::vector<BYTE> big(5000, 0x33);
  ASSERT_TRUE(a.Send(7, true, big.data(), static_cast<DWORD>(big.size())));
  ASSERT_TRUE(a.Send(7, true, big.data(), 10));
  for (int i = 0; i < 20; ++i) {
    a.Think();
    b.Think();
  }
  // The second message was already queued at the sender, but with the connection gone it must not
  // be handed up.
  EXPECT_EQ(remover.iMessages, 1);
  EXPECT_FALSE(b.HasConnection(7));
}

}  // namespace
