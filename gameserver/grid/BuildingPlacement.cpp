// The building placement test and the searches around it.
#include "gameserver/grid/BuildingPlacement.h"

#include <algorithm>

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/shapes/ShapeIterator.h"
#include "world/terrain/Terrain.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/RangeCellWalk.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr LONG kGatherKindKeptOffA = 0;
constexpr LONG kGatherKindKeptOffB = 3;

// The entity of the living CPlacementGivesWay, or none.
const SEntity* g_pPlacementGivesWay = nullptr;
// The innermost living CPlacementSearch, or none.
CPlacementSearch* g_pPlacementSearch = nullptr;

// An area query from the pool that goes back to it however the test ends.
class PooledAreaQuery {
 public:
  PooledAreaQuery(CWorldAttribute* world, const CellPos& centre, int range, const SCellRect* rect)
      : m_pQuery(CAreaQuery::Begin(world, centre.x, centre.y, FindGridShape(0), range, rect, true, 1, "Placement", 0)) {}
  ~PooledAreaQuery() {
    if (m_pQuery != nullptr) m_pQuery->End();
  }
  PooledAreaQuery(const PooledAreaQuery&) = delete;
  PooledAreaQuery& operator=(const PooledAreaQuery&) = delete;
  SEntity* Next() { return m_pQuery != nullptr ? m_pQuery->Next() : nullptr; }

 private:
  CAreaQuery* m_pQuery;
};

// A site of the type on the very cell that is not finished is the site
// being placed (its builder asks again before it lays the site down): it
// keeps nothing off. A finished building there keeps the next one off.
bool IsPlacedSubject(const SEntity* e, const SEntityType* type, const MapPos& pos) {
  if (e->pType != type || !e->mpPos.Equals(pos)) return false;
  const OnBuildPart* part = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(e) : nullptr;
  return part != nullptr && (part->Flags & kOnBuildCompleted) == 0;
}

// An entity on the footprint keeps a building off when its square base
// lies on the map grid (a builder lifts its own while it works) and it is
// no world.
bool BlocksPlacement(const SEntity* e, const SEntityType* type, const MapPos& pos) {
  if (e == nullptr || e == g_pPlacementGivesWay || e->apData[ED_SQUAREBASE] == nullptr || e->apData[ED_WORLD] != nullptr)
    return false;
  const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
  return onMap != nullptr && onMap->iCellCount != 0 && !IsPlacedSubject(e, type, pos);
}

CGridShape* BaseShapeOf(const SEntityType* type, bool ownShapes) {
  CGridShape* own = ownShapes && type->SquareBaseShell ? type->SquareBaseShell->GetFootprintShape(0.0f) : nullptr;
  return own != nullptr ? own : FindGridShape(0);
}

CGridShape* WorldShapeOf(const SEntityType* type, bool ownShapes) {
  CGridShape* own = ownShapes && type->OnWorldShell ? type->OnWorldShell->GetFootprintShape(0.0f) : nullptr;
  return own != nullptr ? own : FindGridShape(0);
}

// The base shape a placed entity stands on: its square base's (a wall's
// segment or a generated box included).
CGridShape* EntityBaseShape(const SEntity* e) {
  const SquareBaseShell* base = e->pType != nullptr ? e->pType->SquareBaseShell.get() : nullptr;
  return GetEntityShape(e, base != nullptr ? static_cast<int>(base->cSizeId) : 0, kFootprintBase);
}

