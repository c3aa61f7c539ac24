/*
 * Turns sprite centres into quads in a vertex ring and draws them with one indexed call per Flush.
 * The setters record shape, colour and fog; ComputeCorners reduces size, angles and orientation to
 * four offsets, which AddSprite adds to each centre. The calls go Lock, AddSprite up to the
 * granted count, then Flush, and a caller granted fewer sprites than it asked for repeats the
 * round. Colours and the texture rectangle are read at each AddSprite, fog only at Flush. The
 * default-pool buffers are rebuilt around a device reset, while the two fog shaders stay until
 * destruction.
 */
#include "engine/device/W3SpriteBatch.h"

#include <algorithm>

#include "engine/W3RotationFogBlend.h"
#include "engine/device/W3Device.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/shaders/W3ShaderTexts.h"
#include "platform/d3d9/D3DXMath.h"

// The offsets match SW3SpriteVertex: 12 bytes of position, 4 of colour and 8 of texture
// coordinates, 24 in all. W3_SPRITE_FVF describes the same layout, so one buffer serves both the
// shaders and the fixed-function path.
const D3DVERTEXELEMENT9 g_W3SpriteElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

D3DMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// TransformNormal uses the upper 3x3 part alone, so a translation in the matrix cannot shift an
// offset.
D3DXVECTOR3 Direction(const D3DXVECTOR3& v, const D3DMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

D3DXVECTOR3 Row(const D3DMATRIX& m, int row, float scale) {
  return D3DXVECTOR3(m.m[row][0] * scale, m.m[row][1] * scale, m.m[row][2] * scale);
}

}  // namespace

CW3SpriteBatch::~CW3SpriteBatch() {
  ReleaseDeviceData();
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
  if (m_pDistanceFogShader != nullptr) m_pDistanceFogShader->Release();
  if (m_pHeightFogShader != nullptr) m_pHeightFogShader->Release();
}

DWORD CW3SpriteBatch::Init(CW3Device* device, INT quads) {
  m_nQuadCapacity = std::clamp(quads, 1, W3_SPRITE_MAX_QUADS);
  m_nVertexCapacity = 4 * m_nQuadCapacity;
  m_pDevice = device;
  m_ExtraMatrix = Identity();
  m_Orientation = Identity();
  // Registration precedes the steps that can fail, so the batch is still registered after a failed
  // Init and the destructor removes it.
  device->AddResource(this);
  DWORD result = device->CreateVertexShaderFromTokens(&m_pDistanceFogShader, g_W3SpriteDistanceFogTokens,
                                                      g_W3SpriteElements);
  if (XxxFailed(result)) return result;
  result = device->CreateVertexShaderFromTokens(&m_pHeightFogShader, g_W3SpriteHeightFogTokens, g_W3SpriteElements);
  if (XxxFailed(result)) return result;
  BeginFacingCamera();
  return RestoreDeviceData();
}

DWORD CW3SpriteBatch::ReleaseDeviceData() {
  if (m_pVertexBuffer != nullptr) {
    // A lock still open at this point is closed before the buffer goes. Clearing m_pWrite and
    // m_nGranted below makes AddSprite refuse until the next Lock.
    if (m_nOpenLocks > 0) m_pVertexBuffer->Unlock();
    m_pVertexBuffer->Release();
    m_pVertexBuffer = nullptr;
  }
  if (m_pIndexBuffer != nullptr) {
    m_pIndexBuffer->Release();
    m_pIndexBuffer = nullptr;
  }
  m_nOpenLocks = 0;
  m_pWrite = nullptr;
  m_nGranted = 0;
  m_nQuadsWritten = 0;
  return XXX_OK;
}

