/*
 * Moves bytes between processes of one machine over Unix-domain stream sockets. A listener is
 * bound at a path, connections are accepted from it together with the peer's user id, and receive
 * and send calls then work on the connection. Descriptors handed out are non-blocking: accepting
 * and receiving report that they would wait, while sending polls for room. Accept, recv, send and
 * poll start again when a signal interrupts them. The caller owns each descriptor it gets and
 * gives it back through XxxCloseLocal.
 */
#include "platform/posix/PosixLocalSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Win32UserFolders.h"

namespace {

// A folder of this user that the group and others cannot enter or change.
bool IsPrivateFolder(const std::string& folder) {
  struct stat info;
  // lstat judges a symbolic link as the link itself, so a link to a folder fails the S_ISDIR test.
  if (folder.empty() || folder[0] != '/' || lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// With a trailing slash lstat would follow a link to its folder, so slashes go before the check:
// "/run/a//" becomes "/run/a", while "/" stays.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  // The terminating zero must fit too, so the longest path is one byte shorter than sun_path.
  if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a listener answers at the path (a socket of an earlier run that
// ended without removing it answers nothing).
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Without a probe the answer is unknown; saying yes keeps the caller from removing the file.
  if (probe < 0) return true;
  const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(probe);
  return answered;
}

}  // namespace

std::string XxxPrivateRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    const std::string folder = WithoutTrailingSlashes(runtime);
    if (IsPrivateFolder(folder)) return folder;
  }
  const std::string cache = XxxXdgFolder("XDG_CACHE_HOME", ".cache");
  if (cache.empty() || cache[0] != '/') return {};
  const std::string folder = WithoutTrailingSlashes(cache) + "/vorna-runtime";
  // The result is not needed: the check below judges what is there, including a folder that
  // existed before with other rights.
  XxxMakeFolders(folder, 0700);
  return IsPrivateFolder(folder) ? folder : std::string();
}

EXxxLocalResult XxxListenLocal(const std::string& path, int* listener) {
  if (listener == nullptr) return eXxxLocalFailed;
  *listener = -1;
  sockaddr_un address;
  if (!FillAddress(path, &address)) return eXxxLocalBadPath;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    // The order matters: the probe connects only once the path is known to be a socket of this
    // user.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid() || SomeoneListens(address)) return eXxxLocalBadPath;
    // bind refuses a path that exists, even when nobody listens on it.
    if (unlink(path.c_str()) != 0) return eXxxLocalFailed;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return eXxxLocalFailed;
  // The socket file is made without any rights and opened to the user
  // alone before anyone can be let in.
  const mode_t before = umask(0777);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  // The mask belongs to the whole process, so it is put back at once, whether bind worked or not.
  umask(before);
  if (!bound) {
    close(fd);
    return eXxxLocalFailed;
  }
  // Connections are refused until listen, so the mode is already 0600 when the first one can
  // queue.
  if (chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
    close(fd);
    unlink(path.c_str());
    return eXxxLocalFailed;
  }
  *listener = fd;
  return eXxxLocalOk;
}

EXxxLocalResult XxxAcceptLocal(int listener, int* connection, uid_t* peerUser) {
  if (connection == nullptr || peerUser == nullptr) return eXxxLocalFailed;
  *connection = -1;
  for (;;) {
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is set
    // here.
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? eXxxLocalWouldBlock : eXxxLocalFailed;
    }
    ucred peer = {};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer)) {
      close(fd);
      return eXxxLocalFailed;
    }
    *connection = fd;
    *peerUser = peer.uid;
    return eXxxLocalOk;
  }
}

EXxxLocalResult XxxReceiveLocal(int connection, void* buffer, std::size_t size, std::size_t* got) {
  if (got == nullptr) return eXxxLocalFailed;
  *got = 0;
  for (;;) {
    const ssize_t n = recv(connection, buffer, size, 0);
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return eXxxLocalOk;
    }
    // recv also gives 0 when asked for 0 bytes, which is not the end of the stream.
    if (n == 0) return size == 0 ? eXxxLocalOk : eXxxLocalClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return eXxxLocalWouldBlock;
    return errno == ECONNRESET ? eXxxLocalClosed : eXxxLocalFailed;
  }
}

// timeoutMs bounds each wait, not the whole call. After a failure part of the data may already
// have gone out.
EXxxLocalResult XxxSendLocal(int connection, const void* data, std::size_t size, int timeoutMs) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of SIGPIPE.
    const ssize_t sent = send(connection, p, size, MSG_NOSIGNAL);
    if (sent > 0) {
      p += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting = {connection, POLLOUT, 0};
      const int ready = poll(&waiting, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (waiting.revents & (POLLERR | POLLHUP)) != 0) return eXxxLocalFailed;
      continue;
    }
    return eXxxLocalFailed;
  }
  return eXxxLocalOk;
}

void XxxCloseLocal(int socket, const std::string& path) {
  if (socket < 0) return;
  close(socket);
  if (!path.empty()) unlink(path.c_str());
}

EXxxLocalResult XxxLocalPair(int sockets[2]) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0) {
    // With -1 in both places, closing them through XxxCloseLocal does nothing.
    sockets[0] = sockets[1] = -1;
    return eXxxLocalFailed;
  }
  return eXxxLocalOk;
}

uid_t XxxLocalUser() { return geteuid(); }
