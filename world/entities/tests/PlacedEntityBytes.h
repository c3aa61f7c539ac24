// Placed-entity streams written by hand from the chunk
// archive's layout (not by its writer): a data chunk with a 1-byte id and
// size, a block with a 1-byte id and the 4-byte size of everything after it
// up to and including its end marker.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace placed_bytes {

using Bytes = std::vector<BYTE>;

inline Bytes Data(BYTE id, DWORD value) {
  return {0x00, id, 4, static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

inline Bytes Block(BYTE id, std::initializer_list<Bytes> items) {
  Bytes body;
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  body.push_back(0x02);
  const DWORD size = static_cast<DWORD>(body.size());
  Bytes out{0x31, id, static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), static_cast<BYTE>(size >> 16),
            static_cast<BYTE>(size >> 24)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The archive's magic and version, the items and the top level's end.
inline Bytes Archive(std::initializer_list<Bytes> items) {
  Bytes out{0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
  for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
  out.push_back(0x02);
  return out;
}

inline Bytes Byte(BYTE id, BYTE value) { return {0x00, id, 1, value}; }

// One entity record of the placed-entity stream: block 20 holding the
// creation block 10 with the type's unique id (leaf 10) and the stored id
// (block 20: leaf 10 its kind byte, leaf 30 its number).
inline Bytes Entry(DWORD uniqueId, BYTE kind = 1, DWORD number = 1) {
  return Block(20, {Block(10, {Data(10, uniqueId), Block(20, {Byte(10, kind), Data(30, number)})})});
}

}  // namespace placed_bytes
