/*
 * Finds textures by a hash of their path in chained buckets and holds one reference of its own on
 * each. Load looks there first and asks the device only on a miss; Insert then enters the new
 * texture and enlarges the table when entries outnumber buckets. The destructor gives back just
 * the cache's reference, whereas Release and ReleaseGroup destroy the texture itself. Most free
 * functions forward to one global cache, which GuiSetTextureCache has to set first. GuiSaveTexture
 * doesn't use the cache.
 */
#include "gui/GuiTextureCache.h"

#include <strings.h>

#include "engine/W3TgaFiles.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"

namespace {
CGuiTextureCache* g_pGuiTextureCache = nullptr;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

CGuiTextureCache::CGuiTextureCache(CW3Device* device, CResourceSource* provider)
    : m_pDevice(device), m_pProvider(provider), m_Buckets(GUI_TEXTURE_CACHE_BUCKETS) {}

CGuiTextureCache::~CGuiTextureCache() {
  for (auto& bucket : m_Buckets) {
    for (SEntry& entry : bucket) entry.pTexture->Release();
  }
}

// Letters are lowered because lookups compare with strcasecmp: paths differing only in case must
// reach the same bucket. "ab" and "AB" both give 5 * 97 + 98 = 583, bucket 66 of 517. The BYTE
// cast gives the same hash whether char is signed or not.
DWORD CGuiTextureCache::Hash(const char* path) {
  DWORD h = 0;
  for (const char* p = path; *p != '\0'; ++p) h = 5 * h + static_cast<BYTE>(LowerAscii(*p));
  return h;
}

// The pointer goes into a bucket's vector, so it holds only until an entry is next inserted or
// removed or the table grows.
CGuiTextureCache::SEntry* CGuiTextureCache::FindEntry(const char* path, DWORD hash) {
  if (path == nullptr || m_Buckets.empty()) return nullptr;
  for (SEntry& entry : m_Buckets[hash % m_Buckets.size()]) {
    if (entry.dwHash == hash && strcasecmp(entry.key.GetText(), path) == 0) return &entry;
  }
  return nullptr;
}

// Adds no reference, unlike Load; a caller that keeps the texture has to take its own.
CW3Texture* CGuiTextureCache::Find(const char* path) const {
  if (path == nullptr) return nullptr;
  SEntry* entry = const_cast<CGuiTextureCache*>(this)->FindEntry(path, Hash(path));
  return entry != nullptr ? entry->pTexture : nullptr;
}

INT CGuiTextureCache::GetGroup(const char* path) const {
  if (path == nullptr) return -1;
  SEntry* entry = const_cast<CGuiTextureCache*>(this)->FindEntry(path, Hash(path));
  return entry != nullptr ? entry->nGroup : -1;
}

// Goes from 517 to 1035 buckets, for example. The stored hashes are reused, but each entry needs a
// new bucket because the divisor has changed.
void CGuiTextureCache::Grow() {
  const std::size_t size = m_Buckets.empty() ? 127 : 2 * m_Buckets.size() + 1;
  std::vector<std::vector<SEntry>> grown(size);
  for (auto& bucket : m_Buckets) {
    for (SEntry& entry : bucket) grown[entry.dwHash % size].push_back(std::move(entry));
  }
  m_Buckets.swap(grown);
}

// Doesn't look for duplicates, so callers check with FindEntry first. With 517 buckets, the 518th
// entry triggers growth.
void CGuiTextureCache::Insert(SEntry entry) {
  if (m_Buckets.empty()) Grow();
  const std::size_t at = entry.dwHash % m_Buckets.size();
  m_Buckets[at].push_back(std::move(entry));
  ++m_nCount;
  if (static_cast<std::size_t>(m_nCount) > m_Buckets.size()) Grow();
}

DWORD CGuiTextureCache::Load(CW3Texture** texture, const char* path, INT option, INT loadFlags) {
  (void)loadFlags;  // the device's loader takes no flags of its own
  if (texture == nullptr) return static_cast<DWORD>(-1);
  *texture = nullptr;
  if (m_pDevice == nullptr || m_pProvider == nullptr || path == nullptr) return static_cast<DWORD>(-1);
  const DWORD hash = Hash(path);
  // A hit keeps the group of the first load; option is not looked at again.
  if (SEntry* cached = FindEntry(path, hash)) {
    cached->pTexture->AddRef();
    *texture = cached->pTexture;
    return 1;
  }
  const INT group = option == 1 ? GUI_TEXTURE_GROUP_OPTION1 : m_nLoadGroup;
  CW3Texture* loaded = nullptr;
  const DWORD result = m_pDevice->LoadTexture(&loaded, m_pProvider, path, group, 1, false);
  // Success takes both a texture and a non-negative result. A texture that came with a failure is
  // released, and a missing one without an error code is reported as unusable.
  if (loaded == nullptr || static_cast<INT>(result) < 0) {
    if (loaded != nullptr) loaded->Release();
    return static_cast<INT>(result) < 0 ? result : W3_E_TEXTUREUNUSABLE;
  }
  // The device's reference is the cache's; the caller gets one more.
  Insert(SEntry{CXxxString(path), loaded, group, hash});
  loaded->AddRef();
  *texture = loaded;
  return result;
}

bool CGuiTextureCache::Adopt(const char* path, CW3Texture* texture, INT group) {
  if (path == nullptr || texture == nullptr) return false;
  const DWORD hash = Hash(path);
  // On false no reference has been taken, so the caller's ownership is unchanged.
  if (FindEntry(path, hash) != nullptr) return false;
  texture->AddRef();
  Insert(SEntry{CXxxString(path), texture, group, hash});
  return true;
}

void CGuiTextureCache::Release(const char* path) {
  if (path == nullptr || m_Buckets.empty()) return;
  const DWORD hash = Hash(path);
  auto& bucket = m_Buckets[hash % m_Buckets.size()];
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->dwHash == hash && strcasecmp(it->key.GetText(), path) == 0) {
      // The pointer is saved first because erase invalidates the iterator. Destroy, unlike
      // Release, doesn't just give back the cache's reference, so pointers obtained from Load must
      // not be used after this.
      CW3Texture* texture = it->pTexture;
      bucket.erase(it);
      --m_nCount;
      texture->Destroy();
      return;
    }
  }
}

