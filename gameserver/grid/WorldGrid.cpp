/*
 * Keeps the cells of a map grid in step with terrain, obstacles and entities. While a grid is
 * being built, the setters write only the cell; once CreateMapGridForMap has completed it, they
 * also adjust the clearance counts, queue region updates and refresh the blocked flags around the
 * cell. Entities are registered through links held in their OnMap data and chained into each
 * covered cell, so removal needs no allocation or lookup. Queued region updates wait in
 * PendingGridUpdates until a flush, which the AndFlush variants do at once. Placing a building
 * levels the map vertices under it before its base is laid on the terrain.
 */
#include "gameserver/grid/WorldGrid.h"

#include <cmath>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"
#include "world/terrain/Terrain.h"
#include "world/worldgrid/WorldGrid.h"

// Grid cells point straight into pLinks while the entity is registered, so it has to be taken off
// the grid before this data is destroyed.
SOnMapData::~SOnMapData() {
  delete[] ppCells;
  delete[] pLinks;
}

// Growing throws away the old contents instead of copying them. That holds only while no link is
// chained into a cell, which AddEntityToGrid ensures by refusing an entity whose iCellCount is not
// zero. The arrays never shrink, so registering again with an equal or smaller shape reuses them.
void SOnMapData::Reserve(LONG count) {
  if (count <= iCapacity) return;
  delete[] ppCells;
  delete[] pLinks;
  ppCells = new SMapGridCell*[static_cast<std::size_t>(count)]();
  pLinks = new SGridEntityLink[static_cast<std::size_t>(count)]();
  iCapacity = count;
}

namespace {

// Gates the incremental work: during building the setters store values only, as the counts and
// flags would otherwise be updated once per filled cell.
bool Notifies(const CMapGrid* grid) { return !grid->m_bBuilding; }

// A grid gets its clearance set on completion; before that there is nothing to count and the call
// does nothing.
void CountCell(CMapGrid* grid, LONG x, LONG y, int layer, int delta) {
  if (grid->m_pClearanceSet != nullptr) grid->m_pClearanceSet->AdjustCounts(x, y, layer, delta);
}

SOnMapData* OnMapOf(const SEntity* entity) { return static_cast<SOnMapData*>(entity->apData[ED_ONMAP]); }

// An entity without a type, or whose terrain index has no class, moves as class 0. AddEntityToGrid
// reads the result directly, so class 0 has to exist before entities are registered.
const SMoveClass* EntityClass(const SEntity* entity) {
  const SMoveClass* c = entity->pType != nullptr ? GetMoveClass(entity->pType->cTerrainIndex) : nullptr;
  return c != nullptr ? c : GetMoveClass(0);
}

// A cell's occupancy changed by delta: queued for its region, counted, and
// for a map entity the blocked bits around it recomputed.
void OccupantChanged(CMapGrid* grid, LONG x, LONG y, int layer, const SEntity* entity, int delta) {
  PendingGridUpdates::QueueRegion(grid, x, y, layer);
  CountCell(grid, x, y, layer, delta);
  // Other entities do not feed the blocked flag, since IsNearBlocker looks only at map entities
  // and obstacle masks.
  if (!IsMapEntity(entity)) return;
  UpdateBlockedAround(grid, x, y, layer);
  for (LONG dx = -1; dx <= 1; ++dx)
    for (LONG dy = -1; dy <= 1; ++dy)
      if (grid->IsInside(x + dx, y + dy)) CountCell(grid, x + dx, y + dy, layer, delta);
}

// Recomputes one move class's bit for every placement whose shape covers the changed cell. A
// placement is named by its base cell, and its bit is set when at least one cell under the shape
// carries kCellBlocked.
void RefreshClassBits(CMapGrid* grid, LONG x, LONG y, int layer, const SMoveClass* c) {
  const CGridShape* shape = FindGridShape(c->ucShape);
  if (shape == nullptr) return;
  // Masking with 7 keeps the shift inside the byte: class bit 3 gives 0x08.
  const BYTE bit = static_cast<BYTE>(1u << (c->ucClassBit & 7));
  for (int i = 0; i < shape->iNumCells; ++i) {
    // Subtracting the offset finds the base cell that would put this part of the shape on the
    // changed cell. With offset (1, 0) and changed cell (10, 5), the base is (9, 5).
    const LONG qx = x - shape->pCells[i].x;
    const LONG qy = y - shape->pCells[i].y;
    SMapGridCell* placement = grid->GetCell(layer, qx, qy);
    if (placement == nullptr) continue;
    bool blocked = false;
    for (int j = 0; j < shape->iNumCells && !blocked; ++j) {
      const SMapGridCell* covered = grid->GetCell(layer, qx + shape->pCells[j].x, qy + shape->pCells[j].y);
      // Shape cells for which the grid has no cell do not count as blocked.
      blocked = covered != nullptr && (covered->dwFlags & kCellBlocked) != 0;
    }
    if (blocked)
      placement->ucClassBits = static_cast<BYTE>(placement->ucClassBits | bit);
    else
      placement->ucClassBits = static_cast<BYTE>(placement->ucClassBits & ~bit);
  }
}

// The column and row of a cell of any layer.
void CellColumnRow(const CMapGrid* grid, const SMapGridCell* cell, LONG* x, LONG* y) {
  // Layers lie one after another in m_pCells, so the remainder drops the layer. With 100 columns
  // and 50 rows a layer has 5000 cells; index 5203 becomes 203, which is column 3, row 2.
  const std::size_t index = static_cast<std::size_t>(cell - grid->m_pCells) % grid->m_dwCellsPerLayer;
  *x = static_cast<LONG>(index % grid->m_dwColumns);
  *y = static_cast<LONG>(index / grid->m_dwColumns);
}

void SetQuadClass(CMapGrid* grid, LONG x, LONG y, int layer, BYTE terrainClass) {
  // A map cell spans two by two grid cells: map cell (3, 4) writes (6, 8), (7, 8), (6, 9) and (7,
  // 9).
  for (int i = 0; i < 4; ++i) SetCellCode(grid, 2 * x + (i & 1), 2 * y + (i >> 1), terrainClass, layer);
}

}  // namespace

