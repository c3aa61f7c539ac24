/*
 * Draws a ring of copies of one 3-D object whose state is worked out anew from the clock, so that
 * a drawing at the same time gives the same ring. Render and Update share one loop: PrepareFrame
 * fills an SObjRingFrame with the values common to the ring, NextObject computes the instance at
 * the current key or reports the end, and AdvanceObject steps to the next key. The loop must run
 * in that order, and the caller adds the world placement to the matrix NextObject leaves in the
 * frame. The walk of the global random table is shared state, restarted between instances and
 * saved around the calls into the object.
 */
#include "particles/layers/ULObjLayer.h"

#include <algorithm>
#include <bit>

#include "engine/camera/W3Transform.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

// The position of an entry is its index, so the order must match EULObjParam. X, Y, Z and A, R, G,
// B groups must stay together, since the code reads them from the index of their first member.
const SLayerParameterInfo kULObjLayerParameters[] = {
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
    {"MoveWithTrack", 0.0f, false},
    {"FollowGround", 0.0f, false},
    {"ObjectNum", 10.0f, false},
    {"LifeTime", 100.0f, false},
    {"ObjectPlayMode", 2.0f, false},
    {"HasShadow", 0.0f, false},
    {"GPosX", 0.0f, false},
    {"GPosY", 0.0f, false},
    {"GPosZ", 0.0f, false},
    {"GScaleX", 1.0f, false},
    {"GScaleY", 1.0f, false},
    {"GScaleZ", 1.0f, false},
    {"GScaleXYZ", 1.0f, false},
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
    {"EScaleZ", 1.0f, false},
    {"EScaleXYZ", 1.0f, false},
    {"EAngleX", 0.0f, false},
    {"EAngleY", 0.0f, false},
    {"EAngleZ", 0.0f, false},
    {"EColorA", 1.0f, false},
    {"EColorR", 1.0f, false},
    {"EColorG", 1.0f, false},
    {"EColorB", 1.0f, false},
    {"ScaleX", 1.0f, false},
    {"ScaleY", 1.0f, false},
    {"ScaleZ", 1.0f, false},
    {"ScaleXYZ", 1.0f, false},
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
    {"Object", 0.0f, true},
    {"Animation", 0.0f, true},
};
// Catches an added or dropped entry, but not two that changed places.
static_assert(std::size(kULObjLayerParameters) == 69);

// For a vector or colour group just the first index is named: UO_GCOLOR_A is 29, so red, green and
// blue are 30, 31 and 32. Indices 1 to 12 have no name because nothing here reads them by number.
enum EULObjParam {
  UO_CONTROL_NAME = 0,
  UO_MOVE_WITH_TRACK = 13,
  UO_FOLLOW_GROUND = 14,
  UO_OBJECT_NUM = 15,
  UO_LIFE_TIME = 16,
  UO_OBJECT_PLAY_MODE = 17,
  UO_HAS_SHADOW = 18,
  UO_GPOS_X = 19,
  UO_GSCALE_X = 22,
  UO_GSCALE_XYZ = 25,
  UO_GANGLE_X = 26,
  UO_GCOLOR_A = 29,
  UO_EPOS_X = 33,
  UO_ERADIUS = 36,
  UO_EDIR_X = 37,
  UO_EDIR_LEN = 40,
  UO_DIR_POS = 41,
  UO_ESCALE_X = 42,
  UO_ESCALE_XYZ = 45,
  UO_EANGLE_X = 46,
  UO_ECOLOR_A = 49,
  UO_SCALE_X = 53,
  UO_SCALE_XYZ = 56,
  UO_ANGLE_X = 57,
  UO_COLOR_A = 60,
  UO_ROT_X = 64,
  UO_OBJECT = 67,
  UO_ANIMATION = 68,
};

// Alphas at or below this are not drawn (4/255).
constexpr float kRingFaintAlpha = 0.015686275f;

}  // namespace

std::span<const SLayerParameterInfo> ULObjLayerParameters() { return kULObjLayerParameters; }

CParticleLayer_ULObjLayer::CParticleLayer_ULObjLayer(CParticleEffect* pEffect, const char* pszName)
    : CParticleObjectLayer(pEffect, pszName, ULObjLayerParameters(), kULObjLayerTag, 0) {}

