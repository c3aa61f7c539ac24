/*
 * Stores nodes in chained buckets and keeps the full hash in each node, so growth relinks nodes
 * without reading their names again. Find, Insert and RemoveTexture compute the hash first and
 * then share FindLink for the lookup. The table owns its nodes but not the textures they point to,
 * so deleting a node leaves the texture alone.
 */
#include "engine/texture/W3TextureTable.h"

#include <cstring>

CW3TextureTable::~CW3TextureTable() {
  for (SNode* head : m_Buckets) {
    while (head != nullptr) {
      SNode* next = head->next;
      delete head;
      head = next;
    }
  }
}

// Characters count as signed, so bytes from 0x80 up are sign-extended. The group then shifts the
// sum: "ab" gives 98 + 5 * 97 = 583, and group 33 shifts it by 1 to 1166.
std::uint32_t CW3TextureTable::Hash(const char* name, int length, int group) {
  std::uint32_t h = 0;
  for (int i = 0; i < length; ++i) {
    h = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(name[i]))) + 5u * h;
  }
  return h << (static_cast<unsigned>(group) % 32u);
}

// Returns the address of the pointer that leads to the node, either the bucket head or a
// predecessor's next, so RemoveTexture can unlink through it. Without buckets it returns early, as
// the modulo would divide by zero.
CW3TextureTable::SNode** CW3TextureTable::FindLink(int group, const CXxxString& name, std::uint32_t hash) {
  if (m_Buckets.empty()) return nullptr;
  for (SNode** link = &m_Buckets[hash % m_Buckets.size()]; *link != nullptr; link = &(*link)->next) {
    const SNode* node = *link;
    if (node->hash == hash && node->group == group && node->name.GetLength() == name.GetLength() &&
        std::memcmp(node->name.GetText(), name.GetText(), static_cast<std::size_t>(name.GetLength())) == 0) {
      return link;
    }
  }
  return nullptr;
}

CW3Texture* CW3TextureTable::Find(int group, const CXxxString& name) const {
  SNode** link = const_cast<CW3TextureTable*>(this)->FindLink(group, name, Hash(name, name.GetLength(), group));
  return link != nullptr ? (*link)->texture : nullptr;
}

void CW3TextureTable::Rehash(std::size_t buckets) {
  std::vector<SNode*> old;
  old.swap(m_Buckets);
  m_Buckets.assign(buckets, nullptr);
  for (SNode* head : old) {
    while (head != nullptr) {
      SNode* next = head->next;
      SNode*& bucket = m_Buckets[head->hash % buckets];
      head->next = bucket;
      bucket = head;
      head = next;
    }
  }
}

void CW3TextureTable::Insert(int group, const CXxxString& name, CW3Texture* texture) {
  if (m_Buckets.empty()) {
    Rehash(127);
  } else if (m_Buckets.size() < static_cast<std::size_t>(m_nCount)) {
    // The count is taken before the insertion: with 127 buckets, the 129th entry finds 128 and
    // grows the table to 257.
    Rehash(2 * static_cast<std::size_t>(m_nCount) + 1);
  }
  const std::uint32_t hash = Hash(name, name.GetLength(), group);
  if (SNode** link = FindLink(group, name, hash)) {
    (*link)->texture = texture;
    return;
  }
  SNode*& bucket = m_Buckets[hash % m_Buckets.size()];
  bucket = new SNode{{}, group, name, texture, hash, bucket};
  ++m_nCount;
}

void CW3TextureTable::RemoveTexture(int group, const CXxxString& name, const CW3Texture* texture) {
  SNode** link = FindLink(group, name, Hash(name, name.GetLength(), group));
  if (link == nullptr || (*link)->texture != texture) return;
  SNode* node = *link;
  *link = node->next;
  delete node;
  --m_nCount;
}

std::vector<CW3Texture*> CW3TextureTable::GetTextures() const {
  std::vector<CW3Texture*> textures;
  for (const SNode* head : m_Buckets) {
    for (const SNode* node = head; node != nullptr; node = node->next) textures.push_back(node->texture);
  }
  return textures;
}
