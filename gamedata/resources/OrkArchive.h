// The ".ork" resource archives of the data folder: the files of the game
// data, each packed (stored or zlib) and scrambled on its own, and a
// scrambled directory keyed by the ResourceNameKey of every file's
// normalised name. docs/formats.md describes the layout.
#pragma once

#include <string>
#include <vector>

#include "files/ScrambleStream.h"
#include "gamedata/tables/NameKey.h"

class CStream;
class CZlibPacker;

inline constexpr DWORD ORK_ARCHIVE_MAGIC = 0x4B524F2Eu;  // bytes ".ORK"
inline constexpr DWORD ORK_ARCHIVE_VERSION = 1;
inline constexpr int ORK_ARCHIVE_HEADER_SIZE = 16;
inline constexpr int ORK_DIRECTORY_RECORD_SIZE = 28;  // without the name
inline constexpr int ORK_MAX_NAME_LENGTH = 259;
inline constexpr DWORD ORK_MAX_UNPACK_RATIO = 1032;

// The two identifiers of the ".ork" kind: the first keys the entries, the
// second the directory.
const SArchiveKey& XxxOrkFirstKey();
const SArchiveKey& XxxOrkSecondKey();

// One file of an ".ork" archive as its directory gives it.
struct SOrkDirectoryEntry {
  SNameKey key;
  DWORD dwWritePosition = 0;
  DWORD dwPackedSize = 0;
  DWORD dwSize = 0;
  DWORD dwPackerId = 0;
  std::string strName;  // the normalised name as stored
};

// Reads and checks the header and directory from the stream's start. A file
// that is not an ".ork" archive, or a directory that does not fit the file,
// throws CVrnFileException 0x80048811 with the file name before any memory
// is taken for its entries.
void XxxReadOrkDirectory(CStream* pStream, const char* pszFileName, std::vector<SOrkDirectoryEntry>& entries);

// A new buffer (freed with XxxFileFree) with the unpacked bytes of the
// entry; *piSize gets their count. Data that does not unpack to the size
// the directory gives throws CVrnFileException 0x80048811 with the file
// name; an unknown packer 0x80048818. A packer given is used for zlib
// entries (it keeps its inflate state between calls); else one is made.
BYTE* XxxReadOrkEntry(CStream* pStream, const SOrkDirectoryEntry& entry, const char* pszFileName, int* piSize,
                      CZlibPacker* pPacker = nullptr);

// Builds an ".ork" archive in memory and writes it in one go.
class COrkArchiveWriter {
 public:
  // Adds a file under its normalised name (a leading ".\" and a texture
  // extension are dropped); a file of the same normalised name is replaced.
  // An empty normalised name throws CVrnFileException 0x80048811.
  void Add(const char* pszName, const void* pData, int iSize, bool bCompress);
  int GetCount() const { return static_cast<int>(m_files.size()); }
  // Writes the archive to a temporary file beside the path, flushes it to
  // disk and renames it over the path (CAtomicFile, whose codes it throws);
  // on failure the old file is as it was and no temporary file is left.
  void Write(const char* pszPath);

 private:
  struct SFile {
    std::string strName;
    SNameKey key;
    std::vector<BYTE> packed;
    DWORD dwSize;
    DWORD dwPackerId;
  };
  std::vector<SFile> m_files;
};
