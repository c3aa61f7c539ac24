/*
 * Draws the ground of a map in layers of blended textures, along with cell overlays, grids and
 * normal lines, and finds the cell under a screen point. Init makes the arrays, buffers, shaders
 * and water textures; SetView then takes the matrices, clips the visible spans to the map and has
 * RebuildVertices prepare four vertices for each visible cell. The draw methods copy vertices into
 * a dynamic ring buffer through LockVertices, and DrawQuads or DrawLines unlocks and draws exactly
 * that range. Picking uses the matrices kept by SetView, and drawing its visible cell list too, so
 * SetView has to come before both.
 */
#include "engine/world/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/memory/MemoryControl.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/PackedPixels.h"
#include "engine/world/W3Config.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

// The layout of STerrainVertex in stream 0: 12 bytes of position, three packed colours of 4 bytes
// each and 8 bytes of texture coordinates, 32 in all. The offsets must follow the struct, since
// BindBuffers uses its size as the stride.
const D3DVERTEXELEMENT9 g_TerrainVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
    {0, 20, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

namespace {

// What Init returns when one of its arrays cannot be allocated.
constexpr DWORD kTerrainNoMemory = 0x80048008u;
constexpr DWORD kTerrainWhite = 0xFFFFFFFFu;
constexpr DWORD kTerrainGrey = 0xFF888888u;
constexpr DWORD kTerrainRed = 0xFFFF0000u;
constexpr DWORD kTerrainBlue = 0xFF0000FFu;
constexpr int kTerrainWaterLevels = 8;
constexpr int kTerrainTextureGroup = 2;

// Corner offsets in world x and z, corners 0 top-left, 1 top-right, 2
// bottom-right, 3 bottom-left.
constexpr float kTerrainCornerX[4] = {0.0f, 1.0f, 1.0f, 0.0f};
// Map rows run towards negative z, so the bottom corners lie at -1.
constexpr float kTerrainCornerZ[4] = {0.0f, 0.0f, -1.0f, -1.0f};
// The same corners as offsets into the map's vertex grid, where a lower row has the larger y; each
// DY is therefore the negative of the corner's z.
constexpr LONG kTerrainCornerDX[4] = {0, 1, 1, 0};
constexpr LONG kTerrainCornerDY[4] = {0, 0, 1, 1};

// The corners in the order the cell's diagonal asks: the quad's triangles
// (first, second, third) and (third, fourth, first) split the cell along it.
const int* TerrainCornerOrder(BYTE flags) {
  // With the flag set the triangles are 0,1,2 and 2,3,0, sharing the diagonal from top-left to
  // bottom-right. With it clear they are 1,2,3 and 3,0,1, sharing the one from top-right to
  // bottom-left. Both orders run the same way round, so culling treats them alike.
  static constexpr int kOrderSet[4] = {0, 1, 2, 3};
  static constexpr int kOrderClear[4] = {1, 2, 3, 0};
  return (flags & kTerrainCellCornerOrder) != 0 ? kOrderSet : kOrderClear;
}

// Takes a size in bytes, not in elements, and turns the allocator's exception into a null pointer
// so that Init can answer with a result code. The memory goes back through XxxFree.
template <class T>
T* TerrainAllocArray(DWORD bytes, bool zero) {
  try {
    return static_cast<T*>(XxxAlloc(bytes, zero ? XXX_ALLOC_ZEROFILL : 0, __FILE__, __LINE__, nullptr, nullptr));
  } catch (CXxxException&) {
    return nullptr;
  }
}

// A D3DCOLOR reaches the vertex shader as red, green, blue, alpha, so byte 0 of the normal is put
// in red to arrive as x, byte 1 in green as y and byte 2 in blue as z. Byte 3 travels in alpha.
D3DCOLOR TerrainPackedNormal(const SMapVertex& v) {
  return static_cast<D3DCOLOR>(v.aNormal[3]) << 24 | static_cast<D3DCOLOR>(v.aNormal[0]) << 16 |
         static_cast<D3DCOLOR>(v.aNormal[1]) << 8 | v.aNormal[2];
}

// Shader constants are loaded one row per register. Transposing puts each column of view x
// projection in a register of its own, which lets a shader get each clip coordinate with one dot
// product.
void TerrainTransposed(const D3DMATRIX& view, const D3DMATRIX& projection, D3DMATRIX* out) {
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &view, &projection);
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &product);
  *out = t;
}

// Limits only the upper end; negative values pass through.
float TerrainClamp1(float v) { return v > 1.0f ? 1.0f : v; }

D3DXMATRIX TerrainIdentity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

// Remembers whether it registered, so that the destructor takes back only a registration that was
// made. Without a device the object can still be built, but Init then fails.
CTerrainRenderer::CTerrainRenderer(CW3Device* device) : m_pDevice(device) {
  if (m_pDevice != nullptr) {
    m_pDevice->AddResource(this);
    m_bRegistered = true;
  }
}

// Also has to cope with an Init that stopped halfway, hence the null tests. The entries of
// m_ResolvedTextures each hold a reference that is given up here.
CTerrainRenderer::~CTerrainRenderer() {
  if (m_pWaterBump != nullptr) m_pWaterBump->Release();
  if (m_pWaterReflection != nullptr) m_pWaterReflection->Release();
  ReleaseDeviceData();
  if (m_bRegistered) m_pDevice->RemoveResource(this);
  for (CW3VertexShader*& program : m_apPrograms) {
    if (program != nullptr) program->Release();
    program = nullptr;
  }
  for (CW3PixelShader*& shader : m_apWaterPixelShaders) {
    if (shader != nullptr) shader->Release();
    shader = nullptr;
  }
  for (auto& entry : m_ResolvedTextures) {
    if (entry.second != nullptr) entry.second->Release();
  }
  FreeArrays();
}

void CTerrainRenderer::FreeArrays() {
  XxxFree(m_pPrebuilt);
  XxxFree(m_pStamps);
  XxxFree(m_pBatch);
  XxxFree(m_pScratch);
  m_pPrebuilt = nullptr;
  m_pStamps = nullptr;
  m_pBatch = nullptr;
  m_pScratch = nullptr;
}