CMapGrid* CreateMapGridForMap(CMap* map, LONG width, LONG height, DWORD flags, int kind) {
  (void)width;
  (void)height;
  (void)kind;
  if (map == nullptr) return nullptr;
  // First of two calls: the grid is opened for filling, and a grid the map already has is reused.
  // The second call, without the flag, completes it.
  if ((flags & kCreateGridFlag) != 0) {
    CMapGrid* grid = map->m_pMapGrid != nullptr ? map->m_pMapGrid : new CMapGrid(map);
    grid->m_bBuilding = true;
    return grid;
  }
  CMapGrid* grid = map->m_pMapGrid;
  if (grid == nullptr) return nullptr;
  grid->m_bBuilding = false;
  // The limit itself is not wide: 64 columns get no sector graph, 65 do.
  grid->m_bWantsSectorGraph = grid->m_dwColumns > kSectorGraphMinColumns;
  // Completing a grid again keeps the clearance set and sector graph it already has.
  if (grid->m_pClearanceSet == nullptr) grid->m_pClearanceSet = new ClearanceSet(grid);
  if (grid->m_bWantsSectorGraph && grid->m_pSectorGraph == nullptr) new SectorGraph(grid);
  return grid;
}

void SetCellCode(CMapGrid* grid, LONG x, LONG y, BYTE code, int layer) {
  SMapGridCell* cell = grid->GetCell(layer, x, y);
  if (cell == nullptr) return;
  if (!Notifies(grid)) {
    cell->ucTerrainClass = code;
    return;
  }
  // The clearance set is told while the cell still holds its old class, with the new one passed
  // in, so the write has to follow this call.
  if (grid->m_pClearanceSet != nullptr) grid->m_pClearanceSet->OnTerrainClassChange(x, y, layer, code);
  PendingGridUpdates::QueueRegion(grid, x, y, layer);
  cell->ucTerrainClass = code;
  if (code == kTerrainClosed) UpdateBlockedAround(grid, x, y, layer);
}

