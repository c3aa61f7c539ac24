#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/memory/BlockMemoryControl.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryControl.h"

#if defined(VORNA_ASAN)

namespace {

void OverflowIntoGuard(CMemoryControl* control) {
  auto* block = static_cast<volatile unsigned char*>(XxxAlloc(16, 0, "", 1, control, nullptr));
  block[-1] = 0;  // the guard word in front of the block
}

void OverflowPastEnd(CMemoryControl* control) {
  auto* block = static_cast<volatile unsigned char*>(XxxAlloc(16, 0, "", 1, control, nullptr));
  block[16] = 0;
}

void UseAfterFree(CMemoryControl* control) {
  auto* block = static_cast<volatile unsigned char*>(XxxAlloc(40, 0, "", 1, control, nullptr));
  XxxFree(const_cast<unsigned char*>(block));
  block[3] = 1;
}

// For the death tests' children: AddressSanitizer reports without looking up
// source lines (half of a child's time goes to the symbolizer) and the test
// main leaves the core unstarted (this test makes its own controls).
// Restores the environment afterwards.
class CQuickDeathChildren {
 public:
  CQuickDeathChildren() {
    const char* options = std::getenv("ASAN_OPTIONS");
    m_hadOptions = options != nullptr;
    if (m_hadOptions) m_options = options;
    m_hadWithoutStartUp = std::getenv("VORNA_TEST_WITHOUT_START_UP") != nullptr;
    setenv("ASAN_OPTIONS", (m_options + (m_options.empty() ? "" : ":") + "symbolize=0").c_str(), 1);
    setenv("VORNA_TEST_WITHOUT_START_UP", "1", 1);
  }
  ~CQuickDeathChildren() {
    if (m_hadOptions) {
      setenv("ASAN_OPTIONS", m_options.c_str(), 1);
    } else {
      unsetenv("ASAN_OPTIONS");
    }
    if (!m_hadWithoutStartUp) unsetenv("VORNA_TEST_WITHOUT_START_UP");
  }

 private:
  bool m_hadOptions = false;
  bool m_hadWithoutStartUp = false;
  std::string m_options;
};

}  // namespace

TEST(MemoryAsanDeathTest, SanitizerSeesGuardsAndFreedBlocks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CQuickDeathChildren quick;
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  heap->Init(0x10000, 0x10000);
  CBlockMemoryControl* blocks = CBlockMemoryControl::Create();
  blocks->Init(heap, false);
  for (CMemoryControl* control : {static_cast<CMemoryControl*>(blocks), static_cast<CMemoryControl*>(heap)}) {
    EXPECT_DEATH(OverflowIntoGuard(control), "AddressSanitizer") << control->GetClassName();
    EXPECT_DEATH(OverflowPastEnd(control), "AddressSanitizer") << control->GetClassName();
    EXPECT_DEATH(UseAfterFree(control), "AddressSanitizer") << control->GetClassName();
  }
  blocks->Release();
  heap->Release();
}

#endif
