// Chunk archives written by hand from the archive's layout (not by its
// writer), for the tests of the scenario's blocks: a data chunk is the
// header byte 0x00, a 1-byte id, a 1-byte size and the payload; a block is
// 0x31, a 1-byte id, the 4-byte size of everything up to and including its
// end marker 0x02; an archive is the magic CF 70 FE ED, version 1, the items
// and the top level's end marker.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace scenario_bytes {

using ChunkBytes = std::vector<BYTE>;

inline ChunkBytes ChunkLeaf(BYTE id, const void* data, BYTE size) {
  ChunkBytes out{0x00, id, size};
  const BYTE* p = static_cast<const BYTE*>(data);
  out.insert(out.end(), p, p + size);
  return out;
}

inline ChunkBytes ChunkLeaf(BYTE id, std::initializer_list<BYTE> payload) {
  return ChunkLeaf(id, payload.begin(), static_cast<BYTE>(payload.size()));
}

template <typename T>
ChunkBytes ChunkValue(BYTE id, T value) {
  return ChunkLeaf(id, &value, sizeof(T));
}

// A text with its terminating zero.
inline ChunkBytes ChunkText(BYTE id, const char* text) {
  return ChunkLeaf(id, text, static_cast<BYTE>(std::strlen(text) + 1));
}

// A block of the items; more items can follow them before the end marker.
inline ChunkBytes ChunkBlockOf(BYTE id, const std::vector<ChunkBytes>& items) {
  ChunkBytes body;
  for (const ChunkBytes& item : items) body.insert(body.end(), item.begin(), item.end());
  body.push_back(0x02);
  const DWORD size = static_cast<DWORD>(body.size());
  ChunkBytes out{0x31, id, static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), static_cast<BYTE>(size >> 16),
                 static_cast<BYTE>(size >> 24)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline ChunkBytes ChunkBlock(BYTE id, std::initializer_list<ChunkBytes> items) {
  return ChunkBlockOf(id, std::vector<ChunkBytes>(items));
}

inline ChunkBytes ChunkStream(const std::vector<ChunkBytes>& items) {
  ChunkBytes out{0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
  for (const ChunkBytes& item : items) out.insert(out.end(), item.begin(), item.end());
  out.push_back(0x02);
  return out;
}

}  // namespace scenario_bytes
