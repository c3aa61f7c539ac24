#include "ai/bases/AIBasePlacement.h"

#include <algorithm>
#include <cstdlib>

#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"

namespace {

bool GameCanPlace(const SEntityType* type, const MapPos& pos, BYTE slot) {
  return type != nullptr && CanPlaceEntityType(type, pos, slot, true);
}

// The footprint of a type; one cell for a type without a shape of its own.
CGridShape* ShapeOrCell(const SEntityType* type) {
  CGridShape* shape = type != nullptr ? GetEntityTypeShape(type) : nullptr;
  return shape != nullptr ? shape : FindGridShape(0);
}

// Every entity of the world grid within the radius (in cells) of the
// position's cell, each once.
template <typename F>
void ForEachNearCell(const MapPos& centre, LONG radius, F&& visit) {
  CWorldAttribute* world = GetMapPosWorld(centre);
  CMapGrid* grid = centre.GetMapGrid();
  CGridShape* cell = FindGridShape(0);
  if (world == nullptr || grid == nullptr || cell == nullptr) return;
  CAreaQuery* query = CAreaQuery::Begin(world, centre.sp.x + grid->m_sOriginX, centre.sp.y + grid->m_sOriginY, cell,
                                        radius, nullptr, true, 1, "AIBases", __LINE__);
  if (query == nullptr) return;
  try {
    while (SEntity* entity = query->Next()) visit(entity);
  } catch (...) {
    query->End();
    throw;
  }
  query->End();
}

float GameFootprintDistance(const SEntityType* type, const MapPos& pos, const SEntity* entity) {
  if (entity == nullptr) return 0.0f;
  CGridShape* site = ShapeOrCell(type);
  CGridShape* other = ShapeOrCell(entity->pType);
  if (site == nullptr || other == nullptr) return MapPos::CellDistance(entity->mpPos, pos);
  return GridShapeCellDistance(pos.sp, site, entity->mpPos.sp, other, 0);
}

void GameForEachAround(const SEntityType* type, const MapPos& pos,
                       void (*visit)(SEntity* entity, float distance, void* context), void* context) {
  if (type == nullptr || visit == nullptr) return;
  // The query reaches the footprint's farthest cell and the reach beyond.
  CGridShape* site = ShapeOrCell(type);
  LONG extent = 0;
  if (site != nullptr)
    extent = std::max({std::abs(site->iMinX), std::abs(site->iMaxX), std::abs(site->iMinY), std::abs(site->iMaxY)});
  const LONG radius = std::min<LONG>(extent + static_cast<LONG>(kAISiteAroundReach) + 1, kAISiteAroundQuery);
  ForEachNearCell(pos, radius, [&](SEntity* entity) {
    if (IsMapEntity(entity)) return;
    const float distance = GameFootprintDistance(type, pos, entity);
    if (distance <= kAISiteAroundReach) visit(entity, distance, context);
  });
}

// The two nearest distances of one walk around a candidate, kept for the
// second question about the same candidate (the point update asks both).
struct SNearCache {
  MapPos pos;
  LONG cells = -1;
  float fResource = 0.0f;
  float fImmobile = 0.0f;
};
SNearCache g_NearCache;

const SNearCache& NearestAround(const MapPos& pos, LONG cells) {
  if (g_NearCache.cells == cells && g_NearCache.pos.Equals(pos) && g_NearCache.pos.eidMap.wId == pos.eidMap.wId)
    return g_NearCache;
  SNearCache found;
  found.pos = pos;
  found.cells = cells;
  found.fResource = kAIPointNothingNear;
  found.fImmobile = kAIPointNothingNear;
  ForEachNearCell(pos, cells, [&](SEntity* entity) {
    if (IsMapEntity(entity) || entity->DeadTime != 0) return;
    const bool resource = HasResourceOfKind(entity, kAnyResourceKind);
    const bool immobile = entity->apData[ED_MOVE] == nullptr;
    if (!resource && !immobile) return;
    CGridShape* shape = ShapeOrCell(entity->pType);
    const float d = shape != nullptr ? CellToShapeDistance(pos.sp, entity->mpPos.sp, shape)
                                     : MapPos::CellDistance(entity->mpPos, pos);
    if (d > static_cast<float>(cells)) return;
    if (resource) found.fResource = std::min(found.fResource, d);
    if (immobile) found.fImmobile = std::min(found.fImmobile, d);
  });
  g_NearCache = found;
  return g_NearCache;
}

float GameNearestResource(const MapPos& pos, LONG cells) {
  // A new question about a candidate walks again.
  g_NearCache.cells = -1;
  return NearestAround(pos, cells).fResource;
}

float GameNearestImmobile(const MapPos& pos, LONG cells) { return NearestAround(pos, cells).fImmobile; }

bool GameTouchesFlagged(const SEntityType* type, const MapPos& pos) {
  return type != nullptr && ShapeTouchesFlaggedCell(type, pos, true);
}

void* GameSearchOpen(const MapPos& centre, SEntity* building, CAIPlayer* player, LONG margin) {
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  search->m_iNodeLimit = kAIPlaceSearchLimit;
  search->Start(2, centre, building, player, 0, 0, static_cast<BYTE>(margin), kAIPlaceSearchRadius, 1, nullptr);
  return search;
}

void* GamePointSearchOpen(SEntity* centre, CAIPlayer* player) {
  if (centre == nullptr) return nullptr;
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  search->Start(2, centre->mpPos, centre, player, 0, 0, static_cast<BYTE>(kAIPointSearchMargin), kAIPointSearchRadius,
                1, nullptr);
  return search;
}

bool GameSearchNext(void* search, MapPos* out) { return static_cast<CPlasmaPos*>(search)->Next(out); }

void GameSearchRelease(void* search) { CPlasmaPos::Release(static_cast<CPlasmaPos*>(search)); }

const SAIBaseFacts kGameFacts = {
    .pfnCanPlace = &GameCanPlace,
    .pfnForEachAround = &GameForEachAround,
    .pfnTouchesFlagged = &GameTouchesFlagged,
    .pfnFootprintDistance = &GameFootprintDistance,
    .pfnSearchOpen = &GameSearchOpen,
    .pfnSearchNext = &GameSearchNext,
    .pfnSearchRelease = &GameSearchRelease,
    .pfnPointSearchOpen = &GamePointSearchOpen,
    .pfnNearestResource = &GameNearestResource,
    .pfnNearestImmobile = &GameNearestImmobile,
};

const SAIBaseFacts* g_pBaseFacts = &kGameFacts;

}  // namespace

const SAIBaseFacts& AIGetBaseFacts() { return *g_pBaseFacts; }

const SAIBaseFacts& AIGetGameBaseFacts() { return kGameFacts; }

void AISetBaseFacts(const SAIBaseFacts* facts) { g_pBaseFacts = facts != nullptr ? facts : &kGameFacts; }
