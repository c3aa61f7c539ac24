// Engine objects come from the default memory control: classes that derive
// from this allocate with new and delete through it (new throws
// CXxxException 0x80048008 when no memory is left).
#pragma once

#include <cstddef>

struct SW3Allocated {
  static void* operator new(std::size_t size);
  static void operator delete(void* block);
};
