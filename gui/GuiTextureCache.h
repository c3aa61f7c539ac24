// The GUI's texture cache: every interface texture is loaded once per path
// (compared without regard to case) and handed out with one more reference
// each time. A hash map with chained buckets keyed by the path.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3Object;
class CW3Texture;
class CResourceSource;

inline constexpr INT GUI_TEXTURE_GROUP_BUILTIN = 3;
inline constexpr INT GUI_TEXTURE_GROUP_OPTION1 = 2;
inline constexpr INT GUI_TEXTURE_CACHE_BUCKETS = 517;

// Progress of a group release, from above 0 to 1.0.
using PFNGUIPROGRESS = void (*)(void* context, float progress);

class CGuiTextureCache {
 public:
  CGuiTextureCache(CW3Device* device, CResourceSource* provider);
  ~CGuiTextureCache();
  CGuiTextureCache(const CGuiTextureCache&) = delete;
  CGuiTextureCache& operator=(const CGuiTextureCache&) = delete;

  // 1 with the cached texture, else the device's load result (the texture
  // then cached with one reference of the cache's own).
  DWORD Load(CW3Texture** texture, const char* path, INT option, INT loadFlags);
  // Caches a texture loaded elsewhere under the path and group; the cache
  // takes one reference of its own. False for a path already cached.
  bool Adopt(const char* path, CW3Texture* texture, INT group);
  // Releases every reference of the texture and forgets it.
  void Release(const char* path);
  CW3Texture* Find(const char* path) const;
  INT GetCount() const { return m_nCount; }
  INT GetBucketCount() const { return static_cast<INT>(m_Buckets.size()); }
  void SetProvider(CResourceSource* provider) { m_pProvider = provider; }
  CResourceSource* GetProvider() const { return m_pProvider; }
  // Reads every cached texture of the group again (all groups for -1).
  void ReloadGroup(INT group);
  // Releases every texture of the group but the built-in one, calling
  // progress after each and with 1.0 at the end. The number released.
  INT ReleaseGroup(INT group, PFNGUIPROGRESS progress, void* context);
  // The load group of textures loaded with option 0.
  void SetLoadGroup(INT group) { m_nLoadGroup = group; }
  INT GetLoadGroup() const { return m_nLoadGroup; }
  // The group of a cached path; -1 for none.
  INT GetGroup(const char* path) const;

  // h = 5 h + the lower-case byte, over the path.
  static DWORD Hash(const char* path);

 private:
  struct SEntry {
    CXxxString key;
    CW3Texture* pTexture = nullptr;
    INT nGroup = 0;
    DWORD dwHash = 0;
  };
  void Insert(SEntry entry);
  void Grow();
  SEntry* FindEntry(const char* path, DWORD hash);

  CW3Device* m_pDevice;
  CResourceSource* m_pProvider;
  INT m_nLoadGroup = 0;
  INT m_nCount = 0;
  std::vector<std::vector<SEntry>> m_Buckets;
};

// The cache the GUI loads through (the GUI system object sets it).
void GuiSetTextureCache(CGuiTextureCache* cache);
CGuiTextureCache* GuiGetTextureCache();
// -1 without a cache or a provider; 1 for a cached path; else the load's result.
DWORD GuiLoadTexture(CW3Texture** texture, const char* path, INT option, INT loadFlags);
void GuiReleaseTexture(const char* path);
void GuiReloadTextureGroup(INT group);
// Then the default cursor picture is loaded again and set on the cursor.
void GuiReleaseTextureGroup(INT group, PFNGUIPROGRESS progress, void* context);
// -1 without a GUI or a provider, -2 for an empty name, else the device's
// object load (not cached).
DWORD GuiLoadObject(CW3Object** object, const char* name);
// Level 0 of the texture as A8R8G8B8 into a picture file; the texture's
// format is restored either way. The write's result.
DWORD GuiSaveTexture(CW3Texture* texture, const char* path);