bool SlopeAllows(const MapPos& pos) {
  if (pos.sp.x == 0 || pos.sp.y == 0) return true;
  const CMap* map = pos.GetMap();
  if (map == nullptr || map->m_pCellSummaries == nullptr) return true;
  const LONG x = pos.sp.x / 2;
  const LONG y = pos.sp.y / 2;
  if (x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return true;
  return map->GetCellSummary(x, y)->ucSlope < kPlacementSlopeLimit;
}

// Nothing that blocks stands in the rectangle of world cells (x1, y1
// exclusive) around the centre.
bool NothingBlocksIn(CWorldAttribute* world, const CellPos& centre, const SCellRect& rect, const SEntityType* type,
                     const MapPos& pos) {
  const LONG reach = std::max({centre.x - rect.x0, rect.x1 - centre.x, centre.y - rect.y0, rect.y1 - centre.y});
  PooledAreaQuery query(world, centre, static_cast<int>(std::min<LONG>(reach + 1, kMaxShapeRange)), &rect);
  while (SEntity* e = query.Next())
    if (BlocksPlacement(e, type, pos)) return false;
  return true;
}

// Step 5: nothing that blocks on the footprint.
// The world and its cell (the map's half-resolution cell) of the position
// are looked up once for steps 5 and 8.
bool FootprintFree(const SEntityType* type, const MapPos& pos, CGridShape* shape, CWorldAttribute* world,
                   const CellPos& centre) {
  if (shape == nullptr) return true;
  if (shape->pCells != nullptr && shape->iNumCells > 0) {
    // The cells of the shape's bounds around the position's world cell.
    const SCellRect rect{centre.x + shape->iMinX, centre.y + shape->iMinY, centre.x + shape->iMaxX + 1,
                         centre.y + shape->iMaxY + 1};
    return NothingBlocksIn(world, centre, rect, type, pos);
  }
  // A shape without cells: its box around the float position must lie in
  // the map, and nothing that blocks may stand in the box.
  const CMapGrid* grid = pos.GetMapGrid();
  if (grid == nullptr) return false;
  const float lowX = pos.fp.x + static_cast<float>(shape->iMinX);
  const float lowY = pos.fp.y + static_cast<float>(shape->iMinY);
  const float highX = pos.fp.x + static_cast<float>(shape->iMaxX);
  const float highY = pos.fp.y + static_cast<float>(shape->iMaxY);
  if (lowX < 0.0f || lowY < 0.0f || highX + 1.0f >= static_cast<float>(grid->m_dwColumns) ||
      highY + 1.0f >= static_cast<float>(grid->m_dwRows))
    return false;
  const SCellRect rect{static_cast<LONG>(lowX) / 2, static_cast<LONG>(lowY) / 2, static_cast<LONG>(highX) / 2 + 1,
                       static_cast<LONG>(highY) / 2 + 1};
  return NothingBlocksIn(world, centre, rect, type, pos);
}

bool ShapesOverlap(const CellPos& a, const CGridShape* shapeA, const CellPos& b, const CGridShape* shapeB) {
  if (shapeA == nullptr || shapeB == nullptr || shapeA->pCells == nullptr || shapeB->pCells == nullptr) return false;
  for (int i = 0; i < shapeA->iNumCells; ++i) {
    const LONG ax = a.x + shapeA->pCells[i].x;
    const LONG ay = a.y + shapeA->pCells[i].y;
    for (int j = 0; j < shapeB->iNumCells; ++j)
      if (b.x + shapeB->pCells[j].x == ax && b.y + shapeB->pCells[j].y == ay) return true;
  }
  return false;
}

// Step 7: none of the player's sites on the map lies under this base.
bool ClearOfOwnSites(const SEntityType* type, const MapPos& pos, CGridShape* base, BYTE player) {
  CEntityList* sites = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetUnstartedSites(player) : nullptr;
  if (sites == nullptr) return true;
  for (CEntityListNode* node = sites->GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    const SEntity* site = node->m_Id.Resolve();
    if (site == nullptr || !site->mpPos.eidMap.SameEntity(pos.eidMap) || IsPlacedSubject(site, type, pos)) continue;
    if (ShapesOverlap(pos.sp, base, site->mpPos.sp, EntityBaseShape(site))) return false;
  }
  return true;
}

// A neighbour within reach refuses the site when it leads a unit out of its
// garrison or, under the type flag, gathers the kept-off resources. Both
// only read the neighbour, so they are asked before the shape distance:
// most neighbours refuse nothing and are never measured.
bool RefusesAsNeighbour(const SEntity* e, bool keepOffGatherers) {
  if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetReferencedEntity(e) != nullptr) return true;
  if (!keepOffGatherers) return false;
  const LONG kind = g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(e) : -1;
  return kind == kGatherKindKeptOffA || kind == kGatherKindKeptOffB;
}

