// A shared blob of bytes handed out by the file archive.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxSharedBuffer {
 public:
  // The count goes down by one; at 1 or less before, the data is freed.
  void Release();

  void* reserved = nullptr;
  void* data = nullptr;
  LONG size = 0;
  LONG refCount = 0;
};
