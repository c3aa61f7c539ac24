// Files, memory files and the archive that reads and writes them as a
// little-endian byte stream: the drag data of the tree lists and the
// clipboard blocks travel this way. A loading archive is outside data: every
// read is bounded by the bytes left in its file, and a block that ends early
// or a length larger than what is left raises CArchiveException before
// anything is allocated or read past the end.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/MfcString.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Types.h"

// Accepted for blocks handed between windows of this process.
inline constexpr UINT GMEM_SHARE = 0x2000u;
inline constexpr UINT GMEM_DDESHARE = GMEM_SHARE;

// Raised (by value) by an archive. m_cause tells why.
class CArchiveException {
 public:
  enum { none = 0, genericException = 1, readOnly = 2, endOfFile = 3, writeOnly = 4, badIndex = 5, badClass = 6,
         badSchema = 7 };
  explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr)
      : m_cause(cause), m_strFileName(fileName) {}
  int m_cause;
  CString m_strFileName;
};

// A file on disk through the platform's file layer (program paths with
// backslashes, resolved without regard to case). Read answers the bytes
// read (0 at the end); failures of Open answer FALSE.
class CFile {
 public:
  enum OpenFlags : UINT { modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002, modeCreate = 0x1000,
                          modeNoTruncate = 0x2000, shareDenyNone = 0x0040, typeBinary = 0x8000 };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual BOOL Open(LPCSTR fileName, UINT openFlags);
  virtual UINT Read(void* buffer, UINT count);
  // Writes every byte; FALSE (and nothing more) when the file refuses.
  virtual BOOL Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void Close();
  ULONGLONG SeekToBegin() { return Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

// A file in memory that grows by growBytes at a time (at least 1).
class CMemFile : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // Reads (and, with growBytes above 0, writes) the caller's buffer.
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override;

  BOOL Open(LPCSTR, UINT) override { return FALSE; }
  UINT Read(void* buffer, UINT count) override;
  BOOL Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  ULONGLONG GetLength() const override { return m_nFileSize; }
  void Close() override;
  void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
  // Hands the memory to the caller and empties the file.
  BYTE* Detach();

 protected:
  // The storage: a block of at least bytes, the old contents kept; false
  // when it cannot grow.
  virtual bool GrowTo(SIZE_T bytes);
  virtual void FreeStorage();

  BYTE* m_lpBuffer = nullptr;
  SIZE_T m_nBufferSize = 0;
  SIZE_T m_nFileSize = 0;
  SIZE_T m_nPosition = 0;
  UINT m_nGrowBytes = 1024;
  bool m_bOwned = true;
};

// A memory file in a global memory block (growing by 4,096 bytes unless
// told otherwise) that can be handed over as the block itself.
class CSharedFile : public CMemFile {
 public:
  explicit CSharedFile(UINT allocFlags = GMEM_MOVEABLE | GMEM_SHARE, UINT growBytes = 4096);
  ~CSharedFile() override;
  // Reads the caller's block (its whole GlobalSize); with allowGrow the
  // file writes it and may replace it.
  void SetHandle(HGLOBAL block, BOOL allowGrow = TRUE);
  // The block, cut to the bytes written; the file is empty afterwards.
  HGLOBAL Detach();

 protected:
  bool GrowTo(SIZE_T bytes) override;
  void FreeStorage() override;

 private:
  UINT m_nAllocFlags;
  HGLOBAL m_hBlock = nullptr;
};

// Reads or writes a file. Values are little-endian; a text is a length
// prefix and its 8-bit characters: one byte for a length below 0xFF; 0xFF
// and a 16-bit length below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length.
// On loading, 0xFF followed by 0xFFFE marks a text of 16-bit characters
// whose own length prefix follows; it is converted to Windows-1252 ('?'
// for a character outside it).
class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode, int bufferSize = 4096);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return m_nMode == load ? TRUE : FALSE; }
  BOOL IsStoring() const { return m_nMode == store ? TRUE : FALSE; }
  CFile* GetFile() const { return m_pFile; }
  // Writes what is buffered to the file.
  void Flush();
  void Close();

  // Copies exactly count bytes or raises endOfFile; answers count.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // The bytes of the file not read yet.
  ULONGLONG BytesLeft() const;

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(DWORD value);
  CArchive& operator<<(LONG value);
  CArchive& operator<<(SHORT value);
  CArchive& operator<<(char value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(const CString& text);
  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(LONG& value);
  CArchive& operator>>(SHORT& value);
  CArchive& operator>>(char& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(CString& text);

  // The length prefix alone, as the texts use it.
  void WriteStringLength(DWORD length);
  // Reads a prefix; *wide tells whether the 16-bit marker came first.
  DWORD ReadStringLength(bool* wide);

 private:
  void CheckLoading() const;
  void CheckStoring() const;
  template <typename T>
  void WriteValue(T value);
  template <typename T>
  T ReadValue();

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_buffer;
  std::size_t m_nBufferSize;
};
