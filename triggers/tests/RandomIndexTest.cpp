// The random index of the sound variants: the prepared sequences' balance
// and walk, and the generator for five variants or more.
#include <gtest/gtest.h>

#include <array>

#include "triggers/RandomIndex.h"

namespace {

TEST(RandomIndexTest, SequencesHoldEveryIndexEquallyOften) {
  struct SCase {
    DWORD n;
    std::array<int, 4> counts;
  };
  const SCase cases[] = {{2, {32, 32, 0, 0}}, {3, {22, 21, 21, 0}}, {4, {16, 16, 16, 16}}};
  for (const SCase& c : cases) {
    const BYTE* sequence = RandomIndexSequence(c.n);
    ASSERT_NE(sequence, nullptr) << c.n;
    std::array<int, 4> counts{};
    for (DWORD i = 0; i < RANDOM_INDEX_SEQUENCE_LENGTH; ++i) {
      ASSERT_LT(sequence[i], c.n);
      ++counts[sequence[i]];
    }
    EXPECT_EQ(counts, c.counts) << c.n;
  }
  EXPECT_EQ(RandomIndexSequence(1), nullptr);
  EXPECT_EQ(RandomIndexSequence(5), nullptr);
}

TEST(RandomIndexTest, SmallCountsWalkTheSequenceAndWrapAt64) {
  for (DWORD n = 2; n <= 4; ++n) {
    DWORD state = 62;
    EXPECT_EQ(RandomIndex(&state, n), RandomIndexSequence(n)[63]);
    EXPECT_EQ(state, 63u);
    EXPECT_EQ(RandomIndex(&state, n), RandomIndexSequence(n)[0]);
    EXPECT_EQ(state, 0u);
    // A large state (the tick count / 1000 of a descriptor) is taken
    // modulo 64 on its first step.
    state = 1000;
    EXPECT_EQ(RandomIndex(&state, n), RandomIndexSequence(n)[1001 % 64]);
    EXPECT_EQ(state, 1001u % 64);
  }
}

TEST(RandomIndexTest, LargerCountsUseTheGenerator) {
  // Worked by hand: 7 x 880951 + 1585799 = 7752456; 7752456 mod 32767 =
  // 19444; 19444 mod 5 = 4.
  DWORD state = 7;
  EXPECT_EQ(RandomIndex(&state, 5), 4u);
  EXPECT_EQ(state, 7752456u);
  // The state wraps at 32 bits.
  state = 0xFFFFFFFFu;
  const DWORD expected = 0xFFFFFFFFu * 880951u + 1585799u;
  EXPECT_EQ(RandomIndex(&state, 9), (expected % 0x7fffu) % 9u);
  EXPECT_EQ(state, expected);
}

TEST(RandomIndexTest, CountsBelowTwoGiveZeroAndKeepTheState) {
  DWORD state = 5;
  EXPECT_EQ(RandomIndex(&state, 1), 0u);
  EXPECT_EQ(RandomIndex(&state, 0), 0u);
  EXPECT_EQ(state, 5u);
  EXPECT_EQ(RandomIndex(nullptr, 3), 0u);
}

}  // namespace
