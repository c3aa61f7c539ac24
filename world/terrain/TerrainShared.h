// What all terrains of the program share: the live list, the fixed
// terrains and their one-entry lists, the override vertices, the save-mode
// bytes, the NoBaseDraw flag and the composition scratch. Composition is
// therefore not re-entrant (main thread only).
#pragma once

#include <vector>

#include "world/terrain/Terrain.h"

struct STerrainShared {
  std::vector<CTerrain*> live;
  TerrainLayerList aFixedLists[kTerrainSlots] = {};
  TerrainLayerList emptyList = {};
  const STerrain* apFixed[kTerrainSlots] = {};
  const STerrain* apBaseTerrains[kTerrainBuildingBaseTerrains] = {};
  const STerrain* pVariantTerrain = nullptr;
  TerrainVertex groundOverride = {};
  TerrainVertex upperOverride = {};
  BYTE bReduced = 0;
  BYTE bIgnoreOverrides = 0;
  BYTE bNoBaseDraw = 0;
  STerrainScratchEntry aScratch[kTerrainScratchCapacity] = {};
  int iScratchCount = 0;
};

extern STerrainShared g_TerrainShared;

// The first item of a terrain's border list for a corner mask 1 to 14, or null.
const STerrainTexture* TerrainFirstBorderItem(const STerrain* terrain, int mask);
// The texture that stands for a terrain in the composition: its main
// texture, or for the slot-2 and slot-4 fixed terrains the first variant.
const STerrainTexture* TerrainTextureKey(const STerrain* terrain);
