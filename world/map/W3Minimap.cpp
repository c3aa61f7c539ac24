/*
 * Draws a map's minimap into a caller's pixel buffer from separate picture-sized layers. Create
 * allocates the layers; Update checks the target, sets up the projection, light and normal cache,
 * rebuilds the requested layers whose dirty flag is set, and ends with Composite, which stacks
 * them pixel by pixel. The ground differs: ScanTerrain can spread it over several updates and from
 * coarse to fine levels, keeping its position in members. Invalidate, also reached through a
 * changed view rectangle, sets the flags again, while the LoadStored methods fill a layer from a
 * finished picture and clear its flag.
 */
#include "world/map/W3Minimap.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/system/FloatRounding.h"
#include "engine/W3Image.h"
#include "engine/world/PackedPixels.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/terrain/Terrain.h"

namespace {

IMinimapTextureSource* g_pMinimapTextureSource = nullptr;

inline LONG MmFloor(float v) { return XxxFloatToIntDown(v); }
inline LONG MmRound(float v) { return XxxFloatToInt(v); }
inline LONG MmClamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline DWORD MulColor(DWORD a, DWORD b) {
  DWORD out;
  MmxMulColor(a, b, &out);
  return out;
}
inline DWORD LerpColor(DWORD a, DWORD b, DWORD w) {
  DWORD out;
  MmxLerpColor(a, b, w, &out);
  return out;
}

// A float colour channel (0 to 1) as a byte.
inline DWORD ChannelByte(float v) {
  const float scaled = v * 255.0f;
  // Written as a negated comparison so that a value that is not a number also gives 0. The result
  // is cut, not rounded: 0.5 gives 127.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<DWORD>(scaled);
}

inline DWORD ColorFromFloats(const float c[4]) {
  return (ChannelByte(c[3]) << 24) | (ChannelByte(c[0]) << 16) | (ChannelByte(c[1]) << 8) | ChannelByte(c[2]);
}

}  // namespace

// Reads through a cache that is filled on demand and used only while m_dwNormalStamp is not 0,
// which Update arranges. An entry counts as filled when its stamp equals the current one.
// Otherwise, or for a vertex outside the cache, the normal is worked out directly and not kept.
Vec3 W3Minimap::VertexNormal(LONG vx, LONG vy) const {
  if (m_dwNormalStamp == 0 || vx < 0 || vy < 0 || vx >= m_iNormalRow ||
      static_cast<std::size_t>(vy) * static_cast<std::size_t>(m_iNormalRow) + static_cast<std::size_t>(vx) >=
          m_VertexNormals.size()) {
    Vec3 direct;
    m_pMap->GetVertexNormal(&direct, vx, vy, 0);
    return direct;
  }
  SVertexNormal& entry =
      m_VertexNormals[static_cast<std::size_t>(vy) * static_cast<std::size_t>(m_iNormalRow) + static_cast<std::size_t>(vx)];
  if (entry.stamp != m_dwNormalStamp) {
    m_pMap->GetVertexNormal(&entry.normal, vx, vy, 0);
    entry.stamp = m_dwNormalStamp;
  }
  return entry.normal;
}

// Blends the normals of the cell's four corner vertices by the position inside the cell. At fx =
// 0.25 and fy = 0 the result is three quarters n00 and one quarter n10. It is not normalised
// again, so it can come out shorter than its inputs.
Vec3 W3Minimap::CellNormal(LONG cx, LONG cy, float fx, float fy) const {
  const Vec3 n00 = VertexNormal(cx, cy), n10 = VertexNormal(cx + 1, cy);
  const Vec3 n01 = VertexNormal(cx, cy + 1), n11 = VertexNormal(cx + 1, cy + 1);
  const float gx = 1.0f - fx, gy = 1.0f - fy;
  auto mix = [&](float a, float b, float c, float d) { return (a * gx + b * fx) * gy + (c * gx + d * fx) * fy; };
  return {mix(n00.x, n10.x, n01.x, n11.x), mix(n00.y, n10.y, n01.y, n11.y), mix(n00.z, n10.z, n01.z, n11.z)};
}

// The former source is returned so that the caller can restore it. UnlockTextures uses whichever
// source is set at that moment, so the source must not change while textures are locked.
IMinimapTextureSource* SetMinimapTextureSource(IMinimapTextureSource* source) {
  IMinimapTextureSource* before = g_pMinimapTextureSource;
  g_pMinimapTextureSource = source;
  return before;
}

IMinimapTextureSource* GetMinimapTextureSource() { return g_pMinimapTextureSource; }

void BuildMinimapProjection(const CMap* map, const SMinimapRect& view, const SMinimapRect& pixels,
                            SMinimapProjection* out) {
  std::memset(out, 0, sizeof(*out));
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
  const bool wider = map != nullptr && map->m_iWidth > map->m_iHeight;
  // Both axes share the extent along the map's longer side, so cells stay square in a square
  // picture and the shorter side leaves empty bands. A 128 x 64 map shown whole in 256 x 256
  // pixels gives a scale of 0.5 on both axes.
  const float e = static_cast<float>(wider ? view.x1 - view.x0 : view.y1 - view.y0);
  const float sx = e / static_cast<float>(pixels.x1 - pixels.x0);
  const float sy = e / static_cast<float>(pixels.y1 - pixels.y0);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  // The centre of the view is put on the centre of the pixels. In the same example the y offset is
  // 32 - 0.5 * 128 = -32, so pixel row 64 is map row 0.
  out->m[3][0] = static_cast<float>(view.x0 + view.x1) / 2.0f - sx * static_cast<float>(pixels.x0 + pixels.x1) / 2.0f;
  out->m[3][1] = static_cast<float>(view.y0 + view.y1) / 2.0f - sy * static_cast<float>(pixels.y0 + pixels.y1) / 2.0f;
}

