/*
 * Reads a whole file up to a size limit, replaces a file through CAtomicFile, and tests whether a
 * folder takes new files. These three answer false with a text in reason when an operation fails,
 * and leave reason alone on success.
 */
#include "game/SimulationFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "files/AtomicFile.h"

namespace {

// An errno of 0 is worded as an I/O error, so a failure never reads as success.
std::string SimErrnoText(int err) { return std::strerror(err != 0 ? err : EIO); }

// Holds off the file size limit's signal for its lifetime.
class CSimNoSizeSignal {
 public:
  // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of ending the
  // process. The setting is process-wide, not per thread.
  CSimNoSizeSignal() { m_Old = std::signal(SIGXFSZ, SIG_IGN); }
  ~CSimNoSizeSignal() {
    if (m_Old != SIG_ERR) std::signal(SIGXFSZ, m_Old);
  }
  CSimNoSizeSignal(const CSimNoSizeSignal&) = delete;
  CSimNoSizeSignal& operator=(const CSimNoSizeSignal&) = delete;

 private:
  void (*m_Old)(int);
};

}  // namespace

// Keeps the slash: "saves/a.txt" gives "saves/", and a bare "a.txt" gives "".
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
    // Asks for the old buffer to be released before the new one is taken, so that both need not be
    // held at once.
    bytes.clear();
    bytes.shrink_to_fit();
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    ok = true;
    while (done < bytes.size()) {
      // A read may return fewer bytes than asked, so the loop goes on from done. A 0 before the
      // measured size means the file shrank meanwhile.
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
  // A failed open leaves bytes as it was; the failures after it end here with bytes empty.
  if (!ok) bytes.clear();
  return ok;
}

bool SimReplaceFile(const std::string& path, const void* data, std::size_t size, std::string& reason) {
  // Declared before file so that it is destroyed after it, and the signal stays held off during
  // the file's cleanup.
  CSimNoSizeSignal hold;
  CAtomicFile file(path.c_str());
  try {
    // Write takes an int, so a larger size is refused before anything is opened.
    if (size > static_cast<std::size_t>(INT_MAX)) {
      reason = SimErrnoText(EFBIG);
      return false;
    }
    file.Open();
    file.GetStream()->Write(data, static_cast<int>(size));
    file.Commit();
  } catch (const CVrnFileException&) {
    reason = SimErrnoText(file.GetErrno());
    return false;
  }
  return true;
}

bool SimCheckFolderWritable(const std::string& folder, std::string& reason) {
  // An empty folder gets no slash, which would mean the root; the probe then lands in the current
  // directory.
  std::string probe = folder;
  if (!probe.empty() && probe.back() != '/') probe += '/';
  // A file is made beside a name no run writes, and removed again.
  probe += ".vorna-folder-check";
  CAtomicFile file(probe.c_str());
  CVrnFileException error;
  // TryOpen answers true on failure.
  if (file.TryOpen(error)) {
    reason = SimErrnoText(file.GetErrno());
    return false;
  }
  file.Discard();
  return true;
}
