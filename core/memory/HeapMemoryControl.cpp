/*
 * Serves a request by walking the heaps in order of creation until one has a large enough free
 * block; when none has, another heap is added and asked. The address of the block's descriptor
 * goes into the control header in front of the user data, and Free follows it back to the heap. A
 * heap's blocks stand in a list in address order, used for merging, and the free ones also in a
 * tree sorted by size, used for finding. Descriptors and tree nodes come from one pool shared by
 * the heaps; Reserve runs before a heap changes, so that the system's refusal does not strike
 * halfway. Init, Alloc and Free hold the core lock throughout.
 */
#include "core/memory/HeapMemoryControl.h"

#include <cstring>
#include <new>

#include "core/system/CoreLocking.h"
#include "core/memory/MemoryPoison.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Memory.h"

namespace {

// Children an index node keeps before it splits, and how many it gives away.
constexpr DWORD kMaxChildren = 8;
// A node splits at nine children: five move to the new node and four stay.
constexpr DWORD kSplitChildren = 5;
// Descriptors one allocation or release may need: the rest of a split block
// and the index nodes of a split at every level.
constexpr DWORD kReserveRecords = 40;
// The owner's word of a heap block that was given back.
constexpr std::uintptr_t kFreedOwnerWord = 0x12345678u;
// Descriptors per byte of heap: one batch holds heap size / 500 records.
constexpr DWORD kBytesPerRecord = 500;

// 0 stays 0, 16 stays 16, 17 becomes 32.
constexpr std::size_t HeapRoundUp16(std::size_t n) { return (n + 15) & ~std::size_t(15); }

}  // namespace

// ---- CHeapBlockPool ------------------------------------------------------

CHeapBlockPool::CHeapBlockPool(DWORD firstBatch, DWORD laterBatch)
    : m_dwFirstBatch(firstBatch != 0 ? firstBatch : 1),
      m_dwLaterBatch(laterBatch != 0 ? laterBatch : 1) {}

CHeapBlockPool::~CHeapBlockPool() {
  // Descriptors still in use are not looked for: they vanish with their batch, so the heaps that
  // use them must be finished by then.
  while (m_pBatches != nullptr) {
    SBatch* next = m_pBatches->pNext;
    XxxGlobalFree(m_pBatches);
    m_pBatches = next;
  }
}

// The records follow the batch header, whose size is rounded up to 16. Nothing in the pool changes
// until the system block is there, so an exception from the allocation leaves the pool as it was.
bool CHeapBlockPool::AddBatch() {
  DWORD count = m_dwBatches == 0 ? m_dwFirstBatch : m_dwLaterBatch;
  std::size_t bytes = HeapRoundUp16(sizeof(SBatch)) + std::size_t(count) * sizeof(SHeapBlock);
  auto* batch = static_cast<SBatch*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, bytes));
  batch->pNext = m_pBatches;
  batch->dwCount = count;
  batch->dwUsed = 0;
  m_pBatches = batch;
  ++m_dwBatches;
  m_uBytesTaken += bytes;
  return true;
}

// Counts both the free list and the unused tail of the newest batch. With 10 free and 25 unused, a
// call for 40 falls short: the 25 join the free list and a new batch is made. Take looks for
// unused records in the newest batch alone, so a tail left in an older one would be lost until the
// pool dies.
void CHeapBlockPool::Reserve(DWORD count) {
  DWORD inBatch = m_pBatches != nullptr ? m_pBatches->dwCount - m_pBatches->dwUsed : 0;
  if (m_dwFreeCount + inBatch >= count) return;
  // The records left in the newest batch go to the free list first.
  if (m_pBatches != nullptr) {
    auto* records = reinterpret_cast<SHeapBlock*>(reinterpret_cast<unsigned char*>(m_pBatches) +
                                                  HeapRoundUp16(sizeof(SBatch)));
    while (m_pBatches->dwUsed < m_pBatches->dwCount) {
      SHeapBlock* record = &records[m_pBatches->dwUsed++];
      record->pNext = m_pFree;
      m_pFree = record;
      ++m_dwFreeCount;
    }
  }
  AddBatch();
}