bool RefusesWithinReach(const SEntity* e, const SEntityType* type, const MapPos& pos, CGridShape* base,
                        bool keepOffGatherers) {
  if (e->pType == nullptr || !e->mpPos.eidMap.SameEntity(pos.eidMap) || IsPlacedSubject(e, type, pos)) return false;
  if (!RefusesAsNeighbour(e, keepOffGatherers)) return false;
  return SquareBaseDistance(pos, base, e->mpPos, EntityBaseShape(e)) < kPlacementNeighbourReach;
}

// The map and the type flag the neighbour marks are for.
struct SNeighbourKey {
  EntityId map;
  bool bKeepOffGatherers = false;
};

// What RefusesWithinReach asks of the entity alone.
bool CouldRefuseAsNeighbour(const SEntity* e, const void* context) {
  const auto& key = *static_cast<const SNeighbourKey*>(context);
  return e->pType != nullptr && e->mpPos.eidMap.SameEntity(key.map) && RefusesAsNeighbour(e, key.bKeepOffGatherers);
}

// The cells the neighbour query of this range walks, their chains walked
// directly: true when one of their entities would refuse the site. Within a
// placement search only the cells marked as holding an entity that could
// refuse are walked: every entity RefusesWithinReach takes is one the mark
// test takes.
bool AnyRefusingNeighbour(CWorldAttribute* world, const CellPos& centre, int range, const SEntityType* type,
                          const MapPos& pos, CGridShape* base, bool keepOffGatherers) {
  auto refuses = [&](const SEntity* e) { return RefusesWithinReach(e, type, pos, base, keepOffGatherers); };
  if (g_pPlacementSearch != nullptr) {
    const SNeighbourKey key{pos.eidMap, keepOffGatherers};
    const std::uint64_t number = (static_cast<std::uint64_t>(pos.eidMap.wId) << 40) ^
                                 (static_cast<std::uint64_t>(pos.eidMap.uqId) << 1) ^ (keepOffGatherers ? 1u : 0u);
    if (CRangeCellMarks* marks = g_pPlacementSearch->Marks(world, &CouldRefuseAsNeighbour, nullptr, number, &key))
      return marks->Walk(centre.x, centre.y, range, refuses) == ERangeCellWalk::kFound;
  }
  return WalkRangeCellChains(*world, centre.x, centre.y, range, refuses) == ERangeCellWalk::kFound;
}

// Step 8: the neighbours within reach neither lead a unit out of their
// garrison nor, under the type flag, gather the kept-off resources.
bool NeighboursAllow(const SEntityType* type, const MapPos& pos, CGridShape* base, CWorldAttribute* world,
                     const CellPos& centre) {
  if (world == nullptr) return true;
  // Cells within the reach of the base's outline and of the largest base
  // around it.
  const LONG extent = base != nullptr ? std::max({-base->iMinX, base->iMaxX, -base->iMinY, base->iMaxY}) : 0;
  const int range = static_cast<int>(
      std::min<LONG>(static_cast<LONG>(kPlacementNeighbourReach) + extent + 2, kMaxShapeRange));
  const bool keepOffGatherers = (type->dwFlags & kTypeFlagKeepOffGatherers) != 0;
  // Nearly every site has no refusing neighbour: a plain walk over the
  // same cells' chains tells so without the query's book-keeping. It sees
  // every entity the query would give (and some twice, which changes
  // nothing: the tests only read), so when it finds none within reach the
  // query would find none either. When it finds one, the query decides.
  if (!AnyRefusingNeighbour(world, centre, range, type, pos, base, keepOffGatherers)) return true;
  PooledAreaQuery query(world, centre, range, nullptr);
  while (SEntity* e = query.Next()) {
    if (RefusesWithinReach(e, type, pos, base, keepOffGatherers)) return false;
  }
  return true;
}

}  // namespace

