// The growable arrays of the world areas (obstacles and unit records), held
// by value: they grow by a fixed step when count + 1 reaches the capacity,
// close a gap by moving the last item into it and shrink by a step once two
// steps are free. Entity records point into them, so every item that moves
// is passed to the relocation routine.
#pragma once

#include <memory>

template <typename T>
class CAreaArray {
 public:
  using RelocateFn = void (*)(T* item);
  static constexpr int kGrowthStep = 5;

  CAreaArray() = default;
  CAreaArray(const CAreaArray&) = delete;
  CAreaArray& operator=(const CAreaArray&) = delete;

  // Allocates the capacity (cleared items), keeps the items in use and
  // relocates each of them.
  void Resize(int capacity) {
    std::unique_ptr<T[]> items(new T[capacity]);
    const int keep = capacity < m_iCapacity ? capacity : m_iCapacity;
    for (int i = 0; i < keep; ++i) items[i] = m_pItems[i];
    m_pItems = std::move(items);
    m_iCapacity = capacity;
    if (m_pfnRelocate != nullptr) {
      for (int i = 0; i < m_iCount; ++i) m_pfnRelocate(&m_pItems[i]);
    }
  }
  void RemoveAt(int index) {
    if (index < 0 || index >= m_iCount) return;
    --m_iCount;
    if (index != m_iCount) {
      m_pItems[index] = m_pItems[m_iCount];
      if (m_pfnRelocate != nullptr) m_pfnRelocate(&m_pItems[index]);
    }
    m_pItems[m_iCount] = T{};
    if (m_iCapacity - 2 * m_iGrowthStep >= m_iCount) Resize(m_iCapacity - m_iGrowthStep);
  }
  // Removes the item when it is one of this array's; false otherwise.
  bool Remove(const T* item) {
    if (m_pItems == nullptr || item < &m_pItems[0] || item >= &m_pItems[0] + m_iCount) return false;
    RemoveAt(static_cast<int>(item - &m_pItems[0]));
    return true;
  }
  // Walks backward with the cursor and removes every item the test picks;
  // answers how many went.
  template <typename Pick>
  int RemoveWhere(Pick pick) {
    int removed = 0;
    for (m_iCursor = m_iCount - 1; m_iCursor >= 0; --m_iCursor) {
      if (pick(m_pItems[m_iCursor])) {
        RemoveAt(m_iCursor);
        ++removed;
      }
    }
    return removed;
  }

  int GetCount() const { return m_iCount; }
  int GetCapacity() const { return m_iCapacity; }
  T* GetAt(int index) { return &m_pItems[index]; }
  const T* GetAt(int index) const { return &m_pItems[index]; }

  RelocateFn m_pfnRelocate = nullptr;

 protected:
  // The slot at count, after growing when count + 1 reaches the capacity.
  T* Grow() {
    if (m_iCount + 1 >= m_iCapacity) Resize(m_iCapacity + m_iGrowthStep);
    return &m_pItems[m_iCount++];
  }

  int m_iCount = 0;
  int m_iCapacity = 0;
  int m_iGrowthStep = kGrowthStep;
  std::unique_ptr<T[]> m_pItems;
  int m_iCursor = -1;
};
