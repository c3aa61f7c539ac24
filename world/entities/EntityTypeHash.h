// The index from a type's unique id to its index in the type table: a
// chained hash table whose bucket count starts at 127 and becomes
// 2 x n + 1 whenever an insertion finds fewer buckets than entries.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CEntityTypeHash {
 public:
  static constexpr DWORD kInitialBuckets = 127;

  CEntityTypeHash();
  ~CEntityTypeHash();
  CEntityTypeHash(const CEntityTypeHash&) = delete;
  CEntityTypeHash& operator=(const CEntityTypeHash&) = delete;

  // New keys go to the head of their bucket; an existing key takes the
  // new value.
  void Insert(DWORD key, WORD value);
  // The value of the key; 0 when unknown.
  WORD Find(DWORD key) const;
  void Clear();
  DWORD GetBucketCount() const { return static_cast<DWORD>(m_Buckets.size()); }
  DWORD GetEntryCount() const { return m_dwEntries; }

 private:
  struct SNode {
    DWORD dwKey;
    WORD wValue;
    DWORD dwHash;
    SNode* pNext;
  };
  void Grow();

  std::vector<SNode*> m_Buckets;
  DWORD m_dwEntries = 0;
};
