/*
 * Checks, in builds with VORNA_ASAN defined, that AddressSanitizer notices bad writes to blocks
 * from both memory controls. Each helper makes one bad write, in a child process that has to die
 * with the sanitizer's message.
 */
#include <gtest/gtest.h>

#include "core/BlockMemoryControl.h"
#include "core/HeapMemoryControl.h"
#include "core/MemoryControl.h"

#if defined(VORNA_ASAN)

namespace {

void OverflowIntoGuard(CMemoryControl* control) {
  // Volatile keeps the compiler from dropping a store that nothing reads.
  auto* block = static_cast<volatile unsigned char*>(XxxAlloc(16, 0, "", 1, control, nullptr));
  block[-1] = 0;  // the guard word in front of the block
}

void OverflowPastEnd(CMemoryControl* control) {
  auto* block = static_cast<volatile unsigned char*>(XxxAlloc(16, 0, "", 1, control, nullptr));
  // The block has bytes 0 to 15, so 16 is the first one past its end.
  block[16] = 0;
}

void UseAfterFree(CMemoryControl* control) {
  auto* block = static_cast<volatile unsigned char*>(XxxAlloc(40, 0, "", 1, control, nullptr));
  XxxFree(const_cast<unsigned char*>(block));
  block[3] = 1;
}

}  // namespace

TEST(MemoryAsanDeathTest, SanitizerSeesGuardsAndFreedBlocks) {
  // In this style the child runs the test program afresh instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  heap->Init(0x10000, 0x10000);
  CBlockMemoryControl* blocks = CBlockMemoryControl::Create();
  blocks->Init(heap, false);
  for (CMemoryControl* control : {static_cast<CMemoryControl*>(blocks), static_cast<CMemoryControl*>(heap)}) {
    EXPECT_DEATH(OverflowIntoGuard(control), "AddressSanitizer") << control->GetClassName();
    EXPECT_DEATH(OverflowPastEnd(control), "AddressSanitizer") << control->GetClassName();
    EXPECT_DEATH(UseAfterFree(control), "AddressSanitizer") << control->GetClassName();
  }
  // The block control was set up on top of the heap, so it is released first.
  blocks->Release();
  heap->Release();
}

#endif
