#include "particles/layers/ThunderLayer.h"

#include <algorithm>
#include <cmath>

#include "core/errors/XxxLog.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/layers/GroundLayer.h"
#include "particles/layers/PathLayer.h"

namespace {

const SLayerParameterInfo kThunderLayerParameters[] = {
    {"EControlName", 0.0f, true},
    {"EUseCtrlScale", 1.0f, false},
    {"EUseCtrlRotation", 1.0f, false},
    {"EUseCtrlTranslation", 1.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"EUseDummyScale", 1.0f, false},
    {"EUseDummyRotation", 0.0f, false},
    {"EUseDummyTranslation", 0.0f, false},
    {"EFollowDummy", 0.0f, false},
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"TurnToCamera", 1.0f, false},
    {"TransPosX", 0.0f, false},
    {"TransPosY", 0.0f, false},
    {"TransPosZ", 0.0f, false},
    {"TransRotX", 0.0f, false},
    {"TransRotY", 0.0f, false},
    {"TransRotZ", 0.0f, false},
    {"TransScaleX", 1.0f, false},
    {"TransScaleY", 1.0f, false},
    {"TransScaleZ", 1.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"PathX", 0.0f, false},
    {"PathY", 0.0f, false},
    {"PathZ", 0.0f, false},
    {"MapLength", 5.0f, false},
    {"MapOffset", 0.0f, false},
    {"SegmentNum", 20.0f, false},
    {"Width", 1.0f, false},
    {"WidthDiff", 0.1f, false},
    {"HeightDiff", 0.1f, false},
    {"BoreTime", 20.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ColorA", 1.0f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
};
static_assert(std::size(kThunderLayerParameters) == 46);

enum EThunderParam {
  TL_CONTROL_NAME = 0,
  TL_TURN_TO_CAMERA = 13,
  TL_TRANS_POS_X = 14,
  TL_TRANS_ROT_X = 17,
  TL_TRANS_SCALE_X = 20,
  TL_EPOS_X = 23,
  TL_PATH_X = 26,
  TL_MAP_LENGTH = 29,
  TL_MAP_OFFSET = 30,
  TL_SEGMENT_NUM = 31,
  TL_WIDTH = 32,
  TL_WIDTH_DIFF = 33,
  TL_HEIGHT_DIFF = 34,
  TL_BORE_TIME = 35,
  TL_ECOLOR_A = 36,
  TL_COLOR_A = 40,
  TL_TEXTURE = 44,
  TL_MAP_HDIV = 45,
};

const SLayerParameterInfo kTrackedThunderLayerParameters[] = {
    {"EUseWorldRotation", 0.0f, false},
    {"Width", 1.0f, false},
    {"SegmentDist", 0.5f, false},
    {"SegmentMapLength", 0.5f, false},
    {"MapOffset", 0.0f, false},
    {"WidthDiff", 0.2f, false},
    {"HeightDiff", 0.02f, false},
    {"BoreTime", 20.0f, false},
    {"GColorA", 1.0f, false},
    {"GColorR", 1.0f, false},
    {"GColorG", 1.0f, false},
    {"GColorB", 1.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ColorA", 1.0f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
};
static_assert(std::size(kTrackedThunderLayerParameters) == 22);

enum ETrackedThunderParam {
  TT_WIDTH = 1,
  TT_SEGMENT_DIST = 2,
  TT_SEGMENT_MAP_LENGTH = 3,
  TT_MAP_OFFSET = 4,
  TT_WIDTH_DIFF = 5,
  TT_HEIGHT_DIFF = 6,
  TT_BORE_TIME = 7,
  TT_GCOLOR_A = 8,
  TT_ECOLOR_A = 12,
  TT_COLOR_A = 16,
  TT_TEXTURE = 20,
  TT_MAP_HDIV = 21,
};

// Below 4 / 255 a bolt is not seen.
constexpr float kThunderLeastAlpha = 0.015686275f;

float Rnd(LONG key) { return g_ParticleRandomTable.Get(key, true); }

// The camera's right axis: the view transform's first column.
D3DXVECTOR3 CameraRight(CW3Device* device) {
  D3DMATRIX view;
  device->GetTransformCached(D3DTS_VIEW, &view);
  return D3DXVECTOR3(view._11, view._21, view._31);
}

void BeginThunderStates(CW3Device* device, CParticleSpriteLayer* layer) {
  device->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  layer->BeginBlend();
  device->SetTexture(0, layer->GetTexture(), 0);
  device->SetFvfNoShader(kThunderLayerFvf);
}

void EndThunderStates(CW3Device* device, CParticleSpriteLayer* layer) {
  device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  layer->EndBlend();
}

// A factor limited to 0..1.
float Unit(float value) { return std::min(value, 1.0f); }

}  // namespace

std::span<const SLayerParameterInfo> ThunderLayerParameters() { return kThunderLayerParameters; }

std::span<const SLayerParameterInfo> TrackedThunderLayerParameters() { return kTrackedThunderLayerParameters; }

LONG ThunderShakeTime(INT time, LONG bore) {
  const LONG b = std::max<LONG>(1, bore);
  return (time / b) * b;
}

void ThunderColumn(LONG n, INT time, float* u0, float* u1) {
  if (n < 2) {
    *u0 = 0.0f;
    *u1 = 1.0f;
    return;
  }
  const DWORD k = static_cast<DWORD>(ParticleTruncated((Rnd(time) + 1.0f) * 1024.0f));
  const float column = static_cast<float>(k % static_cast<DWORD>(n));
  *u0 = column / static_cast<float>(n);
  *u1 = *u0 + 1.0f / static_cast<float>(n);
}

// ----------------------------------------------------------------------------
// Thunder layer

CParticleLayer_ThunderLayer::CParticleLayer_ThunderLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, ThunderLayerParameters(), kThunderLayerTag, TL_TEXTURE) {}

