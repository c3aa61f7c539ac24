/*
 * Draws the recent stretch of the effect's target strip as a textured triangle strip, two vertices
 * to a point. Render picks the points around the time window, computes each pair and writes it
 * into the layer's own vertex buffer, drawing whenever the locked range is full. That buffer is
 * made by OnDeviceReset, which Attach also calls, and dropped by OnDeviceLost. Without it Render
 * draws nothing.
 */
#include "particles/layers/TrackedPathLayer.h"

#include <algorithm>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"

namespace {

// Rows are addressed by position through ETrackedPathParam, so the table and the enum have to
// change together. The four rows of each colour must stay in the order A, R, G, B.
const SLayerParameterInfo kTrackedPathLayerParameters[] = {
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"MapLength", 100.0f, false},
    {"EScale", 1.0f, false},
    {"EAngle", 0.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"Scale", 1.0f, false},
    {"Angle", 0.0f, false},
    {"ColorA", 1.0f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
};
static_assert(std::size(kTrackedPathLayerParameters) == 19);

enum ETrackedPathParam {
  TP_MAP_LENGTH = 5,
  TP_ESCALE = 6,
  TP_EANGLE = 7,
  TP_ECOLOR_A = 8,
  TP_SCALE = 12,
  TP_ANGLE = 13,
  TP_COLOR_A = 14,
  TP_TEXTURE = 18,
};

// A point needs two vertices, one for each edge of the ribbon. The buffer's 512 vertices therefore
// hold 256 points.
constexpr UINT kRibbonPointBytes = 2 * sizeof(SPathVertex);

}  // namespace

std::span<const SLayerParameterInfo> TrackedPathLayerParameters() { return kTrackedPathLayerParameters; }

CParticleLayer_TrackedPathLayer::CParticleLayer_TrackedPathLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, TrackedPathLayerParameters(), kTrackedPathLayerTag, TP_TEXTURE) {}

// A virtual call in a destructor runs this class's own version, which is the one that frees the
// buffer.
CParticleLayer_TrackedPathLayer::~CParticleLayer_TrackedPathLayer() { OnDeviceLost(); }

// Clearing the pointer makes repeated calls harmless and tells Render that there is nothing to
// draw with.
void CParticleLayer_TrackedPathLayer::OnDeviceLost() {
  if (m_pBuffer != nullptr) m_pBuffer->Free();
  m_pBuffer = nullptr;
}

// Without a device this succeeds and leaves no buffer. On a failed allocation the pointer is
// cleared, so whatever the call left in it is not used.
DWORD CParticleLayer_TrackedPathLayer::OnDeviceReset() {
  OnDeviceLost();
  if (m_pDevice == nullptr) return XXX_OK;
  const DWORD result = m_pDevice->AllocVertexRange(kTrackedPathBufferBytes, kTrackedPathUsage, kPathLayerFvf,
                                                   D3DPOOL_DEFAULT, sizeof(SPathVertex), &m_pBuffer);
  if (XxxFailed(result)) {
    m_pBuffer = nullptr;
    return result;
  }
  return XXX_OK;
}

// The old buffer goes before the base takes the new device, and the new one is made only
// afterwards, since OnDeviceReset allocates from m_pDevice. Attach returns nothing, so the result
// is kept for GetAttachResult.
void CParticleLayer_TrackedPathLayer::Attach(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch,
                                             CResourceSource* pLoader, CResourceSource* pModel) {
  OnDeviceLost();
  CParticleSpriteLayer::Attach(pDevice, pSpriteBatch, pLoader, pModel);
  m_dwAttachResult = OnDeviceReset();
}

void CParticleLayer_TrackedPathLayer::ReleaseResources() {
  OnDeviceLost();
  CParticleSpriteLayer::ReleaseResources();
}

