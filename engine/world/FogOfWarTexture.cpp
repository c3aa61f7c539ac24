/*
 * Turns the fog a player sees into a square grey image and hands it to the device. Init makes two
 * byte buffers and two textures, and Update or UpdateLinked must then upload once before
 * BindTexture has a texture to give. Both updates fill m_pVisibility, blur it into m_pBlur and
 * back, copy the whole image into the texture that is not current, and set the matrix that turns
 * positions into texture coordinates. With the fog off the cells are filled with 255 and the blur
 * is skipped.
 */
#include "engine/world/FogOfWarTexture.h"

#include <algorithm>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/texture/W3Texture.h"
#include "world/map/Map.h"

namespace {

constexpr DWORD kFogNoMemory = 0x80048008u;

// Turns the allocator's exception into null, so that Init can report a result code. The zero fill
// matters: texels no update has written yet read as 0, the darkest shade.
BYTE* FogAllocZeroed(DWORD bytes) {
  try {
    return static_cast<BYTE*>(XxxAlloc(bytes, XXX_ALLOC_ZEROFILL, __FILE__, __LINE__, nullptr, nullptr));
  } catch (CXxxException&) {
    return nullptr;
  }
}

// One cut of a grown span: wider than 96 cells keeps the central 96.
void FogCutSpan(LONG& first, LONG& last) {
  const LONG width = last - first + 1;
  if (width <= kFogOfWarMaxUpdate) return;
  // A span of 0..99 is 100 cells wide, so first becomes 0 + 2 - 1 = 1 and last 96, again 96 cells.
  // The start moves, which is why the matrix in Update is built from the cut rectangle and not
  // from the visible one.
  first = first + (width - kFogOfWarMaxUpdate) / 2 - 1;
  last = first + kFogOfWarMaxUpdate - 1;
}

}  // namespace

int FogOfWarModeOf(float fogShaderDetail) {
  float v = fogShaderDetail;
  // The negated test also catches NaN, which fails every comparison and would otherwise reach the
  // integer conversion.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 2.0f) v = 2.0f;
  return XxxFloatToInt(v) == 1 ? 2 : 1;
}

// With first greater than last after the clamp, nothing is written and target keeps its old bytes.
// Source and target must be different buffers, since each texel reads neighbours that an in-place
// pass would already have changed.
void FogOfWarBlur4(const BYTE* source, BYTE* target, int size, LONG first, LONG last) {
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, size - 1);
  for (LONG row = first; row <= last; ++row) {
    const BYTE* in = source + static_cast<std::ptrdiff_t>(row) * size;
    BYTE* out = target + static_cast<std::ptrdiff_t>(row) * size;
    // Copying the two end rows also keeps the reads below inside the image: in[x - size] is used
    // from row first + 1 on, and in[x + size] up to row last - 1.
    if (row == first || row == last) {
      std::memcpy(out, in, static_cast<std::size_t>(size));
      continue;
    }
    out[0] = in[0];
    out[size - 1] = in[size - 1];
    for (int x = 1; x < size - 1; ++x) {
      // Four neighbours of 255, 255, 0 and 0 sum to 510 and give 127. The texel's own value has no
      // part in the result.
      const unsigned sum = in[x - size] + in[x + size] + in[x - 1] + in[x + 1];
      out[x] = static_cast<BYTE>(std::min(sum, 0xFFFFu) >> 2);
    }
  }
}

void FogOfWarBlur8(const BYTE* source, BYTE* target, int size) {
  for (int row = 0; row < size; ++row) {
    const BYTE* in = source + static_cast<std::ptrdiff_t>(row) * size;
    BYTE* out = target + static_cast<std::ptrdiff_t>(row) * size;
    if (row == 0 || row == size - 1) {
      std::memcpy(out, in, static_cast<std::size_t>(size));
      continue;
    }
    out[0] = in[0];
    out[size - 1] = in[size - 1];
    for (int x = 1; x < size - 1; ++x) {
      const unsigned sum = in[x - size - 1] + in[x - size] + in[x - size + 1] + in[x - 1] + in[x + 1] +
                           in[x + size - 1] + in[x + size] + in[x + size + 1];
      // The sum is at most 8 * 255 = 2040, so the shift by three gives at most 255 and fits the
      // byte.
      out[x] = static_cast<BYTE>(sum >> 3);
    }
  }
}

