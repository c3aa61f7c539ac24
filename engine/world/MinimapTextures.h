// The engine's side of the minimap: the terrain textures handed to the
// minimap as texel blocks of their top level, locked for reading, and the
// minimap's composite written into an engine texture.
#pragma once

#include <functional>

#include "platform/win32/Win32Types.h"
#include "world/map/W3Minimap.h"

class CW3Image;
class CW3Texture;

// The minimap's texture source over the renderer's textures: the resolver
// gives the engine texture of a terrain texture (null: none, which the
// minimap takes as a texture that cannot be locked).
class CMinimapTextureLocks : public IMinimapTextureSource {
 public:
  using Resolver = std::function<CW3Texture*(const STerrainTexture*)>;
  explicit CMinimapTextureLocks(Resolver resolver) : m_Resolver(std::move(resolver)) {}

  bool LockForReading(const STerrainTexture* texture, SMinimapTexels* texels) override;
  void Unlock(const STerrainTexture* texture) override;

 private:
  Resolver m_Resolver;
};

// The minimap markers' image source over engine textures: the resolver
// gives the texture of an entity type's minimap image (its 1-based texture
// number; null: none, which the markers take as an image that cannot be
// locked).
class CMinimapImageLocks : public IMinimapImageSource {
 public:
  using Resolver = std::function<CW3Texture*(LONG image)>;
  explicit CMinimapImageLocks(Resolver resolver) : m_Resolver(std::move(resolver)) {}

  bool LockImage(LONG image, SMinimapTexels* texels) override;
  void UnlockImage(LONG image) override;

 private:
  Resolver m_Resolver;
};

// One update of the minimap into the top level of a texture of the
// minimap's size: the texture is locked once, written and unlocked. The
// lock's failure code, or the update's.
DWORD UpdateMinimapTexture(W3Minimap& minimap, CW3Texture* texture, DWORD flags, const CW3Image* stored);