// Stops at the first step that fails and returns its result; whatever was made up to then stays
// with the object until the destructor frees it.
DWORD CTerrainRenderer::Init(SPlayerRecord* players, LONG viewingPlayer, bool pixelShaderWater) {
  m_pPlayers = players;
  m_lViewingPlayer = viewingPlayer;
  m_bPixelShaderWater = pixelShaderWater;
  // Four vertices per cell, found at 4 x the cell's visible index. They are not zeroed because
  // RebuildVertices writes the entries of the visible cells before DrawLayers reads them.
  m_pPrebuilt = TerrainAllocArray<STerrainPrebuilt>(kTerrainMaxCells * 4 * sizeof(STerrainPrebuilt), false);
  if (m_pPrebuilt == nullptr) return kTerrainNoMemory;
  // Zeroed because DrawLayers compares these numbers with its pass number; leftover memory could
  // match by chance and make a cell look already drawn.
  m_pStamps = TerrainAllocArray<int>(kTerrainMaxCells * sizeof(int), true);
  if (m_pStamps == nullptr) return kTerrainNoMemory;
  m_pBatch = TerrainAllocArray<STerrainBatchEntry>(kTerrainMaxCells * sizeof(STerrainBatchEntry), false);
  if (m_pBatch == nullptr) return kTerrainNoMemory;
  m_pScratch = TerrainAllocArray<BYTE>(65536, true);
  if (m_pScratch == nullptr) return kTerrainNoMemory;
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;

  // The buffers come first, as they also prove that there is a Direct3D device for the steps that
  // follow.
  DWORD result = RestoreDeviceData();
  if (XxxFailed(result)) return result;
  if (!m_pDevice->HasVertexShaders()) return W3_E_NODEVICEOBJECT;
  if (pixelShaderWater && !m_pDevice->HasPixelShaders()) return W3_E_NODEVICEOBJECT;

  result = m_FogOfWar.Init(m_pDevice, FogOfWarModeOf(g_W3Config.Value(kW3cFogShaderDetail)));
  if (XxxFailed(result)) return result;

  // One program is built from source text and the others from ready tokens. All share one vertex
  // layout, so the draw methods can switch programs without changing the stream.
  for (int i = 0; i < kTerrainProgramCount; ++i) {
    if (i == kTerrainProgramProjected) {
      result = m_pDevice->CreateVertexShader(&m_apPrograms[i], g_szTerrainProjectedSource, g_TerrainVertexElements);
    } else {
      result = m_pDevice->CreateVertexShaderFromTokens(&m_apPrograms[i], g_apTerrainProgramTokens[i],
                                                       g_TerrainVertexElements);
    }
    if (XxxFailed(result)) return result;
  }

  // The water's pixel shaders: the 2.0 pair where the device runs them,
  // else the 1.1 pair.
  if (pixelShaderWater) {
    // Both pairs lie in one token table; first selects where the pair starts, and the two shaders
    // always land in slots 0 and 1 whichever version was chosen.
    const int first = m_pDevice->HasPixelShaders2() ? kTerrainWaterPixel20 : kTerrainWaterPixel11;
    for (int i = 0; i < 2; ++i) {
      result = m_pDevice->CreatePixelShaderFromTokens(&m_apWaterPixelShaders[i], g_apTerrainWaterPixelTokens[first + i]);
      if (XxxFailed(result)) return result;
    }
  }

  result = m_pDevice->LoadTexture(&m_pWaterBump, m_pSource, kTerrainWaterBumpTexture, kTerrainTextureGroup,
                                  kTerrainWaterLevels, true);
  if (XxxFailed(result)) return result;
  return m_pDevice->LoadTexture(&m_pWaterReflection, m_pSource, kTerrainWaterReflectionTexture, kTerrainTextureGroup,
                                kTerrainWaterLevels, true);
}

// Buffers in the default pool must be gone before a Direct3D 9 device can be reset. With the
// pointers null the draw methods answer W3_E_NODEVICEOBJECT until RestoreDeviceData succeeds, and
// a second call does nothing.
DWORD CTerrainRenderer::ReleaseDeviceData() {
  if (m_pVertexBuffer != nullptr) m_pVertexBuffer->Release();
  if (m_pIndexBuffer != nullptr) m_pIndexBuffer->Release();
  m_pVertexBuffer = nullptr;
  m_pIndexBuffer = nullptr;
  return XXX_OK;
}

// Starts by releasing, so calling it twice does not leak buffers. Each step runs only if the one
// before succeeded, and any failure drops both buffers, so the renderer has either both or
// neither.
DWORD CTerrainRenderer::RestoreDeviceData() {
  ReleaseDeviceData();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  // The ring's discard and no-overwrite locks are allowed only on a dynamic buffer, and Direct3D 9
  // does not permit dynamic buffers in the managed pool.
  HRESULT hr = d3d->CreateVertexBuffer(m_dwRingCapacity * sizeof(STerrainVertex),
                                       D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &m_pVertexBuffer,
                                       nullptr);
  if (FAILED(hr)) m_pVertexBuffer = nullptr;
  if (SUCCEEDED(hr)) {
    hr = d3d->CreateIndexBuffer(kTerrainIndexCount * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                D3DPOOL_DEFAULT, &m_pIndexBuffer, nullptr);
    if (FAILED(hr)) m_pIndexBuffer = nullptr;
  }
  void* data = nullptr;
  if (SUCCEEDED(hr)) hr = m_pIndexBuffer->Lock(0, kTerrainIndexCount * sizeof(WORD), &data, 0);
  if (SUCCEEDED(hr)) {
    WORD* index = static_cast<WORD*>(data);
    // The indices never change, because every batch is written as consecutive quads. Quad 2 gets
    // 8, 9, 10, 10, 11, 8. With 9,216 cells the highest index is 4 x 9215 + 3 = 36863, which still
    // fits a WORD.
    for (DWORD k = 0; k < kTerrainMaxCells; ++k) {
      const WORD first = static_cast<WORD>(4 * k);
      *index++ = first;
      *index++ = static_cast<WORD>(first + 1);
      *index++ = static_cast<WORD>(first + 2);
      *index++ = static_cast<WORD>(first + 2);
      *index++ = static_cast<WORD>(first + 3);
      *index++ = first;
    }
    hr = m_pIndexBuffer->Unlock();
  }
  if (FAILED(hr)) {
    ReleaseDeviceData();
    return W3MapD3DError(hr);
  }
  // The new buffer holds nothing worth keeping, so the next lock starts at its beginning.
  m_dwRingStart = m_dwRingEnd = 0;
  m_bRingRestart = 1;
  return XXX_OK;
}

// ---------------------------------------------------------------- the view

const LONG* CTerrainRenderer::GetSpan(LONG row) const {
  // Spans are stored as pairs of first and last column, both inclusive, counted from the first
  // visible row. A row outside the view gives null; a row without visible cells gives a pair whose
  // last is below its first.
  const LONG i = row - m_lFirstRow;
  if (i < 0 || i >= static_cast<LONG>(m_Spans.size() / 2)) return nullptr;
  return &m_Spans[static_cast<std::size_t>(2 * i)];
}

// An empty span fails for every x, so empty rows need no test of their own.
bool CTerrainRenderer::IsVisible(LONG x, LONG y) const {
  const LONG* span = GetSpan(y);
  return span != nullptr && x >= span[0] && x <= span[1];
}

// Visible cells are numbered row by row without gaps. If a row starts at number 10 and its span is
// 4 to 9, the cell at x = 6 has number 10 + (6 - 4) = 12. A hidden cell gives -1.
LONG CTerrainRenderer::VisibleIndexOf(LONG x, LONG y) const {
  if (!IsVisible(x, y)) return -1;
  const LONG* span = GetSpan(y);
  return m_RowStart[static_cast<std::size_t>(y - m_lFirstRow)] + (x - span[0]);
}

