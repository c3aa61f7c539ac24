#include "platform/winsock/WinSockApi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

namespace {

sockaddr_in Loopback(WORD port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

class WinSockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
  }
  void TearDown() override {
    for (SOCKET s : m_Sockets) closesocket(s);
    EXPECT_EQ(WSACleanup(), 0);
  }
  // A non-blocking UDP socket on 127.0.0.1 at that port (0: any).
  SOCKET Bound(WORD port, int* error = nullptr) {
    const SOCKET s = winsock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(s, INVALID_SOCKET);
    // Recorded before the bind is tried, so that a socket whose bind fails is closed in TearDown
    // as well.
    m_Sockets.push_back(s);
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    const sockaddr_in a = Loopback(port);
    const int result = winsock::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
    // The last error is read right after the bind, before another call can replace it; a
    // successful bind reports 0.
    if (error != nullptr) *error = result == 0 ? 0 : WSAGetLastError();
    return s;
  }
  static WORD PortOf(SOCKET s) {
    sockaddr_in a{};
    int length = sizeof(a);
    // After a bind to port 0 the system has picked the port, and asking the socket is how the test
    // learns it.
    EXPECT_EQ(winsock::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
    return ntohs(a.sin_port);
  }
  std::vector<SOCKET> m_Sockets;
};

TEST_F(WinSockTest, DatagramsTravelOverLoopback) {
  const SOCKET a = Bound(0);
  const SOCKET b = Bound(0);
  const WORD port = PortOf(b);
  ASSERT_NE(port, 0);
  const sockaddr_in to = Loopback(port);
  ASSERT_EQ(winsock::sendto(a, "hello", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 5);
  fd_set read;
  FD_ZERO(&read);
  FD_SET(static_cast<int>(b), &read);
  // The one-second limit turns a lost datagram into a failure instead of a hang.
  timeval wait{1, 0};
  EXPECT_EQ(winsock::select(0, &read, nullptr, nullptr, &wait), 1);
  char buffer[16] = {};
  sockaddr_in from{};
  int length = sizeof(from);
  ASSERT_EQ(winsock::recvfrom(b, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length), 5);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(ntohs(from.sin_port), PortOf(a));
  // Nothing more waits: the non-blocking socket would block.
  EXPECT_EQ(winsock::recvfrom(b, buffer, sizeof(buffer), 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(WinSockTest, ErrorsHaveWinSockNumbers) {
  const SOCKET a = Bound(0);
  int error = 0;
  Bound(PortOf(a), &error);
  EXPECT_EQ(error, WSAEADDRINUSE);
  // A datagram longer than the buffer.
  const SOCKET b = Bound(0);
  const sockaddr_in to = Loopback(PortOf(b));
  ASSERT_EQ(winsock::sendto(a, "0123456789", 10, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 10);
  char small[4];
  // Ten bytes meet a buffer of four. POSIX would cut the datagram and return 4, whereas WinSock
  // reports an error.
  EXPECT_EQ(winsock::recvfrom(b, small, sizeof(small), 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  u_long on = 1;
  EXPECT_EQ(ioctlsocket(a, 0x1234, &on), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(winsock::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  WSASetLastError(7);
  EXPECT_EQ(WSAGetLastError(), 7);
}

TEST(WinSockLayer, CallsBeforeStartupFail) {
  EXPECT_EQ(winsock::socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinSockLayer, NullBackendIsDown) {
  // Chosen while the layer is stopped; the same call after WSAStartup has no effect, as the next
  // check shows.
  WinSockSetBackend(&WinSockNull());
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0202, &data), 0);
  // The backend cannot change while the layer runs.
  WinSockSetBackend(nullptr);
  EXPECT_EQ(&WinSockGetBackend(), &WinSockNull());
  EXPECT_EQ(winsock::socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAENETDOWN);
  const sockaddr_in to = Loopback(9);
  EXPECT_EQ(winsock::sendto(3, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENETDOWN);
  EXPECT_EQ(WSACleanup(), 0);
  // Once the layer is stopped, null selects the POSIX backend again, which other tests in this
  // process rely on.
  WinSockSetBackend(nullptr);
  EXPECT_EQ(&WinSockGetBackend(), &WinSockPosix());
}

}  // namespace
