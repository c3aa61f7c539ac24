/*
 * Lends the top level of engine textures to the minimap as plain texel blocks, and runs the
 * minimap's own update on a locked texture. Both lock classes turn a key into a texture through
 * their resolver and share one helper for locking. A successful lock must be followed by the
 * matching unlock call, which asks the resolver again, so the resolver has to give the same
 * texture both times.
 */
#include "engine/world/MinimapTextures.h"

#include "core/errors/ResultCodes.h"
#include "engine/texture/W3Texture.h"

namespace {

// The top level of a texture locked for reading, as texels (false: it
// cannot be locked; nothing stays locked then).
bool LockTopLevel(CW3Texture* engineTexture, SMinimapTexels* texels) {
  if (engineTexture == nullptr) return false;
  SW3TextureLock lock;
  if (engineTexture->LockLevel(0, true, &lock, nullptr) != XXX_OK || lock.pBits == nullptr) return false;
  const DWORD format = static_cast<DWORD>(lock.format);
  const bool blocks = format == static_cast<DWORD>(D3DFMT_DXT1) || format == static_cast<DWORD>(D3DFMT_DXT3);
  // The pitch of a DXT texture spans a row of 4 x 4 blocks, so the height is counted in block
  // rows, rounded up: 6 texel rows make (6 + 3) / 4 = 2.
  const long long rows = blocks ? (static_cast<long long>(lock.nHeight) + 3) / 4 : lock.nHeight;
  const long long bytes = static_cast<long long>(lock.nPitch) * rows;
  texels->pBits = static_cast<const BYTE*>(lock.pBits);
  // A size that is not positive or does not fit a DWORD is reported as 0 instead of being cut
  // short.
  texels->dwSize = bytes > 0 && bytes <= 0xFFFFFFFFll ? static_cast<DWORD>(bytes) : 0;
  texels->iWidth = lock.nWidth;
  texels->iHeight = lock.nHeight;
  texels->iPitch = lock.nPitch;
  texels->dwFormat = format;
  return true;
}

}  // namespace

bool CMinimapTextureLocks::LockForReading(const STerrainTexture* texture, SMinimapTexels* texels) {
  return LockTopLevel(m_Resolver ? m_Resolver(texture) : nullptr, texels);
}

void CMinimapTextureLocks::Unlock(const STerrainTexture* texture) {
  CW3Texture* engineTexture = m_Resolver ? m_Resolver(texture) : nullptr;
  if (engineTexture != nullptr) engineTexture->UnlockRect(0);
}

bool CMinimapImageLocks::LockImage(LONG image, SMinimapTexels* texels) {
  // Image 0 stands for no image and fails before the resolver is asked.
  return image != 0 && LockTopLevel(m_Resolver ? m_Resolver(image) : nullptr, texels);
}

void CMinimapImageLocks::UnlockImage(LONG image) {
  CW3Texture* engineTexture = image != 0 && m_Resolver ? m_Resolver(image) : nullptr;
  if (engineTexture != nullptr) engineTexture->UnlockRect(0);
}

DWORD UpdateMinimapTexture(W3Minimap& minimap, CW3Texture* texture, DWORD flags, const CW3Image* stored) {
  if (texture == nullptr) return XXX_E_FAIL;
  SW3TextureLock lock;
  DWORD result = texture->LockLevel(0, false, &lock, nullptr);
  if (result != XXX_OK) return result;
  result = minimap.Update(lock.pBits, lock.nWidth, lock.nHeight, lock.nPitch, static_cast<DWORD>(lock.format), flags,
                          stored);
  // The texture is unlocked even when the update failed. The update's failure code then takes
  // precedence over the unlock's.
  const DWORD unlocked = texture->UnlockRect(0);
  return result != XXX_OK ? result : unlocked;
}
