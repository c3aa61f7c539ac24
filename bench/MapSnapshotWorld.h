// The whole-map snapshot benchmarks' world: a 256 x 256 map terraced by
// three square rings of rock (the cliff benchmarks' levels), with ground
// textures of two terrains over every vertex, custom colours, 40 lights,
// passability bits and 3,000 placed objects; the raw copy of the same
// layers that the baselines make, zlib's packing of it, and the "Mirror"
// page's whole-map horizontal mirror. The entity types are the
// benchmark's own (SEditorBenchTypes, type 3 the object), made before.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/CliffBenchMaps.h"
#include "bench/EditorBenchWorld.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionCopy.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/terrain/Terrain.h"

namespace snapshot_bench {

using cliff_bench::kSide;
inline constexpr int kEntities = 3000;
inline constexpr int kLights = 40;

struct SSnapshotWorld {
  cliff_bench::SBenchLevels levels;
  cliff_bench::STerracedMap terraced;
  CEditorMap* map = terraced.map.get();
  CEditorWorldHolder holder;
  DimensionGrid* grid = nullptr;
  CTilesetTable terrains;
  CTilesetTable* terrainsBefore = nullptr;
  std::vector<SEntity*> entities;

  SSnapshotWorld() {
    terraced.owner.pFirstMap = map;
    RebuildCliffHeights(map);
    // Two terrains the snapshot's reader finds by id.
    terrains.SetNumTerrains(2);
    terrains.GetTerrain(0)->dwId = 0x47726173u;
    terrains.GetTerrain(1)->dwId = 0x44697274u;
    terrainsBefore = SetTerrainTypeTable(&terrains);
    const STerrain* grass = terrains.GetTerrain(0);
    const STerrain* dirt = terrains.GetTerrain(1);
    const LONG stride = kSide + 1;
    TerrainVertex* vertices = map->m_pTerrain->m_pVertices;
    for (LONG y = 0; y <= kSide; ++y)
      for (LONG x = 0; x <= kSide; ++x) {
        TerrainVertex& v = vertices[x + y * stride];
        const float w = static_cast<float>((x * 7 + y * 13) % 32) / 32.0f;
        v.Ground.AddMax(grass, 1.0f - w);
        if (w > 0.0f) v.Ground.AddMax(dirt, w);
        if (map->m_pVertexColors != nullptr && (x / 16 + y / 16) % 3 == 0) {
          map->m_pVertexColors[x + y * stride].dwColor = 0x00406080u + static_cast<DWORD>(x);
          map->m_pVertexColors[x + y * stride].ucIntensity = static_cast<BYTE>(y);
        }
      }
    if (map->m_pStoredChunks != nullptr)
      for (int i = 0; i < kLights; ++i) {
        MapLight light;
        light.afPos[0] = 8.0f + 6.0f * static_cast<float>(i);
        light.afPos[2] = -(8.0f + 5.0f * static_cast<float>(i));
        light.fMaxRadius = 4.0f;
        light.dwDiffuse = 0x00FFC080u;
        light.ComputeDerived();
        map->m_pStoredChunks->lights.push_back(light);
      }
    if (BYTE* pass = PassabilityBytes(map))
      for (LONG i = 0; i < kSide * kSide; ++i) pass[i] = static_cast<BYTE>((i / 37) % 5 == 0 ? 8 : 0);
    holder.Create(false);
    holder.MakeCurrent();
    grid = holder.GetWorld()->GetDimensionGrid(holder.GetWorld()->CreateMapDimension(map, true));
    for (LONG y = 6; y < kSide - 6 && static_cast<int>(entities.size()) < kEntities; y += 4)
      for (LONG x = 6; x < kSide - 6 && static_cast<int>(entities.size()) < kEntities; x += 4) {
        SEntity* e = EditorCreateEntity(grid, 3, static_cast<float>(x), static_cast<float>(y), 0.0f, true,
                                        static_cast<float>((x * 11) % 360), 0, 0, 0, nullptr);
        if (e != nullptr) entities.push_back(e);
      }
  }

  ~SSnapshotWorld() { SetTerrainTypeTable(terrainsBefore); }

