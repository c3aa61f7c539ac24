/*
 * Checks XxxCrc32 against fixed results, against zlib's crc32, and against itself when a text is
 * summed in two parts. A null third argument gives the finished checksum, while a start value
 * passed there gives a sum without the final inversion, which can be fed into the next call.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "core/objects/Crc32.h"

namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(XxxCrc32("abc", 3, nullptr), 0x352441C2u);
  EXPECT_EQ(XxxCrc32("123456789", 9, nullptr), 0xCBF43926u);
  EXPECT_EQ(XxxCrc32("", 0, nullptr), 0u);
  EXPECT_EQ(XxxCrc32(nullptr, 0, nullptr), 0u);
}

TEST(Crc32, MatchesZlibOnRandomBuffersOfEveryLengthAndAlignment) {
  std::mt19937 random(1234);
  std::vector<BYTE> buffer(5000);
  for (BYTE& b : buffer) b = static_cast<BYTE>(random());
  // The largest case ends at 4097 + 7 = 4104 bytes, inside the 5000 of the buffer.
  for (std::size_t size : {1u, 2u, 15u, 16u, 17u, 33u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 255u, 1000u, 4097u}) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      const BYTE* data = buffer.data() + offset;
      uLong expected = crc32(0L, data, static_cast<uInt>(size));
      EXPECT_EQ(XxxCrc32(data, size, nullptr), expected) << size << "+" << offset;
    }
  }
}

TEST(Crc32, RunningFormContinuesWithoutFinalInversion) {
  const char text[] = "The quick brown fox jumps over the lazy dog";
  const std::size_t size = sizeof(text) - 1;
  DWORD whole = XxxCrc32(text, size, nullptr);
  DWORD running = 0xFFFFFFFFu;
  // The text has 43 characters, so 0 and 43 leave one of the two parts empty.
  for (std::size_t split : {0u, 1u, 17u, 20u, 43u}) {
    running = 0xFFFFFFFFu;
    DWORD first = XxxCrc32(text, split, &running);
    EXPECT_EQ(running, 0xFFFFFFFFu);  // not written
    DWORD second = XxxCrc32(text + split, size - split, &first);
    EXPECT_EQ(~second, whole) << split;
  }
}

}  // namespace
