/*
 * Reads and writes bytes in sequence over a descriptor, a memory range or a shared blob. Each open
 * call first closes the previous target, then sets the direction and restarts the byte total. Read
 * and Write choose their target by the state left behind: a non-null cursor means memory, a
 * non-negative descriptor means a file.
 */
#include "core/XxxDataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {
// Transfers up to n bytes through read or write; answers how many went.
template <typename Op, typename Pointer>
DWORD TransferAll(Op op, int file, Pointer data, DWORD n) {
  DWORD done = 0;
  // A single call may move fewer bytes than asked, for example 60 of 100, so the rest is requested
  // again. End of file or an error ends the loop with a short count.
  while (done < n) {
    const ssize_t result = op(file, data + done, n - done);
    if (result <= 0) break;
    done += static_cast<DWORD>(result);
  }
  return done;
}
}  // namespace

bool CXxxDataFile::OpenWrite(const char* fileName, LONG mode) {
  Close();
  reading = false;
  writeMode = mode;
  total = 0;
  file = fileName != nullptr ? ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  return file >= 0;
}

bool CXxxDataFile::OpenRead(const char* fileName) {
  Close();
  reading = true;
  total = 0;
  file = fileName != nullptr ? ::open(fileName, O_RDONLY | O_CLOEXEC) : -1;
  return file >= 0;
}

void CXxxDataFile::OpenWriteBuffer(void* buffer, DWORD bufferSize, LONG mode) {
  Close();
  reading = false;
  writeMode = mode;
  total = 0;
  cursor = bufferStart = static_cast<BYTE*>(buffer);
  // With a null buffer there is no target: counting still works, but writing one byte or more
  // answers false.
  bufferEnd = buffer != nullptr ? bufferStart + bufferSize : nullptr;
}

void CXxxDataFile::OpenReadBuffer(const void* buffer, DWORD bufferSize) {
  Close();
  reading = true;
  total = 0;
  cursor = bufferStart = static_cast<BYTE*>(const_cast<void*>(buffer));
  bufferEnd = buffer != nullptr ? bufferStart + bufferSize : nullptr;
}

bool CXxxDataFile::OpenBlob(CXxxSharedBuffer* sharedBlob) {
  Close();
  reading = true;
  total = 0;
  if (sharedBlob == nullptr || sharedBlob->data == nullptr) return false;
  // No reference is added here, so the caller's own passes to this object and Close releases it.
  // When the call fails, the caller keeps it.
  blob = sharedBlob;
  cursor = bufferStart = static_cast<BYTE*>(blob->data);
  bufferEnd = bufferStart + (blob->size > 0 ? blob->size : 0);
  return true;
}

bool CXxxDataFile::Write(const void* source, DWORD n) {
  // Counts the requested bytes, even if the target takes fewer or none.
  total += static_cast<LONG>(n);
  if (writeMode == kCountOnly || n == 0) return true;
  bool complete = false;
  if (file >= 0) complete = TransferAll(::write, file, static_cast<const BYTE*>(source), n) == n;
  if (cursor != nullptr) {
    const DWORD room = static_cast<DWORD>(bufferEnd - cursor);
    // With 10 bytes of room, a write of 16 stores the first 10 and answers false.
    const DWORD taken = n < room ? n : room;
    std::memcpy(cursor, source, taken);
    cursor += taken;
    complete = taken == n;
  }
  return complete;
}

bool CXxxDataFile::Read(void* destination, DWORD n) {
  total += static_cast<LONG>(n);
  if (n == 0) return true;
  if (cursor != nullptr) {
    const DWORD left = static_cast<DWORD>(bufferEnd - cursor);
    const DWORD taken = n < left ? n : left;
    std::memcpy(destination, cursor, taken);
    // With 3 bytes left, a read of 8 copies 3, clears 5 and answers false, so the caller never
    // sees old memory content.
    std::memset(static_cast<BYTE*>(destination) + taken, 0, n - taken);
    cursor += taken;
    return taken == n;
  }
  const DWORD done = file >= 0 ? TransferAll(::read, file, static_cast<BYTE*>(destination), n) : 0;
  std::memset(static_cast<BYTE*>(destination) + done, 0, n - done);
  return done == n;
}

void CXxxDataFile::Close() {
  if (file >= 0) ::close(file);
  file = -1;
  if (blob != nullptr) blob->Release();
  blob = nullptr;
  // Buffers belong to the caller and are just forgotten. With all fields reset, closing again does
  // nothing.
  cursor = bufferStart = bufferEnd = nullptr;
}
