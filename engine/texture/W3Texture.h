// The engine's texture: one managed Direct3D texture and what the engine
// knows about it (where it came from, the source image's description, its
// numbered animation frames, the sub-textures cut out of it, its reference
// count). File textures are read through a resource source, lazily by
// default, and kept once per group and name in the device's texture table;
// textures made in memory sit in the device's unnamed list; sub-textures
// name a rectangle of another texture and draw from their root's Direct3D
// texture.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "engine/W3SourceLink.h"
#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "engine/device/W3DeviceResults.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXImage.h"

class CW3Device;
class CResourceSource;

inline constexpr DWORD W3_S_TEXTURENOTFOUND = 0x00048001u;  // success: no texture of that name
inline constexpr DWORD W3_E_TEXTUREUNUSABLE = 0x80048001u;  // its load failed
inline constexpr DWORD W3_E_TEXTURESOURCE = 0x80048002u;    // wrong source kind or missing data
inline constexpr DWORD W3_E_TEXTUREHASSOURCE = 0x80048003u;
inline constexpr DWORD W3_E_TEXTUREFILE = 0x80048806u;  // the provider has no such file

// Sources of a texture.
enum : INT {
  W3_TEXTURE_NONE = 0,
  W3_TEXTURE_CREATED = 1,
  W3_TEXTURE_FILE = 2,
  W3_TEXTURE_SUB = 3,
};

// What a lock hands out.
struct SW3TextureLock {
  INT nWidth = 0;
  INT nHeight = 0;
  INT nPitch = 0;
  void* pBits = nullptr;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DWORD dwBitsPerPixel = 0;
};

class CW3Texture final : public CW3DeviceResource, public SW3Allocated {
 public:
  // linkResource: enter the texture in the device's resource list (every
  // texture but a sub-texture).
  CW3Texture(CW3Device* device, bool linkResource = true);
  CW3Texture(const CW3Texture&) = delete;
  CW3Texture& operator=(const CW3Texture&) = delete;
  ~CW3Texture();

  // Managed textures survive a reset: both do nothing.
  DWORD ReleaseDeviceData() override { return XXX_OK; }
  DWORD RestoreDeviceData() override { return XXX_OK; }

  DWORD Create(UINT width, UINT height, D3DFORMAT format, UINT levels);
  DWORD Load(const char* name, CResourceSource* provider, INT group, INT levels, bool deferred);
  // A resource record: its first 32-bit word is its total size, byte 20 the
  // length of its header, the data follows the header.
  DWORD LoadFromRecord(const BYTE* record);
  DWORD LoadFromData(const void* data, UINT size);
  // A GTEX image, else any image file the D3DX loader reads.
  DWORD LoadFromMemory(const void* data, UINT size, UINT levels);
  // Fills a texture that has no Direct3D texture yet from a GTEX image;
  // maxLevels 0 reads every level. XXX_E_BADFORMAT when the data is not a
  // well-formed GTEX image (levels off the chain of level 0, pitches below
  // the row, data beyond the end) or the level that would start the
  // texture is larger than the device's largest texture; all of it is
  // checked before anything is allocated, and nothing is kept then.
  DWORD ReadGtex(const void* data, UINT size, UINT maxLevels);
  DWORD EnsureLoaded();
  DWORD Reload();
  void OnSourceChanged(CResourceSource* provider);

  INT GetWidth();
  INT GetHeight();
  INT GetFrameCount();
  bool IsOneBitAlpha();
  INT GetGroup() const { return m_nGroup; }
  IDirect3DTexture9* GetD3DTexture(INT frame);
  DWORD GetSubTexture(const RECT& rect, CW3Texture** sub);

