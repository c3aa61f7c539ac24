#include "files/PackArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/AtomicFile.h"
#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "files/VrnFileException.h"

namespace {

// The smallest directory entry: an empty name's zero and five numbers.
constexpr int kMinEntrySize = 21;
// No zlib stream unpacks to more than this many bytes per packed byte.
constexpr QWORD kMaxInflateRatio = 1032;
// The buffer of the archive's own file stream.
constexpr size_t kStreamBuffer = 65536;
// A writer that finds its new archive made by another writer first reads
// that one and tries again, at most this many times.
constexpr int kWriteAttempts = 100;

DWORD GetLE32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

[[noreturn]] void BadArchive(const char* pszFileName) { throw CVrnFileException(VRN_E_FILE_FORMAT, pszFileName); }

}  // namespace

void XxxReadPackDirectory(CStream* pStream, const SArchiveKey& first, const SArchiveKey& second,
                          const char* pszFileName, DWORD* pdwVersion, std::vector<SPackDirectoryEntry>& entries) {
  entries.clear();
  pStream->Seek(0, STREAM_SEEK_SET);
  if (pStream->ReadDword() != PACK_ARCHIVE_MAGIC) BadArchive(pszFileName);
  int fileSize = pStream->GetSize();
  DWORD version = pStream->ReadDword();
  pStream->ReadDword();  // written as 2, not used
  DWORD count = pStream->ReadDword();
  DWORD offset = pStream->ReadDword();
  bool scrambled = version >= 2;
  if (scrambled) {
    count ^= XxxArchiveCountMask(first, second);
    offset ^= XxxArchiveOffsetMask(first, second);
  }
  *pdwVersion = version;
  if (count == 0) return;
  if (offset < static_cast<DWORD>(PACK_ARCHIVE_HEADER_SIZE) || offset > static_cast<DWORD>(fileSize))
    BadArchive(pszFileName);
  int directorySize = fileSize - static_cast<int>(offset);
  if (count > static_cast<DWORD>(directorySize / kMinEntrySize)) BadArchive(pszFileName);

  CFileBlock directory(static_cast<size_t>(directorySize), "BYTE[iDirectorySize]");
  pStream->Seek(static_cast<int>(offset), STREAM_SEEK_SET);
  if (scrambled) {
    CScrambleStream unscramble(pStream, second);
    unscramble.Read(directory.Get(), directorySize);
  } else {
    pStream->Read(directory.Get(), directorySize);
  }

  const BYTE* p = directory.Bytes();
  const BYTE* end = p + directorySize;
  entries.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (zero == nullptr || end - (zero + 1) < 20) BadArchive(pszFileName);
    SPackDirectoryEntry entry;
    entry.strName.Assign(reinterpret_cast<const char*>(p), static_cast<int>(zero - p));
    const BYTE* numbers = zero + 1;
    entry.dwWritePosition = GetLE32(numbers);
    entry.dwPackedSize = GetLE32(numbers + 4);
    entry.dwSize = GetLE32(numbers + 8);
    entry.dwTime = GetLE32(numbers + 12);
    entry.dwPackerId = GetLE32(numbers + 16);
    p = numbers + 20;
    // Every entry must lie between the header and the directory, and its
    // unpacked size must be one its packed bytes can give.
    QWORD dataEnd = static_cast<QWORD>(entry.dwWritePosition) + entry.dwPackedSize;
    if (entry.dwWritePosition < static_cast<DWORD>(PACK_ARCHIVE_HEADER_SIZE) || dataEnd > offset)
      BadArchive(pszFileName);
    if (entry.dwSize > 0x7FFFFFFFu) BadArchive(pszFileName);
    if (entry.dwPackerId == PACKER_ID_STORED ? entry.dwSize != entry.dwPackedSize
                                             : entry.dwSize > entry.dwPackedSize * kMaxInflateRatio)
      BadArchive(pszFileName);
    entries.push_back(entry);
  }
}

CPackArchive::CPackArchive(const SArchiveKey& first, const SArchiveKey& second, const char* pszFileName)
    : m_first(first), m_second(second) {
  SetFileName(pszFileName);
}

CPackArchive::~CPackArchive() {
  try {
    m_FileStream.Close();
  } catch (...) {
    // Nothing can be reported from a destructor.
  }
}

