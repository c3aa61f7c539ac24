/*
 * Checks that modIEEE turns bytes and single floats into strings of binary digits and back, and
 * what it does with text it can't read. Each check puts a CBoxRecorder in scope and then looks at
 * g_Boxes, so an unexpected or missing error message fails the test just as a wrong value does.
 */
#include <gtest/gtest.h>

#include <random>

#include "trainer/modIEEE.h"
#include "trainer/tests/TrainerTestSupport.h"

namespace {

using namespace trainertest;

// Bit 31 comes first, so 5 gives twenty-nine zeros and then 101.
std::string Pattern(std::uint32_t bits) {
  std::string text;
  for (int bit = 31; bit >= 0; --bit) text += ((bits >> bit) & 1u) ? '1' : '0';
  return text;
}

TEST(TrainerConversions, BytesToTextAndBack) {
  CBoxRecorder boxes;
  struct SCase {
    BYTE value;
    const char* text;
  };
  const SCase cases[] = {{0, "00000000"}, {5, "00000101"}, {128, "10000000"}, {255, "11111111"}};
  for (const SCase& c : cases) {
    EXPECT_EQ(modIEEE::Byte_To_Binary(c.value), c.text);
    EXPECT_EQ(modIEEE::Binary_To_Byte(c.text), c.value);
  }
  EXPECT_TRUE(g_Boxes.empty());
}

TEST(TrainerConversions, ByteTextOfAnotherLengthOrDigitShowsItsErrorAndGivesZero) {
  const char* texts[] = {"0101", "000001010", "", "0000010x"};
  for (const char* text : texts) {
    // One recorder per text, because the comparison below expects this text's message alone.
    CBoxRecorder boxes;
    EXPECT_EQ(modIEEE::Binary_To_Byte(text), 0) << text;
    EXPECT_EQ(g_Boxes, std::vector<std::string>{"error Binary_To_Byte"}) << text;
  }
}

TEST(TrainerConversions, SinglesToTextAndBack) {
  CBoxRecorder boxes;
  struct SCase {
    float value;
    std::uint32_t bits;
  };
  // 1000 is 1.953125 x 2^9: sign 0, exponent 9 + 127 = 136 and fraction 0.953125 make 0x447A0000.
  const SCase cases[] = {{1000.0f, 0x447A0000u}, {-0.5f, 0xBF000000u}, {0.0f, 0u}, {1e9f, 0x4E6E6B28u}};
  for (const SCase& c : cases) {
    EXPECT_EQ(modIEEE::Single_To_Binary(c.value), Pattern(c.bits)) << c.value;
    EXPECT_EQ(Bits(modIEEE::Binary_To_Single(Pattern(c.bits))), c.bits) << c.value;
  }
  // Thirty-two zeros are 0, and the smallest denormal keeps its value.
  EXPECT_EQ(modIEEE::Binary_To_Single(std::string(32, '0')), 0.0f);
  EXPECT_EQ(Bits(modIEEE::Binary_To_Single(Pattern(1u))), 1u);
  EXPECT_TRUE(g_Boxes.empty());
}

TEST(TrainerConversions, AllOnesExponentShowsItsErrorAndGivesZero) {
  // Plus infinity, minus infinity and a quiet NaN.
  const std::uint32_t patterns[] = {0x7F800000u, 0xFF800000u, 0x7FC00000u};
  for (std::uint32_t bits : patterns) {
    CBoxRecorder boxes;
    // The bits are compared because 0.0f == -0.0f would let a negative zero pass.
    EXPECT_EQ(Bits(modIEEE::Binary_To_Single(Pattern(bits))), 0u);
    EXPECT_EQ(g_Boxes, std::vector<std::string>{"error in Binary_To_Single"});
  }
  CBoxRecorder boxes;
  EXPECT_EQ(modIEEE::Binary_To_Single(std::string(31, '0')), 0.0f);
  EXPECT_EQ(g_Boxes, std::vector<std::string>{"error in Binary_To_Single"});
}

TEST(TrainerConversions, NormalFloatsComeBackWhole) {
  CBoxRecorder boxes;
  std::mt19937 random(20270101);
  // Exponents 0 (zero and denormals) and 255 (infinities and NaN) are left out.
  std::uniform_int_distribution<std::uint32_t> exponent(1, 254), fraction(0, 0x7FFFFF), sign(0, 1);
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t bits = (sign(random) << 31) | (exponent(random) << 23) | fraction(random);
    EXPECT_EQ(Bits(modIEEE::Binary_To_Single(modIEEE::Single_To_Binary(FloatOf(bits)))), bits);
  }
  EXPECT_TRUE(g_Boxes.empty());
}

}  // namespace