SHeapBlock* CHeapBlockPool::Take() {
  SHeapBlock* record = m_pFree;
  if (record != nullptr) {
    m_pFree = record->pNext;
    --m_dwFreeCount;
    // Clears the free-list link too; a record straight from a batch is still zero from the system.
    std::memset(static_cast<void*>(record), 0, sizeof(SHeapBlock));
  } else {
    if (m_pBatches == nullptr || m_pBatches->dwUsed == m_pBatches->dwCount) AddBatch();
    auto* records = reinterpret_cast<SHeapBlock*>(reinterpret_cast<unsigned char*>(m_pBatches) +
                                                  HeapRoundUp16(sizeof(SBatch)));
    record = &records[m_pBatches->dwUsed++];
  }
  record->pOwner = this;
  ++m_dwRecordsTaken;
  return record;
}

// The record is wiped at once, so it must already be out of its block list and tree, and whatever
// the caller still needs from it must be read before.
void CHeapBlockPool::Give(SHeapBlock* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(SHeapBlock));
  record->pNext = m_pFree;
  m_pFree = record;
  ++m_dwFreeCount;
  --m_dwRecordsTaken;
}

// ---- CMemoryHeap ---------------------------------------------------------

// One heap: this header followed by the data area, in one system block.
class CMemoryHeap {
 public:
  CMemoryHeap(CHeapMemoryControl* control, CHeapBlockPool* pool, DWORD dataSize)
      : m_pPool(pool), m_dwDataSize(dataSize), m_pSelf(this), m_pControl(control) {
    // The root is a member of the heap, not a pool record; bRoot keeps IndexRemove from giving it
    // to the pool when it runs empty.
    m_Root.bKind = SHeapBlock::kIndexNode;
    m_Root.bRoot = 1;
    m_Root.pList = this;
  }

  static std::size_t HeaderSize() { return HeapRoundUp16(sizeof(CMemoryHeap)); }
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + HeaderSize(); }

  // Makes the whole data area one free block.
  void Start() {
    SHeapBlock* block = m_pPool->Take();
    block->bKind = SHeapBlock::kFree;
    block->dwSize = m_dwDataSize;
    block->pData = Data();
    block->pList = this;
    m_pFirstBlock = m_pLastBlock = block;
    m_pUntouched = Data();
    XxxPoisonBytes(Data(), m_dwDataSize);
    IndexInsert(block);
  }

  // A block for a request of size bytes (rounded up to rounded) whose answer
  // lies lead bytes before a 16-byte boundary.
  void* Serve(DWORD size, DWORD rounded, DWORD lead, const char* file, int line, CMemoryTag* tag);
  void Release(SHeapBlock* block);

  CMemoryHeap* m_pNext = nullptr;
  SHeapBlock m_Root{};
  CHeapBlockPool* m_pPool;
  DWORD m_dwDataSize;
  SHeapBlock* m_pFirstBlock = nullptr;
  SHeapBlock* m_pLastBlock = nullptr;
  CMemoryHeap* m_pSelf;
  CHeapMemoryControl* m_pControl;
  // The data from here on has never been handed out: it still holds the
  // zeros the system gave the heap.
  unsigned char* m_pUntouched = nullptr;

 private:
  SHeapBlock* FindFit(DWORD need);
  void IndexInsert(SHeapBlock* entry);
  void IndexRemove(SHeapBlock* entry);
  void LinkAfter(SHeapBlock* block, SHeapBlock* after);
  void Unlink(SHeapBlock* block);

  // Relies on the children being sorted by size: the first holds the minimum, the last the
  // maximum. An empty node gets 0, which makes FindFit turn away at an empty root.
  static void Refresh(SHeapBlock* node) {
    if (node->dwChildren == 0) {
      node->dwMinSize = node->dwMaxSize = 0;
    } else {
      node->dwMinSize = node->pIdxFirst->dwMinSize;
      node->dwMaxSize = node->pIdxLast->dwMaxSize;
    }
  }
  static void RefreshUp(SHeapBlock* node) {
    for (; node != nullptr; node = node->pIdxParent) Refresh(node);
  }
  // A null before appends. The size range of the node is left stale; the caller refreshes it once
  // its changes are done.
  static void ChildInsertBefore(SHeapBlock* node, SHeapBlock* child, SHeapBlock* before) {
    child->pIdxParent = node;
    child->pIdxNext = before;
    child->pIdxPrev = before != nullptr ? before->pIdxPrev : node->pIdxLast;
    if (child->pIdxPrev != nullptr)
      child->pIdxPrev->pIdxNext = child;
    else
      node->pIdxFirst = child;
    if (before != nullptr)
      before->pIdxPrev = child;
    else
      node->pIdxLast = child;
    ++node->dwChildren;
  }
  static void ChildRemove(SHeapBlock* child) {
    SHeapBlock* node = child->pIdxParent;
    if (child->pIdxPrev != nullptr)
      child->pIdxPrev->pIdxNext = child->pIdxNext;
    else
      node->pIdxFirst = child->pIdxNext;
    if (child->pIdxNext != nullptr)
      child->pIdxNext->pIdxPrev = child->pIdxPrev;
    else
      node->pIdxLast = child->pIdxPrev;
    child->pIdxPrev = child->pIdxNext = child->pIdxParent = nullptr;
    --node->dwChildren;
  }
  // Runs in the middle of a split, when the tree is not consistent; the descriptors reserved
  // beforehand are there so that this Take need not ask the system.
  SHeapBlock* NewNode() {
    SHeapBlock* node = m_pPool->Take();
    node->bKind = SHeapBlock::kIndexNode;
    node->pList = this;
    return node;
  }
  void Split(SHeapBlock* node);
};

