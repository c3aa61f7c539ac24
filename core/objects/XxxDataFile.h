// The sequential binary reader and writer of the core: over a file, a memory
// buffer or a shared blob, or counting bytes only.
#pragma once

#include "core/objects/VirtualStruct.h"
#include "core/containers/XxxSharedBuffer.h"
#include "platform/win32/Win32Types.h"

class CFileArchive;

class CXxxDataFile {
 public:
  static constexpr LONG kCountOnly = 1;
  static constexpr LONG kWrite = 2;

  CXxxDataFile() = default;
  CXxxDataFile(const CXxxDataFile&) = delete;
  CXxxDataFile& operator=(const CXxxDataFile&) = delete;
  ~CXxxDataFile() { Close(); }

  // Creates the file anew; answers whether it is open. Both take program
  // paths: backslashes, and any case in each component ("GAME DATA\a.DAT"
  // opens "Game Data/A.dat").
  bool OpenWrite(const char* fileName, LONG writeMode);
  bool OpenRead(const char* fileName);
  // Writing into the caller's buffer of size bytes.
  void OpenWriteBuffer(void* buffer, DWORD bufferSize, LONG writeMode);
  // Writing into a new zero-filled block of n bytes from the default memory
  // control. The block belongs to this data file: Close frees it unless
  // TakeBuffer has handed it on. Throws CXxxException 0x80048008 when the
  // block cannot be had.
  void OpenNewBuffer(DWORD n);
  // The block of OpenNewBuffer for the caller to keep (XxxFree gives it
  // back); null when there is none. Writing into it may go on until Close.
  BYTE* TakeBuffer();
  // Reading from the caller's buffer of size bytes.
  void OpenReadBuffer(const void* buffer, DWORD bufferSize);
  // Reading from a shared blob (its reference is released by Close).
  bool OpenBlob(CXxxSharedBuffer* sharedBlob);
  // Reading the entry path of a file archive, held as a blob of this data
  // file until Close. False (nothing to read) when the archive has no such
  // entry, the entry is empty or reading it fails.
  bool OpenResource(CFileArchive* archive, const char* path);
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

 private:
  void AttachBlob(CXxxSharedBuffer* sharedBlob);

  // The blob of OpenResource.
  CXxxSharedBuffer resource;
  // The block of OpenNewBuffer while this data file owns it.
  BYTE* ownedBuffer = nullptr;
};

// A persistent array of persistent structs of any classes, in one block: a
// fixed header, then the elements one after another, each as long as its
// GetSize says.
class _VDArray : public _VirtualStruct {
 public:
  static constexpr DWORD kVersion = 1002;
  static constexpr DWORD kHeaderSize = 24;

  // A new array in a block of the default memory control with copies of
  // count elements (null elements are skipped). Throws CXxxException
  // 0x80048008 when the block cannot be had or the bytes overflow.
  static _VDArray* Create(const _VirtualStruct* const* elements, int count);

  _VDArray(const _VDArray&) = delete;
  _VDArray& operator=(const _VDArray&) = delete;
  // Destroys every element.
  ~_VDArray() override;

  // The header and copies of every element.
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override { return kHeaderSize + elementBytes; }
  const char* GetClassName() const override { return "_VDArray"; }
  _VirtualStruct* Clone() const override;
  DWORD GetVersion() const override { return kVersion; }
  // The name is not among the registered class names: no registration.
  CVirtualClassType* GetClassType() const override { return XxxFindVirtualClassType("_VDArray"); }

  DWORD GetElementBytes() const { return elementBytes; }
  // The first element, null for an empty array.
  _VirtualStruct* GetFirst() const;
  // The element behind element, null after the last one.
  _VirtualStruct* GetNext(const _VirtualStruct* element) const;
  int GetCount() const;

 private:
  explicit _VDArray(DWORD bytes) : elementBytes(bytes) {}
  BYTE* Elements() const { return reinterpret_cast<BYTE*>(const_cast<_VDArray*>(this)) + kHeaderSize; }

  DWORD elementBytes;
};
static_assert(sizeof(_VDArray) <= _VDArray::kHeaderSize);