// Reads the device's view and projection, so these must be set on the device beforehand. A
// transform that cannot be read becomes the identity. The spans must be finished before
// RebuildVertices, which walks them.
void CTerrainRenderer::SetView(CMap* map, const CVisibleArea* area) {
  // The first lock of a new view discards the old buffer contents instead of appending to them.
  m_bRingRestart = 1;
  D3DMATRIX view, projection;
  if (m_pDevice == nullptr || XxxFailed(m_pDevice->GetTransformCached(D3DTS_VIEW, &view))) view = TerrainIdentity();
  if (m_pDevice == nullptr || XxxFailed(m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection))) {
    projection = TerrainIdentity();
  }
  m_View = view;
  m_Projection = projection;
  m_BiasedProjection = projection;
  // Element _43 adds a constant to clip z and leaves w alone. Geometry drawn twice at the same
  // heights is thereby set apart in depth by the same clip offset, which keeps upper layers and
  // overlays from flickering against the first layer.
  m_BiasedProjection._43 -= kTerrainProjectionBias;
  TerrainTransposed(m_View, m_Projection, &m_ViewProjectionT);
  TerrainTransposed(m_View, m_BiasedProjection, &m_BiasedViewProjectionT);
  SetMap(map);
  m_pArea = area;

  // The spans are kept inside the map, and at most 9,216 cells: a larger
  // area keeps its first cells, the last row shortened.
  m_Spans.clear();
  m_RowStart.clear();
  m_dwVisibleCells = 0;
  m_lFirstRow = 0;
  const LONG width = map != nullptr ? map->m_iWidth : 0;
  const LONG height = map != nullptr ? map->m_iHeight : 0;
  // If anything is lacking, the visible count stays 0, and the draw methods that depend on it
  // leave early.
  const bool usable = area != nullptr && map != nullptr && width > 0 && height > 0 && map->m_pCells != nullptr &&
                      map->m_pVertices != nullptr && area->dwCellTotal > 0;
  if (usable) {
    m_lFirstRow = std::max<LONG>(area->iFirstRow, 0);
    // aiSpans is indexed from the area's own first row, which may be negative, so its row limit
    // counts from there too. With iFirstRow = -3, map row 0 reads aiSpans[3].
    const LONG lastRow = std::min<LONG>({area->iLastRow, height - 1, area->iFirstRow + kVisibleAreaMaxRows - 1});
    bool cut = false;
    for (LONG y = m_lFirstRow; y <= lastRow && !cut; ++y) {
      const LONG* span = area->aiSpans[y - area->iFirstRow];
      LONG first = std::max<LONG>(span[0], 0);
      LONG last = std::min<LONG>(span[1], width - 1);
      // On a map one cell wide 0 to 0 is a real span, which is why the width is tested.
      if (span[0] == 0 && span[1] == 0 && width > 1) last = -1;  // a row without a visible cell
      if (last >= first) {
        const DWORD count = static_cast<DWORD>(last - first + 1);
        // With 9,200 cells counted and a row of 40, only 16 more fit, so last becomes first + 15.
        // If the list is already full, last becomes first - 1, an empty span.
        if (m_dwVisibleCells + count > kTerrainMaxCells) {
          last = first + static_cast<LONG>(kTerrainMaxCells - m_dwVisibleCells) - 1;
          cut = true;
        }
      }
      // Empty rows are stored as well, because GetSpan and VisibleIndexOf find a row by its
      // distance from the first.
      m_RowStart.push_back(static_cast<LONG>(m_dwVisibleCells));
      m_Spans.push_back(first);
      m_Spans.push_back(last);
      if (last >= first) m_dwVisibleCells += static_cast<DWORD>(last - first + 1);
    }
    // Logged once per renderer, as a large view would otherwise write the line at every SetView.
    if (cut && !m_bOverflowLogged) {
      m_bOverflowLogged = true;
      XxxLog("Terrain: visible area of %u cells cut to %u\n", static_cast<unsigned>(area->dwCellTotal),
             static_cast<unsigned>(kTerrainMaxCells));
    }
  }
  m_bDirty = 1;
  RebuildVertices();
}

// Works on any map, so picking can use it for maps other than the current one. The heights come by
// corner number, not in drawing order. A flat cell takes its lowest corner throughout: 2.0, 1.5,
// 3.0, 1.8 become four times 1.5. The cell must lie inside the map.
void CTerrainRenderer::CornerHeightsOf(const CMap& map, LONG x, LONG y, BYTE flags, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = map.GetVertex(x + kTerrainCornerDX[c], y + kTerrainCornerDY[c])->fHeight;
  if ((flags & kTerrainCellFlat) != 0) {
    float lowest = out[0];
    for (int c = 1; c < 4; ++c) lowest = std::min(lowest, out[c]);
    for (int c = 0; c < 4; ++c) out[c] = lowest;
  }
}

void CTerrainRenderer::CornerHeights(LONG x, LONG y, BYTE flags, float out[4]) const {
  CornerHeightsOf(*m_pMap, x, y, flags, out);
}

// Prepares the part of each vertex that is the same for every texture layer: position, colours and
// normal. DrawLayers adds the alpha and texture coordinates. It has to run again after the
// heights, colours, flags or visible spans change.
void CTerrainRenderer::RebuildVertices() {
  m_bDirty = 0;
  if (m_pMap != nullptr) m_pMap->m_bChanged = 0;
  m_lWidth = m_pMap != nullptr ? m_pMap->m_iWidth : 0;
  m_lHeight = m_pMap != nullptr ? m_pMap->m_iHeight : 0;
  if (m_pArea != nullptr) {
    m_alRect[0] = m_pArea->iFirstX;
    m_alRect[1] = m_pArea->iFirstRow;
    m_alRect[2] = m_pArea->iLastX;
    m_alRect[3] = m_pArea->iLastRow;
  }
  // Reset ahead of the early return, so that an empty view does not keep the layer count or water
  // mark of the view before.
  m_ucHighestLayers = 0;
  m_bAnyWater = 0;
  if (m_pPrebuilt == nullptr || m_dwVisibleCells == 0) return;
  const StaticLightControl* lights = m_pStaticLights;
  // A map has one more vertex than cells in each direction. The light grid's width must match
  // exactly, while extra rows are accepted; otherwise the map's own colours are used without
  // lights.
  if (lights != nullptr && (lights->GetVertexWidth() != m_lWidth + 1 || lights->GetVertexHeight() < m_lHeight + 1)) {
    lights = nullptr;  // made for another grid
  }
  ForEachVisible([&](LONG x, LONG y, LONG index) {
    const SMapCellRecord* cell = m_pMap->GetCell(x, y);
    const int* order = TerrainCornerOrder(cell->ucFlags);
    float heights[4];
    CornerHeights(x, y, cell->ucFlags, heights);
    STerrainPrebuilt* out = m_pPrebuilt + 4 * index;
    // Vertices are stored in drawing order k, while heights and offsets are looked up by corner
    // number c. Mixing the two would twist cells whose diagonal runs the other way.
    for (int k = 0; k < 4; ++k) {
      const int c = order[k];
      const LONG vx = x + kTerrainCornerDX[c];
      const LONG vy = y + kTerrainCornerDY[c];
      const SMapVertex* v = m_pMap->GetVertex(vx, vy);
      out[k].x = static_cast<float>(x) + kTerrainCornerX[c];
      out[k].y = heights[c];
      out[k].z = static_cast<float>(-y) + kTerrainCornerZ[c];
      // The colour's own alpha is masked off because DrawLayers ORs the layer's corner alpha into
      // that byte.
      out[k].colour = v->dwColor & 0x00FFFFFFu;
      out[k].colour2 = v->dwAlpha;
      out[k].normal = TerrainPackedNormal(*v);
      if (lights != nullptr) {
        out[k].colour = AddColorSaturated(out[k].colour, lights->GetDiffuse(vx, vy));
        out[k].colour2 = AddColorSaturated(out[k].colour2, lights->GetSpecular(vx, vy));
      }
    }
    // The limit of 4 is the one DrawLayers uses. The highest count over all visible cells tells it
    // when to stop.
    const BYTE layers = static_cast<BYTE>(std::min<WORD>(cell->wTexCount, 4));
    m_ucHighestLayers = std::max(m_ucHighestLayers, layers);
    if ((cell->ucFlags & kTerrainCellWater) != 0) m_bAnyWater = 1;
  });
}