void SetCellEdgeMask(CMapGrid* grid, LONG x, LONG y, BYTE mask, int layer) {
  SMapGridCell* cell = grid->GetCell(layer, x, y);
  if (cell == nullptr) return;
  if (!Notifies(grid)) {
    cell->ucObstacle = mask;
    return;
  }
  const BYTE old = cell->ucObstacle;
  // The count follows whether the cell has an obstacle at all, not which edges: 0 to 5 adds one, 5
  // to 7 changes nothing, 7 to 0 takes one away.
  if (old == 0 && mask != 0) {
    CountCell(grid, x, y, layer, 1);
    PendingGridUpdates::QueueRegion(grid, x, y, layer);
  } else if (old != 0 && mask == 0) {
    CountCell(grid, x, y, layer, -1);
    PendingGridUpdates::QueueRegion(grid, x, y, layer);
  }
  if (old != mask) {
    // Stored before the update, because IsNearBlocker reads ucObstacle from the cell.
    cell->ucObstacle = mask;
    UpdateBlockedAround(grid, x, y, layer);
  }
}

void SetCellSlope(CMapGrid* grid, LONG x, LONG y, BYTE slope, int layer) {
  SMapGridCell* cell = grid->GetCell(layer, x, y);
  if (cell == nullptr) return;
  if (Notifies(grid)) {
    // As with the terrain class, the clearance set hears of the new level before the cell is
    // overwritten.
    if (grid->m_pClearanceSet != nullptr) grid->m_pClearanceSet->OnLevelChange(x, y, layer, slope);
    PendingGridUpdates::QueueRegion(grid, x, y, layer);
  }
  cell->ucLevel = slope;
}

void SetCellBlocked(CMapGrid* grid, LONG x, LONG y, int layer) {
  SMapGridCell* cell = grid->GetCell(layer, x, y);
  // Leaving early when the flag is already set keeps repeated calls from counting the cell twice;
  // ClearCellBlocked does the same in reverse.
  if (cell == nullptr || (cell->dwFlags & kCellBlocked) != 0) return;
  cell->dwFlags |= kCellBlocked;
  if (Notifies(grid)) CountCell(grid, x, y, layer, 1);
}

void ClearCellBlocked(CMapGrid* grid, LONG x, LONG y, int layer) {
  SMapGridCell* cell = grid->GetCell(layer, x, y);
  if (cell == nullptr || (cell->dwFlags & kCellBlocked) == 0) return;
  cell->dwFlags &= ~kCellBlocked;
  if (Notifies(grid)) CountCell(grid, x, y, layer, -1);
}

void SetCellBlocked(const MapPos& pos, int layer) {
  if (CMapGrid* grid = pos.GetMapGrid()) SetCellBlocked(grid, pos.sp.x, pos.sp.y, layer);
}

void ClearCellBlocked(const MapPos& pos, int layer) {
  if (CMapGrid* grid = pos.GetMapGrid()) ClearCellBlocked(grid, pos.sp.x, pos.sp.y, layer);
}

// Looks at the three by three cells centred on the given one, itself included, so a blocker also
// blocks its direct and diagonal neighbours. Cells the grid does not have are skipped.
bool IsNearBlocker(const CMapGrid* grid, LONG x, LONG y, int layer) {
  for (LONG dx = -1; dx <= 1; ++dx)
    for (LONG dy = -1; dy <= 1; ++dy) {
      const SMapGridCell* cell = grid->GetCell(layer, x + dx, y + dy);
      if (cell == nullptr) continue;
      if (cell->ucObstacle != 0 || IsMapEntity(cell->pOccupant)) return true;
    }
  return false;
}

