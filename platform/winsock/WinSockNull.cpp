// The null backend: the network is down for every call.
#include "platform/winsock/WinSockApi.h"

namespace {

class CWinSockNull final : public IWinSockBackend {
 public:
  // Start-up succeeds so that later calls get past Started and report WSAENETDOWN instead of
  // WSANOTINITIALISED.
  int Startup() override { return 0; }
  SOCKET Socket(int, int, int) override { return Fail<SOCKET>(INVALID_SOCKET); }
  int Close(SOCKET) override { return Fail(SOCKET_ERROR); }
  int SetNonBlocking(SOCKET, bool) override { return Fail(SOCKET_ERROR); }
  int Bind(SOCKET, const sockaddr_in&) override { return Fail(SOCKET_ERROR); }
  int SendTo(SOCKET, const char*, int, const sockaddr_in&) override { return Fail(SOCKET_ERROR); }
  int RecvFrom(SOCKET, char*, int, sockaddr_in*) override { return Fail(SOCKET_ERROR); }
  int Select(fd_set*, fd_set*, fd_set*, timeval*) override { return Fail(SOCKET_ERROR); }
  int SetOption(SOCKET, int, int, int) override { return Fail(SOCKET_ERROR); }
  int GetName(SOCKET, sockaddr_in*) override { return Fail(SOCKET_ERROR); }

 private:
  // The template lets one helper return either failure value: INVALID_SOCKET as a SOCKET, or
  // SOCKET_ERROR as an int.
  template <class T = int>
  static T Fail(T value) {
    WSASetLastError(WSAENETDOWN);
    return value;
  }
};

}  // namespace

IWinSockBackend& WinSockNull() {
  // Built on the first call and kept until the program ends, so a pointer given to
  // WinSockSetBackend stays valid.
  static CWinSockNull backend;
  return backend;
}
