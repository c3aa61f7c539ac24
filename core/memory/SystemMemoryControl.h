// The system-direct control: every block is its own system block with a
// 4-word header (size, tag, owner, 0). The block control uses it for large
// blocks on machines with little physical memory. A guarded request's header
// starts 8 bytes into its system block, so that the user data behind the guard
// words is 16-byte aligned; the system block begins at the 16-byte boundary
// at or below the header.
#pragma once

#include "core/memory/MemoryControl.h"
#include "core/system/Stopwatch.h"

class CSystemMemoryControl final : public CMemoryControl {
 public:
  // The header in front of a block: the requested size and the tag, then the
  // control header.
  struct SHeader {
    std::uintptr_t uSize;
    CMemoryTag* pTag;
    SXxxBlockHeader control;
  };

  // A control in a system block, timing with the calling thread's stopwatches.
  static CSystemMemoryControl* Create();
  // The control that g_pSystemMemoryControl holds, made on first use.
  static CSystemMemoryControl* Get();

  CSystemMemoryControl();

  void Release() override;
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override;
  void Free(SXxxBlockHeader* header) override;
  DWORD BlockSize(void* block) override;

  LONG GetLiveBlocks() const { return m_iLiveBlocks; }

  LONG m_iLiveBlocks = 0;
  CXxxStopwatch m_AllocStopwatch;
  CXxxStopwatch m_FreeStopwatch;
};