void CPackArchive::SetFileName(const char* pszName) {
  m_strFileName = pszName != nullptr ? pszName : "";
  m_FileStream.SetPath(m_strFileName);
}

void CPackArchive::OpenStream() {
  if (m_pStream == nullptr) m_pStream = &m_FileStream;
  // The archive's own file is only ever replaced whole, never written in
  // place, so reading it needs no right to write it.
  if (!m_pStream->IsOpen()) m_pStream->Open(m_pStream == &m_FileStream ? STREAM_READ : STREAM_READWRITE);
}

void CPackArchive::CloseStream() {
  // Once the file is let go, the path may lead to another version of it.
  if (m_pStream == &m_FileStream) m_bVersionKnown = false;
  if (m_pStream != nullptr && m_pStream->IsOpen()) m_pStream->Close();
}

int CPackArchive::GetPackedTotal() const {
  int total = 0;
  for (const SFileInfo& info : m_directory) total += info.iCompressedSize;
  return total;
}

void CPackArchive::AddPacker(CPacker* pPacker) {
  if (pPacker == nullptr) return;
  m_packers.push_back(pPacker);
  if (m_pDefaultPacker == nullptr) m_pDefaultPacker = pPacker;
}

void CPackArchive::RemovePacker(CPacker* pPacker) {
  m_packers.erase(std::remove(m_packers.begin(), m_packers.end(), pPacker), m_packers.end());
  if (m_pDefaultPacker == pPacker) m_pDefaultPacker = m_packers.empty() ? nullptr : m_packers.front();
}

CPacker* CPackArchive::FindPacker(DWORD dwId) {
  for (CPacker* packer : m_packers) {
    if (packer->GetId() == dwId) return packer;
  }
  throw CVrnFileException(VRN_E_FILE_PACKER, m_strFileName);
}

void CPackArchive::SetPackMode(int iMode) {
  for (CPacker* packer : m_packers) packer->SetMode(iMode);
}

void CPackArchive::ReadDirectory() {
  if (m_bDirectoryRead) return;
  m_bDirectoryRead = true;
  try {
    if (m_pStream == nullptr) {
      m_pStream = &m_FileStream;
      m_FileStream.SetPath(m_strFileName);
      if (::FileExists(m_strFileName) && !m_FileStream.IsOpen()) m_FileStream.Open(STREAM_READ);
    }
    if (m_pStream == &m_FileStream) {
      m_version = XxxFileVersionOf(m_FileStream.GetDescriptor());
      m_bVersionKnown = true;
    }
    if (!m_pStream->IsOpen() || m_pStream->GetSize() < 1) return;
    std::vector<SPackDirectoryEntry> entries;
    m_iFileSize = m_pStream->GetSize();
    XxxReadPackDirectory(m_pStream, m_first, m_second, m_strFileName, &m_dwVersion, entries);
    for (SPackDirectoryEntry& entry : entries) {
      SFileInfo info;
      info.strFileName = entry.strName;
      info.dwSize = entry.dwSize;
      info.iCompressedSize = static_cast<int>(entry.dwPackedSize);
      info.iWritePosition = static_cast<int>(entry.dwWritePosition);
      info.dwTime = entry.dwTime;
      info.dwPackerId = entry.dwPackerId;
      info.pPacker = FindPacker(entry.dwPackerId);
      m_directory.push_back(info);
    }
  } catch (...) {
    // A damaged archive is read again (and fails again) rather than being
    // taken for an empty one that the next Flush would write over.
    m_directory.clear();
    m_bDirectoryRead = false;
    throw;
  }
}

SFileInfo* CPackArchive::FindEntry(const char* pszName) {
  if (pszName == nullptr || *pszName == '\0') return nullptr;
  for (SFileInfo& info : m_directory) {
    if (strcasecmp(info.strFileName, pszName) == 0) return &info;
  }
  return nullptr;
}

bool CPackArchive::FileExists(const char* pszName) {
  ReadDirectory();
  return FindEntry(pszName) != nullptr;
}

bool CPackArchive::GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) {
  ReadDirectory();
  SFileInfo* info = FindEntry(pszName);
  if (info == nullptr) return false;
  if (pdwSize != nullptr) *pdwSize = info->dwSize;
  if (pdwTime != nullptr) *pdwTime = info->dwTime;
  return true;
}

