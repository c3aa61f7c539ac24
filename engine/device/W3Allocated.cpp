/*
 * Routes new and delete of deriving classes to XxxAlloc, asking for zero-filled memory, and
 * XxxFree.
 */
#include "engine/device/W3Allocated.h"

#include "core/memory/MemoryControl.h"

void* SW3Allocated::operator new(std::size_t size) {
  return XxxAlloc(static_cast<DWORD>(size), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr);
}

void SW3Allocated::operator delete(void* block) { XxxFree(block); }