// The sign is tested before the cast, as -1 would otherwise become 4294967295 ms.
DWORD CParticleLayer_ULObjLayer::GetLength() const {
  const LONG life = ParticleTruncated(GetParam(UO_LIFE_TIME, 0.0f, 0));
  return life < 0 ? 0u : static_cast<DWORD>(life);
}

// A failed object load is passed on to the caller, while the result of the animation search is not
// looked at and the binding counts as done.
bool CParticleLayer_ULObjLayer::OnParameterBound(int index) {
  if (index == UO_OBJECT) return LoadNamedObject(index);
  if (index == UO_ANIMATION) {
    FindNamedAnimation(index, true);
    return true;
  }
  return CParticleLayer::OnParameterBound(index);
}

// Lays out the ring for time now. An instance's key is the time at which its life ends, so its age
// is life + now - key. With LifeTime 1000, ObjectNum 10 and now 250 the interval is 100, the keys
// run from 300 to 1200 and the ages from 950 down to 50.
void CParticleLayer_ULObjLayer::PrepareFrame(SObjRingFrame* pFrame, LONG now, float brightness, float opacity) {
  SObjRingFrame& r = *pFrame;
  r.pLayer = this;
  r.now = now;
  r.brightness = brightness;
  r.opacity = opacity;
  r.frameNumber = ParticleAgeFrames(now);
  r.f = GetTimeValue(static_cast<DWORD>(now));
  r.index = 0;
  // Set before the early returns, so that NextObject ends at once when the frame is left half
  // filled.
  r.count = 0;
  if (r.f < 0.0f) return;
  // Count and life are read at time 0 and not at now: a changing interval would move the keys, and
  // with them the random values of living instances.
  const LONG count = ParticleTruncated(GetParam(UO_OBJECT_NUM, 0.0f, 0));
  const LONG life = ParticleTruncated(GetParam(UO_LIFE_TIME, 0.0f, 0));
  r.life = life;
  // No whole interval: the ring is empty.
  if (count < 1 || life < 1 || life / count < 1) return;
  r.count = count;
  if (count > kParticleMaxBursts) {
    NoteCut("100000 objects");
    r.count = kParticleMaxBursts;
  }
  r.interval = life / count;
  // Widened before the sum, so that a late now does not overflow 32 bits.
  r.end = static_cast<long long>(life) + now;
  // A layer length of 0 makes the emitter curves be read at 0 for every key.
  r.invLength = m_nLength != 0 ? 1.0f / static_cast<float>(m_nLength) : 0.0f;
  r.invLife = 1.0f / static_cast<float>(life);
  // Rounds now up to a multiple of the interval. With an interval of 100, times 201 to 300 all
  // start at key 300, so an instance keeps its key from one drawing to the next; at 301 key 300
  // drops out and 1300 joins at the young end.
  const LONG rest = now % r.interval;
  r.key = rest > 0 ? static_cast<long long>(now) + r.interval - rest : now;
  const float f = r.f;
  r.gPosition = GetParam3(UO_GPOS_X, f, now);
  const D3DXVECTOR3 gscale = GetParam3(UO_GSCALE_X, f, now);
  r.gSize = gscale * GetParam(UO_GSCALE_XYZ, f, now);
  r.gAngles = GetParam3(UO_GANGLE_X, f, now);
  for (int k = 0; k < 4; ++k) r.gColour[k] = ParticleNotNegative(GetParam(UO_GCOLOR_A + k, f, now));
}

