/*
 * Answers where an entity can stand, how far it can go in a straight line and which route it
 * takes. The placement checks pick a footprint shape and a layer and leave the verdict to
 * CanPlaceAt or CanPlaceTypeAt; the spot searches draw candidate positions from a query or a shape
 * iterator and put each through such a check. RequestPath, when given an old route, tries a
 * straight line and then the old route with new ends before it starts a full search. The line
 * memo, g_PathRepair and g_GroupPath are shared by all callers, so a result kept there has to be
 * read before the next search.
 */
#include "gameserver/pathfinder/PathFinder.h"

#include <algorithm>
#include <cstdlib>

#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/GroupPath.h"
#include "gameserver/pathfinder/LineWalk.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

IPathFinder* g_pPathFinder = nullptr;

namespace {

constexpr BYTE kLinePolicy = 9;
constexpr BYTE kOpenRadiusPolicy = 16;
constexpr BYTE kFreeSpotPolicy = 15;
constexpr BYTE kGroupPolicy = 10;
constexpr float kFreeSpotRadius = 30.0f;
constexpr int kStandSearchExtent = 30;

// The step answers shared by the line walks of one farthest-point search.
CLineStepMemo g_PathFinderLineMemo;

// A search that throws marks the server as crashed on its way out.
template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (CXxxCException&) {
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw;
  }
}

BYTE LayerOf(const SEntity* e) {
  const SMoveClass* mc = GetMoveClass(EntityMoveClass(e));
  return mc != nullptr ? mc->ucLayer : 0;
}
CGridShape* ShapeOf(const SEntity* e) {
  return e != nullptr && e->pType != nullptr ? GetEntityTypeShape(e->pType) : nullptr;
}

// Start and target are assigned last, so the arguments win over whatever SetFromEntity filled in.
// Without an entity or a type the request falls back to class 0.
CPathRequest EntityRequest(SEntity* entity, const MapPos& from, const MapPos& to) {
  CPathRequest r;
  if (entity != nullptr && entity->pType != nullptr) r.SetFromEntity(entity);
  else r.SetClass(0);
  r.entity = entity;
  r.start = from;
  r.target = to;
  return r;
}

// The lease lives until the return, so its core stays held for the whole walk. path and reached
// are both optional outputs; callers pass null for the one they do not need.
bool WalkLine(SEntity* entity, const MapPos& from, const MapPos& to, WaypointList* path, MapPos* reached,
              SEntity* targetObject, DWORD flags) {
  CPathRequest r = EntityRequest(entity, from, to);
  r.targetObject = targetObject;
  CPFQueryLease lease;
  return LineWalk(lease.core(), r, kLinePolicy, path, reached, flags, nullptr, nullptr, 0);
}

// The cell lies inside the grid's extent (what MapPos::IsValid checks).
bool PathFinderCellInside(const SMapGridInfo& info, const MapPos& p) {
  return p.sp.x >= 0 && p.sp.x < info.width && p.sp.y >= 0 && p.sp.y < info.height;
}

// Adds the grid's origin, so that cells of different grids in one world can be compared: cell 5 on
// a grid with origin 100 becomes 105. A position without a grid keeps its own cell number.
LONG GlobalCellX(const MapPos& p) {
  const CMapGrid* g = GridOfPos(p);
  return p.sp.x + (g != nullptr ? g->m_sOriginX : 0);
}
LONG GlobalCellY(const MapPos& p) {
  const CMapGrid* g = GridOfPos(p);
  return p.sp.y + (g != nullptr ? g->m_sOriginY : 0);
}

}  // namespace

IPathFinder::IPathFinder(GameServer* server) : GameServerComponent("IPathFinder", server) { g_pPathFinder = this; }

IPathFinder::~IPathFinder() {
  ReleaseFoundQuery();
  // A newer instance may have taken over the global pointer; it is cleared only while it still
  // points here.
  if (g_pPathFinder == this) g_pPathFinder = nullptr;
}

void IPathFinder::MakeCurrent() { g_pPathFinder = this; }

bool IPathFinder::NextFoundPosition(MapPos* out) { return m_pFoundQuery != nullptr && m_pFoundQuery->Next(out); }

// The member is nulled after the release, so a second call does nothing. The destructor and the
// exits of FindSpot, thrown or normal, rely on this.
void IPathFinder::ReleaseFoundQuery() {
  if (m_pFoundQuery == nullptr) return;
  CPlasmaPos::Release(m_pFoundQuery);
  m_pFoundQuery = nullptr;
}

