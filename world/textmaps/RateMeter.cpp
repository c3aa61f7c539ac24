/*
 * Sums values per time interval in a ring of slots that lies directly behind the object in one
 * memory block. Add moves the ring forward to the interval of the given time, clearing slots on
 * the way, while Average only reads and allows for intervals the ring has not reached yet.
 */
#include "world/textmaps/RateMeter.h"

#include <algorithm>
#include <new>

#include "core/memory/MemoryControl.h"

// The upper limit of 0x100000 slots keeps the slot memory at 4 MB, so the size fits its DWORD.
CRateMeter* CRateMeter::Create(LONG count, DWORD interval) {
  if (count < 2 || interval == 0 || count > 0x100000) return nullptr;
  const DWORD size = static_cast<DWORD>(sizeof(CRateMeter) + sizeof(float) * static_cast<size_t>(count));
  void* block = XxxAlloc(size, 0x40, __FILE__, __LINE__, nullptr, nullptr);
  CRateMeter* meter = new (block) CRateMeter();
  meter->m_iCount = count;
  meter->m_iIndex = 0;
  meter->m_bWrapped = 0;
  meter->m_dwInterval = interval;
  meter->m_dwSlotNumber = 0;
  for (LONG i = 0; i < count; ++i) meter->GetSlots()[i] = 0.0f;
  return meter;
}

// The block comes from XxxAlloc with the object built in place, so the destructor is called by
// hand and the block goes to XxxFree; delete would not match.
void CRateMeter::Destroy(CRateMeter* meter) {
  if (meter == nullptr) return;
  meter->~CRateMeter();
  XxxFree(meter);
}

CRateMeter* CRateMeter::Clone(const CRateMeter* meter) {
  if (meter == nullptr) return nullptr;
  CRateMeter* copy = Create(meter->m_iCount, meter->m_dwInterval);
  copy->m_iIndex = meter->m_iIndex;
  copy->m_bWrapped = meter->m_bWrapped;
  copy->m_dwSlotNumber = meter->m_dwSlotNumber;
  for (LONG i = 0; i < meter->m_iCount; ++i) copy->GetSlots()[i] = meter->GetSlots()[i];
  return copy;
}

void CRateMeter::Advance() {
  ++m_dwSlotNumber;
  if (++m_iIndex >= m_iCount) {
    m_iIndex = 0;
    m_bWrapped = 1;
  }
  GetSlots()[m_iIndex] = 0.0f;
}

// The ring never moves back: a time before the current slot adds its value to the current slot.
void CRateMeter::Add(DWORD time, float value) {
  const DWORD target = time / m_dwInterval;
  if (m_dwSlotNumber < target) {
    // A jump of more than a full ring clears every slot: the advances before
    // the last count only move the index, so they are taken in one step.
    const DWORD steps = target - m_dwSlotNumber;
    const DWORD count = static_cast<DWORD>(m_iCount);
    if (steps > count) {
      const DWORD skipped = steps - count;
      // With 4 slots, index 1, slot number 5 and target 15, 6 of the 10 steps are skipped: the
      // index becomes 3 and the number 11, and four advances then clear the whole ring.
      m_iIndex = static_cast<LONG>((static_cast<DWORD>(m_iIndex) + skipped % count) % count);
      m_bWrapped = 1;
      m_dwSlotNumber += skipped;
    }
    while (m_dwSlotNumber < target) Advance();
  }
  if (m_iIndex >= 0 && m_iIndex < m_iCount) GetSlots()[m_iIndex] += value;
}

// With 4 slots and a time in the current slot, the three slots before it are read. Each interval
// that the time lies ahead takes one off, and from three on the result is 0.
float CRateMeter::Average(DWORD time, bool perTimeUnit) const {
  const DWORD slot = time / m_dwInterval;
  const LONG missing = slot > m_dwSlotNumber ? static_cast<LONG>(std::min<DWORD>(slot - m_dwSlotNumber, 0x7FFFFFFF)) : 0;
  const LONG wanted = m_iCount - 1 - std::min(missing, m_iCount);
  float sum = 0.0f;
  LONG index = m_iIndex;
  for (LONG i = 0; i < wanted; ++i) {
    if (index == 0) {
      // Before the first wrap nothing older exists. The divisor stays count - 1, so a young meter
      // reads low.
      if (m_bWrapped == 0) break;
      index = m_iCount - 1;
    } else {
      --index;
    }
    const float value = GetSlots()[index];
    sum += perTimeUnit ? value / static_cast<float>(m_dwInterval) : value;
  }
  return sum / static_cast<float>(m_iCount - 1);
}