// Centres the shorter side in a square of the longer one, which can make the start negative: 128 x
// 64 gives (0, -32, 128, 96).
SMinimapRect MinimapSquareRect(LONG width, LONG height) {
  if (width >= height) {
    const LONG start = -((width - height) / 2);
    return {0, start, width, start + width};
  }
  const LONG start = -((height - width) / 2);
  return {start, 0, start + height, height};
}

LONG MinimapScaleToAspect(LONG value, LONG to, LONG from) {
  if (from == 0) return value;
  // The product is formed in 64 bits, since it can exceed a LONG even when the result fits.
  return static_cast<LONG>(static_cast<long long>(value) * to / from);
}

// ------------------------------------------------------------------ life

W3Minimap::W3Minimap() = default;

W3Minimap::~W3Minimap() { Release(); }

DWORD* W3Minimap::LayerAlloc() {
  const std::size_t bytes = static_cast<std::size_t>(m_iPicWidth) * static_cast<std::size_t>(m_iPicHeight) * 4;
  auto* block = static_cast<DWORD*>(XxxContainerAlloc(bytes == 0 ? 4 : bytes, 0, __LINE__, false));
  std::memset(block, 0, bytes == 0 ? 4 : bytes);
  return block;
}

// Pointers are cleared along with the blocks, so a second call does not free anything twice.
// m_pDisplay and m_pPrevLevel own nothing: they point at a level or the working layer and must not
// outlive them.
void W3Minimap::FreeBuffers() {
  for (DWORD*& level : m_Levels) XxxFree(level);
  m_Levels.clear();
  DWORD** layers[] = {&m_pSlot2, &m_pWorking, &m_pShading, &m_pObjects, &m_pMarkers};
  for (DWORD** layer : layers) {
    XxxFree(*layer);
    *layer = nullptr;
  }
  XxxFree(m_pFog);
  m_pFog = nullptr;
  m_pDisplay = nullptr;
  m_pPrevLevel = nullptr;
}

void W3Minimap::Release() {
  UnlockTextures();
  FreeBuffers();
}

DWORD W3Minimap::Create(CMap* map, LONG w, LONG h, LONG n) {
  FreeBuffers();
  m_pMap = map;
  m_iMapWidth = map != nullptr ? map->m_iWidth : 0;
  m_iMapHeight = map != nullptr ? map->m_iHeight : 0;
  m_iPicWidth = w < 0 ? 0 : w;
  m_iPicHeight = h < 0 ? 0 : h;
  m_fAspectX = m_fAspectY = 1.0f;
  if (m_iMapWidth > m_iMapHeight && m_iMapWidth > 0)
    m_fAspectY = static_cast<float>(m_iMapHeight) / static_cast<float>(m_iMapWidth);
  else if (m_iMapHeight > m_iMapWidth)
    m_fAspectX = static_cast<float>(m_iMapWidth) / static_cast<float>(m_iMapHeight);
  m_iLevelCount = n < 1 ? 1 : (n > kMinimapMaxLevels ? kMinimapMaxLevels : n);
  // If something in here throws, whatever was obtained so far is freed and the exception is passed
  // on. The levels are set to null first so that FreeBuffers can walk a half-filled list.
  try {
    m_pSlot2 = LayerAlloc();
    m_pWorking = LayerAlloc();
    m_pShading = LayerAlloc();
    m_pObjects = LayerAlloc();
    m_pMarkers = LayerAlloc();
    const std::size_t fogBytes = static_cast<std::size_t>(m_iPicWidth) * static_cast<std::size_t>(m_iPicHeight);
    m_pFog = static_cast<BYTE*>(XxxContainerAlloc(fogBytes == 0 ? 1 : fogBytes, 0, __LINE__, false));
    std::memset(m_pFog, 0, fogBytes == 0 ? 1 : fogBytes);
    m_Levels.assign(static_cast<std::size_t>(m_iLevelCount), nullptr);
    for (LONG i = 0; i < m_iLevelCount; ++i) {
      // Level i is the picture halved s times: with three levels a picture 256 pixels wide has
      // widths 64, 128 and 256. The last level has the full size.
      const LONG s = m_iLevelCount - 1 - i;
      const std::size_t bytes = static_cast<std::size_t>(m_iPicWidth >> s) * static_cast<std::size_t>(m_iPicHeight >> s) * 4;
      m_Levels[static_cast<std::size_t>(i)] = static_cast<DWORD*>(XxxContainerAlloc(bytes == 0 ? 4 : bytes, 0, __LINE__, false));
      std::memset(m_Levels[static_cast<std::size_t>(i)], 0, bytes == 0 ? 4 : bytes);
    }
  } catch (...) {
    FreeBuffers();
    throw;
  }
  // In incremental mode one update computes at most as many ground pixels as the coarsest level
  // holds, 64 x 64 = 4096 for a square picture in that example. At least 1 is needed, or the scan
  // could stop advancing.
  m_iBudget = (m_iPicWidth >> (m_iLevelCount - 1)) * (m_iPicHeight >> (m_iLevelCount - 1));
  if (m_iBudget < 1) m_iBudget = 1;
  ResetScan();
  m_ViewRect = {0, 0, m_iMapWidth, m_iMapHeight};
  if (m_iMapWidth != 0 || m_iMapHeight != 0) {
    m_bScanActive = m_bShadingDirty = m_bObjectsDirty = m_bSlot2Dirty = m_bFogDirty = 1;
  }
  return XXX_OK;
}

