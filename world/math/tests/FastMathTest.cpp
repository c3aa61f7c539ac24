#include <gtest/gtest.h>

#include <cmath>

#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"
#include "world/tests/FakeWorld.h"

namespace {

class FastMathTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureFastMathTables(); }
};

// FNV-1a over the bytes of a table.
ULONGLONG TableChecksum(const void* data, std::size_t bytes) {
  const BYTE* p = static_cast<const BYTE*>(data);
  ULONGLONG hash = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < bytes; ++i) {
    hash ^= p[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

TEST_F(FastMathTest, FastSqrtOfExactSquaresAndZero) {
  EXPECT_EQ(FastSqrt(4.0f), 2.0f);
  EXPECT_EQ(FastSqrt(1.0f), 1.0f);
  EXPECT_EQ(FastSqrt(0.25f), 0.5f);
  EXPECT_NEAR(FastSqrt(2.0f), 1.4142135f, 1e-4f);
  // The table keeps 15 mantissa bits of the index: never above the true root.
  EXPECT_LE(FastSqrt(2.0f), 1.4142136f);
  const float zero = FastSqrt(0.0f);
  EXPECT_GT(zero, 0.0f);
  EXPECT_LT(zero, 1e-18f);
}

TEST_F(FastMathTest, FastSqrtStaysCloseOverManyMagnitudes) {
  for (float v : {1e-6f, 0.3f, 3.0f, 17.0f, 12345.0f, 9.5e8f}) {
    const double root = __builtin_sqrt(static_cast<double>(v));
    EXPECT_NEAR(FastSqrt(v), root, root * 1e-4) << v;
  }
}

// The computed mantissa gives the table's bits for every table index (both
// exponent parities), with the low mantissa bits the index leaves out set in
// several ways, over small, middle and large exponents up to the largest
// finite values, the infinity and NaNs, and for 0.
TEST_F(FastMathTest, FastSqrtUntabledHasTheTablesBitsEverywhere) {
  int checked = 0;
  for (DWORD index = 0; index < 65536u; ++index)
    for (DWORD high : {0x00000000u, 0x1E000000u, 0x3F000000u, 0x4A000000u, 0x7F000000u})
      for (DWORD low : {0x00u, 0x5Au, 0xFFu}) {
        const float v = FloatFromBits(high + (index << 8) + low);
        ASSERT_EQ(FloatBits(FastSqrtUntabled(v)), FloatBits(FastSqrt(v))) << std::hex << FloatBits(v);
        ++checked;
      }
  EXPECT_EQ(checked, 65536 * 15);
  for (float v : {0.0f, 1.0f, 2.0f, 0.25f, 123.456f})
    EXPECT_EQ(FloatBits(FastSqrtUntabled(v)), FloatBits(FastSqrt(v))) << v;
}

TEST_F(FastMathTest, DistanceTable) {
  EXPECT_EQ(g_DistanceTable[0], FastSqrt(0.0f));
  EXPECT_EQ(g_DistanceTable[3 * 1024 + 4], 5.0f);
  EXPECT_EQ(g_DistanceTable[4 * 1024 + 3], 5.0f);
  EXPECT_EQ(CellDistanceLookup(-4, 3), 5.0f);
  // Beyond the table the same rule is computed instead of read past its end.
  EXPECT_EQ(CellDistanceLookup(3000, 4000), FastSqrt(25000000.0f));
  EXPECT_NEAR(CellDistanceLookup(3000, 4000), 5000.0f, 0.5f);
  EXPECT_EQ(CellDistanceLookup(1023, 1023), g_DistanceTable[1023 * 1024 + 1023]);
}

TEST_F(FastMathTest, RoundingHelpers) {
  struct Case {
    float value;
    LONG nearest;
    LONG floor;
  };
  const Case cases[] = {
      {2.5f, 3, 2}, {-0.5f, 0, -1}, {2.9996f, 3, 3}, {2.9f, 3, 2}, {-0.2f, 0, -1}, {3.5f, 4, 3}, {3.0f, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XxxFloatToInt(c.value), c.nearest) << c.value;
    EXPECT_EQ(XxxFloatToIntDown(c.value), c.floor) << c.value;
  }
}

TEST_F(FastMathTest, ArcTableEnds) {
  EXPECT_EQ(g_ArcTable[0], 180.0f);
  EXPECT_NEAR(g_ArcTable[8192], 89.9965f, 1e-4f);
  EXPECT_GT(g_ArcTable[16383], 0.0f);
  EXPECT_NEAR(g_ArcTable[16383], 0.007f, 0.003f);
  EXPECT_EQ(g_SinTable[16384], 0.0f);
  EXPECT_EQ(g_CosTable[16384], 1.0f);
  EXPECT_EQ(g_SinTable[4096], 1.0f);
  EXPECT_EQ(g_CotTable[0], 0.0f);
  EXPECT_EQ(g_BitCountTable[0xFF], 8);
  EXPECT_EQ(g_BitCountTable[0x51], 3);
}

// Any change of compiler, flags or library that changes one bit of a table
// shows here. The values were taken from the tables as first built.
TEST_F(FastMathTest, GoldenTableChecksums) {
  struct Golden {
    const char* name;
    ULONGLONG actual;
    ULONGLONG expected;
  };
  const Golden tables[] = {
      {"sine", TableChecksum(g_SinTable, sizeof g_SinTable), 0x70f5aab696807156ull},
      {"cosine", TableChecksum(g_CosTable, sizeof g_CosTable), 0x254e1446858ebf2dull},
      {"tangent", TableChecksum(g_TanTable, sizeof g_TanTable), 0x7bb774222a74a6eaull},
      {"cotangent", TableChecksum(g_CotTable, sizeof g_CotTable), 0xde80b2491cb4e02cull},
      {"arc sine", TableChecksum(g_ArcSinTable, sizeof g_ArcSinTable), 0x18874dbc52accd2full},
      {"arc", TableChecksum(g_ArcTable, sizeof g_ArcTable), 0xe41d17656ec79c4aull},
      {"arc tangent bits", TableChecksum(g_AtanBitsTable, sizeof g_AtanBitsTable), 0xe541711de55daebdull},
      {"inverse arc tangent bits", TableChecksum(g_InvAtanBitsTable, sizeof g_InvAtanBitsTable), 0x68e36c70c1338ad9ull},
      {"square-root mantissa", TableChecksum(g_SqrtMantissaTable, sizeof g_SqrtMantissaTable), 0xa9716c4e5de395ddull},
      {"high-bits square root", TableChecksum(g_SqrtHighBitsTable, sizeof g_SqrtHighBitsTable), 0x8836704f4c1c3208ull},
      {"bit count", TableChecksum(g_BitCountTable, sizeof g_BitCountTable), 0x0a48620936c112fdull},
      {"distance", TableChecksum(g_DistanceTable, sizeof g_DistanceTable), 0xea091771c836b263ull},
  };
  for (const Golden& t : tables) {
    EXPECT_EQ(t.actual, t.expected) << t.name << ": 0x" << std::hex << t.actual;
  }
}

TEST_F(FastMathTest, CellDistanceUsesSixteenBitDifferences) {
  EXPECT_EQ(CellDistance({0, 0}, {3, 4}), 5.0f);
  // 32767 - (-32768) wraps to -1 in 16 bits.
  EXPECT_EQ(CellDistance({32767, 0}, {-32768, 0}), 1.0f);
}

TEST_F(FastMathTest, PlaneHelpers) {
  const Vec3 d = MaxNormDirection({0, 0, 5}, {4, -2, 9});
  EXPECT_EQ(d.x, 1.0f);
  EXPECT_EQ(d.y, -0.5f);
  EXPECT_EQ(d.z, 0.0f);
  const Vec3 none = MaxNormDirection({1, 1, 0}, {1, 1, 3});
  EXPECT_TRUE(none.Equals({0, 0, 0}));

  // x = 2 and y = 3.
  const SPlaneLine vertical{{2, 7, 0}, {1, 0, 0}, {9, 9, 9}};
  const SPlaneLine horizontal{{-5, 3, 0}, {0, 2, 0}, {0, 0, 0}};
  const Vec3 x = IntersectLines(vertical, horizontal);
  EXPECT_FLOAT_EQ(x.x, 2.0f);
  EXPECT_FLOAT_EQ(x.y, 3.0f);

  EXPECT_TRUE(Perpendicular({1, 2, 3}).Equals({-2, 1, 3}));

  const CellPos s = StepSigns({5, 5, 7}, {2, 9, 1});
  EXPECT_EQ(s.x, -1);
  EXPECT_EQ(s.y, 1);
  EXPECT_EQ(s.level, 0);
}

TEST_F(FastMathTest, IsBitSetOneBased) {
  struct Case {
    DWORD mask;
    int n;
    BOOL expected;
  };
  const Case cases[] = {{0x1, 1, 1}, {0x1, 2, 0}, {0x80000000u, 0, 1}, {0x80000000u, 32, 1}, {0x4, 3, 1}, {0x4, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsBitSetOneBased(c.mask, c.n), c.expected) << c.mask << " " << c.n;
}

}  // namespace

namespace {

// The rough root works on the bits alone: exact on even powers of two, the
// fixed tiny value for 0, never the table root's value between.
TEST(RoughBitSqrtTest, TableOfCases) {
  struct Case {
    float value;
    DWORD bits;
  };
  const Case cases[] = {
      {0.0f, 0x1FC00000u},      // 0 gives a tiny positive value, not 0
      {1.0f, 0x3F800000u},      // 1
      {4.0f, 0x40000000u},      // 2
      {16.0f, 0x40800000u},     // 4
      {0.25f, 0x3F000000u},     // 0.5
      {2.0f, 0x3FC00000u},      // 1.5 (exact root 1.414...)
      {9.0f, 0x40480000u},      // 3.125 (exact root 3)
      {3.0f, 0x3FE00000u},      // 1.75 (exact root 1.732...)
      {64.0f, 0x41000000u},     // 8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatBits(RoughBitSqrt(c.value)), c.bits) << c.value;
  }
  EXPECT_GT(RoughBitSqrt(0.0f), 0.0f);
}

// Negative inputs and -0.0 give the bits of the 32-bit wrap-around reading
// (difference, arithmetic halving, sum, all modulo 2^32), never undefined
// behaviour.
TEST(RoughBitSqrtTest, NegativesAndMinusZeroWrapAround) {
  struct Case {
    DWORD input;
    DWORD bits;
  };
  const Case cases[] = {
      {0x80000000u, 0x5FC00000u},  // -0.0: the difference 0x40800000 halves to 0x20400000
      {0x80000001u, 0x5FC00000u},  // the smallest negative denormal
      {0xBF000000u, 0x7F400000u},  // -0.5
      {0xBF7FFFFFu, 0x7F7FFFFFu},  // the negative just above -1: the largest finite float
      {0xBF800000u, 0xFF800000u},  // -1: the difference 0x80000000 halves with its sign
      {0xC0800000u, 0x00000000u},  // -4: the sum wraps to +0.0
      {0xFF800000u, 0x1F800000u},  // -infinity
      {0x7F800000u, 0x5F800000u},  // +infinity
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatBits(RoughBitSqrt(FloatFromBits(c.input))), c.bits) << std::hex << c.input;
  }
}

TEST(RoughBitSqrtTest, NeverBelowTheRootAndAtMostSixPercentAbove) {
  for (float v = 0.01f; v < 10000.0f; v *= 1.37f) {
    const float root = std::sqrt(v);
    EXPECT_GE(RoughBitSqrt(v), root * 0.9999f) << v;
    EXPECT_LE(RoughBitSqrt(v), root * 1.0625f) << v;
  }
}

}  // namespace
