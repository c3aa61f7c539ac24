/*
 * Emits by replaying: each drawing walks the birth times from 0 up to the present position in the
 * layer, and draws the births that are still within their life. Values are read on three clocks:
 * layer-wide ones at the layer's time, emission ones at the birth's share of the layer length, and
 * instance ones at the instance's age. Render relies on the object and animation that
 * OnParameterBound has stored, and leaves the choice of frame and the draw call to the base class.
 */
#include "particles/layers/ObjLayer.h"

#include <algorithm>

#include "engine/camera/W3Transform.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/ParticleEffect.h"
#include "platform/win32/Win32Time.h"

namespace {

// EObjParam addresses these rows by position, so inserting or moving a row means renumbering the
// enum; the assertion below checks only the count. The three rows marked true are the ones read as
// text.
const SLayerParameterInfo kObjLayerParameters[] = {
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
    {"ObjectPlayMode", 2.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"BoreTime", 50.0f, false},
    {"LifeTime", 100.0f, false},
    {"DirX", 0.0f, false},
    {"DirY", 0.0f, false},
    {"DirZ", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleZ", 1.0f, false},
    {"EScaleXYZ", 1.0f, false},
    {"EAngleX", 0.0f, false},
    {"EAngleY", 0.0f, false},
    {"EAngleZ", 0.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleZ", 1.0f, false},
    {"ScaleXYZ", 1.0f, false},
    {"AngleX", 0.0f, false},
    {"AngleY", 0.0f, false},
    {"AngleZ", 0.0f, false},
    {"GColorA", 1.0f, false},
    {"GColorR", 1.0f, false},
    {"GColorG", 1.0f, false},
    {"GColorB", 1.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ColorA", 0.5f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Object", 0.0f, true},
    {"Animation", 0.0f, true},
};
static_assert(std::size(kObjLayerParameters) == 50);

// Row numbers in the table above. A name ending in X starts a run of three values, and a colour's
// A starts a run of four in the order A, R, G, B: OL_GCOLOR_A + 2 is row 38, GColorG.
enum EObjParam {
  OL_CONTROL_NAME = 0,
  OL_OBJECT_PLAY_MODE = 11,
  OL_EPOS_X = 14,
  OL_BORE_TIME = 17,
  OL_LIFE_TIME = 18,
  OL_DIR_X = 19,
  OL_ESCALE_X = 22,
  OL_ESCALE_XYZ = 25,
  OL_EANGLE_X = 26,
  OL_SCALE_X = 29,
  OL_SCALE_XYZ = 32,
  OL_ANGLE_X = 33,
  OL_GCOLOR_A = 36,
  OL_ECOLOR_A = 40,
  OL_COLOR_A = 44,
  OL_OBJECT = 48,
  OL_ANIMATION = 49,
};

}  // namespace

std::span<const SLayerParameterInfo> ObjLayerParameters() { return kObjLayerParameters; }

CParticleLayer_ObjLayer::CParticleLayer_ObjLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleObjectLayer(pEffect, pszName, ObjLayerParameters(), kObjLayerTag, -1) {}

bool CParticleLayer_ObjLayer::OnParameterBound(int index) {
  if (index == OL_OBJECT) return LoadNamedObject(index);
  // A name that is not found does not fail the binding: the animation stays -1, which Render plays
  // as animation 0. The search needs the object, so "Object" has to be bound first.
  if (index == OL_ANIMATION) {
    FindNamedAnimation(index, false);
    return true;
  }
  return CParticleLayer::OnParameterBound(index);
}

void CParticleLayer_ObjLayer::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness, float opacity) {
  if (m_pObject == nullptr || SkipsGroundPass()) return;
  const float f = GetTimeValue(static_cast<DWORD>(time));
  if (f < 0.0f) return;
  // The present position in milliseconds from the layer's start: a length of 1000 at f = 0.25
  // gives n = 250.
  const long long n = ParticleTruncated(static_cast<float>(m_nLength) * f);
  if (m_pDevice == nullptr || m_Params.empty()) return;
  const CW3LineStrip* strip = m_pTargetObject;
  // Placement comes either from the track strip or from the placement matrix, and without the one
  // in use nothing can be drawn.
  if (useTrack ? strip == nullptr : m_pPlacement == nullptr) return;
  const bool selected = m_pEffect != nullptr && m_pEffect->GetSelectedDummy() >= 0;
  D3DXMATRIX dummy;
  bool haveDummy = false;
  // When instances do not follow the dummy, one matrix taken at time 0 serves them all; otherwise
  // the loop fetches one for each instance by its age.
  if (selected && m_bFollowDummy == 0) haveDummy = GetDummyMatrix(0, &dummy);

  m_pDevice->Set3DBlendStates();
  DWORD alphaRef = 0;
  // Read after Set3DBlendStates, so the value put back at the end is the one that call leaves.
  m_pDevice->GetRenderStateCached(D3DRS_ALPHAREF, &alphaRef);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  BeginBlend();

  const bool haveControl = FindControl(GetTextParam(OL_CONTROL_NAME)) >= 0;
  D3DXMATRIX control;
  bool controlMatrix = false;
  if (haveControl && m_bFollowControl == 0) controlMatrix = GetControlMatrix(0, &control);

  const LONG mode = ParticleTruncated(GetParam(OL_OBJECT_PLAY_MODE, 0.0f, 0));
  const D3DXVECTOR3 escale = GetParam3(OL_ESCALE_X, f, 0);
  const float escaleXYZ = GetParam(OL_ESCALE_XYZ, f, 0);
  const D3DXVECTOR3 layerSize = escale * escaleXYZ;
  float gColour[4];
  for (int k = 0; k < 4; ++k) gColour[k] = GetParam(OL_GCOLOR_A + k, f, 0);
  // The effect's fade scales the alpha alone; the colour channels keep their strength.
  if (m_bDeathWithFade != 0 && m_pEffect != nullptr) gColour[0] *= m_pEffect->GetDrawSettings().fFade;
  for (float& g : gColour) g = ParticleNotNegative(g);
  const D3DXVECTOR3 layerAngles = GetParam3(OL_EANGLE_X, f, 0);
  // Taken once, so every instance of this drawing gets the same material time.
  const LONG tick = static_cast<LONG>(GetTickCount());

  const float length = static_cast<float>(m_nLength);
  LONG step = 1;
  LONG bursts = 0;
  // With BoreTime 50, LifeTime 100 and n = 250, births fall at 0, 50, 100, 150, 200 and 250. Only
  // those at 200 and 250, aged 50 and 0, are drawn; the one at 150 has reached age 100 and is
  // over.
  for (long long b = 0; b <= n; b += step, ++bursts) {
    if (bursts == kParticleMaxBursts) {
      NoteCut("100000 bursts");
      break;
    }
    // Births past the stop time end the walk, while earlier ones are still drawn until their life
    // runs out.
    if (m_bDeathWithLast != 0 && IsPastStopTime(static_cast<INT>(b))) break;
    const LONG key = static_cast<LONG>(b);
    const float xb = m_nLength != 0 ? static_cast<float>(b) / length : 0.0f;
    const LONG life = std::max<LONG>(0, ParticleTruncated(GetParam(OL_LIFE_TIME, xb, 0)));
    const long long age = n - b;
    // The share of life used up, from 0 to 1. A life of 0 gives 1 here without a division, and
    // such an instance is never drawn because its age cannot be below 0.
    const float a = life > 0 ? std::min(1.0f, static_cast<float>(age) / static_cast<float>(life)) : 1.0f;

    const D3DXVECTOR3 p0 = GetParam3(OL_EPOS_X, xb, key);
    const D3DXVECTOR3 d = GetParam3(OL_DIR_X, xb, key);
    float eColour[4];
    for (int k = 0; k < 4; ++k) eColour[k] = ParticleNotNegative(GetParam(OL_ECOLOR_A + k, xb, key));
    const D3DXVECTOR3 scale = GetParam3(OL_SCALE_X, a, key);
    const float scaleXYZ = GetParam(OL_SCALE_XYZ, a, key);
    const D3DXVECTOR3 angles = GetParam3(OL_ANGLE_X, a, key);
    float pColour[4];
    for (int k = 0; k < 4; ++k) pColour[k] = ParticleNotNegative(GetParam(OL_COLOR_A + k, a, key));

    const float alpha = pColour[0] * eColour[0] * gColour[0] * opacity;
    const float red = pColour[1] * eColour[1] * gColour[1] * brightness;
    const float green = pColour[2] * eColour[2] * gColour[2] * brightness;
    const float blue = pColour[3] * eColour[3] * gColour[3] * brightness;
    const D3DCOLOR instance = ParticleSpriteColour(alpha, red, green, blue);

    if (age < life) {
      // The direction is the whole distance covered in one life, not a speed: DirX 10 with a life
      // of 100 has moved 5 at age 50, and a longer life makes the instance slower.
      const D3DXVECTOR3 position = p0 + d * a;
      const D3DXVECTOR3 rotation = angles + layerAngles;
      const D3DXVECTOR3 size(scaleXYZ * scale.x * layerSize.x, scaleXYZ * scale.y * layerSize.y,
                             scaleXYZ * scale.z * layerSize.z);
      D3DXMATRIX W;
      // Matrices are multiplied on the right, so the order of application is the instance's own
      // transform, then the dummy, the placement, the control and last the track. Changing the
      // order would turn and scale instances about a different origin.
      W3MakeTransform(&W, &rotation, &position, &size);
      if (selected) {
        if (m_bFollowDummy != 0) haveDummy = GetDummyMatrix(static_cast<INT>(age), &dummy);
        if (haveDummy) D3DXMatrixMultiply(&W, &W, &dummy);
      }
      if (!useTrack) D3DXMatrixMultiply(&W, &W, m_pPlacement);
      if (controlMatrix) D3DXMatrixMultiply(&W, &W, &control);
      bool placed = true;
      if (useTrack) {
        // A strip without points gives no place: the instance is not drawn.
        if (strip->GetCount() == 0) {
          placed = false;
        } else {
          D3DXMATRIX S;
          // Sampled at the birth time, not the present, so an instance stays with the place where
          // the strip was when it was born.
          strip->Sample(key, &S);
          D3DXMatrixMultiply(&W, &W, &S);
        }
      }
      if (placed) {
        const LONG animations = m_pObject->GetAnimCount();
        // Held inside the object's range: -1 becomes 0, and an index past the end becomes the last
        // animation.
        LONG k = m_lAnimation < 0 ? 0 : m_lAnimation;
        if (animations > 0 && k >= animations) k = animations - 1;
        const LONG frames = m_pObject->GetAnimFrameCount(k);
        const LONG frame = AnimFrame(frames, ParticleAgeFrames(age), mode);
        GetParticleObjectCalls()->SetAnimFrame(m_pObject, k, frame, tick);
        DrawInstance(W, instance, brightness, alpha);
      }
    }
    // The gap to the next birth is read at this one, so the rate can vary along the length. The
    // minimum of 1 keeps the walk moving when BoreTime is 0 or negative.
    step = std::max<LONG>(1, ParticleTruncated(GetParam(OL_BORE_TIME, xb, key)));
  }

  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  EndBlend();
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, alphaRef);
}