// Returns true when the ring is finished, false when the frame holds an instance to use. Three
// clocks feed the curves: the G values come from the layer time in PrepareFrame, the E values from
// the key over the layer length, and the rest from the age over the life.
bool CParticleLayer_ULObjLayer::NextObject(SObjRingFrame* pFrame) {
  SObjRingFrame& r = *pFrame;
  if (r.f < 0.0f || r.index >= r.count) return true;
  // Keys rise along the ring, so the first one past the stop time ends it. As a key is the end of
  // a life, the ring thins out before the stop: with a stop at 1000 and keys 300 to 1200, those of
  // 1100 and 1200 are left out. A stop time of -1 sets no limit.
  if (m_bDeathWithLast != 0 && m_pEffect != nullptr) {
    const INT stop = m_pEffect->GetDrawSettings().iStopTime;
    if (stop != -1 && stop < r.key) return true;
  }
  // Keys past the 32-bit range wrap as the layer's times do.
  const LONG k = static_cast<LONG>(static_cast<DWORD>(r.key));
  // This alpha is a factor of every instance, so a faint one ends the whole ring rather than
  // skipping one object.
  if (r.gColour[0] < kRingFaintAlpha) return true;
  const float xk = static_cast<float>(k) * r.invLength;
  D3DXVECTOR3 e = GetParam3(UO_EPOS_X, xk, k);
  const float radius = GetParam(UO_ERADIUS, xk, k);
  // The first two values give a direction in the XZ plane, the third the share of the radius. With
  // 0.3, 0.4 and 0.5 and a radius of 10, s is about 0.5 and the offset about (3, 4). The order of
  // the calls decides which value plays which part, so changing it moves the instances.
  const float r1 = g_ParticleRandomTable.Get(k, true);
  const float r2 = g_ParticleRandomTable.Get(k, true);
  const float s = ParticleFastLength(r1 * r1 + r2 * r2);
  const float r3 = g_ParticleRandomTable.Get(k, true);
  e.x += r1 * r3 * radius / s;
  e.z += r2 * r3 * radius / s;
  const D3DXVECTOR3 d = GetParam3(UO_EDIR_X, xk, k);
  const float travel = GetParam(UO_EDIR_LEN, xk, k);
  const D3DXVECTOR3 escale = GetParam3(UO_ESCALE_X, xk, k);
  const float escaleXYZ = GetParam(UO_ESCALE_XYZ, xk, k);
  const D3DXVECTOR3 birthSize = escale * escaleXYZ;
  const D3DXVECTOR3 birthAngles = GetParam3(UO_EANGLE_X, xk, k);
  float eColour[4];
  for (int c = 0; c < 4; ++c) eColour[c] = GetParam(UO_ECOLOR_A + c, xk, k);
  if (m_bDeathWithFade != 0 && m_pEffect != nullptr) eColour[0] *= m_pEffect->GetDrawSettings().fFade;
  // Clamped after the fade, so that no negative factor reaches the product; two negative ones
  // would otherwise give a visible colour.
  for (float& c : eColour) c = ParticleNotNegative(c);

  long long age = r.end - k;
  if (age < 0) age += r.life;
  r.age = age;
  const float a = static_cast<float>(age) * r.invLife;
  const float along = GetParam(UO_DIR_POS, a, k);
  const D3DXVECTOR3 scale = GetParam3(UO_SCALE_X, a, k);
  const float scaleXYZ = GetParam(UO_SCALE_XYZ, a, k);
  const D3DXVECTOR3 angles = GetParam3(UO_ANGLE_X, a, k);
  float pColour[4];
  for (int c = 0; c < 4; ++c) pColour[c] = ParticleNotNegative(GetParam(UO_COLOR_A + c, a, k));
  const D3DXVECTOR3 rot = GetParam3(UO_ROT_X, a, k);

  const float alpha = r.opacity * r.gColour[0] * pColour[0] * eColour[0];
  const float red = r.gColour[1] * r.brightness * pColour[1] * eColour[1];
  const float green = r.gColour[2] * r.brightness * pColour[2] * eColour[2];
  const float blue = r.gColour[3] * r.brightness * pColour[3] * eColour[3];
  r.colour = ParticleSpriteColour(alpha, red, green, blue);

  // Dividing by the length of d makes EDirLen the full distance whatever the length of the
  // direction. For d = (0, 3, 4) and a travel of 10, q is about 2, and a DirPos of 0.5 moves the
  // instance 5 units.
  const float q = travel / ParticleFastLength(D3DXVec3Dot(&d, &d));
  const D3DXVECTOR3 position = d * (along * q) + r.gPosition + e;
  D3DXVECTOR3 size;
  size.x = scaleXYZ * r.gSize.x * scale.x * escaleXYZ * birthSize.x;
  size.y = scaleXYZ * r.gSize.y * scale.y * escaleXYZ * birthSize.y;
  size.z = scaleXYZ * r.gSize.z * scale.z * escaleXYZ * birthSize.z;
  const D3DXVECTOR3 turned = angles + r.gAngles + birthAngles;

  r.ageFrames = ParticleAgeFrames(age);
  r.instanceBrightness = r.brightness;
  r.alpha = alpha;
  D3DXMATRIX placed;
  W3MakeTransform(&placed, &turned, &position, &size);
  // Multiplied after the placing, so this turn swings the instance around the emitter's origin
  // instead of its own centre: a RotY of a quarter turn takes the position (10, 0, 0) to (0, 0,
  // -10).
  D3DXMATRIX extra;
  D3DXMatrixRotationYawPitchRoll(&extra, rot.y, rot.x, rot.z);
  D3DXMatrixMultiply(&r.Matrix, &placed, &extra);
  return false;
}

