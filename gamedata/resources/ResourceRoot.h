// The root resource source of the data folder. It reads no loose files: it
// serves the files of the ".ork" archives that it mounts at start-up, and
// the custom files of the running scenario from the preloaded-file set. It
// keeps every file it has opened, so opening a name twice gives the same
// item.
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxHashMap.h"
#include "files/FileStream.h"
#include "files/Packer.h"
#include "files/XxxLanguage.h"
#include "gamedata/resources/OrkArchive.h"
#include "gamedata/resources/ResourceSource.h"

class CXxxStopwatch;

// Files taken in from elsewhere (a scenario package's custom files), by
// their exact name, until the root takes them.
class CResourcePreloadSet {
 public:
  CResourcePreloadSet() = default;
  CResourcePreloadSet(const CResourcePreloadSet&) = delete;
  CResourcePreloadSet& operator=(const CResourcePreloadSet&) = delete;
  ~CResourcePreloadSet() { RemoveAll(); }

  // Stores a copy of the bytes under the name (replacing one of the same
  // name); nothing for empty data.
  void AddPreloaded(const char* pszName, const void* pData, int iSize);
  // Hands the buffer (freed with XxxFileFree) and its size to the caller
  // and forgets the name; false when there is none.
  bool TakePreloaded(const char* pszName, BYTE** ppData, int* piSize);
  bool HasPreloaded(const char* pszName) const;
  int GetCount() const { return static_cast<int>(m_files.size()); }
  void RemoveAll();

 private:
  struct SFile {
    std::string strName;
    BYTE* pData;
    int iSize;
  };
  std::vector<SFile> m_files;
};

using CArchiveEntryMap = CXxxHashMap<SNameKey, SArchiveEntry, SNameKeyTraits>;

// One mounted ".ork" file, kept open while the root lives.
class CResourceArchive {
 public:
  explicit CResourceArchive(const char* pszPath);
  CResourceArchive(const CResourceArchive&) = delete;
  CResourceArchive& operator=(const CResourceArchive&) = delete;

  // Opens the file, reads its directory and puts every file into the map
  // (replacing entries of earlier archives). Throws CVrnFileException.
  void Open(CArchiveEntryMap& entries);
  // A new buffer with the bytes of the directory entry at iIndex.
  BYTE* ReadEntry(int iIndex, int* piSize);
  const std::string& GetPath() const { return m_strPath; }
  const std::vector<SOrkDirectoryEntry>& GetDirectory() const { return m_directory; }

 private:
  std::string m_strPath;
  CFileStream m_stream;
  std::vector<SOrkDirectoryEntry> m_directory;
  CZlibPacker m_packer;
};

// The mounted archives in mounting order and their shared entry map.
struct CResourceArchiveSet {
  std::vector<CResourceArchive*> archives;
  CArchiveEntryMap entries;
};

class CResourceRoot : public CResourceSource {
 public:
  CResourceRoot();
  ~CResourceRoot() override;

  bool Exists(const char* pszName) override;
  SResourceData* Open(const char* pszName) override;

  // The language whose archives are mounted after those of English
  // (United States); set before SetRoot.
  void SetLanguage(LANGID langId) { m_langId = langId; }
  LANGID GetLanguage() const { return m_langId; }
  // The set from which OpenPreloaded takes files (none: nothing preloaded).
  void SetPreloadSet(CResourcePreloadSet* pSet) { m_pPreloaded = pSet; }
  // Started and stopped around every Open while installed.
  void SetLoadStopwatch(CXxxStopwatch* pStopwatch) { m_pLoadStopwatch = pStopwatch; }

  // The data folder's path, ending in a separator: mounts the archives
  // named after the folder ("<folder>.ork", "<folder>1.ork", ...).
  void SetRoot(const char* pszPath);
  void MountArchives(const char* pszBase);
  void MountLanguageArchives(const char* pszBase, const SXxxLanguage* pLanguage);
  void OpenArchive(const char* pszPath);
  SResourceData* OpenPreloaded(const char* pszName, int iLength);
  // True when a custom file of that exact name waits in the preloaded set
  // or has been taken from it and is still open.
  bool HasCustomFile(const char* pszName) const;
  bool HasEntry(const SNameKey& key) const { return static_cast<bool>(m_archives.entries.Find(key)); }
  // Fills the record with the bytes of the key's file and gives back its
  // entry; null when no archive holds the key.
  const SArchiveEntry* ReadEntry(const SNameKey& key, const char* pszLowerName, SResourceData* pData);

  int GetArchiveCount() const { return static_cast<int>(m_archives.archives.size()); }
  const CResourceArchive* GetArchive(int i) const { return m_archives.archives[i]; }
  int GetEntryCount() const { return m_archives.entries.GetCount(); }
  int GetCachedCount() const { return m_cache.GetCount(); }
  // The path of the archive whose opening failed last (empty: none), so
  // that the error can name the file.
  const std::string& GetFailedPath() const { return m_strFailedPath; }

 private:
  // Mounts "<base><n>.ork" for n = "", 1, 2, ... until the first missing.
  void MountSeries(const char* pszBase, const char* pszSuffix);
  SResourceData* OpenKey(const char* pszName, int iLength);

  CResourceArchiveSet m_archives;
  CXxxHashMap<SNameKey, SResourceData*, SNameKeyTraits> m_cache;
  CResourcePreloadSet* m_pPreloaded = nullptr;
  CXxxStopwatch* m_pLoadStopwatch = nullptr;
  LANGID m_langId = XXX_LANG_ENGLISH_US;
  std::string m_strFailedPath;
};
