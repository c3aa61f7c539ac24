/*
 * Turns a parameter table into sprites with two walks over the same explosion start times,
 * beginning at 0 and moving on by each explosion's own emit time until the layer time T or the
 * stop. The first walk only adds up how many sprites may be alive, so the writer can be opened
 * once with enough room. The second works out place, size, angles and colour and hands the sprites
 * to that writer. Both read an explosion's shape through ReadShape with the same arguments, which
 * keeps them in step. The global random table is restarted after each explosion of the second
 * walk.
 */
#include "particles/layers/ExplosionLayer.h"

#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

// The row order is a contract: EExplosionParam addresses these rows by position, so a moved or
// inserted row shifts the numbers after it.
const SLayerParameterInfo kExplosionParameters[] = {
    {"DirNum", 6.0f, false},
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"EUseDummyScale", 1.0f, false},
    {"EUseDummyRotation", 0.0f, false},
    {"EUseDummyTranslation", 0.0f, false},
    {"EFollowDummy", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"EmitTime", 500.0f, false},
    {"BoreTime", 25.0f, false},
    {"ParticleNum", 20.0f, false},
    {"PLifeTime", 400.0f, false},
    {"LockX", 0.0f, false},
    {"LockY", 0.0f, false},
    {"LockZ", 0.0f, false},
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
    {"ERadius", 0.0f, false},
    {"PosY", 1.0f, false},
    {"Height", 1.0f, false},
    {"DirX", 0.0f, false},
    {"DirZ", 0.0f, false},
    {"DirLen", 1.0f, false},
    {"DirPos", 1.0f, false},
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
    {"PScaleX", 1.0f, false},
    {"PScaleY", 1.0f, false},
    {"PScaleXY", 1.0f, false},
    {"PColorA", 1.0f, false},
    {"PColorR", 1.0f, false},
    {"PColorG", 1.0f, false},
    {"PColorB", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"AngleX", 0.0f, false},
    {"AngleY", 0.0f, false},
    {"AngleZ", 0.0f, false},
    {"ColorA", 1.0f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
};
// Catches an added or dropped row, but not two rows that trade places.
static_assert(std::size(kExplosionParameters) == 64);

// Positions in the table above. A name ending in X or A may stand for a run: EX_GPOS_X is read as
// 17, 18 and 19, and EX_GCOLOR_A as 23 to 26 in the order A, R, G, B.
enum EExplosionParam {
  EX_DIR_NUM = 0,
  EX_EMIT_TIME = 10,
  EX_BORE_TIME = 11,
  EX_PARTICLE_NUM = 12,
  EX_LIFE_TIME = 13,
  EX_LOCK_X = 14,
  EX_GPOS_X = 17,
  EX_GSCALE_X = 20,
  EX_GSCALE_Y = 21,
  EX_GSCALE_XY = 22,
  EX_GCOLOR_A = 23,
  EX_ERADIUS = 27,
  EX_POS_Y = 28,
  EX_HEIGHT = 29,
  EX_DIR_X = 30,
  EX_DIR_Z = 31,
  EX_DIR_LEN = 32,
  EX_DIR_POS = 33,
  EX_EPOS_X = 34,
  EX_ESCALE_X = 37,
  EX_ESCALE_Y = 38,
  EX_ESCALE_XY = 39,
  EX_ECOLOR_A = 40,
  EX_PSCALE_X = 44,
  EX_PSCALE_Y = 45,
  EX_PSCALE_XY = 46,
  EX_PCOLOR_A = 47,
  EX_SCALE_X = 51,
  EX_SCALE_Y = 52,
  EX_SCALE_XY = 53,
  EX_ANGLE_X = 54,
  EX_COLOR_A = 57,
  EX_TEXTURE = 61,
  EX_MAP_HDIV = 62,
  EX_MAP_VDIV = 63,
};



// Below the floor the floor counts.
LONG AtLeast(float value, LONG floor) { return value < static_cast<float>(floor) ? floor : ParticleTruncated(value); }

