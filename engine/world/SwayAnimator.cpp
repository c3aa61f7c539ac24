/*
 * Bends the nodes of a model named "sway" plus a digit as wind moves them, and supplies values and
 * ground heights to effects. CSwayAnimator::Update turns a wave set, or a blend of two, into four
 * bone matrices; OnNodeMatrix then finds a node's bone by name and multiplies that matrix into the
 * node's. Update must therefore run before the nodes are processed. SwayStrength and SwayPhase
 * compute the kind of strength and phase values that Update takes.
 */
#include "engine/world/SwayAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "world/map/Map.h"
#include "world/visual/W3EntityDummy.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

// Hamilton product: with the matrices made by SwayQuatToMatrix, q's rotation acts first and p's
// second.
SSwayQuat SwayQuatMultiply(const SSwayQuat& p, const SSwayQuat& q) {
  SSwayQuat r;
  r.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
  r.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
  r.y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
  r.z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
  return r;
}

SSwayQuat SwayQuatSlerp(const SSwayQuat& from, const SSwayQuat& to, float t) {
  float dot = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
  SSwayQuat end = to;
  // A quaternion and its negative are the same rotation; flipping the end makes the blend take the
  // shorter way round.
  if (dot < 0.0f) {
    dot = -dot;
    end = {-to.x, -to.y, -to.z, -to.w};
  }
  float a = 1.0f - t;
  float b = t;
  // Nearly equal rotations keep the linear weights, because sin(angle) would approach 0 in the
  // divisions. At dot = 0 and t = 0.5 both weights are 0.7071.
  if (dot < 0.9999f) {
    const float angle = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(angle);
    a = std::sin((1.0f - t) * angle) / s;
    b = std::sin(t * angle) / s;
  }
  return {a * from.x + b * end.x, a * from.y + b * end.y, a * from.z + b * end.z, a * from.w + b * end.w};
}

// Expects a unit quaternion, as the formulas do not normalise. The identity supplies the fourth
// row and column.
void SwayQuatToMatrix(const SSwayQuat& q, D3DXMATRIX* out) {
  D3DXMatrixIdentity(out);
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Row-vector convention: v' = v x M.
  out->_11 = 1.0f - 2.0f * (yy + zz);
  out->_12 = 2.0f * (xy + wz);
  out->_13 = 2.0f * (xz - wy);
  out->_21 = 2.0f * (xy - wz);
  out->_22 = 1.0f - 2.0f * (xx + zz);
  out->_23 = 2.0f * (yz + wx);
  out->_31 = 2.0f * (xz + wy);
  out->_32 = 2.0f * (yz - wx);
  out->_33 = 1.0f - 2.0f * (xx + yy);
}

float SwayStrength(bool dying, DWORD now, DWORD deathTime, float windWeight) {
  if (dying) {
    // Unsigned subtraction read as signed survives a wrap of the clock, and a death time still
    // ahead gives a negative value that clamps to 1. The strength falls to 0 over 2000 units: 500
    // gives 0.75.
    const float elapsed = static_cast<float>(static_cast<LONG>(now - deathTime));
    return std::clamp(1.0f - elapsed * 0.0005f, 0.0f, 1.0f);
  }
  // The wind weight acts as a switch only; its size does not scale the sway.
  return windWeight > 0.0001f ? 1.0f : 0.0f;
}

// Approximates the distance from the origin by halving the float's exponent bits around those of
// 1.0 (0x3F800000). The point (4, 0) gives exactly 4, while (1, 1) gives 1.5 instead of 1.414. The
// origin gives a tiny positive number, not 0.
float SwayPhase(float x, float z) {
  const float square = x * x + z * z;
  int32_t bits = 0;
  std::memcpy(&bits, &square, sizeof bits);
  bits = ((bits - 0x3F800000) / 2) + 0x3F800000;
  float root = 0.0f;
  std::memcpy(&root, &bits, sizeof root);
  return root;
}

void SwayBoneRotations(const SSwayWaveSet& set, int bone, DWORD time, float phase, float strength, SSwayQuat* first,
                       SSwayQuat* second) {
  const SSwayWave& w = set.bones[bone];
  const float bias = std::sin((w.biasPhase + set.phase) * kHalfPi);
  // A period of 0 becomes 1 to avoid dividing by zero. The time term reaches only pi after one
  // period, so a full swing back and forth takes two.
  const DWORD period = w.periodMs == 0 ? 1 : w.periodMs;
  const float timeTerm = static_cast<float>(time) * kPi / static_cast<float>(period);
  // Directions are fractions of a full turn: a sum of 0.25 puts all the strength into c2 and
  // almost none into c1.
  const float turn = (w.directionOffset + set.direction) * kTwoPi;
  const float c1 = strength * std::cos(turn);
  const float c2 = strength * std::sin(turn);
  const float positionTerm = std::sin(phase * w.positionFrequency);
  const float h = std::sin(timeTerm + positionTerm) * w.amplitude + bias;
  // a1 and a2 are half angles, as quaternions need: h = 0.5 with c1 = 1 turns the bone 90 degrees
  // about y. A strength of 0 removes the bias too and gives identity rotations.
  const float a1 = h * c1 * kHalfPi;
  const float a2 = h * c2 * kHalfPi;
  *first = {0.0f, std::sin(a1), 0.0f, std::cos(a1)};
  *second = {0.0f, 0.0f, std::sin(a2), std::cos(a2)};
}