CFogOfWarTexture::CFogOfWarTexture() {
  m_TextureMatrix._11 = m_TextureMatrix._22 = m_TextureMatrix._33 = m_TextureMatrix._44 = 1.0f;
}

// The textures go before the device is told to forget this object. The device is used here only if
// Init registered with it.
CFogOfWarTexture::~CFogOfWarTexture() {
  ReleaseDeviceData();
  XxxFree(m_pVisibility);
  XxxFree(m_pBlur);
  if (m_bRegistered && m_pDevice != nullptr) m_pDevice->RemoveResource(this);
}

DWORD CFogOfWarTexture::Init(CW3Device* device, int mode) {
  if (m_nMode != 0) return XXX_OK;
  m_pDevice = device;
  // A mode other than 0 also marks the object as initialised, so any value but 2 is stored as 1.
  m_nMode = mode == 2 ? 2 : 1;
  m_nSize = m_nGrid = kFogOfWarSize;
  const DWORD bytes = static_cast<DWORD>(m_nSize * m_nSize);
  m_pVisibility = FogAllocZeroed(bytes);
  if (m_pVisibility == nullptr) return kFogNoMemory;
  m_pBlur = FogAllocZeroed(bytes);
  if (m_pBlur == nullptr) return kFogNoMemory;
  // The textures are made before the object joins the device's resources. It joins even if that
  // failed, and the failure code is still returned.
  const DWORD result = RestoreDeviceData();
  if (device != nullptr) {
    device->AddResource(this);
    m_bRegistered = true;
  }
  return result;
}

DWORD CFogOfWarTexture::ReleaseDeviceData() {
  for (CW3Texture*& texture : m_apTextures) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  // These three only alias entries of m_apTextures and hold no reference of their own here, so
  // they must be cleared together with them.
  m_pCurrent = m_pBound = m_pDraw = nullptr;
  return XXX_OK;
}

DWORD CFogOfWarTexture::RestoreDeviceData() {
  ReleaseDeviceData();
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  DWORD result = XXX_OK;
  for (int i = 0; i < 2; ++i) {
    const D3DFORMAT format = m_nMode == 2 ? D3DFMT_A8R8G8B8 : D3DFMT_R5G6B5;
    result = m_pDevice->CreateTexture(&m_apTextures[i], static_cast<UINT>(m_nSize), static_cast<UINT>(m_nSize),
                                      format, 1);
    if (XxxFailed(result) && m_nMode == 2) {
      // A card without the 32-bit format runs the 5-6-5 form.
      ReleaseDeviceData();
      // The lower mode stays for good: later restores ask for 5-6-5 at once, and Blur and Upload
      // follow it too. It also ends the recursion, because this branch needs mode 2.
      m_nMode = 1;
      return RestoreDeviceData();
    }
    if (XxxFailed(result)) {
      ReleaseDeviceData();
      return result;
    }
  }
  // The first update goes into the second texture: the first one is the
  // one bound until then.
  m_pBound = m_pCurrent = m_apTextures[0];
  return XXX_OK;
}

// The result may lie partly outside the map: visible columns 0..40 become -1..41. In mode 1 the
// added rows are the ones the blur copies unsoftened, so the visible rows between them are all
// blurred, unless the span was cut.
void CFogOfWarTexture::GrowAndCut(const SMapCellRect& visible, LONG out[4]) const {
  out[0] = visible.x0 - 1;
  out[1] = visible.y0 - 1;
  out[2] = visible.x1 + 1;
  out[3] = visible.y1 + 1;
  FogCutSpan(out[0], out[2]);
  FogCutSpan(out[1], out[3]);
}

void CFogOfWarTexture::FillEverythingSeen(const LONG rect[4], POINT target) {
  // One row beyond the rectangle, each row rounded up to four bytes; kept
  // inside the buffer.
  const LONG width = (rect[2] - rect[0] + 1 + 3) & ~3L;
  // The width rounding above turns 5 cells into (5 + 3) & ~3 = 8 texels and leaves 4 at 4.
  const LONG rows = rect[3] - rect[1] + 2;
  for (LONG r = 0; r < rows; ++r) {
    const LONG y = target.y + r;
    if (y < 0 || y >= m_nSize) continue;
    const LONG x0 = std::max<LONG>(target.x, 0);
    const LONG x1 = std::min<LONG>(target.x + width, m_nSize);
    if (x1 > x0) std::memset(m_pVisibility + y * m_nSize + x0, 255, static_cast<std::size_t>(x1 - x0));
  }
}