// Takes the first child whose maximum reaches need, level by level. As sizes ascend from left to
// right, the entry reached is the smallest that fits: with free blocks of 32, 64 and 256, a need
// of 48 gets the 64.
SHeapBlock* CMemoryHeap::FindFit(DWORD need) {
  SHeapBlock* node = &m_Root;
  if (node->dwChildren == 0 || node->dwMaxSize < need) return nullptr;
  for (;;) {
    SHeapBlock* child = node->pIdxFirst;
    while (child != nullptr && child->dwMaxSize < need) child = child->pIdxNext;
    if (child == nullptr) return nullptr;
    if (child->bKind != SHeapBlock::kIndexNode) return child;
    node = child;
  }
}

// Goes down to the lowest index node, choosing the first child whose maximum reaches the size, or
// the last child when none does. The kind of the first child tells the level, since a node holds
// either index nodes or free blocks, never both. Among equal sizes the new entry goes in front, so
// the block freed last is reused first.
void CMemoryHeap::IndexInsert(SHeapBlock* entry) {
  DWORD size = entry->dwSize;
  entry->dwMinSize = entry->dwMaxSize = size;
  SHeapBlock* node = &m_Root;
  while (node->dwChildren > 0 && node->pIdxFirst->bKind == SHeapBlock::kIndexNode) {
    SHeapBlock* child = node->pIdxFirst;
    while (child->pIdxNext != nullptr && child->dwMaxSize < size) child = child->pIdxNext;
    node = child;
  }
  SHeapBlock* before = node->pIdxFirst;
  while (before != nullptr && before->dwSize < size) before = before->pIdxNext;
  ChildInsertBefore(node, entry, before);
  RefreshUp(node);
  Split(node);
}

void CMemoryHeap::Split(SHeapBlock* node) {
  while (node != nullptr && node->dwChildren > kMaxChildren) {
    if (node->bRoot) {
      // The top level is full: one new node takes all of it.
      SHeapBlock* all = NewNode();
      // The children keep their order. The root is left with a single child, and the next pass
      // splits that child, so the tree grows at the top and its free blocks all stay at the same
      // depth.
      while (node->pIdxFirst != nullptr) {
        SHeapBlock* child = node->pIdxFirst;
        ChildRemove(child);
        ChildInsertBefore(all, child, nullptr);
      }
      ChildInsertBefore(node, all, nullptr);
      Refresh(all);
      Refresh(node);
      node = all;
      continue;
    }
    SHeapBlock* rest = NewNode();
    // Moves the largest children, last one first, each to the front of the new node, which keeps
    // them ascending. The new node then belongs directly behind the old one.
    for (DWORD i = 0; i < kSplitChildren; ++i) {
      SHeapBlock* child = node->pIdxLast;
      ChildRemove(child);
      ChildInsertBefore(rest, child, rest->pIdxFirst);
    }
    SHeapBlock* parent = node->pIdxParent;
    ChildInsertBefore(parent, rest, node->pIdxNext);
    // Both halves come before the parent, whose range is read from its children. The parent has
    // gained a child and may now be over the limit itself, hence the next pass.
    Refresh(node);
    Refresh(rest);
    RefreshUp(parent);
    node = parent;
  }
}