// Puts the scan at the start of its first level: the coarsest when going from coarse to fine, else
// the full-size one. The full-size level is shown while it fills; for a smaller level the working
// layer is shown, since its size matches the picture.
void W3Minimap::ResetScan() {
  m_iCurrentLevel = m_bCoarseToFine != 0 ? 0 : m_iLevelCount - 1;
  m_iScanX = m_iScanY = m_iPixelsDone = 0;
  m_pPrevLevel = nullptr;
  m_iPrevWidth = m_iPrevHeight = 0;
  if (m_Levels.empty()) {
    m_pDisplay = nullptr;
    return;
  }
  m_pDisplay = m_iCurrentLevel != m_iLevelCount - 1 ? m_pWorking : m_Levels[static_cast<std::size_t>(m_iCurrentLevel)];
}

void W3Minimap::Restart() {
  m_bScanActive = 1;
  m_bSlot2Dirty = 1;
  ResetScan();
}

void W3Minimap::SetCoarseToFine(bool on) {
  const BYTE value = on ? 1 : 0;
  // An unchanged setting must not restart the scan, or the progress so far would be lost.
  if (value == m_bCoarseToFine) return;
  m_bCoarseToFine = value;
  Restart();
}

void W3Minimap::Invalidate() {
  Restart();
  m_bShadingDirty = m_bObjectsDirty = m_bSlot2Dirty = m_bFogDirty = 1;
}

void W3Minimap::SetViewRect(const SMinimapRect* rect) {
  SMinimapRect view = {0, 0, m_iMapWidth, m_iMapHeight};
  if (rect != nullptr) {
    view = {MmClamp(rect->x0, 0, m_iMapWidth), MmClamp(rect->y0, 0, m_iMapHeight), MmClamp(rect->x1, 0, m_iMapWidth),
            MmClamp(rect->y1, 0, m_iMapHeight)};
    // A rectangle that is empty after clamping, such as one wholly outside the map, falls back to
    // the whole map. An empty one could give a scale of 0, by which Update divides.
    if (view.x0 >= view.x1 || view.y0 >= view.y1) view = {0, 0, m_iMapWidth, m_iMapHeight};
  }
  m_ViewRect = view;
  if (!(view == m_LastViewRect)) Invalidate();
  m_LastViewRect = view;
}

bool W3Minimap::PlayableViewRect(const CMap& map, SMinimapRect* out) {
  // (The rectangle is kept per kMapCellScale: half cells in the game, cells
  // in the editor.)
  const SMinimapRect cells = {map.m_PlayRect.x0 / kMapCellScale, map.m_PlayRect.y0 / kMapCellScale,
                              map.m_PlayRect.x1 / kMapCellScale, map.m_PlayRect.y1 / kMapCellScale};
  // When the play area comes within 4 cells of all four map edges the answer is false and out
  // stays untouched. On a map 128 cells wide that means x0 up to 4 and x1 from 124.
  if (cells.x0 <= 4 && cells.y0 <= 4 && cells.x1 >= map.m_iWidth - 4 && cells.y1 >= map.m_iHeight - 4) return false;
  *out = cells;
  return true;
}

// ------------------------------------------------------------- textures

const SMinimapTexels* W3Minimap::LockTexture(const STerrainTexture* texture) {
  for (const SLockedTexture& locked : m_Locked)
    if (locked.pTexture == texture) return &locked.texels;
  IMinimapTextureSource* source = g_pMinimapTextureSource;
  SMinimapTexels texels;
  if (source == nullptr || !source->LockForReading(texture, &texels)) return nullptr;
  // The lock is kept until UnlockTextures, so a texture is locked once per scan call however many
  // pixels use it. The returned pointer leads into m_Locked and can become invalid when another
  // entry is added, so use it before locking the next texture.
  m_Locked.push_back({texture, texels});
  return &m_Locked.back().texels;
}

void W3Minimap::UnlockTextures() {
  IMinimapTextureSource* source = g_pMinimapTextureSource;
  if (source != nullptr)
    for (const SLockedTexture& locked : m_Locked) source->Unlock(locked.pTexture);
  m_Locked.clear();
}

// ---------------------------------------------------------------- update

