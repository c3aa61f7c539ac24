/*
 * Keeps the links of a file entry in a singly linked list that runs through the links themselves,
 * so Attach and Detach allocate nothing. Attach puts a link at the head; W3NotifySourceChanged
 * therefore tells the latest one first.
 */
#include "engine/W3SourceLink.h"

#include <vector>

void CW3SourceLink::Attach(CW3FileEntry* entry) {
  if (entry == m_pEntry) return;
  Detach();
  if (entry == nullptr) return;
  // An entry that goes detaches its links through the resource sources' hook.
  g_pfnDetachResourceLinks = &W3DetachSourceLinks;
  m_pEntry = entry;
  m_pNextListener = entry->pListeners;
  entry->pListeners = this;
}

void CW3SourceLink::Detach() {
  if (m_pEntry == nullptr) return;
  // Walks the pointers to links, not the links, so that the head needs no case of its own.
  for (CW3SourceLink** link = &m_pEntry->pListeners; *link != nullptr; link = &(*link)->m_pNextListener) {
    if (*link == this) {
      *link = m_pNextListener;
      break;
    }
  }
  m_pEntry = nullptr;
  m_pNextListener = nullptr;
}

void CW3SourceLink::Notify(CResourceSource* provider) {
  if (m_pfnOwnerCallback != nullptr) m_pfnOwnerCallback(m_pOwner, m_pEntry, provider);
}

void W3NotifySourceChanged(CW3FileEntry* entry, CResourceSource* provider) {
  if (entry == nullptr) return;
  std::vector<CW3SourceLink*> links;
  for (CW3SourceLink* link = entry->pListeners; link != nullptr; link = link->m_pNextListener) links.push_back(link);
  for (CW3SourceLink* link : links) {
    // A link that an earlier callback destroyed or moved is no longer listed.
    bool listed = false;
    // Compares addresses only, since link may be gone by now.
    for (CW3SourceLink* l = entry->pListeners; l != nullptr && !listed; l = l->m_pNextListener) listed = l == link;
    if (listed) link->Notify(provider);
  }
}

void W3DetachSourceLinks(CW3FileEntry* entry) {
  // Detach unlinks the head each time, which ends the loop.
  if (entry == nullptr) return;
  while (entry->pListeners != nullptr) entry->pListeners->Detach();
}
