// The entry of every test program. Before the tests run it starts the core as
// the game does: the system object, then the heap control and the block
// control that becomes the default. Module tests therefore allocate from the
// block control, with its guard words and AddressSanitizer poisoning, as the
// game's modules do. The platform's test program has no core to start.
// Tests of start-up itself run again in a child whose environment holds
// VORNA_TEST_WITHOUT_START_UP (core/tests/TestProcess.h); there the core
// stays unstarted. With VORNA_TEST_CPU_FILE set, each test's processor time
// is appended to that file (core/main/TestCpuTimes.h).
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/main/TestCpuTimes.h"

#ifndef VORNA_TEST_MAIN_WITHOUT_CORE
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#endif

int main(int argc, char** argv) {
  vorna_test_cpu::AddTestCpuTimesFromEnvironment(argc, argv);
  testing::InitGoogleTest(&argc, argv);
#ifndef VORNA_TEST_MAIN_WITHOUT_CORE
  if (std::getenv("VORNA_TEST_WITHOUT_START_UP") != nullptr) return RUN_ALL_TESTS();
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "the system object could not be initialised\n");
    return 1;
  }
  XxxInitMemoryControls();
#endif
  return RUN_ALL_TESTS();
}
