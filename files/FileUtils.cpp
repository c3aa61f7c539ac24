/*
 * Turns program paths into host paths and carries out file operations on them, next to pure text
 * helpers for path parts, comparison and wildcards. Functions that touch the disk pass their paths
 * through XxxHostPath first, while the text helpers work on the program path as given.
 * CopyFileForced joins a CFileStream to a CAtomicFile, and CreateBackupFile scans a folder with
 * CBackupScanner, deletes the oldest backups and then renames the file. Failures come back as a
 * result with the thread's last error set, or as a CVrnFileException, depending on the function.
 */
#include "files/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <vector>

#include "core/containers/XxxString.h"
#include "files/AtomicFile.h"
#include "files/DirectoryScanner.h"
#include "files/FileStream.h"
#include "files/VrnFileException.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {

// Folds the ASCII letters A to Z and leaves other bytes alone, so comparisons do not depend on the
// locale.
inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline bool CharsEqual(char a, char b, bool bCaseSensitive) {
  return a == b || (!bCaseSensitive && Fold(a) == Fold(b));
}

int LastSeparator(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string XxxHostPath(const char* pszPath) {
  std::string host;
  XxxResolvePath(pszPath, &host);
  return host;
}

bool FileExists(const char* pszPath) {
  struct stat st;
  // Whatever exists and is not a folder counts as a file; a path that stat cannot reach gives
  // false.
  return stat(XxxHostPath(pszPath).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const char* pszPath) {
  std::string host = XxxHostPath(pszPath);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateFoldersForPath(const char* pszPath) {
  char buffer[MAX_PATH];
  std::snprintf(buffer, sizeof(buffer), "%s", pszPath != nullptr ? pszPath : "");
  // Separators are made uniform first, so that one search for the last backslash finds the end of
  // the folder part.
  for (char* p = buffer; *p; ++p) {
    if (*p == '/') *p = '\\';
  }
  char* last = std::strrchr(buffer, '\\');
  if (last == nullptr) return;
  *last = '\0';
  if (DirectoryExists(buffer)) return;
  *last = '\\';
  // Each separator is replaced by a terminator in turn, which makes the buffer one folder longer
  // per pass: "a\b\c.txt" creates "a" and then "a\b". The result of mkdir is not looked at, since
  // leading folders often exist already; a caller notices a missing folder when it opens the file.
  for (char* p = buffer; p <= last; ++p) {
    if (*p != '\\') continue;
    if (p == buffer) continue;  // the root itself
    *p = '\0';
    mkdir(XxxHostPath(buffer).c_str(), 0777);
    *p = '\\';
  }
}

int MoveFileTo(const char* pszNewPath, const char* pszExistingPath) {
  // The new path is the first parameter here but the second argument of rename. An existing file
  // at the new path is replaced, as POSIX rename does.
  if (std::rename(XxxHostPath(pszExistingPath).c_str(), XxxHostPath(pszNewPath).c_str()) == 0) return 1;
  SetLastError(XxxWin32ErrorFromErrno(errno));
  return 0;
}

void DeleteFileForced(const char* pszPath) {
  std::string host = XxxHostPath(pszPath);
  if (unlink(host.c_str()) == 0) return;
  if (errno == EACCES || errno == EPERM) {
    // A read-only file: make it writable and try once more.
    chmod(host.c_str(), 0666);
    if (unlink(host.c_str()) == 0) return;
  }
  // errno belongs to the last unlink, so after a retry the second attempt's reason is stored.
  SetLastError(XxxWin32ErrorFromErrno(errno));
  throw CVrnFileException(VRN_E_FILE_DELETE, pszPath);
}

void CopyFileForced(const char* pszNewPath, const char* pszSourcePath) {
  CreateFoldersForPath(pszNewPath);
  CFileStream source(pszSourcePath);
  // The target is replaced in one step, so a failed copy leaves it whole
  // (and a copy onto the source itself leaves the source as it was).
  CAtomicFile target(pszNewPath);
  CVrnFileException error;
  try {
    if (source.TryOpen(STREAM_READ, error)) throw error;
    target.Open();
    source.CopyTo(target.GetStream(), -1);
    target.Commit();
  } catch (CVrnFileException&) {
    // Any file error, whether from opening, copying or committing, is reported as one copy failure
    // that names the source, even if the target caused it.
    throw CVrnFileException(VRN_E_FILE_COPY, pszSourcePath);
  }
}

std::string GetPathDirectory(const char* pszPath) {
  std::string path = pszPath != nullptr ? pszPath : "";
  int at = LastSeparator(path);
  // The trailing separator stays in the result: "data\a.txt" gives "data\". A path without a
  // separator gives an empty string.
  return at < 0 ? std::string() : path.substr(0, static_cast<size_t>(at) + 1);
}

std::string GetPathFileName(const char* pszPath) {
  std::string path = pszPath != nullptr ? pszPath : "";
  int at = LastSeparator(path);
  return at < 0 ? std::string() : path.substr(static_cast<size_t>(at) + 1);
}

std::string GetPathExtension(const char* pszPath) {
  std::string path = pszPath != nullptr ? pszPath : "";
  size_t at = path.rfind('.');
  return at == std::string::npos ? std::string() : path.substr(at);
}

std::string RemovePathExtension(const char* pszPath) {
  std::string path = pszPath != nullptr ? pszPath : "";
  size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder name, so "a.b\c" is returned unchanged,
  // while "a.b\c.txt" becomes "a.b\c".
  if (dot == std::string::npos || static_cast<int>(dot) < LastSeparator(path)) return path;
  return path.substr(0, dot);
}

bool PathsEqual(const char* pszFirst, int iFirstLength, const char* pszSecond, int iSecondLength) {
  if (iFirstLength != iSecondLength) return false;
  for (int i = 0; i < iFirstLength; ++i) {
    // Slashes and backslashes count as equal and letter case is ignored, so "Data/A.txt" equals
    // "data\a.TXT".
    char a = pszFirst[i] == '/' ? '\\' : Fold(pszFirst[i]);
    char b = pszSecond[i] == '/' ? '\\' : Fold(pszSecond[i]);
    if (a != b) return false;
  }
  return true;
}

bool WildcardMatch(const char* pszText, int iTextLength, const char* pszPattern, int iPatternLength,
                   bool bCaseSensitive) {
  int t = 0;
  int p = 0;
  // Leading part, up to the first star.
  while (t < iTextLength && p < iPatternLength && pszPattern[p] != '*') {
    if (pszPattern[p] != '?' && !CharsEqual(pszPattern[p], pszText[t], bCaseSensitive)) return false;
    ++t;
    ++p;
  }
  // From here on the last star is remembered, with the pattern position after it and the next text
  // position to retry from. For "a*b" against "axxb" the "b" is tried at text positions 1, 2 and 3
  // and matches at 3. Going back to the latest star alone is enough, because an earlier star could
  // gain nothing by taking more.
  int starPattern = -1;
  int starText = 0;
  while (t < iTextLength) {
    if (p < iPatternLength && pszPattern[p] == '*') {
      if (p + 1 == iPatternLength) return true;
      starPattern = ++p;
      starText = t + 1;
    } else if (p < iPatternLength && (pszPattern[p] == '?' || CharsEqual(pszPattern[p], pszText[t], bCaseSensitive))) {
      ++p;
      ++t;
    } else {
      if (starPattern < 0) return false;
      p = starPattern;
      t = starText++;
    }
  }
  while (p < iPatternLength && pszPattern[p] == '*') ++p;
  return p == iPatternLength;
}

namespace {

// Collects the numbered backups of one file in one folder, sorted by number.
class CBackupScanner : public CDirectoryScanner {
 public:
  CBackupScanner(const char* pszFolder, const char* pszPrefix) : CDirectoryScanner(pszFolder), m_strPrefix(pszPrefix) {}

  void OnFile(const CXxxString& relativeFolder, const WIN32_FIND_DATAA& data) override {
    const char* name = data.cFileName;
    size_t length = std::strlen(name);
    size_t prefix = static_cast<size_t>(m_strPrefix.GetLength());
    // A backup name needs the prefix, at least one digit and the four characters of ".bkp"; the
    // check also keeps the later index arithmetic from running below zero.
    if (length < prefix + 1 + 4) return;
    if (strncasecmp(name, m_strPrefix, prefix) != 0 || strcasecmp(name + length - 4, ".bkp") != 0) return;
    long long number = 0;
    for (size_t i = prefix; i < length - 4; ++i) {
      if (name[i] < '0' || name[i] > '9') return;
      number = number * 10 + (name[i] - '0');
      // Stopping past 0x7FFFFFFF keeps the number within an int and the 64-bit running value from
      // overflowing on long digit runs.
      if (number > 0x7FFFFFFF) return;
    }
    if (number == 0) return;
    SBackup backup{static_cast<int>(number), CXxxString(GetRoot())};
    backup.strPath.Append(name, static_cast<int>(length));
    auto at = m_backups.begin();
    while (at != m_backups.end() && at->iNumber <= backup.iNumber) ++at;
    m_backups.insert(at, backup);
  }
  bool OnFolder(const CXxxString& relativeFolder, const WIN32_FIND_DATAA& data) override { return false; }

  struct SBackup {
    int iNumber;
    CXxxString strPath;
  };
  std::vector<SBackup> m_backups;

 private:
  CXxxString m_strPrefix;
};

}  // namespace

bool CreateBackupFile(const char* pszPath, int iKeep) {
  if (iKeep < 1 || !FileExists(pszPath)) return false;
  std::string path = pszPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return false;
  std::string folder = path.substr(0, slash + 1);
  std::string prefix = path.substr(slash + 1) + ".";
  CBackupScanner scanner(folder.c_str(), prefix.c_str());
  try {
    scanner.Scan();
  } catch (CVrnFileException&) {
    return false;
  }
  int found = static_cast<int>(scanner.m_backups.size());
  // One place is left for the new backup: with 5 found and iKeep 3, the three lowest numbers go,
  // two stay and the new one makes three.
  for (int i = 0; i < found - iKeep + 1; ++i) {
    try {
      DeleteFileForced(scanner.m_backups[static_cast<size_t>(i)].strPath);
    } catch (CVrnFileException&) {
      // A backup that cannot be deleted is passed over.
    }
  }
  // The number follows the highest one found, even if that backup was just deleted, so numbering
  // goes on upwards. The sum is 64-bit because iNumber can be the largest int.
  long long number = found > 0 ? scanner.m_backups.back().iNumber + 1LL : 1LL;
  std::string target = folder + prefix + std::to_string(number) + ".bkp";
  return MoveFileTo(target.c_str(), path.c_str()) != 0;
}
