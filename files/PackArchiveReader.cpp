/*
 * Serves named entries from two sources behind one archive interface: a packed archive with its
 * directory in a chained hash table, and a plain folder. Packers must be added before
 * ReadDirectory, which fills the table and refuses an entry whose packer is not registered; until
 * then lookups find nothing. ReadFile and ExtractToFile both go through UnpackRecord, which undoes
 * the scrambling, runs the packer and checks the unpacked size. Reads on one reader share the
 * stream position, the packed-byte buffer and the packers' state, so they must not overlap.
 */
#include "files/PackArchiveReader.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <strings.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/AtomicFile.h"
#include "files/DirectoryScanner.h"
#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/VrnFileException.h"

namespace {
constexpr int kFirstBucketCount = 127;
// Entries up to this packed size are read whole; larger ones are streamed.
constexpr DWORD kWholeEntryLimit = 16u << 20;
}

// Folding makes names that differ only in case hash alike, which the case-blind comparison in Find
// depends on. "ab" and "AB" both give 97 * 5 + 98 = 583. Overflow wraps modulo 2^32.
DWORD XxxPackNameHash(const char* pszName) {
  DWORD h = 0;
  for (const char* p = pszName; *p != '\0'; ++p) {
    signed char c = static_cast<signed char>(XxxFoldAscii(*p));
    h = h * 5 + static_cast<DWORD>(static_cast<int>(c));
  }
  return h;
}

CPackArchiveReader::CPackArchiveReader(const SArchiveKey& first, const SArchiveKey& second, const char* pszFileName)
    : m_strFileName(pszFileName != nullptr ? pszFileName : ""), m_first(first), m_second(second), m_entryKeys(first) {
  m_FileStream.SetPath(m_strFileName);
}

// Closes just the reader's own file stream. A stream passed to SetStream and the added packers are
// not deleted here, so their owner must release them.
CPackArchiveReader::~CPackArchiveReader() {
  FreeTable();
  try {
    m_FileStream.Close();
  } catch (...) {
    // Nothing can be reported from a destructor.
  }
}

void CPackArchiveReader::FreeTable() {
  for (SEntry* head : m_buckets) {
    while (head != nullptr) {
      SEntry* next = head->pNext;
      delete head;
      head = next;
    }
  }
  m_buckets.clear();
  m_iCount = 0;
}

CPacker* CPackArchiveReader::FindPacker(DWORD dwId) {
  for (CPacker* packer : m_packers) {
    if (packer->GetId() == dwId) return packer;
  }
  throw CVrnFileException(VRN_E_FILE_PACKER, m_strFileName);
}

// Takes ownership of the entry, whose dwHash must be set and whose name must not be in the table
// yet. The table grows before the new entry is linked: with 127 buckets the 129th entry makes it
// 255.
void CPackArchiveReader::Insert(SEntry* pEntry) {
  if (m_buckets.empty()) m_buckets.assign(kFirstBucketCount, nullptr);
  if (m_iCount > static_cast<int>(m_buckets.size())) {
    std::vector<SEntry*> grown(m_buckets.size() * 2 + 1, nullptr);
    for (SEntry* head : m_buckets) {
      while (head != nullptr) {
        SEntry* next = head->pNext;
        // The bucket changes with the table size, so each entry is linked anew from its stored
        // hash: 583 moves from bucket 75 of 127 to bucket 73 of 255. The entries themselves stay
        // where they are, so pointers from Find survive growth.
        SEntry*& bucket = grown[head->dwHash % grown.size()];
        head->pNext = bucket;
        bucket = head;
        head = next;
      }
    }
    m_buckets.swap(grown);
  }
  SEntry*& bucket = m_buckets[pEntry->dwHash % m_buckets.size()];
  pEntry->pNext = bucket;
  bucket = pEntry;
  ++m_iCount;
}

