/*
 * Tests the heap control and the block control that sits on top of it. The heap tests call the
 * control directly, so no guard bytes are added, and look at descriptors, merging and the number
 * of heaps. The block tests go through XxxAlloc and XxxFree and reach the page of a block through
 * the owner recorded in its header. The timer tests replace the time stamp source by a stepping
 * one to get exact tick counts. Refusal hook, time source and processor speed are global, so a
 * test that changes one has to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/BlockMemoryControl.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/memory/MemoryTag.h"
#include "core/memory/SystemMemoryControl.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Time.h"
#include "core/memory/tests/MemoryTestControls.h"

namespace {

SHeapBlock* Descriptor(void* block) { return CHeapMemoryControl::GetDescriptor(block); }

class HeapControl : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = CHeapMemoryControl::Create();
    // The first heap has 64 KB and a further one at least 8 MB, so one large request is enough to
    // open a second heap.
    heap->Init(0x10000, 0x800000);
  }
  // Several tests end with blocks still taken; they go with the heap and are not freed one by one.
  void TearDown() override { heap->Release(); }
  void* Take(DWORD size) { return heap->Alloc(size, 0, "", 1, &tag); }
  CHeapMemoryControl* heap = nullptr;
  CMemoryTag tag{nullptr, "Heap", false};
};

// Refuses 1 MB and more, which stops a new 8 MB heap but lets a system block of about 128 KB
// through.
bool RefuseBig(SIZE_T bytes) { return bytes >= 0x100000; }

}  // namespace

TEST_F(HeapControl, ThirteenBytesServedAsSixteen) {
  void* block = Take(13);
  EXPECT_EQ(heap->BlockSize(block), 16u);
  EXPECT_EQ(tag.m_iBytesInUse, 16);
  EXPECT_EQ(heap->GetTag().m_iBytesInUse, 16);
  EXPECT_STREQ(heap->GetClassName(), "CMMMurlo2");
  // Free expects the header, which lies directly in front of the pointer that Alloc returned.
  heap->Free(static_cast<SXxxBlockHeader*>(block) - 1);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
}

TEST_F(HeapControl, NewHeapSizes) {
  struct Case {
    DWORD request;
    // Data size of the heap opened for the request: 0x900000 is more than the 0x800000 step and
    // gets its own size plus 1000, while 0x100000 gets one full step.
    DWORD heapSize;
  } cases[] = {{0x900000, 0x900000 + 1000}, {0x100000, 0x800000}};
  int heaps = heap->GetHeapCount();
  for (const Case& c : cases) {
    void* block = Take(c.request);
    // The 64 KB heap can hold neither request, and the first new heap has at most 1000 bytes to
    // spare, so the second request opens another. The count before the request is the index of the
    // new heap.
    ASSERT_EQ(heap->GetHeapCount(), heaps + 1) << c.request;
    EXPECT_EQ(heap->GetHeapDataSize(heaps), c.heapSize);
    ++heaps;
    (void)block;
  }
}

TEST_F(HeapControl, FreeBetweenTwoFreeBlocksMergesAll) {
  void* a = Take(64);
  void* b = Take(128);
  void* c = Take(256);
  // Keeps c apart from the free space behind it, so that the merged size is exactly that of the
  // three blocks.
  void* fence = Take(8);
  // dwSize includes the control header, so the request for the merged space below leaves out one
  // header.
  DWORD sizeA = Descriptor(a)->dwSize, sizeB = Descriptor(b)->dwSize, sizeC = Descriptor(c)->dwSize;
  SHeapBlock* first = Descriptor(a);
  heap->Free(static_cast<SXxxBlockHeader*>(a) - 1);
  heap->Free(static_cast<SXxxBlockHeader*>(c) - 1);
  // b goes last, between two free neighbours, so this one call has to join in both directions.
  heap->Free(static_cast<SXxxBlockHeader*>(b) - 1);
  EXPECT_EQ(first->bKind, SHeapBlock::kFree);
  EXPECT_EQ(first->dwSize, sizeA + sizeB + sizeC);
  EXPECT_EQ(first->pNext, Descriptor(fence));
  // The merged space serves one request of the whole size.
  void* whole = Take(sizeA + sizeB + sizeC - DWORD(XXX_CONTROL_HEADER_SIZE));
  EXPECT_EQ(Descriptor(whole), first);
}

TEST_F(HeapControl, LaterFreedOfEqualSizeIsFoundFirst) {
  void* a = Take(40);
  // The small blocks keep a and b from merging with each other or with the free space behind.
  Take(8);
  void* b = Take(40);
  Take(8);
  heap->Free(static_cast<SXxxBlockHeader*>(a) - 1);
  heap->Free(static_cast<SXxxBlockHeader*>(b) - 1);
  EXPECT_EQ(Take(40), b);
  EXPECT_EQ(Take(40), a);
}

TEST_F(HeapControl, ManyBlocksKeepTheIndexConsistent) {
  std::vector<void*> live;
  // A fixed seed repeats the same sequence in every run. The first step gives 3429651764, so the
  // first request is for 277 bytes.
  unsigned seed = 7;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (!live.empty() && (seed >> 16) % 2 == 0) {
      size_t at = (seed >> 4) % live.size();
      heap->Free(static_cast<SXxxBlockHeader*>(live[at]) - 1);
      // The last entry fills the gap, which removes the freed block without shifting the others.
      live[at] = live.back();
      live.pop_back();
    } else {
      live.push_back(Take((seed >> 8) % 600));
    }
  }
  for (void* p : live) heap->Free(static_cast<SXxxBlockHeader*>(p) - 1);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
  // Everything merged back: each heap serves its whole data area again.
  for (int n = 0; n < heap->GetHeapCount(); ++n) {
    // Fits an existing heap only if its data area is one free block again, with a single header.
    void* whole = Take(heap->GetHeapDataSize(n) - DWORD(XXX_CONTROL_HEADER_SIZE));
    EXPECT_EQ(heap->BlockSize(whole), heap->GetHeapDataSize(n) - XXX_CONTROL_HEADER_SIZE);
  }
}

TEST_F(HeapControl, SecondFreeIsIgnored) {
  void* a = Take(32);
  heap->Free(static_cast<SXxxBlockHeader*>(a) - 1);
  heap->Free(static_cast<SXxxBlockHeader*>(a) - 1);
  // Counting the second free as well would leave -1 here.
  EXPECT_EQ(tag.m_iBlocksInUse, 0);
}

TEST_F(HeapControl, RefusedHeapFallsBackToSystemBlock) {
  // 128 KB do not fit the first heap, and the 8 MB for a second one are refused.
  GlobalAllocSetRefusalHook(&RefuseBig);
  void* block = XxxAlloc(0x20000, 0, "", 1, heap, &tag);
  // Reset before the checks, so that the refusal cannot reach later tests.
  GlobalAllocSetRefusalHook(nullptr);
  EXPECT_EQ(XxxPeekOwner(XxxFindBlockHeader(block)), nullptr);
  EXPECT_EQ(heap->GetHeapCount(), 1);
  EXPECT_EQ(tag.m_iBytesInUse, 0);  // a system block is not counted
  XxxFree(block);
}

// ---- block control -------------------------------------------------------

namespace {

class BlockControl : public CTestMemoryControls {
 protected:
  void* Take(DWORD size, CMemoryTag* t = nullptr) {
    return XxxAlloc(size, XXX_ALLOC_ZEROFILL, "", 1, blocks, t != nullptr ? t : &tag);
  }
  // Valid only for a block served from a page: the cast is unchecked, and a large block is owned
  // by another control.
  static _BAS_Block* PageOf(void* block) {
    return static_cast<_BAS_Block*>(XxxPeekOwner(XxxFindBlockHeader(block)));
  }
  CMemoryTag tag{nullptr, "Blocks", false};
};

}  // namespace

TEST_F(BlockControl, SizeClassesAndPages) {
  EXPECT_EQ(blocks->GetClass(0).GetBlockSize(), 8u);
  EXPECT_EQ(blocks->GetClass(332).GetBlockSize(), 2664u);
  struct Case {
    DWORD blockSize, perPage;
  } pages[] = {{8, 32}, {248, 32}, {256, 16}, {504, 16}, {512, 8}, {2664, 8}};
  for (const Case& c : pages) EXPECT_EQ(CBlockMemoryControl::BlocksPerPage(c.blockSize), c.perPage) << c.blockSize;

  struct Request {
    // The class is (size + 8 guard bytes) / 8 and its slots have (class + 1) * 8 bytes. 2655 gives
    // 2663 / 8 = 332 with slots of 2664; 2656 would need class 333, which is past the last one.
    DWORD size;
    int classIndex;  // -1: the large-block rule
  } requests[] = {{0, 1}, {1, 1}, {8, 2}, {2655, 332}, {2656, -1}};
  for (const Request& r : requests) {
    void* block = Take(r.size);
    CMemoryControl* owner = XxxPeekOwner(XxxFindBlockHeader(block));
    if (r.classIndex < 0) {
      EXPECT_EQ(owner, static_cast<CMemoryControl*>(heap)) << r.size;
    } else {
      ASSERT_STREQ(owner->GetClassName(), "_BAS_Block()") << r.size;
      EXPECT_EQ(PageOf(block)->m_dwClassIndex, DWORD(r.classIndex)) << r.size;
      // The slot begins with the guard, so BlockSize gets the address in front of it.
      EXPECT_EQ(blocks->BlockSize(static_cast<unsigned char*>(block) - XXX_GUARD_SIZE), DWORD(r.classIndex + 1) * 8) << r.size;
    }
    XxxFree(block);
  }
}

TEST_F(BlockControl, CountsStrideAndIgnoresSecondFree) {
  void* block = Take(0);
  // The tag counts the stride, a 16-byte slot plus its header, and not the zero bytes asked for.
  EXPECT_EQ(tag.m_iBytesInUse, LONG(16 + XXX_CONTROL_HEADER_SIZE));
  XxxFree(block);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
  XxxFree(block);  // ignored
  EXPECT_EQ(tag.m_iBlocksInUse, 0);
  // The page was emptied once; a second free that took effect could spoil this chain.
  EXPECT_EQ(blocks->GetClass(1).m_Empty.dwCount, 1u);
}

TEST_F(BlockControl, PagesOpenAndMoveBetweenChains) {
  CBlockSizeClass& sizeClass = blocks->GetClass(1);
  std::vector<void*> first;
  // Class 1 has 16-byte slots, 32 to a page, so these requests fill exactly one page.
  for (int i = 0; i < 32; ++i) first.push_back(Take(0));
  _BAS_Block* page1 = PageOf(first[0]);
  EXPECT_EQ(sizeClass.m_Full.pFirst, page1);
  void* opener = Take(0);  // the 33rd block opens a second page
  _BAS_Block* page2 = PageOf(opener);
  EXPECT_NE(page2, page1);
  XxxFree(first[5]);  // the full page goes to the end of the partly used chain
  EXPECT_EQ(sizeClass.m_Partly.pFirst, page2);
  EXPECT_EQ(sizeClass.m_Partly.pLast, page1);
  EXPECT_EQ(PageOf(Take(0)), page2);  // the second page is still filled first
  // An emptied page stays in the class and serves only when no partly used page exists.
  for (void* p : first)
    if (p != first[5]) XxxFree(p);
  // first[5] went back earlier, so freeing the other 31 empties the page.
  EXPECT_EQ(sizeClass.m_Empty.pFirst, page1);
  EXPECT_EQ(PageOf(Take(0)), page2);
}

// A page comes zero-filled and its blocks are cleared only when taken again:
// a block given back dirty is zero when handed out next, whether it comes
// back guarded or plain (whose user data starts elsewhere in the slot), and
// so is one from a page emptied and filled again.
TEST_F(BlockControl, BlocksTakenAgainAreZeroWhateverTheyHeld) {
  // Only the bytes asked for are the caller's (the sanitizer guards the rest).
  auto allZero = [](void* block, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < n; ++i)
      if (bytes[i] != 0) return false;
    return true;
  };
  auto dirty = [](void* block, std::size_t n) { std::memset(block, 0xA5, n); };
  std::vector<void*> taken;
  for (int i = 0; i < 32; ++i) {
    // 40 + 8 guard bytes select class 6 with 56-byte slots, so the 32 blocks fill one page.
    taken.push_back(Take(40));
    ASSERT_TRUE(allZero(taken.back(), 40)) << i;
    dirty(taken.back(), 40);
  }
  _BAS_Block* page = PageOf(taken[0]);
  // Makes this page the only partly used one of its class, so the requests below have to reuse its
  // three free slots.
  for (int i : {0, 13, 31}) XxxFree(taken[std::size_t(i)]);
  struct Again {
    bool guarded;
    std::size_t size;
    const char* name;
  } again[] = {{true, 40, "guarded"}, {false, 48, "plain"}, {true, 40, "guarded"}};
  for (const Again& a : again) {
    // A plain request for 48 bytes falls in the same class as a guarded one for 40.
    void* block = a.guarded ? Take(40) : XxxAllocNoGuard(48, XXX_ALLOC_ZEROFILL, "", 1, blocks, &tag);
    auto* header = a.guarded ? XxxFindBlockHeader(block)
                             : reinterpret_cast<SXxxBlockHeader*>(static_cast<unsigned char*>(block) -
                                                                  XXX_PLAIN_HEADER_OFFSET);
    EXPECT_EQ(XxxPeekOwner(header), static_cast<CMemoryControl*>(page)) << a.name;
    EXPECT_TRUE(allZero(block, a.size)) << a.name;
    dirty(block, a.size);
    XxxFree(block);
  }
  // Blocks 0, 13 and 31 are free already; this relies on a second free being ignored.
  for (void* block : taken) XxxFree(block);
  EXPECT_EQ(blocks->GetClass(6).m_Empty.pFirst, page);
  taken.clear();
  // 32 blocks refill the emptied page, and the 33rd needs another.
  for (int i = 0; i < 33; ++i) {
    taken.push_back(Take(40));
    EXPECT_TRUE(allZero(taken.back(), 40)) << i;
  }
  EXPECT_EQ(PageOf(taken[0]), page);
  for (void* block : taken) XxxFree(block);
  EXPECT_EQ(tag.m_iBlocksInUse, 0);
}

TEST_F(BlockControl, PurgeGivesPagesBackAndForwards) {
  void* block = Take(100);
  XxxFree(block);
  // The block is free, but its page is still held and counted in L1Cache.
  LONG pageBytes = g_MemoryTagL1Cache.m_iBytesInUse;
  EXPECT_GT(pageBytes, 0);
  blocks->Purge();
  EXPECT_FALSE(blocks->IsInitialised());
  EXPECT_LT(g_MemoryTagL1Cache.m_iBytesInUse, pageBytes);
  // Purge leaves the control uninitialised, so Init must come before the next request.
  blocks->Init(heap, true);
  XxxFree(Take(100));
}

TEST_F(BlockControl, LargeBlocksFollowPhysicalMemoryAndHeapOnlyFlag) {
  // With only 256 MB, a request too large for the classes goes to the system control instead of
  // the heap, unless its tag is heap-only.
  blocks->m_qwPhysicalMemory = 0x10000000;  // a small machine
  void* direct = Take(5000);
  EXPECT_STREQ(XxxPeekOwner(XxxFindBlockHeader(direct))->GetClassName(), "CMemoryControl");
  EXPECT_EQ(XxxPeekOwner(XxxFindBlockHeader(direct)), static_cast<CMemoryControl*>(g_pSystemMemoryControl));
  CMemoryTag heapOnly(nullptr, "Replay", true);
  void* fromHeap = Take(5000, &heapOnly);
  EXPECT_EQ(XxxPeekOwner(XxxFindBlockHeader(fromHeap)), static_cast<CMemoryControl*>(heap));
  XxxFree(direct);
  XxxFree(fromHeap);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
  EXPECT_EQ(heapOnly.m_iBytesInUse, 0);
}

namespace {
ULONGLONG g_qwFakeTicks = 0;
// Each read of the counter is 1000 ticks (1 microsecond at 1000 MHz) later.
ULONGLONG SteppingTicks() { return g_qwFakeTicks += 1000; }
}  // namespace

TEST_F(BlockControl, TimersCountEveryCallAndSampleTheTime) {
  // Two whole sample periods of 64 calls, so a round has exactly two sampled calls for each timer.
  constexpr int kCalls = 2 * int(CXxxCycleTimer::kSamplePeriod);
  std::vector<void*> taken;
  auto takeAndFree = [&] {
    for (int i = 0; i < kCalls; ++i) taken.push_back(Take(24));
    for (void* block : taken) XxxFree(block);
    taken.clear();
  };
  takeAndFree();  // opens the pages: 128 blocks, 32 to a page
  EXPECT_EQ(blocks->m_PageTimer.GetCalls(), 4);
  // The first round ran on the ordinary counter, so its ticks are subtracted later.
  ULONGLONG allocBefore = blocks->m_AllocTimer.m_qwSampledTicks;
  ULONGLONG freeBefore = blocks->m_FreeTimer.m_qwSampledTicks;

  XxxSetTimeStampSource(SteppingTicks);
  takeAndFree();
  XxxSetTimeStampSource(nullptr);

  EXPECT_EQ(blocks->m_AllocTimer.GetCalls(), 2 * kCalls);
  EXPECT_EQ(blocks->m_FreeTimer.GetCalls(), 2 * kCalls);
  // The emptied pages serve the second round, so no further page is opened.
  EXPECT_EQ(blocks->m_PageTimer.GetCalls(), 4);
  // Two sampled calls of 1000 ticks, each standing for a whole period.
  const ULONGLONG sampled = 2 * 1000 * CXxxCycleTimer::kSamplePeriod;
  // 2 * 1000 * 64 = 128000 ticks.
  EXPECT_EQ(blocks->m_AllocTimer.m_qwSampledTicks - allocBefore, sampled);
  EXPECT_EQ(blocks->m_FreeTimer.m_qwSampledTicks - freeBefore, sampled);
}

TEST(SampledCycleTimer, CountsEveryCallAndConvertsWhenRead) {
  DWORD savedSpeed = g_dwXxxProcessorSpeedMhz;
  g_dwXxxProcessorSpeedMhz = 1000;  // 1,000,000 ticks per millisecond
  XxxSetTimeStampSource(SteppingTicks);
  CXxxCycleTimer timer;
  timer.Start();
  timer.Stop();  // an ordinary interval of 1000 ticks
  int measured = 0;
  for (DWORD i = 0; i < 3 * CXxxCycleTimer::kSamplePeriod; ++i) {
    bool sampled = timer.StartSampled();
    measured += sampled ? 1 : 0;
    timer.StopSampled(sampled);
  }
  XxxSetTimeStampSource(nullptr);
  EXPECT_EQ(measured, 3);
  EXPECT_EQ(timer.GetCalls(), LONG(1 + 3 * CXxxCycleTimer::kSamplePeriod));
  // 1000 ticks are 0.001 ms here, so the total is 0.001 + 3 * 0.064 = 0.193.
  EXPECT_NEAR(timer.GetTotal(), 0.001f + 3 * 0.001f * CXxxCycleTimer::kSamplePeriod, 1e-5f);
  // The sampled ticks are converted at the speed known when the total is read.
  g_dwXxxProcessorSpeedMhz = 2000;
  // The ordinary interval was converted at the old speed and keeps its 0.001, while the sampled
  // 0.192 halves to 0.096, which makes 0.097.
  EXPECT_NEAR(timer.GetTotal(), 0.001f + 1.5f * 0.001f * CXxxCycleTimer::kSamplePeriod, 1e-5f);
  g_dwXxxProcessorSpeedMhz = savedSpeed;
}
