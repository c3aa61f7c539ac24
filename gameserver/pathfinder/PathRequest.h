// The record that describes one path search, and the region data of a map
// grid as the searches read it.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CGridShape;
class CMapGrid;

inline constexpr BYTE kRequestUnitPath = 1;
inline constexpr BYTE kRequestRejoin = 2;
inline constexpr BYTE kRequestQuery = 4;

struct CPathRequest {
  BYTE movementClass = 0;
  BYTE layer = 0;
  BYTE mode = 0;
  MapPos start;
  MapPos target;
  SEntity* entity = nullptr;
  void* targetObject = nullptr;
  CGridShape* gridView = nullptr;

  // Movement class, layer and grid view from the entity's type.
  void SetFromEntity(SEntity* e);
  // Movement class and layer as given, grid view of the class.
  void SetClass(BYTE moveClass);
  // Lifts start and target of fliers onto their world's own grid.
  void Normalise();
};

// Lifts a position on layer 1 that lies on a map grid other than its world's
// own grid onto the world's grid (cells plus that grid's origin).
void LiftToWorldGrid(MapPos& pos);
// The grid of a position's map, or null.
CMapGrid* GridOfPos(const MapPos& pos);
// The grid of a map id, or null.
CMapGrid* GridOfMapId(const EntityId& map);
struct WaypointNode;
// The position of a (cell) waypoint.
MapPos WaypointPos(const WaypointNode* node);
// A position for a cell of a grid.
MapPos PosOnGrid(const CMapGrid* grid, LONG x, LONG y, LONG z = 0);

// One step of a region's neighbour or link run: a cell and its direction
// (relative to the sector's first cell in neighbour runs, absolute in link
// runs) and, for links, the step the walk skips after a try that lands in a
// region.
struct SPathRegionStep {
  SHORT x;
  SHORT y;
  BYTE direction;
  BYTE skip;
};
struct SPathRegionRun {
  LONG count;
  const SPathRegionStep* steps;
};

// A region of the sector graph as the searches read it.
struct SPathRegionEntry {
  float fCost;
  DWORD dwMark;
  SHORT sSectorX;
  SHORT sSectorY;
  CellPos spRepresentative;
  LONG iCellCount;
  const CellPos* pCells;
  LONG iLayerCellCount;
  const CellPos* pLayerCells;
  LONG iNeighbourListCount;
  const SPathRegionRun* pNeighbourLists;
  LONG iLinkCount;
  const SPathRegionRun* pLinks;
};

// The region data of a map grid (its sector graph).
class IPathRegionData {
 public:
  virtual ~IPathRegionData() = default;
  // The region of a cell in a sector layer, or null (region number 255).
  virtual SPathRegionEntry* RegionAt(LONG sectorLayer, LONG x, LONG y) = 0;
  virtual bool IsSectorDirty(LONG sectorX, LONG sectorY) = 0;
  virtual DWORD TakeRegionBit() = 0;
  virtual void ReturnRegionBit(DWORD bit) = 0;
};
// The region data of a grid, or null while it has none: the grid's sector
// graph is stored as an IPathRegionData.
IPathRegionData* RegionDataOf(const CMapGrid* grid);
