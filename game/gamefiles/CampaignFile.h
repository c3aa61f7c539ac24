// A campaign package (".cmp") held in memory: a packed archive of the game
// file kind with "FileHeader.xml", the catalogue "Campaign.xml" and the
// stage scenarios that the catalogue names with paths beginning ".\". The
// editor writes packages with these operations; the game reads them
// through CGameFileArchive.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "gamedata/tables/CampaignCatalogue.h"

class CPackArchive;
class CXxxAppInfo;

class CCampaignFile {
 public:
  CCampaignFile();
  ~CCampaignFile();
  CCampaignFile(const CCampaignFile&) = delete;
  CCampaignFile& operator=(const CCampaignFile&) = delete;

  // Reads the package file into memory; a file that cannot be read or is
  // empty throws CVrnFileException 0x80048806 when it must exist, else the
  // package starts empty.
  void Open(const char* pszPath, bool bMustExist);
  // A leading ".\" of the name is dropped.
  bool Exists(const char* pszName);
  bool ReadData(const char* pszName, std::vector<BYTE>& bytes);
  // ".\Campaign.xml" into the entry: the reader's result, or 0x80048001
  // when the catalogue is missing or cannot be read.
  DWORD ReadCatalogue(CCampaignEntry& entry);
  // Writes the whole package file: the catalogue of the whole tree (a stage
  // given is followed up to its root) and a header of type "Campaign" with
  // the root's Uuid; iBackups numbered
  // copies of the old file are kept. A negative result of the catalogue
  // writer is returned; errors of the archive and file pass on.
  DWORD WriteCatalogue(int iBackups, const CCampaignEntry& entry, const CXxxAppInfo& appInfo);
  // Adds the file on disk under its file name (nothing when it is missing).
  void AddStageFile(const char* pszPath);
  // Makes the package hold exactly the stage files of the tree; a stage
  // file that is neither beside the package nor in it throws
  // CVrnFileException 0x80048806 with its full path.
  void SyncStageFiles(const CCampaignEntry& root);

  // The entry names of the package.
  std::vector<std::string> GetEntryNames() const;
  const char* GetPath() const { return m_strPath.GetText(); }
  // The path the next write goes to (the stored files stay as they are).
  void SetPath(const char* pszPath) { m_strPath = pszPath != nullptr ? pszPath : ""; }

  static DWORD ReadEntry(CCampaignEntry& entry, IPropertyArchive& archive) {
    return XxxReadCampaignEntry(entry, archive);
  }
  // 0x80048806 when the resource is missing.
  static DWORD LoadFromResource(CCampaignEntry& entry, const char* pszName) {
    return XxxLoadCampaignCatalogue(entry, pszName);
  }

 private:
  void MakeArchive();

  CZlibPacker m_ZlibPacker;
  std::unique_ptr<CPackArchive> m_pArchive;
  CMemoryStream m_Image;
  CXxxString m_strPath;
};
