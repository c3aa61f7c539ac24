/*
 * Serves archive entries below one folder prefix, either as counted items or as raw buffers the
 * caller frees. Both ways build the full name through Path, and the item form wraps the buffer of
 * the raw form and remembers the item in m_Items. Items and source may end in either order: unused
 * items go with the source, while a held one is marked to delete itself on its last Release.
 */
#include "world/scenario/PackageSource.h"

#include <cstring>

#include "files/FileMemory.h"

CPackageSource::CItem::CItem(BYTE* pData, DWORD dwSize) {
  data = pData;
  size = static_cast<int>(dwSize);
  references = 1;
}

CPackageSource::CItem::~CItem() { XxxFileFree(data); }

void CPackageSource::CItem::Release() {
  if (references > 0) --references;
  // While the source lives, an unused item stays, because m_Items still points at it.
  if (references == 0 && m_bSourceGone) delete this;
}

CPackageSource::CPackageSource(CFileArchive* pPackage, const char* pszPrefix, int iPrefixLength)
    : m_pPackage(pPackage) {
  if (pszPrefix != nullptr && iPrefixLength > 0) m_strPackagePrefix.Assign(pszPrefix, iPrefixLength);
  const int n = m_strPackagePrefix.GetLength();
  if (n == 0 || m_strPackagePrefix.GetText()[n - 1] != '\\') m_strPackagePrefix.Append("\\", 1);
}

CPackageSource::~CPackageSource() {
  for (CItem* item : m_Items) {
    if (item->references == 0) {
      delete item;
    } else {
      item->m_bSourceGone = true;
    }
  }
}

CXxxString CPackageSource::Path(const char* pszName) const {
  CXxxString path(m_strPackagePrefix);
  if (pszName != nullptr) path.Append(pszName, static_cast<int>(std::strlen(pszName)));
  return path;
}

bool CPackageSource::Exists(const char* pszName) {
  return m_pPackage != nullptr && m_pPackage->FileExists(Path(pszName));
}

CPackageSource::CItem* CPackageSource::Open(const char* pszName) {
  DWORD size = 0;
  void* bytes = Open(pszName, &size);
  if (bytes == nullptr) return nullptr;
  CItem* item = nullptr;
  try {
    item = new CItem(static_cast<BYTE*>(bytes), size);
  } catch (...) {
    // No item owns the buffer yet, so it is freed here; later, deleting the item does it.
    XxxFileFree(bytes);
    throw;
  }
  try {
    m_Items.push_back(item);
  } catch (...) {
    delete item;
    throw;
  }
  return item;
}

void* CPackageSource::Open(const char* pszName, DWORD* pdwSize) {
  if (pdwSize != nullptr) *pdwSize = 0;
  if (m_pPackage == nullptr) return nullptr;
  DWORD size = 0;
  void* bytes = m_pPackage->ReadFile(Path(pszName), &size);
  if (pdwSize != nullptr) *pdwSize = bytes != nullptr ? size : 0;
  return bytes;
}

void CPackageSource::Enumerate(const char* pszPattern, int iPatternLength, CFileVisitor* pVisitor) {
  if (m_pPackage == nullptr) return;
  m_pPackage->EnumFiles(m_strPackagePrefix, m_strPackagePrefix.GetLength(), pszPattern, iPatternLength, pVisitor);
}