CParticleLayer_ThunderLayer::~CParticleLayer_ThunderLayer() { DropBuffer(); }

void CParticleLayer_ThunderLayer::DropBuffer() {
  delete m_pBuffer;
  m_pBuffer = nullptr;
  m_nPoints = 0;
}

void CParticleLayer_ThunderLayer::ReleaseResources() {
  DropBuffer();
  CParticleSpriteLayer::ReleaseResources();
}

void CParticleLayer_ThunderLayer::OnCompiled() {
  DropBuffer();
  if (m_Params.empty()) return;
  const float segments = GetParam(TL_SEGMENT_NUM, 0.0f, 0);
  UINT points = 2;
  if (!(segments < 1.0f)) {
    if (!(segments < static_cast<float>(kThunderMaxSegments + 1))) {
      NoteCut("8191 segments");
      return;
    }
    points = static_cast<UINT>(ParticleTruncated(segments)) + 1;
  }
  if (m_pDevice == nullptr) return;
  auto* buffer = new CLayerVertexBuffer;
  if (XxxFailed(buffer->Init(m_pDevice, sizeof(SPathVertex), 2 * points, kThunderLayerFvf))) {
    delete buffer;
    return;
  }
  m_pBuffer = buffer;
  m_nPoints = points;
}

void CParticleLayer_ThunderLayer::Render(INT tm, bool /*useTrack*/, D3DCOLOR /*colour*/, float brightness,
                                         float opacity) {
  if (IsGroundPass() || !(opacity >= kThunderLeastAlpha)) return;
  if (m_pDevice == nullptr || m_Params.empty() || m_pBuffer == nullptr || m_nPoints < 2) return;
  if (m_bDeathWithLast != 0 && IsPastStopTime(tm)) return;
  D3DXMATRIX dummy;
  const bool haveDummy = m_pEffect != nullptr && m_pEffect->GetSelectedDummy() >= 0 && GetDummyMatrix(0, &dummy);
  const float g = GetTimeValue(static_cast<DWORD>(tm));
  if (g < 0.0f) return;
  const D3DXVECTOR3 right = CameraRight(m_pDevice);
  const bool turn = GetParam(TL_TURN_TO_CAMERA, 0.0f, 0) != 0.0f;
  const LONG tq = ThunderShakeTime(tm, ParticleTruncated(GetParam(TL_BORE_TIME, 0.0f, 0)));

  float layerColour[4];
  for (int k = 0; k < 4; ++k) layerColour[k] = GetParam(TL_ECOLOR_A + k, g, tm);
  if (m_bDeathWithFade != 0 && m_pEffect != nullptr) layerColour[0] *= m_pEffect->GetDrawSettings().fFade;
  if (!(layerColour[0] >= kThunderLeastAlpha)) return;
  for (int k = 1; k < 4; ++k) layerColour[k] = ParticleNotNegative(layerColour[k]);

  float u0 = 0.0f;
  float u1 = 1.0f;
  ThunderColumn(ParticleTruncated(GetParam(TL_MAP_HDIV, 0.0f, 0)), tm, &u0, &u1);

  const D3DXVECTOR3 offset = GetParam3(TL_EPOS_X, g, tm);
  const float uq = m_nLength != 0 ? static_cast<float>(tq) / static_cast<float>(m_nLength) : 0.0f;
  const float mapLength = GetParam(TL_MAP_LENGTH, g, tm);
  const float mapOffset = GetParam(TL_MAP_OFFSET, uq, tq);
  const float widthDiff = GetParam(TL_WIDTH_DIFF, g, tm);
  const float heightDiff = GetParam(TL_HEIGHT_DIFF, g, tm);

  const D3DXVECTOR3 rotation = GetParam3(TL_TRANS_ROT_X, g, tm);
  const D3DXVECTOR3 position = GetParam3(TL_TRANS_POS_X, g, tm);
  const D3DXVECTOR3 scale = GetParam3(TL_TRANS_SCALE_X, g, tm);
  D3DXMATRIX M;
  W3MakeTransform(&M, &rotation, &position, &scale);
  if (haveDummy) D3DXMatrixMultiply(&M, &M, &dummy);
  D3DXMATRIX control;
  if (FindControl(GetTextParam(TL_CONTROL_NAME)) != -1 && GetControlMatrix(0, &control)) {
    D3DXMatrixMultiply(&M, &M, &control);
  }
  if (m_pPlacement != nullptr) D3DXMatrixMultiply(&M, &M, m_pPlacement);
  D3DMATRIX world;
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  D3DXMATRIX placed;
  D3DXMatrixMultiply(&placed, &M, static_cast<const D3DXMATRIX*>(&world));
  m_pDevice->SetTransformCached(D3DTS_WORLD, &placed);

  const UINT P = m_nPoints;
  void* data = nullptr;
  UINT granted = 0;
  if (XxxFailed(m_pBuffer->Lock(2 * P, &data, &granted, TRUE)) || granted < 2 * P) {
    if (data != nullptr) m_pBuffer->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, 0);
    m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
    return;
  }
  SPathVertex* out = static_cast<SPathVertex*>(data);
  const float step = 1.0f / static_cast<float>(P - 1);
  float s = 0.0f;
  D3DXVECTOR3 previous(0.0f, 0.0f, 0.0f);
  for (UINT i = 0; i < P; ++i, s += step) {
    const float r1 = Rnd(tq);
    const float r2 = Rnd(tq);
    const float r3 = Rnd(tq);
    const float p = r3 * heightDiff + s;
    const D3DXVECTOR3 Q = GetParam3(TL_PATH_X, p, tq) + offset;
    D3DXVECTOR3 side = right;
    if (!turn) {
      D3DXVECTOR3 D;
      if (i == 0) {
        const D3DXVECTOR3 ahead = GetParam3(TL_PATH_X, p + 0.1f, tq);
        D = ahead - GetParam3(TL_PATH_X, p, tq);
      } else {
        D = Q - previous;
      }
      const float length = ParticleFastLength(D3DXVec3Dot(&D, &D));
      side = length != 0.0f ? D3DXVECTOR3(D.y / length, -D.x / length, D.z / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    previous = Q;
    const float w = GetParam(TL_WIDTH, s, tm);
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = ParticleNotNegative(GetParam(TL_COLOR_A + k, s, tm));
    const D3DCOLOR packed = ParticlePackChannels(Unit(c[0] * layerColour[0] * opacity) * 255.0f,
                                                 Unit(c[1] * layerColour[1] * brightness) * 255.0f,
                                                 Unit(c[2] * layerColour[2] * brightness) * 255.0f,
                                                 Unit(c[3] * layerColour[3] * brightness) * 255.0f);
    const float v = s * mapLength + mapOffset;
    const float w1 = r1 * widthDiff + w;
    const float w2 = r2 * widthDiff + w;
    const D3DXVECTOR3 a = Q + side * w1;
    const D3DXVECTOR3 b = Q - side * w2;
    out[2 * i] = {a.x, a.y, a.z, packed, u0, v};
    out[2 * i + 1] = {b.x, b.y, b.z, packed, u1, v};
  }
  BeginThunderStates(m_pDevice, this);
  m_pBuffer->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, 2 * P - 2);
  EndThunderStates(m_pDevice, this);
  m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
}

