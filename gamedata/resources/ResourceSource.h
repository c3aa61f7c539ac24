// Resource sources: objects that tell whether a file of the game data
// exists and hand out its bytes. A source forwards a request to its parent
// with its own path prefix in front of the name; at the end of every chain
// stands the resource root of the data folder.
#pragma once

#include <string>

#include "gamedata/tables/NameKey.h"
#include "platform/win32/Win32Types.h"

class CResourceArchive;
class CW3SourceLink;

// Where a stored file lies: its archive and its place there.
struct SArchiveEntry {
  CResourceArchive* pArchive = nullptr;
  int iIndex = -1;  // the file's position in the archive's directory
};

// One opened file, as the root caches it. Opening counts a reference up,
// Release counts it down; the bytes stay with the root, which frees them
// when it goes. An item found with 0 references is fetched again.
struct SResourceData {
  BYTE* data = nullptr;  // freed with XxxFileFree
  int size = 0;
  int references = 0;
  bool bHasEntry = false;  // false for preloaded files
  SArchiveEntry entry;
  // The links of what was read from this file, newest first; they are told
  // when the file changes (engine/W3SourceLink.h) and detached when the
  // entry goes (through g_pfnDetachResourceLinks).
  CW3SourceLink* pListeners = nullptr;

  SResourceData() = default;
  SResourceData(const SResourceData&) = delete;
  SResourceData& operator=(const SResourceData&) = delete;
  ~SResourceData();

  void Release() {
    if (references > 0) --references;
  }
};

// Detaches every link of an entry that goes. The engine installs it when it
// first links something to an entry, so an entry with links always finds it.
using PFN_DETACHRESOURCELINKS = void (*)(SResourceData* entry);
extern PFN_DETACHRESOURCELINKS g_pfnDetachResourceLinks;

class CResourceSource {
 public:
  CResourceSource() = default;
  CResourceSource(CResourceSource* pParent, const char* pszPrefix)
      : m_pParent(pParent), m_strPrefix(pszPrefix != nullptr ? pszPrefix : "") {}
  CResourceSource(const CResourceSource&) = delete;
  CResourceSource& operator=(const CResourceSource&) = delete;
  virtual ~CResourceSource() = default;

  // The parent's answer for prefix + name; false without a parent.
  virtual bool Exists(const char* pszName);
  // The parent's file for prefix + name; null without a parent.
  virtual SResourceData* Open(const char* pszName);
  // A request forwarded to the parent with prefix + name; nothing without
  // a parent.
  virtual void Request(const char* pszName, int iKind, void* pTarget, void* pContext);
  virtual int GetState() { return 0; }

  CResourceSource* GetParent() const { return m_pParent; }
  const std::string& GetPrefix() const { return m_strPrefix; }

 protected:
  std::string Prefixed(const char* pszName) const { return m_strPrefix + (pszName != nullptr ? pszName : ""); }

  CResourceSource* m_pParent = nullptr;
  std::string m_strPrefix;
};