const CPackArchiveReader::SEntry* CPackArchiveReader::Find(const char* pszName) const {
  // An empty table has no buckets, and the modulo below would divide by zero.
  if (m_buckets.empty() || pszName == nullptr) return nullptr;
  DWORD hash = XxxPackNameHash(pszName);
  for (const SEntry* e = m_buckets[hash % m_buckets.size()]; e != nullptr; e = e->pNext) {
    if (e->dwHash == hash && strcasecmp(e->strName, pszName) == 0) return e;
  }
  return nullptr;
}

// Discards the old table first, so pointers from an earlier Find become invalid. Once the reader
// has opened its own file, m_pStream keeps pointing to it and a later call reads that same open
// stream.
void CPackArchiveReader::ReadDirectory() {
  m_bOpen = true;
  FreeTable();
  if (m_pStream == nullptr) {
    // The global function is meant; the member would search the table that was just emptied. A
    // missing archive file is no error and leaves an empty directory.
    if (!::FileExists(m_strFileName)) return;
    m_FileStream.SetPath(m_strFileName);
    m_FileStream.Open(STREAM_READ);
    m_pStream = &m_FileStream;
  }
  std::vector<SPackDirectoryEntry> entries;
  XxxReadPackDirectory(m_pStream, m_first, m_second, m_strFileName, &m_dwVersion, entries);
  for (SPackDirectoryEntry& entry : entries) {
    // Called for its exception alone: an unregistered packer stops the reading here instead of at
    // the entry's first use.
    FindPacker(entry.dwPackerId);
    SEntry* existing = const_cast<SEntry*>(Find(entry.strName));
    SEntryRecord record{entry.dwSize, entry.dwPackedSize, entry.dwWritePosition, entry.dwTime, entry.dwPackerId};
    if (existing != nullptr) {
      // A name that occurs twice keeps the values of the later entry.
      existing->record = record;
      continue;
    }
    SEntry* e = new SEntry{entry.strName, record, XxxPackNameHash(entry.strName), nullptr};
    Insert(e);
  }
}

bool CPackArchiveReader::GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) {
  const SEntry* e = Find(pszName);
  if (e == nullptr) return false;
  if (pdwSize != nullptr) *pdwSize = e->record.dwSize;
  if (pdwTime != nullptr) *pdwTime = e->record.dwTime;
  return true;
}

// Visits entries in bucket order, not directory order, and passes on names without the prefix:
// with the prefix "data/", "Data/a.txt" arrives as "a.txt". The visitor must not call
// ReadDirectory, which would free the entries being walked.
void CPackArchiveReader::EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern,
                                   int iPatternLength, CFileVisitor* pVisitor) {
  if (iPrefixLength < 0 || pszPrefix == nullptr) iPrefixLength = 0;
  for (SEntry* e : m_buckets) {
    for (; e != nullptr; e = e->pNext) {
      int length = e->strName.GetLength();
      if (length < iPrefixLength ||
          (iPrefixLength > 0 && strncasecmp(e->strName, pszPrefix, static_cast<size_t>(iPrefixLength)) != 0))
        continue;
      const char* rest = e->strName.GetText() + iPrefixLength;
      if (WildcardMatch(rest, length - iPrefixLength, pszPattern, iPatternLength, true))
        pVisitor->OnFile(CXxxString(rest), e->record.dwTime);
    }
  }
}

int CPackArchiveReader::Unpack(CPacker* pPacker, CStream* pTarget, CStream* pSource, int iPackedSize) {
  return pPacker->Unpack(pTarget, pSource, iPackedSize);
}

