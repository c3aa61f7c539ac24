/*
 * Fills small vertex and index buffers with a box, a sphere or a bell and draws them in one flat
 * colour, and keeps the buffer and orientation of a camera-facing quad. Both classes register with
 * a CW3Device, which calls ReleaseDeviceData before a Direct3D reset and RestoreDeviceData after
 * it, so neither may outlive its device. CW3DebugShape::Attach only stores and registers, and a
 * separate RestoreDeviceData builds the mesh; CW3BillboardQuad::Attach does both.
 * CW3DebugShape::Draw works on the device's shared state, so what it leaves behind matters to the
 * next drawer.
 */
#include "engine/device/W3DebugShape.h"

#include <cmath>
#include <cstring>

#include "engine/camera/W3Transform.h"
#include "engine/device/W3Device.h"

namespace {

constexpr int kRings = 8;
constexpr int kSegments = 8;
constexpr float kRingStep = 0.34906587f;     // 20 degrees of polar angle per ring
constexpr float kSegmentStep = 0.7853982f;   // 45 degrees of azimuth per segment
constexpr float kBellRadiusStep = 0.18479957f;

constexpr D3DCOLOR kBoxTop = 0xFF0000FFu;
constexpr D3DCOLOR kBoxBottom = 0xFFFF0000u;
constexpr float kBoxCorners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, 1, -1},  {-1, 1, -1},
                                     {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};
constexpr WORD kBoxTriangles[12][3] = {{0, 2, 1}, {2, 0, 3}, {1, 4, 0}, {4, 1, 5}, {3, 6, 2}, {6, 3, 7},
                                       {7, 5, 6}, {5, 7, 4}, {2, 5, 1}, {5, 2, 6}, {0, 7, 3}, {7, 0, 4}};

// The box: its vertex and triangle counts.
void FillBox(SW3LineVertex* vertices, WORD* indices, INT* vertexCount, INT* triangleCount) {
  for (int i = 0; i < 8; ++i) {
    vertices[i] = SW3LineVertex{kBoxCorners[i][0], kBoxCorners[i][1], kBoxCorners[i][2],
                                kBoxCorners[i][1] > 0 ? kBoxTop : kBoxBottom};
  }
  std::memcpy(indices, kBoxTriangles, sizeof(kBoxTriangles));
  *vertexCount = 8;
  *triangleCount = 12;
}

// Eight rings of eight vertices from the top down, closed at the top by a
// fan; the bell narrows its rings more slowly than the sphere.
void FillRings(bool bell, SW3LineVertex* vertices, WORD* indices, INT* vertexCount, INT* triangleCount) {
  for (int r = 0; r < kRings; ++r) {
    // Ring 0 lies at 20 degrees with height 1.940, ring 7 at 160 degrees with height 0.060; the
    // sphere's radius is 0.342 at both. The added 1 stands the shape on its origin, while the box
    // is centred on it. The bell has the same heights, but its radius grows from 0.184 to 0.996.
    const float polar = static_cast<float>(r + 1) * kRingStep;
    const float radius = bell ? std::sin(static_cast<float>(r + 1) * kBellRadiusStep) : std::sin(polar);
    const float height = std::cos(polar) + 1.0f;
    // The unsigned sum wraps: ring 0 gets 0xFF000100, ring 1 0xFF2000E0 and ring 7 0xFFE00020, so
    // alpha stays 0xFF. A ninth ring would come out as 0.
    const D3DCOLOR colour = static_cast<DWORD>(r) * 0x1FFFE0u - 0xFFFF00u;
    for (int j = 0; j < kSegments; ++j) {
      const float azimuth = static_cast<float>(j) * kSegmentStep;
      vertices[r * kSegments + j] =
          SW3LineVertex{std::sin(azimuth) * radius, height, std::cos(azimuth) * radius, colour};
    }
  }
  WORD* out = indices;
  auto triangle = [&out](int a, int b, int c) {
    *out++ = static_cast<WORD>(a);
    *out++ = static_cast<WORD>(b);
    *out++ = static_cast<WORD>(c);
  };
  // Seven bands of 16 triangles, two for each segment. The last segment stands outside the inner
  // loop because it joins vertex 7 back to vertex 0: for r = 0 it gives (7, 0, 8) and (8, 15, 7).
  // With the seven of the top fan that makes 119 triangles, 357 of the 396 indices the buffer
  // holds.
  for (int r = 0; r + 1 < kRings; ++r) {
    const int a = kSegments * r;
    const int b = kSegments * (r + 1);
    for (int j = 0; j + 1 < kSegments; ++j) {
      triangle(a + j, a + j + 1, b + j + 1);
      triangle(b + j + 1, b + j, a + j);
    }
    triangle(a + kSegments - 1, a, b);
    triangle(b, b + kSegments - 1, a + kSegments - 1);
  }
  for (int j = 0; j + 1 < kSegments; ++j) triangle(0, j + 1, j);
  *vertexCount = kRings * kSegments;
  *triangleCount = static_cast<INT>((out - indices) / 3);
}

