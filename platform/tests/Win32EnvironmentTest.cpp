/*
 * Sets, reads back and removes an environment variable through the Win32 calls, then checks buffer
 * sizes and rejected names. The tests that set the variable share its name and remove it at the
 * end, so neither leaves a value for the other.
 */
#include <gtest/gtest.h>

#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32Error.h"

namespace {

TEST(Environment, SetGetAndRemove) {
  ASSERT_TRUE(SetEnvironmentVariableA("VORNA_TEST_VAR", "value"));
  char buffer[16];
  EXPECT_EQ(GetEnvironmentVariableA("VORNA_TEST_VAR", buffer, sizeof(buffer)), 5u);
  EXPECT_STREQ(buffer, "value");
  ASSERT_TRUE(SetEnvironmentVariableA("VORNA_TEST_VAR", nullptr));
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableA("VORNA_TEST_VAR", buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

// Success returns the length without the terminator, a short buffer the size with it: "12345"
// needs 6, so 5 bytes fail.
TEST(Environment, SmallBufferGetsNeededSizeAndIsNotWritten) {
  SetEnvironmentVariableA("VORNA_TEST_VAR", "12345");
  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetEnvironmentVariableA("VORNA_TEST_VAR", buffer, 5), 6u);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(GetEnvironmentVariableA("VORNA_TEST_VAR", nullptr, 0), 6u);
  SetEnvironmentVariableA("VORNA_TEST_VAR", "");
  char empty[2] = {'x', 'x'};
  // A missing variable also returns 0; only the written terminator shows an empty value.
  EXPECT_EQ(GetEnvironmentVariableA("VORNA_TEST_VAR", empty, 2), 0u);
  EXPECT_EQ(empty[0], '\0');
  SetEnvironmentVariableA("VORNA_TEST_VAR", nullptr);
}

TEST(Environment, BadNamesFail) {
  for (const char* name : {static_cast<const char*>(nullptr), "", "A=B"}) {
    SetLastError(0);
    EXPECT_FALSE(SetEnvironmentVariableA(name, "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

}  // namespace
