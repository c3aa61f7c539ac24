#include "files/FileMemory.h"

#include "core/memory/MemoryControl.h"
#include "core/errors/XxxException.h"

namespace {
// The allocation site of the file layer in the memory figures.
constexpr int kFileAllocLine = 2105;
constexpr DWORD kZeroFill = 64;
}  // namespace

void* XxxFileAlloc(size_t size, const char* tag) {
  if (size > 0x7FFFFFFFu) throw CVrnMemoryException();
  CMemoryTag* memoryTag = g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag(tag, nullptr, false) : nullptr;
  return XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), kZeroFill, "", kFileAllocLine, nullptr, memoryTag);
}

void XxxFileFree(void* block) {
  if (block != nullptr) XxxFree(block);
}
