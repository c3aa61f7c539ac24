/*
 * Looks up the world whose placement map is the given map, then gathers all that one shape query
 * over the cell rectangle yields.
 */
#include "world/entities/MapRectQuery.h"

#include "world/entities/AreaQuery.h"
#include "world/map/Map.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

CWorldAttribute* WorldOfMap(const CMap& map) {
  for (CWorldAttribute* world : GetWorldAttributes())
    if (GetPlacementMap(world) == &map) return world;
  return nullptr;
}

}  // namespace

std::vector<SEntity*> MapRectQuery(CMap& map, const SMapCellRect* rect) {
  std::vector<SEntity*> found;
  CWorldAttribute* world = WorldOfMap(map);
  if (world == nullptr) return found;
  const LONG x0 = rect != nullptr ? rect->x0 : 0, y0 = rect != nullptr ? rect->y0 : 0;
  // Without a rectangle, a map 64 cells wide gives x1 = 63, which the query receives as 64.
  const LONG x1 = rect != nullptr ? rect->x1 : map.m_iWidth - 1, y1 = rect != nullptr ? rect->y1 : map.m_iHeight - 1;
  // The query's far edges are exclusive; the rectangle's are not.
  CShapeQuery* query = CShapeQuery::Begin(world, x0, y0, x1 + 1, y1 + 1, "MapRectQuery", __LINE__);
  while (SEntity* entity = query->Next()) found.push_back(entity);
  return found;
}
