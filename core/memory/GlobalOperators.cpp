// The program-wide allocation operators. Plain allocations are system blocks
// with a control header; every deletion goes through XxxFree, which also takes
// back blocks of the tagged form. Every block is 16-byte aligned; the aligned
// forms take system blocks moved up to the boundary they ask for. The first
// allocations of the process are noted with their callers
// (core/memory/EarlyAllocations.h).
#include <execinfo.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/memory/EarlyAllocations.h"
#include "core/memory/MemoryControl.h"
#include "core/errors/XxxException.h"

namespace {

// How many allocations were noted; XXX_EARLY_ALLOCATIONS_COUNTED once the
// record is closed. The allocations of ours among them, and the first of
// those with their stacks.
constinit std::atomic<int> s_iEarlyNoted{0};
constinit std::atomic<int> s_iEarlyOurs{0};
constinit std::atomic<bool> s_bEarlyTaken{false};
constinit SXxxEarlyAllocation s_aEarlyAllocations[XXX_EARLY_ALLOCATIONS_KEPT] = {};

// Notes the allocation while the record is open: a load and a compare
// otherwise.
inline void NoteEarly(std::size_t size, void* caller) {
  if (s_iEarlyNoted.load(std::memory_order_relaxed) < XXX_EARLY_ALLOCATIONS_COUNTED)
    XxxNoteEarlyAllocation(size, caller);
}

void* PlainAlloc(std::size_t size) { return XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, size); }

void* PlainAllocNoThrow(std::size_t size) noexcept {
  try {
    return XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, size);
  } catch (...) {
    return nullptr;
  }
}

void* AlignedAlloc(std::size_t size, std::align_val_t alignment) {
  return XxxGlobalAllocAligned(size, static_cast<std::size_t>(alignment));
}

void* AlignedAllocNoThrow(std::size_t size, std::align_val_t alignment) noexcept {
  try {
    return XxxGlobalAllocAligned(size, static_cast<std::size_t>(alignment));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// The start and end of the executable's text, from the linker.
extern "C" const char __executable_start[];
extern "C" const char etext[];

bool XxxIsProgramCode(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  return at >= reinterpret_cast<std::uintptr_t>(__executable_start) && at < reinterpret_cast<std::uintptr_t>(etext);
}

void XxxNoteEarlyAllocation(std::size_t size, void* caller) {
  const int index = s_iEarlyNoted.fetch_add(1, std::memory_order_relaxed);
  if (index >= XXX_EARLY_ALLOCATIONS_COUNTED) {
    // Closed meanwhile (or counted to the end): the count stays at its mark.
    s_iEarlyNoted.store(XXX_EARLY_ALLOCATIONS_COUNTED, std::memory_order_relaxed);
    return;
  }
  if (!XxxIsProgramCode(caller)) return;
  const int ours = s_iEarlyOurs.fetch_add(1, std::memory_order_relaxed);
  if (ours >= XXX_EARLY_ALLOCATIONS_KEPT) return;
  SXxxEarlyAllocation& record = s_aEarlyAllocations[ours];
  record.size = size;
  record.caller = caller;
  // (glibc's walk allocates through malloc on its first call, never
  // through these operators.)
  record.frames = backtrace(record.stack, XXX_EARLY_ALLOCATION_FRAMES);
}

void XxxTakeEarlyAllocations(SXxxEarlyAllocations* record) {
  const int noted = s_iEarlyNoted.exchange(XXX_EARLY_ALLOCATIONS_COUNTED, std::memory_order_relaxed);
  const int ours = s_iEarlyOurs.exchange(0, std::memory_order_relaxed);
  const bool taken = s_bEarlyTaken.exchange(true, std::memory_order_relaxed);
  if (record == nullptr) return;
  record->total = taken ? 0 : noted;
  record->ours = ours;
  record->kept = ours < XXX_EARLY_ALLOCATIONS_KEPT ? ours : XXX_EARLY_ALLOCATIONS_KEPT;
  for (int i = 0; i < record->kept; ++i) record->allocations[i] = s_aEarlyAllocations[i];
}

void* operator new(std::size_t size) {
  NoteEarly(size, __builtin_return_address(0));
  return PlainAlloc(size);
}
void* operator new[](std::size_t size) {
  NoteEarly(size, __builtin_return_address(0));
  return PlainAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  NoteEarly(size, __builtin_return_address(0));
  return PlainAllocNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  NoteEarly(size, __builtin_return_address(0));
  return PlainAllocNoThrow(size);
}

void operator delete(void* block) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block) noexcept { XxxFree(block, FALSE); }
void operator delete(void* block, std::size_t) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, std::size_t) noexcept { XxxFree(block, FALSE); }
void operator delete(void* block, const std::nothrow_t&) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { XxxFree(block, FALSE); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  NoteEarly(size, __builtin_return_address(0));
  return AlignedAlloc(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  NoteEarly(size, __builtin_return_address(0));
  return AlignedAlloc(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  NoteEarly(size, __builtin_return_address(0));
  return AlignedAllocNoThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  NoteEarly(size, __builtin_return_address(0));
  return AlignedAllocNoThrow(size, alignment);
}

void operator delete(void* block, std::align_val_t) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, std::align_val_t) noexcept { XxxFree(block, FALSE); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { XxxFree(block, FALSE); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { XxxFree(block, FALSE); }

// Referenced from the memory controls, so that every program that links them
// also takes these operators, ahead of any a runtime library brings.
extern const int g_iXxxGlobalOperators;
const int g_iXxxGlobalOperators = 1;
