// The map block of a scenario (block 0x9010000) read into a new map, with
// game data that knows a tileset, a few terrain kinds and the terrain types
// of the ground model (the terrain chunk 0x9010750); an accepted map then
// draws its minimap (the stored layers, the stored picture and the ground).
#include <memory>
#include <vector>

#include "files/ChunkArchive.h"
#include "fuzz/FuzzMapSupport.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapGameData.h"
#include "world/map/W3Minimap.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"

namespace {

CFakeMapGameData g_GameData;

CTerrainTestTable& MapFuzzTerrains() {
  static CTerrainTestTable table;
  return table;
}

// Vertex lists of every record form: none, one entry, two entries, three and
// more, upper entries, and palette indices of 10 and above.
void MapFuzzFillTerrain(CMap& map) {
  CTerrainTestTable& t = MapFuzzTerrains();
  CTerrain& terrain = *map.m_pTerrain;
  terrain.FillWithTerrain(t.Get(kTestTerrainGrass));
  const DWORD ground[] = {kTerrainIdGround, kTestTerrainSand, kTestTerrainMud, kTestTerrainDust, kTerrainIdUnranked,
                          kTerrainIdGroundOverride, kTestTerrainExtra, kTestTerrainExtra + 1, kTestTerrainExtra + 2,
                          kTestTerrainExtra + 3};
  for (LONG y = 0; y < terrain.m_iRows; ++y)
    for (LONG x = 0; x < terrain.m_iColumns; ++x) {
      TerrainVertex* v = terrain.GetVertex(x, y);
      const LONG form = (x + 3 * y) % 7;
      if (form == 0) v->Ground.Clear();
      for (LONG i = 1; i < form && i < 4; ++i) v->Ground.Add(t.Get(ground[(x + i) % 10]), 0.1f * static_cast<float>(i));
      if (form >= 5) v->Upper.Add(t.Get(form == 5 ? kTestTerrainRock : kTerrainIdUpper), 0.6f);
      if (form == 6) v->Upper.Add(t.Get(kTestTerrainRock), 0.4f);
    }
}

// Every terrain texture reads as the same 2 x 2 texels, one of them partly
// transparent, so that the minimap's ground scan samples and blends.
class CMapFuzzTextures : public IMinimapTextureSource {
 public:
  bool LockForReading(const STerrainTexture*, SMinimapTexels* texels) override {
    texels->pBits = reinterpret_cast<const BYTE*>(m_adwTexels);
    texels->dwSize = sizeof(m_adwTexels);
    texels->iWidth = 2;
    texels->iHeight = 2;
    texels->iPitch = 8;
    texels->dwFormat = D3DFMT_A8R8G8B8;
    return true;
  }
  void Unlock(const STerrainTexture*) override {}

