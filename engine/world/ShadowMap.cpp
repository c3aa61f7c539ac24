/*
 * Draws shadow casters from the sun's viewpoint into a texture, then sets up the blending that
 * multiplies that texture onto the surfaces receiving the shadows. Create makes the target, and
 * Setup computes the camera, the grey and the matrix from world position to texture coordinates,
 * which BeginRender and the receivers' drawing then use. Casters are drawn between BeginRender and
 * EndRender, receivers between Apply and Unapply. Each pair keeps what it saves in members, so a
 * pair must not be nested within itself.
 */
#include "engine/world/ShadowMap.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/device/W3RenderTarget.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXMath.h"

namespace {

constexpr float kShadowNear = 1.0f;
constexpr float kShadowFar = 1000.0f;

D3DMATRIX ShadowIdentity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

// Identity matrices keep the getters usable before the first Setup. The device is only borrowed
// and must outlive the map's use of it.
CShadowMap::CShadowMap(CW3Device* device) : m_pDevice(device) {
  m_TextureMatrix = m_SavedView = m_SavedProjection = m_SavedTextureTransform = m_Projection = m_LightView =
      ShadowIdentity();
}

// The target is the one thing owned here; m_pTexture is merely the target's pointer and is not
// released separately.
CShadowMap::~CShadowMap() { delete m_pTarget; }

DWORD CShadowMap::Create(UINT width, UINT height) {
  // A null device also ends in success, so callers must ask HasTarget rather than rely on the
  // result to know whether a map exists.
  if (m_bCreated != 0 || m_pDevice == nullptr || m_pDevice->GetCaps().NumSimultaneousRTs == 0) return XXX_OK;
  const D3DFORMAT formats[2] = {D3DFMT_R5G6B5, m_pDevice->GetPresentParameters().BackBufferFormat};
  DWORD result = W3_E_INVALIDARG;
  for (D3DFORMAT format : formats) {
    auto* target = new CW3RenderTarget();
    result = target->Init(m_pDevice, width, height, format);
    // Ownership passes to m_pTarget only after a successful Init; a failed candidate is deleted
    // before the next format is tried.
    if (!XxxFailed(result)) {
      m_pTarget = target;
      m_Format = format;
      break;
    }
    delete target;
  }
  // m_bCreated stays 0 on this path, so a later Create tries both formats again.
  if (m_pTarget == nullptr) {
    m_nWidth = m_nHeight = 0;
    return result;
  }
  m_nWidth = width;
  m_nHeight = height;
  m_pTexture = m_pTarget->GetTexture();
  // The map starts without shadows.
  m_pTarget->BeginFull(0, 0, true);
  // White is the neutral value for the multiplying blend: a map nobody has drawn into leaves the
  // receivers unchanged.
  if (IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice()) d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  m_pTarget->End();
  m_bCreated = 1;
  return XXX_OK;
}

DWORD CShadowMap::Setup(float targetX, float targetY, float targetZ, float width, float height, float distance,
                        float directionX, float directionY, float directionZ, float intensity) {
  // A camera without a size or a direction would fill the matrices with
  // infinities: the last camera stays.
  const float lengthSquared = directionX * directionX + directionY * directionY + directionZ * directionZ;
  // Written as negated comparisons so that NaN sizes fail as well. A NaN distance does pass the !=
  // 0 test and is caught by isfinite, as is a squared length that overflowed. All of this runs
  // before any member changes.
  if (!(width > 0.0f) || !(height > 0.0f) || !(distance != 0.0f) || !(lengthSquared > 0.0f) ||
      !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(distance) || !std::isfinite(lengthSquared)) {
    return W3_E_INVALIDARG;
  }
  // Orthographic, left-handed.
  m_Projection = ShadowIdentity();
  m_Projection._11 = 2.0f / width;
  m_Projection._22 = 2.0f / height;
  // Maps view depth 1..1000 to 0..1: z = 1 gives 1/999 - 1/999 = 0, and z = 1000 gives 999/999 =
  // 1.
  m_Projection._33 = 1.0f / (kShadowFar - kShadowNear);
  m_Projection._43 = kShadowNear / (kShadowNear - kShadowFar);
  const D3DXVECTOR3 target(targetX, targetY, targetZ);
  // The direction is not normalised here, so its length scales the distance: (0, 2, 0) with
  // distance 100 puts the eye 200 above the target.
  const D3DXVECTOR3 eye(targetX + distance * directionX, targetY + distance * directionY,
                        targetZ + distance * directionZ);
  D3DXVECTOR3 look(target.x - eye.x, target.y - eye.y, target.z - eye.z);
  D3DXVec3Normalize(&look, &look);
  const D3DXVECTOR3 forward(0.0f, 0.0f, 1.0f);
  D3DXVECTOR3 right;
  // World z serves as the up reference. For a sun straight overhead, look is (0, -1, 0), which
  // gives right (1, 0, 0) and up (0, 0, 1), so z runs up the map.
  D3DXVec3Cross(&right, &forward, &look);
  // A sun straight along z: x is the right vector.
  if (right.x == 0.0f && right.y == 0.0f && right.z == 0.0f) right = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  D3DXVec3Normalize(&right, &right);
  D3DXVECTOR3 up;
  D3DXVec3Cross(&up, &look, &right);
  // For row vectors the axes stand in the columns, and the last row moves the eye to the origin.
  const D3DXMATRIX view(right.x, up.x, look.x, 0.0f, right.y, up.y, look.y, 0.0f, right.z, up.z, look.z, 0.0f,
                        -D3DXVec3Dot(&right, &eye), -D3DXVec3Dot(&up, &eye), -D3DXVec3Dot(&look, &eye), 1.0f);
  m_LightView = view;
  m_fIntensity = intensity;
  D3DXMATRIX viewProjection;
  D3DXMatrixMultiply(&viewProjection, &m_LightView, &m_Projection);
  D3DMATRIX bias;
  std::memcpy(&bias.m[0][0], &kShadowMapBias[0][0], sizeof bias.m);
  D3DXMATRIX textureMatrix;
  // Row vectors pass through view, projection and bias in that order. The bias halves x and y,
  // flips y and adds 0.5: projected (-1, 1) becomes texture (0, 0), and (0, 0) becomes (0.5, 0.5).
  // The projection is orthographic, so w stays 1.
  D3DXMatrixMultiply(&textureMatrix, &viewProjection, &bias);
  m_TextureMatrix = textureMatrix;
  m_pTexture = m_pTarget != nullptr ? m_pTarget->GetTexture() : nullptr;
  return XXX_OK;
}

// Setup must have run first, since its camera and intensity are loaded here. Of what this changes,
// only the view, the projection and light 0 are saved.
DWORD CShadowMap::BeginRender() {
  if (m_pTarget == nullptr) return kShadowMapNoTarget;
  CW3Device* d = m_pDevice;
  d->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  // Read before the sun's matrices go in; the other way round EndRender would restore the sun's
  // camera.
  d->GetTransformCached(D3DTS_VIEW, &m_SavedView);
  d->GetTransformCached(D3DTS_PROJECTION, &m_SavedProjection);
  d->SetTransformCached(D3DTS_VIEW, &m_LightView);
  d->SetTransformCached(D3DTS_PROJECTION, &m_Projection);
  d->SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  // Both sides of a face cast, so open or single-sided meshes throw a shadow whichever way they
  // face the sun.
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  m_pTarget->BeginFull(0, 0, true);
  IDirect3DDevice9* d3d = d->GetD3DDevice();
  d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  // The casters draw in the shadow grey: no diffuse or specular light, the
  // ambient the grey.
  std::memset(&m_SavedLight, 0, sizeof m_SavedLight);
  // The record was zeroed just before, so if the read fails EndRender does not bring back the
  // light of an earlier pass.
  d3d->GetLight(0, &m_SavedLight);
  D3DLIGHT9 grey = m_SavedLight;
  grey.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  grey.Specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  // The intensity is the brightness left in the shadow: 0.7 draws light grey, 0 black.
  grey.Ambient = D3DCOLORVALUE{m_fIntensity, m_fIntensity, m_fIntensity, 1.0f};
  d3d->SetLight(0, &grey);
  return XXX_OK;
}

DWORD CShadowMap::EndRender() {
  if (m_pTarget == nullptr) return kShadowMapNoTarget;
  CW3Device* d = m_pDevice;
  m_pTarget->End();
  d->SetTransformCached(D3DTS_VIEW, &m_SavedView);
  d->SetTransformCached(D3DTS_PROJECTION, &m_SavedProjection);
  // From here the render states get fixed values, not ones read in BeginRender; a caller that had
  // others must set them again.
  d->SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->GetD3DDevice()->SetLight(0, &m_SavedLight);
  d->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  return XXX_OK;
}

DWORD CShadowMap::Apply(DWORD stage) {
  // Direct3D 9 has eight texture stages, 0 to 7. A higher one is ignored and still reported as
  // success.
  if (m_pTarget == nullptr || stage >= 8) return XXX_OK;
  CW3Device* d = m_pDevice;
  m_dwStage = stage;
  const auto transform = static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage);
  // Saved but not replaced: the caller loads its own matrix for the stage, normally built from
  // GetTextureMatrix, and Unapply puts this one back. A second Apply before Unapply would save the
  // first one's states as the originals.
  d->GetTransformCached(transform, &m_SavedTextureTransform);
  d->GetRenderStateCached(D3DRS_SRCBLEND, &m_dwSavedSrcBlend);
  d->GetRenderStateCached(D3DRS_DESTBLEND, &m_dwSavedDestBlend);
  // The result is source x destination: a map value of 0.7 over ground of 0.5 gives 0.35, and
  // white leaves 0.5.
  d->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  d->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  d->GetSamplerStateCached(stage, D3DSAMP_ADDRESSU, &m_dwSavedAddressU);
  d->GetSamplerStateCached(stage, D3DSAMP_ADDRESSV, &m_dwSavedAddressV);
  // Without clamping, the shadow would repeat across ground lying outside the map's 0..1 range.
  d->SetSamplerStateCached(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerStateCached(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // A device reset gives the target a new texture: the one in use is read
  // from it here, never kept from before.
  m_pTexture = m_pTarget->GetTexture();
  d->GetD3DDevice()->SetTexture(stage, m_pTexture);
  m_bApplied = true;
  return XXX_OK;
}

DWORD CShadowMap::Unapply() {
  if (m_pTarget == nullptr || !m_bApplied) return XXX_OK;
  CW3Device* d = m_pDevice;
  // The stage Apply recorded, so the same one is restored without the caller passing it. The
  // m_bApplied test above makes a repeated Unapply harmless.
  const DWORD stage = m_dwStage;
  d->GetD3DDevice()->SetTexture(stage, nullptr);
  d->SetRenderStateCached(D3DRS_SRCBLEND, m_dwSavedSrcBlend);
  d->SetRenderStateCached(D3DRS_DESTBLEND, m_dwSavedDestBlend);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  d->SetTransformCached(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m_SavedTextureTransform);
  d->SetSamplerStateCached(stage, D3DSAMP_ADDRESSU, m_dwSavedAddressU);
  d->SetSamplerStateCached(stage, D3DSAMP_ADDRESSV, m_dwSavedAddressV);
  m_bApplied = false;
  return XXX_OK;
}
