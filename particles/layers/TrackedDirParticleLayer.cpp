/*
 * Works out bursts of sprites from the layer time alone. Render turns that time into a moment n in
 * ms, then walks the births from 0 up to n twice: first to count the living sprites and size the
 * writer, then to place and write them. Both walks must read life, count and interval alike, or
 * the size would not fit what is written. Positions come from the target strip when it has two
 * points or more, otherwise from the placement matrix.
 */
#include "particles/layers/TrackedDirParticleLayer.h"

#include <algorithm>

#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/device/W3SpriteBatch.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

// A row's position is the index handed to GetParam, so a row added or moved here shifts the
// numbers in ETrackedParam. Rows read together by GetParam3 (X, Y, Z or X, Y, XY) must stay
// neighbours in that order.
const SLayerParameterInfo kTrackedDirParticleParameters[] = {
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"MoveWithTrack", 0.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"BoreTime", 50.0f, false},
    {"ParticleNum", 64.0f, false},
    {"PLifeTime", 100.0f, false},
    {"DirX", 0.0f, false},
    {"DirY", 1.0f, false},
    {"DirZ", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"LockX", 0.0f, false},
    {"LockY", 0.0f, false},
    {"LockZ", 0.0f, false},
    {"FollowTrack", 0.0f, false},
    {"EAngleX", 0.0f, false},
    {"EAngleY", 0.0f, false},
    {"EAngleZ", 0.0f, false},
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
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
};
// Catches a row added or dropped, but not two rows swapped.
static_assert(std::size(kTrackedDirParticleParameters) == 46);

// Where values form a group, only its first row has a name. The others are reached by adding to
// it, as TD_COLOR_A + k does for A, R, G, B.
enum ETrackedParam {
  TD_MOVE_WITH_TRACK = 5,
  TD_EPOS_X = 6,
  TD_BORE_TIME = 9,
  TD_PARTICLE_NUM = 10,
  TD_LIFE_TIME = 11,
  TD_DIR_X = 12,
  TD_ESCALE_X = 15,
  TD_SCALE_X = 18,
  TD_LOCK_X = 21,
  TD_FOLLOW_TRACK = 24,
  TD_EANGLE_X = 25,
  TD_ANGLE_X = 28,
  TD_GCOLOR_A = 31,
  TD_ECOLOR_A = 35,
  TD_COLOR_A = 39,
  TD_TEXTURE = 43,
  TD_MAP_HDIV = 44,
  TD_MAP_VDIV = 45,
};

// Lives and intervals below 10 ms count as 10.
LONG AtLeastTen(float value) { return std::max<LONG>(10, ParticleTruncated(value)); }

}  // namespace

std::span<const SLayerParameterInfo> TrackedDirParticleParameters() { return kTrackedDirParticleParameters; }

CParticleLayer_TrackedDirParticle::CParticleLayer_TrackedDirParticle(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, TrackedDirParticleParameters(), kTrackedDirParticleTag, TD_TEXTURE) {}

