/*
 * Admits one process per name by holding an flock on a file and storing the holder's process id in
 * it as text. Taking the lock, building its path and reading the holder go through the same name
 * check and folder choice, so they meet at the same file. The winner keeps the descriptor open for
 * as long as it wants the lock; a later start gets ERROR_ALREADY_EXISTS and can read the id and
 * signal that process. Closing the descriptor gives up the lock, while the file stays in place.
 */
#include "platform/win32/Win32InstanceLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32ProcessSignals.h"
#include "platform/win32/Win32UserFolders.h"

namespace {

// The lock file's folder is missing when its open finds no such file.
DWORD LockErrorOfErrno(int error) { return error == ENOENT ? ERROR_PATH_NOT_FOUND : XxxWin32ErrorFromErrno(error); }

// The folder of the lock files; cache folders are made when missing.
std::string LockFolder(bool create) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute path counts: a relative one would depend on the current folder, and two
  // starts could lock different files.
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  const std::string folder = XxxXdgFolder("XDG_CACHE_HOME", ".cache");
  if (create && !folder.empty()) XxxMakeFolders(folder, 0700);
  return folder;
}

bool ValidLockName(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > 200) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

}  // namespace

DWORD XxxInstanceLockPath(const char* name, char* buffer, DWORD size) {
  if (!ValidLockName(name) || buffer == nullptr || size == 0) return 0;
  const std::string folder = LockFolder(false);
  if (folder.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  const std::string path = folder + "/" + name + ".lock";
  // The terminator counts: a path of 20 characters needs a size of 21, and with 20 the buffer is
  // left untouched.
  if (path.size() + 1 > size) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

DWORD XxxTakeInstanceLock(const char* name, int* handle) {
  if (handle == nullptr) return ERROR_INVALID_PARAMETER;
  *handle = -1;
  if (!ValidLockName(name)) return ERROR_INVALID_PARAMETER;
  const std::string folder = LockFolder(true);
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  const std::string path = folder + "/" + name + ".lock";
  // O_CLOEXEC matters because an flock belongs to the open file description: a started program
  // that inherited it would keep the lock held after this process ends. O_TRUNC is left out
  // because the lock is not won yet, and it would wipe the id of the present holder.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return LockErrorOfErrno(errno);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved first, because close may change errno.
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : LockErrorOfErrno(error);
  }
  // The holder's id for a second start; the lock is held whatever the
  // write gives.
  char id[24];
  const int length = std::snprintf(id, sizeof(id), "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0 && length > 0) (void)!pwrite(fd, id, static_cast<size_t>(length), 0);
  *handle = fd;
  return ERROR_SUCCESS;
}

DWORD XxxInstanceLockHolder(const char* name) {
  char path[4096];
  if (XxxInstanceLockPath(name, path, sizeof(path)) == 0) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[24] = {};
  // At most 23 bytes are read into the zeroed array, so the text stays terminated for strtol.
  const ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
  close(fd);
  if (length <= 0) return 0;
  char* end = nullptr;
  const long id = std::strtol(text, &end, 10);
  // kill takes 0 and negative numbers as process groups, so only ids that stay positive as a pid_t
  // may pass.
  if (end == text || id <= 0 || id > 0x7FFFFFFFL) return 0;
  return static_cast<DWORD>(id);
}

DWORD XxxAskInstanceLockHolderToShow(const char* name, DWORD* pid) {
  if (pid != nullptr) *pid = 0;
  const DWORD holder = XxxInstanceLockHolder(name);
  if (holder == 0) return ERROR_FILE_NOT_FOUND;
  if (pid != nullptr) *pid = holder;
  // The same program file: only it answers the request instead of ending.
  struct stat own{};
  struct stat other{};
  const std::string exe = "/proc/" + std::to_string(holder) + "/exe";
  // Device and inode together identify a file, so a program started through another path or a link
  // still matches.
  if (stat("/proc/self/exe", &own) != 0 || stat(exe.c_str(), &other) != 0 || own.st_dev != other.st_dev ||
      own.st_ino != other.st_ino) {
    return ERROR_ACCESS_DENIED;
  }
  if (kill(static_cast<pid_t>(holder), kXxxShowRequestSignal) != 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

void XxxReleaseInstanceLock(int handle) {
  if (handle >= 0) close(handle);
}
