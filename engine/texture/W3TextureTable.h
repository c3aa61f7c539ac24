// The device's table of file textures, keyed by group and name (case
// matters). It holds no reference of its own on its textures.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/XxxString.h"
#include "engine/device/W3Allocated.h"

class CW3Texture;

class CW3TextureTable : public SW3Allocated {
 public:
  CW3TextureTable() = default;
  CW3TextureTable(const CW3TextureTable&) = delete;
  CW3TextureTable& operator=(const CW3TextureTable&) = delete;
  ~CW3TextureTable();

  static std::uint32_t Hash(const char* name, int length, int group);

  CW3Texture* Find(int group, const CXxxString& name) const;
  // An existing node of the key gets the texture; else a new node is added.
  void Insert(int group, const CXxxString& name, CW3Texture* texture);
  // Removes the node of the key when it holds this texture.
  void RemoveTexture(int group, const CXxxString& name, const CW3Texture* texture);

  int GetCount() const { return m_nCount; }
  int GetBucketCount() const { return static_cast<int>(m_Buckets.size()); }
  // The textures in table order (buckets in order, each from its head).
  std::vector<CW3Texture*> GetTextures() const;

 private:
  struct SNode : SW3Allocated {
    int group;
    CXxxString name;
    CW3Texture* texture;
    std::uint32_t hash;
    SNode* next;
  };
  SNode** FindLink(int group, const CXxxString& name, std::uint32_t hash);
  void Rehash(std::size_t buckets);

  std::vector<SNode*> m_Buckets;
  int m_nCount = 0;
};
