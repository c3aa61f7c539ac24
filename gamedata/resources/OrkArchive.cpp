/*
 * Reads and builds the archives of the data folder. An archive is a 16-byte header, then the
 * scrambled bytes of the entries one after another, then a scrambled directory that runs to the
 * end of the file. XxxReadOrkDirectory turns that directory into checked records, and
 * XxxReadOrkEntry later seeks by such a record and gives back the plain bytes. COrkArchiveWriter
 * goes the other way: Add packs and scrambles at once, Write lays out and saves the results. Both
 * sides must agree on the keys, the field order and on packing before scrambling.
 */
#include "gamedata/resources/OrkArchive.h"

#include <cstdio>
#include <cstring>

#include "core/errors/XxxException.h"
#include "files/AtomicFile.h"
#include "files/FileMemory.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "files/VrnFileException.h"
#include "gamedata/resources/ResourceName.h"
#include "platform/win32/Win32Files.h"

namespace {

// Both constants shape the bytes on disk: together they feed the two header masks, and this one
// also the entry keys, kSecondKey the directory's stream. A changed byte would make existing
// archives unreadable.
constexpr SArchiveKey kFirstKey = {{0x5A, 0x1F, 0x83, 0xC6, 0x27, 0x94, 0x4E, 0xB1, 0x0D, 0x72, 0xE8, 0x39, 0xA5,
                                    0x6B, 0xD0, 0x14}};
constexpr SArchiveKey kSecondKey = {{0xC3, 0x58, 0x0A, 0x9E, 0x71, 0xE6, 0x2D, 0x4F, 0xB8, 0x95, 0x13, 0x7C, 0x60,
                                     0xDA, 0x2B, 0x87}};

// Low byte first whatever the host's byte order, matching GetDword: 0x4B524F2E is stored as 2E 4F
// 52 4B.
void PutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

DWORD GetDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

// The key of one entry's run: the first identifier with the entry's name
// key folded in, so every entry has its own key stream.
SArchiveKey EntryKey(const SNameKey& key) {
  SArchiveKey result = kFirstKey;
  const DWORD words[4] = {key.dwFirst, key.dwSecond, key.dwFirst, key.dwSecond};
  // Byte i takes byte i % 4 of word i / 4, so the 8-byte name key is laid over the 16 bytes twice:
  // bytes 5 and 13 both get bits 8 to 15 of dwSecond.
  for (int i = 0; i < 16; ++i) result.bytes[i] ^= static_cast<BYTE>(words[i / 4] >> (8 * (i % 4)));
  return result;
}

[[noreturn]] void BadFormat(const char* pszFileName) { throw CVrnFileException(VRN_E_FILE_FORMAT, pszFileName); }

}  // namespace

const SArchiveKey& XxxOrkFirstKey() { return kFirstKey; }
const SArchiveKey& XxxOrkSecondKey() { return kSecondKey; }