// Small entries are read whole, larger ones streamed, with or without unscrambling by version. A
// failure can leave part of the data in the target, so callers must discard it when this throws.
void CPackArchiveReader::UnpackRecord(const SEntryRecord& record, CStream* pTarget) {
  if (m_pStream == nullptr || !m_pStream->IsOpen()) throw CVrnFileException(VRN_E_FILE_OPEN, m_strFileName);
  CPacker* packer = FindPacker(record.dwPackerId);
  const int position = static_cast<int>(record.dwWritePosition);
  int produced;
  const int packedSize = static_cast<int>(record.dwPackedSize);
  if (record.dwPackedSize <= kWholeEntryLimit) {
    // The entry's packed bytes in one read, unscrambled where they lie and
    // unpacked from memory. The directory has checked that they lie inside
    // the file, so the buffer is never larger than the file. The archive's
    // own file is read at the entry's position by one system call, past the
    // stream's buffer, which would only copy the bytes once more.
    if (m_packed.size() < record.dwPackedSize) m_packed.resize(record.dwPackedSize);
    if (m_pStream == &m_FileStream) {
      m_FileStream.ReadAt(position, m_packed.data(), packedSize);
    } else {
      m_pStream->Seek(position, STREAM_SEEK_SET);
      m_pStream->Read(m_packed.data(), packedSize);
    }
    // Works in place, so m_packed holds plain packed bytes afterwards and must be read again
    // before another pass.
    if (m_dwVersion >= 2) m_entryKeys.Apply(m_packed.data(), packedSize);
    CMemoryStream source;
    // The length is the entry's, not the buffer's, because m_packed never shrinks: after an entry
    // of 5000 bytes, one of 300 leaves 4700 old bytes behind it.
    source.OpenRead(m_packed.data(), packedSize);
    produced = Unpack(packer, pTarget, &source, packedSize);
  } else if (m_dwVersion >= 2) {
    m_pStream->Seek(position, STREAM_SEEK_SET);
    // A new stream for each entry starts the key stream at its beginning again.
    CScrambleStream unscramble(m_pStream, m_first);
    produced = Unpack(packer, pTarget, &unscramble, static_cast<int>(record.dwPackedSize));
  } else {
    m_pStream->Seek(position, STREAM_SEEK_SET);
    produced = Unpack(packer, pTarget, m_pStream, static_cast<int>(record.dwPackedSize));
  }
  if (produced != static_cast<int>(record.dwSize)) throw CVrnException(XXX_E_FAIL);
}

// Returns null with size 0 both for an unknown name and for an empty entry; FileExists tells them
// apart. Otherwise the caller owns the returned block.
void* CPackArchiveReader::ReadFile(const char* pszName, DWORD* pdwSize) {
  if (pdwSize != nullptr) *pdwSize = 0;
  const SEntry* e = Find(pszName);
  if (e == nullptr || e->record.dwSize == 0) return nullptr;
  CFileBlock buffer(e->record.dwSize, "BYTE[pFileInfo->dwSize]");
  CMemoryStream target;
  target.OpenWriteFixed(buffer.Get(), static_cast<int>(e->record.dwSize));
  UnpackRecord(e->record, &target);
  if (pdwSize != nullptr) *pdwSize = e->record.dwSize;
  return buffer.Detach();
}

void CPackArchiveReader::ExtractToFile(const SEntryRecord& record, const char* pszPath) {
  // An existing file is replaced in one step, or left whole on failure.
  CAtomicFile target(pszPath);
  target.Open();
  UnpackRecord(record, target.GetStream());
  // Reached only after the size check in UnpackRecord has passed, so a damaged entry does not
  // replace the file.
  target.Commit();
}

// ---------------------------------------------------------------------------

void (*g_pfnFolderBeforeRead)() = nullptr;
void (*g_pfnFolderAfterRead)() = nullptr;

namespace {

// Packs local time with the year counted from 1980 and seconds halved, so odd seconds are lost.
// 2004-05-06 12:30:20 gives date 0x30A6 and time 0x63CA, together 0x30A663CA. Earlier years are
// raised to 1980, keeping month and day.
DWORD DosDateTime(time_t seconds) {
  struct tm t;
  localtime_r(&seconds, &t);
  int year = t.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  DWORD date = static_cast<DWORD>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  DWORD time = static_cast<DWORD>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return (date << 16) | time;
}

// Passes the scanner's matching files on to the visitor. The pattern and visitor are held as plain
// pointers and must outlive the scan.
class CFolderEnumerator : public CDirectoryScanner {
 public:
  CFolderEnumerator(const char* pszRoot, const char* pszPattern, int iPatternLength, CFileVisitor* pVisitor)
      : CDirectoryScanner(pszRoot), m_pszPattern(pszPattern), m_iPatternLength(iPatternLength), m_pVisitor(pVisitor) {}