// Two passes bring the result back into m_pVisibility, which is what Upload reads; m_pBlur is left
// with the image after one pass. Mode 2 works on the whole image and ignores the row range.
void CFogOfWarTexture::Blur(LONG firstRow, LONG lastRow) {
  if (m_nMode == 2) {
    FogOfWarBlur8(m_pVisibility, m_pBlur, m_nSize);
    FogOfWarBlur8(m_pBlur, m_pVisibility, m_nSize);
  } else {
    FogOfWarBlur4(m_pVisibility, m_pBlur, m_nSize, firstRow, lastRow);
    FogOfWarBlur4(m_pBlur, m_pVisibility, m_nSize, firstRow, lastRow);
  }
}

DWORD CFogOfWarTexture::Upload() {
  // The whole image is written below, not just the updated cells, because this texture last
  // received an older image than the current one.
  CW3Texture* next = m_pCurrent == m_apTextures[0] ? m_apTextures[1] : m_apTextures[0];
  if (next == nullptr) return XXX_OK;
  SW3TextureLock lock;
  DWORD result = next->LockLevel(0, false, &lock, nullptr);
  if (XxxFailed(result)) return result;
  for (int y = 0; y < m_nSize; ++y) {
    const BYTE* in = m_pVisibility + y * m_nSize;
    // Rows are stepped by the lock's pitch, which may be larger than the bytes of one row of
    // texels.
    BYTE* row = static_cast<BYTE*>(lock.pBits) + static_cast<std::ptrdiff_t>(y) * lock.nPitch;
    if (m_nMode == 2) {
      DWORD* out = reinterpret_cast<DWORD*>(row);
      for (int x = 0; x < m_nSize; ++x) out[x] = FogOfWarTexel8888(in[x]);
    } else {
      WORD* out = reinterpret_cast<WORD*>(row);
      for (int x = 0; x < m_nSize; ++x) out[x] = FogOfWarTexel565(in[x]);
    }
  }
  result = next->UnlockRect(0);
  if (XxxFailed(result)) return result;
  // Reached only after a successful unlock, so a failed upload leaves the previous texture as the
  // one drawn.
  m_pCurrent = m_pBound = m_pDraw = next;
  return XXX_OK;
}

DWORD CFogOfWarTexture::Update(CMap* map, const SMapCellRect& visible, int player, const SPlayerRecord*,
                               bool enabled, POINT target) {
  if (m_pVisibility == nullptr || m_apTextures[0] == nullptr) return XXX_OK;
  LONG rect[4];
  GrowAndCut(visible, rect);
  std::copy(rect, rect + 4, m_alUpdate);
  const LONG width = rect[2] - rect[0] + 1;
  const LONG height = rect[3] - rect[1] + 1;
  if (enabled && map != nullptr) {
    // The map writes the rectangle's bytes at the target texel; what does
    // not fit in the buffer is left out.
    const LONG tx = std::clamp<LONG>(target.x, 0, m_nSize - 1);
    const LONG ty = std::clamp<LONG>(target.y, 0, m_nSize - 1);
    const LONG w = std::min<LONG>(width, m_nSize - tx);
    const LONG h = std::min<LONG>(height, m_nSize - ty);
    // The far corner lies one past the last cell, unlike the inclusive rect: columns 9..20 give w
    // = 12 and a corner of 21, as long as all of them fit in the buffer.
    const SMapCellRect source{rect[0], rect[1], rect[0] + w, rect[1] + h};
    const SMapCellRect dest{0, 0, w, h};
    map->FillFogShadeImage(source, m_pVisibility + ty * m_nSize + tx, m_nSize, m_nSize - ty, player, dest);
    Blur(ty, ty + h - 1);
  } else {
    FillEverythingSeen(rect, target);
  }
  const DWORD result = Upload();
  const float scale = 1.0f / static_cast<float>(m_nSize);
  m_TextureMatrix = D3DMATRIX{};
  m_TextureMatrix._11 = scale;
  // The second texture coordinate comes from the third position component with its sign turned, so
  // v falls as that component grows.
  m_TextureMatrix._32 = -scale;
  m_TextureMatrix._33 = m_TextureMatrix._44 = 1.0f;
  // The texels start at the update rectangle's corner, which is the visible
  // rectangle's grown by one unless a wide view was cut to its middle: a
  // world position maps to its own cell's texel either way.
  m_TextureMatrix._41 = static_cast<float>(target.x - rect[0] + 1) * scale;
  // With rect[1] = 9, target.y = 0 and 128 texels the offset is (0 - 9 + 1) / 128 = -0.0625.
  m_TextureMatrix._42 = static_cast<float>(target.y - rect[1] + 1) * scale;
  return result;
}

