#include "platform/win32/Win32InstanceLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Win32Error.h"

namespace {

DWORD LockErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_INVALID_FUNCTION;
  }
}

std::string LockHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The folder of the lock files; cache folders are made when missing.
std::string LockFolder(bool create) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  std::string folder;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') {
    folder = cache;
  } else {
    const std::string home = LockHomeFolder();
    if (home.empty()) return "";
    folder = home + "/.cache";
  }
  if (create) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
      if (pos == folder.size() || folder[pos] == '/') mkdir(folder.substr(0, pos).c_str(), 0700);
    }
  }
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
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return LockErrorOfErrno(errno);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : LockErrorOfErrno(error);
  }
  *handle = fd;
  return ERROR_SUCCESS;
}

void XxxReleaseInstanceLock(int handle) {
  if (handle >= 0) close(handle);
}
