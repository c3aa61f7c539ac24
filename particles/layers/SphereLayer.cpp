/*
 * Draws bursts of sprites whose state is computed anew at each draw from the layer time and the
 * script's parameters. Render walks the burst times from 0 to now twice: the first walk adds up
 * the sprites still alive, the second places them and passes them to a CParticleSpriteWriter sized
 * by that sum. Both walks must use the same keys, life test and step, or the sum no longer fits
 * what is written. Values fixed at a burst's birth are read at its birth progress, values that
 * change over a sprite's life at its age, and the emitter's own at the current time.
 */
#include "particles/layers/SphereLayer.h"

#include <cmath>

#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/layers/ULDirParticleLayer.h"

namespace {

// Read by position through ESphereParam, so the order of the rows matters as much as their names.
// Rows marked true are text.
const SLayerParameterInfo kSphereLayerParameters[] = {
    {"ControlName", 0.0f, true},
    {"FollowControl", 1.0f, false},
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
    {"BoreTime", 50.0f, false},
    {"ParticleNum", 5.0f, false},
    {"PLifeTime", 500.0f, false},
    {"LockX", 0.0f, false},
    {"LockY", 0.0f, false},
    {"LockZ", 0.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"StartRadius", 0.0f, false},
    {"StartAlpha", 0.0f, false},
    {"StartBeta", 0.0f, false},
    {"EndRadius", 0.0f, false},
    {"EndAlpha", 0.0f, false},
    {"EndBeta", 0.0f, false},
    {"AngleX", 0.0f, false},
    {"AngleY", 0.0f, false},
    {"AngleZ", 0.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"ColorA", 0.5f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
};
static_assert(std::size(kSphereLayerParameters) == 49);

// Several names open a run: SL_START_RADIUS covers six rows, start then end of radius, alpha and
// beta; the scale runs hold X, Y and a common factor.
enum ESphereParam {
  SL_CONTROL_NAME = 0,
  SL_FOLLOW_CONTROL = 1,
  SL_BORE_TIME = 14,
  SL_PARTICLE_NUM = 15,
  SL_LIFE_TIME = 16,
  SL_LOCK_X = 17,
  SL_EPOS_X = 20,
  SL_ESCALE_X = 23,
  SL_ECOLOR_A = 26,
  SL_START_RADIUS = 30,
  SL_ANGLE_X = 36,
  SL_SCALE_X = 39,
  SL_COLOR_A = 42,
  SL_TEXTURE = 46,
  SL_MAP_HDIV = 47,
  SL_MAP_VDIV = 48,
};

// Sprites at or below this alpha are left out, and the layer isn't drawn when its opacity is below
// it.
constexpr float kSphereFaintest = 4.0f / 255.0f;

// "BoreTime": below 2 counts as 1.
LONG SphereBoreStep(float value) { return value < 2.0f ? 1 : ParticleTruncated(value); }

}  // namespace

std::span<const SLayerParameterInfo> SphereLayerParameters() { return kSphereLayerParameters; }

CParticleLayer_SphereLayer::CParticleLayer_SphereLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, SphereLayerParameters(), kSphereLayerTag, SL_TEXTURE) {
  // Agrees with the default of 1 in the parameter table.
  m_bFollowControl = 1;
}

bool CParticleLayer_SphereLayer::OnParameterBound(int index) {
  if (index != SL_FOLLOW_CONTROL) return CParticleSpriteLayer::OnParameterBound(index);
  m_bFollowControl = GetParam(index, 0.0f, 0) != 0.0f ? 1 : 0;
  return true;
}

