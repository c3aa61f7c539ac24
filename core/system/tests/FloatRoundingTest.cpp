#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/system/FloatRounding.h"

namespace {

TEST(CheckedFloatToInt, RoundsAndTruncatesInsideTheRangeAndAnswersTheMarkerOutside) {
  const LONG marker = static_cast<LONG>(0x80000000u);
  const float inf = std::numeric_limits<float>::infinity();
  struct SCase {
    float value;
    LONG nearest;
    LONG truncated;
  };
  const SCase cases[] = {
      {2.5f, 2, 2},
      {3.5f, 4, 3},
      {-2.5f, -2, -2},
      {-2.7f, -3, -2},
      {2.7f, 3, 2},
      {0.0f, 0, 0},
      // The largest float below 2^31, and 2^31 itself one past the range.
      {2147483520.0f, 2147483520, 2147483520},
      {2147483648.0f, marker, marker},
      // -2^31 is the lowest in range; the next float below is out.
      {-2147483648.0f, marker, marker},
      {-2147483904.0f, marker, marker},
      // Huge values either way.
      {3e9f, marker, marker},
      {1e30f, marker, marker},
      {-1e30f, marker, marker},
      {std::numeric_limits<float>::max(), marker, marker},
      {inf, marker, marker},
      {-inf, marker, marker},
      {std::numeric_limits<float>::quiet_NaN(), marker, marker},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(XxxCheckedFloatToInt(c.value), c.nearest);
    EXPECT_EQ(XxxCheckedFloatToInt(c.value, EXxxFloatConversion::kTruncate), c.truncated);
  }
}

}  // namespace