// A blocker reaches one cell in each direction, so only these nine flags can change when the
// centre does. Each flag is recomputed from its own neighbourhood rather than simply cleared,
// because another blocker nearby may still hold it.
void UpdateBlockedAround(CMapGrid* grid, LONG x, LONG y, int layer) {
  for (LONG dx = -1; dx <= 1; ++dx)
    for (LONG dy = -1; dy <= 1; ++dy) {
      const LONG cx = x + dx;
      const LONG cy = y + dy;
      SMapGridCell* cell = grid->GetCell(layer, cx, cy);
      if (cell == nullptr) continue;
      if (IsNearBlocker(grid, cx, cy, layer))
        cell->dwFlags |= kCellBlocked;
      else
        cell->dwFlags &= ~kCellBlocked;
      // Class bits are refreshed after this cell's flag is final. A placement that also covers a
      // cell visited later is computed again on that cell's turn, so the bits end up matching all
      // nine flags.
      for (int k = 0; k < g_MoveClasses.iCount; ++k) {
        const SMoveClass* c = GetMoveClass(k);
        if (c->pCodeFactors != nullptr) RefreshClassBits(grid, cx, cy, layer, c);
      }
    }
}

// Gives an open cell of layer 0 (class 0) one mask bit for each direction in which its neighbour
// is closed terrain. It reads neighbouring terrain classes, so those must be set first.
void UpdateEdgeMask(CMapGrid* grid, LONG x, LONG y) {
  const SMapGridCell* cell = grid->GetCell(0, x, y);
  if (cell == nullptr || cell->ucTerrainClass != 0 || g_GridDirections == nullptr) return;
  BYTE mask = 0;
  for (int d = 0; d < g_GridDirectionCount; ++d) {
    const SMapGridCell* n = grid->GetCell(0, x + g_GridDirections[d].x, y + g_GridDirections[d].y);
    if (n != nullptr && n->ucTerrainClass == kTerrainClosed) mask = static_cast<BYTE>(mask | (1u << g_EdgeBitOfDirection[d]));
  }
  // A cell without closed neighbours is left alone and keeps the mask it has.
  if (mask != 0) SetCellEdgeMask(grid, x, y, mask, 0);
}

void UpdateAllEdgeMasks(CMapGrid* grid) {
  // The outermost ring is not visited, and a grid of two rows or columns has nothing inside it. In
  // a four by four grid the loops cover columns and rows 1 and 2, four cells.
  if (grid->m_dwRows <= 2 || grid->m_dwColumns <= 2) return;
  for (LONG y = 1; y < static_cast<LONG>(grid->m_dwRows) - 1; ++y)
    for (LONG x = 1; x < static_cast<LONG>(grid->m_dwColumns) - 1; ++x) UpdateEdgeMask(grid, x, y);
}

void BlockQuad(CMapGrid* grid, LONG x, LONG y, int layer) { SetQuadClass(grid, x, y, layer, kTerrainClosed); }

void MarkUnbuildableQuad(CMapGrid* grid, LONG x, LONG y) {
  // The first of the four grid cells decides for the whole map cell.
  const SMapGridCell* first = grid->GetCell(0, 2 * x, 2 * y);
  if (first == nullptr || first->ucTerrainClass == 1 || first->ucTerrainClass == kTerrainClosed) return;
  SetQuadClass(grid, x, y, 0, 3);
}

// Recognised by shelter data that has a map grid of its own, not by the entity type.
bool IsMapEntity(const SEntity* entity) {
  if (entity == nullptr) return false;
  const SOnShelterData* shelter = entity->GetOnShelter();
  return shelter != nullptr && shelter->pMapGrid != nullptr;
}

int OccupantRank(const SEntity* entity) {
  if (entity == nullptr) return 0;
  if (IsMapEntity(entity)) return 3;
  if (entity->apData[ED_ONGATHER] != nullptr) return 2;
  return 1;
}

// A strict order: an entity never precedes itself, and nobody precedes anyone as null. A map
// entity with number 900 goes before a plain entity with number 5; of two plain entities, number 5
// goes before number 9.
bool OccupantPrecedes(const SEntity* entity, const SEntity* other) {
  if (entity == nullptr) return false;
  if (other == nullptr) return true;
  const int rank = OccupantRank(entity);
  const int otherRank = OccupantRank(other);
  if (rank != otherRank) return rank > otherRank;
  return entity->Id.uqId < other->Id.uqId;
}

