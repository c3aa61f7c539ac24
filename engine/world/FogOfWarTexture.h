// The local player's view of the map as a small grey texture, one texel per
// cell: 255 in sight, lower for explored or never-seen ground. Rebuilt each
// frame for the cells around the view, softened by a blur and uploaded into
// one of two textures that take turns, so a frame never locks the texture
// the frame before bound.
#pragma once

#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CMap;
class CW3Device;
class CW3Texture;
struct SMapCellRect;
struct SPlayerRecord;

inline constexpr int kFogOfWarSize = 128;
// The widest and tallest band of cells updated per frame.
inline constexpr LONG kFogOfWarMaxUpdate = 96;

// The mode the terrain and entity drawers give their texture: 2 when the
// setting rounds to 1 after clamping to 0..2, else 1.
int FogOfWarModeOf(float fogShaderDetail);

// Expands one visibility byte into the grey texel of mode 1 (5-6-5).
inline WORD FogOfWarTexel565(BYTE v) {
  return static_cast<WORD>(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3));
}
// The opaque grey texel of mode 2.
inline DWORD FogOfWarTexel8888(BYTE v) { return 0xFF000000u + v * 0x010101u; }

// The blurs over a size x size byte image, from source into target. Mode 1:
// the inner texels of the rows first..last become (up + down + left +
// right) / 4; the first and last texel of each row and the rows first and
// last are copied unchanged. Mode 2: every inner texel becomes the sum of
// its eight neighbours / 8; the border is copied.
void FogOfWarBlur4(const BYTE* source, BYTE* target, int size, LONG first, LONG last);
void FogOfWarBlur8(const BYTE* source, BYTE* target, int size);

class CFogOfWarTexture final : public CW3DeviceResource {
 public:
  CFogOfWarTexture();
  CFogOfWarTexture(const CFogOfWarTexture&) = delete;
  CFogOfWarTexture& operator=(const CFogOfWarTexture&) = delete;
  ~CFogOfWarTexture();

  // Once: device and mode (1 or 2), the two buffers, the textures; a second
  // call with a mode set does nothing. The first failure's code.
  DWORD Init(CW3Device* device, int mode);
  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // The frame's update for the world renderer: the visible rectangle of
  // cells (inclusive), the viewing player, whether the fog is drawn, and
  // the texel the rectangle's first cell goes to.
  DWORD Update(CMap* map, const SMapCellRect& visible, int player, const SPlayerRecord* players, bool enabled,
               POINT target = POINT{0, 0});
  // The entity drawer's variant: cells read one by one, those outside the
  // map 0, and the texture offsets from the camera offset.
  DWORD UpdateLinked(const float cameraOffset[2], CMap* map, const SMapCellRect& visible, int player,
                     const SPlayerRecord* players, bool enabled, POINT target = POINT{0, 0});
  DWORD BindTexture(DWORD stage);
  DWORD DrawDebugView();

  int GetMode() const { return m_nMode; }
  int GetSize() const { return m_nSize; }
  const BYTE* GetVisibility() const { return m_pVisibility; }
  const BYTE* GetBlurred() const { return m_pBlur; }
  CW3Texture* GetTexture(int i) const { return i >= 0 && i < 2 ? m_apTextures[i] : nullptr; }
  CW3Texture* GetBoundTexture() const { return m_pBound; }
  CW3Texture* GetDrawTexture() const { return m_pDraw; }
  const D3DMATRIX& GetTextureMatrix() const { return m_TextureMatrix; }
  // The last update rectangle (x0, y0, x1, y1), inclusive.
  const LONG* GetUpdateRect() const { return m_alUpdate; }
  // The scale (1 / size) and the offsets of u and v.
  float GetScale() const { return m_TextureMatrix._11; }
  float GetOffsetU() const { return m_TextureMatrix._41; }
  float GetOffsetV() const { return m_TextureMatrix._42; }

 private:
  void GrowAndCut(const SMapCellRect& visible, LONG out[4]) const;
  void Blur(LONG firstRow, LONG lastRow);
  DWORD Upload();
  void FillEverythingSeen(const LONG rect[4], POINT target);

  int m_nMode = 0;
  int m_nSize = 0;
  int m_nGrid = 0;
  CW3Device* m_pDevice = nullptr;
  BYTE* m_pVisibility = nullptr;
  BYTE* m_pBlur = nullptr;
  CW3Texture* m_apTextures[2] = {};
  CW3Texture* m_pCurrent = nullptr;
  CW3Texture* m_pBound = nullptr;
  LONG m_alUpdate[4] = {};
  D3DMATRIX m_TextureMatrix = {};
  CW3Texture* m_pDraw = nullptr;
  bool m_bRegistered = false;
};