CSwayAnimator::CSwayAnimator() {
  for (D3DXMATRIX& bone : m_Bones) D3DXMatrixIdentity(&bone);
}

void CSwayAnimator::Update(DWORD time, float phase, float strength, const SSwayWaveSet* wind,
                           const SSwayBlend* blend) {
  // No wind switches the sway off even when a blend is given. The old matrices stay, but
  // TransformNode ignores them.
  if (wind == nullptr) {
    m_bOn = false;
    return;
  }
  m_bOn = true;
  const bool blended = blend != nullptr && blend->a != nullptr && blend->b != nullptr;
  // The reported direction and phase come from the first set alone; only the rotations are
  // blended.
  const SSwayWaveSet& head = blended ? *blend->a : *wind;
  m_fDirection = head.direction;
  m_fPhase = head.phase;
  for (int i = 0; i < 4; ++i) {
    SSwayQuat first;
    SSwayQuat second;
    if (blended) {
      SSwayQuat firstB;
      SSwayQuat secondB;
      SwayBoneRotations(*blend->a, i, time, phase, strength, &first, &second);
      SwayBoneRotations(*blend->b, i, time, phase, strength, &firstB, &secondB);
      first = SwayQuatSlerp(first, firstB, blend->weight);
      second = SwayQuatSlerp(second, secondB, blend->weight);
    } else {
      SwayBoneRotations(*wind, i, time, phase, strength, &first, &second);
    }
    // The turn about z acts first, then the one about y.
    SwayQuatToMatrix(SwayQuatMultiply(first, second), &m_Bones[i]);
  }
}

int SwayBoneOfName(const char* name) {
  if (name == nullptr || std::strncmp(name, "sway", 4) != 0) return -1;
  const char digit = name[4];
  // Exactly one digit may follow: "sway3" gives 3, "sway12" gives -1. Digits 4 to 9 are accepted
  // here, and GetBone clamps them to bone 3.
  if (digit < '0' || digit > '9' || name[5] != '\0') return -1;
  return digit - '0';
}

bool ObjectHasSwayBones(const CW3Object& object) {
  if (!object.IsLoaded() || object.GetEffectLink() != nullptr) return false;
  const std::vector<SW3Animation>& animations = object.GetAnimSet().m_Animations;
  if (animations.empty()) return false;
  // Only the first animation's tracks are searched, so sway nodes appearing solely in later ones
  // are not found.
  for (const SW3NodeTrack& node : animations[0].NodeTracks) {
    if (SwayBoneOfName(static_cast<const char*>(node.strName)) >= 0) return true;
  }
  return false;
}

void CSwayAnimator::OnNodeMatrix(int, const SW3NodeTrack& track, D3DXMATRIX* pMatrix, LONG) {
  TransformNode(SwayBoneOfName(static_cast<const char*>(track.strName)), pMatrix);
}

const D3DXMATRIX& CSwayAnimator::GetBone(int index) const { return m_Bones[std::clamp(index, 0, 3)]; }

void CSwayAnimator::TransformNode(int swayBone, D3DXMATRIX* matrix) const {
  if (!m_bOn || swayBone < 0) return;
  D3DXMATRIX result;
  // The bone stands on the left, so the sway acts in the node's own space before the node's matrix
  // places it.
  D3DXMatrixMultiply(&result, &GetBone(swayBone), matrix);
  *matrix = result;
}

// Fixed answers that depend on no entity; kinds outside 0 to 3 give 0.
float CEffectValueSource::GetValue(LONG kind) {
  switch (kind) {
    case 0:
      return 1000.0f;
    case 1:
      return 0.5f;
    case 2:
      return 2000.0f;
    case 3:
      return 5.0f;
    default:
      return 0.0f;
  }
}

float CEffectValueSource::GetGroundHeight(float, float) { return 0.0f; }

float CEntityEffectValueSource::GetValue(LONG kind) {
  switch (kind) {
    case 2:
      return m_pAttachment != nullptr ? static_cast<float>(m_pAttachment->StartTime) : 0.0f;
    case 3:
      return m_pAttachment != nullptr ? m_pAttachment->fSpeed * 2.0f : 0.0f;
    default:
      return 0.0f;
  }
}

float CEntityEffectValueSource::GetGroundHeight(float x, float y) {
  if (m_pMap == nullptr) return 0.0f;
  const CMap* linked = m_pMap->m_LinkGrid.pLinked;
  if (linked == nullptr) return m_pMap->GetHeightAt(x, y, 0);
  // The point is in the linked world's cells; the level lies half its
  // link grid further in. Where the level opens onto the world the
  // world's ground is under the point.
  const float ox = x - static_cast<float>(m_pMap->m_LinkGrid.lWidth / 2);
  const float oy = y - static_cast<float>(m_pMap->m_LinkGrid.lHeight / 2);
  // The test uses the shifted point, while the linked world is asked at the unshifted one. With a
  // link grid 64 wide, x = 40 is 8 in the level but stays 40 in the world.
  if (m_pMap->GetLinkMarkSum(XxxFloatToInt(ox), XxxFloatToInt(oy)) == kMapLinkOpenSum) {
    return linked->GetHeightAt(x, y, 0);
  }
  return m_pMap->GetHeightAt(ox, oy, 0);
}
