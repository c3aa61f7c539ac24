/*
 * Counts a reference down and frees the data with the last one.
 */
#include "core/XxxSharedBuffer.h"

#include "core/MemoryControl.h"

void CXxxSharedBuffer::Release() {
  const LONG before = refCount;
  if (before > 0) --refCount;
  if (before <= 1) {
    XxxFree(data, TRUE);
    data = nullptr;
    size = 0;
  }
}
