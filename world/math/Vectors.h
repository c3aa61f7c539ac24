// Small float vectors of the map plane and of the world, the game's angle
// convention (degrees; 0 along +y, 90 along +x) and its table-driven angles,
// lengths and distances.
#pragma once

#include "world/math/FastMath.h"

struct CellPos;

struct Vec2 {
  float x;
  float y;

  static Vec2 Subtract(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
  bool EqualsScalar(float s) const { return x == s && y == s; }
  // The direction angle in degrees (-180..180); the same as Vec2Angle.
  float FastLength() const;
  // Rotates in place by an angle in degrees.
  void Rotate(float degrees);
  float ProjectFactor(const Vec2& v) const;
  float PerpFactor(const Vec2& v) const;
  Vec2 ProjectOnto(const Vec2& v) const;
  Vec2 RejectFrom(const Vec2& v) const;
  // w bounced off a surface whose normal is this vector.
  Vec2 Reflect(const Vec2& w) const;
  // Square root of x² + y² by halving the exponent bits only.
  float CrudeLength() const;
  void Halve() {
    x *= 0.5f;
    y *= 0.5f;
  }
};

struct Vec3 {
  float x;
  float y;
  float z;

  static Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  float LengthSquared() const { return x * x + y * y + z * z; }
  bool Equals(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  // Floor conversion of the three components into a cell.
  CellPos ToCell() const;
  // The unit direction of an angle in degrees: (sin a, cos a, 0).
  static Vec3 FromAngle(float degrees);
  Vec3 HalvedXY() const { return {x * 0.5f, y * 0.5f, z}; }
};

struct SPlaneLine {
  Vec3 point;
  Vec3 normal;
  Vec3 unused;
};

inline Vec3 Vec3FromVec2(const Vec2& v) { return {v.x, v.y, 0.0f}; }
inline float Vec3Length(const Vec3& v) { return FastSqrt(v.LengthSquared()); }

inline float Vec2DistanceSquared(float ax, float ay, float bx, float by) {
  const float dx = ax - bx;
  const float dy = ay - by;
  return dx * dx + dy * dy;
}
inline float Vec2DistanceSquared(const Vec2& a, const Vec2& b) {
  return Vec2DistanceSquared(a.x, a.y, b.x, b.y);
}
// Distance in x and y; the z of a Vec3 operand is ignored.
template <typename A, typename B>
inline float Vec2Distance(const A& a, const B& b) {
  return FastSqrt(Vec2DistanceSquared(a.x, a.y, b.x, b.y));
}

// The turn from a to b, wrapped into -180 <= d < 180.
float AngleDelta(float a, float b);
// The direction angle of a vector in degrees, -180..180.
float Vec2Angle(const Vec2* v);
float SinDeg(float degrees);
float CosDeg(float degrees);
int Vec2Quadrant(const Vec2& v);
int Vec2Octant(const Vec2& v);
// x and y divided by their table length.
void Vec2Normalize(Vec2* v);
// Scales the vector to the length, its length taken with the fast square
// root (so exact to the table's precision). A zero vector stays zero.
void Vec3SetLength(Vec3* v, float length);

// The source of the game's synchronised random sequence.
class ISyncRandSource {
 public:
  virtual ~ISyncRandSource() = default;
  // The next raw value (0 while synced random is off).
  virtual DWORD Next() = 0;
  // The reciprocal scale that turns a raw value into 0..1.
  virtual float GetScale() const = 0;
};

// The global generator; null draws raw value 0.
extern ISyncRandSource* g_pSyncRand;

// lo + (hi - lo) × r × s on the given generator.
float SyncRandomRange(ISyncRandSource* source, float lo, float hi);
// x, z, y each from (lo, hi), drawn in that order from the global generator.
Vec3 Vec3SyncedRandom(float lo, float hi);
Vec3 Vec3SyncedRandomBox(float xlo, float xhi, float zlo, float zhi, float ylo, float yhi);

// The four resource amounts of a player as the AI sees them.
struct Amount4 {
  float v[4];

  void Copy(const Amount4& other);
  void Subtract(const Amount4& other);
  // True when every component is at least the other's.
  bool Covers(const Amount4& other) const;
};