void CPackArchive::EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern, int iPatternLength,
                             CFileVisitor* pVisitor) {
  ReadDirectory();
  if (iPrefixLength < 0 || pszPrefix == nullptr) iPrefixLength = 0;
  for (const SFileInfo& info : m_directory) {
    int length = info.strFileName.GetLength();
    if (length < iPrefixLength || strncasecmp(info.strFileName, pszPrefix, static_cast<size_t>(iPrefixLength)) != 0)
      continue;
    const char* rest = info.strFileName.GetText() + iPrefixLength;
    if (WildcardMatch(rest, length - iPrefixLength, pszPattern, iPatternLength, true))
      pVisitor->OnFile(CXxxString(rest), info.dwTime);
  }
}

int CPackArchive::PackEntry(CPacker* pPacker, CStream* pTarget, CStream* pSource, int iSize) {
  CScrambleStream scramble(pTarget, m_first);
  return pPacker->Pack(&scramble, pSource, iSize);
}

int CPackArchive::UnpackEntry(CPacker* pPacker, CStream* pTarget, CStream* pSource, int iPackedSize) {
  if (m_dwVersion < 2) return pPacker->Unpack(pTarget, pSource, iPackedSize);
  CScrambleStream unscramble(pSource, m_first);
  return pPacker->Unpack(pTarget, &unscramble, iPackedSize);
}

void* CPackArchive::ReadFile(const char* pszName, DWORD* pdwSize) {
  if (pdwSize != nullptr) *pdwSize = 0;
  ReadDirectory();
  SFileInfo* info = FindEntry(pszName);
  if (info == nullptr || info->dwSize == 0) return nullptr;
  OpenStream();
  m_pStream->Seek(info->iWritePosition, STREAM_SEEK_SET);
  CFileBlock buffer(info->dwSize, "BYTE[pFileInfo->dwSize]");
  CMemoryStream target;
  target.OpenWriteFixed(buffer.Get(), static_cast<int>(info->dwSize));
  int produced = UnpackEntry(info->pPacker, &target, m_pStream, info->iCompressedSize);
  // An entry that unpacks to fewer bytes than its directory records is damaged.
  if (produced != static_cast<int>(info->dwSize)) throw CVrnException(XXX_E_FAIL);
  if (pdwSize != nullptr) *pdwSize = info->dwSize;
  return buffer.Detach();
}

SFileInfo* CPackArchive::Queue(const SAddFileInfo& add) {
  ReadDirectory();
  SFileInfo* existing = FindEntry(add.strFileName);
  if (existing != nullptr) existing->strFileName.Empty();
  m_queue.push_back(add);
  return existing;
}

SFileInfo* CPackArchive::AddFileFromMemory(const char* pszName, CStream* pInput, int iSize, CPacker* pPacker) {
  SAddFileInfo add;
  add.strFileName = pszName;
  add.pInput = pInput;
  add.iInputSize = iSize;
  add.pPacker = pPacker;
  return Queue(add);
}

SFileInfo* CPackArchive::AddFile(const char* pszName, const char* pszSrcFileName, CPacker* pPacker,
                                 bool bDeleteSrcFile) {
  SAddFileInfo add;
  add.strFileName = pszName;
  add.strSrcFileName = pszSrcFileName;
  add.pPacker = pPacker;
  add.bDeleteSrcFile = bDeleteSrcFile;
  return Queue(add);
}

int CPackArchive::RemoveFile(const char* pszName) {
  ReadDirectory();
  SFileInfo* info = FindEntry(pszName);
  if (info == nullptr) return 0;
  m_removed.push_back(info->strFileName);
  info->strFileName.Empty();
  Rewrite(false);
  return 1;
}

void CPackArchive::Flush() {
  ReadDirectory();
  Rewrite(true);
}

