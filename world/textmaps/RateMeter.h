// A rate meter: a ring of slots, each the sum of the values added during one
// interval of time, and the average over the last slots.
#pragma once

#include <utility>

#include "platform/win32/Win32Types.h"

class CRateMeter {
 public:
  // One block from the default memory control for the fields and the count
  // slots, all starting at 0. Null for fewer than 2 slots (the average
  // divides by count - 1) or an interval of 0.
  static CRateMeter* Create(LONG count, DWORD interval);
  static void Destroy(CRateMeter* meter);
  // A new meter with the same fields and slots; null for null.
  static CRateMeter* Clone(const CRateMeter* meter);

  // The next slot, cleared; the index wraps to 0 past the last slot.
  void Advance();
  // Advances to the slot of time / interval, then adds the value to it.
  void Add(DWORD time, float value);
  // The sum of the slots before the current one that lie within the last
  // count - 1 intervals before time (divided by the interval each when
  // perTimeUnit is set), over count - 1.
  float Average(DWORD time, bool perTimeUnit) const;

  float* GetSlots() { return reinterpret_cast<float*>(this + 1); }
  const float* GetSlots() const { return reinterpret_cast<const float*>(this + 1); }

  LONG m_iCount;
  LONG m_iIndex;
  BYTE m_bWrapped;
  DWORD m_dwInterval;
  DWORD m_dwSlotNumber;

 private:
  CRateMeter() = default;
};

// Owns a meter; a copy owns a copy of it.
class CRateMeterPtr {
 public:
  CRateMeterPtr() = default;
  explicit CRateMeterPtr(CRateMeter* meter) : m_pMeter(meter) {}
  CRateMeterPtr(const CRateMeterPtr& other) : m_pMeter(CRateMeter::Clone(other.m_pMeter)) {}
  CRateMeterPtr(CRateMeterPtr&& other) noexcept : m_pMeter(other.m_pMeter) { other.m_pMeter = nullptr; }
  CRateMeterPtr& operator=(CRateMeterPtr other) noexcept {
    std::swap(m_pMeter, other.m_pMeter);
    return *this;
  }
  ~CRateMeterPtr() { CRateMeter::Destroy(m_pMeter); }

  void reset(CRateMeter* meter = nullptr) {
    CRateMeter::Destroy(m_pMeter);
    m_pMeter = meter;
  }
  CRateMeter* get() const { return m_pMeter; }
  CRateMeter* operator->() const { return m_pMeter; }
  explicit operator bool() const { return m_pMeter != nullptr; }

 private:
  CRateMeter* m_pMeter = nullptr;
};
