// A text owned by an AI object: its buffer comes from the owning computer
// player's memory and is replaced by a larger one only when a longer text
// is set; an empty or null text clears it.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CAIPlayer;
class CXxxMemStream;

class CAIString {
 public:
  // The longest text a save may hold, its zero included.
  static constexpr DWORD kMaxSavedBytes = 256;

  explicit CAIString(CAIPlayer* owner = nullptr) : m_pOwner(owner) {}
  // A copy with a buffer of its own, from the same owner's memory.
  CAIString(const CAIString& other);
  CAIString& operator=(const CAIString& other);
  ~CAIString() { Clear(); }

  void SetOwner(CAIPlayer* owner) { m_pOwner = owner; }
  CAIPlayer* GetOwner() const { return m_pOwner; }
  // Null and "" clear the text.
  void Set(const char* text);
  // Sets the printf-style text (cut at 1,023 characters).
  [[gnu::format(printf, 2, 3)]] void SetFormat(const char* format, ...);
  void Clear();
  // "" for no text.
  const char* GetText() const { return m_pszBuffer != nullptr ? m_pszBuffer : ""; }
  DWORD GetLength() const { return m_dwLength; }
  DWORD GetCapacity() const { return m_dwCapacity; }
  bool IsEmpty() const { return m_dwLength == 0; }

  // A 32-bit length with the terminating zero, then the bytes and the zero.
  // Reading refuses a length outside 1..256, past the bytes left, or bytes
  // whose last is not zero, with XXX_E_BADFORMAT (0x80048005 for too few
  // bytes); the text is left as it was.
  void Serialize(CXxxMemStream& stream);

 private:
  CAIPlayer* m_pOwner;
  char* m_pszBuffer = nullptr;
  DWORD m_dwLength = 0;
  DWORD m_dwCapacity = 0;
};
