/*
 * Moves bytes in order between the caller and one target, and packs structs of differing classes
 * into a single block. Each Open method first calls Close, then sets the direction, zeroes the
 * total and installs either a descriptor or a cursor window. Write and Read pick their path by
 * which of the two is present, and Close gives back whatever is held. The array part keeps its
 * elements contiguous and finds the next one by adding the current one's GetSize.
 */
#include "core/objects/XxxDataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/FileArchive.h"
#include "platform/win32/Win32Files.h"

namespace {
// Transfers up to n bytes through read or write; answers how many went.
template <typename Op, typename Pointer>
DWORD TransferAll(Op op, int file, Pointer data, DWORD n) {
  DWORD done = 0;
  while (done < n) {
    // One call may move fewer bytes than asked, so the loop resumes behind what has gone. With n =
    // 10 and a first result of 6, the second call asks for 4 bytes at data + 6.
    const ssize_t result = op(file, data + done, n - done);
    // Zero (end of file on reading) and an error both end the loop; the caller sees them as a
    // count below n.
    if (result <= 0) break;
    done += static_cast<DWORD>(result);
  }
  return done;
}

// Opens a program path ("Game Data\SyncRand.dat") as every file of the
// program is opened: backslashes become slashes and each component is found
// without regard to case.
int OpenProgramPath(const char* fileName, int flags) {
  // The -1 is the same value that marks a closed file, so the open methods answer false and Close
  // has no descriptor to close.
  if (fileName == nullptr || fileName[0] == 0) return -1;
  std::string host;
  XxxResolvePath(fileName, &host);
  return ::open(host.c_str(), flags | O_CLOEXEC, 0644);
}
}  // namespace

bool CXxxDataFile::OpenWrite(const char* fileName, LONG mode) {
  Close();
  reading = false;
  writeMode = mode;
  total = 0;
  file = OpenProgramPath(fileName, O_WRONLY | O_CREAT | O_TRUNC);
  return file >= 0;
}

bool CXxxDataFile::OpenRead(const char* fileName) {
  Close();
  reading = true;
  total = 0;
  file = OpenProgramPath(fileName, O_RDONLY);
  if (file >= 0) posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
  return file >= 0;
}

void CXxxDataFile::OpenWriteBuffer(void* buffer, DWORD bufferSize, LONG mode) {
  Close();
  reading = false;
  writeMode = mode;
  total = 0;
  cursor = bufferStart = static_cast<BYTE*>(buffer);
  // A null buffer leaves the cursor null too, so a Write of one or more bytes finds no target and
  // fails, unless the mode only counts.
  bufferEnd = buffer != nullptr ? bufferStart + bufferSize : nullptr;
}

void CXxxDataFile::OpenNewBuffer(DWORD n) {
  Close();
  // The block is this data file's until TakeBuffer or Close.
  void* block = XxxAlloc(n, XXX_ALLOC_ZEROFILL, __FILE__, 77, g_pMemoryControl, nullptr);
  reading = false;
  writeMode = kWrite;
  total = 0;
  cursor = bufferStart = static_cast<BYTE*>(block);
  bufferEnd = bufferStart + n;
  ownedBuffer = bufferStart;
}

BYTE* CXxxDataFile::TakeBuffer() {
  BYTE* buffer = ownedBuffer;
  // Only the duty to free passes to the caller. The cursor and the bounds stay, which is why
  // writing can go on until Close.
  ownedBuffer = nullptr;
  return buffer;
}

void CXxxDataFile::OpenReadBuffer(const void* buffer, DWORD bufferSize) {
  Close();
  reading = true;
  total = 0;
  cursor = bufferStart = static_cast<BYTE*>(const_cast<void*>(buffer));
  bufferEnd = buffer != nullptr ? bufferStart + bufferSize : nullptr;
}

void CXxxDataFile::AttachBlob(CXxxSharedBuffer* sharedBlob) {
  // The reference is taken over as it is, with no count added; Close releases it. A negative size
  // is treated as 0 and gives an empty window.
  blob = sharedBlob;
  cursor = bufferStart = static_cast<BYTE*>(blob->data);
  bufferEnd = bufferStart + (blob->size > 0 ? blob->size : 0);
}

bool CXxxDataFile::OpenBlob(CXxxSharedBuffer* sharedBlob) {
  Close();
  reading = true;
  total = 0;
  // The blob is not attached in this case, so its reference stays with the caller.
  if (sharedBlob == nullptr || sharedBlob->data == nullptr) return false;
  AttachBlob(sharedBlob);
  return true;
}

bool CXxxDataFile::OpenResource(CFileArchive* archive, const char* path) {
  Close();
  reading = true;
  total = 0;
  if (archive == nullptr || path == nullptr) return false;
  DWORD size = 0;
  void* bytes = nullptr;
  try {
    bytes = archive->ReadFile(path, &size);
  } catch (CXxxCException&) {
    return false;
  }
  if (bytes == nullptr) return false;
  // The blob keeps its size in a signed LONG, where a larger value would turn negative. The bytes
  // are not attached yet, so they are freed here and not by Close.
  if (size > 0x7FFFFFFFu) {
    XxxFree(bytes);
    return false;
  }
  resource.data = bytes;
  resource.size = static_cast<LONG>(size);
  // This single reference is the one that Close gives up through blob, which points at the member
  // itself.
  resource.refCount = 1;
  AttachBlob(&resource);
  return true;
}

