// The chained hash map of the core: 127 buckets at first, rehashed to
// 2n + 1 buckets when the elements outnumber the buckets, so that a bucket
// holds at most one element on average. New nodes go to the head of their
// bucket.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"

inline constexpr int XXX_HASHMAP_FIRST_BUCKETS = 127;
inline constexpr int XXX_HASHMAP_NODE_LINE = 30;

// Keys of the text-keyed map: the text is not copied; it must outlive the
// node. Hashes ignore ASCII case, equality does not.
struct CXxxTextKeyTraits {
  static std::uint32_t Hash(const CXxxStringView& key) {
    return XxxHashText(key.GetText(), key.GetLength());
  }
  static bool Equal(const CXxxStringView& a, const CXxxStringView& b) {
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetText(), b.GetText(), static_cast<std::size_t>(a.GetLength())) == 0;
  }
};

// Keys that are their own hash (identifiers, handles).
template <class K>
struct CXxxValueKeyTraits {
  static std::uint32_t Hash(const K& key) { return static_cast<std::uint32_t>(key); }
  static bool Equal(const K& a, const K& b) { return a == b; }
};

// hash % divisor through a multiplication by the divisor's magic number
// (UINT64_MAX / divisor + 1); exact for every 32-bit hash and divisor.
inline std::uint64_t XxxModMagic(std::uint32_t divisor) { return ~std::uint64_t{0} / divisor + 1; }
inline std::uint32_t XxxFastMod(std::uint32_t hash, std::uint64_t magic, std::uint32_t divisor) {
  const std::uint64_t low = magic * hash;
  return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * divisor) >> 64);
}

template <class K, class V, class Traits>
class CXxxHashMap {
 public:
  struct SNode {
    SNode* pNext;
    K key;
    V value;
    std::uint32_t dwHash;
  };

  class CIterator {
   public:
    CIterator() = default;
    CIterator(const CXxxHashMap* map, int bucket, SNode* node) : m_pMap(map), m_nBucket(bucket), m_pNode(node) {}
    explicit operator bool() const { return m_pNode != nullptr; }
    SNode* GetNode() const { return m_pNode; }
    const K& Key() const { return m_pNode->key; }
    V& Value() const { return m_pNode->value; }
    int GetBucket() const { return m_nBucket; }
    // Moves to the next node of the bucket, or the first of a later bucket.
    void Next() {
      if (m_pNode == nullptr) return;
      m_pNode = m_pNode->pNext;
      while (m_pNode == nullptr && ++m_nBucket < m_pMap->GetBucketCount()) {
        m_pNode = m_pMap->m_Buckets[m_nBucket];
      }
      if (m_pNode == nullptr) *this = CIterator();
    }

   private:
    const CXxxHashMap* m_pMap = nullptr;
    int m_nBucket = 0;
    SNode* m_pNode = nullptr;
  };

  constexpr CXxxHashMap() = default;
  CXxxHashMap(const CXxxHashMap&) = delete;
  CXxxHashMap& operator=(const CXxxHashMap&) = delete;
  ~CXxxHashMap() { Free(); }

  int GetCount() const { return m_nElements; }
  int GetBucketCount() const { return m_Buckets.GetCount(); }
  SNode* GetBucketHead(int bucket) const { return m_Buckets[bucket]; }

  // A bucket array of n entries, each the empty value.
  void InitBuckets(int n, SNode* empty = nullptr) {
    m_Buckets.DestroyAndFree();
    if (n < 1) n = XXX_HASHMAP_FIRST_BUCKETS;
    m_Buckets.Reserve(n);
    for (int i = 0; i < n; ++i) m_Buckets.Add(empty);
    m_qwModMagic = XxxModMagic(static_cast<std::uint32_t>(n));
  }

