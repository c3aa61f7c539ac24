// The terrain chunk of the map block: a palette of terrain ids, most used
// first, then per vertex (x outer, y inner) a code byte naming the palette
// entries of its two lists and a weight byte for every entry but the last
// of each list.
#include <algorithm>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/MapChunk.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainShared.h"

namespace {

constexpr std::size_t kChunkPaletteMax = 255;
constexpr std::size_t kChunkFirstCapacity = 64 * 1024;

// The payload buffer: 64 KB at first, growing by half when it is too small.
struct STerrainChunkBuffer {
  std::vector<BYTE> bytes;
  std::size_t used = 0;
  STerrainChunkBuffer() : bytes(kChunkFirstCapacity) {}
  void Put(BYTE b) {
    if (used == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2);
    bytes[used++] = b;
  }
};

// The reader's cursor over the payload; reading past its end is a format
// error.
struct STerrainChunkCursor {
  const BYTE* data;
  std::size_t size;
  std::size_t at = 0;
  BYTE Next() {
    if (at >= size) throw CVrnException(XXX_E_BADFORMAT);
    return data[at++];
  }
};

// The terrains a record names for one list, in the record's order; an
// entry whose terrain is unknown is kept as a null terrain so that its
// weight byte is still read.
struct SChunkNamed {
  const STerrain* a[8];
  int n = 0;
};

// Reads the weight bytes of one list (one for every named entry but the
// last, whose weight is 255 minus the sum of the others) and adds the known
// terrains with them.
void ChunkReadList(TerrainLayerList& list, const SChunkNamed& named, STerrainChunkCursor& cursor) {
  BYTE sum = 0;
  for (int i = 0; i < named.n; ++i) {
    BYTE b;
    if (i + 1 == named.n) {
      b = static_cast<BYTE>(255 - sum);
    } else {
      b = cursor.Next();
      sum = static_cast<BYTE>(sum + b);
    }
    if (named.a[i] != nullptr) list.Add(named.a[i], static_cast<float>(b) / 255.0f);
  }
}

// The entries of a list that the record names.
struct SChunkPicks {
  int a[kTerrainListCapacity];
  int n = 0;
  void Add(int i) { a[n++] = i; }
};

void ChunkWriteWeights(const TerrainLayerList& list, const SChunkPicks& written, STerrainChunkBuffer& out) {
  for (int i = 0; i + 1 < written.n; ++i) {
    const float w = list.aEntries[written.a[i]].fWeight * 255.0f;
    out.Put(static_cast<BYTE>(w <= 0.0f ? 0.0f : (w >= 255.0f ? 255.0f : w)));
  }
}

}  // namespace

