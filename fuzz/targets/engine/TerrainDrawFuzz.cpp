// The ground drawn from a scenario's map block: a map read from the map
// chunk that follows a header of a camera (position, angles, distance),
// one height and cell flag and layer count changes, then the visible area of
// that camera and the terrain drawer's frame on the recording backend:
// SetView, the layer pass, a cell list, footprint cells, the debug lines
// and the pick under the view's centre.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/world/TerrainRenderer.h"
#include "files/ChunkArchive.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapGameData.h"
#include "world/map/VisibleArea.h"
#include "world/map/tests/FakeMapGameData.h"

namespace {

CFakeMapGameData g_TerrainGameData;

// The header before the map chunk.
struct SHeader {
  float eye[3];
  float pitch, yaw, distance;
  float height;     // the first vertex's height
  BYTE flagXor;     // changes the flags of every third cell
  BYTE layerCount;  // the layer count of every fifth cell (0: unchanged)
  BYTE pad[2];
};
static_assert(sizeof(SHeader) == 32);

// Answers that the water textures exist; nothing is read from it.
class CWaterNames : public CResourceSource {
 public:
  bool Exists(const char* name) override {
    return name != nullptr && (std::strcmp(name, kTerrainWaterBumpTexture) == 0 ||
                               std::strcmp(name, kTerrainWaterReflectionTexture) == 0);
  }
};

CW3Device* TerrainDevice() {
  static CW3Device* device = FuzzCreateRecordingDevice();
  return device;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(SHeader)) return false;
  SHeader header;
  std::memcpy(&header, data, sizeof header);
  SetMapGameData(&g_TerrainGameData);
  CMemoryStream stream;
  stream.OpenRead(data + sizeof header, static_cast<int>(size - sizeof header));
  CChunkArchive ar(&stream);
  SMapChainOwner owner;
  CMap* read = nullptr;
  DWORD result = XXX_E_BADFORMAT;
  DWORD chunkSize = 0;
  if (!ar.ReadHeader() && ar.ReadChunkHeader(&chunkSize) == kMapChunk) result = TryReadMapChunk(ar, &owner, &read);
  ar.SetStream(nullptr);
  std::unique_ptr<CMap> map(read);
  if (result != XXX_OK || map == nullptr) return false;

  static STerrainTexture textures[2];
  if (map->m_dwVertexCount > 0) map->m_pVertices[0].fHeight = header.height;
  for (DWORD i = 0; i < map->m_dwCellCount; ++i) {
    SMapCellRecord& cell = map->m_pCells[i];
    if (i % 3 == 0) cell.ucFlags ^= header.flagXor;
    if (i % 5 == 0 && header.layerCount != 0) {
      cell.wTexCount = header.layerCount;
      for (int l = 0; l < 4; ++l) cell.aTex[l].pTexture = (i + l) % 3 == 0 ? nullptr : &textures[(i + l) % 2];
    }
  }

  CW3Device* device = TerrainDevice();
  if (device == nullptr) return false;
  CW3Camera camera;
  camera.SetPosition(header.eye[0], header.eye[1], header.eye[2]);
  camera.SetAngles(header.pitch, header.yaw);
  camera.SetDistance(header.distance);
  device->SetCamera(&camera);
  const LONG viewport[4] = {0, 0, 640, 480};
  auto area = std::make_unique<CVisibleArea>();
  ComputeVisibleArea(area.get(), map.get(), &camera, viewport);

  CWaterNames names;
  bool drawn = false;
  {
    CTerrainRenderer terrain(device);
    terrain.SetResourceSource(&names);
    if (XxxSucceeded(terrain.Init(nullptr, 0, false))) {
      device->GetD3DDevice()->BeginScene();
      terrain.SetView(map.get(), area.get());
      terrain.DrawLayers(0);
      std::vector<STerrainCellEntry> list;
      for (LONG y = 0; y < map->m_iHeight && list.size() < 20000; y += 2) {
        for (LONG x = 0; x < map->m_iWidth; x += 2) {
          list.push_back({static_cast<WORD>(x), static_cast<WORD>(y), {0xFF00FF00u, 0xFF00FF00u, 0, 0}});
        }
      }
      terrain.DrawCellList(list, false);
      const STerrainFootprintCell cells[2] = {{0, 0, 0, {}}, {-3, 70000, 0, {}}};
      terrain.DrawFootprintCells(map->m_iWidth / 2, map->m_iHeight / 2, {cells[0], cells[1]}, 0x80);
      terrain.DrawGrid(true);
      terrain.DrawTriangleNormals(0);
      terrain.DrawVertexNormals(0);
      POINT cell{};
      D3DXVECTOR3 hit;
      drawn = terrain.Pick(320, 240, &cell, &hit, nullptr, true, 0.5f);
      if (drawn && (cell.x < 0 || cell.y < 0 || cell.x > map->m_iWidth || cell.y > map->m_iHeight)) std::abort();
      device->GetD3DDevice()->EndScene();
    }
  }
  XxxD3DNullClearCalls();
  (void)drawn;
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(terrain_draw) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(terrain_draw) {
  FuzzSeeds seeds;
  FuzzSeeds maps;
  for (const SFuzzTarget& target : GetFuzzTargets()) {
    if (target.strName == "map_chunk" && target.pfnSeeds != nullptr) maps = target.pfnSeeds();
  }
  // Cameras: above the middle looking down, far away looking off the map,
  // and one with a NaN height and odd flags and layer counts.
  const SHeader headers[] = {
      {{8.0f, 0.0f, -6.0f}, 60.0f, 0.0f, 20.0f, 1.0f, 0x00, 0, {}},
      {{4.0f, 2.0f, -3.0f}, 45.0f, 30.0f, 12.0f, 0.5f, 0x71, 9, {}},
      {{500.0f, 0.0f, 500.0f}, -30.0f, 180.0f, 5.0f, 0.0f, 0x10, 2, {}},
      {{8.0f, 0.0f, -6.0f}, 89.0f, 0.0f, 300.0f, std::nanf(""), 0xFF, 5, {}},
  };
  for (std::size_t i = 0; i < maps.size(); ++i) {
    for (const SHeader& header : headers) {
      FuzzBytes seed(sizeof header);
      std::memcpy(seed.data(), &header, sizeof header);
      seed.insert(seed.end(), maps[i].begin(), maps[i].end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}
