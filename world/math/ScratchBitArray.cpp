/*
 * Sets up zero-filled bit arrays in 32-bit words taken from a scratch mark or from the heap, and
 * records the source in fromScratch so that Free hands back heap words only. The two-dimensional
 * set-up stores its sizes and then runs the one-dimensional one on width × height bits.
 */
#include "world/math/ScratchBitArray.h"

#include <new>

#include "core/memory/MemoryControl.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/errors/XxxException.h"
#include "world/math/ScratchStack.h"

void CScratchBitArray::Init(LONG n, CScratchMark* mark) {
  if (n <= 0) return;
  const DWORD bytes = static_cast<DWORD>(WordCount(n)) * sizeof(DWORD);
  if (mark) {
    words = static_cast<DWORD*>(mark->Alloc(bytes));
    fromScratch = 1;
  } else {
    words = static_cast<DWORD*>(XxxContainerAlloc(bytes, XXX_ALLOC_ZEROFILL, __LINE__, false));
    fromScratch = 0;
  }
  bitCount = n;
}

void CScratchBitArray::Init2D(LONG w, LONG h, CScratchMark* mark) {
  if (w == 0 || h == 0) return;
  // A bit count that does not fit is refused rather than wrapped.
  const long long bits = static_cast<long long>(w) * h;
  if (w < 0 || h < 0 || bits > 0x7FFFFFFFLL) throw CXxxException(XXX_E_OUTOFMEMORY);
  width = w;
  height = h;
  Init(static_cast<LONG>(bits), mark);
}

CScratchBitArray* CScratchBitArray::Create2D(LONG w, LONG h, CScratchMark* mark) {
  // The record comes from the mark as well as its words, so neither may be used after the mark is
  // released.
  void* record = mark->Alloc(sizeof(CScratchBitArray));
  CScratchBitArray* array = new (record) CScratchBitArray();
  array->Init2D(w, h, mark);
  return array;
}

void CScratchBitArray::Free() {
  if (fromScratch == 0) XxxFree(words);
  words = nullptr;
}