void CParticleLayer_SphereLayer::Render(INT time, bool /*useTrack*/, D3DCOLOR /*colour*/, float brightness,
                                        float opacity) {
  if (IsGroundPass() || m_lPlayMode == PARTICLE_PLAY_UNLIMITED || opacity < kSphereFaintest) return;
  const float u = GetTimeValue(static_cast<DWORD>(time));
  if (u < 0.0f || m_pSpriteBatch == nullptr || m_Params.empty() || m_pDevice == nullptr) return;
  // Turns the progress back into milliseconds: a length of 1000 at u = 0.5 gives 500.
  const long long T = ParticleTruncated(static_cast<float>(m_nLength) * u);
  const float length = static_cast<float>(m_nLength);
  auto progress = [&](long long s) { return m_nLength != 0 ? static_cast<float>(s) / length : 0.0f; };
  const bool stopping = m_bDeathWithLast != 0;
  // Burst times only grow during a walk, so the first one past the stop time ends it.
  auto pastStop = [&](long long s) { return stopping && IsPastStopTime(static_cast<INT>(s)); };

  const bool dummySelected = m_pEffect != nullptr && m_pEffect->GetSelectedDummy() >= 0;
  D3DXMATRIX dummy;
  bool hasDummy = false;
  // When the dummy isn't followed, one matrix serves all bursts; otherwise each burst fetches its
  // own by age in the second pass. The control node below is handled in the same way.
  if (dummySelected && m_bFollowDummy == 0) hasDummy = GetDummyMatrix(0, &dummy);

  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, ParticleTextureFrame(m_pTexture));
  CW3SpriteBatch* batch = m_pSpriteBatch;
  batch->BeginFacingCamera();
  const D3DXVECTOR3 locks = GetParam3(SL_LOCK_X, 0.0f, 0);
  batch->BeginOriented(locks.x != 0.0f, locks.y != 0.0f, locks.z != 0.0f);
  D3DXMATRIX control;
  bool hasControl = false;
  if (FindControl(GetTextParam(SL_CONTROL_NAME)) >= 0 && m_bFollowControl == 0) {
    hasControl = GetControlMatrix(0, &control);
  }
  SParticleSheet sheet;
  sheet.Read(*this, SL_MAP_HDIV, SL_MAP_VDIV);

  // Counting pass: a burst counts while it is younger than its life.
  long long total = 0;
  // The 64-bit total can take the sprite counts of all the bursts before it is cut to the limit.
  LONG bursts = 0;
  for (long long s = 0; s <= T && !pastStop(s); ++bursts) {
    // Bounds the work for a long layer with a tiny step: at 1 ms, the bursts after the first
    // 100000 are not reached.
    if (bursts == kParticleMaxBursts) {
      NoteCut("100000 bursts");
      break;
    }
    const LONG key = static_cast<LONG>(s);
    const float b = progress(s);
    const LONG life = ParticleCount(GetParam(SL_LIFE_TIME, b, key));
    // Strictly younger: a burst born at 400 with a life of 500 counts at T = 700 (age 300), but no
    // longer at T = 900.
    if (T - s < life) total += ParticleCount(GetParam(SL_PARTICLE_NUM, b, key));
    g_ParticleRandomTable.Restart();
    s += SphereBoreStep(GetParam(SL_BORE_TIME, b, key));
  }
  if (total > kParticleMaxSprites) {
    NoteCut("262144 particles");
    total = kParticleMaxSprites;
  }
  {
    // The writer lives in its own block so that its destructor flushes an open lock before the
    // render states are set back below.
    CParticleSpriteWriter writer(batch, static_cast<LONG>(total));
    if (total > 0 && writer.Begin()) {
      // Read at the current time, so live bursts move, resize and recolour together with the
      // emitter, whenever they were born.
      const D3DXVECTOR3 C = GetParam3(SL_EPOS_X, u, 0);
      const float escale[3] = {GetParam(SL_ESCALE_X, u, 0), GetParam(SL_ESCALE_X + 1, u, 0),
                               GetParam(SL_ESCALE_X + 2, u, 0)};
      const float esx = escale[0] * escale[2];
      const float esy = escale[1] * escale[2];
      float eColour[4];
      for (int k = 0; k < 4; ++k) eColour[k] = GetParam(SL_ECOLOR_A + k, u, 0);
      if (m_bDeathWithFade != 0 && m_pEffect != nullptr) eColour[0] *= m_pEffect->GetDrawSettings().fFade;
      for (float& c : eColour) c = ParticleNotNegative(c);
      // Opacity goes into alpha alone and brightness into the three colours, both after negatives
      // have been raised to zero.
      eColour[0] *= opacity;
      for (int k = 1; k < 4; ++k) eColour[k] *= brightness;

      LONG visited = 0;
      bool ended = false;
      bursts = 0;
      for (long long s = 0; !ended && s <= T && !pastStop(s); ++bursts) {
        if (bursts == kParticleMaxBursts) break;
        const LONG key = static_cast<LONG>(s);
        const float b = progress(s);
        const LONG life = ParticleCount(GetParam(SL_LIFE_TIME, b, key));
        const long long age = T - s;
        if (age < life) {
          const LONG n = ParticleCount(GetParam(SL_PARTICLE_NUM, b, key));
          // The share of its life the burst has used, from 0 to below 1: age 300 of 500 gives 0.6.
          const float a = life != 0 && age >= 1 ? static_cast<float>(age) / static_cast<float>(life) : 0.0f;
          // Working copies, so that one burst's matrix doesn't replace the shared one for the
          // bursts after it.
          D3DXMATRIX burstDummy = dummy;
          bool burstHasDummy = hasDummy;
          if (dummySelected && m_bFollowDummy != 0) burstHasDummy = GetDummyMatrix(static_cast<INT>(age), &burstDummy);
          D3DXMATRIX burstControl = control;
          bool burstHasControl = hasControl;
          if (m_iControlNode >= 0 && m_bFollowControl != 0) {
            burstHasControl = GetControlMatrix(static_cast<INT>(age), &burstControl);
          }
          for (LONG i = 0; i < n; ++i) {
            if (visited == kParticleMaxSprites) {
              NoteCut("262144 particles");
              ended = true;
              break;
            }
            // Counted before the alpha test, because the first pass counted faint sprites too. The
            // writer may therefore get fewer sprites than its total.
            ++visited;
            const float alpha = ParticleNotNegative(GetParam(SL_COLOR_A, a, key)) * eColour[0];
            // Fade and opacity are already in eColour[0]: 0.5 * 0.03 = 0.015 lies under 4/255 and
            // is dropped before the remaining parameters are read.
            if (alpha <= kSphereFaintest) continue;
            float shape[6];
            for (int k = 0; k < 6; ++k) shape[k] = GetParam(SL_START_RADIUS + k, b, key);
            float colour[3];
            for (int k = 0; k < 3; ++k) colour[k] = ParticleNotNegative(GetParam(SL_COLOR_A + 1 + k, a, key));
            const float scale[3] = {GetParam(SL_SCALE_X, a, key), GetParam(SL_SCALE_X + 1, a, key),
                                    GetParam(SL_SCALE_X + 2, a, key)};
            const float angles[3] = {GetParam(SL_ANGLE_X, a, key), GetParam(SL_ANGLE_X + 1, a, key),
                                     GetParam(SL_ANGLE_X + 2, a, key)};
            // shape: start radius, alpha, beta; end radius, turn of alpha, turn of beta.
            const float turnAlpha = shape[4] * a + shape[1];
            const float turnBeta = shape[5] * a + shape[2];
            // Radius blends from start to end, but the end angles are turns added to the start
            // angles. With radius 100 to 0 and a = 0.25, rho is 75; with alpha 1 and turn 2 at a =
            // 0.5, the angle is 2 radians.
            const float rho = (shape[3] - shape[0]) * a + shape[0];
            // Beta is measured from the z axis: at beta 0 the sprite sits at C.z + rho, whatever
            // alpha is.
            D3DXVECTOR3 P(C.x + rho * std::sin(turnBeta) * std::cos(turnAlpha),
                          C.y + rho * std::sin(turnBeta) * std::sin(turnAlpha), C.z + rho * std::cos(turnBeta));
            const D3DCOLOR spriteColour =
                ParticleSpriteColour(alpha, colour[0] * eColour[1], colour[1] * eColour[2], colour[2] * eColour[3]);
            // Own scale, own common factor and the emitter's product multiply: 2 * 3 * (1 * 0.5) =
            // 3.
            float sx = scale[0] * scale[2] * esx;
            float sy = scale[1] * scale[2] * esy;
            // The matrix moves just the centre, so the dummy's scale is applied to the size by
            // hand. Width and height both take x, which keeps the sprite's proportions. Control
            // node and placement below leave the size alone.
            if (burstHasDummy) {
              D3DXVECTOR3 placed;
              D3DXVec3TransformCoord(&placed, &P, &burstDummy);
              P = placed;
              if (m_Dummy.bUseScale != 0) {
                sx *= m_Dummy.vScale.x;
                sy *= m_Dummy.vScale.x;
              }
            }
            if (burstHasControl) {
              D3DXVECTOR3 placed;
              D3DXVec3TransformCoord(&placed, &P, &burstControl);
              P = placed;
            }
            if (m_pPlacement != nullptr) {
              D3DXVECTOR3 placed;
              D3DXVec3TransformCoord(&placed, &P, m_pPlacement);
              P = placed;
            }
            if (sheet.frames != 1) {
              // A table value of 0.255 gives 1.255 * 1024, truncated to 1285; on a sheet of 4 by 4
              // that is frame 5.
              sheet.Apply(batch, ParticleTruncated((g_ParticleRandomTable.Get(key, true) + 1.0f) * 1024.0f));
            }
            batch->SetSizeAndRotation(sx, sy, angles[0], angles[1], angles[2]);
            batch->SetColor(spriteColour);
            // False also comes back after the last expected sprite. The flag is needed as well as
            // the break, which leaves just the inner loop.
            if (!writer.Add(P)) {
              ended = true;
              break;
            }
          }
        }
        // Outside the age test, so dead bursts restart the table too and the step is read in the
        // same state as in the first pass.
        g_ParticleRandomTable.Restart();
        s += SphereBoreStep(GetParam(SL_BORE_TIME, b, key));
      }
    }
  }
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
}