struct CPlacementSearch::SKeptMarks {
  CWorldAttribute* pWorld;
  bool (*pfnTest)(const SEntity*, const void*);
  const void* pOwner;
  std::uint64_t key;
  DWORD dwAsks = 0;
  CRangeCellMarks marks;
};

namespace {
// The first walks of a search walk the chains: a search that ends after a
// few sites would spend more on the marks of the rows around them.
constexpr DWORD kPlacementPlainWalks = 16;
}  // namespace

CPlacementSearch::CPlacementSearch() : m_pPrevious(g_pPlacementSearch) { g_pPlacementSearch = this; }

CPlacementSearch::~CPlacementSearch() { g_pPlacementSearch = m_pPrevious; }

CPlacementSearch* CPlacementSearch::Current() { return g_pPlacementSearch; }

CRangeCellMarks* CPlacementSearch::Marks(CWorldAttribute* world, bool (*test)(const SEntity*, const void*),
                                         const void* owner, std::uint64_t key, const void* context) {
  if (world == nullptr || test == nullptr) return nullptr;
  SKeptMarks* found = nullptr;
  for (const auto& kept : m_Marks)
    if (kept->pWorld == world && kept->pfnTest == test && kept->pOwner == owner && kept->key == key) {
      found = kept.get();
      break;
    }
  if (found == nullptr) {
    m_Marks.push_back(std::make_unique<SKeptMarks>());
    found = m_Marks.back().get();
    found->pWorld = world;
    found->pfnTest = test;
    found->pOwner = owner;
    found->key = key;
  }
  if (++found->dwAsks <= kPlacementPlainWalks) return nullptr;
  if (found->marks.GetWorld() != world) found->marks.Reset(world, test, context);
  found->marks.SetContext(context);
  return &found->marks;
}

CPlacementGivesWay::CPlacementGivesWay(const SEntity* entity) : m_pPrevious(g_pPlacementGivesWay) {
  g_pPlacementGivesWay = entity;
}

CPlacementGivesWay::~CPlacementGivesWay() { g_pPlacementGivesWay = m_pPrevious; }

bool CanPlaceEntityType(const SEntityType* type, const MapPos& pos, BYTE player, bool ownShapes) {
  if (type == nullptr || !type->OnBuildShell || !type->SquareBaseShell) return true;
  if (type->cTerrainIndex == 1) return true;
  if (type->cTerrainIndex == 0 && !SlopeAllows(pos)) return false;
  if (player < kPlacementNoPlayer && type->OnBuildShell->bNeedEyeTower &&
      !IsCoveredByEyeTowers(type, pos, player, ownShapes))
    return false;
  CWorldAttribute* world = GetMapPosWorld(pos);
  const CellPos centre = pos.GetHalfCell();
  if (!FootprintFree(type, pos, WorldShapeOf(type, ownShapes), world, centre)) return false;
  CGridShape* base = BaseShapeOf(type, ownShapes);
  if (player < kPlacementNoPlayer && !ClearOfOwnSites(type, pos, base, player)) return false;
  return NeighboursAllow(type, pos, base, world, centre);
}

bool IsCoveredByEyeTowers(const SEntityType* type, const MapPos& pos, BYTE player, bool ownShapes) {
  if (type == nullptr) return false;
  const CGridShape* base = BaseShapeOf(type, ownShapes);
  if (base == nullptr || base->pCells == nullptr) return false;
  const CellPos at = pos.GetCellFromMapEntity();
  for (int i = 0; i < base->iNumCells; ++i) {
    const LONG x = (at.x + base->pCells[i].x) / 2;
    const LONG y = (at.y + base->pCells[i].y) / 2;
    if (!IsHalfCellCoveredByEyeTowers(pos.eidMap, x, y, player)) return false;
  }
  return true;
}

