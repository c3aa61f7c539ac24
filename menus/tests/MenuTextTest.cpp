// The menus' bounded text copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menus/MenuText.h"

namespace {

// The size counts the terminator. Size 8 holds seven characters, so "abcdefgh" is cut to "abcdefg"
// and 7 is returned; size 1 has room for the terminator alone.
TEST(MenuText, CopyTextBoundedAlwaysTerminates) {
  struct {
    const char* source;
    int size;
    const char* expected;
    int copied;
  } cases[] = {
      {"abc", 8, "abc", 3},   {"abcdefg", 8, "abcdefg", 7}, {"abcdefgh", 8, "abcdefg", 7},
      {"abcdefghi", 8, "abcdefg", 7}, {"", 8, "", 0},        {nullptr, 8, "", 0},
      {"abc", 1, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source != nullptr ? c.source : "(null)");
    char buffer[16];
    // The filling makes each byte written beyond c.size show up in the loop below.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(CopyTextBounded(buffer, c.source, c.size), c.copied);
    EXPECT_STREQ(buffer, c.expected);
    // Nothing past the size is written.
    for (int i = c.size; i < 16; ++i) EXPECT_EQ(buffer[i], 'x') << i;
  }
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // Without room for a terminator nothing at all is written.
  EXPECT_EQ(CopyTextBounded(buffer, "abc", 0), 0);
  EXPECT_EQ(CopyTextBounded(buffer, "abc", -1), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(CopyTextBounded(nullptr, "abc", 4), 0);
}

}  // namespace
