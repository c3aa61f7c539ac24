// The usable size of a block, whoever made it.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"

namespace {

// A control whose blocks are exactly as large as asked.
class CExactSizeControl : public CMemoryControl {
 public:
  void* Alloc(DWORD size, DWORD, const char*, int, CMemoryTag*) override {
    auto* header = static_cast<SXxxBlockHeader*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, size + XXX_CONTROL_HEADER_SIZE));
    XxxPokeHeader(header, this, size);
    return header + 1;
  }
  void Free(SXxxBlockHeader* header) override { XxxGlobalFree(header); }
  DWORD BlockSize(void* block) override { return DWORD(XxxPeekOwnerWord(static_cast<SXxxBlockHeader*>(block) - 1)); }
};

TEST(XxxBlockSize, AnswersTheUsableSizeOfEveryKindOfBlock) {
  EXPECT_EQ(XxxBlockSize(nullptr), 0u);

  void* system = XxxGlobalAlloc(0, 100);
  const std::size_t systemSize = XxxBlockSize(system);
  EXPECT_GE(systemSize, 100u);
  std::memset(system, 0x5A, systemSize);  // every byte it answers is usable
  XxxGlobalFree(system);

  CExactSizeControl control;
  void* plain = XxxAllocNoGuard(100, 0, __FILE__, __LINE__, &control, nullptr);
  EXPECT_EQ(XxxBlockSize(plain), 100u);
  XxxFree(plain);
  // Behind the guard words: the control's size less the guard.
  void* guarded = XxxAlloc(100, 0, __FILE__, __LINE__, &control, nullptr);
  EXPECT_EQ(XxxBlockSize(guarded), 100u);
  XxxFree(guarded);
  // The default control answers at least what was asked.
  void* pooled = XxxAlloc(40, 0, __FILE__, __LINE__, nullptr, nullptr);
  EXPECT_GE(XxxBlockSize(pooled), 40u);
  XxxFree(pooled);
}

}  // namespace