namespace {

// The fog of a level's cell: where the level opens onto its world (the
// cell's four link marks sum to 8) the linked map's at the cell shifted by
// half the link grid, 0 beyond that map; elsewhere the level's own.
BYTE LevelFogShade(const CMap& level, LONG x, LONG y, int player) {
  const CMap* linked = level.m_LinkGrid.pLinked;
  if (linked == nullptr || level.GetLinkMarkSum(x, y) != kMapLinkOpenSum) return level.GetFogShade(x, y, player);
  // With a link grid 64 wide, cell 10 of the level reads cell 42 of the linked map. Only one link
  // is followed: the linked map answers with its own shade.
  const LONG lx = x + level.m_LinkGrid.lWidth / 2;
  const LONG ly = y + level.m_LinkGrid.lHeight / 2;
  if (lx < 0 || ly < 0 || lx >= linked->m_iWidth || ly >= linked->m_iHeight) return 0;
  return linked->GetFogShade(lx, ly, player);
}

}  // namespace

DWORD CFogOfWarTexture::UpdateLinked(const float cameraOffset[2], CMap* map, const SMapCellRect& visible, int player,
                                     const SPlayerRecord*, bool enabled, POINT target) {
  if (m_pVisibility == nullptr || m_apTextures[0] == nullptr) return XXX_OK;
  LONG rect[4];
  GrowAndCut(visible, rect);
  std::copy(rect, rect + 4, m_alUpdate);
  if (enabled && map != nullptr) {
    // Follows the last row really written, so that the blur stops there when the rectangle runs
    // past the bottom of the buffer.
    LONG lastRow = target.y;
    for (LONG y = rect[1]; y <= rect[3]; ++y) {
      const LONG ty = target.y + (y - rect[1]);
      if (ty < 0 || ty >= m_nSize) continue;
      lastRow = ty;
      for (LONG x = rect[0]; x <= rect[2]; ++x) {
        const LONG tx = target.x + (x - rect[0]);
        if (tx < 0 || tx >= m_nSize) continue;
        // Tested before the lookup, so LevelFogShade gets only cells that lie on the map.
        const bool inside = x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
        m_pVisibility[ty * m_nSize + tx] = inside ? LevelFogShade(*map, x, y, player) : 0;
      }
    }
    Blur(std::max<LONG>(target.y, 0), lastRow);
  } else {
    FillEverythingSeen(rect, target);
  }
  const DWORD result = Upload();
  const float grid = static_cast<float>(m_nGrid);
  const float size = static_cast<float>(m_nSize);
  m_TextureMatrix = D3DMATRIX{};
  m_TextureMatrix._11 = 1.0f / size;
  m_TextureMatrix._32 = -1.0f / size;
  m_TextureMatrix._33 = m_TextureMatrix._44 = 1.0f;
  const float cx = cameraOffset != nullptr ? cameraOffset[0] : 0.0f;
  const float cy = cameraOffset != nullptr ? cameraOffset[1] : 0.0f;
  // Init sets grid and size to the same 128. A camera offset of 9 with target 0 gives (1 - 9) /
  // 128 = -0.0625, the same offset Update finds for a rectangle starting at 9.
  m_TextureMatrix._41 = (1.0f - cx) / grid + static_cast<float>(target.x) / size;
  m_TextureMatrix._42 = (1.0f - cy) / grid + static_cast<float>(target.y) / size;
  return result;
}

// Hands over null as long as no upload has succeeded since the textures were last made.
DWORD CFogOfWarTexture::BindTexture(DWORD stage) {
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  return m_pDevice->SetTexture(stage, m_pDraw, 0);
}

DWORD CFogOfWarTexture::DrawDebugView() {
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  // A square of 512 pixels, which shows each of the 128 texels four pixels wide.
  const RECT dest{50, 50, 562, 562};
  return m_pDevice->DrawQuad2D(m_pDraw, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0);  // flags 0: point filtering
}