DWORD CW3SpriteBatch::RestoreDeviceData() {
  ReleaseDeviceData();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  // A failure part of the way leaves no buffer: a lock then answers that
  // the buffer is missing rather than drawing through unfilled indices.
  HRESULT hr = d3d->CreateVertexBuffer(static_cast<UINT>(m_nVertexCapacity) * sizeof(SW3SpriteVertex),
                                       D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &m_pVertexBuffer,
                                       nullptr);
  if (FAILED(hr)) m_pVertexBuffer = nullptr;
  if (SUCCEEDED(hr)) {
    hr = d3d->CreateIndexBuffer(static_cast<UINT>(m_nQuadCapacity) * 12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                D3DPOOL_DEFAULT, &m_pIndexBuffer, nullptr);
    if (FAILED(hr)) m_pIndexBuffer = nullptr;
  }
  void* data = nullptr;
  if (SUCCEEDED(hr)) hr = m_pIndexBuffer->Lock(0, static_cast<UINT>(m_nQuadCapacity) * 12, &data, 0);
  if (SUCCEEDED(hr)) {
    WORD* index = static_cast<WORD*>(data);
    for (INT i = 0; i < m_nQuadCapacity; ++i) {
      // Quad i owns vertices 4i to 4i+3 and gets the triangles (0, 1, 3) and (0, 3, 2), which
      // share the diagonal 0-3. Quad 2 gets 8, 9, 11, 8, 11, 10. The indices count from the start
      // of a lock, not of the ring, so filling them once is enough.
      const WORD first = static_cast<WORD>(4 * i);
      *index++ = first;
      *index++ = static_cast<WORD>(first + 1);
      *index++ = static_cast<WORD>(first + 3);
      *index++ = first;
      *index++ = static_cast<WORD>(first + 3);
      *index++ = static_cast<WORD>(first + 2);
    }
    hr = m_pIndexBuffer->Unlock();
  }
  if (FAILED(hr)) {
    ReleaseDeviceData();
    return W3MapD3DError(hr);
  }
  m_nCursor = 0;
  return XXX_OK;
}

void CW3SpriteBatch::ReadView(D3DMATRIX* view) const {
  if (m_pDevice == nullptr || XxxFailed(m_pDevice->GetTransformCached(D3DTS_VIEW, view))) *view = Identity();
}

void CW3SpriteBatch::BeginFacingCamera() {
  D3DMATRIX view;
  ReadView(&view);
  // With the translation gone, the transpose of the view's rotation is its inverse, so
  // m_Orientation turns camera axes into world axes.
  view._41 = view._42 = view._43 = 0.0f;
  D3DXMatrixTranspose(static_cast<D3DXMATRIX*>(&m_Orientation), &view);
  std::fill(std::begin(m_Colours), std::end(m_Colours), 0xFFFFFFFFu);
  m_fU0 = m_fV0 = 0.0f;
  m_fU1 = m_fV1 = 1.0f;
  m_fHalfWidth = m_fHalfHeight = 1.0f;
  m_fYaw = m_fPitch = m_fRoll = 0.0f;
  m_bExtraMatrix = false;
  m_ExtraMatrix = Identity();
  ComputeCorners();
}

void CW3SpriteBatch::BeginOriented(bool keepX, bool keepY, bool keepZ) {
  D3DMATRIX view;
  ReadView(&view);
  const bool keep[3] = {keepX, keepY, keepZ};
  for (int column = 0; column < 3; ++column) {
    if (!keep[column]) continue;
    // A column of the view becomes a row of m_Orientation after the transpose. With keepY row 1 is
    // (0, 1, 0), so a sprite's height runs along the world's y axis while the other axes follow
    // the camera.
    for (int row = 0; row < 3; ++row) view.m[row][column] = row == column ? 1.0f : 0.0f;
  }
  for (int i = 0; i < 3; ++i) {
    view.m[3][i] = 0.0f;
    view.m[i][3] = 0.0f;
  }
  view.m[3][3] = 1.0f;
  D3DXMatrixTranspose(static_cast<D3DXMATRIX*>(&m_Orientation), &view);
  ComputeCorners();
}

void CW3SpriteBatch::SetSizeAndRotation(float width, float height, float roll, float yaw, float pitch) {
  m_fHalfWidth = width / 2.0f;
  m_fHalfHeight = height / 2.0f;
  m_fRoll = roll * kRadiansPerDegree;
  m_fYaw = yaw * kRadiansPerDegree;
  m_fPitch = pitch * kRadiansPerDegree;
  ComputeCorners();
}

void CW3SpriteBatch::SetHalfSize(float halfWidth, float halfHeight) {
  m_fHalfWidth = halfWidth;
  m_fHalfHeight = halfHeight;
  ComputeCorners();
}

void CW3SpriteBatch::SetPitch(float degrees) {
  m_fPitch = degrees * kRadiansPerDegree;
  ComputeCorners();
}

void CW3SpriteBatch::SetRoll(float degrees) {
  m_fRoll = degrees * kRadiansPerDegree;
  ComputeCorners();
}

void CW3SpriteBatch::SetYaw(float degrees) {
  m_fYaw = degrees * kRadiansPerDegree;
  ComputeCorners();
}