void CGuiTextureCache::ReloadGroup(INT group) {
  if (m_pDevice == nullptr || m_pProvider == nullptr) return;
  for (auto& bucket : m_Buckets) {
    for (SEntry& entry : bucket) {
      if (group == -1 || entry.nGroup == group) m_pDevice->ReloadTexture(entry.key.GetText(), m_pProvider);
    }
  }
}

INT CGuiTextureCache::ReleaseGroup(INT group, PFNGUIPROGRESS progress, void* context) {
  // Entries leave the table before any texture is destroyed, so the progress callback never runs
  // while the buckets are being walked and can't find a doomed texture in them.
  std::vector<CW3Texture*> doomed;
  for (auto& bucket : m_Buckets) {
    for (auto it = bucket.begin(); it != bucket.end();) {
      if (it->nGroup == group && it->nGroup != GUI_TEXTURE_GROUP_BUILTIN) {
        doomed.push_back(it->pTexture);
        it = bucket.erase(it);
        --m_nCount;
      } else {
        ++it;
      }
    }
  }
  const INT total = static_cast<INT>(doomed.size());
  for (INT i = 0; i < total; ++i) {
    doomed[static_cast<std::size_t>(i)]->Destroy();
    // Four textures report 0.25, 0.5, 0.75 and 1.0. The call after the loop repeats 1.0 and is the
    // only one for an empty group.
    if (progress != nullptr) progress(context, static_cast<float>(i + 1) / static_cast<float>(total));
  }
  if (progress != nullptr) progress(context, 1.0f);
  return total;
}

// Only the pointer is stored and ownership stays with the caller, who has to set null here before
// destroying the cache.
void GuiSetTextureCache(CGuiTextureCache* cache) { g_pGuiTextureCache = cache; }
CGuiTextureCache* GuiGetTextureCache() { return g_pGuiTextureCache; }

DWORD GuiLoadTexture(CW3Texture** texture, const char* path, INT option, INT loadFlags) {
  if (texture != nullptr) *texture = nullptr;
  if (g_pGuiTextureCache == nullptr) return static_cast<DWORD>(-1);
  return g_pGuiTextureCache->Load(texture, path, option, loadFlags);
}

void GuiReleaseTexture(const char* path) {
  if (g_pGuiTextureCache != nullptr && path != nullptr) g_pGuiTextureCache->Release(path);
}

void GuiReloadTextureGroup(INT group) {
  if (g_pGuiTextureCache != nullptr) g_pGuiTextureCache->ReloadGroup(group);
}

// Converts the texture in place for the write, so it has the other format until the end of the
// function.
DWORD GuiSaveTexture(CW3Texture* texture, const char* path) {
  if (texture == nullptr || path == nullptr) return W3_E_INVALIDARG;
  const D3DFORMAT kept = texture->GetLevelDesc().Format;
  DWORD result = texture->ConvertFormat(D3DFMT_A8R8G8B8);
  if (!XxxFailed(result)) {
    IDirect3DTexture9* d3d = texture->GetD3DTexture(0);
    IDirect3DSurface9* surface = nullptr;
    if (d3d == nullptr || FAILED(d3d->GetSurfaceLevel(0, &surface)) || surface == nullptr) {
      result = W3_E_TEXTUREUNUSABLE;
    } else {
      LONG width = texture->GetWidth(), height = texture->GetHeight();
      // Falls back to the size in the image info when the texture reports none.
      if (width == 0 && height == 0) {
        width = static_cast<LONG>(texture->GetImageInfo().Width);
        height = static_cast<LONG>(texture->GetImageInfo().Height);
      }
      const RECT rect{0, 0, width, height};
      result = W3SaveSurfaceTga(surface, path, &rect);
      // GetSurfaceLevel added a reference that has to be given back.
      surface->Release();
    }
  }
  // Reached after a failed conversion or write too. Its own result is dropped so that the caller
  // sees how the save went.
  if (kept != D3DFMT_UNKNOWN && kept != D3DFMT_A8R8G8B8) texture->ConvertFormat(kept);
  return result;
}
