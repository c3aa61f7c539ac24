// The byte stream over memory that every save and load of the program runs
// on. The mode tells a serialisation routine whether to write or to read.
#pragma once

#include <cstddef>

#include "core/containers/XxxDArrayBase.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream {
 public:
  // Modes 1 and 2 save, modes 0 and 3 load.
  static constexpr DWORD kModeRead = 0;        // read into existing objects
  static constexpr DWORD kModeWrite = 1;       // write new
  static constexpr DWORD kModeAppend = 2;      // append
  static constexpr DWORD kModeReadCreate = 3;  // read and create the objects

  // A stream with no buffer and no array.
  CXxxMemStream();
  // Attach (mode, array, user) on a fresh stream.
  CXxxMemStream(DWORD mode, CXxxDArrayBase* array, DWORD_PTR user = 0);
  CXxxMemStream(const CXxxMemStream&) = delete;
  CXxxMemStream& operator=(const CXxxMemStream&) = delete;
  ~CXxxMemStream();

  // Uses buffer (the caller's; never grown or freed) or, when buffer is null
  // and size is not 0, a new buffer of size bytes that the stream owns.
  void Open(DWORD mode, DWORD size, void* buffer, DWORD_PTR user = 0);
  void OpenBlock(DWORD mode, const CXxxMemBlock& block, DWORD_PTR user = 0);
  // Attaches a byte array. Mode 1 empties it first; mode 2 writes behind its
  // count. The saving modes grow the array as needed.
  void Attach(DWORD mode, CXxxDArrayBase* array, DWORD_PTR user = 0);
  // Frees an owned buffer; an external or attached stream keeps its memory.
  void Close();
  void Rewind();

  // Every read throws CXxxException 0x80048005 when fewer bytes remain than
  // asked, after taking what there is.
  void Read(void* destination, DWORD n);
  const BYTE* ReadPointer(DWORD n);
  const char* ReadString();
  void Skip(DWORD n);
  void EnsureReadable(DWORD n);

  // Writes throw 0x80048004 when the stream cannot make room (a caller's or
  // an owned fixed buffer, or no buffer at all).
  void Write(const void* source, DWORD n);
  void WriteString(const char* text);
  void EnsureWritable(DWORD n);

  DWORD GetMode() const { return mode; }
  bool IsSaving() const { return mode == kModeWrite || mode == kModeAppend; }
  bool IsLoading() const { return !IsSaving(); }
  DWORD_PTR GetUser() const { return user; }
  // Bytes between the cursor and the end of the window.
  DWORD GetRemaining() const { return static_cast<DWORD>(end - cursor); }
  // Bytes between the start of the window and the cursor.
  DWORD GetPosition() const { return static_cast<DWORD>(cursor - base); }
  const BYTE* GetBase() const { return base; }
  CXxxDArrayBase* GetArray() const { return array; }

  DWORD mode;
  DWORD size;
  BYTE* cursor;
  BYTE* end;
  BYTE* base;
  bool external;
  CXxxDArrayBase* array;
  DWORD_PTR user;

 private:
  bool OwnsBuffer() const { return !external && array == nullptr && base != nullptr; }
  void FreeOwned();
  // Makes room for n bytes behind the cursor or throws 0x80048004.
  void MakeRoom(DWORD n);
  // Takes min(n, remaining) bytes; answers whether all n were there.
  bool Advance(DWORD n);
  void CountWritten();
};

// The two small routines that read and write one 32-bit value in the
// machine's (little-endian) byte order.
DWORD XxxReadDword(CXxxMemStream& stream);
void XxxWriteDword(CXxxMemStream& stream, DWORD value);
// A float as the 32-bit word of its bits.
float XxxReadFloat(CXxxMemStream& stream);
void XxxWriteFloat(CXxxMemStream& stream, float value);