void CPackArchive::WriteArchive(CStream* pTarget, std::list<SFileInfo>& newDirectory, bool bAddQueued) {
  pTarget->WriteDword(PACK_ARCHIVE_MAGIC);
  pTarget->WriteDword(PACK_ARCHIVE_VERSION);
  pTarget->WriteDword(2);
  pTarget->WriteDword(0);
  pTarget->WriteDword(0);
  int position = PACK_ARCHIVE_HEADER_SIZE;

  // The entries that stay, their packed bytes moved up. Scrambled data is
  // copied as it stands; the plain data of a version-1 archive is scrambled
  // on the way, so the archive becomes a version-2 one.
  for (const SFileInfo& info : m_directory) {
    if (info.strFileName.IsEmpty()) continue;
    SFileInfo moved = info;
    moved.iWritePosition = position;
    if (info.iCompressedSize > 0) {
      m_pStream->Seek(info.iWritePosition, STREAM_SEEK_SET);
      if (m_dwVersion >= 2) {
        m_pStream->CopyTo(pTarget, info.iCompressedSize);
      } else {
        CScrambleStream scramble(pTarget, m_first);
        m_pStream->CopyTo(&scramble, info.iCompressedSize);
      }
      if (pTarget->Tell() != position + info.iCompressedSize) BadArchive(m_strFileName);
    }
    position += info.iCompressedSize;
    newDirectory.push_back(moved);
  }

  if (bAddQueued) {
    for (SAddFileInfo& add : m_queue) {
      CPacker* packer = add.pPacker != nullptr ? add.pPacker : m_pDefaultPacker;
      // An addition needs a packer: with none registered and none given it
      // cannot be written.
      if (packer == nullptr) throw CVrnException(XXX_E_FAIL);
      SFileInfo info;
      info.strFileName = add.strFileName;
      info.pPacker = packer;
      info.dwPackerId = packer->GetId();
      info.iWritePosition = position;
      if (add.pInput != nullptr) {
        int size = add.iInputSize == -1 ? add.pInput->GetSize() : add.iInputSize;
        info.iCompressedSize = PackEntry(packer, pTarget, add.pInput, add.iInputSize);
        info.dwSize = static_cast<DWORD>(size);
      } else {
        CFileStream source(add.strSrcFileName);
        source.Open(STREAM_READ);
        int size = source.GetSize();
        info.iCompressedSize = PackEntry(packer, pTarget, &source, size);
        source.Close();
        info.dwSize = static_cast<DWORD>(size);
      }
      position += info.iCompressedSize;
      newDirectory.push_back(info);
    }
  }

  {
    CScrambleStream scramble(pTarget, m_second);
    for (const SFileInfo& info : newDirectory) {
      scramble.WriteText(info.strFileName);
      scramble.WriteDword(static_cast<DWORD>(info.iWritePosition));
      scramble.WriteDword(static_cast<DWORD>(info.iCompressedSize));
      scramble.WriteDword(info.dwSize);
      scramble.WriteDword(info.dwTime);
      scramble.WriteDword(info.dwPackerId);
    }
  }
  pTarget->Seek(12, STREAM_SEEK_SET);
  pTarget->WriteDword(static_cast<DWORD>(newDirectory.size()) ^ XxxArchiveCountMask(m_first, m_second));
  pTarget->WriteDword(static_cast<DWORD>(position) ^ XxxArchiveOffsetMask(m_first, m_second));
}

void CPackArchive::ReadLockedFile(const CFileReplaceLock& lock) {
  // A second descriptor of the locked file: the lock is given back
  // explicitly, so the copy does not keep it.
  const int fd = fcntl(lock.GetDescriptor(), F_DUPFD_CLOEXEC, 0);
  FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (fd >= 0) close(fd);
    throw CVrnFileException(VRN_E_FILE_OPEN, m_strFileName);
  }
  std::setvbuf(file, nullptr, _IOFBF, kStreamBuffer);
  m_FileStream.AttachFile(file, STREAM_READ, m_strFileName);
}

void CPackArchive::Reload(const CFileReplaceLock& lock) {
  std::vector<CStringBuffer> dropped = m_removed;
  for (const SAddFileInfo& add : m_queue) dropped.push_back(add.strFileName);
  m_directory.clear();
  m_dwVersion = 0;
  m_iFileSize = 0;
  m_bVersionKnown = false;
  m_FileStream.Close();
  if (lock.IsHeld()) ReadLockedFile(lock);
  m_bDirectoryRead = false;
  ReadDirectory();
  for (const CStringBuffer& name : dropped) {
    SFileInfo* info = FindEntry(name);
    if (info != nullptr) info->strFileName.Empty();
  }
}