  // Stores value under key: an equal key gets the new value, otherwise a new
  // node becomes the head of its bucket. Answers an iterator at the node.
  CIterator Set(const K& key, const V& value) {
    if (m_Buckets.GetCount() == 0) {
      Rehash(XXX_HASHMAP_FIRST_BUCKETS);
    } else if (m_Buckets.GetCount() < m_nElements) {
      if (m_Buckets.GetCount() > (0x7FFFFFFF - 1) / 2) throw CXxxException(XXX_E_OUTOFMEMORY);
      Rehash(2 * m_Buckets.GetCount() + 1);
    }
    const std::uint32_t hash = Traits::Hash(key);
    const int bucket = BucketOf(hash);
    for (SNode* node = m_Buckets[bucket]; node != nullptr; node = node->pNext) {
      if (node->dwHash == hash && Traits::Equal(node->key, key)) {
        node->value = value;
        return CIterator(this, bucket, node);
      }
    }
    void* block = XxxContainerAllocNoGuard(sizeof(SNode), XXX_ALLOC_ZEROFILL, XXX_HASHMAP_NODE_LINE, true);
    SNode* node = new (block) SNode{m_Buckets[bucket], key, value, hash};
    m_Buckets[bucket] = node;
    ++m_nElements;
    return CIterator(this, bucket, node);
  }

  // The node of key, or an empty iterator.
  CIterator Find(const K& key) const {
    const int buckets = m_Buckets.GetCount();
    if (buckets == 0) return CIterator();
    const std::uint32_t hash = Traits::Hash(key);
    const int bucket = BucketOf(hash);
    for (SNode* node = m_Buckets[bucket]; node != nullptr; node = node->pNext) {
      if (node->dwHash == hash && Traits::Equal(node->key, key)) return CIterator(this, bucket, node);
    }
    return CIterator();
  }

  // Moves every node, bucket by bucket, to the head of its bucket in a new
  // array of n buckets.
  void Rehash(int n) {
    if (n < 1) n = XXX_HASHMAP_FIRST_BUCKETS;
    CXxxDArray<SNode*> fresh;
    fresh.Reserve(n);
    for (int i = 0; i < n; ++i) fresh.Add(nullptr);
    const std::uint64_t magic = XxxModMagic(static_cast<std::uint32_t>(n));
    for (int b = 0; b < m_Buckets.GetCount(); ++b) {
      SNode* node = m_Buckets[b];
      while (node != nullptr) {
        SNode* next = node->pNext;
        const int target = static_cast<int>(XxxFastMod(node->dwHash, magic, static_cast<std::uint32_t>(n)));
        node->pNext = fresh[target];
        fresh[target] = node;
        node = next;
      }
    }
    m_Buckets.Swap(fresh);
    m_qwModMagic = magic;
  }

  // Destroys and frees every node; the buckets stay, empty.
  void RemoveAll() { FreeNodes(true); }
  // Frees every node without destroying its key and value.
  void Clear() { FreeNodes(false); }
  // RemoveAll, then the bucket storage is freed.
  void Free() {
    RemoveAll();
    m_Buckets.DestroyAndFree();
  }

  CIterator Begin() const {
    for (int b = 0; b < m_Buckets.GetCount(); ++b) {
      if (m_Buckets[b] != nullptr) return CIterator(this, b, m_Buckets[b]);
    }
    return CIterator();
  }

 private:
  // The bucket of a hash: hash modulo the number of buckets (unsigned).
  int BucketOf(std::uint32_t hash) const {
    return static_cast<int>(XxxFastMod(hash, m_qwModMagic, static_cast<std::uint32_t>(m_Buckets.GetCount())));
  }

  void FreeNodes(bool destroy) {
    for (int b = 0; b < m_Buckets.GetCount(); ++b) {
      SNode* node = m_Buckets[b];
      while (node != nullptr) {
        SNode* next = node->pNext;
        if (destroy) node->~SNode();
        XxxFree(node, FALSE);
        node = next;
      }
      m_Buckets[b] = nullptr;
    }
    m_nElements = 0;
  }

  CXxxDArray<SNode*> m_Buckets;
  int m_nElements = 0;
  std::uint64_t m_qwModMagic = 0;
};

// The text-keyed map: keys are slices of texts that outlive the map, values
// shared texts.
using CXxxTextHashMap = CXxxHashMap<CXxxStringView, CXxxString, CXxxTextKeyTraits>;
