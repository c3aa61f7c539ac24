/*
 * Hands out blocks of the C heap as global memory handles and records the movable ones by address
 * under one mutex. Allocation adds to the record and freeing removes from it, so size and bounds
 * queries answer from the record without touching the block. Fixed blocks are unknown to those
 * queries. The machine's memory status is read separately through sysconf.
 */
#include "platform/win32/Win32Memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/win32/Win32Error.h"

namespace {
std::atomic<PFN_GLOBALALLOC_REFUSE> g_pfnRefuse{nullptr};

// The program's global operator new allocates through GlobalAlloc, so the
// record of movable blocks allocates with malloc and lives in static
// storage: nothing here may come back to GlobalAlloc.
template <typename T>
struct SMallocAllocator {
  using value_type = T;
  SMallocAllocator() = default;
  template <typename U>
  SMallocAllocator(const SMallocAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* memory = std::malloc(count * sizeof(T));
    if (memory == nullptr) std::abort();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) { std::free(memory); }
  template <typename U>
  bool operator==(const SMallocAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const SMallocAllocator<U>&) const { return false; }
};

// The live movable blocks by address, with their sizes.
struct SGlobalBlocks {
  std::mutex lock;
  std::map<const BYTE*, SIZE_T, std::less<const BYTE*>, SMallocAllocator<std::pair<const BYTE* const, SIZE_T>>> sizes;
};

SGlobalBlocks& GlobalBlocks() {
  alignas(SGlobalBlocks) static unsigned char storage[sizeof(SGlobalBlocks)];
  // Placement new takes no memory, and no destructor runs at exit, so blocks freed by late static
  // destructors still find a live mutex and map.
  static SGlobalBlocks* blocks = new (storage) SGlobalBlocks;  // lives until the process ends
  return *blocks;
}
}  // namespace

void GlobalAllocSetRefusalHook(PFN_GLOBALALLOC_REFUSE hook) { g_pfnRefuse.store(hook); }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // One load serves both the test and the call, so a hook removed in between cannot become a null
  // call.
  PFN_GLOBALALLOC_REFUSE refuse = g_pfnRefuse.load(std::memory_order_relaxed);
  if (refuse != nullptr && refuse(bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bytes == 0) bytes = 1;
  void* block = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & GMEM_MOVEABLE) != 0) {
    SGlobalBlocks& blocks = GlobalBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    blocks.sizes[static_cast<const BYTE*>(block)] = bytes;
  }
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block != nullptr) {
    SGlobalBlocks& blocks = GlobalBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    // The entry goes before the memory does: after free another thread could get the same address
    // and record it, and a late erase would drop that new entry.
    blocks.sizes.erase(static_cast<const BYTE*>(block));
  }
  std::free(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  SGlobalBlocks& blocks = GlobalBlocks();
  std::lock_guard<std::mutex> guard(blocks.lock);
  auto it = blocks.sizes.find(static_cast<const BYTE*>(block));
  return it != blocks.sizes.end() ? it->second : 0;
}

bool XxxGlobalBlockBounds(const void* address, const BYTE** start, SIZE_T* size) {
  const auto* at = static_cast<const BYTE*>(address);
  SGlobalBlocks& blocks = GlobalBlocks();
  std::lock_guard<std::mutex> guard(blocks.lock);
  // Finds the first block that starts beyond the address, so only the one before it can hold the
  // address. For a block at 0x1000 of 0x20 bytes, 0x101F is inside and 0x1020 is not.
  auto it = blocks.sizes.upper_bound(at);
  if (it == blocks.sizes.begin()) return false;
  --it;
  if (at >= it->first + it->second) return false;
  *start = it->first;
  *size = it->second;
  return true;
}

LPVOID GlobalLock(HGLOBAL block) { return block; }

BOOL GlobalUnlock(HGLOBAL) {
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long pages = sysconf(_SC_PHYS_PAGES);
  long avail = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // Clears everything after dwLength, which the caller set; ullAvailExtendedVirtual is not
  // assigned below and stays 0.
  std::memset(&status->dwMemoryLoad, 0, sizeof(MEMORYSTATUSEX) - sizeof(DWORD));
  ULONGLONG total = pages > 0 && pageSize > 0 ? ULONGLONG(pages) * ULONGLONG(pageSize) : 0;
  ULONGLONG free = avail > 0 && pageSize > 0 ? ULONGLONG(avail) * ULONGLONG(pageSize) : 0;
  status->ullTotalPhys = total;
  status->ullAvailPhys = free;
  // With 16 GiB in total and 4 GiB available this is 100 - 25 = 75; an unknown total gives 0
  // instead of a division by zero.
  status->dwMemoryLoad = total != 0 ? DWORD(100 - (free * 100) / total) : 0;
  status->ullTotalPageFile = total;
  status->ullAvailPageFile = free;
  status->ullTotalVirtual = 0x7FFFFFFFFFFFull;
  status->ullAvailVirtual = 0x7FFFFFFFFFFFull;
  return TRUE;
}
