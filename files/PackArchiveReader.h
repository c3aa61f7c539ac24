// Read-only access to packed archives, with the directory in a hash table;
// and a folder on disk served as a file archive.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "core/objects/FileArchive.h"
#include "files/FileStream.h"
#include "files/ScrambleStream.h"
#include "files/StringBuffer.h"

class CPacker;

// The hash of an entry name: h = h * 5 + c over its bytes folded to lower
// case (A-Z only), each taken as a signed 8-bit value.
DWORD XxxPackNameHash(const char* pszName);

class CPackArchiveReader : public CFileArchive {
 public:
  struct SEntryRecord {
    DWORD dwSize;
    DWORD dwPackedSize;
    DWORD dwWritePosition;
    DWORD dwTime;
    DWORD dwPackerId;
  };
  struct SEntry {
    CStringBuffer strName;
    SEntryRecord record;
    DWORD dwHash;
    SEntry* pNext;
  };

  CPackArchiveReader(const SArchiveKey& first, const SArchiveKey& second, const char* pszFileName);
  ~CPackArchiveReader() override;

  bool FileExists(const char* pszName) override { return Find(pszName) != nullptr; }
  bool GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) override;
  void EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern, int iPatternLength,
                 CFileVisitor* pVisitor) override;
  void* ReadFile(const char* pszName, DWORD* pdwSize) override;
  virtual void ReadDirectory();
  virtual int Unpack(CPacker* pPacker, CStream* pTarget, CStream* pSource, int iPackedSize);

  void AddPacker(CPacker* pPacker) { m_packers.push_back(pPacker); }
  void SetStream(CStream* pStream) { m_pStream = pStream; }
  // Unpacks an entry into a file at the path, replacing it in one step.
  void ExtractToFile(const SEntryRecord& record, const char* pszPath);

  const SEntry* Find(const char* pszName) const;
  int GetBucketCount() const { return static_cast<int>(m_buckets.size()); }
  int GetEntryCount() const { return m_iCount; }
  DWORD GetVersion() const { return m_dwVersion; }

 private:
  CPacker* FindPacker(DWORD dwId);
  void Insert(SEntry* pEntry);
  void FreeTable();
  void UnpackRecord(const SEntryRecord& record, CStream* pTarget);

  bool m_bOpen = false;
  CFileStream m_FileStream;
  CStream* m_pStream = nullptr;
  CXxxString m_strFileName;
  DWORD m_dwVersion = 0;
  SArchiveKey m_first;
  SArchiveKey m_second;
  std::vector<SEntry*> m_buckets;
  int m_iCount = 0;
  std::vector<CPacker*> m_packers;
  // The packed bytes of the entry being read, kept for the next one.
  std::vector<BYTE> m_packed;
  // Every entry is scrambled from the start of the first key's stream.
  CScrambleKeyCache m_entryKeys;
};

// Hooks around the reading of a folder archive's file (null unless the
// game control times the reading).
extern void (*g_pfnFolderBeforeRead)();
extern void (*g_pfnFolderAfterRead)();

class CFolderArchive : public CFileArchive {
 public:
  explicit CFolderArchive(const char* pszFolder);

  bool FileExists(const char* pszName) override;
  // The size and the last-write time in seconds since 1970.
  bool GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) override;
  // Time stamps are DOS dates and times (date in the upper 16 bits).
  void EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern, int iPatternLength,
                 CFileVisitor* pVisitor) override;
  void* ReadFile(const char* pszName, DWORD* pdwSize) override;

 private:
  CXxxString Path(const char* pszName) const;

  CXxxString m_strFolder;
  bool m_bThrowOnOpenFailure = true;
};