void CParticleLayer_TrackedPathLayer::Render(INT time, bool /*useTrack*/, D3DCOLOR /*colour*/, float brightness,
                                             float opacity) {
  if (IsGroundPass() || m_lPlayMode == PARTICLE_PLAY_UNLIMITED) return;
  const CW3LineStrip* strip = m_pTargetObject;
  if (m_pDevice == nullptr || m_Params.empty() || m_pBuffer == nullptr || strip == nullptr) return;
  // The value serves only as a test that the layer is running; the window below is measured from
  // time itself.
  const float f = GetTimeValue(static_cast<DWORD>(time));
  if (f < 0.0f) return;
  const long long a = time;
  const long long M = std::max<LONG>(10, ParticleTruncated(GetParam(TP_MAP_LENGTH, 0.0f, 0)));
  const long long end = std::min<long long>(a, m_nLength);
  const long long start = std::max<long long>(a - M, 0);
  const UINT count = strip->GetCount();
  // Needed before count - 1, which would wrap round for an empty strip.
  if (count == 0) return;
  // Finds the last point before the window, so the ribbon reaches its edge. With keys 0, 50, 100,
  // 150, time 120 and a window of 60, start is 60 and d is the point at 50. The search for i then
  // stops at 150, the first key not below 120. If no key reaches start, d stays the last point and
  // nothing is drawn.
  UINT d = count - 1;
  for (UINT k = 1; k < count; ++k) {
    if (strip->GetPoint(k).nKey >= start) {
      d = k - 1;
      break;
    }
  }
  UINT i = count - 1;
  for (UINT k = d + 1; k < count; ++k) {
    if (strip->GetPoint(k).nKey >= end) {
      i = k;
      break;
    }
  }
  if (i < d || i - d + 1 < 2) return;

  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  // The outermost points may lie outside the window, where the texture coordinate leaves 0 to 1.
  // Clamping repeats the edge there instead of starting the picture again.
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, 0);
  m_pDevice->SetFvfNoShader(kPathLayerFvf);

  const float length = static_cast<float>(m_nLength);
  const float window = static_cast<float>(M);
  SPathVertex* out = nullptr;
  UINT room = 0;  // points the open range holds
  UINT written = 0;
  UINT byteOffset = 0;
  bool open = false;
  // Closes the lock before drawing from it. One pair alone makes no triangle; 256 points give 510.
  auto drawRange = [&]() {
    m_pBuffer->Unlock();
    open = false;
    if (written >= 2) {
      m_pBuffer->SetStream(0);
      m_pDevice->CommitRenderStates();
      m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, byteOffset / sizeof(SPathVertex), 2 * written - 2);
    }
  };
  for (UINT p = d; p <= i; ++p) {
    if (!open) {
      const UINT points = i - p + 1;
      // Asks for no more than the whole buffer. What is granted may be less still, so room is
      // taken from granted.
      const UINT asked = static_cast<UINT>(
          std::min<unsigned long long>(static_cast<unsigned long long>(points) * kRibbonPointBytes, kTrackedPathBufferBytes));
      void* data = nullptr;
      UINT granted = 0;
      if (XxxFailed(m_pBuffer->Lock(0, asked, &data, &byteOffset, true, &granted))) break;
      open = true;
      // At least two points must fit. With room for one, each batch would be full at once, step
      // back to the same point and never get on.
      if (granted / sizeof(SPathVertex) < 4) {
        written = 0;
        drawRange();
        break;
      }
      out = static_cast<SPathVertex*>(data);
      room = granted / kRibbonPointBytes;
      written = 0;
    }
    const SW3PathPoint& point = strip->GetPoint(p);
    const float tf = m_nLength != 0 ? static_cast<float>(point.nKey) / length : 0.0f;
    const float eAngle = GetParam(TP_EANGLE, tf, 0);
    const float eScale = GetParam(TP_ESCALE, tf, 0);
    float eColour[4];
    for (int k = 0; k < 4; ++k) eColour[k] = GetParam(TP_ECOLOR_A + k, tf, 0);
    if (m_bDeathWithFade != 0 && m_pEffect != nullptr) eColour[0] *= m_pEffect->GetDrawSettings().fFade;
    for (float& c : eColour) c = ParticleNotNegative(c);
    // Age as a part of the window: a point at key 90 seen at time 120 with a window of 60 gives
    // 0.5. It can fall below 0 for the newest point and exceed 1 for the oldest.
    const float F = static_cast<float>(a - point.nKey) / window;
    const float angle = GetParam(TP_ANGLE, F, 0);
    const float scale = GetParam(TP_SCALE, F, 0);
    float pColour[4];
    for (int k = 0; k < 4; ++k) pColour[k] = ParticleNotNegative(GetParam(TP_COLOR_A + k, F, 0));
    const float width = scale * eScale;
    const float theta = angle + eAngle;
    const D3DCOLOR colour = ParticleSpriteColour(pColour[0] * eColour[0] * opacity,
                                                 std::min(pColour[1] * eColour[1], 1.0f) * brightness,
                                                 std::min(pColour[2] * eColour[2], 1.0f) * brightness,
                                                 std::min(pColour[3] * eColour[3], 1.0f) * brightness);
    const D3DXVECTOR3& v = point.vDirection;
    // A horizontal vector at right angles to the direction. Together with up it spans the plane
    // across the path, so theta turns the ribbon about its direction: 0 lays the edge along up, a
    // quarter turn along side.
    D3DXVECTOR3 side(v.z, 0.0f, -v.x);
    D3DXVec3Normalize(&side, &side);
    D3DXVECTOR3 up;
    D3DXVec3Cross(&up, &v, &side);
    // The offset is added on one edge and taken off on the other, so the ribbon is twice width
    // across.
    const D3DXVECTOR3 offset = (up * std::cos(theta) + side * std::sin(theta)) * width;
    const D3DXVECTOR3 left = point.vPosition + offset;
    const D3DXVECTOR3 right = point.vPosition - offset;
    // The texture runs along the trail from 0 at the old end of the window to 1 at the present,
    // and across it from edge to edge.
    out[2 * written] = {left.x, left.y, left.z, colour, 1.0f - F, 0.0f};
    out[2 * written + 1] = {right.x, right.y, right.z, colour, 1.0f - F, 1.0f};
    ++written;
    if (written == room) {
      // At least two points were written, so p is above d and cannot wrap. The loop's ++p brings
      // the same point back. After the last point there is no step back, and the loop ends.
      drawRange();
      // The next batch starts again with this point: no gap.
      if (p < i) --p;
    }
  }
  // Draws the last batch when it did not fill its range, and releases the lock.
  if (open) drawRange();

  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
}
