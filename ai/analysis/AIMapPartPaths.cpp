// The map part's path planner: paths for a type, an entity or a record
// through the game server's path finder, the straightening of their
// points, the marking of a path's cells, and the place searches hosted for
// the player's tactics.
#include "ai/analysis/AIMapPart.h"

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "files/DebugGfxElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/LineWalk.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "world/entities/Entity.h"

namespace {

// The move class of a mover of the type: its move shell's, else the type's
// terrain class.
BYTE TypeMoveClass(const SEntityType* type) {
  // A null type gets class 0, the same class LabelLandFrom falls back to without a walker, so
  // callers may pass a type they have not tested.
  if (type == nullptr) return 0;
  if (type->MoveShell != nullptr) return type->MoveShell->cMoveType;
  // The index is narrowed to a BYTE, so only values from 0 to 255 come through unchanged.
  return static_cast<BYTE>(type->cTerrainIndex);
}

// The path finder's search for the query into the path: the settings'
// options, the start index as the cell test, the highest search level and
// the limit.
void RunQuery(const SAIPathSettings& settings, SAIPathQuery& query, WaypointList& path, BYTE startIndex,
              BYTE highestLevel, float limit) {
  // Clearing comes before the test for the path finder: without one the caller gets an empty path,
  // not the points of an earlier search.
  path.Clear();
  if (g_pPathCore == nullptr) return;
  // The search gets a copy of the request, so whatever it writes there stays out of the query,
  // which the callers still use for straightening.
  CPathRequest request = query.request;
  g_pPathCore->FindPath(request, &path, startIndex, settings.dwOptions, highestLevel, limit);
}

// The query record of a two-point path for the entity.
SAIPathQuery EntityQuery(SEntity* entity, const MapPos& start, const MapPos& target, DWORD callerValue) {
  SAIPathQuery query;
  // Without an entity, or with one that has no type, the request falls back to class 0, and
  // further down the shape stays null.
  if (entity != nullptr && entity->pType != nullptr) query.request.SetFromEntity(entity);
  else query.request.SetClass(0);
  // Set after the class in both cases, so an entity without a type is still named in the request
  // although its class is 0.
  query.request.entity = entity;
  query.request.mode = kRequestUnitPath;
  query.request.start = start;
  query.request.target = target;
  query.bTwoPoint = 1;
  query.dwCallerValue = callerValue;
  query.pShape = entity != nullptr && entity->pType != nullptr ? GetEntityTypeShape(entity->pType) : nullptr;
  return query;
}

}  // namespace

// The common end of all the straightening methods. It brings the range into the path and asks for
// one shortcut starting at from. A negative last means the path's end: with 10 points, from 1 and
// last -1 the range becomes 1 to 9. The path is changed in place, so indices a caller took before
// may no longer fit.
void CAIP_Map::StraightenPass(CPathRequest& request, WaypointList& path, BYTE startIndex, LONG from, LONG last,
                              PFN_AISHORTCUTTEST test, void* data) {
  if (path.m_iCount < 2 || g_pPathCore == nullptr) return;
  const LONG lastPoint = path.m_iCount - 1;
  if (last < 0 || last > lastPoint) last = lastPoint;
  if (from < 0) from = 0;
  // A shortcut needs a later point to aim at. With 3 points and from 2, last is 2 as well and the
  // path stays as it is.
  if (from >= last) return;
  // One shortcut from the point toward the farthest one the line reaches.
  ShortcutPath(g_pPathCore, request, &path, startIndex, from, from + 1, last, nullptr, nullptr, nullptr, nullptr, test, data);
}

// Starts at point 1 and leaves point 0 alone. The step comes from the settings, whatever the name
// says, and must be positive for the loop to end. With a step of 10 and 25 points, point 1 is
// straightened first; if that leaves 12 points, the next point, 11, is already the last and the
// loop stops.
void CAIP_Map::StraightenEveryTenth(CPathRequest& request, WaypointList& path, BYTE startIndex) {
  // The path shortens as it is straightened: its last point is read anew.
  for (LONG point = 1; point < path.m_iCount - 1; point += m_PathSettings.iStraightenEvery)
    StraightenPass(request, path, startIndex, point, -1, nullptr, nullptr);
}

