// The footprints walking units leave on a map level: a fixed pool of records
// kept in buckets of the level's area.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

struct SEntityType;

// The footprints of one map level: its area cut into buckets of 8 x 8 units,
// a fixed pool of records in a free list, each bucket a list of the records
// made there, newest first.
class FootprintPool {
 public:
  struct SRecord {
    DWORD dwFlags = 0;
    DWORD dwTime = 0;
    const SEntityType* pType = nullptr;
    float x = 0.0f, height = 0.0f, y = 0.0f;
    float fAngle = 0.0f;
    SRecord* pNext = nullptr;
    SRecord* pPrev = nullptr;
    // Which bucket holds the record; -1 while it is free.
    LONG lBucket = -1;
  };
  static constexpr DWORD kDefaultCapacity = 4096;
  static constexpr LONG kBucketSize = 8;

  // width and height of the level in the units of the footprints' x and y.
  FootprintPool(LONG width, LONG height, DWORD capacity = kDefaultCapacity);
  FootprintPool(const FootprintPool&) = delete;
  FootprintPool& operator=(const FootprintPool&) = delete;

  // Takes a free record into the bucket of (x, y); null when the pool is
  // exhausted (the global exhausted byte is then set) or the position lies
  // outside the buckets.
  SRecord* Add(DWORD flags, DWORD time, const SEntityType* type, float x, float height, float y, float angle);
  // Takes a record of this pool out of its bucket and back to the free
  // list; false (nothing changed) for a record that is not one of this
  // pool's records in use.
  bool Remove(SRecord* record);
  // The bucket's newest record, or null.
  const SRecord* GetBucket(LONG bucket) const;
  SRecord* GetBucket(LONG bucket);
  LONG GetBucketsPerRow() const { return m_lPerRow; }
  LONG GetBucketRows() const { return m_lRows; }
  // The bucket of a position; -1 outside.
  LONG BucketOf(float x, float y) const;
  DWORD GetCount() const { return m_dwCount; }
  DWORD GetHighestCount() const { return m_dwHighest; }
  DWORD GetCapacity() const { return static_cast<DWORD>(m_Records.size()); }

 private:
  LONG m_lPerRow;
  LONG m_lRows;
  std::vector<SRecord> m_Records;
  std::vector<SRecord*> m_Buckets;
  SRecord* m_pFree = nullptr;
  DWORD m_dwCount = 0;
  DWORD m_dwHighest = 0;
};
// Set once when a footprint pool ran out of records.
extern BYTE g_bFootprintPoolExhausted;

