// The link from something loaded (a texture, an object) to the cached file
// entry its bytes came from. The entry keeps its links in a list; when the
// file changes, W3NotifySourceChanged calls every link's owner callback with
// the provider to read the file again from.
#pragma once

#include "gamedata/resources/ResourceSource.h"

using CW3FileEntry = SResourceData;

class CW3SourceLink {
 public:
  using PFN_OWNERCALLBACK = void (*)(void* owner, CW3FileEntry* entry, CResourceSource* provider);

  CW3SourceLink() = default;
  CW3SourceLink(const CW3SourceLink&) = delete;
  CW3SourceLink& operator=(const CW3SourceLink&) = delete;
  ~CW3SourceLink() { Detach(); }

  void SetOwner(void* owner, PFN_OWNERCALLBACK callback) {
    m_pOwner = owner;
    m_pfnOwnerCallback = callback;
  }
  // Makes entry the link's source and adds the link to its listeners; the
  // link leaves the list of a previous entry first.
  void Attach(CW3FileEntry* entry);
  // Leaves the entry's list; the link then has no source.
  void Detach();
  CW3FileEntry* GetEntry() const { return m_pEntry; }
  // The owner callback, when there is one.
  void Notify(CResourceSource* provider);

 private:
  friend void W3NotifySourceChanged(CW3FileEntry* entry, CResourceSource* provider);
  friend void W3DetachSourceLinks(CW3FileEntry* entry);

  PFN_OWNERCALLBACK m_pfnOwnerCallback = nullptr;
  void* m_pOwner = nullptr;
  CW3FileEntry* m_pEntry = nullptr;
  CW3SourceLink* m_pNextListener = nullptr;
};

// Tells every link of the entry that its file changed. A callback may detach
// and attach links again (a reload does): each link present when the call
// began is told once.
void W3NotifySourceChanged(CW3FileEntry* entry, CResourceSource* provider);
// Detaches every link of the entry (the entry is going away).
void W3DetachSourceLinks(CW3FileEntry* entry);
