#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/memory/BlockCopy.h"
#include "core/system/SystemInfo.h"

namespace {

TEST(BlockCopy, TableOrderAndNames) {
  const char* names[] = {"cpu v1", "fpu v1", "mmx v1", "mmx v2"};
  for (int i = 0; i < XXX_COPY_ROUTINE_COUNT; ++i) EXPECT_STREQ(g_XxxCopyRoutines[i].name, names[i]);
  EXPECT_EQ(g_XxxCopyRoutines[0].available, nullptr);
  EXPECT_EQ(g_XxxCopyRoutines[1].available, nullptr);
}

TEST(BlockCopy, EveryRoutineCopiesExactlyAlignedAndUnaligned) {
  std::mt19937 random(77);
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 4097, 8192 + 130};
  for (const SXxxCopyRoutine& routine : g_XxxCopyRoutines) {
    if (routine.available != nullptr && !routine.available()) continue;
    for (std::size_t size : sizes) {
      for (std::size_t sourceOffset : {0u, 3u}) {
        for (std::size_t destOffset : {0u, 5u}) {
          // Guard bytes around the destination show any write outside it.
          std::vector<BYTE> source(size + 16), dest(size + 32, 0xCD);
          for (BYTE& b : source) b = static_cast<BYTE>(random());
          // Bit patterns that a floating-point path would alter.
          if (size >= 16) std::memcpy(source.data() + sourceOffset, "\x00\x00\x00\x00\x00\x00\xF8\x7F\x01\x00\x00\x00\x00\x00\x00\x80", 16);
          routine.copy(dest.data() + 8 + destOffset, source.data() + sourceOffset, size);
          EXPECT_EQ(std::memcmp(dest.data() + 8 + destOffset, source.data() + sourceOffset, size), 0)
              << routine.name << " size " << size << " offsets " << sourceOffset << "/" << destOffset;
          for (std::size_t i = 0; i < 8 + destOffset; ++i) ASSERT_EQ(dest[i], 0xCD) << routine.name << " before";
          for (std::size_t i = 8 + destOffset + size; i < dest.size(); ++i)
            ASSERT_EQ(dest[i], 0xCD) << routine.name << " after, size " << size;
        }
      }
    }
  }
}

TEST(BlockCopy, FloatingPointStateIsUsableAfterCopies) {
  std::vector<BYTE> a(256, 1), b(256);
  for (const SXxxCopyRoutine& routine : g_XxxCopyRoutines) {
    if (routine.available != nullptr && !routine.available()) continue;
    routine.copy(b.data(), a.data(), a.size());
    volatile double x = 1.5;
    volatile long double y = 2.5L;  // x87 stack free again (EMMS, balanced FILD/FISTP)
    EXPECT_EQ(x * 2, 3.0) << routine.name;
    EXPECT_EQ(y * 2, 5.0L) << routine.name;
  }
}

TEST(BlockCopy, SelectionFollowsMmx) {
  const PFNXXXCOPY saved = g_pfnXxxCopy;
  XxxSelectCopyRoutine(true);
  EXPECT_EQ(g_pfnXxxCopy, g_XxxCopyRoutines[2].copy);
  XxxSelectCopyRoutine(false);
  EXPECT_EQ(g_pfnXxxCopy, g_XxxCopyRoutines[0].copy);
  BYTE source[5] = {1, 2, 3, 4, 5}, dest[5] = {};
  g_pfnXxxCopy(dest, source, 5);
  EXPECT_EQ(std::memcmp(dest, source, 5), 0);
  g_pfnXxxCopy = saved;
}

// The start-up sequence (the test main runs it as the game does) leaves the
// routine that the processor's features choose; gathering the system
// information again chooses it again.
TEST(BlockCopy, StartUpChoosesTheRoutineByTheProcessor) {
  const PFNXXXCOPY expected = XxxHasMmx() ? g_XxxCopyRoutines[2].copy : g_XxxCopyRoutines[0].copy;
  EXPECT_EQ(g_pfnXxxCopy, expected);
  EXPECT_EQ((g_XxxSystemInfo.cpu.features & XXX_CPU_MMX) != 0, XxxHasMmx());
  g_pfnXxxCopy = g_XxxCopyRoutines[1].copy;
  XxxGatherSystemInfo(0);
  EXPECT_EQ(g_pfnXxxCopy, expected);
  // The report of the process's record keeps that choice; a made-up record
  // of another processor does not change it.
  SXxxSystemInfo other{};
  g_pfnXxxCopy = g_XxxCopyRoutines[1].copy;
  XxxLogSystemInfo(g_XxxSystemInfo, [](void*, const char*) {}, nullptr);
  EXPECT_EQ(g_pfnXxxCopy, expected);
  XxxLogSystemInfo(other, [](void*, const char*) {}, nullptr);
  EXPECT_EQ(g_pfnXxxCopy, expected);
}

}  // namespace
