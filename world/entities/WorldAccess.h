// What the world-grid code reads of the entity table, the game-server map
// grids and the maps. The entity table installs its implementation with
// SetWorldAccess when it is set up; without one every look-up yields none.
#pragma once

#include "world/math/WorldIds.h"

// The record shared by the maps that lie in one global coordinate space.
struct SWorld {
  // The map entity of the base map that represents the world as a whole.
  EntityId eidBaseMap;
  // Bit (owner % 32) set for every owner that has created an entity here.
  DWORD dwOwnersPresent = 0;
};

// The fields of a game-server map grid that the identifiers read.
struct SMapGridInfo {
  LONG width = 0;   // in grid cells
  LONG height = 0;  // in grid cells
  SHORT originX = 0;
  SHORT originY = 0;
  EntityId eidMap;
  CMap* pMap = nullptr;
};

// A box or round footprint record of an entity.
struct SFootprintRecord {
  float x;
  float y;
  float size;
};

// Playable rectangle of a map in grid cells, inclusive.
struct SPlayableRect {
  LONG x0;
  LONG y0;
  LONG x1;
  LONG y1;
};

enum class EEntityValue { Hp, MaxHp, Mana, MaxMana };

class IWorldAccess {
 public:
  virtual ~IWorldAccess() = default;

  // Entity table. The record in a slot, or null for a slot out of range.
  virtual SEntity* GetSlot(WORD wId) = 0;
  virtual EntityId GetOwnId(const SEntity* entity) = 0;
  // The entity counts as dead (its id no longer resolves although the
  // record still holds its unique number).
  virtual bool IsDead(const SEntity* entity) { return false; }
  virtual SWorld* GetWorld(const SEntity* entity) = 0;
  // The map grid held by the entity's OnShelter data (a map entity), or null.
  virtual CMapGrid* GetShelterMapGrid(const SEntity* entity) = 0;
  virtual MapPos GetMapPos(const SEntity* entity) = 0;
  virtual CellPos GetCellPos(const SEntity* entity) = 0;
  virtual Vec3 GetPos(const SEntity* entity) = 0;
  virtual Vec3 GetCenterPos(const SEntity* entity) = 0;
  virtual const char* GetName(const SEntity* entity) = 0;
  virtual float GetValue(const SEntity* entity, EEntityValue which) = 0;
  virtual void SetValue(SEntity* entity, EEntityValue which, float value) = 0;
  // Extents of the entity's SquareBase data; false without it.
  virtual bool GetSquareBaseSize(const SEntity* entity, float* sizeX, float* sizeY) = 0;
  // ucSizeX of the shape of the type's SquareBaseShell; false without one.
  virtual bool GetSquareBaseShellSizeX(const SEntity* entity, BYTE* sizeX) = 0;
  virtual const SFootprintRecord* GetBoxFootprint(const SEntity* entity) = 0;
  virtual const SFootprintRecord* GetRoundFootprint(const SEntity* entity) = 0;
  // Move speed; 0 without movement data.
  virtual float GetMoveSpeed(const SEntity* entity) = 0;
  // Applies the load remap table of a saved-game load to a read id.
  virtual void RemapLoadedId(EntityId* id) = 0;

  // Game-server map grids and maps.
  virtual bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) = 0;
  virtual bool GetPlayableRect(const CMap* map, SPlayableRect* rect) = 0;
  // Width of the map in map cells (the row length of its cell records).
  virtual LONG GetMapCellWidth(const CMap* map) = 0;
  // The map's per-cell information record at a row-by-row index; null when
  // the index lies outside the map.
  virtual SMapCellInfo* GetMapCellInfoAt(CMap* map, LONG index) = 0;
};

void SetWorldAccess(IWorldAccess* access);
IWorldAccess* GetWorldAccess();

// Entity access helpers.
// Mana ← min(max(v, 0), MaxMana).
void EntityValueSetClamped(SEntity* entity, float value);
// Hp / MaxHp, or 1 when MaxHp is 0.
float GetEntityHpRatio(const SEntity* entity);
// The entity's own map grid (a map entity), else the grid of its map.
CMapGrid* GetEntityMapGrid(const SEntity* entity);
// The world of the grid's map entity.
SWorld* MapGridGetWorld(const CMapGrid* grid);
