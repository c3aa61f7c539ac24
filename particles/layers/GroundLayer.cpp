/*
 * Lays flat quads on the ground for two layer kinds, passing each one to a callback sink instead
 * of drawing it here. Both Render methods first run their refusal tests, then set the device
 * states, walk the particle birth times, and put the states back at the end. The first kind
 * releases bursts at a parameter-driven interval; the second keeps an evenly spaced stream whose
 * spacing follows from life and count. Either one is placed by the dummy and placement matrices
 * or, with a track, by a line strip. The sink is one global shared by both kinds, and until its
 * quad callback is set neither draws.
 */
#include "particles/layers/GroundLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

// Shared by all layers of both kinds and empty at start, which Render takes as a reason to draw
// nothing.
SParticleGroundQuadSink g_GroundQuadSink;

// EGroundParam addresses these rows by position, so the order must not change without it.
const SLayerParameterInfo kGroundLayerParameters[] = {
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"EUseDummyScale", 1.0f, false},
    {"EUseDummyRotation", 0.0f, false},
    {"EUseDummyTranslation", 0.0f, false},
    {"EFollowDummy", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"BoreTime", 100.0f, false},
    {"ParticleNum", 1.0f, false},
    {"PLifeTime", 200.0f, false},
    {"FollowTrack", 0.0f, false},
    {"UseTerrainLightMap", 0.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"GColorA", 1.0f, false},
    {"GColorR", 1.0f, false},
    {"GColorG", 1.0f, false},
    {"GColorB", 1.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"ERotate", 0.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ERadius", 0.0f, false},
    {"DirX", 0.0f, false},
    {"DirY", 0.0f, false},
    {"DirZ", 0.0f, false},
    {"DirLen", 1.0f, false},
    {"DirPos", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"Rotate", 0.0f, false},
    {"ColorA", 1.0f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
    {"MapIndex", 0.0f, false},
};
// Guards the number of rows, not their order.
static_assert(std::size(kGroundLayerParameters) == 47);

// Leading positions of the rows above. GL_EPOS_X and GL_DIR_X start runs of three, the colour
// entries runs of four in the order A, R, G, B.
enum EGroundParam {
  GL_BORE_TIME = 9,
  GL_PARTICLE_NUM = 10,
  GL_LIFE_TIME = 11,
  GL_FOLLOW_TRACK = 12,
  GL_LIGHT_MAP = 13,
  GL_EPOS_X = 14,
  GL_GCOLOR_A = 17,
  GL_ESCALE_X = 21,
  GL_ESCALE_Y = 22,
  GL_ESCALE_XY = 23,
  GL_EROTATE = 24,
  GL_ECOLOR_A = 25,
  GL_ERADIUS = 29,
  GL_DIR_X = 30,
  GL_DIR_LEN = 33,
  GL_DIR_POS = 34,
  GL_SCALE_X = 35,
  GL_SCALE_Y = 36,
  GL_SCALE_XY = 37,
  GL_ROTATE = 38,
  GL_COLOR_A = 39,
  GL_TEXTURE = 43,
  GL_MAP_HDIV = 44,
  GL_MAP_VDIV = 45,
  GL_MAP_INDEX = 46,
};

// A separate table with its own numbering: "ParticleNum" is row 9 here and row 10 in the other
// kind, so the two enums must not be mixed.
const SLayerParameterInfo kULGroundLayerParameters[] = {
    {"Length", 1000.0f, false},
    {"PlayMode", 0.0f, false},
    {"EUseWorldRotation", 0.0f, false},
    {"EUseDummyScale", 1.0f, false},
    {"EUseDummyRotation", 0.0f, false},
    {"EUseDummyTranslation", 0.0f, false},
    {"EFollowDummy", 0.0f, false},
    {"DeathWithFade", 0.0f, false},
    {"DeathWithLast", 1.0f, false},
    {"ParticleNum", 5.0f, false},
    {"PLifeTime", 200.0f, false},
    {"MoveWithTrack", 0.0f, false},
    {"DrawFirst", 1.0f, false},
    {"FollowTrack", 0.0f, false},
    {"StartTime", 0.0f, false},
    {"UseTerrainLightMap", 0.0f, false},
    {"GPosX", 0.0f, false},
    {"GPosY", 0.0f, false},
    {"GPosZ", 0.0f, false},
    {"GScaleX", 1.0f, false},
    {"GScaleY", 1.0f, false},
    {"GScaleXY", 1.0f, false},
    {"GRotate", 0.0f, false},
    {"GColorA", 1.0f, false},
    {"GColorR", 1.0f, false},
    {"GColorG", 1.0f, false},
    {"GColorB", 1.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"ERadius", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"ERotate", 0.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"DirX", 0.0f, false},
    {"DirY", 0.0f, false},
    {"DirZ", 0.0f, false},
    {"DirLen", 1.0f, false},
    {"DirPos", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
    {"Rotate", 0.0f, false},
    {"ColorA", 1.0f, false},
    {"ColorR", 1.0f, false},
    {"ColorG", 1.0f, false},
    {"ColorB", 1.0f, false},
    {"Texture", 0.0f, true},
};
// Guards the number of rows, not their order.
static_assert(std::size(kULGroundLayerParameters) == 53);

// Positions in kULGroundLayerParameters, with runs of three for positions and directions and of
// four for colours.
enum EULGroundParam {
  UG_PARTICLE_NUM = 9,
  UG_LIFE_TIME = 10,
  UG_MOVE_WITH_TRACK = 11,
  UG_DRAW_FIRST = 12,
  UG_FOLLOW_TRACK = 13,
  UG_START_TIME = 14,
  UG_LIGHT_MAP = 15,
  UG_GPOS_X = 16,
  UG_GSCALE_X = 19,
  UG_GSCALE_Y = 20,
  UG_GSCALE_XY = 21,
  UG_GROTATE = 22,
  UG_GCOLOR_A = 23,
  UG_EPOS_X = 27,
  UG_ERADIUS = 30,
  UG_ESCALE_X = 31,
  UG_ESCALE_Y = 32,
  UG_ESCALE_XY = 33,
  UG_EROTATE = 34,
  UG_ECOLOR_A = 35,
  UG_DIR_X = 39,
  UG_DIR_LEN = 42,
  UG_DIR_POS = 43,
  UG_SCALE_X = 44,
  UG_SCALE_Y = 45,
  UG_SCALE_XY = 46,
  UG_ROTATE = 47,
  UG_COLOR_A = 48,
  UG_TEXTURE = 52,
};

// About 180 / pi; the angles given to the sink are in degrees.
constexpr float kDegreesPerRadian = 57.295776f;

// Four colour factors from consecutive parameters, negative as 0.
void ReadColour(const CParticleLayer& layer, int first, float x, LONG t, float (&out)[4]) {
  for (int k = 0; k < 4; ++k) out[k] = ParticleNotNegative(layer.GetParam(first + k, x, t));
}

// A colour channel already scaled to 0..255 (or beyond), truncated and
// held to a byte.
DWORD ChannelByte(float value) {
  // Written as a negated test so that a NaN also ends as 0 and does not reach the integer
  // conversion.
  if (!(value > 0.0f)) return 0;
  // Tested before the conversion, so a very large value cannot overflow a LONG.
  if (value >= 255.0f) return 255;
  return static_cast<DWORD>(std::clamp<LONG>(ParticleTruncated(value), 0, 255));
}

float RowLength(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

// The ground pass gate: with the pass filter on, the ground kinds draw in
// the ground pass unless the pass mode is the normal one, and in the
// normal pass only when it is.
bool GroundGateRefuses(const SParticleDrawSettings& settings) {
  // Without the filter flag both kinds draw in whichever pass calls them.
  if ((settings.dwPassFlags & kParticlePassFilter) == 0) return false;
  const bool groundPass = (settings.dwPassFlags & kParticlePassGround) != 0;
  // Filter on and ground flag set: the normal mode makes both sides true, so the draw is refused.
  // Filter on and ground flag clear: the normal mode makes them differ, so it goes ahead.
  return groundPass == (settings.dwPassMode == kParticlePassModeNormal);
}

// The strip's direction as a turn: acos(_11) x 57.295776, negative when
// signed and _31 <= 0.
float TrackAngle(const D3DXMATRIX& m, bool isSigned) {
  // The clamp keeps acos defined when rounding leaves _11 slightly beyond 1. A value of 0 gives 90
  // degrees, which the signed form turns into -90 when _31 is 0 or less.
  const float angle = std::acos(std::clamp(m._11, -1.0f, 1.0f)) * kDegreesPerRadian;
  return isSigned && m._31 <= 0.0f ? -angle : angle;
}

// Must be paired with EndGroundStates; a return between the two would leave lighting and depth
// writes off for later drawing.
void BeginGroundStates(CW3Device* device, CParticleSpriteLayer* layer) {
  device->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  layer->BeginBlend();
  device->SetTexture(0, layer->GetTexture(), 0);
}

// Writes fixed values and not the ones found by the begin half, so a caller that had other
// settings does not get them back.
void EndGroundStates(CW3Device* device, CParticleSpriteLayer* layer) {
  device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  layer->EndBlend();
}

}  // namespace

// Takes channels on the 0..255 scale, not 0..1, and puts alpha in the top byte: (255, 127.5, 0,
// 300) becomes 0xFF7F00FF.
D3DCOLOR ParticlePackChannels(float a, float r, float g, float b) {
  return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

// Replaces the whole sink for both kinds. A sink without pfnAddQuad switches their drawing off,
// while pfnSetLightMap may be null.
void SetParticleGroundQuadSink(const SParticleGroundQuadSink& sink) { g_GroundQuadSink = sink; }

// Refers to the shared sink itself, so a later set shows through the reference.
const SParticleGroundQuadSink& GetParticleGroundQuadSink() { return g_GroundQuadSink; }

std::span<const SLayerParameterInfo> GroundLayerParameters() { return kGroundLayerParameters; }

std::span<const SLayerParameterInfo> ULGroundLayerParameters() { return kULGroundLayerParameters; }

// Heading in degrees from the first column of rows 1 and 3. Both rows are normalised first, so a
// scaled matrix gives the same heading as an unscaled one. A row of length 0 counts as 0 instead
// of dividing by it. With r11 = 0, an r31 of 1 gives 90 and an r31 of -1 gives -90.
float ParticleGroundHeading(const D3DMATRIX& m) {
  const float l1 = RowLength(m._11, m._12, m._13);
  const float l3 = RowLength(m._31, m._32, m._33);
  const float r11 = l1 > 0.0f ? m._11 / l1 : 0.0f;
  const float r31 = l3 > 0.0f ? m._31 / l3 : 0.0f;
  const float heading = std::acos(std::clamp(r11, -1.0f, 1.0f)) * kDegreesPerRadian;
  return r31 <= 0.0f ? -heading : heading;
}

// ----------------------------------------------------------------------------
// Ground layer

CParticleLayer_GroundLayer::CParticleLayer_GroundLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, GroundLayerParameters(), kGroundLayerTag, GL_TEXTURE) {}

// Rebuilds the quads from the layer time on each call: the outer loop walks the burst times h from
// 0 up to T, the inner one the quads of that burst. Bursts that are already over are walked too,
// since the next start depends on the interval read at the current one.
void CParticleLayer_GroundLayer::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                        float opacity) {
  if (m_pEffect == nullptr || m_lPlayMode == PARTICLE_PLAY_UNLIMITED) return;
  const SParticleDrawSettings& settings = m_pEffect->GetDrawSettings();
  if (GroundGateRefuses(settings)) return;
  const float g = GetTimeValue(static_cast<DWORD>(time));
  if (g < 0.0f) return;
  const long long T = ParticleTruncated(static_cast<float>(m_nLength) * g);
  CGroundDecalRenderer* decals = m_pEffect->GetGroundDecalRenderer();
  const SParticleGroundQuadSink& sink = g_GroundQuadSink;
  // The negated opacity test refuses NaN along with 0 and negative values.
  if (decals == nullptr || sink.pfnAddQuad == nullptr || !(opacity > 0.0f) || m_Params.empty()) return;
  if (m_pDevice == nullptr) return;
  const CW3LineStrip* strip = m_pTargetObject;
  // A track needs the strip, the other way needs the placement matrix. The loop below dereferences
  // whichever applies without asking again.
  if (useTrack ? strip == nullptr : m_pPlacement == nullptr) return;

  const bool hasDummy = m_pEffect->GetSelectedDummy() >= 0;
  D3DXMATRIX dummy;
  bool haveDummy = false;
  // A dummy that is not followed has one matrix for the whole drawing, fetched here at age 0. A
  // followed one is fetched for each quad further down.
  if (hasDummy && m_bFollowDummy == 0) haveDummy = GetDummyMatrix(0, &dummy);

  if (sink.pfnSetLightMap != nullptr) sink.pfnSetLightMap(decals, GetParam(GL_LIGHT_MAP, 0.0f, 0) != 0.0f);
  BeginGroundStates(m_pDevice, this);

  const bool followTrack = GetParam(GL_FOLLOW_TRACK, 0.0f, 0) != 0.0f;
  // At least one column and one row, since both are divisors for the sheet cells.
  const long long H = std::max<LONG>(1, ParticleTruncated(GetParam(GL_MAP_HDIV, 0.0f, 0)));
  const long long V = std::max<LONG>(1, ParticleTruncated(GetParam(GL_MAP_VDIV, 0.0f, 0)));
  float layerColour[4];
  ReadColour(*this, GL_GCOLOR_A, g, 0, layerColour);
  // The fade goes into the layer's alpha, so it reaches each quad of this drawing through the
  // product below.
  if (m_bDeathWithFade != 0) layerColour[0] = ParticleNotNegative(layerColour[0] * settings.fFade);

  // The caller's heading, used on the path without a track only; 0 when world rotation is off or
  // there is no caller matrix.
  const float worldHeading =
      m_bUseWorldRotation != 0 && m_pEffect->GetCallerMatrix() != nullptr
          ? ParticleGroundHeading(*m_pEffect->GetCallerMatrix())
          : 0.0f;
  LONG bursts = 0;
  LONG visited = 0;
  for (long long h = 0; h <= T;) {
    if (bursts == kParticleMaxBursts) {
      NoteCut("100000 bursts");
      break;
    }
    ++bursts;
    if (BurstPastStop(h)) break;
    const float u = BurstProgress(h);
    const LONG L = ParticleCount(GetParam(GL_LIFE_TIME, u, 0));
    const LONG N = ParticleCount(GetParam(GL_PARTICLE_NUM, u, 0));
    const long long age = T - h;
    // A quad whose age equals its life is still drawn.
    const bool alive = age <= L;
    // Share of the life used up, held at 1: age 50 of 200 gives 0.25, and a life of 0 gives 0
    // instead of a division by zero.
    const float s = L > 0 ? static_cast<float>(std::min<long long>(age, L)) / static_cast<float>(L) : 0.0f;
    const D3DXVECTOR3 centre = GetParam3(GL_EPOS_X, u, 0);
    const float eScaleX = GetParam(GL_ESCALE_X, u, 0);
    const float eScaleY = GetParam(GL_ESCALE_Y, u, 0);
    const float eScaleXY = GetParam(GL_ESCALE_XY, u, 0);
    const float eRotate = GetParam(GL_EROTATE, u, 0);
    const float eRadius = GetParam(GL_ERADIUS, u, 0);
    float burstColour[4];
    ReadColour(*this, GL_ECOLOR_A, u, 0, burstColour);
    const LONG key = static_cast<LONG>(h);
    for (LONG q = 0; q < N; ++q) {
      if (!VisitSprite(&visited)) break;
      D3DXVECTOR3 d = GetParam3(GL_DIR_X, u, key);
      const float len = GetParam(GL_DIR_LEN, u, key);
      const float pos = GetParam(GL_DIR_POS, s, key);
      float scaleX = GetParam(GL_SCALE_X, s, 0);
      float scaleY = GetParam(GL_SCALE_Y, s, 0);
      const float scaleXY = GetParam(GL_SCALE_XY, s, 0);
      const float rotate = GetParam(GL_ROTATE, s, 0);
      float quadColour[4];
      ReadColour(*this, GL_COLOR_A, s, 0, quadColour);
      D3DXMATRIX track;
      D3DXMatrixIdentity(&track);
      // A strip with fewer than two points is not sampled; the identity stays and adds no offset.
      if (useTrack && strip->GetCount() >= 2) {
        // The strip ends before this burst was born, so there is no place on it for the quad.
        if (strip->GetPoint(strip->GetCount() - 1).nKey < h) continue;
        strip->Sample(key, &track);
      }
      // Dead quads leave only after their expressions were read.
      if (!alive) continue;
      const float r = ParticleFastLength(D3DXVec3Dot(&d, &d));
      // Gives the direction the length len * pos + eRadius: (0, 0, 2) with len 10, pos 0.5 and
      // radius 1 becomes (0, 0, 6). Here the radius is a plain distance that "DirLen" does not
      // stretch. A zero direction leaves the quad on the centre.
      if (r != 0.0f) d *= (len * pos + eRadius) / r;
      D3DXVECTOR3 p = d + centre;
      float heading = 0.0f;
      float trackAngle = 0.0f;
      if (!useTrack) {
        // Asks for the dummy by the burst's age, which differs from burst to burst.
        if (hasDummy && m_bFollowDummy != 0) haveDummy = GetDummyMatrix(static_cast<INT>(T - h), &dummy);
        if (haveDummy) {
          p = ParticlePlaced(p, dummy);
          if (m_Dummy.bUseScale != 0) {
            scaleX *= m_Dummy.vScale.x;
            scaleY *= m_Dummy.vScale.x;
          }
        }
        // Placement comes after the dummy, and z is mirrored only on the finished position;
        // mirroring earlier would send the flipped value through the matrices.
        p = ParticlePlaced(p, *m_pPlacement);
        p.z = -p.z;
        heading = worldHeading;
      } else {
        p.x += track._41;
        p.y += track._42;
        p.z += track._43;
        // Unsigned here, so the turn lies between 0 and 180 degrees.
        if (followTrack) trackAngle = TrackAngle(track, false);
      }
      const float a = std::min(quadColour[0] * burstColour[0] * layerColour[0] * opacity, 1.0f) * 255.0f;
      // The colour product is capped at 1 before the brightness is applied: a product of 1.5 at
      // brightness 0.5 gives 127, not 191. A brightness above 1 can still exceed 255, and the
      // packing holds that to a byte.
      const float cr = std::min(quadColour[1] * burstColour[1] * layerColour[1], 1.0f) * brightness * 255.0f;
      const float cg = std::min(quadColour[2] * burstColour[2] * layerColour[2], 1.0f) * brightness * 255.0f;
      const float cb = std::min(quadColour[3] * burstColour[3] * layerColour[3], 1.0f) * brightness * 255.0f;
      const D3DCOLOR packed = ParticlePackChannels(a, cr, cg, cb);
      float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      // A sheet of one cell keeps the full rectangle set above.
      if (H * V != 1) {
        const unsigned long long cells = static_cast<unsigned long long>(H * V);
        // The index wraps around the sheet, and the unsigned cast keeps a negative one in range:
        // on a sheet of 4 by 2, 9 becomes cell 1 and -1 becomes cell 7.
        const unsigned long long k =
            static_cast<DWORD>(ParticleTruncated(GetParam(GL_MAP_INDEX, u, key))) % cells;
        // Cells run along a row first: on 4 by 2, cell 6 is column 2 of row 1, and the rectangle
        // is 0.5, 0.5, 0.75, 1.
        const float column = static_cast<float>(k % static_cast<unsigned long long>(H));
        const float row = static_cast<float>(k / static_cast<unsigned long long>(H));
        const float fh = static_cast<float>(H);
        const float fv = static_cast<float>(V);
        rect[0] = column / fh;
        rect[1] = row / fv;
        rect[2] = column / fh + 1.0f / fh;
        rect[3] = row / fv + 1.0f / fv;
      }
      const float S = scaleXY * settings.fEffectScale;
      sink.pfnAddQuad(decals, p.x, p.y, p.z, S * scaleX * eScaleXY * eScaleX, S * scaleY * eScaleXY * eScaleY,
                      settings.dwPassMode, packed, heading + trackAngle + rotate + eRotate, rect);
    }
    // At least 1 ms, so h moves on even when the interval expression gives 0 or less.
    h += std::max<LONG>(1, ParticleTruncated(GetParam(GL_BORE_TIME, u, 0)));
  }
  // From BeginGroundStates on there is no return, only breaks and continues, so this line is
  // reached.
  EndGroundStates(m_pDevice, this);
}

// ----------------------------------------------------------------------------
// UL ground layer

CParticleLayer_ULGroundLayer::CParticleLayer_ULGroundLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, ULGroundLayerParameters(), kULGroundLayerTag, UG_TEXTURE) {}