// Entries 0 to 2 are the fog colour scaled to 0..1. Entries 8 and up are cleared here, and
// SetLightingConstants uploads 8 to 11 as one register.
void CTerrainRenderer::SetFog(bool on, const SWorldFogRecord& fog) {
  m_bFog = on ? 1 : 0;
  std::fill(std::begin(m_afFogBlock), std::end(m_afFogBlock), 0.0f);
  m_afFogBlock[0] = static_cast<float>((fog.colour >> 16) & 0xFF) / 255.0f;
  m_afFogBlock[1] = static_cast<float>((fog.colour >> 8) & 0xFF) / 255.0f;
  m_afFogBlock[2] = static_cast<float>(fog.colour & 0xFF) / 255.0f;
  m_afFogBlock[3] = on ? 0.0f : 1.0f;
  // Equal start and end would divide by zero, so both factors then stay 0.
  if (on && fog.end != fog.start) {
    // Linear fog: 1 at the start, 0 at the end of the depth range.
    m_afFogBlock[5] = 1.0f / (fog.end - fog.start);
    // The fog factor is [4] - depth x [5]. With start 50 and end 150, [5] is 0.01 and [4] is 1.5,
    // giving 1 at depth 50, 0.5 at 100 and 0 at 150.
    m_afFogBlock[4] = fog.end * m_afFogBlock[5];
  }
  m_afFogBlock[6] = 1.0f;
  m_afFogBlock[7] = 0.0f;
}

// ---------------------------------------------------------------- the ring

DWORD CTerrainRenderer::LockVertices(DWORD n, STerrainVertex** out, DWORD* granted, bool force) {
  // Hands out the next stretch of the ring and leaves the buffer locked; the caller must finish
  // with DrawQuads or DrawLines, which unlock it. Fewer vertices than asked may be granted, so
  // callers loop until their data is through. On failure the outputs are null and 0 and the ring
  // position is unchanged.
  if (out != nullptr) *out = nullptr;
  if (granted != nullptr) *granted = 0;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  n = std::min(n, m_dwRingCapacity);
  DWORD start = 0;
  if (m_bRingRestart == 0 && !force) {
    start = m_dwRingEnd;
    if (start >= m_dwRingCapacity) start = 0;
    // The grant is cut at the end of the buffer, not split around it. With a capacity of 1000 and
    // the ring end at 900, asking for 200 grants 100, and the next lock starts again at 0.
    if (start + n > m_dwRingCapacity) n = m_dwRingCapacity - start;
  }
  void* data = nullptr;
  // Past the start, no-overwrite promises that vertices of earlier draws are left alone, so the
  // driver need not wait for them. At 0 those vertices would be overwritten, so discard asks for
  // fresh memory instead.
  const HRESULT hr = m_pVertexBuffer->Lock(start * sizeof(STerrainVertex), n * sizeof(STerrainVertex), &data,
                                           start > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD);
  if (FAILED(hr)) return W3MapD3DError(hr);
  // Updated only after a successful lock, since the draw methods take m_dwRingStart as the place
  // of the current batch.
  m_bRingRestart = 0;
  m_dwRingStart = start;
  m_dwRingEnd = start + n;
  if (out != nullptr) *out = static_cast<STerrainVertex*>(data);
  if (granted != nullptr) *granted = n;
  return XXX_OK;
}

// The stream offset stays 0 for the whole ring; the draw calls pass the batch's start themselves,
// so one bind serves many batches.
void CTerrainRenderer::BindBuffers() {
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  d3d->SetStreamSource(0, m_pVertexBuffer, 0, sizeof(STerrainVertex));
}

// Unlocks first, because a buffer must not be locked while it is drawn from, and does so even for
// 0 quads to close the caller's lock.
DWORD CTerrainRenderer::DrawQuads(DWORD quads) {
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  HRESULT hr = m_pVertexBuffer->Unlock();
  if (FAILED(hr)) return W3MapD3DError(hr);
  if (quads == 0) return XXX_OK;
  d3d->SetIndices(m_pIndexBuffer);
  m_pDevice->CommitRenderStates();
  // The ring start serves as base vertex, so the fixed indices work anywhere in the ring: with a
  // start of 400, index 4 of the second quad reads vertex 404. Each quad has four vertices and two
  // triangles.
  hr = d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(m_dwRingStart), 0, 4 * quads, 0, 2 * quads);
  return W3ResultOf(hr);
}

DWORD CTerrainRenderer::DrawLines(DWORD lines) {
  HRESULT hr = m_pVertexBuffer->Unlock();
  if (FAILED(hr)) return W3MapD3DError(hr);
  if (lines == 0) return XXX_OK;
  m_pDevice->CommitRenderStates();
  // Lines use no indices, so the ring start is the first vertex itself.
  hr = m_pDevice->GetD3DDevice()->DrawPrimitive(D3DPT_LINELIST, m_dwRingStart, lines);
  return W3ResultOf(hr);
}

DWORD CTerrainRenderer::DrawLineList(const std::vector<STerrainVertex>& lines) {
  std::size_t next = 0;
  while (next < lines.size()) {
    STerrainVertex* out = nullptr;
    DWORD granted = 0;
    const DWORD result = LockVertices(static_cast<DWORD>(lines.size() - next), &out, &granted);
    if (XxxFailed(result)) return result;
    // An odd grant of 7 becomes 6, so that a line's two ends stay in the same draw.
    granted &= ~1u;  // whole lines only
    std::memcpy(out, lines.data() + next, granted * sizeof(STerrainVertex));
    const DWORD drawn = DrawLines(granted / 2);
    if (XxxFailed(drawn)) return drawn;
    // Tested after DrawLines, which has by then undone the lock; without this exit an empty grant
    // would repeat forever.
    if (granted == 0) break;
    next += granted;
  }
  return XXX_OK;
}

// ---------------------------------------------------------------- constants

void CTerrainRenderer::SetMatrixConstants(bool biased) {
  // Fills registers 0 to 3. The other constants start at register 4 or above, so the matrix can be
  // swapped between layers without loading them again.
  const D3DMATRIX& m = biased ? m_BiasedViewProjectionT : m_ViewProjectionT;
  m_pDevice->GetD3DDevice()->SetVertexShaderConstantF(0, &m.m[0][0], 4);
}

// The register is a parameter because this block has its own place in the fogged program; in the
// lit program the same two factors go out with the lighting block.
void CTerrainRenderer::SetFogConstants(int reg) {
  const float c[4] = {m_afFogBlock[4], m_afFogBlock[5], 1.0f, 0.0f};
  m_pDevice->GetD3DDevice()->SetVertexShaderConstantF(static_cast<UINT>(reg), c, 1);
}

// Row i of c goes to register 4 + i, so the nine rows fill registers 4 to 12. The light and
// material colours are multiplied here once instead of for every vertex.
void CTerrainRenderer::SetLightingConstants(bool biased) {
  SetMatrixConstants(biased);
  const SWorldLightBlock& e = m_Light;
  const SWorldLightSet& m = m_Material;
  float c[9][4] = {};
  for (int i = 0; i < 3; ++i) {
    // Only the sum of ambient and emissive is held to 1; diffuse and specular go out unclamped.
    c[0][i] = TerrainClamp1(e.ambient[i] * m.ambient[i] + m.emissive[i]);
    c[1][i] = e.diffuse[i] * m.diffuse[i];
    c[2][i] = e.specular[i] * m.specular[i];
  }
  c[1][3] = 1.0f;
  // Negated so that it points from the surface towards the light, as a dot product with the normal
  // needs. A zero direction is passed on as zero instead of being normalised.
  D3DXVECTOR3 direction(-e.direction[0], -e.direction[1], -e.direction[2]);
  D3DXVECTOR3 normal;
  if (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f) {
    D3DXVec3Normalize(&normal, &direction);
  } else {
    normal = direction;
  }
  c[3][0] = normal.x;
  c[3][1] = normal.y;
  c[3][2] = normal.z;
  c[3][3] = m.power;
  c[4][0] = 2.0f;
  c[4][1] = 1.0f;
  c[4][2] = 0.5f;
  // The eye and the view direction from the inverse view.
  D3DXMATRIX inverse;
  if (D3DXMatrixInverse(&inverse, nullptr, &m_View) == nullptr) inverse = TerrainIdentity();
  // In the inverse view matrix the fourth row is the eye's position in the world and the third row
  // the direction of the view's z axis.
  c[5][0] = inverse._41;
  c[5][1] = inverse._42;
  c[5][2] = inverse._43;
  c[6][0] = inverse._31;
  c[6][1] = inverse._32;
  c[6][2] = inverse._33;
  for (int i = 0; i < 4; ++i) c[7][i] = m_afFogBlock[8 + i];
  c[8][0] = m_afFogBlock[4];
  c[8][1] = m_afFogBlock[5];
  c[8][2] = 1.0f;
  m_pDevice->GetD3DDevice()->SetVertexShaderConstantF(4, &c[0][0], 9);
}

