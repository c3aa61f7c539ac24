// A list of circles (a position and a radius each) that a few military
// questions take as their area: an object is inside when it lies within
// any of them.
#pragma once

#include <vector>

#include "world/math/WorldIds.h"

class CAIMassObject;

class CAIRangeList {
 public:
  struct SEntry {
    MapPos mpPos;
    float fRadius = 0;
  };

  explicit CAIRangeList(DWORD count) : m_Entries(count) {}
  DWORD GetCount() const { return static_cast<DWORD>(m_Entries.size()); }
  SEntry& operator[](DWORD i) { return m_Entries[i]; }
  const SEntry& operator[](DWORD i) const { return m_Entries[i]; }
  // The object's distance from some entry's position is at most that
  // entry's radius (entries in order; the first hit ends the test).
  bool Contains(const CAIMassObject& object) const;

 private:
  std::vector<SEntry> m_Entries;
};
