#include "core/containers/XxxSharedBuffer.h"

#include "core/memory/MemoryControl.h"

void CXxxSharedBuffer::Release() {
  const LONG before = refCount;
  if (before > 0) --refCount;
  if (before <= 1) {
    XxxFree(data, TRUE);
    data = nullptr;
    size = 0;
  }
}