// What one explosion is made of, read at (b, 0).
struct SExplosionShape {
  // Milliseconds, at least 1, because a sprite's age is divided by it.
  LONG life;
  LONG rays;
  LONG sprites;
  LONG bore;
  LONG emit;
};

// Works with key 0 instead of the explosion's start, so the counting and the emission pass ask for
// the same values.
SExplosionShape ReadShape(const CParticleLayer& layer, float b) {
  SExplosionShape shape;
  shape.life = AtLeast(layer.GetParam(EX_LIFE_TIME, b, 0), 1);
  shape.rays = ParticleCount(layer.GetParam(EX_DIR_NUM, b, 0));
  shape.sprites = ParticleCount(layer.GetParam(EX_PARTICLE_NUM, b, 0));
  // "BoreTime" 5 and below counts as 5.
  const float bore = layer.GetParam(EX_BORE_TIME, b, 0);
  // The lower bound also keeps the divisions by bore in the counting pass away from zero.
  shape.bore = bore <= 5.0f ? 5 : ParticleTruncated(bore);
  // At least 10 ms, so the explosion loops move forward on each turn even when the expression
  // gives 0 or less.
  shape.emit = AtLeast(layer.GetParam(EX_EMIT_TIME, b, 0), 10);
  return shape;
}

}  // namespace

std::span<const SLayerParameterInfo> ExplosionParameters() { return kExplosionParameters; }

CParticleLayer_Explosion::CParticleLayer_Explosion(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, ExplosionParameters(), kExplosionTag, EX_TEXTURE) {}