  // The layers' raw bytes, each layer appended in turn.
  void CopyRaw(std::vector<BYTE>& out) const {
    out.clear();
    auto put = [&out](const void* from, std::size_t n) {
      const std::size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, from, n);
    };
    const std::size_t vertices = static_cast<std::size_t>(kSide + 1) * (kSide + 1);
    const std::size_t cells = static_cast<std::size_t>(kSide) * kSide;
    const std::vector<MapLight>& lights = map->m_pStoredChunks->lights;
    put(lights.data(), lights.size() * sizeof(MapLight));
    const TerrainVertex* t = map->m_pTerrain->m_pVertices;
    for (std::size_t v = 0; v < vertices; ++v) {
      put(&t[v].Ground, sizeof(TerrainLayerList));
      put(&t[v].Upper, sizeof(TerrainLayerList));
    }
    put(map->m_pVertexColors, vertices * sizeof(SMapVertexColor));
    put(TerrainLayer(map), vertices * sizeof(float));
    put(map->m_CliffSquares.data(), cells * sizeof(SCliffSquare));
    put(PassabilityBytes(map), cells);
    for (const SEntity* e : entities) put(e, sizeof(SEntity));
  }

  // The same bytes back into the layers (the entities left as they are:
  // their slots are the world's).
  void PutRaw(const std::vector<BYTE>& in) {
    std::size_t at = 0;
    auto get = [&in, &at](void* to, std::size_t n) {
      std::memcpy(to, in.data() + at, n);
      at += n;
    };
    const std::size_t vertices = static_cast<std::size_t>(kSide + 1) * (kSide + 1);
    const std::size_t cells = static_cast<std::size_t>(kSide) * kSide;
    std::vector<MapLight>& lights = map->m_pStoredChunks->lights;
    get(lights.data(), lights.size() * sizeof(MapLight));
    TerrainVertex* t = map->m_pTerrain->m_pVertices;
    for (std::size_t v = 0; v < vertices; ++v) {
      get(&t[v].Ground, sizeof(TerrainLayerList));
      get(&t[v].Upper, sizeof(TerrainLayerList));
    }
    get(map->m_pVertexColors, vertices * sizeof(SMapVertexColor));
    get(TerrainLayer(map), vertices * sizeof(float));
    get(map->m_CliffSquares.data(), cells * sizeof(SCliffSquare));
    get(PassabilityBytes(map), cells);
    std::vector<BYTE> entity(sizeof(SEntity));
    for (std::size_t i = 0; i < entities.size(); ++i) get(entity.data(), sizeof(SEntity));
    benchmark::DoNotOptimize(entity.data());
  }
};

inline std::vector<BYTE> Deflate(const std::vector<BYTE>& raw) {
  CMemoryStream source;
  source.OpenRead(raw.data(), static_cast<int>(raw.size()));
  CMemoryStream target;
  target.OpenWrite(static_cast<int>(raw.size() / 4 + 1024), 0x40000);
  CZlibPacker packer;
  packer.Pack(&target, &source, static_cast<int>(raw.size()));
  const BYTE* bytes = static_cast<const BYTE*>(target.GetBuffer());
  return std::vector<BYTE>(bytes, bytes + target.GetSize());
}

inline void Inflate(const std::vector<BYTE>& packed, std::vector<BYTE>& raw) {
  CMemoryStream source;
  source.OpenRead(packed.data(), static_cast<int>(packed.size()));
  CMemoryStream target;
  target.OpenWrite(static_cast<int>(raw.size()), 0x40000);
  CZlibPacker packer;
  packer.Unpack(&target, &source, static_cast<int>(packed.size()));
  const auto produced = static_cast<std::size_t>(target.GetSize());
  std::memcpy(raw.data(), target.GetBuffer(), std::min(raw.size(), produced));
}

// The "Mirror" page's upper pair with "Horizontal": the upper half copied
// with the general selection's layers, flipped and pasted over the lower
// half between the two snapshots that make it one undo step; true when the
// map changed.
inline bool MirrorHorizontally(CEditorMap* map, const std::vector<BYTE>& mask, std::uint32_t layers) {
  CMapSnapshot before;
  if (!before.Take(map, kSnapshotAll)) return false;
  std::unique_ptr<CSelectionBuffer> copy = MakeSelectionCopy(map, mask.data(), layers);
  if (copy == nullptr) return false;
  copy->Transform(kCopyFlipHorizontal);
  LONG x = 2 * kSide / 4, y = 3 * kSide / 4 - 1;
  copy->map = map;
  copy->footprint = nullptr;
  copy->AlignAnchor(&x, &y);
  copy->Paste(x, y);
  CMapSnapshot after;
  after.Take(map, before.Mask());
  return !before.Equals(after);
}

// The mirror's selection: the upper half's cells inside the edge.
inline std::vector<BYTE> UpperHalfMask() {
  const LONG hw = kSide / 2, hh = kSide / 2;
  std::vector<BYTE> mask(static_cast<std::size_t>(kSide) * kSide, 0);
  for (LONG y = 1; y <= hh; ++y)
    for (LONG x = 1; x <= 2 * hw - 2; ++x) mask[static_cast<std::size_t>(x + y * kSide)] = 255;
  return mask;
}

}  // namespace snapshot_bench