CGridShape* GetEntityTypeShape(const SEntityType* type) {
  CGridShape* shape = nullptr;
  if (type != nullptr && type->OnWorldShell) shape = FindGridShape(type->OnWorldShell->cSizeId);
  // Shape 0 stands in for a type without a usable shell shape; the result is still null if shape 0
  // is not found.
  return shape != nullptr ? shape : FindGridShape(0);
}

int AddEntityToGrid(CMapGrid* grid, SEntity* entity, const MapPos& pos) {
  SOnMapData* onMap = OnMapOf(entity);
  // A registered entity is refused, so moving one means removing it first. Registering over the
  // old links would corrupt the chains they are in.
  if (grid == nullptr || onMap == nullptr || onMap->iCellCount != 0) return 0;
  entity->mpPos = pos;
  entity->mpPos.sp.level = 0;
  // The world position is the grid's origin plus the cell: origin 200 and cell 15 give 215.
  entity->spPos = {static_cast<SHORT>(grid->m_sOriginX + pos.sp.x), static_cast<SHORT>(grid->m_sOriginY + pos.sp.y), 0};
  const SMoveClass* c = EntityClass(entity);
  const SEntityType* type = entity->pType;
  onMap->bAirCover = type != nullptr && type->SquareBaseShell && type->SquareBaseShell->fAirRadius != 0.0f &&
                     type->cTerrainIndex == 0;
  onMap->mpStored = pos;
  onMap->pGrid = grid;
  onMap->ucLayer = c->ucLayer;
  onMap->bAreaLayer = c->ucLayer == 0 && entity->pAreaEntity != nullptr ? 1 : 0;
  // A shape set in the OnMap data overrides the one of the type.
  const CGridShape* shape = onMap->pShape != nullptr ? onMap->pShape : GetEntityTypeShape(type);
  if (shape == nullptr) return 0;
  // Remembered separately because pShape may change while the entity stays registered.
  onMap->pRegisteredShape = shape;
  onMap->Reserve(shape->iNumCells);
  LONG count = 0;
  for (int i = 0; i < shape->iNumCells; ++i) {
    SMapGridCell* cell = grid->GetCell(c->ucLayer, pos.sp.x + shape->pCells[i].x, pos.sp.y + shape->pCells[i].y);
    // Cells off the grid are skipped and the rest packed together, so ppCells and pLinks share one
    // index and a footprint hanging over the edge registers only its inner part.
    if (cell != nullptr) onMap->ppCells[count++] = cell;
  }
  onMap->iCellCount = count;
  for (LONG i = 0; i < count; ++i) {
    SMapGridCell* cell = onMap->ppCells[i];
    LONG x, y;
    CellColumnRow(grid, cell, &x, &y);
    // In layer 1 the entity becomes the occupant only; no link is added to that cell's chain.
    if (onMap->bAirCover && grid->m_ucLayerCount > 1) {
      OccupantChanged(grid, x, y, 1, entity, 1);
      grid->GetCell(1, x, y)->pOccupant = entity;
    }
    OccupantChanged(grid, x, y, c->ucLayer, entity, 1);
    // The chain is kept in occupant order, so that the cell's occupant and
    // the order its entities are visited in do not depend on the order they
    // came in (a loaded game registers its entities in an order of its own).
    SGridEntityLink* link = &onMap->pLinks[i];
    link->pEntity = entity;
    link->pSpare = nullptr;
    // Walking the address of the next pointer makes inserting at the head and in the middle the
    // same. For equal ranks and a chain of numbers 3 and 8, number 5 stops at the pointer to 8 and
    // gives 3, 5, 8.
    SGridEntityLink** at = reinterpret_cast<SGridEntityLink**>(&cell->pEntities);
    while (*at != nullptr && OccupantPrecedes((*at)->pEntity, entity)) at = &(*at)->pNext;
    link->pNext = *at;
    *at = link;
    // Keeps the occupant equal to the head of the ordered chain, which removal relies on.
    if (OccupantPrecedes(entity, cell->pOccupant)) cell->pOccupant = entity;
  }
  return static_cast<int>(count);
}

