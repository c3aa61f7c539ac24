/*
 * Lets a source without files of its own answer through its parent: the name gets this source's
 * prefix and the parent may add its own in front, so "a\" above "b\" turns "x" into "a\b\x".
 */
#include "gamedata/resources/ResourceSource.h"

PFN_DETACHRESOURCELINKS g_pfnDetachResourceLinks = nullptr;

SResourceData::~SResourceData() {
  // An entry without links skips the call, so it can go before the hook is installed.
  if (pListeners != nullptr && g_pfnDetachResourceLinks != nullptr) g_pfnDetachResourceLinks(this);
}

bool CResourceSource::Exists(const char* pszName) {
  return m_pParent != nullptr && m_pParent->Exists(Prefixed(pszName).c_str());
}

SResourceData* CResourceSource::Open(const char* pszName) {
  return m_pParent != nullptr ? m_pParent->Open(Prefixed(pszName).c_str()) : nullptr;
}

void CResourceSource::Request(const char* pszName, int iKind, void* pTarget, void* pContext) {
  if (m_pParent != nullptr) m_pParent->Request(Prefixed(pszName).c_str(), iKind, pTarget, pContext);
}
