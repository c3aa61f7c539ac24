/*
 * Passes WM_COPYDATA records between processes over Unix-domain sockets, from either end. On the
 * sending side a class name becomes a socket path, FindWindowA probes it and files the path in a
 * shared list, and the returned handle encodes the place in that list; each send then looks the
 * path up and opens a connection of its own. On the listening side the caller gets a socket from
 * XxxListenAsOutsideWindow, polls it repeatedly, and at the end gives it to XxxStopOutsideWindow
 * with the same class name.
 */
#include "platform/win32/Win32OutsideWindows.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {

constexpr DWORD kErrorFileNotFound = 2;

// The outside windows found so far: a handle is 1 + its index, with the
// top bit set so that it never meets a window of this process.
std::mutex g_Lock;
// Callers hold g_Lock. Paths are appended and never removed or reordered, so the index inside a
// handle stays right until the process ends.
std::vector<std::string>& Paths() {
  static std::vector<std::string> paths;
  return paths;
}
constexpr UINT_PTR kOutsideBit = static_cast<UINT_PTR>(1) << (sizeof(UINT_PTR) * 8 - 1);

// Takes 1 to 64 characters. The allowed set has no slash and the two dot names are refused, so the
// name cannot lead out of the folder it is joined to.
bool PlainName(const char* name) {
  if (name == nullptr || name[0] == 0 || std::strlen(name) > 64) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p != 0; ++p) {
    const char c = *p;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The user's own thing, closed to the group and to others.
bool Private(const struct stat& info) {
  return info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// lstat does not follow a symbolic link, so a link in place of the folder or the socket fails the
// type test. The size must stay below that of sun_path to leave room for the final zero that
// Connect copies.
bool CheckedSocketPath(const std::string& path) {
  if (path.empty()) return false;
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !Private(info)) return false;
  if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || !Private(info)) return false;
  return path.size() < sizeof(sockaddr_un{}.sun_path);
}

// A connection to the tool whose peer runs as this user; -1 when not.
int Connect(const std::string& path) {
  if (!CheckedSocketPath(path)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ucred peer = {};
  socklen_t length = sizeof(peer);
  // The file checks say who owns the socket; the peer credentials say who is listening behind it.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return; a plain send would raise SIGPIPE,
    // which ends the process by default.
    const ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size, int timeout) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd waiting = {fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = recv(fd, p, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Lowest byte first whatever the machine's order: 0x11223344 becomes 44 33 22 11.
void PutWord(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

std::string XxxOutsideWindowPath(LPCSTR className) {
  if (!PlainName(className)) return {};
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || folder[0] != '/') return {};
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/" + className;
}

HWND FindWindowA(LPCSTR className, LPCSTR) {
  const std::string path = XxxOutsideWindowPath(className);
  const int fd = Connect(path);
  if (fd < 0) {
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  close(fd);
  std::lock_guard<std::mutex> guard(g_Lock);
  std::vector<std::string>& paths = Paths();
  // A path already in the list gives the same handle again. The first path found has index 0 and
  // gets the top bit plus 1.
  std::size_t index = 0;
  while (index < paths.size() && paths[index] != path) ++index;
  if (index == paths.size()) paths.push_back(path);
  return reinterpret_cast<HWND>(kOutsideBit | (index + 1));
}

bool XxxIsOutsideWindow(HWND window) {
  const UINT_PTR value = reinterpret_cast<UINT_PTR>(window);
  if ((value & kOutsideBit) == 0) return false;
  std::lock_guard<std::mutex> guard(g_Lock);
  // A value of 0 below the top bit is refused, since the sender subtracts 1 to get the index.
  const UINT_PTR index = value & ~kOutsideBit;
  return index >= 1 && index <= Paths().size();
}

LRESULT XxxSendOutsideCopyData(HWND window, WPARAM, const COPYDATASTRUCT* data) {
  if (!XxxIsOutsideWindow(window) || data == nullptr || data->cbData > kXxxOutsideCopyDataLimit ||
      (data->cbData > 0 && data->lpData == nullptr))
    return 0;
  std::string path;
  {
    std::lock_guard<std::mutex> guard(g_Lock);
    // Copied under the lock, because another thread's FindWindowA may grow the list and move its
    // strings; the lock is free again before the slow socket work.
    path = Paths()[(reinterpret_cast<UINT_PTR>(window) & ~kOutsideBit) - 1];
  }
  const int fd = Connect(path);
  if (fd < 0) return 0;
  BYTE head[8];
  PutWord(head, static_cast<DWORD>(data->dwData));
  PutWord(head + 4, data->cbData);
  BYTE answer[4] = {};
  const bool done = SendAll(fd, head, sizeof(head)) && SendAll(fd, data->lpData, data->cbData) &&
                    ReceiveAll(fd, answer, sizeof(answer), kXxxOutsideAnswerTimeout);
  close(fd);
  if (!done) return 0;
  // The top byte is widened first: a BYTE promotes to int, where 0x80 << 24 would not fit.
  const DWORD word = answer[0] | answer[1] << 8 | answer[2] << 16 | static_cast<DWORD>(answer[3]) << 24;
  // Going through LONG keeps the sign on a 64-bit LRESULT: FF FF FF FF comes back as -1.
  return static_cast<LRESULT>(static_cast<LONG>(word));
}

namespace {

long g_PeerUidForTests = -1;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr int kListenRecordTimeout = 1000;

DWORD Word(const BYTE* in) {
  return in[0] | in[1] << 8 | in[2] << 16 | static_cast<DWORD>(in[3]) << 24;
}

}  // namespace

void XxxSetOutsidePeerUidForTests(long uid) { g_PeerUidForTests = uid; }

DWORD XxxListenAsOutsideWindow(LPCSTR className, int* listener) {
  if (listener == nullptr) return kErrorInvalidParameter;
  *listener = -1;
  const std::string path = XxxOutsideWindowPath(className);
  if (path.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path)) return kErrorFileNotFound;
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !Private(info)) return kErrorFileNotFound;
  // A socket left by an earlier run goes; anything else at the path stays.
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) return 5;  // ERROR_ACCESS_DENIED
    unlink(path.c_str());
  }
  // Non-blocking, so that accept4 in XxxPollOutsideWindow returns at once when no connection is
  // left.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return XxxWin32ErrorFromErrno(errno);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind creates the file with a mode that depends on the umask; chmod comes before listen, so no
  // peer can connect until the mode is set.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 8) != 0) {
    // Read before close and unlink, which may change errno.
    const DWORD error = XxxWin32ErrorFromErrno(errno);
    close(fd);
    unlink(path.c_str());
    return error;
  }
  *listener = fd;
  return 0;
}