// Plans for a type with no entity behind it, so the request is filled here and not by EntityQuery.
// Bit 1 of flags asks for one shortcut near the start, bit 2 for the repeated pass. With both set
// (flags 3) the single shortcut runs first and the repeated pass works on its result.
void CAIP_Map::FindPathForType(WaypointList& path, const SEntityType* type, const MapPos& start,
                               const MapPos& target, DWORD callerValue, DWORD flags, BYTE startIndex, float limit) {
  SAIPathQuery query;
  query.request.SetClass(TypeMoveClass(type));
  query.request.mode = kRequestUnitPath;
  query.request.start = start;
  query.request.target = target;
  query.bTwoPoint = 1;
  query.dwCallerValue = callerValue;
  query.pShape = type != nullptr ? GetEntityTypeShape(type) : nullptr;
  // Stored before the search runs, so it describes the latest query even when no path comes of it.
  m_LastQuery = query;
  g_PathStats.lastFindPath = query.request;
  // Only this planner passes on a search level from the settings and the caller's limit; the
  // entity and record planners pass 0 for both.
  RunQuery(m_PathSettings, query, path, startIndex, m_PathSettings.ucTypeLevel, limit);
  if ((flags & 1) != 0) StraightenForType(query, path, startIndex, 0);
  if ((flags & 2) != 0) StraightenEveryTenth(query.request, path, startIndex);
}

void CAIP_Map::FindPathForEntity(WaypointList& path, SEntity* entity, const MapPos& start, const MapPos& target,
                                 DWORD callerValue, DWORD flags, BYTE startIndex) {
  SAIPathQuery query = EntityQuery(entity, start, target, callerValue);
  m_LastQuery = query;
  RunQuery(m_PathSettings, query, path, startIndex, 0, 0.0f);
  // With first 1 the shortcut starts at point 2, one point later than the shortcut made for a
  // type, which passes first 0 and starts at point 1.
  if ((flags & 1) != 0) StraightenForEntity(entity, path, startIndex, nullptr, nullptr, callerValue, 1);
  if ((flags & 2) != 0) StraightenEveryTenth(query.request, path, startIndex);
}

// Unlike the other two planners this one takes its cell test from the settings and looks only at
// bit 1 of flags. A null record is planned like a null entity, with class 0.
void CAIP_Map::FindPathForRecord(const MapPos& start, const MapPos& target, const SAIEntity* record,
                                 WaypointList& path, DWORD flags, DWORD callerValue) {
  // The scope lives until the return, so the measure covers the straightening as well as the
  // search.
  CAIMeasureScope measure(eAIMeasureMapThink);
  SAIPathQuery query = EntityQuery(record != nullptr ? record->pEntity : nullptr, start, target, callerValue);
  m_LastQuery = query;
  RunQuery(m_PathSettings, query, path, m_PathSettings.ucRecordTest, 0, 0.0f);
  if ((flags & 1) != 0)
    StraightenForRecord(record, path, m_PathSettings.ucRecordTest, nullptr, nullptr,
                        m_PathSettings.iRecordStraightenFirst);
}

void CAIP_Map::StraightenForRecord(const SAIEntity* record, WaypointList& path, BYTE startIndex,
                                   PFN_AISHORTCUTTEST test, void* data, LONG first, LONG last) {
  SEntity* entity = record != nullptr ? record->pEntity : nullptr;
  // The request is built anew just to carry the entity and its class. Start and target stay at
  // their defaults, as the points to straighten are the path's own.
  SAIPathQuery query = EntityQuery(entity, MapPos(), MapPos(), 0);
  // Begins two points past first, where the type and entity versions begin one past it: first 0
  // means point 2 here.
  StraightenPass(query.request, path, startIndex, first + 2, last, test, data);
}

void CAIP_Map::StraightenForType(const SAIPathQuery& query, WaypointList& path, BYTE startIndex, LONG first) {
  // StraightenPass takes a request it may change, while the query is const, so it works on a copy.
  CPathRequest request = query.request;
  StraightenPass(request, path, startIndex, first + 1, -1, nullptr, nullptr);
}

