// The options dialog's text-to-text maps: chained buckets keyed by the
// exact text, 127 buckets at the first insertion (or a count given before),
// 2n + 1 buckets once the entries outnumber n. A new key goes to the head
// of its bucket; walking runs bucket by bucket, so the order of the entries
// is not the order in which they were stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class COptionsTextMap {
 public:
  static constexpr std::size_t FIRST_BUCKETS = 127;

  // Makes n empty buckets (the entries are dropped).
  void InitBuckets(std::size_t n) {
    m_Buckets.assign(n > 0 ? n : FIRST_BUCKETS, {});
    m_nCount = 0;
  }

  // Stores value under key; an existing key gets the new value.
  void Set(const std::string& key, const std::string& value) {
    if (std::string* found = Find(key)) {
      *found = value;
      return;
    }
    if (m_Buckets.empty()) {
      m_Buckets.assign(FIRST_BUCKETS, {});
    } else if (m_nCount >= m_Buckets.size()) {
      Rehash(2 * m_Buckets.size() + 1);
    }
    Bucket& bucket = m_Buckets[BucketOf(key)];
    bucket.insert(bucket.begin(), Entry(key, value));
    ++m_nCount;
  }

  std::string* Find(const std::string& key) {
    if (m_Buckets.empty()) return nullptr;
    for (Entry& entry : m_Buckets[BucketOf(key)]) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  const std::string* Find(const std::string& key) const { return const_cast<COptionsTextMap*>(this)->Find(key); }
  bool Has(const std::string& key) const { return Find(key) != nullptr; }

  // False when the key was not there.
  bool Remove(const std::string& key) {
    if (m_Buckets.empty()) return false;
    Bucket& bucket = m_Buckets[BucketOf(key)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
      if (it->first == key) {
        bucket.erase(it);
        --m_nCount;
        return true;
      }
    }
    return false;
  }

  // Drops the entries; the buckets stay.
  void RemoveAll() {
    for (Bucket& bucket : m_Buckets) bucket.clear();
    m_nCount = 0;
  }

  std::size_t GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  std::size_t GetBucketCount() const { return m_Buckets.size(); }

  // The entries in walking order (a copy, so the visitor may change the map).
  std::vector<std::pair<std::string, std::string>> Entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(m_nCount);
    for (const Bucket& bucket : m_Buckets) {
      for (const Entry& entry : bucket) out.push_back(entry);
    }
    return out;
  }

 private:
  using Entry = std::pair<std::string, std::string>;
  using Bucket = std::vector<Entry>;

  static std::uint32_t Hash(const std::string& key) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    return hash;
  }
  std::size_t BucketOf(const std::string& key) const { return Hash(key) % m_Buckets.size(); }

  void Rehash(std::size_t n) {
    std::vector<Bucket> fresh(n);
    for (Bucket& bucket : m_Buckets) {
      for (Entry& entry : bucket) {
        Bucket& target = fresh[Hash(entry.first) % n];
        target.insert(target.begin(), std::move(entry));
      }
    }
    m_Buckets.swap(fresh);
  }

  std::vector<Bucket> m_Buckets;
  std::size_t m_nCount = 0;
};
