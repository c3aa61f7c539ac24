/*
 * Keeps a text in a buffer of its own, allocated through the owner. Copying, formatting and
 * loading all end in Set, the one place that writes the text, so the length, capacity and closing
 * zero are kept in step there. Clear gives the buffer back and also serves the destructor.
 */
#include "ai/army/AIString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/objects/AIChainElement.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

CAIString::CAIString(const CAIString& other) : m_pOwner(other.m_pOwner) { Set(other.GetText()); }

// The target keeps its own owner; only the text is taken over.
CAIString& CAIString::operator=(const CAIString& other) {
  if (this != &other) Set(other.GetText());
  return *this;
}

void CAIString::Set(const char* text) {
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length == 0) {
    Clear();
    return;
  }
  if (length + 1 > m_dwCapacity) {
    // Allocated first: a failed allocation leaves the old text.
    char* buffer = static_cast<char*>(AIAllocObject(m_pOwner, length + 1, "CAIString"));
    if (m_pszBuffer != nullptr) AIFreeObject(m_pszBuffer);
    m_pszBuffer = buffer;
    m_dwCapacity = static_cast<DWORD>(length + 1);
  }
  // Moves rather than copies, since the text may be a part of this very buffer.
  std::memmove(m_pszBuffer, text, length);
  m_pszBuffer[length] = '\0';
  m_dwLength = static_cast<DWORD>(length);
}

void CAIString::SetFormat(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // An empty result or a formatting error clears the text.
  Set(n > 0 ? text : nullptr);
}

void CAIString::Clear() {
  if (m_pszBuffer != nullptr) AIFreeObject(m_pszBuffer);
  m_pszBuffer = nullptr;
  m_dwLength = 0;
  m_dwCapacity = 0;
}

void CAIString::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // A longer text is saved cut, so that it reads back.
    const DWORD length = m_dwLength < kMaxSavedBytes ? m_dwLength : kMaxSavedBytes - 1;
    // At most 256: a text of 300 characters is saved as 255 and the zero.
    const DWORD bytes = length + 1;
    const BYTE size[4] = {static_cast<BYTE>(bytes), static_cast<BYTE>(bytes >> 8), static_cast<BYTE>(bytes >> 16),
                          static_cast<BYTE>(bytes >> 24)};
    stream.Write(size, 4);
    if (length != 0) stream.Write(m_pszBuffer, length);
    const BYTE zero = 0;
    stream.Write(&zero, 1);
    return;
  }
  BYTE size[4];
  stream.Read(size, 4);
  const DWORD bytes = static_cast<DWORD>(size[0]) | static_cast<DWORD>(size[1]) << 8 |
                      static_cast<DWORD>(size[2]) << 16 | static_cast<DWORD>(size[3]) << 24;
  // Checked before reading, because the array below holds just 256 bytes.
  if (bytes == 0 || bytes > kMaxSavedBytes || bytes > stream.GetRemaining()) throw CXxxException(XXX_E_BADFORMAT);
  char text[kMaxSavedBytes];
  stream.Read(text, bytes);
  if (text[bytes - 1] != '\0') throw CXxxException(XXX_E_BADFORMAT);
  // Reached only after every check, so a refused load changes nothing.
  Set(text);
}