void XxxReadOrkDirectory(CStream* pStream, const char* pszFileName, std::vector<SOrkDirectoryEntry>& entries) {
  entries.clear();
  const int fileSize = pStream->GetSize();
  if (fileSize < ORK_ARCHIVE_HEADER_SIZE) BadFormat(pszFileName);
  BYTE header[ORK_ARCHIVE_HEADER_SIZE];
  pStream->Seek(0, STREAM_SEEK_SET);
  pStream->Read(header, ORK_ARCHIVE_HEADER_SIZE);
  if (GetDword(header) != ORK_ARCHIVE_MAGIC || GetDword(header + 4) != ORK_ARCHIVE_VERSION) BadFormat(pszFileName);
  const DWORD count = GetDword(header + 8) ^ XxxArchiveCountMask(kFirstKey, kSecondKey);
  const DWORD directoryOffset = GetDword(header + 12) ^ XxxArchiveOffsetMask(kFirstKey, kSecondKey);
  // An offset equal to the file size passes: the directory is then empty, and only a count of 0
  // gets through the next check.
  if (directoryOffset < static_cast<DWORD>(ORK_ARCHIVE_HEADER_SIZE) || directoryOffset > static_cast<DWORD>(fileSize)) {
    BadFormat(pszFileName);
  }
  const DWORD directorySize = static_cast<DWORD>(fileSize) - directoryOffset;
  // Bounds the reserve below by what the file can hold: a directory of 100 bytes has room for at
  // most 3 records of 28.
  if (count > directorySize / ORK_DIRECTORY_RECORD_SIZE) BadFormat(pszFileName);

  std::vector<BYTE> directory(directorySize);
  pStream->Seek(static_cast<int>(directoryOffset), STREAM_SEEK_SET);
  if (directorySize > 0) pStream->Read(directory.data(), static_cast<int>(directorySize));
  CScrambleKeyStream keys(kSecondKey);
  if (directorySize > 0) keys.Apply(directory.data(), static_cast<int>(directorySize));

  entries.reserve(count);
  DWORD position = 0;
  for (DWORD i = 0; i < count; ++i) {
    // position never passes directorySize, so the subtraction cannot wrap. The names take room as
    // well, so the count check above does not replace this one.
    if (directorySize - position < static_cast<DWORD>(ORK_DIRECTORY_RECORD_SIZE)) BadFormat(pszFileName);
    const BYTE* record = directory.data() + position;
    SOrkDirectoryEntry entry;
    entry.key.dwFirst = GetDword(record);
    entry.key.dwSecond = GetDword(record + 4);
    entry.dwWritePosition = GetDword(record + 8);
    entry.dwPackedSize = GetDword(record + 12);
    entry.dwSize = GetDword(record + 16);
    entry.dwPackerId = GetDword(record + 20);
    const DWORD nameLength = GetDword(record + 24);
    position += ORK_DIRECTORY_RECORD_SIZE;
    if (nameLength == 0 || nameLength > static_cast<DWORD>(ORK_MAX_NAME_LENGTH) || nameLength > directorySize - position) {
      BadFormat(pszFileName);
    }
    entry.strName.assign(reinterpret_cast<const char*>(directory.data() + position), nameLength);
    position += nameLength;
    // The packed bytes must lie between the header and the directory. The size is compared with
    // the room left, not added to the position, since that sum could overflow 32 bits.
    const bool inside = entry.dwWritePosition >= static_cast<DWORD>(ORK_ARCHIVE_HEADER_SIZE) &&
                        entry.dwWritePosition <= directoryOffset &&
                        entry.dwPackedSize <= directoryOffset - entry.dwWritePosition;
    // A stored entry has equal sizes. A zlib entry may claim only about 1032 times its packed
    // size, the limit of deflate, so a few bytes cannot demand a huge buffer; the last test keeps
    // the size within int for the casts in XxxReadOrkEntry.
    const bool sizeFits = entry.dwPackerId == PACKER_ID_STORED
                              ? entry.dwSize == entry.dwPackedSize
                              : entry.dwPackerId == PACKER_ID_ZLIB &&
                                    entry.dwSize / ORK_MAX_UNPACK_RATIO <= entry.dwPackedSize &&
                                    entry.dwSize <= 0x7FFFFFFFu;
    // The key is recomputed from the stored name, so a record whose key and name disagree is
    // refused.
    if (!inside || !sizeFits || ResourceNameKey(entry.strName.data(), static_cast<int>(nameLength)) != entry.key) {
      BadFormat(pszFileName);
    }
    entries.push_back(std::move(entry));
  }
}

// Relies on the checks of XxxReadOrkDirectory: the casts to int are in range for a record that
// passed them. Each call moves the stream's position, so calls on one stream must not overlap.
BYTE* XxxReadOrkEntry(CStream* pStream, const SOrkDirectoryEntry& entry, const char* pszFileName, int* piSize,
                      CZlibPacker* pPacker) {
  *piSize = 0;
  CFileBlock packed(entry.dwPackedSize, "OrkArchive");
  pStream->Seek(static_cast<int>(entry.dwWritePosition), STREAM_SEEK_SET);
  if (entry.dwPackedSize > 0) pStream->Read(packed.Get(), static_cast<int>(entry.dwPackedSize));
  CScrambleKeyStream keys(EntryKey(entry.key));
  keys.Apply(packed.Bytes(), static_cast<int>(entry.dwPackedSize));
  if (entry.dwPackerId == PACKER_ID_STORED) {
    *piSize = static_cast<int>(entry.dwSize);
    return static_cast<BYTE*>(packed.Detach());
  }
  if (entry.dwPackerId != PACKER_ID_ZLIB) throw CVrnFileException(VRN_E_FILE_PACKER, pszFileName);
  CFileBlock data(entry.dwSize, "OrkArchive");
  int unpacked = 0;
  // A failure inside the packer or the memory streams is reported as a damaged archive, with the
  // archive's file name.
  try {
    CMemoryStream source;
    source.OpenRead(packed.Get(), static_cast<int>(entry.dwPackedSize));
    CMemoryStream target;
    target.OpenWriteFixed(data.Get(), static_cast<int>(entry.dwSize));
    CZlibPacker ownPacker;
    CZlibPacker* packer = pPacker != nullptr ? pPacker : &ownPacker;
    unpacked = packer->Unpack(&target, &source, static_cast<int>(entry.dwPackedSize));
  } catch (CXxxException&) {
    BadFormat(pszFileName);
  }
  // Fewer bytes than the directory promised would leave the end of the block unfilled, so the
  // count must match exactly.
  if (unpacked != static_cast<int>(entry.dwSize)) BadFormat(pszFileName);
  *piSize = unpacked;
  return static_cast<BYTE*>(data.Detach());
}

