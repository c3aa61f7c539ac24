/*
 * Serves small blocks from pages of equal slots and passes larger ones to another control. An
 * allocation turns its size into a class index, takes the lowest free slot of the class's first
 * partly used page and writes that page into the block's header as owner, so a release reaches its
 * page without a search. A page's use counter decides whether it sits in the full, partly used or
 * empty chain, and allocation and release must keep the two in step. Emptied pages stay with their
 * class until ReleaseAll. Before Init, and again after ReleaseAll, requests of every size take the
 * large-block path.
 */
#include "core/memory/BlockMemoryControl.h"

#include <cstring>
#include <new>

#include "core/system/CoreLocking.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/memory/SystemMemoryControl.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Memory.h"

namespace {

// The allocation site of pages in the memory figures.
constexpr int kPageLine = 1111;

// Adds 15 and clears the low four bits: 24 becomes 32, while 32 stays 32.
constexpr std::size_t RoundUp16(std::size_t n) { return (n + 15) & ~std::size_t(15); }
constexpr std::size_t PageHeaderSize() { return RoundUp16(sizeof(_BAS_Block)); }
constexpr std::size_t kPageAlignment = 64;

}  // namespace

// ---- page chains ---------------------------------------------------------

[[gnu::noinline]] void CBlockSizeClass::Move(_BAS_Block* page, SBlockPageChain* to) {
  SBlockPageLink& link = page->m_Link;
  // A page just made is in no chain and has nothing to unlink. Otherwise the neighbours, or the
  // chain's ends where there is none, are closed over the page before its link is rewritten.
  if (SBlockPageChain* from = link.pChain) {
    if (link.pPrev != nullptr)
      link.pPrev->m_Link.pNext = link.pNext;
    else
      from->pFirst = link.pNext;
    if (link.pNext != nullptr)
      link.pNext->m_Link.pPrev = link.pPrev;
    else
      from->pLast = link.pPrev;
    --from->dwCount;
  }
  link.pChain = to;
  link.pNext = nullptr;
  link.pPrev = nullptr;
  if (to == nullptr) return;
  // Pages join at the tail while Alloc takes from the head, so a page that was full waits behind
  // the partly used ones already there.
  link.pPrev = to->pLast;
  if (to->pLast != nullptr)
    to->pLast->m_Link.pNext = page;
  else
    to->pFirst = page;
  to->pLast = page;
  ++to->dwCount;
}

// ---- _BAS_Block ----------------------------------------------------------

DWORD _BAS_Block::GetSize() { return DWORD(PageHeaderSize()) + m_dwStride * m_dwBlocks; }
const char* _BAS_Block::GetClassName() { return "_BAS_Block()"; }
void* _BAS_Block::Alloc(DWORD, DWORD, const char*, int, CMemoryTag*) { return nullptr; }
// With 16-byte headers, for example, a class of 16-byte blocks has a stride of 32: a plain block
// starts 24 bytes into its slot and reports 8, a guarded one starts 16 in and reports 16.
DWORD _BAS_Block::BlockSize(void* block) {
  // The class's block size, less what the slot lost to a plain block's offset.
  const std::size_t intoSlot =
      std::size_t(static_cast<unsigned char*>(block) - m_pFirstBlock) % m_dwStride;
  const DWORD room = m_dwStride - DWORD(intoSlot);
  const DWORD blockSize = (m_dwClassIndex + 1) * 8;
  return room < blockSize ? room : blockSize;
}

// Releases take a lean path while no lock is needed and the free timer is not
// due to measure; the others go through FreeMeasured.
void _BAS_Block::Free(SXxxBlockHeader* header) {
  CXxxCycleTimer& timer = m_pControl->m_FreeTimer;
  if (XxxIsCoreLocking() || timer.SampleDue()) [[unlikely]] {
    FreeMeasured(header);
    return;
  }
  FreeBlock(header);
  timer.CountCall();
}

[[gnu::noinline]] void _BAS_Block::FreeMeasured(SXxxBlockHeader* header) {
  CXxxCoreLockGuard lock;
  CXxxCycleTimer& timer = m_pControl->m_FreeTimer;
  const bool sampled = timer.StartSampled();
  FreeBlock(header);
  timer.StopSampled(sampled);
}

