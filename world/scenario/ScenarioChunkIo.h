// Small helpers of the scenario's chunk readers and writers: text leaves
// with their terminating zero and GUIDs stored as text.
#pragma once

#include <cstring>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/Stream.h"

// Text leaves keep their terminating zero.
inline void WriteTextLeaf(CChunkArchive& ar, DWORD id, const char* text) {
  ar.WriteChunk(id, text, static_cast<DWORD>(std::strlen(text)) + 1);
}

inline void WriteGuidLeaf(CChunkArchive& ar, DWORD id, const GUID& guid) {
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(guid, text, sizeof(text));
  WriteTextLeaf(ar, id, text);
}

// At most 68 bytes of GUID text are read (the rest of the leaf is passed
// over); text that does not read as a GUID gives the zero GUID.
inline void ReadGuidLeaf(CChunkArchive& ar, GUID* guid) {
  char text[69] = {};
  ar.ReadDataTo(text, 68);
  XxxParseGuid(guid, text);
}

// The pending bytes of the leaf just announced; a size that runs past the
// stream's end is refused before anything is allocated for it.
inline std::vector<BYTE> ReadLeafBytes(CChunkArchive& ar) {
  const DWORD size = ar.GetPendingSize();
  if (size > static_cast<DWORD>(ar.GetStream()->GetRemaining())) throw CVrnException(XXX_E_BADFORMAT);
  std::vector<BYTE> bytes(size);
  if (size != 0) ar.ReadData(bytes.data());
  return bytes;
}

// A leaf of 4-byte values (a trailing part of a value is passed over).
inline std::vector<DWORD> ReadIdLeaf(CChunkArchive& ar) {
  const std::vector<BYTE> bytes = ReadLeafBytes(ar);
  std::vector<DWORD> ids(bytes.size() / 4);
  if (!ids.empty()) std::memcpy(ids.data(), bytes.data(), ids.size() * 4);
  return ids;
}
