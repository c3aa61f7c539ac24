#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/BlockMemoryControl.h"
#include "core/system/CoreLocking.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/memory/MemoryTag.h"
#include "core/memory/SystemMemoryControl.h"
#include "core/errors/XxxException.h"
#include "core/tests/TestProcess.h"
#include "platform/win32/Win32Memory.h"

namespace {

unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }

// A control that serves system blocks and remembers what it was given back.
class CRecordingControl : public CMemoryControl {
 public:
  void* Alloc(DWORD size, DWORD, const char*, int, CMemoryTag*) override {
    auto* header = static_cast<SXxxBlockHeader*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, size + XXX_CONTROL_HEADER_SIZE));
    XxxPokeHeader(header, this, size);
    return header + 1;
  }
  void Free(SXxxBlockHeader* header) override {
    freed.push_back(header);
    XxxGlobalFree(header);
  }
  DWORD BlockSize(void* block) override { return DWORD(XxxPeekOwnerWord(static_cast<SXxxBlockHeader*>(block) - 1)); }
  std::vector<SXxxBlockHeader*> freed;
};

bool AllZero(const void* p, std::size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

bool RefuseEverything(SIZE_T) { return true; }

struct RefusalScope {
  explicit RefusalScope(PFN_GLOBALALLOC_REFUSE hook) { GlobalAllocSetRefusalHook(hook); }
  ~RefusalScope() { GlobalAllocSetRefusalHook(nullptr); }
};

}  // namespace

TEST(MemoryControlTest, GuardedBlockLayout) {
  CRecordingControl control;
  void* block = XxxAlloc(10, XXX_ALLOC_ZEROFILL, "", 7, &control, nullptr);
  EXPECT_EQ(XxxPeekDword(Bytes(block) - 4), XXX_GUARD_WORD);
  EXPECT_EQ(XxxPeekDword(Bytes(block) - 8), XXX_GUARD_WORD);
  SXxxBlockHeader* header = XxxFindBlockHeader(block);
  ASSERT_EQ(Bytes(header), Bytes(block) - XXX_GUARDED_HEADER_OFFSET);
  EXPECT_EQ(XxxPeekOwner(header), &control);
  EXPECT_EQ(XxxPeekOwnerWord(header), 10u + XXX_GUARD_SIZE);  // the control was asked for size + 8
  EXPECT_TRUE(AllZero(block, 10));
  XxxFree(block);
  ASSERT_EQ(control.freed.size(), 1u);
  EXPECT_EQ(control.freed[0], header);
}

TEST(MemoryControlTest, FindBlockHeaderCases) {
  alignas(16) DWORD words[12] = {};
  // Guard at block - 4: the header lies in front of both guard words.
  words[6] = words[7] = XXX_GUARD_WORD;
  void* block = &words[8];
  EXPECT_EQ(Bytes(XxxFindBlockHeader(block)), Bytes(block) - XXX_GUARDED_HEADER_OFFSET);
  // Guard at block - 8 only: a block moved up by one word.
  void* shifted = &words[9];
  EXPECT_EQ(Bytes(XxxFindBlockHeader(shifted)), Bytes(shifted) - XXX_SHIFTED_HEADER_OFFSET);
  // No guard at all.
  EXPECT_EQ(XxxFindBlockHeader(&words[4]), nullptr);
  EXPECT_EQ(XxxFindBlockHeader(nullptr), nullptr);
}

TEST(MemoryControlTest, FreeOfNullDoesNothing) {
  XxxFree(nullptr);
  XxxFree(nullptr, TRUE);
  XxxGlobalFree(nullptr);
}

TEST(MemoryControlTest, UnguardedBlockGoesBackThroughPlainHeader) {
  CRecordingControl control;
  void* block = XxxAllocNoGuard(24, XXX_ALLOC_ZEROFILL, "", 3, &control, nullptr);
  EXPECT_EQ(XxxFindBlockHeader(block), nullptr);
  XxxFree(block, FALSE);
  ASSERT_EQ(control.freed.size(), 1u);
  EXPECT_EQ(Bytes(control.freed[0]), Bytes(block) - XXX_PLAIN_HEADER_OFFSET);
}

TEST(MemoryControlTest, SystemBlocksGoBackWhole) {
  // A system block carrying guard words: owner 0, given back to the system.
  auto* guard = static_cast<DWORD*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, 32));
  guard[0] = guard[1] = XXX_GUARD_WORD;
  XxxFree(guard + 2);
  // A system block without guard words, with the guarded-only flag.
  XxxFree(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, 16), TRUE);
  // And with the flag clear: the plain header names no owner.
  XxxFree(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, 16), FALSE);
}

TEST(MemoryControlTest, GlobalAllocRefusalThrowsOutOfMemory) {
  RefusalScope refuse(&RefuseEverything);
  try {
    XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, 16);
    FAIL() << "no exception";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_OUTOFMEMORY);
  }
  CSystemMemoryControl system;
  EXPECT_THROW(system.Alloc(16, 0, "", 1, nullptr), CXxxException);
  EXPECT_EQ(system.GetLiveBlocks(), 0);
}