DWORD W3Minimap::Update(void* pixels, LONG width, LONG height, LONG pitch, DWORD format, DWORD flags,
                        const CW3Image* stored) {
  // Nothing is changed until the target passes these checks. It must have the exact size given to
  // Create, since the layers are indexed with the target's coordinates.
  if (m_pMap == nullptr || m_Levels.empty() || pixels == nullptr) return XXX_E_FAIL;
  if (width != m_iPicWidth || height != m_iPicHeight || width <= 0 || height <= 0) return XXX_E_FAIL;
  if (static_cast<long long>(pitch) < static_cast<long long>(width) * MinimapBytesPerPixel(format)) return XXX_E_FAIL;

  BuildMinimapProjection(m_pMap, m_ViewRect, {0, 0, width, height}, &m_Projection);
  const float sx = m_Projection.Sx(), sy = m_Projection.Sy(), ox = m_Projection.Ox(), oy = m_Projection.Oy();
  // The projection solved for the pixel: where the map's edges fall in the picture. With oy = -32,
  // sy = 0.5 and 64 map rows the window runs from pixel row 64 up to, but not including, 192.
  m_PixelWindow = {static_cast<LONG>(-ox / sx), static_cast<LONG>(-oy / sy),
                   static_cast<LONG>((static_cast<float>(m_iMapWidth) - ox) / sx),
                   static_cast<LONG>((static_cast<float>(m_iMapHeight) - oy) / sy)};
  if (m_PixelWindow.x0 < 0) m_PixelWindow.x0 = 0;
  if (m_PixelWindow.y0 < 0) m_PixelWindow.y0 = 0;
  if (m_PixelWindow.x1 > width) m_PixelWindow.x1 = width;
  if (m_PixelWindow.y1 > height) m_PixelWindow.y1 = height;
  m_QueryRect = {MmClamp(static_cast<LONG>(ox), m_ViewRect.x0, m_ViewRect.x1 - 1),
                 MmClamp(static_cast<LONG>(oy), m_ViewRect.y0, m_ViewRect.y1 - 1),
                 MmClamp(static_cast<LONG>(ox + sx * static_cast<float>(width)), m_ViewRect.x0, m_ViewRect.x1 - 1),
                 MmClamp(static_cast<LONG>(oy + sy * static_cast<float>(height)), m_ViewRect.y0, m_ViewRect.y1 - 1)};

  // Must come before the layers are built, since LightFactor and GroundColor read the light set
  // here.
  SetupLight(flags);
  // The map's heights stay as they are for the update: each vertex normal
  // is worked out once in it (the stamp of the first entry of a resized
  // cache is 0, never an update's).
  m_iNormalRow = m_pMap->m_iWidth + 1;
  const std::size_t vertices = m_pMap->m_iWidth >= 0 && m_pMap->m_iHeight >= 0
                                   ? static_cast<std::size_t>(m_iNormalRow) * static_cast<std::size_t>(m_pMap->m_iHeight + 1)
                                   : 0;
  if (m_VertexNormals.size() != vertices) m_VertexNormals.assign(vertices, SVertexNormal{{0.0f, 0.0f, 0.0f}, 0});
  // A new stamp makes the entries of earlier updates stale without touching them. When the counter
  // wraps to 1, old entries could carry the same number, so their stamps are set to 0.
  m_dwLastNormalStamp = m_dwLastNormalStamp == 0xFFFFFFFFu ? 1 : m_dwLastNormalStamp + 1;
  if (m_dwLastNormalStamp == 1)
    for (SVertexNormal& entry : m_VertexNormals) entry.stamp = 0;
  m_dwNormalStamp = m_dwLastNormalStamp;
  if ((flags & MINIMAP_SLOT2) != 0 && m_bSlot2Dirty != 0) BuildSlot2Layer(flags);
  if ((flags & MINIMAP_TERRAIN) != 0 && m_bScanActive != 0) ScanTerrain(flags);
  if ((flags & MINIMAP_SHADING) != 0 && m_bShadingDirty != 0) BuildShadingLayer();
  if ((flags & MINIMAP_FOG) != 0 && m_bFogDirty != 0) BuildFogLayer();
  if ((flags & (MINIMAP_OBJECTS | MINIMAP_TILESET_OBJECTS)) != 0 && m_bObjectsDirty != 0) BuildObjectsLayer(flags);
  // From here VertexNormal bypasses the cache, because heights may change before the next update.
  m_dwNormalStamp = 0;
  DrawMarkers(flags);
  Composite(static_cast<BYTE*>(pixels), width, height, pitch, format, flags, stored);
  return XXX_OK;
}

// Starts with white light, no additive part and a fixed direction. These stay in force without the
// environment flag, on a cave map or without an environment entry.
void W3Minimap::SetupLight(DWORD flags) {
  m_dwAmbient = 0xFFFFFFFFu;
  m_dwDiffuse = 0xFFFFFFFFu;
  m_dwAdditive = 0;
  m_afLightDir[0] = 0.0f;
  m_afLightDir[1] = 1.0f;
  m_afLightDir[2] = 0.0f;
  if ((flags & MINIMAP_ENVIRONMENT) == 0 || (m_pMap->m_dwFlags & MAP_FLAG_CAVE) != 0) return;
  const MapEnvironmentEntry* entry = m_pMap->UpdateEnvironment(m_dwEnvironmentTime);
  if (entry == nullptr) return;
  const SEnvMaterial& material = entry->Material;
  DWORD ambient = 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    // The sum is capped before conversion: 0.6 + 0.3 + 0.2 becomes 1 and so 255.
    float sum = material.afDiffuse[c] + material.afAmbient[c] + material.afEmissive[c];
    if (sum > 1.0f) sum = 1.0f;
    ambient |= ChannelByte(sum) << (16 - 8 * c);
  }
  m_dwAmbient = ambient;
  m_dwAdditive = ColorFromFloats(entry->Light1.afAmbient);
  m_dwDiffuse = ColorFromFloats(entry->Light1.afDiffuse);
  const float* d = entry->Light1.afDirection;
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length > 0.0f) {
    // Reversed so that a normal facing the light gives a positive dot product in LightFactor. A
    // direction of zero length keeps the default.
    for (int i = 0; i < 3; ++i) m_afLightDir[i] = -d[i] / length;
  }
}

