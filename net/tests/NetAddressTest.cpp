// Address texts of the game's network protocol and the game port.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "files/Console.h"
#include "net/NetAddress.h"
#include "net/NetSystem.h"

namespace {

// Checks how address texts become IPv4 socket addresses and how the game port is chosen. The
// address tests pass text through NetParseAddress and read the result back with inet_ntop and
// SockAddrGetPort. The port tests share the global console: they create it, register the network
// variables, change them by index and ask net_GamePort for the outcome. GamePortFromTheConsole
// begins by expecting no console, so a test that creates one also shuts it down.
TEST(NetAddress, ParsesLocalhostAndDottedAddressesWithOptionalPorts) {
  struct {
    const char* text;
    bool ok;
    const char* address;
    int port;
  } cases[] = {
      {"10.0.0.5", true, "10.0.0.5", 0},
      {"localhost:9000", true, "127.0.0.1", 9000},
      {"LocalHost", true, "127.0.0.1", 0},
      {"255.255.255.255:65535", true, "255.255.255.255", 65535},
      {"0.0.0.0:1", true, "0.0.0.0", 1},
      {"1.2.3.4:65536", false, "", 0},
      {"1.2.3.4:0", false, "", 0},
      {"1.2.3.4:", false, "", 0},
      {"1.2.3.4:12x", false, "", 0},
      {"1.2.3.256", false, "", 0},
      {"1.2.3", false, "", 0},
      {"1.2.3.4.5", false, "", 0},
      {"1..3.4", false, "", 0},
      {"0001.2.3.4", false, "", 0},
      {" 1.2.3.4", false, "", 0},
      {"example.org", false, "", 0},
      {"localhost2", false, "", 0},
      {"", false, "", 0},
      {":80", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sockaddr_in address{};
    // A refused text must leave the address zeroed. The port starts nonzero so that the check
    // below can tell a cleared address from an untouched one.
    address.sin_port = 1234;
    EXPECT_EQ(NetParseAddress(&address, c.text), c.ok);
    if (c.ok) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
      EXPECT_STREQ(text, c.address);
      EXPECT_EQ(address.sin_family, AF_INET);
      EXPECT_EQ(SockAddrGetPort(address), c.port);
    } else {
      EXPECT_EQ(address.sin_family, 0);
      EXPECT_EQ(address.sin_port, 0);
      EXPECT_EQ(address.sin_addr.s_addr, 0u);
    }
  }
  EXPECT_FALSE(NetParseAddress(nullptr, "1.2.3.4"));
  sockaddr_in address{};
  EXPECT_FALSE(NetParseAddress(&address, nullptr));
}

TEST(NetAddress, TextsUpTo63Characters) {
  // "1.2.3.4:" and a port padded with zeros to 63 and to 64 characters.
  const std::string at63 = "1.2.3.4:" + std::string(63 - 8 - 4, '0') + "8871";
  // 8 characters of prefix, 52 zeros and 4 digits make 64; the text above has 51 zeros.
  const std::string at64 = "1.2.3.4:" + std::string(64 - 8 - 4, '0') + "8871";
  sockaddr_in address{};
  // A port of more than five digits is refused at any length.
  EXPECT_FALSE(NetParseAddress(&address, at63.c_str()));
  EXPECT_FALSE(NetParseAddress(&address, at64.c_str()));
  // Five digits are still allowed, and the leading zero does not change the decimal value.
  EXPECT_TRUE(NetParseAddress(&address, "1.2.3.4:08871"));
  EXPECT_EQ(SockAddrGetPort(address), 8871);
}

TEST(NetAddress, PortIsStoredInNetworkOrder) {
  sockaddr_in address{};
  // The two bytes differ, so a missing swap shows: a little-endian host must hold 0x3412 in
  // sin_port.
  SockAddrSetPort(&address, 0x1234);
  EXPECT_EQ(address.sin_port, htons(0x1234));
  EXPECT_EQ(SockAddrGetPort(address), 0x1234);
  // Nothing to compare: a null address only has to be tolerated.
  SockAddrSetPort(nullptr, 1);
}

TEST(NetSystem, GamePortFromTheConsole) {
  EXPECT_EQ(net_GamePort(), 8871);  // no console
  // Registering needs a console, so this fails until CreateConsole has run.
  EXPECT_EQ(NetRegisterConsoleVariables(), CONSOLE_E_NOTFOUND);
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
  EXPECT_EQ(NetRegisterConsoleVariables(), 0u);  // again: nothing changes
  const int index = g_pConsole->FindVariable("net_GamePort");
  ASSERT_GT(index, 0);
  EXPECT_STREQ(g_pConsole->GetVariableString(index), "8871");
  EXPECT_GT(g_pConsole->FindVariable("net_ForceConnectAddress"), 0);
  struct {
    const char* value;
    int port;
  } cases[] = {{"9000", 9000}, {"65535", 65535}, {"65536", 8871}, {"0", 8871}, {"1", 1},
               {"-5", 8871},   {"abc", 8871},    {"2999.6", 3000}};
  // Values outside 1 to 65535 and texts without a number fall back to 8871; a fraction is rounded,
  // so "2999.6" gives 3000 and not 2999.
  for (const auto& c : cases) {
    g_pConsole->SetVariableText(index, c.value);
    EXPECT_EQ(net_GamePort(), c.port) << c.value;
  }
  g_pConsole->Shutdown();
}

// The run's own port (the "netport" switch) wins over what a profile's
// configuration sets the variable to afterwards, and leaves the variable
// (which the configuration saves) as it was.
TEST(NetSystem, TheRunsOwnPortWinsOverTheConsoleVariable) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
  const int index = g_pConsole->FindVariable("net_GamePort");
  ASSERT_GT(index, 0);
  NetSetRunGamePort(8872);
  g_pConsole->SetVariableText(index, "8871");  // the profile's "Config.con"
  EXPECT_EQ(net_GamePort(), 8872);
  EXPECT_STREQ(g_pConsole->GetVariableString(index), "8871");
  // Zero withdraws the run's own port, and the variable counts again.
  NetSetRunGamePort(0);
  EXPECT_EQ(net_GamePort(), 8871);
  g_pConsole->Shutdown();
}

}  // namespace