void CParticleLayer_Explosion::Render(INT time, bool /*useTrack*/, D3DCOLOR /*colour*/, float brightness,
                                      float opacity) {
  // This and the next test leave before the batch or a device state is touched.
  if (IsGroundPass() || m_lPlayMode == PARTICLE_PLAY_UNLIMITED) return;
  const float u = GetTimeValue(static_cast<DWORD>(time));
  if (u < 0.0f || m_pSpriteBatch == nullptr || m_Params.empty() || m_pDevice == nullptr) return;
  // Layer time in ms: a length of 1000 and a u of 0.25 give T = 250. It is 64 bits wide so that
  // the sums of start, release and life times below do not overflow.
  const long long T = ParticleTruncated(static_cast<float>(m_nLength) * u);

  const SSpriteDummy dummy = ReadDummy();
  CW3SpriteBatch* batch = m_pSpriteBatch;
  batch->BeginFacingCamera();
  const D3DXVECTOR3 locks = GetParam3(EX_LOCK_X, 0.0f, 0);
  batch->BeginOriented(locks.x != 0.0f, locks.y != 0.0f, locks.z != 0.0f);
  SParticleSheet sheet;
  sheet.Read(*this, EX_MAP_HDIV, EX_MAP_VDIV);

  // Counting pass.
  long long total = 0;
  LONG explosions = 0;
  for (long long s = 0; s <= T && !BurstPastStop(s); ++explosions) {
    if (explosions == kParticleMaxBursts) {
      NoteCut("100000 bursts");
      break;
    }
    const SExplosionShape x = ReadShape(*this, BurstProgress(s));
    if (x.sprites > 0 && x.rays > 0) {
      // The moment the last sprite of a ray dies. With 20 sprites, a bore of 25 and a life of 400,
      // an explosion at s = 0 is over after 19 * 25 + 400 = 875.
      const long long last = s + static_cast<long long>(x.sprites - 1) * x.bore + x.life;
      if (last >= T) {
        // While the first sprite lives, count those released so far: T = 100 gives 100 / 25 + 1 =
        // 5. After that, count those not yet dead: T = 600 gives 275 / 25 + 1 = 12. The second
        // form includes sprites not released yet, so it is an upper bound: T = 410 gives 19
        // although 16 are alive.
        long long k = s + x.life >= T ? (T - s) / x.bore + 1 : (last - T) / x.bore + 1;
        if (k > x.sprites) k = x.sprites;
        total += k * x.rays;
        // Held one above the limit: the sum cannot run away, yet HoldToMaxSprites still sees that
        // the limit was passed.
        if (total > kParticleMaxSprites) total = kParticleMaxSprites + 1;
      }
    }
    s += x.emit;
  }
  if (total == 0) return;
  CParticleSpriteWriter writer(batch, HoldToMaxSprites(total));
  if (!writer.Begin()) return;

  // Set only once the writer has begun, so the early returns above have no states to undo.
  BeginSpriteStates();

  const LONG key0 = static_cast<LONG>(T);
  const D3DXVECTOR3 G = GetParam3(EX_GPOS_X, u, key0);
  const float gsx = GetParamProduct(EX_GSCALE_X, EX_GSCALE_XY, u, key0);
  const float gsy = GetParamProduct(EX_GSCALE_Y, EX_GSCALE_XY, u, key0);
  float gColour[4];
  for (int k = 0; k < 4; ++k) gColour[k] = GetParam(EX_GCOLOR_A + k, u, key0);
  // The fade touches the alpha factor only; red, green and blue keep their values.
  if (m_bDeathWithFade != 0 && m_pEffect != nullptr) gColour[0] *= m_pEffect->GetDrawSettings().fFade;
  for (float& c : gColour) c = ParticleNotNegative(c);

  LONG visited = 0;
  bool ended = false;
  explosions = 0;
  for (long long s = 0; !ended && s <= T && !BurstPastStop(s); ++explosions) {
    // The counting pass has already noted this cut, so here the loop just ends at the same
    // explosion.
    if (explosions == kParticleMaxBursts) break;
    const LONG key = static_cast<LONG>(s);
    const float b = BurstProgress(s);
    const SExplosionShape x = ReadShape(*this, b);
    if (x.sprites > 0 && x.rays > 0) {
      const D3DXVECTOR3 C = GetParam3(EX_EPOS_X, b, key);
      const float e0 = GetParam(EX_ERADIUS, b, key);
      const float esx = GetParamProduct(EX_ESCALE_X, EX_ESCALE_XY, b, key);
      const float esy = GetParamProduct(EX_ESCALE_Y, EX_ESCALE_XY, b, key);
      float eColour[4];
      for (int k = 0; k < 4; ++k) eColour[k] = ParticleNotNegative(GetParam(EX_ECOLOR_A + k, b, key));
      D3DXMATRIX burstDummy;
      const bool burstHasDummy = BurstDummy(dummy, static_cast<INT>(T - s), &burstDummy);
      for (LONG ray = 0; !ended && ray < x.rays; ++ray) {
        float dx = GetParam(EX_DIR_X, b, key);
        float dz = GetParam(EX_DIR_Z, b, key);
        const float len = GetParam(EX_DIR_LEN, b, key);
        const float hy = GetParam(EX_HEIGHT, b, key);
        // Brings the direction to the length "DirLen": (3, 4) with a length of 10 has scale 2 and
        // becomes (6, 8). For a zero direction the quotient is not used and the ray stays on its
        // centre.
        const float scale = len / ParticleFastLength(dx * dx + dz * dz);
        if (dx != 0.0f || dz != 0.0f) {
          dx *= scale;
          dz *= scale;
        }
        // Spreads xj from 0 at the first sprite of the ray to 1 at the last, so 5 sprites get 0,
        // 0.25, 0.5, 0.75 and 1. A single sprite keeps 0.
        const float step = x.sprites > 1 ? 1.0f / static_cast<float>(x.sprites - 1) : 1.0f;
        float xj = 0.0f;
        long long tj = s;
        for (LONG j = 0; j < x.sprites; ++j, xj += step, tj += x.bore) {
          // Counts sprites that are not alive too, since their expressions cost the same to read.
          if (!VisitSprite(&visited)) {
            ended = true;
            break;
          }
          const LONG tkey = static_cast<LONG>(tj);
          const bool alive = tj <= T && tj + x.life >= T;
          // Age as a share of life: 100 ms of 400 gives 0.25. A sprite outside its life uses 1
          // merely as a valid argument and is dropped below.
          const float a = alive ? static_cast<float>(T - tj) / static_cast<float>(x.life) : 1.0f;
          const float psx = GetParamProduct(EX_PSCALE_X, EX_PSCALE_XY, xj, tkey);
          const float psy = GetParamProduct(EX_PSCALE_Y, EX_PSCALE_XY, xj, tkey);
          float jColour[4];
          for (int k = 0; k < 4; ++k) jColour[k] = ParticleNotNegative(GetParam(EX_PCOLOR_A + k, xj, tkey));
          const float d = GetParam(EX_DIR_POS, a, tkey);
          const float y = GetParam(EX_POS_Y, a, tkey);
          float pColour[4];
          for (int k = 0; k < 4; ++k) pColour[k] = ParticleNotNegative(GetParam(EX_COLOR_A + k, a, tkey));
          float sx = GetParamProduct(EX_SCALE_X, EX_SCALE_XY, a, tkey);
          float sy = GetParamProduct(EX_SCALE_Y, EX_SCALE_XY, a, tkey);
          const float angles[3] = {GetParam(EX_ANGLE_X, a, tkey), GetParam(EX_ANGLE_X + 1, a, tkey),
                                   GetParam(EX_ANGLE_X + 2, a, tkey)};
          // Keyed by the explosion's start, not by the sprite's release. A draw of 0.5 gives (0.5
          // + 1) * 1024 = 1536.
          const LONG frameKey = ParticleTruncated((g_ParticleRandomTable.Get(key, true) + 1.0f) * 1024.0f);
          const float alpha = pColour[0] * jColour[0] * eColour[0] * gColour[0] * opacity;
          // The skip waits until the expressions and the random draw are done, so the number of
          // reads ahead of a sprite does not depend on which earlier sprites are alive. Moving it
          // up would change that.
          if (!alive || alpha <= 0.01f) continue;
          const float r = pColour[1] * jColour[1] * eColour[1] * gColour[1] * brightness;
          const float g = pColour[2] * jColour[2] * eColour[2] * gColour[2] * brightness;
          const float bl = pColour[3] * jColour[3] * eColour[3] * gColour[3] * brightness;
          const D3DCOLOR spriteColour = ParticleSpriteColour(alpha, r, g, bl);
          // dx and dz already carry "DirLen", so it stretches "ERadius" as well as "DirPos". With
          // (6, 8), d = 0.5 and e0 = 0 the sprite lies 3 and 4 from the centre; its height comes
          // from y * hy alone.
          D3DXVECTOR3 P(C.x + G.x + (d + e0) * dx, C.y + G.y + y * hy, C.z + G.z + (d + e0) * dz);
          if (burstHasDummy) {
            // The dummy comes first and the layer's placement second; matrices do not commute, so
            // swapping them would move the sprites.
            P = ParticlePlaced(P, burstDummy);
            if (m_Dummy.bUseScale != 0) {
              sx *= m_Dummy.vScale.x;
              sy *= m_Dummy.vScale.x;
            }
          }
          if (m_pPlacement != nullptr) P = ParticlePlaced(P, *m_pPlacement);
          if (!writer.Add(sheet, frameKey, P, sx * psx * esx * gsx, sy * psy * esy * gsy, angles, spriteColour)) {
            // Ends the rays and explosions too, once the writer refuses a sprite.
            ended = true;
            break;
          }
        }
      }
    }
    // Runs for explosions without sprites as well, so each one starts from a restarted table.
    g_ParticleRandomTable.Restart();
    s += x.emit;
  }
  // The loops above leave through ended and not by a return, so a writer that has begun gets
  // finished and the states get put back.
  writer.Finish();
  EndSpriteStates();
}