bool W3Minimap::CellInView(LONG cx, LONG cy) const {
  return cx >= m_ViewRect.x0 && cx < m_ViewRect.x1 && cy >= m_ViewRect.y0 && cy < m_ViewRect.y1 && cx >= 0 &&
         cy >= 0 && cx < m_iMapWidth && cy < m_iMapHeight;
}

DWORD W3Minimap::LightFactor(LONG cx, LONG cy, float fx, float fy, DWORD flags) const {
  DWORD factor = 0xFFFFFFFFu;
  if ((flags & MINIMAP_LIGHT) != 0) {
    const Vec3 n = CellNormal(cx, cy, fx, fy);
    const float dot = n.x * m_afLightDir[0] + n.y * m_afLightDir[1] + n.z * m_afLightDir[2];
    LONG i = static_cast<LONG>(255.0f * dot);
    if (i > 255) i = 255;
    // A dot product of 0.5 gives 127 and so 0xFF7F7F7F. A slope turned away gives 0 in all four
    // bytes, alpha included; the callers set the alpha again afterwards.
    factor = i < 1 ? 0u : 0xFF000000u | (static_cast<DWORD>(i) << 16) | (static_cast<DWORD>(i) << 8) | static_cast<DWORD>(i);
  }
  if ((flags & MINIMAP_ENVIRONMENT) != 0 && (m_pMap->m_dwFlags & MAP_FLAG_CAVE) == 0) {
    DWORD lit;
    // The additive part comes after the multiplication, so a slope turned away from the light
    // still receives it.
    MmxAddColorSat(MulColor(factor, m_dwDiffuse), m_dwAdditive, &lit);
    factor = lit;
  }
  return factor;
}

// Samples the map at one point by stacking the cell's texture entries, then water, then light.
// False means a texture could not be locked: out is then not written, and the caller has to try
// the same pixel later. A point outside the view is a success with the value 0.
bool W3Minimap::GroundColor(float mx, float my, DWORD flags, DWORD* out) {
  const LONG cx = MmFloor(mx), cy = MmFloor(my);
  if (!CellInView(cx, cy)) {
    *out = 0;
    return true;
  }
  const float fx = mx - static_cast<float>(cx), fy = my - static_cast<float>(cy);
  const SMapCellRecord* cell = m_pMap->GetCell(cx, cy);
  DWORD color = 0;
  const int count = cell->wTexCount < 4 ? cell->wTexCount : 4;
  for (int e = 0; e < count; ++e) {
    const SMapTextureEntry& entry = cell->aTex[e];
    if (entry.pTexture == nullptr) continue;
    const SMinimapTexels* texels = LockTexture(entry.pTexture);
    if (texels == nullptr) return false;
    const LONG tw = texels->iWidth, th = texels->iHeight;
    DWORD sample = 0;
    if (tw > 0 && th > 0) {
      // The coordinate runs straight from corner 0 to corner 2 across the cell. Bytes 0 and 255
      // with f = 0.5 and a size of 64 give 0.5 * 63 = 31.5, so texels 31 and 32 are mixed about
      // half and half.
      auto coord = [](BYTE c0, BYTE c2, float f, LONG size) {
        const float a = static_cast<float>(c0) / 255.0f;
        const float b = static_cast<float>(c2) / 255.0f;
        return std::fmod((a + (b - a) * f) * static_cast<float>(size - 1), static_cast<float>(size));
      };
      const float u = coord(entry.aCorner[0][1], entry.aCorner[2][1], fx, tw);
      const float v = coord(entry.aCorner[0][2], entry.aCorner[2][2], fy, th);
      const float fu = std::floor(u), fv = std::floor(v);
      // A position a little below 0 (the floor helper's tolerance) wraps to
      // the last texel.
      const LONG iu = ((static_cast<LONG>(fu) % tw) + tw) % tw;
      const LONG iv = ((static_cast<LONG>(fv) % th) + th) % th;
      const LONG iu1 = iu + 1 >= tw ? 0 : iu + 1;
      const LONG iv1 = iv + 1 >= th ? 0 : iv + 1;
      const DWORD wu = static_cast<DWORD>((u - fu) * 255.0f);
      const DWORD wv = static_cast<DWORD>((v - fv) * 255.0f);
      MmxBilinearSample(MinimapReadTexel(*texels, iu, iv), MinimapReadTexel(*texels, iu1, iv),
                        MinimapReadTexel(*texels, iu, iv1), MinimapReadTexel(*texels, iu1, iv1), wu, wv, &sample);
    }
    // The first entry is the base under the others, so its alpha plays no part.
    if (e == 0) {
      color = sample;
      continue;
    }
    LONG alpha;
    if (entry.pTexture->ucBorderList != 0) {
      alpha = static_cast<LONG>(sample >> 24);
    } else {
      // The corners run round the cell: 0 and 1 along fy = 0, then 2 and 3 back along fy = 1,
      // which is why a3 goes with gx. With a0 = 255, the others 0, fx = 0.25 and fy = 0 the alpha
      // is 191.
      const float gx = 1.0f - fx, gy = 1.0f - fy;
      const float a0 = entry.aCorner[0][0], a1 = entry.aCorner[1][0], a2 = entry.aCorner[2][0],
                  a3 = entry.aCorner[3][0];
      alpha = static_cast<LONG>((a0 * gx + a1 * fx) * gy + (a3 * gx + a2 * fx) * fy);
      alpha = MmClamp(alpha, 0, 255);
    }
    if (alpha != 0) color = LerpColor(sample, color, static_cast<DWORD>(alpha));
  }
  // Water is laid on before the light, so it is shaded like the ground.
  if ((cell->ucFlags & kTerrainCellWater) != 0) color = LerpColor(kMinimapWaterColor, color, kMinimapWaterAlpha);
  color = MulColor(color, m_dwAmbient);
  // The alpha is forced to full below, so an unlit pixel becomes 0xFF000000 and stays different
  // from the 0 used outside the view.
  const DWORD factor = LightFactor(cx, cy, fx, fy, flags);
  *out = MulColor(color, factor) | 0xFF000000u;
  return true;
}

