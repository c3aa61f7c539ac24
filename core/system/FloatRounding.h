// The program's two fixed ways of turning a float into an integer. Every
// site that converts a simulation value uses these, so that all machines get
// the same integers from the same floats.
#pragma once

#include <cmath>

#include "platform/win32/Win32Types.h"

// 1/2046 in single precision: added before rounding to the nearest integer.
inline constexpr float kXxxRoundBias = 0.00048875855f;
// 0.5 - 1/2046 in single precision: subtracted before rounding to the nearest
// integer, which rounds down.
inline constexpr float kXxxRoundDownBias = 0.49951124f;
// 1/2046 in double precision, for the few double-precision sites.
inline constexpr double kXxxRoundBiasDouble = 0.0004887585532746823;
// kXxxRoundDownBias widened to double, for the double-precision round-down.
inline constexpr double kXxxRoundDownBiasDouble = 0.4995112419128418;

// Adds 1/2046 in single precision and rounds the sum to the nearest integer
// (halves to even, the processor's default).
inline LONG XxxFloatToInt(float value) {
  const float sum = value + kXxxRoundBias;
  return static_cast<LONG>(std::lrintf(sum));
}

// Subtracts 0.5 - 1/2046 in single precision and rounds to the nearest
// integer.
inline LONG XxxFloatToIntDown(float value) {
  const float difference = value - kXxxRoundDownBias;
  return static_cast<LONG>(std::lrintf(difference));
}

// Adds 1/2046 in double precision and rounds to the nearest integer.
inline LONG XxxDoubleToInt(double value) {
  return static_cast<LONG>(std::lrint(value + kXxxRoundBiasDouble));
}

// Subtracts 0.5 - 1/2046 (as a double) and rounds to the nearest integer.
inline LONG XxxDoubleToIntDown(double value) {
  return static_cast<LONG>(std::lrint(value - kXxxRoundDownBiasDouble));
}

// How XxxCheckedFloatToInt turns a float into an integer.
enum class EXxxFloatConversion {
  kNearestEven,  // to the nearest integer, halves to even
  kTruncate,     // toward zero
};

// The float-to-integer conversion of values that come from data files (the
// particle effects' expressions, counts, times, colours and frame keys): a
// value whose integer lies outside the 32-bit range, and NaN, give
// 0x80000000, as the processor's own conversion does, never undefined
// behaviour.
inline LONG XxxCheckedFloatToInt(float value, EXxxFloatConversion how = EXxxFloatConversion::kNearestEven) {
  // Every float in [-2^31, 2^31) rounds and truncates into the range; the
  // comparisons are false for NaN.
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return static_cast<LONG>(0x80000000u);
  if (how == EXxxFloatConversion::kTruncate) return static_cast<LONG>(value);
  return static_cast<LONG>(std::nearbyint(value));
}
