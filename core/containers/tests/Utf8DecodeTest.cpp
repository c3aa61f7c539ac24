/*
 * Checks the decoding of one UTF-8 character at a time, then a walk over a whole text. The rule
 * under test is that malformed input takes one byte and gives that byte's own value, so a walk
 * moves on past bad data.
 */
#include "core/containers/Utf8Decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SDecodeCase {
  const char* name;
  std::string bytes;
  int available;  // -1: the whole string
  int length;
  DWORD code;
};

TEST(Utf8DecodeTest, OneCharacterFromTheStartOfTheBytes) {
  // C3 A9 gives 3 * 64 + 0x29 = 0xE9. The overlong C0 AF would give 0x2F, ED A0 80 the surrogate
  // 0xD800 and F4 90 80 80 the value 0x110000; these are refused. The zero byte needs a counted
  // string, as a plain literal would end there.
  const SDecodeCase cases[] = {
      {"ascii", "A", -1, 1, 0x41},
      {"zero byte", std::string(1, '\0'), 1, 1, 0},
      {"two bytes", "\xC3\xA9x", -1, 2, 0xE9},
      {"smallest two-byte", "\xC2\x80", -1, 2, 0x80},
      {"three bytes", "\xE2\x82\xAC", -1, 3, 0x20AC},
      {"private use", "\xEE\x80\x85", -1, 3, 0xE005},
      {"four bytes", "\xF0\x9F\x98\x80", -1, 4, 0x1F600},
      {"largest", "\xF4\x8F\xBF\xBF", -1, 4, 0x10FFFF},
      // Malformed: one byte, its own value.
      {"stray continuation", "\x80\x41", -1, 1, 0x80},
      {"lone latin-1 byte", "\xE9", -1, 1, 0xE9},
      {"cut by the end", "\xE2\x82", -1, 1, 0xE2},
      {"cut by the available count", "\xE2\x82\xAC", 2, 1, 0xE2},
      {"second byte not a continuation", "\xC3\x41", -1, 1, 0xC3},
      {"third byte not a continuation", "\xE2\x82\x41", -1, 1, 0xE2},
      {"overlong two bytes", "\xC0\xAF", -1, 1, 0xC0},
      {"overlong three bytes", "\xE0\x80\xAF", -1, 1, 0xE0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", -1, 1, 0xF0},
      {"surrogate", "\xED\xA0\x80", -1, 1, 0xED},
      {"one past the largest", "\xF4\x90\x80\x80", -1, 1, 0xF4},
      {"lead F8", "\xF8\x88\x80\x80\x80", -1, 1, 0xF8},
      {"lead FF", "\xFF", -1, 1, 0xFF},
  };
  for (const SDecodeCase& c : cases) {
    // Preset to a value no row expects, so the decoder must write the code itself.
    DWORD code = 0xDEADu;
    const int available = c.available < 0 ? static_cast<int>(c.bytes.size()) : c.available;
    EXPECT_EQ(DecodeUtf8Sequence(c.bytes.data(), available, code), c.length) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(Utf8DecodeTest, NothingToReadTakesNothing) {
  // Not zero, so the check shows that code is cleared when there is nothing to read.
  DWORD code = 7;
  EXPECT_EQ(DecodeUtf8Sequence("A", 0, code), 0);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(DecodeUtf8Sequence("A", -1, code), 0);
  EXPECT_EQ(DecodeUtf8Sequence(nullptr, 4, code), 0);
}

TEST(Utf8DecodeTest, WalkingATextVisitsEveryCharacterOnce) {
  // Twelve bytes for six codes: lengths 1, 2, 1, 3, 4 and 1, with a stray continuation byte in the
  // middle.
  const std::string text = "a\xC3\xA9\x80\xE2\x82\xAC\xF0\x9F\x98\x80z";
  std::vector<DWORD> codes;
  for (int i = 0; i < static_cast<int>(text.size());) {
    DWORD code = 0;
    const int n = DecodeUtf8Sequence(text.data() + i, static_cast<int>(text.size()) - i, code);
    // Stops the test if nothing was taken; i would not advance and the loop would not end.
    ASSERT_GT(n, 0);
    codes.push_back(code);
    i += n;
  }
  EXPECT_EQ(codes, (std::vector<DWORD>{0x61, 0xE9, 0x80, 0x20AC, 0x1F600, 0x7A}));
}

}  // namespace
