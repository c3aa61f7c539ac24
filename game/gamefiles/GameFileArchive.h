// The reader of one game-file package (saved game, replay, campaign): opens
// the packed archive, checks its "FileHeader" entry and hands out the
// entries as property archives or byte streams. It also serves resource
// requests for the package's entries.
#pragma once

#include <memory>
#include <vector>

#include "files/XxxFileHeader.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "files/PropertyArchive.h"
#include "files/ScrambleStream.h"
#include "gamedata/resources/ResourceSource.h"

class CPackArchive;

// The two identifiers of the game-file package kind,
// {1C98C782-62C4-4FAE-873F-E234FEC217DD} and
// {5C15A502-4839-4994-99D9-885BC2634A0E}, as the bytes of the GUIDs.
const SArchiveKey& XxxGameFileKey1();
const SArchiveKey& XxxGameFileKey2();

// Kinds of game file.
inline constexpr int kGameFileNone = -1;
inline constexpr int kGameFileScenario = 0;
inline constexpr int kGameFileSavedGame = 1;
inline constexpr int kGameFileReplay = 2;

// Entry names are formatted into 64 characters; a longer one is missing.
inline constexpr int kGameFileEntryNameSize = 64;

// The file version's minor number (FileInfo "Version", major 1) of a saved
// game whose "GameServer.bin" begins with the players' type tables; a saved
// game of version 1.0 has none, and its players' tables start as the
// scenario makes them.
inline constexpr BYTE kSavedGameTypeTablesMinor = 1;

// Result codes of the game files.
inline constexpr DWORD kGameFileNotFound = 0x80048801u;
inline constexpr DWORD kGameFileEntryMissing = 0x80048813u;
inline constexpr DWORD kGameFileOtherData = 0x80048814u;
inline constexpr DWORD kGameFileTooOld = 0x80048815u;
inline constexpr DWORD kGameFileTooNew = 0x80048816u;
inline constexpr DWORD kGameFileScenarioMissing = 0x8004a802u;
inline constexpr DWORD kGameFileSavedGameMissing = 0x8004a803u;
inline constexpr DWORD kGameFileReplayMissing = 0x8004a804u;
inline constexpr DWORD kGameFileCampaignMissing = 0x8004a805u;

// Versions compared on their high 32 bits, then on the upper 16 bits of
// their low 32 bits: major, minor and build, then the revision; the kind and
// the letter take no part. Negative, 0 or positive.
int XxxCompareGameFileVersions(const XxxVersion& first, const XxxVersion& second);

class CGameFileArchive : public CResourceSource {
 public:
  CGameFileArchive();
  ~CGameFileArchive() override;
  CGameFileArchive(const CGameFileArchive&) = delete;
  CGameFileArchive& operator=(const CGameFileArchive&) = delete;

  // Opens the package file and reads and checks "FileHeader"; throws
  // CVrnFileException (0x80048801 when no regular file is there) or the
  // header's codes, leaving the reader closed.
  void ReadArchiveHeader(const char* pszPath);
  // The same over package bytes in memory (kept by the caller while open).
  void ReadArchiveHeaderFromMemory(const void* pData, DWORD dwSize, const char* pszName);
  // The entry "name.bin" or else "name.xml", begun for reading; null when
  // missing and allowed, else CVrnFileException 0x80048813.
  IPropertyArchive* OpenEntry(const char* pszName, bool bMayBeMissing);
  // The entry's bytes ("name" with an extension, else "name.bin").
  CMemoryStream* OpenBinaryEntry(const char* pszName, bool bMayBeMissing);
  // An entry by its exact name (at most 63 characters).
  bool HasEntry(const char* pszName);
  void Close();

  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;

  bool IsOpen() const { return m_pArchive != nullptr; }
  DWORD GetFileSize() const { return m_dwFileSize; }
  int GetKind() const { return m_iKind; }
  bool IsCampaign() const { return m_bCampaign; }
  const CXxxFileHeader& GetHeader() const { return m_Header; }
  const char* GetPath() const { return m_strPath.GetText(); }
  CPackArchive* GetPackArchive() const { return m_pArchive.get(); }
  // The bytes of the last entry read.
  const std::vector<BYTE>& GetEntryBytes() const { return m_EntryBytes; }

 private:
  void OpenPackage(const char* pszPath, CStream* pStream, DWORD dwSize);
  void CheckHeader();
  // The entry's bytes into m_EntryBytes; false when missing. A directory
  // entry whose size its packed bytes cannot hold is refused with
  // 0x80048811.
  bool ReadEntryBytes(const char* pszName);
  void MissingEntry(bool bMayBeMissing);

  DWORD m_dwFileSize = 0;
  CXxxString m_strPath;
  CMemoryStream m_Stream;
  std::vector<BYTE> m_EntryBytes;
  CBinPropertyArchive m_BinArchive;
  CXmlPropertyArchive m_XmlArchive;
  IPropertyArchive* m_pLastArchive = nullptr;
  std::unique_ptr<SResourceData> m_pResource;
  CXxxFileHeader m_Header;
  int m_iKind = kGameFileNone;
  bool m_bCampaign = false;
  CMemoryStream m_Image;
  std::unique_ptr<CPackArchive> m_pArchive;
  CPacker m_StoredPacker;
  CZlibPacker m_ZlibPacker;
};