void CAIP_Map::StraightenForEntity(SEntity* entity, WaypointList& path, BYTE startIndex, PFN_AISHORTCUTTEST test,
                                   void* data, DWORD callerValue, LONG first) {
  SAIPathQuery query = EntityQuery(entity, MapPos(), MapPos(), callerValue);
  StraightenPass(query.request, path, startIndex, first + 1, -1, test, data);
}

// Works in pairs. A call with clear false borrows a mask from the pool and sets it on the cells of
// the points from to to; a call with clear true takes it off and gives it back. The second call
// needs the same mask, layer, range and an unchanged path, or marks stay behind under a mask that
// is lent out again.
void CAIP_Map::MarkPathCells(DWORD* mask, BYTE layer, const WaypointList& path, LONG from, bool clear, LONG to,
                             CDebugGfxElement* view) {
  if (mask == nullptr) return;
  // Whatever mask was held is overwritten, so an earlier marking has to be cleared first. The mask
  // is borrowed even when the path is empty, and the clearing call is needed then too.
  if (!clear) *mask = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  const LONG lastPoint = path.m_iCount - 1;
  // A negative or too large to means the last point. An empty path gives -1, and the loop below
  // ends before its first step.
  if (to < 0 || to > lastPoint) to = lastPoint;
  LONG index = 0;
  for (const WaypointNode* node = path.m_pFirst; node != nullptr && index <= to; node = node->next, ++index) {
    // Unusable points are skipped but still counted, so from and to are positions in the whole
    // list.
    if (index < from || !WaypointList::IsUsable(node)) continue;
    // The grid of the point's map entity (its shelter data's).
    CMapGrid* grid = WaypointPos(node).GetMapGrid();
    SMapGridCell* cell = grid != nullptr ? grid->GetCell(layer, node->x, node->y) : nullptr;
    if (cell == nullptr) continue;
    if (clear) {
      // Takes off just this mask's bits; marks that others hold on the cell stay.
      cell->dwFlags &= ~*mask;
      continue;
    }
    cell->dwFlags |= *mask;
    if (view != nullptr)
      view->AddShape(this, static_cast<float>(node->x), static_cast<float>(node->y), 0.0f, 1.0f, kMarkedCellColour);
  }
  if (clear) {
    // Given back only after the loop has cleaned the cells, so that the next borrower does not
    // find them marked.
    g_QueryStackPool.Release(*mask);
    *mask = 0;
  }
}

SAIPlaceContext CAIP_Map::PlaceContext() const {
  // Without a player the searches below run on an empty context.
  if (m_pAIPlayer == nullptr) return SAIPlaceContext{};
  return AIPlaceContextOf(*m_pAIPlayer);
}

// Like the searches after it, this builds its context on each call and keeps none of it in the
// part.
float CAIP_Map::FreeRadius(const MapPos& pos, float maxRadius, int mode) const {
  return AIFreeRadius(PlaceContext(), pos, maxRadius, mode);
}

// The third argument picks the overload: an int mode returns the radius itself, a float pointer
// returns a bool. A literal 0 selects the int version.
bool CAIP_Map::FreeRadius(const MapPos& pos, float maxRadius, float* out) const {
  return AIFreeRadius(PlaceContext(), pos, maxRadius, out);
}

bool CAIP_Map::IsAreaFree(const MapPos& pos, float radius, int mode) const {
  return AIIsAreaFree(PlaceContext(), pos, radius, mode);
}

MapPos& CAIP_Map::FindStandPoint(MapPos& out, const MapPos& pos, const SAIEntity* unit, float minDistance,
                                 float searchRadius, float wantedFree, const MapPos* preferred,
                                 float preferredRadius) const {
  return AIFindStandPoint(PlaceContext(), out, pos, unit, minDistance, searchRadius, wantedFree, preferred,
                          preferredRadius);
}

MapPos& CAIP_Map::FindSideSpot(MapPos& out, const MapPos* nodes, LONG count, LONG k, float span, float wantedFree,
                               float reach) const {
  return AIFindSideSpot(PlaceContext(), out, nodes, count, k, span, wantedFree, reach);
}

MapPos& CAIP_Map::FindPointPastLine(MapPos& out, const SAIEntity* unit, const MapPos* start,
                                    const float linePoint[3], const float direction[3], float side, float margin,
                                    float radius) const {
  return AIFindPointPastLine(PlaceContext(), out, unit, start, linePoint, direction, side, margin, radius);
}