int AddEntityToGrid(SEntity* entity, const MapPos& pos) { return AddEntityToGrid(pos.GetMapGrid(), entity, pos); }

void RemoveEntityFromGrid(SEntity* entity) {
  SOnMapData* onMap = OnMapOf(entity);
  if (onMap == nullptr || onMap->iCellCount == 0 || onMap->pGrid == nullptr) return;
  // Uses the grid and layer stored at registration, not the entity's present position, which may
  // have changed since.
  CMapGrid* grid = onMap->pGrid;
  for (LONG i = 0; i < onMap->iCellCount; ++i) {
    SMapGridCell* cell = onMap->ppCells[i];
    LONG x, y;
    CellColumnRow(grid, cell, &x, &y);
    if (onMap->bAirCover && grid->m_ucLayerCount > 1) {
      OccupantChanged(grid, x, y, 1, entity, -1);
      grid->GetCell(1, x, y)->pOccupant = nullptr;
    }
    PendingGridUpdates::QueueRegion(grid, x, y, onMap->ucLayer);
    CountCell(grid, x, y, onMap->ucLayer, -1);
    SGridEntityLink* target = &onMap->pLinks[i];
    // Finds the link by address, since each covered cell has its own link in pLinks.
    for (SGridEntityLink** link = reinterpret_cast<SGridEntityLink**>(&cell->pEntities); *link != nullptr;
         link = &(*link)->pNext)
      if (*link == target) {
        *link = target->pNext;
        break;
      }
    target->pNext = nullptr;
    const SGridEntityLink* first = static_cast<const SGridEntityLink*>(cell->pEntities);
    // The chain is ordered, so its new head is the best remaining occupant, and an empty chain
    // leaves none.
    cell->pOccupant = first != nullptr ? first->pEntity : nullptr;
  }
  // A zero count marks the entity as unregistered and allows AddEntityToGrid again; the arrays
  // stay for reuse.
  onMap->iCellCount = 0;
  onMap->bAreaLayer = 0;
  onMap->pRegisteredShape = nullptr;
}

// The flush runs even when no cell was registered, and it also carries out updates queued by
// earlier calls.
int AddEntityToGridAndFlush(SEntity* entity, const MapPos& pos) {
  const int count = AddEntityToGrid(entity, pos);
  PendingGridUpdates::Flush();
  return count;
}

void RemoveEntityFromGridAndFlush(SEntity* entity) {
  RemoveEntityFromGrid(entity);
  PendingGridUpdates::Flush();
}

