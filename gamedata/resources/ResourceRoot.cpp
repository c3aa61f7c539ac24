/*
 * Mounts the archives of the data folder and hands out their files as shared, counted items.
 * Mounting fills one map from name key to archive and index; Open normalises a name, looks in the
 * cache of items and reads from the archive only when no live item exists. CResourcePreloadSet
 * holds files supplied from memory, which OpenPreloaded moves into the same cache, marked as
 * having no archive entry. Archives must be mounted before their files can be opened.
 */
#include "gamedata/resources/ResourceRoot.h"

#include <cstring>

#include "core/system/Paths.h"
#include "core/system/Stopwatch.h"
#include "files/FileMemory.h"
#include "files/VrnFileException.h"
#include "gamedata/resources/ConsoleResources.h"
#include "gamedata/resources/ResourceName.h"

void CResourcePreloadSet::AddPreloaded(const char* pszName, const void* pData, int iSize) {
  if (pszName == nullptr || pData == nullptr || iSize <= 0) return;
  // The set keeps its own copy, so the caller may free or reuse pData afterwards.
  BYTE* copy = static_cast<BYTE*>(XxxFileAlloc(static_cast<size_t>(iSize), "ResourcePreload"));
  std::memcpy(copy, pData, static_cast<size_t>(iSize));
  for (SFile& file : m_files) {
    // Names are compared exactly, including case, in this set; the cache of the root goes by name
    // key instead.
    if (file.strName == pszName) {
      XxxFileFree(file.pData);
      file.pData = copy;
      file.iSize = iSize;
      return;
    }
  }
  m_files.push_back(SFile{pszName, copy, iSize});
}

