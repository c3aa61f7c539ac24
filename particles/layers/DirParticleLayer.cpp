/*
 * Draws a layer of sprites that are emitted in bursts and travel along a direction. Nothing is
 * simulated from frame to frame: each call walks the burst times from 0 to the current time and
 * works out every live particle from its burst and age. A first walk counts the sprites so that
 * the writer can be sized, and a second one computes and adds them. Both walks must step through
 * the bursts alike, which is why the shared random table is restarted at the same point in each.
 */
#include "particles/layers/DirParticleLayer.h"

#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

// The position of an entry is its parameter index, so inserting or moving one shifts the numbers
// in the enum below.
const SLayerParameterInfo kDirParticleParameters[] = {
    {"EControlName", 0.0f, true},
    {"EFollowCtrl", 0.0f, false},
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
    {"ParticleNum", 64.0f, false},
    {"PLifeTime", 100.0f, false},
    {"GPosX", 0.0f, false},
    {"GPosY", 0.0f, false},
    {"GPosZ", 0.0f, false},
    {"GScaleX", 1.0f, false},
    {"GScaleY", 1.0f, false},
    {"GScaleXY", 1.0f, false},
    {"GColorA", 1.0f, false},
    {"GColorR", 1.0f, false},
    {"GColorG", 1.0f, false},
    {"GColorB", 1.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"ERadius", 0.0f, false},
    {"DirX", 0.0f, false},
    {"DirY", 1.0f, false},
    {"DirZ", 0.0f, false},
    {"DirLen", -1.0f, false},
    {"DirPos", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"RotX", 0.0f, false},
    {"RotY", 0.0f, false},
    {"RotZ", 0.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"LockX", 0.0f, false},
    {"LockY", 0.0f, false},
    {"LockZ", 0.0f, false},
    {"AngleX", 0.0f, false},
    {"AngleY", 0.0f, false},
    {"AngleZ", 0.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ColorA", 0.5f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
};
// Guards the length only; two swapped entries would still compile.
static_assert(std::size(kDirParticleParameters) == 62);

// Groups are named by their first member and the rest are reached by offset: DP_COLOR_A + 2 is 57,
// "ColorG". The members of a group must therefore stay adjacent in the table.
enum EDirParticleParam {
  DP_CONTROL_NAME = 0,
  DP_BORE_TIME = 14,
  DP_PARTICLE_NUM = 15,
  DP_LIFE_TIME = 16,
  DP_GPOS_X = 17,
  DP_GSCALE_X = 20,
  DP_GSCALE_Y = 21,
  DP_GSCALE_XY = 22,
  DP_GCOLOR_A = 23,
  DP_EPOS_X = 27,
  DP_ERADIUS = 30,
  DP_DIR_X = 31,
  DP_DIR_LEN = 34,
  DP_DIR_POS = 35,
  DP_ESCALE_X = 36,
  DP_ESCALE_Y = 37,
  DP_ESCALE_XY = 38,
  DP_ROT_X = 39,
  DP_SCALE_X = 42,
  DP_SCALE_Y = 43,
  DP_SCALE_XY = 44,
  DP_LOCK_X = 45,
  DP_ANGLE_X = 48,
  DP_ECOLOR_A = 51,
  DP_COLOR_A = 55,
  DP_TEXTURE = 59,
  DP_MAP_HDIV = 60,
  DP_MAP_VDIV = 61,
};


// "BoreTime": below 2 counts as 1.
LONG BoreStep(float value) { return value < 2.0f ? 1 : ParticleTruncated(value); }


}  // namespace

std::span<const SLayerParameterInfo> DirParticleParameters() { return kDirParticleParameters; }

CParticleLayer_DirParticle::CParticleLayer_DirParticle(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, DirParticleParameters(), kDirParticleTag, DP_TEXTURE) {}