std::vector<BYTE> CTerrain::WritePayload() {
  const LONG W = m_iColumns, H = m_iRows;
  for (LONG i = 0; i < W * H; ++i) {
    m_pVertices[i].Ground.Normalise(-1, 0.0f);
    m_pVertices[i].Upper.Normalise(-1, 0.0f);
  }
  // The palette: every terrain in a list, by use, most used first (ties in
  // the order of first use).
  std::vector<std::pair<const STerrain*, DWORD>> uses;
  for (LONG x = 0; x < W; ++x)
    for (LONG y = 0; y < H; ++y) {
      const TerrainVertex* v = GetVertex(x, y);
      for (const TerrainLayerList* list : {&v->Ground, &v->Upper})
        for (DWORD i = 0; i < list->Count(); ++i) {
          const STerrain* t = list->aEntries[i].pTerrain;
          if (t == nullptr) continue;
          auto it = std::find_if(uses.begin(), uses.end(), [t](const auto& u) { return u.first == t; });
          if (it == uses.end())
            uses.push_back({t, 1});
          else
            ++it->second;
        }
    }
  std::stable_sort(uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // More distinct terrains than the palette holds: the least used ones are
  // left out of the records.
  if (uses.size() > kChunkPaletteMax) uses.resize(kChunkPaletteMax);
  auto indexOf = [&](const STerrain* t) -> int {
    for (std::size_t i = 0; i < uses.size(); ++i)
      if (uses[i].first == t) return static_cast<int>(i);
    return -1;
  };

  STerrainChunkBuffer out;
  out.Put(static_cast<BYTE>(uses.size()));
  for (const auto& u : uses)
    for (int b = 0; b < 4; ++b) out.Put(static_cast<BYTE>(u.first->dwId >> (8 * b)));
  for (LONG x = 0; x < W; ++x)
    for (LONG y = 0; y < H; ++y) {
      const TerrainVertex* v = GetVertex(x, y);
      SChunkPicks ground, upper;
      int indices[2 * kTerrainListCapacity];
      int nIndices = 0;
      for (DWORD i = 0; i < v->Ground.Count(); ++i)
        if (const int at = indexOf(v->Ground.aEntries[i].pTerrain); at >= 0) {
          ground.Add(static_cast<int>(i));
          indices[nIndices++] = at;
        }
      for (DWORD i = 0; i < v->Upper.Count(); ++i)
        if (const int at = indexOf(v->Upper.aEntries[i].pTerrain); at >= 0) {
          upper.Add(static_cast<int>(i));
          indices[nIndices++] = at;
        }
      if (nIndices == 1 && indices[0] < 10) {
        out.Put(static_cast<BYTE>(20 + indices[0]));
      } else if (nIndices == 2 && indices[0] < 10 && indices[1] < 10) {
        out.Put(static_cast<BYTE>(30 + indices[0] + 10 * indices[1]));
      } else {
        out.Put(static_cast<BYTE>(nIndices));
        for (int i = 0; i < nIndices; ++i) out.Put(static_cast<BYTE>(indices[i]));
      }
      ChunkWriteWeights(v->Ground, ground, out);
      ChunkWriteWeights(v->Upper, upper, out);
    }
  out.bytes.resize(out.used);
  return out.bytes;
}

void CTerrain::WriteChunk(CChunkArchive& ar) {
  const std::vector<BYTE> payload = WritePayload();
  ar.WriteChunk(kMapChunkTerrain, payload.data(), static_cast<DWORD>(payload.size()));
}

void CTerrain::ReadPayload(const BYTE* data, std::size_t size, std::vector<DWORD>* idsInUse, LONG fileColumns,
                           LONG fileRows) {
  // The records cover the grid of the file's map; the map made from it may
  // be larger (its sides are rounded up), and its other vertices stay empty.
  if (fileColumns <= 0 || fileRows <= 0) {
    fileColumns = m_iColumns;
    fileRows = m_iRows;
  }
  ResolveFixedTerrains();
  STerrainChunkCursor cursor{data, size};
  const BYTE n = cursor.Next();
  std::vector<const STerrain*> palette(n);
  for (BYTE i = 0; i < n; ++i) {
    DWORD id = 0;
    for (int b = 0; b < 4; ++b) id |= static_cast<DWORD>(cursor.Next()) << (8 * b);
    const STerrain* terrain = FindTerrainType(id);
    // An id the game data lacks stands for the upper fixed terrain.
    palette[i] = terrain != nullptr ? terrain : g_TerrainShared.apFixed[1];
    if (idsInUse != nullptr && std::find(idsInUse->begin(), idsInUse->end(), id) == idsInUse->end())
      idsInUse->push_back(id);
  }
  // Records are decoded into a fresh array: a damaged payload leaves the
  // terrain's vertices as they were.
  const std::size_t count = static_cast<std::size_t>(m_iColumns) * m_iRows;
  std::vector<TerrainVertex> read(count);
  auto named = [&](BYTE index) { return index < n ? palette[index] : g_TerrainShared.apFixed[1]; };
  for (LONG i = 0; i < m_iColumns * m_iRows; ++i) read[i].bSpreadLock = m_pVertices[i].bSpreadLock;
  TerrainVertex outside{};
  for (LONG x = 0; x < fileColumns; ++x)
    for (LONG y = 0; y < fileRows; ++y) {
      TerrainVertex& v = IsVertexInside(x, y) ? read[x + y * m_iColumns] : outside;
      const BYTE code = cursor.Next();
      BYTE indices[8];
      int entries = 0;
      if (code >= 1 && code <= 8) {
        entries = code;
        for (int i = 0; i < entries; ++i) indices[i] = cursor.Next();
      } else if (code >= 20 && code <= 29) {
        entries = 1;
        indices[0] = static_cast<BYTE>(code - 20);
      } else if (code >= 30 && code <= 129) {
        entries = 2;
        indices[0] = static_cast<BYTE>((code - 30) % 10);
        indices[1] = static_cast<BYTE>((code - 30) / 10);
      } else if (code != 0) {
        throw CVrnException(XXX_E_BADFORMAT);
      }
      // Only the two mixed lists are stored; a terrain of another slot has no
      // list and is passed over. A terrain the game data lacks stands for the
      // upper fixed terrain, so it belongs to the upper list even when that
      // terrain is missing as well.
      SChunkNamed ground, upper;
      for (int i = 0; i < entries; ++i) {
        const STerrain* terrain = named(indices[i]);
        const int slot = terrain != nullptr ? TerrainSlotOf(terrain) : 1;
        if (slot == 0) ground.a[ground.n++] = terrain;
        if (slot == 1) upper.a[upper.n++] = terrain;
      }
      ChunkReadList(v.Ground, ground, cursor);
      ChunkReadList(v.Upper, upper, cursor);
      v.Ground.Normalise(-1, 0.0f);
      v.Upper.Normalise(-1, 0.0f);
    }
  std::memcpy(static_cast<void*>(m_pVertices), read.data(), count * sizeof(TerrainVertex));
  m_bRecomposeAll = 1;
  m_dwState = TERRAIN_STATE_FILLING;
  ReSetup();
}

void CTerrain::ReadChunk(CChunkArchive& ar, LONG fileColumns, LONG fileRows) {
  void* data = nullptr;
  const DWORD size = ar.ReadAllocatedData(&data);
  std::vector<BYTE> payload(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  XxxFileFree(data);
  ReadPayload(payload.data(), payload.size(), nullptr, fileColumns, fileRows);
}
