// Fast math tables and plane-geometry helpers. Every square root, arc cosine,
// sine and cosine of the simulation is a look-up in these tables, filled once
// at start-up, so that every peer of a network game computes the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/system/FloatBits.h"
#include "core/system/FloatRounding.h"
#include "platform/win32/Win32Types.h"

// Steps of a full turn in the angle tables (360 / 16,384 degree per step).
inline constexpr int kAngleSteps = 16384;
inline constexpr int kAngleMask = kAngleSteps - 1;
// Steps per degree: 8,192 / 180, as the single-precision constant the angle
// look-ups multiply with.
inline constexpr float kAngleStepsPerDegree = 45.511112f;
// Side of the square distance table.
inline constexpr int kDistanceTableSide = 1024;

extern float g_SinTable[kAngleSteps + 1];
extern float g_CosTable[kAngleSteps + 1];
extern float g_TanTable[kAngleSteps + 1];
extern float g_CotTable[kAngleSteps + 1];
extern float g_ArcSinTable[kAngleSteps];
// Arc cosine in degrees: entry i is about the angle whose cosine is
// i / 8,191.5 - 1; entry 0 is exactly 180.
extern float g_ArcTable[kAngleSteps];
extern float g_AtanBitsTable[65536];
extern float g_InvAtanBitsTable[65536];
// The arc tangent in degrees of the spells' target sectors: entry i is
// atan(v) x 57.2958, v being the float whose bit pattern is i << 16.
extern float g_FastAtanDegreesTable[65536];
extern DWORD g_SqrtMantissaTable[65536];
extern float g_SqrtHighBitsTable[32768];
extern BYTE g_BitCountTable[256];
// Entry [a * 1,024 + k] is FastSqrt(k * k + a * a).
extern float g_DistanceTable[kDistanceTableSide * kDistanceTableSide];

// The arc tangent in radians computed with IEEE arithmetic and square roots
// only (no library routine), so that a table built from it has the same
// bits on every build and compiler. NaN gives the quiet NaN 0x7FF8...;
// the result is within a few units in the last place of the exact value.
double TableAtan(double value);

// Fills every table but the distance table, once for the process: they
// depend on constants only, so a later call (each game start makes one)
// returns at once.
void InitFastMathTables();
// Whether InitFastMathTables has filled the tables.
bool AreFastMathTablesFilled();
// Fills the distance table; needs the square-root mantissa table. Once
// for the process too, when the fast-math tables were filled before it.
void InitDistanceTable();

// FloatBits, FloatFromBits and RoughBitSqrt come from core/system/FloatBits.h.

// Square root from the bit pattern: the exponent is halved, the mantissa comes
// from the table indexed by the exponent's lowest bit and the top 15 mantissa
// bits. 0 gives a tiny positive value.
inline float FastSqrt(float value) {
  const DWORD bits = FloatBits(value);
  const DWORD mantissa = g_SqrtMantissaTable[(bits >> 8) & 0xFFFFu];
  const DWORD exponent = (((bits - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
  return FloatFromBits(mantissa | exponent);
}

// FastSqrt with the table's mantissa computed instead of loaded: the same
// bits, without the cache miss a lone look-up far from the last one costs.
// From 1 up (finite) the square-root instruction on the value cut to the 15
// mantissa bits and the exponent bit the table reads gives the float the
// table holds for that cut; below, and for infinities and NaNs, the table's
// own formula (the double square root is exact to the last bit).
inline float FastSqrtUntabled(float value) {
  const DWORD bits = FloatBits(value);
  if (value >= 1.0f && value <= 3.40282347e+38f) return std::sqrt(FloatFromBits(bits & 0xFFFFFF00u));
  const DWORD index = (bits >> 8) & 0xFFFFu;
  const double scaled = index < 32768u ? 2.0 * (1.0 + index / 32768.0) : 1.0 + (index - 32768u) / 32768.0;
  const DWORD mantissa = FloatBits(static_cast<float>(std::sqrt(scaled))) & 0x007FFFFFu;
  const DWORD exponent = (((bits - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
  return FloatFromBits(mantissa | exponent);
}

// The arc tangent in degrees of a non-negative value, looked up by the top
// 16 bits of its bit pattern.
inline float FastAtanDegrees(float value) { return g_FastAtanDegreesTable[FloatBits(value) >> 16]; }

// A cell of 16-bit coordinates as the distance helpers take it.
struct SCellPoint16 {
  SHORT x;
  SHORT y;
};

// Distance between two cells that differ by (dx, dy), from the distance table.
// Differences outside the table are computed with FastSqrt instead, the
// same value the table would hold. (Inline: the path searches' goal test
// asks it for every node.)
inline float CellDistanceLookup(int dx, int dy) {
  const int ax = dx < 0 ? -dx : dx;
  const int ay = dy < 0 ? -dy : dy;
  if (ax < kDistanceTableSide && ay < kDistanceTableSide) return g_DistanceTable[ay * kDistanceTableSide + ax];
  return FastSqrt(static_cast<float>(static_cast<long long>(ax) * ax + static_cast<long long>(ay) * ay));
}
float CellDistance(SCellPoint16 a, SCellPoint16 b);

struct Vec3;
struct CellPos;

// A line given by a point and a normal; the third vector is carried along but
// not used.
struct SPlaneLine;

CellPos StepSigns(const CellPos& a, const CellPos& b);
Vec3 MaxNormDirection(const Vec3& a, const Vec3& b);
Vec3 IntersectLines(const SPlaneLine& line1, const SPlaneLine& line2);
Vec3 Perpendicular(const Vec3& v);
// Bit n - 1 of the mask; n = 0 and n = 32 both test bit 31.
BOOL IsBitSetOneBased(DWORD mask, int n);