// Nodes that run empty are given back on the way up, so that no node but the root is ever without
// children. A block must be taken out here before its size changes, because its place in the tree
// depends on the size.
void CMemoryHeap::IndexRemove(SHeapBlock* entry) {
  SHeapBlock* node = entry->pIdxParent;
  ChildRemove(entry);
  while (!node->bRoot && node->dwChildren == 0) {
    SHeapBlock* parent = node->pIdxParent;
    ChildRemove(node);
    m_pPool->Give(node);
    node = parent;
  }
  RefreshUp(node);
}

void CMemoryHeap::LinkAfter(SHeapBlock* block, SHeapBlock* after) {
  block->pPrev = after;
  block->pNext = after->pNext;
  if (after->pNext != nullptr)
    after->pNext->pPrev = block;
  else
    m_pLastBlock = block;
  after->pNext = block;
}

// The descriptor goes back to the pool and is zeroed; the caller must have added its size to the
// neighbour before.
void CMemoryHeap::Unlink(SHeapBlock* block) {
  if (block->pPrev != nullptr)
    block->pPrev->pNext = block->pNext;
  else
    m_pFirstBlock = block->pNext;
  if (block->pNext != nullptr)
    block->pNext->pPrev = block->pPrev;
  else
    m_pLastBlock = block->pPrev;
  m_pPool->Give(block);
}

void* CMemoryHeap::Serve(DWORD size, DWORD rounded, DWORD lead, const char* file, int line,
                         CMemoryTag* tag) {
  // Whole blocks stay multiples of 16, so every block starts 16-byte aligned.
  const DWORD need = DWORD(HeapRoundUp16(std::size_t(lead) + XXX_CONTROL_HEADER_SIZE + rounded));
  SHeapBlock* block = FindFit(need);
  if (block == nullptr) return nullptr;
  IndexRemove(block);
  block->bKind = SHeapBlock::kUsed;
  // Any surplus, however small, becomes a free block of its own: a free block of 1024 with a need
  // of 48 leaves 976 bytes, starting 48 bytes further on.
  if (block->dwSize > need) {
    SHeapBlock* rest = m_pPool->Take();
    rest->bKind = SHeapBlock::kFree;
    rest->dwSize = block->dwSize - need;
    rest->pData = block->pData + need;
    rest->pList = this;
    LinkAfter(rest, block);
    block->dwSize = need;
    IndexInsert(rest);
  }
  XxxUnpoisonBytes(block->pData, block->dwSize);
  // Only the part that was handed out before needs clearing; leaving the
  // rest alone also spares touching pages nobody has used yet.
  unsigned char* const end = block->pData + block->dwSize;
  // With the untouched part starting at offset 4096, a block from 4000 to 4208 has only its first
  // 96 bytes cleared, and the mark moves to 4208. This holds only while nothing writes beyond the
  // mark.
  if (block->pData < m_pUntouched) {
    std::memset(block->pData, 0, std::size_t((end < m_pUntouched ? end : m_pUntouched) - block->pData));
  }
  if (end > m_pUntouched) m_pUntouched = end;
  block->bLead = BYTE(lead);
  block->dwCounted = rounded;
  block->pszFile = file;
  block->iLine = line;
  block->pTag = tag;
  auto* header = reinterpret_cast<SXxxBlockHeader*>(block->pData + lead);
  // The descriptor's address is the owner word by which Free, BlockSize and GetDescriptor find the
  // block again.
  XxxPokeHeader(header, m_pControl, reinterpret_cast<std::uintptr_t>(block));
  auto* answer = reinterpret_cast<unsigned char*>(header + 1);
  // The lead, the header and the bytes behind the request stay poisoned.
  XxxPoisonBytes(block->pData, lead + XXX_CONTROL_HEADER_SIZE);
  // Starts at the size asked for, not the rounded one: for a request of 13 bytes, bytes 13 to 15
  // are poisoned too.
  XxxPoisonBytes(answer + size, std::size_t(block->pData + block->dwSize - (answer + size)));
  return answer;
}

