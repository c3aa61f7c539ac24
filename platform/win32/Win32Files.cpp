#include "platform/win32/Win32Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Handles.h"

namespace {

class CXxxFileObject : public CXxxKernelObject {
 public:
  CXxxFileObject(int fd, DWORD access) : CXxxKernelObject(EXxxObjectType::File), m_iFd(fd), m_dwAccess(access) {}
  ~CXxxFileObject() override { close(m_iFd); }
  int m_iFd;
  DWORD m_dwAccess;
};

std::shared_ptr<CXxxFileObject> FindFile(HANDLE file) {
  return XxxFindHandleOf<CXxxFileObject>(file, EXxxObjectType::File);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of folder that matches name without regard to case, or "".
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::string();
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool XxxResolvePath(LPCSTR path, std::string* linuxPath) {
  linuxPath->clear();
  if (path == nullptr || *path == '\0') return false;
  std::string result;
  std::size_t i = 0;
  if (path[0] == '\\' || path[0] == '/') {
    result = "/";
    while (path[i] == '\\' || path[i] == '/') ++i;
  }
  bool matching = true;  // every component so far exists
  bool first = true;
  while (path[i] != '\0') {
    std::size_t end = i;
    while (path[end] != '\0' && path[end] != '\\' && path[end] != '/') ++end;
    std::string component(path + i, end - i);
    i = end;
    while (path[i] == '\\' || path[i] == '/') ++i;
    if (component.empty()) continue;
    std::string folder = result;
    if (!first && result != "/") result += '/';
    first = false;
    if (matching && component != "." && component != "..") {
      std::string exact = result + component;
      if (!Exists(exact)) {
        std::string other = FindNoCase(folder, component);
        if (!other.empty()) {
          component = other;
        } else {
          matching = false;
        }
      }
    }
    result += component;
  }
  // A trailing separator is kept: "Saves\" names a folder.
  std::size_t length = std::char_traits<char>::length(path);
  if ((path[length - 1] == '\\' || path[length - 1] == '/') && result.back() != '/') result += '/';
  *linuxPath = result;
  return matching && Exists(result);
}

DWORD XxxWin32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_INVALID_FUNCTION;
  }
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE) {
  if (name == nullptr || *name == '\0' || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(name == nullptr || *name == '\0' ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  bool existed = XxxResolvePath(name, &path);
  int flags = O_CLOEXEC;
  bool reading = (access & GENERIC_READ) != 0;
  bool writing = (access & GENERIC_WRITE) != 0;
  flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!writing) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: break;
  }
  int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) {
    int error = errno;
    // A missing folder on the way is "path not found", a missing last
    // component "file not found".
    if (error == ENOENT) {
      std::size_t slash = path.find_last_of('/');
      std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
      SetLastError(Exists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    } else {
      SetLastError(XxxWin32ErrorFromErrno(error));
    }
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = XxxAddHandle(std::make_shared<CXxxFileObject>(fd, access));
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, OVERLAPPED* overlapped) {
  if (read != nullptr) *read = 0;
  std::shared_ptr<CXxxFileObject> object = FindFile(file);
  if (object == nullptr) return FALSE;
  if (overlapped != nullptr || (buffer == nullptr && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((object->m_dwAccess & GENERIC_READ) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::read(object->m_iFd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(XxxWin32ErrorFromErrno(errno));
      if (read != nullptr) *read = done;
      return FALSE;
    }
    if (n == 0) break;  // end of file: a short read that succeeds
    done += static_cast<DWORD>(n);
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED* overlapped) {
  if (written != nullptr) *written = 0;
  std::shared_ptr<CXxxFileObject> object = FindFile(file);
  if (object == nullptr) return FALSE;
  if (overlapped != nullptr || (buffer == nullptr && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((object->m_dwAccess & GENERIC_WRITE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::write(object->m_iFd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(n == 0 ? ERROR_DISK_FULL : XxxWin32ErrorFromErrno(errno));
      if (written != nullptr) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  std::shared_ptr<CXxxFileObject> object = FindFile(file);
  if (object == nullptr) return INVALID_FILE_SIZE;
  struct stat info;
  if (fstat(object->m_iFd, &info) != 0) {
    SetLastError(XxxWin32ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  ULONGLONG size = static_cast<ULONGLONG>(info.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  // A size whose low half is INVALID_FILE_SIZE is told apart by the last error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  std::shared_ptr<CXxxFileObject> object = FindFile(file);
  if (object == nullptr) return INVALID_SET_FILE_POINTER;
  // Without distanceHigh the distance is a signed 32-bit value.
  LONGLONG move = distanceHigh != nullptr
                      ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                              static_cast<DWORD>(distance))
                      : static_cast<LONGLONG>(distance);
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t base = 0;
  if (whence != SEEK_SET) {
    base = whence == SEEK_CUR ? lseek(object->m_iFd, 0, SEEK_CUR) : lseek(object->m_iFd, 0, SEEK_END);
    if (base < 0) {
      SetLastError(XxxWin32ErrorFromErrno(errno));
      return INVALID_SET_FILE_POINTER;
    }
  }
  if ((move < 0 && base + move < 0) || (move > 0 && base > LLONG_MAX - move)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(object->m_iFd, base + move, SEEK_SET);
  if (position < 0) {
    SetLastError(XxxWin32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}