// ---------------------------------------------------------------- layers

CW3Texture* CTerrainRenderer::ResolveTexture(const STerrainTexture* texture) {
  // Without a texture or a resolver the answer is null, and DrawLayers then draws the batch with
  // no texture bound.
  if (texture == nullptr || !m_Resolver) return nullptr;
  return m_Resolver(texture);
}

// Used by DrawLayers when no cell is visible. Position and angles are each clamped twice in
// mirrored order, so a change made by one clamp is seen again by the other.
void CTerrainRenderer::ClampCamera() {
  CW3Camera* camera = m_pArea != nullptr ? m_pArea->pCamera : nullptr;
  if (camera == nullptr) return;
  camera->ClampPosition();
  camera->ClampAngles();
  camera->ClampAngles();
  camera->ClampPosition();
  camera->SetDistance(camera->GetDistance());
}

// Draws layer by layer and, within a layer, one texture at a time to save texture changes. If the
// visible cells carry textures A, B, A, the first round draws cells 1 and 3 and the second draws
// cell 2. The opening 0 for an empty view is not an error.
DWORD CTerrainRenderer::DrawLayers(DWORD) {
  if (m_dwVisibleCells == 0) {
    ClampCamera();
    return 0;
  }
  if (m_pVertexBuffer == nullptr || m_pStamps == nullptr) return W3_E_NODEVICEOBJECT;
  m_pDevice->Set3DBlendStates();
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  BindBuffers();
  // The program must be current before the matrix and lighting constants it reads are used for a
  // draw; those constants stay loaded for all layers.
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramLit]);
  SetLightingConstants(false);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  m_pDevice->SetTexture(0, nullptr, 0);
  const STerrainTexture* bound = nullptr;
  bool anyBound = false;

  for (int layer = 0; layer < m_ucHighestLayers; ++layer) {
    // Layer 0 has laid down depth, so the layers above only blend over it: they use the biased
    // matrix to pass the depth test and write no depth. Set once at layer 1, this holds for the
    // rest.
    if (layer == 1) {
      SetMatrixConstants(true);
      m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
    }
    // A new number for each layer makes all old stamps stale at once, so the array need not be
    // cleared.
    ++m_nPassStamp;
    bool more = true;
    while (more) {
      more = false;
      const STerrainTexture* texture = nullptr;
      DWORD count = 0;
      ForEachVisible([&](LONG x, LONG y, LONG index) {
        if (m_pStamps[index] == m_nPassStamp) return;
        const SMapCellRecord* cell = m_pMap->GetCell(x, y);
        if ((cell->ucFlags & (kTerrainCellSkipA | kTerrainCellSkipB)) != 0) return;
        if (std::min<WORD>(cell->wTexCount, 4) <= layer) return;
        const STerrainTexture* own = cell->aTex[layer].pTexture;
        if (own == nullptr) return;  // no texture: this layer is left out for the cell
        // The first cell not yet drawn picks the texture for this round; cells with another
        // texture wait and cause a further round.
        if (count == 0) texture = own;
        if (own != texture) {
          more = true;
          return;
        }
        m_pStamps[index] = m_nPassStamp;
        // A cell enters the batch once per round at most, so the batch cannot outgrow the visible
        // cell limit for which it was allocated.
        m_pBatch[count++] = STerrainBatchEntry{static_cast<DWORD>(index), static_cast<WORD>(x), static_cast<WORD>(y)};
      });
      if (count == 0) break;
      // The texture is also kept across layers: if a layer begins with the one last bound, it is
      // not set again.
      if (!anyBound || texture != bound) {
        m_pDevice->SetTexture(0, ResolveTexture(texture), 0);
        bound = texture;
        anyBound = true;
      }
      DWORD done = 0;
      while (done < count) {
        STerrainVertex* out = nullptr;
        DWORD granted = 0;
        const DWORD result = LockVertices(4 * (count - done), &out, &granted);
        if (XxxFailed(result)) return result;
        // The grant may hold only part of the batch; done carries the position over to the next
        // lock.
        const DWORD quads = granted / 4;
        for (DWORD q = 0; q < quads; ++q) {
          const STerrainBatchEntry& entry = m_pBatch[done + q];
          const SMapCellRecord* cell = m_pMap->GetCell(entry.x, entry.y);
          const SMapTextureEntry& tex = cell->aTex[layer];
          const STerrainPrebuilt* in = m_pPrebuilt + 4 * entry.visibleIndex;
          for (int k = 0; k < 4; ++k) {
            STerrainVertex& v = out[4 * q + k];
            v.x = in[k].x;
            v.y = in[k].y;
            v.z = in[k].z;
            // aCorner is indexed by drawing position k, like the prebuilt vertices, and not by
            // corner number. Its bytes are alpha, u and v, with 255 standing for a coordinate of
            // 1.0.
            v.colour = in[k].colour | static_cast<D3DCOLOR>(tex.aCorner[k][0]) << 24;
            v.colour2 = in[k].colour2;
            v.normal = in[k].normal;
            v.u = static_cast<float>(tex.aCorner[k][1]) / 255.0f;
            v.v = static_cast<float>(tex.aCorner[k][2]) / 255.0f;
          }
        }
        const DWORD result2 = DrawQuads(quads);
        if (XxxFailed(result2)) return result2;
        done += quads;
        if (quads == 0) break;
      }
    }
  }
  // Later draws expect depth writing and wrapped textures, so the settings made for the layers are
  // undone.
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  return XXX_OK;
}

// ---------------------------------------------------------------- cell lists

