// The typed growable array of the core: storage grows by a fixed step (32
// unless the owner sets another) rather than by doubling. A new array owns no
// storage, so static arrays allocate nothing before the memory controls exist.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/XxxContainerAlloc.h"
#include "core/containers/XxxString.h"

inline constexpr int XXX_DARRAY_GROW_STEP = 32;
inline constexpr int XXX_DARRAY_LINE = 30;
inline constexpr int XXX_STACK_LINE = 17;

// kLine and kFlags are the allocation site of the array's storage.
template <class T, int kLine = XXX_DARRAY_LINE, DWORD kFlags = 0>
class CXxxDArray {
 public:
  constexpr CXxxDArray() = default;
  CXxxDArray(const CXxxDArray& other) { Assign(other); }
  CXxxDArray& operator=(const CXxxDArray& other) {
    Assign(other);
    return *this;
  }
  ~CXxxDArray() { DestroyAndFree(); }

  int GetCount() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  int GetGrowStep() const { return m_nGrowStep; }
  void SetGrowStep(int step) { m_nGrowStep = step; }
  T* GetData() { return m_pItems; }
  const T* GetData() const { return m_pItems; }
  T& operator[](int i) { return m_pItems[i]; }
  const T& operator[](int i) const { return m_pItems[i]; }
  T* begin() { return m_pItems; }
  T* end() { return m_pItems + m_nCount; }
  const T* begin() const { return m_pItems; }
  const T* end() const { return m_pItems + m_nCount; }

  // Appends a copy of element (which may be an element of this array) and
  // answers its address.
  T* Add(const T& element) {
    if (m_nCount == m_nCapacity) {
      const int step = m_nGrowStep > 0 ? m_nGrowStep : XXX_DARRAY_GROW_STEP;
      if (m_nCapacity > 0x7FFFFFFF - step) throw CXxxException(XXX_E_OUTOFMEMORY);
      T* fresh = NewStorage(m_nCapacity + step);
      // The new element first: element may live in the old storage.
      new (fresh + m_nCount) T(element);
      MoveElements(fresh, m_pItems, m_nCount);
      FreeRaw(m_pItems);
      m_pItems = fresh;
      m_nCapacity += step;
    } else {
      new (m_pItems + m_nCount) T(element);
    }
    return &m_pItems[m_nCount++];
  }

  // Storage for exactly n elements when the capacity is below n.
  void Reserve(int n) {
    if (m_nCapacity >= n) return;
    T* fresh = NewStorage(n);
    MoveElements(fresh, m_pItems, m_nCount);
    FreeRaw(m_pItems);
    m_pItems = fresh;
    m_nCapacity = n;
  }

  // Copies the other array's elements into this one.
  void Assign(const CXxxDArray& other) {
    if (&other == this) return;
    DestroyAll();
    if (m_nCapacity < other.m_nCapacity) {
      T* fresh = NewStorage(other.m_nCount + 1);
      FreeRaw(m_pItems);
      m_pItems = fresh;
      m_nCapacity = other.m_nCount + 1;
    }
    for (int i = 0; i < other.m_nCount; ++i) new (m_pItems + i) T(other.m_pItems[i]);
    m_nCount = other.m_nCount;
  }

  // Exchanges the whole contents of two arrays.
  void Swap(CXxxDArray& other) noexcept {
    std::swap(m_pItems, other.m_pItems);
    std::swap(m_nGrowStep, other.m_nGrowStep);
    std::swap(m_nCount, other.m_nCount);
    std::swap(m_nCapacity, other.m_nCapacity);
  }

  // Removes the first element equal to value; answers whether one was found.
  bool RemoveValue(const T& value) {
    for (int i = 0; i < m_nCount; ++i) {
      if (m_pItems[i] == value) {
        RemoveAt(i);
        return true;
      }
    }
    return false;
  }

  void RemoveAt(int index) {
    if (index < 0 || index >= m_nCount) return;
    m_pItems[index].~T();
    MoveElements(m_pItems + index, m_pItems + index + 1, m_nCount - index - 1);
    --m_nCount;
  }