// Restarting the walk makes the next instance's values depend on its own key and not on how many
// values the previous one took.
void CParticleLayer_ULObjLayer::AdvanceObject(SObjRingFrame* pFrame) {
  ++pFrame->index;
  pFrame->key += pFrame->interval;
  g_ParticleRandomTable.Restart();
}

// Composes each instance's world matrix in the order dummy, placement, control, track, then draws
// it. The early returns all come before the first device state is changed, so the restoring lines
// at the end are reached whenever they are needed.
void CParticleLayer_ULObjLayer::Render(INT time, bool useTrack, D3DCOLOR /*colour*/, float brightness,
                                       float opacity) {
  if (m_pDevice == nullptr || m_pObject == nullptr || SkipsGroundPass()) return;
  if (opacity < kRingFaintAlpha || m_Params.empty()) return;
  const CW3LineStrip* strip = m_pTargetObject;
  // The place comes from the strip or from the placement, and the one in use is dereferenced below
  // without another test.
  if (useTrack ? strip == nullptr : m_pPlacement == nullptr) return;
  const LONG now = time;
  const bool move = ParticleTruncated(GetParam(UO_MOVE_WITH_TRACK, 0.0f, 0)) != 0;
  const bool ground = ParticleTruncated(GetParam(UO_FOLLOW_GROUND, 0.0f, 0)) != 0;
  D3DXMATRIX placement;
  if (!useTrack) {
    placement = *m_pPlacement;
    // The placement's own height is dropped because the ground height is added for each instance
    // later. An unturned placement at height 120, an instance 5 above its emitter and ground at 80
    // give 85, not 205.
    if (ground) placement._42 = 0.0f;
  }
  D3DXMATRIX S;
  if (useTrack && move) {
    // A strip of fewer than two points gives no place to move with.
    if (strip->GetCount() < 2) return;
    // Once the time is past the strip's last point, a ring that moves with the track is no longer
    // drawn.
    if (strip->GetPoint(strip->GetCount() - 1).nKey < now) return;
    strip->Sample(now, &S);
  }
  const bool selected = m_pEffect != nullptr && m_pEffect->GetSelectedDummy() >= 0;
  D3DXMATRIX dummy;
  bool haveDummy = false;
  // A dummy that is not followed is read once, at age 0, for the whole ring; a followed one is
  // read in the loop at each instance's age.
  if (selected && m_bFollowDummy == 0) haveDummy = GetDummyMatrix(0, &dummy);
  const bool haveControl = FindControl(GetTextParam(UO_CONTROL_NAME)) >= 0;
  D3DXMATRIX control;
  const bool controlMatrix = haveControl && GetControlMatrix(0, &control);

  const LONG mode = ParticleTruncated(GetParam(UO_OBJECT_PLAY_MODE, 0.0f, 0));
  m_pDevice->Set3DBlendStates();
  DWORD alphaRef = 0;
  // Read before BeginBlend, so that the value put back at the end is the one from before this
  // layer's blending.
  m_pDevice->GetRenderStateCached(D3DRS_ALPHAREF, &alphaRef);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  BeginBlend();
  const LONG frames = m_pObject->GetAnimFrameCount(m_lAnimation);
  IParticleValueSource* source = m_pEffect != nullptr ? m_pEffect->GetDrawSettings().pValueSource : nullptr;
  const LONG wallTime = m_pEffect != nullptr ? m_pEffect->GetWallTime() : 0;

  SObjRingFrame ring;
  PrepareFrame(&ring, now, brightness, opacity);
  while (!NextObject(&ring)) {
    if (ring.alpha > kRingFaintAlpha) {
      D3DXMATRIX W = ring.Matrix;
      bool placed = true;
      if (selected) {
        if (m_bFollowDummy != 0) haveDummy = GetDummyMatrix(static_cast<INT>(ring.age), &dummy);
        if (haveDummy) D3DXMatrixMultiply(&W, &W, &dummy);
      }
      if (!useTrack) {
        D3DXMatrixMultiply(&W, &W, &placement);
        // Needs the world position, so it comes after the placement; the ground is looked up with
        // the sign of Z reversed.
        if (ground && source != nullptr) W._42 += source->GetGroundHeight(W._41, -W._43);
      }
      if (controlMatrix) D3DXMatrixMultiply(&W, &W, &control);
      if (useTrack) {
        if (move) {
          D3DXMatrixMultiply(&W, &W, &S);
        } else if (strip->GetCount() == 0) {
          placed = false;
        } else {
          D3DXMATRIX at;
          // Sampled at the instance's key, which does not change during its life, so the objects
          // stay strung along the strip instead of moving together as they do with S.
          strip->Sample(static_cast<LONG>(static_cast<DWORD>(ring.key)), &at);
          D3DXMatrixMultiply(&W, &W, &at);
        }
      }
      if (placed) {
        GetParticleObjectCalls()->SetAnimFrame(m_pObject, m_lAnimation, AnimFrame(frames, ring.ageFrames, mode),
                                               wallTime);
        // The walk is put back after the call, so values taken while the object draws do not
        // disturb the ring's own sequence.
        const CParticleRandomTable::SWalk walk = g_ParticleRandomTable.SaveWalk();
        GetParticleObjectCalls()->Draw(m_pObject, W, ring.colour, ring.instanceBrightness, ring.alpha);
        g_ParticleRandomTable.RestoreWalk(walk);
      }
    }
    // Outside the alpha test on purpose: a faint instance must also be stepped over, or the loop
    // would not end.
    AdvanceObject(&ring);
  }

  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  EndBlend();
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, alphaRef);
}

