#include "platform/win32/Win32FileSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {

// Like the file layer's mapping, but an existing name is reported the way
// CreateDirectory and MoveFile report it.
DWORD ErrorFromErrno(int err) {
  return err == EEXIST ? ERROR_ALREADY_EXISTS : XxxWin32ErrorFromErrno(err);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL FailErrno() { return Fail(ErrorFromErrno(errno)); }

std::string ResolvePath(const char* path) {
  std::string linuxPath;
  XxxResolvePath(path, &linuxPath);
  return linuxPath;
}

// The error of a path that does not exist: file not found when its folder
// exists, path not found otherwise.
DWORD MissingError(const std::string& linuxPath) {
  size_t slash = linuxPath.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : linuxPath.substr(0, slash + 1);
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

bool ValidPath(LPCSTR path) { return path != nullptr && path[0] != '\0'; }

// '*' any run of characters, '?' one character, letters without case. A
// pattern "*.*" matches names without a dot too.
bool MatchName(const char* name, const char* pattern) {
  if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    char p = *pattern;
    char n = *name;
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
    if (n >= 'A' && n <= 'Z') n = static_cast<char>(n - 'A' + 'a');
    if (p == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (p != '\0' && (p == '?' || p == n)) {
      ++pattern;
      ++name;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FILETIME FileTimeOf(const timespec& ts) {
  // 100-ns units since 1 January 1601.
  ULONGLONG value = (static_cast<ULONGLONG>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                    static_cast<ULONGLONG>(ts.tv_nsec) / 100u;
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

DWORD AttributesOf(const struct stat& st, const char* name) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  }
  return attributes;
}

struct Search {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

std::mutex g_searchLock;
std::set<Search*> g_searches;

const char* FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool CopyContents(const std::string& from, const std::string& to, bool failIfExists) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool statOk = fstat(in, &st) == 0;
  if (!statOk || S_ISDIR(st.st_mode)) {
    int e = statOk ? EACCES : errno;
    close(in);
    errno = e;
    return false;
  }
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
  int out = open(to.c_str(), flags, st.st_mode & 0777);
  if (out < 0) {
    int e = errno;
    close(in);
    errno = e;
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  int e = errno;
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  errno = e;
  return ok;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  if (!ValidPath(pattern) || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string text(pattern);
  size_t sep = text.find_last_of("\\/");
  std::string folderText = sep == std::string::npos ? "." : text.substr(0, sep + 1);
  std::string namePattern = sep == std::string::npos ? text : text.substr(sep + 1);
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder = ResolvePath(folderText.c_str());
  if (folder.empty() || folder.back() != '/') folder += '/';
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<Search>();
  bool sawDot = false;
  bool sawDotDot = false;
  auto add = [&](const char* name) {
    size_t length = std::strlen(name);
    if (length >= MAX_PATH || !MatchName(name, namePattern.c_str())) return;
    std::string full = folder + name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return;
    WIN32_FIND_DATAA entry{};
    entry.dwFileAttributes = AttributesOf(st, name);
    entry.ftCreationTime = FileTimeOf(st.st_ctim);
    entry.ftLastAccessTime = FileTimeOf(st.st_atim);
    entry.ftLastWriteTime = FileTimeOf(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
      ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
      entry.nFileSizeHigh = static_cast<DWORD>(size >> 32);
      entry.nFileSizeLow = static_cast<DWORD>(size);
    }
    std::memcpy(entry.cFileName, name, length + 1);
    search->entries.push_back(entry);
  };
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0) sawDot = true;
    if (std::strcmp(e->d_name, "..") == 0) sawDotDot = true;
    add(e->d_name);
  }
  closedir(dir);
  if (!sawDot) add(".");
  if (!sawDotDot) add("..");
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->entries[0];
  search->next = 1;
  Search* raw = search.release();
  {
    std::lock_guard<std::mutex> guard(g_searchLock);
    g_searches.insert(raw);
  }
  SetLastError(ERROR_SUCCESS);
  return raw;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  std::lock_guard<std::mutex> guard(g_searchLock);
  Search* search = static_cast<Search*>(handle);
  if (g_searches.count(search) == 0) return Fail(ERROR_INVALID_HANDLE);
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (search->next >= search->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_searchLock);
  Search* search = static_cast<Search*>(handle);
  if (g_searches.erase(search) == 0) return Fail(ERROR_INVALID_HANDLE);
  delete search;
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  if (!ValidPath(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string resolved = ResolvePath(path);
  struct stat st;
  if (stat(resolved.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(resolved) : ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st, FileNameOf(resolved));
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  if (!ValidPath(path)) return Fail(ERROR_INVALID_PARAMETER);
  std::string resolved = ResolvePath(path);
  struct stat st;
  if (stat(resolved.c_str(), &st) != 0) {
    return Fail(errno == ENOENT ? MissingError(resolved) : ErrorFromErrno(errno));
  }
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? (mode & ~static_cast<mode_t>(0222))
                                                    : (mode | S_IWUSR);
  if (chmod(resolved.c_str(), mode) != 0) return FailErrno();
  return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR destination, BOOL failIfExists) {
  if (!ValidPath(existing) || !ValidPath(destination)) return Fail(ERROR_INVALID_PARAMETER);
  std::string from = ResolvePath(existing);
  std::string to = ResolvePath(destination);
  struct stat st;
  if (stat(from.c_str(), &st) != 0) {
    return Fail(errno == ENOENT ? MissingError(from) : ErrorFromErrno(errno));
  }
  struct stat target;
  if (stat(to.c_str(), &target) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(target.st_mode) || (target.st_mode & S_IWUSR) == 0) return Fail(ERROR_ACCESS_DENIED);
    if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
      return Fail(ERROR_SHARING_VIOLATION);  // copying a file onto itself
    }
  }
  if (!CopyContents(from, to, failIfExists != FALSE)) {
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno();
  }
  return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR destination) {
  if (!ValidPath(existing) || !ValidPath(destination)) return Fail(ERROR_INVALID_PARAMETER);
  std::string from = ResolvePath(existing);
  std::string to = ResolvePath(destination);
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) {
    return Fail(errno == ENOENT ? MissingError(from) : ErrorFromErrno(errno));
  }
  struct stat target;
  if (lstat(to.c_str(), &target) == 0) {
    // A rename that only changes the case of the same entry is allowed.
    if (!(target.st_dev == st.st_dev && target.st_ino == st.st_ino)) {
      return Fail(ERROR_ALREADY_EXISTS);
    }
  }
  if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
  if (errno != EXDEV || S_ISDIR(st.st_mode)) {
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno();
  }
  if (!CopyContents(from, to, true)) return FailErrno();
  if (unlink(from.c_str()) != 0) {
    DWORD error = ErrorFromErrno(errno);
    unlink(to.c_str());
    return Fail(error);
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  if (!ValidPath(path)) return Fail(ERROR_INVALID_PARAMETER);
  std::string resolved = ResolvePath(path);
  struct stat st;
  if (lstat(resolved.c_str(), &st) != 0) {
    return Fail(errno == ENOENT ? MissingError(resolved) : ErrorFromErrno(errno));
  }
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(resolved.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security) {
  if (!ValidPath(path)) return Fail(ERROR_INVALID_PARAMETER);
  std::string resolved = ResolvePath(path);
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  if (mkdir(resolved.c_str(), 0777) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno();
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (!ValidPath(path)) return Fail(ERROR_INVALID_PARAMETER);
  std::string resolved = ResolvePath(path);
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  struct stat st;
  if (lstat(resolved.c_str(), &st) != 0) {
    return Fail(errno == ENOENT ? MissingError(resolved) : ErrorFromErrno(errno));
  }
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (rmdir(resolved.c_str()) != 0) {
    if (errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    return FailErrno();
  }
  return TRUE;
}
