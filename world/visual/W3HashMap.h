// The chained hash map of the visual side: the id map from entity ids to
// visual entities and the string table of a save share it. The bucket array
// grows to 127 buckets on the first insert and to 2n + 1 buckets whenever
// the entries outnumber the buckets; new nodes go to the front of their
// bucket, and so do nodes moved by a growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxHashMap.h"

inline constexpr std::size_t kW3HashFirstBuckets = 127;

// Traits: static std::uint32_t Hash(const K&), static bool Equal(const K&, const K&).
template <class K, class V, class Traits>
class CW3HashMap {
 public:
  struct SNode {
    K key;
    V value;
    std::uint32_t hash;
    SNode* next;
  };

  CW3HashMap() = default;
  CW3HashMap(const CW3HashMap&) = delete;
  CW3HashMap& operator=(const CW3HashMap&) = delete;
  ~CW3HashMap() { Release(); }

  std::size_t GetCount() const { return m_nCount; }
  std::size_t GetBucketCount() const { return m_Buckets.size(); }

  // Stores value under key (replacing the value of a present key).
  void Insert(const K& key, const V& value) {
    if (m_Buckets.empty()) {
      Regrow(kW3HashFirstBuckets);
    } else if (m_nCount > m_Buckets.size()) {
      if (m_Buckets.size() > 0x3FFFFFFF) throw CXxxException(XXX_E_OUTOFMEMORY);
      Regrow(2 * m_Buckets.size() + 1);
    }
    const std::uint32_t hash = Traits::Hash(key);
    SNode*& head = m_Buckets[BucketOf(hash)];
    for (SNode* node = head; node != nullptr; node = node->next) {
      if (Traits::Equal(node->key, key)) {
        node->value = value;
        return;
      }
    }
    head = new SNode{key, value, hash, head};
    ++m_nCount;
  }

  // The value's address, or null.
  V* Find(const K& key) const {
    if (m_Buckets.empty()) return nullptr;
    for (SNode* node = m_Buckets[BucketOf(Traits::Hash(key))]; node != nullptr; node = node->next) {
      if (Traits::Equal(node->key, key)) return &node->value;
    }
    return nullptr;
  }

  // Whether the key was there.
  bool Remove(const K& key) {
    if (m_Buckets.empty()) return false;
    for (SNode** link = &m_Buckets[BucketOf(Traits::Hash(key))]; *link != nullptr; link = &(*link)->next) {
      if (Traits::Equal((*link)->key, key)) {
        SNode* node = *link;
        *link = node->next;
        delete node;
        --m_nCount;
        return true;
      }
    }
    return false;
  }

  // Deletes every node; the buckets stay.
  void Clear() {
    for (SNode*& head : m_Buckets) {
      while (head != nullptr) {
        SNode* next = head->next;
        delete head;
        head = next;
      }
    }
    m_nCount = 0;
  }
  // Clear, then the bucket array is freed.
  void Release() {
    Clear();
    std::vector<SNode*>().swap(m_Buckets);
    m_qwMagic = 0;
  }

  template <class F>
  void ForEach(F&& visit) const {
    for (SNode* head : m_Buckets) {
      for (SNode* node = head; node != nullptr; node = node->next) visit(node->key, node->value);
    }
  }

 private:
  // The hash modulo the bucket count (by the divisor's magic number).
  std::size_t BucketOf(std::uint32_t hash) const {
    return XxxFastMod(hash, m_qwMagic, static_cast<std::uint32_t>(m_Buckets.size()));
  }

  void Regrow(std::size_t buckets) {
    std::vector<SNode*> fresh(buckets, nullptr);
    const std::uint64_t magic = XxxModMagic(static_cast<std::uint32_t>(buckets));
    for (SNode* head : m_Buckets) {
      while (head != nullptr) {
        SNode* next = head->next;
        SNode*& target = fresh[XxxFastMod(head->hash, magic, static_cast<std::uint32_t>(buckets))];
        head->next = target;
        target = head;
        head = next;
      }
    }
    m_Buckets.swap(fresh);
    m_qwMagic = magic;
  }

  std::vector<SNode*> m_Buckets;
  std::size_t m_nCount = 0;
  std::uint64_t m_qwMagic = 0;
};
