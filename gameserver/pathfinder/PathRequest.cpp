/*
 * Fills the fields of a search request that depend on the movement class, and converts between map
 * ids, grids and positions. Requests on layer 1 have their ends moved onto the grid of the world's
 * base map, so that both are expressed in the same cells.
 */
#include "gameserver/pathfinder/PathRequest.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/grid/WaypointList.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/shapes/GridShape.h"

void CPathRequest::SetClass(BYTE moveClass) {
  movementClass = moveClass;
  const SMoveClass* c = GetMoveClass(moveClass);
  layer = c != nullptr ? c->ucLayer : 0;
  gridView = c != nullptr ? FindGridShape(c->ucShape) : nullptr;
}

void CPathRequest::SetFromEntity(SEntity* e) {
  entity = e;
  // The entity is stored even when it has no type; class, layer and grid view then keep their
  // earlier values.
  if (e == nullptr || e->pType == nullptr) return;
  SetClass(static_cast<BYTE>(e->pType->cTerrainIndex));
}

void LiftToWorldGrid(MapPos& pos) {
  CMapGrid* grid = pos.GetMapGrid();
  SWorld* world = pos.GetWorld();
  if (grid == nullptr || world == nullptr) return;
  CMapGrid* own = world->eidBaseMap.Resolve() != nullptr ? GridOfMapId(world->eidBaseMap) : nullptr;
  // Without a base grid, or when the position already lies on it, nothing is added.
  if (own == nullptr || own == grid) return;
  // With a grid origin of (40,10), cell (3,5) becomes (43,15) on the base grid. The map id has to
  // change along with the cell, since the numbers mean nothing on the old grid.
  pos.sp.x = static_cast<SHORT>(pos.sp.x + grid->m_sOriginX);
  pos.sp.y = static_cast<SHORT>(pos.sp.y + grid->m_sOriginY);
  pos.sp.level = 0;
  pos.eidMap = own->m_eidMap;
}

void CPathRequest::Normalise() {
  if (movementClass >= kMoveClassCount || layer != 1) return;
  if (start.IsValid()) LiftToWorldGrid(start);
  if (target.IsValid()) LiftToWorldGrid(target);
}

CMapGrid* GridOfPos(const MapPos& pos) { return pos.GetMapGrid(); }

MapPos PosOnGrid(const CMapGrid* grid, LONG x, LONG y, LONG z) {
  MapPos pos;
  if (grid != nullptr) pos.eidMap = grid->m_eidMap;
  pos.sp = {static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(z)};
  pos.FloatFromCell();
  return pos;
}

IPathRegionData* RegionDataOf(const CMapGrid* grid) {
  // A missing grid and a grid without a graph both answer null, so callers need a single test.
  return grid != nullptr ? grid->m_pSectorGraph : nullptr;
}

CMapGrid* GridOfMapId(const EntityId& map) {
  MapPos pos;
  pos.eidMap = map;
  return pos.GetMapGrid();
}

MapPos WaypointPos(const WaypointNode* node) {
  // The waypoint's own map, the cell at level 0 and its float position: all
  // of it follows from the waypoint, its grid need not be looked up.
  MapPos pos;
  pos.eidMap = node->map;
  pos.sp = {node->x, node->y, 0};
  pos.FloatFromCell();
  return pos;
}
