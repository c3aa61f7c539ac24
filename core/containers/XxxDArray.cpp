#include "core/containers/XxxDArray.h"

CXxxStringArray::CXxxStringArray(const CXxxStringArray& other) : CXxxDArray<CXxxString>() {
  m_nGrowStep = other.m_nGrowStep;
  if (other.m_nCount == 0) return;
  m_pItems = NewStorage(other.m_nCount);
  m_nCapacity = other.m_nCount;
  for (int i = 0; i < other.m_nCount; ++i) new (m_pItems + i) CXxxString(other.m_pItems[i]);
  m_nCount = other.m_nCount;
}

int CXxxStringArray::Find(const char* chars, int n, bool caseSensitive) const {
  const CXxxStringView wanted(chars != nullptr ? chars : "", chars != nullptr && n > 0 ? n : 0);
  for (int i = 0; i < m_nCount; ++i) {
    const CXxxString& text = m_pItems[i];
    if (text.GetLength() == wanted.GetLength() && text.GetView().Compare(wanted, caseSensitive) == 0) {
      return i;
    }
  }
  return -1;
}

SXxxEntityRef* CEntityRefArray::AddUnique(const SXxxEntityRef& ref) {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_pItems[i].wSlot == ref.wSlot && m_pItems[i].dwUnique == ref.dwUnique) return nullptr;
  }
  return Add(ref);
}

void* NewBlock(std::size_t size) { return XxxContainerAlloc(size, 0, XXX_DARRAY_LINE, false); }
