#include "gamedata/tables/NameKey.h"

#include <cstring>

namespace {

// The table of the reflected CRC-32 polynomial 0xEDB88320.
struct SCrcTable {
  DWORD values[256];
  constexpr SCrcTable() : values() {
    for (DWORD i = 0; i < 256; ++i) {
      DWORD c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      values[i] = c;
    }
  }
};

constexpr SCrcTable kCrcTable;

}  // namespace

SNameKey SNameKey::Compute(const char* pszText, int iLength) {
  SNameKey key;
  if (pszText == nullptr) return key;
  for (int i = 0; i < iLength; ++i) {
    unsigned char byte = static_cast<unsigned char>(pszText[i]);
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
    // The character counts as a signed byte in the sums, but the table is
    // always indexed with its unsigned value: names from scenarios and
    // other players may hold any byte.
    const DWORD value = static_cast<DWORD>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
    key.dwFirst = key.dwFirst * 31u + value;
    key.dwSecond = (key.dwSecond ^ static_cast<DWORD>(i + 1)) * 3u + kCrcTable.values[byte] + value;
  }
  return key;
}

SNameKey ResourceNameKey(const char* pszName, int iLength) { return SNameKey::Compute(pszName, iLength); }

SNameKey ResourceNameKey(const char* pszName) {
  if (pszName == nullptr) return SNameKey();
  return SNameKey::Compute(pszName, static_cast<int>(std::strlen(pszName)));
}