// Works through the levels until the last is done, the budget is spent or a texture cannot be
// locked. Level and position live in members, so the next update resumes at the very pixel that
// was refused.
void W3Minimap::ScanTerrain(DWORD flags) {
  LONG computed = 0;
  for (;;) {
    const LONG s = m_iLevelCount - 1 - m_iCurrentLevel;
    const LONG d = m_iPicWidth >> s, e = m_iPicHeight >> s;
    DWORD* level = m_Levels[static_cast<std::size_t>(m_iCurrentLevel)];
    SMinimapProjection projection;
    // A side that has been halved down to 0 is passed as 1, because BuildMinimapProjection divides
    // by it.
    BuildMinimapProjection(m_pMap, m_ViewRect, {0, 0, d > 0 ? d : 1, e > 0 ? e : 1}, &projection);
    const float sx = projection.Sx(), sy = projection.Sy(), ox = projection.Ox(), oy = projection.Oy();
    bool stopped = false;
    while (m_iScanY < e) {
      while (m_iScanX < d) {
        const LONG x = m_iScanX, y = m_iScanY;
        DWORD pixel;
        // (A level of an odd side has one column or row more than twice the
        // coarser one: that one is computed.)
        if (m_pPrevLevel != nullptr && (x & 1) == 0 && (y & 1) == 0 && x / 2 < m_iPrevWidth && y / 2 < m_iPrevHeight) {
          // Pixel (6, 4) shows the same map point as pixel (3, 2) of a level half as large, so it
          // is copied. Copies do not count against the budget.
          pixel = m_pPrevLevel[(x / 2) + (y / 2) * m_iPrevWidth];
        } else {
          if (m_bIncremental != 0 && computed >= m_iBudget) {
            stopped = true;
            break;
          }
          if (!GroundColor(ox + sx * static_cast<float>(x), oy + sy * static_cast<float>(y), flags, &pixel)) {
            stopped = true;
            break;
          }
          ++computed;
        }
        level[x + y * d] = pixel;
        ++m_iPixelsDone;
        ++m_iScanX;
      }
      if (stopped) break;
      m_iScanX = 0;
      ++m_iScanY;
    }
    if (stopped) break;
    // The level is done.
    if (m_iCurrentLevel >= m_iLevelCount - 1) {
      m_pDisplay = level;
      m_bScanActive = 0;
      break;
    }
    // A finished coarser level is stretched into the working layer, which stays on show until the
    // next level is complete.
    MmxScaleImage(level, d, e, d * 4, m_pWorking, m_iPicWidth, m_iPicHeight, m_iPicWidth * 4);
    m_pPrevLevel = level;
    m_iPrevWidth = d;
    m_iPrevHeight = e;
    ++m_iCurrentLevel;
    m_iScanX = m_iScanY = m_iPixelsDone = 0;
    m_pDisplay = m_pWorking;
  }
  // Reached on every way out of the loop, so the textures locked for this scan are not held
  // between updates.
  UnlockTextures();
}

void W3Minimap::BuildShadingLayer() {
  const float sx = m_Projection.Sx(), sy = m_Projection.Sy(), ox = m_Projection.Ox(), oy = m_Projection.Oy();
  for (LONG y = 0; y < m_iPicHeight; ++y)
    for (LONG x = 0; x < m_iPicWidth; ++x) {
      const float mx = ox + sx * static_cast<float>(x), my = oy + sy * static_cast<float>(y);
      const LONG cx = MmFloor(mx), cy = MmFloor(my);
      DWORD pixel = kMinimapShadingOutside;
      if (cx >= 0 && cy >= 0 && cx < m_iMapWidth && cy < m_iMapHeight) {
        const Vec3 n = CellNormal(cx, cy, mx - static_cast<float>(cx), my - static_cast<float>(cy));
        // Stores a normal's component as a byte: -1, 0 and 1 become 1, 128 and 255. The alpha of
        // the pixel stays 0.
        auto channel = [](float c) { return static_cast<DWORD>(MmClamp(static_cast<LONG>(127.0f * c + 128.0f), 0, 255)); };
        pixel = (channel(n.x) << 16) | (channel(n.y) << 8) | channel(n.z);
      }
      m_pShading[x + y * m_iPicWidth] = pixel;
    }
  m_bShadingDirty = 0;
}

