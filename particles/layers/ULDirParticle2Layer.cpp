/*
 * Draws a stream of evenly spaced sprites whose number does not grow with time: at each drawing
 * the full count is spread over one life. Render reads count and life at time 0, lays the births
 * out on multiples of the spacing from the oldest sprite to the youngest, and combines layer,
 * emitter and sprite values for each. CParticleStreamPlacer then carries the position to the track
 * or through the nodes and placement, and the sprite writer takes it. SetTrack has to come before
 * SetNodes, and both before Place.
 */
#include "particles/layers/ULDirParticle2Layer.h"

#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/layers/ULDirParticleLayer.h"

namespace {

// The enum below counts on this order. Groups read by GetParam3 or by adding k to the first index
// have to stay together.
const SLayerParameterInfo kULDirParticle2Parameters[] = {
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
    {"ParticleNum", 10.0f, false},
    {"LifeTime", 100.0f, false},
    {"StartTime", 0.0f, false},
    {"MoveWithTrack", 0.0f, false},
    {"LockX", 0.0f, false},
    {"LockY", 0.0f, false},
    {"LockZ", 0.0f, false},
    {"GPosX", 0.0f, false},
    {"GPosY", 0.0f, false},
    {"GPosZ", 0.0f, false},
    {"GScaleX", 1.0f, false},
    {"GScaleY", 1.0f, false},
    {"GScaleXY", 1.0f, false},
    {"GAngleX", 0.0f, false},
    {"GAngleY", 0.0f, false},
    {"GAngleZ", 0.0f, false},
    {"GColorA", 1.0f, false},
    {"GColorR", 1.0f, false},
    {"GColorG", 1.0f, false},
    {"GColorB", 1.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"ERadius", 0.0f, false},
    {"EDirX", 0.0f, false},
    {"EDirY", 0.0f, false},
    {"EDirZ", 0.0f, false},
    {"EDirLen", 0.0f, false},
    {"DirPos", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"EAngleX", 0.0f, false},
    {"EAngleY", 0.0f, false},
    {"EAngleZ", 0.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"AngleX", 0.0f, false},
    {"AngleY", 0.0f, false},
    {"AngleZ", 0.0f, false},
    {"ColorA", 0.5f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"RotX", 0.0f, false},
    {"RotY", 0.0f, false},
    {"RotZ", 0.0f, false},
    {"WindMul", 0.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
    {"MapIndex", -1.0f, false},
};
static_assert(std::size(kULDirParticle2Parameters) == 71);

enum EULDirParticle2Param {
  U2_CONTROL_NAME = 0,
  U2_PARTICLE_NUM = 14,
  U2_LIFE_TIME = 15,
  U2_START_TIME = 16,
  U2_MOVE_WITH_TRACK = 17,
  U2_LOCK_X = 18,
  U2_GPOS_X = 21,
  U2_GSCALE_X = 24,
  U2_GANGLE_X = 27,
  U2_GCOLOR_A = 30,
  U2_EPOS_X = 34,
  U2_ERADIUS = 37,
  U2_EDIR_X = 38,
  U2_EDIR_LEN = 41,
  U2_DIR_POS = 42,
  U2_ESCALE_X = 43,
  U2_EANGLE_X = 46,
  U2_ECOLOR_A = 49,
  U2_SCALE_X = 53,
  U2_ANGLE_X = 56,
  U2_COLOR_A = 59,
  U2_ROT_X = 63,
  U2_WIND_MUL = 66,
  U2_TEXTURE = 67,
  U2_MAP_HDIV = 68,
  U2_MAP_VDIV = 69,
  U2_MAP_INDEX = 70,
};

// Alpha below 4 of 255 counts as invisible. The same limit is applied to the opacity, the layer's
// alpha and each sprite's final alpha.
constexpr float kStream2Faintest = 4.0f / 255.0f;

}  // namespace

std::span<const SLayerParameterInfo> ULDirParticle2Parameters() { return kULDirParticle2Parameters; }

CParticleLayer_ULDirParticle2::CParticleLayer_ULDirParticle2(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, ULDirParticle2Parameters(), kULDirParticle2Tag, U2_TEXTURE) {}

// The length reported is one life, not the "Length" row. The empty list is tested first, as there
// is no value to read then.
DWORD CParticleLayer_ULDirParticle2::GetLength() const {
  if (m_Params.empty()) return 0;
  const LONG life = ParticleTruncated(GetParam(U2_LIFE_TIME, 0.0f, 0));
  return life < 0 ? 0u : static_cast<DWORD>(life);
}

void CParticleLayer_ULDirParticle2::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                           float opacity) {
  if (IsGroundPass() || m_Params.empty() || m_pSpriteBatch == nullptr || m_pDevice == nullptr) return;
  LONG N = ParticleTruncated(GetParam(U2_PARTICLE_NUM, 0.0f, 0));
  const LONG L = ParticleTruncated(GetParam(U2_LIFE_TIME, 0.0f, 0));
  if (N < 1 || L < 1) return;
  if (N > kParticleMaxSprites) {
    NoteCut("262144 particles");
    N = kParticleMaxSprites;
  }
  // A life shorter than the count leaves no spacing: nothing is drawn.
  const LONG C = L / N;
  if (C == 0) return;
  const LONG start = ParticleCount(GetParam(U2_START_TIME, 0.0f, 0));
  const float u = GetTimeValue(static_cast<DWORD>(time));
  if (u < 0.0f || opacity < kStream2Faintest) return;
  const long long T = ParticleTruncated(static_cast<float>(m_nLength) * u);
  const bool move = useTrack && GetParam(U2_MOVE_WITH_TRACK, 0.0f, 0) != 0.0f;
  CParticleStreamPlacer placer;
  // This and the writer's Begin can refuse the drawing, so both come before the device states are
  // touched.
  if (!placer.SetTrack(*this, useTrack, move, time)) return;

  CW3SpriteBatch* batch = m_pSpriteBatch;
  const D3DXVECTOR3 locks = GetParam3(U2_LOCK_X, 0.0f, 0);
  batch->BeginFacingCamera();
  batch->BeginOriented(locks.x != 0.0f, locks.y != 0.0f, locks.z != 0.0f);
  SParticleSheet sheet;
  sheet.Read(*this, U2_MAP_HDIV, U2_MAP_VDIV);
  CParticleSpriteWriter writer(batch, N);
  if (!writer.Begin()) return;

  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, ParticleTextureFrame(m_pTexture));
  // Passing false keeps the height of the placement matrix.
  placer.SetNodes(*this, GetTextParam(U2_CONTROL_NAME), false);

  // With wind off the vector is zero, so the wind terms below need no test of their own.
  const D3DXVECTOR3 W = m_bUseWind != 0 && m_pEffect != nullptr ? m_pEffect->GetWindVector()
                                                                 : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  const LONG now = static_cast<LONG>(time);
  const D3DXVECTOR3 G = GetParam3(U2_GPOS_X, u, now);
  const D3DXVECTOR3 gscale = GetParam3(U2_GSCALE_X, u, now);
  const D3DXVECTOR3 gangle = GetParam3(U2_GANGLE_X, u, now);
  float gColour[4];
  for (int k = 0; k < 4; ++k) gColour[k] = ParticleNotNegative(GetParam(U2_GCOLOR_A + k, u, now));
  // When the layer as a whole is too faint the loop is skipped, but the writer is still finished
  // and the states put back.
  if (gColour[0] >= kStream2Faintest) {
    const float length = static_cast<float>(m_nLength);
    const float fade = m_pEffect != nullptr ? m_pEffect->GetDrawSettings().fFade : 1.0f;
    // Births are kept one life ahead of the clock, so the stream is full even at time 0. With time
    // 25, start 0, L = 100 and C = 10, d is 25 and b becomes 30, the next multiple of 10. S is
    // 125, so the first sprite has age 95, and the tenth, with b = 120, age 5. The age stays above
    // 0 and no higher than L.
    const long long S = static_cast<long long>(time) + start + L;
    const long long d = static_cast<long long>(time) + start;
    const long long m = d % C;
    long long b = m < 1 ? d - m : d + C - m;
    long long age = S - b;
    for (LONG i = 0; i < N; ++i, age -= C, b += C) {
      if (b >= 0) {
        // Takes the lead of start + L off again to get the layer's own time. Births only grow
        // along the loop, so the first one past the stop ends the stream.
        if (m_bDeathWithLast != 0 && IsPastStopTime(static_cast<INT>(b - (start + L)))) break;
        const LONG key = static_cast<LONG>(b);
        // Since b runs ahead of the clock this can exceed 1; it is not clamped here.
        const float bfrac = m_nLength != 0 ? static_cast<float>(b) / length : 0.0f;
        const float afrac = static_cast<float>(age) / static_cast<float>(L);
        D3DXVECTOR3 E = GetParam3(U2_EPOS_X, bfrac, key);
        const float radius = GetParam(U2_ERADIUS, bfrac, key);
        // The first two draws give a direction on the ground plane, the third how far out the
        // sprite sits. With r1 = 0.3, r2 = 0.4, r3 = 0.5 and a radius of 10, disc is about 10 and
        // the shift about (3, 4), half the radius. A negative r3 lands on the opposite side.
        const float r1 = g_ParticleRandomTable.Get(key, true);
        const float r2 = g_ParticleRandomTable.Get(key, true);
        const float r3 = g_ParticleRandomTable.Get(key, true);
        const float disc = r3 * radius / ParticleFastLength(r1 * r1 + r2 * r2);
        E.x += r1 * disc;
        E.z += r2 * disc;
        D3DXVECTOR3 D = GetParam3(U2_EDIR_X, bfrac, key);
        const float len = GetParam(U2_EDIR_LEN, bfrac, key);
        const D3DXVECTOR3 escale = GetParam3(U2_ESCALE_X, bfrac, key);
        const D3DXVECTOR3 eangle = GetParam3(U2_EANGLE_X, bfrac, key);
        float eColour[4];
        for (int k = 0; k < 4; ++k) eColour[k] = GetParam(U2_ECOLOR_A + k, bfrac, key);
        if (m_bDeathWithFade != 0) eColour[0] *= fade;
        for (float& c : eColour) c = ParticleNotNegative(c);

        const float dpos = GetParam(U2_DIR_POS, afrac, key);
        const D3DXVECTOR3 scale = GetParam3(U2_SCALE_X, afrac, key);
        const D3DXVECTOR3 angle = GetParam3(U2_ANGLE_X, afrac, key);
        float pColour[4];
        for (int k = 0; k < 4; ++k) pColour[k] = ParticleNotNegative(GetParam(U2_COLOR_A + k, afrac, key));
        const D3DXVECTOR3 rot = GetParam3(U2_ROT_X, afrac, key);
        const float wind = GetParam(U2_WIND_MUL, afrac, key);
        LONG frameKey = ParticleTruncated(GetParam(U2_MAP_INDEX, afrac, key));
        // Only a MapIndex of -1 takes a random frame. The draw is the sprite's last before
        // Restart, so a fixed index does not disturb its other random values.
        if (frameKey == -1) frameKey = ParticleTruncated((g_ParticleRandomTable.Get(key, true) + 1.0f) * 1024.0f);

        const float alpha = opacity * pColour[0] * eColour[0] * gColour[0];
        // Tested after the values are read, as the alpha needs them. Skipped sprites still reach
        // Restart below.
        if (alpha >= kStream2Faintest) {
          const D3DCOLOR colour = ParticleSpriteColour(alpha, brightness * pColour[1] * eColour[1] * gColour[1],
                                                       brightness * pColour[2] * eColour[2] * gColour[2],
                                                       brightness * pColour[3] * eColour[3] * gColour[3]);
          // A length of exactly -1 keeps the direction as given; another value rescales it, so (0,
          // 3, 4) with 10 becomes about (0, 6, 8). A zero direction stays zero, which avoids
          // dividing by its length.
          if (len != -1.0f) {
            const float squared = D.x * D.x + D.y * D.y + D.z * D.z;
            if (squared != 0.0f) D *= len / ParticleFastLength(squared);
          }
          // The way travelled follows the DirPos curve, not the age itself: with DirPos left at 0
          // the sprite stays at its emitter point.
          D3DXVECTOR3 Q = E + dpos * D;
          float sx = scale.x * scale.z * escale.x * escale.z * gscale.x * gscale.z;
          float sy = scale.y * scale.z * escale.y * escale.z * gscale.y * gscale.z;
          const D3DXVECTOR3 angles = angle + eangle + gangle;
          // Turns emitter offset and travel together around the layer origin. G is added after the
          // turn, so the layer's own shift is not swung round with them.
          if (rot.x != 0.0f || rot.y != 0.0f || rot.z != 0.0f) {
            D3DXMATRIX turn;
            D3DXMatrixRotationYawPitchRoll(&turn, rot.y, rot.x, rot.z);
            D3DXVECTOR3 turned;
            D3DXVec3TransformNormal(&turned, &Q, &turn);
            Q = turned;
          }
          Q += G;
          float k = 1.0f;
          // On false the sprite has no place on the track and is left out. Otherwise k carries the
          // dummy's scale into the quad's size.
          if (placer.Place(&Q, b, T - b, &k)) {
            sx *= k;
            sy *= k;
            // Added after placing, so neither the nodes nor the placement turn or scale the wind.
            Q.x += W.x * wind;
            Q.z += W.z * wind;
            if (sheet.frames != 1) sheet.Apply(batch, frameKey);
            batch->SetSizeAndRotation(sx, sy, angles.x, angles.y, angles.z);
            batch->SetColor(colour);
            if (!writer.Add(Q)) break;
          }
        }
      }
      // Each sprite starts the random table afresh. Its draws then do not depend on how many the
      // sprites before it made, which keeps its look steady as they come and go.
      g_ParticleRandomTable.Restart();
    }
  }
  writer.Finish();
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
}