// Reports one particle's life, read at 0, and not the "Length" parameter: the default table gives
// 200. A layer without parameters reports 0.
DWORD CParticleLayer_ULGroundLayer::GetLength() const {
  if (m_Params.empty()) return 0;
  return static_cast<DWORD>(ParticleCount(GetParam(UG_LIFE_TIME, 0.0f, 0)));
}

// Keeps about "ParticleNum" particles on a fixed time grid that ends at the current stream time.
// Nothing is stored: each call derives the birth times k again, and a particle's key is its birth
// time, so it asks for the same keyed values from call to call for as long as it lies on the grid.
void CParticleLayer_ULGroundLayer::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                          float opacity) {
  if (m_pEffect == nullptr) return;
  const float g = GetTimeValue(static_cast<DWORD>(time));
  if (g < 0.0f) return;
  const long long T = ParticleTruncated(static_cast<float>(m_nLength) * g);
  const SParticleDrawSettings& settings = m_pEffect->GetDrawSettings();
  CGroundDecalRenderer* decals = m_pEffect->GetGroundDecalRenderer();
  const SParticleGroundQuadSink& sink = g_GroundQuadSink;
  if (GroundGateRefuses(settings) || decals == nullptr || sink.pfnAddQuad == nullptr || !(opacity > 0.0f) ||
      m_Params.empty() || m_pDevice == nullptr) {
    return;
  }
  const CW3LineStrip* strip = m_pTargetObject;
  // As in the other kind, the matrix or strip used further down is guaranteed here.
  if (useTrack ? strip == nullptr : m_pPlacement == nullptr) return;

  const bool moveWithTrack = GetParam(UG_MOVE_WITH_TRACK, 0.0f, 0) != 0.0f;
  D3DXMATRIX track;
  D3DXMatrixIdentity(&track);
  // With "MoveWithTrack" the whole layer sits at one point of the strip, the one for T. This is
  // settled before the device states change, so the return for a strip that has already ended
  // needs no clean-up.
  if (useTrack && moveWithTrack && strip->GetCount() >= 2) {
    if (strip->GetPoint(strip->GetCount() - 1).nKey < T) return;
    strip->Sample(static_cast<INT>(T), &track);
  }

  BeginGroundStates(m_pDevice, this);
  if (sink.pfnSetLightMap != nullptr) sink.pfnSetLightMap(decals, GetParam(UG_LIGHT_MAP, 0.0f, 0) != 0.0f);

  // "StartTime" advances the stream clock, so with 300 the layer opens as if it had been running
  // for 300 ms. Births and ages below count on this clock, while the strip sample above stays on
  // T.
  const long long Tq = T + ParticleTruncated(GetParam(UG_START_TIME, 0.0f, 0));
  const bool followTrack = GetParam(UG_FOLLOW_TRACK, 0.0f, 0) != 0.0f;
  const bool drawFirst = GetParam(UG_DRAW_FIRST, 0.0f, 0) != 0.0f;
  const long long N = ParticleTruncated(GetParam(UG_PARTICLE_NUM, 0.0f, 0));
  const long long L = std::max<LONG>(0, ParticleTruncated(GetParam(UG_LIFE_TIME, 0.0f, 0)));
  // A life shorter than the stream has no spacing: nothing is laid.
  const long long spacing = N >= 1 ? L / N : 0;
  if (N >= 1 && spacing > 0) {
    const float invL = L > 0 ? 1.0f / static_cast<float>(L) : 0.0f;
    const bool hasDummy = m_pEffect->GetSelectedDummy() >= 0;
    D3DXMATRIX dummy;
    bool haveDummy = false;
    if (hasDummy && m_bFollowDummy == 0) haveDummy = GetDummyMatrix(0, &dummy);
    const float gt = g;
    const LONG keyG = static_cast<LONG>(Tq);
    const D3DXVECTOR3 layerPos = GetParam3(UG_GPOS_X, gt, keyG);
    const float gScaleX = GetParam(UG_GSCALE_X, gt, keyG);
    const float gScaleY = GetParam(UG_GSCALE_Y, gt, keyG);
    const float gScaleXY = GetParam(UG_GSCALE_XY, gt, keyG);
    const float gRotate = GetParam(UG_GROTATE, gt, keyG);
    float layerColour[4];
    ReadColour(*this, UG_GCOLOR_A, gt, keyG, layerColour);
    const float worldHeading =
        m_bUseWorldRotation != 0 && m_pEffect->GetCallerMatrix() != nullptr
            ? ParticleGroundHeading(*m_pEffect->GetCallerMatrix())
            : 0.0f;

    // The oldest slot still on the grid. With Tq = 130, N = 5 and spacing 40 it is 130 - 160 - 10
    // = -40, and the slots are -40, 0, 40, 80 and 120. The greatest age stays below N * spacing,
    // hence below the life, so slots need no separate death test.
    const long long k0 = Tq - (N - 1) * spacing - (Tq % spacing);
    // The extra slot lies beyond the current time and is pulled back to it in the loop.
    long long count = drawFirst ? N + 1 : N;
    // The loop starts with the oldest slot, so a cut drops the newest particles.
    if (count > kParticleMaxSprites) {
      NoteCut("262144 particles");
      count = kParticleMaxSprites;
    }
    for (long long j = 0; j < count; ++j) {
      long long k = k0 + j * spacing;
      // Slots before the stream began hold no particle, so a young layer fills up gradually.
      if (k < 0) continue;
      if (BurstPastStop(k)) break;
      if (k > Tq) {
        if (!drawFirst) break;
        // The extra slot becomes a particle of age 0: in the example above, 160 is drawn as 130.
        // It stays at the head of the stream until the clock reaches its real birth time.
        k = Tq;
      }
      const LONG key = static_cast<LONG>(k);
      const float u = BurstProgress(k);
      D3DXVECTOR3 centre = GetParam3(UG_EPOS_X, u, key);
      const float radius = GetParam(UG_ERADIUS, u, key);
      // Moves the centre by exactly the radius in a random direction on the x-z plane: draws of
      // 0.3 and 0.4 have length 0.5, and a radius of 10 then shifts it by 6 and 8. Two zero draws
      // leave it in place, and a zero radius takes no draws at all.
      if (radius != 0.0f) {
        const float rx = g_ParticleRandomTable.Get(key, true);
        const float rz = g_ParticleRandomTable.Get(key, true);
        const float r = ParticleFastLength(rx * rx + rz * rz);
        if (r != 0.0f) {
          centre.x += rx * radius / r;
          centre.z += rz * radius / r;
        }
      }
      const float eScaleX = GetParam(UG_ESCALE_X, u, key);
      const float eScaleY = GetParam(UG_ESCALE_Y, u, key);
      const float eScaleXY = GetParam(UG_ESCALE_XY, u, key);
      const float eRotate = GetParam(UG_EROTATE, u, key);
      float burstColour[4];
      ReadColour(*this, UG_ECOLOR_A, u, key, burstColour);
      if (m_bDeathWithFade != 0) burstColour[0] = ParticleNotNegative(burstColour[0] * settings.fFade);
      const long long age = Tq - k;
      const float s = static_cast<float>(age) * invL;
      D3DXVECTOR3 d = GetParam3(UG_DIR_X, u, key);
      const float len = GetParam(UG_DIR_LEN, u, key);
      const float pos = GetParam(UG_DIR_POS, s, key);
      float scaleX = GetParam(UG_SCALE_X, s, key);
      float scaleY = GetParam(UG_SCALE_Y, s, key);
      const float scaleXY = GetParam(UG_SCALE_XY, s, key);
      const float rotate = GetParam(UG_ROTATE, s, key);
      float quadColour[4];
      ReadColour(*this, UG_COLOR_A, s, key, quadColour);
      const float a = quadColour[0] * burstColour[0] * layerColour[0] * opacity * 255.0f;
      // Skips a quad without visible alpha before its position is worked out; NaN is skipped too.
      if (!(a > 0.0f)) continue;
      // No cap before the brightness, unlike the other kind: a product of 1.5 at brightness 0.5
      // gives 191 here.
      const float cr = quadColour[1] * burstColour[1] * layerColour[1] * brightness * 255.0f;
      const float cg = quadColour[2] * burstColour[2] * layerColour[2] * brightness * 255.0f;
      const float cb = quadColour[3] * burstColour[3] * layerColour[3] * brightness * 255.0f;
      const D3DCOLOR packed = ParticlePackChannels(a, cr, cg, cb);
      const float r = ParticleFastLength(D3DXVec3Dot(&d, &d));
      // Moves the centre by pos * len along the direction whatever its own length: (0, 0, 2) with
      // pos 0.5 and len 10 has f = 2.5 and ends at (0, 0, 5). A zero direction gives no movement.
      const float f = r > 0.0f ? pos / r * len : 0.0f;
      D3DXVECTOR3 p = d * f + centre + layerPos;
      float heading = 0.0f;
      float trackAngle = 0.0f;
      if (!useTrack) {
        // A followed dummy is looked up by the particle's age, so particles of different ages can
        // get different matrices.
        if (hasDummy && m_bFollowDummy != 0) haveDummy = GetDummyMatrix(static_cast<INT>(age), &dummy);
        if (haveDummy) {
          p = ParticlePlaced(p, dummy);
          if (m_Dummy.bUseScale != 0) {
            scaleX *= m_Dummy.vScale.x;
            scaleY *= m_Dummy.vScale.x;
          }
        }
        p = ParticlePlaced(p, *m_pPlacement);
        // Mirrored last, after dummy and placement, as in the other kind.
        p.z = -p.z;
        heading = worldHeading;
      } else {
        // A copy, because the sample below must not overwrite the matrix that the next particles
        // start from.
        D3DXMATRIX at = track;
        if (!moveWithTrack && strip->GetCount() >= 2) {
          // Only this particle is left out when the strip ends before its birth.
          if (strip->GetPoint(strip->GetCount() - 1).nKey < k) continue;
          strip->Sample(key, &at);
        }
        p.x += at._41;
        p.y += at._42;
        p.z -= at._43;
        // Signed here, so the strip's turn covers -180 to 180 degrees.
        if (followTrack) trackAngle = TrackAngle(at, true);
      }
      const float S = scaleXY * settings.fEffectScale;
      // The null rectangle goes with a table that has no sheet parameters. The sizes multiply the
      // particle, effect, burst and layer scales, and the turn adds up in degrees.
      sink.pfnAddQuad(decals, p.x, p.y, p.z, scaleX * S * eScaleXY * eScaleX * gScaleXY * gScaleX,
                      scaleY * S * eScaleXY * eScaleY * gScaleXY * gScaleY, settings.dwPassMode, packed,
                      heading + trackAngle + rotate + eRotate + gRotate, nullptr);
    }
  }
  // Reached as well when no particle was laid, because the states were set before the spacing was
  // known.
  EndGroundStates(m_pDevice, this);
}
