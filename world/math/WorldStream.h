// A small byte stream for the saved forms of the world-grid values: one
// direction chosen by the mode (1 writes into a new buffer, 2 appends, every
// other mode reads), values written and read field by field, little-endian.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Types.h"

class CWorldStream {
 public:
  // Mode 1 or 2 writes, any other mode reads from the given bytes.
  explicit CWorldStream(int mode);
  CWorldStream(int mode, const BYTE* data, std::size_t size);

  bool IsWriting() const { return m_Mode == 1 || m_Mode == 2; }
  int GetMode() const { return m_Mode; }
  void Write(const void* data, std::size_t n);
  // Copies n bytes out; throws CXxxException 0x80048005 when fewer remain
  // (after copying what is there).
  void Read(void* data, std::size_t n);
  const std::vector<BYTE>& GetBuffer() const { return m_Buffer; }
  std::size_t GetPosition() const { return m_Cursor; }
  // Bytes not yet read (0 for a writing stream).
  std::size_t GetRemaining() const { return IsWriting() ? 0 : m_Buffer.size() - m_Cursor; }

  // One value in the stream's direction.
  void SerializeU8(BYTE& value);
  void SerializeI8(signed char& value);
  void SerializeU16(WORD& value);
  void SerializeI16(SHORT& value);
  void SerializeU32(DWORD& value);
  void SerializeFloat(float& value);
  // n bytes without meaning: zeros when writing, skipped when reading.
  void SerializePadding(std::size_t n);
  // Reading: when the next bytes are the tag, passes over them and answers
  // true; otherwise leaves the position as it is (false, also for a
  // writing stream).
  bool TakeTag(const BYTE* tag, std::size_t n);

 private:
  int m_Mode;
  std::vector<BYTE> m_Buffer;
  std::size_t m_Cursor = 0;
};
