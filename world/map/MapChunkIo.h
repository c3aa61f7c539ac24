// Small helpers of the map's chunk readers and writers: typed values written
// as leaves, leaves read over a default, and telling a nested block from a
// leaf after its header was read.
#pragma once

#include <cstring>

#include "files/ChunkArchive.h"

// After ReadChunkHeader: true when the item is a closed nested block (a leaf
// reports its size, a block reports 0 and leaves its body pending).
inline bool MapChunkIsBlock(CChunkArchive& ar, DWORD dwSize) { return dwSize == 0 && ar.GetPendingSize() != 0; }

// Reads at most sizeof(T) bytes of the pending leaf over the value; a shorter
// leaf changes only its first bytes, a longer one's rest is passed over.
template <typename T>
void MapChunkReadValue(CChunkArchive& ar, T& value) {
  BYTE bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  ar.ReadDataTo(bytes, sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
}

template <typename T>
void MapChunkWriteValue(CChunkArchive& ar, DWORD dwId, const T& value) {
  ar.WriteChunk(dwId, &value, sizeof(T));
}

// Visits the children of the block just entered until its end marker; the
// visitor gets (id, leaf size) and must consume or skip the item (what it
// leaves pending is skipped).
template <typename F>
void MapChunkForEachChild(CChunkArchive& ar, F&& visit) {
  DWORD size = 0;
  while (DWORD id = ar.ReadChunkHeader(&size)) {
    visit(id, size);
    ar.SkipChunk();
  }
}
