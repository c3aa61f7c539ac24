// The world-grid services over a map grid: its creation for a map, the cell
// setters with their incremental updates (flag bit 31 and the class-blocked
// bits around a changed cell, the clearance counts, the pending region
// updates), the registration of entities in the cells they cover and the
// levelling of the ground under a building.
#pragma once

#include "gameserver/grid/MapGrid.h"
#include "world/math/WorldIds.h"

class CGridShape;
struct SEntityType;

// The OnMap data of an entity (its map footprint): the cells it is
// registered on, one chain link per cell, where it was registered and the
// shape it registers.
struct SOnMapData {
  BYTE bAirCover = 0;
  MapPos mpStored;
  CMapGrid* pGrid = nullptr;
  BYTE ucLayer = 0;
  LONG iCellCount = 0;
  LONG iCapacity = 0;
  SMapGridCell** ppCells = nullptr;
  SGridEntityLink* pLinks = nullptr;
  // The footprint the grid registers: the square base's current shape
  // (null: the type's own shape).
  CGridShape* pShape = nullptr;
  // The shape the grid holds now, as the last registration took it (null
  // while the entity is not registered): a lifted square base sets its
  // shape back at once, so pShape need not name it.
  const CGridShape* pRegisteredShape = nullptr;
  // Set while the entity is registered in layer 0 and has an area record
  // of the Area controller (it is an area entity).
  BYTE bAreaLayer = 0;

  SOnMapData() = default;
  SOnMapData(const SOnMapData&) = delete;
  SOnMapData& operator=(const SOnMapData&) = delete;
  ~SOnMapData();
  void Reserve(LONG count);
};

// Flag bit 0 of CreateMapGridForMap: make the bare grid (it is being filled).
inline constexpr DWORD kCreateGridFlag = 0x1;
// Completing a grid wider than this many columns asks for a sector graph.
inline constexpr DWORD kSectorGraphMinColumns = 64;

// With flag bit 0 the map gets a new grid that is being filled; otherwise the
// map's grid is completed (clearance set, sector graph wanted on wide grids).
// Returns the grid, or null when the map has none to complete.
CMapGrid* CreateMapGridForMap(CMap* map, LONG width, LONG height, DWORD flags, int kind);

void SetCellCode(CMapGrid* grid, LONG x, LONG y, BYTE code, int layer);
void SetCellEdgeMask(CMapGrid* grid, LONG x, LONG y, BYTE mask, int layer);
void SetCellSlope(CMapGrid* grid, LONG x, LONG y, BYTE slope, int layer);
// Set or clear flag bit 31 and count the change; nothing when unchanged.
void SetCellBlocked(CMapGrid* grid, LONG x, LONG y, int layer);
void ClearCellBlocked(CMapGrid* grid, LONG x, LONG y, int layer);
void SetCellBlocked(const MapPos& pos, int layer);
void ClearCellBlocked(const MapPos& pos, int layer);

bool IsNearBlocker(const CMapGrid* grid, LONG x, LONG y, int layer);
void UpdateBlockedAround(CMapGrid* grid, LONG x, LONG y, int layer);
void UpdateEdgeMask(CMapGrid* grid, LONG x, LONG y);
void UpdateAllEdgeMasks(CMapGrid* grid);

// Terrain class 2 (BlockQuad) or 3 (MarkUnbuildableQuad, not over classes 1
// and 2) on the four grid cells of a map cell.
void BlockQuad(CMapGrid* grid, LONG x, LONG y, int layer);
void MarkUnbuildableQuad(CMapGrid* grid, LONG x, LONG y);

// 3 for a map entity, 2 with OnGather data, 1 otherwise, 0 for none.
int OccupantRank(const SEntity* entity);
// Whether an entity goes before another as a cell's occupant: the higher
// rank first, of equal ranks the older entity (the lower unique number);
// anybody goes before none.
bool OccupantPrecedes(const SEntity* entity, const SEntity* other);
bool IsMapEntity(const SEntity* entity);
CGridShape* GetEntityTypeShape(const SEntityType* type);

// Registration; the result is the number of cells registered.
int AddEntityToGrid(CMapGrid* grid, SEntity* entity, const MapPos& pos);
int AddEntityToGrid(SEntity* entity, const MapPos& pos);
void RemoveEntityFromGrid(SEntity* entity);
int AddEntityToGridAndFlush(SEntity* entity, const MapPos& pos);
void RemoveEntityFromGridAndFlush(SEntity* entity);

// Levels the vertices of the map under a building placed at pos.
void FlattenUnderBuilding(CMapGrid* grid, const MapPos& pos, SEntity* entity);
void FlattenUnderBuilding(const MapPos& pos, SEntity* entity);
// A placed building (type kinds 2 and 3): flattening (unless its flags
// forbid it), then its building base laid down (ApplyPlacedBuildingBase).
void OnBuildingPlaced(SEntity* entity);
void OnBuildingPlaced(CMapGrid* grid, SEntity* entity);
// The building base of an entity with OnBuild data laid down whole, weight
// 1.0, on the terrain of its level's base map: mode 2 while that terrain is
// in its in-game (composing) state, mode 1 before. Nothing without OnBuild
// data, a live level, a map or a terrain.
inline constexpr int kPlacedBuildingBaseKind = 1;
inline constexpr float kPlacedBuildingBaseWeight = 1.0f;
inline constexpr BYTE kPlacedBaseModeSetUp = 1;
inline constexpr BYTE kPlacedBaseModeInGame = 2;
void ApplyPlacedBuildingBase(SEntity* entity);