void W3Minimap::BuildSlot2Layer(DWORD flags) {
  const float sx = m_Projection.Sx(), sy = m_Projection.Sy(), ox = m_Projection.Ox(), oy = m_Projection.Oy();
  const CTerrain* terrain = m_pMap->m_pTerrain;
  for (LONG y = 0; y < m_iPicHeight; ++y)
    for (LONG x = 0; x < m_iPicWidth; ++x) {
      const float mx = ox + sx * static_cast<float>(x), my = oy + sy * static_cast<float>(y);
      const LONG vx = MmRound(mx), vy = MmRound(my);
      DWORD pixel = 0;
      // The upper bounds are inclusive here, unlike in CellInView, because a row of n cells has n
      // + 1 vertices.
      const bool inView = vx >= m_ViewRect.x0 && vx <= m_ViewRect.x1 && vy >= m_ViewRect.y0 && vy <= m_ViewRect.y1;
      const TerrainVertex* vertex = inView && terrain != nullptr ? terrain->GetVertex(vx, vy) : nullptr;
      if (vertex != nullptr && (terrain->GetShownFlags(vertex) & 0x04) != 0) {
        // A vertex on the far edge has no cell of its own, so the last cell is used with a
        // fraction near 1.
        const LONG cx = MmClamp(MmFloor(mx), 0, m_iMapWidth - 1), cy = MmClamp(MmFloor(my), 0, m_iMapHeight - 1);
        const DWORD factor = LightFactor(cx, cy, mx - static_cast<float>(cx), my - static_cast<float>(cy), flags);
        // Full alpha marks the pixel as set, since Composite takes 0 in this layer as nothing to
        // draw.
        pixel = MulColor(kMinimapSlot2Color, factor) | 0xFF000000u;
      }
      m_pSlot2[x + y * m_iPicWidth] = pixel;
    }
  m_bSlot2Dirty = 0;
}

void W3Minimap::BuildFogLayer() {
  const float sx = m_Projection.Sx(), sy = m_Projection.Sy(), ox = m_Projection.Ox(), oy = m_Projection.Oy();
  const LONG w = m_iPicWidth, h = m_iPicHeight;
  const int player = g_ucLocalPlayerSlot;
  // The cell column of every pixel column, worked out once (-1 outside).
  m_FogColumns.resize(static_cast<std::size_t>(w));
  for (LONG x = 0; x < w; ++x) {
    const LONG cx = MmFloor(ox + sx * static_cast<float>(x));
    m_FogColumns[static_cast<std::size_t>(x)] = cx >= 0 && cx < m_iMapWidth ? cx : -1;
  }
  for (LONG y = 0; y < h; ++y) {
    const LONG cy = MmFloor(oy + sy * static_cast<float>(y));
    BYTE* row = m_pFog + static_cast<std::ptrdiff_t>(y) * w;
    if (cy < 0 || cy >= m_iMapHeight) {
      // Outside the map the value is 255, which Composite turns into a white factor and no added
      // alpha.
      std::memset(row, 255, static_cast<std::size_t>(w));
      continue;
    }
    for (LONG x = 0; x < w; ++x) {
      const LONG cx = m_FogColumns[static_cast<std::size_t>(x)];
      row[x] = cx >= 0 ? m_pMap->GetFogShade(cx, cy, player) : 255;
    }
  }
  // In place: the left and upper neighbours are already smoothed.
  for (LONG y = 1; y + 1 < h; ++y) {
    BYTE* row = m_pFog + static_cast<std::ptrdiff_t>(y) * w;
    const BYTE* up = row - w;
    const BYTE* down = row + w;
    DWORD left = row[0];
    for (LONG x = 1; x + 1 < w; ++x) {
      // The mean of the four neighbours; the pixel's own value is left out. Left 0, right 255, up
      // 0 and down 255 give 510 / 4 = 127. The outermost pixels keep their values, as they lack a
      // neighbour.
      left = (left + row[x + 1] + up[x] + down[x]) / 4;
      row[x] = static_cast<BYTE>(left);
    }
  }
  m_bFogDirty = 0;
}