// Works in two passes over the corner vertices: the first averages the heights close to the base
// vertex, the second pulls vertices near that average onto it. Steep corners keep their height.
void FlattenUnderBuilding(CMapGrid* grid, const MapPos& pos, SEntity* entity) {
  CMap* map = grid != nullptr ? grid->m_pMap : nullptr;
  if (map == nullptr || map->m_pVertices == nullptr) return;
  const CGridShape* shape = GetEntityTypeShape(entity != nullptr ? entity->pType : nullptr);
  if (shape == nullptr) return;
  // An odd grid coordinate puts the building half a map cell off, so it touches one more map cell;
  // the next shape number is taken when it has cells.
  if (pos.sp.x % 2 != 0 || pos.sp.y % 2 != 0) {
    const CGridShape* larger = FindGridShape(shape->iNumber + 1);
    if (larger != nullptr && larger->pCells != nullptr) shape = larger;
  }
  const LONG mx = pos.sp.x / 2;
  const LONG my = pos.sp.y / 2;
  const LONG w = map->m_iWidth;
  const LONG h = map->m_iHeight;
  // Vertices number one more than cells along each side, so w and h themselves are valid here.
  if (mx < 0 || my < 0 || mx > w || my > h) return;
  float reference = map->GetVertex(mx, my)->fHeight;
  // Corner vertices inside the map's vertex grid (0..W, 0..H) only.
  auto forEachCorner = [&](auto&& visit) {
    // Corners shared by neighbouring shape cells are visited once per cell and weigh more in the
    // average. Two cells side by side make eight visits to six vertices.
    for (int i = 0; i < shape->iNumCells; ++i)
      for (int k = 0; k < 4; ++k) {
        const LONG vx = mx + shape->pCells[i].x + (k & 1);
        const LONG vy = my + shape->pCells[i].y + (k >> 1);
        if (vx < 0 || vy < 0 || vx > w || vy > h) continue;
        visit(map->GetVertex(vx, vy));
      }
  };
  float sum = 0.0f;
  int counted = 0;
  forEachCorner([&](SMapVertex* v) {
    // For corners at 10.0, 10.2, 10.4 and 13.0 with the base at 10.0, the last is left out and the
    // average is 10.2. The second pass then sets the first three to 10.2 and leaves 13.0.
    if (std::fabs(v->fHeight - reference) <= 1.0f) {
      sum += v->fHeight;
      ++counted;
    }
  });
  if (counted > 0) reference = sum / static_cast<float>(counted);
  forEachCorner([&](SMapVertex* v) {
    if (std::fabs(v->fHeight - reference) < 0.3f) v->fHeight = reference;
  });
  // One cell wider on each side, because neighbouring cells share the moved vertices. The ends are
  // inclusive: size 2 at mx 5 gives 4 to 7.
  SMapCellRect rect{mx - 1, my - 1, mx + shape->ucSizeX, my + shape->ucSizeY};
  if (rect.x0 < 0) rect.x0 = 0;
  if (rect.y0 < 0) rect.y0 = 0;
  if (rect.x1 > w - 1) rect.x1 = w - 1;
  if (rect.y1 > h - 1) rect.y1 = h - 1;
  if (map->m_pCells != nullptr && map->m_pCellSummaries != nullptr) map->RecalcCells(&rect, nullptr);
  if (entity != nullptr) {
    // The building stands at the levelled height even where some corners kept their own.
    entity->fpPos.z = reference;
    entity->mpPos.fp.z = reference;
  }
}

void FlattenUnderBuilding(const MapPos& pos, SEntity* entity) { FlattenUnderBuilding(pos.GetMapGrid(), pos, entity); }

void OnBuildingPlaced(CMapGrid* grid, SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr || (type->cType != 2 && type->cType != 3)) return;
  // Any one of these flags skips the flattening, but the base is still laid. Flattening comes
  // first, so the base goes onto the final heights.
  if ((type->dwFlags & (0x10000u | 0x20000u | 0x80000u)) == 0) FlattenUnderBuilding(grid, entity->mpPos, entity);
  ApplyPlacedBuildingBase(entity);
}

void ApplyPlacedBuildingBase(SEntity* entity) {
  if (entity == nullptr || entity->apData[ED_ONBUILD] == nullptr) return;
  CWorldAttribute* world = GetEntityWorld(entity);
  // A world that is not live yields no map, and the null then carries through to the terrain
  // check.
  CMap* map = world != nullptr && IsLiveWorld(world) ? GetPlacementMap(world) : nullptr;
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  if (terrain == nullptr) return;
  // The base goes down whole at full weight: in a running game (the terrain
  // composing) as mode 2, while the map is being set up as mode 1.
  const BYTE mode = terrain->m_dwState == TERRAIN_STATE_COMPOSING ? kPlacedBaseModeInGame : kPlacedBaseModeSetUp;
  terrain->ApplyAndFlush(entity, kPlacedBuildingBaseKind, kPlacedBuildingBaseWeight, mode);
}

void OnBuildingPlaced(SEntity* entity) {
  if (entity != nullptr) OnBuildingPlaced(entity->mpPos.GetMapGrid(), entity);
}