[[gnu::always_inline]] inline void _BAS_Block::FreeBlock(SXxxBlockHeader* header) {
  // The low byte is the slot number Alloc stored. It is compared with the block count before the
  // shift, because shifting a 32-bit value by 32 or more is undefined.
  const DWORD i = DWORD(XxxPeekOwnerWord(header) & 0xFFu);
  // A block given back a second time carries kFreedWord, whose index byte
  // exceeds every page (a page has at most 32 blocks); a slot that is not in
  // use is ignored too.
  const DWORD bit = i < m_dwBlocks ? (1u << i) : 0;
  if ((m_dwUsedMask & bit) == 0) [[unlikely]]
    return;
  // Takes off the same stride that Alloc added, not the requested size, so the tag's figures
  // balance. The entry must be read before it is cleared below.
  m_ppTags[i]->OnFree(LONG(m_dwStride));
  m_dwUsedMask &= ~bit;
  // The counter still has its value from before this release, so equality means the page is in the
  // full chain.
  if (m_dwInUse == m_dwBlocks) [[unlikely]]
    CBlockSizeClass::Move(this, &m_pClass->m_Partly);
  if (--m_dwInUse == 0) [[unlikely]]
    CBlockSizeClass::Move(this, &m_pClass->m_Empty);
  m_ppTags[i] = nullptr;
  // Alloc left the header inside poisoned bytes, hence a poke instead of a plain store. Poisoning
  // the whole slot afterwards lets AddressSanitizer report later use of the block.
  XxxPokeOwnerWord(header, kFreedWord);
  XxxPoisonBytes(m_pFirstBlock + std::size_t(i) * m_dwStride, m_dwStride);
}

// ---- CBlockSizeClass -----------------------------------------------------

void CBlockSizeClass::Setup(CBlockMemoryControl* control, DWORD index) {
  // Drops the chains without freeing anything, so a class that still owns pages must go through
  // ReleasePages first.
  m_Full = m_Partly = m_Empty = SBlockPageChain();
  m_pControl = control;
  m_dwIndex = index;
  DWORD blockSize = (index + 1) * 8;
  m_dwBlocksPerPage = CBlockMemoryControl::BlocksPerPage(blockSize);
  // Index 4 means 40-byte blocks; with a 16-byte header that is 56, rounded to a stride of 64. A
  // multiple of 16 keeps every slot at the same distance from a 16-byte boundary.
  m_dwStride = DWORD(RoundUp16(blockSize + XXX_CONTROL_HEADER_SIZE));
  m_dwHeaderOffset = 0;
}

