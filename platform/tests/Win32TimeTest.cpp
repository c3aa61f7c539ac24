#include <gtest/gtest.h>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Time.h"

namespace {

DWORD g_fakeTicks = 0;
DWORD FakeTicks() { return g_fakeTicks; }

TEST(TickCount, DifferenceAcrossWrapIsSmall) {
  XxxSetTickCountSource(FakeTicks);
  g_fakeTicks = 0xFFFFFF00u;
  DWORD start = GetTickCount();
  g_fakeTicks += 0x200;  // wraps past 2^32
  DWORD elapsed = GetTickCount() - start;
  XxxSetTickCountSource(nullptr);
  EXPECT_EQ(elapsed, 0x200u);
}

TEST(TickCount, AdvancesWithSleep) {
  DWORD start = GetTickCount();
  Sleep(20);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 19u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(PerformanceCounter, IsMonotonicAndFrequencyIsPositive) {
  LARGE_INTEGER frequency{}, first{}, second{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency.QuadPart, 0);
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  EXPECT_GE(second.QuadPart - first.QuadPart, frequency.QuadPart / 1000);
}

TEST(PerformanceCounter, NullArgumentFails) {
  SetLastError(0);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(TimeStampCounter, Advances) {
  ULONGLONG first = XxxReadTimeStampCounter();
  Sleep(1);
  EXPECT_GT(XxxReadTimeStampCounter(), first);
}

TEST(LocalTime, FieldsAreInRange) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
  EXPECT_TRUE(now.wMonth >= 1 && now.wMonth <= 12);
  EXPECT_TRUE(now.wDay >= 1 && now.wDay <= 31);
  EXPECT_LE(now.wDayOfWeek, 6);
  EXPECT_LE(now.wHour, 23);
  EXPECT_LE(now.wMinute, 59);
  EXPECT_LE(now.wSecond, 60);
  EXPECT_LE(now.wMilliseconds, 999);
}

TEST(FileTime, QuadRoundTrip) {
  ULONGLONG value = 0x0123456789ABCDEFull;
  FILETIME time = XxxQuadToFileTime(value);
  EXPECT_EQ(time.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(time.dwHighDateTime, 0x01234567u);
  EXPECT_EQ(XxxFileTimeToQuad(time), value);
}

}  // namespace
