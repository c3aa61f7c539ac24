/*
 * Checks how a material becomes a key and how the state cache shares, empties and refills its
 * entries. The cache tests but the last run without a device: a recording subclass stands in for
 * building and releasing shaders, so a test can read which variants were built and with which key.
 * Layers makes the materials, and KeyOf gives the key to compare with the recorded one. The last
 * test uses the cache that device creation sets up.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/objects/W3Material.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderLibrary.h"

namespace {

using Key = std::vector<int>;

// Records every build (variant and key) and hands out distinct handles.
class CRecordingCache : public CW3MaterialStateCache {
 public:
  // Destroy runs here because a virtual call from the base destructor would no longer reach this
  // ReleaseShader.
  ~CRecordingCache() override { Destroy(); }
  std::map<INT, Key> m_Built;
  int m_nBuilds = 0;
  int m_nReleases = 0;

 protected:
  // Codes pass through unsigned char so that an unused stage, -1, is recorded as 255 like the BYTE
  // keys of KeyOf. A rebuilt variant replaces its earlier key.
  SW3ShaderHandle* BuildShader(INT nVariant, const signed char* pCodes) override {
    ++m_nBuilds;
    Key& key = m_Built[nVariant];
    key.clear();
    for (int i = 0; i < W3_MATERIAL_KEY_SIZE; ++i) key.push_back(static_cast<unsigned char>(pCodes[i]));
    m_Handles.emplace_back(new SW3ShaderHandle);
    return m_Handles.back().get();
  }
  // Only counts: m_Handles keeps the handle alive, so no later build can get the same address.
  void ReleaseShader(SW3ShaderHandle*) override { ++m_nReleases; }

 private:
  std::vector<std::unique_ptr<SW3ShaderHandle>> m_Handles;
};

CW3Material Layers(std::initializer_list<std::pair<const char*, DWORD>> layers) {
  CW3Material material;
  for (const auto& [name, mapping] : layers) {
    SW3MaterialLayer& layer = material.m_Layers[material.m_iLayerCount++];
    layer.strTexture = name;
    layer.dwMapping = mapping;
  }
  return material;
}

Key KeyOf(const CW3Material& material) {
  BYTE key[W3_MATERIAL_KEY_SIZE];
  W3ComputeMaterialKey(material, key);
  return Key(key, key + W3_MATERIAL_KEY_SIZE);
}

TEST(W3MaterialKey, NamedLayersKeyTheirStages) {
  CW3Material animated = Layers({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 7}});
  animated.m_Layers[2].aAnimated[W3_ANIM_V_SCALE].dwKind = 3;
  EXPECT_EQ(KeyOf(animated), (Key{0, 3, 6, 0, 255, 255, 255, 255}));
  EXPECT_EQ(KeyOf(Layers({{"", 0}, {"b", 1}})), (Key{255, 3, 255, 255, 255, 255, 255, 255}));
  // Six layers are given, but only the first four reach the key.
  EXPECT_EQ(KeyOf(Layers({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}})),
            (Key{0, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(KeyOf(CW3Material()), (Key(8, 255)));
}

TEST(W3MaterialStateCache, SharesEntriesAndBuildsTheMaskedVariants) {
  CRecordingCache cache;
  cache.Attach(nullptr);
  const Key defaultKey = {0, 255, 255, 255, 255, 255, 255, 255};
  ASSERT_NE(cache.GetDefaultEntry(), nullptr);
  std::vector<INT> variants;
  for (const auto& [variant, key] : cache.m_Built) variants.push_back(variant);
  // The default mask holds bits 1, 2 and 8, and every subset of them is a variant: 2 * 2 * 2 = 8.
  EXPECT_EQ(variants, (std::vector<INT>{0, 1, 2, 3, 8, 9, 10, 11}));

  // Forget the default builds, so that the map shows only what Acquire builds.
  cache.m_Built.clear();
  const CW3Material first = Layers({{"rock.gtex", 1}, {"moss.gtex", 2}});
  const CW3Material second = Layers({{"sand.gtex", 1}, {"grass.gtex", 2}});
  SW3MaterialStateEntry* entry = cache.Acquire(first, 11);
  EXPECT_EQ(cache.Acquire(second, 11), entry) << "same mappings, same entry";
  EXPECT_EQ(entry->nRefs, 2);
  EXPECT_EQ(cache.m_Built.size(), 8u);
  for (const auto& [variant, key] : cache.m_Built) EXPECT_EQ(key, KeyOf(first)) << variant;
  EXPECT_NE(cache.Acquire(first, 3), entry) << "another mask, another entry";

  cache.m_Built.clear();
  SW3MaterialStateEntry* shadow = cache.Acquire(first, 4);
  ASSERT_EQ(cache.m_Built.size(), 2u);
  EXPECT_EQ(cache.m_Built.at(0), KeyOf(first));
  // Mask 4 gives variants 0 and 4. The variant with bit 4 is built from the default key, not from
  // the material's own.
  EXPECT_EQ(cache.m_Built.at(4), defaultKey);
  EXPECT_NE(shadow->apShaders[4], nullptr);
  EXPECT_EQ(shadow->apShaders[5], nullptr);
}

TEST(W3MaterialStateCache, LastReleaseEmptiesTheEntryUntilTheNextAcquire) {
  CRecordingCache cache;
  cache.Attach(nullptr);
  const CW3Material material = Layers({{"rock.gtex", 0}});
  SW3MaterialStateEntry* entry = cache.Acquire(material, 4);
  cache.Acquire(material, 4);
  cache.Release(entry);
  EXPECT_NE(entry->apShaders[0], nullptr) << "one holder left";
  EXPECT_EQ(cache.m_nReleases, 0);
  cache.Release(entry);
  EXPECT_EQ(entry->apShaders[0], nullptr);
  EXPECT_EQ(entry->apShaders[4], nullptr);
  EXPECT_EQ(cache.m_nReleases, 2);
  EXPECT_EQ(cache.GetEntryCount(), 1u) << "the entry stays";

  // The refill must build both variants, 0 and 4, into the same entry.
  const int builds = cache.m_nBuilds;
  EXPECT_EQ(cache.Acquire(material, 4), entry);
  EXPECT_EQ(entry->nRefs, 1);
  EXPECT_EQ(cache.m_nBuilds, builds + 2);
  EXPECT_NE(entry->apShaders[0], nullptr);
}

TEST(W3MaterialStateCache, TableGrowsAndKeepsEveryEntry) {
  CRecordingCache cache;
  cache.Attach(nullptr);
  std::vector<SW3MaterialStateEntry*> entries;
  const CW3Material material = Layers({{"a", 0}});
  // mask & 0x3 takes four values, so 300 calls make four entries.
  for (DWORD mask = 0; mask < 300; ++mask) entries.push_back(cache.Acquire(material, mask & 0x3));
  EXPECT_EQ(cache.GetEntryCount(), 4u);
  for (DWORD mask = 0; mask < 300; ++mask) {
    // The base-3 digits of mask repeat after 81 values, but the mask itself is part of the
    // identity, so all 300 are new: 4 + 300 = 304.
    CW3Material other = Layers({{"a", mask % 3}, {"b", mask / 3 % 3}, {"c", mask / 9 % 3}, {"d", mask / 27 % 3}});
    cache.Acquire(other, mask);
  }
  EXPECT_EQ(cache.GetEntryCount(), 304u);
  // Each growth takes twice the size plus one.
  EXPECT_EQ(cache.GetBucketCount(), 511u) << "127, then 255, then 511";
  EXPECT_EQ(cache.Acquire(material, 2), entries[2]) << "found again after rehashing";
}

class W3DeviceMaterialCacheTest : public W3DeviceFixture {};

TEST_F(W3DeviceMaterialCacheTest, DeviceInitCreatesTheCache) {
  OpenAndCreate();
  CW3MaterialStateCache* cache = m_pDevice->GetMaterialStateCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_NE(cache->GetDefaultEntry(), nullptr);
  EXPECT_EQ(cache->GetDefaultEntry()->dwOptionMask, W3_DEFAULT_OPTION_MASK);
  const CW3Material material = Layers({{"a", 0}});
  SW3MaterialStateEntry* entry = cache->Acquire(material, 8);
  EXPECT_EQ(entry->nRefs, 1);
  cache->Release(entry);
}

}  // namespace
