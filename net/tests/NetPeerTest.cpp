/*
 * Checks address formatting as a round trip through the parser, the connection query when there
 * are no connections, and the limits on outgoing game messages. The message test swaps in a sink
 * that records what passes the checks, so a refused message shows both as a false return and as a
 * missing entry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/NetAddress.h"
#include "net/NetPeer.h"

namespace {

TEST(NetPeer, FormatSockAddrGivesThePortOnlyWhenSet) {
  const struct {
    const char* text;
    const char* formatted;
  } cases[] = {
      {"127.0.0.1:8871", "127.0.0.1:8871"},
      {"10.20.30.40", "10.20.30.40"},
      {"255.255.255.255:65535", "255.255.255.255:65535"},
      {"0.0.0.0", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    sockaddr_in address{};
    ASSERT_TRUE(NetParseAddress(&address, c.text)) << c.text;
    EXPECT_STREQ(FormatSockAddr(address), c.formatted);
  }
}

TEST(NetPeer, OnePeerHasNoConnections) {
  EXPECT_FALSE(NetArePeersConnected(0, 0));
  EXPECT_FALSE(NetArePeersConnected(1, 2));
}

}  // namespace

namespace {

struct SSent {
  BYTE player;
  std::vector<BYTE> record;
  DWORD flag;
};
// The sink is a plain function without a user pointer, so its records go to this global, which the
// test clears before use.
std::vector<SSent> g_Sent;
void Record(BYTE player, const BYTE* record, DWORD size, DWORD flag) {
  g_Sent.push_back({player, std::vector<BYTE>(record, record + size), flag});
}

TEST(NetPeer, SendGameMessageRefusesPlayersPastTheTableAndOversizedRecords) {
  g_Sent.clear();
  CNetGamePeer::SetMessageSink(&Record);
  // The accepted players end at 27 and the accepted sizes run from 1 to 1023 bytes, so each bound
  // is tried on both sides. Of the five sends two pass.
  const std::vector<BYTE> big(1024, 1);
  const BYTE small[] = {36, 2, 1};
  EXPECT_TRUE(CNetGamePeer::SendGameMessage(27, small, sizeof(small), 0));
  EXPECT_FALSE(CNetGamePeer::SendGameMessage(28, small, sizeof(small), 0));
  EXPECT_TRUE(CNetGamePeer::SendGameMessage(0, big.data(), 1023, 0));
  EXPECT_FALSE(CNetGamePeer::SendGameMessage(0, big.data(), 1024, 0));
  EXPECT_FALSE(CNetGamePeer::SendGameMessage(0, small, 0, 0));
  CNetGamePeer::SetMessageSink(nullptr);
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].player, 27);
  EXPECT_EQ(g_Sent[0].record, std::vector<BYTE>(small, small + 3));
  EXPECT_EQ(g_Sent[1].record.size(), 1023u);
}

}  // namespace