void SetIdentity(D3DXMATRIX* m) { D3DXMatrixIdentity(m); }

}  // namespace

// ---------------------------------------------------------------------------
// Debug shapes

CW3DebugShape::~CW3DebugShape() {
  ReleaseDeviceData();
  if (m_bRegistered) m_pDevice->RemoveResource(this);
  m_bRegistered = false;
}

void CW3DebugShape::Attach(CW3Device* device, INT kind) {
  // Attaching again leaves the old device's list first, so the shape is linked into one list at a
  // time. A null device just detaches.
  if (m_bRegistered) {
    ReleaseDeviceData();
    m_pDevice->RemoveResource(this);
  }
  m_pDevice = device;
  m_nKind = kind;
  m_bRegistered = device != nullptr;
  if (device != nullptr) device->AddResource(this);
}

DWORD CW3DebugShape::ReleaseDeviceData() {
  if (m_pVertexBuffer != nullptr) m_pVertexBuffer->Release();
  if (m_pIndexBuffer != nullptr) m_pIndexBuffer->Release();
  m_pVertexBuffer = nullptr;
  m_pIndexBuffer = nullptr;
  m_nVertexCount = 0;
  m_nTriangleCount = 0;
  return XXX_OK;
}

DWORD CW3DebugShape::RestoreDeviceData() {
  // Frees what an earlier call made, so a repeated restore leaks nothing and a failed one leaves
  // the shape empty.
  ReleaseDeviceData();
  if (m_nKind != W3_SHAPE_SPHERE && m_nKind != W3_SHAPE_BELL && m_nKind != W3_SHAPE_BOX) return W3_E_INVALIDARG;
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_INVALIDARG;
  HRESULT hr = d3d->CreateVertexBuffer(kVertexBytes, D3DUSAGE_WRITEONLY, W3_LINE_FVF, D3DPOOL_DEFAULT,
                                       &m_pVertexBuffer, nullptr);
  if (SUCCEEDED(hr)) {
    hr = d3d->CreateIndexBuffer(kIndexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_pIndexBuffer,
                                nullptr);
  }
  void* vertexData = nullptr;
  void* indexData = nullptr;
  if (SUCCEEDED(hr)) hr = m_pVertexBuffer->Lock(0, 0, &vertexData, 0);
  if (SUCCEEDED(hr)) {
    hr = m_pIndexBuffer->Lock(0, 0, &indexData, 0);
    // The vertex buffer is already locked here and has to be unlocked before it is released below.
    if (FAILED(hr)) m_pVertexBuffer->Unlock();
  }
  if (FAILED(hr)) {
    ReleaseDeviceData();
    return W3MapD3DError(hr);
  }
  // The arrays are as large as the buffers and start zeroed, so the whole copy below is defined
  // even for the box, which fills only 8 vertices and 36 indices.
  SW3LineVertex vertices[kVertexBytes / sizeof(SW3LineVertex)] = {};
  WORD indices[kIndexBytes / sizeof(WORD)] = {};
  INT vertexCount = 0, triangleCount = 0;
  if (m_nKind == W3_SHAPE_BOX) {
    FillBox(vertices, indices, &vertexCount, &triangleCount);
  } else {
    FillRings(m_nKind == W3_SHAPE_BELL, vertices, indices, &vertexCount, &triangleCount);
  }
  std::memcpy(vertexData, vertices, sizeof(vertices));
  std::memcpy(indexData, indices, sizeof(indices));
  // Both buffers are unlocked before either result is looked at, so a failure of the first does
  // not leave the second locked.
  const HRESULT vertexUnlock = m_pVertexBuffer->Unlock();
  const HRESULT indexUnlock = m_pIndexBuffer->Unlock();
  if (FAILED(vertexUnlock) || FAILED(indexUnlock)) {
    ReleaseDeviceData();
    return W3MapD3DError(FAILED(vertexUnlock) ? vertexUnlock : indexUnlock);
  }
  // The counts are set last; until then Draw sees no triangles and returns.
  m_nVertexCount = vertexCount;
  m_nTriangleCount = triangleCount;
  return XXX_OK;
}

