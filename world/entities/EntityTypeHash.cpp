/*
 * Keeps a chained hash table in which the key is its own hash, so an entry sits in bucket key
 * modulo bucket count. The table owns its nodes: Insert allocates them, Grow relinks them into a
 * new bucket array without copying, and Clear deletes them and returns to the initial bucket
 * count. Find answers 0 for an unknown key, so a stored 0 could not be told from a missing entry.
 */
#include "world/entities/EntityTypeHash.h"

CEntityTypeHash::CEntityTypeHash() : m_Buckets(kInitialBuckets, nullptr) {}

CEntityTypeHash::~CEntityTypeHash() { Clear(); }

void CEntityTypeHash::Clear() {
  for (SNode*& head : m_Buckets) {
    while (head != nullptr) {
      SNode* next = head->pNext;
      delete head;
      head = next;
    }
  }
  m_Buckets.assign(kInitialBuckets, nullptr);
  m_dwEntries = 0;
}

// With 127 entries in 127 buckets the next new key needs 128, so the array grows to 2 x 127 + 1 =
// 255 first.
void CEntityTypeHash::Grow() {
  std::vector<SNode*> buckets(static_cast<std::size_t>(m_dwEntries) * 2 + 1, nullptr);
  for (SNode* head : m_Buckets) {
    while (head != nullptr) {
      SNode* next = head->pNext;
      SNode*& slot = buckets[head->dwHash % buckets.size()];
      head->pNext = slot;
      slot = head;
      head = next;
    }
  }
  m_Buckets.swap(buckets);
}

void CEntityTypeHash::Insert(DWORD key, WORD value) {
  for (SNode* node = m_Buckets[key % m_Buckets.size()]; node != nullptr; node = node->pNext) {
    if (node->dwKey == key) {
      node->wValue = value;
      return;
    }
  }
  // Counting the entry being added.
  if (m_Buckets.size() < static_cast<std::size_t>(m_dwEntries) + 1) Grow();
  // The bucket is worked out again because Grow may have changed the bucket count since the search
  // above.
  SNode*& head = m_Buckets[key % m_Buckets.size()];
  head = new SNode{key, value, key, head};
  ++m_dwEntries;
}

WORD CEntityTypeHash::Find(DWORD key) const {
  for (const SNode* node = m_Buckets[key % m_Buckets.size()]; node != nullptr; node = node->pNext)
    if (node->dwKey == key) return node->wValue;
  return 0;
}
