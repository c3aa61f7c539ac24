#include "ai/bases/AIBasePlacement.h"

#include <algorithm>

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
  ForEachNearCell(pos, kAISiteAroundQuery, [&](SEntity* entity) {
    if (IsMapEntity(entity)) return;
    const float distance = GameFootprintDistance(type, pos, entity);
    if (distance <= kAISiteAroundReach) visit(entity, distance, context);
  });
}

// The distance from the position's cell to the nearest entity within the
// cells that the test accepts; nothing near when there is none.
template <typename F>
float NearestWithin(const MapPos& pos, LONG cells, F&& accept) {
  float nearest = kAIPointNothingNear;
  ForEachNearCell(pos, cells, [&](SEntity* entity) {
    if (IsMapEntity(entity) || entity->DeadTime != 0 || !accept(entity)) return;
    CGridShape* shape = ShapeOrCell(entity->pType);
    const float d = shape != nullptr ? CellToShapeDistance(pos.sp, entity->mpPos.sp, shape)
                                     : MapPos::CellDistance(entity->mpPos, pos);
    if (d <= static_cast<float>(cells)) nearest = std::min(nearest, d);
  });
  return nearest;
}

float GameNearestResource(const MapPos& pos, LONG cells) {
  return NearestWithin(pos, cells, [](const SEntity* entity) { return HasResourceOfKind(entity, kAnyResourceKind); });
}

float GameNearestImmobile(const MapPos& pos, LONG cells) {
  return NearestWithin(pos, cells, [](const SEntity* entity) { return entity->apData[ED_MOVE] == nullptr; });
}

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

void AISetBaseFacts(const SAIBaseFacts* facts) { g_pBaseFacts = facts != nullptr ? facts : &kGameFacts; }
