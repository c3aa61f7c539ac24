/*
 * Checks the start count and the caller's arguments, then hands the work to the chosen backend. A
 * socket call asks Started first; ReadInet turns the caller's generic address into a sockaddr_in,
 * and WriteInet carries one back. The backend pointer and the count are shared by the whole
 * process, while the last error is kept per thread. The order is WinSockSetBackend, then
 * WSAStartup, then the socket calls.
 */
#include "platform/winsock/WinSockApi.h"

#include <cstdio>

namespace {

IWinSockBackend* g_pWinSockBackend = nullptr;
int g_iWinSockStarts = 0;
// A successful call does not reset this, so the value means something only right after a failure
// on the same thread.
thread_local int t_iWinSockError = 0;

// Fails with WSANOTINITIALISED before the layer is started.
bool Started() {
  if (g_iWinSockStarts > 0) return true;
  t_iWinSockError = WSANOTINITIALISED;
  return false;
}

}  // namespace

IWinSockBackend& WinSockGetBackend() { return g_pWinSockBackend != nullptr ? *g_pWinSockBackend : WinSockPosix(); }

void WinSockSetBackend(IWinSockBackend* backend) {
  // Ignored once started, so a socket value made by one backend is not handed to another while the
  // layer runs.
  if (g_iWinSockStarts == 0) g_pWinSockBackend = backend;
}

int WSAStartup(WORD versionRequested, WSADATA* data) {
  if (data == nullptr) return WSAEINVAL;
  const int result = WinSockGetBackend().Startup();
  if (result != 0) return result;
  // Counted only after the backend has started, so a failed start needs no cleanup. After two
  // starts and one cleanup the count is 1 and calls still pass.
  ++g_iWinSockStarts;
  data->wVersion = versionRequested;
  data->wHighVersion = 0x0202;
  std::snprintf(data->szDescription, sizeof(data->szDescription), "BSD sockets");
  std::snprintf(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
  return 0;
}

int WSACleanup() {
  // A surplus cleanup fails here, which keeps the count from going below zero.
  if (!Started()) return SOCKET_ERROR;
  --g_iWinSockStarts;
  return 0;
}

int WSAGetLastError() { return t_iWinSockError; }

void WSASetLastError(int error) { t_iWinSockError = error; }

int closesocket(SOCKET s) { return Started() ? WinSockGetBackend().Close(s) : SOCKET_ERROR; }

int ioctlsocket(SOCKET s, long command, u_long* argument) {
  if (!Started()) return SOCKET_ERROR;
  if (command != static_cast<long>(FIONBIO) || argument == nullptr) {
    t_iWinSockError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  return WinSockGetBackend().SetNonBlocking(s, *argument != 0);
}

namespace winsock {

namespace {

bool ReadInet(const sockaddr* address, int length, sockaddr_in& out) {
  // The length is tested before sa_family is read, so a short buffer is refused without looking
  // inside it.
  if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in)) || address->sa_family != AF_INET) {
    t_iWinSockError = WSAEINVAL;
    return false;
  }
  out = *reinterpret_cast<const sockaddr_in*>(address);
  return true;
}

bool WriteInet(const sockaddr_in& in, sockaddr* address, int* length) {
  // A caller that does not want the address may pass null for either pointer; that counts as
  // success and nothing is written.
  if (address == nullptr || length == nullptr) return true;
  if (*length < static_cast<int>(sizeof(sockaddr_in))) {
    t_iWinSockError = WSAEINVAL;
    return false;
  }
  *reinterpret_cast<sockaddr_in*>(address) = in;
  *length = sizeof(sockaddr_in);
  return true;
}

}  // namespace

SOCKET socket(int family, int type, int protocol) {
  if (!Started()) return INVALID_SOCKET;
  if (family != AF_INET || type != SOCK_DGRAM) {
    t_iWinSockError = WSAEINVAL;
    return INVALID_SOCKET;
  }
  return WinSockGetBackend().Socket(family, type, protocol);
}

int bind(SOCKET s, const sockaddr* address, int length) {
  sockaddr_in in{};
  // Started comes first, so a bad address before start-up reports WSANOTINITIALISED rather than
  // WSAEINVAL.
  if (!Started() || !ReadInet(address, length, in)) return SOCKET_ERROR;
  return WinSockGetBackend().Bind(s, in);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
  (void)flags;
  sockaddr_in in{};
  if (!Started() || !ReadInet(to, toLength, in)) return SOCKET_ERROR;
  if (buffer == nullptr || length < 0) {
    t_iWinSockError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  return WinSockGetBackend().SendTo(s, buffer, length, in);
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  (void)flags;
  if (!Started()) return SOCKET_ERROR;
  if (buffer == nullptr || length < 0) {
    t_iWinSockError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  sockaddr_in in{};
  const int result = WinSockGetBackend().RecvFrom(s, buffer, length, &in);
  // A result of 0 is an empty datagram, still a success, so its sender is written too. On failure
  // the caller's address stays untouched.
  if (result >= 0 && !WriteInet(in, from, fromLength)) return SOCKET_ERROR;
  return result;
}

int select(int ignored, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) {
  (void)ignored;
  return Started() ? WinSockGetBackend().Select(read, write, except, timeout) : SOCKET_ERROR;
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  if (!Started()) return SOCKET_ERROR;
  if (value == nullptr || length < static_cast<int>(sizeof(int))) {
    t_iWinSockError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  int option = 0;
  // Copied bytewise because a char pointer need not be aligned for an int; bytes beyond the first
  // int are ignored.
  __builtin_memcpy(&option, value, sizeof(option));
  return WinSockGetBackend().SetOption(s, level, name, option);
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
  if (!Started()) return SOCKET_ERROR;
  sockaddr_in in{};
  if (WinSockGetBackend().GetName(s, &in) != 0) return SOCKET_ERROR;
  // WriteInet would take null as success, but here the address is the whole answer, so null is
  // refused first.
  if (address == nullptr || length == nullptr) {
    t_iWinSockError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  return WriteInet(in, address, length) ? 0 : SOCKET_ERROR;
}

}  // namespace winsock
