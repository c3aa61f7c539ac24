/*
 * Draws a stream that builds up from its start, with an optional extra sprite at the emitter, and
 * holds helpers for stream layers. Render works out the births still alive at the layer time,
 * youngest first, computes each sprite's values from its birth and age, and passes its position to
 * CParticleStreamPlacer. The placer is filled in two steps: SetTrack decides whether there is
 * anything to draw on, SetNodes gathers the matrices. Place then uses both for each sprite.
 * ParticleTextureFrame picks the frame of an animated texture from the system clock.
 */
#include "particles/layers/ULDirParticleLayer.h"

#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/device/W3LineStrip.h"
#include "engine/texture/W3Texture.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "platform/win32/Win32Time.h"

namespace {

// Rows are found by position through the enum below. Inserting one means renumbering the names
// after it.
const SLayerParameterInfo kULDirParticleParameters[] = {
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
    {"MoveWithTrack", 0.0f, false},
    {"FollowGround", 0.0f, false},
    {"GPosX", 0.0f, false},
    {"GPosY", 0.0f, false},
    {"GPosZ", 0.0f, false},
    {"EPosX", 0.0f, false},
    {"EPosY", 0.0f, false},
    {"EPosZ", 0.0f, false},
    {"ERadius", 0.0f, false},
    {"LockX", 0.0f, false},
    {"LockY", 0.0f, false},
    {"LockZ", 0.0f, false},
    {"DrawFirst", 1.0f, false},
    {"StartTime", 0.0f, false},
    {"NoBore", 0.0f, false},
    {"ParticleNum", 20.0f, false},
    {"BoreTime", 0.0f, false},
    {"PLifeTime", 400.0f, false},
    {"DirX", 0.0f, false},
    {"DirY", 1.0f, false},
    {"DirZ", 0.0f, false},
    {"DirLen", -1.0f, false},
    {"RotX", 0.0f, false},
    {"RotY", 0.0f, false},
    {"RotZ", 0.0f, false},
    {"EScaleX", 1.0f, false},
    {"EScaleY", 1.0f, false},
    {"EScaleXY", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleXY", 1.0f, false},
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
    {"WindMul", 0.0f, false},
    {"Texture", 0.0f, true},
    {"MapHDiv", 1.0f, false},
    {"MapVDiv", 1.0f, false},
};
static_assert(std::size(kULDirParticleParameters) == 60);

// Single names stand for the first of several rows where values are read as a group, such as
// UL_ESCALE_X for X, Y and XY.
enum EULDirParticleParam {
  UL_CONTROL_NAME = 0,
  UL_MOVE_WITH_TRACK = 14,
  UL_FOLLOW_GROUND = 15,
  UL_GPOS_X = 16,
  UL_EPOS_X = 19,
  UL_ERADIUS = 22,
  UL_LOCK_X = 23,
  UL_DRAW_FIRST = 26,
  UL_START_TIME = 27,
  UL_PARTICLE_NUM = 29,
  UL_LIFE_TIME = 31,
  UL_DIR_X = 32,
  UL_DIR_LEN = 35,
  UL_ROT_X = 36,
  UL_ESCALE_X = 39,
  UL_SCALE_X = 42,
  UL_ANGLE_X = 45,
  UL_ECOLOR_A = 48,
  UL_COLOR_A = 52,
  UL_WIND_MUL = 56,
  UL_TEXTURE = 57,
  UL_MAP_HDIV = 58,
  UL_MAP_VDIV = 59,
};

// A sprite's own values at one (x, t), in the table's order.
struct SStreamSprite {
  float colour[4];
  float wind;
  float sx;
  float sy;
  float angles[3];
};

// Some reads draw from the random table, so their order is part of the result: swapping two of
// them would hand their random values to each other.
SStreamSprite ReadStreamSprite(const CParticleSpriteLayer& layer, float x, LONG t) {
  SStreamSprite s;
  for (int k = 0; k < 4; ++k) s.colour[k] = ParticleNotNegative(layer.GetParam(UL_COLOR_A + k, x, t));
  s.wind = layer.GetParam(UL_WIND_MUL, x, t);
  const float scaleX = layer.GetParam(UL_SCALE_X, x, t);
  const float scaleY = layer.GetParam(UL_SCALE_X + 1, x, t);
  const float scaleXY = layer.GetParam(UL_SCALE_X + 2, x, t);
  // ScaleXY is folded into both sides here, so users of the struct need only sx and sy.
  s.sx = scaleX * scaleXY;
  s.sy = scaleY * scaleXY;
  for (int k = 0; k < 3; ++k) s.angles[k] = layer.GetParam(UL_ANGLE_X + k, x, t);
  return s;
}

}  // namespace

std::span<const SLayerParameterInfo> ULDirParticleParameters() { return kULDirParticleParameters; }

// Runs at 15 frames a second by the system's tick count, so layers drawn at the same tick with
// equal frame counts show the same frame. With 4 extra frames there are 5 in all; at tick 1100
// that is 16 modulo 5, frame 1. A missing or still texture gives 0.
INT ParticleTextureFrame(CW3Texture* pTexture) {
  if (pTexture == nullptr) return 0;
  // The texture counts the frames that follow its first one.
  const INT extra = pTexture->GetFrameCount();
  if (extra <= 0) return 0;
  const INT frames = extra + 1;
  // Widened to 64 bits, because the product with 15 would overflow 32 bits long before the tick
  // count itself does.
  const unsigned long long ticks = GetTickCount();
  return static_cast<INT>((ticks * 15u / 1000u) % static_cast<unsigned long long>(frames));
}

// False means that nothing can be drawn. A strip with a single point answers true but leaves
// m_pStrip null, so Place goes by the nodes and the placement instead.
bool CParticleStreamPlacer::SetTrack(const CParticleLayer& layer, bool useTrack, bool move, long long trackTime) {
  m_pStrip = nullptr;
  m_bMove = false;
  if (!useTrack) return layer.GetPlacementMatrix() != nullptr;
  const CW3LineStrip* strip = layer.GetTargetObject();
  if (strip == nullptr || strip->GetCount() == 0) return false;
  if (strip->GetCount() < 2) return true;
  m_pStrip = strip;
  m_bMove = move;
  m_nLastKey = strip->GetPoint(strip->GetCount() - 1).nKey;
  if (move) {
    // A stream that moves with the track ends with it. Until then one sample taken here serves all
    // its sprites.
    if (trackTime > m_nLastKey) return false;
    strip->Sample(static_cast<INT>(trackTime), &m_Moved);
  }
  return true;
}

// Gathers what is the same for all sprites. A dummy or control that is followed gets no matrix
// here, as Place has to ask for it at each sprite's age. Place reads m_pLayer when no strip is in
// use, so this call must come first, and the layer must outlive the placer.
void CParticleStreamPlacer::SetNodes(CParticleLayer& layer, const char* pszControlName, bool flatten) {
  m_pLayer = &layer;
  const CParticleEffect* effect = layer.GetEffect();
  m_bDummySelected = effect != nullptr && effect->GetSelectedDummy() >= 0;
  m_bHasDummy = m_bDummySelected && !layer.GetFollowDummy() && layer.GetDummyMatrix(0, &m_Dummy);
  // FindControl stands first in the test, so the lookup runs even when the control is followed and
  // no fixed matrix is read.
  m_bHasControl = layer.FindControl(pszControlName) >= 0 && !layer.GetFollowControl() &&
                  layer.GetControlMatrix(0, &m_Control);
  m_pPlacement = layer.GetPlacementMatrix();
  if (flatten && m_pPlacement != nullptr) {
    // Works on a copy, so the layer's own matrix keeps its height. m_pPlacement then points into
    // the placer itself.
    m_Flattened = *m_pPlacement;
    m_Flattened._42 = 0.0f;
    m_pPlacement = &m_Flattened;
  }
}

// Carries P from layer to world in place. On a strip only the strip's position is added, and nodes
// and placement are left out. Otherwise the order is dummy, control, placement, each working on
// the result of the one before, so they cannot be swapped. False means that the strip has no point
// for this birth.
bool CParticleStreamPlacer::Place(D3DXVECTOR3* P, long long tb, long long age, float* scale) {
  *scale = 1.0f;
  if (m_pStrip != nullptr) {
    const D3DXMATRIX* M = &m_Moved;
    D3DXMATRIX born;
    if (!m_bMove) {
      // Each sprite stays where the strip was at its birth, so a birth after the last key has no
      // place.
      if (tb > m_nLastKey) return false;
      m_pStrip->Sample(static_cast<INT>(tb), &born);
      M = &born;
    }
    P->x += M->_41;
    P->y += M->_42;
    P->z += M->_43;
    return true;
  }
  D3DXMATRIX node;
  const D3DXMATRIX* dummy = m_bHasDummy ? &m_Dummy : nullptr;
  // If the followed matrix is not to be had, dummy stays null and this step is left out.
  if (m_bDummySelected && m_pLayer->GetFollowDummy() && m_pLayer->GetDummyMatrix(static_cast<INT>(age), &node)) {
    dummy = &node;
  }
  D3DXVECTOR3 out;
  if (dummy != nullptr) {
    D3DXVec3TransformCoord(&out, P, dummy);
    *P = out;
    // The position already has the full matrix; this hands the caller one factor, taken from the x
    // scale, for the size of the quad.
    if (m_pLayer->GetDummyParts().bUseScale != 0) *scale = m_pLayer->GetDummyParts().vScale.x;
  }
  D3DXMATRIX ctrl;
  const D3DXMATRIX* control = m_bHasControl ? &m_Control : nullptr;
  if (m_pLayer->GetControlNode() >= 0 && m_pLayer->GetFollowControl() &&
      m_pLayer->GetControlMatrix(static_cast<INT>(age), &ctrl)) {
    control = &ctrl;
  }
  if (control != nullptr) {
    D3DXVec3TransformCoord(&out, P, control);
    *P = out;
  }
  if (m_pPlacement != nullptr) {
    D3DXVec3TransformCoord(&out, P, m_pPlacement);
    *P = out;
  }
  return true;
}

CParticleLayer_ULDirParticle::CParticleLayer_ULDirParticle(CParticleEffect* pEffect, const char* pszName)
    : CParticleSpriteLayer(pEffect, pszName, ULDirParticleParameters(), kULDirParticleTag, UL_TEXTURE) {}

// Answers with the life of a sprite in ms, not with "Length". A negative life counts as 0.
DWORD CParticleLayer_ULDirParticle::GetLength() const {
  if (m_Params.empty()) return 0;
  const LONG life = ParticleTruncated(GetParam(UL_LIFE_TIME, 0.0f, 0));
  return life < 0 ? 0u : static_cast<DWORD>(life);
}

void CParticleLayer_ULDirParticle::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                          float opacity) {
  if (IsGroundPass() || m_Params.empty()) return;
  const float u = GetTimeValue(static_cast<DWORD>(time));
  if (u < 0.0f || m_pSpriteBatch == nullptr || m_pDevice == nullptr || opacity <= 0.0f) return;
  const LONG start = ParticleCount(GetParam(UL_START_TIME, 0.0f, 0));
  // StartTime moves the stream ahead, so that it can begin partly filled. The track has no such
  // lead, so trackTime takes start off the clock.
  const long long T = static_cast<long long>(ParticleTruncated(static_cast<float>(m_nLength) * u)) + start;
  const long long trackTime = static_cast<long long>(time) - start;

  const bool move = useTrack && GetParam(UL_MOVE_WITH_TRACK, 0.0f, 0) != 0.0f;
  CParticleStreamPlacer placer;
  if (!placer.SetTrack(*this, useTrack, move, trackTime)) return;

  const D3DXVECTOR3 lockValues = GetParam3(UL_LOCK_X, 0.0f, 0);
  const bool first = GetParam(UL_DRAW_FIRST, 0.0f, 0) != 0.0f;
  SParticleSheet sheet;
  sheet.Read(*this, UL_MAP_HDIV, UL_MAP_VDIV);
  LONG N = ParticleCount(GetParam(UL_PARTICLE_NUM, u, time));
  if (N > kParticleMaxSprites) {
    NoteCut("262144 particles");
    N = kParticleMaxSprites;
  }
  // A life shorter than the count leaves no spacing: the stream is empty.
  const LONG life = [&] {
    const LONG l = ParticleTruncated(GetParam(UL_LIFE_TIME, u, 0));
    return l < 1 ? 1 : l;
  }();
  // A life of 400 with 20 sprites gives a birth each 20 ms. With 500 sprites the division gives 0,
  // and only the emitter sprite can remain.
  const LONG spacing = N > 0 ? life / N : 0;
  if (spacing == 0) N = 0;
  // The writer is sized for the extra sprite too. Returning here, before the states are set,
  // leaves nothing to put back.
  const LONG quads = N + (first ? 1 : 0);
  if (quads == 0) return;

  const D3DXVECTOR3 W = m_bUseWind != 0 && m_pEffect != nullptr ? m_pEffect->GetWindVector()
                                                                 : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  BeginBlend();
  m_pDevice->SetTexture(0, m_pTexture, ParticleTextureFrame(m_pTexture));

  const bool ground = GetParam(UL_FOLLOW_GROUND, 0.0f, 0) != 0.0f;
  // Following the ground takes the height out of the placement, because groundHeight supplies it.
  // The placement is fetched after this call for that reason: it may now be the flattened copy.
  placer.SetNodes(*this, GetTextParam(UL_CONTROL_NAME), ground);
  const D3DXMATRIX* placement = placer.GetPlacement();
  IParticleValueSource* source = m_pEffect != nullptr ? m_pEffect->GetDrawSettings().pValueSource : nullptr;
  // The ground height under a point of the layer, carried into the world.
  auto groundHeight = [&](const D3DXVECTOR3& local) {
    D3DXVECTOR3 world = local;
    if (placement != nullptr) D3DXVec3TransformCoord(&world, &local, placement);
    // The height source takes z with the opposite sign. It is used without a null test, so
    // groundHeight may be called only when followGround is true.
    return source->GetGroundHeight(world.x, -world.z);
  };
  const bool followGround = ground && source != nullptr;

  CW3SpriteBatch* batch = m_pSpriteBatch;
  batch->BeginFacingCamera();
  batch->BeginOriented(lockValues.x != 0.0f, lockValues.y != 0.0f, lockValues.z != 0.0f);
  {
    CParticleSpriteWriter writer(batch, quads);
    if (writer.Begin()) {
      const float length = static_cast<float>(m_nLength);
      const LONG now = static_cast<LONG>(time);
      const D3DXVECTOR3 G = GetParam3(UL_GPOS_X, u, now);
      const D3DXVECTOR3 E0 = GetParam3(UL_EPOS_X, u, now);
      GetParam(UL_ERADIUS, u, now);  // read for its draws from the random table only
      const float escale[3] = {GetParam(UL_ESCALE_X, u, now), GetParam(UL_ESCALE_X + 1, u, now),
                               GetParam(UL_ESCALE_X + 2, u, now)};
      const float esx = escale[0] * escale[2];
      const float esy = escale[1] * escale[2];
      float eColour[4];
      for (int k = 0; k < 4; ++k) eColour[k] = GetParam(UL_ECOLOR_A + k, u, now);
      if (m_bDeathWithFade != 0 && m_pEffect != nullptr) eColour[0] *= m_pEffect->GetDrawSettings().fFade;
      for (float& c : eColour) c = ParticleNotNegative(c);

      auto colourOf = [&](const SStreamSprite& s, float alpha) {
        return ParticleSpriteColour(alpha, s.colour[1] * eColour[1] * brightness, s.colour[2] * eColour[2] * brightness,
                                    s.colour[3] * eColour[3] * brightness);
      };
      // Answers false when the writer takes no more, which the callers turn into ended.
      auto draw = [&](const SStreamSprite& s, const D3DXVECTOR3& P, float k, D3DCOLOR c, LONG frameKey) {
        sheet.Apply(batch, frameKey);
        batch->SetSizeAndRotation(s.sx * k * esx, s.sy * k * esy, s.angles[0], s.angles[1], s.angles[2]);
        batch->SetColor(c);
        return writer.Add(P);
      };

      bool ended = false;
      // The sprite at the emitter.
      {
        const SStreamSprite s = ReadStreamSprite(*this, 0.0f, now);
        // The emitter sprite sits at the middle of the disc: the radius is not applied to it.
        D3DXVECTOR3 P = E0 + G;
        if (followGround) P.y += groundHeight(E0 + G);
        const float alpha = opacity * s.colour[0] * eColour[0];
        const D3DCOLOR c = colourOf(s, alpha);
        bool hidden = m_bDeathWithLast != 0 && IsPastStopTime(static_cast<INT>(T));
        float k = 1.0f;
        // Place runs whether or not the sprite will be shown; its answer can only hide it.
        if (!placer.Place(&P, trackTime, T - time, &k)) hidden = true;
        P.x += W.x * s.wind;
        P.z += W.z * s.wind;
        const LONG frameKey = ParticleTruncated((g_ParticleRandomTable.Get(now, true) + 1.0f) * 1024.0f);
        if (first && !hidden && !draw(s, P, k, c, frameKey)) ended = true;
      }
      // The stream, youngest first.
      long long b = T - (spacing > 0 ? T % spacing : 0);
      for (LONG i = 0; !ended && i < N && b >= 0; ++i, b -= spacing) {
        // Starting the table afresh ties a sprite's random values to its own birth, whatever was
        // drawn before it.
        g_ParticleRandomTable.Restart();
        const LONG key = static_cast<LONG>(b);
        const long long age = T - b;
        const float bfrac = m_nLength != 0 ? static_cast<float>(b) / length : 0.0f;
        const float afrac = static_cast<float>(age) / static_cast<float>(life);
        const D3DXVECTOR3 E = GetParam3(UL_EPOS_X, bfrac, key);
        // Read at the layer's present time u, unlike the other emitter values, so a changing
        // radius widens or narrows the whole stream at once.
        const float radius = GetParam(UL_ERADIUS, u, key);
        D3DXVECTOR3 D = GetParam3(UL_DIR_X, bfrac, key);
        const float len = GetParam(UL_DIR_LEN, bfrac, key);
        const D3DXVECTOR3 rot = GetParam3(UL_ROT_X, bfrac, key);
        const SStreamSprite s = ReadStreamSprite(*this, afrac, key);
        const float r1 = g_ParticleRandomTable.Get(key, true);
        const float r2 = g_ParticleRandomTable.Get(key, true);
        const float r3 = g_ParticleRandomTable.Get(key, true);
        // Maps r3 from -1..1 to 0..1 as the part of the radius. With r3 = 0, r1 = 0.3, r2 = 0.4
        // and a radius of 10, disc is about 10 and the offset about (3, 0, 4), halfway out.
        const float disc = (r3 + 1.0f) * 0.5f / ParticleFastLength(r1 * r1 + r2 * r2) * radius;
        const D3DXVECTOR3 O(r1 * disc, 0.0f, r2 * disc);
        // A positive length sets the whole way of a life, zero holds the sprite still, and a
        // negative one uses the direction's own length. Half way through life, (0, 3, 4) with
        // length 10 has covered about 5, which is (0, 3, 4) again.
        if (len > 0.0f) {
          const float squared = D.x * D.x + D.y * D.y + D.z * D.z;
          if (squared != 0.0f) D *= afrac * len / ParticleFastLength(squared);
        } else if (len == 0.0f) {
          D = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        } else {
          D *= afrac;
        }
        // Only the travel is turned, by an angle that grows with age, so the path curves. The disc
        // offset and the emitter position stay unturned.
        if (rot.x != 0.0f || rot.y != 0.0f || rot.z != 0.0f) {
          D3DXMATRIX turn;
          D3DXMatrixRotationYawPitchRoll(&turn, afrac * rot.y, afrac * rot.x, afrac * rot.z);
          D3DXVECTOR3 turned;
          D3DXVec3TransformNormal(&turned, &D, &turn);
          D = turned;
        }
        float y = E.y;
        // The ground is taken under the emitter point, not under the sprite, so a sprite does not
        // rise and fall with the terrain as it travels.
        if (followGround) y += groundHeight(E + G);
        D3DXVECTOR3 P(O.x + D.x + E.x + G.x, y + D.y + G.y, O.z + D.z + E.z + G.z);
        const float alpha = opacity * s.colour[0] * eColour[0];
        LONG frameKey = 0;
        if (sheet.frames != 1) frameKey = ParticleTruncated((g_ParticleRandomTable.Get(key, true) + 1.0f) * 1024.0f);
        // Comes after the random draws; the next sprite restarts the table anyway.
        if (alpha <= 0.01f) continue;
        const D3DCOLOR c = colourOf(s, alpha);
        // Hides this sprite but does not end the loop: the following ones are older and may have
        // been born before the stop.
        bool hidden = m_bDeathWithLast != 0 && IsPastStopTime(key);
        float k = 1.0f;
        // The strip knows no StartTime, so the birth is moved back by start before it is looked up
        // there.
        if (!placer.Place(&P, b - start, age, &k)) hidden = true;
        // Wind is added in world space, after placing, and scaled by the sprite's own factor.
        P.x += W.x * s.wind;
        P.z += W.z * s.wind;
        if (!hidden && !draw(s, P, k, c, frameKey)) ended = true;
      }
    }
  }
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  EndBlend();
}