// Runs the same ring as Render but hands over transforms instead of drawing, with a brightness of
// 1. Each path returns 0.
DWORD CParticleLayer_ULObjLayer::Update(INT time, DWORD value, bool useTrack) {
  const float opacity = std::bit_cast<float>(value);
  // Written as a negated comparison so that a NaN in the passed bits is turned away too.
  if (m_pDevice == nullptr || !(opacity >= kRingFaintAlpha) || m_Params.empty() || m_pObject == nullptr ||
      m_lAnimation < 0) {
    return 0;
  }
  const CW3LineStrip* strip = m_pTargetObject;
  if (useTrack ? strip == nullptr : m_pPlacement == nullptr) return 0;
  if (GetParam(UO_HAS_SHADOW, 0.0f, 0) == 0.0f) return 0;
  const bool haveControl = FindControl(GetTextParam(UO_CONTROL_NAME)) >= 0;
  D3DXMATRIX control;
  const bool controlMatrix = haveControl && GetControlMatrix(0, &control);
  const LONG frames = m_pObject->GetAnimFrameCount(m_lAnimation);
  const LONG wallTime = m_pEffect != nullptr ? m_pEffect->GetWallTime() : 0;

  SObjRingFrame ring;
  PrepareFrame(&ring, time, 1.0f, opacity);
  while (!NextObject(&ring)) {
    if (ring.alpha > kRingFaintAlpha) {
      D3DXMATRIX W = ring.Matrix;
      bool placed = true;
      if (!useTrack) D3DXMatrixMultiply(&W, &W, m_pPlacement);
      if (controlMatrix) D3DXMatrixMultiply(&W, &W, &control);
      if (useTrack) {
        if (strip->GetCount() == 0) {
          placed = false;
        } else {
          D3DXMATRIX at;
          // The same key as in Render picks the strip point, whether or not the ring moves with
          // the track.
          strip->Sample(static_cast<LONG>(static_cast<DWORD>(ring.key)), &at);
          D3DXMatrixMultiply(&W, &W, &at);
        }
      }
      if (placed) {
        // The animation loops here whatever ObjectPlayMode says: age frame 45 of a 30-frame
        // animation shows frame 15. The test avoids a division by zero when there are no frames.
        const LONG frame = frames > 0 ? ring.ageFrames % frames : 0;
        GetParticleObjectCalls()->SetAnimFrame(m_pObject, m_lAnimation, frame, wallTime);
        const CParticleRandomTable::SWalk walk = g_ParticleRandomTable.SaveWalk();
        // The alpha already contains the opacity, so an instance whose own factors are all 1
        // passes 1.0; with an opacity of 0.5 and an alpha of 0.2 the value is 1.3.
        GetParticleObjectCalls()->SetTransform(m_pObject, W, 1.0f - ring.alpha + opacity);
        g_ParticleRandomTable.RestoreWalk(walk);
      }
    }
    AdvanceObject(&ring);
  }
  return 0;
}
