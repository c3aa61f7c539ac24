#include <gtest/gtest.h>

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
