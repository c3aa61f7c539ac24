// The per-vertex pieces of the ground texture model: the weighted lists of
// terrain types that cover a vertex, and the vertex record that holds them
// with the overlay weights and the run-time ground state.
#pragma once

#include "platform/win32/Win32Types.h"

class CTerrain;
struct STerrain;

// Fixed terrain ids of the game data.
inline constexpr DWORD kTerrainIdGround = 312610142;
inline constexpr DWORD kTerrainIdUpperWinterSet = 62370532;
inline constexpr DWORD kTerrainIdUpper = 312610016;
inline constexpr DWORD kTerrainIdSlot2 = 40560009;
inline constexpr DWORD kTerrainIdSlot3 = 315280031;
inline constexpr DWORD kTerrainIdSlot4 = 315280006;
inline constexpr DWORD kTerrainIdSlot5 = 192580011;
inline constexpr DWORD kTerrainIdVariants = 40560063;
inline constexpr DWORD kTerrainIdUnranked = 312611019;
inline constexpr DWORD kTerrainIdGroundOverride = 75880855;
// The tileset whose upper fixed terrain is kTerrainIdUpperWinterSet.
inline constexpr DWORD kTerrainTilesetUpperWinterSet = 6611390;

// Cell flag bits (the map's cell record) that belong to the ground.
inline constexpr BYTE kTerrainCellWater = 0x80;
inline constexpr BYTE kTerrainCellObjects = 0x40;

inline constexpr int kTerrainSlots = 6;
inline constexpr int kTerrainListCapacity = 4;
// Weights below this are dropped from a normalised list.
inline constexpr float kTerrainMinWeight = 1.1f / 255.0f;
// A kept weight above this takes the whole list.
inline constexpr float kTerrainWholeWeight = 253.9f / 255.0f;
// An overlay weight counts as present above this.
inline constexpr float kTerrainPresentWeight = 0.001f;

// The layer slot of a terrain type from its ucLayer (1 to 7); -1 for a
// value outside that range or a missing terrain.
int TerrainSlotOf(const STerrain* terrain);

struct STerrainLayerEntry {
  const STerrain* pTerrain;
  float fWeight;
};

struct TerrainLayerList {
  STerrainLayerEntry aEntries[kTerrainListCapacity];
  DWORD dwCount;

  // The index of the terrain's entry, or -1.
  int Find(const STerrain* terrain) const;
  // Appends, or with a full list replaces the entry of smallest weight (the
  // earliest of equal ones); returns the index written.
  int Add(const STerrain* terrain, float weight);
  int AddMax(const STerrain* terrain, float weight);
  int AddSum(const STerrain* terrain, float weight);
  void SortByWeight();
  // kept = -1 (weight 0) normalises the whole list to the sum 1.
  void Normalise(int kept, float keptWeight);
  // Same terrains in the same order, weights equal in thousandths.
  bool Equal(const TerrainLayerList& other) const;
  void Clear() { dwCount = 0; }
  bool IsEmpty() const { return dwCount == 0; }
  // The count clamped to the capacity (the record is plain memory).
  DWORD Count() const { return dwCount > kTerrainListCapacity ? kTerrainListCapacity : dwCount; }
};

struct TerrainVertex {
  TerrainLayerList Ground;  // slot 0
  TerrainLayerList Upper;   // slot 1
  float afOverlay[4];       // slots 2 to 5; slot 2 is also the spread's current value
  SHORT sSpreadTarget;
  BYTE bBorder;
  BYTE bSpreadLock;
  const TerrainVertex* pOverride;
  BYTE ucViewers;
  BYTE ucFlags;
  BYTE ucHiddenFlags;

  bool Equal(const TerrainVertex& other) const { return Ground.Equal(other.Ground) && Upper.Equal(other.Upper); }
  // VertexChanged for the nine vertices around (x, y), column by column.
  static void MarkNeighboursDirty(CTerrain* terrain, LONG x, LONG y);
};
