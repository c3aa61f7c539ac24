/*
 * Checks that a new thread starts with last error 0 and leaves its creator's 5 alone.
 */
#include "platform/win32/Win32Error.h"

#include <gtest/gtest.h>

#include <thread>

TEST(LastError, IsPerThread) {
  SetLastError(5);
  DWORD other = 1;
  std::thread t([&] {
    other = GetLastError();
    SetLastError(9);
  });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}