bool IPathFinder::CanStandAt(const SEntity* entity, const MapPos& pos) {
  if (entity == nullptr) return false;
  return CanPlaceTypeAt(GridOfPos(pos), pos, entity->pType, 10);
}

bool IPathFinder::CanPlaceEntity(const SEntity* entity, const MapPos& pos, bool larger) {
  CMapGrid* grid = GridOfPos(pos);
  if (entity == nullptr || grid == nullptr || !IsCellOnGrid(grid, pos)) return false;
  CGridShape* shape = ShapeOf(entity);
  // Shape numbers serve as a size order here: with larger set, an entity of shape 4 is tested with
  // the footprint of shape 5. An entity without a shape passes null on in either case.
  if (shape != nullptr && larger) shape = FindGridShape(shape->iNumber + 1);
  return CanPlaceAt(grid, entity, pos.sp, shape, LayerOf(entity), 0, 8, entity->Owner, entity->pType);
}

bool IPathFinder::IsCellOnGrid(const CMapGrid* grid, const MapPos& pos) {
  // MapPos::IsValid with the grid of the position's map already found.
  IWorldAccess* access = GetWorldAccess();
  SMapGridInfo info;
  if (access == nullptr || grid == nullptr || !access->GetMapGridInfo(grid, &info)) return false;
  return PathFinderCellInside(info, pos);
}