DWORD CTerrainRenderer::DrawCellList(const std::vector<STerrainCellEntry>& list, bool keepDepthTest) {
  // With no visible cells this reports E_FAIL, but listed cells that are merely out of view are
  // skipped without an error. Cells get their heights from the map at the time of the call, not
  // from the prebuilt vertices.
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  m_pDevice->SetTexture(0, nullptr, 0);
  // Without the depth test the cells show even where something stands in front of them.
  if (!keepDepthTest) m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramFogged]);
  SetMatrixConstants(true);
  SetFogConstants(8);

  std::size_t next = 0;
  while (next < list.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(list.size() - next, kTerrainMaxCells));
    STerrainVertex* out = nullptr;
    DWORD granted = 0;
    const DWORD result = LockVertices(4 * ask, &out, &granted);
    if (XxxFailed(result)) return result;
    const DWORD room = granted / 4;
    DWORD quads = 0;
    // Hidden entries use up list items but no vertex room, so one lock is filled as far as
    // possible before drawing.
    while (next < list.size() && quads < room) {
      const STerrainCellEntry& entry = list[next++];
      const LONG x = entry.x;
      const LONG y = entry.y;
      if (!IsVisible(x, y)) continue;
      const SMapCellRecord* cell = m_pMap->GetCell(x, y);
      const int* order = TerrainCornerOrder(cell->ucFlags);
      float heights[4];
      CornerHeights(x, y, cell->ucFlags, heights);
      for (int k = 0; k < 4; ++k) {
        const int c = order[k];
        STerrainVertex& v = out[4 * quads + k];
        v.x = static_cast<float>(x) + kTerrainCornerX[c];
        v.y = heights[c];
        v.z = static_cast<float>(-y) + kTerrainCornerZ[c];
        // These colours go by corner number c, unlike the texture corners in DrawLayers, so
        // callers need not know which way the cell's diagonal runs.
        v.colour = entry.colours[c];
        v.colour2 = 0;
        v.normal = TerrainPackedNormal(*m_pMap->GetVertex(x + kTerrainCornerDX[c], y + kTerrainCornerDY[c]));
        v.u = v.v = 0.0f;
      }
      ++quads;
    }
    const DWORD drawn = DrawQuads(quads);
    if (XxxFailed(drawn)) return drawn;
    if (room == 0) break;
  }
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  if (!keepDepthTest) m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  return XXX_OK;
}

DWORD CTerrainRenderer::DrawCell(LONG x, LONG y, D3DCOLOR colour, bool keepDepthTest) {
  const D3DCOLOR colours[4] = {colour, colour, colour, colour};
  return DrawCell(x, y, colours, keepDepthTest);
}

DWORD CTerrainRenderer::DrawCell(LONG x, LONG y, const D3DCOLOR colours[4], bool keepDepthTest) {
  // The entry stores coordinates as WORD, so 65536 would wrap to column 0 and colour the wrong
  // cell. Such a call returns what DrawCellList returns for a hidden cell.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return m_dwVisibleCells == 0 ? E_FAIL : XXX_OK;
  STerrainCellEntry entry{static_cast<WORD>(x), static_cast<WORD>(y), {colours[0], colours[1], colours[2], colours[3]}};
  return DrawCellList(std::vector<STerrainCellEntry>{entry}, keepDepthTest);
}

// Lays a texture over a group of cells around (dx, dy), lit like the ground and with one alpha for
// all. It binds no texture itself: the caller must have set it on stage 0.
DWORD CTerrainRenderer::DrawFootprintCells(LONG dx, LONG dy, const std::vector<STerrainFootprintCell>& cells,
                                           BYTE alpha) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  // Wrap is the fallback if the current modes cannot be read; the values found are put back at the
  // end, so the caller's addressing survives.
  DWORD oldU = D3DTADDRESS_WRAP, oldV = D3DTADDRESS_WRAP;
  m_pDevice->GetSamplerStateCached(0, D3DSAMP_ADDRESSU, &oldU);
  m_pDevice->GetSamplerStateCached(0, D3DSAMP_ADDRESSV, &oldV);
  m_pDevice->Set3DBlendStates();
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramLit]);
  SetLightingConstants(true);
  const StaticLightControl* lights = m_pStaticLights;
  // The same match of light grid and map as in RebuildVertices, since the colours are worked out
  // afresh here.
  if (lights != nullptr && (lights->GetVertexWidth() != m_lWidth + 1 || lights->GetVertexHeight() < m_lHeight + 1)) {
    lights = nullptr;
  }

  std::size_t next = 0;
  while (next < cells.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(cells.size() - next, kTerrainMaxCells));
    STerrainVertex* out = nullptr;
    DWORD granted = 0;
    const DWORD result = LockVertices(4 * ask, &out, &granted);
    if (XxxFailed(result)) return result;
    const DWORD room = granted / 4;
    DWORD quads = 0;
    while (next < cells.size() && quads < room) {
      const STerrainFootprintCell& entry = cells[next++];
      // Added in 64 bits so that extreme offsets cannot overflow before the range test. The
      // entry's dy is subtracted because it counts against the map's rows: base (10, 20) with
      // entry (2, 3) gives cell (12, 17).
      const long long lx = static_cast<long long>(dx) + entry.dx;
      const long long ly = static_cast<long long>(dy) - entry.dy;
      if (lx < 0 || ly < 0 || lx >= m_lWidth || ly >= m_lHeight) continue;
      const LONG x = static_cast<LONG>(lx);
      const LONG y = static_cast<LONG>(ly);
      if (!IsVisible(x, y)) continue;
      const SMapCellRecord* cell = m_pMap->GetCell(x, y);
      const int* order = TerrainCornerOrder(cell->ucFlags);
      float heights[4];
      CornerHeights(x, y, cell->ucFlags, heights);
      for (int k = 0; k < 4; ++k) {
        const int c = order[k];
        const LONG vx = x + kTerrainCornerDX[c];
        const LONG vy = y + kTerrainCornerDY[c];
        const SMapVertex* mv = m_pMap->GetVertex(vx, vy);
        STerrainVertex& v = out[4 * quads + k];
        v.x = static_cast<float>(x) + kTerrainCornerX[c];
        v.y = heights[c];
        v.z = static_cast<float>(-y) + kTerrainCornerZ[c];
        D3DCOLOR colour = mv->dwColor & 0x00FFFFFFu;
        D3DCOLOR colour2 = mv->dwAlpha;
        if (lights != nullptr) {
          // Adding the light may touch the top byte, so it is masked again before the footprint's
          // alpha is put in.
          colour = AddColorSaturated(colour, lights->GetDiffuse(vx, vy)) & 0x00FFFFFFu;
          colour2 = AddColorSaturated(colour2, lights->GetSpecular(vx, vy));
        }
        v.colour = colour | static_cast<D3DCOLOR>(alpha) << 24;
        v.colour2 = colour2;
        v.normal = TerrainPackedNormal(*mv);
        // Like the layer textures, uv follows the drawing order k, so its first entry belongs to
        // corner 0 or corner 1 depending on the cell's diagonal.
        v.u = entry.uv[k][0];
        v.v = entry.uv[k][1];
      }
      ++quads;
    }
    const DWORD drawn = DrawQuads(quads);
    if (XxxFailed(drawn)) return drawn;
    if (room == 0) break;
  }
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, oldU);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, oldV);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  return XXX_OK;
}

// ---------------------------------------------------------------- debug

DWORD CTerrainRenderer::DrawGrid(bool fine) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetTexture(0, nullptr, 0);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramPlain]);
  SetMatrixConstants(true);
  // Vertices per cell: two lines for the plain grid, four for the fine one.
  const DWORD perCell = fine ? 8 : 4;
  // Two cell rows' worth of lines at most per lock, whole cells only.
  std::vector<STerrainVertex> lines;
  lines.reserve(perCell * m_dwVisibleCells);
  ForEachVisible([&](LONG x, LONG y, LONG) {
    const SMapCellRecord* cell = m_pMap->GetCell(x, y);
    if ((cell->ucFlags & (kTerrainCellSkipA | kTerrainCellSkipB)) != 0) return;
    float h[4];
    CornerHeights(x, y, cell->ucFlags, h);
    auto at = [&](float fx, float height, float fz, D3DCOLOR colour) {
      // Raised by 0.05 so that the lines stand clear of the ground they follow.
      lines.push_back(STerrainVertex{static_cast<float>(x) + fx, height + 0.05f, static_cast<float>(-y) + fz, colour,
                                     0, 0, 0.0f, 0.0f});
    };
    // Only the left and bottom edges are drawn; the top and right edges are the bottom and left
    // edges of neighbouring cells and would otherwise be drawn twice.
    at(0.0f, h[0], 0.0f, kTerrainWhite);
    at(0.0f, h[3], -1.0f, kTerrainWhite);
    at(0.0f, h[3], -1.0f, kTerrainWhite);
    at(1.0f, h[2], -1.0f, kTerrainWhite);
    if (fine) {
      // The fine grid adds a cross through the cell, each end at the mean height of its edge:
      // corners of 2 and 3 give 2.5.
      at(0.5f, (h[0] + h[1]) * 0.5f, 0.0f, kTerrainGrey);
      at(0.5f, (h[3] + h[2]) * 0.5f, -1.0f, kTerrainGrey);
      at(0.0f, (h[0] + h[3]) * 0.5f, -0.5f, kTerrainGrey);
      at(1.0f, (h[1] + h[2]) * 0.5f, -0.5f, kTerrainGrey);
    }
  });
  const DWORD drawn = DrawLineList(lines);
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  return XXX_OK;
}