void CPackArchive::RewriteFile(bool bAddQueued) {
  CreateFoldersForPath(m_strFileName);
  // Where the stream inputs of the additions start, for another attempt.
  std::vector<int> inputStarts;
  if (bAddQueued) {
    for (SAddFileInfo& add : m_queue) inputStarts.push_back(add.pInput != nullptr ? add.pInput->Tell() : 0);
  }
  for (int attempt = 0;; ++attempt) {
    CFileReplaceLock lock(m_strFileName);
    const bool exists = lock.Acquire();
    const SFileVersion current = exists ? lock.GetVersion() : SFileVersion{};
    // Another writer's version of the file: its directory is the one to
    // change.
    if (!m_bVersionKnown || current != m_version) Reload(lock);

    CAtomicFile temp(m_strFileName);
    temp.Open();
    std::list<SFileInfo> newDirectory;
    WriteArchive(temp.GetStream(), newDirectory, bAddQueued);
    temp.GetStream()->Seek(0, STREAM_SEEK_END);
    const int newSize = temp.GetStream()->Tell();
    // A descriptor of the new file, which the archive reads from once it is
    // in place; without one the file is opened again when it is needed.
    FILE* written = std::fopen(temp.GetTemporaryPath().c_str(), "rb");
    bool placed = false;
    try {
      if (exists) {
        temp.Commit();
        placed = true;
      } else {
        placed = temp.CommitNew();
      }
    } catch (...) {
      if (written != nullptr) std::fclose(written);
      throw;
    }
    if (!placed) {
      // Another writer made the file first: its entries are read and this
      // archive's changes made to them.
      if (written != nullptr) std::fclose(written);
      if (attempt + 1 >= kWriteAttempts) throw CVrnFileException(VRN_E_FILE_CREATE, m_strFileName);
      auto start = inputStarts.begin();
      for (SAddFileInfo& add : m_queue) {
        if (start == inputStarts.end()) break;
        if (add.pInput != nullptr) add.pInput->Seek(*start, STREAM_SEEK_SET);
        ++start;
      }
      continue;
    }
    if (written != nullptr) {
      std::setvbuf(written, nullptr, _IOFBF, kStreamBuffer);
      m_FileStream.AttachFile(written, STREAM_READ, m_strFileName);
      m_version = XxxFileVersionOf(fileno(written));
      m_bVersionKnown = true;
    } else {
      m_FileStream.Close();
      m_bVersionKnown = false;
    }
    m_directory.swap(newDirectory);
    m_iFileSize = newSize;
    return;
  }
}

void CPackArchive::Rewrite(bool bAddQueued) {
  if (m_pStream == nullptr) m_pStream = &m_FileStream;
  if (m_pStream == &m_FileStream) {
    RewriteFile(bAddQueued);
  } else {
    if (m_pStream->IsOpen() || !m_directory.empty()) OpenStream();
    std::list<SFileInfo> newDirectory;
    CMemoryStream image;
    image.OpenWrite(4096, 65536);
    WriteArchive(&image, newDirectory, bAddQueued);
    OpenStream();
    m_pStream->Seek(0, STREAM_SEEK_SET);
    image.Seek(0, STREAM_SEEK_SET);
    image.CopyTo(m_pStream, -1);
    m_pStream->Truncate();
    m_directory.swap(newDirectory);
    m_iFileSize = image.GetSize();
  }

  m_dwVersion = PACK_ARCHIVE_VERSION;
  m_removed.clear();
  if (!bAddQueued) return;
  for (SAddFileInfo& add : m_queue) {
    if (add.pInput == nullptr && add.bDeleteSrcFile) DeleteFileForced(add.strSrcFileName);
  }
  m_queue.clear();
}

bool CPackArchive::IsPackedArchive(const char* pszPath) {
  try {
    if (!::FileExists(pszPath)) return false;
    CFileStream stream(pszPath);
    stream.Open(STREAM_READ);
    if (stream.GetSize() < 4) return false;
    return stream.ReadDword() == PACK_ARCHIVE_MAGIC;
  } catch (CVrnFileException&) {
    return false;
  }
}

bool CPackArchive::IsPackedArchiveBuffer(const void* pData, int iSize) {
  return pData != nullptr && iSize >= 4 && GetLE32(static_cast<const BYTE*>(pData)) == PACK_ARCHIVE_MAGIC;
}
