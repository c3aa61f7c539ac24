// The sequential binary reader and writer of the core: over a file, a memory
// buffer or a shared blob, or counting bytes only.
#pragma once

#include "core/XxxSharedBuffer.h"
#include "platform/win32/Win32Types.h"

class CXxxDataFile {
 public:
  static constexpr LONG kCountOnly = 1;
  static constexpr LONG kWrite = 2;

  CXxxDataFile() = default;
  CXxxDataFile(const CXxxDataFile&) = delete;
  CXxxDataFile& operator=(const CXxxDataFile&) = delete;
  ~CXxxDataFile() { Close(); }

  // Creates the file anew; answers whether it is open.
  bool OpenWrite(const char* fileName, LONG writeMode);
  bool OpenRead(const char* fileName);
  // Writing into the caller's buffer of size bytes.
  void OpenWriteBuffer(void* buffer, DWORD bufferSize, LONG writeMode);
  // Reading from the caller's buffer of size bytes.
  void OpenReadBuffer(const void* buffer, DWORD bufferSize);
  // Reading from a shared blob (its reference is released by Close).
  bool OpenBlob(CXxxSharedBuffer* sharedBlob);
  // Total += n; the bytes go to the file or the buffer. False when they could
  // not all be written (short write, buffer end, no target).
  bool Write(const void* source, DWORD n);
  // Total += n; false when fewer than n bytes could be read. Reads never pass
  // the end of a buffer or blob; a short read zero-fills the rest.
  bool Read(void* destination, DWORD n);
  bool Transfer(void* data, DWORD n) { return reading ? Read(data, n) : Write(data, n); }
  void Close();

  bool reading = false;
  int file = -1;
  LONG total = 0;
  LONG writeMode = kWrite;
  BYTE* cursor = nullptr;
  BYTE* bufferStart = nullptr;
  BYTE* bufferEnd = nullptr;
  CXxxSharedBuffer* blob = nullptr;
};