// Ownership of the buffer passes to the caller. The record is erased without freeing it, so
// RemoveAll cannot free it again and a second take of the name fails.
bool CResourcePreloadSet::TakePreloaded(const char* pszName, BYTE** ppData, int* piSize) {
  for (size_t i = 0; i < m_files.size(); ++i) {
    if (m_files[i].strName == pszName) {
      *ppData = m_files[i].pData;
      *piSize = m_files[i].iSize;
      m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool CResourcePreloadSet::HasPreloaded(const char* pszName) const {
  for (const SFile& file : m_files) {
    if (file.strName == pszName) return true;
  }
  return false;
}

void CResourcePreloadSet::RemoveAll() {
  for (SFile& file : m_files) XxxFileFree(file.pData);
  m_files.clear();
}

CResourceArchive::CResourceArchive(const char* pszPath) : m_strPath(pszPath), m_stream(pszPath) {}

void CResourceArchive::Open(CArchiveEntryMap& entries) {
  m_stream.Open(STREAM_READ);
  // The map stores this archive and indexes into m_directory, so the directory must not be
  // reordered or reread while those entries are in use.
  XxxReadOrkDirectory(&m_stream, m_strPath.c_str(), m_directory);
  // The map changes only once the whole directory has been read.
  for (size_t i = 0; i < m_directory.size(); ++i) {
    entries.Set(m_directory[i].key, SArchiveEntry{this, static_cast<int>(i)});
  }
}

// iIndex must come from the entry map, as it is not checked. The stream and the packer are shared
// by all reads of this archive, so reads must not overlap.
BYTE* CResourceArchive::ReadEntry(int iIndex, int* piSize) {
  return XxxReadOrkEntry(&m_stream, m_directory[static_cast<size_t>(iIndex)], m_strPath.c_str(), piSize, &m_packer);
}

// The root serves the data folder: the console's reader of its script files
// is installed with it.
CResourceRoot::CResourceRoot() { InstallConsoleResourceReader(); }

CResourceRoot::~CResourceRoot() {
  // Items are freed whatever their reference count, so none may be used after the root is gone.
  for (auto it = m_cache.Begin(); it; it.Next()) {
    XxxFileFree(it.Value()->data);
    delete it.Value();
  }
  m_cache.Free();
  for (CResourceArchive* archive : m_archives.archives) delete archive;
  m_archives.archives.clear();
  m_archives.entries.Free();
}

void CResourceRoot::SetRoot(const char* pszPath) {
  std::string base(pszPath != nullptr ? pszPath : "");
  // Drops the last character without looking at it, so the path must end with a separator: "Data\"
  // becomes "Data", and the archives "Data.ork", "Data1.ork" are looked for beside that folder.
  if (!base.empty()) base.pop_back();
  MountArchives(base.c_str());
}

// The first archive has no number and the series ends at the first gap: with "Data.ork",
// "Data1.ork" and "Data3.ork" present, the last is not mounted. A suffix goes after the number, as
// in "Data1.Suffix.ork".
void CResourceRoot::MountSeries(const char* pszBase, const char* pszSuffix) {
  for (int number = 0;; ++number) {
    std::string path(pszBase);
    if (number > 0) path += std::to_string(number);
    path += pszSuffix;
    path += ".ork";
    if (!XxxFileExists(path.c_str()) || XxxIsDirectory(path.c_str())) return;
    OpenArchive(path.c_str());
  }
}

// Goes from the neutral series to US English and then to the chosen language; for a key held by
// several archives this order matters. m_langId has to be set before the call to take part.
void CResourceRoot::MountArchives(const char* pszBase) {
  MountSeries(pszBase, "");
  MountLanguageArchives(pszBase, XxxFindLanguage(XXX_LANG_ENGLISH_US));
  MountLanguageArchives(pszBase, XxxFindLanguage(m_langId));
}

void CResourceRoot::MountLanguageArchives(const char* pszBase, const SXxxLanguage* pLanguage) {
  if (pLanguage == nullptr) return;
  const std::string suffix = std::string(".") + pLanguage->englishName;
  MountSeries(pszBase, suffix.c_str());
}

void CResourceRoot::OpenArchive(const char* pszPath) {
  CResourceArchive* archive = new CResourceArchive(pszPath);
  try {
    archive->Open(m_archives.entries);
  } catch (...) {
    // Deleting is possible here because Open touches the entry map only after the directory was
    // read and checked; a refused directory leaves no map entry that points at this archive.
    delete archive;
    m_strFailedPath = pszPath;
    throw;
  }
  m_archives.archives.push_back(archive);
}

// Returns null when no archive has the key. The result points into the entry map, so callers copy
// it at once.
const SArchiveEntry* CResourceRoot::ReadEntry(const SNameKey& key, const char* pszLowerName, SResourceData* pData) {
  auto it = m_archives.entries.Find(key);
  if (!it) return nullptr;
  int size = 0;
  BYTE* bytes = it.Value().pArchive->ReadEntry(it.Value().iIndex, &size);
  // The old bytes go only after the new ones were read; if the read throws, the item still holds
  // its old buffer.
  XxxFileFree(pData->data);
  pData->data = bytes;
  pData->size = size;
  return &it.Value();
}

bool CResourceRoot::Exists(const char* pszName) {
  if (pszName == nullptr || *pszName == '\0') return false;
  return HasEntry(XxxResourceKey(pszName));
}

namespace {

// Starts the stopwatch and stops it when the scope ends.
class CStopwatchScope {
 public:
  explicit CStopwatchScope(CXxxStopwatch* pStopwatch) : m_pStopwatch(pStopwatch) {
    if (m_pStopwatch != nullptr) m_pStopwatch->Start();
  }
  // Runs on early returns and on exceptions too, so the watch is not left running.
  ~CStopwatchScope() {
    if (m_pStopwatch != nullptr) m_pStopwatch->Stop();
  }

 private:
  CXxxStopwatch* m_pStopwatch;
};

}  // namespace

SResourceData* CResourceRoot::Open(const char* pszName) {
  CStopwatchScope timing(m_pLoadStopwatch);
  if (pszName == nullptr || *pszName == '\0') return nullptr;
  int length = 0;
  const char* start = XxxNormaliseResourceName(pszName, static_cast<int>(std::strlen(pszName)), &length);
  return OpenKey(start, length);
}

SResourceData* CResourceRoot::OpenKey(const char* pszName, int iLength) {
  const SNameKey key = ResourceNameKey(pszName, iLength);
  auto cached = m_cache.Find(key);
  // A live item is shared: opening "a.tga" and then ".\a.bmp" gives the same item with two
  // references. It may also be a preloaded file under this key, which then hides the archive's
  // file.
  if (cached && cached.Value()->references > 0) {
    ++cached.Value()->references;
    return cached.Value();
  }
  std::string lower(pszName, static_cast<size_t>(iLength));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  // An item without references stays in the cache. The same object is filled again, so the map
  // needs no change.
  if (cached) {
    SResourceData* item = cached.Value();
    const SArchiveEntry* entry = ReadEntry(key, lower.c_str(), item);
    if (entry == nullptr) return nullptr;
    item->entry = *entry;
    item->bHasEntry = true;
    ++item->references;
    return item;
  }
  SResourceData* item = new SResourceData();
  try {
    const SArchiveEntry* entry = ReadEntry(key, lower.c_str(), item);
    if (entry == nullptr) {
      delete item;
      return nullptr;
    }
    item->entry = *entry;
    item->bHasEntry = true;
  } catch (...) {
    XxxFileFree(item->data);
    delete item;
    throw;
  }
  // The item enters the cache only after a successful read, so a failed open leaves nothing behind
  // there.
  m_cache.Set(key, item);
  ++item->references;
  return item;
}

// The key is made from the name as given, without the normalising that Open does. A live item
// under that key wins, and the preloaded file then stays in its set.
SResourceData* CResourceRoot::OpenPreloaded(const char* pszName, int iLength) {
  if (pszName == nullptr || iLength < 0) return nullptr;
  const SNameKey key = ResourceNameKey(pszName, iLength);
  auto cached = m_cache.Find(key);
  if (cached && cached.Value()->references > 0) {
    ++cached.Value()->references;
    return cached.Value();
  }
  BYTE* data = nullptr;
  int size = 0;
  const std::string name(pszName, static_cast<size_t>(iLength));
  if (m_pPreloaded == nullptr || !m_pPreloaded->TakePreloaded(name.c_str(), &data, &size)) return nullptr;
  SResourceData* item = cached ? cached.Value() : new SResourceData();
  XxxFileFree(item->data);
  item->data = data;
  item->size = size;
  // The cleared flag marks a file that did not come from an archive; HasCustomFile and
  // ReadConsoleResource both go by it.
  item->bHasEntry = false;
  item->entry = SArchiveEntry();
  if (!cached) m_cache.Set(key, item);
  ++item->references;
  return item;
}

// A custom file is either still waiting in the set or already taken and in use. Once taken and
// released by its last user it is in neither state, and the answer is false.
bool CResourceRoot::HasCustomFile(const char* pszName) const {
  if (pszName == nullptr) return false;
  if (m_pPreloaded != nullptr && m_pPreloaded->HasPreloaded(pszName)) return true;
  auto cached = m_cache.Find(ResourceNameKey(pszName));
  return cached && !cached.Value()->bHasEntry && cached.Value()->references > 0;
}
