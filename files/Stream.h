// The abstract byte stream under every file and archive of the program.
// Lengths, positions and sizes are signed 32-bit values.
#pragma once

#include "platform/win32/Win32Types.h"

class CStringBuffer;

// Stream modes.
inline constexpr int STREAM_CLOSED = 1;
inline constexpr int STREAM_READ = 2;
inline constexpr int STREAM_WRITE = 4;
inline constexpr int STREAM_READWRITE = 6;

// Seek origins.
inline constexpr int STREAM_SEEK_SET = 0;
inline constexpr int STREAM_SEEK_CUR = 1;
inline constexpr int STREAM_SEEK_END = 2;

class CStream {
 public:
  CStream() = default;
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;
  virtual ~CStream() = default;

  virtual void Open(int iMode) = 0;
  virtual void Close() = 0;
  virtual void Seek(int iOffset, int iOrigin) = 0;
  virtual int GetSize() = 0;
  virtual int Tell() = 0;
  virtual void Write(const void* pData, int iLength) = 0;
  // Reads exactly iLength bytes or throws.
  virtual void Read(void* pBuffer, int iLength) = 0;
  // Removes iLength bytes at the position, moving the rest down.
  virtual int Cut(int iLength) { return 0; }
  // Makes the current position the end of the data.
  virtual void Truncate() {}
  // Copies iLength bytes (-1: up to the end) from the position to pTarget.
  virtual void CopyTo(CStream* pTarget, int iLength) {}

  int GetMode() const { return m_iMode; }
  bool IsOpen() const { return m_iMode != STREAM_CLOSED; }

  void WriteByte(BYTE value) { Write(&value, 1); }
  BYTE ReadByte();
  DWORD ReadDword();
  void WriteDword(DWORD value);
  void Skip(int n) { Seek(n, STREAM_SEEK_CUR); }
  int GetRemaining() { return GetSize() - Tell(); }
  // Writes the text and its terminating zero byte.
  void WriteText(const char* pszText);
  // Reads bytes up to and excluding a zero byte and appends them to the
  // buffer; a text without its zero fails with the stream's read error.
  void ReadText(CStringBuffer& buffer);
  // Copies the whole stream into a file at the path, replacing it in one
  // step (on failure the old file stays as it was).
  void SaveToFile(const char* pszPath);

 protected:
  int m_iMode = STREAM_CLOSED;
};