  // Destroys every element in place; the storage stays.
  void DestroyAll() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (int i = 0; i < m_nCount; ++i) m_pItems[i].~T();
    }
    m_nCount = 0;
  }
  // Destroys every element and frees the storage.
  void DestroyAndFree() {
    DestroyAll();
    FreeStorage();
  }
  // Count 0 and the storage freed (elements are not destroyed).
  void FreeStorage() {
    if (m_nCapacity > 0) {
      m_nCount = 0;
      FreeRaw(m_pItems);
      m_pItems = nullptr;
      m_nCapacity = 0;
    }
  }
  // Frees the storage when elements are in use.
  void FreeIfUsed() {
    if (m_nCount > 0) {
      DestroyAll();
      FreeRaw(m_pItems);
      m_pItems = nullptr;
      m_nCapacity = 0;
    }
  }

 protected:
  static T* NewStorage(int n) {
    if (n < 0 || static_cast<unsigned long long>(n) * sizeof(T) > XXX_MAX_ALLOC_SIZE) {
      throw CXxxException(XXX_E_OUTOFMEMORY);
    }
    return static_cast<T*>(XxxContainerAlloc(static_cast<std::size_t>(n) * sizeof(T), kFlags, kLine, true));
  }
  static void FreeRaw(T* items) {
    if (items != nullptr) XxxFree(items, TRUE);
  }
  // Moves n elements to dst (ranges may overlap when dst lies below src).
  static void MoveElements(T* dst, T* src, int n) {
    if (n <= 0) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), static_cast<std::size_t>(n) * sizeof(T));
    } else {
      for (int i = 0; i < n; ++i) {
        new (dst + i) T(std::move(src[i]));
        src[i].~T();
      }
    }
  }

  T* m_pItems = nullptr;
  int m_nGrowStep = XXX_DARRAY_GROW_STEP;
  int m_nCount = 0;
  int m_nCapacity = 0;
};

using CValueArray = CXxxDArray<DWORD>;
using CXxxByteArray = CXxxDArray<BYTE>;
using CXxxPtrArray = CXxxDArray<void*>;
// The stack form of the pointer array: its own allocation site, zero-filled.
using CXxxPtrStack = CXxxDArray<void*, XXX_STACK_LINE, XXX_ALLOC_ZEROFILL>;

template <class P, int kLine, DWORD kFlags>
P* PtrArrayAppend(CXxxDArray<P*, kLine, kFlags>& array, P* pointer) {
  return *array.Add(pointer);
}
template <class P, int kLine, DWORD kFlags>
bool PtrArrayRemove(CXxxDArray<P*, kLine, kFlags>& array, P* pointer) {
  return array.RemoveValue(pointer);
}
inline void* PtrStackPush(CXxxPtrStack& stack, void* pointer) { return *stack.Add(pointer); }

// Deletes every object that answers it is no longer alive (IsAlive) and
// closes the gaps, keeping the order of the others.
template <class P, int kLine, DWORD kFlags>
void PtrArrayRemoveDead(CXxxDArray<P*, kLine, kFlags>& array) {
  for (int i = 0; i < array.GetCount();) {
    P* object = array[i];
    if (object != nullptr && !object->IsAlive()) {
      array.RemoveAt(i);
      delete object;
    } else {
      ++i;
    }
  }
}

// Destroys every element, then frees the storage.
template <class T, int kLine, DWORD kFlags>
void ObjArrayFree(CXxxDArray<T, kLine, kFlags>& array) {
  array.DestroyAndFree();
}

// An array of shared texts.
class CXxxStringArray : public CXxxDArray<CXxxString> {
 public:
  CXxxStringArray() = default;
  // Exactly count places (none for an empty array), each text shared.
  CXxxStringArray(const CXxxStringArray& other);
  CXxxStringArray& operator=(const CXxxStringArray& other) {
    Assign(other);
    return *this;
  }

  CXxxString* Add(const CXxxString& text) { return CXxxDArray<CXxxString>::Add(text); }
  // Releases every text; the storage stays.
  void RemoveAll() { DestroyAll(); }
  // RemoveAll, then the storage is freed.
  void Free() {
    RemoveAll();
    FreeStorage();
  }
  // Index of the first text equal to the n characters, -1 when none.
  int Find(const char* chars, int n, bool caseSensitive) const;
};

// An entity reference as the entity table keeps it: a kind word, a slot index
// and a unique number.
struct SXxxEntityRef {
  WORD wKind;
  WORD wSlot;
  DWORD dwUnique;
  bool operator==(const SXxxEntityRef& other) const = default;
};
static_assert(sizeof(SXxxEntityRef) == 8);

class CEntityRefArray : public CXxxDArray<SXxxEntityRef> {
 public:
  // Adds the reference unless one with the same slot and unique number is in.
  SXxxEntityRef* AddUnique(const SXxxEntityRef& ref);
};

// A raw zero-filled block for a small object.
void* NewBlock(std::size_t size);