bool CXxxDataFile::Write(const void* source, DWORD n) {
  // The total grows by the bytes asked for, before any are moved, so it also counts those that did
  // not fit. In counting mode this is the whole effect, and source is not touched.
  total += static_cast<LONG>(n);
  if (writeMode == kCountOnly || n == 0) return true;
  bool complete = false;
  if (file >= 0) complete = TransferAll(::write, file, static_cast<const BYTE*>(source), n) == n;
  if (cursor != nullptr) {
    const DWORD room = static_cast<DWORD>(bufferEnd - cursor);
    // What fits is still written on an overrun: with room for 3 and n = 5, three bytes are copied,
    // the cursor stops at the end and the answer is false.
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
    // The caller's memory is defined even after a short read. With 5 bytes left and n = 8, five
    // are copied, three are zeroed and the answer is false.
    std::memset(static_cast<BYTE*>(destination) + taken, 0, n - taken);
    cursor += taken;
    return taken == n;
  }
  const DWORD done = file >= 0 ? TransferAll(::read, file, static_cast<BYTE*>(destination), n) : 0;
  std::memset(static_cast<BYTE*>(destination) + done, 0, n - done);
  return done == n;
}

// Resetting each handle after its release makes a second Close harmless, which matters because the
// open methods and the destructor call it too. The total is left alone and can still be read
// afterwards.
void CXxxDataFile::Close() {
  if (file >= 0) ::close(file);
  file = -1;
  if (blob != nullptr) blob->Release();
  blob = nullptr;
  if (ownedBuffer != nullptr) XxxFree(ownedBuffer);
  ownedBuffer = nullptr;
  cursor = bufferStart = bufferEnd = nullptr;
}

_VDArray* _VDArray::Create(const _VirtualStruct* const* elements, int count) {
  unsigned long long bytes = 0;
  for (int i = 0; i < count; ++i) {
    if (elements[i] != nullptr) bytes += elements[i]->GetSize();
  }
  // The sum is kept in 64 bits so that it can be compared before narrowing. Header and elements
  // together may reach 0x7FFFFFFF bytes, which leaves 2147483623 for the elements.
  if (bytes > 0x7FFFFFFFull - kHeaderSize) throw CXxxException(XXX_E_OUTOFMEMORY);
  void* block = XxxStructAlloc(kHeaderSize + static_cast<std::size_t>(bytes), __LINE__);
  auto* array = new (block) _VDArray(0);
  // Each copy counts as soon as it stands, so that a failing copy leaves an
  // array that destroys exactly what was built.
  try {
    for (int i = 0; i < count; ++i) {
      if (elements[i] == nullptr) continue;
      // elementBytes is both the size so far and the offset of the next copy. Elements of 16 and
      // 40 bytes land at block offsets 24 and 40 and leave it at 56.
      array->elementBytes += elements[i]->CopyTo(array->Elements() + array->elementBytes);
    }
  } catch (...) {
    array->Delete();
    throw;
  }
  return array;
}

_VDArray::~_VDArray() {
  for (_VirtualStruct* element = GetFirst(); element != nullptr;) {
    // The successor must be found first, since GetNext asks the element for its size through a
    // virtual call, which needs a living object.
    _VirtualStruct* next = GetNext(element);
    element->~_VirtualStruct();
    element = next;
  }
}

DWORD _VDArray::CopyTo(void* destination) const {
  // The copy starts empty and grows with each element, so at any moment its header covers only
  // finished elements. Clone's error path relies on this.
  auto* copy = new (destination) _VDArray(0);
  for (const _VirtualStruct* element = GetFirst(); element != nullptr; element = GetNext(element)) {
    copy->elementBytes += element->CopyTo(copy->Elements() + copy->elementBytes);
  }
  return GetSize();
}

_VirtualStruct* _VDArray::Clone() const {
  void* block = XxxStructAlloc(GetSize(), __LINE__);
  try {
    CopyTo(block);
  } catch (...) {
    // The header stands before any element is copied; it destroys the
    // copies made so far and frees the block.
    static_cast<_VDArray*>(block)->Delete();
    throw;
  }
  return static_cast<_VDArray*>(block);
}

_VirtualStruct* _VDArray::GetFirst() const {
  // The cast takes the _VirtualStruct part to lie at the very start of an element.
  return elementBytes > 0 ? reinterpret_cast<_VirtualStruct*>(Elements()) : nullptr;
}

_VirtualStruct* _VDArray::GetNext(const _VirtualStruct* element) const {
  if (element == nullptr) return nullptr;
  const DWORD size = element->GetSize();
  // The step is right only if GetSize equals the distance CopyTo advanced when the array was
  // built; a class must keep the two equal.
  const BYTE* next = reinterpret_cast<const BYTE*>(element) + size;
  // A size of 0 would walk in place for ever: it ends the walk.
  if (size == 0 || next >= Elements() + elementBytes) return nullptr;
  return reinterpret_cast<_VirtualStruct*>(const_cast<BYTE*>(next));
}

int _VDArray::GetCount() const {
  int count = 0;
  // The count is not stored, so each call walks the whole array.
  for (const _VirtualStruct* element = GetFirst(); element != nullptr; element = GetNext(element)) ++count;
  return count;
}
