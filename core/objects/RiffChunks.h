// A bounds-checked walk over the chunks of a RIFF file image in memory:
// "RIFF", a 32-bit little-endian size and a four-character form type, then
// chunks of a four-character identifier, a 32-bit little-endian body size
// and the body; a body of odd size is followed by one pad byte. Every chunk
// found lies wholly inside the image. The size in the RIFF header is not
// trusted: the walk is bounded by the image alone.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr DWORD XXX_RIFF_HEADER_SIZE = 12;
inline constexpr DWORD XXX_RIFF_CHUNK_HEADER_SIZE = 8;

struct SXxxRiffChunk {
  DWORD dwId = 0;      // the identifier's four bytes, the first in the low byte
  DWORD dwOffset = 0;  // where the body starts in the image
  DWORD dwSize = 0;    // the body's size without the pad byte
  // Where the next chunk's header starts (behind the pad byte of an odd
  // body); may be past the end of the image when the pad byte is missing.
  DWORD NextOffset() const;
};

// The identifier "abcd" as SXxxRiffChunk::dwId holds it.
constexpr DWORD XxxRiffId(const char (&id)[5]) {
  return static_cast<DWORD>(static_cast<unsigned char>(id[0])) |
         static_cast<DWORD>(static_cast<unsigned char>(id[1])) << 8 |
         static_cast<DWORD>(static_cast<unsigned char>(id[2])) << 16 |
         static_cast<DWORD>(static_cast<unsigned char>(id[3])) << 24;
}

// True when the image begins with a RIFF header of the given form type; the
// first chunk's header is then at XXX_RIFF_HEADER_SIZE.
bool XxxRiffIsForm(const BYTE* pData, DWORD dwSize, DWORD dwForm);
// Reads the chunk whose header starts at dwOffset. False when the header or
// the body would run past the end of the image (nothing is written then).
bool XxxRiffReadChunk(const BYTE* pData, DWORD dwSize, DWORD dwOffset, SXxxRiffChunk* pChunk);
// Finds the first chunk with identifier dwId from the header at dwOffset on,
// skipping other chunks with their pad bytes. False when the walk reaches
// the end of the image first or meets a chunk that runs past it.
bool XxxRiffFindChunk(const BYTE* pData, DWORD dwSize, DWORD dwOffset, DWORD dwId, SXxxRiffChunk* pChunk);