void CW3SpriteBatch::SetExtraMatrix(const D3DMATRIX* matrix, bool on) {
  m_bExtraMatrix = on;
  // Switching on with a null matrix uses the one stored last, which is the identity after
  // BeginFacingCamera. The corners are not recomputed here; Lock does that at the latest.
  if (on && matrix != nullptr) m_ExtraMatrix = *matrix;
}

void CW3SpriteBatch::SetTexRect(float u0, float v0, float u1, float v1) {
  m_fU0 = u0;
  m_fV0 = v0;
  m_fU1 = u1;
  m_fV1 = v1;
}

void CW3SpriteBatch::SetColor(D3DCOLOR colour) { std::fill(std::begin(m_Colours), std::end(m_Colours), colour); }

void CW3SpriteBatch::SetCornerColors(D3DCOLOR c0, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3) {
  m_Colours[0] = c0;
  m_Colours[1] = c1;
  m_Colours[2] = c2;
  m_Colours[3] = c3;
}

void CW3SpriteBatch::SetFog(const SW3FogParams* fog) {
  if (fog != nullptr) {
    m_Fog = *fog;
  } else {
    m_Fog.iEnabled = 0;
  }
}

// Here a is half the width axis plus half the height axis, b is their difference, and the other
// two corners are the negatives. With half sizes 2 and 1 and no rotation, a is (2, 1, 0) and b is
// (2, -1, 0), so the corners run (-2, -1), (2, -1), (-2, 1), (2, 1). Angles apply first, then the
// extra matrix, then m_Orientation.
void CW3SpriteBatch::ComputeCorners() {
  D3DXVECTOR3 a, b;
  if (m_fYaw != 0.0f || m_fPitch != 0.0f || m_fRoll != 0.0f) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationYawPitchRoll(&rotation, m_fYaw, m_fPitch, m_fRoll);
    const D3DXVECTOR3 right = Row(rotation, 0, m_fHalfWidth);
    const D3DXVECTOR3 up = Row(rotation, 1, m_fHalfHeight);
    a = D3DXVECTOR3(right.x + up.x, right.y + up.y, right.z + up.z);
    b = D3DXVECTOR3(right.x - up.x, right.y - up.y, right.z - up.z);
    if (m_bExtraMatrix) {
      a = Direction(a, m_ExtraMatrix);
      b = Direction(b, m_ExtraMatrix);
    }
  } else if (m_bExtraMatrix) {
    const D3DXVECTOR3 right = Row(m_ExtraMatrix, 0, m_fHalfWidth);
    const D3DXVECTOR3 up = Row(m_ExtraMatrix, 1, m_fHalfHeight);
    a = D3DXVECTOR3(right.x + up.x, right.y + up.y, right.z + up.z);
    b = D3DXVECTOR3(right.x - up.x, right.y - up.y, right.z - up.z);
  } else {
    a = D3DXVECTOR3(m_fHalfWidth, m_fHalfHeight, 0.0f);
    b = D3DXVECTOR3(m_fHalfWidth, -m_fHalfHeight, 0.0f);
  }
  m_Corners[0] = Direction(D3DXVECTOR3(-a.x, -a.y, -a.z), m_Orientation);
  m_Corners[1] = Direction(b, m_Orientation);
  m_Corners[2] = Direction(D3DXVECTOR3(-b.x, -b.y, -b.z), m_Orientation);
  m_Corners[3] = Direction(a, m_Orientation);
}