 private:
  DWORD m_adwTexels[4] = {0xFF808040u, 0x80406020u, 0xFF20A0C0u, 0xFFFFFFFFu};
};

// An accepted map builds its minimap: one update of every layer into an
// X8R8G8B8 picture, then one that shows the map's stored picture in R5G6B5.
void MapFuzzDrawMinimap(CMap& map) {
  static CMapFuzzTextures textures;
  IMinimapTextureSource* before = SetMinimapTextureSource(&textures);
  W3Minimap& minimap = map.GetMinimap();
  const LONG side = minimap.GetWidth();
  std::vector<BYTE> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
  SMinimapRect view;
  if (W3Minimap::PlayableViewRect(map, &view)) minimap.SetViewRect(&view);
  const DWORD layers = MINIMAP_TERRAIN | MINIMAP_LIGHT | MINIMAP_SHADING | MINIMAP_FOG | MINIMAP_SLOT2 | MINIMAP_OBJECTS;
  minimap.Update(pixels.data(), side, side, side * 4, D3DFMT_X8R8G8B8, layers, nullptr);
  // The markers: start crosses on, near and past the map's corners, a view
  // outline reaching outside the map, and the passes over the entities and
  // clusters of the map.
  SMinimapStart starts[kMinimapStartCount];
  const LONG w = map.m_iWidth, h = map.m_iHeight;
  const LONG places[][2] = {{0, 0}, {w - 1, h - 1}, {w + 3, -4}, {w / 2, h / 2}, {-1, 2}};
  for (int i = 0; i < 5; ++i) starts[i] = {places[i][0], places[i][1], map.m_dwMapId};
  starts[5] = {1, 1, map.m_dwMapId + 1};
  minimap.SetStartLocations(starts, kMinimapStartCount);
  const float corners[4][2] = {{-3.0f, 1.0f},
                               {static_cast<float>(w) + 5.0f, 2.0f},
                               {static_cast<float>(w) / 2.0f, static_cast<float>(h) + 7.0f},
                               {1.0f, static_cast<float>(h) / 3.0f}};
  minimap.SetViewCorners(corners);
  minimap.BuildResourceClusters();
  minimap.Invalidate();
  const DWORD markers = MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_UNITS3 | MINIMAP_RESOURCES | MINIMAP_STARTS |
                        MINIMAP_VIEW | MINIMAP_TILESET_OBJECTS | MINIMAP_OBJECTS | MINIMAP_FOG;
  minimap.Update(pixels.data(), side, side, side * 4, D3DFMT_X8R8G8B8, markers, nullptr);
  minimap.Update(pixels.data(), side, side, side * 2, D3DFMT_R5G6B5, layers | MINIMAP_STORED, nullptr);
  SetMinimapTextureSource(before);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  SetMapGameData(&g_GameData);
  MapFuzzTerrains();
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar(&stream);
  SMapChainOwner owner;
  CMap* pMap = nullptr;
  DWORD result = XXX_E_BADFORMAT;
  DWORD dwSize = 0;
  if (!ar.ReadHeader() && ar.ReadChunkHeader(&dwSize) == kMapChunk) result = TryReadMapChunk(ar, &owner, &pMap);
  ar.SetStream(nullptr);
  std::unique_ptr<CMap> map(pMap);
  if (result == XXX_OK && map != nullptr) MapFuzzDrawMinimap(*map);
  return result == XXX_OK;
}

FuzzBytes WriteMap(CMap& map) {
  CMemoryStream stream;
  stream.OpenWrite(0, 65536);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  WriteMapChunk(ar, map);
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return FuzzStreamBytes(stream);
}

}  // namespace

VORNA_FUZZ_TARGET(map_chunk) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(map_chunk) {
  SetMapGameData(&g_GameData);
  MapFuzzTerrains();
  FuzzSeeds seeds;
  SMapChainOwner owner;
  {
    CMap flat(16, 16, &owner);
    FuzzSmallMinimapLayers(flat);
    seeds.push_back(FuzzWithoutPreviewPictures(WriteMap(flat)));
  }
  {
    // Every sub-chunk the writer knows.
    CMap map(32, 24, &owner);
    FuzzFillMap(map, g_GameData);
    MapFuzzFillTerrain(map);
    seeds.push_back(FuzzWithoutPreviewPictures(WriteMap(map)));
  }
  {
    // Dense grids.
    CMap map(16, 8, &owner);
    FuzzFillMap(map, g_GameData);
    MapFuzzFillTerrain(map);
    for (DWORD i = 0; i < map.m_dwVertexCount; ++i) {
      map.m_pVertices[i].fHeight = 1.0f + static_cast<float>(i % 3);
      map.m_pVertices[i].fHeight2 = 2.0f + static_cast<float>(i % 5);
      map.m_pVertexValues[i] = 0.5f;
      map.m_pVertexColors[i] = {0x00102030u, 50, 60};
    }
    for (DWORD i = 0; i < map.m_dwCellCount; ++i) map.m_pCells[i].fValue = 1.0f;
    seeds.push_back(FuzzWithoutPreviewPictures(WriteMap(map)));
  }
  {
    // A stored minimap picture in DXT1 (8 x 8: four colour blocks), which
    // the minimap shows with flag 0x20000.
    CMap map(8, 8, &owner);
    const BYTE blocks[32] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4, 0xE0, 0x07, 0x00, 0xF8, 0x1B, 0x1B, 0x1B, 0x1B,
                             0x1F, 0x00, 0xE0, 0x07, 0x55, 0xAA, 0x55, 0xAA, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    map.m_MinimapPicture.Set(8, 8, 16, D3DFMT_DXT1, blocks, sizeof(blocks));
    seeds.push_back(FuzzWithoutPreviewPictures(WriteMap(map)));
  }
  return seeds;
}