// Keeps the rule that two free blocks never lie side by side, so one look at each neighbour is
// enough. A block of 48 between free ones of 32 and 64 becomes a single block of 144. The lower
// block's descriptor survives a merge; the others return to the pool, so the caller must not use
// the block's descriptor afterwards.
void CMemoryHeap::Release(SHeapBlock* block) {
  XxxPoisonBytes(block->pData, block->dwSize);
  block->bLead = 0;
  block->dwCounted = 0;
  block->pszFile = nullptr;
  block->iLine = 0;
  block->pTag = nullptr;
  SHeapBlock* prev = block->pPrev;
  SHeapBlock* next = block->pNext;
  bool prevFree = prev != nullptr && prev->bKind == SHeapBlock::kFree;
  bool nextFree = next != nullptr && next->bKind == SHeapBlock::kFree;
  if (prevFree) {
    IndexRemove(prev);
    prev->dwSize += block->dwSize;
    Unlink(block);
    if (nextFree) {
      IndexRemove(next);
      prev->dwSize += next->dwSize;
      Unlink(next);
    }
    IndexInsert(prev);
    return;
  }
  if (nextFree) {
    IndexRemove(next);
    block->dwSize += next->dwSize;
    Unlink(next);
  }
  block->bKind = SHeapBlock::kFree;
  IndexInsert(block);
}

// ---- CHeapMemoryControl --------------------------------------------------

CHeapMemoryControl* CHeapMemoryControl::Create() {
  void* block = XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(CHeapMemoryControl));
  return new (block) CHeapMemoryControl();
}

CHeapMemoryControl::CHeapMemoryControl() { m_Tag.SetName(nullptr, "", true); }

CHeapMemoryControl::~CHeapMemoryControl() {
  while (m_pFirstHeap != nullptr) {
    CMemoryHeap* next = m_pFirstHeap->m_pNext;
    // The whole system block goes back, so the marks set for single blocks are lifted first.
    XxxUnpoisonBytes(m_pFirstHeap->Data(), m_pFirstHeap->m_dwDataSize);
    m_pFirstHeap->~CMemoryHeap();
    XxxGlobalFree(m_pFirstHeap);
    m_pFirstHeap = next;
  }
  m_pLastHeap = nullptr;
  if (m_pPool != nullptr) {
    m_pPool->~CHeapBlockPool();
    XxxGlobalFree(m_pPool);
    m_pPool = nullptr;
  }
}

// Only the first call counts; later sizes are ignored. Alloc calls this with the core lock already
// held, so that lock must let the same thread in twice. If the first heap is refused, the pool
// remains and a later Alloc tries to add a heap itself.
void CHeapMemoryControl::Init(DWORD firstHeapSize, DWORD growthSize) {
  CXxxCoreLockGuard lock;
  if (m_pPool != nullptr) return;
  m_dwFirstHeapSize = firstHeapSize;
  m_dwGrowthSize = growthSize;
  void* block = XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(CHeapBlockPool));
  // A first heap of 0x3000000 bytes gives a first batch of 100663 descriptors, a growth of
  // 0x800000 later batches of 16777.
  m_pPool = new (block)
      CHeapBlockPool(firstHeapSize / kBytesPerRecord, growthSize / kBytesPerRecord);
  AddHeap(firstHeapSize);
}

const char* CHeapMemoryControl::GetClassName() { return "CMMMurlo2"; }

// Fits only a control that lives in a block from XxxGlobalAlloc, as Create makes it. Nothing may
// touch the object afterwards.
void CHeapMemoryControl::Release() {
  this->~CHeapMemoryControl();
  XxxGlobalFree(this);
}

CMemoryHeap* CHeapMemoryControl::AddHeap(DWORD dataSize) {
  dataSize &= ~DWORD(7);
  m_pPool->Reserve(kReserveRecords);
  // The zero fill is required: Serve does not clear memory that is handed out for the first time.
  void* block = XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, CMemoryHeap::HeaderSize() + dataSize);
  auto* heap = new (block) CMemoryHeap(this, m_pPool, dataSize);
  heap->Start();
  if (m_pLastHeap != nullptr)
    m_pLastHeap->m_pNext = heap;
  else
    m_pFirstHeap = heap;
  m_pLastHeap = heap;
  m_qwHeapSum += dataSize;
  m_Tag.OnHeapAdded(dataSize);
  return heap;
}

