// The header check of custom sound data.
#include "gamedata/sounds/CustomSound.h"

#include "core/objects/RiffChunks.h"

namespace {

DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

bool ReadWaveFormat(const BYTE* pData, DWORD dwSize, SWaveFormat* pFormat) {
  if (pFormat == nullptr || !XxxRiffIsForm(pData, dwSize, XxxRiffId("WAVE"))) return false;
  SXxxRiffChunk chunk;
  if (!XxxRiffFindChunk(pData, dwSize, XXX_RIFF_HEADER_SIZE, XxxRiffId("fmt "), &chunk)) return false;
  if (chunk.dwSize < 16) return false;
  const BYTE* body = pData + chunk.dwOffset;
  pFormat->wFormatTag = ReadLe16(body);
  pFormat->wChannels = ReadLe16(body + 2);
  pFormat->dwSamplesPerSec = ReadLe32(body + 4);
  pFormat->wBitsPerSample = ReadLe16(body + 14);
  return true;
}

bool IsAcceptedCustomSound(const BYTE* pData, DWORD dwSize) {
  SWaveFormat format;
  if (!ReadWaveFormat(pData, dwSize, &format)) return false;
  if (format.wBitsPerSample != 16) return false;
  return (format.dwSamplesPerSec == 22050 && format.wChannels == 1) ||
         (format.dwSamplesPerSec == 44100 && format.wChannels == 2);
}
