/*
 * Computes angles, lengths, projections and synchronised random vectors, with table look-ups in
 * place of trigonometric calls. Angles in degrees become table indices by scaling and masking, so
 * whole turns drop out; the way back, from vector to angle, uses a separate arc table indexed by y
 * / length. The random vectors draw from one shared generator, so the number and order of draws
 * are part of the result.
 */
#include "world/math/Vectors.h"

#include "world/math/WorldIds.h"

ISyncRandSource* g_pSyncRand = nullptr;

namespace {

// Index of an angle in the 16,384-step tables, wrapped into one turn.
int AngleIndex(float degrees) {
  return static_cast<int>(XxxFloatToInt(degrees * kAngleStepsPerDegree)) & kAngleMask;
}

}  // namespace

CellPos Vec3::ToCell() const {
  CellPos cell;
  CellPosFromVec3Floor(&cell, *this);
  return cell;
}

Vec3 Vec3::FromAngle(float degrees) {
  // Half a turn is added to keep the index from going negative in the usual range, and negating
  // both entries takes it out again. For 90 degrees the tables are read at 270, giving sine -1 and
  // cosine 0, so the result is (1, 0, 0).
  const float t = (degrees + 180.0f) * kAngleStepsPerDegree;
  // Within -180..180 the index is 0..16,384 and the mask changes nothing that
  // matters (entries 0 and 16,384 give the same vector); outside it wraps.
  const int i = static_cast<int>(XxxFloatToInt(t)) & kAngleMask;
  return {-g_SinTable[i], -g_CosTable[i], 0.0f};
}

float AngleDelta(float a, float b) {
  // The turn is -d, brought back by at most one full turn, so the inputs must lie less than 540
  // degrees apart. From 350 to 10, d is 340 and the result is 20.
  const float d = a - b;
  if (d <= -180.0f) return -(d + 360.0f);
  if (d <= 180.0f) return -d;
  return -(d - 360.0f);
}

float Vec2Angle(const Vec2* v) {
  const float s = v->x * v->x + v->y * v->y;
  // The table root's bits, computed: one table line fewer to wait for.
  const float len = FastSqrtUntabled(s);
  LONG i = XxxFloatToInt((v->y / len + 1.0f) * 8191.5f);
  // The table root may be a little short of the true length, which would put
  // the index past the last entry.
  if (i < 0) i = 0;
  if (i > kAngleSteps - 1) i = kAngleSteps - 1;
  const float a = g_ArcTable[i];
  // The table covers the half turn with x >= 0; the other half is its mirror image.
  return v->x < 0.0f ? -a : a;
}

float Vec2::FastLength() const { return Vec2Angle(this); }

float SinDeg(float degrees) { return g_SinTable[AngleIndex(degrees)]; }
float CosDeg(float degrees) { return g_CosTable[AngleIndex(degrees)]; }

void Vec2::Rotate(float degrees) {
  const int i = AngleIndex(degrees);
  const float c = g_CosTable[i];
  const float s = g_SinTable[i];
  // Both results are needed before x or y is overwritten. A positive angle turns +x towards +y, so
  // it lowers the angle Vec2Angle reports.
  const float nx = c * x - s * y;
  const float ny = c * y + s * x;
  x = nx;
  y = ny;
}

float Vec2::ProjectFactor(const Vec2& v) const { return (x * v.x + y * v.y) / (v.x * v.x + v.y * v.y); }
float Vec2::PerpFactor(const Vec2& v) const { return (x * v.y - y * v.x) / (v.x * v.x + v.y * v.y); }

Vec2 Vec2::ProjectOnto(const Vec2& v) const {
  const float k = ProjectFactor(v);
  return {v.x * k, v.y * k};
}

Vec2 Vec2::RejectFrom(const Vec2& v) const {
  const float c = PerpFactor(v);
  return {c * v.y, c * -v.x};
}

Vec2 Vec2::Reflect(const Vec2& w) const {
  const float lengthSquared = x * x + y * y;
  // k is the part of w along the normal, which is reversed, and c the part across it, which is
  // kept. Dividing by the squared length lets the normal have any non-zero length. With normal (0,
  // 1), w = (1, -1) gives k = -1, c = 1 and the result (1, 1).
  const float k = (w.x * x + w.y * y) / lengthSquared;
  const float c = (y * w.x - x * w.y) / lengthSquared;
  return {c * y - k * x, -c * x - k * y};
}

float Vec2::CrudeLength() const {
  const DWORD bits = FloatBits(x * x + y * y);
  // Taking off the bits of 1.0 leaves the exponent offset, which the signed shift halves for
  // values below 1 too. A sum of 4 gives exactly 2; a sum of 2 gives 1.5 instead of 1.414.
  const LONG halved = static_cast<LONG>(bits - 0x3F800000u) >> 1;
  return FloatFromBits(static_cast<DWORD>(halved) + 0x3F800000u);
}

int Vec2Quadrant(const Vec2& v) {
  // Points on an axis fall to the later branch: (1, 0) is in quadrant 3 and the zero vector in 2.
  if (v.y > 0.0f) return v.x > 0.0f ? 0 : 1;
  return v.x > 0.0f ? 3 : 2;
}

int Vec2Octant(const Vec2& v) {
  switch (Vec2Quadrant(v)) {
    case 0:
      return v.x > v.y ? 0 : 1;
    case 1:
      return -v.x > v.y ? 3 : 2;
    case 2:
      return -v.y < -v.x ? 4 : 5;
    default:
      return -v.y < v.x ? 7 : 6;
  }
}

void Vec2Normalize(Vec2* v) {
  const float len = FastSqrt(v->x * v->x + v->y * v->y);
  v->x /= len;
  v->y /= len;
}

void Vec3SetLength(Vec3* v, float length) {
  const float sum = v->x * v->x + v->y * v->y + v->z * v->z;
  if (sum == 0.0f) return;
  const float scale = length / FastSqrt(sum);
  v->x *= scale;
  v->y *= scale;
  v->z *= scale;
}

float SyncRandomRange(ISyncRandSource* source, float lo, float hi) {
  const DWORD raw = source ? source->Next() : 0u;
  const float scale = source ? source->GetScale() : 0.0f;
  return lo + (hi - lo) * static_cast<float>(raw) * scale;
}

Vec3 Vec3SyncedRandom(float lo, float hi) { return Vec3SyncedRandomBox(lo, hi, lo, hi, lo, hi); }

Vec3 Vec3SyncedRandomBox(float xlo, float xhi, float zlo, float zhi, float ylo, float yhi) {
  Vec3 v;
  // Separate statements fix the order of the draws; another order would give different vectors
  // from the same sequence.
  v.x = SyncRandomRange(g_pSyncRand, xlo, xhi);
  v.z = SyncRandomRange(g_pSyncRand, zlo, zhi);
  v.y = SyncRandomRange(g_pSyncRand, ylo, yhi);
  return v;
}

void Amount4::Copy(const Amount4& other) {
  for (int i = 0; i < 4; ++i) v[i] = other.v[i];
}

void Amount4::Subtract(const Amount4& other) {
  for (int i = 0; i < 4; ++i) v[i] -= other.v[i];
}

bool Amount4::Covers(const Amount4& other) const {
  for (int i = 0; i < 4; ++i) {
    if (v[i] < other.v[i]) return false;
  }
  return true;
}