// Shared by both normal views. It uses the unbiased matrix, since the lines rise from the ground
// instead of lying on it. The callers have already checked that there are visible cells and a
// vertex buffer.
DWORD CTerrainRenderer::DrawNormalLines(const std::vector<STerrainVertex>& lines) {
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetTexture(0, nullptr, 0);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramFogged]);
  SetMatrixConstants(false);
  SetFogConstants(8);
  const DWORD drawn = DrawLineList(lines);
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  return XXX_OK;
}

// Draws a line from the centre of each triangle along its normal. Red marks cells with
// kTerrainCellSkipB, which DrawLayers leaves out.
DWORD CTerrainRenderer::DrawTriangleNormals(DWORD) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  std::vector<STerrainVertex> lines;
  lines.reserve(4 * m_dwVisibleCells);
  ForEachVisible([&](LONG x, LONG y, LONG) {
    const SMapCellRecord* cell = m_pMap->GetCell(x, y);
    const D3DCOLOR colour = (cell->ucFlags & kTerrainCellSkipB) != 0 ? kTerrainRed : kTerrainBlue;
    const int* order = TerrainCornerOrder(cell->ucFlags);
    float h[4];
    CornerHeights(x, y, cell->ucFlags, h);
    // Positions in drawing order, the same split as in the index buffer, so the centres belong to
    // the triangles really drawn.
    static constexpr int kTriangles[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int t = 0; t < 2; ++t) {
      float cx = 0.0f, cy = 0.0f, cz = 0.0f;
      for (int k : kTriangles[t]) {
        const int c = order[k];
        cx += static_cast<float>(x) + kTerrainCornerX[c];
        cy += h[c];
        cz += static_cast<float>(-y) + kTerrainCornerZ[c];
      }
      // The centre is the mean of the three corners, so the line starts on the triangle's own
      // plane.
      cx /= 3.0f;
      cy /= 3.0f;
      cz /= 3.0f;
      // Starts as straight up, so the line has a usable direction if no normal is written.
      Vec3 n{0.0f, 1.0f, 0.0f};
      m_pMap->GetTriangleNormal(m_pMap->GetCellIndex(x, y), t, &n, 0);
      lines.push_back(STerrainVertex{cx, cy, cz, colour, 0, 0, 0.0f, 0.0f});
      lines.push_back(STerrainVertex{cx + n.x, cy + n.y, cz + n.z, colour, 0, 0, 0.0f, 0.0f});
    }
  });
  return DrawNormalLines(lines);
}

// Takes only the top-left vertex of each visible cell, so a vertex shared by several cells is
// drawn once.
DWORD CTerrainRenderer::DrawVertexNormals(DWORD) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  std::vector<STerrainVertex> lines;
  lines.reserve(2 * m_dwVisibleCells);
  ForEachVisible([&](LONG x, LONG y, LONG) {
    const SMapVertex* v = m_pMap->GetVertex(x, y);
    const float px = static_cast<float>(x);
    const float pz = static_cast<float>(-y);
    // Turns a normal byte into a signed value: 128 gives 0, 255 gives 1 and 1 gives -1.
    const float nx = (static_cast<float>(v->aNormal[0]) - 128.0f) / 127.0f;
    const float ny = (static_cast<float>(v->aNormal[1]) - 128.0f) / 127.0f;
    const float nz = (static_cast<float>(v->aNormal[2]) - 128.0f) / 127.0f;
    lines.push_back(STerrainVertex{px, v->fHeight, pz, kTerrainWhite, 0, 0, 0.0f, 0.0f});
    lines.push_back(STerrainVertex{px + nx, v->fHeight + ny, pz + nz, kTerrainWhite, 0, 0, 0.0f, 0.0f});
  });
  return DrawNormalLines(lines);
}

// ---------------------------------------------------------------- picking

namespace {

// One-sided ray/triangle test: the distance along the ray, or a negative
// value for a miss (back faces and near-parallel rays miss).
float TerrainRayTriangle(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& a,
                  const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
  // The Möller-Trumbore test. u and v stay multiplied by det, so the single division is left for a
  // real hit. A triangle behind the origin still gives a negative distance, which callers must
  // treat as a miss.
  const D3DXVECTOR3 e1(b.x - a.x, b.y - a.y, b.z - a.z);
  const D3DXVECTOR3 e2(c.x - a.x, c.y - a.y, c.z - a.z);
  D3DXVECTOR3 p;
  D3DXVec3Cross(&p, &direction, &e2);
  const float det = D3DXVec3Dot(&e1, &p);
  // Written as a negated comparison so that a NaN also counts as a miss; the same holds for the
  // tests of u and v.
  if (!(det >= 0.0001f)) return -1.0f;
  const D3DXVECTOR3 s(origin.x - a.x, origin.y - a.y, origin.z - a.z);
  const float u = D3DXVec3Dot(&s, &p);
  if (!(u >= 0.0f && u <= det)) return -1.0f;
  D3DXVECTOR3 q;
  D3DXVec3Cross(&q, &s, &e1);
  const float v = D3DXVec3Dot(&direction, &q);
  if (!(v >= 0.0f && u + v <= det)) return -1.0f;
  return D3DXVec3Dot(&e2, &q) / det;
}

}  // namespace

// Picks on the current map among the visible cells only, so a cell outside the view is not found
// even if the ray crosses it.
bool CTerrainRenderer::Pick(LONG screenX, LONG screenY, POINT* cellOut, D3DXVECTOR3* hitOut, const RECT* viewport,
                            bool roundToVertex, float heightOffset) {
  if (m_dwVisibleCells == 0 || m_pMap == nullptr) return false;
  return PickOn(m_pMap, true, screenX, screenY, cellOut, hitOut, viewport, roundToVertex, heightOffset);
}

// The current map takes the quicker path over visible cells. Any other map has no visible list
// here, so its every cell is tested, but still with the view and projection of the last SetView.
bool CTerrainRenderer::PickMap(CMap* map, LONG screenX, LONG screenY, POINT* cellOut, D3DXVECTOR3* hitOut,
                               const RECT* viewport, bool roundToVertex, float heightOffset) {
  if (map == m_pMap) return Pick(screenX, screenY, cellOut, hitOut, viewport, roundToVertex, heightOffset);
  if (map == nullptr || map->m_pCells == nullptr || map->m_pVertices == nullptr) return false;
  return PickOn(map, false, screenX, screenY, cellOut, hitOut, viewport, roundToVertex, heightOffset);
}