void W3Minimap::Composite(BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD format, DWORD flags,
                          const CW3Image* stored) {
  const CW3Image* picture = stored != nullptr && stored->IsComplete() ? stored : &m_pMap->m_MinimapPicture;
  const bool useStored = (flags & MINIMAP_STORED) != 0 && picture->IsComplete();
  SMinimapTexels texels;
  LONG px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  if (useStored) {
    texels = {picture->m_pPixels, picture->m_dwSize, static_cast<LONG>(picture->m_dwWidth),
              static_cast<LONG>(picture->m_dwHeight), static_cast<LONG>(picture->m_dwPitch), picture->m_dwFormat};
    // The stored picture is centred, not scaled: 200 pixels in 256 start at 28. A larger one gets
    // a negative start, and x - px0 then skips its outer columns.
    px0 = (m_iPicWidth - texels.iWidth) / 2;
    py0 = (m_iPicHeight - texels.iHeight) / 2;
    px1 = px0 + texels.iWidth;
    py1 = py0 + texels.iHeight;
  }
  const DWORD bytes = MinimapBytesPerPixel(format);
  const SMinimapRect& window = m_PixelWindow;
  const bool ground = (flags & MINIMAP_TERRAIN) != 0 && m_pDisplay != nullptr;
  const bool slot2 = (flags & MINIMAP_SLOT2) != 0;
  const bool objects = (flags & (MINIMAP_OBJECTS | MINIMAP_TILESET_OBJECTS)) != 0;
  const bool fog = (flags & MINIMAP_FOG) != 0;
  const bool shading = (flags & MINIMAP_SHADING) != 0;
  // The 32-bit formats are written as one little-endian word (blue, green,
  // red, alpha); the others through their writer.
  const bool direct = format == 21 || format == 22;
  const DWORD keepAlpha = format == 21 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (LONG y = 0; y < height; ++y) {
    BYTE* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_iPicWidth);
    const bool rowInWindow = y >= window.y0 && y < window.y1;
    const bool rowInStored = useStored && y >= py0 && y < py1;
    for (LONG x = 0; x < width; ++x, out += bytes) {
      const bool inStored = rowInStored && x >= px0 && x < px1;
      const bool inWindow = rowInWindow && x >= window.x0 && x < window.x1;
      DWORD n = 0;
      if (inStored || inWindow) {
        const std::size_t at = row + static_cast<std::size_t>(x);
        // A stored picture replaces both the ground and the slot 2 layer; objects, fog and markers
        // still go over it.
        if (useStored) {
          n = inStored ? MinimapReadTexel(texels, x - px0, y - py0) | 0xFF000000u : 0;
        } else {
          n = ground ? m_pDisplay[at] : 0;
          if (slot2 && m_pSlot2[at] != 0) n = m_pSlot2[at];
        }
        if (objects) {
          const DWORD s = m_pObjects[at];
          const DWORD a = s >> 24;
          if (a == 0xFF) n = s;
          else if (a != 0) n = LerpColor(s, n, a);
        }
        if (fog) {
          const DWORD f = m_pFog[at];
          if (n != 0) n = MulColor(n, 0xFF000000u | (f << 16) | (f << 8) | f);
          // On an empty pixel this alone has an effect: f = 200 gives black with alpha 55. A pixel
          // that is already opaque stays as it is.
          n |= (255u - f) << 24;
        }
        // Markers come after the fog, so it does not dim them. Shading comes last and replaces
        // whatever is there, markers included.
        if (m_pMarkers[at] != 0) n = m_pMarkers[at];
        if (shading) n = m_pShading[at];
      }
      if (direct) {
        const DWORD v = n & keepAlpha;
        std::memcpy(out, &v, 4);
      } else {
        MinimapWritePixel(format, out, n);
      }
    }
  }
}

// --------------------------------------------------------- stored layers

namespace {

bool StoredPictureFits(const BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD size, DWORD format, LONG w,
                       LONG h) {
  const DWORD bytes = MinimapBytesPerPixel(format);
  if (pixels == nullptr || bytes == 0 || width != w || height != h || width <= 0 || height <= 0) return false;
  if (static_cast<long long>(pitch) < static_cast<long long>(width) * bytes) return false;
  // The last row needs only its pixels, not a full pitch: 256 x 256 at 4 bytes with a pitch of
  // 1100 needs 1100 * 255 + 1024 = 281524 bytes. The check above has ruled out a negative pitch,
  // which the unsigned cast would turn into a huge number.
  return static_cast<unsigned long long>(pitch) * static_cast<unsigned long long>(height - 1) +
             static_cast<unsigned long long>(width) * bytes <=
         size;
}

// Writes rows without gaps, the layout the layers use. The buffer must have passed
// StoredPictureFits first.
void ConvertPicture(const BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD format, DWORD* out) {
  const DWORD bytes = MinimapBytesPerPixel(format);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* in = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (LONG x = 0; x < width; ++x, in += bytes) {
      DWORD color = 0;
      MinimapReadPixel(format, in, &color);
      out[x + y * width] = color;
    }
  }
}

}  // namespace

// Takes a finished picture as the full-size level in place of a scan. A picture that does not fit
// gives false and changes nothing.
bool W3Minimap::LoadStoredGround(const BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD size, DWORD format) {
  if (m_Levels.empty() || !StoredPictureFits(pixels, width, height, pitch, size, format, m_iPicWidth, m_iPicHeight))
    return false;
  DWORD* last = m_Levels[static_cast<std::size_t>(m_iLevelCount - 1)];
  ConvertPicture(pixels, width, height, pitch, format, last);
  // Records the whole map as the last view, so that a following SetViewRect for the whole map does
  // not call Invalidate and scan over the loaded picture.
  m_LastViewRect = {0, 0, m_iMapWidth, m_iMapHeight};
  m_iCurrentLevel = m_iLevelCount - 1;
  m_iScanX = m_iScanY = m_iPixelsDone = 0;
  m_pPrevLevel = nullptr;
  m_pDisplay = last;
  m_bScanActive = 0;
  return true;
}

bool W3Minimap::LoadStoredShading(const BYTE* pixels, LONG width, LONG height, LONG pitch, DWORD size,
                                  DWORD format) {
  if (m_Levels.empty() || !StoredPictureFits(pixels, width, height, pitch, size, format, m_iPicWidth, m_iPicHeight))
    return false;
  ConvertPicture(pixels, width, height, pitch, format, m_pShading);
  // Keeps Update from building over the loaded layer. Invalidate sets the flag again, and the next
  // built shading then replaces it.
  m_bShadingDirty = 0;
  return true;
}
