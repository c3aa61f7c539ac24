// A float's bit pattern and back, and the rough square root computed on the
// pattern alone. The world's areas and the sound device's 3-D voices both
// measure distances with RoughBitSqrt, so it lives here, below both.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win32/Win32Types.h"

inline DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float FloatFromBits(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Rough square root on the bit pattern alone, without the mantissa table:
// the bits taken as a signed integer, less the bits of 1.0, halved with the
// sign kept, plus the bits of 1.0 again. Exact for even powers of two, up to
// 6.1 % high in between; 0 gives the tiny positive value with bits
// 0x1FC00000. Every peer computes distances of the world areas with it, so it
// stays as it is. The arithmetic wraps around in 32 bits (unsigned, with an
// arithmetic shift of the difference), so that every input, -0.0 and the
// negatives included, has one defined result.
inline float RoughBitSqrt(float value) {
  const DWORD difference = FloatBits(value) - 0x3F800000u;
  const DWORD halved = static_cast<DWORD>(static_cast<int32_t>(difference) >> 1);
  return FloatFromBits(halved + 0x3F800000u);
}