void* CHeapMemoryControl::Alloc(DWORD size, DWORD flags, const char* file, int line,
                                CMemoryTag* tag) {
  CXxxCoreLockGuard lock;
  if (tag == nullptr) tag = &g_MemoryTagUnknown;
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  if (m_pPool == nullptr) Init(0x3000000u, 0x800000u);
  // A request of 13 bytes counts as 16; one of 0 counts as 0 and still gets a block with a header.
  DWORD rounded = (size + 7) & ~DWORD(7);
  const DWORD lead = DWORD(XxxAllocLead(flags));
  // Comes before the counting, so that an exception from here leaves the tags and sums unchanged.
  m_pPool->Reserve(kReserveRecords);
  tag->OnAlloc(LONG(rounded));
  m_Tag.OnAlloc(LONG(rounded));
  m_qwRequestSum += rounded;
  for (CMemoryHeap* heap = m_pFirstHeap; heap != nullptr; heap = heap->m_pNext) {
    if (void* block = heap->Serve(size, rounded, lead, file, line, tag)) {
      tag->OnAllocDone(block, rounded);
      return block;
    }
  }
  m_Tag.OnAllocMiss(rounded);
  CMemoryHeap* heap = nullptr;
  try {
    ULONGLONG want = ULONGLONG(rounded) + 1000u;
    // A heap of that size must hold the block with its header and lead.
    if (want < HeapRoundUp16(ULONGLONG(lead) + XXX_CONTROL_HEADER_SIZE + rounded))
      want = HeapRoundUp16(ULONGLONG(lead) + XXX_CONTROL_HEADER_SIZE + rounded);
    // Small requests get a heap of the growth size; a larger one gets a heap to its own measure,
    // with at least enough room for Serve to succeed below.
    if (want < m_dwGrowthSize) want = m_dwGrowthSize;
    if (want > 0xFFFFFFF0u) throw CXxxException(XXX_E_OUTOFMEMORY);
    heap = AddHeap(DWORD(want));
  } catch (CXxxException&) {
    // No new heap: the system serves the request directly. Such a block goes
    // back to the system, never through this control, so it is not counted.
    tag->OnFree(LONG(rounded));
    m_Tag.OnFree(LONG(rounded));
    m_qwRequestSum -= rounded;
    return XxxGlobalAlloc(XXX_ALLOC_ZEROFILL | (flags & XXX_ALLOC_GUARDED), rounded);
  }
  void* block = heap->Serve(size, rounded, lead, file, line, tag);
  tag->OnAllocDone(block, rounded);
  return block;
}

void CHeapMemoryControl::Free(SXxxBlockHeader* header) {
  CXxxCoreLockGuard lock;
  std::uintptr_t word = XxxPeekOwnerWord(header);
  if (word == kFreedOwnerWord || word == 0) return;
  auto* block = reinterpret_cast<SHeapBlock*>(word);
  // A block given back twice is ignored.
  if (block->bKind != SHeapBlock::kUsed ||
      block->pData + block->bLead != reinterpret_cast<unsigned char*>(header))
    return;
  // Marks the header so that a second Free of the same pointer returns at the first check, as long
  // as the memory has not been handed out again.
  XxxPokeOwnerWord(header, kFreedOwnerWord);
  m_pPool->Reserve(kReserveRecords);
  LONG counted = LONG(block->dwCounted);
  if (block->pTag != nullptr) block->pTag->OnFree(counted);
  m_Tag.OnFree(counted);
  // Kept aside because the heap's Release clears the descriptor and may return it to the pool.
  CMemoryTag* tag = block->pTag;
  static_cast<CMemoryHeap*>(block->pList)->Release(block);
  if (tag != nullptr) tag->OnFreeDone(header + 1);
}

// The room behind the control header, which can exceed the request because whole blocks are
// rounded up to 16; the bytes beyond the request are poisoned all the same.
DWORD CHeapMemoryControl::BlockSize(void* block) {
  SHeapBlock* descriptor = GetDescriptor(block);
  return descriptor->dwSize - DWORD(XXX_CONTROL_HEADER_SIZE) - descriptor->bLead;
}

// Only for blocks carved from a heap: one that Alloc took straight from the system has no
// descriptor here.
SHeapBlock* CHeapMemoryControl::GetDescriptor(void* block) {
  auto* header = static_cast<SXxxBlockHeader*>(block) - 1;
  return reinterpret_cast<SHeapBlock*>(XxxPeekOwnerWord(header));
}

int CHeapMemoryControl::GetHeapCount() const {
  int n = 0;
  for (CMemoryHeap* heap = m_pFirstHeap; heap != nullptr; heap = heap->m_pNext) ++n;
  return n;
}

// A negative n matches no heap and gives 0 as well.
DWORD CHeapMemoryControl::GetHeapDataSize(int n) const {
  for (CMemoryHeap* heap = m_pFirstHeap; heap != nullptr; heap = heap->m_pNext)
    if (n-- == 0) return heap->m_dwDataSize;
  return 0;
}