void CParticleLayer_TrackedDirParticle::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                               float opacity) {
  if (IsGroundPass() || m_lPlayMode == PARTICLE_PLAY_UNLIMITED) return;
  const float f = GetTimeValue(static_cast<DWORD>(time));
  if (f < 0.0f || m_pSpriteBatch == nullptr || m_pDevice == nullptr || m_Params.empty()) return;
  const long long n = ParticleTruncated(static_cast<float>(m_nLength) * f);
  const LONG now = static_cast<LONG>(n);
  // A strip of fewer than two points gives no frame: its sprites take the
  // placement as without the track.
  const CW3LineStrip* strip = useTrack ? m_pTargetObject : nullptr;
  if (useTrack && strip == nullptr) return;
  const bool onStrip = strip != nullptr && strip->GetCount() >= 2;
  // Off the strip each position goes through the placement matrix, so a null one has to be turned
  // away here.
  if (!onStrip && m_pPlacement == nullptr) return;
  const bool move = GetParam(TD_MOVE_WITH_TRACK, 0.0f, 0) != 0.0f;
  const long long lastKey = onStrip ? strip->GetPoint(strip->GetCount() - 1).nKey : 0;
  D3DXMATRIX M;
  D3DXMatrixIdentity(&M);
  if (onStrip && move) {
    // Moving with the track, all sprites share the strip's point at n. Once the strip's last key
    // lies before n there is no such point, and nothing is drawn.
    if (lastKey < n) return;
    strip->Sample(now, &M);
  }

  // No return follows from here on, so the states set now are put back at the end even when no
  // sprite is alive.
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, 0);
  CW3SpriteBatch* batch = m_pSpriteBatch;
  batch->BeginFacingCamera();
  const D3DXVECTOR3 locks = GetParam3(TD_LOCK_X, 0.0f, 0);
  batch->BeginOriented(locks.x != 0.0f, locks.y != 0.0f, locks.z != 0.0f);
  const bool follow = onStrip && GetParam(TD_FOLLOW_TRACK, 0.0f, 0) != 0.0f;
  SParticleSheet sheet;
  sheet.Read(*this, TD_MAP_HDIV, TD_MAP_VDIV);

  const float length = static_cast<float>(m_nLength);
  // A birth past the length reads its values at 1, and a zero length reads at 0 instead of
  // dividing by it.
  auto progress = [&](long long b) {
    return m_nLength != 0 ? static_cast<float>(std::min<long long>(b, m_nLength)) / length : 0.0f;
  };
  // Counting pass.
  long long total = 0;
  LONG bursts = 0;
  // With an interval of 50, a life of 100 and n = 120 the births are 0, 50 and 100. Their ages are
  // 120, 70 and 20, so the first burst is dead and two are counted. The 64-bit b cannot overflow
  // when an interval is added near the end of the LONG range.
  for (long long b = 0; b <= n; ++bursts) {
    if (bursts == kParticleMaxBursts) {
      NoteCut("100000 bursts");
      break;
    }
    const LONG key = static_cast<LONG>(b);
    const float xb = progress(b);
    const LONG life = AtLeastTen(GetParam(TD_LIFE_TIME, xb, key));
    const LONG count = ParticleCount(GetParam(TD_PARTICLE_NUM, xb, key));
    // The last ms still counts: a life of 100 from birth 0 shows at n = 100 and is gone at 101.
    // The drawing pass tests the same limit as age <= life.
    if (n <= b + life) total += count;
    b += AtLeastTen(GetParam(TD_BORE_TIME, xb, key));
  }
  if (total > kParticleMaxSprites) {
    NoteCut("262144 particles");
    total = kParticleMaxSprites;
  }
  if (total > 0) {
    float gColour[4];
    for (int k = 0; k < 4; ++k) gColour[k] = ParticleNotNegative(GetParam(TD_GCOLOR_A + k, f, now));
    CParticleSpriteWriter writer(batch, static_cast<LONG>(total));
    bool ended = !writer.Begin();
    LONG visited = 0;
    bursts = 0;
    for (long long b = 0; !ended && b <= n; ++bursts) {
      if (bursts == kParticleMaxBursts) break;
      const LONG key = static_cast<LONG>(b);
      const float xb = progress(b);
      const LONG life = AtLeastTen(GetParam(TD_LIFE_TIME, xb, key));
      const LONG count = ParticleCount(GetParam(TD_PARTICLE_NUM, xb, key));
      const long long age = n - b;
      const bool alive = age <= life;
      const float a = static_cast<float>(std::min<long long>(age, life)) / static_cast<float>(life);

      // Emitter values are read at the burst's birth and stay with it. The sprite's own values
      // below are read at a, its age as a part of its life.
      const D3DXVECTOR3 E = GetParam3(TD_EPOS_X, xb, key);
      const D3DXVECTOR3 escale = GetParam3(TD_ESCALE_X, xb, key);
      float eColour[4];
      for (int k = 0; k < 4; ++k) eColour[k] = ParticleNotNegative(GetParam(TD_ECOLOR_A + k, xb, key));
      const D3DXVECTOR3 eangle = GetParam3(TD_EANGLE_X, xb, key);
      float pColour[4];
      for (int k = 0; k < 4; ++k) pColour[k] = ParticleNotNegative(GetParam(TD_COLOR_A + k, a, key));
      const D3DXVECTOR3 scale = GetParam3(TD_SCALE_X, a, key);
      const D3DXVECTOR3 angle = GetParam3(TD_ANGLE_X, a, key);

      const float alpha = pColour[0] * eColour[0] * gColour[0] * opacity;
      float rgb[3];
      // The product is held to 1 before brightness is applied, so a brightness above 1 still has
      // its effect on a full colour.
      for (int k = 0; k < 3; ++k) rgb[k] = std::min(1.0f, pColour[k + 1] * eColour[k + 1] * gColour[k + 1]) * brightness;
      const D3DXVECTOR3 rotation = eangle + angle;
      // The z part holds the XY factor shared by both sides: ScaleX 2, ScaleXY 3, EScaleX 1 and
      // EScaleXY 0.5 give a width of 3.
      const float width = scale.x * scale.z * escale.x * escale.z;
      const float height = scale.y * scale.z * escale.y * escale.z;
      bool faint = alpha <= 0.01f;
      if (onStrip && !move) {
        // A burst born after the strip's last key has no place on it. Marking it faint keeps its
        // sprites in the walk without drawing them, and M is not used for them.
        if (lastKey < b) {
          faint = true;
        } else {
          strip->Sample(key, &M);
        }
      }
      const D3DCOLOR spriteColour = ParticleSpriteColour(alpha, rgb[0], rgb[1], rgb[2]);
      for (LONG i = 0; i < count; ++i) {
        // Dead and faint sprites count here too, so this limits the work of the walk, while total
        // counts living ones only.
        if (visited == kParticleMaxSprites) {
          NoteCut("262144 particles");
          ended = true;
          break;
        }
        ++visited;
        // Direction and cell are read before the skip below, since both may draw from the random
        // table. Skipping first would change the draws that later sprites get.
        const D3DXVECTOR3 d = GetParam3(TD_DIR_X, xb, key);
        const LONG cell = ParticleTruncated((g_ParticleRandomTable.Get(key, true) + 1.0f) * 1024.0f);
        if (!alive || faint) continue;
        // The direction is the whole way of a life: (0, 1, 0) at age 50 of 100 has moved the
        // sprite up by 0.5.
        D3DXVECTOR3 p = E + d * a;
        if (onStrip) {
          // Only the strip's position moves the sprite. Its turn reaches the quad through the
          // extra matrix, and only with FollowTrack set.
          p.x += M._41;
          p.y += M._42;
          p.z += M._43;
          if (follow) batch->SetExtraMatrix(&M, true);
        } else {
          D3DXVECTOR3 placed;
          D3DXVec3TransformCoord(&placed, &p, m_pPlacement);
          p = placed;
        }
        sheet.Apply(batch, cell);
        batch->SetSizeAndRotation(width, height, rotation.x, rotation.y, rotation.z);
        batch->SetColor(spriteColour);
        // A refused sprite ends both loops, the inner by break and the outer through ended.
        if (!writer.Add(p)) {
          ended = true;
          break;
        }
      }
      // The step is at least 10, so the walk ends even when the interval parameter is zero or
      // negative.
      b += AtLeastTen(GetParam(TD_BORE_TIME, xb, key));
    }
    writer.Finish();
  }
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
}