// The data is copied or packed before the call returns, so the caller keeps pData. It is not read
// when iSize is 0.
void COrkArchiveWriter::Add(const char* pszName, const void* pData, int iSize, bool bCompress) {
  int length = 0;
  const char* start =
      XxxNormaliseResourceName(pszName, pszName != nullptr ? static_cast<int>(std::strlen(pszName)) : 0, &length);
  if (length <= 0 || length > ORK_MAX_NAME_LENGTH || iSize < 0) {
    throw CVrnFileException(VRN_E_FILE_FORMAT, pszName != nullptr ? pszName : "");
  }
  SFile file;
  file.strName.assign(start, length);
  file.key = ResourceNameKey(start, length);
  file.dwSize = static_cast<DWORD>(iSize);
  file.dwPackerId = PACKER_ID_STORED;
  if (bCompress && iSize > 0) {
    CMemoryStream source;
    source.OpenRead(pData, iSize);
    CMemoryStream target;
    target.OpenWrite(iSize / 2 + 64, 0);
    CZlibPacker packer;
    const int packedSize = packer.Pack(&target, &source, iSize);
    // The packed form is kept only when it is smaller: 100 bytes that pack to 100 or more stay
    // stored, which also keeps dwSize equal to the packed size as the reader demands.
    if (packedSize < iSize) {
      file.packed.assign(target.GetBuffer(), target.GetBuffer() + packedSize);
      file.dwPackerId = PACKER_ID_ZLIB;
    }
  }
  if (file.dwPackerId == PACKER_ID_STORED && iSize > 0) {
    const BYTE* bytes = static_cast<const BYTE*>(pData);
    file.packed.assign(bytes, bytes + iSize);
  }
  CScrambleKeyStream keys(EntryKey(file.key));
  if (!file.packed.empty()) keys.Apply(file.packed.data(), static_cast<int>(file.packed.size()));
  // Files are matched by key, as the reader finds them. A replacement takes the old file's place
  // in the order.
  for (SFile& existing : m_files) {
    if (existing.key == file.key) {
      existing = std::move(file);
      return;
    }
  }
  m_files.push_back(std::move(file));
}

void COrkArchiveWriter::Write(const char* pszPath) {
  std::vector<BYTE> directory;
  // Entries follow the header without gaps, in the order of m_files: packed sizes 10 and 5 give
  // positions 16 and 26 and a directory offset of 31. The writing loop below must keep the same
  // order.
  DWORD position = ORK_ARCHIVE_HEADER_SIZE;
  for (const SFile& file : m_files) {
    PutDword(directory, file.key.dwFirst);
    PutDword(directory, file.key.dwSecond);
    PutDword(directory, position);
    PutDword(directory, static_cast<DWORD>(file.packed.size()));
    PutDword(directory, file.dwSize);
    PutDword(directory, file.dwPackerId);
    PutDword(directory, static_cast<DWORD>(file.strName.size()));
    directory.insert(directory.end(), file.strName.begin(), file.strName.end());
    position += static_cast<DWORD>(file.packed.size());
  }
  CScrambleKeyStream keys(kSecondKey);
  if (!directory.empty()) keys.Apply(directory.data(), static_cast<int>(directory.size()));

  std::vector<BYTE> header;
  PutDword(header, ORK_ARCHIVE_MAGIC);
  PutDword(header, ORK_ARCHIVE_VERSION);
  PutDword(header, static_cast<DWORD>(m_files.size()) ^ XxxArchiveCountMask(kFirstKey, kSecondKey));
  PutDword(header, position ^ XxxArchiveOffsetMask(kFirstKey, kSecondKey));

  // Written beside the old file, flushed to disk and renamed over it: on
  // any failure the old archive stays whole and no temporary file is left.
  CAtomicFile file(pszPath);
  file.Open();
  CFileStream* stream = file.GetStream();
  stream->Write(header.data(), static_cast<int>(header.size()));
  for (const SFile& entry : m_files) {
    if (!entry.packed.empty()) stream->Write(entry.packed.data(), static_cast<int>(entry.packed.size()));
  }
  if (!directory.empty()) stream->Write(directory.data(), static_cast<int>(directory.size()));
  file.Commit();
}
