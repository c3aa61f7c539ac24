// The 64-bit key of a resource file name. The resource root, the archive
// index and the crash package find their entries by this key instead of by
// the name text; letters A to Z are folded to lower case, so look-ups are
// case-insensitive for ASCII names.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

struct SNameKey {
  DWORD dwFirst = 0;                // times-31 hash of the lower-cased name
  DWORD dwSecond = 0xA4D6CF31u;     // hash mixed with the character positions

  // Sets both halves from the first iLength characters of pszText (which
  // need not end with a zero; nothing is read for a length of 0 or less).
  static SNameKey Compute(const char* pszText, int iLength);

  bool operator==(const SNameKey& other) const {
    return dwFirst == other.dwFirst && dwSecond == other.dwSecond;
  }
  bool operator!=(const SNameKey& other) const { return !(*this == other); }
};

// The key of a resource name (the same as SNameKey::Compute).
SNameKey ResourceNameKey(const char* pszName, int iLength);
// The key of a zero-terminated name; the empty key for null.
SNameKey ResourceNameKey(const char* pszName);

// Hash and equality of the key-indexed maps.
struct SNameKeyTraits {
  static std::uint32_t Hash(const SNameKey& key) { return key.dwFirst ^ key.dwSecond; }
  static bool Equal(const SNameKey& a, const SNameKey& b) { return a == b; }
};
