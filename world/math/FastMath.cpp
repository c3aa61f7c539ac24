#include "world/math/FastMath.h"

#include <bit>
#include <cmath>
#include <limits>

#include "world/math/WorldIds.h"

float g_SinTable[kAngleSteps + 1];
float g_CosTable[kAngleSteps + 1];
float g_TanTable[kAngleSteps + 1];
float g_CotTable[kAngleSteps + 1];
float g_ArcSinTable[kAngleSteps];
float g_ArcTable[kAngleSteps];
float g_AtanBitsTable[65536];
float g_InvAtanBitsTable[65536];
float g_FastAtanDegreesTable[65536];
DWORD g_SqrtMantissaTable[65536];
float g_SqrtHighBitsTable[32768];
BYTE g_BitCountTable[256];
float g_DistanceTable[kDistanceTableSide * kDistanceTableSide];

namespace {

// The tables are built in double precision and rounded once to float. The
// library functions are used here only, never on the simulation's paths.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29578;
constexpr double kRadiansPerStep = 2.0 * kPi / kAngleSteps;
// The single-precision step of the arc table's argument, nearest to 2/16,383.
constexpr float kArcStep = 0.00012207776f;

// A quiet NaN of one fixed pattern, so that the tables do not depend on how a
// library propagates NaN.
float CanonicalFloat(double value) {
  if (std::isnan(value)) return FloatFromBits(0x7FC00000u);
  return static_cast<float>(value);
}

DWORD MantissaOf(double value) { return FloatBits(static_cast<float>(value)) & 0x007FFFFFu; }

}  // namespace

double TableAtan(double value) {
  if (value != value) return std::bit_cast<double>(0x7FF8000000000000ull);
  if (value < 0.0) return -TableAtan(-value);
  if (value > 1.0e300) return kPi / 2.0;
  // atan(x) = pi/2 - atan(1/x), then atan(x) = 2 atan(x / (1 + sqrt(1 + x^2)))
  // twice, which leaves |x| <= tan(pi/16) < 0.2 for the series.
  const bool inverted = value > 1.0;
  double x = inverted ? 1.0 / value : value;
  x = x / (1.0 + std::sqrt(1.0 + x * x));
  x = x / (1.0 + std::sqrt(1.0 + x * x));
  // x - x^3/3 + x^5/5 - ...: with x^2 < 0.04, 16 terms are far below the
  // last place of a double.
  const double x2 = x * x;
  double sum = 0.0;
  for (int k = 15; k >= 0; --k) {
    const double term = 1.0 / static_cast<double>(2 * k + 1);
    sum = ((k & 1) != 0 ? -term : term) + x2 * sum;
  }
  const double angle = 4.0 * (x * sum);
  return inverted ? kPi / 2.0 - angle : angle;
}

