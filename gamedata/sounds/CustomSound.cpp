// The header check of custom sound data.
#include "gamedata/sounds/CustomSound.h"

#include <cstring>

namespace {

DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

bool ReadWaveFormat(const BYTE* pData, DWORD dwSize, SWaveFormat* pFormat) {
  if (pData == nullptr || pFormat == nullptr || dwSize < 12) return false;
  if (std::memcmp(pData, "RIFF", 4) != 0 || std::memcmp(pData + 8, "WAVE", 4) != 0) return false;
  DWORD pos = 12;
  while (dwSize - pos >= 8) {
    const BYTE* chunk = pData + pos;
    const DWORD chunkSize = ReadLe32(chunk + 4);
    pos += 8;
    if (chunkSize > dwSize - pos) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return false;
      const BYTE* body = pData + pos;
      pFormat->wFormatTag = ReadLe16(body);
      pFormat->wChannels = ReadLe16(body + 2);
      pFormat->dwSamplesPerSec = ReadLe32(body + 4);
      pFormat->wBitsPerSample = ReadLe16(body + 14);
      return true;
    }
    // Chunks are padded to an even size.
    const DWORD padded = chunkSize + (chunkSize & 1);
    if (padded > dwSize - pos) return false;
    pos += padded;
  }
  return false;
}

bool IsAcceptedCustomSound(const BYTE* pData, DWORD dwSize) {
  SWaveFormat format;
  if (!ReadWaveFormat(pData, dwSize, &format)) return false;
  if (format.wBitsPerSample != 16) return false;
  return (format.dwSamplesPerSec == 22050 && format.wChannels == 1) ||
         (format.dwSamplesPerSec == 44100 && format.wChannels == 2);
}
