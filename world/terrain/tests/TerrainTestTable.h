// A small terrain table with the fixed terrains of the ground model and a
// few plain ground and upper terrains, installed for the terrain code while
// the object lives; with a generator of known numbers for the visual
// choices. Used by the terrain, map and scenario tests and the map fuzz
// target.
#pragma once

#include "gamedata/tables/TilesetTable.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

// Plain terrains of the table beside the fixed ones.
inline constexpr DWORD kTestTerrainGrass = 1001;  // layer 1, repeats every 4 x 2 cells
inline constexpr DWORD kTestTerrainSand = 1002;   // layer 2
inline constexpr DWORD kTestTerrainMud = 1003;    // layer 1
inline constexpr DWORD kTestTerrainRock = 1004;   // layer 3 (upper)
inline constexpr DWORD kTestTerrainDust = 1005;   // layer 1
// Four more ground terrains (layer 1): 1010 to 1013.
inline constexpr DWORD kTestTerrainExtra = 1010;
inline constexpr int kTestVariantCount = 6;

class CTerrainTestTable {
 public:
  CTerrainTestTable() {
    struct SDef {
      DWORD id;
      BYTE layer;
      WORD w;
      WORD h;
      bool borders;
    };
    static constexpr SDef kDefs[] = {
        {kTerrainIdGround, 1, 1, 1, false},   {kTerrainIdUpper, 3, 1, 1, true},
        {kTerrainIdUpperWinterSet, 3, 1, 1, true}, {kTerrainIdSlot2, 4, 1, 1, true},
        {kTerrainIdSlot3, 5, 1, 1, true},     {kTerrainIdSlot4, 6, 1, 1, true},
        {kTerrainIdSlot5, 7, 1, 1, true},     {kTerrainIdVariants, 4, 1, 1, false},
        {kTerrainIdUnranked, 1, 1, 1, false}, {kTerrainIdGroundOverride, 1, 1, 1, false},
        {kTestTerrainGrass, 1, 4, 2, false},  {kTestTerrainSand, 2, 1, 1, false},
        {kTestTerrainMud, 1, 2, 2, false},    {kTestTerrainRock, 3, 1, 1, true},
        {kTestTerrainDust, 1, 1, 1, false},   {kTestTerrainExtra, 1, 1, 1, false},
        {kTestTerrainExtra + 1, 1, 1, 1, false}, {kTestTerrainExtra + 2, 1, 1, 1, false},
        {kTestTerrainExtra + 3, 1, 1, 1, false},
    };
    table.SetNumTerrains(static_cast<int>(sizeof(kDefs) / sizeof(kDefs[0])));
    for (int i = 0; i < table.GetNumTerrains(); ++i) {
      STerrain& t = *table.GetTerrain(i);
      t.dwId = kDefs[i].id;
      t.ucLayer = kDefs[i].layer;
      t.wSqrWidth = kDefs[i].w;
      t.wSqrHeight = kDefs[i].h;
      if (kDefs[i].borders)
        for (int k = 0; k < TERRAIN_BORDER_LISTS; ++k) {
          // Two items per mask: the second one has no chance of its own.
          t.BorderTextures[k].Items.Add(SBorderTextureItem{1.0f, {}, 100u * t.dwId + k});
          t.BorderTextures[k].Items.Add(SBorderTextureItem{0.0f, {}, 100u * t.dwId + k + 50});
        }
      if (t.dwId == kTerrainIdVariants) {
        for (int v = 0; v < kTestVariantCount; ++v) t.BorderTextures[11].Items.Add(SBorderTextureItem{1.0f, {}, 7000u + v});
        t.BorderTextures[12].Items.Add(SBorderTextureItem{1.0f, {}, 7100u});
      }
    }
    table.LinkTerrains();
    previousTable = SetTerrainTypeTable(&table);
    previousRandom = SetTerrainRandom(&CTerrainTestTable::Counting);
    s_uNext = 0;
  }
  ~CTerrainTestTable() {
    SetTerrainTypeTable(previousTable);
    SetTerrainRandom(previousRandom);
    CTerrain::SetNoBaseDraw(false);
  }
  CTerrainTestTable(const CTerrainTestTable&) = delete;
  CTerrainTestTable& operator=(const CTerrainTestTable&) = delete;

  const STerrain* Get(DWORD id) { return table.FindTerrain(id); }

  // The numbers 0, 1, 2, ... (times a step) as the visual generator.
  static int Counting() { return static_cast<int>((s_uNext++ * s_uStep) & 0x7FFFu); }
  static inline unsigned s_uNext = 0;
  static inline unsigned s_uStep = 5461;

  CTilesetTable table;
  CTilesetTable* previousTable = nullptr;
  PFNTERRAINRANDOM previousRandom = nullptr;
};
