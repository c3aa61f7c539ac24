// The WinSock-shaped socket layer the network game calls: datagram sockets
// over IPv4, their errors as WinSock's numbers, and a backend chosen at
// start-up (BSD sockets, or a null backend on which every call fails with
// WSAENETDOWN). The socket calls keep their WinSock names inside namespace
// winsock, since the system's own functions of those names are global.
#pragma once

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/win32/Win32Types.h"

using SOCKET = std::uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSANOTINITIALISED = 10093;
// Any other failure of the system's call.
inline constexpr int WSAEINVAL = 10022;

struct WSADATA {
  WORD wVersion = 0;
  WORD wHighVersion = 0;
  char szDescription[257] = {};
  char szSystemStatus[129] = {};
};

// Starts the layer (counted: each successful start needs its cleanup).
// 0, or the WinSock error number.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
int closesocket(SOCKET s);
// FIONBIO with a non-zero argument makes the socket non-blocking.
int ioctlsocket(SOCKET s, long command, u_long* argument);

namespace winsock {

// Only AF_INET with SOCK_DGRAM is served.
SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* address, int length);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
// The sets hold the backend's socket values; the first argument is ignored
// as on WinSock. The number of ready sockets.
int select(int ignored, fd_set* read, fd_set* write, fd_set* except, timeval* timeout);
// SOL_SOCKET with SO_BROADCAST or SO_REUSEADDR.
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockname(SOCKET s, sockaddr* address, int* length);

}  // namespace winsock

// The backend behind the calls above. Each call sets the last error on
// failure and answers as the WinSock call does.
class IWinSockBackend {
 public:
  virtual ~IWinSockBackend() = default;
  virtual int Startup() = 0;
  virtual SOCKET Socket(int family, int type, int protocol) = 0;
  virtual int Close(SOCKET s) = 0;
  virtual int SetNonBlocking(SOCKET s, bool on) = 0;
  virtual int Bind(SOCKET s, const sockaddr_in& address) = 0;
  virtual int SendTo(SOCKET s, const char* buffer, int length, const sockaddr_in& to) = 0;
  virtual int RecvFrom(SOCKET s, char* buffer, int length, sockaddr_in* from) = 0;
  virtual int Select(fd_set* read, fd_set* write, fd_set* except, timeval* timeout) = 0;
  virtual int SetOption(SOCKET s, int level, int name, int value) = 0;
  virtual int GetName(SOCKET s, sockaddr_in* address) = 0;
};

// BSD sockets (non-blocking UDP over IPv4), the program's backend.
IWinSockBackend& WinSockPosix();
// Every call fails with WSAENETDOWN (fuzz harnesses and headless runs).
IWinSockBackend& WinSockNull();
// Chooses the backend while the layer is not started (null: the BSD one).
void WinSockSetBackend(IWinSockBackend* backend);
IWinSockBackend& WinSockGetBackend();