int XxxPollOutsideWindow(int listener, PFNXXXOUTSIDERECEIVER receiver, void* context, PFNXXXOUTSIDEREFUSAL refusal) {
  if (listener < 0) return 0;
  int handed = 0;
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    int reason = 0;
    ucred peer = {};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) reason = 1;
    const long uid = g_PeerUidForTests >= 0 ? g_PeerUidForTests : static_cast<long>(peer.uid);
    if (reason == 0 && uid != static_cast<long>(geteuid())) reason = 1;
    // A finder's probe connects and closes without a record.
    if (reason == 0) {
      pollfd waiting = {fd, POLLIN, 0};
      char first = 0;
      // MSG_PEEK leaves the byte in place for the header read below. A result of 0 means the peer
      // closed, as FindWindowA does, and is neither counted nor refused.
      if (poll(&waiting, 1, kListenRecordTimeout) == 1 && recv(fd, &first, 1, MSG_PEEK) == 0) {
        close(fd);
        continue;
      }
    }
    BYTE head[8];
    std::vector<BYTE> bytes;
    if (reason == 0 && !ReceiveAll(fd, head, sizeof(head), kListenRecordTimeout)) reason = 3;
    // Checked before the buffer is sized, so a claimed length cannot make it grow past the limit.
    if (reason == 0 && Word(head + 4) > kXxxOutsideCopyDataLimit) reason = 2;
    if (reason == 0) {
      bytes.resize(Word(head + 4));
      if (!bytes.empty() && !ReceiveAll(fd, bytes.data(), bytes.size(), kListenRecordTimeout)) reason = 3;
    }
    if (reason != 0) {
      close(fd);
      if (refusal != nullptr) refusal(context, reason);
      continue;
    }
    const LRESULT answer =
        receiver != nullptr ? receiver(context, Word(head), bytes.data(), static_cast<DWORD>(bytes.size())) : 0;
    BYTE out[4];
    PutWord(out, static_cast<DWORD>(answer));
    // The result is not looked at: the receiver has had the record, so it counts even when the
    // sender has gone.
    SendAll(fd, out, sizeof(out));
    close(fd);
    ++handed;
  }
  return handed;
}

void XxxStopOutsideWindow(int listener, LPCSTR className) {
  if (listener < 0) return;
  close(listener);
  // The path is built afresh, so the class name and XDG_RUNTIME_DIR must be those used when
  // listening began.
  const std::string path = XxxOutsideWindowPath(className);
  if (!path.empty()) unlink(path.c_str());
}
