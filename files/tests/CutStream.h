// The first bytes of a buffer, cut after cut, for the tests that try every
// truncation of a stream: one copy of the bytes for all the cuts instead of
// a new buffer for each, with the bytes past the cut poisoned, so that
// AddressSanitizer reports a read past the cut as it would for a buffer
// holding only those bytes.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Types.h"

class CCutStream {
 public:
  explicit CCutStream(const std::vector<BYTE>& bytes) : m_Bytes(bytes) {}
  CCutStream(const CCutStream&) = delete;
  CCutStream& operator=(const CCutStream&) = delete;
  ~CCutStream() { ASAN_UNPOISON_MEMORY_REGION(m_Bytes.data(), m_Bytes.size()); }
  // The stream's first cut bytes (at most its size); the pointer stays
  // valid until the next cut.
  BYTE* Cut(std::size_t cut) {
    if (cut > m_Bytes.size()) cut = m_Bytes.size();
    ASAN_UNPOISON_MEMORY_REGION(m_Bytes.data(), m_Bytes.size());
    ASAN_POISON_MEMORY_REGION(m_Bytes.data() + cut, m_Bytes.size() - cut);
    return m_Bytes.data();
  }
  std::size_t Size() const { return m_Bytes.size(); }

 private:
  std::vector<BYTE> m_Bytes;
};
