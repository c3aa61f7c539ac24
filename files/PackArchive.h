// The packed archive: named entries, each stored through a packer, with a
// directory at the end of the file. From version 2 on the entry data, the
// directory and two header fields are scrambled, keyed by the two 16-byte
// identifiers of the archive's kind (docs/formats.md).
#pragma once

#include <list>
#include <vector>

#include "core/containers/XxxString.h"
#include "files/AtomicFile.h"
#include "core/objects/FileArchive.h"
#include "files/FileStream.h"
#include "files/ScrambleStream.h"
#include "files/StringBuffer.h"

class CPacker;

inline constexpr DWORD PACK_ARCHIVE_MAGIC = 0xB3B401C0u;
inline constexpr DWORD PACK_ARCHIVE_VERSION = 2;
inline constexpr int PACK_ARCHIVE_HEADER_SIZE = 20;

// One directory entry of a packed archive.
struct SFileInfo {
  CStringBuffer strFileName;
  DWORD dwSize = 0;           // unpacked size
  int iCompressedSize = 0;    // packed size
  int iWritePosition = 0;     // file offset of the packed bytes
  DWORD dwPackerId = 0;
  DWORD dwTime = 0;
  CPacker* pPacker = nullptr;
};

// One addition waiting for the next Flush.
struct SAddFileInfo {
  CStringBuffer strFileName;
  CStringBuffer strSrcFileName;  // a file to pack, or empty
  CPacker* pPacker = nullptr;    // null: the archive's default packer
  bool bDeleteSrcFile = false;
  CStream* pInput = nullptr;     // the data, when it comes from a stream
  int iInputSize = 0;            // -1: the input's whole size
};

// A directory entry as the file holds it, checked against the file.
struct SPackDirectoryEntry {
  CStringBuffer strName;
  DWORD dwWritePosition = 0;
  DWORD dwPackedSize = 0;
  DWORD dwSize = 0;
  DWORD dwTime = 0;
  DWORD dwPackerId = 0;
};

// Reads the header and the directory of a packed archive from the stream's
// start, unscrambling from version 2 on. A wrong magic, or sizes and
// positions that do not fit the file, throw CVrnFileException 0x80048811
// with the file name before any memory is taken for them; a short file
// gives the stream's read error.
void XxxReadPackDirectory(CStream* pStream, const SArchiveKey& first, const SArchiveKey& second,
                          const char* pszFileName, DWORD* pdwVersion, std::vector<SPackDirectoryEntry>& entries);

class CPackArchive : public CFileArchive {
 public:
  CPackArchive(const SArchiveKey& first, const SArchiveKey& second, const char* pszFileName);
  ~CPackArchive() override;

  bool FileExists(const char* pszName) override;
  bool GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) override;
  void EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern, int iPatternLength,
                 CFileVisitor* pVisitor) override;
  void* ReadFile(const char* pszName, DWORD* pdwSize) override;
  virtual void ReadDirectory();
  virtual int PackEntry(CPacker* pPacker, CStream* pTarget, CStream* pSource, int iSize);
  virtual int UnpackEntry(CPacker* pPacker, CStream* pTarget, CStream* pSource, int iPackedSize);

  void SetStream(CStream* pStream) { m_pStream = pStream; }
  void OpenStream();
  void CloseStream();
  void SetFileName(const char* pszName);
  const char* GetFileName() const { return m_strFileName; }
  int GetPackedTotal() const;
  void SetDefaultPacker(CPacker* pPacker) { m_pDefaultPacker = pPacker; }
  CPacker* GetDefaultPacker() const { return m_pDefaultPacker; }
  DWORD GetVersion() const { return m_dwVersion; }

  void AddPacker(CPacker* pPacker);
  void RemovePacker(CPacker* pPacker);
  // The registered packer of the identifier; throws CVrnFileException
  // 0x80048818 with the archive's name when there is none.
  CPacker* FindPacker(DWORD dwId);
  void SetPackMode(int iMode);

  SFileInfo* AddFileFromMemory(const char* pszName, CStream* pInput, int iSize, CPacker* pPacker);
  SFileInfo* AddFile(const char* pszName, const char* pszSrcFileName, CPacker* pPacker, bool bDeleteSrcFile);
  int RemoveFile(const char* pszName);
  // Writes the queued additions and the directory. The file is written
  // under a temporary name beside the old one, flushed to disk and renamed
  // over it (CAtomicFile), so a failure leaves the old archive as it was and
  // no temporary file behind. Writers of one archive file take turns
  // (CFileReplaceLock): when another writer has replaced the file since its
  // directory was read, the directory is read again from the new file and
  // this archive's removals and additions are made to that, so that nothing
  // either writer added is lost. RemoveFile writes the same way.
  void Flush();

  SFileInfo* FindEntry(const char* pszName);
  const std::list<SFileInfo>& GetDirectory() const { return m_directory; }
  int GetFileCount() const { return static_cast<int>(m_directory.size()); }

  static bool IsPackedArchive(const char* pszPath);
  static bool IsPackedArchiveBuffer(const void* pData, int iSize);

 private:
  // Queues an addition; an entry of the same name is marked for removal.
  SFileInfo* Queue(const SAddFileInfo& add);
  void Rewrite(bool bAddQueued);
  void RewriteFile(bool bAddQueued);
  void WriteArchive(CStream* pTarget, std::list<SFileInfo>& newDirectory, bool bAddQueued);
  // The archive's file stream reads the locked file.
  void ReadLockedFile(const CFileReplaceLock& lock);
  // Reads the directory again from the locked file (none when there is no
  // file) and drops from it the entries that this archive removed or
  // replaces with its queued additions.
  void Reload(const CFileReplaceLock& lock);

  CXxxString m_strFileName;
  bool m_bDirectoryRead = false;
  CFileStream m_FileStream;
  CStream* m_pStream = nullptr;
  SArchiveKey m_first;
  SArchiveKey m_second;
  int m_iFileSize = 0;
  DWORD m_dwVersion = 0;
  std::list<SFileInfo> m_directory;
  std::vector<CPacker*> m_packers;
  std::list<SAddFileInfo> m_queue;
  CPacker* m_pDefaultPacker = nullptr;
  // Names that RemoveFile took out of the directory and that are not yet
  // written.
  std::vector<CStringBuffer> m_removed;
  // The version of the file that the directory was read from or written
  // to, while the file stream holds that file open (or there was no file).
  SFileVersion m_version;
  bool m_bVersionKnown = false;
};