// Three clocks drive the parameters: u, the progress of the layer, for the G values; b, the
// progress at which a burst began, for the E values; and a, the share of its life a particle has
// used, for its own colour, scale and angle.
void CParticleLayer_DirParticle::Render(INT time, bool /*useTrack*/, D3DCOLOR /*colour*/, float brightness,
                                        float opacity) {
  if (IsGroundPass() || m_lPlayMode == PARTICLE_PLAY_UNLIMITED) return;
  const float u = GetTimeValue(static_cast<DWORD>(time));
  if (u < 0.0f || m_pSpriteBatch == nullptr || opacity <= 0.0f || m_Params.empty() || m_pDevice == nullptr) return;
  // The current time in the units of the burst times: a length of 1000 at u = 0.25 gives 250.
  const LONG T = ParticleTruncated(static_cast<float>(m_nLength) * u);

  D3DXMATRIX control;
  bool hasControl = false;
  // Without following, one matrix taken at age 0 serves all bursts. With following, the drawing
  // pass fetches one for the age of each burst instead.
  if (FindControl(GetTextParam(DP_CONTROL_NAME)) >= 0 && m_bFollowControl == 0) {
    hasControl = GetControlMatrix(0, &control);
  }
  SParticleSheet sheet;
  sheet.Read(*this, DP_MAP_HDIV, DP_MAP_VDIV);

  // Counting pass.
  long long total = 0;
  LONG bursts = 0;
  // The burst time is a long long, so adding a step near the upper end of LONG cannot overflow;
  // the cast to key fits because s is at most T.
  for (long long s = 0; s <= T && !BurstPastStop(s); ++bursts) {
    // The drawing pass stops at the same count, but only this one makes a note of it.
    if (bursts == kParticleMaxBursts) {
      NoteCut("100000 bursts");
      break;
    }
    const LONG key = static_cast<LONG>(s);
    const float b = BurstProgress(s);
    const LONG life = ParticleCount(GetParam(DP_LIFE_TIME, b, key));
    // The last moment of life is included: a burst at 200 with a life of 100 still counts at 300.
    if (T - s <= life) total += ParticleCount(GetParam(DP_PARTICLE_NUM, b, key));
    // Comes before "BoreTime" is read, so the step does not hang on how many random values the
    // burst used, which differs between counting and drawing.
    g_ParticleRandomTable.Restart();
    s += BoreStep(GetParam(DP_BORE_TIME, b, key));
  }
  // Leaves before the sprite states are begun, so nothing has to be ended.
  if (total == 0) return;

  BeginSpriteStates();
  CW3SpriteBatch* batch = m_pSpriteBatch;
  batch->BeginFacingCamera();
  // Read once at progress 0, so the locks do not change while the layer plays.
  const D3DXVECTOR3 locks = GetParam3(DP_LOCK_X, 0.0f, 0);
  batch->BeginOriented(locks.x != 0.0f, locks.y != 0.0f, locks.z != 0.0f);
  {
    // The inner scope destroys the writer before EndSpriteStates is called.
    CParticleSpriteWriter writer(batch, HoldToMaxSprites(total));
    if (writer.Begin()) {
      const SSpriteDummy dummy = ReadDummy();
      const D3DXVECTOR3 G = GetParam3(DP_GPOS_X, u, T);
      const float gsx = GetParamProduct(DP_GSCALE_X, DP_GSCALE_XY, u, T);
      const float gsy = GetParamProduct(DP_GSCALE_Y, DP_GSCALE_XY, u, T);
      float gColour[4];
      for (int k = 0; k < 4; ++k) gColour[k] = ParticleNotNegative(GetParam(DP_GCOLOR_A + k, u, T));
      const float fade = m_pEffect != nullptr ? m_pEffect->GetDrawSettings().fFade : 1.0f;
      LONG visited = 0;
      bool ended = gColour[0] <= 0.0f;
      bursts = 0;
      for (long long s = 0; !ended && s <= T && !BurstPastStop(s); ++bursts) {
        if (bursts == kParticleMaxBursts) break;
        const LONG key = static_cast<LONG>(s);
        const float b = BurstProgress(s);
        const LONG life = ParticleCount(GetParam(DP_LIFE_TIME, b, key));
        const long long age = T - s;
        if (age <= life) {
          const LONG n = ParticleCount(GetParam(DP_PARTICLE_NUM, b, key));
          const D3DXVECTOR3 E = GetParam3(DP_EPOS_X, b, key);
          const float radius = GetParam(DP_ERADIUS, b, key);
          const float esx = GetParamProduct(DP_ESCALE_X, DP_ESCALE_XY, b, key);
          const float esy = GetParamProduct(DP_ESCALE_Y, DP_ESCALE_XY, b, key);
          float eColour[4];
          for (int k = 0; k < 4; ++k) eColour[k] = GetParam(DP_ECOLOR_A + k, b, key);
          // The effect's fade touches alpha alone and is applied before negative values are cut
          // off.
          if (m_bDeathWithFade != 0) eColour[0] *= fade;
          for (float& c : eColour) c = ParticleNotNegative(c);
          const D3DXVECTOR3 rot = GetParam3(DP_ROT_X, b, key);
          // An age of 25 in a life of 100 gives 0.25. A life of 0 is drawn only at age 0 and must
          // not be divided by.
          const float a = life != 0 && age > 0 ? static_cast<float>(age) / static_cast<float>(life) : 0.0f;
          D3DXMATRIX burstDummy;
          const bool burstHasDummy = BurstDummy(dummy, static_cast<INT>(age), &burstDummy);
          D3DXMATRIX burstControl;
          bool burstHasControl = hasControl;
          if (m_iControlNode >= 0 && m_bFollowControl != 0) {
            burstHasControl = GetControlMatrix(static_cast<INT>(age), &burstControl);
          } else {
            burstControl = control;
          }
          for (LONG i = 0; i < n; ++i) {
            // Called before the alpha test, so particles too faint to draw are visited as well.
            // The flag is needed because break leaves only the particle loop.
            if (!VisitSprite(&visited)) {
              ended = true;
              break;
            }
            float alpha = ParticleNotNegative(GetParam(DP_COLOR_A, a, key)) * eColour[0] * gColour[0] * opacity;
            // A product such as 0.5 * 0.03 = 0.015 is dropped. The particle then takes none of the
            // random values drawn below, so moving this test changes the values later particles of
            // the burst receive.
            if (alpha <= 0.015686275f) continue;
            const float r = ParticleNotNegative(GetParam(DP_COLOR_A + 1, a, key)) * eColour[1] * gColour[1] * brightness;
            const float g = ParticleNotNegative(GetParam(DP_COLOR_A + 2, a, key)) * eColour[2] * gColour[2] * brightness;
            const float bl = ParticleNotNegative(GetParam(DP_COLOR_A + 3, a, key)) * eColour[3] * gColour[3] * brightness;
            float sx = GetParamProduct(DP_SCALE_X, DP_SCALE_XY, a, key);
            const float sy = GetParamProduct(DP_SCALE_Y, DP_SCALE_XY, a, key);
            const float angles[3] = {GetParam(DP_ANGLE_X, a, key), GetParam(DP_ANGLE_X + 1, a, key),
                                     GetParam(DP_ANGLE_X + 2, a, key)};
            D3DXVECTOR3 D = GetParam3(DP_DIR_X, b, key);
            const float len = GetParam(DP_DIR_LEN, b, key);
            const float dpos = GetParam(DP_DIR_POS, a, key);
            // Drawn for each particle, since all particles of a burst share the same key. A drawn
            // 0.5 gives 1536.
            const LONG frameKey = ParticleTruncated((g_ParticleRandomTable.Get(key, true) + 1.0f) * 1024.0f);
            if (alpha > 1.0f) alpha = 1.0f;
            const D3DCOLOR spriteColour = ParticleSpriteColour(alpha, r, g, bl);
            // A positive length rescales the direction: (0, 3, 4) with length 10 becomes about (0,
            // 6, 8). Zero removes the movement, and a negative length, the default, keeps the
            // direction as given. A zero direction is left alone to avoid dividing by zero.
            if (len > 0.0f) {
              const float squared = D.x * D.x + D.y * D.y + D.z * D.z;
              if (squared != 0.0f) D *= len / ParticleFastLength(squared);
            } else if (len == 0.0f) {
              D = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            }
            D *= dpos;
            D3DXVECTOR3 P = E + G;
            // Scatters the start over a disc in the x-z plane: r1 and r2 give the heading, and r3
            // the distance, 0 meaning half the radius.
            if (radius != 0.0f) {
              const float r1 = g_ParticleRandomTable.Get(key, true);
              const float r2 = g_ParticleRandomTable.Get(key, true);
              const float r3 = g_ParticleRandomTable.Get(key, true);
              const float k = (r3 + 1.0f) * 0.5f * radius / ParticleFastLength(r1 * r1 + r2 * r2);
              P.x += r1 * k;
              P.z += r2 * k;
            }
            // The angles grow with a, so the path bends as the particle ages: at a = 0.5 half of
            // each angle applies. Only the travelled offset turns, not the starting point.
            if (rot.x != 0.0f || rot.y != 0.0f || rot.z != 0.0f) {
              D3DXMATRIX turn;
              D3DXMatrixRotationYawPitchRoll(&turn, a * rot.y, a * rot.x, a * rot.z);
              D3DXVECTOR3 turned;
              D3DXVec3TransformNormal(&turned, &D, &turn);
              D = turned;
            }
            P += D;
            // The order matters: dummy first, then control, then placement, each acting on the
            // result of the one before.
            if (burstHasDummy) {
              P = ParticlePlaced(P, burstDummy);
              if (m_Dummy.bUseScale != 0) sx *= m_Dummy.vScale.x;
            }
            // The height also takes the dummy's x scale, so both sides grow by the same factor.
            float spriteHeight = sy;
            if (burstHasDummy && m_Dummy.bUseScale != 0) spriteHeight *= m_Dummy.vScale.x;
            if (burstHasControl) P = ParticlePlaced(P, burstControl);
            if (m_pPlacement != nullptr) P = ParticlePlaced(P, *m_pPlacement);
            if (!writer.Add(sheet, frameKey, P, sx * esx * gsx, spriteHeight * esy * gsy, angles, spriteColour)) {
              ended = true;
              break;
            }
          }
        }
        // Stands outside the age test so that expired bursts step on exactly as in the counting
        // pass.
        g_ParticleRandomTable.Restart();
        s += BoreStep(GetParam(DP_BORE_TIME, b, key));
      }
    }
  }
  // Also reached when the writer could not begin, which keeps the states paired.
  EndSpriteStates();
}