  DWORD LockRect(bool readOnly, SW3TextureLock* lock, const RECT* rect);
  DWORD LockLevel(UINT level, bool readOnly, SW3TextureLock* lock, const RECT* rect);
  DWORD UnlockRect(UINT level);
  DWORD ConvertFormat(D3DFORMAT format);
  // One bit per pixel of the texture's (or sub-rectangle's) area, rows
  // unpadded, least significant bit first: alpha above the threshold. The
  // block (XxxFree) belongs to the caller; null on failure.
  DWORD BuildHitMask(BYTE threshold, BYTE** mask);
  // One alpha byte per pixel of the same area.
  DWORD GetAlphaBytes(BYTE** bytes);
  // Takes the blue channel as a height map and makes the texture a normal
  // map (R5G6B5 at the end).
  DWORD MakeNormalMap();

  DWORD Release();
  void Destroy();
  void AddRef() { ++m_nRefCount; }

  INT GetRefCount() const { return m_nRefCount; }
  INT GetSourceKind() const { return m_nSourceKind; }
  const CXxxString& GetName() const { return m_Name; }
  bool IsNumbered() const { return m_bNumbered != 0; }
  bool IsLoaded() const { return m_bLoaded != 0; }
  bool HasLoadFailed() const { return m_bLoadFailed != 0; }
  const D3DSURFACE_DESC& GetLevelDesc() const { return m_LevelDesc; }
  const D3DXIMAGE_INFO& GetImageInfo() const { return m_ImageInfo; }
  CW3Texture* GetParent() const { return m_pParent; }
  CW3Texture* GetRoot() const { return m_pRoot; }
  CW3Texture* GetFrame(INT n) const { return n >= 1 && n <= m_nFrameCount ? m_Frames[n - 1] : nullptr; }
  // The rectangle in the root (sub-textures only).
  INT GetRootLeft() const { return m_nRootX; }
  INT GetRootTop() const { return m_nRootY; }
  INT GetRootRight() const { return m_nRootRight; }
  INT GetRootBottom() const { return m_nRootBottom; }
  const CW3SourceLink& GetSourceLink() const { return m_SourceLink; }
  // The Direct3D texture as it stands, without loading.
  IDirect3DTexture9* PeekD3DTexture() const { return m_pD3DTexture; }
  // The device's list of unnamed textures.
  CW3Texture* GetNextUnnamed() const { return m_pNextUnnamed; }

 private:
  friend class CW3Device;

  DWORD LoadNow();
  DWORD Finish();
  void ComputeNameFlags();
  void Unload(bool keepReferences);
  void ReadLevelDesc();
  DWORD CopyAlpha(bool bits, BYTE threshold, BYTE** out);
  static void SourceChanged(void* owner, CW3FileEntry* entry, CResourceSource* provider);

  IDirect3DTexture9* m_pD3DTexture = nullptr;
  D3DSURFACE_DESC m_LevelDesc{};
  D3DXIMAGE_INFO m_ImageInfo{};
  CW3Device* m_pDevice = nullptr;
  BYTE m_bLocked = 0;
  D3DLOCKED_RECT m_LockedRect{};
  CXxxString m_Name;
  std::vector<CW3Texture*> m_Frames;
  INT m_nFrameCount = 0;
  INT m_nSourceKind = W3_TEXTURE_NONE;
  INT m_nLevels = 1;
  BYTE m_bNumbered = 0;
  BYTE m_bOneBitAlpha = 0;
  RECT m_SubRect{};
  CW3Texture* m_pParent = nullptr;
  CResourceSource* m_pProvider = nullptr;
  BYTE m_bDeferred = 0;
  INT m_nGroup = 0;
  BYTE m_bLoaded = 0;
  BYTE m_bLoadFailed = 0;
  BYTE m_bRegistered = 0;
  CW3SourceLink m_SourceLink;
  std::vector<CW3Texture*> m_SubTextures;
  CW3Texture* m_pRoot = nullptr;
  INT m_nRootX = 0;
  INT m_nRootY = 0;
  INT m_nRootRight = 0;
  INT m_nRootBottom = 0;
  INT m_nRefCount = 1;
  CW3Texture* m_pNextUnnamed = nullptr;
  CW3Texture* m_pPrevUnnamed = nullptr;
  BYTE m_bReloading = 0;
  BYTE m_bLinked = 0;  // in the device's resource list
};

bool W3IsDxtFormat(D3DFORMAT format);
