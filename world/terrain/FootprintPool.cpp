/*
 * Keeps a fixed array of footprint records that are linked either into one free list or into the
 * list of the 8 x 8 bucket they lie in. Add moves the head of the free list to the front of a
 * bucket, and Remove unlinks it and puts it back, both without a search. The array is not resized
 * after construction, so record pointers stay valid as long as the pool lives.
 */
#include "world/terrain/FootprintPool.h"

#include <cmath>

#include "core/system/FloatRounding.h"

BYTE g_bFootprintPoolExhausted = 0;

// Sizes are divided with truncation: a width of 64 gives 8 buckets per row, and 60 gives 7.
FootprintPool::FootprintPool(LONG width, LONG height, DWORD capacity)
    : m_lPerRow(width > 0 ? width / kBucketSize : 0),
      m_lRows(height > 0 ? height / kBucketSize : 0),
      m_Records(capacity),
      m_Buckets(static_cast<std::size_t>(m_lPerRow) * static_cast<std::size_t>(m_lRows), nullptr) {
  // Linked from the back, so the first Add calls take the records in array order.
  for (std::size_t i = m_Records.size(); i-- > 0;) {
    m_Records[i].pNext = m_pFree;
    m_pFree = &m_Records[i];
  }
}

LONG FootprintPool::BucketOf(float x, float y) const {
  // Refused before the conversion to an integer, which could not hold such values.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return -1;
  const LONG column = XxxFloatToIntDown(x) / kBucketSize;
  const LONG row = XxxFloatToIntDown(y) / kBucketSize;
  // A position outside the level has no bucket (division truncates towards
  // zero, so small negatives are refused here too).
  if (x < 0.0f || y < 0.0f || column >= m_lPerRow || row >= m_lRows) return -1;
  // With 8 buckets per row, (17, 9) is column 2, row 1, hence bucket 10.
  return row * m_lPerRow + column;
}

FootprintPool::SRecord* FootprintPool::Add(DWORD flags, DWORD time, const SEntityType* type, float x, float height,
                                           float y, float angle) {
  const LONG bucket = BucketOf(x, y);
  if (bucket < 0) return nullptr;
  // Tested after the position, so a point outside the buckets does not set the exhausted byte.
  if (m_pFree == nullptr) {
    g_bFootprintPoolExhausted = 1;
    return nullptr;
  }
  SRecord* record = m_pFree;
  m_pFree = record->pNext;
  SRecord*& head = m_Buckets[static_cast<std::size_t>(bucket)];
  record->pPrev = nullptr;
  record->lBucket = bucket;
  record->pNext = head;
  if (head != nullptr) head->pPrev = record;
  head = record;
  if (++m_dwCount > m_dwHighest) m_dwHighest = m_dwCount;
  record->dwFlags = flags;
  record->dwTime = time;
  record->pType = type;
  record->x = x;
  record->height = height;
  record->y = y;
  record->fAngle = angle;
  return record;
}

bool FootprintPool::Remove(SRecord* record) {
  // The address is checked against the array before lBucket is read. A free record has bucket -1,
  // so removing it twice returns false.
  if (record == nullptr || m_Records.empty() || record < m_Records.data() ||
      record >= m_Records.data() + m_Records.size() || record->lBucket < 0 ||
      static_cast<std::size_t>(record->lBucket) >= m_Buckets.size())
    return false;
  SRecord*& head = m_Buckets[static_cast<std::size_t>(record->lBucket)];
  // No predecessor means that the record is the head of its bucket.
  if (record->pPrev != nullptr) {
    record->pPrev->pNext = record->pNext;
  } else {
    head = record->pNext;
  }
  if (record->pNext != nullptr) record->pNext->pPrev = record->pPrev;
  record->lBucket = -1;
  record->pPrev = nullptr;
  record->pNext = m_pFree;
  m_pFree = record;
  --m_dwCount;
  return true;
}

FootprintPool::SRecord* FootprintPool::GetBucket(LONG bucket) {
  if (bucket < 0 || static_cast<std::size_t>(bucket) >= m_Buckets.size()) return nullptr;
  return m_Buckets[static_cast<std::size_t>(bucket)];
}

const FootprintPool::SRecord* FootprintPool::GetBucket(LONG bucket) const {
  if (bucket < 0 || static_cast<std::size_t>(bucket) >= m_Buckets.size()) return nullptr;
  return m_Buckets[static_cast<std::size_t>(bucket)];
}

