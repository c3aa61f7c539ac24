#include "files/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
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
  auto fail = [&](int err) {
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

void CAtomicFile::Commit() {
  if (m_strTemporary.empty()) throw CVrnFileException(VRN_E_FILE_WRITE, m_strPath.c_str());
  try {
    int syncError = 0;
    int closeError = 0;
    if (m_Stream.IsOpen()) {
      m_Stream.Flush();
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
    if (syncError != 0) throw CVrnFileException(XxxFileWriteErrorFromErrno(syncError), m_strPath.c_str());
    if (closeError != 0) {
      SetLastError(XxxWin32ErrorFromErrno(closeError));
      throw CVrnFileException(VRN_E_FILE_CLOSE, m_strPath.c_str());
    }
    if (std::rename(m_strTemporary.c_str(), m_strHostTarget.c_str()) != 0) {
      throw CVrnFileException(XxxFileWriteErrorFromErrno(errno), m_strPath.c_str());
    }
  } catch (...) {
    Discard();
    throw;
  }
  m_strTemporary.clear();
  SyncFolder(FolderOf(m_strHostTarget));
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
