#include "core/objects/RiffChunks.h"

namespace {

DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

}  // namespace

DWORD SXxxRiffChunk::NextOffset() const {
  // Computed in 64 bits: a body that ends at 4 GiB - 1 still has a next
  // offset past it, never a wrapped one.
  const unsigned long long next = static_cast<unsigned long long>(dwOffset) + dwSize + (dwSize & 1u);
  return next > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(next);
}

bool XxxRiffIsForm(const BYTE* pData, DWORD dwSize, DWORD dwForm) {
  if (pData == nullptr || dwSize < XXX_RIFF_HEADER_SIZE) return false;
  return ReadLe32(pData) == XxxRiffId("RIFF") && ReadLe32(pData + 8) == dwForm;
}

bool XxxRiffReadChunk(const BYTE* pData, DWORD dwSize, DWORD dwOffset, SXxxRiffChunk* pChunk) {
  if (pData == nullptr || pChunk == nullptr || dwOffset > dwSize) return false;
  if (dwSize - dwOffset < XXX_RIFF_CHUNK_HEADER_SIZE) return false;
  const DWORD body = dwOffset + XXX_RIFF_CHUNK_HEADER_SIZE;
  const DWORD size = ReadLe32(pData + dwOffset + 4);
  if (size > dwSize - body) return false;
  pChunk->dwId = ReadLe32(pData + dwOffset);
  pChunk->dwOffset = body;
  pChunk->dwSize = size;
  return true;
}

bool XxxRiffFindChunk(const BYTE* pData, DWORD dwSize, DWORD dwOffset, DWORD dwId, SXxxRiffChunk* pChunk) {
  SXxxRiffChunk chunk;
  // Each step moves on by at least the 8 header bytes, so the walk ends.
  while (XxxRiffReadChunk(pData, dwSize, dwOffset, &chunk)) {
    if (chunk.dwId == dwId) {
      *pChunk = chunk;
      return true;
    }
    dwOffset = chunk.NextOffset();
  }
  return false;
}
