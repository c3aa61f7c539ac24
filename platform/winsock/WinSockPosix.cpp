// The BSD sockets backend: a socket value is the descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/winsock/WinSockApi.h"

namespace {

int ErrorOf(int error) {
  switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, since equal case labels would not build.
    case EWOULDBLOCK:
#endif
      return WSAEWOULDBLOCK;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case ENETDOWN:
    case ENETUNREACH:
      return WSAENETDOWN;
    case ECONNREFUSED:
    case ECONNRESET:
      return WSAECONNRESET;
    default:
      return WSAEINVAL;
  }
}

// Reads errno, so it must run directly after the failing system call, before anything else can
// change it.
int Fail() {
  WSASetLastError(ErrorOf(errno));
  return SOCKET_ERROR;
}

// The upper bound is the largest int, so the cast in Fd cannot change the value: 0x80000000 is
// refused rather than becoming a negative descriptor.
bool Valid(SOCKET s) { return s != INVALID_SOCKET && s <= 0x7FFFFFFF; }

int Fd(SOCKET s) { return static_cast<int>(s); }

// For refusals made before any system call, when errno would hold something unrelated.
int BadSocket() {
  WSASetLastError(WSAEINVAL);
  return SOCKET_ERROR;
}

class CWinSockPosix final : public IWinSockBackend {
 public:
  int Startup() override { return 0; }

  SOCKET Socket(int family, int type, int protocol) override {
    // SOCK_CLOEXEC keeps the descriptor from leaking into a program started through exec.
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
      Fail();
      return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
  }

  int Close(SOCKET s) override {
    if (!Valid(s)) return BadSocket();
    return ::close(Fd(s)) == 0 ? 0 : Fail();
  }

  int SetNonBlocking(SOCKET s, bool on) override {
    if (!Valid(s)) return BadSocket();
    const int flags = ::fcntl(Fd(s), F_GETFL);
    if (flags < 0) return Fail();
    // Changes one bit of the flags just read and writes the rest back, so the descriptor's other
    // status flags survive.
    return ::fcntl(Fd(s), F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0 ? 0 : Fail();
  }

  int Bind(SOCKET s, const sockaddr_in& address) override {
    if (!Valid(s)) return BadSocket();
    return ::bind(Fd(s), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? 0 : Fail();
  }

  int SendTo(SOCKET s, const char* buffer, int length, const sockaddr_in& to) override {
    if (!Valid(s)) return BadSocket();
    const ssize_t sent =
        ::sendto(Fd(s), buffer, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    return sent < 0 ? Fail() : static_cast<int>(sent);
  }

  int RecvFrom(SOCKET s, char* buffer, int length, sockaddr_in* from) override {
    if (!Valid(s)) return BadSocket();
    socklen_t size = sizeof(*from);
    // A datagram longer than the buffer is an error, as on WinSock.
    const ssize_t got = ::recvfrom(Fd(s), buffer, static_cast<size_t>(length), MSG_TRUNC, reinterpret_cast<sockaddr*>(from), &size);
    if (got < 0) return Fail();
    // MSG_TRUNC makes the system return the datagram's full length, not the part copied. With a
    // 512-byte buffer and a 600-byte datagram, got is 600 and the call fails with WSAEMSGSIZE,
    // though the buffer already holds the first 512 bytes.
    if (got > length) {
      WSASetLastError(WSAEMSGSIZE);
      return SOCKET_ERROR;
    }
    return static_cast<int>(got);
  }

  int Select(fd_set* read, fd_set* write, fd_set* except, timeval* timeout) override {
    // The caller's count is not passed down, so the widest range an fd_set can hold is scanned. A
    // result of 0 means the timeout ran out and is returned as it is.
    const int result = ::select(FD_SETSIZE, read, write, except, timeout);
    return result < 0 ? Fail() : result;
  }

  int SetOption(SOCKET s, int level, int name, int value) override {
    if (!Valid(s)) return BadSocket();
    // Other options are turned away before the system sees them and end in WSAEINVAL, like a bad
    // socket.
    if (level != SOL_SOCKET || (name != SO_BROADCAST && name != SO_REUSEADDR)) return BadSocket();
    return ::setsockopt(Fd(s), level, name, &value, sizeof(value)) == 0 ? 0 : Fail();
  }

  int GetName(SOCKET s, sockaddr_in* address) override {
    if (!Valid(s)) return BadSocket();
    socklen_t size = sizeof(*address);
    return ::getsockname(Fd(s), reinterpret_cast<sockaddr*>(address), &size) == 0 ? 0 : Fail();
  }
};

}  // namespace

IWinSockBackend& WinSockPosix() {
  static CWinSockPosix backend;
  return backend;
}
