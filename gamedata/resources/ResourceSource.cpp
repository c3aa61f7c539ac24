#include "gamedata/resources/ResourceSource.h"

#include "engine/W3SourceLink.h"

SResourceData::~SResourceData() { W3DetachSourceLinks(this); }

bool CResourceSource::Exists(const char* pszName) {
  return m_pParent != nullptr && m_pParent->Exists(Prefixed(pszName).c_str());
}

SResourceData* CResourceSource::Open(const char* pszName) {
  return m_pParent != nullptr ? m_pParent->Open(Prefixed(pszName).c_str()) : nullptr;
}

void CResourceSource::Request(const char* pszName, int iKind, void* pTarget, void* pContext) {
  if (m_pParent != nullptr) m_pParent->Request(Prefixed(pszName).c_str(), iKind, pTarget, pContext);
}
