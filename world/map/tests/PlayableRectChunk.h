// A hand-made map block: the create record of a width x height map and its
// playable rectangle as the file stores it (in cells), read back through
// the map reader. The game's build keeps the rectangle in half cells, the
// editor's in cells; both test programs read the same bytes.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"

inline std::vector<BYTE> PlayableRectMapBlock(LONG width, LONG height, const LONG (&rect)[4]) {
  CMemoryStream stream;
  stream.OpenWrite(0x100, 0x100);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  ar.BeginBlock(kMapChunk);
  BYTE record[48] = {};
  std::memcpy(record, &width, 4);
  std::memcpy(record + 4, &height, 4);
  record[12] = 16;
  ar.WriteChunk(kMapChunkCreate, record, sizeof(record));
  ar.BeginBlock(kMapChunkPlayableRect);
  for (int i = 0; i < 4; ++i) MapChunkWriteValue(ar, static_cast<DWORD>(10 * (i + 1)), rect[i]);
  ar.EndBlock();
  ar.EndBlock();
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// The reader's code for the block; the map it made in *out.
inline DWORD ReadPlayableRectMap(const std::vector<BYTE>& bytes, SMapChainOwner* owner, std::unique_ptr<CMap>* out) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  CMap* map = nullptr;
  DWORD code = XXX_OK;
  try {
    DWORD size = 0;
    if (ar.ReadHeader() || ar.ReadChunkHeader(&size) != kMapChunk) code = XXX_E_BADFORMAT;
    else code = TryReadMapChunk(ar, owner, &map);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  ar.SetStream(nullptr);
  out->reset(map);
  return code;
}
