// The GUI's texture cache: every interface texture is loaded once per path
// (compared without regard to case) and handed out with one more reference
// each time.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3Texture;
class CResourceSource;

inline constexpr INT GUI_TEXTURE_GROUP_BUILTIN = 3;
inline constexpr INT GUI_TEXTURE_GROUP_OPTION1 = 2;

class CGuiTextureCache {
 public:
  CGuiTextureCache(CW3Device* device, CResourceSource* provider) : m_pDevice(device), m_pProvider(provider) {}
  ~CGuiTextureCache();
  CGuiTextureCache(const CGuiTextureCache&) = delete;
  CGuiTextureCache& operator=(const CGuiTextureCache&) = delete;

  // 1 with the cached texture, else the device's load result (the texture
  // then cached with one reference of the cache's own).
  DWORD Load(CW3Texture** texture, const char* path, INT option, INT loadFlags);
  // Releases the texture's references and forgets it.
  void Release(const char* path);
  CW3Texture* Find(const char* path) const;
  INT GetCount() const { return static_cast<INT>(m_Entries.size()); }
  void SetProvider(CResourceSource* provider) { m_pProvider = provider; }
  CResourceSource* GetProvider() const { return m_pProvider; }
  // Reads every cached texture of the group again (all groups for -1).
  void ReloadGroup(INT group);
  // The load group of textures loaded with option 0.
  void SetLoadGroup(INT group) { m_nLoadGroup = group; }

 private:
  struct SEntry {
    CXxxString key;
    CW3Texture* pTexture = nullptr;
    INT nGroup = 0;
  };
  CW3Device* m_pDevice;
  CResourceSource* m_pProvider;
  INT m_nLoadGroup = 0;
  std::vector<SEntry> m_Entries;
};

// The cache the GUI loads through (the GUI system object sets it).
void GuiSetTextureCache(CGuiTextureCache* cache);
CGuiTextureCache* GuiGetTextureCache();
// -1 without a cache or a provider; 1 for a cached path; else the load's result.
DWORD GuiLoadTexture(CW3Texture** texture, const char* path, INT option, INT loadFlags);
void GuiReleaseTexture(const char* path);