TEST(MemoryControlTest, OversizedRequestsThrowInsteadOfWrapping) {
  for (DWORD size : {0xFFFFFFFFu, 0xFFFFFFF9u, XXX_MAX_ALLOC_SIZE + 1}) {
    EXPECT_THROW(XxxAlloc(size, 0, "", 1, &g_GlobalMemoryControl, nullptr), CXxxException) << size;
    EXPECT_THROW(XxxAllocNoGuard(size, 0, "", 1, &g_GlobalMemoryControl, nullptr), CXxxException);
  }
}

TEST(MemoryControlTest, ControlThatServesNothingIsOutOfMemory) {
  CMemoryTag tag(nullptr, "NotAControl", false);
  EXPECT_THROW(XxxAlloc(8, 0, "", 1, &tag, nullptr), CXxxException);
}

TEST(MemoryControlTest, GlobalHeapControlHeader) {
  void* block = XxxAllocNoGuard(40, 0, "", 1, &g_GlobalMemoryControl, nullptr);
  auto* header = static_cast<SXxxBlockHeader*>(block) - 1;
  EXPECT_EQ(XxxPeekOwner(header), &g_GlobalMemoryControl);
  EXPECT_EQ(XxxPeekOwnerWord(header), 40u);
  // The outer system header in front names no owner.
  EXPECT_EQ(XxxPeekOwner(header - 1), nullptr);
  EXPECT_EQ(g_GlobalMemoryControl.BlockSize(block), 40u);
  XxxFree(block);
}

TEST(MemoryControlTest, SystemDirectControlHeaderAndCounts) {
  CMemoryTag tag(nullptr, "SystemDirect", false);
  CSystemMemoryControl system;
  void* block = system.Alloc(100, 0, "", 1, &tag);
  auto* header = static_cast<CSystemMemoryControl::SHeader*>(block) - 1;
  SXxxBlockHeader* control = &header->control;
  EXPECT_EQ(XxxPeekOwner(control), &system);
  EXPECT_EQ(XxxPeekOwnerWord(control), 0u);
  EXPECT_EQ(system.BlockSize(block), 100u);
  EXPECT_EQ(tag.m_iBytesInUse, 100);
  EXPECT_EQ(system.GetLiveBlocks(), 1);
  EXPECT_TRUE(AllZero(block, 100));
  XxxFree(block);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
  EXPECT_EQ(system.GetLiveBlocks(), 0);
}

TEST(MemoryControlTest, EveryControlZeroFills) {
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  heap->Init(0x10000, 0x10000);
  CBlockMemoryControl* blocks = CBlockMemoryControl::Create();
  blocks->Init(heap, false);
  CSystemMemoryControl system;
  for (CMemoryControl* control :
       std::vector<CMemoryControl*>{&g_GlobalMemoryControl, heap, blocks, &system}) {
    for (int round = 0; round < 2; ++round) {
      auto* block = static_cast<unsigned char*>(XxxAlloc(50, 0, "", 1, control, nullptr));
      EXPECT_TRUE(AllZero(block, 50)) << control->GetClassName();
      std::memset(block, 0x5A, 50);
      XxxFree(block);
    }
  }
  blocks->Release();
  heap->Release();
}

// A heap clears only what it handed out before: a block that reaches from
// used bytes into never-used ones is zero throughout, and so is a block
// served again after its bytes were written.
TEST(MemoryControlTest, HeapBlocksAreZeroAcrossUsedAndUnusedData) {
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  heap->Init(0x10000, 0x10000);
  auto* first = static_cast<unsigned char*>(XxxAlloc(1000, 0, "", 1, heap, nullptr));
  std::memset(first, 0xAA, 1000);
  XxxFree(first);
  auto* wider = static_cast<unsigned char*>(XxxAlloc(3000, 0, "", 2, heap, nullptr));
  EXPECT_EQ(wider, first);  // the same place, now reaching further
  EXPECT_TRUE(AllZero(wider, 3000));
  std::memset(wider, 0x55, 3000);
  XxxFree(wider);
  auto* again = static_cast<unsigned char*>(XxxAlloc(2000, 0, "", 3, heap, nullptr));
  EXPECT_TRUE(AllZero(again, 2000));
  XxxFree(again);
  heap->Release();
}

