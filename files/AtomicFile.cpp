#include "files/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "files/FileUtils.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {

constexpr size_t kStdioBuffer = 65536;
constexpr int kNameAttempts = 100;
// A writer that finds the file replaced after every wait gives up after
// this many; each wait is another writer's whole change.
constexpr int kLockAttempts = 10000;

std::atomic<unsigned> g_nextTemporary{0};

// The file that a replacement of the host path must replace: through a
// symbolic link, the file it points at, so that the link survives.
std::string ReplacedFile(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (realpath(host.c_str(), real) != nullptr) return real;
  }
  return host;
}

std::string FolderOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// A name for the next temporary file beside the target.
std::string TemporaryName(const std::string& host) {
  const std::string suffix = "." + std::to_string(getpid()) + "." + std::to_string(g_nextTemporary++) + ".tmp";
  const std::string folder = FolderOf(host);
  const std::string name = host.substr(folder.size());
  // A name near the length limit takes a short name of its own.
  if (name.size() + suffix.size() > NAME_MAX) return folder + "vorna" + suffix;
  return host + suffix;
}

// Puts the rename itself on disk; a folder that cannot be synced loses
// nothing that the rename did not already risk.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

CAtomicFile::CAtomicFile(const char* pszPath) : m_strPath(pszPath != nullptr ? pszPath : "") {}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::TryOpen(CVrnFileException& error) {
  Discard();
  m_iErrno = 0;
  auto fail = [&](int err) {
    m_iErrno = err;
    SetLastError(XxxWin32ErrorFromErrno(err));
    error.Set(VRN_E_FILE_CREATE, m_strPath.c_str());
    return true;
  };
  if (m_strPath.empty()) return fail(ENOENT);
  m_strHostTarget = ReplacedFile(XxxHostPath(m_strPath.c_str()));
  struct stat st;
  const bool exists = stat(m_strHostTarget.c_str(), &st) == 0;
  // A folder is never replaced, nor a file that may not be written.
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (exists && access(m_strHostTarget.c_str(), W_OK) != 0) return fail(errno);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = TemporaryName(m_strHostTarget);
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail(errno);
    }
    // The new file keeps the permissions of the one it replaces.
    if (exists) fchmod(fd, st.st_mode & 07777);
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      const int err = errno;
      close(fd);
      unlink(candidate.c_str());
      return fail(err);
    }
    std::setvbuf(file, nullptr, _IOFBF, kStdioBuffer);
    m_strTemporary = candidate;
    m_Stream.AttachFile(file, STREAM_WRITE, m_strPath.c_str());
    return false;
  }
  return fail(EEXIST);
}

void CAtomicFile::Open() {
  CVrnFileException error;
  if (TryOpen(error)) throw error;
}

void CAtomicFile::Commit() { Place(true); }

bool CAtomicFile::CommitNew() { return Place(false); }

void CAtomicFile::Finish() {
  int syncError = 0;
  int closeError = 0;
  if (m_Stream.IsOpen()) {
    try {
      m_Stream.Flush();
    } catch (...) {
      m_iErrno = m_Stream.GetWriteErrno();
      throw;
    }
    FILE* file = m_Stream.DetachFile();
    syncError = fsync(fileno(file)) != 0 ? errno : 0;
    closeError = std::fclose(file) != 0 ? errno : 0;
  } else {
    // The writer closed the stream when it was done (an archive closes
    // what it writes to), which wrote everything out: make it durable.
    const int fd = open(m_strTemporary.c_str(), O_RDONLY | O_CLOEXEC);
    syncError = fd < 0 || fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) close(fd);
  }
  m_iErrno = syncError != 0 ? syncError : closeError;
  if (syncError != 0) throw CVrnFileException(XxxFileWriteErrorFromErrno(syncError), m_strPath.c_str());
  if (closeError != 0) {
    SetLastError(XxxWin32ErrorFromErrno(closeError));
    throw CVrnFileException(VRN_E_FILE_CLOSE, m_strPath.c_str());
  }
}

bool CAtomicFile::Place(bool bReplace) {
  if (m_strTemporary.empty()) throw CVrnFileException(VRN_E_FILE_WRITE, m_strPath.c_str());
  const char* temporary = m_strTemporary.c_str();
  const char* target = m_strHostTarget.c_str();
  try {
    Finish();
    int error = 0;
    if (bReplace) {
      if (std::rename(temporary, target) != 0) error = errno;
    } else if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) != 0) {
      error = errno;
      // A file system without that kind of rename: a second name made for
      // the new file fails the same way when the target is there.
      if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        error = link(temporary, target) == 0 ? 0 : errno;
        if (error == 0) {
          unlink(temporary);
        } else if (error == EPERM || error == ENOTSUP) {
          // Nor a second name: replaced as Commit does.
          error = std::rename(temporary, target) == 0 ? 0 : errno;
        }
      }
      if (error == EEXIST) {
        struct stat st;
        if (stat(target, &st) == 0 || errno != ENOENT) {
          Discard();
          return false;
        }
        // Only a symbolic link that leads nowhere is there: it is replaced,
        // as Commit replaces it.
        error = std::rename(temporary, target) == 0 ? 0 : errno;
      }
    }
    if (error != 0) {
      m_iErrno = error;
      throw CVrnFileException(XxxFileWriteErrorFromErrno(error), m_strPath.c_str());
    }
  } catch (...) {
    Discard();
    throw;
  }
  m_strTemporary.clear();
  SyncFolder(FolderOf(m_strHostTarget));
  return true;
}

void CAtomicFile::Discard() {
  FILE* file = m_Stream.DetachFile();
  if (file != nullptr) std::fclose(file);
  if (!m_strTemporary.empty()) unlink(m_strTemporary.c_str());
  m_strTemporary.clear();
}

void XxxWriteFileAtomic(const char* pszPath, const void* pData, int iSize) {
  CAtomicFile file(pszPath);
  file.Open();
  file.GetStream()->Write(pData, iSize);
  file.Commit();
}

SFileVersion XxxFileVersionOf(int fd) {
  SFileVersion version;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return version;
  version.bExists = true;
  version.device = st.st_dev;
  version.inode = st.st_ino;
  version.size = st.st_size;
  version.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return version;
}

CFileReplaceLock::CFileReplaceLock(const char* pszPath) : m_strPath(pszPath != nullptr ? pszPath : "") {}

bool CFileReplaceLock::Acquire() {
  Release();
  auto fail = [&](int err) {
    SetLastError(XxxWin32ErrorFromErrno(err));
    throw CVrnFileException(VRN_E_FILE_OPEN, m_strPath.c_str());
  };
  if (m_strPath.empty()) return false;
  const std::string host = XxxHostPath(m_strPath.c_str());
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return false;
      fail(errno);
    }
    struct stat held;
    // Only a file is locked; a folder or a device at the path is left to
    // the writer to refuse.
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      return false;
    }
    while (flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      fail(err);
    }
    struct stat now;
    if (stat(host.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      m_fd = fd;
      m_version = XxxFileVersionOf(fd);
      return true;
    }
    // Replaced or removed while this writer waited: the lock is taken again
    // on whatever is at the path now.
    close(fd);
  }
  fail(EAGAIN);
  return false;
}

void CFileReplaceLock::Release() {
  if (m_fd < 0) return;
  // Given back explicitly: a copy of the descriptor that a reader keeps
  // would otherwise keep the lock held.
  flock(m_fd, LOCK_UN);
  close(m_fd);
  m_fd = -1;
  m_version = SFileVersion{};
}