DWORD CW3SpriteBatch::Lock(INT quads, INT* granted, bool setIdentityWorld) {
  if (granted != nullptr) *granted = 0;
  if (m_pVertexBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  // Worked out on copies: a failed lock leaves the ring as it was.
  INT cursor = m_bResetRing ? 0 : m_nCursor;
  INT vertices = 4 * std::clamp(quads, 0, m_nQuadCapacity);
  // A request that reaches the end is cut to what is left, unless at most one quad's room remains,
  // when the ring starts over. With 40 vertices and the cursor at 32, asking for 5 quads grants 2;
  // with the cursor at 36 it wraps to 0 and grants all 5.
  if (cursor + vertices >= m_nVertexCapacity) {
    if (cursor + 4 < m_nVertexCapacity) {
      vertices = m_nVertexCapacity - cursor;
    } else {
      cursor = 0;
    }
  }
  void* data = nullptr;
  // Discard at the start hands out fresh memory while the GPU may still read the old. No-overwrite
  // promises that vertices of earlier draws stay untouched, so a lock further on has to start
  // where the last one ended.
  const HRESULT hr =
      m_pVertexBuffer->Lock(static_cast<UINT>(cursor) * sizeof(SW3SpriteVertex),
                            static_cast<UINT>(vertices) * sizeof(SW3SpriteVertex), &data,
                            cursor == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
  if (FAILED(hr)) return W3MapD3DError(hr);
  ++m_nOpenLocks;
  m_bResetRing = false;
  m_pWrite = static_cast<SW3SpriteVertex*>(data);
  m_nLockFirstVertex = cursor;
  m_nCursor = cursor + vertices;
  m_nQuadsWritten = 0;
  m_nGranted = vertices / 4;
  if (granted != nullptr) *granted = m_nGranted;
  if (setIdentityWorld) {
    const D3DMATRIX identity = Identity();
    m_pDevice->SetTransformCached(D3DTS_WORLD, &identity);
  }
  ComputeCorners();
  return W3ResultOf(hr);
}

DWORD CW3SpriteBatch::AddSprite(const D3DVECTOR& centre) {
  if (m_pWrite == nullptr || m_nQuadsWritten >= m_nGranted) return W3_E_INVALIDARG;
  // Bit 0 of the corner number picks the u side and bit 1 the v side, in step with m_Corners:
  // corner 2 gets u0 and v1.
  const float u[4] = {m_fU0, m_fU1, m_fU0, m_fU1};
  const float v[4] = {m_fV0, m_fV0, m_fV1, m_fV1};
  for (int k = 0; k < 4; ++k) {
    m_pWrite[k] = SW3SpriteVertex{centre.x + m_Corners[k].x, centre.y + m_Corners[k].y, centre.z + m_Corners[k].z,
                                  m_Colours[k], u[k], v[k]};
  }
  m_pWrite += 4;
  ++m_nQuadsWritten;
  return XXX_OK;
}

DWORD CW3SpriteBatch::Flush() {
  if (m_nOpenLocks > 0) {
    m_pWrite = nullptr;
    m_nGranted = 0;
    const HRESULT hr = m_pVertexBuffer->Unlock();
    if (FAILED(hr)) return W3MapD3DError(hr);
    --m_nOpenLocks;
  }
  if (m_nQuadsWritten == 0) return XXX_OK;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  const bool fog = m_Fog.iEnabled != 0;
  if (fog) {
    D3DMATRIX world, view, projection;
    m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
    m_pDevice->GetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection);
    D3DXMATRIX worldView, product, transposed;
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&product, &worldView, &projection);
    // The transpose puts one column of world-view-projection in each register, so constants 0 to 3
    // hold the matrix and constant 4 the fog values.
    D3DXMatrixTranspose(&transposed, &product);
    float constants[5][4] = {};
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) constants[row][column] = transposed.m[row][column];
    }
    CW3VertexShader* shader;
    if (m_Fog.bHeightMode) {
      W3HeightFogConstants(&m_Fog, &transposed, constants[4], 1.0f);
      shader = m_pHeightFogShader;
    } else {
      W3DistanceFogConstants(&m_Fog, constants[4], 1.0f);
      shader = m_pDistanceFogShader;
    }
    d3d->SetVertexShaderConstantF(0, &constants[0][0], 5);
    if (shader != nullptr) m_pDevice->SetVertexShaderPair(shader);
    // This goes into the cache, so it has to precede CommitRenderStates to count for this draw.
    m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, TRUE);
  } else {
    m_pDevice->SetFvfNoShader(W3_SPRITE_FVF);
  }
  d3d->SetStreamSource(0, m_pVertexBuffer, 0, sizeof(SW3SpriteVertex));
  d3d->SetIndices(m_pIndexBuffer);
  m_pDevice->CommitRenderStates();
  // The base vertex m_nLockFirstVertex is added to each index, so index 0 means the first vertex
  // of this lock wherever it lies in the ring. Three sprites draw 12 vertices as 6 triangles.
  const HRESULT hr = d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, m_nLockFirstVertex, 0,
                                               static_cast<UINT>(4 * m_nQuadsWritten), 0,
                                               static_cast<UINT>(2 * m_nQuadsWritten));
  // Recorded for the next commit, so later draws start without fog. If another fogged batch comes
  // first, that commit finds no difference and sends nothing.
  if (fog) m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, FALSE);
  m_nQuadsWritten = 0;
  return W3ResultOf(hr);
}