TEST(MemoryControlTest, StartUpOrderAndEarlyBlocks) {
  if (g_pHeapMemoryControl != nullptr) {
    // The test main started the core: look at start-up in a fresh process.
    EXPECT_TRUE(RunCurrentTestBeforeStartUp());
    return;
  }
  EXPECT_EQ(g_pMemoryControl, &g_GlobalMemoryControl);
  EXPECT_EQ(g_pfnGetMemoryTag(nullptr, &g_MemoryTagAI, false), &g_MemoryTagAI);
  void* early = XxxAlloc(64, XXX_ALLOC_ZEROFILL, "", 1, g_pMemoryControl, nullptr);
  XxxInitMemoryControls();
  ASSERT_NE(g_pHeapMemoryControl, nullptr);
  EXPECT_STREQ(g_pMemoryControl->GetClassName(), "CMemoryControl");
  auto* blockControl = static_cast<CBlockMemoryControl*>(g_pMemoryControl);
  EXPECT_TRUE(blockControl->IsInitialised());
  EXPECT_EQ(blockControl->m_pParent, g_pHeapMemoryControl);
  EXPECT_EQ(g_pHeapMemoryControl->GetHeapDataSize(0), 0x3000000u);
  EXPECT_EQ(g_pHeapMemoryControl->GetGrowthSize(), 0x800000u);
  EXPECT_EQ(g_pfnGetMemoryTag, &GetMemoryTag);
  // The early block still names the global-heap control and goes back to it.
  EXPECT_EQ(XxxPeekOwner(XxxFindBlockHeader(early)), &g_GlobalMemoryControl);
  XxxFree(early);
  void* late = XxxAlloc(64, XXX_ALLOC_ZEROFILL, "", 1, g_pMemoryControl, nullptr);
  auto* page = static_cast<_BAS_Block*>(XxxPeekOwner(XxxFindBlockHeader(late)));
  EXPECT_EQ(page->m_pClass->m_pControl, blockControl);
  XxxFree(late);
  // A second call changes nothing.
  XxxInitMemoryControls();
  EXPECT_EQ(g_pMemoryControl, blockControl);
}

TEST(MemoryControlTest, ProgramOperatorsUseSystemAndTaggedBlocks) {
  int* plain = new int[4];
  EXPECT_TRUE(AllZero(plain, sizeof(int) * 4));
  EXPECT_EQ(XxxFindBlockHeader(plain), nullptr);
  EXPECT_EQ(XxxPeekOwner(reinterpret_cast<SXxxBlockHeader*>(plain) - 1), nullptr);
  delete[] plain;

  CRecordingControl control;
  struct SThing {
    int a = 1;
  };
  SThing* tagged = new ("", 12, &control, nullptr) SThing;
  EXPECT_EQ(XxxPeekOwner(XxxFindBlockHeader(tagged)), &control);
  delete tagged;
  EXPECT_EQ(control.freed.size(), 1u);

  std::string text(200, 'x');  // the standard library allocates through them too
  std::vector<std::string> list(50, text);
  EXPECT_EQ(list.back().size(), 200u);
}

TEST(MemoryControlTest, TaggedNewReleasesWhenConstructorThrows) {
  CRecordingControl control;
  struct SThrows {
    SThrows() { throw 5; }
  };
  EXPECT_THROW(new ("", 1, &control, nullptr) SThrows, int);
  EXPECT_EQ(control.freed.size(), 1u);
}

TEST(MemoryControlTest, TwoThreadsWithLockingOn) {
  CHeapMemoryControl* heap = CHeapMemoryControl::Create();
  heap->Init(0x40000, 0x40000);
  CBlockMemoryControl* blocks = CBlockMemoryControl::Create();
  blocks->Init(heap, false);
  CMemoryTag tag(nullptr, "Threads", false);
  XxxSetCoreLocking(true);
  auto work = [&](unsigned seed) {
    std::vector<void*> live;
    for (int i = 0; i < 4000; ++i) {
      seed = seed * 1103515245u + 12345u;
      if (live.size() > 50 || (!live.empty() && (seed >> 20) % 3 == 0)) {
        XxxFree(live.back());
        live.pop_back();
      } else {
        DWORD size = (seed >> 8) % 4000;  // small classes and large blocks
        live.push_back(XxxAlloc(size, XXX_ALLOC_ZEROFILL, "", 1, blocks, &tag));
      }
    }
    for (void* p : live) XxxFree(p);
  };
  std::thread a(work, 1u), b(work, 2u);
  a.join();
  b.join();
  XxxSetCoreLocking(false);
  EXPECT_EQ(tag.m_iBlocksInUse, 0);
  EXPECT_EQ(tag.m_iBytesInUse, 0);
  EXPECT_GT(tag.m_iAllocations, 1000);
  blocks->Release();
  heap->Release();
}

TEST(MemoryControlTest, CoreLockIsRecursiveAndSwitchable) {
  // The switch stays on once a timer thread has started (the control kit's
  // tests start one), so the test sets the state it starts from and gives
  // back the one it found.
  const bool wasLocking = XxxIsCoreLocking();
  XxxSetCoreLocking(false);
  EXPECT_FALSE(XxxIsCoreLocking());
  XxxSetCoreLocking(true);
  EXPECT_TRUE(XxxIsCoreLocking());
  std::atomic<bool> taken{false};
  std::thread other;
  {
    CXxxCoreLockGuard outer;
    CXxxCoreLockGuard inner;  // the same thread takes it again
    other = std::thread([&] {
      CXxxCoreLockGuard guard;
      taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load());
    XxxSetCoreLocking(false);  // guards already holding the lock still release it
  }
  other.join();
  EXPECT_TRUE(taken.load());
  XxxSetCoreLocking(wasLocking);
}
