/*
 * Lays textured rectangles and ring sectors over the terrain by rebuilding every covered cell as a
 * small quad that follows the ground, the water or a building base. BeginFrame comes first, since
 * it sets the map, the visible cells and the projections, and empties the queue and the base list.
 * A projected decal or sector is cut to a cell box by ClampBox, then SetDrawStates, DrawBox and
 * RestoreDrawStates run in that order, with FillCell supplying the vertices. While deferring,
 * DrawDecal only records the decal, and FlushQueue replays it later through the same path.
 */
#include "engine/world/GroundDecalRenderer.h"

#include <algorithm>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/world/TerrainRenderer.h"
#include "particles/layers/GroundLayer.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"

namespace {

constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kWaterLift = 0.1f;

// Corner offsets in world x and z and in vertices, corners 0 top-left,
// 1 top-right, 2 bottom-right, 3 bottom-left (as the terrain draws them).
constexpr float kCornerX[4] = {0.0f, 1.0f, 1.0f, 0.0f};
// Map rows grow downward while world z grows upward, so the lower corners lie at -1 here but at +1
// in kCornerDY.
constexpr float kCornerZ[4] = {0.0f, 0.0f, -1.0f, -1.0f};
constexpr LONG kCornerDX[4] = {0, 1, 1, 0};
constexpr LONG kCornerDY[4] = {0, 0, 1, 1};

// The index buffer splits each quad along its first and third vertex. Starting at corner 0 puts
// that diagonal from top-left to bottom-right; starting at corner 1 puts it from top-right to
// bottom-left. The decal has to bend along the same diagonal as the surface below, or it would cut
// through it.
const int* CornerOrder(BYTE flags) {
  static constexpr int kOrderSet[4] = {0, 1, 2, 3};
  static constexpr int kOrderClear[4] = {1, 2, 3, 0};
  return (flags & kTerrainCellCornerOrder) != 0 ? kOrderSet : kOrderClear;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// A two-dimensional affine map for row vectors (u, v, 1): rows 1 and 2 the
// linear part, row 3 the translation.
D3DXMATRIX Affine(float a, float b, float c, float d, float tx, float ty) {
  // Direct3D extends a two-component texture coordinate with a 1 in third place, which is why the
  // translation sits in row 3 and not in row 4.
  D3DXMATRIX m = Identity();
  m._11 = a;
  m._12 = b;
  m._21 = c;
  m._22 = d;
  m._31 = tx;
  m._32 = ty;
  m._33 = 1.0f;
  return m;
}

// With row vectors, a is applied first and b second.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, &a, &b);
  return out;
}

bool AllFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ ground quad

CGroundQuadResource::~CGroundQuadResource() {
  ReleaseQuad();
  Unlink();
}

// The flag makes a second call harmless, so a derived destructor may unlink before the base
// destructor does.
void CGroundQuadResource::Unlink() {
  if (m_bLinked && m_pDevice != nullptr) m_pDevice->RemoveResource(this);
  m_bLinked = false;
}

DWORD CGroundQuadResource::ReleaseQuad() {
  if (m_pQuad != nullptr) m_pQuad->Release();
  m_pQuad = nullptr;
  return XXX_OK;
}

DWORD CGroundQuadResource::ReleaseDeviceObjects() { return ReleaseQuad(); }

// Buffers in the default pool don't survive a device reset, so this may run many times in one
// lifetime. Releasing first keeps a repeated call from leaking the previous buffer.
DWORD CGroundQuadResource::CreateDeviceObjects() {
  ReleaseDeviceObjects();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  static constexpr SGroundQuadVertex kQuad[4] = {{1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                                 {1.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                                 {-1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
                                                 {-1.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 1.0f, 0.0f}};
  HRESULT hr = d3d->CreateVertexBuffer(sizeof(kQuad), D3DUSAGE_WRITEONLY, kGroundQuadFvf, D3DPOOL_DEFAULT, &m_pQuad,
                                       nullptr);
  if (FAILED(hr)) {
    m_pQuad = nullptr;
    return W3MapD3DError(hr);
  }
  void* data = nullptr;
  hr = m_pQuad->Lock(0, sizeof(kQuad), &data, 0);
  if (SUCCEEDED(hr) && data == nullptr) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    std::copy(std::begin(kQuad), std::end(kQuad), static_cast<SGroundQuadVertex*>(data));
    hr = m_pQuad->Unlock();
  }
  if (FAILED(hr)) {
    ReleaseQuad();
    return W3MapD3DError(hr);
  }
  return XXX_OK;
}

// Unlinking has to come before m_pDevice changes, because Unlink removes the resource from the
// device stored there. The resource stays linked even when creating its buffer fails.
DWORD CGroundQuadResource::Init(CW3Device* device) {
  Unlink();
  m_pDevice = device;
  if (m_pDevice == nullptr) return W3_E_INVALIDARG;
  m_pDevice->AddResource(this);
  m_bLinked = true;
  return CreateDeviceObjects();
}

// ------------------------------------------------------------ decals

namespace {

DWORD ParticleGroundQuad(CGroundDecalRenderer* renderer, float x, float y, float z, float width, float depth,
                         DWORD passMode, D3DCOLOR colour, float angle, const float* textureRect) {
  return renderer->DrawDecal(x, y, z, width, depth, static_cast<int>(passMode), colour, angle, textureRect);
}

void ParticleGroundLightMap(CGroundDecalRenderer* renderer, bool on) { renderer->SetLit(on); }

}  // namespace

CGroundDecalRenderer::CGroundDecalRenderer() {
  // The ground layers of the particle effects reach this drawer through
  // the sink, which every drawer sets to the same two entry points.
  SetParticleGroundQuadSink({ParticleGroundQuad, ParticleGroundLightMap});
  m_Queue.reserve(1024);
  m_Bases.reserve(5);
}

// The base destructor frees only the quad, so the ring and the indices have to be released here.
CGroundDecalRenderer::~CGroundDecalRenderer() {
  ReleaseDeviceObjects();
  Unlink();
}

DWORD CGroundDecalRenderer::ReleaseDeviceObjects() {
  ReleaseQuad();
  if (m_pRing != nullptr) m_pRing->Release();
  if (m_pIndices != nullptr) m_pIndices->Release();
  m_pRing = nullptr;
  m_pIndices = nullptr;
  return XXX_OK;
}

// Builds the unit quad for DrawFlat, the dynamic vertex ring and the fixed index list for DrawBox.
// Each step runs only while hr is still a success, so the first failure falls through to the
// single cleanup at the end and no partial set of buffers is left.
DWORD CGroundDecalRenderer::CreateDeviceObjects() {
  ReleaseDeviceObjects();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  static constexpr SDecalVertex kQuad[4] = {{1.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f},
                                            {1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 1.0f},
                                            {-1.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 0, 1.0f, 0.0f},
                                            {-1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 1.0f, 1.0f}};
  HRESULT hr = d3d->CreateVertexBuffer(sizeof(kQuad), D3DUSAGE_WRITEONLY, kDecalFvf, D3DPOOL_DEFAULT, &m_pQuad, nullptr);
  if (FAILED(hr)) m_pQuad = nullptr;
  void* data = nullptr;
  if (SUCCEEDED(hr)) hr = m_pQuad->Lock(0, sizeof(kQuad), &data, 0);
  if (SUCCEEDED(hr) && data == nullptr) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    std::copy(std::begin(kQuad), std::end(kQuad), static_cast<SDecalVertex*>(data));
    hr = m_pQuad->Unlock();
  }
  if (SUCCEEDED(hr)) {
    hr = d3d->CreateVertexBuffer(4 * kDecalRingQuads * sizeof(SDecalVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                 kDecalFvf, D3DPOOL_DEFAULT, &m_pRing, nullptr);
    if (FAILED(hr)) m_pRing = nullptr;
  }
  if (SUCCEEDED(hr)) {
    hr = d3d->CreateIndexBuffer(6 * kDecalRingQuads * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                D3DPOOL_DEFAULT, &m_pIndices, nullptr);
    if (FAILED(hr)) m_pIndices = nullptr;
  }
  data = nullptr;
  if (SUCCEEDED(hr)) hr = m_pIndices->Lock(0, 6 * kDecalRingQuads * sizeof(WORD), &data, 0);
  if (SUCCEEDED(hr) && data == nullptr) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    WORD* index = static_cast<WORD*>(data);
    // Quad k uses vertices 4k to 4k+3 as two triangles: k = 2 gives 8, 9, 10 and 10, 11, 8. The
    // indices are 16 bits wide, so kDecalRingQuads may not exceed 16384, where the last index is
    // 65535.
    for (DWORD k = 0; k < kDecalRingQuads; ++k) {
      const WORD b = static_cast<WORD>(4 * k);
      *index++ = b;
      *index++ = static_cast<WORD>(b + 1);
      *index++ = static_cast<WORD>(b + 2);
      *index++ = static_cast<WORD>(b + 2);
      *index++ = static_cast<WORD>(b + 3);
      *index++ = b;
    }
    hr = m_pIndices->Unlock();
  }
  if (FAILED(hr)) {
    ReleaseDeviceObjects();
    return W3MapD3DError(hr);
  }
  // The new ring holds nothing yet, so the next lock has to start at its beginning with a discard.
  m_bRestart = 1;
  return XXX_OK;
}

// Drops all decals still queued and all bases of the previous frame, so AddBase and deferred
// DrawDecal calls belong after it. Without a device, m_Projection keeps its earlier value.
void CGroundDecalRenderer::BeginFrame(CMap* map, const SWorldView& view) {
  m_pMap = map;
  m_bRestart = 1;
  m_Queue.clear();
  m_Bases.clear();
  SDecalRect rect;
  if (AllFinite({view.x0, view.y0, view.x1, view.y1})) {
    // Clamping comes before the cast because converting a float outside the range of LONG is
    // undefined. The lower limit of -1 still lets a view that ends left of or above the map come
    // out as an empty box in ClampBox.
    const auto cell = [](float v) { return static_cast<LONG>(std::clamp(std::floor(v), -1.0f, 1048576.0f)); };
    rect = {cell(view.x0), cell(view.y0), cell(view.x1), cell(view.y1)};
  }
  SetVisibleRect(rect);
  if (m_pDevice != nullptr) m_pDevice->GetTransformCached(D3DTS_PROJECTION, &m_Projection);
  m_BiasedProjection = m_Projection;
  // Only the depth translation changes, so decals keep their place on the screen while their depth
  // shifts against the terrain they lie on. A positive bias brings them nearer to the viewer.
  m_BiasedProjection._43 -= kDecalProjectionBias;
}

// Maps a vertex's world x and z to texture coordinates: move to the decal's centre with z flipped
// back to map direction, undo the rotation, scale the half sizes to 1, then fit the result into
// the texture rectangle. With x = 10, width 4, no angle and the full texture, world x 12 becomes
// 2, then 1, then u = 1, and the final mirror makes it 0. Width and depth must not be zero;
// DrawProjected returns before that can happen.
D3DMATRIX CGroundDecalRenderer::TextureMatrix(float x, float z, float width, float depth, float angle,
                                              const float* textureRect) {
  const float u0 = textureRect != nullptr ? textureRect[0] : 0.0f;
  const float v0 = textureRect != nullptr ? textureRect[1] : 0.0f;
  const float u1 = textureRect != nullptr ? textureRect[2] : 1.0f;
  const float v1 = textureRect != nullptr ? textureRect[3] : 1.0f;
  const float a = -angle * kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const D3DXMATRIX t = Affine(1.0f, 0.0f, 0.0f, -1.0f, -x, -z);
  const D3DXMATRIX r = Affine(c, s, -s, c, 0.0f, 0.0f);
  const D3DXMATRIX sc = Affine(1.0f / (width / 2.0f), 0.0f, 0.0f, -1.0f / (depth / 2.0f), 0.0f, 0.0f);
  const float hu = (u1 - u0) / 2.0f;
  const float hv = (v1 - v0) / 2.0f;
  const D3DXMATRIX u = Affine(hu, 0.0f, 0.0f, hv, u0 + hu, v0 + hv);
  D3DXMATRIX m = Product(Product(Product(t, r), sc), u);
  // The first axis runs mirrored; the mirror is taken about the rectangle's
  // own middle so that a sub-rectangle stays inside itself.
  m._11 = -m._11;
  m._21 = -m._21;
  m._31 = (u0 + u1) - m._31;
  return m;
}

DWORD CGroundDecalRenderer::DrawDecal(float x, float y, float z, float width, float depth, int kind, D3DCOLOR colour,
                                      float angle, const float* textureRect) {
  if (m_pDevice == nullptr || m_pDevice->GetD3DDevice() == nullptr) return W3_E_NODEVICEOBJECT;
  // The halves are whole numbers, so a shift of 5 moves the decal by 2. The shifted position is
  // what gets queued, and FlushQueue doesn't shift again.
  if (m_lShiftW != 0 || m_lShiftH != 0) {
    x -= static_cast<float>(m_lShiftW / 2);
    z -= static_cast<float>(m_lShiftH / 2);
  }
  m_nKind = kind & 3;
  m_fX = x;
  m_fY = y;
  m_fZ = z;
  // Kind 3 is drawn at once even while deferring.
  if (m_nKind == 3) return DrawFlat(width, depth, colour, angle);
  if (m_bDeferring != 0) {
    // The blend states and the texture are read back from the device because the caller may change
    // them before the flush. The key keeps four bits of each blend value, so only values up to 15
    // survive the round trip. The lit flag isn't recorded; a replayed decal uses the one in force
    // at the flush.
    DWORD dest = 0, src = 0, op = 0;
    m_pDevice->GetRenderStateCached(D3DRS_DESTBLEND, &dest);
    m_pDevice->GetRenderStateCached(D3DRS_SRCBLEND, &src);
    m_pDevice->GetRenderStateCached(D3DRS_BLENDOP, &op);
    IDirect3DBaseTexture9* texture = nullptr;
    m_pDevice->GetD3DDevice()->GetTexture(0, &texture);
    // GetTexture added a reference, which is dropped here, so the queue entry doesn't own the
    // texture.
    if (texture != nullptr) texture->Release();  // held by the caller until the flush
    const DWORD key = static_cast<DWORD>(m_nKind) | static_cast<DWORD>(m_nPass4) |
                      (dest & 0xF) << kDecalKeyDestBlendShift | (src & 0xF) << kDecalKeySrcBlendShift |
                      (op & 0xF) << kDecalKeyBlendOpShift | (m_bBasesOnly != 0 ? kDecalKeyBasesOnly : 0);
    m_Queue.push_back({key, m_pMap, x, y, z, width, depth, colour, angle, texture});
    return XXX_OK;
  }
  return DrawProjected(width, depth, colour, angle, textureRect);
}

// Draws the unit quad as a single level rectangle at m_fY, without following the terrain or being
// cut to the map. The quad runs from -1 to 1, so it is scaled by half the size: a width of 6 gives
// -3 to 3. Empty or non-finite sizes and a missing quad count as success and draw nothing.
DWORD CGroundDecalRenderer::DrawFlat(float width, float depth, D3DCOLOR colour, float angle) {
  if (width == 0.0f || depth == 0.0f) return XXX_OK;
  if (!AllFinite({width, depth, angle, m_fX, m_fY, m_fZ}) || m_pQuad == nullptr) return XXX_OK;
  CW3Device* d = m_pDevice;
  D3DXMATRIX scale, rotation, move;
  D3DXMatrixScaling(&scale, width / 2.0f, 1.0f, depth / 2.0f);
  D3DXMatrixRotationY(&rotation, angle * kDegreesToRadians);
  // The decal's z is in map direction, opposite to world z, hence the minus.
  D3DXMatrixTranslation(&move, m_fX, m_fY, -m_fZ);
  const D3DXMATRIX world = Product(Product(scale, rotation), move);
  D3DMATRIX saved{};
  d->GetTransformCached(D3DTS_WORLD, &saved);
  d->SetTransformCached(D3DTS_WORLD, &world);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  // The quad's vertices are white; the decal's colour and alpha come from the texture factor
  // instead.
  d->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  d->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
  d->SetRenderStateCached(D3DRS_TEXTUREFACTOR, colour);
  IDirect3DDevice9* d3d = d->GetD3DDevice();
  d3d->SetStreamSource(0, m_pQuad, 0, sizeof(SDecalVertex));
  d->SetFvfNoShader(kDecalFvf);
  d->CommitRenderStates();
  const HRESULT hr = d3d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // The world matrix returns to its saved value, whereas the states below go to fixed values and
  // not to what the caller had set. At stage 0, D3DTA_CURRENT means the vertex diffuse colour.
  d->SetTransformCached(D3DTS_WORLD, &saved);
  d->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  return W3ResultOf(hr);
}

// Turns float bounds into an inclusive cell box inside both the map and the visible rectangle.
// False means there is nothing to draw: no map, non-finite bounds or an empty overlap.
bool CGroundDecalRenderer::ClampBox(float fx0, float fy0, float fx1, float fy1, bool round, LONG* box) const {
  if (m_pMap == nullptr || m_pMap->m_iWidth <= 0 || m_pMap->m_iHeight <= 0) return false;
  if (!AllFinite({fx0, fy0, fx1, fy1})) return false;
  // Clamped while still floats, so that no conversion overflows.
  const float w = static_cast<float>(m_pMap->m_iWidth);
  const float h = static_cast<float>(m_pMap->m_iHeight);
  // The margin of 2 keeps a box that lies outside the map outside after conversion. On a map 64
  // wide, a box from 80 to 90 becomes 66 to 66, the end is then cut to 63, and the start beyond
  // the end marks it empty.
  const auto to = [round](float v, float limit) {
    v = std::clamp(v, -2.0f, limit + 2.0f);
    return round ? XxxFloatToInt(v) : static_cast<LONG>(v);
  };
  LONG x0 = to(fx0, w), y0 = to(fy0, h), x1 = to(fx1, w), y1 = to(fy1, h);
  x0 = std::max<LONG>(x0, 0);
  y0 = std::max<LONG>(y0, 0);
  x1 = std::min<LONG>(x1, m_pMap->m_iWidth - 1);
  y1 = std::min<LONG>(y1, m_pMap->m_iHeight - 1);
  x0 = std::max(x0, m_Rect.x0);
  y0 = std::max(y0, m_Rect.y0);
  x1 = std::min(x1, m_Rect.x1);
  y1 = std::min(y1, m_Rect.y1);
  if (x0 > x1 || y0 > y1) return false;
  box[0] = x0;
  box[1] = y0;
  box[2] = x1;
  box[3] = y1;
  return true;
}

// Must be paired with RestoreDrawStates. The old world matrix and address modes are kept in
// members, so a second call before the restore would overwrite them.
void CGroundDecalRenderer::SetDrawStates(D3DCOLOR colour, bool texture, const D3DMATRIX* matrix) {
  CW3Device* d = m_pDevice;
  d->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  d->GetSamplerStateCached(0, D3DSAMP_ADDRESSU, &m_dwSavedAddressU);
  d->GetSamplerStateCached(0, D3DSAMP_ADDRESSV, &m_dwSavedAddressV);
  // Cells at the rim reach past the decal, and clamping stops the texture from repeating there.
  // The restore tests the same saved values, so a mode that was already clamp isn't touched in
  // either place.
  if (m_dwSavedAddressU != D3DTADDRESS_CLAMP) d->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  if (m_dwSavedAddressV != D3DTADDRESS_CLAMP) d->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // A lit decal takes its colour from the vertices, where FillCell has mixed in the light, so the
  // texture factor is left alone.
  if (m_bLit == 0) {
    d->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    d->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    d->SetRenderStateCached(D3DRS_TEXTUREFACTOR, colour);
  }
  d->GetTransformCached(D3DTS_WORLD, &m_SavedWorld);
  // FillCell writes vertices in world coordinates, so a world matrix left by an earlier draw would
  // move them a second time.
  const D3DXMATRIX identity = Identity();
  d->SetTransformCached(D3DTS_WORLD, &identity);
  d->SetTransformCached(D3DTS_PROJECTION, &m_BiasedProjection);
  // Sectors pass false here because SectorCoordinates computes finished texture coordinates for
  // each vertex.
  if (texture) {
    d->SetTransformCached(D3DTS_TEXTURE0, matrix);
    d->SetTextureStageStateCached(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  }
}

void CGroundDecalRenderer::RestoreDrawStates(bool texture) {
  CW3Device* d = m_pDevice;
  d->SetTransformCached(D3DTS_PROJECTION, &m_Projection);
  d->SetTransformCached(D3DTS_WORLD, &m_SavedWorld);
  if (texture) d->SetTextureStageStateCached(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (m_dwSavedAddressU != D3DTADDRESS_CLAMP) d->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, m_dwSavedAddressU);
  if (m_dwSavedAddressV != D3DTADDRESS_CLAMP) d->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, m_dwSavedAddressV);
  d->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  d->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
}

// Draws the decal at m_fX, m_fZ, with the sign of width and depth ignored. A zero size or a
// non-finite value draws nothing and still returns success.
DWORD CGroundDecalRenderer::DrawProjected(float width, float depth, D3DCOLOR colour, float angle,
                                          const float* textureRect) {
  width = std::fabs(width);
  depth = std::fabs(depth);
  if (width == 0.0f || depth == 0.0f) return XXX_OK;
  if (!AllFinite({width, depth, angle, m_fX, m_fZ})) return XXX_OK;
  const D3DMATRIX m = TextureMatrix(m_fX, m_fZ, width, depth, angle, textureRect);
  const float a = angle * kDegreesToRadians;
  const float c = std::cos(a), s = std::sin(a);
  // Half extents of the rotated rectangle along x and z.
  const float ex = std::fabs(c) * width / 2.0f + std::fabs(s) * depth / 2.0f;
  const float ez = std::fabs(s) * width / 2.0f + std::fabs(c) * depth / 2.0f;
  LONG box[4];
  // If the conversion rounds to nearest, the widening acts almost like a floor on the low side and
  // a ceiling on the high side: 8.3 to 12.3 becomes 7.8005 to 12.7995, which is cells 8 to 13. An
  // edge on a whole number gains no extra cell.
  if (!ClampBox(m_fX - ex - 0.4995f, m_fZ - ez - 0.4995f, m_fX + ex + 0.4995f, m_fZ + ez + 0.4995f, true, box)) {
    return XXX_OK;
  }
  SetDrawStates(colour, true, &m);
  const DWORD result = DrawBox(box[0], box[1], box[2], box[3], colour, false);
  RestoreDrawStates(true);
  return result;
}

// Draws a ring sector around (x, z), with direction and aperture in radians, direction 0 facing
// along positive z. The members set here are what SectorCoordinates reads for each vertex, so they
// have to be filled before DrawBox runs.
DWORD CGroundDecalRenderer::DrawSector(float x, float z, float direction, float aperture, float inner, float outer,
                                       D3DCOLOR colour) {
  if (m_pDevice == nullptr || m_pDevice->GetD3DDevice() == nullptr) return W3_E_NODEVICEOBJECT;
  m_fX = x;
  m_fZ = z;
  // FillOnBase compares this height with the level of each base, so a sector is laid only on bases
  // within 1.5 of height 0.
  m_fY = 0.0f;
  m_fDirection = direction;
  m_fSin = std::sin(direction);
  m_fCos = std::cos(direction);
  m_fAperture = aperture;
  m_fInner = inner;
  m_fOuter = outer;
  // Equal radii or a zero aperture would divide by zero; a factor of 0 gives every vertex the same
  // rho or phi instead.
  m_fInvRange = outer != inner ? 1.0f / (outer - inner) : 0.0f;
  m_fPhiScale = aperture != 0.0f ? kHalfPi / aperture : 0.0f;
  if (!AllFinite({x, z, direction, aperture, inner, outer})) return XXX_OK;
  const float half = aperture / 2.0f;
  const float reach = std::cos(half);
  float bx0, bz0, bx1, bz1;
  if (reach > 0.0f) {
    // The arc bulges beyond the straight line between its two ends. Stretching the edges to outer
    // / cos(half) puts that line at distance outer, where it touches the arc at its middle. With
    // half = 30 degrees and outer = 10 the edges reach 11.55, so the box holds the whole arc.
    const float far = outer / reach;
    const float edges[2] = {direction - half, direction + half};
    bx0 = bz0 = 3.4e38f;
    bx1 = bz1 = -3.4e38f;
    for (float e : edges) {
      for (float r : {far, inner}) {
        const float px = x + r * std::sin(e);
        const float pz = z + r * std::cos(e);
        bx0 = std::min(bx0, px);
        bx1 = std::max(bx1, px);
        bz0 = std::min(bz0, pz);
        bz1 = std::max(bz1, pz);
      }
    }
  } else {
    // Half or more of the circle: its whole square.
    const float r = std::fabs(outer);
    bx0 = x - r;
    bx1 = x + r;
    bz0 = z - r;
    bz1 = z + r;
  }
  LONG box[4];
  if (!ClampBox(bx0, bz0, bx1, bz1, false, box)) return XXX_OK;
  SetDrawStates(colour, false, nullptr);
  // SetDrawStates skips the texture factor when lit, but a sector takes its colour from there in
  // both cases.
  if (m_bLit != 0) {
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    m_pDevice->SetRenderStateCached(D3DRS_TEXTUREFACTOR, colour);
  }
  const DWORD result = DrawBox(box[0], box[1], box[2], box[3], colour, true);
  RestoreDrawStates(false);
  return result;
}

// Bends the sector onto a quarter ring in the texture centred at (0.0625, 0.9375). The inner
// radius maps to rho 0.1875 and the outer to 0.875, while theta from minus to plus half the
// aperture maps to phi from 90 degrees down to 0. A vertex on the outer arc straight ahead has phi
// = 45 degrees and gets u = 0.681, v = 0.319.
void CGroundDecalRenderer::SectorCoordinates(SDecalVertex& v) const {
  const float dx = v.x - m_fX;
  // Vertices carry world z, so the sign is turned back to match m_fZ, which is in map direction.
  const float dz = -v.z - m_fZ;
  const float r = std::sqrt(dx * dx + dz * dz);
  const float nx = r != 0.0f ? dx / r : 0.0f;
  const float nz = r != 0.0f ? dz / r : 0.0f;
  // Rounding can push the product slightly past 1, where acos would return NaN. acos also loses
  // the side, which the next line restores: theta is negative to the left of the direction.
  float theta = std::acos(std::clamp(nx * m_fSin + nz * m_fCos, -1.0f, 1.0f));
  if (nx * m_fCos - nz * m_fSin < 0.0f) theta = -theta;
  const float rho = (r - m_fInner) * m_fInvRange * 0.6875f + 0.1875f;
  const float phi = kHalfPi / 2.0f - m_fPhiScale * theta;
  v.u = rho * std::sin(phi) + 0.0625f;
  v.v = 0.9375f - rho * std::cos(phi);
}

// Registers a building base for this frame, ignoring one already listed. Only the pointer is kept,
// so the base and its map must stay alive until BeginFrame clears the list.
void CGroundDecalRenderer::AddBase(const SDecalBuildingBase* base) {
  if (base == nullptr || base->map == nullptr) return;
  for (const SDecalBaseEntry& e : m_Bases) {
    if (e.base == base) return;
  }
  const LONG x0 = base->linkWidth / 2;
  const LONG y0 = base->linkHeight / 2;
  // The bounds are inclusive: a linkWidth of 10 and a map 8 wide cover cells 5 to 12.
  m_Bases.push_back({base, x0, y0, x0 + base->map->m_iWidth - 1, y0 + base->map->m_iHeight - 1});
}

namespace {

// There is one mark per vertex, so a row has one more entry than the map has cells. On a map 8
// wide, cell (2, 3) reads marks 29, 30, 39 and 38. A base without marks counts as clear
// throughout.
bool CornerMarksClear(const SDecalBuildingBase& base, LONG bx, LONG by) {
  if (base.marks == nullptr) return true;
  const LONG row = base.map->m_iWidth + 1;
  for (int c = 0; c < 4; ++c) {
    if (base.marks[(bx + kCornerDX[c]) + (by + kCornerDY[c]) * row] != 0) return false;
  }
  return true;
}

bool Covers(const SDecalBaseEntry& e, LONG x, LONG y) { return x >= e.x0 && x <= e.x1 && y >= e.y0 && y <= e.y1; }

}  // namespace

// Unlike FillOnBase, this ignores the height of the base.
bool CGroundDecalRenderer::IsCellOnClearBase(LONG x, LONG y) const {
  for (const SDecalBaseEntry& e : m_Bases) {
    if (Covers(e, x, y) && CornerMarksClear(*e.base, x - e.x0, y - e.y0)) return true;
  }
  return false;
}

// Lays the cell on the first listed base that is close enough in height, covers the cell and has
// clear marks there. The colour is written as given, without map light.
bool CGroundDecalRenderer::FillOnBase(LONG x, LONG y, D3DCOLOR colour, SDecalVertex* out) const {
  for (const SDecalBaseEntry& e : m_Bases) {
    // Written as a negated comparison so that a NaN height also rejects the base. A base at level
    // 10 accepts decals from 8.5 to 11.5.
    if (!(std::fabs(e.base->level - m_fY) <= 1.5f) || !Covers(e, x, y)) continue;
    const LONG bx = x - e.x0;
    const LONG by = y - e.y0;
    if (!CornerMarksClear(*e.base, bx, by)) continue;
    const CMap& own = *e.base->map;
    const int* order = CornerOrder(own.GetCell(bx, by)->ucFlags);
    const bool dry = (m_pMap->GetCell(x, y)->ucFlags & kTerrainCellWater) == 0;
    for (int k = 0; k < 4; ++k) {
      const int c = order[k];
      SDecalVertex& v = out[k];
      float h = own.GetVertex(bx + kCornerDX[c], by + kCornerDY[c])->fHeight + 0.15f;
      // On dry cells the terrain may rise through the base, so the higher of the two surfaces is
      // used.
      if (dry) h = std::max(h, m_pMap->GetVertex(x + kCornerDX[c], y + kCornerDY[c])->fHeight);
      v.x = static_cast<float>(x) + kCornerX[c];
      v.y = h;
      v.z = static_cast<float>(-y) + kCornerZ[c];
      v.u = v.x;
      v.v = v.z;
      v.colour = colour;
      v.specular = 0;
    }
    return true;
  }
  return false;
}

// Writes four vertices for one cell, or returns false when the cell gets no quad. A base is tried
// first, so it can carry a decal even over a cell the terrain rules below would skip. Kind 2
// covers only water, kind 1 the higher of ground and water, and kind 0 the ground alone.
bool CGroundDecalRenderer::FillCell(LONG x, LONG y, D3DCOLOR colour, SDecalVertex* out) const {
  if (FillOnBase(x, y, colour, out)) return true;
  if (m_bBasesOnly != 0) return false;
  const SMapCellRecord* cell = m_pMap->GetCell(x, y);
  const bool water = (cell->ucFlags & kTerrainCellWater) != 0;
  const int* order = CornerOrder(cell->ucFlags);
  float heights[4];
  if (m_nKind == 2) {
    if (!water) return false;
    for (float& h : heights) h = cell->fValue + kWaterLift;
  } else {
    if ((cell->ucFlags & kTerrainCellSkipB) != 0) return false;
    for (int c = 0; c < 4; ++c) heights[c] = m_pMap->GetVertex(x + kCornerDX[c], y + kCornerDY[c])->fHeight;
    // A flat cell is levelled at its lowest corner: heights 3, 2, 4 and 2.5 all become 2.
    if ((cell->ucFlags & kTerrainCellFlat) != 0) {
      const float lowest = *std::min_element(heights, heights + 4);
      for (float& h : heights) h = lowest;
    }
    if (m_nKind == 1 && water) {
      for (float& h : heights) h = std::max(h, cell->fValue + kWaterLift);
    }
  }
  const StaticLightControl* lights = m_pMap->m_pStaticLights;
  if (lights != nullptr &&
      (lights->GetVertexWidth() != m_pMap->m_iWidth + 1 || lights->GetVertexHeight() < m_pMap->m_iHeight + 1)) {
    lights = nullptr;  // made for another grid
  }
  for (int k = 0; k < 4; ++k) {
    const int c = order[k];
    SDecalVertex& v = out[k];
    v.x = static_cast<float>(x) + kCornerX[c];
    v.y = heights[c];
    v.z = static_cast<float>(-y) + kCornerZ[c];
    // World x and z serve as raw texture coordinates, which the matrix from TextureMatrix turns
    // into the final ones; for sectors they are overwritten.
    v.u = v.x;
    v.v = v.z;
    if (m_bLit != 0 && m_nKind != 2) {
      const LONG vx = x + kCornerDX[c], vy = y + kCornerDY[c];
      const SMapVertex* mv = m_pMap->GetVertex(vx, vy);
      DWORD diffuse = mv->dwColor;
      DWORD specular = mv->dwAlpha;
      if (lights != nullptr) {
        diffuse = CTerrainRenderer::AddColorSaturated(diffuse, lights->GetDiffuse(vx, vy));
        specular = CTerrainRenderer::AddColorSaturated(specular, lights->GetSpecular(vx, vy));
      }
      // The light gives red, green and blue, while the alpha stays the decal's own: a light of
      // 0x80404040 and a colour of 0xC0FFFFFF give 0xC0404040.
      v.colour = (diffuse & 0x00FFFFFFu) | (colour & 0xFF000000u);
      v.specular = specular;
    } else {
      v.colour = colour;
      v.specular = 0;
    }
  }
  return true;
}

// Walks the inclusive box row by row, packing the filled cells into the ring and drawing each
// batch. An error returns at once, and the callers restore the device states afterwards either
// way.
DWORD CGroundDecalRenderer::DrawBox(LONG x0, LONG y0, LONG x1, LONG y1, D3DCOLOR colour, bool sector) {
  if (m_pRing == nullptr || m_pIndices == nullptr) return W3_E_NODEVICEOBJECT;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  const LONG columns = x1 - x0 + 1;
  const unsigned long long total = static_cast<unsigned long long>(columns) * static_cast<unsigned long long>(y1 - y0 + 1);
  unsigned long long next = 0;
  while (next < total) {
    // A box larger than the ring is drawn in several locks.
    const DWORD ask = static_cast<DWORD>(std::min<unsigned long long>(total - next, kDecalRingQuads));
    const DWORD vertices = 4 * ask;
    DWORD start = m_dwEnd;
    // A batch has to lie in one piece, so it starts over at 0 when it doesn't fit behind the last
    // one.
    if (m_bRestart != 0 || start + vertices > 4 * kDecalRingQuads) start = 0;
    void* data = nullptr;
    const HRESULT hr = m_pRing->Lock(start * sizeof(SDecalVertex), vertices * sizeof(SDecalVertex), &data,
                                     start > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD);
    if (FAILED(hr)) return W3MapD3DError(hr);
    if (data == nullptr) {
      m_pRing->Unlock();
      return kDecalNoPointer;
    }
    // Cleared only once the lock has given memory, so a failed lock leaves the restart pending.
    m_bRestart = 0;
    m_dwStart = start;
    // Advances by the space asked for, not by the quads filled later, so the next batch begins
    // behind the whole locked range.
    m_dwEnd = start + vertices;
    SDecalVertex* out = static_cast<SDecalVertex*>(data);
    DWORD quads = 0;
    for (DWORD i = 0; i < ask; ++i, ++next) {
      // With 5 columns, next = 7 is the third cell of the second row: x0 + 2, y0 + 1.
      const LONG x = x0 + static_cast<LONG>(next % static_cast<unsigned long long>(columns));
      const LONG y = y0 + static_cast<LONG>(next / static_cast<unsigned long long>(columns));
      SDecalVertex* quad = out + 4 * quads;
      // A skipped cell doesn't advance quads, so the next cell reuses its slot and the quads stay
      // without gaps, as the draw call needs.
      if (!FillCell(x, y, colour, quad)) continue;
      if (sector) {
        for (int k = 0; k < 4; ++k) SectorCoordinates(quad[k]);
      }
      ++quads;
    }
    HRESULT done = m_pRing->Unlock();
    if (FAILED(done)) return W3MapD3DError(done);
    if (quads == 0) continue;
    d3d->SetStreamSource(0, m_pRing, 0, sizeof(SDecalVertex));
    d3d->SetIndices(m_pIndices);
    m_pDevice->SetFvfNoShader(kDecalFvf);
    m_pDevice->CommitRenderStates();
    // The indices begin at 0 for each batch; start is added to them as the base vertex.
    done = d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(start), 0, 4 * quads, 0, 2 * quads);
    if (FAILED(done)) return W3MapD3DError(done);
  }
  return XXX_OK;
}

// Replays the queued decals of one kind and pass, or all of them, in the order they were added. It
// calls the draw methods directly, so nothing is queued again even while deferring. Entries stay
// in the queue until BeginFrame, so a second matching call draws them once more.
void CGroundDecalRenderer::FlushQueue(int kind, int pass, bool all) {
  if (m_pDevice == nullptr || m_pDevice->GetD3DDevice() == nullptr) return;
  DWORD src = 0, dest = 0, op = 0;
  m_pDevice->GetRenderStateCached(D3DRS_SRCBLEND, &src);
  m_pDevice->GetRenderStateCached(D3DRS_DESTBLEND, &dest);
  m_pDevice->GetRenderStateCached(D3DRS_BLENDOP, &op);
  // The loop replaces the map and the bases-only flag with those recorded for each decal, so the
  // current ones are kept for the end.
  CMap* const map = m_pMap;
  const BYTE basesOnly = m_bBasesOnly;
  for (const SQueuedDecal& q : m_Queue) {
    const int k = static_cast<int>(q.key & kDecalKeyKindMask);
    const int p = static_cast<int>((q.key >> kDecalKeyPassShift) & 3);
    if (!all && (k != kind || p != pass)) continue;
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, (q.key >> kDecalKeySrcBlendShift) & 0xF);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, (q.key >> kDecalKeyDestBlendShift) & 0xF);
    m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, (q.key >> kDecalKeyBlendOpShift) & 0xF);
    m_pDevice->GetD3DDevice()->SetTexture(0, q.texture);
    m_pMap = q.map;
    m_nKind = k;
    m_fX = q.x;
    m_fY = q.y;
    m_fZ = q.z;
    m_bBasesOnly = (q.key & kDecalKeyBasesOnly) != 0 ? 1 : 0;
    if (k == 3) {
      DrawFlat(q.width, q.depth, q.colour, q.angle);
    } else {
      DrawProjected(q.width, q.depth, q.colour, q.angle, nullptr);
    }
  }
  // Blend states, map and bases-only flag return to their values from before the loop. The texture
  // at stage 0, the kind and the position remain those of the last decal replayed.
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, src);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, dest);
  m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, op);
  m_pMap = map;
  m_bBasesOnly = basesOnly;
}
