// The block control: the default memory control once start-up has run. Blocks
// below 2664 bytes come from 333 size classes of small pages with equal slots;
// larger blocks go to the heap control or to the system-direct control.
// Slots are multiples of 16 bytes and begin 8 bytes past a 16-byte boundary:
// a guarded block's header sits at the start of its slot, a block without
// guard words 8 bytes in, so that both user addresses are 16-byte aligned.
#pragma once

#include "core/system/CycleTimer.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"

class CBlockMemoryControl;
class CBlockSizeClass;
class _BAS_Block;

// One of the three page chains of a size class.
struct SBlockPageChain {
  _BAS_Block* pFirst = nullptr;
  _BAS_Block* pLast = nullptr;
  DWORD dwCount = 0;
};

// The element by which a page sits in one chain of its class.
struct SBlockPageLink {
  _BAS_Block* pNext = nullptr;
  _BAS_Block* pPrev = nullptr;
  SBlockPageChain* pChain = nullptr;
};

// One page of a size class; the owner named in the header of its blocks.
class _BAS_Block : public CMemoryControl {
 public:
  // The owner's word of a block that was given back.
  static constexpr std::uintptr_t kFreedWord = 0x12345678u;

  DWORD GetSize() override;
  const char* GetClassName() override;
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override;
  void Free(SXxxBlockHeader* header) override;
  DWORD BlockSize(void* block) override;

  // What every allocation and release reads comes first, within 64 bytes of
  // the page's start; the chain element is read only when the page changes
  // chains.
  DWORD m_dwUsedMask = 0;  // bit i: block i is in use
  DWORD m_dwBlocks = 0;
  DWORD m_dwInUse = 0;
  DWORD m_dwStride = 0;
  DWORD m_dwClassIndex = 0;
  // bit i: block i was handed out since the page was made. A page comes
  // zero-filled from its source, so a block never handed out needs no
  // clearing; one given back and taken again does.
  DWORD m_dwTouchedMask = 0;
  unsigned char* m_pFirstBlock = nullptr;
  CMemoryTag** m_ppTags = nullptr;  // per block, the tag it was counted in
  CBlockSizeClass* m_pClass = nullptr;
  CBlockMemoryControl* m_pControl = nullptr;  // the control of the page's class
  SBlockPageLink m_Link;
  void* m_pMemory = nullptr;  // the block the page was made in

 private:
  // Takes back the block of the header; the caller holds the lock when one
  // is needed.
  void FreeBlock(SXxxBlockHeader* header);
  // Free with the lock and the free timer.
  void FreeMeasured(SXxxBlockHeader* header);
};

class alignas(64) CBlockSizeClass {
 public:
  void Setup(CBlockMemoryControl* control, DWORD index);
  // A block of this class, counted in tag; size is the request (for the
  // sanitizer's view of the unused tail), lead the bytes the caller puts in
  // front of the user data (XxxAllocLead).
  void* Alloc(DWORD size, DWORD lead, CMemoryTag* tag);
  // Gives every page of the three chains back.
  void ReleasePages();

  DWORD GetBlockSize() const { return (m_dwIndex + 1) * 8; }

  // What every allocation reads comes first, in the class's first cache line.
  SBlockPageChain m_Partly;
  SBlockPageChain m_Empty;
  DWORD m_dwStride = 0;
  DWORD m_dwBlocksPerPage = 0;
  DWORD m_dwHeaderOffset = 0;
  DWORD m_dwIndex = 0;
  SBlockPageChain m_Full;
  CBlockMemoryControl* m_pControl = nullptr;
  CBlockSizeClass* m_pNextClass = nullptr;  // the control's chain of classes

  static void Move(_BAS_Block* page, SBlockPageChain* to);

 private:
  _BAS_Block* NewPage();
  // The first empty page, or a new one, moved to the partly used chain.
  _BAS_Block* TakeEmptyPage();
};

class CBlockMemoryControl final : public CMemoryControl {
 public:
  static constexpr DWORD kClasses = 333;
  static constexpr DWORD kLargeSize = kClasses * 8;  // 2664: the first size of the large-block rule
  // Machines with more physical memory than this take large blocks from the
  // heap control.
  static constexpr ULONGLONG kLargePhysicalMemory = 0x30000000u;

  // Blocks per page for a block size.
  static DWORD BlocksPerPage(DWORD blockSize);
  // Distance of the first slot of a page from a 16-byte boundary.
  static constexpr DWORD kSlotOffset = DWORD(XXX_GUARD_SIZE);

  // A control in a zero-filled system block, as start-up makes it.
  static CBlockMemoryControl* Create();

  CBlockMemoryControl();
  ~CBlockMemoryControl();

  // Once per control: stores the parent and the forward flag and builds the
  // size classes.
  void Init(CMemoryControl* parent, bool forward);
  // Gives back every page of every class and clears the initialised flag.
  void ReleaseAll();

  const char* GetClassName() override;
  void Release() override;
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override;
  void Free(SXxxBlockHeader* header) override;
  DWORD BlockSize(void* block) override;
  void Purge() override;

  bool IsInitialised() const { return m_bInitialised != 0; }
  CBlockSizeClass& GetClass(DWORD n) { return m_aClasses[n]; }
  // Where pages and large blocks come from: the parent, else the heap
  // control, else the default control.
  CMemoryControl* GetPageSource();

  CBlockSizeClass m_aClasses[kClasses];
  CBlockSizeClass* m_pFirstClass = nullptr;
  BYTE m_bInitialised = 0;
  CMemoryControl* m_pParent = nullptr;
  BYTE m_bForward = 0;
  CXxxCycleTimer m_AllocTimer;
  CXxxCycleTimer m_FreeTimer;
  CXxxCycleTimer m_PageTimer;
  // The machine's physical memory, read at Init.
  ULONGLONG m_qwPhysicalMemory = 0;

 private:
  void* AllocLarge(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag);
  // Alloc with the lock and the allocation timer; n is the size class.
  void* AllocMeasured(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag, DWORD n);
};