  void OnFile(const CXxxString& relativeFolder, const WIN32_FIND_DATAA& data) override {
    CXxxString relative(relativeFolder);
    // No separator is put in between, so the folder part has to bring its own.
    relative.Append(data.cFileName, static_cast<int>(std::strlen(data.cFileName)));
    if (!WildcardMatch(relative, relative.GetLength(), m_pszPattern, m_iPatternLength, true)) return;
    ULONGLONG ticks = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    // File times count 100 ns steps from 1601; this is 1970 on that scale. Earlier times become 0,
    // since the unsigned subtraction would wrap.
    const ULONGLONG kEpochTicks = 116444736000000000ull;
    time_t seconds = ticks > kEpochTicks ? static_cast<time_t>((ticks - kEpochTicks) / 10000000ull) : 0;
    m_pVisitor->OnFile(relative, DosDateTime(seconds));
  }

 private:
  const char* m_pszPattern;
  int m_iPatternLength;
  CFileVisitor* m_pVisitor;
};

}  // namespace

// The closing backslash lets Path simply append a name.
CFolderArchive::CFolderArchive(const char* pszFolder) : m_strFolder(pszFolder != nullptr ? pszFolder : "") {
  int n = m_strFolder.GetLength();
  if (n == 0 || m_strFolder[n - 1] != '\\') m_strFolder.Append("\\", 1);
}

CXxxString CFolderArchive::Path(const char* pszName) const {
  CXxxString path(m_strFolder);
  if (pszName != nullptr) path.Append(pszName, static_cast<int>(std::strlen(pszName)));
  return path;
}

bool CFolderArchive::FileExists(const char* pszName) { return ::FileExists(Path(pszName)); }

bool CFolderArchive::GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) {
  struct stat st;
  if (stat(XxxHostPath(Path(pszName)).c_str(), &st) != 0) return false;
  if (pdwSize != nullptr) *pdwSize = static_cast<DWORD>(st.st_size);
  if (pdwTime != nullptr) *pdwTime = static_cast<DWORD>(st.st_mtime);
  return true;
}

// The prefix becomes part of the scan's root, so names are reported without it, as in the packed
// reader.
void CFolderArchive::EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern, int iPatternLength,
                               CFileVisitor* pVisitor) {
  CXxxString root(m_strFolder);
  if (pszPrefix != nullptr && iPrefixLength > 0) root.Append(pszPrefix, iPrefixLength);
  CFolderEnumerator scanner(root, pszPattern, iPatternLength, pVisitor);
  try {
    scanner.Scan();
  } catch (CVrnFileException&) {
    // A missing folder simply has no files.
  }
}

void* CFolderArchive::ReadFile(const char* pszName, DWORD* pdwSize) {
  if (pdwSize != nullptr) *pdwSize = 0;
  CXxxString path = Path(pszName);
  CFileStream stream(path);
  CVrnFileException error;
  // TryOpen returns true on failure. With m_bThrowOnOpenFailure set, as it is initially, a missing
  // file throws, whereas the packed reader returns null.
  if (stream.TryOpen(STREAM_READ, error)) {
    if (m_bThrowOnOpenFailure) throw CVrnFileException(VRN_E_FILE_OPEN, path);
    return nullptr;
  }
  int size = stream.GetSize();
  if (size <= 0) return nullptr;
  CFileBlock buffer(static_cast<size_t>(size), "BYTE[dwSize]");
  // The hooks enclose the read alone; opening and empty files do not reach them, and a read that
  // throws skips the second.
  if (g_pfnFolderBeforeRead != nullptr) g_pfnFolderBeforeRead();
  stream.Read(buffer.Get(), size);
  if (g_pfnFolderAfterRead != nullptr) g_pfnFolderAfterRead();
  if (pdwSize != nullptr) *pdwSize = static_cast<DWORD>(size);
  return buffer.Detach();
}
