/*
 * Checks a curve's value at x, its reset and its loading from chunk bytes. The evaluation cases
 * run from one table, each on a new curve made from its points, and compare floats exactly, so a
 * case needs numbers that come out without a rounding difference. The other two tests look at
 * which words a cleared or partly loaded curve holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "particles/effect/EffectCurve.h"

namespace {

CCurve CurveOf(std::vector<SCurvePoint> points) {
  CCurve curve;
  curve.SetPoints(std::move(points));
  return curve;
}

TEST(EffectCurve, EvaluateCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<SCurvePoint> peak = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
  struct SCase {
    const char* what;
    std::vector<SCurvePoint> points;
    float x;
    float y;
  };
  // Between two points the value is linear: at 0.75, between {0.5, 2} and {1, 0}, it is 2 - 2 x
  // 0.5 = 1. In the out-of-order row the first point reaching 0.4 is {0.8, 1}, so the answer is
  // 0.4 / 0.8 = 0.5 and {0.2, 5} plays no part.
  const SCase cases[] = {
      {"peak, a quarter", peak, 0.25f, 0.5f},
      {"peak, at its point", peak, 0.5f, 1.0f},
      {"peak, three quarters", peak, 0.75f, 0.5f},
      {"peak, past 1", peak, 1.7f, 0.0f},
      {"peak, below 0", peak, -3.0f, 0.0f},
      {"peak, NaN is not below 1", peak, nan, 0.0f},
      {"one point, below 0", {{0.0f, 0.3f}}, -1.0f, 0.3f},
      {"one point, inside", {{0.0f, 0.3f}}, 0.5f, 0.3f},
      {"one point, past 1", {{0.0f, 0.3f}}, 2.0f, 0.3f},
      {"two at one x: the first reaching it", {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}}, 0.5f, 1.0f},
      {"two at one x: after them from the second", {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}},
       0.75f, 1.0f},
      {"no points", {}, 0.5f, 0.0f},
      {"no points, past 1", {}, 2.0f, 0.0f},
      {"points ending before 1 answer the last", {{0.0f, 0.0f}, {0.5f, 4.0f}}, 0.75f, 4.0f},
      {"out of order: the first reaching it", {{0.0f, 0.0f}, {0.8f, 1.0f}, {0.2f, 5.0f}, {1.0f, 0.0f}}, 0.4f, 0.5f},
      {"first point beyond x at the second's x", {{0.5f, 1.0f}, {0.5f, 2.0f}}, 0.25f, 2.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CurveOf(c.points).Evaluate(c.x), c.y);
  }
}

TEST(EffectCurve, ClearFreesNameAndPointsAndRestoresTheWords) {
  CCurve curve;
  EXPECT_EQ(curve.GetName(), "Curve");
  curve.SetPoints({{0.0f, 1.0f}});
  curve.SetMode(7);
  curve.SetColour(0x12345678u);
  curve.SetId(9);
  curve.Clear();
  // Empty, not the "Curve" a new object starts with.
  EXPECT_EQ(curve.GetName(), "");
  EXPECT_EQ(curve.GetPointCount(), 0);
  EXPECT_EQ(curve.GetMode(), 1u);
  EXPECT_EQ(curve.GetColour(), 0xFF000000u);
  EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
}

TEST(EffectCurve, ShortDataChunkGivesTheWordsItHolds) {
  // 'CRVD' of 8 bytes: id 5 and colour; no point count, so a following
  // 'CRVP' reads nothing.
  const std::vector<BYTE> payload = {
      0x44, 0x56, 0x52, 0x43, 8, 0, 0, 0, 5, 0, 0, 0, 0x11, 0x22, 0x33, 0x44,
      0x50, 0x56, 0x52, 0x43, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F,
  };
  CCurve curve;
  curve.Load(payload.data(), payload.size());
  EXPECT_EQ(curve.GetId(), 5u);
  // The bytes 11 22 33 44 are read low byte first.
  EXPECT_EQ(curve.GetColour(), 0x44332211u);
  EXPECT_EQ(curve.GetMode(), 1u);
  EXPECT_EQ(curve.GetPointCount(), 0);
  EXPECT_EQ(curve.GetRange()[2], 1.0f);
}

}  // namespace
