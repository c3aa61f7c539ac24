/*
 * Keeps device objects in growable arrays and ends an object's life with its last reference. Add
 * records the array as the object's owner, and Release uses that link to take the object out
 * before deleting it. Changes to an array run under its critical section when one is set.
 */
#include "sound/device/DeviceObject.h"

#include <cstring>
#include <new>

namespace se {

namespace {

// Holds an array's lock, when it has one, for a scope.
class CArrayLock {
 public:
  explicit CArrayLock(CRITICAL_SECTION* pLock) : m_pLock(pLock) {
    if (m_pLock != nullptr) EnterCriticalSection(m_pLock);
  }
  ~CArrayLock() {
    if (m_pLock != nullptr) LeaveCriticalSection(m_pLock);
  }
  CArrayLock(const CArrayLock&) = delete;
  CArrayLock& operator=(const CArrayLock&) = delete;

 private:
  CRITICAL_SECTION* m_pLock;
};

}  // namespace

CDeviceObjectArray::~CDeviceObjectArray() { FreeStorage(); }

bool CDeviceObjectArray::Add(CDeviceObject* pObject) {
  if (pObject == nullptr) return false;
  CArrayLock lock(m_pLock);
  if (m_nCount == m_nCapacity) {
    const int capacity = m_nCapacity + m_nGrowBy;
    CDeviceObject** items = new (std::nothrow) CDeviceObject*[capacity];
    // The old storage is still in place, so a failed growth loses nothing.
    if (items == nullptr) return false;
    if (m_nCount > 0) std::memcpy(items, m_ppItems, sizeof(CDeviceObject*) * m_nCount);
    delete[] m_ppItems;
    m_ppItems = items;
    m_nCapacity = capacity;
  }
  m_ppItems[m_nCount++] = pObject;
  pObject->m_pOwner = this;
  return true;
}

bool CDeviceObjectArray::Remove(CDeviceObject* pObject) {
  CArrayLock lock(m_pLock);
  for (int i = 0; i < m_nCount; ++i) {
    if (m_ppItems[i] != pObject) continue;
    // Closes the gap: with 5 members, removing index 1 moves 3 pointers down.
    std::memmove(m_ppItems + i, m_ppItems + i + 1, sizeof(CDeviceObject*) * (m_nCount - i - 1));
    --m_nCount;
    pObject->m_pOwner = nullptr;
    return true;
  }
  return false;
}

void CDeviceObjectArray::FreeStorage() {
  CArrayLock lock(m_pLock);
  delete[] m_ppItems;
  m_ppItems = nullptr;
  m_nCount = 0;
  m_nCapacity = 0;
}

DWORD CDeviceObject::Release() {
  // A count of 0 stays there instead of wrapping.
  if (m_dwRefCount > 0) --m_dwRefCount;
  if (m_dwRefCount > 0) return m_dwRefCount;
  // Must precede the delete, or the array would keep a dangling pointer.
  if (m_pOwner != nullptr) m_pOwner->Remove(this);
  delete this;
  return 0;
}

}  // namespace se
