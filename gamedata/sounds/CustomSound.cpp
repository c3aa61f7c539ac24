// The header check of custom sound data.
#include "gamedata/sounds/CustomSound.h"

#include "core/objects/RiffChunks.h"

namespace {

// Joins single bytes, so the address needs no alignment: 22 56 00 00 in hex gives 0x5622, which is
// 22050. The casts come before the shifts because a top byte of 0x80 or more would not fit a
// signed int.
DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

// Writes to pFormat only after every check has passed, so a failed call leaves it as it was.
bool ReadWaveFormat(const BYTE* pData, DWORD dwSize, SWaveFormat* pFormat) {
  if (pFormat == nullptr || !XxxRiffIsForm(pData, dwSize, XxxRiffId("WAVE"))) return false;
  SXxxRiffChunk chunk;
  if (!XxxRiffFindChunk(pData, dwSize, XXX_RIFF_HEADER_SIZE, XxxRiffId("fmt "), &chunk)) return false;
  // The last field read here is the two bytes at offset 14, which end at 16. Longer chunks are
  // accepted and their extra bytes ignored.
  if (chunk.dwSize < 16) return false;
  const BYTE* body = pData + chunk.dwOffset;
  pFormat->wFormatTag = ReadLe16(body);
  pFormat->wChannels = ReadLe16(body + 2);
  pFormat->dwSamplesPerSec = ReadLe32(body + 4);
  pFormat->wBitsPerSample = ReadLe16(body + 14);
  return true;
}

bool ReadOggVorbisFormat(const BYTE* pData, DWORD dwSize, SWaveFormat* pFormat) {
  // The page header: capture pattern, version, header type, granule
  // position (8), serial number, sequence number, checksum, segment count.
  constexpr DWORD kPageHeader = 27;
  constexpr DWORD kIdentification = 16;  // type, "vorbis", version, channels, rate
  if (pFormat == nullptr || pData == nullptr || dwSize < kPageHeader) return false;
  if (pData[0] != 'O' || pData[1] != 'g' || pData[2] != 'g' || pData[3] != 'S' || pData[4] != 0) return false;
  if ((pData[5] & 0x02) == 0) return false;
  const DWORD segments = pData[26];
  // Cannot wrap, since dwSize is at least kPageHeader here; the same holds for dwSize - body
  // below.
  if (dwSize - kPageHeader < segments) return false;
  // The first packet's length: its lacing values up to one below 255.
  DWORD packet = 0;
  // Lacing values 255, 45 give a packet of 300 bytes; a single 30 ends the sum at once.
  for (DWORD i = 0; i < segments; ++i) {
    packet += pData[kPageHeader + i];
    if (pData[kPageHeader + i] < 255) break;
  }
  const DWORD body = kPageHeader + segments;
  if (packet < kIdentification || dwSize - body < kIdentification) return false;
  const BYTE* id = pData + body;
  if (id[0] != 1 || id[1] != 'v' || id[2] != 'o' || id[3] != 'r' || id[4] != 'b' || id[5] != 'i' || id[6] != 's')
    return false;
  if (ReadLe32(id + 7) != 0) return false;
  pFormat->wFormatTag = 0;
  pFormat->wChannels = id[11];
  pFormat->dwSamplesPerSec = ReadLe32(id + 12);
  pFormat->wBitsPerSample = 16;
  return true;
}

bool IsAcceptedCustomSound(const BYTE* pData, DWORD dwSize) {
  SWaveFormat format;
  if (!ReadWaveFormat(pData, dwSize, &format) && !ReadOggVorbisFormat(pData, dwSize, &format)) return false;
  if (format.wBitsPerSample != 16) return false;
  // Rate and channels count as a pair: 22050 with two channels or 44100 with one is refused.
  return (format.dwSamplesPerSec == 22050 && format.wChannels == 1) ||
         (format.dwSamplesPerSec == 44100 && format.wChannels == 2);
}