namespace {

// Set once every table of InitFastMathTables is filled: the mantissa table
// the distance table reads among them.
bool g_bFastMathTablesBuilt = false;
bool g_bDistanceTableBuilt = false;

void BuildFastMathTables() {
  for (int i = 0; i < kAngleSteps; ++i) {
    const double angle = i * kRadiansPerStep;
    g_SinTable[i] = static_cast<float>(std::sin(angle));
    g_CosTable[i] = static_cast<float>(std::cos(angle));
  }
  g_SinTable[kAngleSteps] = 0.0f;
  g_CosTable[kAngleSteps] = 1.0f;

  for (int i = 0; i <= kAngleSteps; ++i) {
    const double tangent = std::tan(i * kRadiansPerStep);
    g_TanTable[i] = static_cast<float>(tangent);
    g_CotTable[i] = tangent == 0.0 ? 0.0f : static_cast<float>(1.0 / tangent);
  }

  for (int i = 0; i < kAngleSteps; ++i) {
    g_ArcSinTable[i] = static_cast<float>(std::asin(i / 8192.0 - 1.0) * kDegreesPerRadian);
  }

  g_ArcTable[0] = 180.0f;
  for (int i = 1; i < kAngleSteps; ++i) {
    double cosine = i * static_cast<double>(kArcStep) - 1.0;
    if (cosine > 1.0) cosine = 1.0;
    g_ArcTable[i] = static_cast<float>(std::acos(cosine) * kDegreesPerRadian);
  }

  // The arc tangents come from the program's own routine (never the
  // library's), so the tables have the same bits on every build.
  for (DWORD i = 0; i < 65536; ++i) {
    const double v = FloatFromBits(i << 16);
    const double angle = TableAtan(v) * kDegreesPerRadian;
    g_AtanBitsTable[i] = CanonicalFloat(angle);
    g_InvAtanBitsTable[i] = angle == 0.0 ? 0.0f : CanonicalFloat(1.0 / angle);
  }

  // Built with the program's own arc tangent as well.
  constexpr double kFastAtanDegreesFactor = 57.2958;
  for (DWORD i = 0; i < 65536; ++i) {
    g_FastAtanDegreesTable[i] =
        CanonicalFloat(TableAtan(static_cast<double>(FloatFromBits(i << 16))) * kFastAtanDegreesFactor);
  }

  for (DWORD i = 0; i < 65536; ++i) {
    if (i < 32768) {
      g_SqrtMantissaTable[i] = MantissaOf(std::sqrt(2.0 * (1.0 + i / 32768.0)));
    } else {
      g_SqrtMantissaTable[i] = MantissaOf(std::sqrt(1.0 + (i - 32768) / 32768.0));
    }
  }

  for (DWORD i = 0; i < 32768; ++i) {
    g_SqrtHighBitsTable[i] = CanonicalFloat(std::sqrt(static_cast<double>(FloatFromBits(i << 16))));
  }

  for (int i = 0; i < 256; ++i) {
    int count = 0;
    for (int bit = 0; bit < 8; ++bit) count += (i >> bit) & 1;
    g_BitCountTable[i] = static_cast<BYTE>(count);
  }
}

void BuildDistanceTable() {
  for (int a = 0; a < kDistanceTableSide; ++a) {
    for (int k = 0; k < kDistanceTableSide; ++k) {
      g_DistanceTable[a * kDistanceTableSide + k] = FastSqrt(static_cast<float>(k * k + a * a));
    }
  }
}

}  // namespace

// The tables depend on nothing but constants: a process fills them once,
// and every later game start, tool or test finds them as they were made.
void InitFastMathTables() {
  if (g_bFastMathTablesBuilt) return;
  BuildFastMathTables();
  g_bFastMathTablesBuilt = true;
}

bool AreFastMathTablesFilled() { return g_bFastMathTablesBuilt; }

// Once too, but only after the mantissa table it reads: a distance table
// filled before it is filled again at the next call.
void InitDistanceTable() {
  if (g_bDistanceTableBuilt) return;
  BuildDistanceTable();
  g_bDistanceTableBuilt = g_bFastMathTablesBuilt;
}

float CellDistance(SCellPoint16 a, SCellPoint16 b) {
  const LONGLONG dx = static_cast<SHORT>(a.x - b.x);
  const LONGLONG dy = static_cast<SHORT>(a.y - b.y);
  return FastSqrt(static_cast<float>(dx * dx + dy * dy));
}

namespace {
SHORT Sign(int v) { return static_cast<SHORT>((v > 0) - (v < 0)); }
float AbsFloat(float v) { return v < 0.0f ? -v : v; }
}  // namespace

CellPos StepSigns(const CellPos& a, const CellPos& b) {
  CellPos step;
  step.x = Sign(b.x - a.x);
  step.y = Sign(b.y - a.y);
  step.level = 0;
  return step;
}

Vec3 MaxNormDirection(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float ax = AbsFloat(dx);
  const float ay = AbsFloat(dy);
  const float m = ax > ay ? ax : ay;
  if (m == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {dx / m, dy / m, 0.0f};
}

Vec3 IntersectLines(const SPlaneLine& line1, const SPlaneLine& line2) {
  const Vec3& n1 = line1.normal;
  const Vec3& n2 = line2.normal;
  const float d1 = n1.x * line1.point.x + n1.y * line1.point.y;
  const float d2 = n2.x * line2.point.x + n2.y * line2.point.y;
  const float det = n1.x * n2.y - n1.y * n2.x;
  return {(n2.y * d1 - n1.y * d2) / det, (n1.x * d2 - n2.x * d1) / det, 0.0f};
}

Vec3 Perpendicular(const Vec3& v) { return {-v.y, v.x, v.z}; }

BOOL IsBitSetOneBased(DWORD mask, int n) {
  const unsigned bit = static_cast<unsigned>(n - 1) & 31u;
  return static_cast<BOOL>((mask >> bit) & 1u);
}