bool IsHalfCellCoveredByEyeTowers(const EntityId& map, LONG hx, LONG hy, BYTE player) {
  SEntityOwnerIterator towers(player);
  while (SEntity* e = towers.Next()) {
    const SEntityType* t = e->pType;
    if (t == nullptr || !t->OnBuildShell || !(t->OnBuildShell->fEyeTowerRange > 0.0f)) continue;
    if (!e->mpPos.eidMap.SameEntity(map)) continue;
    // A tower still being built holds no ground.
    const OnBuildPart* part = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(e) : nullptr;
    if (part != nullptr && (part->Flags & kOnBuildCompleted) == 0) continue;
    // The ground the tower spreads around its centre (in half-resolution
    // cells, as the terrain shows it).
    const COnWorldAttribute* onWorld = GetOnWorld(e);
    const CGridShape* shape = onWorld != nullptr && onWorld->m_pFootprint != nullptr ? onWorld->m_pFootprint
                                                                                     : FindGridShape(0);
    const float range = t->OnBuildShell->fEyeTowerRange;
    const LONG eye = range < 1000.0f ? static_cast<LONG>(range) : 1000;
    const float radius = TerrainSpreadRadius(static_cast<int>(shape->ucSizeX + 2 * eye));
    if (radius < 0.0f) continue;
    const float dx = static_cast<float>(hx) - e->fpCenterPos.x * 0.5f;
    const float dy = static_cast<float>(hy) - e->fpCenterPos.y * 0.5f;
    if (dx * dx + dy * dy <= radius * radius) return true;
  }
  return false;
}

float SquareBaseDistance(const MapPos& a, CGridShape* shapeA, const MapPos& b, CGridShape* shapeB) {
  if (!a.eidMap.SameEntity(b.eidMap)) return kSquareBaseOtherMap;
  return 0.5f * ShapeToShapeDistance(a.sp, shapeA, b.sp, shapeB);
}

bool FindFreePositionNear(const SEntity* entity, WORD typeIndex, MapPos* pos) {
  if (entity == nullptr || pos == nullptr) return false;
  const SEntityType* type = GetEntityType(typeIndex);
  const SMoveClass* moveClass = type != nullptr ? GetMoveClass(type->cTerrainIndex) : nullptr;
  CMapGrid* grid = pos->GetMapGrid();
  CGridShape* footprint = moveClass != nullptr ? FindGridShape(moveClass->ucShape) : nullptr;
  CGridShape* spiral = FindGridShape(0);
  if (grid == nullptr || footprint == nullptr || spiral == nullptr) return false;
  const LONG clip[4] = {0, 0, static_cast<LONG>(grid->m_dwColumns), static_cast<LONG>(grid->m_dwRows)};
  CShapeIterator cells;
  cells.Init(nullptr, pos->sp.x, pos->sp.y, pos->sp.level, spiral, kFreePlaceSearchRadius, clip);
  CellPos cell;
  while (cells.Next(&cell)) {
    if (!CanPlaceAt(grid, entity, cell, footprint, moveClass->ucLayer, 13, 3, entity->Owner, type)) continue;
    const float dx = static_cast<float>(cell.x - pos->sp.x);
    const float dy = static_cast<float>(cell.y - pos->sp.y);
    pos->sp.x = cell.x;
    pos->sp.y = cell.y;
    pos->fp.x += dx;
    pos->fp.y += dy;
    return true;
  }
  return false;
}

bool FindFreePositionNear(const SEntity* entity, MapPos* pos) {
  return entity != nullptr && FindFreePositionNear(entity, entity->wTypeIndex, pos);
}