DWORD CW3DebugShape::Draw(const D3DMATRIX* world, D3DCOLOR colour) {
  if (m_pVertexBuffer == nullptr || m_pIndexBuffer == nullptr || m_nTriangleCount == 0 || world == nullptr) {
    return XXX_OK;
  }
  // Only the world matrix comes back from a saved copy. Lighting, texture factor and stage 0 are
  // set to fixed values at the end, and stage 0 is left without a texture, so a caller that needs
  // other values must set them again.
  D3DMATRIX kept;
  m_pDevice->GetTransformCached(D3DTS_WORLD, &kept);
  m_pDevice->SetTransformCached(D3DTS_WORLD, world);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_TEXTUREFACTOR, colour);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  m_pDevice->SetTexture(0, nullptr, 0);

  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  d3d->SetStreamSource(0, m_pVertexBuffer, 0, sizeof(SW3LineVertex));
  m_pDevice->SetFvfNoShader(W3_LINE_FVF);
  d3d->SetIndices(m_pIndexBuffer);
  m_pDevice->CommitRenderStates();
  d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(m_nVertexCount), 0,
                            static_cast<UINT>(m_nTriangleCount));

  m_pDevice->SetTransformCached(D3DTS_WORLD, &kept);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_TEXTUREFACTOR, 0);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  return XXX_OK;
}

DWORD CW3DebugShape::DrawAt(const D3DXVECTOR3* position, const D3DXVECTOR3* scale, const D3DXVECTOR3* rotation,
                            D3DCOLOR colour) {
  D3DXMATRIX world;
  // W3MakeTransform takes rotation, position, scale, another order than this method's own. All
  // three are pointers to the same type, so the compiler would not notice a swap.
  W3MakeTransform(&world, rotation, position, scale);
  return Draw(&world, colour);
}

// ---------------------------------------------------------------------------
// Camera-facing quad

CW3BillboardQuad::CW3BillboardQuad()
    : m_Corners{D3DXVECTOR3(-1, -1, 0), D3DXVECTOR3(1, -1, 0), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(-1, 1, 0)},
      m_TexCoords{{0, 1}, {1, 1}, {1, 0}, {0, 0}} {
  // Gives GetOrientation a usable matrix before the first FaceCamera.
  SetIdentity(&m_Orientation);
}

CW3BillboardQuad::~CW3BillboardQuad() {
  ReleaseDeviceData();
  if (m_bRegistered) m_pDevice->RemoveResource(this);
  m_bRegistered = false;
}

DWORD CW3BillboardQuad::Attach(CW3Device* device) {
  if (device == nullptr) return W3_E_INVALIDARG;
  if (m_bRegistered) {
    ReleaseDeviceData();
    m_pDevice->RemoveResource(this);
  }
  m_pDevice = device;
  // Registered before the buffer is made, so if that fails the quad stays in the list and the next
  // device reset tries again.
  device->AddResource(this);
  m_bRegistered = true;
  return RestoreDeviceData();
}

DWORD CW3BillboardQuad::ReleaseDeviceData() {
  if (m_pVertexBuffer != nullptr) m_pVertexBuffer->Release();
  m_pVertexBuffer = nullptr;
  return XXX_OK;
}

DWORD CW3BillboardQuad::RestoreDeviceData() {
  ReleaseDeviceData();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_INVALIDARG;
  m_nCursor = 0;
  const HRESULT hr = d3d->CreateVertexBuffer(kCapacity * sizeof(SW3BillboardVertex),
                                             D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, W3_BILLBOARD_FVF,
                                             D3DPOOL_DEFAULT, &m_pVertexBuffer, nullptr);
  if (FAILED(hr)) {
    m_pVertexBuffer = nullptr;
    return W3MapD3DError(hr);
  }
  return XXX_OK;
}

void CW3BillboardQuad::FaceCamera() {
  if (m_pDevice == nullptr) return;
  D3DXMATRIX view;
  m_pDevice->GetTransformCached(D3DTS_VIEW, &view);
  // The transpose of a pure rotation is its inverse, so the rows become the camera's axes in world
  // space. The view's translation lands in the fourth column, which the loop clears together with
  // the fourth row.
  D3DXMatrixTranspose(&m_Orientation, &view);
  for (int i = 0; i < 4; ++i) {
    m_Orientation.m[3][i] = 0.0f;
    m_Orientation.m[i][3] = 0.0f;
  }
  m_Orientation.m[3][3] = 1.0f;
}