// True if the next larger footprint fits at pos, or if the entity's own footprint fits at pos and
// also on at least one of the four side neighbours. A spot where the entity fits but could not
// shift by a single cell is therefore refused.
bool IPathFinder::CanPlaceEntityNear(const SEntity* entity, const MapPos& pos) {
  // The cells tried all lie on the position's map and are tried for the
  // same entity: the grid, its extent, the two shapes and the layer are
  // found once (each try as CanPlaceEntity would make it).
  CMapGrid* grid = GridOfPos(pos);
  IWorldAccess* access = GetWorldAccess();
  SMapGridInfo info;
  if (entity == nullptr || grid == nullptr || access == nullptr || !access->GetMapGridInfo(grid, &info)) return false;
  CGridShape* const shape = ShapeOf(entity);
  CGridShape* const larger = shape != nullptr ? FindGridShape(shape->iNumber + 1) : nullptr;
  const BYTE layer = LayerOf(entity);
  const auto fits = [&](const MapPos& p, const CGridShape* footprint) {
    return PathFinderCellInside(info, p) &&
           CanPlaceAt(grid, entity, p.sp, footprint, layer, 0, 8, entity->Owner, entity->pType);
  };
  if (fits(pos, larger)) return true;
  // The neighbours count only once the entity fits at pos itself; a free cell next to a blocked
  // one is not enough.
  if (!fits(pos, shape)) return false;
  static constexpr SHORT kAround[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (const auto& d : kAround) {
    MapPos p = pos;
    p.sp.x = static_cast<SHORT>(pos.sp.x + d[0]);
    p.sp.y = static_cast<SHORT>(pos.sp.y + d[1]);
    if (fits(p, shape)) return true;
  }
  return false;
}

// The flag works the other way round from CanPlaceEntity's: exact keeps the entity's own shape,
// and false takes the next larger one. The test number passed on is 0 here and 8 there, so the two
// are not interchangeable even for the same shape.
bool IPathFinder::CanPlaceEntityPadded(const SEntity* entity, const MapPos& pos, bool exact) {
  CMapGrid* grid = GridOfPos(pos);
  if (entity == nullptr || grid == nullptr || !pos.IsValid()) return false;
  CGridShape* shape = ShapeOf(entity);
  if (shape != nullptr && !exact) shape = FindGridShape(shape->iNumber + 1);
  return CanPlaceAt(grid, entity, pos.sp, shape, LayerOf(entity), 0, 0, entity->Owner, entity->pType);
}

bool IPathFinder::PlacementTest(CMapGrid* grid, const SEntity* entity, const CellPos& position,
                                const CGridShape* shape, int layer, int mode, int testNumber, int player,
                                const SEntityType* type) {
  return CanPlaceAt(grid, entity, position, shape, layer, mode, testNumber, player, type);
}

// to is input and output: it names the wanted end and is then handed to the walk as the place for
// the position reached. Null or a negative x gives false with nothing walked.
bool IPathFinder::LineFree(SEntity* entity, const MapPos& from, MapPos* to) {
  if (to == nullptr || to->sp.x < 0) return false;
  return Guarded([&] {
    // The walk reads its target while to is its output, so the target must be a copy.
    MapPos target = *to;
    const CMapGrid* targetGrid = GridOfPos(target);
    // A target on another grid than the start is restated in outer cells with an empty map id:
    // cell (5, 6) on a grid with origin (100, 40) becomes (105, 46). On the same grid the local
    // cells already match those of from.
    if (targetGrid != nullptr && targetGrid != GridOfPos(from)) {
      // Cells of the outer map.
      target.sp.x = static_cast<SHORT>(target.sp.x + targetGrid->m_sOriginX);
      target.sp.y = static_cast<SHORT>(target.sp.y + targetGrid->m_sOriginY);
      target.eidMap = EntityId{};
    }
    return WalkLine(entity, from, target, nullptr, to, nullptr, 0);
  });
}

bool IPathFinder::LineFreeToTarget(WaypointList* path, SEntity* entity, const MapPos& from, const Complexid& target) {
  MapPos to;
  if (!target.GetMapPos(&to)) return false;
  return Guarded([&] { return WalkLine(entity, from, to, path, nullptr, target.GetEntity(), 0x1); });
}

// Half the distance to the farthest position the query yields from pos, capped at limit; 0 if it
// yields none.
float IPathFinder::OpenRadius(SEntity* entity, const MapPos& pos, float limit) {
  return Guarded([&] {
    CPlasmaPos* query = CPlasmaPos::Init(__FILE__, __LINE__);
    float best = 0.0f;
    try {
      // The query has to reach twice the limit because distances are halved below, and 12 more are
      // added on top: a limit of 10 asks for 32.
      query->Start(2, pos, entity, nullptr, EntityMoveClass(entity), LayerOf(entity), kOpenRadiusPolicy, limit * 2.0f + 12.0f,
                   1, nullptr);
      const SWorld* world = MapGridGetWorld(GridOfPos(pos));
      MapPos at;
      while (query->Next(&at)) {
        // A position in another world has no cell distance to pos. It counts as 999, which ends
        // the search at once for any limit up to that value.
        float d = 999.0f;
        if (MapGridGetWorld(GridOfPos(at)) == world) {
          // Differences are held to 1023 before they index the distance lookup. Within that range,
          // dx 6 and dy 8 give 10, which counts as a radius of 5.
          const LONG dx = std::min<LONG>(std::abs(GlobalCellX(at) - GlobalCellX(pos)), 1023);
          const LONG dy = std::min<LONG>(std::abs(GlobalCellY(at) - GlobalCellY(pos)), 1023);
          d = CellDistanceLookup(static_cast<int>(dx), static_cast<int>(dy)) * 0.5f;
        }
        best = std::max(best, d);
        if (best >= limit) {
          best = limit;
          break;
        }
      }
    } catch (...) {
      CPlasmaPos::Release(query);
      throw;
    }
    CPlasmaPos::Release(query);
    return best;
  });
}

namespace {

// Reads a WaypointList through the untyped pointer of PFN_REACHPOINTAT. False for a missing or
// unusable node makes the search skip that index, and pos stays as it was.
bool PathFinderListPointAt(const void* points, LONG index, MapPos* pos) {
  const WaypointNode* node = static_cast<const WaypointList*>(points)->NodeAt(index);
  if (node == nullptr || !WaypointList::IsUsable(node)) return false;
  *pos = WaypointPos(node);
  return true;
}

}  // namespace

LONG IPathFinder::FarthestReachableWaypoint(WaypointList* path, SEntity* entity, LONG first, LONG last,
                                            bool coarse) {
  if (path == nullptr) return 0;
  return FarthestReachablePoint(path, &PathFinderListPointAt, path->m_iCount, entity, first, last, coarse);
}

// Gives the highest tried index the entity can reach in a straight line from where it stands. last
// is exclusive, and first is the fallback that is returned without being tested. Input that cannot
// be searched gives 0, which callers cannot tell from index 0.
LONG IPathFinder::FarthestReachablePoint(const void* points, PFN_REACHPOINTAT pointAt, LONG count, SEntity* entity,
                                         LONG first, LONG last, bool coarse) {
  if (points == nullptr || pointAt == nullptr || count < 2 || entity == nullptr) return 0;
  return Guarded([&]() -> LONG {
    // The coarse step trades accuracy for fewer walks: first 0 and last 50 give a step of 7, so
    // 49, 42, 35 and so on down to 7 are tried. A reachable point between two tries is missed.
    const LONG step = coarse ? (last - first) / 10 + 2 : 1;
    // Every try walks from where the entity stands: the request (all but its
    // target) and the query are set up once for all of them.
    // The lines all start at the entity and mostly share their first cells:
    // a step one of them took is not tested again for the next.
    const CPathRequest from = EntityRequest(entity, entity->mpPos, entity->mpPos);
    CPFQueryLease lease;
    // The memo outlives a single search, while its step answers hold only for one entity and the
    // grid as it is now. Each search therefore starts it anew before its first line.
    g_PathFinderLineMemo.Start();
    // Going from the far end backwards lets the first success be the answer.
    for (LONG i = last - 1; i > first; i -= step) {
      MapPos pos;
      if (!pointAt(points, i, &pos)) continue;
      CPathRequest r = from;
      r.target = pos;
      if (LineWalk(lease.core(), r, kLinePolicy, nullptr, nullptr, 0, nullptr, nullptr, 0, &g_PathFinderLineMemo))
        return i;
    }
    return first;
  });
}

// Takes the first position of the query that passes the placement test; padded asks for room for
// the next larger shape. out is written only on success.
bool IPathFinder::FindSpot(MapPos* out, SEntity* entity, const MapPos& pos, bool padded) {
  if (out == nullptr) return false;
  return Guarded([&] {
    // The query sits in the member that NextFoundPosition reads, so one left from before is
    // released first. It is gone again when this returns.
    ReleaseFoundQuery();
    m_pFoundQuery = CPlasmaPos::Init(__FILE__, __LINE__);
    bool found = false;
    try {
      m_pFoundQuery->Start(1, pos, entity, nullptr, EntityMoveClass(entity), LayerOf(entity), kFreeSpotPolicy, kFreeSpotRadius,
                           1, nullptr);
      MapPos at;
      while (!found && m_pFoundQuery->Next(&at)) {
        if (padded ? CanPlaceEntityPadded(entity, at, false) : CanPlaceEntity(entity, at, false)) {
          *out = at;
          found = true;
        }
      }
    } catch (...) {
      ReleaseFoundQuery();
      throw;
    }
    ReleaseFoundQuery();
    return found;
  });
}

bool IPathFinder::FindFreeSpot(MapPos* out, SEntity* entity, const MapPos& pos) {
  return FindSpot(out, entity, pos, false);
}

bool IPathFinder::FindFreeSpotPadded(MapPos* out, SEntity* entity, const MapPos& pos) {
  return FindSpot(out, entity, pos, true);
}

// Tries pos itself, then the positions the shape iterator yields around it. Unlike FindSpot, this
// writes out on failure too: it then holds pos, so check the return value.
bool IPathFinder::FindStandPosition(MapPos* out, const SEntityType* type, const MapPos& pos) {
  if (out == nullptr) return false;
  *out = pos;
  if (pos.IsValid() && CanPlaceTypeAt(GridOfPos(pos), pos, type, 0)) return true;
  CGridShape* shape = GetEntityTypeShape(type);
  if (shape == nullptr) return false;
  CMapPosShapeIterator it;
  it.Init(shape, shape, pos, kStandSearchExtent);
  MapPos at;
  while (it.Next(&at)) {
    // The grid is looked up anew for each position, as the extent check and the placement test
    // both need the grid that position belongs to.
    CMapGrid* grid = GridOfPos(at);
    if (grid == nullptr || !grid->IsInside(at.sp.x, at.sp.y)) continue;
    if (CanPlaceTypeAt(grid, at, type, 0)) {
      *out = at;
      return true;
    }
  }
  *out = pos;
  return false;
}

// Without a usable old route this goes straight to the full search. With one, a free line to the
// target replaces it and clears previousPath, while a route reused with new ends is copied and
// leaves previousPath filled.
void IPathFinder::RequestPath(SMovePath* movePath, SEntity* entity, WaypointList* previousPath,
                              const Complexid& target, float maxDistance) {
  MapPos to;
  if (movePath == nullptr || entity == nullptr || !target.GetMapPos(&to)) return;
  movePath->Reset();
  const MapPos from = entity->mpPos;
  if (previousPath != nullptr && previousPath->m_iCount > 0) {
    if (LineFreeToTarget(&movePath->path, entity, from, target)) {
      previousPath->Clear();
      return;
    }
    // The failed line may have left waypoints behind, and both the joined route and the full
    // search fill this same list.
    movePath->path.Clear();
    const WaypointNode* first = previousPath->m_pFirst;
    const WaypointNode* last = previousPath->m_pLast;
    // Reuse walks only the two new ends; the old waypoints between them are taken over without a
    // new test. With an old route C to H, a head A B C and a tail H I T, dropping the doubled C
    // and H gives A B, C to H, I T.
    if (previousPath->m_iCount > 4 && WaypointList::IsUsable(first) && WaypointList::IsUsable(last)) {
      WaypointList head;
      head.Init(movePath->path.m_iLimit);
      WaypointList tail;
      tail.Init(movePath->path.m_iLimit);
      Complexid endTarget = target;
      const bool reachStart = Guarded(
          [&] { return WalkLine(entity, from, WaypointPos(first), &head, nullptr, nullptr, 0); });
      if (reachStart && LineFreeToTarget(&tail, entity, WaypointPos(last), endTarget)) {
        // The line's own first cell is the old path's last waypoint.
        if (tail.m_iCount > 0) tail.RemoveRange(0, 1);
        // The line ends on the old start, which the old path brings along.
        if (head.m_iCount > 0) head.RemoveRange(head.m_iCount - 1, 1);
        head.MoveInto(movePath->path);
        movePath->path.AppendCopyOf(*previousPath);
        movePath->path.AppendCopyOf(tail);
        return;
      }
    }
  }
  CPathRequest request = EntityRequest(entity, from, to);
  request.mode = kRequestUnitPath;
  request.targetObject = target.GetEntity();
  RepathGuarded(request, &movePath->path, nullptr, 0, maxDistance);
  // RepathGuarded leaves its outcome in the shared g_PathRepair, so both flags are read before
  // anything else can search.
  movePath->bComplete = (g_PathRepair.m_dwResult & kPathPartial) == 0 ? 1 : 0;
  movePath->bStraight = (g_PathRepair.m_dwResult & kPathStraight) != 0 ? 1 : 0;
}

// Plans routes for the command's entities together, but only towards an entity target and for at
// least two movers. Entities beyond kGroupResultLimit get no planned path here. The cursor is
// reset before and after the collection, so the command can be iterated from its start again.
void IPathFinder::RequestGroupPaths(CmdBase* command) {
  if (command == nullptr || command->m_Target.kind != Complexid::KIND_ENTITY) return;
  SEntity* targetEntity = command->m_Target.GetEntity();
  if (targetEntity == nullptr) return;
  std::vector<SEntity*> entities;
  command->ResetCursor();
  while (SEntity* e = command->NextValidEntity()) {
    if (static_cast<int>(entities.size()) >= kGroupResultLimit) break;
    entities.push_back(e);
  }
  command->ResetCursor();
  if (entities.size() < 2) return;
  MapPos targetPos;
  if (!command->m_Target.GetMapPos(&targetPos)) return;
  // lists holds pointers into these objects. Each is allocated on its own, so growing the vector
  // does not move them.
  std::vector<std::unique_ptr<SMovePath>> movePaths;
  std::vector<EntityId> ids;
  std::vector<WaypointList*> lists;
  for (SEntity* e : entities) {
    movePaths.push_back(std::make_unique<SMovePath>());
    lists.push_back(&movePaths.back()->path);
    ids.push_back(e->Id);
  }
  // ids, lists and flags run parallel to entities: the same index means the same entity in all
  // four, which the loop below depends on.
  std::vector<LONG> flags(entities.size(), 0);
  Guarded([&] {
    g_GroupPath.Run(ids.data(), static_cast<LONG>(ids.size()), nullptr, lists.data(), flags.data(), targetPos,
                    kGroupPolicy, targetEntity, false);
    return 0;
  });
  // Each entity's planned path goes to the command as the movement's path
  // object, which the entity's attack or garrison entry takes as its route.
  for (size_t i = 0; i < movePaths.size(); ++i) {
    auto planned = std::make_unique<CAttackPath>(entities[i]);
    planned->AppendWaypoints(movePaths[i]->path);
    planned->m_bSuccess = (flags[i] & kGroupComplete) != 0 ? 1 : 0;
    planned->m_bStraight = (flags[i] & kGroupStraight) != 0 ? 1 : 0;
    planned->m_FromPos = entities[i]->mpPos;
    planned->m_cidTarget = command->m_Target;
    // release gives up ownership here; from now on the path object belongs to the command.
    command->KeepEntityData(entities[i], planned.release());
  }
}
