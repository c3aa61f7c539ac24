/*
 * Checks that memory from the controls and from the program's new operators is aligned,
 * zero-filled, writable to its full size and can be given back. The fixture tests send guarded and
 * plain requests through each control with one shared tag, whose counters must return to zero. The
 * operator tests need no fixture and cover types and requests with alignments above 16, including
 * those that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/memory/BlockMemoryControl.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/memory/MemoryTag.h"
#include "core/memory/SystemMemoryControl.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Memory.h"
#include "core/memory/tests/MemoryTestControls.h"

namespace {

bool IsAligned(const void* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// An n of 0 gives true, so the zero-size requests pass.
bool AllZero(const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Every size across the block control's classes and the first large sizes,
// then a sample up to 4096.
std::vector<DWORD> RequestSizes() {
  // Gives 2740 sizes: 0 to 2700 one by one, then 38 from 2701 to 4070 in steps of 37, then 4096.
  std::vector<DWORD> sizes;
  for (DWORD size = 0; size <= 2700; ++size) sizes.push_back(size);
  for (DWORD size = 2701; size < 4096; size += 37) sizes.push_back(size);
  sizes.push_back(4096);
  return sizes;
}

class MemoryAlignment : public CTestMemoryControls {
 protected:
  // One guarded and one plain block of each size through control: aligned,
  // zero-filled, found again from their headers, wholly writable (the
  // sanitizer watches the bytes around them) and given back.
  void CheckControl(CMemoryControl* control, const std::vector<DWORD>& sizes) {
    // A failed ASSERT returns from this helper only, so the caller still goes on to the next
    // control; the trace names the control and size that failed.
    for (DWORD size : sizes) {
      SCOPED_TRACE(::testing::Message() << control->GetClassName() << " size " << size);
      auto* guarded =
          static_cast<unsigned char*>(XxxAlloc(size, XXX_ALLOC_ZEROFILL, "", 1, control, &tag));
      ASSERT_TRUE(IsAligned(guarded, 16));
      SXxxBlockHeader* header = XxxFindBlockHeader(guarded);
      ASSERT_EQ(reinterpret_cast<unsigned char*>(header), guarded - XXX_GUARDED_HEADER_OFFSET);
      // The owner in the header need not be the control that was asked: the block control's small
      // blocks name their page. BlockSize therefore goes to the owner, with the address of the
      // guard words, and must cover them too.
      CMemoryControl* owner = XxxPeekOwner(header);
      ASSERT_NE(owner, nullptr);
      EXPECT_GE(owner->BlockSize(guarded - XXX_GUARD_SIZE), size + XXX_GUARD_SIZE);
      EXPECT_TRUE(AllZero(guarded, size));
      std::memset(guarded, 0xA5, size);

      // The guarded block is still held here, so the two requests cannot be served from the same
      // bytes.
      auto* plain = static_cast<unsigned char*>(
          XxxAllocNoGuard(size, XXX_ALLOC_ZEROFILL, "", 1, control, &tag));
      ASSERT_TRUE(IsAligned(plain, 16));
      EXPECT_EQ(XxxFindBlockHeader(plain), nullptr);
      // Without guard words the search finds nothing, and the control header lies directly in
      // front of the block.
      CMemoryControl* plainOwner = XxxPeekOwner(reinterpret_cast<SXxxBlockHeader*>(plain) - 1);
      ASSERT_NE(plainOwner, nullptr);
      EXPECT_GE(plainOwner->BlockSize(plain), size);
      EXPECT_TRUE(AllZero(plain, size));
      std::memset(plain, 0x5A, size);

      // FALSE tells XxxFree that this block has no guard words.
      XxxFree(plain, FALSE);
      XxxFree(guarded);
    }
  }

  // A plain member, so its destructor ends it; Release would hand this address to XxxGlobalFree.
  CSystemMemoryControl system;
  CMemoryTag tag{nullptr, "Alignment", false};
};

// Refuses a new heap for a 0x50000-byte request, not the system block itself.
bool RefuseNewHeap(SIZE_T bytes) { return bytes >= 0x50100; }

// The alignment rounds sizeof up from 100 to 128, and being above the default of 16 it makes new
// pass a std::align_val_t.
struct alignas(64) SWide {
  unsigned char bytes[100];
};

struct alignas(4096) SPageAligned {
  int value;
};

}  // namespace

TEST_F(MemoryAlignment, EveryControlAlignsGuardedAndPlainBlocks) {
  const std::vector<DWORD> sizes = RequestSizes();
  for (CMemoryControl* control :
       std::vector<CMemoryControl*>{&g_GlobalMemoryControl, heap, blocks, &system})
    CheckControl(control, sizes);
  // The block control's large blocks on a small machine: the system-direct control.
  blocks->m_qwPhysicalMemory = 0x10000000;
  // Guard words add 8 bytes, so the guarded request for 2656 reaches the control as 2664, the same
  // as the plain one for 2664.
  CheckControl(blocks, {2656, 2657, 2664, 3000, 4096});
  EXPECT_EQ(tag.m_iBlocksInUse, 0);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
  EXPECT_EQ(system.GetLiveBlocks(), 0);
}

TEST_F(MemoryAlignment, HeapFallbackSystemBlocksAreAligned) {
  // The hook is in force for these two requests only. The fallback block passes it because its
  // headers add less than 0x100 bytes to the 0x50000.
  GlobalAllocSetRefusalHook(&RefuseNewHeap);
  void* guarded = XxxAlloc(0x50000, XXX_ALLOC_ZEROFILL, "", 1, heap, &tag);
  void* plain = XxxAllocNoGuard(0x50000, XXX_ALLOC_ZEROFILL, "", 1, heap, &tag);
  GlobalAllocSetRefusalHook(nullptr);
  // Still one heap, so neither request was met by adding another; the null owners below mark both
  // as system blocks.
  EXPECT_EQ(heap->GetHeapCount(), 1);
  EXPECT_TRUE(IsAligned(guarded, 16));
  EXPECT_TRUE(IsAligned(plain, 16));
  EXPECT_EQ(XxxPeekOwner(XxxFindBlockHeader(guarded)), nullptr);
  EXPECT_EQ(XxxPeekOwner(reinterpret_cast<SXxxBlockHeader*>(plain) - 1), nullptr);
  std::memset(guarded, 1, 0x50000);
  std::memset(plain, 1, 0x50000);
  XxxFree(guarded);
  XxxFree(plain, FALSE);
}

TEST_F(MemoryAlignment, PlainAndTaggedOperatorNewAreAligned) {
  for (std::size_t size : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 100u, 1000u, 2656u, 4096u}) {
    char* text = new char[size];
    EXPECT_TRUE(IsAligned(text, 16)) << size;
    delete[] text;
    for (CMemoryControl* control : std::vector<CMemoryControl*>{blocks, heap, nullptr}) {
      // Called directly, so no object is constructed, and the matching delete gets the same
      // arguments; the tag's count below shows that each block came back.
      void* object = ::operator new(size, "", 1, control, &tag);
      EXPECT_TRUE(IsAligned(object, 16)) << size;
      ::operator delete(object, "", 1, control, &tag);
    }
  }
  EXPECT_EQ(tag.m_iBlocksInUse, 0);
}

TEST(MemoryAlignmentOperators, OverAlignedNewAndDelete) {
  std::vector<SWide*> wide;
  // All 40 stay allocated until the loop ends, so one lucky address cannot pass the test. SWide
  // has no initializer, so the zeros must come from operator new.
  for (int i = 0; i < 40; ++i) {
    auto* object = new SWide;
    ASSERT_TRUE(IsAligned(object, 64)) << i;
    EXPECT_TRUE(AllZero(object->bytes, sizeof(object->bytes)));
    std::memset(object->bytes, i, sizeof(object->bytes));
    wide.push_back(object);
  }
  for (SWide* object : wide) delete object;

  SWide* array = new SWide[7];
  EXPECT_TRUE(IsAligned(array, 64));
  delete[] array;
  auto* page = new SPageAligned{5};
  EXPECT_TRUE(IsAligned(page, 4096));
  EXPECT_EQ(page->value, 5);
  delete page;
  SWide* quiet = new (std::nothrow) SWide;
  ASSERT_NE(quiet, nullptr);
  EXPECT_TRUE(IsAligned(quiet, 64));
  delete quiet;
  // std::allocator also passes the alignment on for such types; 33 elements take 4224 bytes.
  std::vector<SWide> list(33);
  EXPECT_TRUE(IsAligned(list.data(), 64));

  // Over-aligned blocks go back through XxxFree like any other.
  void* raw = ::operator new(200, std::align_val_t(128));
  EXPECT_TRUE(IsAligned(raw, 128));
  EXPECT_EQ(XxxFindBlockHeader(raw), nullptr);
  XxxFree(raw);
}

// An alignment of 0, 1 or 4 is served as 16. 24 and 48 are refused as they are not powers of two,
// and 1 << 40 is one but far too large.
TEST(MemoryAlignmentOperators, AlignmentRequests) {
  struct Case {
    std::size_t alignment;
    bool served;
  } cases[] = {{1, true}, {4, true}, {16, true}, {32, true}, {256, true}, {8192, true},
               {0, true},  {48, false}, {24, false}, {std::size_t(1) << 40, false}};
  for (const Case& c : cases) {
    if (!c.served) {
      // A refusal shows in two ways: the allocation function throws, while the nothrow operator
      // turns it into null.
      EXPECT_THROW(XxxGlobalAllocAligned(16, c.alignment), CXxxException) << c.alignment;
      EXPECT_EQ(::operator new(16, std::align_val_t(c.alignment), std::nothrow), nullptr);
      continue;
    }
    auto* block = static_cast<unsigned char*>(XxxGlobalAllocAligned(40, c.alignment));
    EXPECT_TRUE(IsAligned(block, c.alignment < 16 ? 16 : c.alignment)) << c.alignment;
    EXPECT_TRUE(AllZero(block, 40));
    std::memset(block, 7, 40);
    XxxGlobalFree(block);
  }
  // Adding the alignment of 64 to this size gives the largest size_t, and one byte more would wrap
  // to 0, so the request must throw and not yield a tiny block.
  EXPECT_THROW(XxxGlobalAllocAligned(std::size_t(-1) - 64, 64), CXxxException);
}
