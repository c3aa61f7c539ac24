/*
 * Hands out memory from one block by moving a top pointer, and keeps usage counts beside it. A
 * mark saves the top when it is built and puts it back when released, which ends the life of every
 * block taken since; nested marks therefore have to be released innermost first.
 */
#include "world/math/ScratchStack.h"

#include <cstring>

#include "core/memory/MemoryControl.h"
#include "core/errors/XxxException.h"

CScratchStack g_MemStack;

void CScratchStack::Create(DWORD newSize) {
  Destroy();
  // A system block, zero-filled; throws 0x80048008 when refused.
  start = static_cast<BYTE*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, newSize));
  top = start;
  size = newSize;
  highWater = allocations = outstanding = outstandingPeak = bytesAllocated = 0;
  owner = nullptr;
}

void CScratchStack::Destroy() {
  XxxGlobalFree(start);
  start = top = nullptr;
  size = 0;
  owner = nullptr;
}

void* CScratchStack::Alloc(DWORD n) {
  const std::size_t used = static_cast<std::size_t>(top - start);
  // Comparing n with the room left, rather than used + n with the size, keeps a very large n from
  // wrapping past the test.
  if (!start || n > size - used) throw CXxxException(XXX_E_OUTOFMEMORY);
  BYTE* block = top;
  top += n;
  const DWORD inUse = static_cast<DWORD>(top - start);
  if (inUse > highWater) highWater = inUse;
  ++allocations;
  ++outstanding;
  if (outstanding > outstandingPeak) outstandingPeak = outstanding;
  bytesAllocated += n;
  return block;
}

void* CScratchStack::AllocZeroed(DWORD n) {
  void* block = Alloc(n);
  if (n != 0) std::memset(block, 0, n);
  return block;
}

void CScratchStack::FreeTop(DWORD blockSize, DWORD count) {
  const std::size_t bytes = static_cast<std::size_t>(blockSize) * count;
  const std::size_t used = static_cast<std::size_t>(top - start);
  // Never below the start of the block.
  top -= bytes < used ? bytes : used;
  outstanding -= count < outstanding ? count : outstanding;
}

CScratchMark::CScratchMark(bool release, CScratchStack* stack)
    : m_pStack(stack ? stack : &g_MemStack), m_bRelease(release), m_pSavedTop(m_pStack->top) {}

void CScratchMark::Release() {
  if (m_pStack->owner == this) m_pStack->owner = nullptr;
  if (m_bReleased) return;
  m_bReleased = true;
  // The top is only ever lowered here: if it already lies at or below the saved one, raising it
  // would bring back memory already given up.
  if (m_bRelease && m_pStack->top > m_pSavedTop) {
    m_pStack->top = m_pSavedTop;
    if (m_pStack->outstanding > 0) --m_pStack->outstanding;
  }
}

void* CScratchMark::Lock() {
  m_pStack->owner = this;
  return m_pStack->top;
}

// Ends the ownership taken by Lock before allocating. Unlike Alloc on a mark, the bytes are not
// zeroed.
void* CScratchMark::AllocUnlocked(DWORD n) {
  m_pStack->owner = nullptr;
  return m_pStack->Alloc(n);
}

void CScratchMark::Unlock() { m_pStack->owner = nullptr; }
