// The reference-counted base of the sound device's samples and voices, and
// the growable pointer array in which the device lists them.
#pragma once

#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Types.h"

namespace se {

class CDeviceObject;

// A growable array of members: it grows by 32 pointers when full (the old
// pointers copied over) and closes the gap of a removed member by moving the
// tail down one place, so the order is kept.
class CDeviceObjectArray {
 public:
  static constexpr int GROWTH_STEP = 32;

  CDeviceObjectArray() = default;
  CDeviceObjectArray(const CDeviceObjectArray&) = delete;
  CDeviceObjectArray& operator=(const CDeviceObjectArray&) = delete;
  // Frees the storage; the members are not touched.
  ~CDeviceObjectArray();

  // Appends the member and makes this array its owner. False when no memory
  // can be had for the larger storage (nothing changes then).
  bool Add(CDeviceObject* pObject);
  // Takes the member out (order kept) and clears its owner; false when it is
  // not in the array.
  bool Remove(CDeviceObject* pObject);
  int GetCount() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  CDeviceObject* GetAt(int i) const { return m_ppItems[i]; }
  // Frees the storage (the array must be empty or its members forgotten).
  void FreeStorage();
  // A lock that Add and Remove hold while they change the array (the
  // device's, so that no member comes or goes while its thread walks the
  // array); null: none.
  void SetLock(CRITICAL_SECTION* pLock) { m_pLock = pLock; }

 private:
  CDeviceObject** m_ppItems = nullptr;
  int m_nGrowBy = GROWTH_STEP;
  int m_nCount = 0;
  int m_nCapacity = 0;
  CRITICAL_SECTION* m_pLock = nullptr;
};

class CDeviceObject {
 public:
  CDeviceObject() = default;
  CDeviceObject(const CDeviceObject&) = delete;
  CDeviceObject& operator=(const CDeviceObject&) = delete;
  virtual ~CDeviceObject() = default;

  DWORD AddRef() { return ++m_dwRefCount; }
  // Decrements a count above 0; at 0 the member leaves its array and deletes
  // itself. Returns the count left.
  DWORD Release();
  DWORD GetRefCount() const { return m_dwRefCount; }
  CDeviceObjectArray* GetOwner() const { return m_pOwner; }

 private:
  friend class CDeviceObjectArray;
  DWORD m_dwRefCount = 1;
  CDeviceObjectArray* m_pOwner = nullptr;
};

}  // namespace se
