// The heap control: owns a few very large system blocks (heaps) and carves
// them into blocks of any size. Free blocks are found best-fit through a size
// index per heap; freed blocks merge with their free neighbours at once; the
// bookkeeping lives in descriptors kept apart from the data. Blocks are carved
// in multiples of 16 bytes from 16-byte aligned heaps; a guarded request gets
// 8 bytes in front of its control header so that its user data is aligned.
#pragma once

#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"

class CMemoryHeap;
class CHeapBlockPool;

// A descriptor of a heap block or of a node of a heap's free index.
struct SHeapBlock {
  enum : BYTE { kFree = 1, kUsed = 2, kIndexNode = 3 };

  SHeapBlock* pNext;  // address order within the heap's block list; pool free list
  SHeapBlock* pPrev;
  BYTE bKind;
  BYTE bRoot;         // set on the root node of a heap's free index
  BYTE bLead;         // a used block: bytes in front of its control header
  DWORD dwSize;       // a block: the whole block, its control header included
  unsigned char* pData;
  void* pList;        // the heap whose block list holds it
  void* pOwner;       // the pool it came from
  const char* pszFile;
  int iLine;
  DWORD dwCounted;    // a used block: the bytes counted in its tag (the rounded request)
  CMemoryTag* pTag;
  // The free-index entry.
  SHeapBlock* pIdxPrev;
  SHeapBlock* pIdxNext;
  SHeapBlock* pIdxParent;
  DWORD dwMinSize;
  DWORD dwMaxSize;
  DWORD dwChildren;   // index nodes only
  SHeapBlock* pIdxFirst;
  SHeapBlock* pIdxLast;
};

// Hands out zeroed descriptors from a free list, made in batches of one
// system block each.
class CHeapBlockPool {
 public:
  CHeapBlockPool(DWORD firstBatch, DWORD laterBatch);
  ~CHeapBlockPool();
  CHeapBlockPool(const CHeapBlockPool&) = delete;
  CHeapBlockPool& operator=(const CHeapBlockPool&) = delete;

  // Makes sure count descriptors can be taken without asking the system;
  // throws CXxxException 0x80048008 when the system refuses a batch.
  void Reserve(DWORD count);
  SHeapBlock* Take();
  void Give(SHeapBlock* record);

  DWORD GetRecordsTaken() const { return m_dwRecordsTaken; }
  std::size_t GetBytesTaken() const { return m_uBytesTaken; }
  DWORD GetBatchCount() const { return m_dwBatches; }

 private:
  struct SBatch {
    SBatch* pNext;
    DWORD dwCount;
    DWORD dwUsed;
  };
  bool AddBatch();

  DWORD m_dwFirstBatch;
  DWORD m_dwLaterBatch;
  SBatch* m_pBatches = nullptr;  // newest first
  SHeapBlock* m_pFree = nullptr;
  DWORD m_dwFreeCount = 0;
  DWORD m_dwRecordsTaken = 0;
  DWORD m_dwBatches = 0;
  std::size_t m_uBytesTaken = 0;
};

class CHeapMemoryControl final : public CMemoryControl {
 public:
  // A control in a zero-filled system block, as start-up makes it.
  static CHeapMemoryControl* Create();

  CHeapMemoryControl();
  ~CHeapMemoryControl();

  // Stores the sizes, creates the descriptor pool and the first heap.
  void Init(DWORD firstHeapSize, DWORD growthSize);

  const char* GetClassName() override;
  void Release() override;
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override;
  void Free(SXxxBlockHeader* header) override;
  DWORD BlockSize(void* block) override;

  int GetHeapCount() const;
  // The data size of heap n in order of creation, 0 when there is none.
  DWORD GetHeapDataSize(int n) const;
  // The descriptor of a block this control handed out.
  static SHeapBlock* GetDescriptor(void* block);
  CHeapBlockPool* GetPool() const { return m_pPool; }
  CMemoryTag& GetTag() { return m_Tag; }

  DWORD GetFirstHeapSize() const { return m_dwFirstHeapSize; }
  DWORD GetGrowthSize() const { return m_dwGrowthSize; }
  ULONGLONG GetRequestSum() const { return m_qwRequestSum; }
  ULONGLONG GetHeapSum() const { return m_qwHeapSum; }

 private:
  CMemoryHeap* AddHeap(DWORD dataSize);

  CMemoryTag m_Tag;
  CHeapBlockPool* m_pPool = nullptr;
  CMemoryHeap* m_pFirstHeap = nullptr;
  CMemoryHeap* m_pLastHeap = nullptr;
  DWORD m_dwFirstHeapSize = 0;
  DWORD m_dwGrowthSize = 0;
  ULONGLONG m_qwRequestSum = 0;
  ULONGLONG m_qwHeapSum = 0;
};
