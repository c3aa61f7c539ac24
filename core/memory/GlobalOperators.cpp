// The program-wide allocation operators. Plain allocations are system blocks
// with a control header; every deletion goes through XxxFree, which also takes
// back blocks of the tagged form. Every block is 16-byte aligned; the aligned
// forms take system blocks moved up to the boundary they ask for.
#include <cstddef>
#include <new>

#include "core/memory/MemoryControl.h"
#include "core/errors/XxxException.h"

namespace {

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

void* operator new(std::size_t size) { return PlainAlloc(size); }
void* operator new[](std::size_t size) { return PlainAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return PlainAllocNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return PlainAllocNoThrow(size); }

void operator delete(void* block) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block) noexcept { XxxFree(block, FALSE); }
void operator delete(void* block, std::size_t) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, std::size_t) noexcept { XxxFree(block, FALSE); }
void operator delete(void* block, const std::nothrow_t&) noexcept { XxxFree(block, FALSE); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { XxxFree(block, FALSE); }

void* operator new(std::size_t size, std::align_val_t alignment) { return AlignedAlloc(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AlignedAlloc(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AlignedAllocNoThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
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