// Turns the screen point into a ray in the world, tests it against both triangles of each
// candidate cell and keeps the nearest hit. On a miss it returns false and leaves the outputs
// untouched. Either output may be null.
bool CTerrainRenderer::PickOn(CMap* map, bool visibleOnly, LONG screenX, LONG screenY, POINT* cellOut,
                              D3DXVECTOR3* hitOut, const RECT* viewport, bool roundToVertex, float heightOffset) {
  float width = 0.0f, height = 0.0f;
  // Only the size of the viewport is used, so screenX and screenY must be measured from its top
  // left corner.
  if (viewport != nullptr) {
    width = static_cast<float>(viewport->right - viewport->left);
    height = static_cast<float>(viewport->bottom - viewport->top);
  } else if (m_pDevice != nullptr) {
    width = static_cast<float>(m_pDevice->GetPresentParameters().BackBufferWidth);
    height = static_cast<float>(m_pDevice->GetPresentParameters().BackBufferHeight);
  }
  // All four values are divisors below, and the negated test also turns away NaN sizes.
  if (!(width > 0.0f && height > 0.0f) || m_Projection._11 == 0.0f || m_Projection._22 == 0.0f) return false;
  // Maps the pixel to -1..1 and undoes the projection's scale. At width 800, x = 600 gives 2 x 600
  // / 800 - 1 = 0.5, then divided by _11. The y value is negated because screen rows grow
  // downwards.
  const float px = (2.0f * static_cast<float>(screenX) / width - 1.0f) / m_Projection._11;
  const float py = -(2.0f * static_cast<float>(screenY) / height - 1.0f) / m_Projection._22;
  D3DXMATRIX inverse;
  if (D3DXMatrixInverse(&inverse, nullptr, &m_View) == nullptr) return false;
  // The point (px, py, 1) of view space turned into the world by the inverse's upper three rows;
  // the eye's position is left out because this is a direction.
  D3DXVECTOR3 direction(px * inverse._11 + py * inverse._21 + inverse._31,
                        px * inverse._12 + py * inverse._22 + inverse._32,
                        px * inverse._13 + py * inverse._23 + inverse._33);
  D3DXVec3Normalize(&direction, &direction);
  const D3DXVECTOR3 origin(inverse._41, inverse._42, inverse._43);

  // Also the farthest distance at which a hit counts.
  float best = 1000000.0f;
  LONG bestX = -1, bestY = -1;
  // A level placed in a world: the visible cell (x, y) is the level's own
  // cell shifted by half its link grid; the visible cell is reported.
  const LONG shiftX = visibleOnly ? map->m_LinkGrid.lWidth / 2 : 0;
  const LONG shiftY = visibleOnly ? map->m_LinkGrid.lHeight / 2 : 0;
  auto test = [&](LONG x, LONG y) {
    const LONG lx = x - shiftX;
    const LONG ly = y - shiftY;
    if (lx < 0 || ly < 0 || lx >= map->m_iWidth || ly >= map->m_iHeight) return;
    const SMapCellRecord* cell = map->GetCell(lx, ly);
    const int* order = TerrainCornerOrder(cell->ucFlags);
    float h[4];
    CornerHeightsOf(*map, lx, ly, cell->ucFlags, h);
    D3DXVECTOR3 corner[4];
    for (int k = 0; k < 4; ++k) {
      const int c = order[k];
      // Placed at the visible cell's x and y, while the height comes from the shifted cell.
      // heightOffset raises the whole surface, so the hit lies on the raised ground.
      corner[k] = D3DXVECTOR3(static_cast<float>(x) + kTerrainCornerX[c], h[c] + heightOffset,
                              static_cast<float>(-y) + kTerrainCornerZ[c]);
    }
    // The quad's two triangles as they are drawn: seen from above they are
    // front faces.
    const float t0 = TerrainRayTriangle(origin, direction, corner[0], corner[1], corner[2]);
    const float t1 = TerrainRayTriangle(origin, direction, corner[2], corner[3], corner[0]);
    for (float t : {t0, t1}) {
      // The lower bound drops misses, which are negative, and hits practically at the eye. Of two
      // equal distances the first one found is kept.
      if (t > 0.01f && t < best) {
        best = t;
        bestX = x;
        bestY = y;
      }
    }
  };
  if (visibleOnly) {
    ForEachVisible([&](LONG x, LONG y, LONG) { test(x, y); });
  } else {
    for (LONG y = 0; y < map->m_iHeight; ++y) {
      for (LONG x = 0; x < map->m_iWidth; ++x) test(x, y);
    }
  }
  if (bestX < 0) return false;
  const D3DXVECTOR3 hit(origin.x + best * direction.x, origin.y + best * direction.y, origin.z + best * direction.z);
  POINT cell{bestX, bestY};
  if (roundToVertex) {
    // Moves on to the nearest corner: in column 5 a hit at x = 5.7 gives 6, and in row 3 a hit at
    // z = -3.6 gives 4. The result is then a vertex position, which may equal the map's width or
    // height. The reported hit point is not rounded.
    if (hit.x > static_cast<float>(bestX) + 0.5f) cell.x += 1;
    if (hit.z < static_cast<float>(-bestY) - 0.5f) cell.y += 1;
  }
  if (cellOut != nullptr) *cellOut = cell;
  if (hitOut != nullptr) *hitOut = hit;
  return true;
}

// ---------------------------------------------------------------- fog of war

DWORD CTerrainRenderer::AddColorSaturated(DWORD a, DWORD b) {
  DWORD out = 0;
  MmxAddColorSat(a, b, &out);
  return out;
}

DWORD CTerrainRenderer::UpdateFogOfWar(CMap* map, const SWorldView&, LONG player, SPlayerRecord* players,
                                       bool enabled) {
  // The rectangle was copied from the visible area by RebuildVertices, so SetView must have run
  // for it to match the current view.
  const SMapCellRect visible{m_alRect[0], m_alRect[1], m_alRect[2], m_alRect[3]};
  return m_FogOfWar.Update(map, visible, static_cast<int>(player), players, enabled);
}

// ---------------------------------------------------------------- quads of the passes

void CTerrainRenderer::FlatWaterQuad(LONG x, LONG y, STerrainVertex out[4]) const {
  // A level quad at the cell's own fValue, whatever the ground does. It keeps the ground's vertex
  // order, so both split along the same diagonal. Colours, normal and texture coordinates are 0
  // for the caller to fill in; the cell must lie inside the map.
  const SMapCellRecord* cell = m_pMap->GetCell(x, y);
  const int* order = TerrainCornerOrder(cell->ucFlags);
  for (int k = 0; k < 4; ++k) {
    const int c = order[k];
    out[k] = STerrainVertex{static_cast<float>(x) + kTerrainCornerX[c], cell->fValue,
                            static_cast<float>(-y) + kTerrainCornerZ[c], 0, 0, 0, 0.0f, 0.0f};
  }
}

void CTerrainRenderer::TerrainQuad(LONG x, LONG y, STerrainVertex out[4]) const {
  // The same quad on the ground itself, including the lowering of flat cells, so a pass drawn with
  // it covers the terrain exactly.
  const SMapCellRecord* cell = m_pMap->GetCell(x, y);
  const int* order = TerrainCornerOrder(cell->ucFlags);
  float heights[4];
  CornerHeights(x, y, cell->ucFlags, heights);
  for (int k = 0; k < 4; ++k) {
    const int c = order[k];
    out[k] = STerrainVertex{static_cast<float>(x) + kTerrainCornerX[c], heights[c],
                            static_cast<float>(-y) + kTerrainCornerZ[c], 0, 0, 0, 0.0f, 0.0f};
  }
}