// Makes one allocation hold alignment slack, page header, slot offset, slots and then one tag
// pointer per slot. It throws when the source returns null, so callers need no null check.
_BAS_Block* CBlockSizeClass::NewPage() {
  CBlockMemoryControl* control = m_pControl;
  control->m_PageTimer.Start();
  // The page header starts on a cache-line boundary, so that what every
  // allocation and release reads of it is one line.
  std::size_t bytes =
      kPageAlignment - XXX_BLOCK_ALIGNMENT + PageHeaderSize() + CBlockMemoryControl::kSlotOffset +
      std::size_t(m_dwBlocksPerPage) * (m_dwStride + sizeof(CMemoryTag*));
  void* memory = control->GetPageSource()->Alloc(DWORD(bytes), XXX_ALLOC_ZEROFILL, "", kPageLine,
                                                 &g_MemoryTagL1Cache);
  if (memory == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  // Rounds up to the next multiple of 64: 0x1010 becomes 0x1040. The unrounded address is kept in
  // m_pMemory, since that is the one to free.
  const std::uintptr_t start =
      (reinterpret_cast<std::uintptr_t>(memory) + kPageAlignment - 1) & ~std::uintptr_t(kPageAlignment - 1);
  auto* page = new (reinterpret_cast<void*>(start)) _BAS_Block();
  page->m_pMemory = memory;
  page->m_pClass = this;
  page->m_pControl = control;
  page->m_dwBlocks = m_dwBlocksPerPage;
  page->m_dwStride = m_dwStride;
  page->m_dwClassIndex = m_dwIndex;
  page->m_pFirstBlock =
      reinterpret_cast<unsigned char*>(page) + PageHeaderSize() + CBlockMemoryControl::kSlotOffset;
  page->m_ppTags = reinterpret_cast<CMemoryTag**>(page->m_pFirstBlock +
                                                  std::size_t(m_dwBlocksPerPage) * m_dwStride);
  XxxPoisonBytes(page->m_pFirstBlock, std::size_t(m_dwBlocksPerPage) * m_dwStride);
  Move(page, &m_Empty);
  control->m_PageTimer.Stop();
  return page;
}

[[gnu::noinline]] _BAS_Block* CBlockSizeClass::TakeEmptyPage() {
  _BAS_Block* page = m_Empty.pFirst;
  if (page == nullptr) page = NewPage();
  Move(page, &m_Partly);
  return page;
}

// A page in the partly used chain always has a block in use, so only a page
// taken from the empty chain (or new) changes chains before its block is
// taken.
[[gnu::always_inline]] inline void* CBlockSizeClass::Alloc(DWORD size, DWORD lead, CMemoryTag* tag) {
  _BAS_Block* page = m_Partly.pFirst;
  if (page == nullptr) [[unlikely]]
    page = TakeEmptyPage();
  const DWORD stride = m_dwStride;
  // Counting starts only once a page is secured, so an exception from NewPage leaves the tag and
  // the chains unchanged.
  tag->OnAlloc(LONG(stride));
  if (++page->m_dwInUse == page->m_dwBlocks) [[unlikely]]
    Move(page, &m_Full);
  // Finds the lowest clear bit: with slots 0, 1 and 3 in use it gives 2. The page is not full
  // here, so the inverted mask is never zero, for which the builtin is undefined.
  const DWORD i = DWORD(__builtin_ctz(~page->m_dwUsedMask));
  const DWORD bit = 1u << i;
  page->m_dwUsedMask |= bit;
  page->m_ppTags[i] = tag;
  unsigned char* slot = page->m_pFirstBlock + std::size_t(i) * stride;
  // A lead equal to kSlotOffset puts the header at the slot's start; a lead of 0 moves it
  // kSlotOffset bytes in.
  const std::size_t front = CBlockMemoryControl::kSlotOffset - lead + XXX_CONTROL_HEADER_SIZE;
  XxxUnpoisonBytes(slot, stride);
  // The header is written below; only the block behind it needs clearing,
  // and only when it was handed out before: the page came zero-filled.
  if ((page->m_dwTouchedMask & bit) != 0) std::memset(slot + front, 0, stride - front);
  page->m_dwTouchedMask |= bit;
  auto* header = reinterpret_cast<SXxxBlockHeader*>(slot + front) - 1;
  header->pOwner = page;
  header->uOwnerWord = i;
  XxxPoisonBytes(slot, front);
  // The chosen class must satisfy front + size <= stride, or this unsigned length would wrap.
  XxxPoisonBytes(slot + front + size, stride - front - size);
  return header + 1;
}

void CBlockSizeClass::ReleasePages() {
  for (SBlockPageChain* chain : {&m_Full, &m_Partly, &m_Empty}) {
    while (_BAS_Block* page = chain->pFirst) {
      // The link lies inside the memory freed below, so the page leaves its chain first; this also
      // advances the loop. Full pages go too, so blocks still in use become invalid.
      Move(page, nullptr);
      XxxUnpoisonBytes(page->m_pFirstBlock, std::size_t(page->m_dwBlocks) * page->m_dwStride);
      XxxFree(page->m_pMemory, FALSE);
    }
  }
}

// ---- CBlockMemoryControl -------------------------------------------------

DWORD CBlockMemoryControl::BlocksPerPage(DWORD blockSize) {
  // No page may exceed 32 blocks, the width of its used and touched masks.
  if (blockSize < 256) return 32;
  if (blockSize < 512) return 16;
  return 8;
}

CBlockMemoryControl* CBlockMemoryControl::Create() {
  // The size classes sit on cache-line boundaries.
  void* block = XxxGlobalAllocAligned(sizeof(CBlockMemoryControl), alignof(CBlockMemoryControl));
  return new (block) CBlockMemoryControl();
}

CBlockMemoryControl::CBlockMemoryControl() = default;

CBlockMemoryControl::~CBlockMemoryControl() { ReleaseAll(); }

void CBlockMemoryControl::Init(CMemoryControl* parent, bool forward) {
  CXxxCoreLockGuard lock;
  if (m_bInitialised) return;
  m_pParent = parent;
  m_bForward = forward ? 1 : 0;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  m_qwPhysicalMemory = GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
  m_pFirstClass = nullptr;
  // Counting down and pushing at the front leaves the chain in ascending order, with class 0
  // first.
  for (DWORD n = kClasses; n-- > 0;) {
    m_aClasses[n].Setup(this, n);
    m_aClasses[n].m_pNextClass = m_pFirstClass;
    m_pFirstClass = &m_aClasses[n];
  }
  m_bInitialised = 1;
}

void CBlockMemoryControl::ReleaseAll() {
  CXxxCoreLockGuard lock;
  if (!m_bInitialised) return;
  while (CBlockSizeClass* sizeClass = m_pFirstClass) {
    m_pFirstClass = sizeClass->m_pNextClass;
    sizeClass->m_pNextClass = nullptr;
    sizeClass->ReleasePages();
  }
  m_bInitialised = 0;
}

const char* CBlockMemoryControl::GetClassName() { return "CMemoryControl"; }

void CBlockMemoryControl::Release() {
  this->~CBlockMemoryControl();
  XxxGlobalFree(this);
}

CMemoryControl* CBlockMemoryControl::GetPageSource() {
  // Comparing with this keeps the control from asking itself for pages and recursing without end.
  if (m_pParent != nullptr && m_pParent != this) return m_pParent;
  if (g_pHeapMemoryControl != nullptr) return g_pHeapMemoryControl;
  if (g_pMemoryControl != nullptr && g_pMemoryControl != this) return g_pMemoryControl;
  return &g_GlobalMemoryControl;
}

// Small blocks take a lean path while no lock is needed and the allocation
// timer is not due to measure; everything else goes through AllocMeasured.
void* CBlockMemoryControl::Alloc(DWORD size, DWORD flags, const char* file, int line,
                                 CMemoryTag* tag) {
  const DWORD lead = DWORD(XxxAllocLead(flags));
  DWORD n = size / 8;
  // A plain block starts 8 bytes into its slot; when the rest of the slot is
  // too small, the next class serves it.
  if (lead == 0 && n < kClasses &&
      kSlotOffset + XXX_CONTROL_HEADER_SIZE + size > m_aClasses[n].m_dwStride)
    ++n;
  if (n >= kClasses || tag == nullptr || !m_bInitialised || XxxIsCoreLocking() ||
      m_AllocTimer.SampleDue()) [[unlikely]]
    return AllocMeasured(size, flags, file, line, tag, n);
  void* block = m_aClasses[n].Alloc(size, lead, tag);
  m_AllocTimer.CountCall();
  return block;
}

[[gnu::noinline]] void* CBlockMemoryControl::AllocMeasured(DWORD size, DWORD flags, const char* file,
                                                          int line, CMemoryTag* tag, DWORD n) {
  CXxxCoreLockGuard lock;
  const bool sampled = m_AllocTimer.StartSampled();
  if (tag == nullptr) tag = &g_MemoryTagUnknown;
  // Small requests also arrive here, when locking is on or a timing sample is due, and are still
  // served by their class.
  void* block = n < kClasses && m_bInitialised ? m_aClasses[n].Alloc(size, DWORD(XxxAllocLead(flags)), tag)
                                               : AllocLarge(size, flags, file, line, tag);
  m_AllocTimer.StopSampled(sampled);
  return block;
}

void* CBlockMemoryControl::AllocLarge(DWORD size, DWORD flags, const char* file, int line,
                                      CMemoryTag* tag) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  m_PageTimer.Start();
  DWORD want = size + 8;
  // Zero-fill is forced, so large blocks arrive cleared as small ones do; of the caller's flags
  // only the guard flag is kept.
  flags = XXX_ALLOC_ZEROFILL | (flags & XXX_ALLOC_GUARDED);
  void* block = nullptr;
  // If the memory query in Init failed, the figure is 0 and the system-direct control is tried
  // first, unless the tag is heap-only.
  if (m_qwPhysicalMemory > kLargePhysicalMemory || tag->IsHeapOnly()) {
    block = GetPageSource()->Alloc(want, flags, file, line, tag);
  } else {
    try {
      block = CSystemMemoryControl::Get()->Alloc(want, flags, file, line, tag);
    } catch (CXxxException&) {
      block = GetPageSource()->Alloc(want, flags, file, line, tag);
    }
  }
  m_PageTimer.Stop();
  return block;
}

void CBlockMemoryControl::Free(SXxxBlockHeader* header) {
  CXxxCoreLockGuard lock;
  CMemoryControl* owner = XxxPeekOwner(header);
  // Blocks from pages carry a slot number of 0 to 31 here, so they pass on to their owner below.
  if ((XxxPeekOwnerWord(header) & 0xFFu) == 255u) {
    if (owner != this) XxxFree(header + 1, FALSE);
    return;
  }
  if (owner != nullptr && owner != this) owner->Free(header);
}

DWORD CBlockMemoryControl::BlockSize(void* block) {
  auto* header = static_cast<SXxxBlockHeader*>(block) - 1;
  CMemoryControl* owner = XxxPeekOwner(header);
  if (owner == nullptr || owner == this) return 0;
  return owner->BlockSize(block);
}

void CBlockMemoryControl::Purge() {
  ReleaseAll();
  if (m_pParent != nullptr && m_bForward) m_pParent->Purge();
}