// ----------------------------------------------------------------------------
// Tracked thunder layer

CParticleLayer_TrackedThunderLayer::CParticleLayer_TrackedThunderLayer(CParticleEffect* pEffect,
                                                                       const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, TrackedThunderLayerParameters(), kThunderLayerTag, TT_TEXTURE) {}

CParticleLayer_TrackedThunderLayer::~CParticleLayer_TrackedThunderLayer() { DropBuffer(); }

void CParticleLayer_TrackedThunderLayer::DropBuffer() {
  delete m_pBuffer;
  m_pBuffer = nullptr;
  m_nPoints = 0;
}

void CParticleLayer_TrackedThunderLayer::ReleaseResources() {
  DropBuffer();
  CParticleSpriteLayer::ReleaseResources();
}

void CParticleLayer_TrackedThunderLayer::OnCompiled() {
  DropBuffer();
  if (m_pDevice == nullptr) return;
  auto* buffer = new CLayerVertexBuffer;
  if (XxxFailed(buffer->Init(m_pDevice, sizeof(SPathVertex), 2 * kTrackedThunderPairs, kThunderLayerFvf))) {
    delete buffer;
    return;
  }
  m_pBuffer = buffer;
  m_nPoints = kTrackedThunderPairs;
}

void CParticleLayer_TrackedThunderLayer::Render(INT tm, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                                float opacity) {
  if (IsGroundPass() || !(opacity >= kThunderLeastAlpha)) return;
  if (m_pDevice == nullptr || m_Params.empty() || m_pBuffer == nullptr || m_nPoints < 2 || !useTrack) return;
  const CW3LineStrip* strip = m_pTargetObject;
  if (strip == nullptr || strip->GetCount() < 2) return;

  const D3DXVECTOR3 right = CameraRight(m_pDevice);
  const LONG tq = ThunderShakeTime(tm, ParticleTruncated(GetParam(TT_BORE_TIME, 0.0f, 0)));
  float u0 = 0.0f;
  float u1 = 1.0f;
  ThunderColumn(ParticleTruncated(GetParam(TT_MAP_HDIV, 0.0f, 0)), tm, &u0, &u1);

  BeginThunderStates(m_pDevice, this);
  const float t = static_cast<float>(static_cast<DWORD>(tm)) * 0.001f;
  float layerColour[4];
  for (int k = 0; k < 4; ++k) layerColour[k] = ParticleNotNegative(GetParam(TT_GCOLOR_A + k, t, tq));
  const float w = GetParam(TT_WIDTH, t, tq);
  const float d = GetParam(TT_SEGMENT_DIST, t, tq);
  const float m = GetParam(TT_SEGMENT_MAP_LENGTH, t, tq);
  const float f = GetParam(TT_MAP_OFFSET, t, tq);
  const float widthDiff = GetParam(TT_WIDTH_DIFF, t, tq);
  const float heightDiff = GetParam(TT_HEIGHT_DIFF, t, tq);
  // A piece of no length would cut a stretch into endless pieces.
  if (!(d > 0.0f)) {
    EndThunderStates(m_pDevice, this);
    return;
  }
  const float dv = m / d;
  const float startV = f - std::floor(f);
  const UINT P = m_nPoints;

  SPathVertex* out = nullptr;
  UINT room = 0;     // pairs of the open batch
  UINT written = 0;  // pairs written into it
  bool open = false;
  long long pairs = 0;  // of this drawing, seams not counted
  const auto lockBatch = [&]() {
    void* data = nullptr;
    UINT granted = 0;
    if (XxxFailed(m_pBuffer->Lock(2 * P, &data, &granted, TRUE))) return false;
    // A batch must hold the seam pair and one more.
    if (granted < 4) {
      m_pBuffer->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, 0);
      return false;
    }
    out = static_cast<SPathVertex*>(data);
    room = granted / 2;
    written = 0;
    open = true;
    return true;
  };
  const auto drawBatch = [&]() {
    m_pBuffer->UnlockAndDraw(D3DPT_TRIANGLESTRIP, 0, written >= 1 ? 2 * written - 2 : 0);
    open = false;
  };

  bool stop = false;
  for (UINT j = 1; j < strip->GetCount() && !stop; ++j) {
    const SW3PathPoint& from = strip->GetPoint(j - 1);
    const SW3PathPoint& to = strip->GetPoint(j);
    const D3DXVECTOR3 D = to.vPosition - from.vPosition;
    const float Ls = std::sqrt(D3DXVec3Dot(&D, &D));
    const D3DXVECTOR3 dir = Ls != 0.0f ? D3DXVECTOR3(D.x / Ls, D.y / Ls, D.z / Ls) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &right, &dir);
    D3DXVec3Normalize(&side, &side);
    const float age = static_cast<float>(static_cast<DWORD>(tm - from.nKey)) * 0.001f;
    float stretchColour[4];
    for (int k = 0; k < 4; ++k) stretchColour[k] = ParticleNotNegative(GetParam(TT_ECOLOR_A + k, age, tq));
    D3DXVECTOR3 q = from.vPosition;
    float v = startV;
    float s = 0.0f;
    float run = 0.0f;
    const float ds = Ls != 0.0f ? d / Ls : 0.0f;
    const double wanted = std::ceil(static_cast<double>(Ls) / static_cast<double>(d)) + 1.0;
    long long n = static_cast<long long>(std::min(wanted, static_cast<double>(kParticleMaxSprites) + 1.0));
    if (pairs + n > kParticleMaxSprites) {
      NoteCut("262144 particles");
      n = kParticleMaxSprites - pairs;
      stop = true;
    }
    for (long long piece = 0; piece < n; ++piece) {
      const float w1 = Rnd(tq) * widthDiff + w;
      const float w2 = Rnd(tq) * widthDiff + w;
      const float h = Rnd(tq) * heightDiff;
      float c[4];
      for (int k = 0; k < 4; ++k) c[k] = ParticleNotNegative(GetParam(TT_COLOR_A + k, s, tq));
      const D3DCOLOR packed = ParticlePackChannels(
          Unit(c[0] * stretchColour[0] * layerColour[0]) * opacity * 255.0f,
          Unit(c[1] * stretchColour[1] * layerColour[1]) * brightness * 255.0f,
          Unit(c[2] * stretchColour[2] * layerColour[2]) * brightness * 255.0f,
          Unit(c[3] * stretchColour[3] * layerColour[3]) * brightness * 255.0f);
      const D3DXVECTOR3 Q = q + dir * h;
      const D3DXVECTOR3 a = Q - side * w2;
      const D3DXVECTOR3 b = Q + side * w1;
      if (!open && !lockBatch()) {
        stop = true;
        break;
      }
      out[2 * written] = {a.x, a.y, a.z, packed, u0, v};
      out[2 * written + 1] = {b.x, b.y, b.z, packed, u1, v};
      ++written;
      ++pairs;
      if (written == room) {
        const SPathVertex seam[2] = {out[2 * written - 2], out[2 * written - 1]};
        drawBatch();
        if (piece + 1 < n) {
          if (!lockBatch()) {
            stop = true;
            break;
          }
          // The strip carries on from the last pair.
          out[0] = seam[0];
          out[1] = seam[1];
          written = 1;
        }
      }
      run += d;
      if (run > Ls) {
        q = to.vPosition;
        s = 1.0f;
        v = dv / d * Ls + startV;
      } else {
        q += dir * d;
        v += dv;
        s += ds;
      }
    }
    if (open) drawBatch();
  }
  EndThunderStates(m_pDevice, this);
}
