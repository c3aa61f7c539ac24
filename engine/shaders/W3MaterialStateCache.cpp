/*
 * Shares sets of vertex shaders between materials that need the same ones. Acquire reduces a
 * material to a short key, looks it up together with an option mask in a chained hash table and
 * builds the shaders if no entry matches. Release counts down and frees the shaders with the last
 * user, but the entry stays for a later Acquire to fill again. Attach has to come first, since
 * shaders are built and released through the device's library; without one the handles stay null.
 */
#include "engine/shaders/W3MaterialStateCache.h"

#include <cstring>
#include <memory>

#include "engine/device/W3Device.h"
#include "engine/objects/W3Material.h"
#include "engine/shaders/W3ShaderLibrary.h"

namespace {

// Equals the key of a material whose first layer is named, with mapping code 0 and no animation.
constexpr BYTE kDefaultKey[W3_MATERIAL_KEY_SIZE] = {0, 255, 255, 255, 255, 255, 255, 255};
// Named layers beyond this many keep 255.
constexpr int kKeyedLayers = 4;

}  // namespace

// Each named layer gets 0, 3 or 5 by its mapping, plus 1 if animated: mapping 2 with an animated
// value gives 6. The code is stored at the layer's own index, so an unnamed first layer followed
// by a plain named one gives 255, 0.
void W3ComputeMaterialKey(const CW3Material& material, BYTE abKey[W3_MATERIAL_KEY_SIZE]) {
  std::memset(abKey, 255, W3_MATERIAL_KEY_SIZE);
  int named = 0;
  const int count = material.m_iLayerCount < W3_MAX_MATERIAL_LAYERS ? material.m_iLayerCount : W3_MAX_MATERIAL_LAYERS;
  for (int i = 0; i < count && named < kKeyedLayers; ++i) {
    const SW3MaterialLayer& layer = material.m_Layers[i];
    if (layer.strTexture.GetLength() == 0) continue;
    ++named;
    BYTE code = layer.dwMapping == 1 ? 3 : layer.dwMapping == 2 ? 5 : 0;
    for (const SW3AnimatedValue& value : layer.aAnimated) {
      if (value.dwKind != 0) {
        code = static_cast<BYTE>(code + 1);
        // One animated value is enough; further ones must not raise the code again.
        break;
      }
    }
    abKey[i] = code;
  }
}

CW3MaterialStateCache::~CW3MaterialStateCache() { Destroy(); }

SW3ShaderHandle* CW3MaterialStateCache::BuildShader(INT nVariant, const signed char* pCodes) {
  CW3ShaderLibrary* library = m_pDevice != nullptr ? m_pDevice->GetShaderLibrary() : nullptr;
  return library != nullptr ? library->BuildVertexShader(nVariant, pCodes) : nullptr;
}

void CW3MaterialStateCache::ReleaseShader(SW3ShaderHandle* pShader) {
  CW3ShaderLibrary* library = m_pDevice != nullptr ? m_pDevice->GetShaderLibrary() : nullptr;
  if (library != nullptr) library->ReleaseVertexShader(pShader);
}

void CW3MaterialStateCache::BuildShaders(SW3MaterialStateEntry* pEntry) {
  signed char key[W3_MATERIAL_KEY_SIZE];
  signed char defaultKey[W3_MATERIAL_KEY_SIZE];
  std::memcpy(key, pEntry->abKey, sizeof(key));
  std::memcpy(defaultKey, kDefaultKey, sizeof(defaultKey));
  for (INT i = 0; i < W3_SHADER_VARIANTS; ++i) {
    // Builds only variants whose bits all lie in the mask: a mask of 5 gives 0, 1, 4 and 5.
    if ((static_cast<DWORD>(i) & ~pEntry->dwOptionMask) != 0) continue;
    if (pEntry->apShaders[i] != nullptr) ReleaseShader(pEntry->apShaders[i]);
    // Variants with bit 4 ignore the material and use the default key.
    pEntry->apShaders[i] = BuildShader(i, (i & 4) != 0 ? defaultKey : key);
  }
}

void CW3MaterialStateCache::ReleaseShaders(SW3MaterialStateEntry* pEntry) {
  for (SW3ShaderHandle*& shader : pEntry->apShaders) {
    if (shader != nullptr) ReleaseShader(shader);
    shader = nullptr;
  }
}

