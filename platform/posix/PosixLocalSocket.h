// Private local stream sockets: a listening socket in a folder only this
// user can enter, non-blocking connections to it, the peer's user id, and
// plain byte reads and writes. Every call answers with its own result and
// never ends the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// The user's runtime folder for private sockets: XDG_RUNTIME_DIR when it is
// an absolute path to a folder of this user closed to the group and to
// others; otherwise the folder "vorna-runtime" under the user's cache folder
// (XDG_CACHE_HOME, else ~/.cache), made with mode 0700 when missing and
// taken only when it is this user's and closed to others. Empty when no
// such folder can be had.
std::string XxxPrivateRuntimeFolder();

// The outcomes of the calls below.
enum EXxxLocalResult : int {
  eXxxLocalOk = 0,
  // Nothing to take now (a non-blocking call would wait).
  eXxxLocalWouldBlock = 1,
  // The peer closed its side (reads).
  eXxxLocalClosed = 2,
  // The path is too long for a socket address, names something that is
  // not a socket, or another listener answers on it.
  eXxxLocalBadPath = 3,
  // Any other failure of the system's call.
  eXxxLocalFailed = 4,
};

// A non-blocking listening stream socket at path, mode 0600. A socket left
// at the path by an earlier run of this user that no one answers on is
// removed first; anything else at the path is left alone (eXxxLocalBadPath).
EXxxLocalResult XxxListenLocal(const std::string& path, int* listener);
// Takes one waiting connection (made non-blocking) and its peer's user id.
EXxxLocalResult XxxAcceptLocal(int listener, int* connection, uid_t* peerUser);
// Up to size bytes; *got the number read (eXxxLocalOk only).
EXxxLocalResult XxxReceiveLocal(int connection, void* buffer, std::size_t size, std::size_t* got);
// All size bytes, waiting at most timeoutMs for room while the peer does
// not read; eXxxLocalFailed when they cannot all be written.
EXxxLocalResult XxxSendLocal(int connection, const void* data, std::size_t size, int timeoutMs);
// Closes a socket (nothing for -1); a listener's path is removed when given.
void XxxCloseLocal(int socket, const std::string& path = std::string());
// A connected pair of non-blocking stream sockets.
EXxxLocalResult XxxLocalPair(int sockets[2]);
// The user id the program runs as (the one its peers must have).
uid_t XxxLocalUser();
