#include "game/SimulationFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

std::string SimErrnoText(int err) { return std::strerror(err != 0 ? err : EIO); }

std::atomic<unsigned> g_nSimTemporary{0};

// A name beside the path that no other writer takes: the process and a
// running number.
std::string SimTemporaryBeside(const std::string& path) {
  const std::string folder = SimFolderOf(path);
  return folder + ".vorna-" + std::to_string(getpid()) + "-" + std::to_string(g_nSimTemporary++) + ".tmp";
}

// Holds off the file size limit's signal for its lifetime.
class CSimNoSizeSignal {
 public:
  CSimNoSizeSignal() { m_Old = std::signal(SIGXFSZ, SIG_IGN); }
  ~CSimNoSizeSignal() {
    if (m_Old != SIG_ERR) std::signal(SIGXFSZ, m_Old);
  }
  CSimNoSizeSignal(const CSimNoSizeSignal&) = delete;
  CSimNoSizeSignal& operator=(const CSimNoSizeSignal&) = delete;

 private:
  void (*m_Old)(int);
};

// Writes everything to the descriptor; 0 or the errno of the failure.
int SimWriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, p, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    p += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

std::string SimFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SimReadWholeFile(const std::string& path, std::size_t limit, std::vector<BYTE>& bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = SimErrnoText(errno);
    return false;
  }
  struct stat st;
  bool ok = false;
  if (fstat(fd, &st) != 0) {
    reason = SimErrnoText(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = SimErrnoText(EISDIR);
  } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
    reason = "larger than " + std::to_string(limit) + " bytes";
  } else {
    bytes.clear();
    bytes.shrink_to_fit();
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    ok = true;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        reason = got < 0 ? SimErrnoText(errno) : "the file ended early";
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(got);
    }
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool SimReplaceFile(const std::string& path, const void* data, std::size_t size, std::string& reason) {
  CSimNoSizeSignal hold;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    reason = SimErrnoText(EISDIR);
    return false;
  }
  const std::string temporary = SimTemporaryBeside(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = SimErrnoText(errno);
    return false;
  }
  int err = SimWriteAll(fd, data, size);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    reason = SimErrnoText(err);
    return false;
  }
  return true;
}

bool SimCheckFolderWritable(const std::string& folder, std::string& reason) {
  std::string named = folder;
  if (!named.empty() && named.back() != '/') named += '/';
  struct stat st;
  if (!named.empty() && ::stat(named.c_str(), &st) != 0) {
    reason = SimErrnoText(errno);
    return false;
  }
  const std::string probe = SimTemporaryBeside(named);
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = SimErrnoText(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}