void CW3MaterialStateCache::Attach(CW3Device* pDevice) {
  m_pDevice = pDevice;
  if (m_pDefault == nullptr) {
    m_pDefault = new SW3MaterialStateEntry;
    std::memcpy(m_pDefault->abKey, kDefaultKey, sizeof(kDefaultKey));
    m_pDefault->dwOptionMask = W3_DEFAULT_OPTION_MASK;
    BuildShaders(m_pDefault);
    m_pDefault->nRefs = 1;
  }
}

void CW3MaterialStateCache::Insert(SW3MaterialStateEntry* pEntry) {
  if (m_Buckets.empty() || m_Buckets.size() < m_nEntries) {
    const std::size_t size = m_Buckets.empty() ? 127 : 2 * m_Buckets.size() + 1;
    // Allocated before any chain is touched, so running out of memory leaves the old table whole.
    // Entries are then relinked, not copied, and callers' pointers stay valid.
    std::vector<SW3MaterialStateEntry*> buckets(size, nullptr);
    for (SW3MaterialStateEntry* chain : m_Buckets) {
      while (chain != nullptr) {
        SW3MaterialStateEntry* next = chain->pNext;
        SW3MaterialStateEntry*& head = buckets[chain->dwOptionMask % size];
        chain->pNext = head;
        head = chain;
        chain = next;
      }
    }
    m_Buckets.swap(buckets);
  }
  SW3MaterialStateEntry*& head = m_Buckets[pEntry->dwOptionMask % m_Buckets.size()];
  pEntry->pNext = head;
  head = pEntry;
  ++m_nEntries;
}

SW3MaterialStateEntry* CW3MaterialStateCache::Acquire(const CW3Material& material, DWORD dwOptionMask) {
  BYTE key[W3_MATERIAL_KEY_SIZE];
  W3ComputeMaterialKey(material, key);
  if (!m_Buckets.empty()) {
    for (SW3MaterialStateEntry* entry = m_Buckets[dwOptionMask % m_Buckets.size()]; entry != nullptr;
         entry = entry->pNext) {
      // The bucket depends on the mask alone, so entries with different keys share a chain and
      // both parts must be compared.
      if (entry->dwOptionMask != dwOptionMask || std::memcmp(entry->abKey, key, sizeof(key)) != 0) continue;
      // The last Release took the shaders away, so they are built again before the entry is handed
      // out.
      if (entry->nRefs <= 0) {
        BuildShaders(entry);
        entry->nRefs = 0;
      }
      ++entry->nRefs;
      return entry;
    }
  }
  // Held here until the cache holds it: shaders that cannot be built (out
  // of memory) leave no entry behind.
  auto entry = std::make_unique<SW3MaterialStateEntry>();
  std::memcpy(entry->abKey, key, sizeof(key));
  entry->dwOptionMask = dwOptionMask;
  try {
    BuildShaders(entry.get());
    entry->nRefs = 1;
    Insert(entry.get());
  } catch (...) {
    ReleaseShaders(entry.get());
    throw;
  }
  return entry.release();
}

// Expects one call for each Acquire; null is ignored.
void CW3MaterialStateCache::Release(SW3MaterialStateEntry* pEntry) {
  if (pEntry == nullptr) return;
  const LONG before = pEntry->nRefs--;
  if (before <= 1) ReleaseShaders(pEntry);
}

// Deletes entries whatever their count, so pointers from Acquire are invalid afterwards. The
// device must still exist, because the shaders go back through its library.
void CW3MaterialStateCache::Destroy() {
  for (SW3MaterialStateEntry*& chain : m_Buckets) {
    while (chain != nullptr) {
      SW3MaterialStateEntry* next = chain->pNext;
      chain->nRefs = 0;
      ReleaseShaders(chain);
      delete chain;
      chain = next;
    }
  }
  // Swapping with an empty vector also frees the table's memory; the next Insert starts again at
  // 127 buckets.
  std::vector<SW3MaterialStateEntry*>().swap(m_Buckets);
  m_nEntries = 0;
  if (m_pDefault != nullptr) {
    ReleaseShaders(m_pDefault);
    delete m_pDefault;
    m_pDefault = nullptr;
  }
}
