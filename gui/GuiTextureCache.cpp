#include "gui/GuiTextureCache.h"

#include <strings.h>

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"

namespace {
CGuiTextureCache* g_pGuiTextureCache = nullptr;
}

CGuiTextureCache::~CGuiTextureCache() {
  for (SEntry& entry : m_Entries) entry.pTexture->Release();
}

CW3Texture* CGuiTextureCache::Find(const char* path) const {
  if (path == nullptr) return nullptr;
  for (const SEntry& entry : m_Entries) {
    if (strcasecmp(entry.key.GetText(), path) == 0) return entry.pTexture;
  }
  return nullptr;
}

DWORD CGuiTextureCache::Load(CW3Texture** texture, const char* path, INT option, INT loadFlags) {
  if (texture == nullptr) return static_cast<DWORD>(-1);
  *texture = nullptr;
  if (m_pDevice == nullptr || m_pProvider == nullptr || path == nullptr) return static_cast<DWORD>(-1);
  if (CW3Texture* cached = Find(path)) {
    cached->AddRef();
    *texture = cached;
    return 1;
  }
  const INT group = option == 1 ? GUI_TEXTURE_GROUP_OPTION1 : m_nLoadGroup;
  CW3Texture* loaded = nullptr;
  const DWORD result = m_pDevice->LoadTexture(&loaded, m_pProvider, path, group, 1, false);
  if (loaded == nullptr || static_cast<INT>(result) < 0) {
    if (loaded != nullptr) loaded->Release();
    return static_cast<INT>(result) < 0 ? result : W3_E_TEXTUREUNUSABLE;
  }
  // The device's reference is the cache's; the caller gets one more.
  m_Entries.push_back(SEntry{CXxxString(path), loaded, group});
  loaded->AddRef();
  *texture = loaded;
  return result;
}

void CGuiTextureCache::Release(const char* path) {
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if (strcasecmp(it->key.GetText(), path) == 0) {
      it->pTexture->Destroy();
      m_Entries.erase(it);
      return;
    }
  }
}

void CGuiTextureCache::ReloadGroup(INT group) {
  if (m_pDevice == nullptr || m_pProvider == nullptr) return;
  for (SEntry& entry : m_Entries) {
    if (group == -1 || entry.nGroup == group) m_pDevice->ReloadTexture(entry.key.GetText(), m_pProvider);
  }
}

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
